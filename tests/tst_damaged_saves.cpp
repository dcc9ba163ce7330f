#include "TestSupport.h"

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
    void festival_at_the_limits_data();
    void festival_at_the_limits();
    void counts_saturate_at_the_save_limit_data();
    void counts_saturate_at_the_save_limit();
};

namespace {

QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

QByteArray save_text(const GameState& game)
{
    return QJsonDocument(game.serialize_save()).toJson(QJsonDocument::Compact);
}

// The save text loads into a fresh game and is written back unchanged.
bool loads_back_the_same(const GameState& game)
{
    GameFixture other;
    other.game->load_save(QJsonDocument::fromJson(save_text(game)).object());
    return save_text(*other.game) == save_text(game);
}

} // namespace

void TestDamagedSaves::negative_upgrade_level_prices_like_level_zero()
{
    GameFixture f;
    GameState& game = f.start();
    game.load_save(json(R"({"cash":1e9,"branches":{"mahalle":{"unlocked":true,"upgrades":{"meyve":-1000000000}}}})"));
    GameFixture fresh;
    fresh.start().find_branch("mahalle")->upgrades.set("meyve", 0);
    fresh.game->cash = 1e9;

    QElapsedTimer timer;
    timer.start();
    const UpgradeQuote most = game.get_upgrade_cost("mahalle", "meyve", -1);
    QVERIFY(timer.elapsed() < 1000);
    const UpgradeQuote expected = fresh.game->get_upgrade_cost("mahalle", "meyve", -1);
    QCOMPARE(most.count, expected.count);
    QCOMPARE(most.cost, expected.cost);

    QVERIFY(game.buy_upgrade("mahalle", "meyve", 1));
    QCOMPARE(game.find_branch("mahalle")->upgrades.level("meyve"), 1);
}

void TestDamagedSaves::festival_at_the_limits_data()
{
    QTest::addColumn<QByteArray>("festival");
    QTest::addColumn<double>("sale");
    QTest::addColumn<int>("tier_after");

    // One tap at level 1 sells the base 50 lira.
    QTest::newRow("reward tier at the int limit") << QByteArray(R"({"reward_tier":2147483647,"progress":1e12})") << 50.0
                                                  << std::numeric_limits<int>::max();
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
    QCOMPARE(game.cash, cash + sale);
    QVERIFY(std::isfinite(game.festival_state.value("progress").toDouble()));
    QVERIFY(std::isfinite(game.festival_state.value("total_sales").toDouble()));
    QCOMPARE(game.festival_state.value("reward_tier").toInt(), tier_after);
    QVERIFY(loads_back_the_same(game));
}

void TestDamagedSaves::counts_saturate_at_the_save_limit_data()
{
    QTest::addColumn<QByteArray>("save");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected");

    const int limit = int(GameState::COUNT_LIMIT);
    QTest::newRow("a day past the last") << QByteArray(R"({"day_count":1e12})") << "day" << "day_count" << limit;
    QTest::newRow("a gift on top of the most apples")
        << QByteArray(R"({"golden_apples":1e12,"day_count":5})") << "gift" << "golden_apples" << limit;
    QTest::newRow("four quests paying a billion apples each")
        << QByteArray(R"({"golden_apples":15,"daily_quests":[
            {"id":"a","type":"sales","target":0,"reward_apples":1e9},{"id":"b","type":"sales","target":0,"reward_apples":1e9},
            {"id":"c","type":"sales","target":0,"reward_apples":1e9},{"id":"d","type":"sales","target":0,"reward_apples":1e9}]})")
        << "quests" << "golden_apples" << limit;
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
        GameStateTestAccess::day_accumulator(game) = GameState::DAY_LENGTH;
        game.process_frame(0.25);
    } else if (action == QLatin1String("gift")) {
        QVERIFY(game.claim_daily_gift().ok);
    } else if (action == QLatin1String("quests")) {
        for (const DailyQuest& quest : QList<DailyQuest>(game.daily_quests))
            QVERIFY(game.claim_quest(quest.id));
    }

    const int value = field == QLatin1String("day_count") ? game.day_count : game.golden_apples;
    QCOMPARE(value, expected);
    QVERIFY(loads_back_the_same(game));
}

QTEST_GUILESS_MAIN(TestDamagedSaves)
#include "tst_damaged_saves.moc"
