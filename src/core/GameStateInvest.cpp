#include "core/GameState.h"

#include "core/AppleBoosts.h"
#include "core/Economy.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kMilestoneLevels = 25;
constexpr int kApplesPerMilestone = 3;

} // namespace

UpgradeQuote GameState::get_upgrade_cost(const QString& branch_id, const QString& upgrade_id, int count) const
{
    const UpgradeDef* row = config_.get_upgrade_def(upgrade_id);
    const BranchState* branch = find_branch(branch_id);
    if (!row || !branch)
        return {};

    // A level below 0 (only a damaged save holds one) prices like level 0: the free levels below it
    // would otherwise be counted one by one, a billion of them.
    const int level = std::max(0, branch->upgrades.level(upgrade_id));
    const int remaining = row->max_level - level;
    if (remaining <= 0)
        return {.count = 0, .cost = 0, .affordable = false, .maxed = true};

    if (count == -1) {
        // As many as the cash allows; when not even one level is, quote that one level so the
        // upgrades tab can show what the next step would cost.
        int counted = 0;
        double total = 0;
        while (counted < remaining) {
            const double price = Economy::upgrade_level_price(*row, level + counted);
            if (counted == 0 && price > cash)
                return {.count = 1, .cost = price, .affordable = false, .maxed = false};
            if (total + price > cash)
                break;
            total += price;
            ++counted;
        }
        return {.count = counted, .cost = total, .affordable = total <= cash, .maxed = false};
    }

    const int n = std::min(count, remaining);
    if (n <= 0)
        return {.count = n, .cost = 0, .affordable = false, .maxed = false};
    double total = 0;
    for (int i = 0; i < n; ++i)
        total += Economy::upgrade_level_price(*row, level + i);
    return {.count = n, .cost = total, .affordable = total <= cash, .maxed = false};
}

bool GameState::buy_upgrade(const QString& branch_id, const QString& upgrade_id, int count)
{
    const UpgradeQuote quote = get_upgrade_cost(branch_id, upgrade_id, count);
    if (quote.maxed) {
        refuse("upgrades_max_level_reached");
        return false;
    }
    if (quote.count <= 0 || cash < quote.cost) {
        refuse("upgrades_insufficient");
        return false;
    }

    BranchState& branch = *find_branch(branch_id);
    const int old_level = std::max(0, branch.upgrades.level(upgrade_id));
    const int new_level = old_level + quote.count;
    spend(quote.cost);
    branch.upgrades.set(upgrade_id, new_level);
    branch.popularity = std::min(100.0, branch.popularity + 0.35 * quote.count);
    add_quest_progress(QStringLiteral("upgrades"), quote.count);

    // Every 25th level doubles the upgrade's income and pays golden apples.
    const int milestones = new_level / kMilestoneLevels - old_level / kMilestoneLevels;
    if (milestones > 0) {
        const int apples = kApplesPerMilestone * milestones;
        gain_apples(apples);
        toast(text(QStringLiteral("upgrades_milestone_hit"), {{"apples", apples}}), false);
        play("gift");
    } else {
        play("upgrade");
    }
    changed_and_saved();
    if (milestones > 0)
        emit milestone_reached(upgrade_id, new_level - new_level % kMilestoneLevels);
    return true;
}

double GameState::get_staff_upgrade_cost(const QString& branch_id, const QString& staff_id) const
{
    const StaffDef* row = config_.get_staff_def(staff_id);
    const BranchState* branch = find_branch(branch_id);
    if (!row || !branch)
        return 0;
    return Economy::staff_level_price(row->base_cost, branch->staff.level(staff_id));
}

bool GameState::hire_or_upgrade_staff(const QString& branch_id, const QString& staff_id)
{
    BranchState* branch = find_branch(branch_id);
    if (!config_.get_staff_def(staff_id) || !branch)
        return false;
    const double price = get_staff_upgrade_cost(branch_id, staff_id);
    if (cash < price) {
        refuse("upgrades_insufficient");
        return false;
    }

    spend(price);
    branch->staff.set(staff_id, add_count(std::max(0, branch->staff.level(staff_id)), 1));
    branch->morale = std::min(100.0, branch->morale + 8.0);
    play("upgrade");
    changed_and_saved();
    return true;
}

bool GameState::treat_staff_morale(const QString& branch_id, bool use_apples)
{
    BranchState* branch = find_branch(branch_id);
    if (!branch)
        return false;

    if (use_apples) {
        // The apple tea is the store's morale pack.
        const int price = AppleBoost::find(QStringLiteral("morale"))->price_apples;
        if (golden_apples < price) {
            refuse("upgrades_insufficient");
            return false;
        }
        pay_apples(price);
        branch->morale = std::min(100.0, branch->morale + 40.0);
        play("gift");
    } else {
        // The staff tab offers the apple tea once the free ones are gone, so no message here.
        if (daily_free_tea_left <= 0)
            return false;
        daily_free_tea_left -= 1;
        branch->morale = std::min(100.0, branch->morale + 25.0);
        play("click");
    }
    changed_and_saved();
    return true;
}

bool GameState::unlock_branch(const QString& branch_id)
{
    BranchState* branch = find_branch(branch_id);
    if (!branch)
        return false;
    if (branch->unlocked)
        return switch_branch(branch_id);

    const BranchDef& row = config_.get_branch_def(branch_id);
    // The shown popularity counts, so a cheap price policy helps to meet the requirement.
    double best_popularity = 0;
    for (const BranchState& open : std::as_const(branches))
        if (open.unlocked)
            best_popularity = std::max(best_popularity, get_price_metrics(open.id).popularity);

    if (cash < row.unlock_cost) {
        refuse("upgrades_insufficient");
        return false;
    }
    if (best_popularity < row.req_popularity) {
        refuse("branches_req_pop", {{"pop", qint64(std::ceil(row.req_popularity))}});
        return false;
    }

    spend(row.unlock_cost);
    branch->unlocked = true;
    // A new branch opens with a fruit crate and one register, whatever a save had stored there.
    branch->upgrades.set(QStringLiteral("meyve"), 1);
    branch->upgrades.set(QStringLiteral("kasa1"), 1);
    current_branch_id = branch_id;

    const QString message =
        text(QStringLiteral("branches_unlocked"), {{"name", language_is_tr() ? row.name_tr : row.name_en}});
    toast(message, false);
    add_gossip(message);
    play("gift");
    changed_and_saved();
    emit branch_opened(branch_id);
    return true;
}

bool GameState::switch_branch(const QString& branch_id)
{
    const BranchState* branch = find_branch(branch_id);
    if (!branch || !branch->unlocked)
        return false;
    // Moving between branches is cheap to lose; the autosave records it.
    current_branch_id = branch_id;
    play("click");
    emit state_changed();
    return true;
}
