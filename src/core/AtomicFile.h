#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Whole-file reads and writes. Writes go through QSaveFile, so a crash or a power loss leaves either
// the old file or the new one, never a torn mix.
namespace AtomicFile {

// Replaces the file with `data`; creates the directory when needed. False when nothing was written.
bool write(const QString& path, const QByteArray& data);

// The whole content, or nothing when the file is missing or cannot be opened.
std::optional<QByteArray> read(const QString& path);

// The file parsed as a JSON object, or nothing when it is missing, unreadable or not an object.
std::optional<QJsonObject> read_object(const QString& path);

// Writes the object as compact JSON.
bool write_object(const QString& path, const QJsonObject& object);

} // namespace AtomicFile
