/*
 * Pure functions that turn loosely typed game data into the discrete choices a scene can draw:
 * backdrops, flags, levels, counts, prices, texts and looks. They keep no state and depend on
 * nothing but their arguments and the constant crate table, so they can be called in any order.
 * Upgrade levels feed the crate and register rules through one lookup that reads a missing id as
 * 0. The snapshot comparison reuses the crowd and price rules, so a change to their rounding also
 * changes which snapshots count as equal.
 */
#include "visuals/DioramaModel.h"

#include <QMetaType>

#include <algorithm>
#include <cmath>

namespace Diorama {

namespace {

bool is_one_of(const QString& value, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const char* name) { return value.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; });
}

// Strings and booleans are not numbers here, although QVariant could convert them: a level sent as
// the text "3" ends up as 0.
bool is_number(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

int whole_part(double value)
{
    // A summary from the network may carry anything; levels that do not fit count as none.
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        return 0;
    // The bound above keeps the value inside int's range, where this conversion is defined.
    // Truncation goes towards zero, so 2.9 gives 2.
    return int(std::trunc(value));
}

} // namespace

Backdrop backdrop_of(const QString& branch_id)
{
    if (branch_id == QLatin1String("carsi"))
        return Backdrop::Carsi;
    if (branch_id == QLatin1String("istasyon"))
        return Backdrop::Istasyon;
    if (branch_id == QLatin1String("sahil"))
        return Backdrop::Sahil;
    return Backdrop::Mahalle;
}

bool is_branch_id(const QString& id)
{
    // Matching is case-sensitive, as in backdrop_of. An id added there belongs here too; "mahalle"
    // has to be listed because backdrop_of reaches it only as its fallback.
    return id == QLatin1String("mahalle") || id == QLatin1String("carsi") || id == QLatin1String("istasyon")
        || id == QLatin1String("sahil");
}

WeatherFlags weather_flags(const QString& weather, const QString& season)
{
    WeatherFlags flags;
    flags.rain = is_one_of(weather, {"rainy", "rain", "yagmurlu"});
    flags.snow = is_one_of(weather, {"snowy", "snow", "karli"});
    flags.sunny = is_one_of(weather, {"sunny", "clear", "gunesli"});
    flags.autumn = is_one_of(season, {"autumn", "fall", "sonbahar"});
    return flags;
}

int level_of(const QVariant& value)
{
    if (is_number(value))
        return whole_part(value.toDouble());
    if (value.typeId() == QMetaType::QVariantMap) {
        // Only one level of nesting is read: a map stored under "level" is not a number and gives
        // 0.
        const QVariant level = value.toMap().value(QStringLiteral("level"));
        return is_number(level) ? whole_part(level.toDouble()) : 0;
    }
    return 0;
}

int level_in(const QHash<QString, int>& upgrades, const char* id) { return upgrades.value(QLatin1String(id), 0); }

bool same_picture(const DioramaSnapshot& a, const DioramaSnapshot& b)
{
    if (a.language != b.language || a.weather != b.weather || a.season != b.season || a.mascots != b.mascots
        || a.cosmetics != b.cosmetics || a.active_event != b.active_event || a.upgrades != b.upgrades
        || a.register_count != b.register_count || a.visited_shop_name != b.visited_shop_name || a.crates != b.crates)
        return false;
    if ((a.morale < DOZING_MORALE) != (b.morale < DOZING_MORALE))
        return false;
    if (customer_count(a.congestion, a.customers_per_min) != customer_count(b.congestion, b.customers_per_min))
        return false;
    for (size_t i = 0; i < a.crates.size(); ++i) {
        // The crates are already known to be equal, so only the policy can make a difference.
        // Going from 1.0 to 1.01 leaves a base of 35 at 35 but moves 60 to 61, which counts as a
        // new picture.
        if (shown_price(a.crates[i].base_price, a.price_policy) != shown_price(b.crates[i].base_price, b.price_policy))
            return false;
    }
    return true;
}

int customer_count(double congestion, double customers_per_min)
{
    // std::round takes halves away from zero: congestion 40 gives 4.5 and so 5 customers.
    int n = int(std::clamp(std::round(2.0 + congestion / 16.0), 2.0, 10.0));
    // The extra customer comes after the clamp, so the cap of 10 is applied again. Congestion 40
    // at 31 customers a minute gives 5 + 1 = 6.
    if (customers_per_min > 30)
        n = std::min(n + 1, 10);
    return n;
}

int crate_level(const QHash<QString, int>& upgrades, int slot)
{
    // The slot is not range-checked and must be 0 to 5.
    const CrateSlot& crate = DEFAULT_CRATES[size_t(slot)];
    int level = level_in(upgrades, crate.id);
    if (level == 0)
        level = level_in(upgrades, crate.alt_id);
    if (level == 0)
        level = level_in(upgrades, crate.third_id);
    // A shop that has bought nothing still shows a little produce in its first two crates.
    if (level == 0 && slot <= 1 && upgrades.isEmpty())
        return 1;
    return level;
}

int register_count(const QHash<QString, int>& upgrades)
{
    const int k2 = level_in(upgrades, "kasa2");
    const int k3 = level_in(upgrades, "kasa3");
    // These three levels add up: one each of "kasa", "pos" and "cashier" makes 3 and so a second
    // register. "kasa3" gives three registers even without "kasa2".
    const int g = level_in(upgrades, "kasa") + level_in(upgrades, "pos") + level_in(upgrades, "cashier");
    if (k3 > 0 || g >= 10)
        return 3;
    if (k2 > 0 || g >= 3)
        return 2;
    return 1;
}

int visiting_register_count(const QHash<QString, int>& upgrades)
{
    if (level_in(upgrades, "kasa3") > 0)
        return 3;
    if (level_in(upgrades, "kasa2") > 0)
        return 2;
    return 1;
}

bool has_mascot(const QStringList& mascots, QLatin1String id)
{
    return std::any_of(mascots.cbegin(), mascots.cend(), [id](const QString& m) { return m.contains(id); });
}

int shown_price(double base_price, double price_policy)
{
    // The floor applies after rounding: 25 at a policy of 0.1 is 2.5, rounds to 3 and shows as 5.
    return std::max(5, int(std::round(base_price * price_policy)));
}

const char* crate_fruit(Backdrop backdrop, int slot)
{
    if (backdrop == Backdrop::Carsi && slot == 5)
        return "pomegranate";
    if (backdrop == Backdrop::Sahil && slot == 4)
        return "watermelon";
    return DEFAULT_CRATES[size_t(slot)].fruit;
}

int fruit_rows(int level)
{
    if (level <= 0)
        return 1;
    return level < 10 ? 2 : 3;
}

QString local_money_text(double amount)
{
    // The unit is chosen from the rounded amount, so 999.6 reads "1.0 bin ₺" and not "1000 ₺".
    const double whole = std::round(amount);
    if (whole >= 1'000'000)
        return QStringLiteral("%1 Mn ₺").arg(amount / 1'000'000, 0, 'f', 1);
    if (whole >= 1000)
        return QStringLiteral("%1 bin ₺").arg(amount / 1000, 0, 'f', 1);
    return QStringLiteral("%1 ₺").arg(whole, 0, 'f', 0);
}

PopupLook popup_look(double amount)
{
    if (amount >= 1000)
        return {1.35, QColor(0xF7, 0xCE, 0x46), 18};
    return {1.15, QColor(0x4C, 0xE0, 0x8A), 16};
}

EventFigure event_figure_of(const ActiveEvent& event)
{
    // An event without a type becomes an inspector, whatever its title.
    const QString type = event.type.isEmpty() ? QStringLiteral("inspector") : event.type.toLower();
    const QString title = event.title.toLower();
    const auto type_has = [&](const char* word) { return type.contains(QLatin1String(word)); };
    if (type_has("tahsildar") || type_has("inspector") || type_has("tahsin") || type_has("denetim")
        || title.contains(QLatin1String("tahsin")))
        return EventFigure::Inspector;
    if (type_has("rival") || type_has("rakip"))
        return EventFigure::RivalBanner;
    return EventFigure::CreditRegular;
}

// At half its life a popup is still about 0.69 opaque. A negative t is raised to 0 first, since a
// negative base with a fractional exponent gives NaN; past 1 the clamp holds the result at 0.
double popup_opacity(double t) { return std::clamp(1.0 - std::pow(std::max(t, 0.0), 1.7), 0.0, 1.0); }

} // namespace Diorama
