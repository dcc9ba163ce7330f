#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

// Levels of a branch's upgrades or staff. The catalogue's ids are held by row position (the
// economy reads them every tick); ids that only a save knows are kept aside so they survive a
// round trip, and earn nothing.
class LevelMap {
public:
    LevelMap() = default;
    explicit LevelMap(const QStringList& known_ids) : ids_(known_ids), levels_(known_ids.size(), 0) {}

    int at(int index) const { return index >= 0 && index < levels_.size() ? levels_[index] : 0; }
    void set_at(int index, int level) { levels_[index] = level; }

    int level(const QString& id) const
    {
        const int i = int(ids_.indexOf(id));
        return i >= 0 ? levels_[i] : extra_.value(id, 0);
    }
    void set(const QString& id, int level)
    {
        const int i = int(ids_.indexOf(id));
        if (i >= 0)
            levels_[i] = level;
        else
            extra_.insert(id, level);
    }

    int known_count() const { return int(levels_.size()); }
    const QStringList& known_ids() const { return ids_; }
    const QMap<QString, int>& extra() const { return extra_; }

    // Every entry: the catalogue's ids in table order, then the others.
    template <typename F>
    void for_each(F&& visit) const
    {
        for (qsizetype i = 0; i < levels_.size(); ++i)
            visit(ids_[i], levels_[i]);
        for (auto it = extra_.cbegin(); it != extra_.cend(); ++it)
            visit(it.key(), it.value());
    }

    bool operator==(const LevelMap&) const = default;

private:
    QStringList ids_;
    QList<int> levels_;
    QMap<QString, int> extra_;
};

struct BranchState {
    QString id;
    bool unlocked = false;
    double price_policy = 1.0;
    double morale = 85;
    double popularity = 10;
    LevelMap upgrades;
    LevelMap staff;
    QJsonObject unknown_keys; // what only a save knows of the branch, written back unchanged

    bool operator==(const BranchState&) const = default;
};

struct PriceMetrics {
    double policy = 1.0;
    double customer_mult = 1.0;
    double per_person_mult = 1.0;
    double popularity = 0;
    double popularity_delta = 0;
    double customers_per_min = 0;
    double congestion_pct = 0;
    double income_mult = 1.0;
};

struct UpgradeQuote {
    int count = 0;
    double cost = 0;
    bool affordable = false; // absent in the unknown and maxed forms, read as false
    bool maxed = false;
};

struct ActiveEvent {
    QString type; // "tahsildar", "veresiye" or "rival"
    QString title;
    QString desc;
    double cost = 0;
    QString npc_name;
    double repay_amount = 0; // "veresiye" only
    QString regular_id;      // "veresiye" only

    bool operator==(const ActiveEvent&) const = default;
};

struct VeresiyeEntry {
    QString name;
    double amount = 0;
    double repay_amount = 0;
    double time_left = 0;

    bool operator==(const VeresiyeEntry&) const = default;
};

struct DailyQuest {
    QString id;
    QString type; // "sales", "upgrades", "taps" or "gifts"
    int target = 0;
    int progress = 0;
    int reward_apples = 0;
    double reward_cash = 0;
    bool claimed = false;

    bool operator==(const DailyQuest&) const = default;
};

struct GiftResult {
    bool ok = false;
    double cash = 0;
    int apples = 0;
};

struct WheelResult {
    bool ok = false;
    int index = 0;
    QString prize_label;
};

struct NotificationCounts {
    int upgrades = 0;
    int quests = 0;
    int staff = 0;
    int hal = 0;
};

Q_DECLARE_METATYPE(ActiveEvent)
