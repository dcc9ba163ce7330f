// The player market (listings, purchases, cancels), the delivery of sales and gifts through the
// syncs, and the chat feed.

#include "GameApi.h"

#include "ApiJson.h"
#include "Exchange.h"
#include "Names.h"
#include "Sql.h"

#include <QJsonArray>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

// Shared by buying and cancelling: both get it when their conditional UPDATE changes no row
// because the listing was already sold or cancelled.
Reply gone() { return Reply::refuse(409, QStringLiteral("this listing is no longer available")); }

// What one sync answer reports: the sum of the sales (rows of total_price) and the gifts (rows of
// id, sender_id, sender_name).
QJsonObject delivery_answer(std::optional<qint64> delivery_id, const QList<Row>& sales, const QList<Row>& gifts)
{
    double payout = 0;
    for (const Row& row : sales)
        payout += row.value(0).toDouble();
    QJsonArray received;
    for (const Row& row : gifts) {
        received.append(QJsonObject{
            {"gift_id", row.value(0).toLongLong()},
            {"from_player_id", row.value(1).toLongLong()},
            {"from_shop_name", row.value(2).toString()},
        });
    }
    QJsonObject answer{{"market_payout_total", ApiJson::kurus(payout)}, {"pending_gifts", received}};
    // The test is for presence, not for a nonzero value: an id of 0 is still written and tells a
    // confirming game that no delivery is open, while nullopt leaves the field out for an older
    // game.
    if (delivery_id)
        answer.insert(QStringLiteral("delivery_id"), *delivery_id);
    return answer;
}


} // namespace

// Reads two lists through the reader, without a write: the newest active listings by id, and the
// latest sales by closing time. Row values are taken by column position, so a change to either
// SELECT list must be matched by the indexes below it.
void GameApi::listings(const ApiRequest&, const QJsonObject&, qint64, Respond respond)
{
    Sql& sql = reader();
    QJsonArray active;
    for (const Row& row : sql.rows(QStringLiteral("SELECT l.id, l.seller_id, p.shop_name, l.commodity_id, l.qty,"
                                                  " l.unit_price, l.total_price, l.created_at"
                                                  " FROM listings l JOIN players p ON p.id = l.seller_id"
                                                  " WHERE l.status = 'active' ORDER BY l.id DESC LIMIT ?"),
                                   {LISTINGS_SHOWN})) {
        active.append(QJsonObject{
            {"id", row.value(0).toLongLong()},
            {"seller_id", row.value(1).toLongLong()},
            {"seller_name", row.value(2).toString()},
            {"commodity_id", row.value(3).toString()},
            {"qty", row.value(4).toLongLong()},
            {"unit_price", row.value(5).toDouble()},
            {"total_price", row.value(6).toDouble()},
            {"created_at", row.value(7).toLongLong()},
        });
    }
    QJsonArray trades;
    // Cancelling sets closed_at too, so the status test is what keeps cancelled listings out of
    // the trades. The join on buyer_id is an inner one and drops rows without a buyer; the id
    // breaks ties between sales closed at the same time.
    for (const Row& row : sql.rows(QStringLiteral("SELECT l.id, l.seller_id, s.shop_name, l.buyer_id, b.shop_name,"
                                                  " l.commodity_id, l.qty, l.unit_price, l.total_price, l.closed_at"
                                                  " FROM listings l JOIN players s ON s.id = l.seller_id"
                                                  " JOIN players b ON b.id = l.buyer_id WHERE l.status = 'sold'"
                                                  " ORDER BY l.closed_at DESC, l.id DESC LIMIT ?"),
                                   {RECENT_TRADES_SHOWN})) {
        trades.append(QJsonObject{
            {"id", row.value(0).toLongLong()},
            {"seller_id", row.value(1).toLongLong()},
            {"seller_name", row.value(2).toString()},
            {"buyer_id", row.value(3).toLongLong()},
            {"buyer_name", row.value(4).toString()},
            {"commodity_id", row.value(5).toString()},
            {"qty", row.value(6).toLongLong()},
            {"unit_price", row.value(7).toDouble()},
            {"total_price", row.value(8).toDouble()},
            {"sold_at", row.value(9).toLongLong()},
        });
    }
    respond(Reply::ok({{"listings", active}, {"recent_trades", trades}}));
}

// Checks commodity, quantity and price before asking for the write, so a bad request does not take
// the player's lock. The price and the total are fixed here and stored, and the later steps read
// the stored values.
void GameApi::market_create(const ApiRequest&, const QJsonObject& body, qint64 player_id, Respond respond)
{
    const QString commodity_id = body.value(QLatin1String("commodity_id")).toString();
    if (!exchange_.knows(commodity_id)) {
        respond(Reply::refuse(400, QStringLiteral("unknown commodity")));
        return;
    }
    const auto qty = ApiJson::whole(body.value(QLatin1String("qty")), 1, MAX_QTY);
    if (!qty) {
        respond(Reply::refuse(400, QStringLiteral("quantity must be a whole number from 1 to %1").arg(MAX_QTY)));
        return;
    }
    const double unit_price = ApiJson::kurus(ApiJson::real(body.value(QLatin1String("unit_price")), 0.0));
    // Written as a negated comparison so that NaN is refused as well, since NaN > 0 is false. A
    // missing price becomes 0.0 through the default and is refused the same way.
    if (!(unit_price > 0) || unit_price > MAX_UNIT_PRICE) {
        respond(Reply::refuse(400, QStringLiteral("the unit price must be above 0 and at most %1").arg(MAX_UNIT_PRICE)));
        return;
    }
    // The total is computed once and stored: at 2.5 each, 4 pieces give 10. The buyer's answer and
    // the seller's payout both read this column instead of multiplying again, so the two amounts
    // agree.
    const double total = ApiJson::kurus(unit_price * double(*qty));
    const qint64 t = now();
    write(
        [=, qty = *qty](Sql& sql) {
            // The count runs in the same write as the insert and under the seller's lock, so two
            // requests from one seller cannot both take the last free place. A seller one below
            // the limit may still add a listing; at the limit the request is refused.
            const auto open = sql.row(
                QStringLiteral("SELECT COUNT(*) FROM listings WHERE seller_id = ? AND status = 'active'"), {player_id});
            if (open && open->value(0).toLongLong() >= ACTIVE_LISTINGS_PER_SELLER)
                return Reply::refuse(409, QStringLiteral("you already have %1 listings on the market")
                                              .arg(ACTIVE_LISTINGS_PER_SELLER));
            const auto row =
                sql.row(QStringLiteral("INSERT INTO listings (seller_id, commodity_id, qty, unit_price, total_price,"
                                       " created_at) VALUES (?, ?, ?, ?, ?, ?) RETURNING id"),
                        {player_id, commodity_id, qty, unit_price, total, t});
            const qint64 id = row ? row->value(0).toLongLong() : 0;
            return Reply::ok({{"id", id}, {"listing_id", id}, {"total_price", total}});
        },
        std::move(respond), {player_id});
}

void GameApi::market_buy(const ApiRequest&, const QJsonObject& body, qint64 player_id, Respond respond)
{
    const auto listing_id = ApiJson::whole(body.value(QLatin1String("listing_id")), 1, ApiJson::MAX_ID);
    if (!listing_id) {
        respond(Reply::refuse(400, QStringLiteral("listing_id must be a positive whole number")));
        return;
    }
    // The sale is the seller's to be paid: the purchase writes under the seller's lock, as the
    // seller's syncs do. A listing never changes its seller.
    const auto seller = reader().row(QStringLiteral("SELECT seller_id FROM listings WHERE id = ?"), {*listing_id});
    if (!seller) {
        respond(Reply::refuse(404, QStringLiteral("listing not found")));
        return;
    }
    const qint64 t = now();
    write(
        [player_id, id = *listing_id, t](Sql& sql) {
            const auto listing = sql.row(
                QStringLiteral("SELECT seller_id, commodity_id, qty, total_price FROM listings WHERE id = ?"), {id});
            if (!listing)
                return Reply::refuse(404, QStringLiteral("listing not found"));
            // Checked apart from the UPDATE so that a seller gets a 403 with the reason, not the
            // general answer that the listing is gone.
            if (listing->value(0).toLongLong() == player_id)
                return Reply::refuse(403, QStringLiteral("you cannot buy your own listing"));
            // Only an active listing changes hands, once: of two buyers at the same moment the
            // second finds it sold.
            const int sold = sql.exec(QStringLiteral("UPDATE listings SET status = 'sold', buyer_id = ?, closed_at = ?"
                                                     " WHERE id = ? AND status = 'active' AND seller_id <> ?"),
                                      {player_id, t, id, player_id});
            if (sold != 1)
                return gone();
            return Reply::ok({
                {"listing_id", id},
                {"commodity_id", listing->value(1).toString()},
                {"qty", listing->value(2).toLongLong()},
                {"total", listing->value(3).toDouble()},
            });
        },
        std::move(respond), {seller->value(0).toLongLong()});
}

// Needs no read ahead of the write, unlike a purchase: only the seller may cancel, so the lock to
// take is the caller's own id.
void GameApi::market_cancel(const ApiRequest&, const QJsonObject& body, qint64 player_id, Respond respond)
{
    const auto listing_id = ApiJson::whole(body.value(QLatin1String("listing_id")), 1, ApiJson::MAX_ID);
    if (!listing_id) {
        respond(Reply::refuse(400, QStringLiteral("listing_id must be a positive whole number")));
        return;
    }
    const qint64 t = now();
    write(
        [player_id, id = *listing_id, t](Sql& sql) {
            const auto listing =
                sql.row(QStringLiteral("SELECT seller_id, commodity_id, qty FROM listings WHERE id = ?"), {id});
            if (!listing)
                return Reply::refuse(404, QStringLiteral("listing not found"));
            if (listing->value(0).toLongLong() != player_id)
                return Reply::refuse(403, QStringLiteral("only the seller can cancel a listing"));
            // A cancel competes with purchases through the same test for an active status.
            // Whichever UPDATE comes first changes the row, and the other changes 0 and answers
            // that the listing is gone, so goods are not both sold and handed back.
            const int cancelled = sql.exec(QStringLiteral("UPDATE listings SET status = 'cancelled', closed_at = ?"
                                                          " WHERE id = ? AND seller_id = ? AND status = 'active'"),
                                           {t, id, player_id});
            if (cancelled != 1)
                return gone();
            return Reply::ok({
                {"listing_id", id},
                {"commodity_id", listing->value(1).toString()},
                {"qty", listing->value(2).toLongLong()},
            });
        },
        std::move(respond), {player_id});
}

// The player's row is locked before deliver runs (by the batch's lock on PostgreSQL, by the sync's
// UPDATE on SQLite) and holds off any other sync of the same player, in this process or another,
// until it commits: deliveries of one player are made one at a time.
//
// A delivery is reported, the same items under the same id, until a sync confirms that id; that
// sync marks its items paid out or delivered and makes the next delivery from what fell due
// meanwhile, so a confirmation covers exactly what its id reported and a lost answer loses
// nothing. An older game never confirms: its sync marks whatever is due as reported at once, as it
// always did, a delivery left open by a newer game on the same account included.
// The game credits at most this many gifts an answer; the rest wait for the next delivery.
constexpr int GIFTS_PER_DELIVERY = 100;

// confirmed is nullopt for a game that does not know deliveries, otherwise the last id it
// received, or 0 for none. Say sales of 10 and 5.5 are due and the game sends 0: delivery 7 is
// made and reports 15.5. If that answer is lost, the game sends 0 again and gets 7 with 15.5 once
// more. When it sends 7, both sales are marked paid and the next delivery covers only what came
// later.
QJsonObject GameApi::deliver(Sql& sql, qint64 player_id, std::optional<qint64> confirmed, qint64 now)
{
    if (!confirmed) {
        // The UPDATE returns the rows it marks, so the sum reported is exactly that of the sales
        // marked. It does not test delivery_id, which is how items already assigned to an open
        // delivery are included.
        const QList<Row> sales = sql.rows(QStringLiteral("UPDATE listings SET paid_out_at = ? WHERE seller_id = ?"
                                                         " AND status = 'sold' AND paid_out_at IS NULL"
                                                         " RETURNING total_price"),
                                          {now, player_id});
        const QList<Row> gifts = sql.rows(QStringLiteral("UPDATE gifts SET delivered_at = ? WHERE target_id = ?"
                                                         " AND delivered_at IS NULL"
                                                         " RETURNING id, sender_id, sender_name"),
                                          {now, player_id});
        // The items of an open delivery have just been marked above, so the delivery is closed
        // with them. Left open, it would be reported to a newer game later with nothing in it.
        sql.exec(QStringLiteral("UPDATE deliveries SET confirmed_at = ? WHERE player_id = ? AND confirmed_at IS NULL"),
                 {now, player_id});
        return delivery_answer(std::nullopt, sales, gifts);
    }

    // There is at most one open delivery per player: a new one is inserted further down only when
    // none is open, and the player's lock keeps two syncs from doing so together.
    const auto open = sql.row(QStringLiteral("SELECT id FROM deliveries WHERE player_id = ? AND confirmed_at IS NULL"),
                              {player_id});
    qint64 id = open ? open->value(0).toLongLong() : 0;
    // An id of 0 stands for no open delivery, so a game sending 0 must not count as confirming it.
    // An old or unknown id matches nothing either and marks no item.
    if (id != 0 && id == *confirmed) {
        // Limited to the confirmed id: a sale made after that delivery was reported has no
        // delivery_id yet, and without this condition it would be marked paid without the game
        // ever hearing of it.
        sql.exec(QStringLiteral("UPDATE listings SET paid_out_at = ? WHERE seller_id = ? AND status = 'sold'"
                                " AND paid_out_at IS NULL AND delivery_id = ?"),
                 {now, player_id, id});
        sql.exec(QStringLiteral("UPDATE gifts SET delivered_at = ? WHERE target_id = ? AND delivered_at IS NULL"
                                " AND delivery_id = ?"),
                 {now, player_id, id});
        sql.exec(QStringLiteral("UPDATE deliveries SET confirmed_at = ? WHERE id = ?"), {now, id});
        // Clearing the id lets the same sync go on to make the next delivery, so the game need not
        // wait for another request.
        id = 0;
    }
    // Reached when the open delivery was not confirmed. It is reported again unchanged, and newer
    // sales and gifts wait, because adding them under an id the game may already have credited
    // would lose them on confirmation.
    if (id != 0) {
        const QList<Row> sales = sql.rows(QStringLiteral("SELECT total_price FROM listings WHERE seller_id = ?"
                                                         " AND status = 'sold' AND paid_out_at IS NULL"
                                                         " AND delivery_id = ?"),
                                          {player_id, id});
        const QList<Row> gifts = sql.rows(QStringLiteral("SELECT id, sender_id, sender_name FROM gifts"
                                                         " WHERE target_id = ? AND delivered_at IS NULL"
                                                         " AND delivery_id = ? ORDER BY id"),
                                          {player_id, id});
        return delivery_answer(id, sales, gifts);
    }

    // The two tests use the same conditions as the UPDATEs that assign items below; they must be
    // kept alike, or a delivery could be created with nothing in it.
    const bool due = sql.row(QStringLiteral("SELECT 1 FROM listings WHERE seller_id = ? AND status = 'sold'"
                                            " AND paid_out_at IS NULL AND delivery_id IS NULL LIMIT 1"),
                             {player_id})
                     || sql.row(QStringLiteral("SELECT 1 FROM gifts WHERE target_id = ? AND delivered_at IS NULL"
                                               " AND delivery_id IS NULL LIMIT 1"),
                                {player_id});
    // No row is inserted when nothing is due, so idle syncs do not fill the deliveries table. The
    // answer carries 0, which the game can send back without confirming anything.
    if (!due)
        return delivery_answer(0, {}, {});
    const auto made = sql.row(
        QStringLiteral("INSERT INTO deliveries (player_id, created_at) VALUES (?, ?) RETURNING id"), {player_id, now});
    id = made->value(0).toLongLong();
    // Sales have no limit because they are reported as a single sum, however many there are.
    // Setting delivery_id is what fixes the contents for later repeats; paid_out_at stays null
    // until the confirmation.
    const QList<Row> sales = sql.rows(QStringLiteral("UPDATE listings SET delivery_id = ? WHERE seller_id = ?"
                                                     " AND status = 'sold' AND paid_out_at IS NULL"
                                                     " AND delivery_id IS NULL RETURNING total_price"),
                                      {id, player_id});
    // The limit sits in a subquery because PostgreSQL's UPDATE accepts none of its own. The oldest
    // ids go first: 250 waiting gifts leave in three deliveries of 100, 100 and 50, each following
    // the confirmation of the one before.
    const QList<Row> gifts = sql.rows(QStringLiteral("UPDATE gifts SET delivery_id = ? WHERE id IN"
                                                     " (SELECT id FROM gifts WHERE target_id = ?"
                                                     " AND delivered_at IS NULL AND delivery_id IS NULL"
                                                     " ORDER BY id LIMIT ?)"
                                                     " RETURNING id, sender_id, sender_name"),
                                      {id, player_id, GIFTS_PER_DELIVERY});
    return delivery_answer(id, sales, gifts);
}

// Gives the answer deliver would give with nothing due, without touching the database: id 0 for a
// game that confirms, no id for one that does not. The value confirmed is not looked at, so this
// fits only when deliveries_due holds false for the player.
QJsonObject GameApi::nothing_to_deliver(std::optional<qint64> confirmed)
{
    return delivery_answer(confirmed ? std::optional<qint64>(0) : std::nullopt, {}, {});
}

// Builds an SQL condition that is true when deliver has something to report or an open delivery to
// settle. The player argument is pasted in as SQL text at three places, so it must be a column or
// expression from the code, not user input, and must not use the aliases d, l or g. The parts are
// joined by OR without outer parentheses, so a caller combining it with AND has to add them.
QString GameApi::deliveries_due(const char* player)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM deliveries d WHERE d.player_id = %1 AND d.confirmed_at IS NULL)"
                          " OR EXISTS (SELECT 1 FROM listings l WHERE l.seller_id = %1 AND l.status = 'sold'"
                          " AND l.paid_out_at IS NULL)"
                          " OR EXISTS (SELECT 1 FROM gifts g WHERE g.target_id = %1 AND g.delivered_at IS NULL)")
        .arg(QLatin1String(player));
}

void GameApi::chat_feed(const ApiRequest& request, const QJsonObject&, qint64, Respond respond)
{
    qint64 since_id = 0;
    if (request.query.hasQueryItem(QStringLiteral("since_id"))) {
        // A query value arrives as text, unlike the JSON fields elsewhere. 0 is allowed here, as
        // it means from the start, while a listing id begins at 1.
        const auto given = ApiJson::whole(request.query.queryItemValue(QStringLiteral("since_id")), 0, ApiJson::MAX_ID);
        if (!given) {
            respond(Reply::refuse(400, QStringLiteral("since_id must be a whole number")));
            return;
        }
        since_id = *given;
    }
    // The newest messages after since_id, handed out oldest first.
    const QList<Row> rows = reader().rows(QStringLiteral("SELECT id, player_id, shop_name, message, kind, created_at"
                                                         " FROM chat_messages WHERE id > ? ORDER BY id DESC LIMIT ?"),
                                          {since_id, CHAT_FEED_SIZE});
    QJsonArray messages;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const Row& row = *it;
        const bool system = row.value(4).toString() == QLatin1String("system");
        messages.append(QJsonObject{
            {"id", row.value(0).toLongLong()},
            {"player_id", row.value(1).toLongLong()},
            {"shop_name", row.value(2).toString()},
            {"message", row.value(3).toString()},
            {"kind", row.value(4).toString()},
            {"is_system", system},
            {"created_at", row.value(5).toLongLong()},
        });
    }
    respond(Reply::ok({{"messages", messages}}));
}

// The text is checked first, so a refused message does not reach the limiter. The limiter is keyed
// by player id, which makes the limit apply to the account whatever connection it uses.
void GameApi::chat_send(const ApiRequest&, const QJsonObject& body, qint64 player_id, Respond respond)
{
    const Names::Checked message = Names::check_chat_message(body.value(QLatin1String("message")).toString());
    if (!message.error.isEmpty()) {
        respond(Reply::refuse(400, message.error));
        return;
    }
    int retry_after = 0;
    // The steady clock is used because it does not jump when the system time is changed, which
    // would lengthen or cut short a player's wait. The stored created_at comes from now() instead.
    if (!chat_limiter_.allow(QString::number(player_id), std::chrono::duration<double>(
                                                             std::chrono::steady_clock::now().time_since_epoch())
                                                             .count(),
                             &retry_after)) {
        Reply reply = Reply::refuse(429, QStringLiteral("you are sending messages too fast"));
        reply.retry_after_s = retry_after;
        respond(std::move(reply));
        return;
    }
    const qint64 t = now();
    write(
        [player_id, text = message.value, t](Sql& sql) {
            // Selecting from players copies the shop name into the message as it is at that
            // moment, so a later rename leaves old messages as they were. It also tests that the
            // player exists: without one the SELECT is empty, nothing is inserted and no id comes
            // back.
            const auto row = sql.row(QStringLiteral("INSERT INTO chat_messages (player_id, shop_name, message, kind,"
                                                    " created_at) SELECT id, shop_name, ?, 'player', ? FROM players"
                                                    " WHERE id = ? RETURNING id"),
                                     {text, t, player_id});
            if (!row)
                return Reply::refuse(401, QStringLiteral("sign-in required"));
            return Reply::ok({{"id", row->value(0).toLongLong()}});
        },
        std::move(respond), {});
}
