/*
 * Exercises the game's reward rules directly on GameState, without any widgets. A typical test
 * starts a new game with 250 lira and 15 apples, bends a few fields to reach the case, makes one
 * call and compares the exact change in cash, apples, quest progress and signals. Data rows carry
 * the numbers, mostly at the edge of a rule: one short of a price, exactly on it, or past a cap.
 * Signal spies are attached after the setup, so they count only what the call under test emits.
 * Refusals are checked as closely as rewards, since they must leave the game untouched.
 */
#include "TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

// Rows of the tables below that keep the new game's economy (6.54885 lira per second).
constexpr double kNewGame = -1;

// Puts the shop at `rate` lira per second (1.65 to 3.6, or 0): one register alone on a cloudy day
// earns 3 per second at a morale multiplier of 1, so the morale sets the rate. 0 empties the stall.
void set_net_rate(GameState& game, double rate)
{
    // The marker is negative, so it cannot collide with a real rate. Such rows return before
    // anything in the shop is touched.
    if (rate == kNewGame)
        return;
    BranchState& branch = game.get_current_branch();
    // The new game's fruit income has to go, or it would add to the register's. Only the current
    // branch is changed, so the total matches only while no other branch earns.
    branch.upgrades.set("meyve", 0);
    branch.upgrades.set("kasa1", rate > 0 ? 1 : 0);
    game.weather = "cloudy";
    // Solves 3 x (0.55 + 0.65 x morale / 100) = rate for the morale. A rate of 2 needs about 17.9
    // and a rate of 3 about 69.2; morale 0 and 100 give the limits of 1.65 and 3.6.
    if (rate > 0)
        branch.morale = (rate / 3 - 0.55) / 0.65 * 100;
    // Confirms the setup itself, so that a change in the economy's formula shows up here and not
    // as a puzzling reward.
    QCOMPARE(game.get_total_net_rate(), rate);
}

// A seed whose first wheel draw lands on `index`.
quint64 seed_for_wheel_index(int index)
{
    // Tries seeds in turn until one fits, so the index must be from 0 to 5; no seed would ever
    // match another value. It holds only while the wheel makes bounded(6) its first draw.
    for (quint64 seed = 1;; ++seed)
        if (Random(seed).bounded(6) == index)
            return seed;
}

// Returns a reference into the game's own list, so read it at once and do not keep it across calls
// that may replace the quests.
const DailyQuest& quest(const GameState& game, const QString& id)
{
    for (const DailyQuest& q : game.daily_quests)
        if (q.id == id)
            return q;
    // qFatal ends the program, so a mistyped id stops the run and no return value is needed after
    // it.
    qFatal("no quest %s", qPrintable(id));
}

} // namespace

// Daily gift, lucky wheel, album, quests, cosmetics, apple boosts, register taps, the festival
// stall and the navigation badges.
class TestRewards : public QObject {
    Q_OBJECT

private slots:
    void daily_gift_data();
    void daily_gift();
    void daily_gift_once_per_day();
    void lucky_wheel_prizes_data();
    void lucky_wheel_prizes();
    void lucky_wheel_once_per_day();
    void album_days_data();
    void album_days();
    void sales_quest_caps_and_claims();
    void quest_claim_refusals_data();
    void quest_claim_refusals();
    void cosmetics_data();
    void cosmetics();
    void owned_cosmetic_only_equips();
    void apple_boosts_data();
    void apple_boosts();
    void rush_reward_data();
    void rush_reward();
    void register_tap_data();
    void register_tap();
    void festival_sale_data();
    void festival_sale();
    void festival_hundredth_sale_reaches_a_tier();
    void festival_tiers_lag_one_per_sale();
    void festival_upgrade_data();
    void festival_upgrade();
    void quests_badge_data();
    void quests_badge();
    void upgrades_badge_data();
    void upgrades_badge();
    void staff_badge_data();
    void staff_badge();
};

void TestRewards::daily_gift_data()
{
    // The two bonus columns are the daily visit bonuses: a doubled gift uses one up.
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("doubled");
    QTest::addColumn<int>("bonuses_before");
    QTest::addColumn<double>("cash");
    QTest::addColumn<int>("apples");
    QTest::addColumn<int>("bonuses_after");

    // 60 seconds x 6.54885 is 392.931, paid out as 393.
    QTest::newRow("a minute of income, rounded") << kNewGame << false << 3 << 393.0 << 4 << 3;
    QTest::newRow("doubled") << kNewGame << true << 3 << 786.0 << 8 << 2;
    // Asking for a doubled gift without a bonus is not refused: the single gift is paid and the
    // count stays at 0 instead of going negative.
    QTest::newRow("doubled with no bonus left is single") << kNewGame << true << 0 << 393.0 << 4 << 0;
    // A minute at 2 lira per second is only 120, so the minimum of 250 applies.
    QTest::newRow("slow shop gets the floor") << 2.0 << false << 3 << 250.0 << 4 << 3;
}

void TestRewards::daily_gift()
{
    QFETCH(double, rate);
    QFETCH(bool, doubled);
    QFETCH(int, bonuses_before);
    QFETCH(double, cash);
    QFETCH(int, apples);
    QFETCH(int, bonuses_after);

    GameFixture f;
    GameState& game = f.start();
    set_net_rate(game, rate);
    game.daily_visit_bonuses_left = bonuses_before;

    const GiftResult gift = game.claim_daily_gift(doubled);
    QVERIFY(gift.ok);
    QCOMPARE(gift.cash, cash);
    QCOMPARE(gift.apples, apples);
    QCOMPARE(game.cash, 250 + cash);
    // Gift cash counts as earnings too, while the 250 starting lira do not.
    QCOMPARE(game.lifetime_earnings, cash);
    QCOMPARE(game.golden_apples, 15 + apples);
    QCOMPARE(game.daily_visit_bonuses_left, bonuses_after);
    // The claim is remembered as a day number, not as a flag, so it lapses by itself when the day
    // changes.
    QCOMPARE(game.daily_gift_claimed_day, 1);
    QCOMPARE(quest(game, "q_gifts").progress, 1);
}

void TestRewards::daily_gift_once_per_day()
{
    GameFixture f;
    GameState& game = f.start();
    QVERIFY(game.claim_daily_gift().ok);

    QSignalSpy changed(&game, &GameState::state_changed);
    const double cash = game.cash;
    // Asks for the doubled gift on purpose: the refusal must come before a visit bonus is spent,
    // hence the 3 still left below.
    QVERIFY(!game.claim_daily_gift(true).ok);
    QCOMPARE(game.cash, cash);
    QCOMPARE(game.daily_visit_bonuses_left, 3);
    QCOMPARE(changed.count(), 0);

    // One frame as long as a whole day is enough to reach day 2.
    game.process_frame(GameState::DAY_LENGTH);
    QCOMPARE(game.day_count, 2);
    const GiftResult next = game.claim_daily_gift();
    QVERIFY(next.ok);
    // The apples grow with the day: 4 on day 1, 5 on day 2.
    QCOMPARE(next.apples, 5);
}

void TestRewards::lucky_wheel_prizes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("morale_before");
    QTest::addColumn<double>("cash_gain");
    QTest::addColumn<int>("apples_gain");
    QTest::addColumn<double>("morale_after");
    QTest::addColumn<int>("teas_after");
    QTest::addColumn<QString>("label");

    const double rate_morale = (2.0 / 3 - 0.55) / 0.65 * 100; // what set_net_rate(2) leaves
    // Both cash slices have the same minimum of 300. At 2 lira per second even the 120 seconds of
    // the big one come to only 240.
    QTest::newRow("small cash floor") << 0 << "tr" << 2.0 << rate_morale << 300.0 << 0 << rate_morale << 3
                                      << QStringLiteral("Küçük Kasa (300 ₺)");
    QTest::newRow("big cash floor in English") << 3 << "en" << 2.0 << rate_morale << 300.0 << 0 << rate_morale << 3
                                               << QStringLiteral("Big Cash! (300 ₺)");
    // The player receives 785.862 lira with the fraction kept; only the label is rounded, to 786.
    QTest::newRow("big cash not rounded") << 3 << "tr" << kNewGame << 85.0 << 120 * 6.54885 << 0 << 85.0 << 3
                                          << QStringLiteral("Büyük Kasa! (786 ₺)");
    QTest::newRow("5 apples") << 1 << "en" << kNewGame << 85.0 << 0.0 << 5 << 85.0 << 3 << "5 Golden Apples";
    QTest::newRow("10 apples") << 4 << "tr" << kNewGame << 85.0 << 0.0 << 10 << 85.0 << 3
                               << QStringLiteral("10 Altın Elma!");
    // 80 + 35 would be 115, so the gain is cut at 100. The label still names the full 35.
    QTest::newRow("morale capped at 100") << 2 << "tr" << kNewGame << 80.0 << 0.0 << 0 << 100.0 << 3 << "+35 Moral";
    // The teas are added to the 3 that a new day starts with.
    QTest::newRow("teas") << 5 << "en" << kNewGame << 85.0 << 0.0 << 0 << 85.0 << 6 << "3 Free Teas";
}

void TestRewards::lucky_wheel_prizes()
{
    QFETCH(int, index);
    QFETCH(QString, lang);
    QFETCH(double, rate);
    QFETCH(double, morale_before);
    QFETCH(double, cash_gain);
    QFETCH(int, apples_gain);
    QFETCH(double, morale_after);
    QFETCH(int, teas_after);
    QFETCH(QString, label);

    GameFixture f(1, lang);
    GameState& game = f.start();
    set_net_rate(game, rate);
    // Has to follow set_net_rate(), which writes the morale itself. Rows with a rate of 2 pass the
    // same morale again so that the rate holds; 85 is what the new game's rate rests on.
    game.get_current_branch().morale = morale_before;
    // Reseeded last, so that the spin takes the first number of the chosen seed and not one used
    // up by the setup.
    f.random.reseed(seed_for_wheel_index(index));

    const WheelResult spin = game.spin_lucky_wheel();
    QVERIFY(spin.ok);
    QCOMPARE(spin.index, index);
    QCOMPARE(spin.prize_label, label);
    QCOMPARE(game.cash, 250 + cash_gain);
    QCOMPARE(game.lifetime_earnings, cash_gain);
    QCOMPARE(game.golden_apples, 15 + apples_gain);
    QCOMPARE(game.get_current_branch().morale, morale_after);
    QCOMPARE(game.daily_free_tea_left, teas_after);
    QCOMPARE(game.wheel_last_spin_day, 1);
    // The wheel and the daily gift both move this quest.
    QCOMPARE(quest(game, "q_gifts").progress, 1);
}

void TestRewards::lucky_wheel_once_per_day()
{
    GameFixture f;
    GameState& game = f.start();
    QVERIFY(game.spin_lucky_wheel().ok);

    QSignalSpy changed(&game, &GameState::state_changed);
    // Which prize came up is not fixed here, so the state is noted after the first spin rather
    // than compared with the new game's values.
    const double cash = game.cash;
    const int apples = game.golden_apples;
    QVERIFY(!game.spin_lucky_wheel().ok);
    QCOMPARE(game.cash, cash);
    QCOMPARE(game.golden_apples, apples);
    QCOMPARE(changed.count(), 0);

    game.process_frame(GameState::DAY_LENGTH);
    QVERIFY(game.spin_lucky_wheel().ok);
    QCOMPARE(game.wheel_last_spin_day, 2);
}

void TestRewards::album_days_data()
{
    QTest::addColumn<int>("day_count");
    QTest::addColumn<QList<int>>("claimed_before");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("apples_gain");

    // Day n can be claimed once the game has reached day n, so day 5 is refused on day 4.
    QTest::newRow("day not reached yet") << 4 << QList<int>{} << 5 << false << 0;
    // Days 3 and 4 are still open, yet day 5 can be taken: earlier days need not be claimed first.
    QTest::newRow("reached day, any order") << 9 << QList<int>{1, 2} << 5 << true << 3;
    QTest::newRow("today") << 18 << QList<int>{} << 18 << true << 10;
    QTest::newRow("already claimed") << 9 << QList<int>{5} << 5 << false << 0;
    QTest::newRow("day 0") << 30 << QList<int>{} << 0 << false << 0;
    // The album ends at day 18, however long the game has run.
    QTest::newRow("past the album") << 30 << QList<int>{} << 19 << false << 0;
}

void TestRewards::album_days()
{
    QFETCH(int, day_count);
    QFETCH(QList<int>, claimed_before);
    QFETCH(int, day);
    QFETCH(bool, ok);
    QFETCH(int, apples_gain);

    GameFixture f;
    GameState& game = f.start();
    game.day_count = day_count;
    game.album_claimed_days = claimed_before;
    QSignalSpy toasts(&game, &GameState::toast_requested);

    QCOMPARE(game.claim_album_day(day), ok);
    QCOMPARE(game.golden_apples, 15 + apples_gain);
    // A refused claim must neither add the day nor remove an earlier claim: with day 5 already
    // taken the count stays 1.
    QCOMPARE(game.album_claimed_days.count(day), ok ? 1 : int(claimed_before.count(day)));
    QCOMPARE(game.album_claimed_days.size(), claimed_before.size() + (ok ? 1 : 0));
    // Neither a claim nor a refusal shows a toast, unlike a claimed quest.
    QCOMPARE(toasts.count(), 0);
}

void TestRewards::sales_quest_caps_and_claims()
{
    GameFixture f;
    GameState& game = f.start();
    // Puts the next event far beyond the ticks below, so that none can add its own cash or toast
    // to the counts.
    GameStateTestAccess::event_cooldown(game) = 1e9;
    QSignalSpy toasts(&game, &GameState::toast_requested);

    // More pulses than the target of 25, so that progress has to stop at the target.
    for (int pulse = 0; pulse < 30; ++pulse)
        GameStateTestAccess::tick(game, GameState::SALE_PULSE);
    QCOMPARE(quest(game, "q_sales").progress, 25);

    // Noted after the pulses, which have earned cash of their own.
    const double cash = game.cash;
    const double lifetime = game.lifetime_earnings;
    QVERIFY(game.claim_quest("q_sales"));
    QVERIFY(quest(game, "q_sales").claimed);
    QCOMPARE(game.cash, cash + 150);
    QCOMPARE(game.lifetime_earnings, lifetime + 150);
    QCOMPARE(game.golden_apples, 15 + 3);
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("Görev ödülü alındı!"));
    // The second argument of the toast is true for refusals and false for good news.
    QCOMPARE(toasts.at(0).at(1).toBool(), false);

    // Further sales must not reopen a claimed quest or push its progress past the target.
    for (int pulse = 0; pulse < 3; ++pulse)
        GameStateTestAccess::tick(game, GameState::SALE_PULSE);
    QCOMPARE(quest(game, "q_sales").progress, 25);
    QVERIFY(quest(game, "q_sales").claimed);
}

void TestRewards::quest_claim_refusals_data()
{
    QTest::addColumn<QString>("quest_id");
    QTest::addColumn<int>("progress");
    QTest::addColumn<bool>("claimed");

    QTest::newRow("unknown quest") << "q_nothing" << 0 << false;
    // The target is 15 taps, so 14 is the last value that must be refused.
    QTest::newRow("one short of the target") << "q_taps" << 14 << false;
    QTest::newRow("already claimed") << "q_taps" << 15 << true;
}

void TestRewards::quest_claim_refusals()
{
    QFETCH(QString, quest_id);
    QFETCH(int, progress);
    QFETCH(bool, claimed);

    GameFixture f;
    GameState& game = f.start();
    for (DailyQuest& q : game.daily_quests) {
        // Applied to the whole list, cut at each quest's own target as the game would do. The
        // row's id then picks the quest to claim.
        q.progress = std::min(q.target, progress);
        q.claimed = claimed;
    }
    const QList<DailyQuest> before = game.daily_quests;
    QSignalSpy toasts(&game, &GameState::toast_requested);
    QSignalSpy changed(&game, &GameState::state_changed);

    QVERIFY(!game.claim_quest(quest_id));
    // Compares the whole list, so a refusal that touched some other quest would fail as well.
    QCOMPARE(game.daily_quests, before);
    QCOMPARE(game.cash, 250.0);
    QCOMPARE(game.golden_apples, 15);
    QCOMPARE(toasts.count(), 0);
    QCOMPARE(changed.count(), 0);
}

void TestRewards::cosmetics_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("apples");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("apples_after");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("equipped");
    QTest::addColumn<QStringList>("mascots");
    QTest::addColumn<QString>("toast");

    const QStringList kedi{"kedi"};
    // The price is 40. A refusal for lack of apples shows a toast and leaves the earlier mascot
    // equipped.
    QTest::newRow("one apple short") << "mascot_lale" << 39 << false << 39 << "mascot" << "mascot_kedi" << kedi
                                     << "Yetersiz bakiye!";
    // The animal joins the shop under its id without the mascot_ prefix.
    QTest::newRow("mascot bought, equipped, in the shop")
        << "mascot_lale" << 40 << true << 0 << "mascot" << "mascot_lale" << QStringList{"kedi", "lale"} << "";
    // The awning costs 35 and fills its own slot, so the list of animals stays as it was.
    QTest::newRow("awning brings no animal") << "awning_gold" << 50 << true << 15 << "awning" << "awning_gold" << kedi
                                             << "";
    // An unknown id is refused silently, even with plenty of apples.
    QTest::newRow("unknown cosmetic") << "mascot_unicorn" << 100 << false << 100 << "mascot" << "mascot_kedi" << kedi
                                      << "";
}

void TestRewards::cosmetics()
{
    QFETCH(QString, id);
    QFETCH(int, apples);
    QFETCH(bool, ok);
    QFETCH(int, apples_after);
    QFETCH(QString, slot);
    QFETCH(QString, equipped);
    QFETCH(QStringList, mascots);
    QFETCH(QString, toast);

    GameFixture f;
    GameState& game = f.start();
    game.golden_apples = apples;
    QSignalSpy toasts(&game, &GameState::toast_requested);

    QCOMPARE(game.buy_or_equip_cosmetic(id), ok);
    QCOMPARE(game.golden_apples, apples_after);
    // No row starts out owning its cosmetic, so owning it afterwards means the same as a
    // successful purchase.
    QCOMPARE(game.owned_cosmetics.contains(id), ok);
    QCOMPARE(game.equipped_cosmetics.value(slot), equipped);
    QCOMPARE(game.unlocked_mascots, mascots);
    QCOMPARE(toasts.count(), toast.isEmpty() ? 0 : 1);
    if (!toast.isEmpty()) {
        QCOMPARE(toasts.at(0).at(0).toString(), toast);
        QCOMPARE(toasts.at(0).at(1).toBool(), true);
    }
}

void TestRewards::owned_cosmetic_only_equips()
{
    GameFixture f;
    GameState& game = f.start();
    // Exactly the price, so nothing is left after the purchase. The later switches can then
    // succeed only if equipping an owned item is free.
    game.golden_apples = 40;
    QVERIFY(game.buy_or_equip_cosmetic("mascot_lale"));
    const QStringList owned = game.owned_cosmetics;

    QVERIFY(game.buy_or_equip_cosmetic("mascot_kedi"));
    QCOMPARE(game.equipped_cosmetics.value("mascot"), QStringLiteral("mascot_kedi"));
    QVERIFY(game.buy_or_equip_cosmetic("mascot_lale"));
    QCOMPARE(game.equipped_cosmetics.value("mascot"), QStringLiteral("mascot_lale"));

    QCOMPARE(game.golden_apples, 0);
    QCOMPARE(game.owned_cosmetics, owned);
    // Mascots stay in the shop when another one is equipped.
    QCOMPARE(game.unlocked_mascots, (QStringList{"kedi", "lale"}));
}

void TestRewards::apple_boosts_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("apples");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("apples_after");
    QTest::addColumn<int>("teas_after");
    QTest::addColumn<double>("morale_after"); // from 50
    QTest::addColumn<QString>("error");

    // The rush costs 10 apples, so 9 is one short. Its success is tested separately because it
    // pays cash.
    QTest::newRow("rush with 9 apples") << "rush" << 9 << false << 9 << 3 << 50.0 << "Yetersiz bakiye!";
    // The pack costs 4 apples and adds 5 teas to the day's 3.
    QTest::newRow("tea pack") << "tea" << 4 << true << 0 << 8 << 50.0 << "";
    QTest::newRow("tea with 3 apples") << "tea" << 3 << false << 3 << 3 << 50.0 << "Yetersiz bakiye!";
    // Adds 40 morale for 5 apples. Starting from 50 keeps the result below the cap of 100, so the
    // full gain is visible.
    QTest::newRow("morale feast") << "morale" << 5 << true << 0 << 3 << 90.0 << "";
    QTest::newRow("morale with 4 apples") << "morale" << 4 << false << 4 << 3 << 50.0 << "Yetersiz bakiye!";
    QTest::newRow("unknown pack") << "gold" << 50 << false << 50 << 3 << 50.0 << "";
}

void TestRewards::apple_boosts()
{
    QFETCH(QString, id);
    QFETCH(int, apples);
    QFETCH(bool, ok);
    QFETCH(int, apples_after);
    QFETCH(int, teas_after);
    QFETCH(double, morale_after);
    QFETCH(QString, error);

    GameFixture f;
    GameState& game = f.start();
    game.golden_apples = apples;
    game.get_current_branch().morale = 50;
    QSignalSpy toasts(&game, &GameState::toast_requested);

    QCOMPARE(game.buy_apple_boost(id), ok);
    QCOMPARE(game.golden_apples, apples_after);
    QCOMPARE(game.daily_free_tea_left, teas_after);
    QCOMPARE(game.get_current_branch().morale, morale_after);
    // Only refusals are checked for cash here.
    if (!ok)
        QCOMPARE(game.cash, 250.0);
    QCOMPARE(toasts.count(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty()) {
        QCOMPARE(toasts.at(0).at(0).toString(), error);
        QCOMPARE(toasts.at(0).at(1).toBool(), true);
    }
}

void TestRewards::rush_reward_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("reward");
    QTest::addColumn<QString>("toast");

    // 600 seconds x 3 lira is 1800. The toast shortens it to thousands with a decimal comma.
    QTest::newRow("ten minutes of income") << 3.0 << 1800.0 << QStringLiteral("+1,8 bin ₺");
    // With no income at all the reward would be 0, so the minimum of 500 is paid.
    QTest::newRow("empty stall gets the floor") << 0.0 << 500.0 << QStringLiteral("+500 ₺");
}

void TestRewards::rush_reward()
{
    QFETCH(double, rate);
    QFETCH(double, reward);
    QFETCH(QString, toast);

    GameFixture f;
    GameState& game = f.start();
    set_net_rate(game, rate);
    QSignalSpy toasts(&game, &GameState::toast_requested);

    QVERIFY(game.buy_apple_boost("rush"));
    // 10 of the 15 starting apples are spent.
    QCOMPARE(game.golden_apples, 5);
    QCOMPARE(game.cash, 250 + reward);
    QCOMPARE(game.lifetime_earnings, reward);
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), toast);
    QCOMPARE(toasts.at(0).at(1).toBool(), false);
}

void TestRewards::register_tap_data()
{
    QTest::addColumn<bool>("at_carsi");
    QTest::addColumn<double>("earned");

    // A tap pays 0.65 of a second's income. For the new game that is about 4.26, below the minimum
    // of 5; the bazaar's share of about 5.57 is above it.
    QTest::newRow("slow stall gets the floor") << false << 5.0;
    // The bazaar's one register: 3 x 2.4 x 1.1025 x 1.08; the neighbourhood's income does not count.
    QTest::newRow("share of the current branch only") << true << 0.65 * 8.57304;
}

void TestRewards::register_tap()
{
    QFETCH(bool, at_carsi);
    QFETCH(double, earned);

    GameFixture f;
    GameState& game = f.start();
    if (at_carsi) {
        BranchState& carsi = *game.find_branch("carsi");
        // Opened by hand instead of bought, so cash stays at 250 and the sums below remain simple.
        carsi.unlocked = true;
        carsi.upgrades.set("kasa1", 1);
        game.current_branch_id = "carsi";
    }
    QSignalSpy sales(&game, &GameState::sale_occurred);
    QSignalSpy changed(&game, &GameState::state_changed);

    QCOMPARE(game.tap_register_bonus(), earned);
    QCOMPARE(game.cash, 250 + earned);
    QCOMPARE(game.lifetime_earnings, earned);
    QCOMPARE(quest(game, "q_taps").progress, 1);
    QCOMPARE(sales.count(), 1);
    QCOMPARE(sales.at(0).at(0).toDouble(), earned);
    // The signal names the branch where the tap happened, which differs between the two rows.
    QCOMPARE(sales.at(0).at(1).toString(), game.current_branch_id);
    QCOMPARE(changed.count(), 1);
}

void TestRewards::festival_sale_data()
{
    // A JSON value rather than an int, so that rows can also hold a missing level or one of the
    // wrong type.
    QTest::addColumn<QJsonValue>("level");
    QTest::addColumn<QJsonObject>("config_override");
    QTest::addColumn<double>("earned");

    QTest::newRow("level 1") << QJsonValue(1) << QJsonObject{} << 50.0;
    // Each level multiplies the tap by 1.45: 50, 72.5, 105.125, 152.43125. Nothing is rounded.
    QTest::newRow("level 2") << QJsonValue(2) << QJsonObject{} << 72.5;
    QTest::newRow("level 3") << QJsonValue(3) << QJsonObject{} << 105.125;
    QTest::newRow("level 4") << QJsonValue(4) << QJsonObject{} << 152.43125;
    // A level that is missing, not a number or below 1 counts as level 1.
    QTest::newRow("level missing") << QJsonValue(QJsonValue::Undefined) << QJsonObject{} << 50.0;
    QTest::newRow("level not a number") << QJsonValue("three") << QJsonObject{} << 50.0;
    QTest::newRow("level below 1") << QJsonValue(-4) << QJsonObject{} << 50.0;
    QTest::newRow("base tap override") << QJsonValue(1) << QJsonObject{{"festival", QJsonObject{{"base_tap", 80}}}}
                                       << 80.0;
}

void TestRewards::festival_sale()
{
    QFETCH(QJsonValue, level);
    QFETCH(QJsonObject, config_override);
    QFETCH(double, earned);

    GameFixture f;
    // Applied before start(), so the game begins with the row's settings. An empty object leaves
    // the defaults in place.
    f.config.apply_ota_override(config_override);
    GameState& game = f.start();
    if (level.isUndefined())
        game.festival_state.remove("level");
    else
        game.festival_state.insert("level", level);
    QSignalSpy toasts(&game, &GameState::toast_requested);
    QSignalSpy changed(&game, &GameState::state_changed);

    QCOMPARE(game.festival_tap_sell(), earned);
    QCOMPARE(game.cash, 250 + earned);
    QCOMPARE(game.lifetime_earnings, earned);
    QCOMPARE(game.festival_state.value("progress").toDouble(), earned);
    QCOMPARE(game.festival_state.value("total_sales").toDouble(), earned);
    // A single sale is far below the first reward threshold of 5000 lira.
    QCOMPARE(game.festival_state.value("reward_tier").toInt(), 0);
    QCOMPARE(quest(game, "q_taps").progress, 1);
    QCOMPARE(toasts.count(), 0);
    QCOMPARE(changed.count(), 1);
}

void TestRewards::festival_hundredth_sale_reaches_a_tier()
{
    GameFixture f;
    GameState& game = f.start();
    QSignalSpy toasts(&game, &GameState::toast_requested);

    // 99 sales of 50 lira make 4950, just short of the threshold.
    for (int sale = 1; sale < 100; ++sale)
        game.festival_tap_sell();
    QCOMPARE(game.festival_state.value("reward_tier").toInt(), 0);
    QCOMPARE(game.golden_apples, 15);
    QCOMPARE(toasts.count(), 0);

    game.festival_tap_sell();
    // Exactly 5000 is enough for the tier, and reaching it does not reset the progress.
    QCOMPARE(game.festival_state.value("progress").toDouble(), 5000.0);
    QCOMPARE(game.festival_state.value("total_sales").toDouble(), 5000.0);
    QCOMPARE(game.festival_state.value("reward_tier").toInt(), 1);
    QCOMPARE(game.golden_apples, 20);
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("Nar Haftası Ödülü: +5 Altın Elma!"));
    QCOMPARE(toasts.at(0).at(1).toBool(), false);
    // The hundred sales count as taps too, but the quest stops at its target of 15.
    QCOMPARE(quest(game, "q_taps").progress, 15);
}

void TestRewards::festival_tiers_lag_one_per_sale()
{
    GameFixture f(1, "en");
    GameState& game = f.start();
    game.festival_state.insert("level", 14);
    QSignalSpy toasts(&game, &GameState::toast_requested);

    // The exact amount, 50 x 1.45 to the 13th power, has more decimals than the number written
    // here, hence the tolerance.
    QVERIFY(std::abs(game.festival_tap_sell() - 6262.59) < 0.005);
    QCOMPARE(game.festival_state.value("reward_tier").toInt(), 1);

    // Four big sales pass five thresholds (25 050 lira) but grant four tiers...
    for (int sale = 2; sale <= 4; ++sale)
        game.festival_tap_sell();
    // The total goes 6263, 12 525, 18 788, 25 050. The fourth sale crosses both 20 000 and 25 000,
    // but a sale grants at most one tier.
    QCOMPARE(game.festival_state.value("reward_tier").toInt(), 4);
    QCOMPARE(game.golden_apples, 15 + 20);

    // ...and the next sale, however small, grants the fifth; the one after grants nothing.
    game.festival_state.insert("level", 1);
    // 50 lira bring the total to about 25 100. The next threshold is 30 000, so the sale after
    // this one has nothing left to grant.
    game.festival_tap_sell();
    QCOMPARE(game.festival_state.value("reward_tier").toInt(), 5);
    game.festival_tap_sell();
    QCOMPARE(game.festival_state.value("reward_tier").toInt(), 5);
    QCOMPARE(game.golden_apples, 15 + 25);
    // One toast for each tier, none for the last sale.
    QCOMPARE(toasts.count(), 5);
    QCOMPARE(toasts.at(4).at(0).toString(), QStringLiteral("Nar Haftası Ödülü: +5 Altın Elma!"));
}

void TestRewards::festival_upgrade_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("cost");

    QTest::newRow("level 1") << 1 << 200.0;
    QTest::newRow("level 2") << 2 << 350.0;
    // Each level costs 1.75 times the one before, counted from 200 and rounded down: level 3 is
    // 612.5 and becomes 612, level 4 is 1071.875 and becomes 1071.
    QTest::newRow("level 3") << 3 << 612.0;
    QTest::newRow("level 4") << 4 << 1071.0;
}

void TestRewards::festival_upgrade()
{
    QFETCH(int, level);
    QFETCH(double, cost);

    GameFixture f;
    GameState& game = f.start();
    game.festival_state.insert("level", level);
    QCOMPARE(game.get_festival_upgrade_cost(), cost);

    QSignalSpy toasts(&game, &GameState::toast_requested);
    // One lira short first: the refusal must change neither level nor cash, so the second attempt
    // starts from the same level.
    game.cash = cost - 1;
    QVERIFY(!game.festival_upgrade_stall());
    QCOMPARE(game.festival_state.value("level").toInt(), level);
    QCOMPARE(game.cash, cost - 1);
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("Yetersiz bakiye!"));
    QCOMPARE(toasts.at(0).at(1).toBool(), true);

    // Having exactly the price is enough and leaves nothing over.
    game.cash = cost;
    QVERIFY(game.festival_upgrade_stall());
    QCOMPARE(game.festival_state.value("level").toInt(), level + 1);
    QCOMPARE(game.cash, 0.0);
}

void TestRewards::quests_badge_data()
{
    QTest::addColumn<int>("completed"); // the first quests of the list, at their target
    QTest::addColumn<int>("claimed");   // of those, the first ones already claimed
    QTest::addColumn<bool>("gift_claimed");
    QTest::addColumn<int>("badge");

    // The badge adds the finished but unclaimed quests and the waiting gift. A new game's wheel
    // has not been spun either, but it is not counted.
    QTest::newRow("new game: the gift") << 0 << 0 << false << 1;
    QTest::newRow("all four and the gift") << 4 << 0 << false << 5;
    // 4 finished less 2 claimed, with no gift waiting, leaves 2.
    QTest::newRow("claimed quests do not count") << 4 << 2 << true << 2;
    QTest::newRow("nothing waiting") << 0 << 0 << true << 0;
}

void TestRewards::quests_badge()
{
    QFETCH(int, completed);
    QFETCH(int, claimed);
    QFETCH(bool, gift_claimed);
    QFETCH(int, badge);

    GameFixture f;
    GameState& game = f.start();
    for (int i = 0; i < completed; ++i) {
        game.daily_quests[i].progress = game.daily_quests[i].target;
        game.daily_quests[i].claimed = i < claimed;
    }
    // The day is set by hand because claiming the gift would also move q_gifts and could change
    // the count.
    if (gift_claimed)
        game.daily_gift_claimed_day = game.day_count;

    const NotificationCounts counts = game.get_pending_notification_counts();
    QCOMPARE(counts.quests, badge);
    QCOMPARE(counts.hal, 0);
}

void TestRewards::upgrades_badge_data()
{
    QTest::addColumn<double>("cash");
    QTest::addColumn<bool>("all_maxed");
    QTest::addColumn<int>("badge");

    QTest::newRow("new game: crate, register, veggie rack") << 250.0 << false << 3;
    // The count stops at 9, so the badge stays a single digit.
    QTest::newRow("twelve affordable, capped") << 1e12 << false << 9;
    QTest::newRow("maxed rows do not count") << 1e12 << true << 0;
    QTest::newRow("no cash") << 0.0 << false << 0;
}

void TestRewards::upgrades_badge()
{
    QFETCH(double, cash);
    QFETCH(bool, all_maxed);
    QFETCH(int, badge);

    GameFixture f;
    GameState& game = f.start();
    game.cash = cash;
    // Raises the current branch to each upgrade's own highest level. Even with ample cash there is
    // then nothing to buy.
    if (all_maxed)
        for (const UpgradeDef& row : f.config.UPGRADES())
            game.get_current_branch().upgrades.set(row.id, row.max_level);

    QCOMPARE(game.get_pending_notification_counts().upgrades, badge);
}

void TestRewards::staff_badge_data()
{
    QTest::addColumn<double>("morale");
    QTest::addColumn<double>("cash");
    QTest::addColumn<int>("badge");

    // Low morale alone raises the badge, even when nothing can be paid for.
    QTest::newRow("low morale, no cash") << 44.0 << 0.0 << 1;
    // The limit is 45 and is itself still fine.
    QTest::newRow("morale fine, no cash") << 45.0 << 0.0 << 0;
    // The cheapest hire costs 150 lira, and having exactly that is enough. The morale of 85 keeps
    // the other reason out of the count.
    QTest::newRow("first hire affordable") << 85.0 << 150.0 << 1;
    QTest::newRow("one lira short") << 85.0 << 149.0 << 0;
}

void TestRewards::staff_badge()
{
    QFETCH(double, morale);
    QFETCH(double, cash);
    QFETCH(int, badge);

    GameFixture f;
    GameState& game = f.start();
    game.get_current_branch().morale = morale;
    game.cash = cash;

    QCOMPARE(game.get_pending_notification_counts().staff, badge);
}

// A QCoreApplication is enough for signals and game logic, so these tests run without a display.
QTEST_GUILESS_MAIN(TestRewards)
#include "tst_rewards.moc"
