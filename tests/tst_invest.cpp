/*
 * Checks how GameState spends cash, golden apples and free teas on upgrade levels, staff, tea and
 * new branches. The tests start a game through GameFixture, write the wanted cash, levels or
 * popularity straight into the state, make a call and compare what it returned and changed, mostly
 * with numbers from a data row. Signal spies are attached after that setup, so they count just the
 * toasts and state changes of the call itself. A successful purchase emits state_changed once and
 * leaves a save file, while a refused one changes nothing and writes none. Switching branches
 * signals the change but does not save.
 */
#include "TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

// Upgrades, staff, tea and branches.
class TestInvest : public QObject {
    Q_OBJECT

private slots:
    void next_prices_data();
    void next_prices();
    void quotes_data();
    void quotes();
    void purchases_data();
    void purchases();
    void refused_purchases_data();
    void refused_purchases();
    void staff_data();
    void staff();
    void tea_data();
    void tea();
    void opening_a_branch_data();
    void opening_a_branch();
    void best_open_branch_meets_the_requirement();
    void opening_an_open_branch_only_switches();
    void switching_data();
    void switching();
};

void TestInvest::next_prices_data()
{
    QTest::addColumn<bool>("is_staff");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QList<double>>("prices"); // from level 0 up

    // The prices fit base x growth^level, rounded down. The register grows by 1.15: 30 x 1.15 x
    // 1.15 = 39.675 gives 39. The crate grows by 1.14: 20 x 1.14 x 1.14 = 25.992 gives 25, where
    // rounding to nearest would give 26. Staff grow by 1.42: 150 x 1.42 x 1.42 = 302.46 gives 302.
    QTest::newRow("fruit crate") << false << "meyve" << QList<double>{20, 22, 25, 29, 33, 38};
    QTest::newRow("register 1") << false << "kasa1" << QList<double>{30, 34, 39, 45, 52, 60};
    QTest::newRow("hasan") << true << "hasan" << QList<double>{150, 213, 302, 429};
    QTest::newRow("fatma") << true << "fatma" << QList<double>{20000, 28400, 40328};
    // A price of 0 means there is no such member, not that hiring is free; the staff rows check
    // that the hire itself is refused.
    QTest::newRow("unknown member") << true << "bogus" << QList<double>{0};
}

void TestInvest::next_prices()
{
    QFETCH(bool, is_staff);
    QFETCH(QString, id);
    QFETCH(QList<double>, prices);

    GameFixture f;
    GameState& game = f.start();
    BranchState& branch = game.get_current_branch();
    // The index is the level already owned and the entry is the price of the one after it, so the
    // level is stored before the price is asked.
    for (int level = 0; level < prices.size(); ++level) {
        if (is_staff) {
            branch.staff.set(id, level);
            QCOMPARE(game.get_staff_upgrade_cost("mahalle", id), prices[level]);
        } else {
            branch.upgrades.set(id, level);
            // With the count left out, the quote is for a single level.
            QCOMPARE(game.get_upgrade_cost("mahalle", id).cost, prices[level]);
        }
    }
    // An unknown branch gives 0 as well, even for a member that exists.
    QCOMPARE(game.get_staff_upgrade_cost("atlantis", "hasan"), 0.0);
}

void TestInvest::quotes_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("upgrade");
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("cash");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("quoted_count");
    QTest::addColumn<double>("quoted_cost");
    QTest::addColumn<bool>("affordable");
    QTest::addColumn<bool>("maxed");

    // 22 + 25 + 29; the fourth level (33) would exceed the cash.
    QTest::newRow("as many as affordable") << "mahalle" << "meyve" << 1 << 100.0 << -1 << 3 << 76.0 << true << false;
    // Cash equal to the total is enough: 76 buys the same three levels as 100 does.
    QTest::newRow("as many as affordable, exact cash") << "mahalle" << "meyve" << 1 << 76.0 << -1 << 3 << 76.0 << true
                                                       << false;
    // With 21 against a price of 22 the quote falls back to one level instead of none, so it still
    // carries a price, marked as not affordable.
    QTest::newRow("as many as affordable, not even one") << "mahalle" << "meyve" << 1 << 21.0 << -1 << 1 << 22.0
                                                         << false << false;
    // Four levels take kasa1 from 196 to its top at 200. maxed stays false because there was still
    // something to buy.
    QTest::newRow("as many as affordable, stops at the top") << "mahalle" << "kasa1" << 196 << 1e15 << -1 << 4
                                                             << 118111489552045.0 << true << false;
    // From level 1 the next ten prices are 34, 39, 45, 52, 60, 69, 79, 91, 105 and 121, together
    // 695. In the next row the cash is one short, and a fixed count is not reduced to fit it: the
    // quote stays at ten levels for 695, just not affordable.
    QTest::newRow("ten levels") << "mahalle" << "kasa1" << 1 << 1000.0 << 10 << 10 << 695.0 << true << false;
    QTest::newRow("ten levels, short of cash") << "mahalle" << "kasa1" << 1 << 694.0 << 10 << 10 << 695.0 << false
                                               << false;
    // The top level does cut a fixed count: ten levels asked at 196 become four, at the same cost
    // as in the row that buys as many as affordable.
    QTest::newRow("ten levels with four left") << "mahalle" << "kasa1" << 196 << 1e15 << 10 << 4
                                               << 118111489552045.0 << true << false;
    // maxed holds at the top level, 250 for meyve, and also for a stored level above it, such as
    // 260. The cost of 0 comes with affordable false, so it does not read as a free purchase.
    QTest::newRow("at the maximum level") << "mahalle" << "meyve" << 250 << 1e15 << 1 << 0 << 0.0 << false << true;
    QTest::newRow("beyond the maximum") << "mahalle" << "meyve" << 260 << 1e15 << -1 << 0 << 0.0 << false << true;
    // Zero and -3 come back as the quoted count with a cost of 0; -3 is not taken for -1, which
    // asks for as many levels as the cash allows. Callers have to look at affordable, not at the
    // cost.
    QTest::newRow("count of zero") << "mahalle" << "meyve" << 1 << 100.0 << 0 << 0 << 0.0 << false << false;
    QTest::newRow("negative count") << "mahalle" << "meyve" << 1 << 100.0 << -3 << -3 << 0.0 << false << false;
    // Unknown ids give an empty quote with maxed false, which tells them apart from an upgrade at
    // its top.
    QTest::newRow("unknown upgrade") << "mahalle" << "bogus" << 1 << 100.0 << 1 << 0 << 0.0 << false << false;
    QTest::newRow("unknown branch") << "atlantis" << "meyve" << 1 << 100.0 << 1 << 0 << 0.0 << false << false;
    // A locked branch is still quoted: from level 0 the first crate costs 20.
    QTest::newRow("locked branch") << "carsi" << "meyve" << 0 << 100.0 << 1 << 1 << 20.0 << true << false;
}

void TestInvest::quotes()
{
    QFETCH(QString, branch);
    QFETCH(QString, upgrade);
    QFETCH(int, level);
    QFETCH(double, cash);
    QFETCH(int, count);
    QFETCH(int, quoted_count);
    QFETCH(double, quoted_cost);
    QFETCH(bool, affordable);
    QFETCH(bool, maxed);

    GameFixture f;
    GameState& game = f.start();
    game.cash = cash;
    // find_branch returns null for atlantis, so there is no level to store and the quote is
    // requested as it is.
    if (BranchState* record = game.find_branch(branch))
        record->upgrades.set(upgrade, level);

    const UpgradeQuote quote = game.get_upgrade_cost(branch, upgrade, count);
    QCOMPARE(quote.count, quoted_count);
    QCOMPARE(quote.cost, quoted_cost);
    QCOMPARE(quote.affordable, affordable);
    QCOMPARE(quote.maxed, maxed);
}

void TestInvest::purchases_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("upgrade");
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("cash");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("popularity_before");
    QTest::addColumn<int>("level_after");
    QTest::addColumn<double>("popularity_after");
    QTest::addColumn<int>("apples_after");
    QTest::addColumn<QString>("toast"); // empty: none

    // Each level bought adds 0.35 popularity: three levels turn 20 into 21.05, and ten turn it
    // into 23.5. The 15 golden apples are what the game starts with, unchanged while no milestone
    // is reached.
    QTest::newRow("three fruit crates") << "mahalle" << "meyve" << 1 << 100.0 << -1 << 20.0 << 4 << 21.05 << 15 << "";
    QTest::newRow("ten registers") << "mahalle" << "kasa1" << 1 << 1000.0 << 10 << 20.0 << 11 << 23.5 << 15 << "";
    // Going from 20 to 30 passes the milestone at 25, worth 3 golden apples, so 15 becomes 18.
    // Milestones inside the bought range count, not just one at its last level.
    QTest::newRow("level 20 to 30") << "mahalle" << "kasa1" << 20 << 1e9 << 10 << 20.0 << 30 << 23.5 << 18
                                    << "Kilometre taşı! ×2 gelir ve +3 Altın Elma!";
    // Sixty levels pass two milestones, paid together as 6 apples and announced in one toast.
    // Popularity gains 60 x 0.35 = 21.
    QTest::newRow("level 0 to 60") << "mahalle" << "meyve" << 0 << 1e12 << 60 << 20.0 << 60 << 41.0 << 21
                                   << "Kilometre taşı! ×2 gelir ve +6 Altın Elma!";
    // Arriving at 25 earns the reward, while leaving 25 in the next row does not, so the same
    // milestone is not paid twice.
    QTest::newRow("level 24 to 25") << "mahalle" << "kasa1" << 24 << 1e9 << 1 << 20.0 << 25 << 20.35 << 18
                                    << "Kilometre taşı! ×2 gelir ve +3 Altın Elma!";
    QTest::newRow("level 25 to 26") << "mahalle" << "kasa1" << 25 << 1e9 << 1 << 20.0 << 26 << 20.35 << 15 << "";
    // 99.9 + 0.35 would be 100.25; popularity stops at 100.
    QTest::newRow("popularity capped") << "mahalle" << "meyve" << 1 << 100.0 << 1 << 99.9 << 2 << 100.0 << 15 << "";
    // Upgrades can be bought for a branch that has not been opened yet, and its popularity rises
    // in the same way.
    QTest::newRow("locked branch") << "carsi" << "meyve" << 0 << 100.0 << 1 << 10.0 << 1 << 10.35 << 15 << "";
}

void TestInvest::purchases()
{
    QFETCH(QString, branch);
    QFETCH(QString, upgrade);
    QFETCH(int, level);
    QFETCH(double, cash);
    QFETCH(int, count);
    QFETCH(double, popularity_before);
    QFETCH(int, level_after);
    QFETCH(double, popularity_after);
    QFETCH(int, apples_after);
    QFETCH(QString, toast);

    GameFixture f;
    GameState& game = f.start();
    game.cash = cash;
    BranchState& record = *game.find_branch(branch);
    record.upgrades.set(upgrade, level);
    record.popularity = popularity_before;
    // Has to be taken before buying. Afterwards the same call would price the levels that follow
    // the ones just bought, against the cash that is left.
    const UpgradeQuote quote = game.get_upgrade_cost(branch, upgrade, count);
    QSignalSpy toasts(&game, &GameState::toast_requested);
    QSignalSpy changed(&game, &GameState::state_changed);

    QVERIFY(game.buy_upgrade(branch, upgrade, count));
    QCOMPARE(record.upgrades.level(upgrade), level_after);
    QCOMPARE(game.cash, cash - quote.cost);
    // QCOMPARE allows doubles a small relative tolerance, so sums of 0.35 need not match bit for
    // bit.
    QCOMPARE(record.popularity, popularity_after);
    QCOMPARE(game.golden_apples, apples_after);
    // The daily quest counts levels rather than purchases, and stops at its target. The search
    // result is used without a check, so the fixture's game must hold a quest of type upgrades,
    // with progress still at 0.
    const auto quest = std::find_if(game.daily_quests.cbegin(), game.daily_quests.cend(),
                                    [](const DailyQuest& q) { return q.type == "upgrades"; });
    QCOMPARE(quest->progress, std::min(quest->target, level_after - level));
    if (toast.isEmpty()) {
        QCOMPARE(toasts.count(), 0);
    } else {
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.at(0).at(0).toString(), toast);
        // The second argument is false for good news; the refusals send true.
        QCOMPARE(toasts.at(0).at(1).toBool(), false);
    }
    // One signal covers the whole purchase, even when it buys sixty levels.
    QCOMPARE(changed.count(), 1);
    QVERIFY(QFile::exists(game.save_path()));
}

void TestInvest::refused_purchases_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("upgrade");
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("cash");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("toast");

    // Being at the top has its own message, even with plenty of cash. The other rows, from too
    // little cash to unknown ids, share one text: what their quotes have in common is that they
    // are not affordable.
    QTest::newRow("at the maximum level") << "mahalle" << "meyve" << 250 << 1e15 << 1 << "Maksimum seviye!";
    QTest::newRow("not even one level") << "mahalle" << "meyve" << 1 << 21.0 << -1 << "Yetersiz bakiye!";
    QTest::newRow("ten levels, short of cash") << "mahalle" << "kasa1" << 1 << 694.0 << 10 << "Yetersiz bakiye!";
    QTest::newRow("count of zero") << "mahalle" << "meyve" << 1 << 100.0 << 0 << "Yetersiz bakiye!";
    QTest::newRow("unknown upgrade") << "mahalle" << "bogus" << 1 << 100.0 << 1 << "Yetersiz bakiye!";
    QTest::newRow("unknown branch") << "atlantis" << "meyve" << 1 << 100.0 << 1 << "Yetersiz bakiye!";
}

void TestInvest::refused_purchases()
{
    QFETCH(QString, branch);
    QFETCH(QString, upgrade);
    QFETCH(int, level);
    QFETCH(double, cash);
    QFETCH(int, count);
    QFETCH(QString, toast);

    GameFixture f;
    GameState& game = f.start();
    game.cash = cash;
    // The level goes to the current branch, also in the atlantis row. The snapshot is taken after
    // this write, so it does not count as a change.
    game.get_current_branch().upgrades.set(upgrade, level);
    const std::vector<BranchState> branches_before = game.branches;
    QSignalSpy toasts(&game, &GameState::toast_requested);
    QSignalSpy changed(&game, &GameState::state_changed);

    QVERIFY(!game.buy_upgrade(branch, upgrade, count));
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), toast);
    QCOMPARE(toasts.at(0).at(1).toBool(), true);
    QCOMPARE(game.cash, cash);
    QCOMPARE(game.golden_apples, 15);
    // Compares the whole list, so a level or popularity touched in any branch before the refusal
    // would show.
    QCOMPARE(game.branches, branches_before);
    QCOMPARE(changed.count(), 0);
    // This also relies on starting the game not writing a save.
    QVERIFY(!QFile::exists(game.save_path()));
}

void TestInvest::staff_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("morale");
    QTest::addColumn<bool>("done");
    QTest::addColumn<int>("level_after");
    QTest::addColumn<double>("cash_after");
    QTest::addColumn<double>("morale_after");
    QTest::addColumn<QString>("toast"); // empty: none

    // Hiring is the step from level 0 to 1 at the base price: 250 - 150 = 100. Each successful
    // hire or training adds 8 morale, here 85 to 93.
    QTest::newRow("hire hasan") << "mahalle" << "hasan" << 0 << 250.0 << 85.0 << true << 1 << 100.0 << 93.0 << "";
    // The step from level 3 costs 429, which leaves 500 - 429 = 71.
    QTest::newRow("train hasan to level 4") << "mahalle" << "hasan" << 3 << 500.0 << 80.0 << true << 4 << 71.0
                                            << 88.0 << "";
    // Cash equal to the price is enough and leaves 0. Morale would reach 103 and stops at 100.
    QTest::newRow("exact cash, morale capped") << "mahalle" << "hasan" << 0 << 150.0 << 95.0 << true << 1 << 0.0
                                               << 100.0 << "";
    // Staff can be trained in a branch that is still locked: 50000 - 40328 = 9672.
    QTest::newRow("train fatma in a locked branch") << "carsi" << "fatma" << 2 << 50000.0 << 85.0 << true << 3
                                                    << 9672.0 << 93.0 << "";
    // The step from level 1 costs 213, one more than the cash.
    QTest::newRow("short of cash") << "mahalle" << "hasan" << 1 << 212.0 << 85.0 << false << 1 << 212.0 << 85.0
                                   << "Yetersiz bakiye!";
    // Unknown ids are refused without a toast, unlike in buy_upgrade. Their price is 0, so a check
    // of the cash alone would let them through.
    QTest::newRow("unknown member") << "mahalle" << "bogus" << 0 << 250.0 << 85.0 << false << 0 << 250.0 << 85.0
                                    << "";
    QTest::newRow("unknown branch") << "atlantis" << "hasan" << 0 << 250.0 << 85.0 << false << 0 << 250.0 << 85.0
                                    << "";
}

void TestInvest::staff()
{
    QFETCH(QString, branch);
    QFETCH(QString, member);
    QFETCH(int, level);
    QFETCH(double, cash);
    QFETCH(double, morale);
    QFETCH(bool, done);
    QFETCH(int, level_after);
    QFETCH(double, cash_after);
    QFETCH(double, morale_after);
    QFETCH(QString, toast);

    GameFixture f;
    GameState& game = f.start();
    game.cash = cash;
    BranchState* record = game.find_branch(branch);
    // In the atlantis row there is no record to prepare or compare; cash, signals and the save
    // file are checked all the same.
    if (record) {
        record->staff.set(member, level);
        record->morale = morale;
    }
    QSignalSpy toasts(&game, &GameState::toast_requested);
    QSignalSpy changed(&game, &GameState::state_changed);

    QCOMPARE(game.hire_or_upgrade_staff(branch, member), done);
    QCOMPARE(game.cash, cash_after);
    if (record) {
        QCOMPARE(record->staff.level(member), level_after);
        QCOMPARE(record->morale, morale_after);
    }
    QCOMPARE(toasts.count(), toast.isEmpty() ? 0 : 1);
    if (!toast.isEmpty()) {
        QCOMPARE(toasts.at(0).at(0).toString(), toast);
        QCOMPARE(toasts.at(0).at(1).toBool(), true);
    }
    QCOMPARE(changed.count(), done ? 1 : 0);
    QCOMPARE(QFile::exists(game.save_path()), done);
}

void TestInvest::tea_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<bool>("use_apples");
    QTest::addColumn<int>("apples");
    QTest::addColumn<int>("free_teas");
    QTest::addColumn<double>("morale");
    QTest::addColumn<bool>("done");
    QTest::addColumn<int>("apples_after");
    QTest::addColumn<int>("free_teas_after");
    QTest::addColumn<double>("morale_after");
    QTest::addColumn<QString>("toast"); // empty: none

    // Apple tea costs 5 golden apples and adds 40 morale, 50 to 90. The free teas are not touched.
    QTest::newRow("apple tea") << "mahalle" << true << 15 << 3 << 50.0 << true << 10 << 3 << 90.0 << "";
    // Five apples are just enough, and having no free tea left does not matter. Morale would reach
    // 120 and stops at 100.
    QTest::newRow("apple tea, last apples, capped") << "mahalle" << true << 5 << 0 << 80.0 << true << 0 << 0 << 100.0
                                                    << "";
    QTest::newRow("apple tea, too few apples") << "mahalle" << true << 4 << 3 << 50.0 << false << 4 << 3 << 50.0
                                               << "Yetersiz bakiye!";
    // Free tea takes one off the counter, adds 25 morale, less than the apple tea, and leaves the
    // apples alone.
    QTest::newRow("free tea") << "mahalle" << false << 15 << 3 << 50.0 << true << 15 << 2 << 75.0 << "";
    QTest::newRow("free tea, capped") << "mahalle" << false << 15 << 3 << 90.0 << true << 15 << 2 << 100.0 << "";
    // A counter above three is used as it stands: 5 goes to 4 and is not first cut back to three.
    QTest::newRow("free tea beyond the daily three") << "sahil" << false << 15 << 5 << 50.0 << true << 15 << 4 << 75.0
                                                     << "";
    // Running out of free teas is refused silently, whereas too few apples brings a toast.
    QTest::newRow("no free tea left") << "mahalle" << false << 15 << 0 << 50.0 << false << 15 << 0 << 50.0 << "";
    // There are apples enough, yet nothing may be spent when there is no branch to treat.
    QTest::newRow("unknown branch") << "atlantis" << true << 15 << 3 << 50.0 << false << 15 << 3 << 50.0 << "";
}

void TestInvest::tea()
{
    QFETCH(QString, branch);
    QFETCH(bool, use_apples);
    QFETCH(int, apples);
    QFETCH(int, free_teas);
    QFETCH(double, morale);
    QFETCH(bool, done);
    QFETCH(int, apples_after);
    QFETCH(int, free_teas_after);
    QFETCH(double, morale_after);
    QFETCH(QString, toast);

    GameFixture f;
    GameState& game = f.start();
    game.golden_apples = apples;
    game.daily_free_tea_left = free_teas;
    BranchState* record = game.find_branch(branch);
    if (record)
        record->morale = morale;
    QSignalSpy toasts(&game, &GameState::toast_requested);
    QSignalSpy changed(&game, &GameState::state_changed);

    QCOMPARE(game.treat_staff_morale(branch, use_apples), done);
    QCOMPARE(game.golden_apples, apples_after);
    QCOMPARE(game.daily_free_tea_left, free_teas_after);
    if (record)
        QCOMPARE(record->morale, morale_after);
    QCOMPARE(toasts.count(), toast.isEmpty() ? 0 : 1);
    if (!toast.isEmpty()) {
        QCOMPARE(toasts.at(0).at(0).toString(), toast);
        QCOMPARE(toasts.at(0).at(1).toBool(), true);
    }
    QCOMPARE(changed.count(), done ? 1 : 0);
    QCOMPARE(QFile::exists(game.save_path()), done);
}

void TestInvest::opening_a_branch_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("popularity"); // of the neighbourhood stall
    QTest::addColumn<double>("policy");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<double>("cash_after");
    QTest::addColumn<QString>("toast");

    // carsi asks for a popularity of 25 and 25000 in cash. The cash suffices here, so the refusal
    // names the popularity.
    QTest::newRow("popularity short") << "carsi" << 30000.0 << 20.0 << 1.0 << "tr" << false << 30000.0
                                      << "Gerekli Popülerlik: 25";
    QTest::newRow("cash short") << "carsi" << 20000.0 << 40.0 << 1.0 << "tr" << false << 20000.0 << "Yetersiz bakiye!";
    // Fixes the order of the checks: when both fall short, the player is told about the cash.
    QTest::newRow("both short: cash first") << "carsi" << 20000.0 << 20.0 << 1.0 << "tr" << false << 20000.0
                                            << "Yetersiz bakiye!";
    // A popularity of exactly 25 is enough, and 30000 - 25000 leaves 5000.
    QTest::newRow("requirements met") << "carsi" << 30000.0 << 25.0 << 1.0 << "tr" << true << 5000.0
                                      << "Yeni şube açıldı: Çarşı!";
    // The requirement is held against the popularity as changed by the price policy, not the
    // stored number. At policy 0.5 a stored 20 is enough for 25, while at 2.0 in the next row a
    // stored 40 is not.
    QTest::newRow("cheap prices lift the shown popularity") << "carsi" << 30000.0 << 20.0 << 0.5 << "tr" << true
                                                            << 5000.0 << "Yeni şube açıldı: Çarşı!";
    QTest::newRow("dear prices sink it") << "carsi" << 30000.0 << 40.0 << 2.0 << "tr" << false << 30000.0
                                         << "Gerekli Popülerlik: 25";
    // Cash equal to the cost is enough as well and leaves 0.
    QTest::newRow("in English") << "carsi" << 25000.0 << 25.0 << 1.0 << "en" << true << 0.0
                                << "New branch unlocked: Bazaar!";
    // sahil opens while carsi and istasyon are still locked, so no sequence is enforced. It costs
    // 2500000: 3000000 becomes 500000.
    QTest::newRow("any order") << "sahil" << 3e6 << 75.0 << 1.0 << "tr" << true << 5e5 << "Yeni şube açıldı: Sahil!";
    // The cash must cover the cost here, or the cash message would come before the one about
    // popularity.
    QTest::newRow("popularity message in English") << "istasyon" << 3e5 << 20.0 << 1.0 << "en" << false << 3e5
                                                   << "Req. Popularity: 50";
}

void TestInvest::opening_a_branch()
{
    QFETCH(QString, branch);
    QFETCH(double, cash);
    QFETCH(double, popularity);
    QFETCH(double, policy);
    QFETCH(QString, lang);
    QFETCH(bool, opened);
    QFETCH(double, cash_after);
    QFETCH(QString, toast);

    // The language is passed in when the fixture is built and decides the wording of the toasts.
    GameFixture f(1, lang);
    GameState& game = f.start();
    game.cash = cash;
    BranchState& home = game.get_current_branch();
    home.popularity = popularity;
    home.price_policy = policy;
    // Levels a save left in the closed branch do not survive its opening.
    BranchState& target = *game.find_branch(branch);
    target.upgrades.set("meyve", 7);
    target.upgrades.set("kasa2", 2);
    // Taken after the levels are written, so a refusal has to leave those in place too.
    const std::vector<BranchState> branches_before = game.branches;
    QSignalSpy toasts(&game, &GameState::toast_requested);
    QSignalSpy changed(&game, &GameState::state_changed);

    QCOMPARE(game.unlock_branch(branch), opened);
    QCOMPARE(game.cash, cash_after);
    // Success and refusal both bring one toast; its second argument tells them apart.
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), toast);
    QCOMPARE(toasts.at(0).at(1).toBool(), !opened);
    QCOMPARE(changed.count(), opened ? 1 : 0);
    QCOMPARE(QFile::exists(game.save_path()), opened);
    if (!opened) {
        QCOMPARE(game.branches, branches_before);
        QCOMPARE(game.current_branch_id, QStringLiteral("mahalle"));
        return;
    }
    // The copy above shares the list until the game writes to it: look the branch up again.
    const BranchState& opened_branch = *game.find_branch(branch);
    QVERIFY(opened_branch.unlocked);
    QCOMPARE(game.current_branch_id, branch);
    // Opening puts meyve and kasa1 at level 1 whatever was stored, so meyve drops from 7. kasa2 is
    // not reset and keeps the 2 written above.
    QCOMPARE(opened_branch.upgrades.level("meyve"), 1);
    QCOMPARE(opened_branch.upgrades.level("kasa1"), 1);
    QCOMPARE(opened_branch.upgrades.level("kasa2"), 2);
    // The starting popularity and morale are fixed values and do not depend on how popular the
    // first branch is.
    QCOMPARE(opened_branch.popularity, 10.0);
    QCOMPARE(opened_branch.morale, 85.0);
    // The opening is also put at the front of the gossip log, in the same words as the toast.
    QCOMPARE(game.gossip_log.front(), toast);
}

void TestInvest::best_open_branch_meets_the_requirement()
{
    GameFixture f;
    GameState& game = f.start();
    game.cash = 30000;
    // The station is marked open by hand, so no cash goes on it. Its popularity of 30 clears the
    // 25 that carsi asks for, although the player is still at mahalle.
    BranchState& station = *game.find_branch("istasyon");
    station.unlocked = true;
    station.popularity = 30;

    QVERIFY(game.unlock_branch("carsi"));
    QCOMPARE(game.cash, 5000.0);
}

void TestInvest::opening_an_open_branch_only_switches()
{
    GameFixture f;
    GameState& game = f.start();
    // Enough to pay the 25000 for carsi, so the unchanged cash below shows that a branch already
    // open is not charged again.
    game.cash = 30000;
    game.find_branch("carsi")->unlocked = true;
    QSignalSpy toasts(&game, &GameState::toast_requested);

    QVERIFY(game.unlock_branch("carsi"));
    QCOMPARE(game.current_branch_id, QStringLiteral("carsi"));
    QCOMPARE(game.cash, 30000.0);
    QCOMPARE(toasts.count(), 0);
    QVERIFY(!game.unlock_branch("atlantis"));
}

void TestInvest::switching_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<bool>("switched");

    QTest::newRow("open branch") << "carsi" << true;
    // Choosing the current branch counts as a success and still emits state_changed, although the
    // id stays the same.
    QTest::newRow("the branch the player is at") << "mahalle" << true;
    // A locked branch is refused without a toast, unlike a refusal in unlock_branch.
    QTest::newRow("locked branch") << "istasyon" << false;
    QTest::newRow("unknown branch") << "atlantis" << false;
}

void TestInvest::switching()
{
    QFETCH(QString, branch);
    QFETCH(bool, switched);

    GameFixture f;
    GameState& game = f.start();
    // carsi is locked in a new game and has to be opened by hand; istasyon stays locked for its
    // own row.
    game.find_branch("carsi")->unlocked = true;
    QSignalSpy toasts(&game, &GameState::toast_requested);
    QSignalSpy changed(&game, &GameState::state_changed);

    QCOMPARE(game.switch_branch(branch), switched);
    // After a refusal the player is still at mahalle, where the game starts.
    QCOMPARE(game.current_branch_id, switched ? branch : QStringLiteral("mahalle"));
    QCOMPARE(changed.count(), switched ? 1 : 0);
    QCOMPARE(toasts.count(), 0);
    // The autosave records the move.
    QVERIFY(!QFile::exists(game.save_path()));
}

// Toasts are checked as signal arguments and no window is shown, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestInvest)
#include "tst_invest.moc"
