/*
 * Sums and multiplies the catalogue's best values into an income ceiling, and limits what a sync
 * may claim with such a ceiling. `rank` settles the rate first, because the bound on lifetime
 * earnings is built from it. Nothing is kept between calls: the ranked figures come back in as
 * `previous`.
 */
#include "Ranking.h"

#include "core/Economy.h"
#include "core/GameConfig.h"

#include <algorithm>
#include <cmath>

namespace Ranking {

double rate_ceiling(const GameConfig& config)
{
    double gross = 0;
    for (const UpgradeDef& row : config.UPGRADES())
        gross += Economy::upgrade_gross(&row, row.max_level);
    double branches = 0;
    for (const BranchDef& row : config.BRANCHES())
        branches += std::max(1.0, row.profit_mult);
    double staff = 1;
    for (const StaffDef& row : config.STAFF_ROSTER()) {
        if (row.bonus_type == QLatin1String("income_pct") || row.bonus_type == QLatin1String("traffic_pct"))
            staff *= 1.0 + row.bonus_per_level * STAFF_LEVEL_CEILING;
    }
    double title = 0;
    for (const TitleDef& row : config.TITLES())
        title = std::max(title, row.bonus_pct);
    return gross * branches * staff * (1.0 + title / 100.0) * Economy::morale_multiplier(100, true)
           * Economy::weather_multiplier(QStringLiteral("sunny")) * PRICE_AND_LOOKS_CEILING;
}

Ranked rank(const Figures& previous, qint64 elapsed_s, const Figures& claimed, double rate_ceiling)
{
    // At most a day counts towards growth: 144 doublings, which a double still holds.
    const double elapsed = double(std::clamp<qint64>(elapsed_s, 0, 86'400));
    const double grown = previous.rate * std::exp2(elapsed / RATE_DOUBLING_S);
    // From 50,000 a second, ten minutes allow 100,000; a first sync gets FREE_RATE.
    const double rate_cap = std::min(rate_ceiling, std::max(FREE_RATE, grown));
    const double rate = std::clamp(claimed.rate, 0.0, rate_cap);
    const double earned_s = double(std::max<qint64>(elapsed_s, 0)) * MARGIN + REWARD_S;
    // The higher rate counts, so one that fell since the last sync does not shrink the bound.
    const double bound = previous.lifetime + std::max(rate, previous.rate) * earned_s + ALLOWANCE;
    Ranked ranked;
    ranked.figures = {std::min(claimed.lifetime, bound), rate};
    ranked.bounded = claimed.lifetime > bound;
    return ranked;
}

} // namespace Ranking
