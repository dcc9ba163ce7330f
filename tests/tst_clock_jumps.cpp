#include "CannedNetwork.h"
#include "TestSupport.h"

#include "core/FrameDriver.h"
#include "core/OnlineManager.h"
#include "core/OtaManager.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

// A clock that jumps: the steady frame clock stepping back or leaping ahead, and the system's Unix
// time set backwards or forwards by days while the game runs or between runs.
class TestClockJumps : public QObject {
    Q_OBJECT

private slots:
    void frames_stay_sane_data();
    void frames_stay_sane();
    void frames_by_hand_before_any_start();
    void frames_keep_the_beat_data();
    void frames_keep_the_beat();
    void the_21st_frame_is_at_the_splash_hand_over();
    void frames_never_come_before_their_beat();
    void a_stopped_driver_hands_out_no_more_frames();
    void timers_keep_their_pace_after_a_jump_data();
    void timers_keep_their_pace_after_a_jump();
    void wall_clock_set_during_a_run_data();
    void wall_clock_set_during_a_run();
};

namespace {

constexpr qint64 SECOND_NS = 1'000'000'000;
constexpr double DAY = 86400;

// A steady clock the test moves by hand.
struct ManualClock {
    qint64 ns = 5 * SECOND_NS;
    FrameDriver::SteadyClock source() { return [this] { return ns; }; }
    void advance(double seconds) { ns += qint64(seconds * 1e9); }
};

} // namespace

void TestClockJumps::frames_stay_sane_data()
{
    QTest::addColumn<QList<double>>("steps");    // seconds the steady clock moves before each frame
    QTest::addColumn<QList<double>>("expected"); // the frame lengths handed out
    QTest::addColumn<QList<qint64>>("away");     // the times away handed out

    QTest::newRow("steady") << QList<double>{0.016, 0.017} << QList<double>{0.016, 0.017} << QList<qint64>{};
    QTest::newRow("steps back a day, then runs on") << QList<double>{-DAY, 0.016} << QList<double>{0.0, 0.016}
                                                    << QList<qint64>{};
    QTest::newRow("leaps three days, then runs on") << QList<double>{3 * DAY, 0.016} << QList<double>{0.0, 0.016}
                                                    << QList<qint64>{qint64(3 * DAY)};
    QTest::newRow("a second and a bit") << QList<double>{1.5} << QList<double>{FrameDriver::MAX_FRAME_SECONDS}
                                        << QList<qint64>{};
    QTest::newRow("59 s: a stall") << QList<double>{59} << QList<double>{FrameDriver::MAX_FRAME_SECONDS}
                                   << QList<qint64>{};
    QTest::newRow("61 s: time away") << QList<double>{61} << QList<double>{0.0} << QList<qint64>{61};
    QTest::newRow("two stops, each once") << QList<double>{7200, 0.016, 0.016, 600}
                                          << QList<double>{0.0, 0.016, 0.016, 0.0} << QList<qint64>{7200, 600};
}

void TestClockJumps::frames_stay_sane()
{
    QFETCH(QList<double>, steps);
    QFETCH(QList<double>, expected);
    QFETCH(QList<qint64>, away);
    ManualClock clock;
    FrameDriver frames(nullptr, clock.source());
    QSignalSpy handed(&frames, &FrameDriver::frame);
    QSignalSpy gaps(&frames, &FrameDriver::away);
    frames.start();
    frames.stop(); // frames come from the test alone

    for (double step : steps) {
        clock.advance(step);
        frames.tick();
    }
    QCOMPARE(handed.count(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(handed.at(i).at(0).toDouble(), expected[i]);
    QCOMPARE(gaps.count(), away.size());
    for (qsizetype i = 0; i < away.size(); ++i)
        QCOMPARE(gaps.at(i).at(0).toLongLong(), away[i]);
}

void TestClockJumps::frames_by_hand_before_any_start()
{
    // Tests and tools hand out frames without starting the driver; the clock's days since boot are
    // no time away from the game.
    ManualClock clock;
    clock.advance(3 * DAY);
    FrameDriver frames(nullptr, clock.source());
    QSignalSpy handed(&frames, &FrameDriver::frame);
    QSignalSpy gaps(&frames, &FrameDriver::away);
    frames.tick();
    clock.advance(0.016);
    frames.tick();
    QCOMPARE(gaps.count(), 0);
    QCOMPARE(handed.count(), 2);
    QCOMPARE(handed.at(0).at(0).toDouble(), FrameDriver::MAX_FRAME_SECONDS);
    QCOMPARE(handed.at(1).at(0).toDouble(), 0.016);
}

void TestClockJumps::frames_keep_the_beat_data()
{
    constexpr qint64 P = FrameDriver::FRAME_PERIOD_NS;
    constexpr qint64 MS = 1'000'000;
    QTest::addColumn<qint64>("previous");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("on time") << 10 * P << 10 * P + MS << 11 * P;
    QTest::newRow("exactly on the next beat") << 10 * P << 11 * P << 12 * P;
    QTest::newRow("late by a few ms") << 10 * P << 11 * P + 5 * MS << 12 * P;
    QTest::newRow("three beats missed") << 10 * P << 13 * P + MS << 14 * P;
    QTest::newRow("clock stepped back a day") << 10 * P << 10 * P - qint64(DAY) * SECOND_NS
                                               << 10 * P - qint64(DAY) * SECOND_NS + P;
}

void TestClockJumps::frames_keep_the_beat()
{
    QFETCH(qint64, previous);
    QFETCH(qint64, now);
    QFETCH(qint64, expected);
    const qint64 beat = FrameDriver::next_beat(previous, now);
    QCOMPARE(beat, expected);
    QVERIFY(beat > now && beat - now <= FrameDriver::FRAME_PERIOD_NS);
}

void TestClockJumps::the_21st_frame_is_at_the_splash_hand_over()
{
    // A period rounded down would leave the 21st frame a few ns short of 0.35 s, and the splash
    // would wait a whole frame longer.
    qint64 beat = 0;
    for (int i = 0; i < 21; ++i)
        beat = FrameDriver::next_beat(beat, beat);
    QVERIFY(beat >= 350'000'000);
    QVERIFY(beat < 350'000'000 + 1'000);
}

void TestClockJumps::frames_never_come_before_their_beat()
{
    // On the real clock: an early frame would leave the splash short of its 0.35 s at the 21st
    // frame, and it would wait a whole frame longer. A busy machine may make frames late, never
    // early, so the k-th frame comes at the k-th beat or after it.
    FrameDriver frames;
    QList<double> elapsed;
    double total = 0;
    QObject::connect(&frames, &FrameDriver::frame, [&](double delta) {
        total += delta;
        elapsed << total;
    });
    frames.start();
    QTRY_VERIFY_WITH_TIMEOUT(elapsed.size() >= 21, 5000);
    frames.stop();
    const double period = double(FrameDriver::FRAME_PERIOD_NS) / 1e9;
    for (int k = 1; k <= elapsed.size(); ++k)
        QVERIFY2(elapsed[k - 1] >= k * period - 1e-9, qPrintable(QStringLiteral("frame %1 at %2 s").arg(k).arg(elapsed[k - 1])));
}

void TestClockJumps::a_stopped_driver_hands_out_no_more_frames()
{
    // Stopped from inside its own frame, after the next beat was armed: that one must not come.
    FrameDriver frames;
    int count = 0;
    QObject::connect(&frames, &FrameDriver::frame, [&] {
        ++count;
        frames.stop();
    });
    frames.start();
    QTRY_COMPARE_WITH_TIMEOUT(count, 1, 5000);
    QTest::qWait(100);
    QCOMPARE(count, 1);
    QVERIFY(!frames.is_running());
}

void TestClockJumps::timers_keep_their_pace_after_a_jump_data()
{
    QTest::addColumn<double>("jump");
    QTest::newRow("no jump") << 0.0;
    QTest::newRow("steady clock steps back a day") << -DAY;
    QTest::newRow("steady clock leaps three days") << 3 * DAY;
}

// The clock, the autosave, the save sync and the updater run off the frames: 30 s of play, the
// jump, 60 s more. Whatever the jump, nothing fires in a burst, nothing stalls, and no frame runs
// time backwards.
void TestClockJumps::timers_keep_their_pace_after_a_jump()
{
    QFETCH(double, jump);
    GameFixture f;
    GameState& game = f.start();
    int saves = 0;
    game.set_save_sink([&](const GameState&) { ++saves; });
    QSignalSpy days(&game, &GameState::gossip_added);

    Canned::Network network([](const Canned::Request&) { return Canned::Answer{200, R"({"ok":true})"}; });
    OnlineManager::Dependencies deps;
    deps.config = &f.config;
    deps.game = &game;
    deps.random = &f.random;
    deps.unix_now = [&] { return f.now; };
    deps.network = network.transport();
    OnlineManager online(f.dir.path(), deps, QStringLiteral("https://game.test"));
    online.auth_token = QStringLiteral("tok");
    OtaManager::Dependencies ota_deps;
    ota_deps.network = network.transport();
    OtaManager ota(f.dir.path(), ota_deps);

    ManualClock clock;
    FrameDriver frames(nullptr, clock.source());
    QObject::connect(&frames, &FrameDriver::frame, &game, &GameState::process_frame);
    QObject::connect(&frames, &FrameDriver::frame, &online, &OnlineManager::process_frame);
    QObject::connect(&frames, &FrameDriver::frame, &ota, &OtaManager::process_frame);
    QList<double> handed;
    QObject::connect(&frames, &FrameDriver::frame, [&](double dt) { handed << dt; });
    frames.start();
    frames.stop();

    const auto play = [&](double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.05) {
            const double lifetime = game.lifetime_earnings;
            clock.advance(0.05);
            frames.tick();
            QVERIFY(game.lifetime_earnings >= lifetime);
        }
    };
    play(30);
    clock.advance(jump);
    frames.tick();
    play(60.5);

    QVERIFY(std::all_of(handed.begin(), handed.end(), [](double dt) { return dt >= 0 && dt <= 1.0; }));
    // 90.5 s of play, 91.5 s at most (a jump adds a capped frame at most): one new day, nine autosaves
    // plus the day's save, two syncs.
    QCOMPARE(game.day_count, 2);
    QCOMPARE(days.count(), 1);
    QCOMPARE(saves, 10);
    QCOMPARE(std::count_if(network.requests().begin(), network.requests().end(),
                           [](const Canned::Request& r) { return r.url.path() == QLatin1String("/api/save/sync"); }),
             2);
    QVERIFY(game.lifetime_earnings > 6.5 * 85 && game.lifetime_earnings < 6.6 * 92);
}

void TestClockJumps::wall_clock_set_during_a_run_data()
{
    QTest::addColumn<double>("set_by");       // seconds the Unix clock is set by while the game runs
    QTest::addColumn<double>("away");         // real seconds between the last save and the next start
    QTest::addColumn<qint64>("offline_seconds");

    // The next start compares its clock with the last save's stamp, taken from the clock as it was.
    QTest::newRow("set forward by days, corrected before the next start") << 3 * DAY << 600.0 << qint64(0);
    QTest::newRow("set forward by days and left so") << 3 * DAY << 600.0 << qint64(600);
    QTest::newRow("set back by a day, corrected before the next start") << -DAY << 600.0 << qint64(43200);
    QTest::newRow("set back by an hour and left so") << -3600.0 << 600.0 << qint64(600);
}

void TestClockJumps::wall_clock_set_during_a_run()
{
    QFETCH(double, set_by);
    QFETCH(double, away);
    QFETCH(qint64, offline_seconds);
    const bool corrected = QByteArray(QTest::currentDataTag()).contains("corrected");

    GameFixture f;
    GameState& game = f.start();
    const qint64 real_start = f.now;
    for (int i = 0; i < 40; ++i) // up to the first autosave
        game.process_frame(0.25);
    f.now += qint64(set_by);
    // The game's own timers ignore the Unix clock: the autosave still comes after 10 s of frames.
    int saves = 0;
    game.set_save_sink([&](const GameState&) { ++saves; });
    for (int i = 0; i < 39; ++i)
        game.process_frame(0.25);
    QCOMPARE(saves, 0);
    game.process_frame(0.25);
    QCOMPARE(saves, 1);
    const QJsonObject save = game.serialize_save();
    QCOMPARE(save.value("last_saved_unix").toInteger(), real_start + qint64(set_by));

    GameFixture next;
    QFile file(next.game->save_path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(save).toJson());
    file.close();
    next.now = real_start + qint64(away) + (corrected ? 0 : qint64(set_by));
    next.start();
    QCOMPARE(next.game->pending_offline_seconds, offline_seconds);
    QCOMPARE(next.game->lifetime_earnings >= game.lifetime_earnings, true);
}

QTEST_GUILESS_MAIN(TestClockJumps)
#include "tst_clock_jumps.moc"
