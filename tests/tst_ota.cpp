/*
 * Drives the updater through its public calls against HTTP servers on the loopback interface and
 * checks the fields, signals and files it leaves behind. A typical test builds an OtaFixture,
 * scripts routes, lays out ota/state.json or ota/patch.pck, and calls start(), which creates the
 * updater and has it read that state. It then triggers a check, lets the event loop run until
 * settled() holds, and compares. TestHttpServer gives the ordinary replies, while TrickleServer
 * controls the pace of a download and StreamingServer its sheer size. Data directories are
 * separate per fixture, but the mounted pack is reached through static Assets calls, so cleanup()
 * drops it after each test.
 */
#include "core/Assets.h"
#include "core/GameConfig.h"
#include "core/I18n.h"
#include "core/OtaManager.h"

#include "TestHttpServer.h"
#include "TestPack.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

// Test rows travel through QVariant, so the addColumn and QFETCH calls that carry a scripted
// response need this type registered.
Q_DECLARE_METATYPE(TestHttpServer::Response)

namespace {

// Gives lower-case hex, the form the updater is expected to store; tests that want capitals
// convert the result themselves.
QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Stands in for a pack where only the transfer matters; longer than one 64 KiB hash chunk.
QByteArray pack_body()
{
    // The pattern repeats every 251 bytes, which does not divide 65536, so each 64 KiB chunk
    // starts at a different phase. A chunk that is skipped, repeated or swapped therefore changes
    // the digest. 200000 bytes make three full chunks and a last one of 3392 bytes.
    QByteArray body;
    for (int i = 0; i < 200000; ++i)
        body.append(char(i * 7 % 251));
    return body;
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    // The result of mkpath is not checked here, because a directory that could not be made shows
    // up as a failed open below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed write returns -1 and a short one less than size(), so both give false. The QFile
    // destructor closes and flushes the file before the caller goes on to start the updater.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that is missing and one that is empty both read as no bytes, so where the difference
// matters the tests ask QFileInfo::exists as well.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The full content expected in state.json. Tests compare whole objects, so a surplus or missing
// key fails just as a wrong value does, while key order plays no part.
QJsonObject state_object(const QString& version, const QString& digest, const QString& config_version)
{
    return {{"pck_version", version}, {"pck_sha256", digest}, {"config_version", config_version}};
}

// Runs the event loop for `ms`, handing the updater frames as the game would.
void run_frames(OtaManager& ota, int ms)
{
    // Used mainly to show that nothing happens: an absent signal cannot be waited for, so the loop
    // gives the updater a fixed span. The time is checked before each pass, so the last one may
    // run slightly beyond `ms`.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QTest::qWait(5);
        ota.process_frame(0.016);
    }
}

// Answers one request with a fixed head and then only the body bytes the test hands it, so the
// test decides how far a download has got.
class TrickleServer : public QObject {
public:
    // The head must end with the blank line itself, since it is written exactly as given and body
    // bytes follow it directly.
    explicit TrickleServer(QByteArray head) : head_(std::move(head))
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            socket_ = server_.nextPendingConnection();
            // A request may arrive in several pieces, so they are gathered until the blank line
            // that ends the headers. `answered_` keeps later reads from sending the head a second
            // time.
            connect(socket_, &QTcpSocket::readyRead, this, [this] {
                request_ += socket_->readAll();
                if (!answered_ && request_.contains("\r\n\r\n")) {
                    answered_ = true;
                    socket_->write(head_);
                }
            });
        });
        // Port 0 lets the system choose a free port, which url() then reads back, so parallel test
        // runs do not collide.
        server_.listen(QHostAddress::LocalHost, 0);
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/pack.pck").arg(server_.serverPort()); }
    bool answered() const { return answered_; }
    // Valid only once answered() is true, because before a client connects there is no socket to
    // write to.
    void send(const QByteArray& bytes) { socket_->write(bytes); }
    // Closes gracefully: bytes still waiting in the socket's buffer are sent first, so a send()
    // directly before this is not lost.
    void finish() { socket_->disconnectFromHost(); }

private:
    QTcpServer server_;
    // The socket belongs to the server object; QPointer turns null if it is destroyed.
    QPointer<QTcpSocket> socket_;
    QByteArray head_;
    QByteArray request_;
    bool answered_ = false;
};

// Answers one request with `size` bytes of filler from a thread of its own, as fast as the client
// takes them. A server on the test's event loop would slow down with the client it serves and hide
// how far the client reads ahead.
class StreamingServer {
public:
    // QThread::create only prepares the thread. It is started in the body, when the semaphore and
    // the atomics declared after `thread_` have been constructed, because serve() uses them at
    // once. The acquire() then holds the constructor until the port is known, so url() is valid
    // from the start.
    StreamingServer(qint64 size, bool send_length)
        : thread_(QThread::create([this, size, send_length] { serve(size, send_length); }))
    {
        thread_->start();
        listening_.acquire();
    }
    ~StreamingServer()
    {
        // The flag has to be set before waiting, or a server with no client would poll for ever.
        // The thread uses the members of this object, so it must have ended before they are
        // destroyed.
        stop_ = true;
        thread_->wait();
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/huge.pck").arg(port_.load()); }
    qint64 body_bytes_sent() const { return sent_; }

private:
    // Guards the loops that deal with the client, so they end both when the test is finished and
    // when the client hangs up, as it does on refusing a pack.
    bool going(const QTcpSocket& socket) const
    {
        return !stop_ && socket.state() == QAbstractSocket::ConnectedState;
    }

    void serve(qint64 size, bool send_length)
    {
        // Server and socket are created inside the thread that uses them, as Qt requires, and are
        // driven by blocking waits because no event loop runs here. Waits of 20 ms keep the delay
        // before `stop_` is noticed short.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port_ = server.serverPort();
        listening_.release();
        while (!stop_ && !server.waitForNewConnection(20)) {
        }
        // Null when the test ended before a client connected. Being declared after `server`, the
        // socket is destroyed first, while its parent still exists.
        const std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        if (!socket)
            return;
        QByteArray request;
        while (going(*socket) && !request.contains("\r\n\r\n")) {
            socket->waitForReadyRead(20);
            request += socket->readAll();
        }
        // Without Content-Length the closing of the connection marks the end of the body, so the
        // client cannot know the size in advance and has to count.
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
        if (send_length)
            head += "Content-Length: " + QByteArray::number(size) + "\r\n";
        socket->write(head + "Connection: close\r\n\r\n");
        const QByteArray block = TestHttpServer::filler_block();
        for (qint64 left = size; left > 0 && going(*socket);) {
            const qint64 n = std::min<qint64>(left, block.size());
            socket->write(block.constData(), n);
            // Waits until the block has left Qt's own buffer before counting it. Otherwise write()
            // would queue the whole body in memory and `sent_` would say nothing about how much
            // the client let through. A block cut off by a disconnect still counts in full, so the
            // figure can be too high by at most one block.
            while (socket->bytesToWrite() > 0 && going(*socket))
                socket->waitForBytesWritten(20);
            left -= n;
            sent_ += n;
        }
        socket->disconnectFromHost();
        // Waiting on a socket that is already unconnected is an error in Qt, and
        // disconnectFromHost() may have finished at once when nothing was left to send.
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(1000);
    }

    std::unique_ptr<QThread> thread_;
    QSemaphore listening_;
    // These three are shared between the server thread and the test thread without a lock, hence
    // the atomics.
    std::atomic<bool> stop_ = false;
    std::atomic<quint16> port_ = 0;
    std::atomic<qint64> sent_ = 0;
};

// An updater in its own data directory, talking to a scripted server. The updater is created by
// start(), so that a test can lay out the data directory first.
struct OtaFixture {
    // With no language `i18n` stays null and the status texts are the bare keys, such as
    // modal_ota_error. With "en" they are the English sentences. `base_path` puts the game's
    // server below a path, as in "/game".
    explicit OtaFixture(const QString& lang = QString(), const QString& base_path = QString())
        : base(server.base_url() + base_path)
    {
        if (!lang.isEmpty()) {
            i18n = std::make_unique<I18n>(dir.path());
            i18n->set_language(lang);
        }
    }

    OtaManager& start()
    {
        OtaManager::Dependencies deps;
        deps.config = &config;
        deps.i18n = i18n.get();
        // The address is handed over as a function that reads `base` when called, so a test may
        // change `base` after construction, for example to clear it.
        deps.base_url = [this] { return base; };
        // Creating the updater is what reads state.json, so anything written to the data directory
        // later is not picked up as the starting state.
        ota = std::make_unique<OtaManager>(dir.path(), deps);
        // Long enough for a loaded test machine, short of QTRY's five seconds.
        ota->set_timeouts_ms(4000, 4000);
        return *ota;
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    void serve_manifest(const QJsonObject& manifest, const QString& path = QStringLiteral("/ota/manifest.json"))
    {
        server.route("GET", path, TestHttpServer::json(manifest));
    }
    void write_state(const QJsonObject& state) const
    {
        // QVERIFY only returns from this helper. A failed write is recorded as a test failure, but
        // the calling test carries on.
        QVERIFY(write_file(path("ota/state.json"), QJsonDocument(state).toJson()));
    }
    QJsonObject state() const { return QJsonDocument::fromJson(read_file(path("ota/state.json"))).object(); }
    // Needs start() to have run. It is also true before any check, so wait on it only after
    // check_for_updates(), which sets is_checking before returning. Both flags are needed because
    // a check can pass straight into a download.
    bool settled() const { return !ota->is_checking && !ota->is_downloading; }

    // Order matters: `base` is initialised from `server`, so `server` comes first. `ota` comes
    // last and so is destroyed first, while the configuration, translations and address it was
    // given still exist.
    TestHttpServer server;
    QTemporaryDir dir;
    GameConfig config;
    std::unique_ptr<I18n> i18n;
    QString base;
    std::unique_ptr<OtaManager> ota;
};

} // namespace

// The over-the-air updater: manifest checks, configuration overrides, pack downloads and their
// verification, and mounting the installed pack at boot.
class TestOta : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name. It calls the matching _data slot once to build the rows,
    // then runs the test once for each row.
    void cleanup();
    void compare_versions_data();
    void compare_versions();
    void resolve_url_data();
    void resolve_url();
    void file_sha256_data();
    void file_sha256();
    void state_file_is_read_at_start_data();
    void state_file_is_read_at_start();
    void manifest_outcomes_data();
    void manifest_outcomes();
    void manifest_failures_data();
    void manifest_failures();
    void pack_download_data();
    void pack_download();
    void failed_download_keeps_installed_pack_data();
    void failed_download_keeps_installed_pack();
    void oversized_pack_is_refused_at_once_data();
    void oversized_pack_is_refused_at_once();
    void progress_is_throttled();
    void check_during_download_changes_nothing();
    void config_override_data();
    void config_override();
    void failed_config_override_is_ignored_data();
    void failed_config_override_is_ignored();
    void boot_mount_data();
    void boot_mount();
    void second_pack_replaces_the_mounted_one();
};

// Runs after every test and every row. Without it a pack mounted by one boot_mount row would still
// supply coin.wav in the next one.
void TestOta::cleanup() { Assets::unmount_pack(); }

void TestOta::compare_versions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("missing part is zero") << "1.0" << "1.0.0" << 0;
    // As text "1.10.0" would sort before "1.9.9"; as numbers 10 is greater than 9.
    QTest::newRow("parts are numbers") << "1.10.0" << "1.9.9" << 1;
    QTest::newRow("last part") << "1.0.0" << "1.0.1" << -1;
    QTest::newRow("first part decides") << "2" << "1.99.99" << 1;
    QTest::newRow("blanks around") << "  1.2.0 " << "1.2.0" << 0;
    QTest::newRow("suffix counts as zero") << "1.0.0-beta" << "1.0.0" << 0;
    QTest::newRow("leading zeros") << "01.002" << "1.2" << 0;
    QTest::newRow("empty") << "" << "1.0.0" << -1;
    QTest::newRow("no numbers") << "x.y" << "0" << 0;
    // The two differ only in the last digit of a number too large for 64 bits. Conversion to an
    // integer would overflow and a double would round both to the same value, so the parts must be
    // compared at full length.
    QTest::newRow("longer than 64 bits")
        << "1.100000000000000000000000000001" << "1.100000000000000000000000000000" << 1;
}

void TestOta::compare_versions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(OtaManager::compare_versions(a, b), order);
    // The swapped call must give the opposite sign, so each row covers both directions and a
    // difference treated on one side only is caught.
    QCOMPARE(OtaManager::compare_versions(b, a), -order);
}

void TestOta::resolve_url_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("relative") << "https://s.example" << "ota/p.pck" << "https://s.example/ota/p.pck";
    QTest::newRow("relative with slash") << "https://s.example" << "/ota/p.pck" << "https://s.example/ota/p.pck";
    QTest::newRow("base with slash") << "https://s.example/" << "ota/p.pck" << "https://s.example/ota/p.pck";
    QTest::newRow("both with slash") << "https://s.example/" << "/ota/p.pck" << "https://s.example/ota/p.pck";
    QTest::newRow("base with a path") << "https://s.example/game" << "cfg.json" << "https://s.example/game/cfg.json";
    QTest::newRow("absolute http") << "https://s.example" << "http://cdn.example/p.pck" << "http://cdn.example/p.pck";
    QTest::newRow("absolute https") << "https://s.example" << "https://cdn.example/p.pck" << "https://cdn.example/p.pck";
    // An empty location gives the base with exactly one slash. The manifest tests rely on this,
    // since an app build without apk_url is announced as "{base}/".
    QTest::newRow("empty") << "https://s.example" << "" << "https://s.example/";
    QTest::newRow("empty, base with slash") << "https://s.example/" << "" << "https://s.example/";
    // Only http and https count as absolute. Anything else is joined to the base, so a local path
    // named in a manifest becomes a request to the game server rather than a file being opened.
    QTest::newRow("other scheme stays on the server")
        << "https://s.example" << "file:///etc/passwd" << "https://s.example/file:///etc/passwd";
}

void TestOta::resolve_url()
{
    QFETCH(QString, base);
    QFETCH(QString, location);
    QFETCH(QString, resolved);
    QCOMPARE(OtaManager::resolve_url(base, location), resolved);
}

void TestOta::file_sha256_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("digest");
    // A missing file gives an empty string, whereas an empty file has a real digest of 64 hex
    // digits, so callers can tell the two apart.
    QTest::newRow("missing") << false << QByteArray() << "";
    QTest::newRow("empty") << true << QByteArray()
                           << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("abc") << true << QByteArray("abc")
                         << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // The expected value is hashed in a single call, so a fault in how the file is read piece by
    // piece shows up as a difference.
    QTest::newRow("several chunks") << true << pack_body() << sha256(pack_body());
}

void TestOta::file_sha256()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(QString, digest);
    QTemporaryDir dir;
    const QString path = dir.filePath("file.bin");
    if (exists)
        QVERIFY(write_file(path, content));
    QCOMPARE(OtaManager::file_sha256(path), digest);
}

void TestOta::state_file_is_read_at_start_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("pck_version");
    QTest::addColumn<QString>("pck_sha256");
    QTest::addColumn<QString>("config_version");
    QTest::newRow("absent") << QByteArray() << "1.0.0" << "" << "1.0.0";
    QTest::newRow("not JSON") << QByteArray("{\"pck_version\":") << "1.0.0" << "" << "1.0.0";
    QTest::newRow("not an object") << QByteArray("[\"1.4.0\"]") << "1.0.0" << "" << "1.0.0";
    // Fields are judged one by one: the array under config_version falls back to "1.0.0", while
    // the valid pck_version beside it is kept.
    QTest::newRow("partial") << QByteArray(R"({"pck_version":"1.4.0","config_version":[]})") << "1.4.0" << ""
                             << "1.0.0";
    QTest::newRow("complete") << QByteArray(R"({"pck_version":"1.4.0","pck_sha256":"ab","config_version":"1.2.0"})")
                              << "1.4.0" << "ab" << "1.2.0";
}

void TestOta::state_file_is_read_at_start()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, pck_version);
    QFETCH(QString, pck_sha256);
    QFETCH(QString, config_version);
    OtaFixture f;
    // Empty content stands for no file at all, which is the "absent" row.
    if (!content.isEmpty())
        QVERIFY(write_file(f.path("ota/state.json"), content));
    OtaManager& ota = f.start();
    QCOMPARE(ota.installed_pck_version, pck_version);
    QCOMPARE(ota.installed_pck_sha256, pck_sha256);
    QCOMPARE(ota.installed_config_version, config_version);
}

void TestOta::manifest_outcomes_data()
{
    const QString digest = sha256(pack_body());
    QTest::addColumn<QJsonObject>("manifest");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("apk");
    QTest::addColumn<QString>("apk_url");

    // A newer app build outranks a newer pack in the same manifest: the update is announced and
    // the pack is not fetched. With apk_url missing, the link falls back to the server's root.
    QTest::newRow("newer app build and newer pack")
        << QJsonObject{{"latest_apk_version", "1.0.1"}, {"pck_version", "1.1.0"}, {"pck_url", "/packs/p.pck"},
                       {"pck_sha256", digest}}
        << "New APK available: 1.0.1" << true << "{base}/";
    // The announcement names the latest version, 1.0.2, and not the required minimum, 1.0.1.
    QTest::newRow("required app build")
        << QJsonObject{{"min_apk_version", "1.0.1"}, {"latest_apk_version", "1.0.2"}, {"apk_url", "dl/z.apk"}}
        << "New APK available: 1.0.2" << true << "{base}/dl/z.apk";
    QTest::newRow("app build with a huge version")
        << QJsonObject{{"latest_apk_version", "1.0.99999999999999999999999"}, {"apk_url", "https://store.example/z"}}
        << "New APK available: 1.0.99999999999999999999999" << true << "https://store.example/z";
    QTest::newRow("older app build")
        << QJsonObject{{"latest_apk_version", "0.9.0"}, {"min_apk_version", "0.8"}} << "Game is up to date!" << false << "";
    QTest::newRow("pack version equal")
        << QJsonObject{{"pck_version", "1.0.0"}, {"pck_url", "/packs/p.pck"}, {"pck_sha256", digest}}
        << "Game is up to date!" << false << "";
    // Without pck_url there is nothing to fetch, so the manifest counts as up to date and not as
    // an error.
    QTest::newRow("newer pack without location")
        << QJsonObject{{"pck_version", "1.1.0"}, {"pck_sha256", digest}} << "Game is up to date!" << false << "";
    // Values of the wrong type are treated as absent. They neither fail the check nor get
    // converted, so the number 7 is not used as an address.
    QTest::newRow("values of other types")
        << QJsonObject{{"latest_apk_version", QJsonValue::Null}, {"min_apk_version", true}, {"pck_version", QJsonArray{2}},
                       {"pck_url", QJsonObject{{"a", 1}}}, {"config_url", 7}}
        << "Game is up to date!" << false << "";
    QTest::newRow("empty") << QJsonObject() << "Game is up to date!" << false << "";
}

void TestOta::manifest_outcomes()
{
    QFETCH(QJsonObject, manifest);
    QFETCH(QString, status);
    QFETCH(bool, apk);
    QFETCH(QString, apk_url);
    OtaFixture f(QStringLiteral("en"));
    f.serve_manifest(manifest);
    // The pack is really on offer, so the request count of 0 further down means the updater chose
    // not to fetch it.
    f.server.route("GET", "/packs/p.pck", TestHttpServer::raw(200, pack_body(), "application/octet-stream"));
    OtaManager& ota = f.start();
    QSignalSpy statuses(&ota, &OtaManager::ota_status_changed);
    QSignalSpy apk_spy(&ota, &OtaManager::apk_update_available);

    ota.check_for_updates();
    // Checked before the event loop runs again: the flag must be set within the call, or the wait
    // below would succeed before anything had happened.
    QVERIFY(ota.is_checking);
    QTRY_VERIFY(f.settled());

    QCOMPARE(statuses.first(), QVariantList({"Checking for updates...", 0.0}));
    QCOMPARE(ota.status_text, status);
    QCOMPARE(statuses.last().at(0).toString(), status);
    // An announced app build leaves the bar at 0, since there is still something to do, while an
    // up-to-date game reports 1.
    QCOMPARE(statuses.last().at(1).toDouble(), apk ? 0.0 : 1.0);
    QCOMPARE(apk_spy.count(), apk ? 1 : 0);
    QCOMPARE(f.server.count("/packs/p.pck"), 0);
    QCOMPARE(ota.installed_pck_version, QStringLiteral("1.0.0"));
    if (apk) {
        // The port is known only once the fixture exists, so the row holds a placeholder that is
        // filled in here.
        apk_url.replace("{base}", f.base);
        QCOMPARE(apk_spy.first(), QVariantList({ota.pending_apk_version, apk_url}));
        QCOMPARE(ota.pending_apk_url, apk_url);
    } else {
        QCOMPARE(ota.progress, 1.0);
    }
    // value(0) yields a default request when none arrived, so the comparison below fails cleanly
    // instead of reading past the end of the list.
    const TestHttpServer::Request request = f.server.requests_to("/ota/manifest.json").value(0);
    QCOMPARE(request.method, QByteArray("GET"));
    QVERIFY(request.header("authorization").isEmpty());
}

void TestOta::manifest_failures_data()
{
    QTest::addColumn<TestHttpServer::Response>("response");
    QTest::addColumn<QString>("server");
    TestHttpServer::Response silent;
    silent.never_answer = true;
    // A valid manifest with a newer pack version. In the rows that use it only the missing server
    // can cause the error, not the content.
    const TestHttpServer::Response ok_json = TestHttpServer::json({{"pck_version", "1.1.0"}});
    // The body alone would be acceptable, so this row shows that the HTTP status is checked before
    // the JSON is used.
    QTest::newRow("server error") << TestHttpServer::json({{"pck_version", "1.1.0"}}, 500) << "up";
    QTest::newRow("not found") << TestHttpServer::raw(404, "missing", "text/plain") << "up";
    QTest::newRow("HTML page") << TestHttpServer::raw(200, "<html><body>Welcome</body></html>") << "up";
    QTest::newRow("JSON array") << TestHttpServer::raw(200, "[1,2]", "application/json") << "up";
    QTest::newRow("empty body") << TestHttpServer::raw(200, "", "application/json") << "up";
    QTest::newRow("never answers") << silent << "up";
    QTest::newRow("server gone") << ok_json << "closed";
    QTest::newRow("no server address") << ok_json << "none";
}

void TestOta::manifest_failures()
{
    QFETCH(TestHttpServer::Response, response);
    QFETCH(QString, server);
    OtaFixture f;
    f.server.route("GET", "/ota/manifest.json", response);
    if (server == QLatin1String("closed"))
        f.server.close();
    if (server == QLatin1String("none"))
        f.base.clear();
    OtaManager& ota = f.start();
    // Must follow start(), which sets its own longer values.
    ota.set_timeouts_ms(300, 300);
    // A recognisable value: the error signal reports 0.0, yet the field must still hold 0.4
    // afterwards, so a failed check does not wipe the stored progress.
    ota.progress = 0.4;
    QSignalSpy statuses(&ota, &OtaManager::ota_status_changed);
    QElapsedTimer timer;
    timer.start();

    ota.check_for_updates();
    QTRY_VERIFY(f.settled());

    // Shows that the timeout ended the check and not some earlier error. The 50 ms below the
    // configured 300 allow for timer inaccuracy.
    if (response.never_answer)
        QVERIFY(timer.elapsed() >= 250);
    QCOMPARE(ota.status_text, QStringLiteral("modal_ota_error"));
    QCOMPARE(statuses.last(), QVariantList({"modal_ota_error", 0.0}));
    QCOMPARE(ota.progress, 0.4);
    QVERIFY(!QFileInfo::exists(ota.pck_tmp_path()));
}

void TestOta::pack_download_data()
{
    const QString digest = sha256(pack_body());
    QTest::addColumn<QString>("manifest_digest");
    QTest::addColumn<bool>("send_length");
    QTest::addColumn<bool>("installed");
    QTest::newRow("lower-case digest") << digest << true << true;
    QTest::newRow("upper-case digest") << digest.toUpper() << true << true;
    QTest::newRow("without Content-Length") << digest << false << true;
    // A pack without a digest cannot be verified, so it ends as an error just as a mismatch does.
    // Both are still downloaded once, as the request count shows.
    QTest::newRow("no digest") << "" << true << false;
    QTest::newRow("digest mismatch") << sha256("another pack") << true << false;
}

void TestOta::pack_download()
{
    QFETCH(QString, manifest_digest);
    QFETCH(bool, send_length);
    QFETCH(bool, installed);
    OtaFixture f;
    // The location has no leading slash, so the request for /packs/p.pck also shows that it was
    // resolved against the base address.
    f.serve_manifest({{"pck_version", "1.2.0"}, {"pck_url", "packs/p.pck"}, {"pck_sha256", manifest_digest}});
    TestHttpServer::Response pack = TestHttpServer::raw(200, pack_body(), "application/octet-stream");
    pack.send_length = send_length;
    f.server.route("GET", "/packs/p.pck", pack);
    OtaManager& ota = f.start();
    QSignalSpy statuses(&ota, &OtaManager::ota_status_changed);
    QSignalSpy ready(&ota, &OtaManager::ota_ready_to_reload);

    ota.check_for_updates();
    QTRY_VERIFY(f.settled());

    QCOMPARE(f.server.count("/packs/p.pck"), 1);
    QVERIFY(statuses.contains(QVariantList({"modal_ota_downloading", 0.0})));
    // Holds for every row: the temporary file has either become the installed pack or been
    // removed.
    QVERIFY(!QFileInfo::exists(ota.pck_tmp_path()));
    if (installed) {
        const QString digest = sha256(pack_body());
        QCOMPARE(read_file(ota.pck_path()), pack_body());
        // The digest on record is lower case even where the manifest gave capitals, and
        // config_version keeps its default because the pack download does not touch it.
        QCOMPARE(f.state(), state_object("1.2.0", digest, "1.0.0"));
        QCOMPARE(ota.installed_pck_version, QStringLiteral("1.2.0"));
        QCOMPARE(ota.installed_pck_sha256, digest);
        QCOMPARE(ota.pending_reload_version, QStringLiteral("1.2.0"));
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.first().at(0).toString(), QStringLiteral("1.2.0"));
        QCOMPARE(statuses.last(), QVariantList({"modal_ota_ready", 1.0}));
        QCOMPARE(ota.progress, 1.0);
    } else {
        // A refused pack must leave no trace: no file, no change of version, nothing pending and
        // no reload signal.
        QVERIFY(!QFileInfo::exists(ota.pck_path()));
        QCOMPARE(ota.installed_pck_version, QStringLiteral("1.0.0"));
        QVERIFY(ota.pending_reload_version.isEmpty());
        QCOMPARE(ready.count(), 0);
        QCOMPARE(statuses.last(), QVariantList({"modal_ota_error", 0.0}));
    }
}

void TestOta::failed_download_keeps_installed_pack_data()
{
    QTest::addColumn<TestHttpServer::Response>("response");
    TestHttpServer::Response silent;
    silent.never_answer = true;
    // The body is the right pack with the right digest, so only the status code can cause the
    // refusal.
    QTest::newRow("server error") << TestHttpServer::raw(500, pack_body(), "application/octet-stream");
    QTest::newRow("not found") << TestHttpServer::raw(404, "missing", "text/plain");
    QTest::newRow("other bytes") << TestHttpServer::raw(200, "not the pack", "application/octet-stream");
    QTest::newRow("never answers") << silent;
}

void TestOta::failed_download_keeps_installed_pack()
{
    QFETCH(TestHttpServer::Response, response);
    OtaFixture f;
    const QByteArray old_pack = "the installed pack";
    // The old pack and its state are written before start(), so the updater begins at version
    // 1.1.0 and sees 1.2.0 as newer.
    QVERIFY(write_file(f.path("ota/patch.pck"), old_pack));
    const QJsonObject state = state_object("1.1.0", sha256(old_pack), "1.0.0");
    f.write_state(state);
    f.serve_manifest({{"pck_version", "1.2.0"}, {"pck_url", "/packs/p.pck"}, {"pck_sha256", sha256(pack_body())}});
    f.server.route("GET", "/packs/p.pck", response);
    OtaManager& ota = f.start();
    ota.set_timeouts_ms(300, 300);

    ota.check_for_updates();
    QTRY_VERIFY(f.settled());

    QCOMPARE(f.server.count("/packs/p.pck"), 1);
    QCOMPARE(ota.status_text, QStringLiteral("modal_ota_error"));
    QCOMPARE(read_file(ota.pck_path()), old_pack);
    // File and state must both be unchanged. A new version recorded beside the old bytes would
    // fail the digest check at the next boot.
    QCOMPARE(f.state(), state);
    QCOMPARE(ota.installed_pck_version, QStringLiteral("1.1.0"));
    QVERIFY(!QFileInfo::exists(ota.pck_tmp_path()));
}

void TestOta::oversized_pack_is_refused_at_once_data()
{
    constexpr qint64 limit = OtaManager::MAX_PACK_BYTES;
    constexpr qint64 mib = 1024 * 1024;
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("send_length");
    // The most of the body that may leave the server before the download ends: the client reads
    // no further ahead than it counts, and the sockets' buffers take a few MiB.
    QTest::addColumn<qint64>("most_sent");
    // One byte over the limit is enough. The size is known from the header, so the download should
    // end with at most a few buffers sent, far below 64 MiB.
    QTest::newRow("announced above the limit") << limit + 1 << true << 64 * mib;
    // The server has 256 MiB more than the limit to give, but only 64 MiB beyond it may leave. A
    // client that did not count would take the whole body and exceed that bound.
    QTest::newRow("unannounced, counted past the limit") << limit + 256 * mib << false << limit + 64 * mib;
}

void TestOta::oversized_pack_is_refused_at_once()
{
    QFETCH(qint64, size);
    QFETCH(bool, send_length);
    QFETCH(qint64, most_sent);
    StreamingServer server(size, send_length);
    OtaFixture f;
    const QByteArray old_pack = "the installed pack";
    QVERIFY(write_file(f.path("ota/patch.pck"), old_pack));
    const QJsonObject state = state_object("1.1.0", sha256(old_pack), "1.0.0");
    f.write_state(state);
    OtaManager& ota = f.start();
    // Only the size can end these downloads in time.
    ota.set_timeouts_ms(4000, 60000);

    ota.download_and_apply_pck(server.url(), "1.2.0", sha256(pack_body()));
    // Needs more than QTRY's usual five seconds, as the second row transfers data up to the limit.
    // It stays well below the 60-second timeout, so a download ended by that timeout would fail
    // here.
    QTRY_VERIFY_WITH_TIMEOUT(!ota.is_downloading, 20000);

    QCOMPARE(ota.status_text, QStringLiteral("modal_ota_error"));
    // The decisive check. The filler does not match the digest either, so a client that read
    // everything would also report an error and keep the old pack; only the amount sent shows that
    // it stopped early.
    QVERIFY2(server.body_bytes_sent() < most_sent, qPrintable(QString::number(server.body_bytes_sent())));
    QCOMPARE(read_file(ota.pck_path()), old_pack);
    QCOMPARE(f.state(), state);
    QCOMPARE(ota.installed_pck_version, QStringLiteral("1.1.0"));
    QVERIFY(!QFileInfo::exists(ota.pck_tmp_path()));
}

void TestOta::progress_is_throttled()
{
    // With 1000 bytes each 10 are one percent, which makes the steps below easy to follow.
    const QByteArray body = pack_body().left(1000);
    TrickleServer trickle("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
    OtaFixture f(QStringLiteral("en"));
    OtaManager& ota = f.start();
    QSignalSpy statuses(&ota, &OtaManager::ota_status_changed);

    ota.download_and_apply_pck(trickle.url(), "1.2.0", sha256(body));
    // Compared without running the event loop, so the first signal must come from within the call,
    // before any answer from the server.
    QCOMPARE(statuses.last(), QVariantList({"Downloading... 0%", 0.0}));
    QTRY_VERIFY(trickle.answered());

    // 10 of 1000 bytes is 1%, too small a step from 0% to be reported, so the count stays at the
    // initial signal.
    trickle.send(body.mid(0, 10));
    run_frames(ota, 150);
    QCOMPARE(statuses.count(), 1);

    trickle.send(body.mid(10, 20));
    // QTRY_VERIFY evaluates its expression again on each poll, so the comma operator hands the
    // updater a frame every time before counting. The extra parentheses stop the macro from taking
    // the comma as an argument separator. 30 bytes in total make 3%, enough to report.
    QTRY_VERIFY((ota.process_frame(0.016), statuses.count() == 2));
    QCOMPARE(statuses.last(), QVariantList({"Downloading... 3%", 0.03}));
    QCOMPARE(ota.progress, 0.03);

    // 40 bytes make 4%, only one point above the last report of 3%, so nothing is sent. The step
    // is measured from the last reported value and not from zero.
    trickle.send(body.mid(30, 10));
    run_frames(ota, 150);
    QCOMPARE(statuses.count(), 2);

    trickle.send(body.mid(40, 460));
    QTRY_VERIFY((ota.process_frame(0.016), statuses.count() == 3));
    QCOMPARE(statuses.last(), QVariantList({"Downloading... 50%", 0.5}));

    trickle.send(body.mid(500));
    trickle.finish();
    // No frames are handed over here, so the end of the download does not depend on
    // process_frame(). Exactly one more signal, the final one, follows the 50% report.
    QTRY_VERIFY(!ota.is_downloading);
    QCOMPARE(statuses.count(), 4);
    QCOMPARE(statuses.last(), QVariantList({"New patch ready! Restart to apply.", 1.0}));
}

void TestOta::check_during_download_changes_nothing()
{
    OtaFixture f;
    f.serve_manifest({{"pck_version", "1.2.0"}, {"pck_url", "/packs/p.pck"}, {"pck_sha256", sha256(pack_body())}});
    TestHttpServer::Response silent;
    // A pack that is never answered keeps the download open for as long as the test needs.
    silent.never_answer = true;
    f.server.route("GET", "/packs/p.pck", silent);
    OtaManager& ota = f.start();
    ota.check_for_updates();
    QTRY_COMPARE(f.server.count("/packs/p.pck"), 1);
    QVERIFY(ota.is_downloading);
    // Attached only now, so signals from the check and the start of the download are not counted.
    QSignalSpy statuses(&ota, &OtaManager::ota_status_changed);
    const QString status = ota.status_text;

    ota.check_for_updates(true);
    // A different address and version, so a second download that started or replaced the first
    // would show up as a request for other.pck.
    ota.download_and_apply_pck(f.base + "/packs/other.pck", "1.3.0", sha256(pack_body()));
    QVERIFY(!ota.is_checking);
    // Gives a stray request or signal time to appear before the counts are compared.
    run_frames(ota, 150);

    QCOMPARE(f.server.count("/ota/manifest.json"), 1);
    QCOMPARE(f.server.count("/packs/other.pck"), 0);
    QCOMPARE(statuses.count(), 0);
    QCOMPARE(ota.status_text, status);
    QVERIFY(ota.is_downloading);

    // Quitting mid-download leaves no partial file behind.
    const QString tmp = ota.pck_tmp_path();
    f.ota.reset();
    QVERIFY(!QFileInfo::exists(tmp));
}

void TestOta::config_override_data()
{
    QTest::addColumn<QString>("base_path");
    QTest::addColumn<QString>("config_url");
    QTest::addColumn<QString>("fetched_path");
    QTest::addColumn<QString>("config_version");
    QTest::addColumn<QString>("applied_version");
    QTest::addColumn<bool>("newer_app_build");
    QTest::newRow("relative") << "/game/" << "cfg/override.json" << "/game/cfg/override.json" << "2.0.0" << "2.0.0" << false;
    QTest::newRow("relative with slash") << "/game" << "/cfg/override.json" << "/game/cfg/override.json" << "2.0.0"
                                         << "2.0.0" << false;
    // The placeholder is replaced in the test by the server's real address, without the "/game"
    // path. The expected request path shows that an absolute location ignores the base.
    QTest::newRow("absolute") << "/game" << "{server}/elsewhere/override.json" << "/elsewhere/override.json" << "2.0.0"
                              << "2.0.0" << false;
    // Without config_version in use, the override is still applied and the recorded version stays
    // at the 1.5.0 already in the state file.
    QTest::newRow("without a label") << "/game" << "cfg/override.json" << "/game/cfg/override.json" << ""
                                     << "1.5.0" << false;
    // Unlike a pack, a configuration override is not held back by a newer app build: both take
    // effect in the same check.
    QTest::newRow("alongside a newer app build") << "/game" << "cfg/override.json" << "/game/cfg/override.json"
                                                 << "2.0.0" << "2.0.0" << true;
}

void TestOta::config_override()
{
    QFETCH(QString, base_path);
    QFETCH(QString, config_url);
    QFETCH(QString, fetched_path);
    QFETCH(QString, config_version);
    QFETCH(QString, applied_version);
    QFETCH(bool, newer_app_build);
    OtaFixture f(QString(), base_path);
    f.write_state(state_object("1.0.0", "", "1.5.0"));
    QJsonObject manifest{{"config_url", config_url.replace("{server}", f.server.base_url())},
                         {"config_version", config_version}};
    if (newer_app_build)
        manifest.insert("latest_apk_version", "1.1.0");
    // The same manifest path is expected whether the base is "/game" or "/game/", so no double
    // slash may arise.
    f.serve_manifest(manifest, "/game/ota/manifest.json");
    f.server.route("GET", fetched_path, TestHttpServer::json({{"branch_multipliers", QJsonObject{{"carsi", 3.5}}}}));
    OtaManager& ota = f.start();
    QSignalSpy applied(&ota, &OtaManager::config_applied);
    QSignalSpy updated(&f.config, &GameConfig::config_updated);

    ota.check_for_updates();
    // Waits for the signal and not for settled(), since the outcome looked for here is the applied
    // configuration. The check itself is awaited further down, before its status text is compared.
    QTRY_COMPARE(applied.count(), 1);

    QCOMPARE(applied.first().at(0).toString(), applied_version);
    QCOMPARE(updated.count(), 1);
    // 3.5 differs from the built-in 2.4, which the failure test below expects, so the value can
    // only come from the override.
    QCOMPARE(f.config.get_branch_def("carsi").profit_mult, 3.5);
    QCOMPARE(ota.installed_config_version, applied_version);
    QCOMPARE(f.state().value("config_version").toString(), applied_version);
    QVERIFY(f.server.requests_to(fetched_path).value(0).header("authorization").isEmpty());
    QTRY_VERIFY(f.settled());
    QCOMPARE(ota.status_text, newer_app_build ? QStringLiteral("modal_ota_new_apk") : QStringLiteral("modal_ota_up_to_date"));
}

void TestOta::failed_config_override_is_ignored_data()
{
    QTest::addColumn<TestHttpServer::Response>("response");
    TestHttpServer::Response silent;
    silent.never_answer = true;
    // The override itself is valid, so only the status code 500 can keep it from being applied.
    QTest::newRow("server error") << TestHttpServer::json({{"branch_multipliers", QJsonObject{{"carsi", 3.5}}}}, 500);
    QTest::newRow("HTML page") << TestHttpServer::raw(200, "<html>maintenance</html>");
    QTest::newRow("JSON array") << TestHttpServer::raw(200, "[{\"branch_multipliers\":{}}]", "application/json");
    QTest::newRow("never answers") << silent;
}

void TestOta::failed_config_override_is_ignored()
{
    QFETCH(TestHttpServer::Response, response);
    OtaFixture f;
    f.serve_manifest({{"config_url", "cfg.json"}, {"config_version", "2.0.0"}});
    f.server.route("GET", "/cfg.json", response);
    OtaManager& ota = f.start();
    ota.set_timeouts_ms(300, 300);
    QSignalSpy applied(&ota, &OtaManager::config_applied);
    QSignalSpy updated(&f.config, &GameConfig::config_updated);

    ota.check_for_updates();
    QTRY_COMPARE(f.server.count("/cfg.json"), 1);
    // First the request must have arrived, then 400 ms pass, longer than the 300 ms timeout, so
    // the row that is never answered has also run its course before the checks.
    run_frames(ota, 400);

    QCOMPARE(applied.count(), 0);
    QCOMPARE(updated.count(), 0);
    QCOMPARE(f.config.get_branch_def("carsi").profit_mult, 2.4);
    QCOMPARE(ota.installed_config_version, QStringLiteral("1.0.0"));
    // The override is optional: when it fails, the check still ends as up to date and not as an
    // error.
    QCOMPARE(ota.status_text, QStringLiteral("modal_ota_up_to_date"));
}

void TestOta::boot_mount_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("warning");
    const QString mismatch = QStringLiteral("OTA PCK SHA-256 mismatch, clearing corrupt pack.");
    QTest::newRow("intact") << "none" << "";
    QTest::newRow("digest recorded in capitals") << "capitals" << "";
    QTest::newRow("bytes changed after install") << "bytes" << mismatch;
    // An installed pack without a recorded digest is treated like a mismatch and is not mounted
    // unverified.
    QTest::newRow("digest missing") << "digest" << mismatch;
    QTest::newRow("not a pack") << "format" << "OTA PCK failed to mount, clearing.";
    QTest::newRow("damaged inside, digest of the damaged file") << "layout" << "OTA PCK failed to mount, clearing.";
    // Nothing is left to clear, so no warning is expected, but the recorded version must still go
    // back to 1.0.0.
    QTest::newRow("file missing") << "file" << "";
}

void TestOta::boot_mount()
{
    QFETCH(QString, damage);
    QFETCH(QString, warning);
    OtaFixture f;
    const QString built = f.path("built.pck");
    // The pack is built for real, outside the ota directory, so each row can damage its bytes
    // before putting them in place.
    QVERIFY(!TestPack::build(f.path("pack"), {{"assets/audio/coin.wav", "pack coin"}}, built).isEmpty());
    QByteArray pack = read_file(built);
    QString digest = sha256(pack);
    if (damage == QLatin1String("capitals"))
        digest = digest.toUpper();
    // XOR with a nonzero value is certain to change the byte. The digest was taken before this, so
    // it no longer fits.
    if (damage == QLatin1String("bytes"))
        pack[pack.size() / 2] = char(pack[pack.size() / 2] ^ 0x5a);
    if (damage == QLatin1String("digest"))
        digest.clear();
    if (damage == QLatin1String("format")) {
        pack = "not a resource file";
        // The digest is taken again from the new bytes, so the hash check passes and only the
        // mount itself can refuse the file. The "layout" row does the same.
        digest = sha256(pack);
    }
    if (damage == QLatin1String("layout")) {
        // The tree offset points at the last bytes: every node would be read past the end.
        const qint32 tree = qint32(pack.size() - 4);
        // The offset is a big-endian 32-bit number at bytes 8 to 11 of the file.
        qToBigEndian(tree, pack.data() + 8);
        digest = sha256(pack);
    }
    if (damage != QLatin1String("file"))
        QVERIFY(write_file(f.path("ota/patch.pck"), pack));
    f.write_state(state_object("1.3.0", digest, "1.1.0"));
    OtaManager& ota = f.start();
    // Rows without an expected warning fail on any warning at all. In the others ignoreMessage
    // makes the test fail if that exact text does not appear. Both must be set up before the
    // mount.
    if (warning.isEmpty())
        QTest::failOnWarning(QRegularExpression(".*"));
    else
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));

    const QString version = ota.mount_installed_pck_on_boot();

    const bool mounted = damage == QLatin1String("none") || damage == QLatin1String("capitals");
    // coin.wav shows whether the pack is in use. Its content in the pack is a distinct text, and a
    // missing file reads as "", so the comparison is true only when the pack supplies it.
    QCOMPARE(Assets::read("assets/audio/coin.wav").value_or("") == "pack coin", mounted);
    // click.wav is not in the pack, so it must remain available whether or not the pack was
    // mounted.
    QVERIFY(Assets::exists("assets/audio/click.wav"));
    if (mounted) {
        QCOMPARE(version, QStringLiteral("1.3.0"));
        QCOMPARE(Assets::mounted_pack(), ota.pck_path());
        // A successful mount does not rewrite the state; a digest recorded in capitals stays as it
        // was.
        QCOMPARE(f.state(), state_object("1.3.0", digest, "1.1.0"));
    } else {
        QCOMPARE(version, QStringLiteral("1.0.0"));
        QCOMPARE(Assets::mounted_pack(), QString());
        QVERIFY(!QFileInfo::exists(ota.pck_path()));
        QCOMPARE(ota.installed_pck_version, QStringLiteral("1.0.0"));
        // Clearing affects only the pack's version and digest. The configuration version 1.1.0 is
        // independent of the pack and is kept.
        QCOMPARE(f.state(), state_object("1.0.0", "", "1.1.0"));
    }
}

void TestOta::second_pack_replaces_the_mounted_one()
{
    OtaFixture f;
    // The first pack is built straight into its installed place, so the directory has to exist
    // beforehand.
    QVERIFY(QDir().mkpath(f.path("ota")));
    const QString first_digest = TestPack::build(f.path("first"), {{"assets/audio/coin.wav", "first"}}, f.path("ota/patch.pck"));
    QVERIFY(!first_digest.isEmpty());
    f.write_state(state_object("1.1.0", first_digest, "1.0.0"));
    const QString second = f.path("second.pck");
    const QString second_digest = TestPack::build(f.path("second"), {{"assets/audio/coin.wav", "second"}}, second);
    QVERIFY(!second_digest.isEmpty());
    f.serve_manifest({{"pck_version", "1.2.0"}, {"pck_url", "/packs/p.pck"}, {"pck_sha256", second_digest}});
    f.server.route("GET", "/packs/p.pck", TestHttpServer::raw(200, read_file(second), "application/octet-stream"));
    OtaManager& ota = f.start();
    // Mounts the first pack before the check, which makes this an update of a pack in use.
    QCOMPARE(ota.mount_installed_pck_on_boot(), QStringLiteral("1.1.0"));

    ota.check_for_updates();
    QTRY_VERIFY(f.settled());
    QCOMPARE(ota.status_text, QStringLiteral("modal_ota_ready"));
    // The file on disk is already the new one, while the assets read below must still come from
    // the old one.
    QCOMPARE(read_file(ota.pck_path()), read_file(second));
    // The running game keeps the pack it mounted until the reload.
    QCOMPARE(Assets::read("assets/audio/coin.wav").value_or(""), QByteArray("first"));

    QSignalSpy reload(&ota, &OtaManager::reload_requested);
    // The updater only asks for the reload by signal. The test then plays the game's part by
    // calling the boot mount again, which is where the new pack replaces the old.
    ota.reload_to_apply_ota();
    QCOMPARE(reload.count(), 1);
    QCOMPARE(ota.mount_installed_pck_on_boot(), QStringLiteral("1.2.0"));
    QCOMPARE(Assets::read("assets/audio/coin.wav").value_or(""), QByteArray("second"));
    // Mounting does not clear the pending version.
    QCOMPARE(ota.pending_reload_version, QStringLiteral("1.2.0"));
}

// Runs with QCoreApplication, so an event loop is available for network and timers but no display
// is needed. The include after it is required because a class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestOta)
#include "tst_ota.moc"
