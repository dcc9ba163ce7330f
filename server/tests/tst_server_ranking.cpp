// The ranking on a real server: the rival a signed-in caller is shown, with ties, first and last
// places and callers without a token; and how many network threads a server starts with when it
// is not told.

#include "ServerProcess.h"

#include <QtTest>

#include <sched.h>

namespace {

constexpr double NEVER_SYNCED = -1;

// The processors this process may run on, in order.
QList<int> allowed_processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    QList<int> out;
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return out;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            out << cpu;
    }
    return out;
}

} // namespace

class TestServerRanking : public QObject {
    Q_OBJECT

private slots:
    void rival_data();
    void rival();
    void network_threads_follow_the_processors_allowed();
};

void TestServerRanking::rival_data()
{
    // Shops are created in this order (ids go up) and sync these lifetime earnings; the ranking
    // runs down the earnings, ties by id up. `caller` signs in (-1: no token); `rival` is the
    // shop named for it (-1: none).
    QTest::addColumn<QList<double>>("lifetimes");
    QTest::addColumn<int>("caller");
    QTest::addColumn<int>("rival");

    const QList<double> three{1000, 3000, 2000};
    QTest::newRow("last place: the one above") << three << 0 << 2;
    QTest::newRow("middle: the one above") << three << 2 << 1;
    QTest::newRow("first place: the one below") << three << 1 << 2;
    QTest::newRow("alone") << QList<double>{1000} << 0 << -1;
    QTest::newRow("no token") << three << -1 << -1;
    QTest::newRow("tie: the earlier shop is above") << QList<double>{5000, 5000, 5000} << 2 << 1;
    QTest::newRow("first of a tie: the shop above it") << QList<double>{5000, 9000, 5000} << 0 << 1;
    QTest::newRow("tied for first: the next of the tie") << QList<double>{5000, 5000} << 0 << 1;
    QTest::newRow("leader over a tie: the tie's first") << QList<double>{5000, 5000, 9000} << 2 << 0;
    QTest::newRow("below a tie: the tie's last") << QList<double>{1000, 5000, 5000} << 0 << 2;
    QTest::newRow("tied at zero") << QList<double>{0, 0, 1000} << 1 << 0;
    QTest::newRow("a shop that never synced is passed over")
        << QList<double>{1000, NEVER_SYNCED, 2000} << 0 << 2;
    QTest::newRow("a caller that never synced: the last shop")
        << QList<double>{2000, 1000, NEVER_SYNCED} << 2 << 1;
}

void TestServerRanking::rival()
{
    REQUIRE_BACKEND();
    QFETCH(QList<double>, lifetimes);
    QFETCH(int, caller);
    QFETCH(int, rival);

    TestDatabase db;
    ServerProcess server(db, {"--auth-limit", "0"});
    QVERIFY(server.start());
    ApiClient api(server.base_url);
    QList<std::pair<QString, qint64>> shops;
    for (int i = 0; i < lifetimes.size(); ++i) {
        shops << api.guest(QStringLiteral("Manav %1").arg(i));
        if (lifetimes.at(i) != NEVER_SYNCED)
            QVERIFY(api.sync(shops.last().first, {{"lifetime_earnings", lifetimes.at(i)}}).ok());
    }

    const ApiClient::Answer board = api.get("/api/leaderboard", caller >= 0 ? shops.at(caller).first : QString());
    QVERIFY(board.ok());
    const QJsonObject named = board.json.value("rival").toObject();
    if (rival < 0) {
        QCOMPARE(named, QJsonObject());
    } else {
        QCOMPARE(named.value("player_id").toInteger(), shops.at(rival).second);
        QCOMPARE(named.value("lifetime_earnings").toDouble(), lifetimes.at(rival));
        QCOMPARE(named.value("shop_name").toString(), QStringLiteral("Manav %1").arg(rival));
    }
    QCOMPARE(server.stop(), 0);
}

// Pinned to fewer processors than the machine has (taskset, a container's CPU set), a server
// runs a network thread per processor it may use, not per processor of the machine.
void TestServerRanking::network_threads_follow_the_processors_allowed()
{
    REQUIRE_BACKEND();
    const QList<int> allowed = allowed_processors();
    QVERIFY(!allowed.isEmpty());
    const QList<int> pinned = allowed.mid(0, 3);
    TestDatabase db;
    QProcess process;
    process.setChildProcessModifier([pinned] {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (const int cpu : pinned)
            CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof(set), &set);
    });
    process.start(QStringLiteral(ZERBOSTAN_SERVER_PATH), {"--listen", "127.0.0.1:0", "--db", db.url});
    QVERIFY(process.waitForStarted(5000));
    QByteArray log;
    QElapsedTimer clock;
    clock.start();
    while (!log.contains("listening on") && clock.elapsed() < 15000 && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        log += process.readAllStandardError();
    }
    process.terminate();
    QVERIFY(process.waitForFinished(15000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(log.contains(QStringLiteral("with %1 network threads").arg(std::max<qsizetype>(2, pinned.size())).toUtf8()),
             log.constData());
}

QTEST_GUILESS_MAIN(TestServerRanking)
#include "tst_server_ranking.moc"
