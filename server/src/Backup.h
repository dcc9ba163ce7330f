#pragma once

#include "DbConfig.h"

#include <QString>

// Copies of the database for safe keeping.
namespace Backup {

// Writes a consistent copy of the SQLite database to `target`, also while servers run on it. The
// copy goes to a temporary file beside the target, is checked and synced, and only then takes the
// target's name, so a failed backup leaves neither a partial file nor a damaged older copy. False,
// with `error` set, when it could not; PostgreSQL is backed up with its own tools.
bool write_copy(const DbConfig& db, const QString& target, QString* error);

} // namespace Backup
