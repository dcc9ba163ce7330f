/*
 * Hashes passwords with libsodium and makes the random tokens that identify sessions. A password
 * needs the slow, salted hash; a token is already 256 random bits, so one plain SHA-256 is enough
 * and lets the database find it by equality.
 */
#include "Credentials.h"

#include <QCryptographicHash>

#include <sodium.h>

namespace Credentials {

// sodium_init returns 1 when it has run before, which counts as success too.
bool init() { return sodium_init() >= 0; }

QByteArray hash_password(const QString& password)
{
    const QByteArray utf8 = password.toUtf8();
    char stored[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(stored, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return QByteArray();
    return QByteArray(stored);
}

bool verify_password(const QByteArray& stored, const QString& password)
{
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

QByteArray new_token()
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex();
}

bool is_token(const QByteArray& token)
{
    if (token.size() != 64)
        return false;
    // Upper case is refused because the digest covers the text itself: "AB" and "ab" would give
    // different digests.
    for (const char c : token) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

QString token_digest(const QByteArray& token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex());
}

} // namespace Credentials
