#include "core/TextFormat.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace TextFormat {

namespace {

struct MoneyUnit {
    double bound; // the row applies to amounts below this
    double divisor; // amount / divisor is the shown number scaled by 10^decimals
    int decimals;
    const char* unit_tr;
    const char* unit_en;
};

// Dividing by bound / 10^decimals (an exact integer) instead of by bound and then multiplying keeps
// exact halves such as 1250 -> 12.5 exact, so they round away from zero as they should.
constexpr std::array<MoneyUnit, 5> kMoneyUnits{{
    {1e6, 1e2, 1, " bin", "K"},
    {1e9, 1e4, 2, " Mn", "M"},
    {1e12, 1e7, 2, " Mr", "B"},
    {1e15, 1e10, 2, " Tn", "T"},
    {POWER_FORM_FROM, 1e13, 2, " Kt", "Qa"},
}};

const QString kLira = QStringLiteral(" ₺");

} // namespace

QString format_int(qint64 n)
{
    // The magnitude as unsigned so that the most negative value has digits too.
    const quint64 magnitude = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    const QString digits = QString::number(magnitude);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3 + 1);
    if (n < 0)
        grouped += QLatin1Char('-');
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char('.');
        grouped += digits[i];
    }
    return grouped;
}

QString format_money(double amount, bool english)
{
    // A broken amount (a division by zero upstream) must not reach the player as "nan" or "inf".
    if (!std::isfinite(amount))
        return QStringLiteral("0") + kLira;

    const bool negative = amount < 0;
    const double v = std::fabs(amount);

    if (v < 1000) {
        const double whole = round_half_away(v);
        // -0.3 rounds to nothing: showing "-0 ₺" would be noise.
        const QString sign = negative && whole > 0 ? QStringLiteral("-") : QString();
        return sign + QString::number(whole, 'f', 0) + kLira;
    }

    // Past the last unit the digits of a ruinous fortune would outgrow every label.
    if (v >= POWER_FORM_FROM)
        return format_power(amount, english) + kLira;
    for (const MoneyUnit& row : kMoneyUnits) {
        if (v >= row.bound)
            continue;
        // The row was chosen before rounding, so 999 999 shows as 1000,0 bin.
        const QString scaled = QString::number(round_half_away(v / row.divisor), 'f', 0);
        const QChar point = english ? QLatin1Char('.') : QLatin1Char(',');
        const QString number = scaled.left(scaled.size() - row.decimals) + point + scaled.right(row.decimals);
        return (negative ? QStringLiteral("-") : QString()) + number
            + QLatin1String(english ? row.unit_en : row.unit_tr) + kLira;
    }
    Q_UNREACHABLE();
}

QString format_power(double amount, bool english)
{
    QString text = QString::number(amount, 'e', 2); // "-1.23e+45", "1.00e-05"
    text.replace(QLatin1String("e+"), QLatin1String("e"));
    if (!english)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString format_rate(double amount, bool english)
{
    return format_money(amount, english) + (english ? QStringLiteral("/s") : QStringLiteral("/sn"));
}

QString format_duration(qint64 seconds, bool english)
{
    const qint64 s = std::max<qint64>(0, seconds);
    const qint64 h = s / 3600;
    const qint64 m = (s % 3600) / 60;
    const qint64 sec = s % 60;
    if (h > 0)
        return english ? QStringLiteral("%1h %2m").arg(h).arg(m) : QStringLiteral("%1 sa %2 dk").arg(h).arg(m);
    if (m > 0)
        return english ? QStringLiteral("%1m %2s").arg(m).arg(sec) : QStringLiteral("%1 dk %2 sn").arg(m).arg(sec);
    return english ? QStringLiteral("%1s").arg(sec) : QStringLiteral("%1 sn").arg(sec);
}

double round_half_away(double value)
{
    // std::round rounds halves away from zero in every rounding mode, unlike printf or rint.
    return std::round(value);
}

} // namespace TextFormat
