#include "RateLimiter.h"

#include "Log.h"
#include "Sql.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The shared buckets are kept as the time their next token would come if every token had been
// taken at the steady rate ("tat", seconds of the database's clock). A request is allowed while
// that time lies no more than a minute less one interval ahead, and then moves it on by one
// interval; a refused one leaves it. A row whose time has passed is a full bucket and says nothing:
// the sweep removes those, which keeps the table to the keys seen in the last minute.
const QString TAKE = QStringLiteral(
    "INSERT INTO rate_limits AS r (bucket, tat, seen_at, granted)"
    " VALUES (?, EXTRACT(EPOCH FROM now()) + ?, EXTRACT(EPOCH FROM now()), TRUE)"
    " ON CONFLICT (bucket) DO UPDATE SET"
    " granted = GREATEST(r.tat, EXCLUDED.seen_at) - EXCLUDED.seen_at <= ?,"
    " tat = CASE WHEN GREATEST(r.tat, EXCLUDED.seen_at) - EXCLUDED.seen_at <= ?"
    " THEN GREATEST(r.tat, EXCLUDED.seen_at) + ? ELSE r.tat END,"
    " seen_at = EXCLUDED.seen_at"
    " RETURNING granted, tat - seen_at");
const QString SWEEP = QStringLiteral("DELETE FROM rate_limits WHERE tat < EXTRACT(EPOCH FROM now())");

// One connection per network thread, for every limiter of the process (they share its database).
Sql& limits_connection(const DbConfig& db)
{
    static std::atomic<int> opened{0};
    thread_local std::unique_ptr<Sql> sql;
    if (!sql)
        sql = std::make_unique<Sql>(db, QStringLiteral("limits-%1").arg(opened.fetch_add(1)), Sql::Mode::ReadWrite);
    return *sql;
}

} // namespace

RateLimiter::RateLimiter(double per_minute, const DbConfig& db, const QString& scope)
    : per_minute_(per_minute), scope_(scope)
{
    if (db.dialect == Dialect::Postgres)
        shared_ = db;
}

bool RateLimiter::allow(const QString& key, double now, int* retry_after_s)
{
    if (per_minute_ <= 0)
        return true;
    if (shared_) {
        if (const std::optional<bool> allowed = allow_shared(key, now, retry_after_s))
            return *allowed;
    }
    return allow_here(key, now, retry_after_s);
}

std::optional<bool> RateLimiter::allow_shared(const QString& key, double now, int* retry_after_s)
{
    const double interval = 60.0 / per_minute_;
    const double ahead_allowed = std::max(0.0, 60.0 - interval);
    const QString bucket = QString::fromLatin1(
        QCryptographicHash::hash((scope_ + QLatin1Char('\n') + key).toUtf8(), QCryptographicHash::Sha256).toBase64());
    try {
        Sql& sql = limits_connection(*shared_);
        double due = next_sweep_.load();
        if (now >= due && next_sweep_.compare_exchange_strong(due, now + SWEEP_INTERVAL_S))
            sql.exec(SWEEP);
        const auto row = sql.row(TAKE, {bucket, interval, ahead_allowed, ahead_allowed, interval});
        if (!row)
            return std::nullopt;
        if (row->value(0).toBool())
            return true;
        if (retry_after_s)
            *retry_after_s = std::max(1, int(std::ceil(row->value(1).toDouble() - ahead_allowed)));
        return false;
    } catch (const DbError& e) {
        double logged = fault_logged_at_.load();
        if (now - logged >= 60.0 && fault_logged_at_.compare_exchange_strong(logged, now))
            Log::line(QStringLiteral("rate limits: the shared counts are out of reach, this process counts alone: %1")
                          .arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

bool RateLimiter::allow_here(const QString& key, double now, int* retry_after_s)
{
    const double capacity = per_minute_;
    const double per_second = per_minute_ / 60.0;
    Shard& shard = shards_[qHash(key) % SHARDS];
    const std::lock_guard lock(shard.mutex);

    // Full buckets carry no information: they are forgotten a minute at a time, which bounds the
    // memory a stream of new addresses can take.
    if (now - shard.last_sweep > 60.0) {
        shard.last_sweep = now;
        for (auto it = shard.buckets.begin(); it != shard.buckets.end();) {
            if (it->tokens + (now - it->updated) * per_second >= capacity)
                it = shard.buckets.erase(it);
            else
                ++it;
        }
    }

    auto it = shard.buckets.find(key);
    if (it == shard.buckets.end())
        it = shard.buckets.insert(key, Bucket{capacity, now});
    Bucket& bucket = it.value();
    bucket.tokens = std::min(capacity, bucket.tokens + std::max(0.0, now - bucket.updated) * per_second);
    bucket.updated = now;
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return true;
    }
    if (retry_after_s)
        *retry_after_s = std::max(1, int(std::ceil((1.0 - bucket.tokens) / per_second)));
    return false;
}
