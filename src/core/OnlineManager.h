#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class GameConfig;
class GameState;
class I18n;
class HttpClient;
class HttpTransport;
class Random;
class SoundManager;

// The game's only client of the game server: the request layer, the session (token, player id,
// account name) and device identity kept in `auth.json`, the periodic save sync, and the online
// services (exchange, leaderboard with rival, shop visits, player market, chat) with their caches.
// The game plays on without it: a request that cannot reach the server only turns the game offline.
class OnlineManager : public QObject {
    Q_OBJECT

public:
    // An address under a reserved name that never resolves: an unconfigured game stays offline.
    static constexpr const char* DEFAULT_BASE_URL = "https://api.zerbostan.invalid";
    static constexpr double SYNC_INTERVAL = 45.0;
    // A request, answer included, ends this long after it started, however steadily the answer
    // arrives.
    static constexpr int REQUEST_TIMEOUT_MS = 8000;
    // The largest answers (a session with its save, which the server takes up to 256 KiB of, a
    // full chat page) stay far below this; a larger one is refused unread as a network error.
    static constexpr qint64 MAX_RESPONSE_BYTES = qint64(4) * 1024 * 1024;
    static constexpr int CHAT_CACHE_LIMIT = 60;

    using Completion = std::function<void(bool ok, const QJsonObject& response)>;

    struct Dependencies {
        GameConfig* config = nullptr;   // needed: seeds the exchange cache
        GameState* game = nullptr;      // may be absent (tests): operations that need it do nothing
        I18n* i18n = nullptr;           // may be absent: toasts are their keys
        SoundManager* sound = nullptr;  // may be absent
        Random* random = nullptr;       // device ids without a platform identifier
        std::function<qint64()> unix_now;
        // The platform's unique identifier of this player (see platform_identifier); empty when
        // there is none.
        std::function<QString()> platform_device_id;
        // Where requests go. Absent: the network module, loaded at the first request. Fuzzers and
        // tests hand in a transport that answers with canned statuses and bodies without touching a
        // socket; it must outlive the client.
        HttpTransport* network = nullptr;
    };

    // `base_url_override` (the --server launch option) wins over `server_url.txt`; it is never written.
    OnlineManager(const QString& data_dir, Dependencies deps, const QString& base_url_override = QString(),
                  QObject* parent = nullptr);
    ~OnlineManager() override;

    // Tests shorten the 8 s request timeout.
    void set_request_timeout_ms(int ms) { request_timeout_ms_ = ms; }

    // Called once per displayed frame: the periodic save sync while a session exists.
    void process_frame(double delta);

    // ---- Session (state) ---------------------------------------------------------------------
    QString base_url;
    bool is_online = false;
    QString auth_token;
    qint64 player_id = 0;
    QString username;
    QString device_id;
    bool guest_auth_in_flight() const { return guest_in_flight_; }

    // ---- Caches --------------------------------------------------------------------------------
    QJsonArray cached_borsa;
    QJsonArray cached_leaderboard;
    QJsonObject cached_rival;
    QJsonArray cached_listings;
    QJsonArray cached_recent_trades;
    QJsonArray cached_chat;
    qint64 last_chat_id = 0;

    // ---- Session operations --------------------------------------------------------------------
    void ensure_session(const QString& shop_name = QString());
    void guest_auth(const QString& shop_name);
    void bind_account(const QString& new_user, const QString& password);
    void login(const QString& user, const QString& password);

    // The request layer: every call of the game's API goes through here. `path` starts with "/".
    void request(const QByteArray& method, const QString& path, const QJsonObject& body, Completion completion,
                  bool use_auth = true);

    // ---- Online game services --------------------------------------------------------------------
    void sync_save();
    void refresh_all();
    void fetch_borsa();
    void trade_borsa(const QString& commodity_id, const QString& side, int qty);
    void fetch_leaderboard();
    void visit_shop(qint64 target_player_id);
    void send_visit_gift(qint64 target_player_id);
    void fetch_market_listings();
    void create_market_listing(const QString& commodity_id, int qty, double unit_price);
    void buy_market_listing(qint64 listing_id, double total_price, const QString& commodity_id, int qty);
    void cancel_market_listing(qint64 listing_id, const QString& commodity_id, int qty);
    void fetch_chat(qint64 since_id = 0);
    void send_chat(const QString& message);

    // Price of one unit on the exchange: the cached quote, else the catalogue's base price.
    double price_of(const QString& commodity_id) const;
    // A commodity whose quote holds a number that is no sound price is not traded; without a quote,
    // or with a price of the wrong type, price_of's fallback stands.
    bool is_tradable(const QString& commodity_id) const;
    // An exchange price the game trades at: above 0, at most 10^9.
    static bool is_sound_price(double price);

    QString auth_path() const;
    QString server_override_path() const;

    // The identifier of one operating-system user on one machine. Every user account of a computer
    // shares the machine's id; with the user in it, two people playing on one computer each recover
    // an account of their own. Empty without a machine id.
    static QString platform_identifier(const QByteArray& machine_id, const QString& user, const QString& home);
    // The same for whoever runs the game.
    static QString local_platform_identifier();

signals:
    void connection_changed(bool is_online);
    void auth_completed(bool ok, const QJsonObject& info);
    void action_feedback(bool ok, const QString& action_name, const QJsonObject& data);
    void save_synced(bool ok, const QJsonObject& info);
    void borsa_updated(const QJsonArray& commodities);
    void leaderboard_updated(const QJsonArray& entries, const QJsonObject& rival);
    void market_updated(const QJsonArray& listings, const QJsonArray& recent_trades);
    void chat_updated(const QJsonArray& messages);
    void shop_visited(const QJsonObject& shop_data);

private:
    void set_online(bool online);
    void write_auth() const;
    void seed_borsa();
    QString generate_device_id() const;
    void read_server_override(const QString& base_url_override);
    void read_auth();
    void take_session(const QJsonObject& response);
    void session_refused(const QString& sent_token);

    // Outside input, read without trust: a value of the wrong type, or a number that is not finite,
    // gives the fallback; whole numbers drop the fraction and stay within 2^53.
    static qint64 json_whole(const QJsonValue& value, qint64 fallback = 0);
    static double json_real(const QJsonValue& value, double fallback = 0.0);

    // Helpers of the game services.
    QString text(const QString& key, const QVariantMap& args = {}) const;
    QString money_text(double amount) const;
    void play(const char* sfx_name) const;
    void toast(const QString& msg, bool is_error) const;
    void refuse_locally();
    void toast_server_error(const QJsonObject& response) const;
    int stock_of(const QString& commodity_id) const;
    void change_stock(const QString& commodity_id, qint64 delta);
    double money_headroom() const;
    void credit(double amount);
    // Credits the market payout and the gifts a sync answer reports; whether there were any.
    bool take_delivery(const QJsonObject& response);
    void changed_and_saved();

    QString data_dir_;
    Dependencies deps_;
    HttpClient* network_ = nullptr;
    int request_timeout_ms_ = REQUEST_TIMEOUT_MS;
    double sync_accumulator_ = 0;
    bool guest_in_flight_ = false;
    // A guest whose session the server refused has signed in again since this start.
    bool renewed_session_ = false;
    // auth.json as it was read: keys this game does not know stay when it is written again.
    QJsonObject stored_auth_;
};
