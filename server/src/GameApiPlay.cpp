// Save sync, the exchange, the leaderboard with the rival, and shop visits with the daily gift.

#include "GameApi.h"

#include "ApiJson.h"
#include "Exchange.h"
#include "Log.h"
#include "Names.h"
#include "Ranking.h"
#include "Sql.h"
#include "Writer.h"

#include "core/Economy.h"
#include "core/GameConfig.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// Caps on what clean_summary keeps of a snapshot. Entries beyond a cap are dropped without
// refusing the sync.
constexpr int MAX_MASCOTS = 16;
constexpr int MAX_COSMETICS = 8;
constexpr int MAX_UPGRADES = 64;
constexpr qint64 MAX_LEVEL = 100'000;
// Used twice: clean_summary stores it when a snapshot gives no morale, and visit shows it when the
// stored summary has none.
constexpr double DEFAULT_MORALE = 85.0;
constexpr double DEFAULT_POPULARITY = 20.0;

// Whole days since 1970, so the gift day changes at midnight UTC. For example 1,700,000,000 /
// 86,400 gives day 19675, with 80,000 seconds of that day gone.
qint64 utc_day(qint64 unix_time) { return unix_time / 86'400; }

// A clock that only moves forward, for the age of the leaderboard cache: a change of the system
// time can neither freeze the cached ranking nor expire it early.
qint64 steady_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The figures a sync reports. Each, when present, is a finite number of at least 0, but for the
// rate: it is negative while the salaries are more than the takings.
struct SyncFigure {
    // The key in the body, also quoted in the refusal.
    const char* name;
    bool may_be_negative;
};
constexpr SyncFigure SYNC_FIGURES[] = {
    {"cash", false}, {"lifetime_earnings", false}, {"net_rate", true}, {"popularity", false}, {"branch_count", false},
};

// A key left out passes, and sync fills in a default later. An explicit null is not the same as a
// key left out: it is no number and fails.
bool is_figure(const QJsonValue& value, bool may_be_negative)
{
    if (value.isUndefined())
        return true;
    return value.isDouble() && std::isfinite(value.toDouble()) && (may_be_negative || value.toDouble() >= 0);
}

// One row of the public ranking (player_id, shop_name, net_rate, lifetime_earnings,
// branch_count, last_sync_at, title_id); the lifetime earnings are the ranked ones.
QJsonObject ranking_entry(const Row& row, qint64 now)
{
    // Values are read by position, so this list and RANKING_COLUMNS must change together. A shop
    // is online while its last sync is at most ONLINE_WINDOW_S seconds before now.
    return QJsonObject{
        {"player_id", row.value(0).toLongLong()},
        {"shop_name", row.value(1).toString()},
        {"net_rate", row.value(2).toDouble()},
        {"lifetime_earnings", row.value(3).toDouble()},
        {"branch_count", row.value(4).toInt()},
        {"is_online", now - row.value(5).toLongLong() <= GameApi::ONLINE_WINDOW_S},
        {"title_id", row.value(6).toString()},
    };
}

// The order matters: ranking_entry reads these columns by index. New ones belong at the end,
// unless the indexes there are moved too.
const char* const RANKING_COLUMNS = "id, shop_name, net_rate, ranked_lifetime, branch_count, last_sync_at, title_id";

// The ranking runs down the ranked lifetime earnings, ties by id up. The shop next to a caller is
// looked for among the shops tied with it first, then beyond them: each of these is one seek into
// the ranking index on SQLite and PostgreSQL alike, where one condition joining the two with OR
// walks the index from one end to the caller.
QString ranked_next(const char* condition, const char* order)
{
    // The condition and the order go into the SQL text as they are, so they must be constants of
    // the code. The values they compare with stay as ? and are bound by the caller. Players
    // without a sync have no place in the ranking and are left out.
    return QStringLiteral("SELECT %1 FROM players WHERE last_sync_at > 0 AND %2 ORDER BY %3 LIMIT 1")
        .arg(QLatin1String(RANKING_COLUMNS), QLatin1String(condition), QLatin1String(order));
}

} // namespace

// Rebuilds the snapshot from known keys instead of copying it, since visit shows the result to
// other players. Unusable parts are left out one by one. A snapshot that is no object reads as an
// empty one and gives empty lists and the default morale.
QJsonObject GameApi::clean_summary(const QJsonValue& snapshot) const
{
    const QJsonObject in = snapshot.toObject();

    QJsonArray mascots;
    for (const QJsonValue& id : in.value(QLatin1String("mascots")).toArray()) {
        // A repeated id is kept once: a, a, b becomes a, b. The search through the list stays
        // cheap because the list holds at most 16.
        if (Names::is_plain_id(id.toString()) && !mascots.contains(id) && mascots.size() < MAX_MASCOTS)
            mascots.append(id.toString());
    }
    QJsonObject cosmetics;
    const QJsonObject worn = in.value(QLatin1String("cosmetics")).toObject();
    // The cap counts what was kept, so a rejected entry takes no place. QJsonObject runs through
    // its keys in sorted order, so with too many valid entries the first by key are the ones that
    // stay.
    for (auto it = worn.begin(); it != worn.end() && cosmetics.size() < MAX_COSMETICS; ++it) {
        if (Names::is_plain_id(it.key()) && Names::is_plain_id(it.value().toString()))
            cosmetics.insert(it.key(), it.value().toString());
    }
    QJsonObject upgrades;
    const QJsonObject levels = in.value(QLatin1String("upgrades")).toObject();
    for (auto it = levels.begin(); it != levels.end() && upgrades.size() < MAX_UPGRADES; ++it) {
        // An upgrade whose level is not accepted within 0 to MAX_LEVEL is left out, not pulled
        // into the range as the morale is.
        if (const auto level = ApiJson::whole(it.value(), 0, MAX_LEVEL); level && Names::is_plain_id(it.key()))
            upgrades.insert(it.key(), *level);
    }
    // A morale of 130 is stored as 100 and one of -5 as 0.
    return QJsonObject{
        {"mascots", mascots},
        {"cosmetics", cosmetics},
        {"upgrades", upgrades},
        {"morale", std::clamp(ApiJson::real(in.value(QLatin1String("morale")), DEFAULT_MORALE), 0.0, 100.0)},
    };
}

namespace {

// One sync, checked and ready to store.
struct SyncItem {
    qint64 player_id = 0;
    QString shop_name; // empty: keep the one on record
    double cash = 0;
    // The lifetime earnings as the game claims them. They are stored beside the ranked figure,
    // which figures_of works out and which the public ranking sorts by.
    double lifetime = 0;
    // The rate before any limit, as Ranking::rank receives it.
    double claimed_rate = 0;
    // The same rate held within the ceiling on both sides. This one is stored as net_rate and
    // shown to other players.
    double net_rate = 0;
    QString title_id;
    QString active_branch;
    double popularity = 0;
    qint64 branch_count = 1;
    QString summary;
    QString save_text;
    // Empty when the body had no such key, which differs from 0, the value of a game that has not
    // credited a delivery yet.
    std::optional<qint64> confirmed;
    bool offline_enabled = false;
    // Copied from the server so that figures_of can work from the item alone.
    double rate_ceiling = 0;
    // One time for the whole sync: the time away, the stored last_sync_at, the save's updated_at
    // and the server_time of the answer all use it and so agree.
    qint64 t = 0;
    // What the ranking held back, logged once the sync is stored.
    std::shared_ptr<QString> held_back = std::make_shared<QString>();
};

// What a sync makes of the player's row as it was (last_sync_at, ranked_lifetime, ranked_rate).
struct SyncFigures {
    qint64 offline_seconds = 0;
    double offline_earnings = 0;
    Ranking::Figures ranked;
};

// Shared by sync_one and sync_all, so a sync gets the same figures alone or in a batch. It needs
// the row as it was before the update. Though the item is const, it writes the text behind
// held_back, and writes an empty one when nothing was held back, which replaces the text of an
// earlier run.
SyncFigures figures_of(const SyncItem& item, const std::optional<Row>& previous)
{
    SyncFigures figures;
    // A player without a row counts as one who has not synced yet: no time away and a ranking that
    // starts from 0.
    const qint64 last_sync_at = previous ? previous->value(0).toLongLong() : 0;
    const Ranking::Figures ranked_before{previous ? previous->value(1).toDouble() : 0,
                                         previous ? previous->value(2).toDouble() : 0};
    if (item.offline_enabled && last_sync_at > 0) {
        // The lower bound covers a clock that was set back, which would make the time away
        // negative. The upper bound limits what a long absence can earn.
        const qint64 elapsed = std::clamp<qint64>(item.t - last_sync_at, 0, Economy::OFFLINE_CAP_SECONDS);
        // The rate is the ranked one from the previous sync, so the rate claimed in this sync
        // cannot raise the pay for the time before it.
        figures.offline_earnings = Economy::offline_amount(ranked_before.rate, elapsed);
        // Time away is reported only when it earned something; otherwise the answer says 0 seconds
        // and 0 earnings.
        figures.offline_seconds = figures.offline_earnings > 0 ? elapsed : 0;
    }
    // The ranking receives the whole time since the last sync, without the cap that applies to
    // offline earnings. For a first sync it is 0.
    const Ranking::Ranked ranked = Ranking::rank(ranked_before, last_sync_at > 0 ? item.t - last_sync_at : 0,
                                                 {item.lifetime, item.claimed_rate}, item.rate_ceiling);
    figures.ranked = ranked.figures;
    *item.held_back = ranked.bounded ? QStringLiteral("sync: player %1 claims lifetime earnings of %2, ranked at %3")
                                           .arg(item.player_id)
                                           .arg(item.lifetime, 0, 'g', 6)
                                           .arg(ranked.figures.lifetime, 0, 'g', 6)
                                     : QString();
    return figures;
}

// Adds the sync's own figures to what the delivery step produced. The three keys are present in
// the answer even when the amounts are 0.
Reply sync_answer(QJsonObject delivered, const SyncFigures& figures, qint64 t)
{
    delivered.insert(QStringLiteral("offline_seconds"), figures.offline_seconds);
    delivered.insert(QStringLiteral("offline_earnings"), figures.offline_earnings);
    delivered.insert(QStringLiteral("server_time"), t);
    return Reply::ok(delivered);
}

// figures_of reads these columns as 0, 1 and 2. The query in sync_all lists them in the same order
// behind the id.
const QString PREVIOUS_SYNC = QStringLiteral("SELECT last_sync_at, ranked_lifetime, ranked_rate FROM players WHERE id = ?");

// Stores one sync by itself, with statements that do not need PostgreSQL's arrays. The old row is
// read first because the update overwrites the time and the ranked figures that figures_of starts
// from.
Reply sync_one(Sql& sql, const SyncItem& item)
{
    const SyncFigures figures = figures_of(item, sql.row(PREVIOUS_SYNC, {item.player_id}));
    // The shop name is bound twice, once for the test on an empty name and once as the new value,
    // so the list of values begins with it twice.
    sql.exec(QStringLiteral("UPDATE players SET shop_name = CASE WHEN ? = '' THEN shop_name ELSE ? END,"
                            " cash = ?, lifetime_earnings = ?, net_rate = ?, ranked_lifetime = ?, ranked_rate = ?,"
                            " title_id = ?, active_branch = ?, popularity = ?, branch_count = ?, summary = ?,"
                            " last_sync_at = ? WHERE id = ?"),
             {item.shop_name, item.shop_name, item.cash, item.lifetime, item.net_rate, figures.ranked.lifetime,
              figures.ranked.rate, item.title_id, item.active_branch, item.popularity, item.branch_count, item.summary,
              item.t, item.player_id});
    // One save is kept per player: the first sync inserts the row and later ones replace its
    // content.
    sql.exec(QStringLiteral("INSERT INTO saves (player_id, save_data, updated_at) VALUES (?, ?, ?)"
                            " ON CONFLICT (player_id) DO UPDATE SET save_data = excluded.save_data,"
                            " updated_at = excluded.updated_at"),
             {item.player_id, item.save_text, item.t});
    return sync_answer(GameApi::deliver(sql, item.player_id, item.confirmed, item.t), figures, item.t);
}

// The syncs of a batch, each player once, in two statements however many there are (the rows as
// they were, locked in id order, then every row and save written from arrays), and the deliveries
// of the few players who have one.
std::vector<Reply> sync_all(Sql& sql, const std::vector<const void*>& items)
{
    QList<qint64> ids;
    // The writer carries the items as untyped pointers. The cast holds because sync passes a
    // SyncItem along with SYNC_GROUP; any other type submitted with this group would be misread
    // here.
    for (const void* item : items)
        ids.append(static_cast<const SyncItem*>(item)->player_id);
    QHash<qint64, Row> previous;
    // The row locks last until the transaction ends, so nobody else changes these rows between
    // this read and the store below. NO KEY UPDATE still lets other transactions insert rows that
    // merely refer to these players.
    for (Row& row : sql.rows(QStringLiteral("SELECT id, last_sync_at, ranked_lifetime, ranked_rate FROM players"
                                            " WHERE id = ANY(?) ORDER BY id FOR NO KEY UPDATE"),
                             {QVariant::fromValue(ids)})) {
        // Taking the id off the front moves the other columns to 0, 1 and 2, where figures_of
        // expects them.
        const qint64 id = row.takeFirst().toLongLong();
        previous.insert(id, std::move(row));
    }
    // The hash holds one entry per id, so this also catches a player who is in the batch twice:
    // ids 5, 5, 8 give two entries against three ids. It throws before anything is written.
    if (previous.size() != ids.size())
        throw DbError(QStringLiteral("sync: a player of the batch has no row"), false, false);

    std::vector<SyncFigures> figures;
    // The lists run in parallel: position i in each belongs to items[i]. Every list needs exactly
    // one value per item, because unnest fills up a shorter array with NULL.
    QStringList shop_names, title_ids, branches, summaries, saves;
    QList<double> cash, lifetime, net_rate, ranked_lifetime, ranked_rate, popularity;
    QList<qint64> branch_count, synced_at;
    for (const void* pointer : items) {
        const SyncItem& item = *static_cast<const SyncItem*>(pointer);
        figures.push_back(figures_of(item, previous.value(item.player_id)));
        shop_names << item.shop_name;
        cash << item.cash;
        lifetime << item.lifetime;
        net_rate << item.net_rate;
        ranked_lifetime << figures.back().ranked.lifetime;
        ranked_rate << figures.back().ranked.rate;
        title_ids << item.title_id;
        branches << item.active_branch;
        popularity << item.popularity;
        branch_count << item.branch_count;
        summaries << item.summary;
        synced_at << item.t;
        saves << item.save_text;
    }
    // One statement writes every row and save and names the players with something to deliver.
    static const QString store = QStringLiteral(
        "WITH u AS (SELECT * FROM unnest(?::bigint[], ?::text[], ?::float8[], ?::float8[], ?::float8[], ?::float8[],"
        " ?::float8[], ?::text[], ?::text[], ?::float8[], ?::bigint[], ?::text[], ?::bigint[], ?::text[])"
        " AS u(id, shop_name, cash, lifetime, net_rate, ranked_lifetime, ranked_rate, title_id, active_branch,"
        " popularity, branch_count, summary, synced_at, save_data)),"
        " updated AS (UPDATE players p SET shop_name = CASE WHEN u.shop_name = '' THEN p.shop_name"
        " ELSE u.shop_name END, cash = u.cash, lifetime_earnings = u.lifetime, net_rate = u.net_rate,"
        " ranked_lifetime = u.ranked_lifetime, ranked_rate = u.ranked_rate, title_id = u.title_id,"
        " active_branch = u.active_branch, popularity = u.popularity, branch_count = u.branch_count,"
        " summary = u.summary, last_sync_at = u.synced_at FROM u WHERE p.id = u.id),"
        " stored AS (INSERT INTO saves (player_id, save_data, updated_at) SELECT id, save_data, synced_at FROM u"
        " ON CONFLICT (player_id) DO UPDATE SET save_data = excluded.save_data, updated_at = excluded.updated_at)"
        " SELECT u.id FROM u WHERE %1").arg(GameApi::deliveries_due("u.id"));
    QSet<qint64> due;
    // The arrays are bound in the order of the column names given to u. PostgreSQL carries out the
    // update and the insert in full although the final SELECT does not read from them; the rows
    // that come back are only the ids with a delivery due.
    for (const Row& row : sql.rows(store, {QVariant::fromValue(ids), shop_names, QVariant::fromValue(cash),
                                           QVariant::fromValue(lifetime), QVariant::fromValue(net_rate),
                                           QVariant::fromValue(ranked_lifetime), QVariant::fromValue(ranked_rate),
                                           title_ids, branches, QVariant::fromValue(popularity),
                                           QVariant::fromValue(branch_count), summaries, QVariant::fromValue(synced_at),
                                           saves}))
        due.insert(row.value(0).toLongLong());

    std::vector<Reply> replies;
    // Replies are built in the order of the items, so replies[i] answers items[i].
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SyncItem& item = *static_cast<const SyncItem*>(items[i]);
        // Only a player found due costs further statements. In a batch of 50 with 2 due, deliver
        // runs twice and the other 48 are answered without the database.
        replies.push_back(sync_answer(due.contains(item.player_id)
                                          ? GameApi::deliver(sql, item.player_id, item.confirmed, item.t)
                                          : GameApi::nothing_to_deliver(item.confirmed),
                                      figures[i], item.t));
    }
    return replies;
}

// Syncs name this one object by its address as the group they belong to. It lives as long as the
// program, so queued jobs can keep pointing to it.
const Writer::Group SYNC_GROUP{sync_all, true};

} // namespace

// Everything in the body is checked before the job is handed to the writer, so a refused sync
// changes nothing. Each way out responds once.
void GameApi::sync(const ApiRequest&, const QJsonObject& body, qint64 player_id, Respond respond)
{
    const QJsonValue save = body.value(QLatin1String("save_data"));
    // An empty object is accepted; a key left out, null, an array or a string is refused.
    if (!save.isObject()) {
        respond(Reply::refuse(400, QStringLiteral("save_data must be an object")));
        return;
    }
    for (const SyncFigure& figure : SYNC_FIGURES) {
        if (!is_figure(body.value(QLatin1String(figure.name)), figure.may_be_negative)) {
            // The ending depends on the figure: "cash must be a finite number of at least 0", but
            // "net_rate must be a finite number".
            respond(Reply::refuse(400, QStringLiteral("%1 must be a finite number%2")
                                           .arg(QLatin1String(figure.name),
                                                figure.may_be_negative ? QString() : QStringLiteral(" of at least 0"))));
            return;
        }
    }
    // Shared because the store job and the answer callback both use the item after this method has
    // returned.
    auto item = std::make_shared<SyncItem>();
    item->player_id = player_id;
    item->save_text = QString::fromUtf8(ApiJson::compact(save.toObject()));
    // A sync without a usable shop name keeps the one on record.
    item->shop_name = Names::clean_shop_name(body.value(QLatin1String("shop_name")).toString(), QStringLiteral(""));
    // A figure the body leaves out is stored as its default and replaces the one on record: 0 for
    // cash, lifetime earnings and rate, 20 for popularity, 1 for branches. The shop name is the
    // exception.
    item->cash = ApiJson::real(body.value(QLatin1String("cash")), 0.0);
    item->lifetime = ApiJson::real(body.value(QLatin1String("lifetime_earnings")), 0.0);
    item->claimed_rate = ApiJson::real(body.value(QLatin1String("net_rate")), 0.0);
    item->rate_ceiling = rate_ceiling_;
    // With a ceiling of 500, a claim of 800 is stored as 500 and one of -800 as -500, while
    // claimed_rate keeps the original. The ceiling must not be negative, or the bounds would be
    // the wrong way round.
    item->net_rate = std::clamp(item->claimed_rate, -rate_ceiling_, rate_ceiling_);
    const QString title = body.value(QLatin1String("title_id")).toString();
    item->title_id = Names::is_plain_id(title) ? title : QStringLiteral("seyyar");
    // The branch ids are the catalogue's: a visitor's game draws the backdrop of this id.
    const QString branch = body.value(QLatin1String("active_branch")).toString();
    // An unknown id becomes the first branch, so the catalogue must have at least one; the clamp
    // of the branch count below needs that too.
    item->active_branch = config_.branch_index(branch) >= 0 ? branch : config_.BRANCHES().first().id;
    item->popularity = ApiJson::real(body.value(QLatin1String("popularity")), DEFAULT_POPULARITY);
    // The wide range lets a number that is too large reach the clamp instead of falling back to 1.
    // With 5 branches in the catalogue, 9 becomes 5, 0 becomes 1, and a count left out becomes 1.
    item->branch_count = std::clamp<qint64>(
        ApiJson::whole(body.value(QLatin1String("branch_count")), -ApiJson::MAX_ID, ApiJson::MAX_ID).value_or(1), 1,
        config_.BRANCHES().size());
    item->summary = QString::fromUtf8(ApiJson::compact(clean_summary(body.value(QLatin1String("summary_snapshot")))));
    // The game confirms each delivery it credited and always sends the key, 0 before its first
    // one; an older game never sends it (see deliver).
    if (const QJsonValue given = body.value(QLatin1String("confirmed_delivery_id")); !given.isUndefined()) {
        // A key that is there must hold a usable number. Treating a bad value as absent would make
        // the game look like an older one that does not confirm.
        item->confirmed = ApiJson::whole(given, 0, ApiJson::MAX_ID);
        if (!item->confirmed) {
            respond(Reply::refuse(400, QStringLiteral("confirmed_delivery_id must be a whole number of at least 0")));
            return;
        }
    }
    item->offline_enabled = settings_.server_offline_earnings;
    // Taken before the job is queued, so waiting for the writer does not lengthen the time away.
    item->t = now();

    // The writer gets both ways to store the sync: this function for one alone, and the group with
    // the item for a batch.
    writer_.submit([item](Sql& sql) { return sync_one(sql, *item); },
                   [item, respond = std::move(respond)](Reply reply) {
                       // Logged after the store has succeeded, so a refused sync leaves no line
                       // about a ranking that was not written.
                       if (!reply.refused() && !item->held_back->isEmpty())
                           Log::line(*item->held_back);
                       respond(std::move(reply));
                   },
                   Writer::Options{{player_id}, &SYNC_GROUP, item});
}

// The exchange prepares the answer text itself, so this touches no database.
void GameApi::borsa(const ApiRequest&, const QJsonObject&, qint64, Respond respond)
{
    Reply reply;
    reply.body = exchange_.response();
    respond(std::move(reply));
}

// Changes the player's stock and nothing else: the price and the total are reported in the answer,
// and no cash is booked here.
void GameApi::trade(const ApiRequest&, const QJsonObject& body, qint64 player_id, Respond respond)
{
    const QString commodity_id = body.value(QLatin1String("commodity_id")).toString();
    // Looked up before the write is queued, so the answer carries the price at the time of the
    // request even if the exchange moves on meanwhile. The lookup also serves as the check of the
    // commodity id.
    const std::optional<double> price = exchange_.price(commodity_id);
    if (!price) {
        respond(Reply::refuse(400, QStringLiteral("unknown commodity")));
        return;
    }
    const QString side = body.value(QLatin1String("side")).toString();
    if (side != QLatin1String("buy") && side != QLatin1String("sell")) {
        respond(Reply::refuse(400, QStringLiteral("side must be buy or sell")));
        return;
    }
    // The lower bound matters to the SQL below: selling -5 would add 5 to the stock.
    const auto qty = ApiJson::whole(body.value(QLatin1String("qty")), 1, MAX_QTY);
    if (!qty) {
        respond(Reply::refuse(400, QStringLiteral("quantity must be a whole number from 1 to %1").arg(MAX_QTY)));
        return;
    }
    const bool buying = side == QLatin1String("buy");
    write(
        [player_id, commodity_id, side, buying, qty = *qty, price = *price](Sql& sql) {
            // Each statement changes the stock in one step, so of two sells racing for the last
            // units (in this process or another) only one finds them there.
            const auto stock =
                buying ? sql.row(QStringLiteral("INSERT INTO exchange_stock (player_id, commodity_id, qty) VALUES (?, ?, ?)"
                                                " ON CONFLICT (player_id, commodity_id)"
                                                " DO UPDATE SET qty = exchange_stock.qty + excluded.qty RETURNING qty"),
                                 {player_id, commodity_id, qty})
                       : sql.row(QStringLiteral("UPDATE exchange_stock SET qty = qty - ? WHERE player_id = ?"
                                                " AND commodity_id = ? AND qty >= ? RETURNING qty"),
                                 {qty, player_id, commodity_id, qty});
            // Only a sell ends up here, since a buy inserts or updates a row and gets it back.
            // With 3 held and 5 to sell, the condition qty >= 5 matches no row and the stock stays
            // at 3.
            if (!stock) {
                // Read so that the refusal can tell the game what it really holds; no row means 0.
                const auto held = sql.row(
                    QStringLiteral("SELECT qty FROM exchange_stock WHERE player_id = ? AND commodity_id = ?"),
                    {player_id, commodity_id});
                Reply refusal = Reply::refuse(400, QStringLiteral("you do not have that many to sell"));
                refusal.json.insert(QStringLiteral("stock"), held ? held->value(0).toLongLong() : 0);
                return refusal;
            }
            // The stock is the amount after the trade: 10 held and 4 sold gives 6.
            return Reply::ok({
                {"commodity_id", commodity_id},
                {"side", side},
                {"qty", qty},
                {"unit_price", price},
                {"total", ApiJson::kurus(price * double(qty))},
                {"stock", stock->value(0).toLongLong()},
            });
        },
        std::move(respond), {player_id});
}

// The lock is held during the rebuild, so callers who arrive meanwhile wait and then share the new
// text instead of each querying the database.
QByteArray GameApi::leaderboard_body()
{
    // The public ranking is shared by every caller and rebuilt at most once a second.
    const std::lock_guard lock(leaderboard_mutex_);
    const qint64 t_ms = steady_ms();
    // The test for an empty text makes the first call build. With a cache time of 1000 ms and a
    // build at 5000, a call at 5999 gets the old text and one at 6000 rebuilds.
    if (leaderboard_cached_.isEmpty() || t_ms - leaderboard_built_ms_ >= settings_.leaderboard_cache_ms) {
        const qint64 t = now();
        QJsonArray entries;
        // This order and the one behind ranked_next must stay the same, or the rival would not be
        // the neighbour seen in the list.
        for (const Row& row : reader().rows(QStringLiteral("SELECT %1 FROM players WHERE last_sync_at > 0"
                                                           " ORDER BY ranked_lifetime DESC, id ASC LIMIT ?")
                                                .arg(QLatin1String(RANKING_COLUMNS)),
                                            {LEADERBOARD_SIZE}))
            entries.append(ranking_entry(row, t));
        // Callers differ only in the rival, the answer's last member (members go by name): the
        // rest is written once for all of them.
        leaderboard_head_ = "{\"entries\":" + QJsonDocument(entries).toJson(QJsonDocument::Compact)
                            + ",\"ok\":true,\"rival\":";
        // The head stops right after the rival key. Here an empty rival and the closing brace
        // complete it, for callers who have none.
        leaderboard_cached_ = leaderboard_head_ + "{}}";
        leaderboard_built_ms_ = t_ms;
    }
    return leaderboard_cached_;
}

// Starts from the shared answer and replaces it only when a rival is found. A token that is not
// accepted, or a player without a row, still gets the ranking.
void GameApi::leaderboard(const ApiRequest& request, const QJsonObject&, qint64, Respond respond)
{
    Reply reply;
    reply.body = leaderboard_body();
    // The rival is the shop ranked just above the caller, or just below for the leader; only a
    // caller who says who they are can have one.
    const std::optional<qint64> player_id = request.bearer.isEmpty() ? std::nullopt : authorize(request.bearer);
    if (player_id) {
        Sql& sql = reader();
        const auto me =
            sql.row(QStringLiteral("SELECT ranked_lifetime FROM players WHERE id = ?"), {*player_id});
        if (me) {
            // Among equal earnings the lower id stands higher, so the nearest shop above is the
            // one with the largest id below the caller's.
            static const QString tied_above = ranked_next("ranked_lifetime = ? AND id < ?", "id DESC");
            // The nearest shop above is the one with the least earnings that still exceed the
            // caller's and, if several share them, the largest id, which stands last among them.
            static const QString above = ranked_next("ranked_lifetime > ?", "ranked_lifetime ASC, id DESC");
            static const QString tied_below = ranked_next("ranked_lifetime = ? AND id > ?", "id ASC");
            static const QString below = ranked_next("ranked_lifetime < ?", "ranked_lifetime DESC, id ASC");
            const double mine = me->value(0).toDouble();
            // The order of the four lookups decides the result. Take shops 1 with 900, 4 and 7
            // with 500, and 9 with 300. Shop 7 finds 4 among its ties, shop 4 finds 1 above, and
            // the leader 1 finds 4 below.
            auto rival = sql.row(tied_above, {mine, *player_id});
            if (!rival)
                rival = sql.row(above, {mine});
            if (!rival)
                rival = sql.row(tied_below, {mine, *player_id});
            if (!rival)
                rival = sql.row(below, {mine});
            if (rival) {
                QByteArray head;
                {
                    // The head is copied under the lock because another thread may be rebuilding
                    // it. The lock is not held during the rival queries, so they do not hold up
                    // other callers.
                    const std::lock_guard lock(leaderboard_mutex_);
                    head = leaderboard_head_;
                }
                // Completes the head with the rival and the closing brace. The rival is read
                // afresh, so its figures can be newer than those in the cached list.
                reply.body = head + ApiJson::compact(ranking_entry(*rival, now())) + '}';
            }
        }
    }
    respond(std::move(reply));
}

// Only reads. Visiting one's own shop is allowed, but can_gift_today is then false.
void GameApi::visit(const ApiRequest& request, const QJsonObject&, qint64 player_id, Respond respond)
{
    const auto target = ApiJson::whole(request.query.queryItemValue(QStringLiteral("player_id")), 1,
                                       ApiJson::MAX_ID);
    if (!target) {
        respond(Reply::refuse(400, QStringLiteral("player_id must be a positive whole number")));
        return;
    }
    Sql& sql = reader();
    // The answer below reads these columns by position. The lifetime earnings a visitor sees are
    // the ranked ones, as on the leaderboard.
    const auto shop = sql.row(QStringLiteral("SELECT shop_name, net_rate, popularity, active_branch, summary,"
                                             " ranked_lifetime, branch_count, title_id, last_sync_at"
                                             " FROM players WHERE id = ?"),
                              {*target});
    if (!shop) {
        respond(Reply::refuse(404, QStringLiteral("player not found")));
        return;
    }
    const qint64 t = now();
    // Uses the same UTC day that visit_gift stores. It only tells the game what to offer; the
    // insert in visit_gift decides.
    const bool gifted =
        sql.row(QStringLiteral("SELECT id FROM gifts WHERE sender_id = ? AND target_id = ? AND day = ?"),
                {player_id, *target, utc_day(t)})
            .has_value();
    // This is the text clean_summary produced at the last sync. Parts that are not in it show as
    // empty lists and the default morale.
    const QJsonObject summary = ApiJson::object_of(shop->value(4));
    respond(Reply::ok({{"shop",
                        QJsonObject{
                            {"player_id", *target},
                            {"shop_name", shop->value(0).toString()},
                            {"net_rate", shop->value(1).toDouble()},
                            {"popularity", shop->value(2).toDouble()},
                            {"active_branch", shop->value(3).toString()},
                            {"mascots", summary.value(QLatin1String("mascots")).toArray()},
                            {"cosmetics", summary.value(QLatin1String("cosmetics")).toObject()},
                            {"upgrades_summary", summary.value(QLatin1String("upgrades")).toObject()},
                            {"morale", summary.value(QLatin1String("morale")).toDouble(DEFAULT_MORALE)},
                            {"lifetime_earnings", shop->value(5).toDouble()},
                            {"branch_count", shop->value(6).toInt()},
                            {"title_id", shop->value(7).toString()},
                            {"is_online", t - shop->value(8).toLongLong() <= ONLINE_WINDOW_S},
                            {"can_gift_today", *target != player_id && !gifted},
                        }}}));
}

// The simple checks answer at once; those that need the database run inside the write.
void GameApi::visit_gift(const ApiRequest&, const QJsonObject& body, qint64 player_id, Respond respond)
{
    const auto target =
        ApiJson::whole(body.value(QLatin1String("target_player_id")), 1, ApiJson::MAX_ID);
    if (!target) {
        respond(Reply::refuse(400, QStringLiteral("target_player_id must be a positive whole number")));
        return;
    }
    if (*target == player_id) {
        respond(Reply::refuse(400, QStringLiteral("you cannot send a gift to your own shop")));
        return;
    }
    // Fixed before the write is queued, so a gift sent just before midnight UTC counts for that
    // day even if it is stored after it.
    const qint64 t = now();
    write(
        [player_id, target = *target, t](Sql& sql) {
            if (!sql.row(QStringLiteral("SELECT id FROM players WHERE id = ?"), {target}))
                return Reply::refuse(404, QStringLiteral("player not found"));
            // The name is copied into the gift, which therefore keeps the sender's shop name as it
            // was when the gift was sent.
            const auto sender = sql.row(QStringLiteral("SELECT shop_name FROM players WHERE id = ?"), {player_id});
            // The unique (sender, target, day) row lets one gift a day through, whichever process
            // or request comes first.
            const auto gift = sql.row(QStringLiteral("INSERT INTO gifts (sender_id, sender_name, target_id, day, created_at)"
                                                     " VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING RETURNING id"),
                                      {player_id, sender ? sender->value(0).toString() : QStringLiteral(""), target,
                                       utc_day(t), t});
            // On a conflict the insert does nothing and returns no row, which is how a second gift
            // on the same day is noticed.
            if (!gift)
                return Reply::refuse(409, QStringLiteral("you already sent this shop a gift today"));
            return Reply::ok({{"gift_id", gift->value(0).toLongLong()}, {"target_player_id", target}});
        },
        std::move(respond), {*target});
}
