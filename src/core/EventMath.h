#pragma once

// The prices of the random events as pure functions. Every cost is a whole number of lira that
// follows the shop's income (about 18 seconds of the current branch) within bounds that grow with
// the cash on hand, so an event never asks for pocket change nor for the whole till.
namespace EventMath {

// About 18 seconds of the current branch's income, at least 80 lira.
double reference(double branch_net_rate);

// The tax collector's fee: the reference within 60 and the larger of 120 and 14 % of the cash.
double tahsildar_cost(double reference, double cash);

// A regular's credit: 90 % of the reference within 50 and the larger of 100 and 18 % of the cash.
double veresiye_cost(double reference, double cash);

// What a regular pays back for a credit: 38 % interest.
double veresiye_repay(double cost);

// A counter-promotion: 70 % of the reference within 50 and the larger of 90 and 12 % of the cash.
double rival_cost(double reference, double cash);

} // namespace EventMath
