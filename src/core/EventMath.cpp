/*
 * Prices events by scaling a reference taken from income, then holding it between a fixed floor
 * and a ceiling that rises with cash.
 */
#include "core/EventMath.h"

#include "core/TextFormat.h"

#include <algorithm>

namespace EventMath {

namespace {

// Needs lo <= hi; callers ensure it by giving the ceiling a minimum above their floor, such as 120
// over 60.
double whole_within(double value, double lo, double hi) { return TextFormat::round_half_away(std::clamp(value, lo, hi)); }

} // namespace

double reference(double branch_net_rate) { return std::max(80.0, 18.0 * branch_net_rate); }

double tahsildar_cost(double reference, double cash)
{
    return whole_within(reference, 60.0, std::max(120.0, 0.14 * cash));
}

double veresiye_cost(double reference, double cash)
{
    return whole_within(0.9 * reference, 50.0, std::max(100.0, 0.18 * cash));
}

double veresiye_repay(double cost) { return TextFormat::round_half_away(1.38 * cost); }

double rival_cost(double reference, double cash)
{
    return whole_within(0.7 * reference, 50.0, std::max(90.0, 0.12 * cash));
}

} // namespace EventMath
