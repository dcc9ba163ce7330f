#include "core/SaveBackups.h"

#include "core/AtomicFile.h"
#include "core/GameConfig.h"
#include "core/GameState.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const QString BACKUP_DIR = QStringLiteral("backups");

QString file_name_for(qint64 kept_unix)
{
    return QStringLiteral("save-%1.json").arg(kept_unix);
}

} // namespace

// Read as the game loads a save: a missing or mistyped field is a new game's.
SaveSummary SaveSummary::of(const QJsonObject& save)
{
    SaveSummary summary;
    const QJsonValue shop = save.value(QLatin1String("shop_name"));
    summary.shop_name = shop.isString() ? shop.toString() : QStringLiteral("Zerbostan");
    const double earnings = save.value(QLatin1String("lifetime_earnings")).toDouble(0);
    summary.lifetime_earnings = std::isfinite(earnings) ? std::max(0.0, earnings) : 0.0;
    const double day = save.value(QLatin1String("day_count")).toDouble(1);
    summary.day = std::isfinite(day) ? int(std::clamp(day, 1.0, double(GameState::COUNT_LIMIT))) : 1;
    return summary;
}

const TitleDef& SaveSummary::title(const GameConfig& config) const
{
    const QList<TitleDef>& titles = config.TITLES();
    const TitleDef* answer = &titles.front();
    for (const TitleDef& row : titles)
        if (row.req_earnings <= lifetime_earnings)
            answer = &row;
    return *answer;
}

SaveBackups::SaveBackups(const QString& data_dir, UnixClock unix_now)
    : data_dir_(data_dir)
    , unix_now_(std::move(unix_now))
{
}

QString SaveBackups::dir() const { return QDir(data_dir_).filePath(BACKUP_DIR); }

std::optional<qint64> SaveBackups::kept_unix_of(const QString& file_name)
{
    static const QRegularExpression pattern(QStringLiteral("^save-(\\d{1,15})\\.json$"));
    const QRegularExpressionMatch match = pattern.match(file_name);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

QList<SaveBackups::Entry> SaveBackups::list() const
{
    const QDir folder(dir());
    QList<Entry> entries;
    for (const QString& name : folder.entryList({QStringLiteral("save-*.json")}, QDir::Files)) {
        const std::optional<qint64> kept = kept_unix_of(name);
        if (!kept)
            continue;
        Entry entry;
        entry.path = folder.filePath(name);
        entry.kept_unix = *kept;
        if (const std::optional<QJsonObject> save = read(entry.path)) {
            entry.readable = true;
            entry.summary = SaveSummary::of(*save);
        }
        entries << entry;
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.kept_unix > b.kept_unix; });
    return entries;
}

std::optional<SaveBackups::Entry> SaveBackups::newest_readable() const
{
    for (const Entry& entry : list())
        if (entry.readable)
            return entry;
    return std::nullopt;
}

std::optional<QJsonObject> SaveBackups::read(const QString& path)
{
    std::optional<QJsonObject> save = AtomicFile::read_object(path);
    if (save && save->isEmpty())
        return std::nullopt;
    return save;
}

// A copy is rare (ten minutes apart at the least) and small, so it is written at once: the oldest
// goes only after the new one is known to be on the disk.
bool SaveBackups::keep(const QJsonObject& save)
{
    note_newest();
    const qint64 now = unix_now_();
    if (!AtomicFile::write_object(QDir(dir()).filePath(file_name_for(now)), save))
        return false;
    newest_unix_ = now;
    newest_day_ = SaveSummary::of(save).day;

    const QList<Entry> entries = list();
    for (qsizetype i = KEEP; i < entries.size(); ++i)
        QFile::remove(entries[i].path);
    return true;
}

bool SaveBackups::keep_if_due(const QJsonObject& save)
{
    note_newest();
    if (newest_day_ == SaveSummary::of(save).day || unix_now_() - newest_unix_ < MIN_INTERVAL_SECONDS)
        return false;
    return keep(save);
}

void SaveBackups::note_newest()
{
    if (newest_known_)
        return;
    newest_known_ = true;
    const QList<Entry> entries = list();
    if (entries.isEmpty())
        return;
    newest_unix_ = entries.front().kept_unix;
    // A damaged newest copy holds no day; the day to move on from is the newest readable one's.
    for (const Entry& entry : entries) {
        if (entry.readable) {
            newest_day_ = entry.summary.day;
            break;
        }
    }
}

// What a copy cut short (the process killed, the power lost) left: QSaveFile's temporary file,
// named after the copy with a dot and six letters or digits.
void SaveBackups::remove_leftovers()
{
    static const QRegularExpression pattern(QStringLiteral("^save-\\d{1,15}\\.json\\.[A-Za-z0-9]{6}$"));
    const QDir folder(dir());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        if (pattern.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
}
