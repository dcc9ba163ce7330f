/*
 * Turns a save's JSON object into one line of text and back. encode compresses and encodes the
 * JSON, puts the prefix and version before it and ends with a checksum of all that precedes the
 * last dot. decode strips white space, then checks from the outside in: form, version, checksum,
 * claimed size, JSON. The first check that fails names the Problem, and a save is returned only
 * with Problem::None.
 */
#include "core/SaveCode.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QtEndian>

namespace {

const QString PREFIX = QStringLiteral("ZB");
constexpr QChar SEPARATOR = u'.';
constexpr int CHECKSUM_CHARS = 8;

// Keeps the first eight hex digits of the SHA-256. toHex writes lower case and decode compares the
// text exactly, so a checksum retyped in capitals does not match.
QString checksum_of(QStringView body)
{
    const QByteArray digest = QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(CHECKSUM_CHARS));
}

QString without_spaces(const QString& text)
{
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            compact.append(c);
    }
    return compact;
}

// fromBase64 skips characters outside its alphabet by default, so they must be refused beforehand.
// This also refuses a surplus dot: in "ZB1.a.b.sum" the payload is "a.b".
bool is_base64url(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

SaveCode::Result problem(SaveCode::Problem p) { return {std::nullopt, p}; }

} // namespace

namespace SaveCode {

QString encode(const QJsonObject& save)
{
    const QByteArray json = QJsonDocument(save).toJson(QJsonDocument::Compact);
    // The base64url alphabet has no dot, so the payload cannot be confused with the separators
    // around it.
    const QByteArray packed = qCompress(json, 9).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QString body = PREFIX + QString::number(FORMAT_VERSION) + SEPARATOR + QString::fromLatin1(packed);
    return body + SEPARATOR + checksum_of(body);
}

bool looks_like_code(const QString& text)
{
    // Looks at the first 64 characters only, so a long text is not copied whole just to test its
    // start.
    const QString compact = without_spaces(text.left(64));
    return compact.startsWith(PREFIX) && compact.size() > PREFIX.size() && compact.at(PREFIX.size()).isDigit();
}

Result decode(const QString& text)
{
    const QString code = without_spaces(text);
    if (code.isEmpty())
        return problem(Problem::Empty);
    if (!looks_like_code(code))
        return problem(Problem::NotACode);

    const qsizetype first = code.indexOf(SEPARATOR);
    const qsizetype last = code.lastIndexOf(SEPARATOR);
    bool version_ok = false;
    // For "ZB1.abc.sum" the first dot is at 3, so the one character from 2 is read as version 1.
    // Without a dot, or with letters among the digits, version_ok stays false.
    const int version = first > 0 ? code.mid(PREFIX.size(), first - PREFIX.size()).toInt(&version_ok) : 0;
    if (!version_ok)
        return problem(Problem::NotACode);
    // Comes before the checksum test, because a later format may end differently and would
    // otherwise be reported as damaged.
    if (version > FORMAT_VERSION)
        return problem(Problem::Newer);
    // Only the checksum tells a cut-off code from a whole one; without it, the code is damaged.
    if (last == first || version < 1)
        return problem(Problem::Damaged);
    const QStringView body = QStringView(code).left(last);
    const QStringView payload = body.mid(first + 1);
    if (code.mid(last + 1) != checksum_of(body) || !is_base64url(payload))
        return problem(Problem::Damaged);

    const QByteArray packed = QByteArray::fromBase64(payload.toLatin1(), QByteArray::Base64UrlEncoding);
    // qCompress leads with the original size; a claim beyond any save is refused before inflating.
    if (packed.size() < 4 || qFromBigEndian<quint32>(packed.constData()) > quint32(MAX_SAVE_BYTES))
        return problem(Problem::NoSave);
    // Data that cannot be inflated gives an empty array, which fails as JSON and so ends as NoSave
    // too.
    const QByteArray json = qUncompress(packed);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() || document.object().isEmpty())
        return problem(Problem::NoSave);
    return {document.object(), Problem::None};
}

const char* problem_text_key(Problem problem)
{
    switch (problem) {
    case Problem::None:
        return "";
    case Problem::Empty:
        return "save_code_empty";
    case Problem::NotACode:
        return "save_code_not_a_code";
    case Problem::Newer:
        return "save_code_newer";
    case Problem::Damaged:
        return "save_code_damaged";
    case Problem::NoSave:
        return "save_code_no_save";
    }
    // The switch has no default, so a compiler can warn about a Problem without a case; only a
    // value outside the enum gets here.
    return "save_code_not_a_code";
}

} // namespace SaveCode
