/*
 * Turns game values into what the shop tab shows, through functions that change neither the game
 * nor any state of their own. A slider position becomes a policy in policy_at and a policy becomes
 * a position in position_of; price_band then sorts a policy into a band, whose row in band_def
 * gives the text key and colour. The event functions compare the same type strings, so a new event
 * type needs a look at each of them.
 */
#include "ui/screens/ShopRules.h"

#include "core/GameConfig.h"
#include "core/GameRecords.h"
#include "core/GameState.h"

#include <algorithm>
#include <cmath>

namespace ShopRules {

namespace {

const QString TAHSIN_PORTRAIT = QStringLiteral("assets/images/npc_tahsin.png");

} // namespace

double policy_at(int position)
{
    // From whole hundredths, so 0.85 and 1.25 are the very numbers the bands compare with.
    return (50.0 + 5.0 * std::clamp(position, 0, POLICY_STEPS)) / 100.0;
}

int position_of(double policy)
{
    if (std::isnan(policy))
        return position_of(1.0);
    // Rounds instead of cutting off, because the division can land just below a whole step: 0.85
    // gives about 7, and policy_at(7) gives 0.85 back.
    return std::clamp(int(std::lround((policy - POLICY_MIN) / 0.05)), 0, POLICY_STEPS);
}

double scale_ratio(double policy) { return (policy - POLICY_MIN) / (POLICY_MAX - POLICY_MIN); }

PriceBand price_band(double policy)
{
    if (policy < 0.85)
        return PriceBand::Cheap;
    if (policy <= 1.25)
        return PriceBand::Normal;
    return PriceBand::Luxury;
}

const BandDef& band_def(PriceBand band)
{
    // Indexed by the enum's value, so the rows have to stay in the order of PriceBand.
    static const std::array<BandDef, 3> rows{{
        {PriceBand::Cheap, "price_cheap", Palette::AccentGreen},
        {PriceBand::Normal, "price_normal", Palette::AccentBlue},
        {PriceBand::Luxury, "price_luxury", Palette::AccentCoral},
    }};
    return rows[size_t(band)];
}

QString badge_text(const QString& band_text, double policy)
{
    return band_text + QStringLiteral(" (") + QString::number(policy, 'f', 2) + QStringLiteral("×)");
}

QString percent_text(double mult) { return QString::number(std::lround(mult * 100.0)) + QLatin1Char('%'); }

QString popularity_text(double delta)
{
    // Rounded before the sign is chosen, so a gain of 0.4 shows "0" and not "+0".
    const long whole = std::lround(delta);
    return (whole > 0 ? QStringLiteral("+") : QString()) + QString::number(whole);
}

QString branch_pill_text(const QString& name, double profit_mult)
{
    return name + QStringLiteral("  ×") + QString::number(profit_mult, 'f', 1);
}

QString event_signature(const std::optional<ActiveEvent>& event)
{
    if (!event)
        return {};
    // Seventeen significant digits tell any two different doubles apart, so even a tiny change of
    // cost changes the signature.
    return event->type + QLatin1Char(':') + QString::number(event->cost, 'g', 17);
}

std::array<Answer, 2> event_answers(const QString& type, const QString& cost_text)
{
    const QVariantMap cost{{QStringLiteral("cost"), cost_text}};
    if (type == QLatin1String("tahsildar"))
        return {{{"event_tahsildar_pay", cost}, {"event_tahsildar_bargain", {}}}};
    if (type == QLatin1String("veresiye"))
        return {{{"event_regular_accept", {}}, {"event_regular_decline", {}}}};
    return {{{"event_rival_counter", cost}, {"event_rival_ignore", {}}}};
}

Visitor event_visitor(const ActiveEvent& event)
{
    const bool tax_collector = event.type == QLatin1String("tahsildar");
    return {tax_collector, tax_collector ? TAHSIN_PORTRAIT : QString(),
            event.npc_name.isEmpty() ? QStringLiteral("!") : event.npc_name};
}

Sky sky_of(const QString& weather)
{
    if (weather == QLatin1String("rainy") || weather == QLatin1String("cloudy"))
        return Sky::Rain;
    if (weather == QLatin1String("snowy"))
        return Sky::Snow;
    return Sky::Sun;
}

std::array<bool, 4> quick_action_dots(const GameState& game)
{
    // An album day waits when some day reached so far has not been claimed.
    const int reached = std::min(game.day_count, int(game.config().ALBUM_ITEMS().size()));
    bool album_waiting = false;
    // Stops at the first unclaimed day: on day 3 with days 1 and 2 claimed, day 3 sets the dot.
    for (int day = 1; day <= reached && !album_waiting; ++day)
        album_waiting = !game.album_claimed_days.contains(day);
    return {game.daily_gift_claimed_day != game.day_count, game.wheel_last_spin_day != game.day_count, album_waiting,
            false};
}

} // namespace ShopRules
