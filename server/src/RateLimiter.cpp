#include "RateLimiter.h"

#include <algorithm>
#include <cmath>

bool RateLimiter::allow(const QString& key, double now, int* retry_after_s)
{
    if (per_minute_ <= 0)
        return true;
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
