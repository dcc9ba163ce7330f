#pragma once

#include <QJsonValue>
#include <QString>

// `settings.json`, shared by I18n, ThemeManager and SoundManager without any settings object in
// memory: each service reads its own key once at start and writes it back with read-merge-write,
// so the keys of the others (and unknown keys) survive.
class SettingsFile {
public:
    explicit SettingsFile(const QString& data_dir);

    QString path() const { return path_; }

    // The key's value, or an undefined value when the file is missing, unreadable, not an object or
    // lacks the key.
    QJsonValue read_key(const QString& key) const;

    // Read-merge-write of one key. A file that is not a JSON object is replaced by an object holding
    // only this key. Returns false when the file could not be written (callers stay silent).
    bool write_key(const QString& key, const QJsonValue& value) const;

private:
    QString path_;
};
