/*
 * Runs the online client against HTTP servers living in the test process and checks both what goes
 * over the wire and what the client keeps afterwards. Most tests follow one path: set canned
 * answers on an OnlineFixture, open or sign in a manager, call it, wait for a signal, a completion
 * or a recorded request, then compare requests, fields, session file and toasts. Answers have to
 * be set before the call that needs them. A fixture may open a manager again over the same files,
 * which plays a restart of the game. Timers are driven by hand through process_frame(), so
 * intervals of many seconds cost no real time.
 */
#include "OnlineTestSupport.h"

#include "net/QnamTransport.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSysInfo>
#include <QtTest>

#include <functional>

using OnlineAction = std::function<void(OnlineManager&)>;
// QtTest keeps the values of a data table in QVariants, so a type used with addColumn and QFETCH
// must be known to the meta type system. The macro has to stand at global scope, outside the
// namespace below.
Q_DECLARE_METATYPE(OnlineAction)
Q_DECLARE_METATYPE(TestHttpServer::Response)

namespace {

// QVERIFY and QCOMPARE leave with a plain return, so a helper that uses them has to return void.
// They leave the helper and not the test: a failure here is recorded, but the caller goes on.
void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that is missing or cannot be opened reads as empty bytes, the same as an empty file.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Content that is not JSON, or that has an array at the top, gives an empty object, so comparisons
// with expected fields fail instead of crashing.
QJsonObject read_json(const QString& path) { return QJsonDocument::fromJson(read_file(path)).object(); }

// `done` tells a request that timed out in the test from one that completed with a failure; `ok`
// is false in both cases.
struct Outcome {
    bool done = false;
    bool ok = false;
    QJsonObject response;
};

// Sends one request and waits for its completion.
Outcome request(OnlineManager& online, const QByteArray& method, const QString& path, const QJsonObject& body = {},
                bool use_auth = true, int ms = 3000)
{
    // The completion writes into this local by reference, so `ms` has to be longer than the
    // request can take, the manager's own timeout included.
    Outcome outcome;
    online.request(
        method, path, body,
        [&outcome](bool ok, const QJsonObject& response) {
            outcome = {true, ok, response};
        },
        use_auth);
    // The caller checks `done`.
    static_cast<void>(QTest::qWaitFor([&] { return outcome.done; }, ms));
    return outcome;
}

// Every message of every category, debug included, while it exists.
class LogCapture {
public:
    // The pointer is set before the handler is installed, because capture() reaches the object
    // through it from the first message on. There is one such pointer, so one capture may exist at
    // a time.
    LogCapture()
    {
        active_ = this;
        previous_ = qInstallMessageHandler(capture);
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    }
    // Undoes the constructor in reverse: the handler is taken out before the pointer is cleared.
    // The filter rules go back to none, which ends the debug output switched on for every
    // category.
    ~LogCapture()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous_);
        active_ = nullptr;
    }

    // Message texts in order of arrival, without category or severity.
    QStringList lines;

private:
    // Qt takes a plain function pointer as its message handler, with no room for user data, hence
    // a static function. Messages are passed on to the earlier handler as well, so test output
    // looks the same while a capture runs.
    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (active_)
            active_->lines.append(message);
        if (active_ && active_->previous_)
            active_->previous_(type, context, message);
    }

    static inline LogCapture* active_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// A server that forgot every session but the one its guest sign-in hands out now ("tok-new").
void forget_sessions(OnlineFixture& f, const QByteArray& live = "tok-new")
{
    // The guest answer and the check below share one token, so a client that signs in again gets a
    // session these routes accept.
    f.answer("POST", "/api/auth/guest", {{"ok", true}, {"token", QString::fromLatin1(live)}, {"player_id", 7}});
    // The server keeps this handler after the function has returned, so `live` is captured by
    // value. With the default token, a request bearing "Bearer tok-old" gets a 401 and one bearing
    // "Bearer tok-new" gets ok; a request without the header is refused too.
    const auto authorized = [live](const TestHttpServer::Request& request) {
        return request.header("Authorization") == "Bearer " + live
            ? TestHttpServer::json({{"ok", true}})
            : TestHttpServer::json({{"ok", false}, {"error", "sign-in required"}}, 401);
    };
    // The login route is left out on purpose of the check: a login proves itself by password, and
    // tests that need it set their own answer.
    for (const char* path : {"/api/save/sync", "/api/chat/send", "/api/shop/visit_gift", "/api/market/create",
                             "/api/borsa/trade"})
        f.server.route("POST", path, authorized);
    // Visiting a shop is a GET, unlike the calls in the loop, so it needs a route of its own.
    f.server.route("GET", "/api/shop/visit", authorized);
}

} // namespace

// Private slots are the tests. A slot ending in `_data` fills a table, and the slot of the same
// name without the ending then runs once per row, reading its columns with QFETCH. The class has
// no fields, so no state passes through it from one test to the next.
class TestOnline : public QObject {
    Q_OBJECT

private slots:
    // Request layer.
    void request_headers_and_body_data();
    void request_headers_and_body();
    void endpoints_carry_the_token_only_where_authorized_data();
    void endpoints_carry_the_token_only_where_authorized();
    void token_cannot_inject_headers();
    void http_responses_data();
    void http_responses();
    void slow_server_times_out_and_goes_offline_data();
    void slow_server_times_out_and_goes_offline();
    void oversized_answers_are_refused_unread_data();
    void oversized_answers_are_refused_unread();
    void transport_reads_no_further_than_its_listener();
    void closed_port_goes_offline_and_back_online();
    void request_that_cannot_start();
    void redirects_stay_on_the_server_data();
    void redirects_stay_on_the_server();
    void closing_mid_request_runs_no_completion();

    // Start-up: address, session file, device identity, exchange seed.
    void server_address_data();
    void server_address();
    void launch_option_is_never_written();
    void session_file_round_trip();
    void unusable_session_file_starts_without_session_data();
    void unusable_session_file_starts_without_session();
    void session_file_is_private();
    void device_id_forms_data();
    void device_id_forms();
    void device_id_is_one_per_user_data();
    void device_id_is_one_per_user();
    void local_platform_identifier_names_the_user();
    void exchange_is_seeded_from_the_catalogue();

    // Sign-in, bind, login.
    void quick_ensure_session_calls_send_one_guest_request();
    void failed_guest_sign_in_waits_for_the_next_call();
    void ensure_session_with_a_session_syncs_and_refreshes();
    void guest_save_replaces_only_a_smaller_progress_data();
    void guest_save_replaces_only_a_smaller_progress();
    void bind_account_data();
    void bind_account();
    void login_replaces_progress_and_sends_no_sync();
    void failed_login_keeps_the_session();

    // Sessions the server no longer knows.
    void refused_session_signs_the_guest_in_again_data();
    void refused_session_signs_the_guest_in_again();
    void burst_of_refusals_signs_in_once();
    void session_refused_again_waits_for_the_next_start();
    void bound_account_is_asked_to_sign_in();
    void refusals_that_leave_the_session_data();
    void refusals_that_leave_the_session();

    // Periodic sync.
    void no_periodic_sync_without_token();
    void first_periodic_sync_45_s_after_the_token();

    void secrets_stay_out_of_logs_and_files();
};

// `bearer` is the expectation: the header goes out where `use_auth` is set and the token is not
// empty. The row without a token pins down that no bare "Bearer " is sent in that case.
void TestOnline::request_headers_and_body_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("use_auth");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("bearer");

    QTest::newRow("post authorized with token") << QByteArray("POST") << true << "tok-1" << true;
    QTest::newRow("post authorized without token") << QByteArray("POST") << true << "" << false;
    QTest::newRow("post unauthorized with token") << QByteArray("POST") << false << "tok-1" << false;
    QTest::newRow("get authorized with token") << QByteArray("GET") << true << "tok-1" << true;
    QTest::newRow("get unauthorized with token") << QByteArray("GET") << false << "tok-1" << false;
}

void TestOnline::request_headers_and_body()
{
    QFETCH(QByteArray, method);
    QFETCH(bool, use_auth);
    QFETCH(QString, token);
    QFETCH(bool, bearer);

    OnlineFixture f;
    // The route is set for the path alone, while the request below adds "?x=1": the server matches
    // without the query but records the full target.
    f.answer(method, "/api/probe", {{"ok", true}});
    OnlineManager& online = f.open();
    online.auth_token = token;
    const QJsonObject body{{"name", "Bizim Manav"}, {"qty", 3}};

    QVERIFY(request(online, method, "/api/probe?x=1", body, use_auth).ok);

    // value(0) gives a default Request when nothing was recorded, so the comparisons below fail
    // cleanly where first() would not.
    const TestHttpServer::Request sent = f.server.requests().value(0);
    QCOMPARE(sent.target, QByteArray("/api/probe?x=1"));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
    QCOMPARE(sent.header("Authorization"), bearer ? QByteArray("Bearer ") + token.toUtf8() : QByteArray());
    // An absent header and an empty one both read as empty bytes in the line above, so presence is
    // checked separately. The server stores header names in lower case.
    QCOMPARE(sent.headers.contains("authorization"), bearer);
    // The same body is handed over for both methods. A GET has to drop it, while a POST sends it
    // as compact JSON, byte for byte.
    if (method == "GET")
        QVERIFY(sent.body.isEmpty());
    else
        QCOMPARE(sent.body, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// One row per server call of the manager, with the path it must reach and whether the token goes
// along. A new call belongs here too, so that sending the token stays a deliberate choice.
void TestOnline::endpoints_carry_the_token_only_where_authorized_data()
{
    QTest::addColumn<OnlineAction>("action");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("authorized");

    // QtTest checks the type of a streamed value against its column. The parameter turns each
    // lambda, which has a type of its own, into the OnlineAction that the column expects.
    const auto row = [](const char* name, OnlineAction action, const char* path, bool authorized) {
        QTest::newRow(name) << action << QString::fromLatin1(path) << authorized;
    };
    row("guest", [](OnlineManager& o) { o.guest_auth("Manav"); }, "/api/auth/guest", false);
    row("bind", [](OnlineManager& o) { o.bind_account("ali", "pw"); }, "/api/auth/bind", true);
    row("login", [](OnlineManager& o) { o.login("ali", "pw"); }, "/api/auth/login", false);
    row("sync", [](OnlineManager& o) { o.sync_save(); }, "/api/save/sync", true);
    row("exchange", [](OnlineManager& o) { o.fetch_borsa(); }, "/api/borsa", false);
    row("trade", [](OnlineManager& o) { o.trade_borsa("domates", "buy", 1); }, "/api/borsa/trade", true);
    // Public, but the token lets the server name the caller's rival.
    row("leaderboard", [](OnlineManager& o) { o.fetch_leaderboard(); }, "/api/leaderboard", true);
    row("visit", [](OnlineManager& o) { o.visit_shop(42); }, "/api/shop/visit", true);
    row("visit gift", [](OnlineManager& o) { o.send_visit_gift(42); }, "/api/shop/visit_gift", true);
    row("listings", [](OnlineManager& o) { o.fetch_market_listings(); }, "/api/market/listings", false);
    row("create listing", [](OnlineManager& o) { o.create_market_listing("domates", 1, 10.0); }, "/api/market/create", true);
    row("buy listing", [](OnlineManager& o) { o.buy_market_listing(5, 10.0, "domates", 1); }, "/api/market/buy", true);
    row("cancel listing", [](OnlineManager& o) { o.cancel_market_listing(5, "domates", 1); }, "/api/market/cancel", true);
    row("chat feed", [](OnlineManager& o) { o.fetch_chat(0); }, "/api/chat/feed", false);
    row("chat send", [](OnlineManager& o) { o.send_chat("selam"); }, "/api/chat/send", true);
}

void TestOnline::endpoints_carry_the_token_only_where_authorized()
{
    QFETCH(OnlineAction, action);
    QFETCH(QString, path);
    QFETCH(bool, authorized);

    OnlineFixture f;
    // The row that creates a listing offers one "domates", so there is stock before the call is
    // made.
    f.game->borsa_inventory["domates"] = 5;
    OnlineManager& online = f.signed_in("tok-abc");
    action(online);

    // The wait also guards the next line: first() needs at least one request in the list.
    QVERIFY(f.wait_for_requests(path));
    const TestHttpServer::Request sent = f.server.requests_to(path).first();
    QCOMPARE(sent.header("Authorization"), authorized ? QByteArray("Bearer tok-abc") : QByteArray());
}

// The token can reach the Authorization header by two ways, and both are tried: through a sign-in
// answer and by setting the field directly.
void TestOnline::token_cannot_inject_headers()
{
    OnlineFixture f;
    // Written into a header as it stands, this token would end its line and start a second header
    // named X-Injected.
    f.answer("POST", "/api/auth/guest", {{"ok", true}, {"token", "tok\r\nX-Injected: 1"}, {"player_id", 3}});
    OnlineManager& online = f.open();
    QSignalSpy auth(&online, &OnlineManager::auth_completed);
    online.guest_auth("Manav");
    QVERIFY(auth.wait(3000));

    // The sign-in completes, yet a token holding a line break is not taken: it reaches neither the
    // field nor the session file. Without a token no session starts, so no save is uploaded
    // either.
    QVERIFY(online.auth_token.isEmpty());
    QVERIFY(!read_file(online.auth_path()).contains("X-Injected"));
    OnlineFixture::settle();
    QCOMPARE(f.server.count("/api/save/sync"), 0);

    // Setting the field skips the check made at sign-in, so here the building of the header itself
    // has to drop the token.
    online.auth_token = QStringLiteral("tok\nX-Injected: 1");
    online.fetch_chat();
    online.send_chat("selam");
    QVERIFY(f.wait_for_requests("/api/chat/send"));
    // Covers the guest sign-in, the public feed and the chat message. The message is a call that
    // normally carries the token, and it goes out without the header rather than with a shortened
    // one.
    for (const TestHttpServer::Request& sent : f.server.requests()) {
        QVERIFY(!sent.headers.contains("x-injected"));
        QVERIFY(!sent.headers.contains("authorization"));
    }
}

// A completion gets ok = true where two things meet: a 2xx status and a body whose "ok" is the
// boolean true. So 404 with {"ok":true} fails, and so does 200 with the text "true". The parsed
// object is passed on in failures as well; a body that is not a JSON object gives an empty one.
void TestOnline::http_responses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QJsonObject>("response");

    QTest::newRow("200 ok") << 200 << QByteArray(R"({"ok":true,"n":1})") << true << QJsonObject{{"ok", true}, {"n", 1}};
    QTest::newRow("204 without body") << 204 << QByteArray() << false << QJsonObject();
    QTest::newRow("201 ok") << 201 << QByteArray(R"({"ok":true})") << true << QJsonObject{{"ok", true}};
    QTest::newRow("200 ok false") << 200 << QByteArray(R"({"ok":false,"error":"nope"})") << false
                                  << QJsonObject{{"ok", false}, {"error", "nope"}};
    QTest::newRow("200 without ok") << 200 << QByteArray(R"({"n":1})") << false << QJsonObject{{"n", 1}};
    QTest::newRow("200 ok as text") << 200 << QByteArray(R"({"ok":"true"})") << false << QJsonObject{{"ok", "true"}};
    QTest::newRow("200 array") << 200 << QByteArray(R"([{"ok":true}])") << false << QJsonObject();
    QTest::newRow("404 ok true") << 404 << QByteArray(R"({"ok":true})") << false << QJsonObject{{"ok", true}};
    QTest::newRow("500 html") << 500 << QByteArray("<html><body>Internal error</body></html>") << false
                              << QJsonObject();
}

void TestOnline::http_responses()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QJsonObject, response);

    OnlineFixture f;
    f.server.route("POST", "/api/probe", TestHttpServer::raw(status, body, "application/json"));
    OnlineManager& online = f.open();
    QSignalSpy changes(&online, &OnlineManager::connection_changed);

    const Outcome first = request(online, "POST", "/api/probe");
    QVERIFY(first.done);
    QCOMPARE(first.ok, ok);
    QCOMPARE(first.response, response);
    // An HTTP answer of whatever status shows that the server can be reached, so even the 500 row
    // leaves the client online.
    QVERIFY(online.is_online);

    // Staying online is no change.
    QVERIFY(request(online, "POST", "/api/probe").done);
    // Two requests but one signal: the change from offline, where a freshly opened manager starts,
    // to online after the first answer.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().first().toBool(), true);
}

void TestOnline::slow_server_times_out_and_goes_offline_data()
{
    QTest::addColumn<TestHttpServer::Response>("response");
    // Accepts the request and stays silent, so no byte of an answer ever arrives.
    TestHttpServer::Response silence;
    silence.never_answer = true;
    QTest::newRow("never answers") << silence;
    // Its head arrives at once and every byte well within the timeout: only a limit on the whole
    // request ends it.
    TestHttpServer::Response drip = TestHttpServer::json({{"ok", true}, {"pad", QString(100, QLatin1Char('x'))}});
    // The padding alone is 100 bytes, and at 40 ms a byte it takes 4 s. That is far beyond the 300
    // ms timeout set in the test, while no single gap comes near it.
    drip.drip_ms = 40;
    QTest::newRow("drips its answer") << drip;
}

void TestOnline::slow_server_times_out_and_goes_offline()
{
    QFETCH(TestHttpServer::Response, response);
    OnlineFixture f;
    f.answer("GET", "/api/hello", {{"ok", true}});
    f.server.route("GET", "/api/slow", response);
    OnlineManager& online = f.open();
    online.set_request_timeout_ms(300);
    // Brings the client online first, so that the failure below is a change. The spy is created
    // afterwards and therefore counts the drop alone.
    QVERIFY(request(online, "GET", "/api/hello").ok);
    QSignalSpy changes(&online, &OnlineManager::connection_changed);

    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = request(online, "GET", "/api/slow");
    QVERIFY(outcome.done);
    // 2 s leaves a slow machine ample room over the 300 ms timeout, yet stays below both the 3 s
    // wait in request() and the 4 s of the dripping answer. Passing means the timeout ended it.
    QVERIFY2(clock.elapsed() < 2000, "the request timeout ends the request");
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.response.value("error").toString(), QStringLiteral("network_error"));
    // The code is that of a request cancelled on the client's side, which sets a timeout apart
    // from a refused connection.
    QCOMPARE(outcome.response.value("code").toInt(), int(QNetworkReply::OperationCanceledError));
    QVERIFY(!online.is_online);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().first().toBool(), false);
}

// The two refused rows differ in whether the size is announced. An announced size can be turned
// down from the head; without it the client has to count the bytes as they arrive.
void TestOnline::oversized_answers_are_refused_unread_data()
{
    constexpr qint64 huge = 32 * OnlineManager::MAX_RESPONSE_BYTES;
    QTest::addColumn<TestHttpServer::Response>("response");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<qint64>("size");
    QTest::newRow("announced above the limit") << TestHttpServer::generated(huge, true) << true << huge;
    QTest::newRow("unannounced, past the limit") << TestHttpServer::generated(huge, false) << true << huge;
    // Far larger than the transport's window: the answer is read as it arrives, not at the end.
    const QString pad(int(OnlineManager::MAX_RESPONSE_BYTES) - 1024, QLatin1Char('x'));
    // The 1024 bytes left off the padding make room for the JSON around it, so the whole body
    // stays under the limit while coming close to it.
    const TestHttpServer::Response within = TestHttpServer::json({{"ok", true}, {"pad", pad}});
    QTest::newRow("just within the limit") << within << false << qint64(within.body.size());
}

void TestOnline::oversized_answers_are_refused_unread()
{
    QFETCH(TestHttpServer::Response, response);
    QFETCH(bool, refused);
    QFETCH(qint64, size);
    OnlineFixture f;
    f.answer("GET", "/api/hello", {{"ok", true}});
    f.server.route("GET", "/api/chat", response);
    OnlineManager& online = f.open();
    QVERIFY(request(online, "GET", "/api/hello").ok);
    // The server's total covers its whole life, the hello answer included, so the check below uses
    // the difference. It allows half of the answer, 16 times the limit, which leaves room for
    // bytes already under way in socket buffers.
    const qint64 sent_before = f.server.body_bytes_sent();

    const Outcome outcome = request(online, "GET", "/api/chat");
    QVERIFY(outcome.done);
    QCOMPARE(outcome.ok, !refused);
    // A refused answer counts as a network failure: although the server did respond, the client
    // goes offline.
    QCOMPARE(online.is_online, !refused);
    if (refused) {
        QCOMPARE(outcome.response,
                 (QJsonObject{{"error", "network_error"}, {"code", int(QNetworkReply::ProtocolFailure)}}));
        // The client hung up at the limit: most of the answer never left the server, so it was
        // never read into memory either.
        QVERIFY2(f.server.body_bytes_sent() - sent_before < size / 2,
                 qPrintable(QString::number(f.server.body_bytes_sent() - sent_before)));
    }
}

// A listener that never reads stops the transport: Qt Network alone would read the whole answer
// into memory.
void TestOnline::transport_reads_no_further_than_its_listener()
{
    // Notes the head and the end but leaves the body where it is, so nothing ever makes room for
    // more data.
    struct Idle : HttpListener {
        void http_head(int, qint64) override { head = true; }
        void http_data() override {}
        void http_progress(qint64, qint64) override {}
        void http_finished(int, int) override { finished = true; }
        bool head = false;
        bool finished = false;
    };
    constexpr qint64 size = 128 * 1024 * 1024;
    TestHttpServer server;
    server.route("GET", "/big", TestHttpServer::generated(size));
    QnamTransport transport;
    HttpRequest request;
    request.url = QUrl(server.base_url() + QStringLiteral("/big"));
    Idle listener;
    // The exchange is declared last and so destroyed first, while the listener it reports to and
    // the transport that started it still exist. Keep this order.
    const std::unique_ptr<HttpExchange> exchange = transport.start(request, &listener);

    QTRY_VERIFY(listener.head);
    // Unchecked, the whole answer leaves the server at once; a window and the sockets' buffers
    // take a few MiB.
    constexpr qint64 bound = 24 * 1024 * 1024;
    // Waits for the unwanted case, 48 MiB sent, and gives it one second. Running into the timeout
    // is the good outcome, so the result is dropped and the checks below decide.
    static_cast<void>(QTest::qWaitFor([&] { return server.body_bytes_sent() > 2 * bound; }, 1000));
    // With the body held back the exchange can neither complete nor fail; it is still open here.
    QVERIFY(!listener.finished);
    QVERIFY2(server.body_bytes_sent() < bound, qPrintable(QString::number(server.body_bytes_sent())));
}

void TestOnline::closed_port_goes_offline_and_back_online()
{
    OnlineFixture f;
    f.answer("GET", "/api/hello", {{"ok", true}});
    OnlineManager& online = f.open();
    QVERIFY(request(online, "GET", "/api/hello").ok);

    // Starting a server and closing it again yields an address where, a moment ago, a port was
    // free, so a connection to it is refused at once instead of timing out.
    TestHttpServer other;
    const QString closed = other.base_url();
    other.close();
    online.base_url = closed;
    QSignalSpy changes(&online, &OnlineManager::connection_changed);

    // Two failures in a row: the first takes the client offline, the second finds it offline
    // already and must not signal again.
    for (int i = 0; i < 2; ++i) {
        const Outcome outcome = request(online, "GET", "/api/hello");
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.response,
                 (QJsonObject{{"error", "network_error"}, {"code", int(QNetworkReply::ConnectionRefusedError)}}));
    }
    QVERIFY(!online.is_online);
    QCOMPARE(changes.count(), 1);

    // No reopening is needed: the address is read for each request, and the next answer brings the
    // client back online with a second signal.
    online.base_url = f.server.base_url();
    QVERIFY(request(online, "GET", "/api/hello").ok);
    QVERIFY(online.is_online);
    QCOMPARE(changes.count(), 2);
}

void TestOnline::request_that_cannot_start()
{
    OnlineFixture f;
    OnlineManager& online = f.open();
    // Set by hand so that going offline shows up as a change without a successful request
    // beforehand.
    online.is_online = true;
    // A scheme the client does not send requests over, so the request fails before any connection
    // is tried.
    online.base_url = QStringLiteral("ftp://127.0.0.1");
    QSignalSpy changes(&online, &OnlineManager::connection_changed);

    bool called_at_once = false;
    bool done = false;
    QJsonObject response;
    // The QVERIFY leaves just this lambda. If `ok` were true, `done` would stay false and the wait
    // below would fail as well.
    online.request("GET", "/api/hello", {}, [&](bool ok, const QJsonObject& r) {
        QVERIFY(!ok);
        response = r;
        done = true;
    });
    // Samples `done` as soon as request() has returned and before the event loop runs. A true
    // value would mean the completion ran inside the call.
    called_at_once = done;
    QVERIFY(QTest::qWaitFor([&] { return done; }, 1000));

    QVERIFY2(!called_at_once, "a completion never runs inside the call that started it");
    // The error is "request_failed" and carries no code, unlike the "network_error" of a request
    // that did start.
    QCOMPARE(response, (QJsonObject{{"error", "request_failed"}}));
    QVERIFY(!online.is_online);
    QCOMPARE(changes.count(), 1);
    QVERIFY(f.server.requests().isEmpty());
}

void TestOnline::redirects_stay_on_the_server_data()
{
    QTest::addColumn<bool>("elsewhere");
    QTest::newRow("to another path of the server") << false;
    QTest::newRow("to another server") << true;
}

// A redirect to another origin would hand the session token to it.
void TestOnline::redirects_stay_on_the_server()
{
    QFETCH(bool, elsewhere);
    OnlineFixture f;
    TestHttpServer other;
    // Both servers answer the target path with ok. A redirect that was followed would thus succeed
    // on either, and the result tells whether it was.
    f.answer("GET", "/api/moved", {{"ok", true}});
    other.route("GET", "/api/moved", TestHttpServer::json({{"ok", true}}));
    // A bare 302; the address to go to travels in the Location header set on the next line.
    TestHttpServer::Response moved = TestHttpServer::raw(302, QByteArray());
    moved.location = ((elsewhere ? other.base_url() : f.server.base_url()) + QStringLiteral("/api/moved")).toUtf8();
    f.server.route("GET", "/api/old", moved);
    // Signed in, so the requests belong to a session with a token worth keeping on its own server.
    OnlineManager& online = f.signed_in();

    const Outcome outcome = request(online, "GET", "/api/old");
    QVERIFY(outcome.done);
    QCOMPARE(outcome.ok, !elsewhere);
    // A failed result alone would not prove enough: the other server must not have been contacted
    // at all.
    QVERIFY(other.requests().isEmpty());
}

void TestOnline::closing_mid_request_runs_no_completion()
{
    OnlineFixture f;
    TestHttpServer::Response silence;
    silence.never_answer = true;
    f.server.route("POST", "/api/slow", silence);
    OnlineManager& online = f.open();
    bool completed = false;
    online.request("POST", "/api/slow", {{"n", 1}}, [&](bool, const QJsonObject&) { completed = true; });
    // Waits until the server holds the request, so that the manager is destroyed in the middle of
    // it and not before it was sent.
    QVERIFY(QTest::qWaitFor([&] { return !f.server.requests().isEmpty(); }, 2000));

    // Destroys the manager with the request still open. The completion refers to locals of its
    // caller, so it must not run from here on.
    f.online.reset();
    // Runs the event loop for a moment, so that a completion queued by the destruction would get
    // its chance to show.
    QTest::qWait(50);
    QVERIFY(!completed);
}

void TestOnline::server_address_data()
{
    QTest::addColumn<QByteArray>("file");     // empty: no file
    QTest::addColumn<QString>("launch_option");
    QTest::addColumn<QString>("expected");

    const QString fallback = QString::fromLatin1(OnlineManager::DEFAULT_BASE_URL);
    QTest::newRow("no file") << QByteArray() << "" << fallback;
    QTest::newRow("https with blanks and a slash")
        << QByteArray("  \t https://games.example.org/zb/ \n") << "" << "https://games.example.org/zb";
    QTest::newRow("http without slash") << QByteArray("http://10.0.0.5:8080") << "" << "http://10.0.0.5:8080";
    QTest::newRow("only one slash is dropped")
        << QByteArray("https://games.example.org//") << "" << "https://games.example.org/";
    QTest::newRow("bare host ignored") << QByteArray("games.example.org") << "" << fallback;
    QTest::newRow("other scheme ignored") << QByteArray("ftp://games.example.org") << "" << fallback;
    QTest::newRow("blank file ignored") << QByteArray("   \n") << "" << fallback;
    // "http:/" would send every request to a host named after the path ("http://api/...").
    QTest::newRow("scheme without host ignored") << QByteArray("http://") << "" << fallback;
    QTest::newRow("scheme and slash without host ignored") << QByteArray("https:///") << "" << fallback;
    QTest::newRow("launch option wins")
        << QByteArray("https://file.example.org") << "https://launch.example.org/" << "https://launch.example.org";
    QTest::newRow("bad launch option falls back to the file")
        << QByteArray("https://file.example.org") << "launch.example.org" << "https://file.example.org";
}

void TestOnline::server_address()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, launch_option);
    QFETCH(QString, expected);

    OnlineFixture f;
    // The address is settled while the manager opens, so the file has to be in place before that.
    if (!file.isEmpty())
        write_file(f.path("server_url.txt"), file);
    QCOMPARE(f.open(launch_option).base_url, expected);
}

// A launch option holds for one start. Written to either file, it would go on steering later
// starts that were given none.
void TestOnline::launch_option_is_never_written()
{
    OnlineFixture f;
    f.open(QStringLiteral("https://launch.example.org"));
    QVERIFY(!QFile::exists(f.online->server_override_path()));
    QVERIFY(!read_file(f.online->auth_path()).contains("launch.example.org"));
}

void TestOnline::session_file_round_trip()
{
    OnlineFixture f;
    f.answer("POST", "/api/auth/guest", {{"ok", true}, {"token", "tok-9"}, {"player_id", 9}});
    f.answer("POST", "/api/auth/bind", {{"ok", true}});
    OnlineManager& online = f.open();
    const QString device = online.device_id;
    // One spy serves both steps, since wait() returns on the next emission after it is called,
    // however many came before.
    QSignalSpy auth(&online, &OnlineManager::auth_completed);
    online.guest_auth("Manav");
    QVERIFY(auth.wait(3000));
    online.bind_account("  ali  ", "pw");
    QVERIFY(auth.wait(3000));

    // Comparing the whole object also proves what is absent: the password is not stored. The user
    // name is kept without the blanks typed around it.
    QCOMPARE(read_json(online.auth_path()),
             (QJsonObject{{"token", "tok-9"}, {"player_id", 9}, {"username", "ali"}, {"device_id", device}}));

    // A second manager over the same files. No request has been made for it, so what it holds has
    // come from the session file.
    OnlineManager& again = f.open();
    QCOMPARE(again.auth_token, QStringLiteral("tok-9"));
    QCOMPARE(again.player_id, 9);
    QCOMPARE(again.username, QStringLiteral("ali"));
    QCOMPARE(again.device_id, device);
}

void TestOnline::unusable_session_file_starts_without_session_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("keeps_device_id");

    QTest::newRow("not json") << QByteArray("tok-1 7 ali") << false;
    QTest::newRow("array") << QByteArray(R"(["tok-1"])") << false;
    // Fields are judged one by one. Token, player id and user name have the wrong type and fall
    // back to their defaults, while the device id is a string and survives.
    QTest::newRow("wrong types") << QByteArray(R"({"token":5,"player_id":"7","username":[],"device_id":"dv_x"})")
                                 << true;
}

void TestOnline::unusable_session_file_starts_without_session()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, keeps_device_id);

    OnlineFixture f;
    write_file(f.path("auth.json"), content);
    OnlineManager& online = f.open();

    QVERIFY(online.auth_token.isEmpty());
    QVERIFY(online.username.isEmpty());
    QCOMPARE(online.player_id, 0);
    QVERIFY(online.device_id.startsWith("dv_"));
    QCOMPARE(online.device_id == QStringLiteral("dv_x"), keeps_device_id);
    // Kept or newly made, the id in use is in the file after the start, so the next start finds
    // the same one.
    QCOMPARE(read_json(online.auth_path()).value("device_id").toString(), online.device_id);
}

void TestOnline::session_file_is_private()
{
    OnlineFixture f;
    // The file has a session but no device id, which makes the start below write it again.
    write_file(f.path("auth.json"), R"({"token":"tok-1"})");
    // Opens the file to everyone first. A rewrite that kept the existing permissions would fail
    // the checks below.
    QVERIFY(QFile::setPermissions(f.path("auth.json"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                             | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    f.open(); // no device id yet: the file is written again at once

    const QFileDevice::Permissions permissions = QFile::permissions(f.path("auth.json"));
    QVERIFY(permissions.testFlag(QFileDevice::ReadOwner));
    QVERIFY(permissions.testFlag(QFileDevice::WriteOwner));
    // Names the flags that must be absent instead of comparing the full set, because Qt may also
    // report separate flags for the current user, and these vary by platform.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther
                                          | QFileDevice::ExeOwner;
    QCOMPARE(permissions & others, QFileDevice::Permissions());
}

void TestOnline::device_id_forms_data()
{
    QTest::addColumn<QString>("platform_id");
    QTest::addColumn<QString>("expected"); // a regular expression

    // An id made from a platform id is "dv_" and the first 20 hex digits of its SHA-256, that is,
    // 10 of the 32 bytes. The raw platform id does not appear in it.
    const QByteArray digest = QCryptographicHash::hash("machine-42", QCryptographicHash::Sha256).toHex().left(20);
    QTest::newRow("platform id") << "machine-42" << QStringLiteral("^dv_") + QString::fromLatin1(digest) + "$";
    QTest::newRow("non-ascii platform id") << "makine-ğüş" << QStringLiteral("^dv_[0-9a-f]{20}$");
    // Without a platform id there is nothing stable to hash, so the id is put together from two
    // numbers instead. Being stored at once is what keeps it the same afterwards.
    QTest::newRow("no platform id") << "" << "^dv_1800000000_[0-9]{1,10}$";
}

void TestOnline::device_id_forms()
{
    QFETCH(QString, platform_id);
    QFETCH(QString, expected);

    OnlineFixture f;
    f.platform_id = platform_id;
    const QString first = f.open().device_id;
    QVERIFY2(QRegularExpression(expected).match(first).hasMatch(), qPrintable(first));
    // The third part must fit into 32 bits without sign. The pattern alone allows ten digits, up
    // to 9999999999, so the range is checked as well: for "dv_1800000000_123", section('_', 2)
    // gives "123".
    if (platform_id.isEmpty())
        QVERIFY(first.section('_', 2).toULongLong() <= 4294967295ULL);
    QCOMPARE(read_json(f.online->auth_path()).value("device_id").toString(), first);

    // Another start, later and on a changed platform, keeps the stored id.
    f.now += 1000;
    f.platform_id = QStringLiteral("other");
    QCOMPARE(f.open().device_id, first);
}

// The id has to change when the machine, the user or the home directory changes, and stay the same
// when none of them does.
void TestOnline::device_id_is_one_per_user_data()
{
    QTest::addColumn<QStringList>("first"); // machine id, user, home
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<bool>("same");

    const QStringList ayse{"machine-1", "1000:ayse", "/home/ayse"};
    QTest::newRow("the same user again") << ayse << ayse << true;
    QTest::newRow("two users on one machine") << ayse << QStringList{"machine-1", "1001:mehmet", "/home/mehmet"} << false;
    QTest::newRow("same name, another user id") << ayse << QStringList{"machine-1", "1002:ayse", "/home/ayse"} << false;
    QTest::newRow("same user, another home") << ayse << QStringList{"machine-1", "1000:ayse", "/srv/ayse"} << false;
    QTest::newRow("another machine") << ayse << QStringList{"machine-2", "1000:ayse", "/home/ayse"} << false;
    // Joined without a mark between them, user and home would read "1000:ayse/home/ayse" in both
    // cases. The ids must differ, so the identifier has to keep its parts apart.
    QTest::newRow("parts that run together") << ayse << QStringList{"machine-1", "1000:ayse/home", "/ayse"} << false;
}

void TestOnline::device_id_is_one_per_user()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(bool, same);

    const auto identifier = [](const QStringList& who) {
        return OnlineManager::platform_identifier(who[0].toUtf8(), who[1], who[2]);
    };
    // Two fixtures, so that each start makes an id of its own. With one, the second start would
    // find the first id in the session file and keep it.
    OnlineFixture one;
    one.platform_id = identifier(first);
    const QString first_id = one.open().device_id;
    OnlineFixture other;
    other.platform_id = identifier(second);
    const QString second_id = other.open().device_id;

    QVERIFY2(QRegularExpression("^dv_[0-9a-f]{20}$").match(first_id).hasMatch(), qPrintable(first_id));
    QCOMPARE(first_id == second_id, same);
    // A player who has an id keeps it, however it was made.
    one.platform_id = identifier(second);
    QCOMPARE(one.open().device_id, first_id);
}

void TestOnline::local_platform_identifier_names_the_user()
{
    // User and home alone could be the same on many machines, so without a machine id there is no
    // identifier. An empty one leads to the id made of two numbers.
    QVERIFY(OnlineManager::platform_identifier(QByteArray(), "1000:ayse", "/home/ayse").isEmpty());
    const QByteArray machine = QSysInfo::machineUniqueId();
    // Some systems report no machine id. Then there is nothing to compare, and the test is skipped
    // rather than failed.
    if (machine.isEmpty())
        QSKIP("this machine has no id of its own");
    const QString local = OnlineManager::local_platform_identifier();
    // Two calls must agree, since a value that varied could not identify anyone.
    QCOMPARE(local, OnlineManager::local_platform_identifier());
    QVERIFY(!local.isEmpty());
    // Differs from the identifier of the same machine with user and home left empty, which shows
    // that these two do go into the local one.
    QVERIFY(local != OnlineManager::platform_identifier(machine, QString(), QString()));
    QVERIFY(local != QString::fromUtf8(machine));
}

// The exchange has rows to show before the server has answered: they are there as soon as the
// manager is open, in the order of the catalogue.
void TestOnline::exchange_is_seeded_from_the_catalogue()
{
    OnlineFixture f;
    const QJsonArray seed = f.open().cached_borsa;
    const auto& commodities = f.config.COMMODITIES();
    // Sizes are compared first because the loop indexes both lists with the same `i`.
    QCOMPARE(seed.size(), commodities.size());
    for (qsizetype i = 0; i < seed.size(); ++i) {
        const QJsonObject row = seed.at(i).toObject();
        const double price = commodities[i].base_price;
        QCOMPARE(row.value("id").toString(), commodities[i].id);
        QCOMPARE(row.value("name_tr").toString(), commodities[i].name_tr);
        QCOMPARE(row.value("name_en").toString(), commodities[i].name_en);
        QCOMPARE(row.value("price").toDouble(), price);
        QCOMPARE(row.value("base_price").toDouble(), price);
        QCOMPARE(row.value("change_pct").toDouble(), 0.0);
        // Six equal prices make a flat history, which agrees with the change of 0 percent.
        QCOMPARE(row.value("history").toArray(), (QJsonArray{price, price, price, price, price, price}));
    }
}

void TestOnline::quick_ensure_session_calls_send_one_guest_request()
{
    OnlineFixture f;
    f.game->shop_name = QStringLiteral("Bizim Manav");
    f.answer("POST", "/api/auth/guest", {{"ok", true}, {"token", "tok-1"}, {"player_id", 3}});
    OnlineManager& online = f.open();
    QSignalSpy auth(&online, &OnlineManager::auth_completed);

    // The event loop does not run between the two calls, so the second one finds the first request
    // still under way and must not send another.
    online.ensure_session();
    online.ensure_session();
    QVERIFY(online.guest_auth_in_flight());
    QVERIFY(auth.wait(3000));
    // Gives a second request time to arrive; counting straight after the signal could miss it.
    OnlineFixture::settle();

    QCOMPARE(f.server.count("/api/auth/guest"), 1);
    QCOMPARE(f.server.requests_to("/api/auth/guest").first().json(),
             (QJsonObject{{"shop_name", "Bizim Manav"}, {"device_id", online.device_id}}));
    QVERIFY(!online.guest_auth_in_flight());
    QCOMPARE(online.auth_token, QStringLiteral("tok-1"));
    QCOMPARE(online.player_id, 3);
}

void TestOnline::failed_guest_sign_in_waits_for_the_next_call()
{
    OnlineFixture f;
    // The refusal comes as a 503 with a JSON body, and the test expects the body's own error text
    // in the signal rather than a general one.
    f.answer("POST", "/api/auth/guest", {{"ok", false}, {"error", "busy"}}, 503);
    OnlineManager& online = f.open();
    QSignalSpy auth(&online, &OnlineManager::auth_completed);

    online.ensure_session(QStringLiteral("Seçilen Ad"));
    QVERIFY(auth.wait(3000));
    QCOMPARE(auth.first().at(0).toBool(), false);
    QCOMPARE(auth.first().at(1).toJsonObject().value("error").toString(), QStringLiteral("busy"));
    OnlineFixture::settle();
    // A failed sign-in is not repeated by itself: after the pause the server has still seen one
    // request.
    QCOMPARE(f.server.requests().size(), 1);
    QVERIFY(online.auth_token.isEmpty());
    // The name given to ensure_session() is the one sent as the shop name.
    QCOMPARE(f.server.requests().first().json().value("shop_name").toString(), QStringLiteral("Seçilen Ad"));

    // The second call gets through, so the failure has also ended the "in flight" state that
    // blocks parallel sign-ins.
    online.ensure_session(QStringLiteral("Seçilen Ad"));
    QVERIFY(auth.wait(3000));
    QCOMPARE(f.server.count("/api/auth/guest"), 2);
}

void TestOnline::ensure_session_with_a_session_syncs_and_refreshes()
{
    OnlineFixture f;
    OnlineManager& online = f.signed_in();
    online.ensure_session();

    // The save is uploaded and four caches are refreshed. No answers are set for these paths, as
    // the test looks at the requests alone.
    for (const char* path : {"/api/save/sync", "/api/borsa", "/api/leaderboard", "/api/market/listings", "/api/chat/feed"})
        QVERIFY2(f.wait_for_requests(path), path);
    QCOMPARE(f.server.count("/api/auth/guest"), 0);
    // Nothing has been fetched yet, so the feed is asked for from the start.
    QCOMPARE(f.server.requests_to("/api/chat/feed").first().query.queryItemValue("since_id"), QStringLiteral("0"));
}

// The server's save wins when its lifetime earnings are strictly above the local 1000; 1000.5 does
// and 1000 does not. The 99 golden apples mark the server's save, so the test can tell which one
// is in use.
void TestOnline::guest_save_replaces_only_a_smaller_progress_data()
{
    QTest::addColumn<QJsonValue>("save_data");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("equal lifetime keeps local") << QJsonValue(QJsonObject{{"lifetime_earnings", 1000}, {"golden_apples", 99}})
                                                << false;
    QTest::newRow("larger lifetime replaces") << QJsonValue(QJsonObject{{"lifetime_earnings", 1000.5}, {"golden_apples", 99}})
                                              << true;
    QTest::newRow("smaller lifetime keeps local") << QJsonValue(QJsonObject{{"lifetime_earnings", 10}, {"golden_apples", 99}})
                                                  << false;
    QTest::newRow("lifetime missing counts as 0") << QJsonValue(QJsonObject{{"golden_apples", 99}}) << false;
    QTest::newRow("lifetime as text counts as 0")
        << QJsonValue(QJsonObject{{"lifetime_earnings", "9999"}, {"golden_apples", 99}}) << false;
    QTest::newRow("save not an object") << QJsonValue("lifetime_earnings") << false;
    // Undefined stands for an answer without the key at all; the test then leaves it out.
    QTest::newRow("no save") << QJsonValue(QJsonValue::Undefined) << false;
}

void TestOnline::guest_save_replaces_only_a_smaller_progress()
{
    QFETCH(QJsonValue, save_data);
    QFETCH(bool, replaced);

    OnlineFixture f;
    f.game->lifetime_earnings = 1000;
    QJsonObject response{{"ok", true}, {"token", "tok-1"}, {"player_id", 3}};
    if (!save_data.isUndefined())
        response.insert("save_data", save_data);
    f.answer("POST", "/api/auth/guest", response);
    OnlineManager& online = f.open();
    QSignalSpy auth(&online, &OnlineManager::auth_completed);

    online.guest_auth("Manav");
    QVERIFY(auth.wait(3000));

    QCOMPARE(auth.first().at(0).toBool(), true);
    // The test sets no apples itself, so 15 is the count a new game in the fixture starts with.
    QCOMPARE(f.game->golden_apples, replaced ? 99 : 15);
    QCOMPARE(f.game->lifetime_earnings, replaced ? 1000.5 : 1000.0);
    // The session is stored whichever progress wins.
    QCOMPARE(read_json(online.auth_path()).value("token").toString(), QStringLiteral("tok-1"));
    // A new session uploads the save and fills the caches.
    QVERIFY(f.wait_for_requests("/api/save/sync"));
    for (const char* path : {"/api/borsa", "/api/leaderboard", "/api/market/listings", "/api/chat/feed"})
        QVERIFY2(f.wait_for_requests(path), path);
    QCOMPARE(f.server.requests_to("/api/save/sync").first().header("Authorization"), QByteArray("Bearer tok-1"));
}

void TestOnline::bind_account_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted") << true;
    QTest::newRow("refused") << false;
}

void TestOnline::bind_account()
{
    QFETCH(bool, accepted);

    OnlineFixture f;
    f.answer("POST", "/api/auth/bind", {{"ok", accepted}}, accepted ? 200 : 409);
    OnlineManager& online = f.signed_in();
    QSignalSpy auth(&online, &OnlineManager::auth_completed);
    QSignalSpy feedback(&online, &OnlineManager::action_feedback);

    // The user name is trimmed, but the password is sent exactly as typed: blanks can be part of
    // it.
    online.bind_account(QStringLiteral("  Ali Usta \n"), QStringLiteral(" p4ss word "));
    QVERIFY(feedback.wait(3000));

    QCOMPARE(f.server.requests_to("/api/auth/bind").first().json(),
             (QJsonObject{{"username", "Ali Usta"}, {"password", " p4ss word "}}));
    // The test waited for action_feedback and expects auth_completed to be counted by then, so
    // auth_completed has to be emitted first.
    QCOMPARE(auth.count(), 1);
    QCOMPARE(auth.first().at(0).toBool(), accepted);
    QCOMPARE(feedback.first().at(0).toBool(), accepted);
    QCOMPARE(feedback.first().at(1).toString(), QStringLiteral("bind"));
    // A refused bind leaves the account a guest. A name stored here would make later refusals of
    // the session look like those of a bound account.
    QCOMPARE(online.username, accepted ? QStringLiteral("Ali Usta") : QString());
    QCOMPARE(read_json(online.auth_path()).value("username").toString(), online.username);
    // Binding gives the guest session a name and does not replace it, so the token from the
    // fixture's sign-in stays in either case.
    QCOMPARE(online.auth_token, QStringLiteral("tok-123"));
}

void TestOnline::login_replaces_progress_and_sends_no_sync()
{
    OnlineFixture f;
    // Far more progress than the 10 in the server's save. A login takes the server's save even so,
    // where a guest sign-in would have kept the larger one.
    f.game->lifetime_earnings = 1'000'000;
    f.game->golden_apples = 500;
    f.answer("POST", "/api/auth/login",
             {{"ok", true},
              {"token", "tok-login"},
              {"player_id", 88},
              {"save_data", QJsonObject{{"lifetime_earnings", 10}, {"golden_apples", 4}, {"shop_name", "Eski Dükkan"}}}});
    OnlineManager& online = f.signed_in("tok-guest");
    online.process_frame(30); // a login starts the interval anew
    QSignalSpy feedback(&online, &OnlineManager::action_feedback);
    QSignalSpy auth(&online, &OnlineManager::auth_completed);

    online.login(QStringLiteral(" veli "), QStringLiteral("pw "));
    QVERIFY(feedback.wait(3000));

    const TestHttpServer::Request sent = f.server.requests_to("/api/auth/login").first();
    QCOMPARE(sent.json(), (QJsonObject{{"username", "veli"}, {"password", "pw "}}));
    QVERIFY(!sent.headers.contains("authorization"));
    QCOMPARE(feedback.first().at(1).toString(), QStringLiteral("login"));
    // Read after the wait for action_feedback, so a login too must have emitted auth_completed by
    // that time.
    QCOMPARE(auth.count(), 1);
    QCOMPARE(online.auth_token, QStringLiteral("tok-login"));
    QCOMPARE(online.player_id, 88);
    QCOMPARE(online.username, QStringLiteral("veli"));
    QCOMPARE(read_json(online.auth_path()),
             (QJsonObject{{"token", "tok-login"}, {"player_id", 88}, {"username", "veli"}, {"device_id", online.device_id}}));
    QCOMPARE(f.game->lifetime_earnings, 10.0);
    QCOMPARE(f.game->golden_apples, 4);
    QCOMPARE(f.game->shop_name, QStringLiteral("Eski Dükkan"));

    for (const char* path : {"/api/borsa", "/api/leaderboard", "/api/market/listings", "/api/chat/feed"})
        QVERIFY2(f.wait_for_requests(path), path);
    // 44.5 s is just short of the 45 s interval. Had the 30 s from before the login still counted,
    // 74.5 s would have passed and a sync would go out here.
    online.process_frame(44.5);
    OnlineFixture::settle();
    QCOMPARE(f.server.count("/api/save/sync"), 0);
    // Makes exactly 45 s; both steps are exact in binary, so no rounding can delay the sync.
    online.process_frame(0.5);
    QVERIFY(f.wait_for_requests("/api/save/sync"));
    // The upload carries the progress just received, which proves the old million is not written
    // over the account.
    QCOMPARE(f.server.requests_to("/api/save/sync").first().json().value("lifetime_earnings").toDouble(), 10.0);
}

void TestOnline::failed_login_keeps_the_session()
{
    OnlineFixture f;
    f.answer("POST", "/api/auth/login", {{"ok", false}, {"error", "wrong password"}}, 401);
    OnlineManager& online = f.signed_in("tok-guest");
    // Stands for a bound account, whose name must survive a failed login under another one.
    online.username = QStringLiteral("ali");
    const int apples = f.game->golden_apples;
    QSignalSpy feedback(&online, &OnlineManager::action_feedback);

    online.login(QStringLiteral("veli"), QStringLiteral("bad"));
    QVERIFY(feedback.wait(3000));

    QCOMPARE(feedback.first().at(0).toBool(), false);
    QCOMPARE(online.auth_token, QStringLiteral("tok-guest"));
    QCOMPARE(online.username, QStringLiteral("ali"));
    QCOMPARE(f.game->golden_apples, apples);
    // The failure is reported through the signal alone. This 401 concerns the password and not the
    // session, so no word about an ended session appears.
    QVERIFY(f.toasts.isEmpty());
    OnlineFixture::settle();
    // The login was the sole request: no guest sign-in and no refresh came after it.
    QCOMPARE(f.server.requests().size(), 1);
}

void TestOnline::refused_session_signs_the_guest_in_again_data()
{
    QTest::addColumn<OnlineAction>("call");
    QTest::addColumn<QString>("path");
    QTest::newRow("sync") << OnlineAction([](OnlineManager& o) { o.sync_save(); }) << "/api/save/sync";
    QTest::newRow("chat") << OnlineAction([](OnlineManager& o) { o.send_chat("selam"); }) << "/api/chat/send";
    QTest::newRow("visit") << OnlineAction([](OnlineManager& o) { o.visit_shop(42); }) << "/api/shop/visit";
}

void TestOnline::refused_session_signs_the_guest_in_again()
{
    QFETCH(OnlineAction, call);
    QFETCH(QString, path);

    OnlineFixture f;
    f.game->shop_name = QStringLiteral("Bizim Manav");
    forget_sessions(f);
    // An empty user name makes this a guest. "theme_hint" is a key the session code does not set
    // itself, there to check that rewriting the file keeps what it does not know.
    write_file(f.path("auth.json"),
               R"({"token":"tok-old","player_id":7,"username":"","device_id":"dv_kept","theme_hint":"dark"})");
    OnlineManager& online = f.open();
    // In the sync row the refused upload reports false before the later one reports true, so the
    // wait below looks at the last signal and not at the first.
    QSignalSpy synced(&online, &OnlineManager::save_synced);
    QSignalSpy feedback(&online, &OnlineManager::action_feedback);
    call(online);

    // The refused call fails; the sign-in that follows brings a session the next sync runs on.
    QVERIFY(QTest::qWaitFor([&] { return synced.count() > 0 && synced.last().at(0).toBool(); }, 5000));
    QCOMPARE(f.server.requests_to(path).first().header("Authorization"), QByteArray("Bearer tok-old"));
    // A sync reports through save_synced and gives no action_feedback, so there is nothing to look
    // up in that row.
    if (path != QLatin1String("/api/save/sync"))
        QCOMPARE(feedback.first().at(0).toBool(), false);
    QCOMPARE(f.server.count("/api/auth/guest"), 1);
    // The stored device id goes along, which lets the server find the same guest again instead of
    // creating another.
    QCOMPARE(f.server.requests_to("/api/auth/guest").first().json(),
             (QJsonObject{{"shop_name", "Bizim Manav"}, {"device_id", "dv_kept"}}));
    QCOMPARE(f.server.requests_to("/api/save/sync").last().header("Authorization"), QByteArray("Bearer tok-new"));
    QCOMPARE(online.auth_token, QStringLiteral("tok-new"));
    QCOMPARE(read_json(online.auth_path()),
             (QJsonObject{{"token", "tok-new"}, {"player_id", 7}, {"username", ""}, {"device_id", "dv_kept"},
                          {"theme_hint", "dark"}}));
    // A guest gets a new session without being asked, so the message about an ended session must
    // not appear.
    QVERIFY(!f.toast_texts().contains(f.i18n->t(QStringLiteral("online_session_ended"))));
}

void TestOnline::burst_of_refusals_signs_in_once()
{
    OnlineFixture f;
    // Cash for the purchase and stock for the listing, so that those calls have what they need
    // before they are made.
    f.game->cash = 1000;
    f.game->borsa_inventory["nar"] = 5;
    forget_sessions(f);
    OnlineManager& online = f.signed_in("tok-old");
    QSignalSpy synced(&online, &OnlineManager::save_synced);

    // Calls in flight together are all refused: one sign-in answers them all.
    online.sync_save();
    online.send_chat("selam");
    online.send_visit_gift(42);
    online.create_market_listing("nar", 2, 10.0);
    online.trade_borsa("domates", "buy", 1);
    QVERIFY(QTest::qWaitFor([&] { return synced.count() > 0 && synced.last().at(0).toBool(); }, 5000));
    OnlineFixture::settle();

    QCOMPARE(f.server.count("/api/auth/guest"), 1);
    // Refusals that arrive after the new session has started concern the old token and must leave
    // the new one in place.
    QCOMPARE(online.auth_token, QStringLiteral("tok-new"));
    // One upload was refused and one follows the sign-in. More would mean that further refusals
    // had started a session again.
    QCOMPARE(f.server.count("/api/save/sync"), 2);
}

void TestOnline::session_refused_again_waits_for_the_next_start()
{
    OnlineFixture f;
    forget_sessions(f, "tok-that-never-works");
    // Set after forget_sessions() so that it replaces that guest answer: sign-in hands out
    // "tok-new", while the routes accept just "tok-that-never-works". The order of the two lines
    // matters.
    f.answer("POST", "/api/auth/guest", {{"ok", true}, {"token", "tok-new"}, {"player_id", 7}});
    OnlineManager& online = f.signed_in("tok-old");
    QSignalSpy synced(&online, &OnlineManager::save_synced);

    online.sync_save();
    // The first result is the refusal of "tok-old", the second that of "tok-new" from the upload
    // that starts the new session.
    QVERIFY(QTest::qWaitFor([&] { return synced.count() == 2; }, 5000));
    OnlineFixture::settle();
    // The fresh session is refused as well: the token goes, and no second sign-in follows.
    QCOMPARE(f.server.count("/api/auth/guest"), 1);
    QCOMPARE(f.server.requests_to("/api/save/sync").last().header("Authorization"), QByteArray("Bearer tok-new"));
    QVERIFY(online.auth_token.isEmpty());
    // The token's key is gone from the file rather than left empty; player, name and device stay
    // for the next start.
    QCOMPARE(read_json(online.auth_path()),
             (QJsonObject{{"player_id", 7}, {"username", ""}, {"device_id", online.device_id}}));
    // More than two intervals of 45 s. Without a token neither a sync nor another sign-in follows,
    // which keeps a server that refuses everything from being asked in a loop.
    online.process_frame(100);
    OnlineFixture::settle();
    QCOMPARE(f.server.count("/api/save/sync"), 2);
    QCOMPARE(f.server.count("/api/auth/guest"), 1);

    // The next start signs in again.
    OnlineManager& next = f.open();
    QVERIFY(next.auth_token.isEmpty());
    next.ensure_session();
    QVERIFY(f.wait_for_requests("/api/auth/guest", 2));
}

void TestOnline::bound_account_is_asked_to_sign_in()
{
    OnlineFixture f;
    forget_sessions(f);
    OnlineManager& online = f.signed_in("tok-old");
    // A name is what marks the session as belonging to a bound account.
    online.username = QStringLiteral("ali_manav");
    QSignalSpy synced(&online, &OnlineManager::save_synced);
    QSignalSpy feedback(&online, &OnlineManager::action_feedback);

    online.sync_save();
    online.send_chat("selam");
    QVERIFY(synced.wait(3000));
    // The two answers may come in either order. A feedback that arrived during the wait above is
    // counted already, and wait() would then look for another one.
    QVERIFY(feedback.count() > 0 || feedback.wait(3000));
    OnlineFixture::settle();

    // A guest sign-in would bring this device's guest account, not the bound one.
    const QString ended = f.i18n->t(QStringLiteral("online_session_ended"));
    // Compared with the full text, so that a key without a translation cannot pass for the message
    // in the counts below.
    QCOMPARE(ended, QStringLiteral("Oturum sona erdi: ayarlardan yeniden giriş yapın"));
    // The refused message shows the server's refusal as before; the session's end is told once.
    QCOMPARE(f.toast_texts().count(ended), 1);
    // Toasts and their texts share one order, so the index found in the one list is valid in the
    // other.
    QVERIFY(f.toasts.at(f.toast_texts().indexOf(ended)).is_error);
    QCOMPARE(f.server.count("/api/auth/guest"), 0);
    QVERIFY(online.auth_token.isEmpty());
    // The token goes but the name stays, and that is how the next start knows to remind the player
    // instead of signing in a guest.
    QCOMPARE(read_json(online.auth_path()),
             (QJsonObject{{"player_id", 7}, {"username", "ali_manav"}, {"device_id", online.device_id}}));

    // The next start reminds the player, and still signs in no guest.
    OnlineManager& next = f.open();
    QCOMPARE(next.username, QStringLiteral("ali_manav"));
    next.ensure_session();
    next.process_frame(100);
    OnlineFixture::settle();
    // One message from the first manager and one from the second. The 100 s of frames add no more.
    QCOMPARE(f.toast_texts().count(ended), 2);
    QCOMPARE(f.toast_texts().last(), ended);
    QCOMPARE(f.server.count("/api/auth/guest"), 0);
    // The one upload is the refused one from before the restart.
    QCOMPARE(f.server.count("/api/save/sync"), 1);
}

void TestOnline::refusals_that_leave_the_session_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<OnlineAction>("call");
    QTest::addColumn<QString>("kept");

    // The upload leaves with "tok-old", then the field changes before the answer is there. The 401
    // speaks of the token that was sent, so the newer one has to stay.
    QTest::newRow("the session changed meanwhile") << "tok-old" << OnlineAction([](OnlineManager& o) {
        o.sync_save();
        o.auth_token = QStringLiteral("tok-login");
    }) << "tok-login";
    // Sent without a token, the call is refused too, but there is no session that could end, and
    // so no reason to sign in.
    QTest::newRow("a call without a session") << "" << OnlineAction([](OnlineManager& o) { o.visit_shop(42); }) << "";
    // A 401 to a login is about the credentials, so the session the player already has is kept.
    QTest::newRow("a refused login") << "tok-old" << OnlineAction([](OnlineManager& o) { o.login("ali", "yanlis"); })
                                     << "tok-old";
}

void TestOnline::refusals_that_leave_the_session()
{
    QFETCH(QString, token);
    QFETCH(OnlineAction, call);
    QFETCH(QString, kept);

    OnlineFixture f;
    forget_sessions(f);
    f.answer("POST", "/api/auth/login", {{"ok", false}, {"error", "wrong user name or password"}}, 401);
    OnlineManager& online = f.signed_in(token);
    call(online);
    QVERIFY(QTest::qWaitFor([&] { return !f.server.requests().isEmpty(); }, 3000));
    // The wait above ends once the server has the request; the answer still has to reach the
    // client before the checks mean anything.
    OnlineFixture::settle();

    QCOMPARE(online.auth_token, kept);
    QCOMPARE(f.server.count("/api/auth/guest"), 0);
    QVERIFY(f.toasts.isEmpty());
}

void TestOnline::no_periodic_sync_without_token()
{
    OnlineFixture f;
    OnlineManager& online = f.open();
    // 200 s of frames, more than four intervals of 45 s.
    for (int i = 0; i < 200; ++i)
        online.process_frame(1.0);
    // A direct call is held back in the same way as the periodic one.
    online.sync_save();
    OnlineFixture::settle();
    QVERIFY(f.server.requests().isEmpty());
}

void TestOnline::first_periodic_sync_45_s_after_the_token()
{
    OnlineFixture f;
    f.answer("POST", "/api/auth/guest", {{"ok", true}, {"token", "tok-1"}, {"player_id", 3}});
    OnlineManager& online = f.open();
    // Had these 40 s counted, the first periodic sync would come 5 s after the sign-in.
    online.process_frame(40); // without a token nothing accumulates
    QSignalSpy synced(&online, &OnlineManager::save_synced);
    online.guest_auth("Manav");
    QVERIFY(synced.wait(3000)); // the sync that starts a session

    // 449 steps of 0.1 s make about 44.9 s. Since 0.1 has no exact binary form the sum is slightly
    // off, so the test stays clear of 45 here and passes it with the next step, at about 45.1.
    for (int i = 0; i < 449; ++i)
        online.process_frame(0.1);
    OnlineFixture::settle();
    QCOMPARE(f.server.count("/api/save/sync"), 1);
    online.process_frame(0.2);
    QVERIFY(f.wait_for_requests("/api/save/sync", 2));

    // The interval starts again after a sync: 44 s are too few, and one second more brings the
    // third upload.
    online.process_frame(44);
    OnlineFixture::settle();
    QCOMPARE(f.server.count("/api/save/sync"), 2);
    online.process_frame(1);
    QVERIFY(f.wait_for_requests("/api/save/sync", 3));
}

void TestOnline::secrets_stay_out_of_logs_and_files()
{
    const QString token = QStringLiteral("tok-Secret-9f8e7d");
    const QString guest_token = QStringLiteral("tok-Guest-1a2b3c");
    const QString password = QStringLiteral("Pa55-Hidden-Word");

    // Kept outside the block, so that the lines are examined after the capture has ended and the
    // earlier handler is back.
    QStringList log;
    {
        // Declared before the fixture, so that messages from opening the manager are recorded as
        // well.
        LogCapture capture;
        OnlineFixture f;
        f.answer("POST", "/api/auth/guest", {{"ok", true}, {"token", guest_token}, {"player_id", 3}});
        f.answer("POST", "/api/auth/bind", {{"ok", true}});
        f.answer("POST", "/api/auth/login", {{"ok", true}, {"token", token}, {"player_id", 4}});
        OnlineManager& online = f.open();
        QSignalSpy auth(&online, &OnlineManager::auth_completed);
        online.guest_auth("Manav");
        QVERIFY(auth.wait(3000));
        online.bind_account("ali", password);
        QVERIFY(auth.wait(3000));
        online.login("ali", password);
        QVERIFY(auth.wait(3000));
        QCOMPARE(online.auth_token, token);
        // Writes the game's save now, so that the check below sees a file made after the logins.
        f.game->save_local();

        for (const char* name : {"save.json", "settings.json"}) {
            const QByteArray content = read_file(f.path(name));
            QVERIFY2(!content.contains(token.toUtf8()) && !content.contains(guest_token.toUtf8()), name);
            QVERIFY2(!content.contains(password.toUtf8()), name);
        }
        // The session file holds the token by design, so here it is the password alone that must
        // be absent.
        QVERIFY(!read_file(online.auth_path()).contains(password.toUtf8()));
        log = capture.lines;
    }

    // A failure prints the offending line, so the place that logged the secret can be found.
    for (const QString& line : log) {
        QVERIFY2(!line.contains(token) && !line.contains(guest_token), qPrintable(line));
        QVERIFY2(!line.contains(password), qPrintable(line));
    }
}

// Runs the tests under a QCoreApplication: the network code needs its event loop, but no display.
// The generated file included next is needed because a Q_OBJECT class is declared in a source
// file.
QTEST_GUILESS_MAIN(TestOnline)
#include "tst_online.moc"
