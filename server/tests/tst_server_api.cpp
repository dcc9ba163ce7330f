// The server's API over HTTP: every route's answers and refusals, the sign-in and session rules,
// the exactly-once deliveries, the limits, and what a restart keeps.

#include "ServerProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTcpSocket>
#include <QtTest>

#include <cmath>
#include <map>
#include <set>

namespace {

using Answer = ApiClient::Answer;

// `times` counts copies of the unit, not UTF-16 units: a tomato emoji is two QChars, so 40 of them
// make a string of size 80. The length rows rely on this to tell a limit in characters from one in
// code units.
QString repeat(const QString& unit, int times) { return unit.repeated(times); }

// A server on a fresh database with a client pointed at it.
struct Stage {
    // The body runs after every member is set up, so the server gets a database that already has
    // its URL. A QVERIFY here would only leave the constructor and let the test go on, so the
    // outcome is kept in `started` for the test to check first.
    explicit Stage(QStringList arguments = {}) : server(db, std::move(arguments)) { started = server.start(); }
    ApiClient& api()
    {
        // Made on first use, because `base_url` stays empty until start() has read the port from
        // the server's output. A client built along with the other members would keep that empty
        // address.
        if (!client)
            client = std::make_unique<ApiClient>(server.base_url);
        return *client;
    }
    // A player who has synced once under that name, so the ranking and visits know the shop.
    std::pair<QString, qint64> player(const QString& shop_name, double lifetime = 0)
    {
        // Signs in as a new device, as guest() draws a random device id when it is given none. The
        // sync that follows gets a small `save_data` from ApiClient::sync, without which the
        // server refuses it. Neither answer is checked here, so a failure shows up later in the
        // test that uses the player.
        auto signed_in = api().guest(shop_name);
        api().sync(signed_in.first, {{"shop_name", shop_name}, {"lifetime_earnings", lifetime}});
        return signed_in;
    }

    // The order of these members matters. The server holds a reference to the database and is
    // declared after it, so destruction stops the process first and then removes the file or drops
    // the PostgreSQL database.
    TestDatabase db;
    ServerProcess server;
    std::unique_ptr<ApiClient> client;
    bool started = false;
    // Filled by the first row that needs a player and looked up by a label such as "owner" or
    // "trader", so later rows reuse the session instead of signing in again.
    QHash<QString, QString> tokens; // players a test's rows share
};

QJsonObject listing_body(const QString& commodity, int qty, double unit_price)
{
    // Takes a whole quantity and a numeric price. Rows that need a fractional quantity or a price
    // sent as text have to build their object by hand, since the parameter types would convert or
    // reject those values.
    return {{"commodity_id", commodity}, {"qty", qty}, {"unit_price", unit_price}};
}

QList<qint64> ids_of(const QJsonArray& rows)
{
    // Keeps the order of the rows, so a comparison checks the sorting as well as the contents. A
    // row without a numeric id yields 0, which makes such a comparison fail instead of passing
    // unnoticed.
    QList<qint64> out;
    for (const QJsonValue& row : rows)
        out << row.toObject().value(QLatin1String("id")).toInteger();
    return out;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot with a `_data` twin
// once for each row of its table. Tests that change limits, timing or stored rows start a Stage of
// their own; most row tests share one through shared(). QVERIFY and QCOMPARE return from the
// function they stand in, so a failed check ends that row or test at once and the locals'
// destructors do the cleaning up.
class TestServerApi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void unknown_routes_answer_json_data();
    void unknown_routes_answer_json();
    void authorization_is_checked_data();
    void authorization_is_checked();
    void sessions_expire_when_unused();

    void guest_creates_then_recovers();
    void guest_refusals_data();
    void guest_refusals();
    void hostile_shop_names_data();
    void hostile_shop_names();
    void bind_and_login();
    void bind_refusals_data();
    void bind_refusals();

    void sync_stores_the_shop();
    void payouts_and_gifts_are_reported_once();
    void offline_earnings_need_the_setting();

    void exchange_quotes_and_trades();
    void trade_refusals_data();
    void trade_refusals();
    void exchange_prices_move_within_bounds();

    void leaderboard_and_rival();
    void visits_and_gifts();
    void market_listing_lifecycle();
    void market_refusals();
    void simultaneous_buyers_one_wins();

    void chat_feed_and_send();
    void chat_refusals_data();
    void chat_refusals();
    void system_messages();

    void sign_in_rate_limit();
    void chat_rate_limit();
    void body_size_limit();
    void idle_connections_are_closed();
    void log_lines_keep_secrets_out();
    void ota_files();

    void restart_keeps_everything();
    void two_processes_share_one_database();

private:
    // One server for all rows of a data-driven test.
    Stage& shared(const QStringList& arguments = {})
    {
        // currentTestFunction() gives the name without the row's tag, so the rows of one test meet
        // at the same key while two tests with equal arguments get separate servers. For
        // guest_refusals the key is "guest_refusals--auth-limit 0".
        const QString key = QString::fromLatin1(QTest::currentTestFunction()) + arguments.join(' ');
        auto& stage = shared_[key];
        // The pointer is null the first time, because operator[] has just inserted it. A stage
        // whose server did not start is kept too, so the rows after it fail quickly on `started`
        // instead of each waiting for another start.
        if (!stage)
            stage = std::make_unique<Stage>(arguments);
        return *stage;
    }

    // Holds the servers until cleanupTestCase(), so they stay running while later tests execute.
    // The stages sit behind pointers because a Stage cannot be copied or moved: its server refers
    // to the database inside the same object.
    std::map<QString, std::unique_ptr<Stage>> shared_;
};

void TestServerApi::initTestCase()
{
    // The macro may skip, and a skip inside initTestCase() skips the whole class. It has to stand
    // directly in this function, as QSKIP works by returning from where it is expanded.
    REQUIRE_BACKEND();
    qInfo() << "backend:" << TestDatabase::backend();
}

// stop() gives the server's exit code, or -1 when it crashed or had to be killed after the wait,
// so anything but 0 fails here with the first 6000 bytes of that server's log.
void TestServerApi::cleanupTestCase()
{
    // The servers that served many rows stop cleanly too (a sanitizer's report would fail them).
    for (auto& [name, stage] : shared_)
        QVERIFY2(stage->server.stop() == 0, stage->server.log().left(6000).constData());
    // Destroys the stages, which drops their databases. The processes have ended by now, so the
    // stop() in each server's destructor returns straight away.
    shared_.clear();
}

// ---- Routing and authorization --------------------------------------------------------------------

void TestServerApi::unknown_routes_answer_json_data()
{
    // The column names and types here must match the QFETCH lines of the test exactly, or Qt Test
    // aborts at run time. The path rows give the text as a plain literal, which Qt turns into the
    // QString the column wants.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("unknown path") << QByteArray("GET") << "/nothing/here" << 404;
    // "/api/save" is only the beginning of a real route, "/api/save/sync", so this row shows that
    // routes match as a whole. The two 405 rows use paths that exist and change nothing but the
    // method.
    QTest::newRow("unknown api path") << QByteArray("POST") << "/api/save" << 404;
    QTest::newRow("update file without folder") << QByteArray("GET") << "/ota/patch.pck" << 404;
    QTest::newRow("GET on a POST route") << QByteArray("GET") << "/api/save/sync" << 405;
    QTest::newRow("POST on a GET route") << QByteArray("POST") << "/api/borsa" << 405;
}

void TestServerApi::unknown_routes_answer_json()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    Stage& stage = shared();
    QVERIFY(stage.started);
    const Answer answer = stage.api().run({method, path, {}, {}});
    QCOMPARE(answer.status, status);
    // Compared as a QJsonValue and not through toBool(), because toBool() would also read a
    // missing "ok" as false. The answer has to carry the field with a real boolean.
    QCOMPARE(answer.json.value("ok"), QJsonValue(false));
    QVERIFY(!answer.error().isEmpty());
}

void TestServerApi::authorization_is_checked_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("authorization");
    // Nine routes, each tried with four credentials, make 36 rows. The visit route carries its
    // player id in the query because a GET is sent without a body. A new route that needs a
    // session belongs here and in the list of sessions_expire_when_unused().
    const QList<std::pair<QByteArray, QString>> routes = {
        {"POST", "/api/auth/bind"},      {"POST", "/api/save/sync"},     {"POST", "/api/borsa/trade"},
        {"GET", "/api/shop/visit?player_id=1"}, {"POST", "/api/shop/visit_gift"}, {"POST", "/api/market/create"},
        {"POST", "/api/market/buy"},     {"POST", "/api/market/cancel"}, {"POST", "/api/chat/send"},
    };
    // The unknown token has 64 characters, the length guest_creates_then_recovers() expects of a
    // real one, so its shape alone does not give it away. The "missing" entry is an empty array,
    // for which the test leaves the header out altogether.
    const QList<std::pair<const char*, QByteArray>> credentials = {
        {"missing", QByteArray()},
        {"unknown token", "Bearer " + QByteArray(64, 'a')},
        {"not a token", "Bearer not-a-token"},
        {"other scheme", "Basic dXNlcjpwYXNz"},
    };
    for (const auto& [method, path] : routes) {
        for (const auto& [label, authorization] : credentials)
            QTest::addRow("%s %s, %s", method.constData(), qPrintable(path), label) << method << path << authorization;
    }
}

void TestServerApi::authorization_is_checked()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, authorization);
    Stage& stage = shared();
    QVERIFY(stage.started);
    // A well-formed body for every route, so only the credentials can be at fault.
    const QByteArray body = R"({"save_data":{},"commodity_id":"domates","side":"buy","qty":1,"unit_price":5,)"
                            R"("listing_id":1,"target_player_id":1,"message":"hi","username":"someone","password":"password1"})";
    // Uses its own network manager instead of ApiClient, because an Answer keeps the Retry-After
    // header but not the WWW-Authenticate header checked below.
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(stage.server.base_url + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    // One body holds the fields of all the POST routes together, and each route picks out what it
    // needs. Without it a 400 for a missing field could hide what the credentials alone lead to.
    QNetworkReply* reply = method == "GET" ? network.get(request) : network.post(request, body);
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    QCOMPARE(reply->rawHeader("WWW-Authenticate"), QByteArray("Bearer"));
    const QJsonObject json = QJsonDocument::fromJson(reply->readAll()).object();
    QCOMPARE(json.value("ok"), QJsonValue(false));
    QCOMPARE(json.value("error").toString(), QStringLiteral("sign-in required"));
    // Deleted by hand on the good path. When an earlier check returns first, the reply goes with
    // `network`, which is its parent.
    delete reply;
}

// The option counts in days, so three seconds are passed as 3 / 86400, about 0.0000347, written
// with ten significant digits. Real waiting is needed here, so the test takes around nine seconds.
void TestServerApi::sessions_expire_when_unused()
{
    // Sessions last 3 seconds without use.
    Stage stage({QStringLiteral("--session-idle-days"), QString::number(3.0 / 86400.0, 'g', 10)});
    QVERIFY(stage.started);
    const auto [token, id] = stage.api().guest(QStringLiteral("Short Lived"));
    QVERIFY(id > 0);

    // Used every half second, the session outlives its idle time.
    for (int i = 0; i < 10; ++i) {
        // Ten rounds of half a second last at least five seconds, well past the three-second
        // limit. The later ones pass only if each sync pushes the expiry forward; a limit counted
        // from the sign-in would fail around the sixth.
        QVERIFY2(stage.api().sync(token).ok(), "a session in use stays valid");
        QTest::qWait(500);
    }
    // Together with the last half second of the loop the session now lies unused for about four
    // seconds, one more than it may.
    QTest::qWait(3500);
    // The bodies have the proper fields and types, so that a 401 can be put down to the expired
    // session and not to the input.
    const QList<ApiClient::Call> calls = {
        {"POST", "/api/auth/bind", {{"username", "late comer"}, {"password", "password1"}}, token},
        {"POST", "/api/save/sync", {{"save_data", QJsonObject()}}, token},
        {"POST", "/api/borsa/trade", {{"commodity_id", "nar"}, {"side", "buy"}, {"qty", 1}}, token},
        {"GET", "/api/shop/visit?player_id=1", {}, token},
        {"POST", "/api/shop/visit_gift", {{"target_player_id", 1}}, token},
        {"POST", "/api/market/create", {{"commodity_id", "nar"}, {"qty", 1}, {"unit_price", 5.0}}, token},
        {"POST", "/api/market/buy", {{"listing_id", 1}}, token},
        {"POST", "/api/market/cancel", {{"listing_id", 1}}, token},
        {"POST", "/api/chat/send", {{"message", "hello"}}, token},
    };
    for (const ApiClient::Call& call : calls)
        QVERIFY2(stage.api().run(call).status == 401, qPrintable(call.path));
    // A new sign-in of the same device gets a fresh session for the same player.
    const auto again = stage.api().guest(QStringLiteral("Short Lived"));
    QVERIFY(stage.api().sync(again.first).ok());
}

// ---- Accounts ------------------------------------------------------------------------------------

void TestServerApi::guest_creates_then_recovers()
{
    Stage stage;
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    // The device id is fixed, so that the second sign-in below comes from the same device. guest()
    // without an id would draw a new one and so create another player.
    const QJsonObject device{{"device_id", "dv_0123456789abcdef0123"}, {"shop_name", "Bereket Manavı"}};

    const Answer first = api.post("/api/auth/guest", device);
    QVERIFY(first.ok());
    const qint64 id = first.json.value("player_id").toInteger();
    const QString token = first.json.value("token").toString();
    QVERIFY(id > 0);
    QCOMPARE(token.size(), 64);
    // Looks for the key itself, since reading a missing "save_data" with toObject() would give an
    // empty object and could not be told from a save that is stored but empty.
    QVERIFY2(!first.json.contains("save_data"), "a new player has no save yet");

    const QJsonObject save{{"cash", 1234.5}, {"lifetime_earnings", 98765.0}, {"shop_name", "Bereket Manavı"}};
    QVERIFY(api.sync(token, {{"save_data", save}}).ok());

    const Answer again = api.post("/api/auth/guest", device);
    QVERIFY(again.ok());
    QCOMPARE(again.json.value("player_id").toInteger(), id);
    // Checked before the two syncs further down, because those send ApiClient's default save and
    // overwrite this one. Objects are compared by content, so the order of the keys does not
    // matter.
    QCOMPARE(again.json.value("save_data").toObject(), save);
    QVERIFY(again.json.value("token").toString() != token);
    // Both sessions work: a second sign-in does not end the first.
    QVERIFY(api.sync(token).ok());
    QVERIFY(api.sync(again.json.value("token").toString()).ok());

    const Answer other = api.post("/api/auth/guest", {{"device_id", "dv_other"}, {"shop_name", "Başka"}});
    QVERIFY(other.json.value("player_id").toInteger() != id);
}

void TestServerApi::guest_refusals_data()
{
    QTest::addColumn<QByteArray>("body");
    // The bodies are raw bytes, as several are not JSON objects at all and could not go through
    // ApiClient::post(). In the raw string literals `\r\n` stays a JSON escape, so the document is
    // well formed and the line break only appears in the parsed device id.
    QTest::newRow("no device id") << QByteArray(R"({"shop_name":"A"})");
    QTest::newRow("empty device id") << QByteArray(R"({"device_id":"","shop_name":"A"})");
    QTest::newRow("device id not text") << QByteArray(R"({"device_id":12345})");
    QTest::newRow("device id with a space") << QByteArray(R"({"device_id":"dv 1"})");
    QTest::newRow("device id with a line break") << QByteArray(R"({"device_id":"dv_1\r\nX: y"})");
    QTest::newRow("device id too long") << ("{\"device_id\":\"" + QByteArray(129, 'a') + "\"}");
    QTest::newRow("not JSON") << QByteArray("device_id=dv_1");
    QTest::newRow("JSON array") << QByteArray(R"(["dv_1"])");
    QTest::newRow("empty body") << QByteArray();
}

void TestServerApi::guest_refusals()
{
    QFETCH(QByteArray, body);
    // The rows come from one address, and sign_in_rate_limit() shows that sign-ins of an address
    // share an allowance. The limit is set to 0 so that no row gets a 429 in place of the status
    // it expects.
    Stage& stage = shared({"--auth-limit", "0"});
    QVERIFY(stage.started);
    const Answer answer = stage.api().post_raw("/api/auth/guest", body);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.json.value("ok"), QJsonValue(false));
    QVERIFY(!answer.error().isEmpty());
}

void TestServerApi::hostile_shop_names_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Bereket Manavı" << "Bereket Manavı";
    QTest::newRow("surrounding blanks") << "   Nar Evi \t" << "Nar Evi";
    QTest::newRow("direction override") << QString::fromUtf8("Ali\u202Egnp.exe") << "Alignp.exe";
    QTest::newRow("zero-width characters") << QString::fromUtf8("Z\u200Be\u200Dr\uFEFFo") << "Zero";
    // The run of carriage return, line feed and tab between the second and third word is expected
    // as one blank, not three.
    QTest::newRow("line breaks and tabs") << "Bir\nİki\r\n\tÜç" << "Bir İki Üç";
    QTest::newRow("markup and SQL stay text") << "<b>x</b>'); DROP TABLE shops;--"
                                               << "<b>x</b>'); DROP TABLE shops;--";
    QTest::newRow("too long") << repeat("Ç", 40) << repeat("Ç", 32);
    // An emoji takes two UTF-16 units. Counting units would cut the name after 16 emoji and could
    // split one in half; the expected 32 show that whole characters are counted.
    QTest::newRow("emoji count as one") << repeat(QString::fromUtf8("🍅"), 40) << repeat(QString::fromUtf8("🍅"), 32);
    QTest::newRow("only invisible") << QString::fromUtf8("\u200B\u202E  ") << "Manav";
    QTest::newRow("empty") << "" << "Manav";
    // Half a surrogate pair is not a character and has no valid UTF-8 form. It is expected back as
    // the replacement character U+FFFD, with the rest of the name untouched.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "Elma" << QString::fromUtf8("\uFFFDElma");
}

void TestServerApi::hostile_shop_names()
{
    QFETCH(QString, sent);
    QFETCH(QString, shown);
    Stage& stage = shared({"--auth-limit", "0"});
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    const auto [token, id] = api.guest(sent);
    QVERIFY(id > 0);
    // A second player does the looking, so what is checked is the name as others get to see it. It
    // is a fresh one for each row, like the player under test.
    const auto [visitor, visitor_id] = api.guest("Visitor");
    const Answer visit = api.get(QStringLiteral("/api/shop/visit?player_id=%1").arg(id), visitor);
    QVERIFY(visit.ok());
    QCOMPARE(visit.json.value("shop").toObject().value("shop_name").toString(), shown);

    // The same rules hold for the name a sync reports; an unusable one keeps the name on record.
    QVERIFY(api.sync(token, {{"shop_name", sent}}).ok());
    const Answer after = api.get(QStringLiteral("/api/shop/visit?player_id=%1").arg(id), visitor);
    // The same expectation fits both steps even for the unusable names: the sign-in already put
    // "Manav" on record, and a sync with an empty or invisible name leaves that in place.
    QCOMPARE(after.json.value("shop").toObject().value("shop_name").toString(), shown);
    // The tables are all still there.
    QVERIFY(api.get("/api/leaderboard").ok());
}

void TestServerApi::bind_and_login()
{
    Stage stage;
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    const auto [token, id] = api.guest("Hesaplı Manav");
    // This save differs from the one ApiClient::sync sends by default, so finding it in the
    // login's answer below proves that it came from this account.
    const QJsonObject save{{"cash", 500.0}, {"lifetime_earnings", 4200.0}};
    QVERIFY(api.sync(token, {{"save_data", save}}).ok());

    const Answer bound = api.post("/api/auth/bind", {{"username", "Ayşe Nur"}, {"password", "korkmaz123"}}, token);
    QVERIFY2(bound.ok(), qPrintable(bound.error()));
    // Pressing bind again with the same name and password is fine.
    QVERIFY(api.post("/api/auth/bind", {{"username", "Ayşe Nur"}, {"password", "korkmaz123"}}, token).ok());

    // Login ignores case and surrounding blanks of the name, never of the password.
    const Answer login = api.post("/api/auth/login", {{"username", "  ayşe nur "}, {"password", "korkmaz123"}});
    QVERIFY2(login.ok(), qPrintable(login.error()));
    QCOMPARE(login.json.value("player_id").toInteger(), id);
    QCOMPARE(login.json.value("save_data").toObject(), save);
    // The name comes back as it was typed when binding, not as typed at the login: "  ayşe nur "
    // signs in and "Ayşe Nur" is returned.
    QCOMPARE(login.json.value("username").toString(), QStringLiteral("Ayşe Nur"));
    QVERIFY(api.sync(login.json.value("token").toString()).ok());

    // A wrong password, an unknown name and a name too short to be bound must all get the same
    // status and the same text, so the answer does not tell whether an account exists. That is why
    // the one-letter name expects 401 here, although binding it gives 400.
    for (const QJsonObject& wrong : {QJsonObject{{"username", "Ayşe Nur"}, {"password", "korkmaz12"}},
                                     QJsonObject{{"username", "Ayşe Nur"}, {"password", " korkmaz123"}},
                                     QJsonObject{{"username", "Ayşe Nur"}, {"password", ""}},
                                     QJsonObject{{"username", "Nobody Here"}, {"password", "korkmaz123"}},
                                     QJsonObject{{"username", "x"}, {"password", "korkmaz123"}}}) {
        const Answer refused = api.post("/api/auth/login", wrong);
        QCOMPARE(refused.status, 401);
        QCOMPARE(refused.error(), QStringLiteral("wrong user name or password"));
    }

    // The password is kept as an argon2id hash, never as typed.
    const auto stored = stage.db.sql().row("SELECT password_hash FROM players WHERE id = ?", {id});
    QVERIFY(stored);
    QVERIFY(stored->value(0).toString().startsWith("$argon2id$"));
    QVERIFY(!stored->value(0).toString().contains("korkmaz123"));
    // Sessions are kept as digests only.
    const auto sessions = stage.db.sql().rows("SELECT token_hash FROM sessions WHERE player_id = ?", {id});
    // At least two rows: the session of the guest sign-in and the one of the login. Were there
    // none, the loop below would pass without checking anything.
    QVERIFY(sessions.size() >= 2);
    for (const Row& row : sessions)
        QVERIFY(row.value(0).toString() != token);
}

void TestServerApi::bind_refusals_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::newRow("too short") << "ab" << "password1" << 400;
    // Six characters as sent but two once the blanks around them are removed, so the length has to
    // be taken after trimming.
    QTest::newRow("too short after trimming") << "  ab  " << "password1" << 400;
    QTest::newRow("too long") << repeat("a", 25) << "password1" << 400;
    // 24 letters that take two bytes each in UTF-8, 48 bytes in all. The row fails if the limit is
    // counted in bytes, while the 25 plain letters above fail a limit set one too high.
    QTest::newRow("longest") << repeat("ğ", 24) << "password1" << 200;
    QTest::newRow("line break") << "ali\nveli" << "password1" << 400;
    QTest::newRow("markup") << "<script>" << "password1" << 400;
    QTest::newRow("quote") << "ali'--" << "password1" << 400;
    // Unlike a shop name, from which invisible characters are silently removed, a user name that
    // holds one is refused. Otherwise the player would have to sign in with a name other than the
    // one typed.
    QTest::newRow("zero-width") << QString::fromUtf8("al\u200Bi") << "password1" << 400;
    QTest::newRow("direction override") << QString::fromUtf8("ali\u202Eveli") << "password1" << 400;
    QTest::newRow("double space") << "ali  veli" << "password1" << 400;
    QTest::newRow("emoji") << QString::fromUtf8("ali🍅") << "password1" << 400;
    QTest::newRow("short password") << "alive" << "1234567" << 400;
    // Eight blanks are a valid password, so passwords must not be trimmed before their length is
    // checked. This fits the login test, where an extra blank in front makes a password wrong.
    QTest::newRow("password of spaces counts") << "alive2" << "        " << 200;
    // The three "taken" rows meet the name that the test binds for its owner. Case and full-width
    // letters must not make a name count as a different one.
    QTest::newRow("taken") << "Taken Name" << "password1" << 409;
    QTest::newRow("taken, other case") << "TAKEN name" << "password1" << 409;
    QTest::newRow("taken, full-width") << QString::fromUtf8("Ｔａｋｅｎ Name") << "password1" << 409;
}

void TestServerApi::bind_refusals()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(int, status);
    Stage& stage = shared({"--auth-limit", "0"});
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    // Only the first row binds the name that the "taken" rows run into. The token lives in the
    // shared stage, so the following rows skip this step.
    if (!stage.tokens.contains("owner")) {
        stage.tokens["owner"] = api.guest("Owner").first;
        QVERIFY(api.post("/api/auth/bind", {{"username", "Taken Name"}, {"password", "password1"}}, stage.tokens["owner"]).ok());
    }

    // Every row needs a player without an account, because a bound one is refused any further
    // binding, as the end of this test checks.
    const QString token = api.guest("Binder").first;
    const Answer answer = api.post("/api/auth/bind", {{"username", username}, {"password", password}}, token);
    QCOMPARE(answer.status, status);
    if (status != 200) {
        QVERIFY(!answer.error().isEmpty());
        return;
    }
    // A bound account keeps its name: another name, or the same with another password, is refused.
    QCOMPARE(api.post("/api/auth/bind", {{"username", "Another Name"}, {"password", password}}, token).status, 409);
    // The name is the account's own, so the 409 has to come from the other password. Repeating
    // both unchanged is accepted, which bind_and_login() covers.
    QCOMPARE(api.post("/api/auth/bind", {{"username", username}, {"password", "different1"}}, token).status, 409);
}

// ---- Save sync -------------------------------------------------------------------------------------

void TestServerApi::sync_stores_the_shop()
{
    Stage stage;
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    const auto [token, id] = api.guest("Sahil Manavı");
    const QString big_text = repeat("x", 3000);
    const QJsonObject save{{"cash", 10.0}, {"notes", big_text}};
    // Much of this report is wrong on purpose, to see what others are shown of it. Of the mascots
    // one "kedi" should remain, of the cosmetics the awning, of the upgrades the 12; the negative
    // and the fractional level go. A morale of 250 should come out as 100 and 99 branches as 4.
    const Answer synced = api.sync(token, {
                                              {"save_data", save},
                                              {"shop_name", "Sahil Manavı"},
                                              {"cash", 10.0},
                                              {"lifetime_earnings", 5000.0},
                                              {"net_rate", 12.5},
                                              {"title_id", "manav"},
                                              {"active_branch", "sahil"},
                                              {"popularity", 61.0},
                                              {"branch_count", 99},
                                              {"summary_snapshot",
                                               QJsonObject{
                                                   {"mascots", QJsonArray{"kedi", "kedi", "Not An Id", 5}},
                                                   {"cosmetics", QJsonObject{{"awning", "awning_gold"}, {"sign", "<x>"}}},
                                                   {"upgrades", QJsonObject{{"kasa1", 12}, {"kasa2", -3}, {"meyve", 2.5}}},
                                                   {"morale", 250.0},
                                               }},
                                          });
    QVERIFY(synced.ok());
    QCOMPARE(synced.json.value("offline_seconds").toInteger(), 0);
    QCOMPARE(synced.json.value("offline_earnings").toDouble(), 0.0);
    QCOMPARE(synced.json.value("market_payout_total").toDouble(), 0.0);
    QCOMPARE(synced.json.value("pending_gifts").toArray().size(), 0);

    const auto [visitor, visitor_id] = api.guest("Komşu");
    // Read back as a visit by another player, since the sync's own answer does not repeat the
    // shop. It is also the view in which a gift can be offered.
    const QJsonObject shop = api.get(QStringLiteral("/api/shop/visit?player_id=%1").arg(id), visitor).json.value("shop").toObject();
    QCOMPARE(shop.value("shop_name").toString(), QStringLiteral("Sahil Manavı"));
    QCOMPARE(shop.value("net_rate").toDouble(), 12.5);
    QCOMPARE(shop.value("popularity").toDouble(), 61.0);
    QCOMPARE(shop.value("active_branch").toString(), QStringLiteral("sahil"));
    QCOMPARE(shop.value("mascots").toArray(), QJsonArray{"kedi"});
    // The extra parentheses are needed: the preprocessor does not respect braces, so the comma
    // inside the initializer would otherwise split QCOMPARE's arguments.
    QCOMPARE(shop.value("cosmetics").toObject(), (QJsonObject{{"awning", "awning_gold"}}));
    QCOMPARE(shop.value("upgrades_summary").toObject(), (QJsonObject{{"kasa1", 12}}));
    QCOMPARE(shop.value("morale").toDouble(), 100.0);
    QCOMPARE(shop.value("branch_count").toInt(), 4);
    QCOMPARE(shop.value("can_gift_today").toBool(), true);
    QCOMPARE(shop.value("is_online").toBool(), true);

    // A branch the catalogue does not know is drawn as the first branch.
    QVERIFY(api.sync(token, {{"active_branch", "mars"}}).ok());
    QCOMPARE(api.get(QStringLiteral("/api/shop/visit?player_id=%1").arg(id), visitor)
                 .json.value("shop").toObject().value("active_branch").toString(),
             QStringLiteral("mahalle"));

    // The last save is the one a sign-in hands back.
    const QJsonObject last{{"cash", 11.0}, {"lifetime_earnings", 5001.0}};
    QVERIFY(api.sync(token, {{"save_data", last}}).ok());
    // Taken from the table itself, which shows that the newest save replaced the earlier ones and
    // was stored whole.
    const auto stored = stage.db.sql().row("SELECT save_data FROM saves WHERE player_id = ?", {id});
    QCOMPARE(QJsonDocument::fromJson(stored->value(0).toString().toUtf8()).object(), last);

    // Sent raw because ApiClient::sync() adds a `save_data` when there is none, which would make
    // the first case valid. The other two carry the field with the wrong type: an array, and text
    // that merely looks like an object.
    for (const QByteArray& bad : {QByteArray(R"({"shop_name":"x"})"), QByteArray(R"({"save_data":[1,2]})"),
                                  QByteArray(R"({"save_data":"{}"})")}) {
        const Answer refused = api.post_raw("/api/save/sync", bad, "Bearer " + token.toLatin1());
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.error(), QStringLiteral("save_data must be an object"));
    }
}

void TestServerApi::payouts_and_gifts_are_reported_once()
{
    Stage stage;
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    const auto [seller, seller_id] = stage.player("Satıcı");
    std::vector<std::pair<QString, qint64>> buyers;
    for (int i = 0; i < 4; ++i)
        buyers.push_back(stage.player(QStringLiteral("Alıcı %1").arg(i)));

    // Four sales and four gifts wait for the seller.
    double expected = 0;
    // The quantities run from 1 to 4 at 10.25 each, so the four sales are worth 10.25, 20.50,
    // 30.75 and 41.00, together 102.50. Different totals make it visible which sale is lost or
    // paid twice.
    for (int i = 0; i < 4; ++i) {
        const Answer listed = api.post("/api/market/create", listing_body("incir", i + 1, 10.25), seller);
        QVERIFY(listed.ok());
        const Answer bought = api.post("/api/market/buy", {{"listing_id", listed.json.value("id")}}, buyers[i].first);
        QVERIFY(bought.ok());
        QCOMPARE(bought.json.value("total").toDouble(), 10.25 * (i + 1));
        expected += 10.25 * (i + 1);
        QVERIFY(api.post("/api/shop/visit_gift", {{"target_player_id", seller_id}}, buyers[i].first).ok());
    }

    // Many syncs at once: the sales and gifts appear in exactly one answer between them.
    QList<ApiClient::Call> calls;
    // All twelve use the seller's one session, and run_all() sends them off before it waits for an
    // answer. Which of them carries the payouts and gifts is left open, so only the sums are
    // checked.
    for (int i = 0; i < 12; ++i)
        calls.append({"POST", "/api/save/sync", {{"save_data", QJsonObject{{"n", i}}}}, seller});
    double paid = 0;
    std::multiset<qint64> senders;
    for (const Answer& answer : api.run_all(calls)) {
        // A failed sync would be a problem of its own here: if it had taken the deliveries with
        // it, they would be gone without anyone having received them.
        QVERIFY(answer.ok());
        paid += answer.json.value("market_payout_total").toDouble();
        for (const QJsonValue& gift : answer.json.value("pending_gifts").toArray())
            senders.insert(gift.toObject().value("from_player_id").toInteger());
    }
    QCOMPARE(paid, expected);
    // A multiset keeps repeated ids, so a gift reported in two answers shows up as a fifth entry.
    // A plain set would swallow it and the test would pass.
    QCOMPARE(senders, (std::multiset<qint64>{buyers[0].second, buyers[1].second, buyers[2].second, buyers[3].second}));

    const Answer later = api.sync(seller);
    QCOMPARE(later.json.value("market_payout_total").toDouble(), 0.0);
    QCOMPARE(later.json.value("pending_gifts").toArray().size(), 0);
    // The buyers' own syncs carry none of it.
    for (const auto& [token, id] : buyers) {
        const Answer theirs = api.sync(token);
        QCOMPARE(theirs.json.value("market_payout_total").toDouble(), 0.0);
        QCOMPARE(theirs.json.value("pending_gifts").toArray().size(), 0);
    }
}

void TestServerApi::offline_earnings_need_the_setting()
{
    // Runs the same steps on two separate servers, first without the option and then with it.
    // Without it both fields have to stay at 0 even though an hour seems to have passed.
    for (const bool enabled : {false, true}) {
        Stage stage(enabled ? QStringList{"--server-offline-earnings"} : QStringList{});
        QVERIFY(stage.started);
        ApiClient& api = stage.api();
        const auto [token, id] = api.guest("Uykucu");
        // This first sync puts the earning rate and the time on record. The hour away is then made
        // by moving that time back in the database instead of waiting.
        QVERIFY(api.sync(token, {{"net_rate", 2.0}}).ok());
        // The last sync lies an hour back.
        stage.db.sql().exec("UPDATE players SET last_sync_at = last_sync_at - 3600 WHERE id = ?", {id});
        const Answer answer = api.sync(token, {{"net_rate", 2.0}});
        QVERIFY(answer.ok());
        const qint64 seconds = answer.json.value("offline_seconds").toInteger();
        const double earnings = answer.json.value("offline_earnings").toDouble();
        if (!enabled) {
            QCOMPARE(seconds, 0);
            QCOMPARE(earnings, 0.0);
            continue;
        }
        // The ten seconds of slack are for the time the test itself takes between the sync, the
        // update and the next sync.
        QVERIFY2(seconds >= 3600 && seconds <= 3610, qPrintable(QString::number(seconds)));
        // With exactly 3600 seconds this is 2.0 * 3600 * 0.65 = 4680. The seconds are taken from
        // the answer, so a slow run changes both sides alike.
        QCOMPARE(earnings, std::round(2.0 * double(seconds) * 0.65));
        // Twelve hours at most.
        stage.db.sql().exec("UPDATE players SET last_sync_at = last_sync_at - 100000 WHERE id = ?", {id});
        // The sync before has set the time to now again, so the player appears to have been away
        // for about 100000 seconds. The answer has to stop at 12 * 3600 = 43200.
        QCOMPARE(api.sync(token, {{"net_rate", 2.0}}).json.value("offline_seconds").toInteger(), 43200);
    }
}

// ---- Exchange --------------------------------------------------------------------------------------

void TestServerApi::exchange_quotes_and_trades()
{
    Stage stage;
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    const Answer quotes = api.get("/api/borsa");
    QVERIFY(quotes.ok());
    const QJsonArray commodities = quotes.json.value("commodities").toArray();
    QStringList ids;
    for (const QJsonValue& row : commodities) {
        const QJsonObject quote = row.toObject();
        ids << quote.value("id").toString();
        QVERIFY(!quote.value("name_tr").toString().isEmpty());
        QVERIFY(!quote.value("name_en").toString().isEmpty());
        QVERIFY(quote.value("price").toDouble() > 0);
        QVERIFY(quote.value("change_pct").isDouble());
        // Six prices, oldest first, of which the last is the current one.
        // exchange_prices_move_within_bounds() builds on this when it takes entry 4 as the
        // previous price.
        QCOMPARE(quote.value("history").toArray().size(), 6);
        QCOMPARE(quote.value("history").toArray().last().toDouble(), quote.value("price").toDouble());
    }
    // The catalogue's commodities, in its order.
    QCOMPARE(ids, (QStringList{"domates", "muz", "portakal", "incir", "karpuz", "nar"}));

    const auto [token, id] = api.guest("Tüccar");
    for (const char* side : {"buy", "sell"}) {
        const Answer trade = api.post("/api/borsa/trade", {{"commodity_id", "muz"}, {"side", side}, {"qty", 7}}, token);
        QVERIFY(trade.ok());
        // The total is rounded to two decimals after multiplying: seven at 3.33 make 23.31.
        // Working from the unit price in the answer keeps the check independent of what the
        // exchange happens to quote.
        QCOMPARE(trade.json.value("total").toDouble(), std::round(trade.json.value("unit_price").toDouble() * 7 * 100) / 100);
        // Entry 1 of the quotes is "muz", as the order checked above guarantees. Buying and
        // selling have to use the same quoted price, with no margin between them.
        QCOMPARE(trade.json.value("unit_price").toDouble(), commodities.at(1).toObject().value("price").toDouble());
    }
}

void TestServerApi::trade_refusals_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::newRow("unknown commodity") << QJsonObject{{"commodity_id", "ananas"}, {"side", "buy"}, {"qty", 1}};
    QTest::newRow("no commodity") << QJsonObject{{"side", "buy"}, {"qty", 1}};
    QTest::newRow("zero") << QJsonObject{{"commodity_id", "nar"}, {"side", "buy"}, {"qty", 0}};
    QTest::newRow("negative") << QJsonObject{{"commodity_id", "nar"}, {"side", "sell"}, {"qty", -5}};
    QTest::newRow("fraction") << QJsonObject{{"commodity_id", "nar"}, {"side", "buy"}, {"qty", 1.5}};
    // A number sent as text is refused and not converted, just as a fraction is refused and not
    // rounded.
    QTest::newRow("text") << QJsonObject{{"commodity_id", "nar"}, {"side", "buy"}, {"qty", "3"}};
    QTest::newRow("too many") << QJsonObject{{"commodity_id", "nar"}, {"side", "buy"}, {"qty", 1e7}};
    QTest::newRow("no side") << QJsonObject{{"commodity_id", "nar"}, {"qty", 1}};
    QTest::newRow("unknown side") << QJsonObject{{"commodity_id", "nar"}, {"side", "hold"}, {"qty", 1}};
}

void TestServerApi::trade_refusals()
{
    QFETCH(QJsonObject, body);
    Stage& stage = shared();
    QVERIFY(stage.started);
    // One trader serves all rows. Since every row is expected to be refused, no row leaves
    // anything behind for the next.
    if (!stage.tokens.contains("trader"))
        stage.tokens["trader"] = stage.api().guest("Tüccar").first;
    const QString token = stage.tokens["trader"];
    const Answer answer = stage.api().post("/api/borsa/trade", body, token);
    QCOMPARE(answer.status, 400);
    QVERIFY(!answer.error().isEmpty());
}

void TestServerApi::exchange_prices_move_within_bounds()
{
    Stage stage({"--exchange-interval", "1"});
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    const QJsonArray before = api.get("/api/borsa").json.value("commodities").toArray();
    // With a tick every second the history must shift soon; the eight seconds leave room for a
    // slow machine. The whole history is compared and not the price alone, because a tick may
    // leave a single price as it was.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QJsonArray now = api.get("/api/borsa").json.value("commodities").toArray();
            return now.at(0).toObject().value("history") != before.at(0).toObject().value("history");
        },
        8000));
    // Lets about two more ticks go by, so that more of the six prices come from the running clock
    // before the bounds are checked.
    QTest::qWait(2500);
    for (const QJsonValue& row : api.get("/api/borsa").json.value("commodities").toArray()) {
        const QJsonObject quote = row.toObject();
        const double base = quote.value("base_price").toDouble();
        const QJsonArray history = quote.value("history").toArray();
        QCOMPARE(history.size(), 6);
        for (qsizetype i = 0; i < history.size(); ++i) {
            const double price = history.at(i).toDouble();
            QVERIFY(price >= base * 0.5 && price <= base * 2.0);
            if (i > 0) {
                const double previous = history.at(i - 1).toDouble();
                // The extra 0.011 makes up for rounding to two decimals: each of the two prices
                // can be off by 0.005, which adds up to 0.01, and the rest covers floating-point
                // error. From 10.00 a step may thus be at most 0.511.
                QVERIFY2(std::abs(price - previous) <= previous * 0.05 + 0.011, "a tick moves a price by 5 % at most");
            }
        }
        // Entry 4 of the six is the price one tick ago. The change is a percentage with two
        // decimals: from 10.00 to 10.35 the inner quotient gives 350 and the result is 3.5.
        const double previous = history.at(4).toDouble();
        QCOMPARE(quote.value("change_pct").toDouble(),
                 std::round((quote.value("price").toDouble() - previous) / previous * 10000) / 100);
    }
}

// ---- Leaderboard and visits --------------------------------------------------------------------------

void TestServerApi::leaderboard_and_rival()
{
    Stage stage({"--auth-limit", "0"});
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    // Player i has earned 1000 * (i + 1), so a higher index means a higher rank: player 23 leads
    // with 24000 and player 0 comes last with 1000.
    QList<std::pair<QString, qint64>> players;
    for (int i = 0; i < 24; ++i)
        players << stage.player(QStringLiteral("Manav %1").arg(i), 1000.0 * (i + 1));
    // A shop that never synced is not ranked.
    api.guest("Hiç Senkron Yok");
    QTest::qWait(1100); // the public ranking is rebuilt once a second

    const Answer board = api.get("/api/leaderboard");
    QVERIFY(board.ok());
    const QJsonArray entries = board.json.value("entries").toArray();
    // Of the 24 ranked shops the best 20 are listed, from player 23 down to player 4 with 5000.
    // Players 0 to 3 are left out, yet they still have a rival, as the check on player 0 shows.
    QCOMPARE(entries.size(), 20);
    for (int rank = 0; rank < 20; ++rank) {
        const QJsonObject entry = entries.at(rank).toObject();
        QCOMPARE(entry.value("player_id").toInteger(), players.at(23 - rank).second);
        QCOMPARE(entry.value("shop_name").toString(), QStringLiteral("Manav %1").arg(23 - rank));
        QCOMPARE(entry.value("lifetime_earnings").toDouble(), 1000.0 * (24 - rank));
        QCOMPARE(entry.value("is_online").toBool(), true);
        QVERIFY(entry.contains("net_rate") && entry.contains("branch_count"));
    }
    // Without a session there is nobody to compare with. toObject() also turns a missing or null
    // field into an empty object, so this accepts either form.
    QCOMPARE(board.json.value("rival").toObject(), QJsonObject());

    // Signed in, the rival is the shop just above; the leader's is the one just below.
    const auto rival_of = [&](int i) {
        return api.get("/api/leaderboard", players.at(i).first).json.value("rival").toObject().value("player_id").toInteger();
    };
    QCOMPARE(rival_of(5), players.at(6).second);
    QCOMPARE(rival_of(0), players.at(1).second);
    QCOMPARE(rival_of(23), players.at(22).second);

    // Presence: a shop whose last sync is over two minutes old is offline.
    stage.db.sql().exec("UPDATE players SET last_sync_at = last_sync_at - 121 WHERE id = ?", {players.at(23).second});
    // The ranking is a copy that is rebuilt once a second, so the change made in the database
    // shows only after the next rebuild. Earnings are unchanged, which keeps player 23 at entry 0.
    QTest::qWait(1100);
    QCOMPARE(api.get("/api/leaderboard").json.value("entries").toArray().at(0).toObject().value("is_online").toBool(), false);
}

void TestServerApi::visits_and_gifts()
{
    Stage stage;
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    const auto [host, host_id] = stage.player("Ev Sahibi");
    const auto [guest, guest_id] = stage.player("Misafir");
    const QString visit_host = QStringLiteral("/api/shop/visit?player_id=%1").arg(host_id);

    QCOMPARE(api.get(visit_host, guest).json.value("shop").toObject().value("can_gift_today").toBool(), true);
    // Visiting one's own shop works but offers no gift, matching the 400 that a gift to oneself
    // gets further down.
    QCOMPARE(api.get(QStringLiteral("/api/shop/visit?player_id=%1").arg(guest_id), guest)
                 .json.value("shop").toObject().value("can_gift_today").toBool(),
             false);
    QCOMPARE(api.get("/api/shop/visit?player_id=999999", guest).status, 404);
    // A missing, non-numeric, negative or zero id is a malformed request and gets 400, whereas a
    // well-formed id that no player has gets 404, as just above.
    for (const char* bad : {"/api/shop/visit", "/api/shop/visit?player_id=abc", "/api/shop/visit?player_id=-4",
                            "/api/shop/visit?player_id=0"})
        QCOMPARE(api.get(bad, guest).status, 400);

    const Answer gift = api.post("/api/shop/visit_gift", {{"target_player_id", host_id}}, guest);
    QVERIFY(gift.ok());
    QCOMPARE(api.get(visit_host, guest).json.value("shop").toObject().value("can_gift_today").toBool(), false);

    const Answer twice = api.post("/api/shop/visit_gift", {{"target_player_id", host_id}}, guest);
    QCOMPARE(twice.status, 409);
    QCOMPARE(twice.error(), QStringLiteral("you already sent this shop a gift today"));
    const Answer self = api.post("/api/shop/visit_gift", {{"target_player_id", guest_id}}, guest);
    QCOMPARE(self.status, 400);
    QVERIFY(!self.error().isEmpty());
    const Answer nobody = api.post("/api/shop/visit_gift", {{"target_player_id", 999999}}, guest);
    QCOMPARE(nobody.status, 404);
    QCOMPARE(nobody.error(), QStringLiteral("player not found"));
    // The id of a player sent as text is refused for its type, even where the text is a number.
    QCOMPARE(api.post("/api/shop/visit_gift", {{"target_player_id", "1"}}, guest).status, 400);

    // The host can still gift back; the guest's gift reaches the host's next sync.
    QVERIFY(api.post("/api/shop/visit_gift", {{"target_player_id", guest_id}}, host).ok());
    const QJsonArray received = api.sync(host).json.value("pending_gifts").toArray();
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).toObject().value("from_player_id").toInteger(), guest_id);
    QCOMPARE(received.at(0).toObject().value("from_shop_name").toString(), QStringLiteral("Misafir"));

    // A new UTC day allows a new gift.
    stage.db.sql().exec("UPDATE gifts SET day = day - 1");
    // Moving every stored gift back by one day stands in for midnight. The same sender and
    // receiver as in the refused attempt are used, so only the day can make the difference.
    QVERIFY(api.post("/api/shop/visit_gift", {{"target_player_id", host_id}}, guest).ok());
}

// ---- Market ----------------------------------------------------------------------------------------------

void TestServerApi::market_listing_lifecycle()
{
    Stage stage;
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    const auto [seller, seller_id] = stage.player("Pazarcı");
    const auto [buyer, buyer_id] = stage.player("Müşteri");

    // 12.345 has more decimals than the currency, to show where the rounding happens. The unit
    // price becomes 12.35 first and is then multiplied by 4, giving 49.40; rounding only the total
    // would give 49.38.
    const Answer created = api.post("/api/market/create", listing_body("karpuz", 4, 12.345), seller);
    QVERIFY(created.ok());
    const qint64 first = created.json.value("id").toInteger();
    const qint64 second = api.post("/api/market/create", listing_body("nar", 1, 99.0), seller).json.value("id").toInteger();
    QVERIFY(second > first);

    const Answer shown = api.get("/api/market/listings");
    QVERIFY(shown.ok());
    const QJsonArray listings = shown.json.value("listings").toArray();
    // The newest listing comes first, which is why the lot examined below, the first one created,
    // is at index 1.
    QCOMPARE(ids_of(listings), (QList<qint64>{second, first}));
    const QJsonObject lot = listings.at(1).toObject();
    QCOMPARE(lot.value("seller_id").toInteger(), seller_id);
    QCOMPARE(lot.value("seller_name").toString(), QStringLiteral("Pazarcı"));
    QCOMPARE(lot.value("commodity_id").toString(), QStringLiteral("karpuz"));
    QCOMPARE(lot.value("qty").toInteger(), 4);
    QCOMPARE(lot.value("unit_price").toDouble(), 12.35); // kept in whole kuruş
    QCOMPARE(lot.value("total_price").toDouble(), 49.4);

    const Answer bought = api.post("/api/market/buy", {{"listing_id", first}}, buyer);
    QVERIFY(bought.ok());
    QCOMPARE(bought.json.value("total").toDouble(), 49.4);
    QVERIFY(api.post("/api/market/cancel", {{"listing_id", second}}, seller).ok());

    const Answer after = api.get("/api/market/listings");
    QCOMPARE(after.json.value("listings").toArray().size(), 0);
    const QJsonArray trades = after.json.value("recent_trades").toArray();
    // One entry and not two: the listing that was cancelled has left the market without becoming a
    // trade.
    QCOMPARE(trades.size(), 1);
    QCOMPARE(trades.at(0).toObject().value("buyer_name").toString(), QStringLiteral("Müşteri"));
    QCOMPARE(trades.at(0).toObject().value("seller_name").toString(), QStringLiteral("Pazarcı"));

    QCOMPARE(api.sync(seller).json.value("market_payout_total").toDouble(), 49.4);
    // A cancelled listing pays nothing.
    QCOMPARE(api.sync(seller).json.value("market_payout_total").toDouble(), 0.0);
}

void TestServerApi::market_refusals()
{
    Stage stage;
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    const auto [seller, seller_id] = stage.player("Pazarcı");
    const auto [other, other_id] = stage.player("Öteki");

    // Two of the prices fail for less obvious reasons: 0.004 rounds to nothing in whole kuruş, and
    // 2e9 is beyond what a listing may ask. The two written out as objects hold a fraction and a
    // text, which listing_body() cannot carry.
    const QList<QJsonObject> bad_listings = {
        listing_body("ananas", 1, 5),
        listing_body("nar", 0, 5),
        listing_body("nar", -2, 5),
        QJsonObject{{"commodity_id", "nar"}, {"qty", 1.5}, {"unit_price", 5}},
        listing_body("nar", 1, 0),
        listing_body("nar", 1, -3),
        listing_body("nar", 1, 0.004),
        listing_body("nar", 1, 2e9),
        QJsonObject{{"commodity_id", "nar"}, {"qty", 1}, {"unit_price", "5"}},
    };
    for (const QJsonObject& body : bad_listings) {
        const Answer refused = api.post("/api/market/create", body, seller);
        QVERIFY2(refused.status == 400, qPrintable(QJsonDocument(body).toJson(QJsonDocument::Compact)));
        QVERIFY(!refused.error().isEmpty());
    }

    QList<qint64> mine;
    for (int i = 0; i < 10; ++i)
        mine << api.post("/api/market/create", listing_body("nar", 1, 5), seller).json.value("id").toInteger();
    // Ten open listings are allowed per seller, so the eleventh is refused with 409: the request
    // itself is in order, but the seller's present state does not permit it.
    QCOMPARE(api.post("/api/market/create", listing_body("nar", 1, 5), seller).status, 409);

    // The statuses tell the cases apart: 403 for buying one's own lot or cancelling someone
    // else's, 404 for a lot that does not exist, 400 for an id that is not a number. None of these
    // may close the lot, since it is bought right after.
    QCOMPARE(api.post("/api/market/buy", {{"listing_id", mine[0]}}, seller).status, 403);
    QCOMPARE(api.post("/api/market/buy", {{"listing_id", 999999}}, other).status, 404);
    QCOMPARE(api.post("/api/market/buy", {{"listing_id", "x"}}, other).status, 400);
    QCOMPARE(api.post("/api/market/cancel", {{"listing_id", mine[0]}}, other).status, 403);
    QCOMPARE(api.post("/api/market/cancel", {{"listing_id", 999999}}, seller).status, 404);

    QVERIFY(api.post("/api/market/buy", {{"listing_id", mine[0]}}, other).ok());
    const Answer sold_again = api.post("/api/market/buy", {{"listing_id", mine[0]}}, other);
    QCOMPARE(sold_again.status, 409);
    QCOMPARE(sold_again.error(), QStringLiteral("this listing is no longer available"));
    // A lot is closed for good once it is sold or cancelled. The calls from here on try to cancel
    // a sold lot, to cancel one twice and to buy a cancelled one, each expected to give 409.
    QCOMPARE(api.post("/api/market/cancel", {{"listing_id", mine[0]}}, seller).status, 409);

    QVERIFY(api.post("/api/market/cancel", {{"listing_id", mine[1]}}, seller).ok());
    QCOMPARE(api.post("/api/market/cancel", {{"listing_id", mine[1]}}, seller).status, 409);
    QCOMPARE(api.post("/api/market/buy", {{"listing_id", mine[1]}}, other).status, 409);
    // With two lots gone, there is room for new ones again.
    QVERIFY(api.post("/api/market/create", listing_body("nar", 1, 5), seller).ok());
}

void TestServerApi::simultaneous_buyers_one_wins()
{
    Stage stage({"--auth-limit", "0"});
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    const auto [seller, seller_id] = stage.player("Satıcı");
    QList<QString> buyers;
    for (int i = 0; i < 6; ++i)
        buyers << stage.player(QStringLiteral("Alıcı %1").arg(i)).first;

    double expected = 0;
    // Who wins depends on timing, so the race is run ten times, each with its own price, to give
    // different orders a chance to occur.
    for (int round = 0; round < 10; ++round) {
        const qint64 id = api.post("/api/market/create", listing_body("domates", 2, 7.5 + round), seller).json.value("id").toInteger();
        expected += 2 * (7.5 + round);
        QList<ApiClient::Call> calls;
        for (const QString& buyer : buyers)
            calls.append({"POST", "/api/market/buy", {{"listing_id", id}}, buyer});
        // The seller's cancel races the buyers too.
        calls.append({"POST", "/api/market/cancel", {{"listing_id", id}}, seller});
        int won = 0;
        bool cancelled = false;
        for (const Answer& answer : api.run_all(calls)) {
            if (answer.ok()) {
                // A purchase answers with a "total" and a cancel does not, which is how the winner
                // is recognised without tracking which answer belongs to which call.
                won += answer.json.contains("total") ? 1 : 0;
                cancelled = cancelled || !answer.json.contains("total");
            } else {
                QCOMPARE(answer.status, 409);
            }
        }
        // Exactly one of the seven calls may succeed: two would mean a lot sold twice or sold
        // after being cancelled, none that it was lost.
        QCOMPARE(won + (cancelled ? 1 : 0), 1);
        if (cancelled)
            expected -= 2 * (7.5 + round);
    }
    // The seller has not synced since the first round, so one answer brings the sum of all rounds
    // that ended in a sale. If no cancel ever wins, that is 240.
    QCOMPARE(api.sync(seller).json.value("market_payout_total").toDouble(), expected);
}

// ---- Chat --------------------------------------------------------------------------------------------

void TestServerApi::chat_feed_and_send()
{
    Stage stage({"--chat-limit", "0"});
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    const auto [token, id] = stage.player("Sohbetçi");

    QCOMPARE(api.get("/api/chat/feed?since_id=0").json.value("messages").toArray().size(), 0);
    const Answer sent = api.post("/api/chat/send", {{"message", "  Günaydın\n\tkomşular!  "}}, token);
    QVERIFY(sent.ok());
    const QJsonArray one = api.get("/api/chat/feed?since_id=0").json.value("messages").toArray();
    QCOMPARE(one.size(), 1);
    const QJsonObject message = one.at(0).toObject();
    QCOMPARE(message.value("id").toInteger(), sent.json.value("id").toInteger());
    QCOMPARE(message.value("message").toString(), QStringLiteral("Günaydın komşular!"));
    QCOMPARE(message.value("shop_name").toString(), QStringLiteral("Sohbetçi"));
    QCOMPARE(message.value("player_id").toInteger(), id);
    QCOMPARE(message.value("kind").toString(), QStringLiteral("player"));
    QCOMPARE(message.value("is_system").toBool(), false);

    // Starts at 2 because the greeting was the first message, so "mesaj n" is the n-th and the
    // feed ends up with 75.
    for (int i = 2; i <= 75; ++i)
        QVERIFY(api.post("/api/chat/send", {{"message", QStringLiteral("mesaj %1").arg(i)}}, token).ok());
    const QJsonArray feed = api.get("/api/chat/feed?since_id=0").json.value("messages").toArray();
    QCOMPARE(feed.size(), 60);
    // The feed is capped at the 60 newest: of 75 messages, 16 to 75 remain. Asking from id 0 or
    // without an id gives the same window.
    QCOMPARE(feed.first().toObject().value("message").toString(), QStringLiteral("mesaj 16"));
    QCOMPARE(feed.last().toObject().value("message").toString(), QStringLiteral("mesaj 75"));
    const QList<qint64> ids = ids_of(feed);
    QVERIFY(std::is_sorted(ids.cbegin(), ids.cend()));
    QCOMPARE(api.get("/api/chat/feed").json.value("messages").toArray().size(), 60);

    // The id itself is not included in what follows: asking since entry 54 must return entries 55
    // to 59, five messages. With the id of the last message the answer is therefore empty.
    const qint64 since = feed.at(54).toObject().value("id").toInteger();
    const QJsonArray tail = api.get(QStringLiteral("/api/chat/feed?since_id=%1").arg(since)).json.value("messages").toArray();
    QCOMPARE(ids_of(tail), ids.mid(55));
    QCOMPARE(api.get(QStringLiteral("/api/chat/feed?since_id=%1").arg(ids.last())).json.value("messages").toArray().size(), 0);
    QCOMPARE(api.get("/api/chat/feed?since_id=abc").status, 400);
    QCOMPARE(api.get("/api/chat/feed?since_id=-1").status, 400);
}

void TestServerApi::chat_refusals_data()
{
    QTest::addColumn<QJsonValue>("message");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << QJsonValue("") << false;
    QTest::newRow("only blanks") << QJsonValue("  \n\t ") << false;
    QTest::newRow("only invisible") << QJsonValue(QString::fromUtf8("\u200B\u202E")) << false;
    QTest::newRow("not text") << QJsonValue(42) << false;
    // Undefined is a marker for the test below, which then leaves the field out of the body. It
    // differs from sending null or an empty text.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("201 characters") << QJsonValue(repeat("a", 201)) << false;
    QTest::newRow("200 characters") << QJsonValue(repeat("a", 200)) << true;
    // 200 emoji are 400 UTF-16 units and 800 bytes in UTF-8, yet they are within the limit because
    // it counts characters.
    QTest::newRow("200 emoji") << QJsonValue(repeat(QString::fromUtf8("🍎"), 200)) << true;
    QTest::newRow("one character") << QJsonValue("k") << true;
}

void TestServerApi::chat_refusals()
{
    QFETCH(QJsonValue, message);
    QFETCH(bool, accepted);
    Stage& stage = shared({"--chat-limit", "0"});
    QVERIFY(stage.started);
    if (!stage.tokens.contains("chatter"))
        stage.tokens["chatter"] = stage.api().guest("Sohbetçi").first;
    const QString token = stage.tokens["chatter"];
    QJsonObject body;
    if (!message.isUndefined())
        body.insert("message", message);
    const Answer answer = stage.api().post("/api/chat/send", body, token);
    // ok() needs both a 2xx status and "ok": true in the body, so an accepted message is checked
    // for both.
    QCOMPARE(answer.ok(), accepted);
    if (!accepted) {
        QCOMPARE(answer.status, 400);
        QCOMPARE(answer.error(), QStringLiteral("message must be 1 to 200 characters"));
    }
}

void TestServerApi::system_messages()
{
    TestDatabase db;
    // The operator posts through the same binary, on the same database.
    QProcess announce;
    // Runs before any server has touched the database. The program brings the schema up to date
    // before it posts, so the command works on an empty database, and it exits without listening
    // on a port.
    announce.start(ZERBOSTAN_SERVER_PATH, {"--db", db.url, "--announce", "Yeni şube: Sahil açıldı!"});
    QVERIFY(announce.waitForFinished(20000));
    QCOMPARE(announce.exitCode(), 0);
    QProcess empty;
    empty.start(ZERBOSTAN_SERVER_PATH, {"--db", db.url, "--announce", "   "});
    QVERIFY(empty.waitForFinished(20000));
    // A text of blanks is refused by the same rule as a player's message. The feed further down
    // must hold a single entry, which also shows that this run posted nothing.
    QVERIFY(empty.exitCode() != 0);

    ServerProcess server(db);
    QVERIFY(server.start());
    ApiClient api(server.base_url);
    const QJsonArray feed = api.get("/api/chat/feed?since_id=0").json.value("messages").toArray();
    QCOMPARE(feed.size(), 1);
    const QJsonObject message = feed.at(0).toObject();
    QCOMPARE(message.value("kind").toString(), QStringLiteral("system"));
    QCOMPARE(message.value("is_system").toBool(), true);
    QCOMPARE(message.value("message").toString(), QStringLiteral("Yeni şube: Sahil açıldı!"));
}

// ---- Limits --------------------------------------------------------------------------------------------

void TestServerApi::sign_in_rate_limit()
{
    Stage stage({"--auth-limit", "4"});
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    // Guest sign-ins, logins and binds share the address's allowance.
    const auto [token, id] = api.guest("Hızlı");
    QVERIFY(id > 0);
    QCOMPARE(api.post("/api/auth/login", {{"username", "nobody"}, {"password", "password1"}}).status, 401);
    QCOMPARE(api.post("/api/auth/bind", {{"username", "x"}, {"password", "password1"}}, token).status, 400);
    QVERIFY(api.post("/api/auth/guest", {{"device_id", "dv_2"}}).ok());
    const Answer refused = api.post("/api/auth/guest", {{"device_id", "dv_3"}});
    QCOMPARE(refused.status, 429);
    QVERIFY(!refused.error().isEmpty());
    // A client is told how many seconds to wait, and 0 would invite it to repeat the request at
    // once.
    QVERIFY(refused.retry_after.toInt() >= 1);
    QCOMPARE(api.post("/api/auth/login", {{"username", "nobody"}, {"password", "password1"}}).status, 429);
    // Other routes are not affected.
    QVERIFY(api.sync(token).ok());
    // The allowance comes back with time: four a minute is one every 15 s.
    QTest::qWait(15500);
    QVERIFY(api.post("/api/auth/guest", {{"device_id", "dv_3"}}).ok());
}

void TestServerApi::chat_rate_limit()
{
    Stage stage({"--chat-limit", "3"});
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    const QString chatty = api.guest("Geveze").first;
    const QString quiet = api.guest("Sessiz").first;
    for (int i = 0; i < 3; ++i)
        QVERIFY(api.post("/api/chat/send", {{"message", QStringLiteral("m%1").arg(i)}}, chatty).ok());
    const Answer refused = api.post("/api/chat/send", {{"message", "one more"}}, chatty);
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.error(), QStringLiteral("you are sending messages too fast"));
    // Both players send from the same address, so this passes only if the chat limit counts per
    // player. The feed then holds three messages and this one; the refused message was not stored.
    QVERIFY(api.post("/api/chat/send", {{"message", "hi"}}, quiet).ok());
    QCOMPARE(api.get("/api/chat/feed").json.value("messages").toArray().size(), 4);
}

void TestServerApi::body_size_limit()
{
    Stage stage;
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    const QString token = api.guest("Büyük").first;
    const auto sync_of_size = [&](int bytes) {
        // The 40 bytes taken off make room for the JSON around the filler, which is 26 bytes long,
        // so the body ends up 14 bytes below the size asked for.
        const QByteArray filler(bytes - 40, 'x');
        return api.post_raw("/api/save/sync", R"({"save_data":{"notes":")" + filler + R"("}})", "Bearer " + token.toLatin1());
    };
    QVERIFY(sync_of_size(250 * 1024).ok());
    const Answer refused = sync_of_size(300 * 1024);
    // Status 0 is accepted because the server may close the connection while the client is still
    // sending. The client then sees a broken connection and not the 413.
    QVERIFY2(refused.status == 0 || refused.status == 413, qPrintable(QString::number(refused.status)));
    // The server goes on answering.
    QVERIFY(api.sync(token).ok());
}

void TestServerApi::idle_connections_are_closed()
{
    Stage stage({"--read-timeout", "1"});
    QVERIFY(stage.started);
    QList<QTcpSocket*> sockets;
    for (int i = 0; i < 20; ++i) {
        auto* socket = new QTcpSocket;
        socket->connectToHost(QHostAddress::LocalHost, quint16(stage.server.port));
        QVERIFY(socket->waitForConnected(3000));
        // Half the connections send half a request and stall; the others send nothing.
        if (i % 2 == 0) {
            // Announces 100 bytes of body but sends six, so the server is left waiting for the
            // rest. The other sockets stay silent, which covers the wait for a request line as
            // well.
            socket->write("POST /api/save/sync HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{\"save");
            socket->flush();
        }
        sockets << socket;
    }
    // Meanwhile the server answers as usual.
    QVERIFY(stage.api().get("/api/borsa").ok());
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::all_of(sockets.cbegin(), sockets.cend(), [](QTcpSocket* s) {
                // The short wait lets the socket take in what has arrived, be it an answer or the
                // closing of the connection. Its state changes only while such events are handled.
                s->waitForReadyRead(1);
                return s->state() == QAbstractSocket::UnconnectedState;
            });
        },
        6000));
    qDeleteAll(sockets);
}

void TestServerApi::log_lines_keep_secrets_out()
{
    Stage stage;
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    const QString token = api.guest("Gizli").first;
    QVERIFY(api.post("/api/auth/bind", {{"username", "gizli hesap"}, {"password", "SuperSecret99"}}, token).ok());
    const Answer login = api.post("/api/auth/login", {{"username", "gizli hesap"}, {"password", "SuperSecret99"}});
    QVERIFY(login.ok());
    QCOMPARE(api.post("/api/auth/login", {{"username", "gizli hesap"}, {"password", "WrongSecret99"}}).status, 401);
    QVERIFY(api.sync(token, {{"save_data", QJsonObject{{"marker", "SAVE-MARKER"}}}}).ok());
    QCOMPARE(api.get("/api/shop/visit?player_id=777777", token).status, 404);
    // The server is stopped before the log is read, so that everything it wrote is there,
    // including the "stopped" line that comes last.
    QVERIFY2(stage.server.stop() == 0, stage.server.log().left(6000).constData());

    const QByteArray log = stage.server.log();
    QVERIFY(log.contains("POST /api/auth/login 200 "));
    QVERIFY(log.contains("POST /api/auth/login 401 "));
    // The path is followed directly by the status, so the query must have been left out. The
    // player id from that query is among the texts that must not appear in the log.
    QVERIFY(log.contains("GET /api/shop/visit 404 "));
    QVERIFY(log.contains("stopped"));
    for (const QByteArray& secret : {QByteArray("SuperSecret99"), QByteArray("WrongSecret99"), token.toLatin1(),
                                     login.json.value("token").toString().toLatin1(), QByteArray("SAVE-MARKER"),
                                     QByteArray("777777")})
        QVERIFY2(!log.contains(secret), secret.constData());
}

void TestServerApi::ota_files()
{
    QTemporaryDir root;
    const QString ota = root.filePath("ota");
    QVERIFY(QDir().mkpath(ota + "/packs"));
    const QByteArray manifest = R"({"pck_version":"1.1.0","pck_url":"ota/packs/patch-1.1.0.pck"})";
    // The 17 odd bytes keep the size from being a multiple of any usual block size, so the last,
    // shorter piece of a file sent in blocks is tested too.
    QByteArray pack(3 * 1024 * 1024 + 17, '\0');
    // The pattern repeats every 251 bytes. As 251 is an odd prime, a block of 4096 or 65536 bytes
    // that is lost, doubled or out of place does not line up with it and changes the content.
    for (qsizetype i = 0; i < pack.size(); ++i)
        pack[i] = char(i * 31 % 251);
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QVERIFY(put(ota + "/manifest.json", manifest));
    QVERIFY(put(ota + "/packs/patch-1.1.0.pck", pack));
    // These three must not be served: a file whose name starts with a dot, a file beside the
    // folder, and a link inside the folder that leads to it. Their contents are words the loop
    // below can search for.
    QVERIFY(put(ota + "/.hidden", "secret"));
    QVERIFY(put(root.filePath("outside.txt"), "outside"));
    QVERIFY(QFile::link(root.filePath("outside.txt"), ota + "/link.txt"));

    Stage stage({"--ota-dir", ota});
    QVERIFY(stage.started);
    ApiClient& api = stage.api();
    const Answer served = api.get("/ota/manifest.json");
    QCOMPARE(served.status, 200);
    QCOMPARE(served.body, manifest);
    const Answer packed = api.get("/ota/packs/patch-1.1.0.pck");
    QCOMPARE(packed.status, 200);
    QCOMPARE(packed.body, pack);
    // Tries to leave the folder with dot segments, plain and percent-encoded, and with a doubled
    // slash, and also asks for folders as if they were files. Both 400 and 404 are fine as
    // refusals; the body is searched as well, in case a refusal still carried the file.
    for (const char* refused : {"/ota/missing.json", "/ota/../outside.txt", "/ota/%2e%2e/outside.txt",
                                "/ota/packs/../../outside.txt", "/ota/.hidden", "/ota/link.txt", "/ota/packs", "/ota/",
                                "/ota//etc/passwd"}) {
        const Answer answer = api.get(refused);
        QVERIFY2(answer.status == 404 || answer.status == 400, refused);
        QVERIFY(!answer.body.contains("outside") && !answer.body.contains("secret"));
    }
}

// ---- Restarts and several processes -----------------------------------------------------------------------

void TestServerApi::restart_keeps_everything()
{
    TestDatabase db;
    QString token, buyer;
    qint64 id = 0, listing = 0, message = 0;
    const QJsonObject save{{"cash", 77.0}, {"lifetime_earnings", 8800.0}};
    {
        ServerProcess server(db);
        QVERIFY(server.start());
        ApiClient api(server.base_url);
        // std::tie fills the variables declared outside the block, because the token and the id
        // are needed again after the restart. The device id is given so that the same device can
        // come back.
        std::tie(token, id) = api.guest("Kalıcı", "dv_persistent");
        QVERIFY(api.sync(token, {{"save_data", save}, {"lifetime_earnings", 8800.0}}).ok());
        QVERIFY(api.post("/api/auth/bind", {{"username", "kalici"}, {"password", "password1"}}, token).ok());
        buyer = api.guest("Alıcı").first;
        QVERIFY(api.sync(buyer).ok());
        // Two at 10 make the 20.0 expected after the restart. The seller must not sync between
        // this sale and the stop, or the payout and the gift would be handed over too early.
        const qint64 sold = api.post("/api/market/create", listing_body("nar", 2, 10), token).json.value("id").toInteger();
        QVERIFY(api.post("/api/market/buy", {{"listing_id", sold}}, buyer).ok());
        listing = api.post("/api/market/create", listing_body("muz", 3, 20), token).json.value("id").toInteger();
        QVERIFY(api.post("/api/shop/visit_gift", {{"target_player_id", id}}, buyer).ok());
        message = api.post("/api/chat/send", {{"message", "kalıcı mesaj"}}, token).json.value("id").toInteger();
        // The first server has to end before the second starts, since a SQLite file has one
        // server. A clean exit matters too: the writer finishes the jobs still queued before the
        // process ends.
        QVERIFY2(server.stop() == 0, server.log().right(3000).constData());
        QVERIFY(server.log().contains("stopped"));
    }
    ServerProcess server(db);
    QVERIFY(server.start());
    ApiClient api(server.base_url);
    // Sessions survive: the old token still works, and carries what waited for it.
    const Answer synced = api.sync(token, {{"save_data", save}});
    QVERIFY(synced.ok());
    // The sale and the gift came in while the first server was running and were not yet reported,
    // so they must have been kept in the database and not just in that process's memory.
    QCOMPARE(synced.json.value("market_payout_total").toDouble(), 20.0);
    QCOMPARE(synced.json.value("pending_gifts").toArray().size(), 1);
    QCOMPARE(api.post("/api/auth/login", {{"username", "kalici"}, {"password", "password1"}}).json.value("player_id").toInteger(), id);
    const Answer recovered = api.post("/api/auth/guest", {{"device_id", "dv_persistent"}});
    QCOMPARE(recovered.json.value("player_id").toInteger(), id);
    QCOMPARE(recovered.json.value("save_data").toObject(), save);
    QCOMPARE(ids_of(api.get("/api/market/listings").json.value("listings").toArray()), QList<qint64>{listing});
    QCOMPARE(ids_of(api.get("/api/chat/feed").json.value("messages").toArray()), QList<qint64>{message});
    QCOMPARE(api.get("/api/leaderboard").json.value("entries").toArray().at(0).toObject().value("player_id").toInteger(), id);
    // Ids go on from where they were.
    QVERIFY(api.post("/api/chat/send", {{"message", "sonraki"}}, buyer).json.value("id").toInteger() > message);
}

void TestServerApi::two_processes_share_one_database()
{
    if (!TestDatabase::is_pg())
        QSKIP("several server processes share a PostgreSQL database; a SQLite file has one server");
    TestDatabase db;
    ServerProcess first(db, {"--auth-limit", "0"});
    ServerProcess second(db, {"--auth-limit", "0"});
    QVERIFY(first.start());
    QVERIFY(second.start());
    ApiClient a(first.base_url);
    ApiClient b(second.base_url);

    // The same device signing in through both at once is one player.
    QList<ApiClient::Call> sign_in = {{"POST", "/api/auth/guest", {{"device_id", "dv_shared"}}, {}}};
    const Answer via_a = a.run(sign_in.first());
    const Answer via_b = b.run(sign_in.first());
    QCOMPARE(via_a.json.value("player_id"), via_b.json.value("player_id"));

    const auto [seller, seller_id] = a.guest("Satıcı");
    QVERIFY(a.sync(seller).ok());
    const QString buyer_a = a.guest("Alıcı A").first;
    const QString buyer_b = b.guest("Alıcı B").first;
    QVERIFY(a.sync(buyer_a).ok() && b.sync(buyer_b).ok());

    double expected = 0;
    int gifts = 0;
    for (int round = 0; round < 8; ++round) {
        const qint64 id = a.post("/api/market/create", listing_body("nar", 1, 3.0 + round), seller).json.value("id").toInteger();
        // Two buyers through two processes, at the same moment.
        QNetworkAccessManager network;
        // Both requests go through one manager and are only started here. ApiClient::run() waits
        // for its answer, so two clients used in turn would never have their purchases under way
        // together.
        const auto buy = [&](const QString& base, const QString& token) {
            QNetworkRequest request(QUrl(base + "/api/market/buy"));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
            return network.post(request, QJsonDocument(QJsonObject{{"listing_id", id}}).toJson());
        };
        QNetworkReply* one = buy(first.base_url, buyer_a);
        QNetworkReply* two = buy(second.base_url, buyer_b);
        QVERIFY(QTest::qWaitFor([&] { return one->isFinished() && two->isFinished(); }, 10000));
        const int wins = (one->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 ? 1 : 0)
                         + (two->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 ? 1 : 0);
        // The lot belongs to one buyer although the requests reach different processes, so the
        // decision has to be made in the database and not within either server.
        QCOMPARE(wins, 1);
        // The eight rounds cost 3 to 10, so the seller is owed 52 in the end.
        expected += 3.0 + round;
        delete one;
        delete two;
    }
    // A gift through each process on the same day: only one counts.
    const int gift_a = a.post("/api/shop/visit_gift", {{"target_player_id", seller_id}}, buyer_a).status;
    // Uses the same buyer and the same token as the line above, though the session was opened at
    // the first process. It works because sessions are kept in the shared database.
    const int gift_b = b.post("/api/shop/visit_gift", {{"target_player_id", seller_id}}, buyer_a).status;
    // The two gifts are sent one after the other, so the order of the statuses is fixed: the first
    // counts and the second meets the daily limit.
    QCOMPARE(QList<int>({gift_a, gift_b}), QList<int>({200, 409}));
    gifts = 1;

    // Syncs through both processes at once report each sale and gift once.
    const QList<Answer> from_a = a.run_all({{"POST", "/api/save/sync", {{"save_data", QJsonObject()}}, seller},
                                            {"POST", "/api/save/sync", {{"save_data", QJsonObject()}}, seller}});
    const QList<Answer> from_b = b.run_all({{"POST", "/api/save/sync", {{"save_data", QJsonObject()}}, seller},
                                            {"POST", "/api/save/sync", {{"save_data", QJsonObject()}}, seller}});
    double paid = 0;
    int received = 0;
    // Adds up the four answers from both processes. It does not matter which of them carries the
    // payouts and the gift, as long as the sums come out at 52 and 1.
    for (const Answer& answer : from_a + from_b) {
        QVERIFY(answer.ok());
        paid += answer.json.value("market_payout_total").toDouble();
        received += int(answer.json.value("pending_gifts").toArray().size());
    }
    QCOMPARE(paid, expected);
    QCOMPARE(received, gifts);

    // Both quote the same exchange.
    QCOMPARE(a.get("/api/borsa").json.value("commodities"), b.get("/api/borsa").json.value("commodities"));
}

// Sets up a QCoreApplication without any graphics, which is all that the event loop, the network
// classes and QProcess need here, so the tests also run on a machine without a display. The moc
// output is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestServerApi)
#include "tst_server_api.moc"
