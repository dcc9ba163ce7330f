#pragma once

#include "core/GameConfig.h"
#include "core/GameRecords.h"
#include "core/SaveBackups.h"
#include "core/ShopHistory.h"

#include <QJsonObject>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class I18n;
class Random;
namespace AtomicFile { class Report; }
class SoundManager;
namespace Economy { struct ShopContext; }

// The player's game: money, apples, the day, the four branches, cosmetics, weather, events, the
// credit ledger, quests, rewards and gossip. It is the only writer of this state apart from the
// fields the online services, the welcome/offline dialogs and the price slider write directly.
// Time advances only through process_frame.
class GameState : public QObject {
    Q_OBJECT

public:
    using UnixClock = std::function<qint64()>;

    static constexpr double TICK_INTERVAL = 0.25;
    static constexpr double AUTOSAVE_INTERVAL = 10.0;
    static constexpr double DAY_LENGTH = 75.0;
    static constexpr double SALE_PULSE = 1.35;
    static constexpr double FIRST_EVENT_DELAY = 28.0;
    static constexpr double EVENT_COOLDOWN_MIN = 38.0;
    static constexpr double EVENT_COOLDOWN_MAX = 65.0;
    static constexpr double RIVAL_PENALTY_SECONDS = 30.0;
    static constexpr int GOSSIP_LIMIT = 25;
    // Whole numbers of the save (apples, days, counts, levels) stay within a billion: the loader
    // clamps them there and every addition saturates there, so no sum can overflow an int and a
    // saved number always loads back as it was.
    static constexpr qint64 COUNT_LIMIT = 1'000'000'000;
    // The format serialize_save writes. A save of a later version loads as far as this one
    // understands it; what it does not understand is carried through unchanged.
    static constexpr int SAVE_VERSION = 1;

    // `value` + `added`, kept within 0 and COUNT_LIMIT.
    static int add_count(int value, qint64 added);

    // Where save_local puts the save. By default the compact JSON replaces `save.json` atomically;
    // the balance simulator only notes that a save happened and serialises the newest one at the end.
    using SaveSink = std::function<void(const GameState&)>;

    // `i18n` and `sound` may be absent: texts then are their keys and nothing plays.
    GameState(GameConfig& config, I18n* i18n, SoundManager* sound, const QString& data_dir,
              UnixClock unix_now, Random& random, QObject* parent = nullptr);

    // New-game values, then the local save and offline earnings. The clock runs from then on.
    void initialize();
    bool is_initialized() const { return initialized_; }

    // Called once per displayed frame with the seconds since the previous frame.
    void process_frame(double delta);

    // ---- The state record --------------------------------------------------------------------
    QString shop_name = QStringLiteral("Zerbostan");
    bool has_completed_welcome = false;
    double cash = 250;
    double lifetime_earnings = 0;
    int golden_apples = 15;
    int day_count = 1;
    QString current_branch_id = QStringLiteral("mahalle");
    std::vector<BranchState> branches; // in the order of BRANCHES; never copied behind a held pointer
    QStringList owned_cosmetics;
    QMap<QString, QString> equipped_cosmetics;
    QStringList unlocked_mascots;
    QString weather = QStringLiteral("sunny");
    QString season = QStringLiteral("spring");
    std::optional<ActiveEvent> active_event;
    QList<VeresiyeEntry> veresiye_ledger;
    QList<DailyQuest> daily_quests;
    int daily_gift_claimed_day = 0;
    int wheel_last_spin_day = 0;
    QList<int> album_claimed_days;
    QJsonObject festival_state;
    QMap<QString, int> borsa_inventory;
    QStringList gossip_log;
    int daily_free_tea_left = 3;
    int daily_visit_bonuses_left = 3;
    qint64 pending_offline_seconds = 0;
    double pending_offline_amount = 0;
    // The last delivery of market payouts and gifts the server reported and this game credited
    // (0: none); the next sync confirms it, and a repeat of it is not credited again.
    qint64 credited_delivery_id = 0;
    QJsonObject rival_info;
    ShopHistory history;

    // ---- Accessors ---------------------------------------------------------------------------
    BranchState& get_current_branch();
    const BranchState& get_current_branch() const;
    BranchState* find_branch(const QString& id);
    const BranchState* find_branch(const QString& id) const;
    int get_total_branch_count() const;
    int hired_staff_count(const QString& branch_id) const;
    GameConfig& config() const { return config_; }
    double rival_penalty_left() const { return rival_penalty_timer_; }
    qint64 last_saved_unix() const { return last_saved_unix_; }
    double event_cooldown() const { return event_cooldown_; }
    QString save_path() const;
    void set_save_sink(SaveSink sink) { save_sink_ = std::move(sink); }

    // ---- Economy -----------------------------------------------------------------------------
    PriceMetrics get_price_metrics(const QString& branch_id = QString()) const;
    double get_branch_salary_rate(const QString& branch_id) const;
    double get_branch_net_rate(const QString& branch_id) const;
    double get_total_net_rate() const;
    void set_price_policy(double value);
    const TitleDef& get_current_title() const;
    const TitleDef* get_next_title() const;

    // ---- Save file and offline earnings -------------------------------------------------------
    QJsonObject serialize_save() const;
    void load_save(const QJsonObject& data);
    void save_local();
    void load_local();
    void apply_offline_earnings(qint64 seconds, double amount);
    // Time in which the game did not run while open (a suspended machine, a stopped process) earns
    // as if the game had been closed for it: the same cap, the same rate, no days passing.
    void credit_time_away(qint64 seconds);
    // The running game replaced by `save` as a start would load it over a new game, and saved at
    // once. With `keep_current` the running game is kept as a backup first, and a backup that
    // cannot be written leaves everything as it was (false).
    bool replace_save(const QJsonObject& save, bool keep_current = true);

    // ---- Backups -----------------------------------------------------------------------------
    SaveBackups& backups() { return backups_; }
    const SaveBackups& backups() const { return backups_; }
    // The newest readable backup when the save file was damaged at start, until the player takes it
    // (replace_save) or declines it. Meanwhile no backup is kept, so the new game pushes none out.
    const std::optional<SaveBackups::Entry>& damaged_save_offer() const { return damaged_save_offer_; }
    void decline_damaged_save_offer() { damaged_save_offer_.reset(); }

    // ---- Events, credit ledger and gossip ----------------------------------------------------
    void resolve_active_event(const QString& action);
    void add_gossip(const QString& text);

    // ---- Upgrades, staff and branches --------------------------------------------------------
    UpgradeQuote get_upgrade_cost(const QString& branch_id, const QString& upgrade_id, int count = 1) const;
    bool buy_upgrade(const QString& branch_id, const QString& upgrade_id, int count = 1);
    double get_staff_upgrade_cost(const QString& branch_id, const QString& staff_id) const;
    bool hire_or_upgrade_staff(const QString& branch_id, const QString& staff_id);
    bool treat_staff_morale(const QString& branch_id, bool use_apples = false);
    bool unlock_branch(const QString& branch_id);
    bool switch_branch(const QString& branch_id);

    // ---- Rewards, quests, cosmetics and festival ---------------------------------------------
    GiftResult claim_daily_gift(bool doubled = false);
    WheelResult spin_lucky_wheel();
    bool claim_album_day(int day);
    bool claim_quest(const QString& quest_id);
    bool buy_or_equip_cosmetic(const QString& cosmetic_id);
    bool buy_apple_boost(const QString& boost_id);
    double tap_register_bonus();
    double festival_tap_sell();
    double get_festival_upgrade_cost() const;
    bool festival_upgrade_stall();
    NotificationCounts get_pending_notification_counts() const;

    // The day's fresh quests, in display order.
    static QList<DailyQuest> fresh_daily_quests();

signals:
    void state_changed();
    void sale_occurred(double amount, const QString& branch_id);
    void event_triggered(const ActiveEvent& event_data);
    void event_resolved(const QString& result_text);
    void gossip_added(const QString& text);
    void title_upgraded(const TitleDef& title_data);
    // An upgrade passed a 25th level; a new branch opened (and is the current one).
    void milestone_reached(const QString& upgrade_id, int level);
    void branch_opened(const QString& branch_id);
    void offline_earnings_ready(qint64 seconds, double amount);
    void toast_requested(const QString& msg, bool is_error);

private:
    friend class GameStateTestAccess;

    // The clock.
    void run_tick(double dt);
    void advance_day();
    void check_title();
    void advance_ledger(double dt);
    void spawn_random_event();

    // Helpers shared by the operations.
    Economy::ShopContext shop_context() const;
    double net_rate_of(const BranchState& branch, const Economy::ShopContext& shop) const;
    void add_quest_progress(const QString& type, int amount);
    void earn(double amount); // cash and lifetime earnings, from no upgrade
    bool credit(double amount); // cash, lifetime earnings and the day's takings; false if refused
    // The income of a tick, shared out over the branches and the kinds of upgrade that made it.
    // `nets` holds each branch's net rate of the tick, in the order of `branches`.
    void record_sales(double amount, std::span<const double> nets);
    void gain_apples(qint64 apples);
    void pay_apples(int apples);
    void spend(double amount); // cash, never below 0
    QString text(const QString& key, const QVariantMap& args = {}) const;
    QString money_text(double amount) const;
    bool language_is_tr() const;
    void play(const char* sfx_name) const;
    void toast(const QString& msg, bool is_error);
    void refuse(const char* text_key, const QVariantMap& args = {});
    void changed_and_saved();
    void note_save_outcome();
    bool keep_newer_save();
    BranchState new_branch(const BranchDef& row) const;
    void sync_last_title();

    GameConfig& config_;
    I18n* i18n_;
    SoundManager* sound_;
    QString data_dir_;
    UnixClock unix_now_;
    Random& random_;
    SaveSink save_sink_;

    // Clock fields; never saved.
    double tick_accumulator_ = 0;
    double autosave_accumulator_ = 0;
    double day_accumulator_ = 0;
    double event_cooldown_ = FIRST_EVENT_DELAY;
    double sale_accumulator_ = 0;
    QString last_title_id_ = QStringLiteral("seyyar");
    qint64 last_saved_unix_ = 0;
    double rival_penalty_timer_ = 0;
    bool initialized_ = false;
    bool corrupt_save_kept_ = false;
    // Keys and branches of the loaded save that this version does not know, written back unchanged.
    QJsonObject unknown_keys_;
    QJsonObject unknown_branches_;
    // A later version's save that must be copied aside before the first save writes over it.
    struct NewerSave {
        QString copy_path;
        QByteArray bytes;
    };
    std::optional<NewerSave> newer_save_;
    // Where the writes of the save report back; the player hears of a full disk once until a save
    // lands again.
    std::shared_ptr<AtomicFile::Report> save_report_;
    bool disk_full_told_ = false;
    SaveBackups backups_;
    std::optional<SaveBackups::Entry> damaged_save_offer_;
};
