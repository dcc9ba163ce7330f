// The online game services of OnlineManager: save sync, exchange, leaderboard, visits, player
// market and chat. Money, apples and stock change only after the server has confirmed an action,
// and every value the server sends is checked before it touches the game.

#include "core/OnlineManager.h"

#include "core/Economy.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/SoundManager.h"
#include "core/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Operations check what they can locally, send a request through request(), and finish in a
// completion that receives `ok` and the answer. Fetches pass their main rows through the helpers
// below, replace a cache whole and emit the matching signal. Trades and market actions change the
// GameState in the completion, save it and fetch the affected list again. Cached quotes feed
// price_of and is_tradable, which trade_borsa consults before it sends anything. sync_save uploads
// the save and also brings in offline earnings, market payouts and gifts, with
// `credited_delivery_id` linking one sync to the next.
constexpr double FALLBACK_PRICE = 40.0;
// Offline earnings are offered only when both minimums are met. The comparison is inclusive for
// the time and strict for the money: 120 seconds qualify, earnings of exactly 5.0 do not.
constexpr qint64 SYNC_MIN_OFFLINE_SECONDS = 120;
constexpr double SYNC_MIN_OFFLINE_EARNINGS = 5.0;

// What a server answer may set. A figure outside its range is clamped into it, except an exchange
// price: one outside its range is no price at all (0), so the hall shows none and the commodity
// cannot be traded. The money ranges are those the reference server can reach: a market listing
// holds at most 10^6 units at 10^9 each, a seller at most 10 listings.
struct AnswerRange {
    double min;
    double max;
};
//                                                min      max
constexpr AnswerRange QUOTE_PRICE              {0,       1e9};  // above 0, else refused
constexpr AnswerRange QUOTE_HISTORY_POINT      {0,       1e9};
constexpr AnswerRange QUOTE_CHANGE_PCT         {-100,    1000};
constexpr AnswerRange TRADE_UNIT_TOTAL         {0,       1e9};  // per unit traded
constexpr AnswerRange OFFLINE_SECONDS          {0,       double(Economy::OFFLINE_CAP_SECONDS)};
constexpr AnswerRange OFFLINE_EARNINGS         {0,       1e16};
constexpr AnswerRange MARKET_PAYOUT            {0,       1e16};
constexpr AnswerRange PENDING_GIFTS            {0,       100};
constexpr AnswerRange LEADER_EARNINGS          {0,       1e18};
constexpr AnswerRange LEADER_NET_RATE          {-1e15,   1e15};
constexpr AnswerRange LEADER_BRANCHES          {1,       100};
constexpr AnswerRange LISTING_QTY              {1,       1e6};
constexpr AnswerRange LISTING_UNIT_PRICE       {0,       1e9};
constexpr AnswerRange LISTING_TOTAL_PRICE      {0,       1e15};
constexpr AnswerRange SHOP_POPULARITY          {0,       1000};
constexpr AnswerRange SHOP_NET_RATE            {-1e15,   1e15};
constexpr qsizetype QUOTE_HISTORY_POINTS = 32; // the latest ones

// Both ends are inclusive, and std::clamp needs min <= max, which the ranges above keep. A NaN
// would come out unchanged, so it has to be ruled out before the call.
double clamped(double value, AnswerRange range) { return std::clamp(value, range.min, range.max); }

// A number under `key` is clamped into its range; anything else is left for the reader to refuse.
void clamp_figure(QJsonObject& record, const char* key, AnswerRange range)
{
    const QJsonValue value = record.value(QLatin1String(key));
    if (!value.isDouble())
        return;
    const double number = value.toDouble();
    // A number that is not finite has no nearest bound to take, so it becomes the minimum. NaN
    // compares unequal to everything, so the test below replaces it as well. A value already in
    // range is not written back.
    const double bounded = std::isfinite(number) ? clamped(number, range) : range.min;
    if (bounded != number)
        record.insert(QLatin1String(key), bounded);
}

// A price or a total from the server counts only when it is a finite amount of at least 0.
double amount_or(const QJsonValue& value, double fallback)
{
    // Zero is accepted as an amount: with a fallback of 40, -3 or a string gives 40, but 0 stays
    // 0. That is how a price zeroed by bounded_quote remains 0 in price_of.
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    return std::isfinite(number) && number >= 0 ? number : fallback;
}

QJsonArray array_or_empty(const QJsonValue& value) { return value.isArray() ? value.toArray() : QJsonArray(); }

// Prepares one exchange row for the cache. A numeric price that is not sound, such as 2e9, is
// stored as 0, which is_tradable then refuses. A price of another type is left alone, and price_of
// answers FALLBACK_PRICE for it. A row that is not an object passes through unchanged.
QJsonValue bounded_quote(const QJsonValue& row)
{
    if (!row.isObject())
        return row;
    QJsonObject quote = row.toObject();
    if (const QJsonValue price = quote.value(QLatin1String("price")); price.isDouble() && !OnlineManager::is_sound_price(price.toDouble()))
        quote.insert(QLatin1String("price"), 0.0);
    clamp_figure(quote, "change_pct", QUOTE_CHANGE_PCT);
    if (const QJsonValue history = quote.value(QLatin1String("history")); history.isArray()) {
        const QJsonArray given = history.toArray();
        QJsonArray points;
        // The size is signed, so a short history gives a negative start that is raised to 0. With
        // 40 points the loop starts at index 8 and looks at the last 32; with 10 it starts at 0.
        for (qsizetype i = std::max<qsizetype>(0, given.size() - QUOTE_HISTORY_POINTS); i < given.size(); ++i) {
            // Unusable points are dropped, not replaced, so a long history can end up with fewer
            // than 32 points. Older points are not brought in to fill the gap.
            if (given.at(i).isDouble() && std::isfinite(given.at(i).toDouble()))
                points.append(clamped(given.at(i).toDouble(), QUOTE_HISTORY_POINT));
        }
        if (points != given)
            quote.insert(QLatin1String("history"), points);
    }
    return quote;
}

// Limits the figures of one leaderboard row. Only numbers are touched: a missing key stays
// missing, while a branch count of 0 becomes 1. Cash shares the range of the lifetime earnings.
QJsonValue bounded_leader(const QJsonValue& row)
{
    if (!row.isObject())
        return row;
    QJsonObject entry = row.toObject();
    clamp_figure(entry, "lifetime_earnings", LEADER_EARNINGS);
    clamp_figure(entry, "cash", LEADER_EARNINGS);
    clamp_figure(entry, "net_rate", LEADER_NET_RATE);
    clamp_figure(entry, "branch_count", LEADER_BRANCHES);
    return entry;
}

// A listing may name three keys differently ("listing_id", "player_id", "shop_name"); the cache adds
// the usual names, so screens read one set of keys.
QJsonValue normalised_listing(const QJsonValue& row)
{
    if (!row.isObject())
        return row;
    QJsonObject listing = row.toObject();
    // The usual key wins when both are there, even if its value is null, because only its presence
    // is tested. The alternative key stays in the record beside the copy.
    const auto alias = [&listing](const char* key, const char* alternative) {
        if (!listing.contains(QLatin1String(key)) && listing.contains(QLatin1String(alternative)))
            listing.insert(QLatin1String(key), listing.value(QLatin1String(alternative)));
    };
    alias("id", "listing_id");
    alias("seller_id", "player_id");
    alias("seller_name", "shop_name");
    clamp_figure(listing, "qty", LISTING_QTY);
    clamp_figure(listing, "unit_price", LISTING_UNIT_PRICE);
    clamp_figure(listing, "total_price", LISTING_TOTAL_PRICE);
    // Read after the clamping above, so the computed total comes from the bounded figures: 20
    // units at 3.5 give 70. The largest product, 10^6 units at 10^9, is 10^15, exactly the maximum
    // of LISTING_TOTAL_PRICE, so it needs no clamp of its own.
    const QJsonValue unit_price = listing.value(QLatin1String("unit_price"));
    const QJsonValue qty = listing.value(QLatin1String("qty"));
    if (!listing.contains(QLatin1String("total_price")) && unit_price.isDouble() && qty.isDouble())
        listing.insert(QLatin1String("total_price"), unit_price.toDouble() * qty.toDouble());
    return listing;
}

// Gives chat rows one set of keys for the screens. Running it twice on a row changes nothing more,
// which fetch_chat relies on when it passes cached rows through again together with new ones.
QJsonValue normalised_chat_message(const QJsonValue& row)
{
    if (!row.isObject())
        return row;
    QJsonObject message = row.toObject();
    if (!message.contains(QLatin1String("shop_name")) && message.contains(QLatin1String("sender_name")))
        message.insert(QLatin1String("shop_name"), message.value(QLatin1String("sender_name")));
    if (message.value(QLatin1String("kind")).toString() == QLatin1String("system"))
        message.insert(QLatin1String("is_system"), true);
    return message;
}

} // namespace

// ---- Helpers -------------------------------------------------------------------------------------------

QString OnlineManager::text(const QString& key, const QVariantMap& args) const
{
    return deps_.i18n ? deps_.i18n->t(key, args) : key;
}

QString OnlineManager::money_text(double amount) const
{
    return deps_.i18n ? deps_.i18n->format_money(amount) : TextFormat::format_money(amount, false);
}

void OnlineManager::play(const char* sfx_name) const
{
    if (deps_.sound)
        deps_.sound->play(QLatin1String(sfx_name));
}

// The message goes out through a signal of the GameState, not of this class, so without a game it
// is dropped.
void OnlineManager::toast(const QString& msg, bool is_error) const
{
    if (deps_.game)
        emit deps_.game->toast_requested(msg, is_error);
}

// One message and sound for whatever a check turns down before a request is sent, be it money,
// stock, quantity or price. No `action_feedback` follows, so a caller waiting for that signal gets
// none in this case.
void OnlineManager::refuse_locally()
{
    toast(text(QStringLiteral("upgrades_insufficient")), true);
    play("error");
}

// Shows the server's own wording. When the answer has no "error" string, nothing is shown, and the
// error sound its callers play is the only sign of the failure.
void OnlineManager::toast_server_error(const QJsonObject& response) const
{
    const QString error = response.value(QLatin1String("error")).toString();
    if (!error.isEmpty())
        toast(error, true);
}

// A negative stored count reads as 0, so change_stock also starts from 0 and not from the negative
// number.
int OnlineManager::stock_of(const QString& commodity_id) const
{
    return deps_.game ? std::max(0, deps_.game->borsa_inventory.value(commodity_id, 0)) : 0;
}

// Needs a game: it is dereferenced without a test, so callers check it first. The change applies
// to the stock at the time of the call, which for a completion is when the answer arrives, not
// when the request was sent.
void OnlineManager::change_stock(const QString& commodity_id, qint64 delta)
{
    deps_.game->borsa_inventory.insert(commodity_id, GameState::add_count(stock_of(commodity_id), delta));
}

// How much can still be added before cash or lifetime earnings would exceed the largest double.
// The larger of the two decides, because credit adds the same amount to both.
double OnlineManager::money_headroom() const
{
    const GameState& game = *deps_.game;
    return std::max(0.0, std::numeric_limits<double>::max() - std::max(game.cash, game.lifetime_earnings));
}

void OnlineManager::credit(double amount)
{
    GameState& game = *deps_.game;
    // Written as a negated comparison so that NaN is turned away too; `amount <= 0` would let it
    // through and spoil both balances.
    if (!(amount > 0))
        return;
    const double added = std::min(amount, money_headroom());
    game.cash += added;
    game.lifetime_earnings += added;
}

// Ends an action that changed money or stock: listeners are told first, then the save is written.
// It needs a game, like change_stock and credit.
void OnlineManager::changed_and_saved()
{
    emit deps_.game->state_changed();
    deps_.game->save_local();
}

// The first row with this id decides. If its price is missing or not a number, the result is
// FALLBACK_PRICE; the catalogue is asked only when there is no row at all. A quote of 0 is
// returned as 0, so is_tradable has to be asked before the price is used for a trade.
double OnlineManager::price_of(const QString& commodity_id) const
{
    for (const QJsonValue& row : cached_borsa) {
        const QJsonObject quote = row.toObject();
        if (quote.value(QLatin1String("id")).toString() == commodity_id)
            return amount_or(quote.value(QLatin1String("price")), FALLBACK_PRICE);
    }
    const CommodityDef* commodity = deps_.config ? deps_.config->get_commodity_def(commodity_id) : nullptr;
    return commodity && commodity->base_price > 0 ? commodity->base_price : FALLBACK_PRICE;
}

// Zero is excluded and 10^9 included. NaN fails both comparisons, so it is not sound either.
bool OnlineManager::is_sound_price(double price) { return price > QUOTE_PRICE.min && price <= QUOTE_PRICE.max; }

bool OnlineManager::is_tradable(const QString& commodity_id) const
{
    for (const QJsonValue& row : cached_borsa) {
        const QJsonObject quote = row.toObject();
        if (quote.value(QLatin1String("id")).toString() == commodity_id) {
            const QJsonValue price = quote.value(QLatin1String("price"));
            // Only a number can block trading. A row whose price is missing or a string stays
            // tradable, at the FALLBACK_PRICE that price_of gives for it.
            return !price.isDouble() || is_sound_price(price.toDouble());
        }
    }
    return true;
}

// ---- Save sync ---------------------------------------------------------------------------------------

bool OnlineManager::take_delivery(const QJsonObject& response)
{
    GameState& game = *deps_.game;
    // A missing or unusable payout reads as 0 and a negative one is raised to 0; both skip the
    // block below. A real payout raises lifetime earnings as well as cash, since it goes through
    // credit.
    const double payout = clamped(json_real(response.value(QLatin1String("market_payout_total"))), MARKET_PAYOUT);
    if (payout > 0) {
        credit(payout);
        toast(text(QStringLiteral("hal_payout_toast"), {{"amount", money_text(payout)}}), false);
        play("coin");
    }

    const QJsonValue gifts = response.value(QLatin1String("pending_gifts"));
    // Only the length of the array counts; the entries are not read. Three entries bring 3 golden
    // apples and 3 free teas, 250 entries are cut to 100 of each, and a value that is not an array
    // brings none.
    const qint64 n = qint64(clamped(gifts.isArray() ? double(gifts.toArray().size()) : 0.0, PENDING_GIFTS));
    if (n > 0) {
        game.golden_apples = GameState::add_count(game.golden_apples, n);
        game.daily_free_tea_left = GameState::add_count(game.daily_free_tea_left, n);
        toast(text(QStringLiteral("hal_gift_toast"), {{"count", n}, {"apples", n}}), false);
        play("gift");
    }
    // Tells sync_save whether anything was credited and the game therefore has to be saved.
    return payout > 0 || n > 0;
}

void OnlineManager::sync_save()
{
    // This test also covers the completion below, which dereferences the game without asking
    // again.
    if (auth_token.isEmpty() || !deps_.game)
        return;
    const GameState& game = *deps_.game;
    const BranchState& branch = game.get_current_branch();

    QJsonObject cosmetics;
    for (auto it = game.equipped_cosmetics.cbegin(); it != game.equipped_cosmetics.cend(); ++it)
        cosmetics.insert(it.key(), it.value());
    QJsonObject upgrades;
    branch.upgrades.for_each([&upgrades](const QString& id, int level) { upgrades.insert(id, level); });
    const QString title_id = game.get_current_title().id;

    // The figures are taken when the request is made. Whatever the player does while it is under
    // way is not in this upload and has to wait for the next one.
    const QJsonObject body{
        {"save_data", game.serialize_save()},
        {"shop_name", game.shop_name},
        {"cash", game.cash},
        {"lifetime_earnings", game.lifetime_earnings},
        {"net_rate", game.get_total_net_rate()},
        {"title_id", title_id.isEmpty() ? QStringLiteral("seyyar") : title_id},
        {"active_branch", game.current_branch_id},
        {"popularity", game.get_price_metrics(game.current_branch_id).popularity},
        {"branch_count", game.get_total_branch_count()},
        // Always sent, 0 before the first delivery: the server keeps reporting a delivery until a
        // sync confirms it. The save above carries the money it brought, so one upload holds both.
        {"confirmed_delivery_id", game.credited_delivery_id},
        {"summary_snapshot",
         QJsonObject{
             {"mascots", QJsonArray::fromStringList(game.unlocked_mascots)},
             {"cosmetics", cosmetics},
             {"upgrades", upgrades},
             {"morale", branch.morale},
         }},
    };

    request("POST", QStringLiteral("/api/save/sync"), body, [this](bool ok, const QJsonObject& response) {
        if (ok) {
            GameState& game = *deps_.game;
            // A negative time becomes 0 and a long one is cut to the offline cap, so
            // apply_offline_earnings never receives more seconds than
            // Economy::OFFLINE_CAP_SECONDS.
            const qint64 seconds = qint64(clamped(double(json_whole(response.value(QLatin1String("offline_seconds")))),
                                                  OFFLINE_SECONDS));
            const double earnings = clamped(json_real(response.value(QLatin1String("offline_earnings"))), OFFLINE_EARNINGS);
            // An award still waiting for the player is never overwritten by a newer one. The award is
            // added as it is, so an absurd one is cut to what keeps the money a finite number.
            if (seconds >= SYNC_MIN_OFFLINE_SECONDS && earnings > SYNC_MIN_OFFLINE_EARNINGS
                && !(game.pending_offline_amount > 0))
                game.apply_offline_earnings(seconds, std::min(earnings, money_headroom()));

            // A delivery is reported again until a sync confirms it, and a new one only follows
            // a confirmation: the only repeat the game meets is of the last one it credited. A
            // server that marks everything delivered at once sends no id.
            const qint64 delivery = json_whole(response.value(QLatin1String("delivery_id")));
            // With 7 as the last credited id, an answer carrying 7 is a repeat and is skipped. One
            // carrying 8 is credited, and 8 becomes the id the next sync confirms. Without an id,
            // or with 0, nothing can be compared, so the answer is always taken.
            if (delivery <= 0 || delivery != game.credited_delivery_id) {
                const bool credited = take_delivery(response);
                // Moves on even when the delivery brought nothing usable, because otherwise it
                // would never be confirmed. An answer without an id leaves the last one in place.
                if (delivery > 0)
                    game.credited_delivery_id = delivery;
                // Saved at once, so a game that ends before the next sync still has what it
                // credited, and the id that keeps it from being credited twice.
                if (credited || delivery > 0)
                    game.save_local();
            }
            emit game.state_changed();
        }
        // Emitted after the game has taken in the answer, so listeners see the new balances. It is
        // also emitted on failure, with the game unchanged.
        emit save_synced(ok, response);
    });
}

// Sends four independent requests whose answers may arrive in any order, each updating its own
// cache and signal. The 0 makes the chat reload as a whole.
void OnlineManager::refresh_all()
{
    fetch_borsa();
    fetch_leaderboard();
    fetch_market_listings();
    fetch_chat(0);
}

// ---- Exchange ------------------------------------------------------------------------------------------

void OnlineManager::fetch_borsa()
{
    request(
        "GET", QStringLiteral("/api/borsa"), {},
        [this](bool ok, const QJsonObject& response) {
            const QJsonValue commodities = response.value(QLatin1String("commodities"));
            // A failed or malformed answer keeps the earlier quotes and emits nothing, so prices
            // remain available while offline.
            if (!ok || !commodities.isArray())
                return;
            QJsonArray quotes;
            for (const QJsonValue& row : commodities.toArray())
                quotes.append(bounded_quote(row));
            cached_borsa = quotes;
            emit borsa_updated(cached_borsa);
        },
        false);
}

void OnlineManager::trade_borsa(const QString& commodity_id, const QString& side, int qty)
{
    const bool buying = side == QLatin1String("buy");
    // The side must be exactly "buy" or "sell". Anything else, like a quantity of 0 or less, is
    // ignored without sound or signal.
    if (!deps_.game || qty <= 0 || (!buying && side != QLatin1String("sell")))
        return;
    // Has to come before the estimate: a refused price is cached as 0, so the estimate would be 0
    // and a purchase would pass the cash check below.
    if (!is_tradable(commodity_id)) {
        play("error");
        return;
    }
    // Used twice: for the cash check before a purchase, and in the completion as the total when
    // the answer holds no usable one. Twelve units at 40 give 480.
    const double estimate = price_of(commodity_id) * qty;
    if (buying && deps_.game->cash < estimate) {
        refuse_locally();
        return;
    }
    if (!buying && stock_of(commodity_id) < qty) {
        play("error");
        return;
    }

    const QJsonObject body{{"commodity_id", commodity_id}, {"side", side}, {"qty", qty}};
    request("POST", QStringLiteral("/api/borsa/trade"), body,
             [this, commodity_id, buying, qty, estimate](bool ok, const QJsonObject& response) {
                 if (ok) {
                     // The server's total decides, not the estimate, since the quote may have
                     // moved. It is capped at 10^9 per unit, so 3 units can move at most 3 * 10^9.
                     const double total = std::min(amount_or(response.value(QLatin1String("total")), estimate),
                                                   TRADE_UNIT_TOTAL.max * qty);
                     if (buying) {
                         // Cash may have been spent while the request was under way, or the price
                         // may have risen. With 100 left and a total of 120, cash ends at 0 and
                         // does not go negative.
                         deps_.game->cash = std::max(0.0, deps_.game->cash - total);
                         change_stock(commodity_id, qty);
                     } else {
                         // A sale counts as income and raises lifetime earnings through credit; a
                         // purchase above lowers cash only.
                         credit(total);
                         change_stock(commodity_id, -qint64(qty));
                     }
                     play("coin");
                     changed_and_saved();
                     fetch_borsa();
                 } else {
                     play("error");
                 }
                 emit action_feedback(ok, QStringLiteral("borsa_trade"), response);
             });
}

// ---- Leaderboard and visits ------------------------------------------------------------------------------

void OnlineManager::fetch_leaderboard()
{
    // The ranking is public; with the token the server also names the shop just above this one.
    request(
        "GET", QStringLiteral("/api/leaderboard"), {},
        [this](bool ok, const QJsonObject& response) {
            if (!ok)
                return;
            QJsonArray entries;
            // A successful answer without an "entries" array empties the ranking, whereas
            // fetch_borsa keeps its old rows in the similar case.
            for (const QJsonValue& row : array_or_empty(response.value(QLatin1String("entries"))))
                entries.append(bounded_leader(row));
            cached_leaderboard = entries;
            cached_rival = response.value(QLatin1String("rival")).toObject();
            // Without a rival in the answer, `cached_rival` becomes empty, but the game keeps the
            // last rival it was given.
            if (!cached_rival.isEmpty() && deps_.game)
                deps_.game->rival_info = cached_rival;
            emit leaderboard_updated(cached_leaderboard, cached_rival);
        });
}

void OnlineManager::visit_shop(qint64 target_player_id)
{
    request("GET", QStringLiteral("/api/shop/visit?player_id=%1").arg(target_player_id), {},
             [this, target_player_id](bool ok, const QJsonObject& response) {
                 const QJsonValue shop = response.value(QLatin1String("shop"));
                 // An answer that is ok but holds no shop object emits no `shop_visited`; the
                 // feedback below still reports it as ok.
                 if (ok && shop.isObject()) {
                     // Answers of two quick visits may arrive in any order: the record names the
                     // shop it belongs to.
                     QJsonObject record = shop.toObject();
                     record.insert(QStringLiteral("player_id"), target_player_id);
                     clamp_figure(record, "popularity", SHOP_POPULARITY);
                     clamp_figure(record, "net_rate", SHOP_NET_RATE);
                     emit shop_visited(record);
                 }
                 emit action_feedback(ok, QStringLiteral("visit_shop"), response);
             });
}

void OnlineManager::send_visit_gift(qint64 target_player_id)
{
    request("POST", QStringLiteral("/api/shop/visit_gift"), QJsonObject{{"target_player_id", target_player_id}},
             [this](bool ok, const QJsonObject& response) {
                 // The sender is rewarded too, with one apple and one tea, and only once the
                 // server has accepted the gift. If there is no game, a success passes both
                 // branches and is merely reported.
                 if (ok && deps_.game) {
                     GameState& game = *deps_.game;
                     game.golden_apples = GameState::add_count(game.golden_apples, 1);
                     game.daily_free_tea_left = GameState::add_count(game.daily_free_tea_left, 1);
                     // This line is Turkish in both languages.
                     toast(QStringLiteral("+1 Altın Elma & +1 Ücretsiz Çay!"), false);
                     play("gift");
                     emit game.state_changed();
                 } else if (!ok) {
                     toast_server_error(response);
                     play("error");
                 }
                 emit action_feedback(ok, QStringLiteral("visit_gift"), response);
             });
}

// ---- Player market -----------------------------------------------------------------------------------------

void OnlineManager::fetch_market_listings()
{
    request(
        "GET", QStringLiteral("/api/market/listings"), {},
        [this](bool ok, const QJsonObject& response) {
            if (!ok)
                return;
            QJsonArray listings;
            for (const QJsonValue& row : array_or_empty(response.value(QLatin1String("listings"))))
                listings.append(normalised_listing(row));
            cached_listings = listings;
            cached_recent_trades = array_or_empty(response.value(QLatin1String("recent_trades")));
            emit market_updated(cached_listings, cached_recent_trades);
        },
        false);
}

void OnlineManager::create_market_listing(const QString& commodity_id, int qty, double unit_price)
{
    if (!deps_.game)
        return;
    // The negated comparison catches NaN, and the finiteness test catches an infinite price. The
    // units are only checked here; they leave the stock in the completion, so a refused listing
    // costs nothing.
    if (qty <= 0 || stock_of(commodity_id) < qty || !(unit_price > 0) || !std::isfinite(unit_price)) {
        refuse_locally();
        return;
    }
    const QJsonObject body{{"commodity_id", commodity_id}, {"qty", qty}, {"unit_price", unit_price}};
    request("POST", QStringLiteral("/api/market/create"), body,
             [this, commodity_id, qty](bool ok, const QJsonObject& response) {
                 if (ok) {
                     // Listed units stay out of the stock until a cancel brings them back.
                     change_stock(commodity_id, -qint64(qty));
                     changed_and_saved();
                     play("upgrade");
                     fetch_market_listings();
                 } else {
                     play("error");
                 }
                 emit action_feedback(ok, QStringLiteral("market_create"), response);
             });
}

void OnlineManager::buy_market_listing(qint64 listing_id, double total_price, const QString& commodity_id, int qty)
{
    if (!deps_.game)
        return;
    // A lot without a sound price or quantity (as a listing from a faulty server may have) is refused
    // like one the player cannot afford.
    if (qty <= 0 || !(total_price >= 0) || !std::isfinite(total_price) || deps_.game->cash < total_price) {
        refuse_locally();
        return;
    }
    // Only the listing's id is sent. The commodity and quantity added to the stock afterwards are
    // the caller's, as the answer is read for its total alone, so they must belong to this
    // listing.
    request("POST", QStringLiteral("/api/market/buy"), QJsonObject{{"listing_id", listing_id}},
             [this, total_price, commodity_id, qty](bool ok, const QJsonObject& response) {
                 if (ok) {
                     // The seller is paid through their own sync; the buyer's lifetime earnings stay.
                     const double paid = amount_or(response.value(QLatin1String("total")), total_price);
                     deps_.game->cash = std::max(0.0, deps_.game->cash - paid);
                     change_stock(commodity_id, qty);
                     changed_and_saved();
                     play("coin");
                     fetch_market_listings();
                 } else {
                     toast_server_error(response);
                     play("error");
                 }
                 emit action_feedback(ok, QStringLiteral("market_buy"), response);
             });
}

void OnlineManager::cancel_market_listing(qint64 listing_id, const QString& commodity_id, int qty)
{
    // Nothing is checked beforehand, so the request goes out even without a game. The units given
    // back are those the caller names, so `qty` must match the listing.
    request("POST", QStringLiteral("/api/market/cancel"), QJsonObject{{"listing_id", listing_id}},
             [this, commodity_id, qty](bool ok, const QJsonObject& response) {
                 if (ok && deps_.game) {
                     // A negative quantity would take units out of the stock, so it counts as 0.
                     change_stock(commodity_id, std::max(0, qty));
                     changed_and_saved();
                     play("click");
                     fetch_market_listings();
                 }
                 emit action_feedback(ok, QStringLiteral("market_cancel"), response);
             });
}

// ---- Chat ----------------------------------------------------------------------------------------------------

void OnlineManager::fetch_chat(qint64 since_id)
{
    request(
        "GET", QStringLiteral("/api/chat/feed?since_id=%1").arg(since_id), {},
        [this, since_id](bool ok, const QJsonObject& response) {
            const QJsonValue messages = response.value(QLatin1String("messages"));
            if (!ok || !messages.isArray())
                return;
            // A whole reload keeps everything the server sent; an increment keeps the newest messages.
            QJsonArray rows = since_id == 0 ? QJsonArray() : cached_chat;
            for (const QJsonValue& row : messages.toArray())
                rows.append(row);
            // After an increment only the newest CHAT_CACHE_LIMIT rows stay: 55 cached and 10 new
            // make 65, so the copy starts at index 5. Rows are appended in the order received, so
            // the oldest are the ones dropped.
            const qsizetype first = since_id == 0 ? 0 : std::max<qsizetype>(0, rows.size() - CHAT_CACHE_LIMIT);
            QJsonArray kept;
            for (qsizetype i = first; i < rows.size(); ++i)
                kept.append(normalised_chat_message(rows.at(i)));
            cached_chat = kept;
            // The id is taken from the last row, not the highest one, so it relies on the server
            // sending messages oldest first. An empty cache, or a last row without a usable id,
            // leaves the previous value.
            if (!cached_chat.isEmpty() && cached_chat.last().isObject())
                last_chat_id = json_whole(cached_chat.last().toObject().value(QLatin1String("id")), last_chat_id);
            emit chat_updated(cached_chat);
        },
        false);
}

void OnlineManager::send_chat(const QString& message)
{
    const QString trimmed = message.trimmed();
    // A message of nothing but whitespace is dropped without a request, sound or signal.
    if (trimmed.isEmpty())
        return;
    request("POST", QStringLiteral("/api/chat/send"), QJsonObject{{"message", trimmed}},
             [this](bool ok, const QJsonObject& response) {
                 if (ok) {
                     play("click");
                     // The sent message is not added to the cache here. The whole reload brings it
                     // back as the server stored it, along with anything others wrote meanwhile.
                     fetch_chat(0);
                 } else {
                     toast_server_error(response);
                     play("error");
                 }
                 emit action_feedback(ok, QStringLiteral("chat_send"), response);
             });
}
