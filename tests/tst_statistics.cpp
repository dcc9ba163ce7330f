/*
 * Tests the shop's history on its own, as a running game fills it, through saving and loading, and
 * as the statistics chart and dialog show it. Values pass from the game's events and frames into
 * ShopHistory, from there into the save's "history" object, and on opening into the dialog's
 * labels. GameFixture gives a bare game, ServicesFixture adds the services and a save folder, and
 * ModalHostFixture adds a host for the dialog. The text scale in Fonts is shared by the whole
 * process, so tests that raise it set it back to 1.0 at their end.
 */
#include "ModalTestSupport.h"
#include "TestSupport.h"
#include "core/Economy.h"
#include "core/GameState.h"
#include "core/Preferences.h"
#include "core/ShopHistory.h"
#include "ui/MainUI.h"
#include "ui/kit/BarChart.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Sparkline.h"
#include "ui/screens/HudPanel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <numeric>

namespace {

// The start value must be a double: with an int 0 the running sum would be cut to whole numbers at
// each step. An empty map gives 0.
double sum_of(const QMap<QString, double>& sums) { return std::accumulate(sums.cbegin(), sums.cend(), 0.0); }

// Walks a path such as "days/0/day": inside an array a part is an index, otherwise a key. A
// missing step gives an undefined value, which no expected JSON equals, so a wrong path fails the
// comparison.
QJsonValue at_path(const QJsonObject& object, const QString& path)
{
    QJsonValue value = object;
    for (const QString& part : path.split('/'))
        value = value.isArray() ? value.toArray().at(part.toInt()) : value.toObject().value(part);
    return value;
}

// QJsonDocument wants an array or an object at the top, so a bare number like 9971 is wrapped in
// brackets and taken out again.
QJsonValue json_value(const QString& text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + "]").array().at(0);
}

// A list of `count` JSON values made by `make` from the index.
template <typename F> QByteArray json_list(int count, F make)
{
    // `make` returns JSON text that is joined as it stands, so it has to supply its own quotes for
    // strings.
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << make(i);
    return "[" + items.join(',').toUtf8() + "]";
}

// A greedy player: the cheapest upgrade it can pay for in the current branch each few seconds,
// the first answer to every event, the next branch once affordable.
void play_days(GameState& game, int days)
{
    // Four ticks make a second of game time. A fraction of a tick at the end is dropped.
    const int ticks = int(days * GameState::DAY_LENGTH / 0.25);
    for (int tick = 0; tick < ticks; ++tick) {
        game.process_frame(0.25);
        // An open event is answered within the tick. Tick numbers that divide by three choose the
        // second answer and the others the first, so a long run can record both kinds.
        if (game.active_event)
            game.resolve_active_event(tick % 3 == 0 ? QStringLiteral("secondary") : QStringLiteral("primary"));
        // Shopping happens every eighth tick, two seconds of game time. Frames and events are
        // handled before this line on every tick.
        if (tick % 8 != 0)
            continue;
        // Branches come before upgrades and so have first claim on the cash. A successful unlock
        // lowers it, and the next row is tested against what remains.
        for (const BranchDef& row : game.config().BRANCHES()) {
            const BranchState* branch = game.find_branch(row.id);
            if (branch && !branch->unlocked && game.cash >= row.unlock_cost)
                game.unlock_branch(row.id);
        }
        QString cheapest;
        // Starts above any price, so the first affordable upgrade is taken. The strict comparison
        // below keeps the earlier of two equal prices, which makes the choice repeatable.
        double price = HUGE_VAL;
        for (const UpgradeDef& row : game.config().UPGRADES()) {
            const UpgradeQuote quote = game.get_upgrade_cost(game.current_branch_id, row.id);
            if (quote.affordable && quote.cost < price) {
                price = quote.cost;
                cheapest = row.id;
            }
        }
        if (!cheapest.isEmpty())
            game.buy_upgrade(game.current_branch_id, cheapest);
    }
}

} // namespace

// Keeps no members: each test builds its own fixtures, so the history of one cannot reach another.
class TestStatistics : public QObject {
    Q_OBJECT

private slots:
    void days_keep_the_newest_data();
    void days_keep_the_newest();
    void rate_samples_keep_the_newest_data();
    void rate_samples_keep_the_newest();
    void income_by_source_adds_up_to_the_earnings_data();
    void income_by_source_adds_up_to_the_earnings();
    void events_are_counted_by_answer_data();
    void events_are_counted_by_answer();
    void apples_earned_and_spent_data();
    void apples_earned_and_spent();
    void older_save_starts_an_empty_history();
    void hostile_history_loads_bounded_data();
    void hostile_history_loads_bounded();
    void round_trip_keeps_the_history();
    void bar_chart_bars_stay_inside_data();
    void bar_chart_bars_stay_inside();
    void dialog_opens_from_the_title_and_the_settings();
    void title_pill_keeps_the_header_row_data();
    void title_pill_keeps_the_header_row();
    void dialog_shows_the_numbers();
    void dialog_fits_every_look_data();
    void dialog_fits_every_look();
};

// ---- History bounds ----------------------------------------------------------------------------

void TestStatistics::days_keep_the_newest_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("first_day");
    QTest::addColumn<int>("kept");

    QTest::newRow("one day") << 1 << 1 << 1;
    QTest::newRow("thirty days") << 30 << 1 << 30;
    // With room for 30 days, day 31 pushes out day 1 and the list starts at 2.
    QTest::newRow("the 31st drops the oldest") << 31 << 2 << 30;
    // 100 - 30 + 1 = 71 is the oldest day kept.
    QTest::newRow("a hundred days") << 100 << 71 << 30;
}

void TestStatistics::days_keep_the_newest()
{
    QFETCH(int, days);
    QFETCH(int, first_day);
    QFETCH(int, kept);

    ShopHistory history;
    // The first day is the best, so it stays the best after it left the chart.
    for (int day = 1; day <= days; ++day) {
        history.start_day(day);
        // Later days take 12, 13 and so on up to 110, all different and below 1000. The last
        // amount thus identifies its day, and day 1 stays unbeaten.
        history.add_takings(day, day == 1 ? 1000.0 : 10.0 + day);
    }
    QCOMPARE(history.days().size(), kept);
    QCOMPARE(history.days().first().day, first_day);
    QCOMPARE(history.days().last().day, days);
    QCOMPARE(history.days().last().amount, days == 1 ? 1000.0 : 10.0 + days);
    // Day 1 has left the list in the longer rows, so the best day has to be stored apart from it.
    QCOMPARE(history.best_day(), (ShopHistory::DayTakings{1, 1000.0}));
    // Counts every day started, also those that no longer fit in the list.
    QCOMPARE(history.days_played(), days);
}

void TestStatistics::rate_samples_keep_the_newest_data()
{
    QTest::addColumn<double>("frame");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("kept");
    QTest::addColumn<double>("first");

    // The rate of frame i is i, so the first sample kept tells which were dropped.
    QTest::newRow("under a minute") << 0.25 << 239 << 0 << 0.0;
    // 240 × 0.25 is exactly 60 seconds, so the sample falls on the last frame, number 239. One
    // frame fewer gives 59.75 seconds and no sample.
    QTest::newRow("one minute") << 0.25 << 240 << 1 << 239.0;
    QTest::newRow("a full ring") << 60.0 << 180 << 180 << 0.0;
    QTest::newRow("one past the ring") << 60.0 << 181 << 180 << 1.0;
    // 1000 samples less the 180 kept leaves 820 as the oldest.
    QTest::newRow("many past the ring") << 60.0 << 1000 << 180 << 820.0;
    // An hour in a single frame holds sixty minutes but yields one sample, because one rate is all
    // that is known about it.
    QTest::newRow("a stalled frame samples once") << 3600.0 << 1 << 1 << 0.0;
}

void TestStatistics::rate_samples_keep_the_newest()
{
    QFETCH(double, frame);
    QFETCH(int, frames);
    QFETCH(int, kept);
    QFETCH(double, first);

    ShopHistory history;
    for (int i = 0; i < frames; ++i)
        history.advance(frame, double(i));
    QCOMPARE(history.rate_samples().size(), kept);
    // first() and last() must not be called on an empty list, which the row under a minute has.
    if (kept > 0) {
        QCOMPARE(history.rate_samples().first(), first);
        QCOMPARE(history.rate_samples().last(), double(frames - 1));
    }
    // Play time counts the whole of a long frame even though it is sampled once. Steps of 0.25 and
    // 60 add up without rounding, so the values compare exactly.
    QCOMPARE(history.play_seconds(), frame * frames);
}

// ---- Recording in the game ---------------------------------------------------------------------

void TestStatistics::income_by_source_adds_up_to_the_earnings_data()
{
    QTest::addColumn<QStringList>("open_branches");
    QTest::addColumn<int>("produce_level");
    QTest::addColumn<bool>("gift");

    QTest::newRow("the first stall") << QStringList{} << 20 << false;
    QTest::newRow("two branches") << QStringList{"carsi"} << 20 << false;
    // Staff are paid but no produce is sold, so this branch costs money and must not show up as a
    // source of income.
    QTest::newRow("a branch of salaries only") << QStringList{"carsi"} << 0 << false;
    QTest::newRow("a reward besides the sales") << QStringList{} << 20 << true;
}

void TestStatistics::income_by_source_adds_up_to_the_earnings()
{
    QFETCH(QStringList, open_branches);
    QFETCH(int, produce_level);
    QFETCH(bool, gift);

    GameFixture f;
    GameState& game = f.start();
    // Puts the next random event far beyond the 100 seconds played, since an event could change
    // cash apart from sales.
    GameStateTestAccess::event_cooldown(game) = 1e9;
    // The levels are set directly, so no purchase is needed and no price matters.
    game.find_branch("mahalle")->upgrades.set("sogutucu", 10);
    game.find_branch("mahalle")->upgrades.set("kasa2", 4);
    for (const QString& id : open_branches) {
        BranchState* branch = game.find_branch(id);
        branch->unlocked = true;
        branch->upgrades.set("sebze", produce_level);
        branch->staff.set("hasan", 2);
    }
    // Earnings the game starts with are not in the history, so the sums are compared with the
    // growth alone.
    const double start = game.lifetime_earnings;
    // 400 × 0.25 = 100 seconds, long enough to reach a second day, which the last check requires.
    for (int i = 0; i < 400; ++i)
        game.process_frame(0.25);
    double reward = 0;
    if (gift)
        reward = game.claim_daily_gift().cash;

    const ShopHistory& history = game.history;
    const double earned = game.lifetime_earnings - start;
    // Also needed by the comparisons below, as qFuzzyCompare works relative to its values and is
    // of no use around zero.
    QVERIFY(earned > 0);
    // The sums add many small amounts in different orders, so they may differ in the last digits.
    QVERIFY(qFuzzyCompare(sum_of(history.by_kind()), earned));
    // A gift belongs to no branch, so it is added by hand to make the branches match the earnings.
    QVERIFY(qFuzzyCompare(sum_of(history.by_branch()) + reward, earned));
    // Without a gift the expected value is 0, which a missing key gives as well.
    QCOMPARE(history.by_kind().value(ShopHistory::other_kind()), reward);
    for (const QString& kind : ShopHistory::income_kinds())
        QVERIFY2(history.by_kind().value(kind) > 0, qPrintable(kind));
    QVERIFY(history.by_branch().value("mahalle") > 0);
    // A branch whose salaries outrun its takings made none of the money.
    QCOMPARE(history.by_branch().value("carsi") > 0, !open_branches.isEmpty() && produce_level > 0);
    // Every lira is in the column of its day.
    double by_day = 0;
    // Adds up the kept days. The short run stays well within the limit, so no day has been dropped
    // from the sum.
    for (const ShopHistory::DayTakings& day : history.days())
        by_day += day.amount;
    QVERIFY(qFuzzyCompare(by_day, earned));
    QVERIFY(history.days().size() >= 2);
}

void TestStatistics::events_are_counted_by_answer_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("cash");
    QTest::addColumn<bool>("primary");

    QTest::newRow("tax paid") << "tahsildar" << "primary" << 1000.0 << true;
    QTest::newRow("tax bargained") << "tahsildar" << "secondary" << 1000.0 << false;
    QTest::newRow("credit given") << "veresiye" << "primary" << 1000.0 << true;
    QTest::newRow("cash only") << "veresiye" << "secondary" << 1000.0 << false;
    QTest::newRow("rival countered") << "rival" << "primary" << 1000.0 << true;
    QTest::newRow("rival ignored") << "rival" << "secondary" << 1000.0 << false;
    // Ten lira do not cover the cost of 100, so choosing the first answer is recorded as the
    // second.
    QTest::newRow("a counter not paid for is ignoring") << "rival" << "primary" << 10.0 << false;
}

void TestStatistics::events_are_counted_by_answer()
{
    QFETCH(QString, type);
    QFETCH(QString, action);
    QFETCH(double, cash);
    QFETCH(bool, primary);

    GameFixture f;
    GameState& game = f.start();
    // The draws pick each type in turn until the wanted one comes.
    for (int i = 0; i < 50 && !(game.active_event && game.active_event->type == type); ++i) {
        // Drops the unwanted event without answering it. It stays counted as met, which is why the
        // checks compare with a count taken beforehand.
        game.active_event.reset();
        GameStateTestAccess::spawn_random_event(game);
    }
    QVERIFY(game.active_event);
    QCOMPARE(game.active_event->type, type);
    // Meeting an event counts when it appears, before any answer.
    QVERIFY(game.history.events(type).met >= 1);
    // A copy, not a reference, so it keeps the old numbers after the answer.
    const ShopHistory::EventAnswers before = game.history.events(type);
    // A fixed cost makes the rows' cash of 1000 and 10 fall clearly on either side of it.
    game.active_event->cost = 100;
    game.cash = cash;
    game.resolve_active_event(action);

    const ShopHistory::EventAnswers after = game.history.events(type);
    // Answering adds to one of the two answers and leaves the number met alone.
    QCOMPARE(after.met, before.met);
    QCOMPARE(after.primary, before.primary + (primary ? 1 : 0));
    QCOMPARE(after.secondary, before.secondary + (primary ? 0 : 1));
}

void TestStatistics::apples_earned_and_spent_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("earned");
    QTest::addColumn<int>("spent");

    QTest::newRow("album day") << "album" << 2 << 0;
    QTest::newRow("rush pack") << "rush" << 0 << 10;
    QTest::newRow("apple tea") << "tea" << 0 << 5;
    QTest::newRow("refused pack") << "rush_poor" << 0 << 0;
    QTest::newRow("upgrade milestone") << "milestone" << 3 << 0;
}

void TestStatistics::apples_earned_and_spent()
{
    QFETCH(QString, operation);
    QFETCH(int, earned);
    QFETCH(int, spent);

    GameFixture f;
    GameState& game = f.start();
    // Set directly, so these twenty are not recorded as earned: the rows expect just what the
    // operation itself adds.
    game.golden_apples = 20;
    game.cash = 1e9;
    if (operation == "album") {
        QVERIFY(game.claim_album_day(1));
        // The album's amount is read from the balance and not from the row, so the test holds the
        // history to what was really paid out. The check that it is above zero keeps 0 = 0 from
        // passing.
        earned = game.golden_apples - 20;
    } else if (operation == "rush") {
        QVERIFY(game.buy_apple_boost("rush"));
    } else if (operation == "tea") {
        QVERIFY(game.treat_staff_morale("mahalle", true));
    } else if (operation == "rush_poor") {
        // Three apples do not pay for a pack that costs ten. A refused purchase must leave both
        // totals at zero.
        game.golden_apples = 3;
        QVERIFY(!game.buy_apple_boost("rush"));
    } else if (operation == "milestone") {
        // The purchase takes the level from 24 to 25, the milestone that pays three apples.
        game.find_branch("mahalle")->upgrades.set("meyve", 24);
        QVERIFY(game.buy_upgrade("mahalle", "meyve"));
    }
    QVERIFY(earned > 0 || operation != "album");
    QCOMPARE(game.history.apples_earned(), earned);
    QCOMPARE(game.history.apples_spent(), spent);
}

// ---- The save ----------------------------------------------------------------------------------

void TestStatistics::older_save_starts_an_empty_history()
{
    GameFixture old_game;
    QJsonObject save = old_game.start().serialize_save();
    // Taking the key out of a present save gives one written before there was a history, with
    // everything else intact.
    save.remove("history");

    ServicesFixture reader;
    QFile file(reader.dir.filePath("save.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(save).toJson());
    file.close();
    // The file has to be in the folder before the services start and the game initializes, or
    // there would be nothing for it to load.
    reader.start(ServicesSetup{});
    reader.game().initialize();
    QVERIFY(reader.game().history.is_empty());
    // The next save writes the history again, even while it is empty.
    QVERIFY(reader.game().serialize_save().value("history").isObject());
}

// Each row holds the "history" object to load, a path into what is saved afterwards, and the value
// expected there as JSON text.
void TestStatistics::hostile_history_loads_bounded_data()
{
    QTest::addColumn<QByteArray>("history");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // Day i + 1 carries amount i, so the newest, day 10000, has 9999 and is also the best.
    const QByteArray many_days =
        json_list(10000, [](int i) { return QStringLiteral(R"({"day": %1, "amount": %2})").arg(i + 1).arg(i); });
    const QByteArray many_samples = json_list(10000, [](int i) { return QString::number(i); });

    // 10000 - 30 + 1 = 9971. A loader that kept the first thirty would give 1.
    QTest::newRow("10 000 days keep the newest 30") << (R"({"days": )" + many_days + "}") << "days/0/day" << "9971";
    QTest::newRow("10 000 days: the last") << (R"({"days": )" + many_days + "}") << "days/29/amount" << "9999";
    // The save names no best day, so it is worked out from the days that were kept.
    QTest::newRow("10 000 days: best of those kept") << (R"({"days": )" + many_days + "}") << "best_day/day"
                                                     << "10000";
    // Days are sorted on loading, which the chart and the dropping of the oldest both depend on.
    QTest::newRow("days in order") << QByteArray(R"({"days": [{"day": 5, "amount": 1}, {"day": 2, "amount": 3}]})")
                                   << "days/0/day" << "2";
    QTest::newRow("a day twice keeps the later") << QByteArray(R"({"days": [{"day": 5, "amount": 1},
                                                                            {"day": 5, "amount": 3}]})")
                                                 << "days" << R"([{"day": 5, "amount": 3}])";
    // Days start at 1, and an entry that is not an object, like the 7, goes as well.
    QTest::newRow("day zero dropped") << QByteArray(R"({"days": [{"day": 0, "amount": 1}, 7]})") << "days" << "[]";
    QTest::newRow("negative amount") << QByteArray(R"({"days": [{"day": 3, "amount": -50}]})") << "days/0/amount"
                                     << "0";
    QTest::newRow("NaN as text") << QByteArray(R"({"days": [{"day": 3, "amount": "NaN"}]})") << "days/0/amount"
                                 << "0";
    // The number is capped at 1000000000, as 1e300 does not fit an integer and converting it
    // unchecked would be undefined.
    QTest::newRow("huge day") << QByteArray(R"({"days": [{"day": 1e300, "amount": 1}]})") << "days/0/day"
                              << "1000000000";
    // A best day with no valid day number becomes the empty record, and its amount goes with it.
    QTest::newRow("best day without a day") << QByteArray(R"({"best_day": {"day": -4, "amount": 9}})")
                                            << "best_day" << R"({"day": 0, "amount": 0})";
    // 10000 - 180 = 9820 is the oldest sample left.
    QTest::newRow("10 000 samples keep the newest 180") << (R"({"rate_samples": )" + many_samples + "}")
                                                        << "rate_samples/0" << "9820";
    // Text becomes 0 and keeps its place in the line, while a negative rate is a real value and
    // stays.
    QTest::newRow("a sample as text") << QByteArray(R"({"rate_samples": ["Infinity", -2.5]})") << "rate_samples"
                                      << "[0, -2.5]";
    // The clock is held at 60 seconds, the length of one sampling step.
    QTest::newRow("sample clock beyond a minute") << QByteArray(R"({"sample_clock": 1e300})") << "sample_clock"
                                                  << "60";
    QTest::newRow("unknown branch dropped") << QByteArray(R"({"by_branch": {"uzay": 5, "carsi": 2}})") << "by_branch"
                                            << R"({"carsi": 2})";
    // Both entries go: one is negative, the other a number written as text.
    QTest::newRow("negative kind dropped") << QByteArray(R"({"by_kind": {"register": -5, "produce": "9"}})")
                                           << "by_kind" << "{}";
    QTest::newRow("unknown event dropped") << QByteArray(R"({"events": {"ufo": {"met": 3}}})") << "events" << "{}";
    // The event is kept for its valid count. The negative answer becomes 0 and the missing one is
    // filled in as 0.
    QTest::newRow("negative answers") << QByteArray(R"({"events": {"rival": {"met": 2, "primary": -9}}})")
                                      << "events/rival" << R"({"met": 2, "primary": 0, "secondary": 0})";
    QTest::newRow("huge apples") << QByteArray(R"({"apples_earned": 1e300})") << "apples_earned" << "1000000000";
    QTest::newRow("apples as text") << QByteArray(R"({"apples_spent": "7"})") << "apples_spent" << "0";
    QTest::newRow("negative play time") << QByteArray(R"({"play_seconds": -30})") << "play_seconds" << "0";
    QTest::newRow("fraction of a day played") << QByteArray(R"({"days_played": 4.8})") << "days_played" << "4";
}

void TestStatistics::hostile_history_loads_bounded()
{
    QFETCH(QByteArray, history);
    QFETCH(QString, path);
    QFETCH(QString, expected);

    const QJsonDocument document = QJsonDocument::fromJson(history);
    // Makes sure the row itself is valid JSON. A typing mistake would otherwise load as an empty
    // history and test nothing.
    QVERIFY(document.isObject());
    GameFixture f;
    GameState& game = f.start();
    // The save holds nothing but the history, so loading also has to cope with the other keys
    // being absent.
    game.load_save({{"history", document.object()}});

    QCOMPARE(game.history.days().size() <= ShopHistory::DAY_LIMIT, true);
    QCOMPARE(game.history.rate_samples().size() <= ShopHistory::SAMPLE_LIMIT, true);
    // Reading through the saved form lets one test reach any field by its path, and checks that
    // the bounded value is what gets written.
    const QJsonObject saved = game.serialize_save().value("history").toObject();
    QCOMPARE(at_path(saved, path), json_value(expected));
    // What loaded saves back as it loaded.
    GameFixture again;
    // Loading the repaired history once more must change nothing, or it would drift a little with
    // each start of the game.
    again.start().load_save({{"history", saved}});
    QVERIFY(again.game->history == game.history);
}

void TestStatistics::round_trip_keeps_the_history()
{
    GameFixture source;
    GameState& from = source.start();
    // Three days of real play fill the history with uneven values and fractions, which hand-picked
    // numbers would not.
    play_days(from, 3);
    QVERIFY(!from.history.is_empty());
    // Guards against a vacuous pass, since two empty histories would compare equal.
    QVERIFY(from.history.days().size() >= 3);
    from.save_local();

    ServicesFixture reader;
    // QFile::copy does not overwrite, so this also needs the reader's folder to have no save yet.
    QVERIFY(QFile::copy(from.save_path(), reader.dir.filePath("save.json")));
    reader.start(ServicesSetup{});
    reader.game().initialize();
    QVERIFY(reader.game().history == from.history);
}

// ---- The chart -----------------------------------------------------------------------------

void TestStatistics::bar_chart_bars_stay_inside_data()
{
    // `tallest` is the index of the value whose bar must fill the chart, or -1 when no bar may be
    // drawn.
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("tallest");

    QTest::newRow("plain") << QList<double>{1, 2, 4} << 2;
    // Close to the largest double. Multiplying 1.7e308 by the height of 100 before dividing would
    // overflow to infinity.
    QTest::newRow("enormous") << QList<double>{1e308, 1.7e308, 3} << 1;
    QTest::newRow("nothing finite") << QList<double>{qQNaN(), qInf(), -4} << -1;
    // Forty values for thirty columns still give forty rectangles, and those that get drawn must
    // not run over the edge.
    QTest::newRow("more than the columns") << QList<double>(40, 1.0) << 0;
}

void TestStatistics::bar_chart_bars_stay_inside()
{
    QFETCH(QList<double>, values);
    QFETCH(int, tallest);

    const QSizeF size(300, 100);
    const QList<QRectF> rects = bar_chart_rects(values, 30, size);
    // One rectangle for each value, empty or not, so an index means the same in both lists.
    QCOMPARE(rects.size(), values.size());
    const QRectF inside(QPointF(0, 0), size);
    // A value with nothing to draw has an empty rectangle. It is let through first because
    // contains() is false for one of no size.
    for (const QRectF& rect : rects)
        QVERIFY(rect.isEmpty() || inside.contains(rect));
    if (tallest < 0) {
        for (const QRectF& rect : rects)
            QVERIFY(rect.isEmpty());
        return;
    }
    for (const QRectF& rect : rects)
        QVERIFY(rect.height() <= rects[tallest].height());
    // The largest value has to use more than 90 of the 100 units of height, so bars that are all
    // tiny do not pass.
    QVERIFY(rects[tallest].height() > size.height() * 0.9);
}

// ---- The dialog --------------------------------------------------------------------------------

void TestStatistics::dialog_opens_from_the_title_and_the_settings()
{
    ServicesFixture f(ServicesSetup{.lang = "tr"});
    f.game().initialize();
    f.game().has_completed_welcome = true;
    MainUI shell(UiServices::of(f.services.get()), QString());
    // A fixed size, shown and with its events processed, gives the widgets real positions. The hit
    // test below depends on them.
    shell.resize(540, 960);
    shell.show();
    QCoreApplication::processEvents();

    UiButton* pill = shell.hud()->full().title_pill;
    QVERIFY(pill);
    // The finger lands on the pill itself, not on a label over it that would keep the press.
    const QPoint at = pill->mapTo(&shell, pill->rect().center());
    // childAt returns the deepest widget at the point, or null. That may be a child of the pill,
    // which is fine, or something lying over it, which is the failure looked for.
    QWidget* target = shell.childAt(at);
    QVERIFY2(target == pill || pill->isAncestorOf(target), target ? target->metaObject()->className() : "none");
    // The click goes to the widget that was hit, at the same point in its own coordinates. Sent
    // straight to the pill, it would arrive even with something in the way.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&shell, at));
    QCOMPARE(shell.modals()->active_id(), ModalId::Statistics);
    // Closes the dialog so that the second way in starts without it and cannot pass on the first
    // one's result.
    shell.modals()->close_modal();

    shell.open_modal(ModalId::Settings);
    UiButton* button = shell.modals()->findChild<UiButton*>("settings_statistics");
    QVERIFY(button);
    QCOMPARE(button->text(), f.services->i18n()->t("stats_title"));
    // The way in from the settings, for a look beside the dialog's own pictures.
    if (const QString dir = qEnvironmentVariable("ZERBOSTAN_STATS_PNG_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        QWidget* card = shell.modals()->findChild<QScrollArea*>()->widget();
        // Stretched to its full height first, since the scroll area would otherwise leave part of
        // the card out of the picture.
        card->resize(card->width(), card->sizeHint().height());
        card->grab().save(QDir(dir).filePath(QStringLiteral("settings_tr_light_100.png")));
    }
    // The button may lie below the visible part of the settings, so it is scrolled into view
    // before the click.
    shell.modals()->findChild<QScrollArea*>()->ensureWidgetVisible(button);
    QCoreApplication::processEvents();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(shell.modals()->active_id(), ModalId::Statistics);
}

// The earnings choose the title, from the first at 0 to the top one at 1e12. The largest text in
// both languages leaves the row the least room.
void TestStatistics::title_pill_keeps_the_header_row_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<double>("earnings");
    QTest::addColumn<double>("scale");

    QTest::newRow("tr first title") << "tr" << 0.0 << 1.0;
    QTest::newRow("tr top title, largest text") << "tr" << 1e12 << 1.3;
    QTest::newRow("en top title, largest text") << "en" << 1e12 << 1.3;
}

// However long the title, the pill elides it and the apple pill and the settings stay in the row.
void TestStatistics::title_pill_keeps_the_header_row()
{
    QFETCH(QString, lang);
    QFETCH(double, earnings);
    QFETCH(double, scale);

    ServicesFixture f(ServicesSetup{.lang = lang});
    // Set before the window is built, so the header is laid out at this size from the start.
    f.services->prefs()->set_text_scale(scale);
    f.game().initialize();
    f.game().has_completed_welcome = true;
    f.game().lifetime_earnings = earnings;
    // A long shop name crowds the header further, besides the long title.
    f.game().shop_name = QStringLiteral("Kuzguncuk Sahil Manavı ve Kuruyemişçisi");
    MainUI shell(UiServices::of(f.services.get()), QString());
    shell.resize(540, 960);
    shell.show();
    // Brings the title and the name set above into the header before its positions are measured.
    shell.refresh_hud();
    QCoreApplication::processEvents();

    const HudPanel::FullRefs& hud = shell.hud()->full();
    // Edges are mapped into the panel's coordinates, because widgets with different parents cannot
    // be compared by their own x.
    const auto right_of = [&](const QWidget* w) { return w->mapTo(shell.hud(), QPoint(w->width(), 0)).x(); };
    const auto left_of = [&](const QWidget* w) { return w->mapTo(shell.hud(), QPoint(0, 0)).x(); };
    QVERIFY(hud.title_pill->isVisible());
    QVERIFY(right_of(hud.title_pill) <= left_of(hud.apple_pill));
    QVERIFY(right_of(hud.settings) <= shell.hud()->width());
    // The label still holds the whole title, so shortening is a matter of drawing and must not
    // change the text.
    QCOMPARE(hud.title->text(), UiServices::of(f.services.get()).name(f.game().get_current_title()));
    // The scale outlives the window, and the next test would be laid out with large text.
    Fonts::set_text_scale(1.0);
}

void TestStatistics::dialog_shows_the_numbers()
{
    ModalHostFixture f;
    f.start_host(ServicesSetup{.lang = "en"});
    GameState& game = f.game();
    // Comes before the history is filled, because initializing loads the game's state.
    game.initialize();
    game.lifetime_earnings = 123456;
    ShopHistory& history = game.history;
    // Six days, 4 to 9, with the best at day 7. Starting at 4 tells a day's number apart from its
    // place in the list.
    for (int day = 4; day <= 9; ++day) {
        history.start_day(day);
        history.add_takings(day, day == 7 ? 900 : 100);
    }
    // Two calls, each a minute or longer, leave two samples. The last, 20, is the current rate,
    // and the times add up to 10860 seconds.
    history.advance(3 * 3600, 12.5);
    history.advance(60, 20);
    // 300 of 400 is 75% and 100 is 25%, the shares looked for at the end.
    history.add_source("mahalle", "register", 300);
    history.add_source("carsi", "produce", 100);
    history.add_event_met("rival");
    // Met twice and answered once each way, so a label that mixed up the counts would show a wrong
    // number.
    history.add_event_met("rival");
    history.add_event_answer("rival", true);
    history.add_event_answer("rival", false);
    history.add_apples_earned(17);
    history.add_apples_spent(9);

    // Opened only now, when the history is complete, as nothing afterwards asks the dialog to
    // refresh.
    f.host->open_modal(ModalId::Statistics);
    QCOMPARE(f.host->active_id(), ModalId::Statistics);
    const UiServices ui = UiServices::of(f.services.get());
    QCOMPARE(f.named<UiLabel>("stats_lifetime")->text(), ui.money(123456));
    QCOMPARE(f.named<UiLabel>("stats_play_time")->text(), ui.duration(3 * 3600 + 60));
    // Six days were started. Showing the last day's number instead would give 9.
    QCOMPARE(f.named<UiLabel>("stats_game_days")->text(), QStringLiteral("6"));
    QCOMPARE(f.named<UiLabel>("stats_best_day")->text(),
             f.text("stats_best_day_value", {{"day", 7}, {"amount", ui.money(900)}}));
    QCOMPARE(f.named<UiLabel>("stats_met_rival")->text(), f.text("stats_event_met", {{"count", 2}}));
    QCOMPARE(f.named<UiLabel>("stats_answers_rival")->text(),
             f.text("stats_answers_rival", {{"primary", 1}, {"secondary", 1}}));
    // An event that was never met still has its row, with a count of zero.
    QCOMPARE(f.named<UiLabel>("stats_met_tahsildar")->text(), f.text("stats_event_met", {{"count", 0}}));
    QCOMPARE(f.named<UiLabel>("stats_apples_earned")->text(), QStringLiteral("17"));
    QCOMPARE(f.named<UiLabel>("stats_apples_spent")->text(), QStringLiteral("9"));
    QCOMPARE(f.named<UiLabel>("stats_rate_now")->text(), f.text("stats_rate_now", {{"rate", ui.rate(20)}}));

    const BarChart* chart = f.named<BarChart>("stats_days_chart");
    QVERIFY(chart);
    QCOMPARE(chart->values(), (QList<double>{100, 100, 100, 900, 100, 100}));
    // Day 7 is the fourth bar, index 7 - 4 = 3.
    QCOMPARE(chart->highlight(), 3);
    QCOMPARE(f.named<UiLabel>("stats_days_span")->text(), f.text("stats_day_span", {{"first", 4}, {"last", 9}}));
    QCOMPARE(f.named<Sparkline>("stats_rate_line")->points().size(), 2);
    QVERIFY(f.label(QStringLiteral("%1 · 75%").arg(ui.money(300))));
    QVERIFY(f.label(QStringLiteral("%1 · 25%").arg(ui.money(100))));
}

void TestStatistics::dialog_fits_every_look_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("played");

    // Two choices in each of four places make sixteen looks. The scale is rounded for the name,
    // since 1.3 × 100 need not be exactly 130 in binary.
    for (const char* lang : {"tr", "en"})
        for (bool dark : {false, true})
            for (double scale : {1.0, 1.3})
                for (bool played : {false, true})
                    QTest::addRow("%s %s %d%% %s", lang, dark ? "dark" : "light", int(std::lround(scale * 100)),
                                  played ? "played" : "empty")
                        << QString::fromLatin1(lang) << dark << scale << played;
}

// The dialog keeps within the screen's width in both languages and themes and at the largest text;
// with ZERBOSTAN_STATS_PNG_DIR set it also writes a picture of each look there.
void TestStatistics::dialog_fits_every_look()
{
    QFETCH(QString, lang);
    QFETCH(bool, dark);
    QFETCH(double, scale);
    QFETCH(bool, played);

    ModalHostFixture f;
    f.start_host(ServicesSetup{.lang = lang, .dark = dark});
    // The stored preference and the live font scale are both set before the dialog is built, so
    // its labels are measured at the tested size.
    f.services->prefs()->set_text_scale(scale);
    Fonts::set_text_scale(scale);
    GameState& game = f.game();
    game.initialize();
    // Without play the history stays empty, which tests the dialog's look before there is anything
    // to show.
    if (played)
        play_days(game, 6);
    f.host->open_modal(ModalId::Statistics);
    QCoreApplication::processEvents();

    QScrollArea* area = f.scroll();
    QVERIFY(area);
    QWidget* card = area->widget();
    // Only the width is limited, since a tall card can be scrolled.
    QVERIFY(card->width() <= f.screen.width());
    for (const UiLabel* label : card->findChildren<UiLabel*>()) {
        // The label's place is mapped to the card, however deeply it is nested, and the whole of
        // it has to lie inside.
        const QRect at(label->mapTo(card, QPoint(0, 0)), label->size());
        QVERIFY2(card->rect().contains(at), qPrintable(label->text()));
    }

    const QString dir = qEnvironmentVariable("ZERBOSTAN_STATS_PNG_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        // Comes after the checks, so stretching the card for the picture cannot affect what they
        // measured.
        card->resize(card->width(), card->sizeHint().height());
        card->grab().save(QDir(dir).filePath(QStringLiteral("stats_%1_%2_%3_%4.png")
                                                 .arg(lang, dark ? "dark" : "light")
                                                 .arg(int(std::lround(scale * 100)))
                                                 .arg(played ? "played" : "empty")));
    }
    // Put back for the next row, which may test the normal size.
    Fonts::set_text_scale(1.0);
}

QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
