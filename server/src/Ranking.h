#pragma once

#include <QtGlobal>

class GameConfig;

// The leaderboard ranks what a shop could have earned, not what its game claims: between two syncs
// lifetime earnings may grow by what the rate allows over the time between them, generously. A
// claim beyond that is kept with the save and ranked at the bound, which the next syncs raise
// towards the claim while the rate keeps earning.
namespace Ranking {

// Lifetime earnings may grow three times as fast as the rate says.
constexpr double MARGIN = 3.0;
// Rewards (the wheel, gifts, festivals, exchange and market sales) are paid in the order of an hour
// of income.
constexpr double REWARD_S = 3'600;
// What a game may bring to its first sync, or win beyond its rate at any sync.
constexpr double ALLOWANCE = 100'000;
// A rate up to this needs no history; above it a rate may double every ten minutes.
constexpr double FREE_RATE = 10'000;
constexpr double RATE_DOUBLING_S = 600;
// Staff levels have no top; each costs 1.42 times the one before, so 100 is beyond every shop.
constexpr int STAFF_LEVEL_CEILING = 100;
// Prices, customers and cosmetics together multiply income by less than this.
constexpr double PRICE_AND_LOOKS_CEILING = 4.0;

// The highest income per second the catalogue allows: every upgrade of every branch at its top
// level, every multiplier at its highest.
double rate_ceiling(const GameConfig& config);

struct Figures {
    double lifetime = 0; // lifetime earnings
    double rate = 0;     // net income per second
};

struct Ranked {
    Figures figures;
    bool bounded = false; // the claimed lifetime earnings were more than the bound
};

// `previous` is what was ranked at the last sync (zero before the first), `elapsed_s` the time since
// it (0 for a first sync), `claimed` what this sync reports.
Ranked rank(const Figures& previous, qint64 elapsed_s, const Figures& claimed, double rate_ceiling);

} // namespace Ranking
