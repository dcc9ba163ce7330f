// A crowd of connections that all ask at once, each asking again as soon as it is answered, must
// be answered in turn: no connection waits while others are answered over and over.

#include "ServerProcess.h"

#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string post(const char* path, const std::string& body, const std::string& token = {})
{
    std::string request = std::string("POST ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!token.empty())
        request += "Authorization: Bearer " + token + "\r\n";
    return request + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One keep-alive connection of the crowd, speaking plain HTTP on a non-blocking socket.
struct Client {
    int fd = -1;
    std::string received;

    // Takes one whole answer's body off what was received; false while the answer is incomplete.
    bool take_answer(std::string* body)
    {
        const std::size_t head = received.find("\r\n\r\n");
        if (head == std::string::npos)
            return false;
        std::size_t length = 0;
        if (const std::size_t at = received.find("Content-Length: "); at != std::string::npos && at < head)
            length = std::stoul(received.substr(at + 16));
        if (received.size() < head + 4 + length)
            return false;
        *body = received.substr(head + 4, length);
        received.erase(0, head + 4 + length);
        return true;
    }
};

} // namespace

class TestServerCrowd : public QObject {
    Q_OBJECT

private slots:
    void a_crowd_is_answered_in_turn();
};

void TestServerCrowd::a_crowd_is_answered_in_turn()
{
    // Enough connections that the server cannot read them all in one go.
    constexpr int CONNECTIONS = 2000;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < rlim_t(CONNECTIONS + 100)) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, CONNECTIONS + 100);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < rlim_t(CONNECTIONS + 100))
        QSKIP("too few file descriptors for the crowd");

    REQUIRE_BACKEND();
    TestDatabase db;
    // One network thread: the server is the slower side, so requests queue up in it. Quiet: the
    // test reads no output while the crowd runs.
    ServerProcess server(db, {QStringLiteral("--threads"), QStringLiteral("1"), QStringLiteral("--max-connections"),
                              QString::number(CONNECTIONS + 100), QStringLiteral("--auth-limit"), QStringLiteral("0"),
                              QStringLiteral("--quiet")});
    QVERIFY(server.start());

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(server.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int poller = epoll_create1(0);
    QVERIFY(poller >= 0);
    std::vector<Client> clients(CONNECTIONS);
    for (int i = 0; i < CONNECTIONS; ++i) {
        Client& client = clients[i];
        client.fd = socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(client.fd >= 0);
        QVERIFY(::connect(client.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        const int one = 1;
        setsockopt(client.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fcntl(client.fd, F_SETFL, O_NONBLOCK);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u32 = quint32(i);
        QVERIFY(epoll_ctl(poller, EPOLL_CTL_ADD, client.fd, &event) == 0);
    }

    std::vector<std::string> requests(CONNECTIONS);
    std::vector<std::string> answers_of(CONNECTIONS);
    const auto ask = [&](int i) {
        const std::string& request = requests[i];
        return ::send(clients[i].fd, request.data(), request.size(), MSG_NOSIGNAL) == qint64(request.size());
    };
    // Every connection asks at once; with `again` each asks anew as soon as it is answered. The
    // answers taken until every connection had one, -1 when one never came.
    const auto round = [&](bool again) {
        std::vector<bool> answered(CONNECTIONS, false);
        int waiting = CONNECTIONS;
        long answers = 0;
        for (int i = 0; i < CONNECTIONS; ++i) {
            if (!ask(i))
                return -1L;
        }
        QDeadlineTimer deadline(20'000);
        std::vector<epoll_event> events(256);
        char buffer[4096];
        while (waiting > 0 && !deadline.hasExpired()) {
            const int ready = epoll_wait(poller, events.data(), int(events.size()), 100);
            for (int e = 0; e < ready; ++e) {
                const int i = int(events[e].data.u32);
                Client& client = clients[i];
                qint64 got = 0;
                while ((got = ::recv(client.fd, buffer, sizeof buffer, 0)) > 0)
                    client.received.append(buffer, std::size_t(got));
                std::string body;
                while (client.take_answer(&body)) {
                    ++answers;
                    if (!answered[i]) {
                        answered[i] = true;
                        answers_of[i] = body;
                        --waiting;
                    }
                    if (again && waiting > 0 && !ask(i))
                        return -1L;
                }
            }
        }
        return waiting == 0 ? answers : -1L;
    };

    for (int i = 0; i < CONNECTIONS; ++i)
        requests[i] = post("/api/auth/guest", "{\"device_id\":\"dv_crowd_" + std::to_string(i) + "\"}");
    QCOMPARE(round(false), long(CONNECTIONS));
    // Syncs with a save of a few kilobytes, as the game sends them.
    const std::string save = "{\"save_data\":{\"seq\":1,\"notes\":\"" + std::string(2000, 'x') + "\"}}";
    for (int i = 0; i < CONNECTIONS; ++i) {
        const QByteArray token =
            QJsonDocument::fromJson(QByteArray::fromStdString(answers_of[i])).object().value("token").toString().toUtf8();
        QVERIFY(!token.isEmpty());
        requests[i] = post("/api/save/sync", save, token.toStdString());
    }
    const long answers = round(true);
    QVERIFY2(answers > 0, "a connection was never answered");
    QVERIFY2(answers_of[0].find("server_time") != std::string::npos, answers_of[0].c_str());
    // Served in turn, a connection asks again behind the others still waiting, so its second
    // answer comes about when the last of them gets the first.
    QVERIFY2(answers < 3L * CONNECTIONS / 2,
             qPrintable(QStringLiteral("%1 answers went out before each of %2 connections had one").arg(answers).arg(CONNECTIONS)));

    for (const Client& client : clients)
        ::close(client.fd);
    ::close(poller);
}

QTEST_GUILESS_MAIN(TestServerCrowd)
#include "tst_server_crowd.moc"
