#pragma once

#include "DbConfig.h"
#include "Metrics.h"
#include "Reply.h"

#include <QList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class Sql;

// The writer of this process: every change to the database runs here, on SQLite on one thread and
// one connection, so SQLite never sees two writers and a handler never waits for a lock. Jobs queued
// meanwhile are committed together in one transaction (each inside its own savepoint), which keeps
// thousands of small writes a second cheap. A job's answer is handed on only after its commit.
// On SQLite a thread of its own copies the write-ahead log into the database file every few
// hundred milliseconds, so the writer's own copies (each 1000 pages of log) find little left to do
// and rarely hold it up.
//
// On PostgreSQL several connections write at once, of this process and of others. Each batch
// first locks the rows of every player its jobs write, in id order and in one statement, so that
// two batches never wait on each other in a circle; and jobs of one kind may run as one group of
// statements for the whole batch, which keeps the round trips to the database few however large
// the batch is.
class Writer {
public:
    // A job reads and writes through `sql` and answers; a refusal (status 400 or above) undoes
    // whatever the job wrote. A DbError undoes it too and the job runs again alone.
    using Job = std::function<Reply(Sql& sql)>;
    using Done = std::function<void(Reply reply)>;
    // Runs the items of a batch's jobs of one kind together and answers each, in order. It never
    // refuses one item alone: a DbError undoes the whole group, whose jobs then run one by one.
    struct Group {
        std::function<std::vector<Reply>(Sql& sql, const std::vector<const void*>& items)> run;
        // Its first statement locks the rows of its items' players in id order, as the batch's own
        // lock would: a batch of nothing else skips that.
        bool locks_first;
    };

    struct Options {
        // The players whose rows the job writes (theirs, and their saves, listings, gifts,
        // deliveries, stock and sessions).
        QList<qint64> players;
        // On PostgreSQL the job may run as `item` of `group` instead; no player is in one group twice.
        const Group* group;
        std::shared_ptr<const void> item;
    };

    static constexpr int MAX_BATCH = 256;
    static constexpr int MAX_ATTEMPTS = 3;
    static constexpr int CHECKPOINT_INTERVAL_MS = 200;

    // On PostgreSQL jobs are shared out over `connections` connections, each with its own thread,
    // by player: one player's jobs always go to the same one, in the order they came. SQLite has one.
    static constexpr int POSTGRES_CONNECTIONS = 2;

    explicit Writer(const DbConfig& config, int connections = POSTGRES_CONNECTIONS);
    ~Writer();

    // Opens the connection on the writer thread; throws DbError when it cannot.
    void start();
    // Finishes every queued job, then ends the thread.
    void stop();

    void submit(Job job, Done done, Options options = {});
    // Runs a job and waits for its answer (start-up and one-shot commands).
    Reply run(Job job);

    // For the operator: jobs waiting, jobs run, and how long each batch took from its first
    // statement to its commit.
    int queued() const;
    std::uint64_t jobs_run() const { return jobs_run_.load(std::memory_order_relaxed); }
    const Histogram& batch_time() const { return batch_time_; }

private:
    struct Task {
        Job job;
        Done done;
        Options options;
    };

    void checkpoints();
    void run_batch(Sql& sql, std::deque<Task>& batch);
    // Runs the batch's groups; the tasks left to run one by one.
    std::vector<std::size_t> run_groups(Sql& sql, const std::deque<Task>& batch, std::vector<Reply>& replies);
    static void lock_players(Sql& sql, QList<qint64> players);
    Reply run_alone(Sql& sql, const Task& task);
    bool locking() const { return config_.dialect == Dialect::Postgres; }
    static void deliver(const Task& task, Reply reply);

    // One connection and the thread that runs its batches.
    struct Lane {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Task> queue;
        std::atomic<int> queued{0};
        std::uint64_t commits = 0; // guarded by mutex
        std::thread thread;
    };

    void run_lane(Lane& lane, Sql& sql);
    Lane& lane_of(const Options& options);

    DbConfig config_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::atomic<unsigned> next_lane_{0};
    std::atomic<bool> stopping_{false};
    std::mutex checkpoint_mutex_;
    std::condition_variable checkpoint_wake_;
    std::atomic<std::uint64_t> jobs_run_{0};
    Histogram batch_time_;
    std::thread checkpoint_thread_;
};
