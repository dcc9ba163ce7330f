#include "core/GameState.h"

#include "core/AtomicFile.h"
#include "core/Economy.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

// JSON numbers arrive as doubles, from our own file or from the server. A whole number drops the
// fraction; anything that is not a finite number gives `fallback`. Counts stay within
// GameState::COUNT_LIMIT so that later additions (a new day, a reward, one more staff level)
// cannot overflow an int.
template <typename Int>
Int whole(const QJsonValue& value, Int fallback)
{
    static_assert(std::is_integral_v<Int>);
    constexpr double limit = std::is_same_v<Int, int> ? double(GameState::COUNT_LIMIT)
                                                      : 9007199254740992.0; // 2^53: exact in a double
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    if (std::isnan(number))
        return fallback;
    return Int(std::clamp(std::trunc(number), -limit, limit));
}

int whole(const QJsonValue& value) { return whole(value, 0); }

double real(const QJsonValue& value, double fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    return std::isfinite(number) ? number : fallback;
}

QString text_or(const QJsonValue& value, const QString& fallback)
{
    return value.isString() ? value.toString() : fallback;
}

// The keys serialize_save writes at the top level and for each branch. A save's other keys are a
// later version's: they are carried through, and the written keys always win over them.
bool is_saved_key(const QString& key)
{
    static const QSet<QString> keys{
        "version", "shop_name", "has_completed_welcome", "cash", "lifetime_earnings", "golden_apples",
        "day_count", "current_branch_id", "branches", "owned_cosmetics", "equipped_cosmetics",
        "unlocked_mascots", "weather", "season", "veresiye_ledger", "daily_quests", "daily_gift_claimed_day",
        "wheel_last_spin_day", "album_claimed_days", "festival_state", "borsa_inventory", "daily_free_tea_left",
        "daily_visit_bonuses_left", "last_saved_unix", "credited_delivery_id", "history",
    };
    return keys.contains(key);
}

bool is_saved_branch_key(const QString& key)
{
    static const QSet<QString> keys{"id", "unlocked", "price_policy", "morale", "popularity", "upgrades", "staff"};
    return keys.contains(key);
}

// Adds the entries of `object` whose keys are not `known` to `unknown`; a later save's value
// replaces an earlier one of the same key, as every field of a save merges.
template <typename Known>
void merge_unknown(QJsonObject& unknown, const QJsonObject& object, Known known)
{
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!known(it.key()))
            unknown.insert(it.key(), it.value());
}

// `object` with the entries of `unknown` that it does not have itself.
QJsonObject with_unknown(QJsonObject object, const QJsonObject& unknown)
{
    for (auto it = unknown.begin(); it != unknown.end(); ++it)
        if (!object.contains(it.key()))
            object.insert(it.key(), it.value());
    return object;
}

QJsonObject levels_object(const LevelMap& levels)
{
    QJsonObject object;
    levels.for_each([&](const QString& id, int level) { object.insert(id, level); });
    return object;
}

void merge_levels(LevelMap& levels, const QJsonValue& value)
{
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isDouble())
            levels.set(it.key(), whole(it.value()));
    }
}

QJsonObject branch_object(const BranchState& branch)
{
    return with_unknown(
        {
            {"id", branch.id},
            {"unlocked", branch.unlocked},
            {"price_policy", branch.price_policy},
            {"morale", branch.morale},
            {"popularity", branch.popularity},
            {"upgrades", levels_object(branch.upgrades)},
            {"staff", levels_object(branch.staff)},
        },
        branch.unknown_keys);
}

// Absent fields take their defaults; a field of the wrong type keeps what the branch had.
void load_branch(BranchState& branch, const QJsonObject& object)
{
    const auto number_or = [&](const char* key, double absent, double current) {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isUndefined() ? absent : real(value, current);
    };
    const QJsonValue unlocked = object.value(QLatin1String("unlocked"));
    if (unlocked.isBool())
        branch.unlocked = unlocked.toBool();
    branch.price_policy = number_or("price_policy", 1.0, branch.price_policy);
    branch.morale = number_or("morale", 85, branch.morale);
    branch.popularity = number_or("popularity", 20, branch.popularity);
    merge_levels(branch.upgrades, object.value(QLatin1String("upgrades")));
    merge_levels(branch.staff, object.value(QLatin1String("staff")));
    merge_unknown(branch.unknown_keys, object, is_saved_branch_key);
}

// Whatever a save holds (our file, a server's save data, an imported code), the branch ends up in
// the ranges the game itself keeps: upgrade levels up to the catalogue's maximum (beyond, each 25
// levels double the income until the rate is infinite), staff levels up to their limit (negative
// ones turn two factors negative and multiply them into absurd rates), the price policy on its
// slider, morale and popularity within 0 and 100. Levels the catalogue does not know earn nothing
// and travel with the save as they are.
void bound_branch(BranchState& branch, const GameConfig& config)
{
    const QList<UpgradeDef>& upgrades = config.UPGRADES();
    for (int i = 0; i < branch.upgrades.known_count() && i < upgrades.size(); ++i)
        branch.upgrades.set_at(i, std::clamp(branch.upgrades.at(i), 0, std::max(0, upgrades[i].max_level)));
    for (int i = 0; i < branch.staff.known_count(); ++i)
        branch.staff.set_at(i, std::clamp(branch.staff.at(i), 0, Economy::STAFF_LEVEL_LIMIT));
    branch.price_policy = std::clamp(branch.price_policy, Economy::PRICE_POLICY_MIN, Economy::PRICE_POLICY_MAX);
    branch.morale = std::clamp(branch.morale, 0.0, 100.0);
    branch.popularity = std::clamp(branch.popularity, 0.0, 100.0);
}

QJsonObject ledger_entry_object(const VeresiyeEntry& entry)
{
    return {
        {"name", entry.name},
        {"amount", entry.amount},
        {"repay_amount", entry.repay_amount},
        {"time_left", entry.time_left},
    };
}

VeresiyeEntry ledger_entry_from(const QJsonObject& object)
{
    VeresiyeEntry entry;
    entry.name = text_or(object.value(QLatin1String("name")), QStringLiteral("Müşteri"));
    entry.amount = real(object.value(QLatin1String("amount")), 0);
    entry.repay_amount = real(object.value(QLatin1String("repay_amount")), 0);
    entry.time_left = real(object.value(QLatin1String("time_left")), 30);
    return entry;
}

QJsonObject quest_object(const DailyQuest& quest)
{
    return {
        {"id", quest.id},
        {"type", quest.type},
        {"target", quest.target},
        {"progress", quest.progress},
        {"reward_apples", quest.reward_apples},
        {"reward_cash", quest.reward_cash},
        {"claimed", quest.claimed},
    };
}

DailyQuest quest_from(const QJsonObject& object)
{
    DailyQuest quest;
    quest.id = text_or(object.value(QLatin1String("id")), QString());
    quest.type = text_or(object.value(QLatin1String("type")), QString());
    quest.target = whole(object.value(QLatin1String("target")));
    quest.progress = whole(object.value(QLatin1String("progress")));
    quest.reward_apples = whole(object.value(QLatin1String("reward_apples")));
    quest.reward_cash = real(object.value(QLatin1String("reward_cash")), 0);
    quest.claimed = object.value(QLatin1String("claimed")).toBool(false);
    return quest;
}

QStringList strings_of(const QJsonArray& array)
{
    QStringList list;
    list.reserve(array.size());
    for (const QJsonValue& value : array)
        if (value.isString())
            list << value.toString();
    return list;
}

} // namespace

QJsonObject GameState::serialize_save() const
{
    QJsonObject branch_map;
    for (const BranchState& branch : branches)
        branch_map.insert(branch.id, branch_object(branch));
    branch_map = with_unknown(branch_map, unknown_branches_);

    QJsonObject equipped;
    for (auto it = equipped_cosmetics.cbegin(); it != equipped_cosmetics.cend(); ++it)
        equipped.insert(it.key(), it.value());

    QJsonArray ledger;
    for (const VeresiyeEntry& entry : veresiye_ledger)
        ledger.append(ledger_entry_object(entry));

    QJsonArray quests;
    for (const DailyQuest& quest : daily_quests)
        quests.append(quest_object(quest));

    QJsonArray album;
    for (int day : album_claimed_days)
        album.append(day);

    QJsonObject inventory;
    for (auto it = borsa_inventory.cbegin(); it != borsa_inventory.cend(); ++it)
        inventory.insert(it.key(), it.value());

    return with_unknown({
        {"version", SAVE_VERSION},
        {"shop_name", shop_name},
        {"has_completed_welcome", has_completed_welcome},
        {"cash", cash},
        {"lifetime_earnings", lifetime_earnings},
        {"golden_apples", golden_apples},
        {"day_count", day_count},
        {"current_branch_id", current_branch_id},
        {"branches", branch_map},
        {"owned_cosmetics", QJsonArray::fromStringList(owned_cosmetics)},
        {"equipped_cosmetics", equipped},
        {"unlocked_mascots", QJsonArray::fromStringList(unlocked_mascots)},
        {"weather", weather},
        {"season", season},
        {"veresiye_ledger", ledger},
        {"daily_quests", quests},
        {"daily_gift_claimed_day", daily_gift_claimed_day},
        {"wheel_last_spin_day", wheel_last_spin_day},
        {"album_claimed_days", album},
        {"festival_state", festival_state},
        {"borsa_inventory", inventory},
        {"daily_free_tea_left", daily_free_tea_left},
        {"daily_visit_bonuses_left", daily_visit_bonuses_left},
        {"last_saved_unix", unix_now_()},
        {"credited_delivery_id", credited_delivery_id},
        {"history", history.to_json()},
    }, unknown_keys_);
}

// A save merges into the current state: a key that is absent, or whose value has the wrong type,
// leaves its field as it was. The server's saves come through here too, so nothing is trusted.
void GameState::load_save(const QJsonObject& data)
{
    if (data.isEmpty())
        return;
    const auto value = [&](const char* key) { return data.value(QLatin1String(key)); };

    shop_name = text_or(value("shop_name"), shop_name);
    if (const QJsonValue v = value("has_completed_welcome"); v.isBool())
        has_completed_welcome = v.toBool();
    cash = std::max(0.0, real(value("cash"), cash));
    lifetime_earnings = std::max(0.0, real(value("lifetime_earnings"), lifetime_earnings));
    golden_apples = std::max(0, whole(value("golden_apples"), golden_apples));
    day_count = std::max(1, whole(value("day_count"), day_count));
    if (const QJsonValue v = value("current_branch_id"); v.isString() && find_branch(v.toString()))
        current_branch_id = v.toString();

    if (const QJsonValue v = value("branches"); v.isObject()) {
        const QJsonObject saved = v.toObject();
        for (BranchState& branch : branches) {
            const QJsonValue entry = saved.value(branch.id);
            if (entry.isObject()) {
                load_branch(branch, entry.toObject());
                bound_branch(branch, config_);
            }
        }
        // A branch of a later version earns nothing here; it only travels with the save.
        merge_unknown(unknown_branches_, saved, [this](const QString& id) { return find_branch(id) != nullptr; });
    }

    if (const QJsonValue v = value("owned_cosmetics"); v.isArray())
        owned_cosmetics = strings_of(v.toArray());
    if (const QJsonValue v = value("equipped_cosmetics"); v.isObject()) {
        const QJsonObject saved = v.toObject();
        for (auto it = saved.begin(); it != saved.end(); ++it)
            if (it.value().isString())
                equipped_cosmetics.insert(it.key(), it.value().toString());
    }
    if (const QJsonValue v = value("unlocked_mascots"); v.isArray())
        unlocked_mascots = strings_of(v.toArray());
    weather = text_or(value("weather"), weather);
    season = text_or(value("season"), season);

    if (const QJsonValue v = value("veresiye_ledger"); v.isArray()) {
        const QJsonArray saved = v.toArray();
        veresiye_ledger.clear();
        veresiye_ledger.reserve(saved.size());
        for (const QJsonValue& entry : saved)
            if (entry.isObject())
                veresiye_ledger.append(ledger_entry_from(entry.toObject()));
    }
    // An empty list (or one with nothing usable in it) would leave the player without quests
    // until the next day; today's quests stay instead.
    if (const QJsonValue v = value("daily_quests"); v.isArray()) {
        QList<DailyQuest> quests;
        for (const QJsonValue& quest : v.toArray())
            if (quest.isObject())
                quests.append(quest_from(quest.toObject()));
        if (!quests.isEmpty())
            daily_quests = std::move(quests);
    }

    daily_gift_claimed_day = whole(value("daily_gift_claimed_day"), daily_gift_claimed_day);
    wheel_last_spin_day = whole(value("wheel_last_spin_day"), wheel_last_spin_day);
    if (const QJsonValue v = value("album_claimed_days"); v.isArray()) {
        const QJsonArray saved = v.toArray();
        album_claimed_days.clear();
        album_claimed_days.reserve(saved.size());
        for (const QJsonValue& day : saved)
            if (day.isDouble())
                album_claimed_days.append(whole(day));
    }
    if (const QJsonValue v = value("festival_state"); v.isObject()) {
        const QJsonObject saved = v.toObject();
        for (auto it = saved.begin(); it != saved.end(); ++it)
            festival_state.insert(it.key(), it.value());
    }
    if (const QJsonValue v = value("borsa_inventory"); v.isObject()) {
        const QJsonObject saved = v.toObject();
        for (auto it = saved.begin(); it != saved.end(); ++it)
            if (it.value().isDouble())
                borsa_inventory.insert(it.key(), std::max(0, whole(it.value())));
    }
    daily_free_tea_left = std::max(0, whole(value("daily_free_tea_left"), daily_free_tea_left));
    daily_visit_bonuses_left = std::max(0, whole(value("daily_visit_bonuses_left"), daily_visit_bonuses_left));

    last_saved_unix_ = whole<qint64>(value("last_saved_unix"), 0);
    // The delivery credited goes with the money of the same save: a save without one (from an
    // older game, or of another account) has credited none.
    credited_delivery_id = std::max<qint64>(0, whole<qint64>(value("credited_delivery_id"), 0));
    // An older save has no history: the shop's history starts with this game.
    if (const QJsonValue v = value("history"); v.isObject()) {
        QStringList branch_ids;
        for (const BranchState& branch : branches)
            branch_ids << branch.id;
        history = ShopHistory::from_json(v.toObject(), branch_ids);
    }
    merge_unknown(unknown_keys_, data, is_saved_key);
    sync_last_title();
    emit state_changed();
}

void GameState::save_local()
{
    if (save_sink_) {
        save_sink_(*this);
        return;
    }
    if (newer_save_ && !keep_newer_save())
        return;
    // A failed write is retried by the next save. Looked at before and after: a write on the
    // writer's thread lands a moment later, one without a writer at once.
    note_save_outcome();
    const QJsonObject save = serialize_save();
    AtomicFile::write_behind(save_path(), QJsonDocument(save).toJson(QJsonDocument::Compact), std::nullopt,
                             save_report_);
    note_save_outcome();
    if (!damaged_save_offer_)
        backups_.keep_if_due(save);
}

bool GameState::replace_save(const QJsonObject& save, bool keep_current)
{
    if (keep_current && !backups_.keep(serialize_save()))
        return false;

    // A new game's values first, so nothing of the running game outlives a field the save leaves out.
    GameState fresh(config_, i18n_, nullptr, data_dir_, unix_now_, random_);
    shop_name = fresh.shop_name;
    has_completed_welcome = fresh.has_completed_welcome;
    cash = fresh.cash;
    lifetime_earnings = fresh.lifetime_earnings;
    golden_apples = fresh.golden_apples;
    day_count = fresh.day_count;
    current_branch_id = fresh.current_branch_id;
    // Element by element: screens hold pointers into the list.
    for (size_t i = 0; i < branches.size() && i < fresh.branches.size(); ++i)
        branches[i] = fresh.branches[i];
    owned_cosmetics = fresh.owned_cosmetics;
    equipped_cosmetics = fresh.equipped_cosmetics;
    unlocked_mascots = fresh.unlocked_mascots;
    weather = fresh.weather;
    season = fresh.season;
    active_event.reset();
    veresiye_ledger = fresh.veresiye_ledger;
    daily_quests = fresh.daily_quests;
    daily_gift_claimed_day = fresh.daily_gift_claimed_day;
    wheel_last_spin_day = fresh.wheel_last_spin_day;
    album_claimed_days = fresh.album_claimed_days;
    festival_state = fresh.festival_state;
    borsa_inventory = fresh.borsa_inventory;
    gossip_log = fresh.gossip_log;
    daily_free_tea_left = fresh.daily_free_tea_left;
    daily_visit_bonuses_left = fresh.daily_visit_bonuses_left;
    pending_offline_seconds = 0;
    pending_offline_amount = 0;
    credited_delivery_id = fresh.credited_delivery_id;
    // A save without a history (an older game's) starts an empty one, not the replaced shop's.
    history = fresh.history;
    unknown_keys_ = {};
    unknown_branches_ = {};
    day_accumulator_ = 0;
    sale_accumulator_ = 0;
    event_cooldown_ = FIRST_EVENT_DELAY;
    rival_penalty_timer_ = 0;

    damaged_save_offer_.reset();
    load_save(save);
    save_local();
    return true;
}

// The later version finds its own save whole in the copy, whatever this version could not carry
// (a record it reads field by field, say). The first copy is the one kept.
bool GameState::keep_newer_save()
{
    if (!QFile::exists(newer_save_->copy_path) && !AtomicFile::write(newer_save_->copy_path, newer_save_->bytes))
        return false;
    newer_save_.reset();
    return true;
}

void GameState::note_save_outcome()
{
    const std::optional<AtomicFile::Outcome> outcome = save_report_->take();
    if (outcome == AtomicFile::Outcome::Written) {
        disk_full_told_ = false;
    } else if (outcome == AtomicFile::Outcome::DiskFull && !disk_full_told_) {
        // Any other failure (a read-only directory, say) is nothing the player can mend in play.
        disk_full_told_ = true;
        toast(text(QStringLiteral("toast_save_disk_full")), true);
    }
}

void GameState::load_local()
{
    const QString path = save_path();
    AtomicFile::remove_leftovers(path);
    backups_.remove_leftovers();
    const std::optional<QByteArray> bytes = AtomicFile::read(path);
    if (!bytes)
        return;

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // The next save replaces the file; a copy keeps the player's progress recoverable.
        if (!corrupt_save_kept_)
            corrupt_save_kept_ = AtomicFile::write(path + QStringLiteral(".corrupt"), *bytes);
        damaged_save_offer_ = backups_.newest_readable();
        return;
    }

    const int version = whole(document.object().value(QLatin1String("version")));
    if (version > SAVE_VERSION) {
        newer_save_ = NewerSave{path + QStringLiteral(".v") + QString::number(version), *bytes};
        keep_newer_save();
    }
    load_save(document.object());
    if (last_saved_unix_ > 0)
        credit_time_away(unix_now_() - last_saved_unix_);
}

void GameState::credit_time_away(qint64 seconds)
{
    // A clock that went backwards gives no time away at all.
    const qint64 elapsed = std::clamp(seconds, qint64(0), Economy::OFFLINE_CAP_SECONDS);
    const double amount = Economy::offline_amount(std::max(0.0, get_total_net_rate()), elapsed);
    if (amount > 5)
        apply_offline_earnings(elapsed, amount);
}

void GameState::apply_offline_earnings(qint64 seconds, double amount)
{
    if (seconds < 60 || !(amount > 0) || !std::isfinite(amount))
        return;
    pending_offline_seconds = seconds;
    pending_offline_amount = amount;
    earn(amount);
    emit offline_earnings_ready(seconds, amount);
    changed_and_saved();
}
