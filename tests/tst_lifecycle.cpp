#include "TestSupport.h"

#include "core/Economy.h"
#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/Services.h"
#include "ui/GameWindow.h"
#include "ui/MainUI.h"
#include "ui/screens/Modals.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>

// The game's life outside play: it saves at once when it is closed, quit, sent to the background or
// told to end by a signal, and time in which it did not run while open is credited as offline time.
class TestLifecycle : public QObject {
    Q_OBJECT

private slots:
    void saves_at_once_data();
    void saves_at_once();
    void a_signal_ends_the_game_saved_data();
    void a_signal_ends_the_game_saved();
    void time_away_earns_as_offline_data();
    void time_away_earns_as_offline();
    void a_screenshot_run_leaves_the_save();
};

namespace {

constexpr qint64 SECOND_NS = 1'000'000'000;

// The services on a steady clock and a Unix clock the test moves by hand, a returning player, and
// the game's window past its splash.
struct LifecycleFixture {
    explicit LifecycleFixture(const QString& screenshot_dir = QString())
    {
        Services::Options options;
        options.data_dir = dir.path();
        options.seed = 7;
        options.audio_output = false;
        options.parts = Services::All & ~Services::Online;
        options.unix_now = [this] { return unix_now; };
        options.steady_clock = [this] { return steady_ns; };
        services = std::make_unique<Services>(options);
        game().has_completed_welcome = true;
        window = std::make_unique<GameWindow>(screenshot_dir);
        window->show();
        services->frames()->start();
        play(1.0);
        QCoreApplication::processEvents();
    }

    GameState& game() const { return *services->game(); }

    // Frames of 50 ms, as the beat brings them, with the Unix clock going along.
    void play(double seconds)
    {
        for (double t = 0; t < seconds - 1e-9; t += 0.05) {
            steady_ns += SECOND_NS / 20;
            services->frames()->tick();
        }
        unix_now += qint64(seconds);
    }

    // Both clocks leap while the game does not run: a suspended machine, a stopped process.
    void stand_still(qint64 seconds)
    {
        steady_ns += seconds * SECOND_NS;
        unix_now += seconds;
    }

    QJsonObject saved() const
    {
        QFile file(dir.filePath(QStringLiteral("save.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir dir;
    qint64 steady_ns = 5 * SECOND_NS;
    qint64 unix_now = 1'800'000'000;
    std::unique_ptr<Services> services;
    std::unique_ptr<GameWindow> window;
};

} // namespace

void TestLifecycle::saves_at_once_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<qint64>("stopped"); // seconds the process stood still just before

    QTest::newRow("window closed") << "close" << qint64(0);
    QTest::newRow("application quits") << "quit" << qint64(0);
    QTest::newRow("desktop session locked") << "inactive" << qint64(0);
    QTest::newRow("phone app sent to the background") << "suspended" << qint64(0);
    QTest::newRow("window hidden by the system") << "hidden" << qint64(0);
    // The close comes before the frame that would find the gap; the gap must still earn.
    QTest::newRow("stopped for two hours, then closed as it goes on") << "close" << qint64(7200);
}

// Four seconds after the last save, well before the next autosave: the save on disk must hold them.
void TestLifecycle::saves_at_once()
{
    QFETCH(QString, how);
    QFETCH(qint64, stopped);
    LifecycleFixture f;
    f.game().save_local();
    f.play(4.0);
    const double rate = f.game().get_total_net_rate();
    QVERIFY(rate > 0.1);
    f.stand_still(stopped);

    if (how == QLatin1String("close")) {
        f.window->close();
    } else if (how == QLatin1String("quit")) {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    } else {
        const Qt::ApplicationState state = how == QLatin1String("inactive") ? Qt::ApplicationInactive
                                           : how == QLatin1String("suspended") ? Qt::ApplicationSuspended
                                                                               : Qt::ApplicationHidden;
        emit qGuiApp->applicationStateChanged(state);
    }

    const QJsonObject save = f.saved();
    QCOMPARE(save.value("last_saved_unix").toInteger(), f.unix_now);
    QCOMPARE(save.value("cash").toDouble(), f.game().cash);
    QCOMPARE(save.value("lifetime_earnings").toDouble(), f.game().lifetime_earnings);
    QCOMPARE(f.game().pending_offline_seconds, stopped);
    if (stopped > 0)
        QCOMPARE(f.game().pending_offline_amount, Economy::offline_amount(rate, stopped));
}

void TestLifecycle::a_signal_ends_the_game_saved_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// The real game, headless, ended by a signal a few seconds after it started: before its first
// autosave, so only the quit the signal asks for can have written the save.
void TestLifecycle::a_signal_ends_the_game_saved()
{
    QFETCH(int, number);
    QTemporaryDir dir;
    QProcess game;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("DISPLAY"));
    game.setProcessEnvironment(environment);
    game.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    game.setStandardOutputFile(QProcess::nullDevice());
    game.start(QStringLiteral(ZERBOSTAN_GAME_PATH),
               {QStringLiteral("--data-dir=") + dir.path(), QStringLiteral("--server=http://127.0.0.1:9")});
    QVERIFY(game.waitForStarted(10000));
    // The session file is written as the services start; the window and its frames follow at once.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("auth.json"))), 20000);
    QTest::qWait(1500);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("save.json"))));

    const qint64 ended = QDateTime::currentSecsSinceEpoch();
    QCOMPARE(::kill(pid_t(game.processId()), number), 0);
    QVERIFY(game.waitForFinished(20000));
    QCOMPARE(game.exitStatus(), QProcess::NormalExit);
    QCOMPARE(game.exitCode(), 0);

    QFile file(dir.filePath(QStringLiteral("save.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject save = QJsonDocument::fromJson(file.readAll()).object();
    QVERIFY(save.value("last_saved_unix").toInteger() >= ended);
    QVERIFY(save.value("lifetime_earnings").toDouble() > 0);
}

void TestLifecycle::time_away_earns_as_offline_data()
{
    QTest::addColumn<qint64>("gap");
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<qint64>("offline_seconds"); // 0: no offline earnings, no dialog
    QTest::addColumn<double>("live_seconds");    // play time the gap's frame brings

    QTest::newRow("two hours") << qint64(7200) << false << qint64(7200) << 0.0;
    QTest::newRow("two hours, window minimized") << qint64(7200) << true << qint64(7200) << 0.0;
    QTest::newRow("a night, capped at twelve hours") << qint64(16 * 3600) << false << qint64(43200) << 0.0;
    // Time away, but under the two minutes that earn offline, as after a short closing.
    QTest::newRow("61 s") << qint64(61) << false << qint64(0) << 0.0;
    QTest::newRow("59 s: a stall, one frame of a second") << qint64(59) << false << qint64(0) << 1.0;
}

void TestLifecycle::time_away_earns_as_offline()
{
    QFETCH(qint64, gap);
    QFETCH(bool, minimized);
    QFETCH(qint64, offline_seconds);
    QFETCH(double, live_seconds);
    LifecycleFixture f;
    MainUI* ui = f.window->main_ui();
    QVERIFY(ui);
    QVERIFY(!ui->modals()->is_open());
    if (minimized)
        f.window->showMinimized();
    GameState& game = f.game();
    const double rate = game.get_total_net_rate();
    const double offline = Economy::offline_amount(rate, offline_seconds);
    QCOMPARE(offline > 0, offline_seconds > 0);
    const int day = game.day_count;
    const double before = game.lifetime_earnings;

    f.stand_still(gap);
    f.services->frames()->tick();

    const double gained = game.lifetime_earnings - before;
    QVERIFY2(gained >= offline + rate * live_seconds - 1e-6 && gained <= offline + rate * (live_seconds + 0.25) + 1e-6,
             qPrintable(QStringLiteral("gained %1").arg(gained)));
    QCOMPARE(game.day_count, day);
    QCOMPARE(game.pending_offline_seconds, offline_seconds);
    QCOMPARE(game.pending_offline_amount, offline);
    QCOMPARE(ui->modals()->active_id() == ModalId::Offline, offline_seconds > 0);
    if (offline_seconds > 0) {
        QCOMPARE(ui->modals()->payload().value(QStringLiteral("seconds")).toLongLong(), offline_seconds);
        QCOMPARE(f.saved().value("last_saved_unix").toInteger(), f.unix_now);
    }

    // Once: the frames after it are play again, at the rate of a title the earnings may have won.
    const double after = game.lifetime_earnings;
    const double rate_after = game.get_total_net_rate();
    f.play(2.0);
    QVERIFY(game.lifetime_earnings - after <= rate_after * 2.25 + 1e-6);
    QCOMPARE(game.pending_offline_seconds, offline_seconds);
}

// The tour skips the welcome for its pictures and quits before any autosave: a player's save in
// that data directory must not come out of it with the welcome done.
void TestLifecycle::a_screenshot_run_leaves_the_save()
{
    QTemporaryDir shots;
    LifecycleFixture f(shots.path());
    f.play(1.0);
    f.window->close();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    QVERIFY(!QFile::exists(f.dir.filePath(QStringLiteral("save.json"))));
}

QTEST_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
