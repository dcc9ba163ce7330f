/*
 * Copies a live SQLite database into a temporary file in the target's folder, opens that copy
 * again to check it, and renames it over the target. Until the rename, the QTemporaryFile object
 * owns the copy, so each early return also deletes it. The file is synced before the rename and
 * the folder after it.
 */
#include "Backup.h"

#include "Sql.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// fsync needs an open descriptor, so the path is opened just for this call. It serves the copy
// and, with O_DIRECTORY, its folder.
bool sync_path(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Reads errno as it stands, so it belongs directly after the call that failed.
QString system_error() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

namespace Backup {

bool write_copy(const DbConfig& db, const QString& target, QString* error)
{
    if (db.dialect == Dialect::Postgres) {
        *error = QStringLiteral("the database is PostgreSQL: back it up with pg_dump, which gives a consistent copy while "
                                "servers run (pg_dump -Fc -f zerbostan.dump %1)")
                     .arg(db.database);
        return false;
    }
    const QFileInfo source(db.sqlite_path);
    if (!source.isFile()) {
        *error = QStringLiteral("there is no database at %1").arg(db.sqlite_path);
        return false;
    }
    const QFileInfo destination(target);
    // Canonical paths resolve links, so a target that is a link to the database is refused too.
    if (destination.exists() && destination.canonicalFilePath() == source.canonicalFilePath()) {
        *error = QStringLiteral("the copy would replace the database itself");
        return false;
    }

    // Hidden, and readable by the owner only: the copy holds password hashes.
    QTemporaryFile part(destination.absolutePath() + QStringLiteral("/.%1.XXXXXX.part").arg(destination.fileName()));
    if (!part.open()) {
        *error = QStringLiteral("cannot write in %1: %2").arg(destination.absolutePath(), part.errorString());
        return false;
    }
    // Closes the handle but keeps the file, which SQLite opens by name.
    part.close();
    try {
        // VACUUM INTO reads one snapshot, as any reader does, and writes into the empty file.
        {
            Sql copier(db, QStringLiteral("backup"), Sql::Mode::ReadOnly);
            copier.exec(QStringLiteral("VACUUM INTO ?"), {part.fileName()});
        }
        // A default DbConfig is already SQLite, so the path is enough.
        DbConfig copy;
        copy.sqlite_path = part.fileName();
        Sql check(copy, QStringLiteral("backup-check"), Sql::Mode::ReadOnly);
        const auto verdict = check.row(QStringLiteral("PRAGMA quick_check"));
        // quick_check gives the single row "ok" for a sound file, otherwise descriptions of
        // problems, of which the first is reported.
        if (!verdict || verdict->value(0).toString() != QLatin1String("ok")) {
            *error = QStringLiteral("the copy failed its check: %1").arg(verdict ? verdict->value(0).toString() : QString());
            return false;
        }
    } catch (const DbError& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    // SQLite does not sync what VACUUM INTO wrote: the copy reaches the disk before it takes the name.
    if (!sync_path(part.fileName(), O_RDONLY)) {
        *error = QStringLiteral("cannot sync the copy: %1").arg(system_error());
        return false;
    }
    // Both names lie in one folder, so the rename swaps the file in atomically.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(destination.absoluteFilePath()).constData())
        != 0) {
        *error = QStringLiteral("cannot name the copy %1: %2").arg(destination.absoluteFilePath(), system_error());
        return false;
    }
    // The temporary name is gone now, so there is nothing left to remove.
    part.setAutoRemove(false);
    sync_path(destination.absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace Backup
