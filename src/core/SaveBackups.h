#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class GameConfig;
struct TitleDef;

// What a save shows the player before it replaces the running game.
struct SaveSummary {
    QString shop_name;
    double lifetime_earnings = 0;
    int day = 1;

    static SaveSummary of(const QJsonObject& save);
    // The title the save's lifetime earnings have reached.
    const TitleDef& title(const GameConfig& config) const;
};

// Copies of the save under `backups/` in the data directory, so a damaged save file or a regretted
// import costs at most a game day. A copy is `backups/save-<unix seconds>.json`, written atomically;
// only the newest KEEP stay.
class SaveBackups {
public:
    using UnixClock = std::function<qint64()>;

    static constexpr int KEEP = 10;
    // A game day lasts little over a minute; ten minutes apart keep the copies a span worth returning to.
    static constexpr qint64 MIN_INTERVAL_SECONDS = 10 * 60;

    struct Entry {
        QString path;
        qint64 kept_unix = 0;
        bool readable = false; // a JSON object; the summary is empty otherwise
        SaveSummary summary;
    };

    SaveBackups(const QString& data_dir, UnixClock unix_now);

    QString dir() const;
    // Newest first, damaged copies included.
    QList<Entry> list() const;
    std::optional<Entry> newest_readable() const;
    // The save a copy holds; nothing when it is missing or damaged.
    static std::optional<QJsonObject> read(const QString& path);

    // Keeps `save` now. Only once the copy is on the disk are copies beyond the newest KEEP deleted,
    // so a failed write leaves every older copy in place.
    bool keep(const QJsonObject& save);
    // Keeps `save` when its day differs from the newest readable copy's and the newest copy is old enough.
    bool keep_if_due(const QJsonObject& save);
    // Deletes what copies cut short (the process killed, the power lost) left behind; once at start.
    void remove_leftovers();

private:
    static std::optional<qint64> kept_unix_of(const QString& file_name);
    void note_newest();

    QString data_dir_;
    UnixClock unix_now_;
    // The newest copy's time and the newest readable copy's day, read from the disk at the first use.
    bool newest_known_ = false;
    qint64 newest_unix_ = 0;
    std::optional<int> newest_day_;
};
