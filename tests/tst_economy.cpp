/*
 * Checks the economy's numbers at two levels. Pure functions such as Economy::upgrade_gross and
 * Economy::weather_for are called directly with table values, while rates, metrics and titles are
 * read through a game started by GameFixture. Those game tests build their own fixture, change
 * state by hand, then query it, so no change carries over from one row to the next. Most tests are
 * table driven: a _data slot fills the rows and its partner runs once per row.
 */
#include "TestSupport.h"

#include "core/Economy.h"

#include <QtTest>

// The economy's formulas against the worked numbers of the game design.
class TestEconomy : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds tests through the private slots and pairs a slot with its data by the _data
    // suffix, so renaming one of a pair means renaming the other.
    void price_policy_data();
    void price_policy();
    void upgrade_gross_data();
    void upgrade_gross();
    void morale_multiplier_data();
    void morale_multiplier();
    void weather_multiplier_data();
    void weather_multiplier();
    void kemal_floors_salaries_at_half();
    void seaside_mascot_counts_only_while_at_the_seaside();
    void cosmetic_and_staff_effects_data();
    void cosmetic_and_staff_effects();
    void rival_penalty_cuts_customers_everywhere();
    void locked_or_unknown_branch_earns_nothing();
    void titles_data();
    void titles();
    void prices_data();
    void prices();
    void season_and_weather_data();
    void season_and_weather();
};

void TestEconomy::price_policy_data()
{
    // Column names and types must match the QFETCH lines in the partner slot, because the lookup
    // happens by string at run time.
    QTest::addColumn<double>("policy");
    QTest::addColumn<double>("customer_mult");
    QTest::addColumn<double>("popularity");
    QTest::addColumn<double>("customers_per_min");
    QTest::addColumn<double>("congestion");
    QTest::addColumn<double>("income_mult");
    QTest::addColumn<double>("net");

    // A new game on a sunny day: gross 5.5, morale 85, capacity 15.
    QTest::newRow("normal") << 1.0 << 1.0 << 20.0 << 19.0 << 126.66666666666667 << 1.0 << 6.54885;
    // Income follows price times customers: 2.0 × 0.45 = 0.9, so the dearest policy earns less
    // than the normal one.
    QTest::newRow("dearest") << 2.0 << 0.45 << 5.0 << 5.5125 << 36.75 << 0.9 << 5.893965;
    // 32.2575 customers against a capacity of 15 would be 215 %, but congestion stops at 180.
    // Income carries a further cut here: 0.5 × 1.275 = 0.6375, then × 0.75 = 0.478125.
    QTest::newRow("cheapest") << 0.5 << 1.275 << 34.0 << 32.2575 << 180.0 << 0.478125 << 6.54885 * 0.478125;
    // The clamped rows repeat the results of 2.0 and 0.5, so an out-of-range policy must be
    // limited before any figure is derived from it.
    QTest::newRow("clamped above") << 9.0 << 0.45 << 5.0 << 5.5125 << 36.75 << 0.9 << 5.893965;
    QTest::newRow("clamped below") << 0.1 << 1.275 << 34.0 << 32.2575 << 180.0 << 0.478125 << 6.54885 * 0.478125;
}

void TestEconomy::price_policy()
{
    QFETCH(double, policy);
    QFETCH(double, customer_mult);
    QFETCH(double, popularity);
    QFETCH(double, customers_per_min);
    QFETCH(double, congestion);
    QFETCH(double, income_mult);
    QFETCH(double, net);

    GameFixture f;
    GameState& game = f.start();
    // Written straight into the branch, so the out-of-range rows reach the metrics with no setter
    // in between.
    game.get_current_branch().price_policy = policy;

    const PriceMetrics m = game.get_price_metrics();
    QCOMPARE(m.policy, std::clamp(policy, 0.5, 2.0));
    QCOMPARE(m.customer_mult, customer_mult);
    QCOMPARE(m.popularity, popularity);
    QCOMPARE(m.customers_per_min, customers_per_min);
    QCOMPARE(m.congestion_pct, congestion);
    QCOMPARE(m.income_mult, income_mult);
    QCOMPARE(game.get_branch_net_rate("mahalle"), net);
    // The total equals the one branch's rate because in a new game nothing else earns.
    QCOMPARE(game.get_total_net_rate(), net);
}

void TestEconomy::upgrade_gross_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("gross");

    QTest::newRow("not bought") << 0 << 0.0;
    QTest::newRow("negative level") << -3 << 0.0;
    QTest::newRow("level 1") << 1 << 3.0;
    QTest::newRow("level 24") << 24 << 72.0;
    // Each milestone doubles the whole output, not just the levels after it: 3 × 25 × 2 = 150,
    // then 3 × 50 × 4 = 600.
    QTest::newRow("first milestone") << 25 << 150.0;
    QTest::newRow("second milestone") << 50 << 600.0;
}

void TestEconomy::upgrade_gross()
{
    QFETCH(int, level);
    QFETCH(double, gross);
    GameConfig config;
    QCOMPARE(Economy::upgrade_gross(config.get_upgrade_def("kasa1"), level), gross);
    // A missing definition counts as zero gross at every level in the table, so callers may pass
    // on a failed lookup.
    QCOMPARE(Economy::upgrade_gross(nullptr, level), 0.0);
}

void TestEconomy::morale_multiplier_data()
{
    QTest::addColumn<double>("morale");
    QTest::addColumn<bool>("royal");
    QTest::addColumn<double>("mult");

    // The rows lie on 0.55 + 0.65 × morale / 100; morale 15 gives 0.55 + 0.0975 = 0.6475.
    QTest::newRow("floor") << 15.0 << false << 0.6475;
    QTest::newRow("default") << 85.0 << false << 1.1025;
    QTest::newRow("full") << 100.0 << false << 1.2;
    QTest::newRow("vest adds five") << 85.0 << true << 0.55 + 0.9 * 0.65;
    // 98 + 5 would be 103; the cap applies after the bonus, so the result equals that of full
    // morale.
    QTest::newRow("vest capped at 100") << 98.0 << true << 1.2;
}

void TestEconomy::morale_multiplier()
{
    QFETCH(double, morale);
    QFETCH(bool, royal);
    QFETCH(double, mult);
    QCOMPARE(Economy::morale_multiplier(morale, royal), mult);
}

void TestEconomy::weather_multiplier_data()
{
    QTest::addColumn<QString>("weather");
    QTest::addColumn<double>("mult");
    QTest::newRow("sunny") << "sunny" << 1.08;
    QTest::newRow("rainy") << "rainy" << 0.94;
    QTest::newRow("snowy") << "snowy" << 0.9;
    QTest::newRow("cloudy") << "cloudy" << 1.0;
    // Unrecognised weather is neutral rather than an error.
    QTest::newRow("unknown") << "foggy" << 1.0;
}

void TestEconomy::weather_multiplier()
{
    QFETCH(QString, weather);
    QFETCH(double, mult);
    QCOMPARE(Economy::weather_multiplier(weather), mult);
}

void TestEconomy::kemal_floors_salaries_at_half()
{
    GameFixture f;
    GameState& game = f.start();
    BranchState& branch = game.get_current_branch();
    branch.staff.set("hasan", 2); // 1.5 × 2 × 1.05 = 3.15 per second
    QCOMPARE(game.get_branch_salary_rate("mahalle"), 3.15);

    branch.staff.set("kemal", 7);
    // Pay per level grows by 5 % for each level after the first, so level 7 costs 18 × 7 × 1.3 =
    // 163.8.
    const double kemal = 18.0 * 7 * 1.3;
    // The halving covers the whole wage bill, kemal's own pay included: (3.15 + 163.8) × 0.5 =
    // 83.475.
    QCOMPARE(game.get_branch_salary_rate("mahalle"), (3.15 + kemal) * 0.5);
    // Thirteen more levels leave the factor at 0.5, which shows that the discount has already
    // reached its floor at level 7.
    branch.staff.set("kemal", 20);
    QCOMPARE(game.get_branch_salary_rate("mahalle"), (3.15 + 18.0 * 20 * 1.95) * 0.5);
}

void TestEconomy::seaside_mascot_counts_only_while_at_the_seaside()
{
    GameFixture f;
    GameState& game = f.start();
    game.find_branch("sahil")->unlocked = true;
    // Without an upgrade this branch would have a zero rate, and the 1.08 check below would pass
    // on 0 = 0.
    game.find_branch("sahil")->upgrades.set("meyve", 1);
    const double mahalle_before = game.get_branch_net_rate("mahalle");
    const double sahil_before = game.get_branch_net_rate("sahil");

    game.owned_cosmetics << "mascot_cemil";
    // Owning the mascot is not enough while the current branch is still mahalle.
    QCOMPARE(game.get_branch_net_rate("mahalle"), mahalle_before);

    game.current_branch_id = "sahil";
    // The bonus depends on where the player is, not on which branch earns, so both rates rise.
    QCOMPARE(game.get_branch_net_rate("mahalle"), mahalle_before * 1.08);
    QCOMPARE(game.get_branch_net_rate("sahil"), sahil_before * 1.08);
}

void TestEconomy::cosmetic_and_staff_effects_data()
{
    QTest::addColumn<QString>("cosmetic");
    QTest::addColumn<QString>("staff");
    QTest::addColumn<double>("customer_mult");
    QTest::addColumn<double>("popularity");

    // Each row changes one of the two figures and pins the other at its starting value, 1.0 or 20,
    // so an effect leaking into the wrong figure fails.
    QTest::newRow("parrot") << "mascot_lale" << "" << 1.1 << 20.0;
    QTest::newRow("neon sign") << "sign_neon" << "" << 1.08 << 20.0;
    QTest::newRow("dog") << "mascot_karabas" << "" << 1.0 << 25.0;
    QTest::newRow("golden awning") << "awning_gold" << "" << 1.0 << 26.0;
    QTest::newRow("apprentice") << "" << "emre" << 1.14 << 20.0;
    QTest::newRow("organic expert") << "" << "fatma" << 1.0 << 26.0;
}

void TestEconomy::cosmetic_and_staff_effects()
{
    QFETCH(QString, cosmetic);
    QFETCH(QString, staff);
    QFETCH(double, customer_mult);
    QFETCH(double, popularity);

    GameFixture f;
    GameState& game = f.start();
    // A row names either a cosmetic or a staff member; the blank one is skipped so that no empty
    // id enters the state.
    if (!cosmetic.isEmpty())
        game.owned_cosmetics << cosmetic;
    if (!staff.isEmpty())
        game.get_current_branch().staff.set(staff, 1);
    const PriceMetrics m = game.get_price_metrics();
    QCOMPARE(m.customer_mult, customer_mult);
    QCOMPARE(m.popularity, popularity);
}

void TestEconomy::rival_penalty_cuts_customers_everywhere()
{
    GameFixture f;
    GameState& game = f.start();
    game.find_branch("carsi")->unlocked = true;
    // The penalty belongs to the game rather than to a branch, hence the same 0.85 in the current
    // branch and in another one.
    GameStateTestAccess::rival_penalty(game) = 12;
    QCOMPARE(game.get_price_metrics("mahalle").customer_mult, 0.85);
    QCOMPARE(game.get_price_metrics("carsi").customer_mult, 0.85);
}

void TestEconomy::locked_or_unknown_branch_earns_nothing()
{
    GameFixture f;
    GameState& game = f.start();
    BranchState& carsi = *game.find_branch("carsi");
    // Given upgrades and staff while still locked, so the zeros below come from the lock and not
    // from an empty branch.
    carsi.upgrades.set("kasa3", 50);
    carsi.staff.set("hasan", 4);
    QCOMPARE(game.get_branch_net_rate("carsi"), 0.0);
    QCOMPARE(game.get_branch_salary_rate("carsi"), 0.0);
    QCOMPARE(game.get_branch_net_rate("nowhere"), 0.0);
    QCOMPARE(game.get_branch_salary_rate("nowhere"), 0.0);
    QCOMPARE(game.get_total_net_rate(), 6.54885);
    // An unknown branch's metrics are those of the neighbourhood.
    QCOMPARE(game.get_price_metrics("nowhere").popularity, 20.0);
}

void TestEconomy::titles_data()
{
    QTest::addColumn<double>("lifetime");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");

    QTest::newRow("new game") << 0.0 << "seyyar" << "kose";
    QTest::newRow("just below") << 4999.99 << "seyyar" << "kose";
    // The threshold is inclusive: 4999.99 keeps the old title and 5000 already grants the next.
    QTest::newRow("exactly 5000") << 5000.0 << "kose" << "mahalle";
    QTest::newRow("market king") << 50'000'000.0 << "hal_krali" << "";
    QTest::newRow("beyond") << 9e12 << "hal_krali" << "";
}

void TestEconomy::titles()
{
    QFETCH(double, lifetime);
    QFETCH(QString, current);
    QFETCH(QString, next);
    GameFixture f;
    GameState& game = f.start();
    game.lifetime_earnings = lifetime;
    QCOMPARE(game.get_current_title().id, current);
    const TitleDef* upcoming = game.get_next_title();
    // At the top of the ladder get_next_title returns null, which is turned into an empty string
    // to fit the column.
    QCOMPARE(upcoming ? upcoming->id : QString(), next);
}

void TestEconomy::prices_data()
{
    QTest::addColumn<QString>("upgrade");
    QTest::addColumn<QList<double>>("prices");
    // Index 0 is the first purchase. The list fits 20 × 1.14^level rounded down: level 2 is 25.99,
    // so 25. The register fits 30 × 1.15^level in the same way.
    QTest::newRow("fruit crate") << "meyve" << QList<double>{20, 22, 25, 29, 33, 38};
    QTest::newRow("register 1") << "kasa1" << QList<double>{30, 34, 39, 45, 52, 60};
}

void TestEconomy::prices()
{
    QFETCH(QString, upgrade);
    QFETCH(QList<double>, prices);
    GameConfig config;
    for (int level = 0; level < prices.size(); ++level)
        QCOMPARE(Economy::upgrade_level_price(*config.get_upgrade_def(upgrade), level), prices[level]);
    // Staff prices climb faster, fitting 150 × 1.42^level: 302.46 becomes 302. This list does not
    // depend on the row and is simply checked again for each.
    const QList<double> hasan{150, 213, 302, 429};
    for (int level = 0; level < hasan.size(); ++level)
        QCOMPARE(Economy::staff_level_price(150, level), hasan[level]);
}

void TestEconomy::season_and_weather_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("season");
    QTest::addColumn<double>("r");
    QTest::addColumn<QString>("weather");

    // Seasons last seven days, and day 29 wraps round to spring. The r values probe the weather
    // bands, whose order varies: low rolls are sunny in spring and summer, but rainy in autumn and
    // snowy in winter.
    QTest::newRow("day 1") << 1 << "spring" << 0.0 << "sunny";
    QTest::newRow("day 7 rainy") << 7 << "spring" << 0.55 << "rainy";
    QTest::newRow("day 7 cloudy") << 7 << "spring" << 0.82 << "cloudy";
    QTest::newRow("day 8") << 8 << "summer" << 0.7499 << "sunny";
    // A roll equal to a limit falls in the upper band: 0.7499 is still sunny, 0.75 is cloudy.
    QTest::newRow("day 14 cloudy") << 14 << "summer" << 0.75 << "cloudy";
    QTest::newRow("day 15 rainy") << 15 << "autumn" << 0.39 << "rainy";
    QTest::newRow("day 21 cloudy") << 21 << "autumn" << 0.4 << "cloudy";
    QTest::newRow("day 21 sunny") << 21 << "autumn" << 0.72 << "sunny";
    QTest::newRow("day 22 snowy") << 22 << "winter" << 0.44 << "snowy";
    QTest::newRow("day 28 cloudy") << 28 << "winter" << 0.45 << "cloudy";
    QTest::newRow("day 28 sunny") << 28 << "winter" << 0.8 << "sunny";
    QTest::newRow("day 29") << 29 << "spring" << 0.99 << "cloudy";
}

void TestEconomy::season_and_weather()
{
    QFETCH(int, day);
    QFETCH(QString, season);
    QFETCH(double, r);
    QFETCH(QString, weather);
    QCOMPARE(Economy::season_of_day(day), season);
    // Takes the season from the row, not from season_of_day, so the weather check does not build
    // on the other function's result.
    QCOMPARE(Economy::weather_for(season, r), weather);
}

// Runs without a GUI application. The moc include after it is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEconomy)
#include "tst_economy.moc"
