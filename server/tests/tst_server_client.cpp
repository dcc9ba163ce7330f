// The game's own online client against the real server: signing in, syncing, trading, the
// market, visits and gifts, chat, binding an account and taking it to a second installation.

#include "GameInstallation.h"

#include <memory>

namespace {

// Returns the seller's first row in the client's cached listings, so a market fetch has to finish
// before the call. With no match it gives an empty object, whose id reads as 0 and whose texts
// read as empty, and the comparisons that follow then fail.
QJsonObject listing_of(const OnlineManager& online, qint64 seller_id)
{
    for (const QJsonValue& row : online.cached_listings) {
        if (row.toObject().value("seller_id").toInteger() == seller_id)
            return row.toObject();
    }
    return {};
}

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase ahead of the tests. Each
// test starts its own database and server, so neither relies on what the other left behind.
class TestServerClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_BACKEND(); }
    void a_shop_plays_online();
    void a_reinstalled_device_recovers_its_guest();
};

// One long story in which each step builds on the balances left by the one before, so moving or
// adding a trade changes the numbers expected further down.
void TestServerClient::a_shop_plays_online()
{
    // Declaration order matters: locals are destroyed in reverse, so the installations go first,
    // then the server, then the database it runs on.
    TestDatabase db;
    ServerProcess server(db);
    QVERIFY(server.start());

    Installation ali(server.base_url, QStringLiteral("device-ali"));
    ali.game->shop_name = QStringLiteral("Ali'nin Manavı");
    ali.game->cash = 10'000;
    ali.game->lifetime_earnings = 50'000;
    QVERIFY(signed_in(ali));
    QVERIFY(ali.online->is_online);
    QVERIFY(ali.online->player_id > 0);
    QCOMPARE(ali.online->auth_token.size(), 64);

    Installation berk(server.base_url, QStringLiteral("device-berk"));
    berk.game->shop_name = QStringLiteral("Berk Bakkal");
    berk.game->cash = 10'000;
    berk.game->lifetime_earnings = 20'000;
    QVERIFY(signed_in(berk));
    QVERIFY(berk.online->player_id != ali.online->player_id);

    // The exchange quotes the server's prices, and a trade settles at them.
    QVERIFY(ali.fetched(&OnlineManager::borsa_updated, [&] { ali.online->fetch_borsa(); }));
    QCOMPARE(ali.online->cached_borsa.size(), ali.config.COMMODITIES().size());
    // The quote is read before the trade, so the expected cost comes from the price the player was
    // shown.
    const double price = ali.online->price_of(QStringLiteral("domates"));
    QVERIFY(ali.action("borsa_trade", [&] { ali.online->trade_borsa("domates", "buy", 5); }));
    // The cost is rounded to two decimals: at a price of 7.1234, five units make 35.617, which
    // settles as 35.62.
    QCOMPARE(ali.game->cash, 10'000 - std::round(price * 5 * 100) / 100);
    QCOMPARE(ali.game->borsa_inventory.value("domates"), 5);
    QVERIFY(ali.action("borsa_trade", [&] { ali.online->trade_borsa("domates", "sell", 2); }));
    // Five bought less two sold leaves the three units that are listed next.
    QCOMPARE(ali.game->borsa_inventory.value("domates"), 3);

    // A listing, bought by a neighbour, pays out at the seller's next sync.
    QVERIFY(ali.action("market_create", [&] { ali.online->create_market_listing("domates", 3, 50.0); }));
    // The units leave the inventory when the listing is created, not when it sells.
    QCOMPARE(ali.game->borsa_inventory.value("domates"), 0);
    QVERIFY(berk.fetched(&OnlineManager::market_updated, [&] { berk.online->fetch_market_listings(); }));
    // The row is a copy, so its id is still at hand for the second purchase attempt after the lot
    // has been sold.
    const QJsonObject lot = listing_of(*berk.online, ali.online->player_id);
    QCOMPARE(lot.value("seller_name").toString(), QStringLiteral("Ali'nin Manavı"));
    // Creating a listing takes a unit price, while buying takes the total: 3 units at 50.0 make
    // the 150.0 passed below.
    QCOMPARE(lot.value("total_price").toDouble(), 150.0);
    QVERIFY(berk.action("market_buy", [&] {
        berk.online->buy_market_listing(lot.value("id").toInteger(), 150.0, "domates", 3);
    }));
    QCOMPARE(berk.game->cash, 9'850.0);
    QCOMPARE(berk.game->borsa_inventory.value("domates"), 3);
    // The lot is gone: a second purchase is refused with the server's text, in the game's language.
    QVERIFY(!berk.action("market_buy", [&] {
        berk.online->buy_market_listing(lot.value("id").toInteger(), 150.0, "domates", 3);
    }));
    QCOMPARE(berk.errors.last(), QStringLiteral("bu ilan artık satışta değil"));
    QCOMPARE(berk.game->borsa_inventory.value("domates"), 3);

    // Ali's cash now depends on the exchange price, so the payout is measured from a baseline. The
    // first sync adds 150 and the second must add nothing, which shows that a sale is paid out
    // once.
    const double before_payout = ali.game->cash;
    QVERIFY(ali.synced());
    QCOMPARE(ali.game->cash, before_payout + 150.0);
    QVERIFY(ali.synced());
    QCOMPARE(ali.game->cash, before_payout + 150.0);

    // A cancelled listing brings the units back.
    ali.game->borsa_inventory.insert("nar", 4);
    QVERIFY(ali.action("market_create", [&] { ali.online->create_market_listing("nar", 4, 12.0); }));
    QCOMPARE(ali.game->borsa_inventory.value("nar"), 0);
    QVERIFY(ali.fetched(&OnlineManager::market_updated, [&] { ali.online->fetch_market_listings(); }));
    // Ali's tomato lot is already sold, so the first row under his id is the new one.
    const qint64 nar_lot = listing_of(*ali.online, ali.online->player_id).value("id").toInteger();
    QVERIFY(ali.action("market_cancel", [&] { ali.online->cancel_market_listing(nar_lot, "nar", 4); }));
    QCOMPARE(ali.game->borsa_inventory.value("nar"), 4);

    // A visit shows the shop as it last synced; one gift a day.
    QSignalSpy visited(berk.online.get(), &OnlineManager::shop_visited);
    QVERIFY(berk.action("visit_shop", [&] { berk.online->visit_shop(ali.online->player_id); }));
    QCOMPARE(visited.count(), 1);
    const QJsonObject shop = visited.first().at(0).toJsonObject();
    QCOMPARE(shop.value("shop_name").toString(), QStringLiteral("Ali'nin Manavı"));
    QCOMPARE(shop.value("can_gift_today").toBool(), true);
    QCOMPARE(shop.value("active_branch").toString(), ali.game->current_branch_id);
    // The sender gains a golden apple too. The refused second gift must leave this count at one
    // above the baseline.
    const int berk_apples = berk.game->golden_apples;
    QVERIFY(berk.action("visit_gift", [&] { berk.online->send_visit_gift(ali.online->player_id); }));
    QCOMPARE(berk.game->golden_apples, berk_apples + 1);
    QVERIFY(!berk.action("visit_gift", [&] { berk.online->send_visit_gift(ali.online->player_id); }));
    QCOMPARE(berk.errors.last(), QStringLiteral("bu dükkâna bugün zaten hediye gönderdin"));
    QCOMPARE(berk.game->golden_apples, berk_apples + 1);

    // The baselines are taken before the sync because that is when the gift reaches Ali, as one
    // apple and one free tea. The repeated sync checks that it isn't delivered again.
    const int ali_apples = ali.game->golden_apples;
    const int ali_teas = ali.game->daily_free_tea_left;
    QVERIFY(ali.synced());
    QCOMPARE(ali.game->golden_apples, ali_apples + 1);
    QCOMPARE(ali.game->daily_free_tea_left, ali_teas + 1);
    QVERIFY(ali.synced());
    QCOMPARE(ali.game->golden_apples, ali_apples + 1);

    // The leaderboard ranks both shops by lifetime earnings (the public ranking is rebuilt once a
    // second).
    QTest::qWait(1100);
    // The fresh database holds just these two players, and 50,000 against 20,000 in lifetime
    // earnings puts Ali at index 0.
    QVERIFY(ali.fetched(&OnlineManager::leaderboard_updated, [&] { ali.online->fetch_leaderboard(); }));
    QCOMPARE(ali.online->cached_leaderboard.size(), 2);
    QCOMPARE(ali.online->cached_leaderboard.at(0).toObject().value("player_id").toInteger(), ali.online->player_id);

    // Chat.
    QVERIFY(ali.action("chat_send", [&] { ali.online->send_chat("  Merhaba komşular!  "); }));
    // The message may reach the cache after the send has completed, so this check keeps the event
    // loop running and retries until it passes or times out.
    QTRY_COMPARE(ali.online->cached_chat.size(), 1);
    // The text was sent with two spaces at each end and comes back trimmed.
    QCOMPARE(ali.online->cached_chat.at(0).toObject().value("message").toString(), QStringLiteral("Merhaba komşular!"));
    QCOMPARE(ali.online->cached_chat.at(0).toObject().value("shop_name").toString(), QStringLiteral("Ali'nin Manavı"));
    QCOMPARE(ali.online->last_chat_id, ali.online->cached_chat.at(0).toObject().value("id").toInteger());

    // Binding the account, then logging in on a second installation brings the same save.
    QVERIFY(ali.action("bind", [&] { ali.online->bind_account("  alinin_manavi ", "guvenli-parola"); }));
    QCOMPARE(ali.online->username, QStringLiteral("alinin_manavi"));
    // This sync uploads Ali's latest state, and the snapshot is taken right after it, before
    // anything else can change the save the phone will receive.
    QVERIFY(ali.synced());
    const QJsonObject uploaded = ali.game->serialize_save();

    Installation phone(server.base_url, QStringLiteral("device-phone"));
    QVERIFY(!phone.action("login", [&] { phone.online->login("alinin_manavi", "yanlis-parola"); }));
    // The login name matches regardless of case, yet the client keeps the spelling typed here, as
    // the username check below shows.
    QVERIFY(phone.action("login", [&] { phone.online->login("Alinin_Manavi", "guvenli-parola"); }));
    QCOMPARE(phone.online->player_id, ali.online->player_id);
    QCOMPARE(phone.online->username, QStringLiteral("Alinin_Manavi"));
    QCOMPARE(phone.game->shop_name, QStringLiteral("Ali'nin Manavı"));
    QCOMPARE(phone.game->lifetime_earnings, ali.game->lifetime_earnings);
    QCOMPARE(phone.game->golden_apples, ali.game->golden_apples);
    QCOMPARE(phone.game->borsa_inventory, ali.game->borsa_inventory);
    QCOMPARE(phone.game->serialize_save().value("cash"), uploaded.value("cash"));
    // The second installation syncs as the same player.
    QVERIFY(phone.synced());
    // A nonzero exit code fails the test and prints the first 6000 bytes of the server's log.
    QVERIFY2(server.stop() == 0, server.log().left(6000).constData());
}

// The second installation sets no shop name or earnings of its own, so the values checked at the
// end can only come from the server.
void TestServerClient::a_reinstalled_device_recovers_its_guest()
{
    TestDatabase db;
    ServerProcess server(db);
    QVERIFY(server.start());
    // Declared outside the block so that the id outlives the first installation.
    qint64 player_id = 0;
    {
        // The block destroys this installation before another one starts with the same device id.
        Installation first(server.base_url, QStringLiteral("the-same-phone"));
        first.game->shop_name = QStringLiteral("Eski Dükkan");
        first.game->lifetime_earnings = 77'000;
        QVERIFY(signed_in(first));
        player_id = first.online->player_id;
    }
    // A fresh data directory on the same device: the guest sign-in hands back the stored save.
    Installation again(server.base_url, QStringLiteral("the-same-phone"));
    QVERIFY(signed_in(again));
    QCOMPARE(again.online->player_id, player_id);
    QCOMPARE(again.game->shop_name, QStringLiteral("Eski Dükkan"));
    QCOMPARE(again.game->lifetime_earnings, 77'000.0);
}

// Runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestServerClient)
#include "tst_server_client.moc"
