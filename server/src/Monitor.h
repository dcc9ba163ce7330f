#pragma once

#include "DbConfig.h"

#include <QString>

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class Sql;

// Watches the database from a thread and a connection of its own: whether it answers (for
// /healthz) and how many players and live sessions it holds (for /metrics). Health checks and
// scrapes read what it found last, so however often they come, the database sees one small query a
// second and two counts every few seconds.
class Monitor {
public:
    static constexpr int PROBE_INTERVAL_MS = 1000;
    static constexpr int COUNT_INTERVAL_MS = 5000;
    // A probe that has not come back for this long (a database host gone without a word) counts
    // as a database that does not answer; counting a large table may take longer.
    static constexpr int PROBE_TIMEOUT_MS = 4000;
    static constexpr int COUNT_TIMEOUT_MS = 30'000;

    explicit Monitor(const DbConfig& db);
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // Returns once the first probe is done.
    void start();
    void stop();

    bool database_up() const;
    double players() const { return players_.load(std::memory_order_relaxed); }
    double live_sessions() const { return sessions_.load(std::memory_order_relaxed); }

private:
    void run();
    // The first fault found, empty when the database answered.
    QString probe(std::unique_ptr<Sql>& sql);
    void count(Sql& sql);

    DbConfig db_;
    // A SQLite file moved or deleted under the server keeps answering through the descriptors
    // already open, while a restart would find nothing (or another file): the file is known by
    // its device and inode at start.
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::atomic<bool> up_{false};
    // While a query is out: the time by which it must have answered; 0 otherwise.
    std::atomic<qint64> answer_due_ms_{0};
    std::atomic<double> players_{0};
    std::atomic<double> sessions_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool first_done_ = false;
    std::thread thread_;
};
