// The server under floods and misshapen requests: it keeps accepting after its descriptors run
// out, sheds connections above its limit with a 503, and answers requests it will not take with a
// status and a JSON error instead of dropping the connection.

#include "Exchange.h"
#include "GameApi.h"
#include "HttpServer.h"
#include "Metrics.h"
#include "Monitor.h"
#include "ServerOptions.h"
#include "ServerProcess.h"
#include "Writer.h"

#include "core/GameConfig.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The open-file limit the flooded servers run under: low, so that a flood is quick to make.
constexpr int FILE_LIMIT = 128;

struct RawAnswer {
    int status = 0; // 0: no complete answer
    QJsonObject json;
    QByteArray body;
};

// Reads one answer, the head and then the body by its Content-Length; `data` keeps what came
// after it.
RawAnswer read_answer(QTcpSocket& socket, QDeadlineTimer deadline, QByteArray& data)
{
    RawAnswer answer;
    while (!deadline.hasExpired()) {
        data += socket.readAll();
        const qsizetype head_end = data.indexOf("\r\n\r\n");
        if (head_end >= 0) {
            const QList<QByteArray> lines = data.left(head_end).split('\n');
            qsizetype length = -1;
            for (const QByteArray& line : lines) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (length >= 0 && data.size() - head_end - 4 >= length) {
                const QList<QByteArray> status_line = lines.first().split(' ');
                answer.status = status_line.size() > 1 ? status_line.at(1).toInt() : 0;
                answer.body = data.mid(head_end + 4, length);
                answer.json = QJsonDocument::fromJson(answer.body).object();
                data.remove(0, head_end + 4 + length);
                return answer;
            }
        }
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        socket.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 50)));
    }
    return answer;
}

RawAnswer read_answer(QTcpSocket& socket, QDeadlineTimer deadline)
{
    QByteArray data;
    return read_answer(socket, deadline, data);
}

// Sends the bytes on a connection of its own and reads `count` answers.
QList<RawAnswer> exchange(int port, const QByteArray& request, int timeout_ms, int count = 1)
{
    const QDeadlineTimer deadline(timeout_ms);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(timeout_ms))
        return {RawAnswer{}};
    socket.write(request);
    while (socket.bytesToWrite() > 0 && !deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState)
        socket.waitForBytesWritten(50);
    QList<RawAnswer> answers;
    QByteArray data;
    while (answers.size() < count)
        answers << read_answer(socket, deadline, data);
    return answers;
}

const QByteArray MANIFEST_REQUEST = "GET /ota/manifest.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

// Connections that connect and then send nothing.
struct Flood {
    Flood(int port, int count)
    {
        for (int i = 0; i < count; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, quint16(port));
        }
    }
    bool connected()
    {
        for (auto& socket : sockets) {
            if (socket->state() != QAbstractSocket::ConnectedState && !socket->waitForConnected(5000))
                return false;
        }
        return true;
    }
    void close()
    {
        for (auto& socket : sockets)
            socket->abort();
        sockets.clear();
    }

    std::vector<std::unique_ptr<QTcpSocket>> sockets;
};

} // namespace

class TestServerLimits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void flood_then_requests_data();
    void flood_then_requests();
    void refused_requests_get_a_status_data();
    void refused_requests_get_a_status();
    void stop_signal_as_soon_as_listening();

private:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<ServerProcess> server_; // shared by the rows of the refusals
};

void TestServerLimits::initTestCase()
{
    REQUIRE_BACKEND();
    db_ = std::make_unique<TestDatabase>();
    server_ = std::make_unique<ServerProcess>(*db_);
    QVERIFY(server_->start());
}

void TestServerLimits::cleanupTestCase()
{
    if (server_)
        QVERIFY2(server_->stop() == 0, server_->log().left(4000).constData());
    server_.reset();
    db_.reset();
}

void TestServerLimits::flood_then_requests_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The answer to a request sent while the flood is open; 0: none until the flood goes.
    QTest::addColumn<int>("while_flooded");

    QTest::newRow("descriptors run out") << QStringList{"--max-connections", "100000"} << 0;
    QTest::newRow("above --max-connections") << QStringList{"--max-connections", "40"} << 503;
    QTest::newRow("default limit") << QStringList{} << 503;
}

void TestServerLimits::flood_then_requests()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, while_flooded);
    TestDatabase db;
    ServerProcess server(db, arguments);
    server.file_limit = FILE_LIMIT;
#if defined(__SANITIZE_ADDRESS__)
    // Out of descriptors, UndefinedBehaviorSanitizer cannot open the pipe it probes memory with,
    // and takes every check of a dynamic type for a fault.
    if (while_flooded == 0)
        QSKIP("descriptors cannot run out under the sanitizers");
#endif
    QVERIFY(server.start());

    Flood flood(server.port, FILE_LIMIT + 10);
    QVERIFY(flood.connected());

    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, quint16(server.port));
    QVERIFY(probe.waitForConnected(3000));
    probe.write(MANIFEST_REQUEST);
    QVERIFY(probe.waitForBytesWritten(3000));
    if (while_flooded != 0) {
        const RawAnswer shed = read_answer(probe, QDeadlineTimer(2000));
        QCOMPARE(shed.status, while_flooded);
        QCOMPARE(shed.json.value("ok"), QJsonValue(false));
        QVERIFY(!shed.json.value("error").toString().isEmpty());
    } else {
        // The fixture really exhausts the descriptors: the request waits in the queue.
        QCOMPARE(read_answer(probe, QDeadlineTimer(300)).status, 0);
    }

    flood.close();
    const QDeadlineTimer recovered(2000);
    if (while_flooded == 0)
        QCOMPARE(read_answer(probe, recovered).status, 200);
    // Until the server has seen the flood go, a new connection may still be shed.
    int status = 0;
    while (status != 200 && !recovered.hasExpired())
        status = exchange(server.port, MANIFEST_REQUEST, int(std::max<qint64>(1, recovered.remainingTime()))).first().status;
    QCOMPARE(status, 200);
    ApiClient api(server.base_url);
    QVERIFY(api.get("/api/leaderboard").ok());
    QVERIFY2(server.stop() == 0, server.log().left(4000).constData());
}

void TestServerLimits::refused_requests_get_a_status_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QList<int>>("statuses"); // the answers, in order

    // Large enough that the client is still sending when the server has refused it.
    const QByteArray big_body(8 * 1024 * 1024, 'x');
    QByteArray chunked;
    for (int i = 0; i < 10; ++i)
        chunked += "8000\r\n" + QByteArray(0x8000, 'x') + "\r\n";
    chunked += "0\r\n\r\n";

    QTest::newRow("unknown method") << QByteArray("BREW /api/leaderboard HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << QList<int>{405};
    QTest::newRow("unknown method, unlike any known") << QByteArray("\r\nZAP /api/leaderboard HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                                                       << QList<int>{405};
    QTest::newRow("no method at all") << QByteArray("\x01\x02 /api/leaderboard HTTP/1.1\r\n\r\n") << QList<int>{400};
    QTest::newRow("url over 8 KiB")
        << "GET /api/leaderboard?q=" + QByteArray(9 * 1024, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" << QList<int>{414};
    QTest::newRow("header over 8 KiB")
        << "GET /api/leaderboard HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " + QByteArray(9 * 1024, 'a') + "\r\n\r\n" << QList<int>{431};
    QTest::newRow("body over the limit")
        << "POST /api/save/sync HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
               + QByteArray::number(big_body.size()) + "\r\n\r\n" + big_body
        << QList<int>{413};
    QTest::newRow("chunked body over the limit")
        << "POST /api/save/sync HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked << QList<int>{413};
    QTest::newRow("refused after an answered request")
        << "GET /ota/manifest.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + QByteArray("BREW / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        << QList<int>{200, 405};
}

void TestServerLimits::refused_requests_get_a_status()
{
    QFETCH(QByteArray, request);
    QFETCH(QList<int>, statuses);

    const QList<RawAnswer> answers = exchange(server_->port, request, 5000, int(statuses.size()));
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        QCOMPARE(answers.at(i).status, statuses.at(i));
        if (statuses.at(i) >= 400) {
            QCOMPARE(answers.at(i).json.value("ok"), QJsonValue(false));
            QVERIFY(!answers.at(i).json.value("error").toString().isEmpty());
        }
    }
    QCOMPARE(exchange(server_->port, MANIFEST_REQUEST, 2000).first().status, 200);
}

// Tests and supervisors learn the port from the "listening" line and may stop the server at once:
// a stop signal sent the moment the server says where it listens must stop it cleanly, not end
// the process. The server runs in the test's own process, so a signal it does not catch yet ends
// the test.
void TestServerLimits::stop_signal_as_soon_as_listening()
{
    QString error;
    QString help;
    const auto options = ServerOptions::parse({QStringLiteral("zerbostan-server"), QStringLiteral("--listen"),
                                               QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"), db_->url,
                                               QStringLiteral("--threads"), QStringLiteral("2"), QStringLiteral("--quiet")},
                                              &error, &help);
    QVERIFY2(options, qPrintable(error));
    const GameConfig config;
    HttpServer http(*options);
    Writer writer(options->db);
    writer.start();
    Exchange exchange(config, options->exchange_interval_s);
    GameApi api(options->api, options->db, config, writer, exchange);
    Monitor monitor(options->db);
    monitor.start();
    Metrics metrics(api.route_paths());
    int port = 0;
    const bool ran = http.run(
        api, metrics, monitor,
        [&port](const QString&, int bound) {
            port = bound;
            ::kill(::getpid(), SIGTERM);
        },
        &error);
    api.stop();
    writer.stop();
    QVERIFY2(ran, qPrintable(error));
    QVERIFY(port > 0);
}

QTEST_MAIN(TestServerLimits)
#include "tst_server_limits.moc"
