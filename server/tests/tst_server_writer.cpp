// The writer commits jobs queued together in one transaction: a job that refuses or fails must
// take only its own changes with it.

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
};

void TestServerWriter::jobs_of_one_batch_stay_apart()
{
    TestDatabase db;
    QString error;
    Writer writer(*DbConfig::parse(db.url, &error));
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

QTEST_GUILESS_MAIN(TestServerWriter)
#include "tst_server_writer.moc"
