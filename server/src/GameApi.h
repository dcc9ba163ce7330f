#pragma once

#include "DbConfig.h"
#include "RateLimiter.h"
#include "Reply.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class Exchange;
class GameConfig;
class Sql;
class WorkPool;
class Writer;

// One request as the HTTP layer hands it over.
struct ApiRequest {
    QByteArray method;
    QString path; // decoded, without the query
    QUrlQuery query;
    QByteArray body;
    QString client_address; // for the sign-in limits
    QByteArray bearer;      // the value after "Authorization: Bearer ", empty when none
};

// What the game's API needs of the server's options.
struct ApiSettings {
    double auth_per_minute = 30;  // sign-ups, sign-ins and binds per client address
    double chat_per_minute = 10;  // chat messages per player
    double session_idle_days = 180;
    // The game credits offline time itself from its local save; server-side offline earnings would
    // pay the same hours twice, so they are off unless asked for.
    bool server_offline_earnings = false;
    QString ota_dir;              // empty: no update files, an empty manifest
    int leaderboard_cache_ms = 1000;
};

// The game's API: every route, its checks and its answers. Reads run on the calling network
// thread through that thread's own connection; changes go through the writer; password hashing
// runs on a small pool of its own. `handle` answers every request exactly once, through `respond`,
// possibly from another thread.
class GameApi {
public:
    using Respond = std::function<void(Reply)>;

    static constexpr int LEADERBOARD_SIZE = 20;
    static constexpr qint64 ONLINE_WINDOW_S = 120;
    static constexpr int LISTINGS_SHOWN = 100;
    static constexpr int RECENT_TRADES_SHOWN = 10;
    static constexpr int ACTIVE_LISTINGS_PER_SELLER = 10;
    static constexpr qint64 MAX_QTY = 1'000'000;
    static constexpr double MAX_UNIT_PRICE = 1e9;
    static constexpr int CHAT_FEED_SIZE = 60;

    GameApi(const ApiSettings& settings, const DbConfig& db, const GameConfig& config, Writer& writer,
            Exchange& exchange);
    ~GameApi();

    void handle(const ApiRequest& request, Respond respond);

    // Requests being answered right now (a clean stop waits for them).
    int in_flight() const { return in_flight_.load(); }

    // The paths the API answers, for counting requests by route.
    QStringList route_paths() const { return routes_.keys(); }

    // Finishes the password work under way; call before stopping the writer.
    void stop();

    // Housekeeping from the server's clock: expired sessions leave the database.
    void upkeep(qint64 now);

    // Posts a chat message of kind "system" (operator announcements).
    static Reply post_system_message(Sql& sql, const QString& text, qint64 now);

    // The payouts and gifts a sync answer reports, as its fields; `confirmed` is the delivery the
    // game says it credited, nothing for an older game that never says. Runs in the sync's
    // transaction once the player's row is locked, which holds off the player's other syncs.
    static QJsonObject deliver(Sql& sql, qint64 player_id, std::optional<qint64> confirmed, qint64 now);
    // The answer's fields when nothing is due and nothing open.
    static QJsonObject nothing_to_deliver(std::optional<qint64> confirmed);
    // The condition that the player in column `player` has a delivery open or something due: the
    // players `deliver` has work for.
    static QString deliveries_due(const char* player);

private:
    struct Session {
        qint64 player_id = 0;
        qint64 expires_at = 0;
    };
    struct SessionShard {
        std::mutex mutex;
        QHash<QString, Session> sessions;
    };
    using Handler = void (GameApi::*)(const ApiRequest&, const QJsonObject&, qint64 player_id, Respond);
    struct Route {
        QByteArray method;
        Handler handler;
        bool authorized;
        bool json_body;
    };

    void dispatch(const ApiRequest& request, Respond respond);
    Sql& reader();
    qint64 now() const;
    qint64 session_lifetime_s() const;

    // The signed-in player of a bearer token, or nothing (no token, unknown, expired).
    std::optional<qint64> authorize(const QByteArray& bearer);
    QByteArray open_session(Sql& sql, qint64 player_id);
    bool allow_auth(const ApiRequest& request, Respond& respond);
    // Runs work on the hashing pool; answers 503 when the pool is full.
    void hash_then(std::function<void()> work, Respond& respond);
    // `players`: whose rows the job writes (see Writer::Options).
    void write(std::function<Reply(Sql&)> job, Respond respond, QList<qint64> players);

    // Accounts (GameApiAccounts.cpp).
    void guest(const ApiRequest&, const QJsonObject& body, qint64, Respond respond);
    void bind(const ApiRequest&, const QJsonObject& body, qint64 player_id, Respond respond);
    void login(const ApiRequest&, const QJsonObject& body, qint64, Respond respond);
    static std::optional<QJsonObject> stored_save(Sql& sql, qint64 player_id);

    // Save sync, exchange, leaderboard, visits (GameApiPlay.cpp).
    void sync(const ApiRequest&, const QJsonObject& body, qint64 player_id, Respond respond);
    void borsa(const ApiRequest&, const QJsonObject&, qint64, Respond respond);
    void trade(const ApiRequest&, const QJsonObject& body, qint64 player_id, Respond respond);
    void leaderboard(const ApiRequest& request, const QJsonObject&, qint64, Respond respond);
    void visit(const ApiRequest& request, const QJsonObject&, qint64 player_id, Respond respond);
    void visit_gift(const ApiRequest&, const QJsonObject& body, qint64 player_id, Respond respond);
    QJsonObject clean_summary(const QJsonValue& snapshot) const;
    QByteArray leaderboard_body();

    // Market and chat (GameApiMarket.cpp).
    void listings(const ApiRequest&, const QJsonObject&, qint64, Respond respond);
    void market_create(const ApiRequest&, const QJsonObject& body, qint64 player_id, Respond respond);
    void market_buy(const ApiRequest&, const QJsonObject& body, qint64 player_id, Respond respond);
    void market_cancel(const ApiRequest&, const QJsonObject& body, qint64 player_id, Respond respond);
    void chat_feed(const ApiRequest& request, const QJsonObject&, qint64, Respond respond);
    void chat_send(const ApiRequest&, const QJsonObject& body, qint64 player_id, Respond respond);

    void health(const ApiRequest&, const QJsonObject&, qint64, Respond respond);
    void ota_file(const ApiRequest& request, Respond respond);

    ApiSettings settings_;
    DbConfig db_;
    const GameConfig& config_;
    Writer& writer_;
    Exchange& exchange_;
    double rate_ceiling_; // the highest income per second the catalogue allows
    std::unique_ptr<WorkPool> hashing_;
    RateLimiter auth_limiter_;
    RateLimiter chat_limiter_;
    QHash<QString, Route> routes_;
    std::array<SessionShard, 16> session_shards_;
    std::atomic<int> in_flight_{0};
    std::atomic<int> reader_count_{0};

    std::mutex leaderboard_mutex_;
    QByteArray leaderboard_cached_;
    QByteArray leaderboard_head_; // the answer up to the rival
    qint64 leaderboard_built_ms_ = 0;
};
