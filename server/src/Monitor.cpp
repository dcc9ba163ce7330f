/*
 * Runs one background thread that queries the database and publishes the outcome in atomics, which
 * the const readers load without taking the mutex. run() probes, counts when due, then sleeps
 * until the next round or until stop() wakes it. The mutex and condition variable cover only the
 * two plain flags, `stopping_` and `first_done_`.
 */
#include "Monitor.h"

#include "Log.h"
#include "Sql.h"

#include <QDateTime>

#include <sys/stat.h>

#include <chrono>

namespace {

// Monotonic time, so setting the system clock cannot stretch or cut a deadline. The values only
// make sense when compared with each other.
qint64 steady_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

Monitor::Monitor(const DbConfig& db) : db_(db) {}

Monitor::~Monitor() { stop(); }

void Monitor::start()
{
    // Must happen before the thread starts: probe() reads `device_` and `inode_` there without a
    // lock.
    if (db_.dialect == Dialect::Sqlite) {
        struct stat file {};
        if (::stat(db_.sqlite_path.toLocal8Bit().constData(), &file) == 0) {
            device_ = file.st_dev;
            inode_ = file.st_ino;
        }
    }
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return first_done_; });
}

void Monitor::stop()
{
    {
        // Set under the mutex, so the flag cannot change between run() testing it and going to
        // sleep, which would lose the wake-up.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool Monitor::database_up() const
{
    // A query sent at 10000 ms with a 4000 ms limit is due at 14000; from then on this returns
    // false although `up_` still holds the last finished result.
    const qint64 due = answer_due_ms_.load();
    return up_.load() && (due == 0 || steady_ms() < due);
}

void Monitor::run()
{
    std::unique_ptr<Sql> sql;
    // One interval in the past, so the first successful probe is followed by a count at once,
    // before start() returns.
    qint64 counted_at = -COUNT_INTERVAL_MS;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Released while queries run, so stop() can set its flag meanwhile; its join still waits
        // for the query under way.
        lock.unlock();
        answer_due_ms_.store(steady_ms() + PROBE_TIMEOUT_MS);
        const QString fault = probe(sql);
        answer_due_ms_.store(0);
        const bool up = fault.isEmpty();
        // One line when the state changes, not one a second.
        if (!up && (up_.load() || !first_done_))
            Log::line(QStringLiteral("database: not answering: %1").arg(fault));
        else if (up && !up_.load() && first_done_)
            Log::line(QStringLiteral("database: answering again"));
        up_.store(up);
        if (up && steady_ms() - counted_at >= COUNT_INTERVAL_MS) {
            answer_due_ms_.store(steady_ms() + COUNT_TIMEOUT_MS);
            count(*sql);
            answer_due_ms_.store(0);
            counted_at = steady_ms();
        }
        lock.lock();
        if (!first_done_) {
            first_done_ = true;
            wake_.notify_all();
        }
        wake_.wait_for(lock, std::chrono::milliseconds(PROBE_INTERVAL_MS), [this] { return stopping_; });
    }
}

QString Monitor::probe(std::unique_ptr<Sql>& sql)
{
    if (db_.dialect == Dialect::Sqlite) {
        struct stat file {};
        if (::stat(db_.sqlite_path.toLocal8Bit().constData(), &file) != 0 || file.st_dev != device_
            || file.st_ino != inode_ || !S_ISREG(file.st_mode))
            return QStringLiteral("the database file is no longer at %1").arg(db_.sqlite_path);
    }
    try {
        // If opening throws, the pointer stays null and the next probe tries again.
        if (!sql)
            sql = std::make_unique<Sql>(db_, QStringLiteral("monitor"), Sql::Mode::ReadOnly);
        sql->row(QStringLiteral("SELECT MAX(version) FROM schema_migrations"));
        return {};
    } catch (const DbError& e) {
        // The connection stays: on PostgreSQL it opens again by itself once the server is back.
        return QString::fromUtf8(e.what());
    }
}

void Monitor::count(Sql& sql)
{
    // On a fault the figures not yet stored keep their previous values.
    try {
        if (const auto row = sql.row(QStringLiteral("SELECT COUNT(*) FROM players")))
            players_.store(row->value(0).toDouble(), std::memory_order_relaxed);
        if (const auto row = sql.row(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE expires_at > ?"),
                                     {QDateTime::currentSecsSinceEpoch()}))
            sessions_.store(row->value(0).toDouble(), std::memory_order_relaxed);
    } catch (const DbError& e) {
        Log::line(QStringLiteral("database: cannot count players and sessions: %1").arg(QString::fromUtf8(e.what())));
    }
}
