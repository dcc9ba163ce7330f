// The writer commits jobs queued together in one transaction: a job that refuses or fails must
// take only its own changes with it. The writers here have one connection each, so that jobs
// queued behind a slow one make one batch. On PostgreSQL jobs of one kind run as a group, and batches of
// two writers on one database that write the same players never wait on each other in a circle.

#include "Migrations.h"
#include "ServerProcess.h"
#include "Writer.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

class TestServerWriter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_BACKEND(); }
    void jobs_of_one_batch_stay_apart();
    void groups_answer_each_job_once();
    void crossing_batches_do_not_deadlock();
    void a_players_jobs_keep_their_connection_and_order();

private:
    static DbConfig config_of(const TestDatabase& db)
    {
        QString error;
        return *DbConfig::parse(db.url, &error);
    }
};

namespace {

// Keeps a writer busy while the jobs submitted next queue up behind it as one batch.
void hold(Writer& writer, int ms)
{
    writer.submit(
        [ms](Sql&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return Reply::ok();
        },
        {});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

struct Entry {
    QString key;
    qint64 player;
};

} // namespace

void TestServerWriter::jobs_of_one_batch_stay_apart()
{
    TestDatabase db;
    QString error;
    Writer writer(*DbConfig::parse(db.url, &error), 1);
    writer.start();
    writer.run([](Sql& sql) {
        sql.command(QStringLiteral("CREATE TABLE entries (k TEXT PRIMARY KEY, v INTEGER NOT NULL)"));
        return Reply::ok();
    });
    const auto insert = [](const char* key) {
        return [key](Sql& sql) {
            sql.exec(QStringLiteral("INSERT INTO entries (k, v) VALUES (?, 1)"), {QString::fromLatin1(key)});
            return Reply::ok();
        };
    };

    // A slow first job keeps the writer busy while the others queue up behind it as one batch.
    std::atomic<int> done{0};
    QList<int> statuses(5, 0);
    const auto record = [&](int i) {
        return [&, i](Reply reply) {
            statuses[i] = reply.status;
            done.fetch_add(1);
        };
    };
    writer.submit(
        [](Sql&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return Reply::ok();
        },
        record(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    writer.submit(insert("first"), record(1));
    writer.submit(
        [](Sql& sql) {
            sql.exec(QStringLiteral("INSERT INTO entries (k, v) VALUES ('refused', 1)"));
            return Reply::refuse(409, QStringLiteral("no"));
        },
        record(2));
    // A duplicate key: the statement fails, the job runs again alone and fails again.
    writer.submit(insert("first"), record(3));
    writer.submit(insert("last"), record(4));
    QVERIFY(QTest::qWaitFor([&] { return done.load() == 5; }, 10000));
    writer.stop();

    QCOMPARE(statuses, (QList<int>{200, 200, 409, 500, 200}));
    QList<QString> keys;
    for (const Row& row : db.sql().rows(QStringLiteral("SELECT k FROM entries ORDER BY k")))
        keys << row.value(0).toString();
    QCOMPARE(keys, (QList<QString>{"first", "last"}));
}

void TestServerWriter::groups_answer_each_job_once()
{
    TestDatabase db;
    Migrations::apply(db.sql());
    db.sql().command(QStringLiteral("CREATE TABLE entries (k TEXT PRIMARY KEY)"));
    Writer writer(config_of(db), 1);
    writer.start();
    const QString insert = QStringLiteral("INSERT INTO entries (k) VALUES (?)");
    // The group writes its entries one by one and fails, after writing, when one of them is "boom".
    static const Writer::Group group{[insert](Sql& sql, const std::vector<const void*>& items) {
        std::vector<Reply> replies;
        for (const void* item : items) {
            const QString key = static_cast<const Entry*>(item)->key;
            sql.exec(insert, {key});
            if (key.startsWith(QLatin1String("boom")))
                throw DbError(QStringLiteral("boom"), false, false);
            replies.push_back(Reply::ok({{"via", "group"}}));
        }
        return replies;
    }, false};

    const auto run_round = [&](const QList<Entry>& entries) {
        std::atomic<int> done{0};
        QStringList via(entries.size());
        hold(writer, 200);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            auto entry = std::make_shared<Entry>(entries[i]);
            writer.submit(
                [insert, entry](Sql& sql) {
                    sql.exec(insert, {entry->key});
                    return Reply::ok({{"via", "job"}});
                },
                [&, i](Reply reply) {
                    via[i] = reply.status == 200 ? reply.json.value(QLatin1String("via")).toString()
                                                 : QString::number(reply.status);
                    done.fetch_add(1);
                },
                Writer::Options{{entry->player}, &group, entry});
        }
        if (!QTest::qWaitFor([&] { return done.load() == entries.size(); }, 10000))
            return QStringList{QStringLiteral("timed out")};
        return via;
    };

    // A player's second job runs on its own after the group; on SQLite there are no groups.
    const bool pg = TestDatabase::is_pg();
    const QString group_or_job = pg ? QStringLiteral("group") : QStringLiteral("job");
    QCOMPARE(run_round({{"a", 1}, {"b", 2}, {"c", 1}}), (QStringList{group_or_job, group_or_job, "job"}));
    // A group that fails leaves nothing behind and its jobs run one by one, each once.
    QCOMPARE(run_round({{"d", 3}, {"boom", 4}, {"e", 5}}), (QStringList{"job", "job", "job"}));
    writer.stop();

    QStringList keys;
    for (const Row& row : db.sql().rows(QStringLiteral("SELECT k FROM entries ORDER BY k")))
        keys << row.value(0).toString();
    QCOMPARE(keys, (QStringList{"a", "b", "boom", "c", "d", "e"}));
}

void TestServerWriter::crossing_batches_do_not_deadlock()
{
    if (!TestDatabase::is_pg())
        QSKIP("one SQLite file has one writer");
    TestDatabase db;
    constexpr int PLAYERS = 8;
    constexpr int ROUNDS = 3;
    Migrations::apply(db.sql());
    db.sql().begin();
    for (int i = 0; i < PLAYERS; ++i)
        db.sql().exec(QStringLiteral("INSERT INTO players (device_id, created_at) VALUES (?, 0)"),
                      {QStringLiteral("dv_%1").arg(i)});
    db.sql().commit();
    QList<qint64> ids;
    for (const Row& row : db.sql().rows(QStringLiteral("SELECT id FROM players ORDER BY id")))
        ids << row.value(0).toLongLong();

    // Two writers on one database, as two server processes: each batch writes every player, one
    // from the first to the last, the other the other way round. A batch that deadlocked would be
    // rolled back and its jobs run again.
    Writer forward(config_of(db), 1);
    Writer backward(config_of(db), 1);
    forward.start();
    backward.start();
    std::atomic<int> runs{0};
    std::atomic<int> done{0};
    std::atomic<int> failed{0};
    const auto add = [&](Writer& writer, qint64 player) {
        writer.submit(
            [&runs, player](Sql& sql) {
                runs.fetch_add(1);
                sql.exec(QStringLiteral("UPDATE players SET cash = cash + 1 WHERE id = ?"), {player});
                // Time for the other batch to get under way.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return Reply::ok();
            },
            [&](Reply reply) {
                failed.fetch_add(reply.status == 200 ? 0 : 1);
                done.fetch_add(1);
            },
            Writer::Options{{player}, nullptr, nullptr});
    };
    for (int round = 0; round < ROUNDS; ++round) {
        hold(forward, 100);
        hold(backward, 70);
        for (int i = 0; i < PLAYERS; ++i) {
            add(forward, ids[i]);
            add(backward, ids[PLAYERS - 1 - i]);
        }
        QVERIFY(QTest::qWaitFor([&] { return done.load() == 2 * PLAYERS * (round + 1); }, 20000));
    }
    forward.stop();
    backward.stop();

    QCOMPARE(failed.load(), 0);
    QCOMPARE(runs.load(), 2 * PLAYERS * ROUNDS);
    const auto total = db.sql().row(QStringLiteral("SELECT SUM(cash) FROM players"));
    QCOMPARE(total->value(0).toDouble(), double(2 * PLAYERS * ROUNDS));
}

void TestServerWriter::a_players_jobs_keep_their_connection_and_order()
{
    if (!TestDatabase::is_pg())
        QSKIP("SQLite has one connection that writes");
    TestDatabase db;
    Migrations::apply(db.sql());
    db.sql().command(QStringLiteral("CREATE TABLE runs (n BIGINT GENERATED ALWAYS AS IDENTITY, player BIGINT,"
                                    " seq INTEGER, backend INTEGER)"));
    Writer writer(config_of(db), 2);
    writer.start();
    constexpr int JOBS = 60;
    std::atomic<int> done{0};
    std::atomic<int> failed{0};
    for (const qint64 player : {qint64(1), qint64(2)}) {
        for (int seq = 0; seq < JOBS; ++seq) {
            writer.submit(
                [player, seq](Sql& sql) {
                    sql.exec(QStringLiteral("INSERT INTO runs (player, seq, backend) VALUES (?, ?, pg_backend_pid())"),
                             {player, seq});
                    return Reply::ok();
                },
                [&](Reply reply) {
                    failed.fetch_add(reply.status == 200 ? 0 : 1);
                    done.fetch_add(1);
                },
                Writer::Options{{player}, nullptr, nullptr});
        }
    }
    QVERIFY(QTest::qWaitFor([&] { return done.load() == 2 * JOBS; }, 20000));
    writer.stop();
    QCOMPARE(failed.load(), 0);

    QHash<qint64, QList<int>> order;
    QHash<qint64, QSet<int>> backends;
    for (const Row& row : db.sql().rows(QStringLiteral("SELECT player, seq, backend FROM runs ORDER BY n"))) {
        order[row.value(0).toLongLong()].append(row.value(1).toInt());
        backends[row.value(0).toLongLong()].insert(row.value(2).toInt());
    }
    QList<int> expected;
    for (int seq = 0; seq < JOBS; ++seq)
        expected << seq;
    QCOMPARE(order.value(1), expected);
    QCOMPARE(order.value(2), expected);
    QCOMPARE(backends.value(1).size(), 1);
    QCOMPARE(backends.value(2).size(), 1);
    QVERIFY(backends.value(1) != backends.value(2));
}

QTEST_GUILESS_MAIN(TestServerWriter)
#include "tst_server_writer.moc"
