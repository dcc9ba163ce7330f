#pragma once

#include "DbConfig.h"

#include <QHash>
#include <QString>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>

// Token buckets by key (a client address, a player): `per_minute` requests a minute, up to
// `per_minute` at once after a quiet spell. A limit of 0 or less lets everything through. Safe from
// any thread.
//
// Server processes that share a PostgreSQL database (behind a load balancer) share the buckets
// too: they live in the table rate_limits, where one statement takes a token or says when the next
// one comes, so the processes together allow what one would. SQLite has one server process and
// the buckets stay in memory. Should the shared buckets be out of reach for a moment, each process
// counts alone until they are back. Keys are kept only as digests, never as addresses.
class RateLimiter {
public:
    explicit RateLimiter(double per_minute) : per_minute_(per_minute) {}
    // Shared through `db` when it is PostgreSQL. `scope` keeps this limiter's keys apart from
    // another's in the table.
    RateLimiter(double per_minute, const DbConfig& db, const QString& scope);

    // Takes one token; false (with the seconds until the next token) when the bucket is empty.
    // `now` in seconds of a steady clock; the shared buckets go by the database's clock.
    bool allow(const QString& key, double now, int* retry_after_s = nullptr);

    static constexpr double SWEEP_INTERVAL_S = 60;

private:
    struct Bucket {
        double tokens = 0;
        double updated = 0;
    };
    struct Shard {
        std::mutex mutex;
        QHash<QString, Bucket> buckets;
        double last_sweep = 0;
    };
    static constexpr int SHARDS = 16;

    bool allow_here(const QString& key, double now, int* retry_after_s);
    // Nothing when the database could not be asked.
    std::optional<bool> allow_shared(const QString& key, double now, int* retry_after_s);

    double per_minute_;
    std::array<Shard, SHARDS> shards_;
    std::optional<DbConfig> shared_;
    QString scope_;
    std::atomic<double> next_sweep_{0};
    std::atomic<double> fault_logged_at_{-1e9};
};
