/*
 * Carries out database jobs on a few lanes, each a thread with its own queue and connection.
 * submit() queues a job on a lane, run_lane() takes what has piled up as one batch, and
 * run_batch() puts the batch into a shared transaction so that many jobs pay for one commit. Jobs
 * that cannot stay in that transaction go through run_alone(), and a job's completion is called
 * only after its transaction has ended. With SQLite there is a single lane, and a second thread
 * copies the write-ahead log into the database file. start() comes before any waiting for replies,
 * and stop() drains the queues.
 */
#include "Writer.h"

#include "Log.h"
#include "Sql.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>

namespace {

Reply internal_error() { return Reply::refuse(500, QStringLiteral("internal error")); }

// A group that failed: its batch starts over, every job on its own.
struct GroupFailed {};

} // namespace

Writer::Writer(const DbConfig& config, int connections) : config_(config)
{
    // SQLite allows one writer at a time, so further lanes would only wait for each other;
    // PostgreSQL gets at least one lane even when `connections` is 0 or less.
    const int count = config.dialect == Dialect::Postgres ? std::max(1, connections) : 1;
    for (int i = 0; i < count; ++i)
        lanes_.push_back(std::make_unique<Lane>());
}

Writer::~Writer() { stop(); }

void Writer::start()
{
    for (std::size_t i = 0; i < lanes_.size(); ++i) {
        Lane& lane = *lanes_[i];
        std::promise<void> opened;
        std::future<void> result = opened.get_future();
        // The connection is opened inside the thread that will use it, as QtSql requires. The
        // promise carries the outcome back, so start() returns only when each lane is connected.
        lane.thread = std::thread([this, &lane, &opened, i] {
            std::unique_ptr<Sql> sql;
            try {
                sql = std::make_unique<Sql>(config_, QStringLiteral("writer-%1").arg(i), Sql::Mode::Writer);
            } catch (...) {
                opened.set_exception(std::current_exception());
                return;
            }
            opened.set_value();
            run_lane(lane, *sql);
        });
        try {
            result.get();
        } catch (...) {
            // This lane's thread has already returned; stop() then ends the lanes started before
            // it, and the caller gets the connection error.
            lane.thread.join();
            stop();
            throw;
        }
    }
    if (config_.dialect == Dialect::Sqlite)
        checkpoint_thread_ = std::thread([this] { checkpoints(); });
}

void Writer::run_lane(Lane& lane, Sql& sql)
{
    std::unique_lock lock(lane.mutex);
    while (true) {
        // Stopping alone does not end the loop: with jobs still queued the lane goes on taking
        // batches, and it leaves when the queue is empty.
        lane.wake.wait(lock, [&] { return stopping_.load() || !lane.queue.empty(); });
        if (lane.queue.empty())
            break;
        std::deque<Task> batch;
        while (!lane.queue.empty() && batch.size() < std::size_t(MAX_BATCH)) {
            batch.push_back(std::move(lane.queue.front()));
            lane.queue.pop_front();
        }
        lane.queued.store(int(lane.queue.size()), std::memory_order_relaxed);
        // The lock is not held while the batch runs, so submit() never waits for the database.
        // What arrives meanwhile forms the next batch.
        lock.unlock();
        const auto started = std::chrono::steady_clock::now();
        run_batch(sql, batch);
        batch_time_.observe(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        jobs_run_.fetch_add(batch.size(), std::memory_order_relaxed);
        lock.lock();
        // Counts batches, under the lane's lock; checkpoints() compares it with the last count it
        // saw to tell whether there may be something new to copy.
        ++lane.commits;
    }
    lock.unlock();
    // The last copy leaves the log empty: the database file alone holds everything.
    if (config_.dialect == Dialect::Sqlite) {
        try {
            sql.rows(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (const DbError& e) {
            Log::line(QStringLiteral("writer: final checkpoint failed: %1").arg(QString::fromUtf8(e.what())));
        }
    }
}

void Writer::checkpoints()
{
    std::unique_ptr<Sql> sql;
    try {
        sql = std::make_unique<Sql>(config_, QStringLiteral("checkpoints"), Sql::Mode::ReadWrite);
    } catch (const DbError& e) {
        Log::line(QStringLiteral("checkpoints: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    // This thread exists for SQLite only, where the front lane is the only one.
    Lane& lane = *lanes_.front();
    std::uint64_t copied = 0;
    std::unique_lock lock(checkpoint_mutex_);
    while (!stopping_) {
        checkpoint_wake_.wait_for(lock, std::chrono::milliseconds(CHECKPOINT_INTERVAL_MS));
        std::uint64_t commits = 0;
        {
            const std::lock_guard lane_lock(lane.mutex);
            commits = lane.commits;
        }
        if (commits == copied)
            continue;
        copied = commits;
        // Released during the copy so that stop() can set its flag without waiting for the disk.
        lock.unlock();
        // PASSIVE never blocks the writer: it copies what no reader still needs and syncs the file.
        try {
            sql->rows(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        } catch (const DbError& e) {
            Log::line(QStringLiteral("checkpoints: %1").arg(QString::fromUtf8(e.what())));
        }
        lock.lock();
    }
}

void Writer::stop()
{
    {
        // checkpoints() tests the flag and starts its wait under this mutex, so setting the flag
        // here cannot fall between the two and leave it asleep for a whole interval.
        const std::lock_guard lock(checkpoint_mutex_);
        stopping_ = true;
    }
    for (const auto& lane : lanes_) {
        // Taking the lane's lock orders the flag before its wait, so no wake-up is missed.
        { const std::lock_guard lock(lane->mutex); }
        lane->wake.notify_all();
    }
    checkpoint_wake_.notify_all();
    if (checkpoint_thread_.joinable())
        checkpoint_thread_.join();
    for (const auto& lane : lanes_) {
        if (lane->thread.joinable())
            lane->thread.join();
    }
}

// A sum of relaxed counters, so only a momentary estimate; jobs already taken into a running batch
// are not counted.
int Writer::queued() const
{
    int total = 0;
    for (const auto& lane : lanes_)
        total += lane->queued.load(std::memory_order_relaxed);
    return total;
}

// Jobs with the same first player share a lane and so never run at the same time as one another.
// With 4 lanes, player 10 goes to lane 2. Further players in the list do not affect the choice,
// which is why PostgreSQL jobs also lock their players' rows.
Writer::Lane& Writer::lane_of(const Options& options)
{
    if (lanes_.size() == 1)
        return *lanes_.front();
    // Jobs of no player in particular go round.
    const std::size_t at = options.players.isEmpty()
                               ? next_lane_.fetch_add(1, std::memory_order_relaxed)
                               : std::size_t(options.players.first());
    return *lanes_[at % lanes_.size()];
}

void Writer::submit(Job job, Done done, Options options)
{
    // Chosen before the options are moved into the task.
    Lane& lane = lane_of(options);
    {
        const std::lock_guard lock(lane.mutex);
        lane.queue.push_back(Task{std::move(job), std::move(done), std::move(options)});
        lane.queued.store(int(lane.queue.size()), std::memory_order_relaxed);
    }
    lane.wake.notify_one();
}

// Blocks until the job is answered, so it must not be called from a job or completion: a lane
// waiting for its own queue would never get to it.
Reply Writer::run(Job job)
{
    // Shared with the completion, so the promise lives until set_value() has returned even if this
    // call is already done.
    auto answer = std::make_shared<std::promise<Reply>>();
    std::future<Reply> result = answer->get_future();
    submit(std::move(job), [answer](Reply reply) { answer->set_value(std::move(reply)); });
    return result.get();
}

// Called with no transaction open. An exception from the completion is logged here, as the job's
// outcome is already settled and the lane has other jobs to serve.
void Writer::deliver(const Task& task, Reply reply)
{
    if (!task.done)
        return;
    try {
        task.done(std::move(reply));
    } catch (const std::exception& e) {
        Log::line(QStringLiteral("writer: a completion failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void Writer::lock_players(Sql& sql, QList<qint64> players)
{
    if (players.isEmpty())
        return;
    // Sorted and without duplicates, {7, 3, 7} becomes {3, 7}. An empty list has returned above
    // without a statement.
    std::sort(players.begin(), players.end());
    players.erase(std::unique(players.begin(), players.end()), players.end());
    // The rows are locked in the order of the answer; NO KEY UPDATE is what the jobs' own updates
    // take, and leaves the rows free for inserts elsewhere that only refer to them.
    sql.rows(QStringLiteral("SELECT id FROM players WHERE id = ANY(?) ORDER BY id FOR NO KEY UPDATE"),
             {QVariant::fromValue(players)});
}

// Fills `replies` for the jobs its groups handled and returns the batch positions of those still
// to run. If jobs 0, 2 and 3 share a group with players 5, 5 and 8, and job 1 has none, the group
// gets 0 and 3 and the answer is {1, 2}. A refusal among a group's replies rolls nothing back
// here, unlike one from a single job.
std::vector<std::size_t> Writer::run_groups(Sql& sql, const std::deque<Task>& batch, std::vector<Reply>& replies)
{
    struct Members {
        const Group* group;
        std::vector<std::size_t> tasks;
        QList<qint64> players;
    };
    std::vector<Members> groups;
    std::vector<std::size_t> singles;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const Options& options = batch[i].options;
        if (!options.group) {
            singles.push_back(i);
            continue;
        }
        auto members = std::find_if(groups.begin(), groups.end(),
                                    [&](const Members& m) { return m.group == options.group; });
        if (members == groups.end())
            members = groups.insert(groups.end(), Members{options.group, {}, {}});
        // A second job for one player runs after the group, on what the first one left.
        const bool again = std::any_of(options.players.cbegin(), options.players.cend(),
                                       [&](qint64 player) { return members->players.contains(player); });
        if (again) {
            singles.push_back(i);
            continue;
        }
        members->tasks.push_back(i);
        members->players += options.players;
    }

    for (const Members& members : groups) {
        // Parallel to members.tasks: item k and answer k belong to job tasks[k]. The pointers are
        // borrowed from the batch, which outlives the call.
        std::vector<const void*> items;
        for (const std::size_t i : members.tasks)
            items.push_back(batch[i].options.item.get());
        try {
            std::vector<Reply> answers = members.group->run(sql, items);
            // Without this check answers could reach the wrong jobs. The throw is caught just
            // below and makes the batch start over.
            if (answers.size() != items.size())
                throw std::logic_error("a group answered a different number of jobs");
            for (std::size_t k = 0; k < answers.size(); ++k)
                replies[members.tasks[k]] = std::move(answers[k]);
        } catch (const std::exception& e) {
            Log::line(QStringLiteral("writer: a group of %1 failed, the batch runs one by one: %2")
                          .arg(items.size())
                          .arg(QString::fromUtf8(e.what())));
            throw GroupFailed();
        }
    }
    std::sort(singles.begin(), singles.end());
    return singles;
}

void Writer::run_batch(Sql& sql, std::deque<Task>& batch)
{
    // A job of a group runs in its group even alone: fewer statements than its own way.
    if (batch.size() == 1 && !(locking() && batch.front().options.group)) {
        deliver(batch.front(), run_alone(sql, batch.front()));
        return;
    }

    // Replies are held back until the commit, so nobody is told of a success that is then undone.
    std::vector<Reply> replies(batch.size());
    std::vector<bool> again(batch.size(), false);
    bool committed = false;
    // Groups run first, without a savepoint of their own: the batch starts over without groups
    // when one fails.
    bool grouped = locking();
    QList<qint64> players;
    for (const Task& task : batch)
        players += task.options.players;
    // Two groups locking one after the other would not keep to one order: only a batch of one
    // group leaves the locking to it.
    const Group* first_group = batch.front().options.group;
    const bool groups_lock = first_group && first_group->locks_first
                             && std::all_of(batch.cbegin(), batch.cend(),
                                            [&](const Task& task) { return task.options.group == first_group; });
    // Reads `grouped` at the time of the call: a group that locks for itself skips the locking on
    // the first opening, but after it fails, the second opening takes the locks here.
    const auto open = [&] {
        sql.begin();
        if (locking() && !(grouped && groups_lock))
            lock_players(sql, players);
    };
    try {
        open();
        std::vector<std::size_t> singles;
        if (grouped) {
            try {
                singles = run_groups(sql, batch, replies);
            } catch (const GroupFailed&) {
                // Undoes the groups that succeeded as well. Their replies are overwritten, since
                // every job now runs singly.
                sql.rollback();
                grouped = false;
                open();
            }
        }
        if (!grouped) {
            for (std::size_t i = 0; i < batch.size(); ++i)
                singles.push_back(i);
        }
        for (const std::size_t i : singles) {
            sql.savepoint();
            try {
                replies[i] = batch[i].job(sql);
                // A refusal is a normal answer whose writes must not stay; the other jobs of the
                // batch keep theirs.
                if (replies[i].refused())
                    sql.rollback_to_savepoint();
            } catch (const DbError&) {
                // Run again on its own: the fault may have come from sharing the transaction.
                sql.rollback_to_savepoint();
                again[i] = true;
            } catch (const std::exception& e) {
                sql.rollback_to_savepoint();
                Log::line(QStringLiteral("writer: a job failed: %1").arg(QString::fromUtf8(e.what())));
                replies[i] = internal_error();
            }
            // Needed after a rollback too, because rolling back to a savepoint leaves the
            // savepoint itself in place.
            sql.release_savepoint();
        }
        sql.commit();
        committed = true;
    } catch (const DbError& e) {
        sql.rollback();
        Log::line(QStringLiteral("writer: a batch of %1 was rolled back: %2").arg(batch.size()).arg(QString::fromUtf8(e.what())));
    }

    for (std::size_t i = 0; i < batch.size(); ++i) {
        // If the commit failed, nothing of the batch was kept and each job runs again; otherwise
        // only those marked do.
        if (committed && !again[i])
            deliver(batch[i], std::move(replies[i]));
        else
            deliver(batch[i], run_alone(sql, batch[i]));
    }
}

// Runs one job in its own transaction, repeating it on retryable faults, including one raised by
// the commit. A job may therefore be called several times, also after an earlier try in a batch,
// and must not rely on anything it changed outside the database.
Reply Writer::run_alone(Sql& sql, const Task& task)
{
    for (int attempt = 1; attempt <= MAX_ATTEMPTS; ++attempt) {
        try {
            sql.begin();
            if (locking())
                lock_players(sql, task.options.players);
            Reply reply = task.job(sql);
            if (reply.refused())
                sql.rollback();
            else
                sql.commit();
            return reply;
        } catch (const DbError& e) {
            sql.rollback();
            if (!e.retryable || attempt == MAX_ATTEMPTS) {
                Log::line(QStringLiteral("writer: a job failed: %1").arg(QString::fromUtf8(e.what())));
                return internal_error();
            }
            // Waits 5 ms after the first attempt and 10 ms after the second, giving the other
            // transaction time to finish; the lane's queue waits along with it.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
        } catch (const std::exception& e) {
            sql.rollback();
            Log::line(QStringLiteral("writer: a job failed: %1").arg(QString::fromUtf8(e.what())));
            return internal_error();
        }
    }
    // Reached only if MAX_ATTEMPTS is below 1, as the last attempt returns inside the loop.
    return internal_error();
}
