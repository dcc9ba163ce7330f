#pragma once

#include "core/GameRecords.h"

class GameConfig;
struct UpgradeDef;

// The economy as pure functions of a branch record, the catalogue and a few shop-wide inputs.
namespace Economy {

// Time away that earns: a shop closed longer than 12 hours earns for 12 hours, in the game and
// on the server alike.
inline constexpr qint64 OFFLINE_CAP_SECONDS = 43200;

// The price policy's range: the slider's ends.
inline constexpr double PRICE_POLICY_MIN = 0.5;
inline constexpr double PRICE_POLICY_MAX = 2.0;

// The highest staff level a save may hold. Staff prices grow 1.42× a level, so even here the price
// (about 1e152 lira) and every bonus and salary stay finite numbers; no player comes near it.
inline constexpr int STAFF_LEVEL_LIMIT = 1000;

// What the formulas need beyond the branch itself; gathered once per evaluation of the shop.
struct ShopContext {
    const GameConfig* config = nullptr;
    // Cosmetic effects depend on ownership, not on what is equipped.
    bool owns_lale = false;
    bool owns_neon = false;
    bool owns_karabas = false;
    bool owns_gold_awning = false;
    bool owns_crimson_awning = false;
    bool owns_royal_outfit = false;
    bool cemil_at_sahil = false; // "mascot_cemil" owned and the player is at "sahil"
    bool rival_penalty = false;
    double title_bonus_pct = 0;
    QString weather = QStringLiteral("sunny");
};

PriceMetrics price_metrics(const BranchState& branch, const ShopContext& shop);

// Salary bill per second of the branch's hired staff (locked branches are the caller's concern).
double salary_rate(const BranchState& branch, const GameConfig& config);

// Lira per second of one upgrade at `level` before multipliers: each 25 levels double it.
double upgrade_gross(const UpgradeDef* row, int level);

// 0.55 + morale/100 × 0.65, with the outfit's +5 points capped at 100.
double morale_multiplier(double morale, bool royal_outfit);

double weather_multiplier(const QString& weather);

// Net income per second of an unlocked branch, salaries deducted; may be negative.
double branch_net_rate(const BranchState& branch, const ShopContext& shop);

// Price of going from `level` to `level` + 1, rounded down to a whole lira.
double upgrade_level_price(const UpgradeDef& row, int level);

// Price of the next staff level (level 0 is the hiring price), rounded down.
double staff_level_price(double base_cost, int level);

// Offline credit for `elapsed` seconds (already capped) at `net` lira per second: 65 %, whole lira;
// 0 when too short or too slow to count.
double offline_amount(double net, qint64 elapsed);

// Seasons last a week each: days 1-7 spring, 8-14 summer, 15-21 autumn, 22-28 winter, then again.
QString season_of_day(int day);

// The day's weather for a season from a uniform draw r in [0, 1).
QString weather_for(const QString& season, double r);

// Festival sale at a stall level, and the price of the next stall level.
double festival_sale(double base_tap, int level);
double festival_upgrade_cost(int level);

} // namespace Economy
