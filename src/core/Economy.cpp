/*
 * Turns a branch's levels, morale and price policy into lira rates, and levels into prices.
 * branch_net_rate ties the income side together: it sums upgrade_gross over the catalogue, scales
 * the sum by factors such as price_metrics' income_mult, and takes salary_rate off last. Nothing
 * computed is kept between calls. Levels are looked up by catalogue position, so a record's levels
 * must follow the catalogue's order.
 */
#include "core/Economy.h"

#include "core/GameConfig.h"
#include "core/TextFormat.h"

#include <algorithm>
#include <cmath>

namespace Economy {

PriceMetrics price_metrics(const BranchState& branch, const ShopContext& shop)
{
    const KnownRows& k = shop.config->known_rows();
    const auto& up = branch.upgrades;
    const auto& st = branch.staff;

    PriceMetrics m;
    // NaN compares false with both bounds and slips through the clamp, hence the separate fallback
    // to the neutral policy.
    m.policy = std::clamp(branch.price_policy, 0.5, 2.0);
    if (std::isnan(m.policy))
        m.policy = 1.0;

    // Dearer prices thin the crowd in a straight line: policy 0.5 gives 1.275, 1 gives 1.0 and 2
    // gives 0.45.
    double customers = std::clamp(1.55 - 0.55 * m.policy, 0.45, 1.45);
    if (shop.owns_lale)
        customers *= 1.1;
    if (shop.owns_neon)
        customers *= 1.08;
    if (shop.rival_penalty)
        customers *= 0.85;
    customers *= 1.0 + 0.14 * st.at(k.emre);
    m.customer_mult = customers;

    m.per_person_mult = m.policy * (1.0 + 0.24 * st.at(k.zeynep));

    // The three upgrades share one cap: 23 levels together give 34.5 points, the 24th reaches 35
    // and further ones add nothing.
    double base_popularity = branch.popularity + 6.0 * st.at(k.fatma)
        + std::min(35.0, 1.5 * (up.at(k.tabela) + up.at(k.aydinlatma) + up.at(k.cicek)));
    if (shop.owns_karabas)
        base_popularity += 5;
    if (shop.owns_gold_awning)
        base_popularity += 6;
    m.popularity_delta = (1.0 - m.policy) * 28.0;
    m.popularity = std::clamp(base_popularity + m.popularity_delta, 5.0, 100.0);

    const double capacity = (12.0 + 3.0 * up.at(k.kasa1) + 6.0 * up.at(k.kasa2) + 10.0 * up.at(k.kasa3))
        * (1.0 + 0.16 * st.at(k.ayse));
    m.customers_per_min = (10.0 + 0.45 * m.popularity) * m.customer_mult;
    // At popularity 50 and multiplier 1, 32.5 customers meet a bare capacity of 12: 271 %,
    // reported as 180. The upper clamp must stay above 130, or the penalty below would never
    // apply.
    m.congestion_pct = std::clamp(m.customers_per_min / std::max(1.0, capacity) * 100.0, 10.0, 180.0);

    // Queues longer than 130 % of what the registers handle cost a quarter of the takings.
    m.income_mult = m.customer_mult * m.per_person_mult * (m.congestion_pct > 130.0 ? 0.75 : 1.0);
    return m;
}

double salary_rate(const BranchState& branch, const GameConfig& config)
{
    const auto& roster = config.STAFF_ROSTER();
    double total = 0;
    for (qsizetype i = 0; i < roster.size(); ++i) {
        const int level = branch.staff.at(int(i));
        if (level > 0)
            total += roster[i].base_salary * level * (1.0 + 0.05 * (level - 1));
    }
    // Six levels leave 52 % of the bill; from the seventh on, the floor of one half holds.
    return total * std::max(0.5, 1.0 - 0.08 * branch.staff.at(config.known_rows().kemal));
}

double upgrade_gross(const UpgradeDef* row, int level)
{
    if (!row || level <= 0)
        return 0;
    // Integer division makes the doubling a jump: level 24 earns 24 times the base income, level
    // 25 earns 50 times.
    return std::ldexp(row->base_income * level, level / 25);
}

double morale_multiplier(double morale, bool royal_outfit)
{
    const double m = royal_outfit ? std::min(100.0, morale + 5.0) : morale;
    return 0.55 + (m / 100.0) * 0.65;
}

double weather_multiplier(const QString& weather)
{
    if (weather == QLatin1String("sunny"))
        return 1.08;
    if (weather == QLatin1String("rainy"))
        return 0.94;
    if (weather == QLatin1String("snowy"))
        return 0.9;
    return 1.0;
}

double branch_net_rate(const BranchState& branch, const ShopContext& shop)
{
    const GameConfig& config = *shop.config;
    const auto& upgrades = config.UPGRADES();
    const KnownRows& k = config.known_rows();

    // Upgrades the catalogue does not know (kept from a save) earn nothing.
    double gross = 0;
    for (qsizetype i = 0; i < upgrades.size(); ++i)
        gross += upgrade_gross(&upgrades[i], branch.upgrades.at(int(i)));

    // A row whose id differs from the branch's does not lend its multiplier; the branch then
    // counts at 1.0.
    const BranchDef& row = config.get_branch_def(branch.id);
    const double branch_mult = row.id == branch.id ? row.profit_mult : 1.0;
    const double staff_mult = 1.0 + 0.18 * branch.staff.at(k.hasan);
    const double morale_mult = morale_multiplier(branch.morale, shop.owns_royal_outfit);
    const double title_mult = 1.0 + shop.title_bonus_pct / 100.0;
    const double price_mult = price_metrics(branch, shop).income_mult;
    const double cosmetic_mult = 1.0 + (shop.cemil_at_sahil ? 0.08 : 0.0) + (shop.owns_crimson_awning ? 0.04 : 0.0);
    const double weather_mult = weather_multiplier(shop.weather);

    // Salaries stay outside the product, so low morale or bad weather shrinks the income but not
    // the bill.
    return gross * branch_mult * staff_mult * morale_mult * title_mult * price_mult * cosmetic_mult * weather_mult
        - salary_rate(branch, config);
}

double upgrade_level_price(const UpgradeDef& row, int level)
{
    return std::floor(row.base_cost * std::pow(row.cost_growth, level));
}

double staff_level_price(double base_cost, int level) { return std::floor(base_cost * std::pow(1.42, level)); }

double offline_amount(double net, qint64 elapsed)
{
    // Exactly 120 seconds still counts: at 2 lira per second it pays 156.
    if (elapsed < 120 || net <= 0.1)
        return 0;
    return TextFormat::round_half_away(net * double(elapsed) * 0.65);
}

QString season_of_day(int day)
{
    static const QString seasons[] = {QStringLiteral("spring"), QStringLiteral("summer"), QStringLiteral("autumn"),
                                      QStringLiteral("winter")};
    // Days below 1 fall into the first week; day 29 gives week 4, which wraps to spring.
    const int week = std::max(0, day - 1) / 7;
    return seasons[week % 4];
}

QString weather_for(const QString& season, double r)
{
    if (season == QLatin1String("winter"))
        return r < 0.45 ? QStringLiteral("snowy") : r < 0.8 ? QStringLiteral("cloudy") : QStringLiteral("sunny");
    if (season == QLatin1String("autumn"))
        return r < 0.4 ? QStringLiteral("rainy") : r < 0.72 ? QStringLiteral("cloudy") : QStringLiteral("sunny");
    if (season == QLatin1String("summer"))
        return r < 0.75 ? QStringLiteral("sunny") : QStringLiteral("cloudy");
    // Spring, and also a season name matched by no case above.
    return r < 0.55 ? QStringLiteral("sunny") : r < 0.82 ? QStringLiteral("rainy") : QStringLiteral("cloudy");
}

double festival_sale(double base_tap, int level) { return base_tap * std::pow(1.45, level - 1); }

// Level 1 costs 200, level 2 350, and level 3 612.5 cut to 612.
double festival_upgrade_cost(int level) { return std::floor(200.0 * std::pow(1.75, level - 1)); }

} // namespace Economy
