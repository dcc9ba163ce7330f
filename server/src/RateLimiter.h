#pragma once

#include <QHash>
#include <QString>

#include <array>
#include <mutex>

// Token buckets by key (a client address, a player): `per_minute` requests a minute, up to
// `per_minute` at once after a quiet spell. A limit of 0 or less lets everything through. Safe from
// any thread. The buckets are this process's own: behind a load balancer each process counts alone.
class RateLimiter {
public:
    explicit RateLimiter(double per_minute) : per_minute_(per_minute) {}

    // Takes one token; false (with the seconds until the next token) when the bucket is empty.
    // `now` in seconds of a steady clock.
    bool allow(const QString& key, double now, int* retry_after_s = nullptr);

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

    double per_minute_;
    std::array<Shard, SHARDS> shards_;
};
