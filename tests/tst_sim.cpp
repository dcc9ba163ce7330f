/*
 * Checks a simulator at two levels: in-process, by building Simulator objects and inspecting the
 * game state, summary, samples and milestones they leave behind, and from outside, by launching
 * the command-line program and judging its exit code, output and written files. In-process tests
 * take their settings from options_for, and most launches go through run_cli. Both kinds pin the
 * clock wherever an exact result is compared, so expected numbers don't depend on when the tests
 * run. Files that the tests write live in a QTemporaryDir of their own, so no test relies on
 * another's leftovers or on running order.
 */
#include "Simulator.h"

#include "core/GameState.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The balance simulator: deterministic, headless, and driving the real game state.
class TestSim : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data: the _data slot fills a table,
    // then the test slot runs once per row and reads it with QFETCH. Renaming one without the
    // other breaks the link.
    void same_seed_same_run_data();
    void same_seed_same_run();
    void idle_never_acts();
    void greedy_plays_the_game();
    void save_is_loaded_with_offline_earnings();
    void unreadable_save_is_an_error();
    void command_line_is_byte_for_byte_repeatable();
    void command_line_rejects_bad_arguments_data();
    void command_line_rejects_bad_arguments();
    void csv_and_chart_are_written();
    void save_code_round_trips_through_the_command_line();
    void report_follows_an_override_data();
    void report_follows_an_override();
};

namespace {

Simulator::Options options_for(Simulator::Strategy strategy, double seconds, quint64 seed = 7)
{
    Simulator::Options options;
    options.seconds = seconds;
    options.seed = seed;
    // Unix seconds, fixed so that time away can be worked out exactly against a save's
    // last_saved_unix.
    options.now = 1'800'000'000;
    options.strategy = strategy;
    options.record_samples = true;
    return options;
}

QByteArray run_cli(const QStringList& arguments, int* exit_code = nullptr)
{
    QProcess process;
    // The macro must expand to a string literal, because QStringLiteral works on literals only.
    process.start(QStringLiteral(ZERBOSTAN_SIM_PATH), arguments);
    process.waitForFinished(60000);
    if (exit_code)
        *exit_code = process.exitCode();
    // Only standard output is returned; a test that needs the error text has to run its own
    // QProcess.
    return process.readAllStandardOutput();
}

} // namespace

void TestSim::same_seed_same_run_data()
{
    QTest::addColumn<int>("strategy");
    // The enum travels through the table as an int and is cast back in the test.
    QTest::newRow("idle") << int(Simulator::Strategy::Idle);
    QTest::newRow("greedy") << int(Simulator::Strategy::Greedy);
}

void TestSim::same_seed_same_run()
{
    QFETCH(int, strategy);
    Simulator first(options_for(Simulator::Strategy(strategy), 600));
    Simulator second(options_for(Simulator::Strategy(strategy), 600));
    QVERIFY(first.run());
    QVERIFY(second.run());
    QCOMPARE(first.summary(), second.summary());
    QCOMPARE(first.csv(), second.csv());
    // One sample at the start plus one for each of the 600 seconds.
    QCOMPARE(first.samples().size(), 601);
}

void TestSim::idle_never_acts()
{
    Simulator sim(options_for(Simulator::Strategy::Idle, 300));
    QVERIFY(sim.run());
    const GameState& game = sim.game();
    // Level 1 and claimed day 0 are the untouched starting values, and the event that came up is
    // still open because nobody answered it.
    QCOMPARE(game.get_current_branch().upgrades.level("meyve"), 1);
    QCOMPARE(game.daily_gift_claimed_day, 0);
    QVERIFY(game.active_event.has_value());
    const QJsonObject s = sim.summary();
    for (const char* key : {"cash", "lifetime_earnings", "golden_apples", "day_count", "weather", "season", "net_rate",
                            "title_id", "branch_count", "events_seen", "seconds_simulated"})
        QVERIFY2(s.contains(QLatin1String(key)), key);
    QCOMPARE(s.value("seconds_simulated").toDouble(), 300.0);
    // Days count from 1 and last 75 seconds: 300 / 75 = 4 days ended, so the fifth has begun.
    QCOMPARE(s.value("day_count").toInt(), 5);
    QCOMPARE(s.value("events_seen").toInt(), 1);
    // Everything earned stayed in the till.
    QCOMPARE(s.value("cash").toDouble(), 250 + s.value("lifetime_earnings").toDouble());
}

void TestSim::greedy_plays_the_game()
{
    Simulator sim(options_for(Simulator::Strategy::Greedy, 30 * GameState::DAY_LENGTH));
    QVERIFY(sim.run());
    const GameState& game = sim.game();
    // Equality with the current day shows that claiming and spinning went on to the end of the
    // run, not just on the first days.
    QCOMPARE(game.daily_gift_claimed_day, game.day_count);
    QCOMPARE(game.wheel_last_spin_day, game.day_count);
    QCOMPARE(game.album_claimed_days.size(), 18);
    QVERIFY(game.get_current_branch().upgrades.level("meyve") > 10);
    QVERIFY(sim.summary().value("events_seen").toInt() > 20);

    // Same seed and length without any actions, so the income check is a ratio to a baseline and
    // not a fixed amount.
    Simulator idle(options_for(Simulator::Strategy::Idle, 30 * GameState::DAY_LENGTH));
    QVERIFY(idle.run());
    QVERIFY(game.get_total_net_rate() > 10 * idle.game().get_total_net_rate());
}

void TestSim::save_is_loaded_with_offline_earnings()
{
    QTemporaryDir dir;
    const QString save = dir.filePath("save.json");
    QFile file(save);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"cash": 1000, "golden_apples": 40, "last_saved_unix": 1799996400})");
    // Closing flushes the text to disk before the simulator opens the file by name.
    file.close();

    // Zero seconds of play keeps running income out of the result, so the whole change in cash
    // comes from loading.
    Simulator::Options options = options_for(Simulator::Strategy::Idle, 0);
    options.save_file = save;
    Simulator sim(options);
    QVERIFY(sim.run());
    // An hour away with the new-game shop on a sunny day.
    QCOMPARE(sim.game().pending_offline_amount, 15324.0);
    QCOMPARE(sim.game().cash, 1000.0 + 15324.0);
    QCOMPARE(sim.game().golden_apples, 40);
    // The player's file is left as it was.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(R"({"cash": 1000, "golden_apples": 40, "last_saved_unix": 1799996400})"));
}

void TestSim::unreadable_save_is_an_error()
{
    Simulator::Options options = options_for(Simulator::Strategy::Idle, 10);
    options.save_file = QStringLiteral("/nonexistent/save.json");
    Simulator sim(options);
    QString error;
    QVERIFY(!sim.run(&error));
    QVERIFY(error.contains("/nonexistent/save.json"));
}

void TestSim::command_line_is_byte_for_byte_repeatable()
{
    const QStringList args{"--days", "3", "--seed", "42", "--strategy", "greedy", "--json", "--now", "1800000000"};
    int code = -1;
    const QByteArray first = run_cli(args, &code);
    QCOMPARE(code, 0);
    QCOMPARE(run_cli(args), first);
    const QJsonObject summary = QJsonDocument::fromJson(first).object();
    // Three days of 75 seconds each.
    QCOMPARE(summary.value("seconds_simulated").toDouble(), 225.0);
    // Without a run on another seed, a program that ignored --seed would pass the comparison
    // above.
    QVERIFY(run_cli({"--days", "3", "--seed", "43", "--strategy", "greedy", "--json", "--now", "1800000000"}) != first);
}

void TestSim::command_line_rejects_bad_arguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("unknown strategy") << QStringList{"--strategy", "lazy"};
    QTest::newRow("zero dt") << QStringList{"--dt", "0"};
    QTest::newRow("negative seconds") << QStringList{"--seconds", "-5"};
    // Both options set the run's length, so giving them together is refused instead of one
    // silently winning.
    QTest::newRow("both lengths") << QStringList{"--seconds", "5", "--days", "1"};
    QTest::newRow("seed not a number") << QStringList{"--seed", "abc"};
}

void TestSim::command_line_rejects_bad_arguments()
{
    QFETCH(QStringList, args);
    int code = 0;
    run_cli(args, &code);
    QCOMPARE(code, 2);
}

void TestSim::save_code_round_trips_through_the_command_line()
{
    QTemporaryDir dir;
    const QString code = dir.filePath("code.txt");
    const QString first = dir.filePath("first.json");
    const QString second = dir.filePath("second.json");
    int exit = -1;
    run_cli({"--days", "2", "--strategy", "greedy", "--now", "1800000000", "--write-save", first, "--write-code", code},
            &exit);
    QCOMPARE(exit, 0);
    QFile code_file(code);
    QVERIFY(code_file.open(QIODevice::ReadOnly));
    const QByteArray code_text = code_file.readAll();
    QVERIFY(code_text.startsWith("ZB1."));

    // Started from the code at the moment the first run saved, no time away: the same shop.
    QFile first_file(first);
    QVERIFY(first_file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(first_file.readAll()).object();
    // The time comes from the save itself. A later --now would add offline earnings, and cash
    // would no longer match.
    const QString saved_at = QString::number(saved.value("last_saved_unix").toInteger());
    run_cli({"--save", code, "--seconds", "0", "--now", saved_at, "--write-save", second}, &exit);
    QCOMPARE(exit, 0);
    QFile second_file(second);
    QVERIFY(second_file.open(QIODevice::ReadOnly));
    const QJsonObject loaded = QJsonDocument::fromJson(second_file.readAll()).object();
    // "branches" is compared as a whole nested value, so a difference anywhere inside it fails the
    // test.
    for (const char* key : {"cash", "lifetime_earnings", "day_count", "golden_apples", "branches"})
        QCOMPARE(loaded.value(key), saved.value(key));

    // A code cut short starts nothing and says why.
    const QString damaged = dir.filePath("damaged.txt");
    QFile damaged_file(damaged);
    QVERIFY(damaged_file.open(QIODevice::WriteOnly));
    // The first half still carries the "ZB1." prefix, so the code is recognised and then refused
    // for being incomplete.
    damaged_file.write(code_text.left(code_text.size() / 2));
    damaged_file.close();
    // Launched directly because the message goes to standard error; --lang en fixes the wording
    // that is searched for.
    QProcess process;
    process.start(QStringLiteral(ZERBOSTAN_SIM_PATH), {"--save", damaged, "--lang", "en"});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains("cut short"));
}

void TestSim::report_follows_an_override_data()
{
    // An empty override means no file is written, and an empty last_title marks a row whose run
    // must fail.
    QTest::addColumn<QByteArray>("override");
    QTest::addColumn<QString>("last_title");
    QTest::addColumn<bool>("carsi_opened");

    QTest::newRow("the built-in catalogue") << QByteArray() << "hal_krali" << true;
    // Thresholds a hundred thousand times higher: two minutes of greedy play reach fewer titles.
    QTest::newRow("slower titles")
        << QByteArray(R"({"title_thresholds":{"seyyar":0,"kose":5e8,"mahalle":5e9,"semt":5e10,"sehir":5e11,"hal_krali":5e12}})")
        << "kose" << true;
    // Valid JSON, but an array at the top level. The last column is never checked here, since the
    // test returns once the error is confirmed.
    QTest::newRow("an override that is no object") << QByteArray("[1]") << "" << false;
}

void TestSim::report_follows_an_override()
{
    QFETCH(QByteArray, override);
    QFETCH(QString, last_title);
    QFETCH(bool, carsi_opened);

    QTemporaryDir dir;
    Simulator::Options options = options_for(Simulator::Strategy::Greedy, 120);
    if (!override.isEmpty()) {
        options.override_file = dir.filePath("override.json");
        QFile file(options.override_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The QFile goes out of scope at the end of this block, which closes and flushes it before
        // the simulator reads the override.
        file.write(override);
    }
    Simulator sim(options);
    QString error;
    const bool ran = sim.run(&error);
    QCOMPARE(ran, !last_title.isEmpty());
    if (!ran) {
        QVERIFY(error.contains("override.json"));
        return;
    }

    QString title;
    bool carsi = false;
    for (const Simulator::Milestone& m : sim.milestones()) {
        // Each later title replaces the earlier one, so the loop ends with the last one reached;
        // the branch flag, once true, stays true.
        if (m.kind == QLatin1String("title"))
            title = m.id;
        carsi = carsi || (m.kind == QLatin1String("branch") && m.id == QLatin1String("carsi"));
    }
    QCOMPARE(title, last_title);
    QCOMPARE(carsi, carsi_opened);
    // One line per title reached and per day ended.
    QCOMPARE(sim.day_ends().size(), 1);
    const QString report = sim.report();
    QVERIFY(report.contains(QStringLiteral("  ") + last_title));
    QVERIFY(report.contains(QStringLiteral("day     1")));
}

void TestSim::csv_and_chart_are_written()
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("run.csv");
    const QString chart = dir.filePath("run.png");
    int code = -1;
    run_cli({"--seconds", "120", "--csv", csv, "--chart", chart, "--now", "1800000000"}, &code);
    QCOMPARE(code, 0);
    QFile csv_file(csv);
    QVERIFY(csv_file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv_file.readAll().split('\n');
    QCOMPARE(lines.first(), QByteArray("time,day,cash,lifetime_earnings,net_rate,title,branches_open"));
    QCOMPARE(lines.size(), 1 + 121 + 1); // header, seconds 0..120, final newline
    // The first row is the state before any play: second 0, day 1, 250 in cash and nothing earned.
    // The rate is matched only to its first three decimals.
    QVERIFY(lines.at(1).startsWith("0,1,250.0000,0.0000,6.548"));
    QImage image(chart);
    // An image that fails to load has size 0 by 0, so this also proves that the chart exists and
    // can be decoded.
    QCOMPARE(image.size(), QSize(1200, 720));
}

// Runs on QCoreApplication, so no display is needed; QImage works without a GUI application. The
// moc include below is required because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSim)
#include "tst_sim.moc"
