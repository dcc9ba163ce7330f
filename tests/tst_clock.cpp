/*
 * Feeds frame lengths to GameState::process_frame and checks what the clock makes of them. Frames
 * add up until at least 0.25 s is reached, then one tick covers the whole accumulated time and
 * drives income, sales, morale, the day counter, saving and titles. Nothing waits for real time,
 * so minutes of play pass at once and the expected amounts can be worked out exactly. Fields are
 * often set just before a tick, which makes that tick the one that crosses a limit.
 */
#include "TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

// The clock: ticks, income, sale pulses, morale, days and titles.
class TestClock : public QObject {
    Q_OBJECT

private slots:
    void nothing_runs_before_initialisation();
    void frames_accumulate_into_ticks();
    void long_frame_is_one_big_tick();
    void salaries_above_income_empty_the_till();
    void morale_drains_only_with_staff_data();
    void morale_drains_only_with_staff();
    void sale_pulse_every_sixth_tick();
    void slow_branch_banks_its_pulse();
    void day_advance_resets_and_reports();
    void autosave_every_ten_seconds();
    void title_promotion_is_announced_once();
    void override_raising_threshold_announces_a_fall();
    void money_stays_finite_at_the_top();
    void hostile_frame_lengths_are_ignored_data();
    void hostile_frame_lengths_are_ignored();
};

// The fixture is used without start(), so a five-second frame, far longer than a tick, must
// neither signal a change nor touch the opening 250.
void TestClock::nothing_runs_before_initialisation()
{
    GameFixture f;
    QSignalSpy changed(f.game.get(), &GameState::state_changed);
    f.game->process_frame(5);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(f.game->cash, 250.0);
}

void TestClock::frames_accumulate_into_ticks()
{
    GameFixture f;
    GameState& game = f.start();
    QSignalSpy changed(&game, &GameState::state_changed);

    // 0.2 s is below the tick length, so it is only stored.
    game.process_frame(0.2);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(game.cash, 250.0);

    // The stored 0.2 and this 0.1 make 0.3 s, and the tick pays for all of it, not just for 0.25
    // s. A new game earns 6.54885 per second.
    game.process_frame(0.1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(game.cash, 250.0 + 6.54885 * 0.3);
    QCOMPARE(game.lifetime_earnings, 6.54885 * 0.3);
}

void TestClock::long_frame_is_one_big_tick()
{
    GameFixture f;
    GameState& game = f.start();

    // Income covers all 200 s at once, but a tick advances at most one day. A day lasts 75 s, so
    // 200 - 75 leaves 125 in the accumulator, which is more than another full day.
    game.process_frame(200);
    QCOMPARE(game.day_count, 2);
    QCOMPARE(GameStateTestAccess::day_accumulator(game), 125.0);
    QCOMPARE(game.lifetime_earnings, 6.54885 * 200);

    // The next tick catches up the second day and keeps the remainder.
    game.process_frame(0.25);
    // 125 + 0.25 - 75 = 50.25, which is less than a day, so the clock has caught up.
    QCOMPARE(game.day_count, 3);
    QCOMPARE(GameStateTestAccess::day_accumulator(game), 50.25);
}

void TestClock::salaries_above_income_empty_the_till()
{
    GameFixture f;
    GameState& game = f.start();
    game.get_current_branch().staff.set("fatma", 3);
    QVERIFY(game.get_total_net_rate() < 0);
    game.lifetime_earnings = 1000;

    // Forty ticks are 10 s, enough for the loss to use up the opening 250. Cash stops at zero, and
    // lifetime earnings count gains only, so the loss does not reduce them.
    for (int i = 0; i < 40; ++i)
        game.process_frame(0.25);
    QCOMPARE(game.cash, 0.0);
    QCOMPARE(game.lifetime_earnings, 1000.0);
}

void TestClock::morale_drains_only_with_staff_data()
{
    QTest::addColumn<int>("hired");
    QTest::addColumn<double>("morale_before");
    QTest::addColumn<double>("morale_after"); // after one tick of 4 s

    // With nobody hired the floor of 15 is not applied either, so 3 stays 3.
    QTest::newRow("no staff keeps any morale") << 0 << 3.0 << 3.0;
    QTest::newRow("one member") << 1 << 85.0 << 85.0 - 0.125 * 4;
    // Six members cost 1 point in 4 s against 0.5 for one member, so the drain grows with the team
    // but not in proportion to it.
    QTest::newRow("six members") << 6 << 85.0 << 84.0;
    QTest::newRow("low morale raised to the floor") << 2 << 5.0 << 15.0;
}

void TestClock::morale_drains_only_with_staff()
{
    QFETCH(int, hired);
    QFETCH(double, morale_before);
    QFETCH(double, morale_after);

    GameFixture f;
    GameState& game = f.start();
    BranchState& branch = game.get_current_branch();
    const QStringList roster{"hasan", "ayse", "emre", "zeynep", "kemal", "fatma"};
    for (int i = 0; i < hired; ++i)
        branch.staff.set(roster[i], 1);
    branch.morale = morale_before;
    // A locked branch with staff is the counter-check: its morale must stay at 85.
    BranchState& locked = *game.find_branch("carsi");
    locked.staff.set("hasan", 1);

    game.process_frame(4);
    QCOMPARE(branch.morale, morale_after);
    QCOMPARE(locked.morale, 85.0);
}

void TestClock::sale_pulse_every_sixth_tick()
{
    GameFixture f;
    GameState& game = f.start();
    QSignalSpy sales(&game, &GameState::sale_occurred);

    for (int tick = 1; tick <= 12; ++tick) {
        game.process_frame(0.25);
        // Integer division gives the expected count: 0 up to tick 5, 1 from tick 6 and 2 at tick
        // 12.
        QCOMPARE(sales.count(), tick / 6);
    }
    // Six ticks are 1.5 s, and 6.54885 * 1.5 = 9.823275.
    QCOMPARE(sales.at(0).at(0).toDouble(), 9.823275);
    QCOMPARE(sales.at(0).at(1).toString(), QStringLiteral("mahalle"));
    QCOMPARE(game.daily_quests.at(0).type, QStringLiteral("sales"));
    QCOMPARE(game.daily_quests.at(0).progress, 2);
}

// A branch earning too little for a sale keeps its elapsed time instead of losing it. Once income
// rises, the next tick pays for the entire wait at the new rate.
void TestClock::slow_branch_banks_its_pulse()
{
    GameFixture f;
    GameState& game = f.start();
    QSignalSpy sales(&game, &GameState::sale_occurred);
    BranchState& branch = game.get_current_branch();
    branch.upgrades.set("meyve", 0);
    branch.upgrades.set("kasa1", 0);

    for (int i = 0; i < 20; ++i)
        game.process_frame(0.25);
    QCOMPARE(sales.count(), 0);

    branch.upgrades.set("kasa1", 1);
    const double rate = game.get_branch_net_rate("mahalle");
    game.process_frame(0.25);
    QCOMPARE(sales.count(), 1);
    // Twenty silent ticks make 5 s, and the paying tick adds 0.25. The rate is read after the
    // upgrade and before the tick, so it is the one the sale uses.
    QCOMPARE(sales.at(0).at(0).toDouble(), rate * 5.25);
}

void TestClock::day_advance_resets_and_reports()
{
    GameFixture f;
    GameState& game = f.start();
    game.daily_free_tea_left = 0;
    game.daily_visit_bonuses_left = 1;
    game.daily_quests[0].progress = 9;
    QSignalSpy gossip(&game, &GameState::gossip_added);

    // 74.9 + 0.25 passes the 75 s of a day, so a single tick is enough. The counters above were
    // set away from their daily values so that the reset is visible.
    GameStateTestAccess::day_accumulator(game) = 74.9;
    game.process_frame(0.25);
    QCOMPARE(game.day_count, 2);
    QCOMPARE(game.daily_free_tea_left, 3);
    QCOMPARE(game.daily_visit_bonuses_left, 3);
    QCOMPARE(game.daily_quests, GameState::fresh_daily_quests());
    QCOMPARE(gossip.count(), 1);
    // The weather is read from the game after the tick, because the new day may have changed it.
    const QString expected = f.i18n->t("hud_day", {{"day", 2}}) + " — " + f.i18n->t("weather_" + game.weather) + ", "
        + f.i18n->t("season_spring");
    QCOMPARE(game.gossip_log.front(), expected);
    // One tick is far from the ten-second autosave, so this file comes from the change of day.
    QVERIFY(QFile::exists(f.path("save.json")));

    // A week later it is summer.
    game.day_count = 7;
    GameStateTestAccess::day_accumulator(game) = 75;
    // This tick turns day 7 into day 8, the first day of summer, which allows only these two kinds
    // of weather.
    game.process_frame(0.25);
    QCOMPARE(game.season, QStringLiteral("summer"));
    QVERIFY(game.weather == "sunny" || game.weather == "cloudy");
}

void TestClock::autosave_every_ten_seconds()
{
    GameFixture f;
    GameState& game = f.start();
    // 39 ticks are 9.75 s, just short of the limit; the fortieth reaches 10 s.
    for (int i = 0; i < 39; ++i)
        game.process_frame(0.25);
    QVERIFY(!QFile::exists(f.path("save.json")));
    game.process_frame(0.25);
    QVERIFY(QFile::exists(f.path("save.json")));
}

void TestClock::title_promotion_is_announced_once()
{
    GameFixture f;
    GameState& game = f.start();
    QSignalSpy titles(&game, &GameState::title_upgraded);
    QSignalSpy toasts(&game, &GameState::toast_requested);

    // The tick adds about 1.64 and lifts earnings to about 5001.1, enough for the next title.
    game.lifetime_earnings = 4999.5;
    game.process_frame(0.25);
    QCOMPARE(titles.count(), 1);
    QCOMPARE(titles.at(0).at(0).value<TitleDef>().id, QStringLiteral("kose"));
    QCOMPARE(toasts.count(), 1);
    const QString message = f.i18n->t("modal_title_up", {{"name", "Köşe Manavı"}, {"bonus", 10}});
    QCOMPARE(toasts.at(0).at(0).toString(), message);
    QCOMPARE(toasts.at(0).at(1).toBool(), false);
    QCOMPARE(game.gossip_log.front(), message);

    // The title is still held on the next tick, so it must not be announced again.
    game.process_frame(0.25);
    QCOMPARE(titles.count(), 1);
}

void TestClock::override_raising_threshold_announces_a_fall()
{
    GameFixture f;
    GameState& game = f.start();
    game.lifetime_earnings = 1000;
    QSignalSpy titles(&game, &GameState::title_upgraded);

    f.config.apply_ota_override(QJsonObject{{"title_thresholds", QJsonObject{{"kose", 1000}}}});
    game.process_frame(0.25);
    QCOMPARE(titles.count(), 1);
    QCOMPARE(game.get_current_title().id, QStringLiteral("kose"));

    // The title follows from earnings and the current thresholds and is not kept once reached:
    // about 1003 is now below 9000, so the player falls back, and the same signal reports it.
    f.config.apply_ota_override(QJsonObject{{"title_thresholds", QJsonObject{{"kose", 9000}}}});
    game.process_frame(0.25);
    QCOMPARE(titles.count(), 2);
    QCOMPARE(game.get_current_title().id, QStringLiteral("seyyar"));
}

void TestClock::money_stays_finite_at_the_top()
{
    GameFixture f;
    GameState& game = f.start();
    game.cash = std::numeric_limits<double>::max();
    game.lifetime_earnings = std::numeric_limits<double>::max();
    game.get_current_branch().upgrades.set("kasa3", 25000); // about 4e307 lira per second
    // This tick would add about 1e307 to the largest double, about 1.8e308, and an unchecked sum
    // would become infinite.
    game.process_frame(0.25);
    QVERIFY(std::isfinite(game.cash));
    QVERIFY(std::isfinite(game.lifetime_earnings));
}

void TestClock::hostile_frame_lengths_are_ignored_data()
{
    QTest::addColumn<double>("delta");
    QTest::newRow("negative") << -50.0;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
}

void TestClock::hostile_frame_lengths_are_ignored()
{
    QFETCH(double, delta);
    GameFixture f;
    GameState& game = f.start();
    game.process_frame(delta);
    // The normal frame afterwards shows that nothing of the bad one was stored. A kept -50 would
    // hold back the following ticks, and a kept NaN would spoil each later sum.
    game.process_frame(0.25);
    QCOMPARE(game.cash, 250.0 + 6.54885 * 0.25);
    QCOMPARE(game.day_count, 1);
}

// No widgets are involved, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
