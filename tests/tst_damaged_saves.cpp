/*
 * Feeds GameState::load_save figures far outside what play can reach, then buys, taps, claims or
 * runs frames on top of them. The tests share one path: a GameFixture starts a game, load_save
 * takes the JSON, an action follows, and the figures are compared with the expected limits. The
 * tests driven by data rows end with loads_back_the_same, which plays the save into a second
 * fixture and so shows whether a figure past its limit was written out.
 */
#include "TestSupport.h"
#include "core/Economy.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QtTest>

#include <cmath>
#include <limits>

// Saves that no game writes but a damaged file or a faulty server can hand over: the game loads
// them, plays on in bounded time, keeps its numbers sound and saves what loads back the same.
class TestDamagedSaves : public QObject {
    Q_OBJECT

private slots:
    void negative_upgrade_level_prices_like_level_zero();
    void hostile_levels_keep_the_rate_finite_data();
    void hostile_levels_keep_the_rate_finite();
    void festival_at_the_limits_data();
    void festival_at_the_limits();
    void counts_saturate_at_the_save_limit_data();
    void counts_saturate_at_the_save_limit();
};

namespace {

// Text that does not parse gives an empty object, so a typo in a literal would load an empty save
// without an error here.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// Two games are compared by this text. QJsonObject keeps its keys sorted, so equal contents give
// equal text whatever the order of insertion.
QByteArray save_text(const GameState& game)
{
    return QJsonDocument(game.serialize_save()).toJson(QJsonDocument::Compact);
}

// The save text loads into a fresh game and is written back unchanged.
bool loads_back_the_same(const GameState& game)
{
    // A figure that is saved beyond its limit would be clamped on this second load and then
    // written differently, so the two texts would not match.
    GameFixture other;
    other.game->load_save(QJsonDocument::fromJson(save_text(game)).object());
    return save_text(*other.game) == save_text(game);
}

} // namespace

void TestDamagedSaves::negative_upgrade_level_prices_like_level_zero()
{
    GameFixture f;
    GameState& game = f.start();
    // The level is minus one billion. Pricing or buying that counted up from there would take a
    // billion steps before it reached the first real level.
    game.load_save(json(R"({"cash":1e9,"branches":{"mahalle":{"unlocked":true,"upgrades":{"meyve":-1000000000}}}})"));
    GameFixture fresh;
    // Sets the level outright, so the comparison does not depend on the level a new game starts
    // with. The cash must match too, since it decides how many levels the quote covers.
    fresh.start().find_branch("mahalle")->upgrades.set("meyve", 0);
    fresh.game->cash = 1e9;

    QElapsedTimer timer;
    timer.start();
    // A count of -1 asks for as many levels as the cash can buy, the case where the work grows
    // with the distance from the loaded level. The limit of a second catches a loop over the
    // negative range.
    const UpgradeQuote most = game.get_upgrade_cost("mahalle", "meyve", -1);
    QVERIFY(timer.elapsed() < 1000);
    const UpgradeQuote expected = fresh.game->get_upgrade_cost("mahalle", "meyve", -1);
    QCOMPARE(most.count, expected.count);
    QCOMPARE(most.cost, expected.cost);

    // One purchase has to lead to level 1, not to one above minus a billion: the negative level
    // must count as 0 when buying as well as when pricing.
    QVERIFY(game.buy_upgrade("mahalle", "meyve", 1));
    QCOMPARE(game.find_branch("mahalle")->upgrades.level("meyve"), 1);
}

void TestDamagedSaves::hostile_levels_keep_the_rate_finite_data()
{
    // "field" and "id" say what is read back, with an empty id for plain fields. "loaded" is a
    // double so that one column fits both whole levels and fractional figures; "earns" tells
    // whether the net rate ends up above zero.
    QTest::addColumn<QByteArray>("branch");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("id");
    QTest::addColumn<double>("loaded");
    QTest::addColumn<bool>("earns");

    QTest::newRow("an upgrade level that doubles past infinity")
        << QByteArray(R"({"upgrades":{"kasa1":25600}})") << "upgrade" << "kasa1" << 200.0 << true;
    // 1e300 does not fit an int, and converting it straight to one is undefined in C++. It has to
    // be limited while still a double, which gives 250 here.
    QTest::newRow("an upgrade level beyond an int") << QByteArray(R"({"upgrades":{"meyve":1e300}})") << "upgrade"
                                                    << "meyve" << 250.0 << true;
    QTest::newRow("a negative upgrade level") << QByteArray(R"({"upgrades":{"kasa1":-7,"meyve":3}})") << "upgrade"
                                              << "kasa1" << 0.0 << true;
    // Fractions are cut off, not rounded: 3.7 loads as 3.
    QTest::newRow("a fractional upgrade level") << QByteArray(R"({"upgrades":{"meyve":3.7}})") << "upgrade"
                                                << "meyve" << 3.0 << true;
    // The string "99" is not read as a number, so kasa1 comes out as 1 rather than 99.
    QTest::newRow("levels that are no numbers") << QByteArray(R"({"upgrades":{"kasa1":"99","meyve":null,"sebze":[1]}})")
                                                << "upgrade" << "kasa1" << 1.0 << true;
    QTest::newRow("negative staff") << QByteArray(R"({"staff":{"hasan":-1e9,"kemal":-1e9}})") << "staff" << "hasan"
                                    << 0.0 << true;
    // Staff this high costs more than the shop takes in, so the rate is not positive and the row
    // expects no earnings. It must still be finite.
    QTest::newRow("staff beyond any price") << QByteArray(R"({"staff":{"hasan":1e12,"fatma":1e12}})") << "staff"
                                            << "fatma" << double(Economy::STAFF_LEVEL_LIMIT) << false;
    QTest::newRow("a price policy off the slider") << QByteArray(R"({"price_policy":1e300})") << "price_policy" << ""
                                                   << 2.0 << true;
    QTest::newRow("morale beyond full") << QByteArray(R"({"morale":1e308})") << "morale" << "" << 100.0 << true;
    QTest::newRow("popularity below none") << QByteArray(R"({"popularity":-1e308})") << "popularity" << "" << 0.0
                                           << true;
}

void TestDamagedSaves::hostile_levels_keep_the_rate_finite()
{
    QFETCH(QByteArray, branch);
    QFETCH(QString, field);
    QFETCH(QString, id);
    QFETCH(double, loaded);
    QFETCH(bool, earns);
    GameFixture f;
    GameState& game = f.start();
    // The row holds the inside of one branch; it is wrapped here as mahalle, and the rest of the
    // save is left out.
    game.load_save(QJsonObject{
        {"branches", QJsonObject{{"mahalle", QJsonDocument::fromJson(branch).object()}}}});
    const BranchState& mahalle = *game.find_branch("mahalle");

    double value = 0;
    if (field == QLatin1String("upgrade"))
        value = mahalle.upgrades.level(id);
    else if (field == QLatin1String("staff"))
        value = mahalle.staff.level(id);
    else if (field == QLatin1String("price_policy"))
        value = mahalle.price_policy;
    else if (field == QLatin1String("morale"))
        value = mahalle.morale;
    else
        value = mahalle.popularity;
    QCOMPARE(value, loaded);

    const double rate = game.get_total_net_rate();
    QVERIFY(std::isfinite(rate));
    // A finite rate is not enough: costs grow with the level, so the next step from the loaded
    // level must be priced finitely for each upgrade and staff member.
    for (const UpgradeDef& row : f.config.UPGRADES())
        QVERIFY(std::isfinite(game.get_upgrade_cost("mahalle", row.id).cost));
    for (const QString& staff_id : f.config.staff_ids())
        QVERIFY(std::isfinite(game.get_staff_upgrade_cost("mahalle", staff_id)));

    // The shop keeps earning (or paying its staff) at that rate.
    const double cash = game.cash;
    // Forty frames of 0.25 s make ten seconds of play, in which a rate that is not finite would
    // spoil the cash.
    for (int i = 0; i < 40; ++i)
        game.process_frame(0.25);
    QVERIFY(std::isfinite(game.cash));
    QCOMPARE(rate > 0, earns);
    if (earns)
        QVERIFY(game.cash > cash);
    QVERIFY(loads_back_the_same(game));
}

void TestDamagedSaves::festival_at_the_limits_data()
{
    // "sale" is what one tap must return and add to the cash; "tier_after" is the reward tier once
    // the tap is done.
    QTest::addColumn<QByteArray>("festival");
    QTest::addColumn<double>("sale");
    QTest::addColumn<int>("tier_after");

    // One tap at level 1 sells the base 50 lira.
    QTest::newRow("reward tier at the int limit") << QByteArray(R"({"reward_tier":2147483647,"progress":1e12})") << 50.0
                                                  << std::numeric_limits<int>::max();
    // The tap sells nothing instead of an infinite amount, so the cash stays as it was and the
    // tier remains 0.
    QTest::newRow("stall level beyond what a double can price") << QByteArray(R"({"level":2147483647})") << 0.0 << 0;
}

void TestDamagedSaves::festival_at_the_limits()
{
    QFETCH(QByteArray, festival);
    QFETCH(double, sale);
    QFETCH(int, tier_after);
    GameFixture f;
    GameState& game = f.start();
    game.load_save(QJsonObject{{"festival_state", QJsonDocument::fromJson(festival).object()}});
    const double cash = game.cash;

    QCOMPARE(game.festival_tap_sell(), sale);
    // The cash must grow by exactly the amount the tap returned. For the stall at the highest
    // level that is 0, so an infinite price cannot slip into the cash.
    QCOMPARE(game.cash, cash + sale);
    QVERIFY(std::isfinite(game.festival_state.value("progress").toDouble()));
    QVERIFY(std::isfinite(game.festival_state.value("total_sales").toDouble()));
    // At 2147483647 one more tier would overflow a signed int, so the tier has to stay where it
    // is.
    QCOMPARE(game.festival_state.value("reward_tier").toInt(), tier_after);
    QVERIFY(loads_back_the_same(game));
}

void TestDamagedSaves::counts_saturate_at_the_save_limit_data()
{
    QTest::addColumn<QByteArray>("save");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected");

    // Narrowed to int to match the type of the counts compared below.
    const int limit = int(GameState::COUNT_LIMIT);
    QTest::newRow("a day past the last") << QByteArray(R"({"day_count":1e12})") << "day" << "day_count" << limit;
    // 1e12 apples are already cut to the limit on loading, so the gift comes on top of a full
    // count and must not push it further.
    QTest::newRow("a gift on top of the most apples")
        << QByteArray(R"({"golden_apples":1e12,"day_count":5})") << "gift" << "golden_apples" << limit;
    // A target of 0 makes the quests claimable at once. Four billion apples in all exceed the
    // 2147483647 an int can hold, so the sum must stop at the limit rather than wrap round.
    QTest::newRow("four quests paying a billion apples each")
        << QByteArray(R"({"golden_apples":15,"daily_quests":[
            {"id":"a","type":"sales","target":0,"reward_apples":1e9},{"id":"b","type":"sales","target":0,"reward_apples":1e9},
            {"id":"c","type":"sales","target":0,"reward_apples":1e9},{"id":"d","type":"sales","target":0,"reward_apples":1e9}]})")
        << "quests" << "golden_apples" << limit;
    // The count has a floor as well: 15 apples minus a billion ends at 0, not below.
    QTest::newRow("a quest that takes apples away")
        << QByteArray(R"({"golden_apples":15,"daily_quests":[{"id":"a","type":"sales","target":0,"reward_apples":-1e9}]})")
        << "quests" << "golden_apples" << 0;
}

void TestDamagedSaves::counts_saturate_at_the_save_limit()
{
    QFETCH(QByteArray, save);
    QFETCH(QString, action);
    QFETCH(QString, field);
    QFETCH(int, expected);
    GameFixture f;
    GameState& game = f.start();
    game.load_save(QJsonDocument::fromJson(save).object());

    if (action == QLatin1String("day")) {
        // Puts the day at its full length, so the single frame that follows rolls it over without
        // playing through a whole day.
        GameStateTestAccess::day_accumulator(game) = GameState::DAY_LENGTH;
        game.process_frame(0.25);
    } else if (action == QLatin1String("gift")) {
        QVERIFY(game.claim_daily_gift().ok);
    } else if (action == QLatin1String("quests")) {
        // Loops over a copy, so the loop and the id passed in stay valid whatever claim_quest does
        // to the game's own list.
        for (const DailyQuest& quest : QList<DailyQuest>(game.daily_quests))
            QVERIFY(game.claim_quest(quest.id));
    }

    // Any field other than day_count is read as golden apples, so a row for a new field needs its
    // own case here.
    const int value = field == QLatin1String("day_count") ? game.day_count : game.golden_apples;
    QCOMPARE(value, expected);
    QVERIFY(loads_back_the_same(game));
}

QTEST_GUILESS_MAIN(TestDamagedSaves)
#include "tst_damaged_saves.moc"
