#pragma once

#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Random.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

// Shared by the fuzz harnesses: the application object, a scratch data directory per input, and
// the invariants every harness checks after its input. A broken invariant aborts, so libFuzzer
// keeps the input that broke it.
namespace Fuzz {

constexpr qint64 NOW = 1'800'000'000;

[[noreturn]] inline void fail(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "invariant broken: %s %s\n", what, qPrintable(detail));
    std::fflush(stderr);
    std::abort();
}

inline void require(bool condition, const char* what, const QString& detail = QString())
{
    if (!condition)
        fail(what, detail);
}

// One application object for the whole run; harnesses call this from LLVMFuzzerInitialize.
inline void init_app()
{
    static int argc = 1;
    static char name[] = "zerbostan-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Warnings about rejected packs and the like are expected by the thousand.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// A data directory emptied for every input. It lives in memory when the system offers a RAM disk,
// since every input writes files.
inline QString fresh_dir(const QString& name = QStringLiteral("data"))
{
    static const QString base = [] {
        const QString shm = QStringLiteral("/dev/shm");
        return QDir(shm).exists() ? shm : QDir::tempPath();
    }();
    static QTemporaryDir root(QDir(base).filePath(QStringLiteral("zerbostan-fuzz-XXXXXX")));
    const QString dir = QDir(root.path()).filePath(name);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

inline void write_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail("scratch file could not be written", path);
}

// Splits an input into the parts of a multi-part harness, separated by a line holding only the
// record separator character (0x1e).
inline QList<QByteArray> split_parts(const QByteArray& input)
{
    QList<QByteArray> parts;
    const QByteArray separator("\n\x1e\n");
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = input.indexOf(separator, start);
        if (at < 0) {
            parts.append(input.mid(start));
            return parts;
        }
        parts.append(input.mid(start, at - start));
        start = at + separator.size();
    }
}

// ---- A mutator that knows JSON ----------------------------------------------------------------
// Byte flips rarely turn a number of a valid document into another valid number; this mutator
// replaces one value anywhere in a document with one of the values that break code (limits of
// int and double, wrong types, empty containers) or drops one key, and keeps the rest intact.

inline QJsonValue interesting_value(std::mt19937& rng)
{
    static const QList<QJsonValue> values = {
        -1, 0, 1, 2, -2147483648.0, 2147483647.0, 2147483648.0, 4294967296.0, 9007199254740993.0, -9007199254740993.0,
        1e308, -1e308, 1e-308, 0.5, -0.5, 99.99, 1e15, -1e15, 43200, 43201, 120, 119, 60, 59, 1799999999, 1800000001,
        QString(), QStringLiteral("x"), QStringLiteral("sahil"), QStringLiteral("mahalle"), QStringLiteral("domates"),
        QStringLiteral("1.0.1"), QString(QChar(0)) + QStringLiteral("\n"), QString(QChar(0xD800)), true, false, QJsonValue::Null,
        QJsonArray(), QJsonObject(), QJsonArray{1, "a"}, QJsonObject{{"ok", true}},
    };
    return values[std::uniform_int_distribution<qsizetype>(0, values.size() - 1)(rng)];
}

// Replaces (or, now and then, removes) the value at the `target`-th position of a depth-first walk.
inline QJsonValue mutate_at(const QJsonValue& value, int& target, std::mt19937& rng, bool& done)
{
    if (done)
        return value;
    if (target-- == 0) {
        done = true;
        return interesting_value(rng);
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (const QString& key : object.keys()) {
            if (done)
                break;
            if (target == 0 && std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
                object.remove(key);
                done = true;
                break;
            }
            object.insert(key, mutate_at(object.value(key), target, rng, done));
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size() && !done; ++i)
            array[i] = mutate_at(array.at(i), target, rng, done);
        return array;
    }
    return value;
}

inline int count_values(const QJsonValue& value)
{
    int n = 1;
    if (value.isObject())
        for (const QJsonValue& v : value.toObject())
            n += count_values(v);
    else if (value.isArray())
        for (const QJsonValue& v : value.toArray())
            n += count_values(v);
    return n;
}

// Mutates `text` in place when it is a JSON document; false when it is none.
inline bool mutate_json_text(QByteArray& text, std::mt19937& rng)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    const QJsonValue root = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    int target = std::uniform_int_distribution<int>(1, std::max(1, count_values(root) - 1))(rng);
    bool done = false;
    const QJsonValue mutated = mutate_at(root, target, rng, done);
    text = mutated.isObject() ? QJsonDocument(mutated.toObject()).toJson(QJsonDocument::Compact)
                              : QJsonDocument(mutated.toArray()).toJson(QJsonDocument::Compact);
    return true;
}

// The custom mutator of the JSON harnesses: half the time a JSON-aware change to one part (the
// whole part, or what follows its first line), else libFuzzer's own byte mutations.
inline size_t mutate_json_input(uint8_t* data, size_t size, size_t max_size, unsigned seed)
{
    std::mt19937 rng(seed);
    if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
        QList<QByteArray> parts = split_parts(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        const qsizetype pick = std::uniform_int_distribution<qsizetype>(0, parts.size() - 1)(rng);
        QByteArray& part = parts[pick];
        bool changed = mutate_json_text(part, rng);
        if (!changed) {
            const qsizetype line_end = part.indexOf('\n');
            if (line_end >= 0) {
                QByteArray body = part.mid(line_end + 1);
                changed = mutate_json_text(body, rng);
                if (changed)
                    part = part.left(line_end + 1) + body;
            }
        }
        if (changed) {
            const QByteArray out = parts.join(QByteArray("\n\x1e\n"));
            if (size_t(out.size()) <= max_size) {
                std::memcpy(data, out.constData(), size_t(out.size()));
                return size_t(out.size());
            }
        }
    }
    return LLVMFuzzerMutate(data, size, max_size);
}

#define ZERBOSTAN_FUZZ_JSON_MUTATOR                                                                          \
    extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) \
    {                                                                                                        \
        return Fuzz::mutate_json_input(data, size, max_size, seed);                                          \
    }

// Delivers everything queued on the event loop (fake network answers, deleteLater) until nothing
// moves any more.
inline void pump(const std::function<bool()>& busy = {})
{
    for (int round = 0; round < 64; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (busy && !busy())
            break;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A game with its catalogue and text service, in `dir`, with a fixed clock.
struct Game {
    explicit Game(const QString& dir, quint64 seed = 1) : random(seed)
    {
        i18n = std::make_unique<I18n>(dir);
        game = std::make_unique<GameState>(config, i18n.get(), nullptr, dir, [this] { return now; }, random);
    }

    qint64 now = NOW;
    Random random;
    GameConfig config;
    std::unique_ptr<I18n> i18n;
    std::unique_ptr<GameState> game;
};

inline bool is_whole(const QJsonValue& value)
{
    return value.isDouble() && std::isfinite(value.toDouble()) && std::trunc(value.toDouble()) == value.toDouble();
}

inline void require_whole_values(const QJsonValue& container, const char* what)
{
    if (container.isObject()) {
        const QJsonObject object = container.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            require(is_whole(it.value()), what, it.key());
    } else if (container.isArray()) {
        for (const QJsonValue& value : container.toArray())
            require(is_whole(value), what);
    }
}

// The player's numbers after any input: money and stock never below 0 nor NaN, lifetime earnings
// never below `lifetime_floor` (what they were before the step), whole numbers whole.
inline void check_state(const GameState& g, double lifetime_floor, const char* step)
{
    const QString where = QString::fromLatin1(step);
    require(std::isfinite(g.cash) && g.cash >= 0, "cash is negative or not a number", where);
    require(std::isfinite(g.lifetime_earnings) && g.lifetime_earnings >= 0, "lifetime earnings broken", where);
    require(g.lifetime_earnings >= lifetime_floor, "lifetime earnings went down", where);
    require(g.golden_apples >= 0, "golden apples below 0", where);
    require(g.day_count >= 1, "day below 1", where);
    require(g.daily_free_tea_left >= 0 && g.daily_visit_bonuses_left >= 0, "daily counts below 0", where);
    require(std::isfinite(g.pending_offline_amount) && g.pending_offline_amount >= 0, "pending offline amount", where);
    require(g.pending_offline_seconds >= 0, "pending offline seconds", where);
    for (auto it = g.borsa_inventory.cbegin(); it != g.borsa_inventory.cend(); ++it)
        require(it.value() >= 0, "stock below 0", it.key());
    for (const BranchState& b : g.branches) {
        require(std::isfinite(b.morale) && std::isfinite(b.popularity) && std::isfinite(b.price_policy),
                "branch value not finite", b.id);
    }
    for (const VeresiyeEntry& e : g.veresiye_ledger)
        require(std::isfinite(e.amount) && std::isfinite(e.repay_amount) && std::isfinite(e.time_left),
                "ledger value not finite", e.name);

    const QJsonObject save = g.serialize_save();
    for (const char* key : {"golden_apples", "day_count", "daily_gift_claimed_day", "wheel_last_spin_day",
                            "daily_free_tea_left", "daily_visit_bonuses_left", "last_saved_unix"})
        require(is_whole(save.value(QLatin1String(key))), "count not whole", QString::fromLatin1(key));
    // A branch only a later version knows is carried as it came; the game's own are checked.
    const QJsonObject branches = save.value(QLatin1String("branches")).toObject();
    for (const BranchState& b : g.branches) {
        const QJsonObject branch = branches.value(b.id).toObject();
        require_whole_values(branch.value(QLatin1String("upgrades")), "upgrade level not whole");
        require_whole_values(branch.value(QLatin1String("staff")), "staff level not whole");
    }
    require_whole_values(save.value(QLatin1String("borsa_inventory")), "stock not whole");
    require_whole_values(save.value(QLatin1String("album_claimed_days")), "album day not whole");
}

// The object as text, read back and written again. Qt reads a whole number beyond 2^53 back as an
// integer, which compares unequal to the same double and is written without the exponent: one
// number can stand in a save in two ways, and in one once it has been read.
inline QByteArray canonical_text(const QJsonObject& object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return QJsonDocument(QJsonDocument::fromJson(text).object()).toJson(QJsonDocument::Compact);
}

// The state serialises to a save whose compact text loads into a fresh game as the same state.
inline void check_round_trip(const GameState& g, const char* step)
{
    const QJsonObject first = g.serialize_save();
    const QByteArray text = QJsonDocument(first).toJson(QJsonDocument::Compact);
    QJsonParseError error{};
    const QJsonDocument parsed = QJsonDocument::fromJson(text, &error);
    require(error.error == QJsonParseError::NoError && parsed.isObject(), "save text does not parse", QString::fromLatin1(step));

    Game other(fresh_dir(QStringLiteral("round-trip")));
    other.game->load_save(parsed.object());
    // A value the save keeps as read (the festival's sales) comes back written the other way.
    const QJsonObject second = other.game->serialize_save();
    if (canonical_text(second) != canonical_text(first)) {
        for (auto it = first.begin(); it != first.end(); ++it) {
            if (canonical_text(QJsonObject{{"v", second.value(it.key())}})
                != canonical_text(QJsonObject{{"v", it.value()}})) {
                fail("save does not load back to the same state",
                     QString::fromLatin1(step) + QStringLiteral(": key ") + it.key() + QStringLiteral(": ")
                         + QString::fromUtf8(QJsonDocument(QJsonObject{{"before", it.value()}, {"after", second.value(it.key())}})
                                                 .toJson(QJsonDocument::Compact)));
            }
        }
        fail("save does not load back to the same state", QString::fromLatin1(step));
    }
}

// Plays the loaded game hard: frames short and long (events, days, the ledger), then every
// operation of the player on every branch and row, with the invariants checked after each group.
// Saves are dropped: the file path was taken by the load, and the checks serialise the state.
inline void exercise(GameState& g)
{
    g.set_save_sink([](const GameState&) {});
    double floor = g.lifetime_earnings;
    const auto step = [&](const char* name) {
        check_state(g, floor, name);
        floor = g.lifetime_earnings;
    };

    for (int i = 0; i < 8; ++i)
        g.process_frame(0.25);
    step("frames");
    g.process_frame(30); // the first event
    step("event frame");
    g.resolve_active_event(QStringLiteral("primary"));
    step("event answered");
    g.process_frame(70);
    g.resolve_active_event(QStringLiteral("secondary"));
    g.process_frame(200); // a long frame: a day and a large tick
    g.process_frame(0.25);
    step("long frames");

    const GameConfig& config = g.config();
    for (const BranchDef& branch : config.BRANCHES()) {
        g.unlock_branch(branch.id);
        g.switch_branch(branch.id);
        for (const UpgradeDef& row : config.UPGRADES()) {
            g.get_upgrade_cost(branch.id, row.id, 10);
            g.buy_upgrade(branch.id, row.id, 1);
            g.buy_upgrade(branch.id, row.id, -1);
        }
        step("upgrades");
        for (const StaffDef& row : config.STAFF_ROSTER())
            g.hire_or_upgrade_staff(branch.id, row.id);
        g.treat_staff_morale(branch.id, false);
        g.treat_staff_morale(branch.id, true);
        step("staff");
    }
    g.set_price_policy(0.5);
    g.claim_daily_gift(true);
    g.spin_lucky_wheel();
    for (int day = 0; day <= 19; ++day)
        g.claim_album_day(day);
    const QList<DailyQuest> quests = g.daily_quests;
    for (const DailyQuest& quest : quests)
        g.claim_quest(quest.id);
    step("rewards");
    for (const CosmeticDef& row : config.COSMETICS())
        g.buy_or_equip_cosmetic(row.id);
    for (const char* boost : {"rush", "morale", "tea"})
        g.buy_apple_boost(QLatin1String(boost));
    step("store");
    for (int i = 0; i < 3; ++i) {
        g.tap_register_bonus();
        g.festival_tap_sell();
    }
    g.festival_upgrade_stall();
    g.get_pending_notification_counts();
    g.apply_offline_earnings(60, 10);
    for (int i = 0; i < 8; ++i)
        g.process_frame(0.25);
    step("taps and festival");
}

} // namespace Fuzz
