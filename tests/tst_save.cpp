/*
 * Puts a GameState, built by GameFixture, through saving, loading and offline credit, then checks
 * the JSON, the signals and the files that come out. Most load tests first bring the game to the
 * state of play_a_while, so that a kept value and a reset one look different. The slots ending in
 * _data fill the rows that the slot of the same name fetches. Each fixture brings its own save
 * path and a clock, now, so a test must write the save file and set the clock before start(),
 * which loads the file and credits the time away. The tests near the end call AtomicFile directly,
 * to check the order of writes made behind the game's back and the removal of stray temporary
 * files.
 */
#include "TestSupport.h"

#include "core/AtomicFile.h"
#include "core/Economy.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <semaphore>
#include <thread>

namespace {

// A game in progress whose every saved field differs from a new game, so a field that a save
// drops or a load resets shows up.
void play_a_while(GameState& game)
{
    game.shop_name = QStringLiteral("Bizim Manav");
    game.has_completed_welcome = true;
    game.cash = 999.5;
    game.lifetime_earnings = 5000;
    game.golden_apples = 42;
    game.day_count = 9;
    // find_branch gives a pointer that is used unchecked here, so the ids must be branches of the
    // fixture's config.
    BranchState* carsi = game.find_branch("carsi");
    carsi->unlocked = true;
    // The rows of load_merges count on several values set here: price_policy 1.5, hasan 2, kasa1
    // 5, mascot_lale, progress 120.5 and domates 4 appear there as expected results. Change one
    // here and its row must change too.
    carsi->price_policy = 1.5;
    carsi->morale = 50;
    carsi->popularity = 33;
    carsi->staff.set("hasan", 2);
    game.find_branch("mahalle")->upgrades.set("kasa1", 5);
    game.current_branch_id = QStringLiteral("carsi");
    game.owned_cosmetics << QStringLiteral("mascot_lale");
    game.equipped_cosmetics.insert("mascot", "mascot_lale");
    game.unlocked_mascots << QStringLiteral("lale");
    game.weather = QStringLiteral("rainy");
    game.season = QStringLiteral("summer");
    game.veresiye_ledger = {{"Nuri", 100, 138, 12.5}};
    // Indexes 0 and 3 need a game that already has at least four daily quests, so call this only
    // after start().
    game.daily_quests[0].progress = 7;
    game.daily_quests[3].claimed = true;
    game.daily_gift_claimed_day = 8;
    game.wheel_last_spin_day = 7;
    game.album_claimed_days = {1, 2};
    game.festival_state.insert("level", 2);
    game.festival_state.insert("progress", 120.5);
    game.borsa_inventory["domates"] = 4;
    game.daily_free_tea_left = 1;
    game.daily_visit_bonuses_left = 2;
    // Must not be 0: load_merges checks that a save without a delivery resets this to 0, which
    // would prove nothing if it were 0 already.
    game.credited_delivery_id = 31;
    // Day 9 is the day_count set above. The recorded day also gives load_merges something to lose
    // when it expects a replaced history to have no days.
    game.history.start_day(9);
    game.history.add_takings(9, 120);
    game.history.advance(90, 2.5);
    game.history.add_source("carsi", "produce", 80);
    game.history.add_event_met("tahsildar");
    game.history.add_event_answer("tahsildar", false);
    game.history.add_apples_earned(6);
    game.history.add_apples_spent(2);
}

// Follows a path such as "branches/carsi/staff/hasan" one key at a time. A missing key, or a step
// into something that is not an object, gives an undefined value instead of a failure. Two
// undefined values compare equal, so a row that expects a value to stay must name a path that
// exists.
QJsonValue at_path(const QJsonObject& save, const QString& path)
{
    QJsonValue value = save;
    for (const QString& part : path.split('/'))
        value = value.toObject().value(part);
    return value;
}

// A JSON document has an object or an array at its top, so a bare value such as 10.5 or "foggy" is
// parsed as the only element of an array and taken out again. Text that does not parse gives an
// undefined value.
QJsonValue json_value(const QString& text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + "]").array().at(0);
}

// QVERIFY and QCOMPARE return from the function they stand in, so a failure here is recorded but
// the calling test runs on. The file is closed on return, so the bytes are in place for whoever
// reads next.
void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that is missing or cannot be opened reads as empty, just like an empty one. Tests that
// must tell the two apart also check the list of files or QFile::exists.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The wildcard also catches what lies beside the save: copies such as save.json.corrupt or
// save.json.v99, and temporary files. The list comes sorted by name, so save.json itself is first.
QStringList save_files_in(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("save.json*")}, QDir::Files | QDir::Hidden);
}

} // namespace

// The save file and offline earnings.
class TestSave : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these private slots in the order they are declared. A slot with the suffix
    // _data is no test of its own: it is called to make the rows for the slot whose name it
    // extends, so the two names must match exactly.
    void every_key_is_written();
    void round_trip_reproduces_every_field();
    void load_merges_data();
    void load_merges();
    void empty_save_changes_nothing();
    void server_save_over_a_running_game();
    void loading_never_announces_a_title();
    void offline_earnings_data();
    void offline_earnings();
    void apply_offline_earnings_data();
    void apply_offline_earnings();
    void offline_notification_comes_before_the_refresh();
    void leftovers_of_cut_short_writes_go_data();
    void leftovers_of_cut_short_writes_go();
    void bad_save_file_data();
    void bad_save_file();
    void save_replaces_the_file_atomically();
    void later_saves_keep_what_this_version_does_not_know_data();
    void later_saves_keep_what_this_version_does_not_know();
    void later_save_is_copied_aside_once_data();
    void later_save_is_copied_aside_once();
    void failed_write_is_silent_data();
    void failed_write_is_silent();
    void writes_behind_land_in_order_data();
    void writes_behind_land_in_order();
};

// Pins the exact set of keys at each level. A field added to the save fails here until it is
// listed, which is the moment to add it to play_a_while and the round trip as well.
void TestSave::every_key_is_written()
{
    GameFixture f;
    GameState& game = f.start();
    // The ledger needs an entry, or there would be no object at index 0 whose keys could be
    // checked below.
    game.veresiye_ledger = {{"Nuri", 100, 138, 40}};
    const QJsonObject save = game.serialize_save();

    QStringList expected{"version", "shop_name", "has_completed_welcome", "cash", "lifetime_earnings",
                         "golden_apples", "day_count", "current_branch_id", "branches", "owned_cosmetics",
                         "equipped_cosmetics", "unlocked_mascots", "weather", "season", "veresiye_ledger",
                         "daily_quests", "daily_gift_claimed_day", "wheel_last_spin_day", "album_claimed_days",
                         "festival_state", "borsa_inventory", "daily_free_tea_left", "daily_visit_bonuses_left",
                         "last_saved_unix", "credited_delivery_id", "history"};
    // QJsonObject::keys() comes back sorted, while the list above is in an order that is easier to
    // read.
    expected.sort();
    QCOMPARE(save.keys(), expected);
    QCOMPARE(save.value("version").toInt(), 1);
    QCOMPARE(save.value("last_saved_unix").toInteger(), f.now);

    const QJsonObject branches = save.value("branches").toObject();
    QCOMPARE(branches.keys(), (QStringList{"carsi", "istasyon", "mahalle", "sahil"}));
    const QJsonObject mahalle = branches.value("mahalle").toObject();
    QCOMPARE(mahalle.keys(),
             (QStringList{"id", "morale", "popularity", "price_policy", "staff", "unlocked", "upgrades"}));
    QCOMPARE(mahalle.value("id").toString(), QStringLiteral("mahalle"));
    // The sizes equal those of the config lists in a new game, so an entry is written for each
    // item, bought or not.
    QCOMPARE(mahalle.value("upgrades").toObject().size(), f.config.UPGRADES().size());
    QCOMPARE(mahalle.value("staff").toObject().size(), f.config.STAFF_ROSTER().size());
    QCOMPARE(save.value("borsa_inventory").toObject().size(), f.config.COMMODITIES().size());

    QCOMPARE(save.value("veresiye_ledger").toArray().at(0).toObject().keys(),
             (QStringList{"amount", "name", "repay_amount", "time_left"}));
    QCOMPARE(save.value("daily_quests").toArray().at(0).toObject().keys(),
             (QStringList{"claimed", "id", "progress", "reward_apples", "reward_cash", "target", "type"}));
}

void TestSave::round_trip_reproduces_every_field()
{
    GameFixture source;
    GameState& from = source.start();
    play_a_while(from);
    // Four more entries on top of those from play_a_while, the first two in a branch it leaves
    // alone. The comparisons of whole maps below fail if the load drops an id.
    from.find_branch("sahil")->upgrades.set("eski_tezgah", 3);
    from.find_branch("sahil")->staff.set("stajyer", 2);
    from.festival_state.insert("season_badge", "gold");
    from.borsa_inventory.insert("ayva", 6);
    const QJsonObject save = source.game->serialize_save();

    GameFixture target;
    GameState& to = target.start();
    to.load_save(save);

    QCOMPARE(to.shop_name, from.shop_name);
    QCOMPARE(to.has_completed_welcome, true);
    QCOMPARE(to.cash, from.cash);
    QCOMPARE(to.lifetime_earnings, from.lifetime_earnings);
    QCOMPARE(to.golden_apples, from.golden_apples);
    QCOMPARE(to.day_count, from.day_count);
    QCOMPARE(to.current_branch_id, from.current_branch_id);
    QVERIFY(to.branches == from.branches);
    QCOMPARE(to.find_branch("sahil")->upgrades.level("eski_tezgah"), 3);
    QCOMPARE(to.find_branch("sahil")->staff.level("stajyer"), 2);
    QCOMPARE(to.owned_cosmetics, from.owned_cosmetics);
    QCOMPARE(to.equipped_cosmetics, from.equipped_cosmetics);
    QCOMPARE(to.unlocked_mascots, from.unlocked_mascots);
    QCOMPARE(to.weather, from.weather);
    QCOMPARE(to.season, from.season);
    QVERIFY(to.veresiye_ledger == from.veresiye_ledger);
    QVERIFY(to.daily_quests == from.daily_quests);
    QCOMPARE(to.daily_gift_claimed_day, from.daily_gift_claimed_day);
    QCOMPARE(to.wheel_last_spin_day, from.wheel_last_spin_day);
    QCOMPARE(to.album_claimed_days, from.album_claimed_days);
    QCOMPARE(to.festival_state, from.festival_state);
    QCOMPARE(to.borsa_inventory, from.borsa_inventory);
    QCOMPARE(to.daily_free_tea_left, from.daily_free_tea_left);
    QCOMPARE(to.daily_visit_bonuses_left, from.daily_visit_bonuses_left);
    QCOMPARE(to.credited_delivery_id, from.credited_delivery_id);
    QVERIFY(to.history == from.history);
    // The load takes over the time in the save. It does not stamp the game with the moment of
    // loading.
    QCOMPARE(to.last_saved_unix(), source.now);
    // Covers whatever the comparisons above do not name. The save also holds the time of writing,
    // so this needs the clocks of both fixtures to show the same time.
    QCOMPARE(to.serialize_save(), save);

    // The same round trip through the file.
    from.save_local();
    GameFixture reader;
    // The copy has to be there before reader.start(), which loads it. QFile::copy never
    // overwrites, so it would fail if the reader had already saved. With equal clocks no time has
    // passed, so no offline money disturbs the comparison.
    QVERIFY(QFile::copy(source.game->save_path(), reader.game->save_path()));
    reader.start();
    QCOMPARE(reader.game->serialize_save(), save);
}

void TestSave::load_merges_data()
{
    QTest::addColumn<QByteArray>("save");
    QTest::addColumn<QString>("path");
    // JSON text of the value after the load; "" when the running game's value must stay.
    QTest::addColumn<QString>("expected");

    // Here golden_apples stays at 42: a key the save does not have leaves its field alone, with
    // the exceptions in the branch and delivery rows below.
    QTest::newRow("missing key keeps its field") << QByteArray(R"({"cash": 10})") << "golden_apples" << "";
    QTest::newRow("cash taken") << QByteArray(R"({"cash": 10.5})") << "cash" << "10.5";
    // A number out of range is pulled to the nearest limit, not refused: cash goes from 999.5 to
    // 0, it does not stay.
    QTest::newRow("negative cash") << QByteArray(R"({"cash": -5})") << "cash" << "0";
    QTest::newRow("negative lifetime") << QByteArray(R"({"lifetime_earnings": -1})") << "lifetime_earnings" << "0";
    QTest::newRow("negative apples") << QByteArray(R"({"golden_apples": -3})") << "golden_apples" << "0";
    QTest::newRow("fraction dropped") << QByteArray(R"({"golden_apples": 7.9})") << "golden_apples" << "7";
    // 1e300 fits no integer type, and converting such a double is undefined in C++, so the limit
    // has to be applied before the conversion. The result is the upper limit of 1000000000.
    QTest::newRow("huge apples") << QByteArray(R"({"golden_apples": 1e300})") << "golden_apples" << "1000000000";
    // Days start at 1, so the lower limit here is 1 where the other counters have 0.
    QTest::newRow("day zero") << QByteArray(R"({"day_count": 0})") << "day_count" << "1";
    QTest::newRow("day hugely negative") << QByteArray(R"({"day_count": -1e300})") << "day_count" << "1";
    QTest::newRow("negative tea") << QByteArray(R"({"daily_free_tea_left": -2})") << "daily_free_tea_left" << "0";
    QTest::newRow("gift day fraction") << QByteArray(R"({"daily_gift_claimed_day": 12.99})")
                                       << "daily_gift_claimed_day" << "12";

    // A value of the wrong type counts as missing, and text is not parsed as a number, so cash
    // stays 999.5. The same goes for null and for a number where text belongs.
    QTest::newRow("cash as text") << QByteArray(R"({"cash": "abc"})") << "cash" << "";
    QTest::newRow("cash NaN-like") << QByteArray(R"({"cash": "NaN"})") << "cash" << "";
    QTest::newRow("apples null") << QByteArray(R"({"golden_apples": null})") << "golden_apples" << "";
    QTest::newRow("name as number") << QByteArray(R"({"shop_name": 5})") << "shop_name" << "";
    QTest::newRow("welcome as text") << QByteArray(R"({"has_completed_welcome": "no"})")
                                     << "has_completed_welcome" << "";
    // Weather takes whatever text the save has, unlike current_branch_id below, where an id that
    // is not a branch leaves "carsi" in place.
    QTest::newRow("weather not validated") << QByteArray(R"({"weather": "foggy"})") << "weather" << "\"foggy\"";

    QTest::newRow("known branch id") << QByteArray(R"({"current_branch_id": "sahil"})") << "current_branch_id"
                                     << "\"sahil\"";
    QTest::newRow("unknown branch id") << QByteArray(R"({"current_branch_id": "uzay"})") << "current_branch_id"
                                       << "";

    QTest::newRow("branches not an object") << QByteArray(R"({"branches": [1]})") << "branches" << "";
    QTest::newRow("branch not an object") << QByteArray(R"({"branches": {"carsi": 5}})") << "branches" << "";
    // A branch the game does not know is written back just as it came, with none of the defaults
    // that a known branch gets.
    QTest::newRow("unknown branch carried") << QByteArray(R"({"branches": {"uzay": {"unlocked": true}}})")
                                            << "branches/uzay" << R"({"unlocked": true})";
    // An object for a known branch, even an empty one, treats its missing keys unevenly: unlocked
    // keeps its value, but price_policy, morale and popularity fall back to 1, 85 and 20 instead
    // of keeping 1.5, 50 and 33.
    QTest::newRow("branch unlocked kept") << QByteArray(R"({"branches": {"carsi": {}}})") << "branches/carsi/unlocked"
                                          << "true";
    QTest::newRow("branch policy default") << QByteArray(R"({"branches": {"carsi": {}}})")
                                           << "branches/carsi/price_policy" << "1";
    QTest::newRow("branch morale default") << QByteArray(R"({"branches": {"carsi": {}}})")
                                           << "branches/carsi/morale" << "85";
    QTest::newRow("branch popularity default") << QByteArray(R"({"branches": {"carsi": {}}})")
                                               << "branches/carsi/popularity" << "20";
    QTest::newRow("branch morale beyond full") << QByteArray(R"({"branches": {"carsi": {"morale": 250}}})")
                                               << "branches/carsi/morale" << "100";
    // A key that is there with the wrong type differs from a missing one: "x" keeps the running
    // 1.5, where the empty branch object above gave 1.
    QTest::newRow("branch policy as text") << QByteArray(R"({"branches": {"carsi": {"price_policy": "x"}}})")
                                           << "branches/carsi/price_policy" << "1.5";
    // Upgrades and staff are merged by id: a level that is named is set, with its fraction cut off
    // (7.8 gives 7), an unknown id is stored, and ids the save does not name keep their level.
    QTest::newRow("upgrade level set") << QByteArray(R"({"branches": {"mahalle": {"upgrades": {"meyve": 7.8}}}})")
                                       << "branches/mahalle/upgrades/meyve" << "7";
    QTest::newRow("upgrade not named kept") << QByteArray(R"({"branches": {"mahalle": {"upgrades": {"meyve": 7}}}})")
                                            << "branches/mahalle/upgrades/kasa1" << "5";
    QTest::newRow("unknown upgrade stored") << QByteArray(R"({"branches": {"mahalle": {"upgrades": {"eski": 3}}}})")
                                            << "branches/mahalle/upgrades/eski" << "3";
    QTest::newRow("staff merged") << QByteArray(R"({"branches": {"carsi": {"staff": {"ayse": 1}}}})")
                                  << "branches/carsi/staff/hasan" << "2";

    QTest::newRow("cosmetics not an array") << QByteArray(R"({"owned_cosmetics": "mascot_lale"})")
                                            << "owned_cosmetics" << "";
    // Lists are replaced, not merged, so mascot_lale is gone. The 3 is no text and is skipped
    // without spoiling the rest of the list.
    QTest::newRow("cosmetics replaced") << QByteArray(R"({"owned_cosmetics": ["sign_neon", 3]})")
                                        << "owned_cosmetics" << R"(["sign_neon"])";
    // Objects are merged, so the mascot from play_a_while stays, and awning and outfit are what
    // the started game had equipped. The order of keys in the expected text does not matter.
    QTest::newRow("equipped merged") << QByteArray(R"({"equipped_cosmetics": {"sign": "sign_neon"}})")
                                     << "equipped_cosmetics"
                                     << R"({"awning": "awning_classic", "mascot": "mascot_lale",
                                           "outfit": "outfit_green", "sign": "sign_neon"})";
    // An empty list is a valid value here and clears the mascots. Daily quests differ: there an
    // empty list is ignored.
    QTest::newRow("mascots replaced") << QByteArray(R"({"unlocked_mascots": []})") << "unlocked_mascots" << "[]";

    QTest::newRow("ledger not an array") << QByteArray(R"({"veresiye_ledger": {}})") << "veresiye_ledger" << "";
    // An entry without some of its fields is kept and filled up with defaults, while "x", which is
    // no object, is dropped.
    QTest::newRow("ledger defaults") << QByteArray(R"({"veresiye_ledger": [{"amount": 100}, "x"]})")
                                     << "veresiye_ledger"
                                     << R"([{"name": "Müşteri", "amount": 100, "repay_amount": 0, "time_left": 30}])";
    // The quests change only if the list has at least one object in it, so neither an empty list
    // nor one of plain values can leave the player without quests.
    QTest::newRow("empty quests kept") << QByteArray(R"({"daily_quests": []})") << "daily_quests" << "";
    QTest::newRow("quests without objects kept") << QByteArray(R"({"daily_quests": [1, "q"]})") << "daily_quests"
                                                 << "";
    // The target is the text "9", not a number, so it becomes 0 like the fields that are missing.
    // One usable entry is enough to replace the whole list, and the 5 is skipped.
    QTest::newRow("quests replaced") << QByteArray(R"({"daily_quests": [{"id": "q_x", "target": "9"}, 5]})")
                                     << "daily_quests"
                                     << R"([{"id": "q_x", "type": "", "target": 0, "progress": 0,
                                            "reward_apples": 0, "reward_cash": 0, "claimed": false}])";

    // The order of the save is kept, 1.9 is cut to 1 and the text is skipped, which leaves [3, 1].
    QTest::newRow("album replaced") << QByteArray(R"({"album_claimed_days": [3, 1.9, "x"]})") << "album_claimed_days"
                                    << "[3, 1]";
    QTest::newRow("album not an array") << QByteArray(R"({"album_claimed_days": 3})") << "album_claimed_days" << "";
    // The level comes from the save and progress from play_a_while, the two zeros are those of the
    // started game, and badge is added though the game has no such key.
    QTest::newRow("festival merged") << QByteArray(R"({"festival_state": {"level": 3, "badge": "x"}})")
                                     << "festival_state"
                                     << R"({"level": 3, "progress": 120.5, "total_sales": 0, "reward_tier": 0,
                                           "badge": "x"})";
    QTest::newRow("goods clamped") << QByteArray(R"({"borsa_inventory": {"muz": -4}})") << "borsa_inventory/muz"
                                   << "0";
    QTest::newRow("goods merged") << QByteArray(R"({"borsa_inventory": {"muz": 2.5}})") << "borsa_inventory/domates"
                                  << "4";

    // The delivery credited belongs with the money of its own save, so a save without one resets it.
    QTest::newRow("delivery taken") << QByteArray(R"({"credited_delivery_id": 44})") << "credited_delivery_id"
                                    << "44";
    QTest::newRow("save without a delivery") << QByteArray(R"({"cash": 10})") << "credited_delivery_id" << "0";
    // Text counts as no delivery at all, so the result is 0, neither 44 nor the 31 of the running
    // game.
    QTest::newRow("delivery as text") << QByteArray(R"({"credited_delivery_id": "44"})") << "credited_delivery_id"
                                      << "0";
    QTest::newRow("negative delivery") << QByteArray(R"({"credited_delivery_id": -3})") << "credited_delivery_id"
                                       << "0";

    // The shop's history comes whole from a save that has one; an older save's leaves it as it was.
    QTest::newRow("save without a history") << QByteArray(R"({"cash": 10})") << "history" << "";
    // The save's history names no days, so the running game's day 9 has to go. Had the two been
    // merged, it would still be there.
    QTest::newRow("history replaced") << QByteArray(R"({"history": {"apples_earned": 3}})") << "history/days"
                                      << "[]";
    QTest::newRow("history not an object") << QByteArray(R"({"history": [1]})") << "history" << "";
}

// Loads a small save over a played game and looks at one path in what the game would save before
// and after. The check thus goes through serialize_save and sees the value as a later load would.
void TestSave::load_merges()
{
    QFETCH(QByteArray, save);
    QFETCH(QString, path);
    QFETCH(QString, expected);

    GameFixture f;
    GameState& game = f.start();
    play_a_while(game);
    const QJsonValue before = at_path(game.serialize_save(), path);
    // Watches only from here on, so signals from start() are not counted.
    QSignalSpy changed(&game, &GameState::state_changed);

    const QJsonDocument document = QJsonDocument::fromJson(save);
    // A slip in a row's JSON would give an empty object, which load_save ignores, and rows that
    // expect no change would then pass for the wrong reason.
    QVERIFY(document.isObject());
    game.load_save(document.object());

    // One signal for each load, even when the value was refused.
    QCOMPARE(changed.count(), 1);
    const QJsonValue after = at_path(game.serialize_save(), path);
    // An empty text means "as before". A row that expects an empty JSON string has to write the
    // two quotes.
    if (expected.isEmpty())
        QCOMPARE(after, before);
    else
        QCOMPARE(after, json_value(expected));
}

// An object without keys is not taken for a save at all. That matters for the fields which a save
// resets by leaving them out: the credited delivery stays 31 and the save time stays 123, where a
// save with only cash in it would set both to 0.
void TestSave::empty_save_changes_nothing()
{
    GameFixture f;
    GameState& game = f.start();
    play_a_while(game);
    GameStateTestAccess::last_saved_unix(game) = 123;
    const QJsonObject before = game.serialize_save();
    QSignalSpy changed(&game, &GameState::state_changed);

    game.load_save({});

    QCOMPARE(changed.count(), 0);
    QCOMPARE(game.serialize_save(), before);
    QCOMPARE(game.last_saved_unix(), qint64(123));
}

void TestSave::server_save_over_a_running_game()
{
    GameFixture f;
    GameState& game = f.start();
    play_a_while(game);
    // 25 seconds of play, so that the load meets a game whose shops have been running and not just
    // fields set by hand.
    for (int i = 0; i < 100; ++i)
        game.process_frame(0.25);
    // Set after the frames, so nothing they do can replace it. A load that kept this time, or
    // credited the 50 seconds, would show in the last two checks.
    GameStateTestAccess::last_saved_unix(game) = f.now - 50;
    QJsonObject before = game.serialize_save();

    game.load_save({{"cash", 77}, {"golden_apples", 3}});

    // Only the named fields change, and the delivery credited, which goes with the money; a server
    // save credits no offline time of its own.
    QJsonObject after = game.serialize_save();
    // take() removes the key as it returns the value, so what is left in after can be compared as
    // a whole with before, once the same three keys are out of it.
    QCOMPARE(after.take("cash").toDouble(), 77.0);
    QCOMPARE(after.take("golden_apples").toInt(), 3);
    QCOMPARE(after.take("credited_delivery_id").toInteger(), 0);
    before.remove("cash");
    before.remove("golden_apples");
    before.remove("credited_delivery_id");
    // The save time is still among the keys compared. It matches although the load changed the
    // game's own last_saved_unix, because serialize_save writes the clock's time and not that
    // field.
    QCOMPARE(after, before);
    QCOMPARE(game.last_saved_unix(), qint64(0));
    QCOMPARE(game.pending_offline_amount, 0.0);
}

void TestSave::loading_never_announces_a_title()
{
    GameFixture f;
    GameState& game = f.start();
    QSignalSpy titles(&game, &GameState::title_upgraded);
    QSignalSpy toasts(&game, &GameState::toast_requested);

    // Enough earnings to move the game to a higher title in one step, which in play would be
    // announced.
    game.load_save({{"lifetime_earnings", 10'000'000.0}});
    // The frame gives an announcement that waits for the next update its chance to appear.
    game.process_frame(0.25);

    QCOMPARE(titles.count(), 0);
    QCOMPARE(toasts.count(), 0);
    // Makes sure the title really moved; without this, silence would prove nothing.
    QVERIFY(game.get_current_title().id != QLatin1String("seyyar"));
}

void TestSave::offline_earnings_data()
{
    QTest::addColumn<qint64>("away");
    QTest::addColumn<bool>("stamped");
    QTest::addColumn<bool>("salaries_above_income");
    QTest::addColumn<double>("expected");

    // The new-game shop on a sunny day earns 6.54885 lira per second; offline pays 65 % of it.
    QTest::newRow("119 s") << qint64(119) << true << false << 0.0;
    // 6.54885 * 0.65 = 4.2567525 lira per second, times 120 is 510.81, rounded to 511. For the
    // hour below, 15324.31 gives 15324.
    QTest::newRow("120 s") << qint64(120) << true << false << 511.0;
    QTest::newRow("one hour") << qint64(3600) << true << false << 15324.0;
    // The expected sum is that of 43200 seconds, or twelve hours: 4.2567525 * 43200 = 183891.71,
    // rounded to 183892. Time beyond that earns nothing.
    QTest::newRow("three days capped") << qint64(3 * 86400) << true << false << 183892.0;
    QTest::newRow("no save time") << qint64(3600) << false << false << 0.0;
    // A save from the future gives a negative time away, which must not take money from the
    // player.
    QTest::newRow("clock went backwards") << qint64(-3600) << true << false << 0.0;
    // The shop loses money at these salaries. Time away then brings nothing, but costs nothing
    // either.
    QTest::newRow("salaries eat the income") << qint64(3600) << true << true << 0.0;
}

void TestSave::offline_earnings()
{
    QFETCH(qint64, away);
    QFETCH(bool, stamped);
    QFETCH(bool, salaries_above_income);
    QFETCH(double, expected);

    // This first game only supplies a valid new-game save and the time it was written; the second
    // one is the game that was away.
    GameFixture before;
    before.start();
    if (salaries_above_income)
        before.game->get_current_branch().staff.set("fatma", 1);
    QJsonObject save = before.game->serialize_save();
    if (!stamped)
        save.remove("last_saved_unix");

    GameFixture f;
    // File, clock and spy must all be ready before start(), since the load, the credit and its
    // signal happen inside it. A spy set up afterwards would miss the signal.
    write_file(f.game->save_path(), QJsonDocument(save).toJson());
    f.now = before.now + away;
    QSignalSpy ready(f.game.get(), &GameState::offline_earnings_ready);
    GameState& game = f.start();

    QCOMPARE(game.lifetime_earnings, expected);
    // 250 is the cash of a new game.
    QCOMPARE(game.cash, 250 + expected);
    QCOMPARE(game.pending_offline_amount, expected);
    QCOMPARE(ready.count(), expected > 0 ? 1 : 0);
    if (expected > 0) {
        // The signal and the pending field report the time that was paid, not the time away: for
        // three days they say OFFLINE_CAP_SECONDS.
        const qint64 seconds = std::min(away, Economy::OFFLINE_CAP_SECONDS);
        QCOMPARE(game.pending_offline_seconds, seconds);
        QCOMPARE(ready.at(0).at(0).value<qint64>(), seconds);
        QCOMPARE(ready.at(0).at(1).toDouble(), expected);
        // The credit is saved at once, stamped with the new time.
        const QJsonObject saved = QJsonDocument::fromJson(read_file(game.save_path())).object();
        QCOMPARE(saved.value("cash").toDouble(), 250 + expected);
        QCOMPARE(saved.value("last_saved_unix").toInteger(), f.now);
    }
}

void TestSave::apply_offline_earnings_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("credited");

    // This method has a lower limit of its own, 60 seconds, apart from the 120 that the load asks
    // for.
    QTest::newRow("59 s") << qint64(59) << 10.0 << false;
    QTest::newRow("nothing earned") << qint64(60) << 0.0 << false;
    QTest::newRow("negative amount") << qint64(600) << -10.0 << false;
    // NaN compares false with everything, so a plain check for amount <= 0 lets it through, and
    // infinity is above 0. Either one in cash would spoil each later sum, so both need a check of
    // their own.
    QTest::newRow("not a number") << qint64(600) << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("infinite") << qint64(600) << std::numeric_limits<double>::infinity() << false;
    QTest::newRow("60 s, 10 lira") << qint64(60) << 10.0 << true;
}

void TestSave::apply_offline_earnings()
{
    QFETCH(qint64, seconds);
    QFETCH(double, amount);
    QFETCH(bool, credited);

    GameFixture f;
    GameState& game = f.start();
    // Values that no row uses, so a refused credit can be seen to leave them alone and an accepted
    // one to replace them.
    game.pending_offline_seconds = 500;
    game.pending_offline_amount = 40;
    QSignalSpy ready(&game, &GameState::offline_earnings_ready);
    QSignalSpy changed(&game, &GameState::state_changed);

    game.apply_offline_earnings(seconds, amount);

    QCOMPARE(ready.count(), credited ? 1 : 0);
    QCOMPARE(changed.count(), credited ? 1 : 0);
    // Starting a game writes no file, so the file is there only if the credit saved it.
    QCOMPARE(QFile::exists(game.save_path()), credited);
    // A new credit replaces what was waiting for the dialog; the money is on hand at once.
    QCOMPARE(game.pending_offline_seconds, credited ? seconds : qint64(500));
    // The new amount takes the place of the old: 10, not 50. The 40 that was waiting is not added
    // to cash either, which ends at 260.
    QCOMPARE(game.pending_offline_amount, credited ? amount : 40.0);
    QCOMPARE(game.cash, credited ? 250 + amount : 250.0);
    QCOMPARE(game.lifetime_earnings, credited ? amount : 0.0);
}

void TestSave::offline_notification_comes_before_the_refresh()
{
    GameFixture f;
    GameState& game = f.start();
    QStringList order;
    // Both signals come from this thread and are handled on the spot, so the list has them in the
    // order they were emitted. A listener that refreshes on state_changed can count on the
    // notification having come first.
    connect(&game, &GameState::offline_earnings_ready, this, [&] { order << "offline_earnings_ready"; });
    connect(&game, &GameState::state_changed, this, [&] { order << "state_changed"; });

    game.apply_offline_earnings(60, 10);

    QCOMPARE(order, (QStringList{"offline_earnings_ready", "state_changed"}));
}

void TestSave::bad_save_file_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("missing") << false << QByteArray();
    QTest::newRow("empty") << true << QByteArray();
    // Cut off after readable values. The load must take all or nothing, so the 9000 may not reach
    // cash.
    QTest::newRow("truncated") << true << QByteArray(R"({"cash": 9000, "golden_apples": 1)");
    QTest::newRow("array") << true << QByteArray(R"([{"cash": 9000}])");
    QTest::newRow("number") << true << QByteArray("42");
    // A hundred thousand open brackets: the parser has to give up with an error and not run out of
    // stack.
    QTest::newRow("deep nesting") << true << QByteArray(R"({"festival_state": )") + QByteArray(100000, '[');
    // 1e999 is too large for a double. The file counts as damaged as a whole, unlike 1e300 in
    // load_merges, which is read and then limited.
    QTest::newRow("number out of range") << true << QByteArray(R"({"cash": 1e999, "golden_apples": 1e999})");
    QTest::newRow("NaN literal") << true << QByteArray(R"({"cash": NaN})");
    // The length is given because the first byte is zero, which would end the text there and
    // repeat the row "empty".
    QTest::newRow("binary") << true << QByteArray("\x00\xff\xfe{\"cash\"", 9);
}

void TestSave::bad_save_file()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, bytes);

    // An untouched game to compare with: after a bad file the player gets exactly a new game, with
    // nothing taken from the file.
    GameFixture fresh;
    const QJsonObject new_game = fresh.start().serialize_save();

    GameFixture f;
    const QString corrupt = f.game->save_path() + ".corrupt";
    // An older copy shows both rules: a new damaged file replaces it, while a save that is merely
    // missing leaves it alone.
    write_file(corrupt, "an older copy");
    if (exists)
        write_file(f.game->save_path(), bytes);
    GameState& game = f.start();

    QCOMPARE(game.serialize_save(), new_game);
    QCOMPARE(game.pending_offline_amount, 0.0);
    // A bad file is kept aside before the next save replaces it.
    QCOMPARE(read_file(corrupt), exists ? bytes : QByteArray("an older copy"));

    // A single frame as long as the interval sets off the autosave. It must write a good file and
    // leave the copy of the bad one as it is.
    game.process_frame(GameState::AUTOSAVE_INTERVAL);
    QVERIFY(QJsonDocument::fromJson(read_file(game.save_path())).isObject());
    QCOMPARE(read_file(corrupt), exists ? bytes : QByteArray("an older copy"));
}

void TestSave::save_replaces_the_file_atomically()
{
    GameFixture f;
    write_file(f.game->save_path(), R"({"cash": 400})");
    GameState& game = f.start();
    QCOMPARE(game.cash, 400.0);

    game.cash = 1234.25;
    game.save_local();

    const QByteArray bytes = read_file(game.save_path());
    // The save is written in compact form, on one line.
    QVERIFY(!bytes.contains('\n'));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    QVERIFY(document.isObject());
    QCOMPARE(document.object(), game.serialize_save());
    // Nothing else may remain: no temporary file from the write, and no copy set aside, since the
    // file loaded at the start was good.
    QCOMPARE(save_files_in(f.dir.path()), QStringList{"save.json"});
}

void TestSave::later_saves_keep_what_this_version_does_not_know_data()
{
    QTest::addColumn<QByteArray>("save");
    QTest::addColumn<QByteArray>("known"); // the same save without what this version does not know
    QTest::addColumn<QStringList>("kept"); // paths into the save that come back as they were

    QTest::newRow("later version with keys of its own")
        << QByteArray(R"({"version":99,"cash":500,"pets":{"cat":"Tekir","age":3},"stars":[1,"two",null],"vip":true})")
        << QByteArray(R"({"cash":500})") << QStringList{"pets", "stars", "vip"};
    // Even a branch whose value is no object, the 7, is carried along.
    QTest::newRow("a branch of its own")
        << QByteArray(R"({"version":99,"branches":{"uzay":{"unlocked":true,"staff":{"robot":3}},"ay":7}})")
        << QByteArray("{}") << QStringList{"branches/uzay", "branches/ay"};
    // Unknown keys must survive beside known ones in the same branch, which the game otherwise
    // writes from its own fields.
    QTest::newRow("keys of its own in a known branch")
        << QByteArray(R"({"branches":{"carsi":{"unlocked":true,"awning":"striped","pos":{"x":1.5}}}})")
        << QByteArray(R"({"branches":{"carsi":{"unlocked":true}}})")
        << QStringList{"branches/carsi/awning", "branches/carsi/pos", "branches/carsi/unlocked"};
}

// Through the file, as the game starts and saves; then the written save into a fresh game and out
// again, as it goes to the server and comes back. The economy runs on the known fields alone.
void TestSave::later_saves_keep_what_this_version_does_not_know()
{
    QFETCH(QByteArray, save);
    QFETCH(QByteArray, known);
    QFETCH(QStringList, kept);
    const QJsonObject original = QJsonDocument::fromJson(save).object();
    GameFixture f;
    write_file(f.game->save_path(), save);
    GameState& game = f.start();
    GameFixture plain;
    write_file(plain.game->save_path(), known);
    plain.start();
    // The unknown branch is unlocked and has staff, yet it may neither count as a branch nor
    // change the income.
    QCOMPARE(game.get_total_branch_count(), plain.game->get_total_branch_count());
    QCOMPARE(game.get_total_net_rate(), plain.game->get_total_net_rate());
    QCOMPARE(game.cash, plain.game->cash);

    game.save_local();
    const QJsonObject written = QJsonDocument::fromJson(read_file(game.save_path())).object();
    // The file gets this game's version in place of 99, though it still carries the later
    // version's keys.
    QCOMPARE(written.value("version").toInt(), GameState::SAVE_VERSION);
    GameFixture other;
    // Loaded straight into a game that was never started, so the kept keys can come only from the
    // save passed in.
    other.game->load_save(written);
    const QJsonObject again = other.game->serialize_save();
    for (const QString& path : kept) {
        QCOMPARE(at_path(written, path), at_path(original, path));
        QCOMPARE(at_path(again, path), at_path(original, path));
    }
    QCOMPARE(again, written);
}

void TestSave::later_save_is_copied_aside_once_data()
{
    QTest::addColumn<QByteArray>("save");
    QTest::addColumn<QByteArray>("copy_before"); // empty: no copy yet
    QTest::addColumn<QString>("copy_name");
    QTest::addColumn<QByteArray>("copy_after");  // empty: none

    const QByteArray later = R"({"version": 99, "cash": 500, "pets": {"cat": "Tekir"}})";
    QTest::newRow("first start") << later << QByteArray() << "save.json.v99" << later;
    // The first copy wins. By a second start the save may already have been rewritten by this
    // version, so a new copy could replace the better one.
    QTest::newRow("copy kept by an earlier start") << later << QByteArray("the first copy") << "save.json.v99"
                                                   << QByteArray("the first copy");
    // In the rows without a copy, copy_name is where one would land if the version were misread:
    // v1 for the current version, v0 for none, v99 for a number given as text.
    QTest::newRow("this version") << QByteArray(R"({"version": 1, "cash": 500})") << QByteArray() << "save.json.v1"
                                  << QByteArray();
    QTest::newRow("no version") << QByteArray(R"({"cash": 500})") << QByteArray() << "save.json.v0" << QByteArray();
    QTest::newRow("version not a number") << QByteArray(R"({"version": "99", "cash": 500})") << QByteArray()
                                          << "save.json.v99" << QByteArray();
}

void TestSave::later_save_is_copied_aside_once()
{
    QFETCH(QByteArray, save);
    QFETCH(QByteArray, copy_before);
    QFETCH(QString, copy_name);
    QFETCH(QByteArray, copy_after);
    GameFixture f;
    write_file(f.game->save_path(), save);
    if (!copy_before.isEmpty())
        write_file(f.path(copy_name), copy_before);

    GameState& game = f.start();
    // The later save is loaded as well as copied. None of the rows has a save time, so no offline
    // money is added to the 500.
    QCOMPARE(game.cash, 500.0);
    game.save_local();
    // From here on the original is overwritten, so the copy is the only place where it is left
    // untouched.
    QCOMPARE(QJsonDocument::fromJson(read_file(game.save_path())).object().value("version").toInt(), 1);
    QCOMPARE(read_file(f.path(copy_name)), copy_after);
    QStringList expected{"save.json"};
    if (!copy_after.isEmpty())
        expected << copy_name;
    QCOMPARE(save_files_in(f.dir.path()), expected);
}

void TestSave::failed_write_is_silent_data()
{
    QTest::addColumn<bool>("read_only");
    QTest::addColumn<bool>("behind"); // the saves go to a writer thread

    QTest::newRow("data dir is a file") << false << false;
    QTest::newRow("read-only dir") << true << false;
    QTest::newRow("data dir is a file, on the writer") << false << true;
    QTest::newRow("read-only dir, on the writer") << true << true;
}

void TestSave::failed_write_is_silent()
{
    QFETCH(bool, read_only);
    QFETCH(bool, behind);

    GameFixture f;
    QString data_dir = f.path("data");
    if (read_only) {
        QVERIFY(QDir().mkpath(data_dir));
        // Without the right to write, the directory can be listed and entered but no file can be
        // created in it.
        QVERIFY(QFile::setPermissions(data_dir, QFile::ReadOwner | QFile::ExeOwner));
        // Some users, such as root, may write regardless of permissions. The save would then
        // succeed and the test would fail for no reason of the game's, so it is skipped.
        QFile probe(QDir(data_dir).filePath("probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            QSKIP("permissions are not enforced for this user");
        }
    } else {
        // With a plain file where the directory should be, neither the directory nor a save below
        // it can be made.
        write_file(data_dir, "not a directory");
    }

    // The writer is not handed to the game: while one exists, saves go through it. It has to be
    // there before the first save below.
    auto writer = behind ? std::make_unique<AtomicFile::Writer>() : nullptr;
    // Built by hand because the fixture's own game saves elsewhere. The clock refers to f, which
    // is declared earlier and so outlives this game.
    GameState game(f.config, f.i18n.get(), nullptr, data_dir, [&f] { return f.now; }, f.random);
    QSignalSpy toasts(&game, &GameState::toast_requested);
    game.initialize();
    // Three ways to a save, each of which fails here: asked for directly, after an offline credit,
    // and by the autosave.
    game.save_local();
    game.apply_offline_earnings(600, 50);
    game.process_frame(GameState::AUTOSAVE_INTERVAL);
    // Gone, the writer has tried every pending save.
    writer.reset();

    QCOMPARE(toasts.count(), 0);
    // 250 at the start and 50 credited make 300, and the frame adds income, so the game has played
    // on despite the failed saves.
    QVERIFY(game.cash > 300);
    QVERIFY(!QFile::exists(game.save_path()));
    if (read_only)
        QVERIFY(QFile::setPermissions(data_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestSave::writes_behind_land_in_order_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<QByteArray>("found");
    QTest::newRow("read back") << "read" << QByteArray("third");
    QTest::newRow("loaded when a game starts") << "load" << QByteArray("third");
    // A direct write comes last, so no older save still pending may land on top of it.
    QTest::newRow("written at once afterwards") << "write" << QByteArray("at once");
    QTest::newRow("writer gone") << "destroy" << QByteArray("third");
}

// The writer's thread is held at its first write until a moment after the test looks, so a look
// that does not wait for the pending writes sees the old file.
void TestSave::writes_behind_land_in_order()
{
    QFETCH(QString, then);
    QFETCH(QByteArray, found);
    GameFixture f;
    const QString path = f.game->save_path();
    // Done before there is a writer, so the old file is in place and is not counted in writes.
    QVERIFY(AtomicFile::write(path, R"({"shop_name":"old"})"));

    // Starts with no permits, so the writer blocks in the callback. The later release of 8 is more
    // than three writes can use, so it is never held again.
    std::counting_semaphore<8> gate(0);
    std::atomic<int> writes = 0;
    // The callback runs on the writer's thread, hence the atomic counter. Gate and counter are
    // declared before the writer so that they are still there while it finishes.
    auto writer = std::make_unique<AtomicFile::Writer>([&] {
        gate.acquire();
        ++writes;
    });
    for (const char* name : {"first", "second", "third"})
        AtomicFile::write_behind(path, QByteArray(R"({"shop_name":")") + name + "\"}");
    // Joined however the test ends, so the writer can always finish.
    std::jthread opener([&] {
        // Long enough for the main thread to reach its look at the file while the writer is still
        // held.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.release(8);
    });
    auto shop_name_in = [](const QByteArray& save) {
        return QJsonDocument::fromJson(save).object().value("shop_name").toString();
    };

    QString shop_name;
    if (then == QLatin1String("read")) {
        // The read has to wait for the pending writes. If it returned at once it would find "old".
        shop_name = shop_name_in(AtomicFile::read(path).value_or(QByteArray()));
    } else if (then == QLatin1String("load")) {
        shop_name = f.start().shop_name;
    } else if (then == QLatin1String("write")) {
        QVERIFY(AtomicFile::write(path, R"({"shop_name":"at once"})"));
        // Ending the writer lets it finish whatever it still had, and only then is the file read:
        // "at once" must have survived.
        writer.reset();
    } else {
        writer.reset();
    }
    opener.join();
    // For reading and loading, this ends the writer so the count below is final. In the other two
    // cases it is already gone and nothing happens.
    writer.reset();
    // Only the first two cases have a name by now; the others look at the file once all writing is
    // over.
    if (shop_name.isEmpty())
        shop_name = shop_name_in(read_file(path));
    QCOMPARE(shop_name.toUtf8(), found);
    // The second write was still waiting when the third came, so it never reached the disk.
    QVERIFY(writes <= 2);
}

// Supplies a main without a graphical application, so the tests run where there is no display. It
// needs only the class declaration, so definitions may still follow.
QTEST_GUILESS_MAIN(TestSave)
void TestSave::leftovers_of_cut_short_writes_go_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    // The name must be that of the save, a dot and exactly six letters or digits. Only then is the
    // file deleted, since a looser match could take a copy the player needs.
    QTest::newRow("a temporary file of the save") << "save.json.aB3xY9" << true;
    QTest::newRow("five characters") << "save.json.aB3xY" << false;
    QTest::newRow("seven characters") << "save.json.aB3xY9z" << false;
    // "corrupt" has seven letters, so it is the exact length that protects this copy.
    QTest::newRow("the kept copy of a damaged save") << "save.json.corrupt" << false;
    QTest::newRow("not a letter or digit") << "save.json.aB3-Y9" << false;
    QTest::newRow("another file's") << "auth.json.aB3xY9" << false;
    // In a regular expression a bare dot matches any character, so the one before the six letters
    // has to be matched literally.
    QTest::newRow("the same letters without the dot") << "save.jsonxaB3xY9" << false;
}

void TestSave::leftovers_of_cut_short_writes_go()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("save.json"));
    QFile stray(QDir(dir.path()).filePath(name));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    // Closed first, because on Windows an open file cannot be deleted.
    stray.close();
    AtomicFile::remove_leftovers(path);
    QCOMPARE(!QFile::exists(stray.fileName()), removed);
}

#include "tst_save.moc"
