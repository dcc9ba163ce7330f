#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <cmath>
#include <optional>

// Reading request values without trust, and turning stored values back into JSON.
namespace ApiJson {

// Ids stay within what a JSON number carries exactly.
constexpr qint64 MAX_ID = 9'007'199'254'740'991;

// A whole number within [min, max]: a JSON number without a fraction.
inline std::optional<qint64> whole(const QJsonValue& value, qint64 min, qint64 max)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::trunc(number) || number < double(min) || number > double(max))
        return std::nullopt;
    return qint64(number);
}

// A whole number from a query parameter.
inline std::optional<qint64> whole(const QString& text, qint64 min, qint64 max)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < min || number > max)
        return std::nullopt;
    return number;
}

// A finite number, else the fallback.
inline double real(const QJsonValue& value, double fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    return std::isfinite(number) ? number : fallback;
}

// Money is kept to the kuruş.
inline double kurus(double amount) { return std::round(amount * 100.0) / 100.0; }

inline QByteArray compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

inline QJsonObject object_of(const QVariant& stored)
{
    return QJsonDocument::fromJson(stored.toString().toUtf8()).object();
}

} // namespace ApiJson
