// The game's own online client against the real server, where sessions end: a server that no
// longer knows a session, people sharing one computer, and the rival the leaderboard names.

#include "GameInstallation.h"

#include <memory>

namespace {

qint64 count_of(TestDatabase& db, const char* table)
{
    const auto row = db.sql().row(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)), {});
    return row ? row->value(0).toLongLong() : -1;
}

// A seed whose first draw makes the next random event the rival's campaign.
quint64 rival_event_seed()
{
    for (quint64 seed = 1; seed < 1000; ++seed) {
        Random probe(seed);
        if (probe.uniform() >= 0.72)
            return seed;
    }
    return 0;
}

} // namespace

class TestServerSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_BACKEND(); }
    void session_the_server_forgot_data();
    void session_the_server_forgot();
    void two_users_on_one_machine();
    void leaderboard_names_the_rival();
};

void TestServerSession::session_the_server_forgot_data()
{
    QTest::addColumn<bool>("bound");
    QTest::addColumn<bool>("idle"); // false: the server starts on a new database
    QTest::newRow("guest, database started anew") << false << false;
    QTest::newRow("guest, session unused too long") << false << true;
    QTest::newRow("bound account, database started anew") << true << false;
}

void TestServerSession::session_the_server_forgot()
{
    QFETCH(bool, bound);
    QFETCH(bool, idle);

    // A session of two seconds: every call renews it, three quiet seconds end it.
    const QStringList options = idle ? QStringList{"--session-idle-days", "0.000029"} : QStringList();
    TestDatabase first_db;
    auto server = std::make_unique<ServerProcess>(first_db, options);
    QVERIFY(server->start());
    Installation shop(server->base_url, QStringLiteral("device-forgotten"));
    shop.game->shop_name = QStringLiteral("Unutulan Manav");
    shop.game->lifetime_earnings = 40'000;
    QVERIFY(signed_in(shop));
    const qint64 player_before = shop.online->player_id;
    if (bound)
        QVERIFY(shop.bound(QStringLiteral("unutulan"), QStringLiteral("guvenli-parola")));

    TestDatabase fresh_db;
    TestDatabase* db = &first_db;
    if (idle) {
        QTest::qWait(3100);
    } else {
        QCOMPARE(server->stop(), 0);
        db = &fresh_db;
        server = std::make_unique<ServerProcess>(fresh_db);
        QVERIFY(server->start());
        shop.online->base_url = server->base_url;
    }

    // The refused sync fails; for a guest, a sign-in follows and its sync runs on the new session.
    QSignalSpy auth(shop.online.get(), &OnlineManager::auth_completed);
    QSignalSpy synced(shop.online.get(), &OnlineManager::save_synced);
    shop.online->sync_save();
    QVERIFY(synced.wait(10000));
    QCOMPARE(synced.first().at(0).toBool(), false);
    const QString ended = shop.i18n->t(QStringLiteral("online_session_ended"));
    if (!bound) {
        QVERIFY(auth.count() > 0 || auth.wait(10000));
        QCOMPARE(auth.first().at(0).toBool(), true);
        QVERIFY(synced.count() > 1 || synced.wait(10000));
        QCOMPARE(synced.at(1).at(0).toBool(), true);
        QVERIFY(shop.synced());
        const auto player = db->sql().row(
            QStringLiteral("SELECT id, lifetime_earnings FROM players WHERE shop_name = ?"), {shop.game->shop_name});
        QVERIFY(player);
        QCOMPARE(player->value(0).toLongLong(), shop.online->player_id);
        QCOMPARE(player->value(1).toDouble(), 40'000.0);
        // The device's guest account comes back while the server still keeps it.
        if (idle)
            QCOMPARE(shop.online->player_id, player_before);
        QVERIFY(!shop.errors.contains(ended));
        QCOMPARE(count_of(*db, "players"), 1);
        return;
    }

    // A bound account is told to sign in; nothing signs in by itself, now or at the next start.
    QCOMPARE(shop.errors, QStringList{ended});
    QVERIFY(shop.online->auth_token.isEmpty());
    shop.online->process_frame(100);
    shop.online->ensure_session();
    QTest::qWait(300);
    QCOMPARE(shop.errors, (QStringList{ended, ended}));
    QCOMPARE(auth.count(), 0);
    QCOMPARE(synced.count(), 1);
    QCOMPARE(count_of(*db, "players"), 0);
    QCOMPARE(count_of(*db, "sessions"), 0);
}

void TestServerSession::two_users_on_one_machine()
{
    TestDatabase db;
    ServerProcess server(db);
    QVERIFY(server.start());
    // One computer, one machine id; two people, each with a user account of their own.
    const QByteArray machine = "machine-of-the-family";
    const QString ayse = OnlineManager::platform_identifier(machine, QStringLiteral("1000:ayse"), "/home/ayse");
    const QString mehmet = OnlineManager::platform_identifier(machine, QStringLiteral("1001:mehmet"), "/home/mehmet");

    qint64 ayse_id = 0;
    {
        Installation first(server.base_url, ayse);
        first.game->shop_name = QStringLiteral("Ayşe'nin Manavı");
        first.game->lifetime_earnings = 70'000;
        QVERIFY(signed_in(first));
        ayse_id = first.online->player_id;

        Installation second(server.base_url, mehmet);
        second.game->shop_name = QStringLiteral("Mehmet Bakkal");
        second.game->lifetime_earnings = 10'000;
        QVERIFY(signed_in(second));
        QVERIFY(second.online->player_id != ayse_id);
        QVERIFY(second.online->device_id != first.online->device_id);
        QVERIFY(first.synced());
    }

    // Each recovers their own shop on a new installation, untouched by the other's progress.
    Installation again(server.base_url, ayse);
    QVERIFY(signed_in(again));
    QCOMPARE(again.online->player_id, ayse_id);
    QCOMPARE(again.game->shop_name, QStringLiteral("Ayşe'nin Manavı"));
    QCOMPARE(again.game->lifetime_earnings, 70'000.0);
    QCOMPARE(count_of(db, "players"), 2);
}

void TestServerSession::leaderboard_names_the_rival()
{
    TestDatabase db;
    ServerProcess server(db);
    QVERIFY(server.start());
    const QList<std::pair<QString, double>> shops = {
        {QStringLiteral("Zirve Manavı"), 90'000}, {QStringLiteral("Orta Halli Bakkal"), 60'000},
        {QStringLiteral("Köşedeki Tezgâh"), 30'000}};
    std::vector<std::unique_ptr<Installation>> installations;
    for (const auto& [name, lifetime] : shops) {
        installations.push_back(std::make_unique<Installation>(server.base_url, "device-" + QString::number(lifetime)));
        Installation& shop = *installations.back();
        shop.game->shop_name = name;
        shop.game->lifetime_earnings = lifetime;
        QVERIFY(signed_in(shop));
    }

    // Each shop's rival is the one just above it; the leader's is the one just below.
    const int rival_of[] = {1, 0, 1};
    for (std::size_t i = 0; i < installations.size(); ++i) {
        Installation& shop = *installations[i];
        QSignalSpy updated(shop.online.get(), &OnlineManager::leaderboard_updated);
        shop.online->fetch_leaderboard();
        QVERIFY(updated.wait(10000));
        const QString rival = shops[rival_of[i]].first;
        QCOMPARE(shop.online->cached_rival.value("shop_name").toString(), rival);
        QCOMPARE(shop.game->rival_info.value("shop_name").toString(), rival);

        // The rival's campaign carries the name.
        const quint64 seed = rival_event_seed();
        QVERIFY(seed);
        shop.random.reseed(seed);
        GameStateTestAccess::spawn_random_event(*shop.game);
        QVERIFY(shop.game->active_event);
        QCOMPARE(shop.game->active_event->type, QStringLiteral("rival"));
        QCOMPARE(shop.game->active_event->npc_name, rival);
        QVERIFY2(shop.game->active_event->desc.startsWith(rival), qPrintable(shop.game->active_event->desc));
    }
}

QTEST_GUILESS_MAIN(TestServerSession)
#include "tst_server_session.moc"
