#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QJsonObject>
#include <QString>

#include <optional>

// Whole-file reads and writes. Writes go through QSaveFile, so a crash or a power loss leaves either
// the old file or the new one, never a torn mix.
namespace AtomicFile {

// Replaces the file with `data`; creates the directory when needed. False when nothing was written.
// With `permissions` the new file gets exactly those before the first byte is written, so a private
// file's content is never readable by others, whatever the old file or the umask allowed.
bool write(const QString& path, const QByteArray& data,
           std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// The whole content, or nothing when the file is missing or cannot be opened.
std::optional<QByteArray> read(const QString& path);

// The file parsed as a JSON object, or nothing when it is missing, unreadable or not an object.
std::optional<QJsonObject> read_object(const QString& path);

// Deletes what writes of `path` that were cut short (the process killed, the power lost) left
// behind: QSaveFile's temporary files next to it, named after it with a dot and six letters or
// digits. Each owner of a file calls this once when it starts, before its first read.
void remove_leftovers(const QString& path);

// Writes the object as compact JSON.
bool write_object(const QString& path, const QJsonObject& object,
                  std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace AtomicFile
