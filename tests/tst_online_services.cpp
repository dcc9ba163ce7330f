/*
 * Runs OnlineManager against a local test server and checks what it sends, what it takes from the
 * answers into GameState and its own caches, and which toasts, sounds and signals follow. A test
 * builds a fixture, sets routes and game state, gets the manager from f.open() or f.signed_in(),
 * puts signal spies on it, starts one call and waits for the signal that ends it. Where nothing
 * should happen there is no signal to wait for, so OnlineFixture::settle() passes some time before
 * the absence is checked. Figures such as cash 250 and 15 golden apples are the fixture's starting
 * values, so an expected 250 + x means exactly x was credited.
 */
#include "OnlineTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// The argument is a copy, so the caller's object stays as it was. An "ok" already among the fields
// is overwritten with true; refusals are therefore written out by hand in the tests.
QJsonObject ok(QJsonObject fields = {})
{
    fields.insert("ok", true);
    return fields;
}

// Ids run from first up to but not including first + count, oldest first: (51, 20) gives 51 to 70.
// A count of 0 gives an empty list.
QJsonArray numbered_messages(int first, int count)
{
    QJsonArray out;
    for (int id = first; id < first + count; ++id)
        out.append(QJsonObject{{"id", id}, {"message", QStringLiteral("m%1").arg(id)}, {"shop_name", "Manav"}});
    return out;
}

// Keeps the order of the rows, so a comparison with range() checks order as well as content. A row
// without a numeric id counts as 0.
QList<int> ids_of(const QJsonArray& rows)
{
    QList<int> out;
    for (const QJsonValue& row : rows)
        out << row.toObject().value("id").toInt();
    return out;
}

// Both ends are included, unlike numbered_messages(): range(11, 70) holds 60 numbers. It is empty
// when last is below first.
QList<int> range(int first, int last)
{
    QList<int> out;
    for (int i = first; i <= last; ++i)
        out << i;
    return out;
}

// Reads the stock from the save file on disk and not from the running game, which proves that a
// change was written. The result is -1 when the file can't be opened or has no number for the
// commodity, so a saved stock of 0 is told apart from no save at all.
int saved_stock(const OnlineFixture& f, const QString& commodity_id)
{
    QFile file(f.path("save.json"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return QJsonDocument::fromJson(file.readAll()).object().value("borsa_inventory").toObject().value(commodity_id).toInt(-1);
}

// The exchange quotes "domates" at 40.0 a unit.
void quote_domates_at_40(OnlineManager& online)
{
    // toObject() hands out a copy, so a changed quote has to go into a new array that then
    // replaces the cache. Only rows already there are changed: if the cache holds no "domates"
    // row, none is added and the price stays whatever price_of() falls back to.
    QJsonArray rows;
    for (const QJsonValue& row : online.cached_borsa) {
        QJsonObject quote = row.toObject();
        if (quote.value("id").toString() == QLatin1String("domates"))
            quote.insert("price", 40.0);
        rows.append(quote);
    }
    online.cached_borsa = rows;
}

} // namespace

// Qt Test calls each private slot as a test, and runs a slot with a matching _data slot once per
// row of that table. Each test body builds its own OnlineFixture, so cash, stock, caches and
// recorded requests don't leak from one row into the next.
class TestOnlineServices : public QObject {
    Q_OBJECT

private slots:
    // Syncing: the body that goes up, and the earnings, payouts and gifts that come back with the
    // answer.
    void sync_body_describes_the_shop();
    void sync_offline_earnings_data();
    void sync_offline_earnings();
    void sync_payout_and_gifts_data();
    void sync_payout_and_gifts();
    void sync_credits_a_delivery_once_data();
    void sync_credits_a_delivery_once();

    // The exchange: where a price comes from, when a trade is stopped before it is sent, and how
    // it is settled afterwards.
    void price_lookup_data();
    void price_lookup();
    void trade_local_checks_data();
    void trade_local_checks();
    void trade_settles_data();
    void trade_settles();
    void failed_trade_changes_nothing();
    void exchange_fetch_data();
    void exchange_fetch();

    // Other players' shops: the ranking with its rival, visits and gifts.
    void leaderboard_fetch_data();
    void leaderboard_fetch();
    void visit_shop();
    void visit_gift_data();
    void visit_gift();

    // The player market: reading listings, then creating, buying and cancelling them.
    void listings_read_alternative_keys();
    void market_create_refusals_data();
    void market_create_refusals();
    void market_create_data();
    void market_create();
    void market_buy_data();
    void market_buy();
    void market_cancel_data();
    void market_cancel();

    // The chat: since_id 0 reloads the cache, while a later id adds to it.
    void chat_reload_keeps_everything();
    void chat_increment_keeps_the_newest();
    void chat_reads_alternative_keys();
    void chat_send_data();
    void chat_send();

    // Answers with wrong types or extreme figures: first the broad invariants after a whole
    // session, then the exact bounds field by field.
    void hostile_responses_data();
    void hostile_responses();
    void answer_figures_are_bounded_data();
    void answer_figures_are_bounded();
    void sync_figures_are_bounded_data();
    void sync_figures_are_bounded();
    void trade_needs_a_sound_price_data();
    void trade_needs_a_sound_price();
};

// Gives the game values unlike its defaults and compares the body of the sync request with them.
// Unlocking "carsi" makes two open branches, and as it is also the current one, the upgrades and
// morale in the snapshot have to come from it.
void TestOnlineServices::sync_body_describes_the_shop()
{
    OnlineFixture f;
    GameState& game = *f.game;
    game.shop_name = QStringLiteral("Bizim Manav");
    game.cash = 1234.5;
    game.lifetime_earnings = 60000;
    game.find_branch("carsi")->unlocked = true;
    game.current_branch_id = QStringLiteral("carsi");
    game.find_branch("carsi")->upgrades.set("kasa1", 3);
    game.find_branch("carsi")->morale = 61.5;
    game.unlocked_mascots << QStringLiteral("lale");
    game.equipped_cosmetics.insert("sign", "sign_neon");
    OnlineManager& online = f.signed_in();

    online.sync_save();
    QVERIFY(f.wait_for_requests("/api/save/sync"));
    // The body is read from the request the server recorded, so this checks what went over the
    // wire. wait_for_requests() has to succeed first, or there would be no first element.
    const QJsonObject body = f.server.requests_to("/api/save/sync").first().json();

    // serialize_save() runs again here, after the request was sent. The two match only if nothing
    // held in the save has changed in between.
    QCOMPARE(body.value("save_data").toObject(), game.serialize_save());
    QCOMPARE(body.value("shop_name").toString(), QStringLiteral("Bizim Manav"));
    QCOMPARE(body.value("cash").toDouble(), 1234.5);
    QCOMPARE(body.value("lifetime_earnings").toDouble(), 60000.0);
    QCOMPARE(body.value("net_rate").toDouble(), game.get_total_net_rate());
    QCOMPARE(body.value("title_id").toString(), game.get_current_title().id);
    QCOMPARE(body.value("active_branch").toString(), QStringLiteral("carsi"));
    QCOMPARE(body.value("popularity").toDouble(), game.get_price_metrics("carsi").popularity);
    QCOMPARE(body.value("branch_count").toInt(), 2);

    const QJsonObject snapshot = body.value("summary_snapshot").toObject();
    // Only "lale" was added above; "kedi" is unlocked from the start and comes first. The same
    // goes for the cosmetics, where "mascot" still has its starting value beside the new "sign".
    QCOMPARE(snapshot.value("mascots").toArray(), (QJsonArray{"kedi", "lale"}));
    QCOMPARE(snapshot.value("cosmetics").toObject().value("sign").toString(), QStringLiteral("sign_neon"));
    QCOMPARE(snapshot.value("cosmetics").toObject().value("mascot").toString(), QStringLiteral("mascot_kedi"));
    const QJsonObject upgrades = snapshot.value("upgrades").toObject();
    // The snapshot carries an entry for each configured upgrade, including those never bought, so
    // its size follows the configuration and not the one level set above.
    QCOMPARE(upgrades.size(), f.config.UPGRADES().size());
    QCOMPARE(upgrades.value("kasa1").toInt(), 3);
    QCOMPARE(snapshot.value("morale").toDouble(), 61.5);
}

// The award needs at least 120 whole seconds and more than 5.0 in earnings: 120 s with 5.0 gives
// nothing, 120 s with 5.01 is credited. It is also held back while an earlier award is still
// pending. Values of the wrong type don't count as numbers, so "3600" as text earns nothing.
void TestOnlineServices::sync_offline_earnings_data()
{
    QTest::addColumn<QJsonValue>("seconds");
    QTest::addColumn<QJsonValue>("earnings");
    QTest::addColumn<double>("pending");
    QTest::addColumn<bool>("credited");

    QTest::newRow("119 s") << QJsonValue(119) << QJsonValue(500.0) << 0.0 << false;
    QTest::newRow("120 s, 5.0") << QJsonValue(120) << QJsonValue(5.0) << 0.0 << false;
    QTest::newRow("120 s, 5.01") << QJsonValue(120) << QJsonValue(5.01) << 0.0 << true;
    // The fraction is cut off and not rounded: 120.9 becomes 120, which just reaches the threshold
    // and is also the figure stored as pending seconds.
    QTest::newRow("120.9 s counts as 120") << QJsonValue(120.9) << QJsonValue(50.0) << 0.0 << true;
    QTest::newRow("award still waiting") << QJsonValue(3600) << QJsonValue(500.0) << 10.0 << false;
    QTest::newRow("seconds as text") << QJsonValue("3600") << QJsonValue(500.0) << 0.0 << false;
    // Undefined marks a field to be left out of the answer altogether; the test body checks for it
    // before inserting.
    QTest::newRow("earnings absent") << QJsonValue(3600) << QJsonValue(QJsonValue::Undefined) << 0.0 << false;
    QTest::newRow("negative earnings") << QJsonValue(3600) << QJsonValue(-500.0) << 0.0 << false;
}

// A credited award goes into cash at once and is also noted in the pending fields, with one
// offline_earnings_ready signal. For 5.01 that means cash 255.01 and a pending amount of 5.01. An
// award not credited leaves both as they were.
void TestOnlineServices::sync_offline_earnings()
{
    QFETCH(QJsonValue, seconds);
    QFETCH(QJsonValue, earnings);
    QFETCH(double, pending);
    QFETCH(bool, credited);

    OnlineFixture f;
    QJsonObject response = ok({{"offline_seconds", seconds}});
    if (!earnings.isUndefined())
        response.insert("offline_earnings", earnings);
    f.answer("POST", "/api/save/sync", response);
    // Set before the sync, as the waiting award is what blocks the new one. In that row the
    // pending amount must still be 10.0 afterwards, neither replaced nor added to.
    f.game->pending_offline_amount = pending;
    OnlineManager& online = f.signed_in();
    QSignalSpy ready(f.game.get(), &GameState::offline_earnings_ready);
    QSignalSpy synced(&online, &OnlineManager::save_synced);

    online.sync_save();
    QVERIFY(synced.wait(3000));

    // The sync counts as successful in each row: an award that isn't due doesn't make it fail.
    QCOMPARE(synced.first().at(0).toBool(), true);
    QCOMPARE(ready.count(), credited ? 1 : 0);
    QCOMPARE(f.game->cash, credited ? 250 + earnings.toDouble() : 250.0);
    QCOMPARE(f.game->pending_offline_amount, credited ? earnings.toDouble() : pending);
    // Checked only for a credited award, with the same truncation to whole seconds that the
    // manager applies.
    if (credited)
        QCOMPARE(f.game->pending_offline_seconds, qint64(seconds.toDouble()));
}

// A payout counts only as a positive number. Gifts are counted by the length of the list, whatever
// its elements are, and each is worth one golden apple and one free tea. A refused sync credits
// nothing even when its answer carries both fields.
void TestOnlineServices::sync_payout_and_gifts_data()
{
    QTest::addColumn<QJsonObject>("response");
    QTest::addColumn<double>("cash_gain");
    QTest::addColumn<int>("gifts");
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<QString>("sound");

    const QString none;
    // "payout" in the toast column is a marker and not the expected text. The real text needs the
    // fixture's translations and money format, which don't exist yet when the table is built.
    QTest::newRow("payout") << ok({{"market_payout_total", 150.5}}) << 150.5 << 0
                            << QStringList{"payout"} << "coin";
    QTest::newRow("payout 0") << ok({{"market_payout_total", 0}}) << 0.0 << 0 << QStringList() << none;
    QTest::newRow("negative payout") << ok({{"market_payout_total", -80}}) << 0.0 << 0 << QStringList() << none;
    QTest::newRow("payout as text") << ok({{"market_payout_total", "80"}}) << 0.0 << 0 << QStringList() << none;
    // A number, an empty object and a string still make three gifts: the elements are counted and
    // not read.
    QTest::newRow("three gifts") << ok({{"pending_gifts", QJsonArray{1, QJsonObject{}, "x"}}}) << 0.0 << 3
                                 << QStringList{"Komşularından 3 hediye geldi! (+3 Elma)"} << "gift";
    QTest::newRow("no gifts") << ok({{"pending_gifts", QJsonArray{}}}) << 0.0 << 0 << QStringList() << none;
    QTest::newRow("gifts not a list") << ok({{"pending_gifts", 3}}) << 0.0 << 0 << QStringList() << none;
    QTest::newRow("refused sync") << QJsonObject{{"ok", false}, {"market_payout_total", 100}, {"pending_gifts", QJsonArray{1}}}
                                  << 0.0 << 0 << QStringList() << none;
}

// Payouts go into cash and into lifetime earnings alike: 150.5 turns 250 into 400.5 and 1000 into
// 1150.5. Gifts raise apples and teas by the same count and leave money alone.
void TestOnlineServices::sync_payout_and_gifts()
{
    QFETCH(QJsonObject, response);
    QFETCH(double, cash_gain);
    QFETCH(int, gifts);
    QFETCH(QStringList, toasts);
    QFETCH(QString, sound);

    OnlineFixture f;
    f.answer("POST", "/api/save/sync", response);
    f.game->lifetime_earnings = 1000;
    f.game->daily_free_tea_left = 1;
    OnlineManager& online = f.signed_in();
    QSignalSpy changed(f.game.get(), &GameState::state_changed);
    QSignalSpy synced(&online, &OnlineManager::save_synced);
    // A mark taken before the action and compared afterwards tells whether a sound was played
    // since. last_sound() alone could return one from earlier.
    const int mark = f.sound_mark();

    online.sync_save();
    QVERIFY(synced.wait(3000));

    const bool accepted = response.value("ok").toBool();
    QCOMPARE(synced.first().at(0).toBool(), accepted);
    // One state_changed per accepted sync, also when it brought nothing, and none for a refused
    // one. A payout and gifts must not each emit their own.
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    QCOMPARE(f.game->cash, 250 + cash_gain);
    QCOMPARE(f.game->lifetime_earnings, 1000 + cash_gain);
    QCOMPARE(f.game->golden_apples, 15 + gifts);
    QCOMPARE(f.game->daily_free_tea_left, 1 + gifts);
    // Swaps the marker from the table for the translated text. QFETCH declares a local variable,
    // so the assignment doesn't touch the table.
    if (toasts == QStringList{"payout"})
        toasts = QStringList{f.i18n->t("hal_payout_toast", {{"amount", f.i18n->format_money(150.5)}})};
    QCOMPARE(f.toast_texts(), toasts);
    for (const OnlineFixture::Toast& t : f.toasts)
        QVERIFY(!t.is_error);
    // No new sound reads as an empty string, which is what the rows that credit nothing expect.
    QCOMPARE(f.sound_mark() != mark ? f.last_sound() : QString(), sound);
}

// The lookup has three stages. A row with a usable price wins, and the first one if an id occurs
// twice. A matching row without a usable price gives 40.0 and doesn't go on to the catalogue,
// which has 68.0 for "muz". The catalogue is asked only when no row matches, and 40.0 is again the
// result when it doesn't know the commodity either.
void TestOnlineServices::price_lookup_data()
{
    QTest::addColumn<QJsonArray>("quotes");
    QTest::addColumn<QString>("commodity_id");
    QTest::addColumn<double>("price");

    QTest::newRow("quoted") << QJsonArray{QJsonObject{{"id", "muz"}, {"price", 71.5}}} << "muz" << 71.5;
    QTest::newRow("first matching row")
        << QJsonArray{QJsonObject{{"id", "muz"}, {"price", 71.5}}, QJsonObject{{"id", "muz"}, {"price", 1.0}}} << "muz"
        << 71.5;
    QTest::newRow("row without price") << QJsonArray{QJsonObject{{"id", "muz"}}} << "muz" << 40.0;
    QTest::newRow("negative price") << QJsonArray{QJsonObject{{"id", "muz"}, {"price", -3}}} << "muz" << 40.0;
    QTest::newRow("not quoted: catalogue") << QJsonArray{QJsonObject{{"id", "nar"}, {"price", 1.0}}} << "muz" << 68.0;
    // Elements that aren't objects are passed over without harm to the lookup.
    QTest::newRow("unknown commodity") << QJsonArray{"junk", 5} << "kivi" << 40.0;
}

// price_of() works from the cache alone, so the quotes are put there directly and no route is
// needed.
void TestOnlineServices::price_lookup()
{
    QFETCH(QJsonArray, quotes);
    QFETCH(QString, commodity_id);
    QFETCH(double, price);

    OnlineFixture f;
    OnlineManager& online = f.open();
    online.cached_borsa = quotes;
    QCOMPARE(online.price_of(commodity_id), price);
}

// At 40.0 a unit, buying 5 costs 200: cash of 199 is refused, exactly 200 is enough. Selling needs
// the full quantity in stock. Too little cash gives a toast and the error sound, too little stock
// only the sound, and a quantity of 0 or an unknown side is dropped without either.
void TestOnlineServices::trade_local_checks_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("qty");
    QTest::addColumn<double>("cash");
    QTest::addColumn<int>("owned");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<QString>("sound");

    QTest::newRow("buy 5 x 40 with 199") << "buy" << 5 << 199.0 << 0 << false << QStringList{"Yetersiz bakiye!"} << "error";
    QTest::newRow("buy 5 x 40 with 200") << "buy" << 5 << 200.0 << 0 << true << QStringList() << "coin";
    QTest::newRow("sell 5 with 4 owned") << "sell" << 5 << 0.0 << 4 << false << QStringList() << "error";
    QTest::newRow("sell 5 with 5 owned") << "sell" << 5 << 0.0 << 5 << true << QStringList() << "coin";
    QTest::newRow("quantity 0") << "buy" << 0 << 1000.0 << 0 << false << QStringList() << "";
    QTest::newRow("unknown side") << "gift" << 1 << 1000.0 << 5 << false << QStringList() << "";
}

// Checks the decision made before anything is sent: a refused trade causes no request and no
// action_feedback, so callers can't wait for that signal in such a case.
void TestOnlineServices::trade_local_checks()
{
    QFETCH(QString, side);
    QFETCH(int, qty);
    QFETCH(double, cash);
    QFETCH(int, owned);
    QFETCH(bool, sent);
    QFETCH(QStringList, toasts);
    QFETCH(QString, sound);

    OnlineFixture f;
    f.answer("POST", "/api/borsa/trade", ok());
    f.game->cash = cash;
    f.game->borsa_inventory["domates"] = owned;
    OnlineManager& online = f.signed_in();
    // The cached quotes belong to the manager, so the price can be fixed only once the manager
    // exists. Without it the limits of 199 and 200 in the table would not hold.
    quote_domates_at_40(online);
    QSignalSpy feedback(&online, &OnlineManager::action_feedback);
    const int mark = f.sound_mark();

    online.trade_borsa("domates", side, qty);
    // A trade that is sent ends with action_feedback. For the others there is nothing to wait for,
    // so a request sent by mistake gets time to arrive before the count is checked.
    if (sent)
        QVERIFY(feedback.wait(3000));
    else
        OnlineFixture::settle();

    QCOMPARE(f.server.count("/api/borsa/trade"), sent ? 1 : 0);
    QCOMPARE(feedback.count(), sent ? 1 : 0);
    QCOMPARE(f.toast_texts(), toasts);
    QCOMPARE(f.sound_mark() != mark ? f.last_sound() : QString(), sound);
    // The body names only commodity, side and quantity. The price isn't sent; the manager learns
    // the cost from "total" in the answer or uses its own estimate.
    if (sent)
        QCOMPARE(f.server.requests_to("/api/borsa/trade").first().json(),
                 (QJsonObject{{"commodity_id", "domates"}, {"side", side}, {"qty", qty}}));
    for (const OnlineFixture::Toast& t : f.toasts)
        QVERIFY(t.is_error);
}

// The server's total is used when it is a number and not negative, otherwise the estimate of 200.
// Buying lowers cash but never touches lifetime earnings; selling raises both.
void TestOnlineServices::trade_settles_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QJsonValue>("total");
    QTest::addColumn<double>("cash_after");
    QTest::addColumn<double>("lifetime_after");
    QTest::addColumn<int>("stock_after");

    // 5 units at 40.0 = 200.0 estimated; cash 300, lifetime 1000, 10 owned.
    QTest::newRow("buy, total absent") << "buy" << QJsonValue(QJsonValue::Undefined) << 100.0 << 1000.0 << 15;
    // The server's figure takes the place of the estimate: 300 - 210.5 = 89.5, and not 100.
    QTest::newRow("buy, server total") << "buy" << QJsonValue(210.5) << 89.5 << 1000.0 << 15;
    // A total of 1000 against cash of 300 empties the purse and stops at 0. The goods are still
    // handed over, as the server has already made the trade.
    QTest::newRow("buy, total above cash") << "buy" << QJsonValue(1000.0) << 0.0 << 1000.0 << 15;
    // Taken as it stands, -500 would raise cash to 800 on a purchase. The estimate is used in its
    // place: 300 - 200 = 100.
    QTest::newRow("buy, negative total") << "buy" << QJsonValue(-500.0) << 100.0 << 1000.0 << 15;
    QTest::newRow("buy, total as text") << "buy" << QJsonValue("5") << 100.0 << 1000.0 << 15;
    QTest::newRow("sell, total absent") << "sell" << QJsonValue(QJsonValue::Undefined) << 500.0 << 1200.0 << 5;
    QTest::newRow("sell, server total") << "sell" << QJsonValue(190.0) << 490.0 << 1190.0 << 5;
    QTest::newRow("sell, negative total") << "sell" << QJsonValue(-190.0) << 500.0 << 1200.0 << 5;
    // The proceeds are capped at the quantity times the largest price: 5 x 1e9 = 5e9, added to
    // cash and to lifetime earnings.
    QTest::newRow("sell, total past the largest price") << "sell" << QJsonValue(1e308) << 300 + 5e9 << 1000 + 5e9 << 5;
}

// Follows one accepted trade of 5 units through all its effects: cash, lifetime earnings, stock,
// the save on disk, a single state_changed, the sound and a new fetch of the prices.
void TestOnlineServices::trade_settles()
{
    QFETCH(QString, side);
    QFETCH(QJsonValue, total);
    QFETCH(double, cash_after);
    QFETCH(double, lifetime_after);
    QFETCH(int, stock_after);

    OnlineFixture f;
    QJsonObject response = ok();
    if (!total.isUndefined())
        response.insert("total", total);
    f.answer("POST", "/api/borsa/trade", response);
    f.game->cash = 300;
    f.game->lifetime_earnings = 1000;
    f.game->borsa_inventory["domates"] = 10;
    OnlineManager& online = f.signed_in();
    quote_domates_at_40(online);
    QSignalSpy feedback(&online, &OnlineManager::action_feedback);
    QSignalSpy changed(f.game.get(), &GameState::state_changed);

    online.trade_borsa("domates", side, 5);
    QVERIFY(feedback.wait(3000));

    QCOMPARE(feedback.first().at(0).toBool(), true);
    QCOMPARE(feedback.first().at(1).toString(), QStringLiteral("borsa_trade"));
    QCOMPARE(f.game->cash, cash_after);
    QCOMPARE(f.game->lifetime_earnings, lifetime_after);
    QCOMPARE(f.game->borsa_inventory.value("domates"), stock_after);
    // The save has to be on disk by the time the feedback has been handled. If it came later, a
    // crash could bring back the stock from before a trade the server has already booked.
    QCOMPARE(saved_stock(f, "domates"), stock_after);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.last_sound(), QStringLiteral("coin"));
    QVERIFY(f.wait_for_requests("/api/borsa")); // fresh prices after the trade
}

// A refused trade reports through action_feedback with false and leaves cash and stock alone. The
// server's reason travels in the third argument, the whole answer, and isn't shown as a toast
// here; only the error sound plays.
void TestOnlineServices::failed_trade_changes_nothing()
{
    OnlineFixture f;
    f.answer("POST", "/api/borsa/trade", {{"ok", false}, {"error", "market closed"}}, 409);
    f.game->borsa_inventory["domates"] = 10;
    OnlineManager& online = f.signed_in();
    QSignalSpy feedback(&online, &OnlineManager::action_feedback);

    online.trade_borsa("domates", "sell", 5);
    QVERIFY(feedback.wait(3000));

    QCOMPARE(feedback.first().at(0).toBool(), false);
    QCOMPARE(feedback.first().at(2).toJsonObject().value("error").toString(), QStringLiteral("market closed"));
    QCOMPARE(f.game->cash, 250.0);
    QCOMPARE(f.game->borsa_inventory.value("domates"), 10);
    QCOMPARE(f.last_sound(), QStringLiteral("error"));
    QVERIFY(f.toasts.isEmpty());
    OnlineFixture::settle();
    // A failed trade doesn't ask for fresh prices. The count goes by the exact path, as the trade
    // itself went to /api/borsa/trade and must not be counted here.
    QCOMPARE(f.server.count("/api/borsa"), 0);
}

// Any list replaces the cache, an empty one too. A value of another type or a refused answer
// leaves the old quotes in place, so prices stay available.
void TestOnlineServices::exchange_fetch_data()
{
    QTest::addColumn<QJsonObject>("response");
    QTest::addColumn<bool>("replaced");

    const QJsonArray quotes{QJsonObject{{"id", "muz"}, {"price", 70.0}, {"change_pct", 2.9}}};
    QTest::newRow("quotes") << ok({{"commodities", quotes}}) << true;
    QTest::newRow("empty list empties the cache") << ok({{"commodities", QJsonArray()}}) << true;
    QTest::newRow("not a list") << ok({{"commodities", QJsonObject{{"muz", 70}}}}) << false;
    QTest::newRow("refused") << QJsonObject{{"ok", false}, {"commodities", quotes}} << false;
}

// The cache as it was before the fetch is kept for comparison, as the rows that are not accepted
// must leave exactly that behind.
void TestOnlineServices::exchange_fetch()
{
    QFETCH(QJsonObject, response);
    QFETCH(bool, replaced);

    OnlineFixture f;
    f.answer("GET", "/api/borsa", response);
    OnlineManager& online = f.open();
    const QJsonArray seed = online.cached_borsa;
    QSignalSpy updated(&online, &OnlineManager::borsa_updated);

    online.fetch_borsa();
    // This only shows that the request arrived. Half of the rows emit no borsa_updated, so the
    // test lets the answer be handled by settling and then counts the signals.
    QVERIFY(f.wait_for_requests("/api/borsa"));
    OnlineFixture::settle();

    QCOMPARE(updated.count(), replaced ? 1 : 0);
    QCOMPARE(online.cached_borsa, replaced ? response.value("commodities").toArray() : seed);
}

// The manager's cached_rival follows the answer, so a missing rival empties it, while the game's
// rival_info is overwritten only by a rival with content. A list of entries of the wrong type
// empties the ranking, yet the rival in the same answer is still used.
void TestOnlineServices::leaderboard_fetch_data()
{
    QTest::addColumn<QJsonObject>("response");
    QTest::addColumn<QJsonArray>("entries");
    QTest::addColumn<QJsonObject>("rival");
    QTest::addColumn<QJsonObject>("rival_info");

    // Has to equal the rival_info that the test body gives the game, as rows without a rival
    // expect it back unchanged.
    const QJsonObject previous{{"shop_name", "Eski Rakip"}};
    const QJsonObject rival{{"shop_name", "Köşedeki Manav"}, {"player_id", 12}};
    const QJsonArray entries{QJsonObject{{"player_id", 12}, {"shop_name", "Köşedeki Manav"}}};

    QTest::newRow("entries and rival") << ok({{"entries", entries}, {"rival", rival}}) << entries << rival << rival;
    QTest::newRow("no rival keeps rival_info") << ok({{"entries", entries}}) << entries << QJsonObject() << previous;
    QTest::newRow("empty rival keeps rival_info") << ok({{"entries", entries}, {"rival", QJsonObject()}}) << entries
                                                  << QJsonObject() << previous;
    QTest::newRow("entries not a list") << ok({{"entries", "top"}, {"rival", rival}}) << QJsonArray() << rival << rival;
}

// leaderboard_updated comes in each row, also when the entries were unusable, and carries the same
// list that is now in the cache.
void TestOnlineServices::leaderboard_fetch()
{
    QFETCH(QJsonObject, response);
    QFETCH(QJsonArray, entries);
    QFETCH(QJsonObject, rival);
    QFETCH(QJsonObject, rival_info);

    OnlineFixture f;
    f.answer("GET", "/api/leaderboard", response);
    f.game->rival_info = QJsonObject{{"shop_name", "Eski Rakip"}};
    OnlineManager& online = f.open();
    // A leftover entry makes it visible that the cache is replaced and not appended to, and that
    // it is emptied when "entries" isn't a list.
    online.cached_leaderboard = QJsonArray{"stale"};
    QSignalSpy updated(&online, &OnlineManager::leaderboard_updated);

    online.fetch_leaderboard();
    QVERIFY(updated.wait(3000));

    QCOMPARE(online.cached_leaderboard, entries);
    QCOMPARE(online.cached_rival, rival);
    QCOMPARE(f.game->rival_info, rival_info);
    QCOMPARE(updated.first().at(0).toJsonArray(), entries);
}

// Runs two visits on one manager: player 42 has a shop record, player 43 gets a bare success.
// shop_visited is emitted only for the first, while action_feedback reports both.
void TestOnlineServices::visit_shop()
{
    OnlineFixture f;
    const QJsonObject shop{{"shop_name", "Komşu"}, {"net_rate", 12.5}, {"can_gift_today", true}};
    // The handler answers by the player_id in the query, so the test also proves that the right id
    // is asked for. The shop is captured by value because the handler runs later, when a request
    // comes in.
    f.server.route("GET", "/api/shop/visit", [shop](const TestHttpServer::Request& r) {
        return r.query.queryItemValue("player_id") == QLatin1String("42") ? TestHttpServer::json(ok({{"shop", shop}}))
                                                                           : TestHttpServer::json(ok());
    });
    OnlineManager& online = f.signed_in();
    QSignalSpy visited(&online, &OnlineManager::shop_visited);
    QSignalSpy feedback(&online, &OnlineManager::action_feedback);

    online.visit_shop(42);
    QVERIFY(feedback.wait(3000));
    QCOMPARE(visited.count(), 1);
    // The record names the shop that was asked for, so a late answer cannot fill another visit.
    QJsonObject named = shop;
    named.insert("player_id", 42);
    QCOMPARE(visited.first().at(0).toJsonObject(), named);
    QCOMPARE(feedback.first().at(1).toString(), QStringLiteral("visit_shop"));

    online.visit_shop(43); // a success without a shop record shows nothing
    // wait() looks for a further emission, so it doesn't return at once because of the first
    // visit. The second feedback then stands at index 1.
    QVERIFY(feedback.wait(3000));
    QCOMPARE(visited.count(), 1);
    QCOMPARE(feedback.at(1).at(0).toBool(), true);
    QVERIFY(f.toasts.isEmpty());
}

// Only a gift the server accepted is rewarded. A refusal shows the server's reason if there is
// one, a refusal without a reason shows no toast, and a failed connection shows "network_error".
// All three play the error sound.
void TestOnlineServices::visit_gift_data()
{
    QTest::addColumn<int>("status");        // 0: the port is closed
    QTest::addColumn<QJsonObject>("response");
    QTest::addColumn<bool>("rewarded");
    QTest::addColumn<QStringList>("toasts");

    QTest::newRow("given") << 200 << ok() << true << QStringList{"+1 Altın Elma & +1 Ücretsiz Çay!"};
    QTest::newRow("refused with a reason") << 409 << QJsonObject{{"ok", false}, {"error", "Bugün zaten hediye verdin"}}
                                           << false << QStringList{"Bugün zaten hediye verdin"};
    QTest::newRow("refused silently") << 200 << QJsonObject{{"ok", false}} << false << QStringList();
    QTest::newRow("transport failure") << 0 << QJsonObject() << false << QStringList{"network_error"};
}

// The giver gets one golden apple and one free tea: 15 becomes 16 and 0 becomes 1. The feedback
// comes in all cases, also when the server can't be reached, so a waiting screen can rely on it.
void TestOnlineServices::visit_gift()
{
    QFETCH(int, status);
    QFETCH(QJsonObject, response);
    QFETCH(bool, rewarded);
    QFETCH(QStringList, toasts);

    OnlineFixture f;
    f.answer("POST", "/api/shop/visit_gift", response, status);
    OnlineManager& online = f.signed_in();
    // The server is closed after signing in and before the gift is sent, so the gift request finds
    // a closed port. Nothing is recorded then, which is why the body is checked only for other
    // statuses.
    if (status == 0)
        f.server.close();
    f.game->daily_free_tea_left = 0;
    QSignalSpy feedback(&online, &OnlineManager::action_feedback);

    online.send_visit_gift(42);
    QVERIFY(feedback.wait(3000));

    if (status != 0)
        QCOMPARE(f.server.requests_to("/api/shop/visit_gift").first().json(), (QJsonObject{{"target_player_id", 42}}));
    QCOMPARE(feedback.first().at(0).toBool(), rewarded);
    QCOMPARE(feedback.first().at(1).toString(), QStringLiteral("visit_gift"));
    QCOMPARE(f.game->golden_apples, rewarded ? 16 : 15);
    QCOMPARE(f.game->daily_free_tea_left, rewarded ? 1 : 0);
    QCOMPARE(f.toast_texts(), toasts);
    for (const OnlineFixture::Toast& t : f.toasts)
        QCOMPARE(t.is_error, !rewarded);
    QCOMPARE(f.last_sound(), rewarded ? QStringLiteral("gift") : QStringLiteral("error"));
}

// Listings that use other key names are brought to one form when they are read: listing_id becomes
// id, player_id becomes seller_id and shop_name becomes seller_name. Code that reads the cache
// needs only one set of keys.
void TestOnlineServices::listings_read_alternative_keys()
{
    OnlineFixture f;
    // The total of 90.0 is deliberately not 2 x 50.0 = 100, so the test would notice if a total
    // sent by the server were calculated anew.
    const QJsonObject current{{"id", 1}, {"seller_id", 5}, {"seller_name", "Ali"}, {"commodity_id", "nar"},
                              {"qty", 2}, {"unit_price", 50.0}, {"total_price", 90.0}};
    // Has no total, so one is worked out from the quantity and the unit price: 3 x 10.5 = 31.5.
    const QJsonObject older{{"listing_id", 2}, {"player_id", 6}, {"shop_name", "Veli"}, {"commodity_id", "muz"},
                            {"qty", 3}, {"unit_price", 10.5}};
    f.answer("GET", "/api/market/listings",
             ok({{"listings", QJsonArray{current, older, "junk"}}, {"recent_trades", "none"}}));
    OnlineManager& online = f.open();
    // Filled beforehand to show that a "recent_trades" of the wrong type empties the cache and
    // doesn't keep the old trades.
    online.cached_recent_trades = QJsonArray{QJsonObject{{"id", 9}}};
    QSignalSpy updated(&online, &OnlineManager::market_updated);

    online.fetch_market_listings();
    QVERIFY(updated.wait(3000));

    QCOMPARE(online.cached_listings.size(), 3);
    QCOMPARE(online.cached_listings.at(0).toObject(), current);
    const QJsonObject read = online.cached_listings.at(1).toObject();
    QCOMPARE(read.value("id").toInt(), 2);
    QCOMPARE(read.value("seller_id").toInt(), 6);
    QCOMPARE(read.value("seller_name").toString(), QStringLiteral("Veli"));
    QCOMPARE(read.value("total_price").toDouble(), 31.5);
    // An element that isn't an object keeps its place in the list, so readers of the cache have to
    // reckon with such entries.
    QCOMPARE(online.cached_listings.at(2).toString(), QStringLiteral("junk"));
    QCOMPARE(online.cached_recent_trades, QJsonArray());
    QCOMPARE(updated.first().at(0).toJsonArray(), online.cached_listings);
}

// The test body sets a stock of 4 "nar", so 5 is too many and 2 would be allowed. The rows with
// quantity 2 can therefore fail only on the price.
void TestOnlineServices::market_create_refusals_data()
{
    QTest::addColumn<int>("qty");
    QTest::addColumn<double>("unit_price");

    QTest::newRow("quantity 0") << 0 << 10.0;
    QTest::newRow("more than owned") << 5 << 10.0;
    QTest::newRow("price 0") << 2 << 0.0;
    // NaN compares false with everything, so a check such as price <= 0 alone would let it
    // through. Infinity passes a check for a positive price just as easily, and neither has a form
    // in JSON.
    QTest::newRow("price not a number") << 2 << std::nan("");
    QTest::newRow("price infinite") << 2 << std::numeric_limits<double>::infinity();
}

// Each refusal happens before sending: no request, one error toast, the error sound and an
// untouched stock. The toast is the same whether quantity or price was at fault.
void TestOnlineServices::market_create_refusals()
{
    QFETCH(int, qty);
    QFETCH(double, unit_price);

    OnlineFixture f;
    // The server would accept the listing, so a request that slipped through would show in the
    // stock as well as in the list of requests.
    f.answer("POST", "/api/market/create", ok());
    f.game->borsa_inventory["nar"] = 4;
    OnlineManager& online = f.signed_in();

    online.create_market_listing("nar", qty, unit_price);
    OnlineFixture::settle();

    QVERIFY(f.server.requests().isEmpty());
    QCOMPARE(f.toast_texts(), QStringList{"Yetersiz bakiye!"});
    QVERIFY(f.toasts.first().is_error);
    QCOMPARE(f.last_sound(), QStringLiteral("error"));
    QCOMPARE(f.game->borsa_inventory.value("nar"), 4);
}

void TestOnlineServices::market_create_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted") << true;
    QTest::newRow("refused") << false;
}

// The handler lowers the stock to 3 between the check, which saw 4, and the answer. When accepted,
// 4 are taken from the 3 that are left and the stock stops at 0, not at -1. When refused, the 3
// stay: nothing was taken out in advance, so nothing is given back.
void TestOnlineServices::market_create()
{
    QFETCH(bool, accepted);

    OnlineFixture f;
    // The stock changes while the request is under way: the listing comes out of what is there then.
    f.server.route("POST", "/api/market/create", [&f, accepted](const TestHttpServer::Request&) {
        f.game->borsa_inventory["nar"] = 3;
        return TestHttpServer::json({{"ok", accepted}}, accepted ? 200 : 400);
    });
    // Four are needed to pass the check before sending; the handler's 3 applies only once the
    // request has arrived.
    f.game->borsa_inventory["nar"] = 4;
    OnlineManager& online = f.signed_in();
    QSignalSpy feedback(&online, &OnlineManager::action_feedback);

    online.create_market_listing("nar", 4, 12.5);
    QVERIFY(feedback.wait(3000));

    QCOMPARE(f.server.requests_to("/api/market/create").first().json(),
             (QJsonObject{{"commodity_id", "nar"}, {"qty", 4}, {"unit_price", 12.5}}));
    QCOMPARE(feedback.first().at(0).toBool(), accepted);
    QCOMPARE(feedback.first().at(1).toString(), QStringLiteral("market_create"));
    QCOMPARE(f.game->borsa_inventory.value("nar"), accepted ? 0 : 3);
    QCOMPARE(f.last_sound(), accepted ? QStringLiteral("upgrade") : QStringLiteral("error"));
    QVERIFY(f.toasts.isEmpty());
    // Only an accepted listing is saved and followed by a new fetch of the market. saved_stock()
    // gives -1 for a missing save, so the 0 here means it was really written.
    if (accepted) {
        QCOMPARE(saved_stock(f, "nar"), 0);
        QVERIFY(f.wait_for_requests("/api/market/listings"));
    }
}

// The server's total decides if it isn't negative, otherwise the listed price does. With 300 in
// cash, 110 from the server leaves 190, 400 leaves 0, and -400 falls back to the listed 120 and
// leaves 180. A bought lot adds 4 to the stock of 1.
void TestOnlineServices::market_buy_data()
{
    QTest::addColumn<double>("total_price");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("response");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<double>("cash_after");
    QTest::addColumn<int>("stock_after");
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<QString>("sound");

    // Cash 300, 1 "nar" owned, a lot of 4.
    QTest::newRow("paid as listed") << 120.0 << 200 << ok() << true << 180.0 << 5 << QStringList() << "coin";
    QTest::newRow("server total") << 120.0 << 200 << ok({{"total", 110.0}}) << true << 190.0 << 5 << QStringList()
                                  << "coin";
    QTest::newRow("server total above cash") << 120.0 << 200 << ok({{"total", 400.0}}) << true << 0.0 << 5
                                             << QStringList() << "coin";
    QTest::newRow("negative server total") << 120.0 << 200 << ok({{"total", -400.0}}) << true << 180.0 << 5
                                           << QStringList() << "coin";
    // A price equal to the cash is allowed, while 300.01 in the next row is refused without a
    // request.
    QTest::newRow("all the cash") << 300.0 << 200 << ok() << true << 0.0 << 5 << QStringList() << "coin";
    QTest::newRow("not enough cash") << 300.01 << 200 << ok() << false << 300.0 << 1 << QStringList{"Yetersiz bakiye!"}
                                     << "error";
    // Refused before sending, with the same toast as too little cash. Otherwise subtracting -50
    // would pay the buyer.
    QTest::newRow("negative listed price") << -50.0 << 200 << ok() << false << 300.0 << 1
                                           << QStringList{"Yetersiz bakiye!"} << "error";
    QTest::newRow("sold out") << 120.0 << 409 << QJsonObject{{"ok", false}, {"error", "Satıldı"}} << true << 300.0 << 1
                              << QStringList{"Satıldı"} << "error";
}

// Price, commodity and quantity are handed over by the caller and used only locally, for the check
// and for booking the purchase; the request carries nothing but the listing's id. Lifetime
// earnings stay at 1000 in each row, as spending isn't earning.
void TestOnlineServices::market_buy()
{
    QFETCH(double, total_price);
    QFETCH(int, status);
    QFETCH(QJsonObject, response);
    QFETCH(bool, sent);
    QFETCH(double, cash_after);
    QFETCH(int, stock_after);
    QFETCH(QStringList, toasts);
    QFETCH(QString, sound);

    OnlineFixture f;
    f.answer("POST", "/api/market/buy", response, status);
    f.game->cash = 300;
    f.game->lifetime_earnings = 1000;
    f.game->borsa_inventory["nar"] = 1;
    OnlineManager& online = f.signed_in();
    QSignalSpy feedback(&online, &OnlineManager::action_feedback);

    online.buy_market_listing(77, total_price, "nar", 4);
    // A purchase stopped locally gives no feedback, so only time can show that nothing was sent.
    if (sent)
        QVERIFY(feedback.wait(3000));
    else
        OnlineFixture::settle();

    QCOMPARE(f.server.count("/api/market/buy"), sent ? 1 : 0);
    if (sent) {
        QCOMPARE(f.server.requests_to("/api/market/buy").first().json(), (QJsonObject{{"listing_id", 77}}));
        QCOMPARE(feedback.first().at(1).toString(), QStringLiteral("market_buy"));
    }
    QCOMPARE(f.game->cash, cash_after);
    QCOMPARE(f.game->lifetime_earnings, 1000.0);
    QCOMPARE(f.game->borsa_inventory.value("nar"), stock_after);
    QCOMPARE(f.toast_texts(), toasts);
    QCOMPARE(f.last_sound(), sound);
    // The coin sound marks the rows in which the purchase went through. Only these write a save
    // and fetch the listings again.
    if (sound == QLatin1String("coin")) {
        QCOMPARE(saved_stock(f, "nar"), stock_after);
        QVERIFY(f.wait_for_requests("/api/market/listings"));
    }
}

void TestOnlineServices::market_cancel_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted") << true;
    QTest::newRow("refused") << false;
}

// Cancelling puts the lot back into the stock, 1 + 4 = 5, but only once the server has agreed.
// Giving the goods back earlier would let a refused cancellation create stock out of nothing.
void TestOnlineServices::market_cancel()
{
    QFETCH(bool, accepted);

    OnlineFixture f;
    // The error text is sent with the acceptance too. No toast may appear in either case, so the
    // reason for a refusal reaches the caller only through the feedback.
    f.answer("POST", "/api/market/cancel", {{"ok", accepted}, {"error", "not yours"}}, accepted ? 200 : 403);
    f.game->borsa_inventory["nar"] = 1;
    OnlineManager& online = f.signed_in();
    QSignalSpy feedback(&online, &OnlineManager::action_feedback);
    const int mark = f.sound_mark();

    online.cancel_market_listing(77, "nar", 4);
    QVERIFY(feedback.wait(3000));

    QCOMPARE(f.server.requests_to("/api/market/cancel").first().json(), (QJsonObject{{"listing_id", 77}}));
    QCOMPARE(feedback.first().at(0).toBool(), accepted);
    QCOMPARE(feedback.first().at(1).toString(), QStringLiteral("market_cancel"));
    QCOMPARE(f.game->borsa_inventory.value("nar"), accepted ? 5 : 1);
    QVERIFY(f.toasts.isEmpty());
    // Unlike a failed trade or purchase, a refused cancellation plays no sound, so the mark must
    // not have moved.
    QCOMPARE(f.sound_mark() != mark ? f.last_sound() : QString(), accepted ? QStringLiteral("click") : QString());
    if (accepted) {
        QCOMPARE(saved_stock(f, "nar"), 5);
        QVERIFY(f.wait_for_requests("/api/market/listings"));
    }
}

// A fetch with since_id 0 starts the cache anew: the old ids 500 to 502 are gone and all 80
// messages stay, more than the 60 that an incremental fetch leaves.
void TestOnlineServices::chat_reload_keeps_everything()
{
    OnlineFixture f;
    f.answer("GET", "/api/chat/feed", ok({{"messages", numbered_messages(1, 80)}}));
    OnlineManager& online = f.open();
    online.cached_chat = numbered_messages(500, 3);
    QSignalSpy updated(&online, &OnlineManager::chat_updated);

    online.fetch_chat(0);
    QVERIFY(updated.wait(3000));

    // The target includes the query string, so the whole request line is compared and the 0 has to
    // be sent openly, not left out.
    QCOMPARE(f.server.requests().first().target, QByteArray("/api/chat/feed?since_id=0"));
    QCOMPARE(ids_of(online.cached_chat), range(1, 80));
    QCOMPARE(online.last_chat_id, 80);
    QCOMPARE(updated.first().at(0).toJsonArray().size(), 80);
}

// New messages are appended and the oldest dropped until 60 are left: 50 + 20 = 70 messages, so
// ids 1 to 10 go and 11 to 70 stay. last_chat_id then names the newest, from which the next fetch
// can go on.
void TestOnlineServices::chat_increment_keeps_the_newest()
{
    OnlineFixture f;
    f.answer("GET", "/api/chat/feed", ok({{"messages", numbered_messages(51, 20)}}));
    OnlineManager& online = f.open();
    online.cached_chat = numbered_messages(1, 50);
    QSignalSpy updated(&online, &OnlineManager::chat_updated);

    online.fetch_chat(50);
    QVERIFY(updated.wait(3000));

    QCOMPARE(f.server.requests().first().query.queryItemValue("since_id"), QStringLiteral("50"));
    QCOMPARE(ids_of(online.cached_chat), range(11, 70));
    QCOMPARE(online.last_chat_id, 70);
}

// sender_name fills in for shop_name only where the latter is missing, so the third message keeps
// "Ali". A kind of "system" sets is_system, and a message without a kind gets false. last_chat_id
// is taken from the last message in the list and not from the highest id, hence 0 and not 5.
void TestOnlineServices::chat_reads_alternative_keys()
{
    OnlineFixture f;
    const QJsonArray messages{
        QJsonObject{{"id", 4}, {"message", "selam"}, {"sender_name", "Ayşe"}},
        QJsonObject{{"id", 5}, {"message", "duyuru"}, {"kind", "system"}},
        QJsonObject{{"message", "no id"}, {"shop_name", "Ali"}, {"sender_name", "ignored"}},
    };
    f.answer("GET", "/api/chat/feed", ok({{"messages", messages}}));
    OnlineManager& online = f.open();
    QSignalSpy updated(&online, &OnlineManager::chat_updated);

    online.fetch_chat();
    QVERIFY(updated.wait(3000));

    QCOMPARE(online.cached_chat.at(0).toObject().value("shop_name").toString(), QStringLiteral("Ayşe"));
    QCOMPARE(online.cached_chat.at(0).toObject().value("is_system").toBool(), false);
    QCOMPARE(online.cached_chat.at(1).toObject().value("is_system").toBool(), true);
    QCOMPARE(online.cached_chat.at(2).toObject().value("shop_name").toString(), QStringLiteral("Ali"));
    QCOMPARE(online.last_chat_id, 0); // the newest message has no id
}

// White space is cut at both ends before sending, and a message of nothing else is dropped without
// request, toast or sound. A refusal shows the server's reason.
void TestOnlineServices::chat_send_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("response");
    QTest::addColumn<QString>("sent");  // empty: nothing is sent
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<QString>("sound");

    QTest::newRow("sent trimmed") << "  merhaba komşu \n" << 200 << ok() << "merhaba komşu" << QStringList() << "click";
    QTest::newRow("blank ignored") << " \t\n " << 200 << ok() << "" << QStringList() << "";
    QTest::newRow("refused") << "kötü söz" << 400 << QJsonObject{{"ok", false}, {"error", "Mesaj reddedildi"}}
                             << "kötü söz" << QStringList{"Mesaj reddedildi"} << "error";
}

// The empty "sent" column switches the test to the quiet path, where not even feedback is given.
// On the other path the body must hold the trimmed text and not what was typed.
void TestOnlineServices::chat_send()
{
    QFETCH(QString, message);
    QFETCH(int, status);
    QFETCH(QJsonObject, response);
    QFETCH(QString, sent);
    QFETCH(QStringList, toasts);
    QFETCH(QString, sound);

    OnlineFixture f;
    f.answer("POST", "/api/chat/send", response, status);
    OnlineManager& online = f.signed_in();
    QSignalSpy feedback(&online, &OnlineManager::action_feedback);
    const int mark = f.sound_mark();

    online.send_chat(message);
    if (sent.isEmpty()) {
        OnlineFixture::settle();
        QVERIFY(f.server.requests().isEmpty());
        QCOMPARE(feedback.count(), 0);
    } else {
        QVERIFY(feedback.wait(3000));
        QCOMPARE(f.server.requests_to("/api/chat/send").first().json(), (QJsonObject{{"message", sent}}));
        QCOMPARE(feedback.first().at(1).toString(), QStringLiteral("chat_send"));
    }
    QCOMPARE(f.toast_texts(), toasts);
    QCOMPARE(f.sound_mark() != mark ? f.last_sound() : QString(), sound);
    // The click belongs to a message the server took. After it the chat is fetched with since_id
    // 0, a full reload, so the player's own message comes back from the server along with the
    // rest.
    if (sound == QLatin1String("click")) {
        QVERIFY(f.wait_for_requests("/api/chat/feed"));
        QCOMPARE(f.server.requests_to("/api/chat/feed").first().query.queryItemValue("since_id"), QStringLiteral("0"));
    }
}

// Each row is one body that the server gives to every request of the session. Most say "ok": true,
// because a refusal would keep the manager from reading the other fields at all.
void TestOnlineServices::hostile_responses_data()
{
    QTest::addColumn<QByteArray>("body");

    // A hundred thousand opening brackets that are never closed: nested far deeper than real data
    // and incomplete besides.
    QByteArray deep(100000, '[');
    deep.prepend(R"({"ok":true,"commodities":)");
    QByteArray long_text = R"({"ok":true,"error":")" + QByteArray(2'000'000, 'x') + R"(","token":")"
                         + QByteArray(100000, 't') + R"(","messages":[{"id":1,"message":")" + QByteArray(500000, 'm')
                         + R"("}]})";

    // Each field is present but of a type other than the expected one, such as a number for the
    // token and an object for a list.
    QTest::newRow("wrong types") << QByteArray(
        R"({"ok":true,"token":7,"player_id":"x","save_data":[1],"commodities":{"a":1},"total":"9","entries":5,)"
        R"("rival":"me","shop":[],"listings":{},"recent_trades":1,"messages":"hi","offline_seconds":"9999",)"
        R"("offline_earnings":{},"market_payout_total":[5],"pending_gifts":{"n":3},"error":12})");
    // Here the lists are lists, so reading gets as far as the elements, and these have the wrong
    // types.
    QTest::newRow("wrong element types") << QByteArray(
        R"({"ok":true,"commodities":[1,"a",null,[]],"entries":[1,null],"listings":[7,[],{"qty":"a","unit_price":{}}],)"
        R"("messages":[null,3,{"id":"9"}],"pending_gifts":[null]})");
    QTest::newRow("negative values") << QByteArray(
        R"({"ok":true,"total":-1e9,"market_payout_total":-5,"offline_seconds":-99999,"offline_earnings":-1e9,)"
        R"("pending_gifts":[],"player_id":-4,"save_data":{"lifetime_earnings":1e12,"cash":-500,)"
        R"("golden_apples":-3,"borsa_inventory":{"domates":-50,"nar":-1e20}},)"
        R"("commodities":[{"id":"domates","price":-40}],"listings":[{"id":1,"qty":-5,"unit_price":-3}]})");
    // 1e308 is still a finite double, but a product such as quantity x unit price overflows to
    // infinity. 1e300 fits no integer type, and converting it without a range check is undefined
    // behaviour in C++.
    QTest::newRow("huge values") << QByteArray(
        R"({"ok":true,"total":1e308,"market_payout_total":1e308,"offline_seconds":1e300,"offline_earnings":1e308,)"
        R"("player_id":1e300,"save_data":{"lifetime_earnings":1e308,"cash":1e308,"golden_apples":1e300,)"
        R"("borsa_inventory":{"domates":1e300},"day_count":1e300},"commodities":[{"id":"domates","price":1e308}],)"
        R"("messages":[{"id":1e300}],"listings":[{"qty":1e308,"unit_price":1e308}]})");
    QTest::newRow("deep nesting") << deep;
    QTest::newRow("long strings") << long_text;
    // An ordinary literal and not a raw one as above, because escapes such as \xff are not
    // processed inside R"(...)".
    QTest::newRow("invalid utf-8") << QByteArray("{\"ok\":true,\"error\":\"\xff\xfe\xc3\x28\",\"token\":\"\xed\xa0\x80\","
                                                 "\"messages\":[{\"id\":2,\"message\":\"\xc0\xaf\"}]}");
    // The length is passed because the body begins with a zero byte. Without it the constructor
    // would stop there and the row would be the same as the empty body below.
    QTest::newRow("not json") << QByteArray("\x00\x01garbage{{{", 13);
    QTest::newRow("empty body") << QByteArray();
}

// Plays a whole session in which each endpoint gives the same bad answer. What the figures come to
// depends on the row, so only invariants are checked at the end: money finite and not negative, no
// negative counts or stock, and a usable price.
void TestOnlineServices::hostile_responses()
{
    QFETCH(QByteArray, body);

    OnlineFixture f;
    const TestHttpServer::Response answer = TestHttpServer::raw(200, body, "application/json");
    for (const char* path : {"/api/auth/guest", "/api/auth/bind", "/api/auth/login", "/api/save/sync",
                             "/api/borsa/trade", "/api/shop/visit_gift", "/api/market/create", "/api/market/buy",
                             "/api/market/cancel", "/api/chat/send"})
        f.server.route("POST", path, answer);
    for (const char* path : {"/api/borsa", "/api/leaderboard", "/api/shop/visit", "/api/market/listings",
                             "/api/chat/feed"})
        f.server.route("GET", path, answer);
    // Cash and stock to begin with, so that the trades, the listing and the purchase below have
    // something to draw on and aren't all stopped by the local checks.
    f.game->cash = 1000;
    f.game->borsa_inventory["domates"] = 10;
    f.game->borsa_inventory["nar"] = 10;
    OnlineManager& online = f.open();
    QSignalSpy auth(&online, &OnlineManager::auth_completed);

    online.guest_auth("Manav");
    // auth_completed has to come for each body, also for an empty one or one that isn't JSON; a
    // login that never reported back would leave the caller waiting.
    QVERIFY(auth.wait(5000));
    online.auth_token = QStringLiteral("tok-1"); // whatever the response held, the session goes on
    // Covers each kind of request, with two syncs so that one also follows the trades and market
    // actions. The bind has to stay last, as the wait below takes its completion for the end of
    // the session.
    const std::function<void()> actions[] = {
        [&] { online.sync_save(); },
        [&] { online.refresh_all(); },
        [&] { online.trade_borsa("domates", "buy", 2); },
        [&] { online.trade_borsa("domates", "sell", 3); },
        [&] { online.visit_shop(5); },
        [&] { online.send_visit_gift(5); },
        [&] { online.create_market_listing("nar", 2, 10.0); },
        [&] { online.buy_market_listing(1, 20.0, "nar", 2); },
        [&] { online.cancel_market_listing(1, "nar", 2); },
        [&] { online.send_chat("selam"); },
        [&] { online.fetch_chat(3); },
        [&] { online.sync_save(); },
        [&] { online.bind_account("ali", "pw"); },
    };
    // Started one after the other without waiting here, so an answer can arrive while other
    // requests are still open, as in a busy session.
    for (const auto& action : actions)
        action();
    // The bind goes out last; once it has completed the rest has had its answers too.
    QVERIFY(QTest::qWaitFor([&] { return auth.count() >= 2; }, 10000));
    OnlineFixture::settle();

    const GameState& game = *f.game;
    // isfinite() is needed beside the comparison, as positive infinity also passes >= 0 and would
    // spoil each later sum.
    QVERIFY(std::isfinite(game.cash) && game.cash >= 0);
    QVERIFY(std::isfinite(game.lifetime_earnings) && game.lifetime_earnings >= 0);
    QVERIFY(game.golden_apples >= 0);
    QVERIFY(game.daily_free_tea_left >= 0);
    // The message names the commodity, as a bare failure inside the loop would not tell which
    // stock went negative.
    for (auto it = game.borsa_inventory.cbegin(); it != game.borsa_inventory.cend(); ++it)
        QVERIFY2(it.value() >= 0, qPrintable(it.key()));
    const double price = online.price_of("domates");
    QVERIFY(std::isfinite(price) && price >= 0);
}

// What the cache keeps of a hostile record: `fetch` names the answer, `expected` the first record
// of the cache (for a visit, the record shown).
void TestOnlineServices::answer_figures_are_bounded_data()
{
    // The rows use short names for four kinds of answer: "borsa", "leaderboard" and "listings" are
    // looked up in the caches, and anything else is taken for a visit.
    QTest::addColumn<QString>("fetch");
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QJsonObject>("expected");

    // Adds the id to input and expectation alike, so the rows show only the fields that matter.
    const auto quote = [](QJsonObject fields) {
        fields.insert("id", "domates");
        return fields;
    };
    QTest::newRow("negative price") << "borsa" << quote({{"price", -1e300}, {"history", QJsonArray{40, 41}}})
                                    << quote({{"price", 0}, {"history", QJsonArray{40, 41}}});
    // A price above 1e9 isn't cut to 1e9 but set to 0, the same as a negative one. Since 0 can't
    // be traded, a broken quote blocks trading and doesn't offer an invented price.
    QTest::newRow("price past the largest") << "borsa" << quote({{"price", 1e308}}) << quote({{"price", 0}});
    QTest::newRow("price of nothing stays nothing") << "borsa" << quote({{"price", 0}}) << quote({{"price", 0}});
    QTest::newRow("largest price") << "borsa" << quote({{"price", 1e9}}) << quote({{"price", 1e9}});
    // Text isn't turned into 0 but kept, and price_of() then answers with its fallback. Setting it
    // to 0 here would make the commodity untradable.
    QTest::newRow("price of the wrong type is left to the reader") << "borsa" << quote({{"price", "cheap"}})
                                                                   << quote({{"price", "cheap"}});
    // Points of the history are clamped one by one to 0 and 1e9, so 1e308 becomes 1e9 and -1e308
    // becomes 0. Elements that aren't numbers are left out, which leaves three of the five.
    QTest::newRow("history past the largest double")
        << "borsa" << quote({{"price", 40}, {"history", QJsonArray{1e308, -1e308, "x", QJsonValue(), 40}}})
        << quote({{"price", 40}, {"history", QJsonArray{1e9, 0, 40}}});
    // Only the last 32 points are kept: of the values 0 to 999, those from 968 to 999, in their
    // old order.
    QJsonArray long_history;
    QJsonArray latest;
    for (int i = 0; i < 1000; ++i) {
        long_history.append(i);
        if (i >= 1000 - 32)
            latest.append(i);
    }
    QTest::newRow("long history keeps the latest") << "borsa" << quote({{"price", 40}, {"history", long_history}})
                                                   << quote({{"price", 40}, {"history", latest}});
    // The change is held between -100 and 1000 per cent. A fall can't go below -100, as a price
    // can't lose more than all of itself.
    QTest::newRow("huge rise") << "borsa" << quote({{"price", 40}, {"change_pct", 1e300}})
                               << quote({{"price", 40}, {"change_pct", 1000}});
    QTest::newRow("huge fall") << "borsa" << quote({{"price", 40}, {"change_pct", -1e300}})
                               << quote({{"price", 40}, {"change_pct", -100}});

    // Each figure has its own limits: lifetime earnings stop at 1e18, the net rate at 1e15 in
    // either direction, and the number of branches stays between 1 and 100. The id passes
    // unchanged.
    QTest::newRow("leader figures")
        << "leaderboard" << QJsonObject{{"player_id", 3}, {"lifetime_earnings", 1e308}, {"net_rate", -1e308}, {"branch_count", 1e300}}
        << QJsonObject{{"player_id", 3}, {"lifetime_earnings", 1e18}, {"net_rate", -1e15}, {"branch_count", 100}};
    QTest::newRow("leader of no branches") << "leaderboard" << QJsonObject{{"player_id", 3}, {"branch_count", -5}}
                                           << QJsonObject{{"player_id", 3}, {"branch_count", 1}};

    // A total sent by the server has a limit of its own, 1e15, and isn't calculated again: the
    // bounded figures would give 1e6 x 0 = 0.
    QTest::newRow("listing figures")
        << "listings" << QJsonObject{{"id", 1}, {"qty", 1e308}, {"unit_price", -5}, {"total_price", 1e308}}
        << QJsonObject{{"id", 1}, {"qty", 1e6}, {"unit_price", 0}, {"total_price", 1e15}};
    // The figures are bounded before they are multiplied: 1e6 x 1e9 = 1e15. The other way round,
    // 1e308 x 1e308 would already be infinite.
    QTest::newRow("listing total from bounded figures")
        << "listings" << QJsonObject{{"id", 1}, {"qty", 1e308}, {"unit_price", 1e308}}
        << QJsonObject{{"id", 1}, {"qty", 1e6}, {"unit_price", 1e9}, {"total_price", 1e15}};

    // The popularity goes no lower than 0. The player_id isn't in the answer; it is the id the
    // test asks to visit, added to the record.
    QTest::newRow("visited shop") << "visit" << QJsonObject{{"shop_name", "Komşu"}, {"net_rate", 1e308}, {"popularity", -1e300}}
                                  << QJsonObject{{"shop_name", "Komşu"}, {"net_rate", 1e15}, {"popularity", 0}, {"player_id", 42}};
}

// All four routes hold the same record, and the row decides which one is fetched. Records are
// compared as a whole, so a field that was lost or added without being expected fails as well.
void TestOnlineServices::answer_figures_are_bounded()
{
    QFETCH(QString, fetch);
    QFETCH(QJsonObject, record);
    QFETCH(QJsonObject, expected);

    OnlineFixture f;
    f.answer("GET", "/api/borsa", ok({{"commodities", QJsonArray{record}}}));
    f.answer("GET", "/api/leaderboard", ok({{"entries", QJsonArray{record}}}));
    f.answer("GET", "/api/market/listings", ok({{"listings", QJsonArray{record}}}));
    f.answer("GET", "/api/shop/visit", ok({{"shop", record}}));
    OnlineManager& online = f.signed_in();
    QSignalSpy borsa(&online, &OnlineManager::borsa_updated);
    QSignalSpy leaders(&online, &OnlineManager::leaderboard_updated);
    QSignalSpy market(&online, &OnlineManager::market_updated);
    QSignalSpy visited(&online, &OnlineManager::shop_visited);

    // Holds the record to be compared, whichever way it was obtained. The branches wait for their
    // signal first, because the cache is filled only when the answer has been handled.
    QJsonValue kept;
    if (fetch == "borsa") {
        online.fetch_borsa();
        QVERIFY(borsa.wait(3000));
        kept = online.cached_borsa.first();
    } else if (fetch == "leaderboard") {
        online.fetch_leaderboard();
        QVERIFY(leaders.wait(3000));
        kept = online.cached_leaderboard.first();
    } else if (fetch == "listings") {
        online.fetch_market_listings();
        QVERIFY(market.wait(3000));
        kept = online.cached_listings.first();
    } else {
        online.visit_shop(42);
        QVERIFY(visited.wait(3000));
        // A visit is read from the signal's argument, since that is the record a listener gets to
        // show.
        kept = visited.first().at(0).toJsonObject();
    }
    QCOMPARE(kept.toObject(), expected);
}

// A delivery is skipped only when its id equals the one credited last. Any other id above 0 is
// credited and remembered, even a lower one: after 6, an id of 2 counts as new. An id of 0 is
// credited as well but leaves the remembered id at 6.
void TestOnlineServices::sync_credits_a_delivery_once_data()
{
    QTest::addColumn<qint64>("credited_before");
    QTest::addColumn<QJsonValue>("delivery_id");
    QTest::addColumn<bool>("credited");
    QTest::addColumn<qint64>("credited_after");

    const QJsonValue no_id;
    QTest::newRow("the first delivery") << qint64(0) << QJsonValue(5) << true << qint64(5);
    QTest::newRow("the next delivery") << qint64(5) << QJsonValue(6) << true << qint64(6);
    QTest::newRow("a repeat of the last") << qint64(6) << QJsonValue(6) << false << qint64(6);
    QTest::newRow("a server without ids") << qint64(6) << no_id << true << qint64(6);
    QTest::newRow("id 0: no delivery") << qint64(6) << QJsonValue(0) << true << qint64(6);
    QTest::newRow("a server whose ids started afresh") << qint64(6) << QJsonValue(2) << true << qint64(2);
}

// What a delivery brings is credited once, saved at once with the id that keeps it from being
// credited again, and the next sync confirms that id.
void TestOnlineServices::sync_credits_a_delivery_once()
{
    QFETCH(qint64, credited_before);
    QFETCH(QJsonValue, delivery_id);
    QFETCH(bool, credited);
    QFETCH(qint64, credited_after);

    OnlineFixture f;
    QJsonObject response = ok({{"market_payout_total", 150.5}, {"pending_gifts", QJsonArray{QJsonObject{}}}});
    if (!delivery_id.isUndefined())
        response.insert("delivery_id", delivery_id);
    f.answer("POST", "/api/save/sync", response);
    f.game->credited_delivery_id = credited_before;
    OnlineManager& online = f.signed_in();
    QSignalSpy synced(&online, &OnlineManager::save_synced);

    online.sync_save();
    QVERIFY(synced.wait(3000));
    // The request is built before the answer arrives, so the first sync still confirms the id from
    // before this delivery.
    QCOMPARE(f.server.requests_to("/api/save/sync").first().json().value("confirmed_delivery_id").toInteger(),
             credited_before);

    // A credited delivery brings both the payout and one gift, each with its own toast, hence two.
    // A repeat brings neither money, apple nor toast.
    QCOMPARE(f.game->cash, credited ? 250 + 150.5 : 250.0);
    QCOMPARE(f.game->golden_apples, credited ? 16 : 15);
    QCOMPARE(f.toasts.size(), credited ? 2 : 0);
    QCOMPARE(f.game->credited_delivery_id, credited_after);
    // Remembered before the second sync, which gets the same answer. Where the id is 0 that answer
    // is credited again, so game->cash could no longer be compared with what the request said.
    const double cash = f.game->cash;
    QFile file(f.path("save.json"));
    // Cash and id have to be in the same save. With the money saved but not the id, a restart
    // would credit the delivery a second time; the other way round it would be lost.
    if (credited) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(saved.value("cash").toDouble(), 250 + 150.5);
        QCOMPARE(saved.value("credited_delivery_id").toInteger(), credited_after);
    } else {
        // A repeat changes nothing worth saving, and the fixture starts without a save file, so
        // there must be none.
        QVERIFY(!file.exists());
    }

    // The second sync has to carry the new id and, in its save_data, the cash that already
    // includes the delivery. Both come from the request body and so show the state before the
    // second answer.
    online.sync_save();
    QVERIFY(synced.wait(3000));
    QCOMPARE(f.server.requests_to("/api/save/sync").last().json().value("confirmed_delivery_id").toInteger(),
             credited_after);
    QCOMPARE(f.server.requests_to("/api/save/sync").last().json().value("save_data").toObject().value("cash").toDouble(),
             cash);
}

// The largest amount credited at one time is 1e16, for offline earnings and payouts alike. Offline
// time stops at 43200 seconds, which is 12 hours, and a sync brings at most 100 gifts. The second
// row lies just below two of these limits and must come through unchanged.
void TestOnlineServices::sync_figures_are_bounded_data()
{
    QTest::addColumn<QJsonObject>("response");
    QTest::addColumn<double>("cash_gain");
    QTest::addColumn<qint64>("offline_seconds");
    QTest::addColumn<int>("gifts");

    QTest::newRow("offline past the largest") << ok({{"offline_seconds", 1e300}, {"offline_earnings", 1e308}}) << 1e16
                                              << qint64(43200) << 0;
    QTest::newRow("offline within the range") << ok({{"offline_seconds", 43199}, {"offline_earnings", 9e15}}) << 9e15
                                              << qint64(43199) << 0;
    QTest::newRow("payout past the largest") << ok({{"market_payout_total", 1e308}}) << 1e16 << qint64(0) << 0;
    // The list is cut by count: of 5000 entries 100 are credited, so a long list can't hand out
    // apples without limit.
    QJsonArray many_gifts;
    for (int i = 0; i < 5000; ++i)
        many_gifts.append(i);
    QTest::newRow("thousands of gifts") << ok({{"pending_gifts", many_gifts}}) << 0.0 << qint64(0) << 100;
}

// Bounded amounts are credited to cash and lifetime earnings alike, starting from 250 and 1000.
// The rows without offline time expect 0 pending seconds, which is the untouched starting value.
void TestOnlineServices::sync_figures_are_bounded()
{
    QFETCH(QJsonObject, response);
    QFETCH(double, cash_gain);
    QFETCH(qint64, offline_seconds);
    QFETCH(int, gifts);

    OnlineFixture f;
    f.answer("POST", "/api/save/sync", response);
    f.game->lifetime_earnings = 1000;
    OnlineManager& online = f.signed_in();
    QSignalSpy synced(&online, &OnlineManager::save_synced);

    online.sync_save();
    QVERIFY(synced.wait(3000));

    QCOMPARE(f.game->cash, 250 + cash_gain);
    QCOMPARE(f.game->lifetime_earnings, 1000 + cash_gain);
    QCOMPARE(f.game->pending_offline_seconds, offline_seconds);
    QCOMPARE(f.game->golden_apples, 15 + gifts);
    // The toasts are built from the bounded figures and must stay short. An amount of 1e308
    // written out would take more than 300 digits.
    for (const QString& toast : f.toast_texts())
        QVERIFY2(toast.size() < 80, qPrintable(toast));
}

// A price is tradable above 0 and up to 1e9 inclusive. Text isn't a price at all, so the fallback
// of 40.0 applies and the trade goes ahead.
void TestOnlineServices::trade_needs_a_sound_price_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QJsonValue>("price");
    QTest::addColumn<bool>("sent");

    QTest::newRow("buy at a negative price") << "buy" << QJsonValue(-1e300) << false;
    QTest::newRow("sell at a negative price") << "sell" << QJsonValue(-1e300) << false;
    QTest::newRow("buy at no price") << "buy" << QJsonValue(0) << false;
    QTest::newRow("sell past the largest price") << "sell" << QJsonValue(1e300) << false;
    QTest::newRow("buy at the largest price") << "buy" << QJsonValue(1e9) << true;
    QTest::newRow("price of the wrong type: the fallback") << "sell" << QJsonValue("cheap") << true;
}

// Checks that trade_borsa() refuses on its own when the price is unusable, and that is_tradable()
// gives the same verdict, so a button enabled by the one isn't refused by the other.
void TestOnlineServices::trade_needs_a_sound_price()
{
    QFETCH(QString, side);
    QFETCH(QJsonValue, price);
    QFETCH(bool, sent);

    OnlineFixture f;
    f.answer("POST", "/api/borsa/trade", ok());
    // Enough for one unit at the largest price of 1e9, and with 10 units in stock a sale is
    // covered too. A refusal can therefore come only from the price.
    f.game->cash = 2e9;
    f.game->borsa_inventory["domates"] = 10;
    OnlineManager& online = f.signed_in();
    // Written straight into the cache, past the bounding done by fetch_borsa(), which would have
    // turned 1e300 into 0. The trade's own check has to catch such a value.
    online.cached_borsa = QJsonArray{QJsonObject{{"id", "domates"}, {"price", price}}};
    QSignalSpy feedback(&online, &OnlineManager::action_feedback);

    QCOMPARE(online.is_tradable("domates"), sent);
    online.trade_borsa("domates", side, 1);
    if (sent)
        QVERIFY(feedback.wait(3000));
    else
        OnlineFixture::settle();
    QCOMPARE(f.server.count("/api/borsa/trade"), sent ? 1 : 0);
    // A purchase at a negative price would add money and a sale would take it, so after a refusal
    // both cash and stock must be exactly as before.
    if (!sent) {
        QCOMPARE(f.last_sound(), QStringLiteral("error"));
        QCOMPARE(f.game->cash, 2e9);
        QCOMPARE(f.game->borsa_inventory.value("domates"), 10);
    }
}

// Creates an application object without a GUI, which still provides the event loop that the
// network code and the waiting spies need. The .moc include has to follow because the class with
// Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOnlineServices)
#include "tst_online_services.moc"
