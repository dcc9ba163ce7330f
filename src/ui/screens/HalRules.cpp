/*
 * Turns loosely typed JSON records and typed-in text into values the interface can show, and
 * builds its short texts and colours. read_listing() and read_chat() go through whole(), real(),
 * name() and either(), which replace missing or mistyped fields by fallbacks instead of failing.
 * The functions keep no state.
 */
#include "ui/screens/HalRules.h"

#include "ui/kit/DesignColors.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace HalRules {

namespace {

constexpr double MAX_WHOLE = 9007199254740992.0; // 2^53: every whole number up to here is exact
// Counted in UTF-16 units, as breakable() walks over QChars.
constexpr int LONG_WORD = 24;
const QChar ZERO_WIDTH_SPACE(0x200B);

const QColor SILVER{0xBD, 0xC3, 0xC7};
const QColor BRONZE{0xCD, 0x7F, 0x32};

// Accepts a decimal point or a single decimal comma: "12,5" gives 12.5 and "1,234" gives 1.234,
// while "1.234,5" and "1,2,3" give nothing. Infinity and NaN are refused as well.
std::optional<double> read_number(const QString& input)
{
    const QString text = input.trimmed();
    bool ok = false;
    double value = text.toDouble(&ok);
    if (!ok && text.count(QLatin1Char(',')) == 1 && !text.contains(QLatin1Char('.')))
        value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

qint64 whole(const QJsonValue& value, qint64 fallback)
{
    if (!value.isDouble())
        return fallback;
    const double v = value.toDouble();
    if (!std::isfinite(v))
        return fallback;
    // Clamped before the cast, because converting an out-of-range double to an integer is
    // undefined. Fractions are cut towards zero: -2.7 becomes -2.
    return qint64(std::trunc(std::clamp(v, -MAX_WHOLE, MAX_WHOLE)));
}

double real(const QJsonValue& value, double fallback)
{
    if (!value.isDouble())
        return fallback;
    const double v = value.toDouble();
    return std::isfinite(v) ? v : fallback;
}

// A blank string counts as missing; other text is returned untrimmed.
QString name(const QJsonValue& value, const QString& fallback)
{
    const QString text = value.isString() ? value.toString() : QString();
    return text.trimmed().isEmpty() ? fallback : text;
}

// Presence decides, not usefulness: a first key holding null still wins over the alternative.
QJsonValue either(const QJsonObject& record, const char* key, const char* alternative)
{
    const QString first = QString::fromLatin1(key);
    return record.contains(first) ? record.value(first) : record.value(QString::fromLatin1(alternative));
}

QString change_text(double change_pct)
{
    // Infinity and NaN show as "+0.0%". The sign comes from rising() and the digits from the
    // absolute value, so -3.5 gives "-3.5%".
    const double pct = std::isfinite(change_pct) ? change_pct : 0.0;
    return (rising(pct) ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(std::fabs(pct), 'f', 1)
        + QStringLiteral("%");
}

// Zero counts as rising, and so does NaN, since it compares false with everything.
bool rising(double change_pct) { return !(change_pct < 0); }

int listing_qty(const QString& text)
{
    const double qty = std::trunc(read_number(text).value_or(0.0));
    // Unreadable, empty or negative input becomes 1, and "3,7" becomes 3. The upper limit keeps
    // the cast to int in range.
    return int(std::clamp(qty, 1.0, double(INT_MAX)));
}

double listing_price(const QString& text) { return std::max(1.0, read_number(text).value_or(0.0)); }

RankLook rank_look(int rank, const QColor& header_bg)
{
    switch (rank) {
    case 1:
        return {DesignColors::GOLD, DesignColors::INK};
    case 2:
        return {SILVER, DesignColors::INK};
    case 3:
        return {BRONZE, Qt::white};
    default:
        return {header_bg, Qt::white};
    }
}

// A player id of 0 or less owns no row, even one carrying the same id.
bool is_own(qint64 row_player_id, qint64 player_id) { return player_id > 0 && row_player_id == player_id; }

QString leader_line(const QString& money_text, double net_rate, const QString& rate_text, qint64 branch_count)
{
    // A negative rate carries its own minus sign.
    const QString rate = (net_rate >= 0 ? QStringLiteral("+") : QString()) + rate_text;
    return QStringLiteral("%1  •  %2  •  %3 Şube").arg(money_text, rate).arg(branch_count);
}

Listing read_listing(const QJsonObject& record)
{
    Listing listing;
    listing.id = whole(either(record, "id", "listing_id"));
    listing.seller_id = whole(either(record, "seller_id", "player_id"));
    listing.seller_name = name(either(record, "seller_name", "shop_name"), QStringLiteral("Satıcı"));
    listing.commodity_id = name(record.value(QLatin1String("commodity_id")), QStringLiteral("domates"));
    listing.qty = whole(record.value(QLatin1String("qty")), 1);
    listing.unit_price = real(record.value(QLatin1String("unit_price")), 0.0);
    // Quantity and unit price must be read first, as they supply the missing total: 5 at 2.5 gives
    // 12.5.
    listing.total_price = real(record.value(QLatin1String("total_price")), listing.unit_price * double(listing.qty));
    return listing;
}

ChatLine read_chat(const QJsonObject& record)
{
    ChatLine line;
    // The shop name comes first, then the sender's name, then the fixed word.
    line.sender = name(record.value(QLatin1String("shop_name")),
                       name(record.value(QLatin1String("sender_name")), QStringLiteral("Hal")));
    const QJsonValue message = record.value(QLatin1String("message"));
    line.message = message.isString() ? message.toString() : QString();
    // Either mark is enough to make it a system line.
    line.system = record.value(QLatin1String("is_system")).toBool(false)
        || record.value(QLatin1String("kind")).toString() == QLatin1String("system");
    return line;
}

QString breakable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    int run = 0;
    for (const QChar c : text) {
        // White space restarts the count. A 60-letter word is split into 24, 24 and 12, because
        // the unit after a break counts as 1 again.
        run = c.isSpace() ? 0 : run + 1;
        // Never between the two halves of a character outside the basic plane (an emoji).
        if (run > LONG_WORD && !c.isLowSurrogate()) {
            out += ZERO_WIDTH_SPACE;
            run = 1;
        }
        out += c;
    }
    return out;
}

} // namespace HalRules
