// Market payouts and neighbours' gifts reach the game exactly once, whatever becomes of a sync
// answer: lost on the way, repeated by syncs at once, or credited by a game that ends before its
// next sync. The game's own client against the real server, and the server's side of it alone.

#include "ServerProcess.h"

#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/OnlineManager.h"
#include "core/Random.h"
#include "net/QnamTransport.h"

#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

using Answer = ApiClient::Answer;

// Between the game and the server on 127.0.0.1: forwards everything, except that the answers of
// the next `drop_syncs` syncs are thrown away when they arrive (so the server has committed) and
// the game's connection is closed instead.
class Proxy : public QObject {
public:
    explicit Proxy(quint16 server_port) : server_port_(server_port)
    {
        connect(&listener_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* game = listener_.nextPendingConnection())
                pipe(game);
        });
        listener_.listen(QHostAddress::LocalHost);
    }

    QString base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(listener_.serverPort()); }

    int drop_syncs = 0;
    int dropped = 0;

private:
    void pipe(QTcpSocket* game)
    {
        auto* server = new QTcpSocket(game);
        auto dropping = std::make_shared<bool>(false);
        server->connectToHost(QHostAddress::LocalHost, server_port_);
        connect(game, &QTcpSocket::readyRead, server, [this, game, server, dropping] {
            const QByteArray data = game->readAll();
            if (data.startsWith("POST /api/save/sync ") && drop_syncs > 0) {
                --drop_syncs;
                *dropping = true;
            }
            server->write(data);
        });
        connect(server, &QTcpSocket::readyRead, game, [this, game, server, dropping] {
            const QByteArray data = server->readAll();
            if (!*dropping) {
                game->write(data);
                return;
            }
            ++dropped;
            *dropping = false;
            game->abort();
            game->deleteLater();
        });
        connect(server, &QTcpSocket::disconnected, game, [game] { game->disconnectFromHost(); });
        connect(game, &QTcpSocket::disconnected, game, &QObject::deleteLater);
    }

    quint16 server_port_;
    QTcpServer listener_;
};

// One installation of the game on a data directory of the caller's, so that a second one can
// start where a first one ended.
struct Game {
    Game(const QString& data_dir, const QString& base_url, const QString& device) : dir(data_dir), i18n(data_dir)
    {
        i18n.set_language(QStringLiteral("tr"));
        game = std::make_unique<GameState>(config, &i18n, nullptr, data_dir, [this] { return now; }, random);
        game->initialize();
        OnlineManager::Dependencies deps;
        deps.config = &config;
        deps.game = game.get();
        deps.i18n = &i18n;
        deps.random = &random;
        deps.unix_now = [this] { return now; };
        deps.platform_device_id = [device] { return device; };
        deps.network = &transport;
        online = std::make_unique<OnlineManager>(data_dir, deps, base_url);
        QObject::connect(game.get(), &GameState::toast_requested, [this](const QString& msg, bool) { toasts << msg; });
    }

    bool signed_in()
    {
        QSignalSpy auth(online.get(), &OnlineManager::auth_completed);
        QSignalSpy synced(online.get(), &OnlineManager::save_synced);
        online->ensure_session();
        return auth.wait(10000) && auth.first().at(0).toBool() && (synced.count() > 0 || synced.wait(10000))
               && synced.first().at(0).toBool();
    }

    // Starts `count` syncs at once and waits for all their outcomes; how many succeeded.
    int syncs(int count = 1)
    {
        QSignalSpy spy(online.get(), &OnlineManager::save_synced);
        for (int i = 0; i < count; ++i)
            online->sync_save();
        if (!QTest::qWaitFor([&] { return spy.count() >= count; }, 15000))
            return -1;
        int ok = 0;
        for (const QList<QVariant>& outcome : spy)
            ok += outcome.at(0).toBool() ? 1 : 0;
        return ok;
    }

    QJsonObject saved() const
    {
        QFile file(dir + QStringLiteral("/save.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    QString dir;
    qint64 now = 1'800'000'000;
    Random random{1};
    GameConfig config;
    I18n i18n;
    QnamTransport transport;
    std::unique_ptr<GameState> game;
    std::unique_ptr<OnlineManager> online;
    QStringList toasts;
};

QJsonObject confirming(qint64 delivery_id) { return {{"confirmed_delivery_id", delivery_id}}; }

// A neighbour buys a lot of the seller's and sends the seller a gift; the price of the lot.
double sale_and_gift(ApiClient& api, const QString& seller, qint64 seller_id, const QString& neighbour, double price)
{
    const Answer listed =
        api.post("/api/market/create", {{"commodity_id", "nar"}, {"qty", 1}, {"unit_price", price}}, seller);
    const Answer bought = api.post("/api/market/buy", {{"listing_id", listed.json.value("id")}}, neighbour);
    const Answer gift = api.post("/api/shop/visit_gift", {{"target_player_id", seller_id}}, neighbour);
    return listed.ok() && bought.ok() && gift.ok() ? price : -1;
}

// The number a COUNT(*) of the player's rows answers.
int count_of(TestDatabase& db, const char* statement, qint64 player_id)
{
    return db.sql().row(QString::fromLatin1(statement), {player_id})->value(0).toInt();
}

int open_deliveries(TestDatabase& db, qint64 player_id)
{
    return count_of(db, "SELECT COUNT(*) FROM deliveries WHERE player_id = ? AND confirmed_at IS NULL", player_id);
}

} // namespace

class TestServerDelivery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_BACKEND(); }
    void a_delivery_is_reported_until_confirmed();
    void many_gifts_come_a_hundred_at_a_time();
    void a_malformed_confirmation_is_refused_data();
    void a_malformed_confirmation_is_refused();
    void an_older_game_is_paid_at_once();
    void a_lost_answer_is_delivered_again_data();
    void a_lost_answer_is_delivered_again();
    void syncs_at_once_credit_a_delivery_once();
    void a_game_ended_after_a_credit_credits_once();
    void two_processes_deliver_once();
};

void TestServerDelivery::a_delivery_is_reported_until_confirmed()
{
    TestDatabase db;
    ServerProcess server(db);
    QVERIFY(server.start());
    ApiClient api(server.base_url);
    const auto [seller, seller_id] = api.guest("Satıcı");
    const auto [neighbour, neighbour_id] = api.guest("Komşu");
    QCOMPARE(sale_and_gift(api, seller, seller_id, neighbour, 10.0), 10.0);

    const Answer first = api.sync(seller, confirming(0));
    QVERIFY(first.ok());
    const qint64 delivery = first.json.value("delivery_id").toInteger();
    QVERIFY(delivery > 0);
    QCOMPARE(first.json.value("market_payout_total").toDouble(), 10.0);
    QCOMPARE(first.json.value("pending_gifts").toArray().size(), 1);
    QCOMPARE(first.json.value("pending_gifts").toArray().at(0).toObject().value("from_player_id").toInteger(),
             neighbour_id);

    // Unconfirmed, or confirmed with an id it did not report, it comes again as it was; a sale
    // made meanwhile waits for the next delivery.
    const Answer listed =
        api.post("/api/market/create", {{"commodity_id", "nar"}, {"qty", 2}, {"unit_price", 10.0}}, seller);
    QVERIFY(api.post("/api/market/buy", {{"listing_id", listed.json.value("id")}}, neighbour).ok());
    for (const qint64 confirmed : {qint64(0), delivery + 7}) {
        const Answer again = api.sync(seller, confirming(confirmed));
        QCOMPARE(again.json.value("delivery_id").toInteger(), delivery);
        QCOMPARE(again.json.value("market_payout_total").toDouble(), 10.0);
        QCOMPARE(again.json.value("pending_gifts").toArray(), first.json.value("pending_gifts").toArray());
    }

    // The confirmation settles exactly what the id reported, and the sale that waited comes next;
    // its answer lost, it comes again under its own id.
    const Answer next = api.sync(seller, confirming(delivery));
    const qint64 second = next.json.value("delivery_id").toInteger();
    QVERIFY(second > delivery);
    QCOMPARE(next.json.value("market_payout_total").toDouble(), 20.0);
    QCOMPARE(next.json.value("pending_gifts").toArray().size(), 0);
    const Answer repeated = api.sync(seller, confirming(delivery));
    QCOMPARE(repeated.json.value("delivery_id").toInteger(), second);
    QCOMPARE(repeated.json.value("market_payout_total").toDouble(), 20.0);

    const Answer settled = api.sync(seller, confirming(second));
    QCOMPARE(settled.json.value("delivery_id").toInteger(), 0);
    QCOMPARE(settled.json.value("market_payout_total").toDouble(), 0.0);
    QCOMPARE(settled.json.value("pending_gifts").toArray().size(), 0);
    QCOMPARE(open_deliveries(db, seller_id), 0);
    QCOMPARE(count_of(db, "SELECT COUNT(*) FROM listings WHERE seller_id = ? AND paid_out_at IS NULL", seller_id), 0);
    QCOMPARE(count_of(db, "SELECT COUNT(*) FROM gifts WHERE target_id = ? AND delivered_at IS NULL", seller_id), 0);
}

// The game credits at most a hundred gifts an answer: more wait for the next delivery instead of
// being confirmed unseen.
void TestServerDelivery::many_gifts_come_a_hundred_at_a_time()
{
    TestDatabase db;
    ServerProcess server(db);
    QVERIFY(server.start());
    ApiClient api(server.base_url);
    const auto [seller, seller_id] = api.guest("Satıcı");
    const auto [neighbour, neighbour_id] = api.guest("Komşu");
    // One neighbour's gifts over 130 days, as the database would hold them had the seller not
    // synced for that long.
    for (int day = 1; day <= 130; ++day) {
        db.sql().exec(QStringLiteral("INSERT INTO gifts (sender_id, sender_name, target_id, day, created_at)"
                                     " VALUES (?, ?, ?, ?, ?)"),
                      {neighbour_id, QStringLiteral("Komşu"), seller_id, day, day});
    }

    int received = 0;
    qint64 confirmed = 0;
    QList<int> sizes;
    for (int round = 0; round < 4; ++round) {
        const Answer answer = api.sync(seller, confirming(confirmed));
        QVERIFY(answer.ok());
        const int gifts = int(answer.json.value("pending_gifts").toArray().size());
        sizes << gifts;
        received += gifts;
        confirmed = answer.json.value("delivery_id").toInteger();
    }
    QCOMPARE(sizes, (QList<int>{100, 30, 0, 0}));
    QCOMPARE(received, 130);
    QCOMPARE(count_of(db, "SELECT COUNT(*) FROM gifts WHERE target_id = ? AND delivered_at IS NULL", seller_id), 0);
}

void TestServerDelivery::a_malformed_confirmation_is_refused_data()
{
    QTest::addColumn<QJsonValue>("confirmed");
    QTest::newRow("negative") << QJsonValue(-1);
    QTest::newRow("fraction") << QJsonValue(1.5);
    QTest::newRow("text") << QJsonValue("3");
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    QTest::newRow("past 2^53") << QJsonValue(1e17);
}

void TestServerDelivery::a_malformed_confirmation_is_refused()
{
    QFETCH(QJsonValue, confirmed);
    TestDatabase db;
    ServerProcess server(db);
    QVERIFY(server.start());
    ApiClient api(server.base_url);
    const auto [seller, seller_id] = api.guest("Satıcı");
    const QString neighbour = api.guest("Komşu").first;
    QCOMPARE(sale_and_gift(api, seller, seller_id, neighbour, 10.0), 10.0);

    const Answer refused = api.sync(seller, {{"confirmed_delivery_id", confirmed}});
    QCOMPARE(refused.status, 400);
    QCOMPARE(refused.error(), QStringLiteral("confirmed_delivery_id must be a whole number of at least 0"));
    // Nothing was reported or marked: the next sync brings it all.
    QCOMPARE(api.sync(seller, confirming(0)).json.value("market_payout_total").toDouble(), 10.0);
}

void TestServerDelivery::an_older_game_is_paid_at_once()
{
    TestDatabase db;
    ServerProcess server(db);
    QVERIFY(server.start());
    ApiClient api(server.base_url);
    const auto [seller, seller_id] = api.guest("Satıcı");
    const QString neighbour = api.guest("Komşu").first;
    QCOMPARE(sale_and_gift(api, seller, seller_id, neighbour, 10.0), 10.0);

    // A newer game on the account had the sale reported and never confirmed it; the older game's
    // sync, without the key, takes it with the gift and marks them delivered, as it always did.
    QCOMPARE(api.sync(seller, confirming(0)).json.value("market_payout_total").toDouble(), 10.0);
    const Answer older = api.sync(seller);
    QCOMPARE(older.json.value("market_payout_total").toDouble(), 10.0);
    QCOMPARE(older.json.value("pending_gifts").toArray().size(), 1);
    QVERIFY(!older.json.contains("delivery_id"));
    const Answer again = api.sync(seller);
    QCOMPARE(again.json.value("market_payout_total").toDouble(), 0.0);
    QCOMPARE(again.json.value("pending_gifts").toArray().size(), 0);
    // The delivery it settled is no longer open to the newer game.
    const Answer newer = api.sync(seller, confirming(0));
    QCOMPARE(newer.json.value("delivery_id").toInteger(), 0);
    QCOMPARE(newer.json.value("market_payout_total").toDouble(), 0.0);
    QCOMPARE(open_deliveries(db, seller_id), 0);
}

void TestServerDelivery::a_lost_answer_is_delivered_again_data()
{
    QTest::addColumn<int>("drops");
    QTest::addColumn<int>("first_sync_ok");
    // The network layer sends a request again, once, when its connection closes without an answer.
    QTest::newRow("the request sent again") << 1 << 1;
    QTest::newRow("the sync failed") << 2 << 0;
}

void TestServerDelivery::a_lost_answer_is_delivered_again()
{
    QFETCH(int, drops);
    QFETCH(int, first_sync_ok);
    TestDatabase db;
    ServerProcess server(db);
    QVERIFY(server.start());
    Proxy proxy(quint16(server.port));
    QTemporaryDir dir;
    Game ali(dir.path(), proxy.base_url(), QStringLiteral("device-ali"));
    QVERIFY(ali.signed_in());
    ApiClient api(server.base_url);
    const QString berk = api.guest("Berk").first;
    QCOMPARE(sale_and_gift(api, ali.online->auth_token, ali.online->player_id, berk, 150.0), 150.0);

    const double cash = ali.game->cash;
    const int apples = ali.game->golden_apples;
    proxy.drop_syncs = drops;
    QCOMPARE(ali.syncs(), first_sync_ok);
    QCOMPARE(proxy.dropped, drops);
    QCOMPARE(ali.syncs(), 1);
    QCOMPARE(ali.syncs(), 1);
    QCOMPARE(ali.game->cash, cash + 150.0);
    QCOMPARE(ali.game->golden_apples, apples + 1);
    QCOMPARE(ali.toasts.filter(QStringLiteral("Pazar satışların")).size(), 1);
    QCOMPARE(ali.toasts.filter(QStringLiteral("hediye")).size(), 1);
    QCOMPARE(open_deliveries(db, ali.online->player_id), 0);
    QCOMPARE(ali.syncs(), 1);
    QCOMPARE(ali.game->cash, cash + 150.0);
}

void TestServerDelivery::syncs_at_once_credit_a_delivery_once()
{
    TestDatabase db;
    ServerProcess server(db);
    QVERIFY(server.start());
    QTemporaryDir dir;
    Game ali(dir.path(), server.base_url, QStringLiteral("device-ali"));
    QVERIFY(ali.signed_in());
    ApiClient api(server.base_url);
    const QString berk = api.guest("Berk").first;
    QCOMPARE(sale_and_gift(api, ali.online->auth_token, ali.online->player_id, berk, 150.0), 150.0);

    // Every one of them reports the same delivery; the game credits it once.
    const double cash = ali.game->cash;
    const int apples = ali.game->golden_apples;
    QCOMPARE(ali.syncs(3), 3);
    QCOMPARE(ali.game->cash, cash + 150.0);
    QCOMPARE(ali.game->golden_apples, apples + 1);
    QCOMPARE(ali.syncs(), 1);
    QCOMPARE(ali.game->cash, cash + 150.0);
    QCOMPARE(open_deliveries(db, ali.online->player_id), 0);
}

void TestServerDelivery::a_game_ended_after_a_credit_credits_once()
{
    TestDatabase db;
    ServerProcess server(db);
    QVERIFY(server.start());
    QTemporaryDir dir;
    ApiClient api(server.base_url);
    const QString berk = api.guest("Berk").first;
    qint64 ali_id = 0;
    qint64 delivery = 0;
    double credited_cash = 0;
    int credited_apples = 0;
    QByteArray disk;
    {
        Game ali(dir.path(), server.base_url, QStringLiteral("device-ali"));
        QVERIFY(ali.signed_in());
        ali_id = ali.online->player_id;
        QCOMPARE(sale_and_gift(api, ali.online->auth_token, ali_id, berk, 150.0), 150.0);
        const double cash = ali.game->cash;
        QCOMPARE(ali.syncs(), 1);
        credited_cash = ali.game->cash;
        credited_apples = ali.game->golden_apples;
        QCOMPARE(credited_cash, cash + 150.0);
        delivery = ali.game->credited_delivery_id;
        QVERIFY(delivery > 0);
        // The save on the disk already holds the credit and its delivery: all a game killed now
        // leaves behind.
        const QJsonObject saved = ali.saved();
        QCOMPARE(saved.value("cash").toDouble(), credited_cash);
        QCOMPARE(saved.value("golden_apples").toInt(), credited_apples);
        QCOMPARE(saved.value("credited_delivery_id").toInteger(), delivery);
        QFile file(dir.filePath("save.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        disk = file.readAll();
    }
    // Whatever ending the services wrote is undone: the game was killed.
    QFile file(dir.filePath("save.json"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(disk);
    file.close();
    QCOMPARE(open_deliveries(db, ali_id), 1);

    Game again(dir.path(), server.base_url, QStringLiteral("device-ali"));
    QCOMPARE(again.online->player_id, ali_id);
    QCOMPARE(again.game->cash, credited_cash);
    QCOMPARE(again.syncs(), 1);
    QCOMPARE(again.game->cash, credited_cash);
    QCOMPARE(again.game->golden_apples, credited_apples);
    QCOMPARE(open_deliveries(db, ali_id), 0);
    QVERIFY(!db.sql().row("SELECT confirmed_at FROM deliveries WHERE id = ?", {delivery})->value(0).isNull());
    // The upload that confirmed it carried the credited money.
    const auto stored = db.sql().row("SELECT save_data FROM saves WHERE player_id = ?", {ali_id});
    const QJsonObject uploaded = QJsonDocument::fromJson(stored->value(0).toString().toUtf8()).object();
    QCOMPARE(uploaded.value("cash").toDouble(), credited_cash);
}

void TestServerDelivery::two_processes_deliver_once()
{
    if (!TestDatabase::is_pg())
        QSKIP("several server processes share a PostgreSQL database; a SQLite file has one server");
    TestDatabase db;
    ServerProcess first(db);
    ServerProcess second(db);
    QVERIFY(first.start());
    QVERIFY(second.start());
    ApiClient a(first.base_url);
    ApiClient b(second.base_url);
    const auto [seller, seller_id] = a.guest("Satıcı");
    const QString neighbour = b.guest("Komşu").first;
    QCOMPARE(sale_and_gift(b, seller, seller_id, neighbour, 40.0), 40.0);

    // Syncs through both processes at once, crediting as the game does: each delivery once.
    double credited = 0;
    qsizetype gifts = 0;
    qint64 last = 0;
    for (int round = 0; round < 4; ++round) {
        if (round == 2)
            QCOMPARE(sale_and_gift(a, seller, seller_id, b.guest("Yeni Komşu").first, 2.5), 2.5);
        QNetworkAccessManager network;
        QList<QNetworkReply*> replies;
        for (int i = 0; i < 6; ++i) {
            QNetworkRequest request(QUrl((i % 2 ? second.base_url : first.base_url) + "/api/save/sync"));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            request.setRawHeader("Authorization", "Bearer " + seller.toLatin1());
            replies << network.post(request, QJsonDocument(QJsonObject{{"save_data", QJsonObject()},
                                                                       {"confirmed_delivery_id", last}})
                                                 .toJson());
        }
        const auto finished = [](QNetworkReply* reply) { return reply->isFinished(); };
        QVERIFY(QTest::qWaitFor([&] { return std::all_of(replies.begin(), replies.end(), finished); }, 15000));
        qint64 reported = -1;
        for (QNetworkReply* reply : replies) {
            const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
            QVERIFY(answer.value("ok").toBool());
            const qint64 id = answer.value("delivery_id").toInteger();
            // All the syncs of one round confirm the same id, so they report one delivery.
            QVERIFY(reported < 0 || id == reported);
            reported = id;
            if (id > 0 && id != last) {
                credited += answer.value("market_payout_total").toDouble();
                gifts += answer.value("pending_gifts").toArray().size();
                last = id;
            }
            delete reply;
        }
    }
    QCOMPARE(credited, 42.5);
    QCOMPARE(gifts, 2);
    QCOMPARE(a.sync(seller, confirming(last)).json.value("delivery_id").toInteger(), 0);
    QCOMPARE(open_deliveries(db, seller_id), 0);
}

QTEST_GUILESS_MAIN(TestServerDelivery)
#include "tst_server_delivery.moc"
