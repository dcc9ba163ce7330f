#pragma once

#include <QByteArray>
#include <QString>

// Passwords and session tokens. Passwords are kept only as argon2id hashes (libsodium's
// crypto_pwhash at its interactive cost, salt and parameters inside the stored text); a session
// token is 256 random bits in hexadecimal, and the database keeps only its SHA-256.
namespace Credentials {

// Once, before any other call.
bool init();

// The stored form of a password; empty when hashing failed (out of memory).
QByteArray hash_password(const QString& password);
bool verify_password(const QByteArray& stored, const QString& password);

// 64 lower-case hexadecimal characters.
QByteArray new_token();
// Whether a bearer value has the form of a token at all.
bool is_token(const QByteArray& token);
// What the database keeps of a token.
QString token_digest(const QByteArray& token);

} // namespace Credentials
