#include "core/SettingsFile.h"

#include "core/AtomicFile.h"

#include <QDir>

SettingsFile::SettingsFile(const QString& data_dir)
    : path_(QDir(data_dir).filePath(QStringLiteral("settings.json")))
{
    // Three services share the file and each starts with this; the first one cleans up.
    AtomicFile::remove_leftovers(path_);
}

QJsonValue SettingsFile::read_key(const QString& key) const
{
    const auto object = AtomicFile::read_object(path_);
    if (!object)
        return QJsonValue(QJsonValue::Undefined);
    return object->value(key);
}

bool SettingsFile::write_key(const QString& key, const QJsonValue& value) const
{
    QJsonObject object = AtomicFile::read_object(path_).value_or(QJsonObject());
    object.insert(key, value);
    return AtomicFile::write_object(path_, object);
}
