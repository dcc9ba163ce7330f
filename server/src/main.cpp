// zerbostan-server: the game's API and update files over HTTP, data in SQLite or PostgreSQL.

#include "Backup.h"
#include "Credentials.h"
#include "Exchange.h"
#include "GameApi.h"
#include "HttpServer.h"
#include "Log.h"
#include "Metrics.h"
#include "Migrations.h"
#include "Monitor.h"
#include "Names.h"
#include "Seeding.h"
#include "ServerOptions.h"
#include "Sql.h"
#include "Writer.h"

#include "core/GameConfig.h"

#include <QCoreApplication>
#include <QDateTime>

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

constexpr qint64 UPKEEP_INTERVAL_S = 3600;

constexpr int DEFAULT_MAX_CONNECTIONS = 10'000;

// Every open connection is a file descriptor: take all the process may have. Returns the limit
// then in force.
rlim_t raise_file_limit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return RLIM_INFINITY;
    if (limit.rlim_cur < limit.rlim_max) {
        const rlim_t before = limit.rlim_cur;
        limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            limit.rlim_cur = before;
    }
    return limit.rlim_cur;
}

// Half the descriptors for connections leaves the rest for the database, the log, the update
// files being sent and the connections being shed.
int default_max_connections(rlim_t file_limit)
{
    if (file_limit == RLIM_INFINITY)
        return DEFAULT_MAX_CONNECTIONS;
    return int(std::clamp<rlim_t>(file_limit / 2, 1, DEFAULT_MAX_CONNECTIONS));
}

// One network thread per processor this process may run on, which under taskset or a container's
// CPU set is fewer than the machine has: more threads than processors only take turns. At least
// two, so that one slow read does not hold up every connection.
int default_threads()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int processors = sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed)
                                                                                  : int(std::thread::hardware_concurrency());
    return std::max(2, processors);
}

// The writer builds and frees the same few hundred kilobytes for every batch. By default the
// allocator hands that memory back to the system after each batch and faults it in again for the
// next, which costs more than the database work itself: keep it.
void keep_freed_memory()
{
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}

// Moves the exchange at every tick boundary and tidies the database once an hour.
class Clockwork {
public:
    Clockwork(Writer& writer, Exchange& exchange, GameApi& api)
    {
        thread_ = std::thread([this, &writer, &exchange, &api] {
            qint64 last_upkeep = 0;
            std::unique_lock lock(mutex_);
            while (!stopping_) {
                const qint64 t = QDateTime::currentSecsSinceEpoch();
                const qint64 next_tick_at = (exchange.tick_at(t) + 1) * exchange.interval_s();
                wake_.wait_for(lock, std::chrono::milliseconds((next_tick_at - t) * 1000 + 50),
                               [this] { return stopping_; });
                if (stopping_)
                    break;
                const qint64 tick = exchange.tick_at(QDateTime::currentSecsSinceEpoch());
                writer.submit(
                    [&exchange, tick](Sql& sql) {
                        exchange.advance(sql, tick);
                        return Reply::ok();
                    },
                    {});
                if (const qint64 now = QDateTime::currentSecsSinceEpoch(); now - last_upkeep >= UPKEEP_INTERVAL_S) {
                    last_upkeep = now;
                    api.upkeep(now);
                }
            }
        });
    }

    ~Clockwork()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

// What /metrics tells of the writer and of the database besides the requests and connections.
void describe(Metrics& metrics, const Writer& writer, const Monitor& monitor)
{
    metrics.add_gauge("zerbostan_writer_queue_jobs", "Jobs waiting for the writer.",
                      [&writer] { return double(writer.queued()); });
    metrics.add_counter("zerbostan_writer_jobs_total", "Jobs the writer has run.",
                        [&writer] { return double(writer.jobs_run()); });
    metrics.add_histogram("zerbostan_writer_batch_duration_seconds",
                          "Time the writer took for one batch of jobs: its transaction up to the commit.",
                          writer.batch_time());
    metrics.add_gauge("zerbostan_database_up", "1 while the database answers, 0 when it does not (as /healthz says).",
                      [&monitor] { return monitor.database_up() ? 1.0 : 0.0; });
    metrics.add_gauge("zerbostan_players", "Player accounts, counted every few seconds.",
                      [&monitor] { return monitor.players(); });
    metrics.add_gauge("zerbostan_sessions_live", "Sessions not yet expired, counted every few seconds.",
                      [&monitor] { return monitor.live_sessions(); });
}

int serve(const ServerOptions& options)
{
    const GameConfig config;
    // Declared first, destroyed last: answers queued in the writer still refer to its connections.
    HttpServer http(options);
    {
        Sql sql(options.db, QStringLiteral("migrations"), Sql::Mode::ReadWrite);
        const int version = Migrations::apply(sql);
        Log::line(QStringLiteral("database: %1, schema step %2").arg(options.db.describe()).arg(version));
        if (options.seed_players > 0) {
            Seeding::add_players(sql, options.seed_players, QDateTime::currentSecsSinceEpoch());
            Log::line(QStringLiteral("database: %1 shops seeded").arg(options.seed_players));
            return 0;
        }
    }
    Writer writer(options.db, options.writers);
    writer.start();

    if (!options.announce.isNull()) {
        const Names::Checked text = Names::check_chat_message(options.announce);
        if (!text.error.isEmpty()) {
            std::fprintf(stderr, "zerbostan-server: %s\n", qPrintable(text.error));
            return 2;
        }
        const Reply reply = writer.run([&text](Sql& sql) {
            return GameApi::post_system_message(sql, text.value, QDateTime::currentSecsSinceEpoch());
        });
        std::printf("posted system message %lld\n", static_cast<long long>(reply.json.value("id").toInteger()));
        return reply.refused() ? 1 : 0;
    }

    Exchange exchange(config, options.exchange_interval_s);
    writer.run([&exchange](Sql& sql) {
        exchange.advance(sql, exchange.tick_at(QDateTime::currentSecsSinceEpoch()));
        return Reply::ok();
    });

    GameApi api(options.api, options.db, config, writer, exchange);
    Monitor monitor(options.db);
    monitor.start();
    Metrics metrics(api.route_paths());
    describe(metrics, writer, monitor);
    auto clockwork = std::make_unique<Clockwork>(writer, exchange, api);
    QString error;
    const bool ran = http.run(
        api, metrics, monitor,
        [&options](const QString& host, int port) {
            const QString shown = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
            // Tests and scripts read this line to learn the port.
            std::printf("listening on http://%s:%d\n", qPrintable(shown), port);
            std::fflush(stdout);
            Log::line(QStringLiteral("listening on http://%1:%2 with %3 network threads, up to %4 connections at once")
                          .arg(shown)
                          .arg(port)
                          .arg(options.threads)
                          .arg(options.max_connections));
        },
        &error);
    // Stop in dependency order: the clock, the password work (which may still queue writes), then
    // the writer, which commits and answers everything queued.
    clockwork.reset();
    api.stop();
    writer.stop();
    if (!ran)
        Log::line(QStringLiteral("cannot listen on %1:%2: %3").arg(options.host).arg(options.port).arg(error));
    return ran ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The SQL drivers are plugins, found through the application object.
    QCoreApplication app(argc, argv);
    QString error;
    QString help;
    auto options = ServerOptions::parse(QCoreApplication::arguments(), &error, &help);
    if (!options) {
        if (!help.isEmpty()) {
            std::fputs(qPrintable(help), stdout);
            return 0;
        }
        std::fprintf(stderr, "zerbostan-server: %s\n", qPrintable(error));
        return 2;
    }
    if (!options->backup.isEmpty()) {
        if (!Backup::write_copy(options->db, options->backup, &error)) {
            std::fprintf(stderr, "zerbostan-server: backup failed: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("backed up %s to %s\n", qPrintable(options->db.sqlite_path), qPrintable(options->backup));
        return 0;
    }
    if (!Credentials::init()) {
        std::fputs("zerbostan-server: libsodium could not start\n", stderr);
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    const rlim_t file_limit = raise_file_limit();
    if (options->max_connections == 0)
        options->max_connections = default_max_connections(file_limit);
    if (options->threads == 0)
        options->threads = default_threads();
    keep_freed_memory();
    Log::set_requests_enabled(options->log_requests);

    try {
        const int code = serve(*options);
        Log::line(QStringLiteral("stopped"));
        return code;
    } catch (const std::exception& e) {
        Log::line(QStringLiteral("fatal: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
}
