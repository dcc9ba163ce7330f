/*
 * Pays the player's rewards and sells what apples and cash can buy, then counts what is waiting
 * for attention. A claim or purchase first checks its conditions and returns early with nothing
 * changed; after that it moves the money, records the claim, and calls changed_and_saved once both
 * are in place. The gift and the wheel compare a stored day with day_count, so they open again
 * when the day moves on. Taps run far more often and only emit state_changed. The festival stall
 * keeps its level, totals and tier in the festival_state JSON object.
 */
#include "core/GameState.h"

#include "core/AppleBoosts.h"
#include "core/Economy.h"
#include "core/Random.h"
#include "core/TextFormat.h"
#include "core/WheelPrizes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The stall's level from the record; a save that lost it, or broke it, gives the first level.
int festival_level(const QJsonObject& festival)
{
    // toInt gives 1 for a missing, non-numeric or fractional level, and the max lifts 0 or a
    // negative one to 1.
    return std::max(1, festival.value(QLatin1String("level")).toInt(1));
}

// The festival's running totals stay numbers a save can hold.
double finite_sum(double total, double added)
{
    // JSON has no infinity, so a sum that would overflow keeps the old total instead.
    return std::isfinite(total + added) ? total + added : total;
}

} // namespace

GiftResult GameState::claim_daily_gift(bool doubled)
{
    if (daily_gift_claimed_day == day_count)
        return {};

    // The floor carries a new or loss-making shop: a net rate of 3 gives 180, so 250 is paid,
    // while a rate of 10 gives 600.
    const double base_cash = std::max(250.0, 60 * get_total_net_rate());
    // The apples cycle through 3 to 6 with the day: day 3 gives 6, day 4 gives 3, day 5 gives 4.
    const int base_apples = 3 + day_count % 4;
    int multiplier = 1;
    // Asking for a doubled gift with no visit bonus left still pays the single one, and a bonus is
    // used up only when it really doubles.
    if (doubled && daily_visit_bonuses_left > 0) {
        multiplier = 2;
        daily_visit_bonuses_left -= 1;
    }

    GiftResult result;
    result.ok = true;
    // Rounded once, after doubling, so the sum paid and the sum returned to the caller are the
    // same.
    result.cash = TextFormat::round_half_away(base_cash * multiplier);
    result.apples = base_apples * multiplier;
    earn(result.cash);
    gain_apples(result.apples);
    daily_gift_claimed_day = day_count;
    add_quest_progress(QStringLiteral("gifts"), 1);
    play("gift");
    changed_and_saved();
    return result;
}

WheelResult GameState::spin_lucky_wheel()
{
    if (wheel_last_spin_day == day_count)
        return {};
    wheel_last_spin_day = day_count;

    const QList<WheelPrize>& prizes = WheelPrize::table();
    const WheelPrize& prize = prizes.at(random_.bounded(int(prizes.size())));
    WheelResult result;
    result.ok = true;
    result.index = prize.index;
    result.prize_label = language_is_tr() ? prize.label_tr : prize.label_en;

    // What size means depends on the kind: a multiplier of the net rate for cash, with at least
    // 300 paid, but a plain amount of apples, morale points or teas for the others.
    switch (prize.kind) {
    case WheelPrize::Kind::Cash: {
        const double amount = std::max(300.0, prize.size * get_total_net_rate());
        earn(amount);
        result.prize_label += QStringLiteral(" (") + money_text(amount) + QStringLiteral(")");
        break;
    }
    case WheelPrize::Kind::Apples:
        gain_apples(qint64(prize.size));
        break;
    case WheelPrize::Kind::Morale: {
        BranchState& branch = get_current_branch();
        branch.morale = std::min(100.0, branch.morale + prize.size);
        break;
    }
    case WheelPrize::Kind::Tea:
        daily_free_tea_left = add_count(daily_free_tea_left, qint64(prize.size));
        break;
    }

    add_quest_progress(QStringLiteral("gifts"), 1);
    play("gift");
    changed_and_saved();
    return result;
}

bool GameState::claim_album_day(int day)
{
    const QList<AlbumItemDef>& album = config_.ALBUM_ITEMS();
    // Days count from 1 and the list from 0, hence day - 1 below. Earlier days stay open: on day
    // 5, days 1 to 5 can be claimed, each once.
    if (day < 1 || day > album.size() || day > day_count || album_claimed_days.contains(day))
        return false;

    album_claimed_days.append(day);
    gain_apples(album.at(day - 1).apples);
    play("gift");
    changed_and_saved();
    return true;
}

bool GameState::claim_quest(const QString& quest_id)
{
    const auto quest = std::find_if(daily_quests.begin(), daily_quests.end(),
                                    [&](const DailyQuest& q) { return q.id == quest_id; });
    if (quest == daily_quests.end() || quest->claimed || quest->progress < quest->target)
        return false;

    // The iterator points into daily_quests itself, so this marks the stored quest and a second
    // claim fails the check above.
    quest->claimed = true;
    earn(quest->reward_cash);
    gain_apples(quest->reward_apples);
    toast(text(QStringLiteral("quest_claimed_toast")), false);
    play("gift");
    changed_and_saved();
    return true;
}

bool GameState::buy_or_equip_cosmetic(const QString& cosmetic_id)
{
    const CosmeticDef* row = config_.get_cosmetic_def(cosmetic_id);
    if (!row)
        return false;

    // An owned item costs nothing to equip again; inserting under its slot replaces whatever was
    // worn there.
    if (owned_cosmetics.contains(row->id)) {
        equipped_cosmetics.insert(row->slot, row->id);
        play("click");
        changed_and_saved();
        return true;
    }

    // Both prices must be covered before either is taken, so a refusal never leaves the player
    // half charged.
    if (golden_apples < row->cost_apples || cash < row->cost_cash) {
        refuse("upgrades_insufficient");
        return false;
    }

    pay_apples(row->cost_apples);
    spend(row->cost_cash);
    owned_cosmetics.append(row->id);
    equipped_cosmetics.insert(row->slot, row->id);
    if (!row->mascot_id.isEmpty() && !unlocked_mascots.contains(row->mascot_id))
        unlocked_mascots.append(row->mascot_id);
    play("gift");
    changed_and_saved();
    return true;
}

bool GameState::buy_apple_boost(const QString& boost_id)
{
    const AppleBoost* boost = AppleBoost::find(boost_id);
    if (!boost)
        return false;
    // The morale pack is the apple form of the staff tea, with its own checks and messages.
    if (boost->id == QLatin1String("morale"))
        return treat_staff_morale(get_current_branch().id, true);

    if (golden_apples < boost->price_apples) {
        refuse("upgrades_insufficient");
        return false;
    }
    pay_apples(boost->price_apples);

    // Morale has already returned above, so the else branch serves every boost other than rush. A
    // new boost in the table needs its own case here, or it will hand out five teas.
    if (boost->id == QLatin1String("rush")) {
        const double reward = std::max(500.0, 600 * get_total_net_rate());
        earn(reward);
        toast(QStringLiteral("+") + money_text(reward), false);
    } else {
        daily_free_tea_left = add_count(daily_free_tea_left, 5);
    }
    play("gift");
    changed_and_saved();
    return true;
}

double GameState::tap_register_bonus()
{
    // A tap pays 0.65 of the current branch's net rate, not the whole shop's: a rate of 20 gives
    // 13, and anything below about 7.7 gives the minimum of 5.
    const double earned = std::max(5.0, 0.65 * net_rate_of(get_current_branch(), shop_context()));
    earn(earned);
    add_quest_progress(QStringLiteral("taps"), 1);
    emit sale_occurred(earned, current_branch_id);
    play("coin");
    // Taps come fast; the autosave keeps them.
    emit state_changed();
    return earned;
}

double GameState::festival_tap_sell()
{
    // A stall level no player can reach (a damaged save) would sell for more than a double holds;
    // such a sale, like one the money cannot take any more, sells nothing.
    double earned = Economy::festival_sale(config_.festival_base_tap(), festival_level(festival_state));
    if (!std::isfinite(earned) || !std::isfinite(cash + earned) || !std::isfinite(lifetime_earnings + earned))
        earned = 0;
    earn(earned);
    const double progress = finite_sum(festival_state.value(QLatin1String("progress")).toDouble(), earned);
    festival_state.insert(QStringLiteral("progress"), progress);
    festival_state.insert(QStringLiteral("total_sales"),
                          finite_sum(festival_state.value(QLatin1String("total_sales")).toDouble(), earned));

    // One tier per sale at most: a sale past several thresholds leaves the rest to later sales.
    const int tier = festival_state.value(QLatin1String("reward_tier")).toInt();
    // Progress is not reset by a reward, so thresholds are multiples of the target. With a target
    // of 1000, a sale from 900 to 2500 reaches tier 1 and the next sale tier 2. The limit check
    // keeps tier + 1 from overflowing.
    if (tier < std::numeric_limits<int>::max() && progress >= config_.festival_target_sales() * (tier + 1)) {
        festival_state.insert(QStringLiteral("reward_tier"), tier + 1);
        gain_apples(5);
        toast(QStringLiteral("Nar Haftası Ödülü: +5 Altın Elma!"), false);
        play("gift");
    } else {
        play("coin");
    }

    add_quest_progress(QStringLiteral("taps"), 1);
    emit state_changed();
    return earned;
}

double GameState::get_festival_upgrade_cost() const
{
    return Economy::festival_upgrade_cost(festival_level(festival_state));
}

bool GameState::festival_upgrade_stall()
{
    // The price depends on the stored level, so it is read before the level goes up.
    const double price = get_festival_upgrade_cost();
    if (cash < price) {
        refuse("upgrades_insufficient");
        return false;
    }
    spend(price);
    festival_state.insert(QStringLiteral("level"), festival_level(festival_state) + 1);
    play("upgrade");
    changed_and_saved();
    return true;
}

NotificationCounts GameState::get_pending_notification_counts() const
{
    NotificationCounts counts;
    const BranchState& branch = get_current_branch();

    for (const UpgradeDef& row : config_.UPGRADES()) {
        const UpgradeQuote quote = get_upgrade_cost(branch.id, row.id, 1);
        if (quote.affordable && !quote.maxed)
            counts.upgrades += 1;
    }
    // Only the upgrades count is capped at 9; the quests count is not.
    counts.upgrades = std::min(9, counts.upgrades);

    counts.quests = int(std::count_if(daily_quests.begin(), daily_quests.end(), [](const DailyQuest& q) {
        return !q.claimed && q.progress >= q.target;
    }));
    if (daily_gift_claimed_day != day_count)
        counts.quests += 1;

    // Low morale raises the staff mark even without cash for training. The value is a flag, 0 or
    // 1, not a number of staff.
    if (branch.morale < 45) {
        counts.staff = 1;
    } else {
        const auto& roster = config_.STAFF_ROSTER();
        const bool trainable = std::any_of(roster.begin(), roster.end(), [&](const StaffDef& row) {
            return cash >= get_staff_upgrade_cost(branch.id, row.id);
        });
        counts.staff = trainable ? 1 : 0;
    }
    return counts;
}
