// What players may claim and the server keeps honest: exchange stock (no selling what was never
// bought), the ranked lifetime earnings (a claim beyond what the rate allows is stored but ranked at
// the bound) and user names that only look like a taken one.

#include "Credentials.h"
#include "ServerProcess.h"

#include <QtTest>

#include <map>
#include <memory>

namespace {

using Answer = ApiClient::Answer;

// One or, on PostgreSQL, two server processes on one database, with a client for each.
struct Servers {
    // By default SQLite gets one process and PostgreSQL two; a test that reads one log or needs
    // just one server passes 1. A failed start does not stop the constructor, it only clears ok,
    // so a test has to check ok before it uses the clients.
    explicit Servers(int count = TestDatabase::is_pg() ? 2 : 1)
    {
        for (int i = 0; i < count; ++i) {
            processes.push_back(std::make_unique<ServerProcess>(db, QStringList{"--auth-limit", "0"}));
            // start() stands on the left of && so that it runs even after an earlier process
            // failed; one failure keeps ok false for good.
            ok = processes.back()->start() && ok;
            clients.push_back(std::make_unique<ApiClient>(processes.back()->base_url));
        }
    }
    // The index wraps round, so api(1) is the second process where there are two and the first
    // where there is one. This needs at least one client, as the remainder by zero is undefined.
    ApiClient& api(std::size_t i = 0) { return *clients.at(i % clients.size()); }

    // Posts every call at once, the i-th through process i (in turn), and answers the statuses.
    QList<int> post_all(const QString& path, const QList<std::pair<QJsonObject, QString>>& calls)
    {
        // post() only hands a request over, and nothing waits before the loop is done, so the
        // calls overlap at the servers. Qt sends about six requests at a time to one host and port
        // and queues the rest, so a long list reaches a single process as a steady stream rather
        // than in one burst.
        QNetworkAccessManager network;
        QList<QNetworkReply*> replies;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            QNetworkRequest request(QUrl(processes.at(std::size_t(i) % processes.size())->base_url + path));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            request.setRawHeader("Authorization", "Bearer " + calls[i].second.toLatin1());
            replies << network.post(request, QJsonDocument(calls[i].first).toJson(QJsonDocument::Compact));
        }
        // The wait runs the event loop, without which no reply would progress. An empty list of
        // calls counts as answered at once.
        const bool answered = QTest::qWaitFor(
            [&replies] { return std::all_of(replies.cbegin(), replies.cend(), [](auto* r) { return r->isFinished(); }); },
            20000);
        QList<int> statuses;
        for (QNetworkReply* reply : replies) {
            // The statuses keep the order of the calls, so a caller can tell whose is whose. When
            // time runs out they are all 0, even for replies that did finish, so a count of 200s
            // or 400s cannot pass by half.
            statuses << (answered ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0);
            delete reply;
        }
        return statuses;
    }

    // Declared before the processes, so it is destroyed after them: members go in reverse order
    // and the database outlives the servers that work on it.
    TestDatabase db;
    std::vector<std::unique_ptr<ServerProcess>> processes;
    std::vector<std::unique_ptr<ApiClient>> clients;
    bool ok = true;
    bool arranged = false; // what the rows of a shared server need is there
};

QJsonObject trade(const QString& side, const QString& commodity, qint64 qty)
{
    return {{"commodity_id", commodity}, {"side", side}, {"qty", qty}};
}

// Looks the player up in a single leaderboard answer, asked without a token; -1 means the player
// is not among its entries.
double ranked_of(ApiClient& api, qint64 player_id)
{
    for (const QJsonValue& row : api.get("/api/leaderboard").json.value("entries").toArray()) {
        if (row.toObject().value("player_id").toInteger() == player_id)
            return row.toObject().value("lifetime_earnings").toDouble();
    }
    return -1;
}

} // namespace

// The tests get their servers in two ways. Rows that do not disturb one another share a server
// through shared(), which lives until cleanupTestCase() and is checked there for a clean exit.
// Tests that need an empty ranking, a log of their own or several processes build a Servers
// themselves.
class TestServerHonesty : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void exchange_stock_data();
    void exchange_stock();
    void racing_trades_keep_the_stock();

    void sync_refuses_bad_figures_data();
    void sync_refuses_bad_figures();
    void impossible_lifetime_is_ranked_at_the_bound_data();
    void impossible_lifetime_is_ranked_at_the_bound();

    void look_alike_names_are_taken_data();
    void look_alike_names_are_taken();
    void look_alike_binds_at_once_one_wins();
    void turkish_capitals_sign_in();

    void upgrade_keeps_old_names_and_bounds_old_claims();

private:
    // One server for all rows of a data-driven test.
    Servers& shared()
    {
        // The key is the running test function, so its rows find the same server while another
        // function gets a fresh one. The first row to ask meets an empty pointer and starts it,
        // which also lets a single row be run alone.
        auto& servers = shared_[QString::fromLatin1(QTest::currentTestFunction())];
        if (!servers)
            servers = std::make_unique<Servers>(1);
        return *servers;
    }

    std::map<QString, std::unique_ptr<Servers>> shared_;
};

void TestServerHonesty::initTestCase() { REQUIRE_BACKEND(); }

void TestServerHonesty::cleanupTestCase()
{
    // An exit code other than 0 fails the run here, after the rows have passed, and shows the
    // start of that server's log.
    for (auto& [name, servers] : shared_) {
        for (auto& process : servers->processes)
            QVERIFY2(process->stop() == 0, process->log().left(6000).constData());
    }
    shared_.clear();
}

// ---- Exchange stock ----------------------------------------------------------------------------------

void TestServerHonesty::exchange_stock_data()
{
    // Each step: who ("me" or "other"), side, commodity, quantity, then the status and the stock
    // the answer reports.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("a sell of nothing") << QStringList{"me sell muz 1000000 400 0"};
    QTest::newRow("buy then sell") << QStringList{"me buy muz 7 200 7", "me sell muz 7 200 0", "me sell muz 1 400 0"};
    // The stock runs 5, 5, 3, 7, 0: the sell of 6 out of 5 is refused whole, not filled with the 5
    // there are, and the later trades go on from the untouched stock.
    QTest::newRow("no more than was bought")
        << QStringList{"me buy nar 5 200 5", "me sell nar 6 400 5", "me sell nar 2 200 3", "me buy nar 4 200 7",
                       "me sell nar 7 200 0"};
    QTest::newRow("stock is per commodity") << QStringList{"me buy nar 5 200 5", "me sell muz 1 400 0"};
    QTest::newRow("stock is per player") << QStringList{"other buy incir 9 200 9", "me sell incir 1 400 0"};
}

void TestServerHonesty::exchange_stock()
{
    QFETCH(QStringList, steps);
    Servers& servers = shared();
    QVERIFY(servers.ok);
    ApiClient& api = servers.api();
    // The rows share a server yet expect to begin with no stock, so each row signs in new guests
    // instead of reusing tokens.
    const QHash<QString, QString> tokens{{"me", api.guest("Tüccar").first}, {"other", api.guest("Komşu").first}};
    for (const QString& step : steps) {
        // For example "me sell nar 6 400 5" posts a sell of 6 nar with the first guest's token and
        // expects status 400 and a reported stock of 5.
        const QStringList f = step.split(' ');
        const Answer answer = api.post("/api/borsa/trade", trade(f[1], f[2], f[3].toLongLong()), tokens[f[0]]);
        QVERIFY2(answer.status == f[4].toInt(), qPrintable(step + ": " + QString::fromUtf8(answer.body)));
        // Refused trades must report the stock too. The default of -1 keeps an answer without the
        // figure from passing where 0 is expected.
        QCOMPARE(answer.json.value("stock").toInteger(-1), f[5].toLongLong());
        if (answer.ok()) {
            QCOMPARE(answer.json.value("qty").toInteger(), f[3].toLongLong());
            QVERIFY(answer.json.value("total").toDouble() > 0);
        } else {
            QVERIFY(!answer.error().isEmpty());
        }
    }
}

void TestServerHonesty::racing_trades_keep_the_stock()
{
    Servers servers;
    QVERIFY(servers.ok);
    const QString token = servers.api().guest("Hızlı Tüccar").first;
    // Repeats one identical call of a single unit with one token, so the trades all compete for
    // the same player's stock; with two processes they take turns, and 12 buys go 6 to each.
    const auto all_at_once = [&](const QString& side, int count) {
        const std::pair<QJsonObject, QString> call{trade(side, "karpuz", 1), token};
        return servers.post_all("/api/borsa/trade", QList<std::pair<QJsonObject, QString>>(count, call));
    };
    // Buys at the same moment all count; of the sells racing for the units each unit sells once.
    QCOMPARE(all_at_once("buy", 12).count(200), 12);
    // The stock is 12 now, so 12 of the 20 sells succeed and 8 are refused. The two counts add up
    // to 20, which leaves no room for a server error or a call without an answer.
    const QList<int> sells = all_at_once("sell", 20);
    QCOMPARE(sells.count(200), 12);
    QCOMPARE(sells.count(400), 8);
    // A trade's answer also serves to read the stock afterwards: it has to be 0, not below.
    QCOMPARE(servers.api().post("/api/borsa/trade", trade("sell", "karpuz", 1), token).json.value("stock").toInteger(-1), 0);
}

// ---- Sync figures and the ranking ---------------------------------------------------------------------

void TestServerHonesty::sync_refuses_bad_figures_data()
{
    // Kept as raw text because a QJsonObject holds numbers as doubles and could not carry 1e400.
    QTest::addColumn<QByteArray>("figures"); // JSON members after "save_data"
    QTest::addColumn<int>("status");
    QTest::newRow("negative cash") << QByteArray(R"("cash":-5)") << 400;
    QTest::newRow("negative lifetime") << QByteArray(R"("lifetime_earnings":-1e300)") << 400;
    QTest::newRow("negative popularity") << QByteArray(R"("popularity":-20)") << 400;
    QTest::newRow("negative branch count") << QByteArray(R"("branch_count":-3)") << 400;
    QTest::newRow("not a number") << QByteArray(R"("lifetime_earnings":null)") << 400;
    QTest::newRow("a number as text") << QByteArray(R"("net_rate":"1e308")") << 400;
    QTest::newRow("beyond a double") << QByteArray(R"("lifetime_earnings":1e400)") << 400;
    QTest::newRow("infinite rate") << QByteArray(R"("net_rate":-1e999)") << 400;
    // A negative net_rate is accepted, unlike the other negative figures above; the infinite rate
    // is refused for its size, not for its sign.
    QTest::newRow("salaries above takings") << QByteArray(R"("net_rate":-12.5,"cash":0)") << 200;
    QTest::newRow("plain figures") << QByteArray(R"("cash":10,"lifetime_earnings":20,"net_rate":1,"popularity":30,"branch_count":1)")
                                   << 200;
}

void TestServerHonesty::sync_refuses_bad_figures()
{
    QFETCH(QByteArray, figures);
    QFETCH(int, status);
    Servers& servers = shared();
    QVERIFY(servers.ok);
    ApiClient& api = servers.api();
    // The row's name makes the device id, such as dv_figures_negative_cash, so rows on the shared
    // server do not meet each other's saves. The id is kept because signing in with it again is
    // how the stored save is read back.
    const QString device = QStringLiteral("dv_figures_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    const QString token = api.guest("Rakam", device).first;
    // The first piece ends in a comma, so the figures must not be empty: the first row sends
    // {"save_data":{"marker":"new"},"cash":-5}.
    const Answer answer = api.post_raw("/api/save/sync", R"({"save_data":{"marker":"new"},)" + figures + "}",
                                       "Bearer " + token.toLatin1());
    QCOMPARE(answer.status, status);
    // A refused sync stores nothing; the shop stays unranked.
    const Answer again = api.post("/api/auth/guest", {{"device_id", device}});
    // The save goes out in the same request as the bad figure, so a marker that comes back after a
    // 400 would mean the save was stored before the figures were checked.
    QCOMPARE(again.json.value("save_data").toObject().value("marker").toString(), status == 200 ? "new" : "");
    if (status != 200)
        QVERIFY(!answer.error().isEmpty());
}

void TestServerHonesty::impossible_lifetime_is_ranked_at_the_bound_data()
{
    QTest::addColumn<double>("claimed");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("ranked");
    // A first sync may bring an hour of its rate and 100 000; a rate above 10 000 needs history.
    QTest::newRow("honest") << 50'000.0 << 12.5 << 50'000.0;
    // 12.5 * 3 600 + 100 000 = 145 000. The honest row has the same bound and stays below it, so
    // its claim is ranked as sent.
    QTest::newRow("impossible") << 1e308 << 12.5 << 145'000.0;
    // The claimed rate counts as 10 000 at most, which gives 36 100 000; otherwise a huge rate
    // would justify any claim.
    QTest::newRow("impossible, with a rate to match") << 1e308 << 1e300 << 10'000.0 * 3'600 + 100'000;
}

void TestServerHonesty::impossible_lifetime_is_ranked_at_the_bound()
{
    QFETCH(double, claimed);
    QFETCH(double, rate);
    QFETCH(double, ranked);
    // Each row needs a server of its own: the test looks at the first entry of the ranking and
    // counts log lines, and players of other rows would disturb both.
    Servers servers(1);
    QVERIFY(servers.ok);
    ApiClient& api = servers.api();
    const QString device = QStringLiteral("dv_honest_rank");
    const auto [token, id] = api.guest("Şişirme", device);
    const auto [visitor, visitor_id] = api.guest("Ziyaretçi");
    const QJsonObject save{{"cash", 1.0}, {"lifetime_earnings", claimed}, {"marker", "kept"}};
    // The claim is sent inside the save, which has to come back unchanged, and again beside it as
    // a figure of the sync.
    QVERIFY(api.sync(token, {{"save_data", save}, {"lifetime_earnings", claimed}, {"net_rate", rate}}).ok());
    QVERIFY(api.sync(visitor, {{"lifetime_earnings", 144'000.0}}).ok());

    // The save is the player's, as sent; what others see is the ranked figure.
    QCOMPARE(api.post("/api/auth/guest", {{"device_id", device}}).json.value("save_data").toObject(), save);
    QCOMPARE(ranked_of(api, id), ranked);
    const Answer visit = api.get(QStringLiteral("/api/shop/visit?player_id=%1").arg(id), visitor);
    QCOMPARE(visit.json.value("shop").toObject().value("lifetime_earnings").toDouble(), ranked);
    // The visitor's claim of 144 000 lies between the honest 50 000 and the bound of 145 000, so
    // the visitor leads in the first row and the player in the other two. That shows the order
    // follows the bounded figure as well.
    const bool above = ranked > 144'000.0;
    QCOMPARE(api.get("/api/leaderboard").json.value("entries").toArray().at(0).toObject().value("player_id").toInteger(),
             above ? id : visitor_id);

    // Stopped before the log is read, so no line can still be on its way.
    QVERIFY2(servers.processes.front()->stop() == 0, servers.processes.front()->log().constData());
    const QByteArray log = servers.processes.front()->log();
    const QByteArray held = QStringLiteral("sync: player %1 claims lifetime earnings").arg(id).toLatin1();
    // One sync, so one line when the claim was cut and none when it was honest. The words after
    // the id keep player 1 from matching a line about player 12.
    QCOMPARE(log.count(held), claimed > ranked ? 1 : 0);
    QVERIFY(!log.contains(token.toLatin1()));
    // "kept" is the marker inside the save, so finding it would mean that the player's save had
    // leaked into the log.
    QVERIFY(!log.contains("kept"));
}

// ---- User names ----------------------------------------------------------------------------------------

void TestServerHonesty::look_alike_names_are_taken_data()
{
    // The foreign letters are mostly written as escapes because in the source they could not be
    // told from the Latin ones. Accepted names stay bound on the shared server, so a new row
    // expecting 200 must not resemble the other accepted names either.
    QTest::addColumn<QString>("username");
    QTest::addColumn<int>("status");
    // "Deniz Ali" is taken.
    QTest::newRow("Cyrillic е") << QString::fromUtf8("D\u0435niz Ali") << 409;
    QTest::newRow("Cyrillic А and і") << QString::fromUtf8("Deniz \u0410l\u0456") << 409;
    QTest::newRow("Greek ε and ι") << QString::fromUtf8("D\u03B5n\u03B9z Ali") << 409;
    QTest::newRow("full-width") << QString::fromUtf8("\uFF24eniz Ali") << 409;
    QTest::newRow("capital I for l") << "Deniz AIi" << 409;
    QTest::newRow("digit one for l") << "Deniz A1i" << 409;
    QTest::newRow("Turkish dotted capitals") << QString::fromUtf8("DENİZ ALİ") << 409;
    QTest::newRow("Turkish dotless i") << QString::fromUtf8("Denız Alı") << 409;
    QTest::newRow("another letter") << "Deniz Alp" << 200;
    QTest::newRow("a letter with a cedilla") << QString::fromUtf8("Deniz Alş") << 200;
    QTest::newRow("a Cyrillic letter of its own") << QString::fromUtf8("Deniz Al\u0436") << 200;
}

void TestServerHonesty::look_alike_names_are_taken()
{
    QFETCH(QString, username);
    QFETCH(int, status);
    Servers& servers = shared();
    QVERIFY(servers.ok);
    ApiClient& api = servers.api();
    // The first row to run binds the name and later ones find it taken. The flag is set only after
    // the bind succeeded, so a failure leaves the next row to try again.
    if (!servers.arranged) {
        QVERIFY(api.post("/api/auth/bind", {{"username", "Deniz Ali"}, {"password", "password1"}}, api.guest("Sahip").first).ok());
        servers.arranged = true;
    }
    const Answer answer = api.post("/api/auth/bind", {{"username", username}, {"password", "password1"}},
                                   api.guest("Taklit").first);
    QCOMPARE(answer.status, status);
    if (status == 409)
        QCOMPARE(answer.error(), QStringLiteral("this user name is taken"));
}

void TestServerHonesty::look_alike_binds_at_once_one_wins()
{
    Servers servers;
    QVERIFY(servers.ok);
    // Both pass the look-up before either is stored: the database keeps the second out. The third
    // name is only close, and its own.
    const QStringList names{"Ece Naz", QString::fromUtf8("\u0415c\u0435 N\u0430z"), "Ece Nas"};
    QList<std::pair<QJsonObject, QString>> binds;
    // guest() waits for its answer, so the accounts are made here beforehand and only the binds
    // themselves race.
    for (const QString& name : names)
        binds.append({{{"username", name}, {"password", "password1"}}, servers.api().guest("Bağlayan").first});
    // With two processes the look-alikes, first and second in the list, go to different ones, so
    // no lock inside a single process could settle the race.
    const QList<int> statuses = servers.post_all("/api/auth/bind", binds);
    // Which of the two wins is open, so they are counted together: one stored, and the other
    // refused as a taken name rather than with a server error.
    QCOMPARE(statuses.mid(0, 2).count(200), 1);
    QCOMPARE(statuses.mid(0, 2).count(409), 1);
    QCOMPARE(statuses.at(2), 200);
}

void TestServerHonesty::turkish_capitals_sign_in()
{
    Servers servers(1);
    QVERIFY(servers.ok);
    ApiClient& api = servers.api();
    QVERIFY(api.post("/api/auth/bind", {{"username", QString::fromUtf8("Işık İnce")}, {"password", "password1"}},
                     api.guest("Işık").first)
                .ok());
    for (const char* typed : {"Işık İnce", "IŞIK İNCE", "ışık ince", "ISIK INCE"}) {
        const Answer login = api.post("/api/auth/login", {{"username", QString::fromUtf8(typed)}, {"password", "password1"}});
        // Compared by content, since == on two char pointers would compare addresses. The expected
        // result is true for every spelling but the last.
        QCOMPARE(login.ok(), qstrcmp(typed, "ISIK INCE") != 0);
        if (login.ok())
            QCOMPARE(login.json.value("username").toString(), QString::fromUtf8("Işık İnce"));
    }
}

// ---- Upgrading a database -----------------------------------------------------------------------------

void TestServerHonesty::upgrade_keeps_old_names_and_bounds_old_claims()
{
    TestDatabase db;
    {
        // This run creates the current schema and ends before the tables are altered, so no server
        // works on them meanwhile.
        ServerProcess first(db);
        QVERIFY(first.start());
        QCOMPARE(first.stop(), 0);
    }
    // Back to the first schema step, as a server from before wrote it.
    Sql& sql = db.sql();
    // Indexes go before the columns, as SQLite refuses to drop a column that an index uses.
    // Deleting the later versions is what makes the next start take those steps again; a schema
    // step added in future has to be undone in this list too, or it would meet its own results.
    for (const char* statement :
         {"ALTER TABLE listings DROP COLUMN delivery_id", "ALTER TABLE gifts DROP COLUMN delivery_id",
          "DROP TABLE deliveries", "DROP INDEX players_username_skeleton", "DROP INDEX players_ranking_bounded",
          "ALTER TABLE players DROP COLUMN username_skeleton", "ALTER TABLE players DROP COLUMN ranked_lifetime",
          "ALTER TABLE players DROP COLUMN ranked_rate", "DROP TABLE exchange_stock", "DROP TABLE rate_limits",
          "CREATE INDEX players_ranking ON players (lifetime_earnings DESC, id) WHERE last_sync_at > 0",
          "DELETE FROM schema_migrations WHERE version > 1"})
        sql.command(QString::fromLatin1(statement));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Made by the server's own code, so the rows written past the API can still sign in with this
    // password.
    const QString hash = QString::fromLatin1(Credentials::hash_password("password1"));
    // Writes a player as the first schema held one. The age, in seconds, sets how long ago the
    // account was created, which decides how much it may have earned; the last sync is now.
    const auto add = [&](const QString& device, const QString& name, const QString& key, double lifetime, double rate,
                         qint64 age) {
        return sql
            .row("INSERT INTO players (device_id, username, username_key, password_hash, shop_name, created_at,"
                 " last_sync_at, lifetime_earnings, net_rate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
                 {device, name, key, hash, name, now - age, now, lifetime, rate})
            ->value(0)
            .toLongLong();
    };
    // Two names bound before look-alikes were told apart, and a claim no rate explains.
    const qint64 older = add("dv_old_1", "Ali", "ali", 5'000.0, 2.0, 86'400);
    // The key begins with the Cyrillic letter as well, so it differs from "ali" and both rows can
    // stand side by side although they look the same.
    const qint64 younger = add("dv_old_2", QString::fromUtf8("\u0410li"), QString::fromUtf8("\u0430li"), 4'000.0, 2.0, 3'600);
    const qint64 inflated = add("dv_old_3", "Balon", "balon", 1e308, 10.0, 1'000);

    ServerProcess upgraded(db);
    // The start takes the schema steps over the rows above, so they have to be written before it.
    QVERIFY(upgraded.start());
    ApiClient api(upgraded.base_url);
    // Both keep their names and sign in; a new look-alike is refused.
    for (const auto& [name, id] : {std::pair{QStringLiteral("Ali"), older}, {QString::fromUtf8("\u0410li"), younger}}) {
        const Answer login = api.post("/api/auth/login", {{"username", name}, {"password", "password1"}});
        QVERIFY(login.ok());
        // The id shows that each name leads to its own account and not to its look-alike's.
        QCOMPARE(login.json.value("player_id").toInteger(), id);
    }
    QCOMPARE(api.post("/api/auth/bind", {{"username", "AIi"}, {"password", "password1"}}, api.guest("Yeni").first).status, 409);
    // The old claim ranks at what its rate earns three times over the account's age, with an hour
    // of rewards and the first allowance; honest ones as they were.
    QCOMPARE(ranked_of(api, inflated), 10.0 * (3 * 1'000 + 3'600) + 100'000);
    // By the same sum this account could have up to 625 600 and the younger one 128 800, so both
    // claims stay as they are.
    QCOMPARE(ranked_of(api, older), 5'000.0);
    QCOMPARE(ranked_of(api, younger), 4'000.0);
    // The device id signs in to the old account instead of making a new one. The upgrade gives it
    // no stock, so even a single unit cannot be sold.
    QCOMPARE(api.post("/api/borsa/trade", trade("sell", "nar", 1), api.guest("Eski Tüccar", "dv_old_1").first).status, 400);
    QCOMPARE(upgraded.stop(), 0);
}

QTEST_GUILESS_MAIN(TestServerHonesty)
#include "tst_server_honesty.moc"
