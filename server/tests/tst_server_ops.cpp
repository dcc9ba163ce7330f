// What the operator relies on: /healthz follows the database, /metrics is well-formed Prometheus
// text that counts requests by route, --backup copies a running SQLite database or fails without a
// trace, and server processes on one PostgreSQL share the sign-in and chat limits.

#include "Migrations.h"
#include "ServerProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace {

using Answer = ApiClient::Answer;

// An answer that never came, for instance after a refused connection or a timeout, leaves `status`
// at 0, because the reply then carries no HTTP status attribute. Callers compare `status` and so
// need no separate error flag.
struct Fetched {
    int status = 0;
    QByteArray content_type;
    QByteArray body;
};

// Blocks until the reply is finished by running a local event loop, so the tests can read answers
// as plain return values. The transfer timeout aborts a stalled request, which also finishes the
// reply, so the loop ends even when the server says nothing.
Fetched fetch(const QString& url)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(10000);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If the reply had already finished, its signal would be gone and the loop would have nothing
    // left to end it.
    if (!reply->isFinished())
        loop.exec();
    // The body is copied out here, before the reply is deleted. The reply has to go before
    // `network`, its manager, does at the end of the function.
    Fetched fetched{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                    reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
    delete reply;
    return fetched;
}

// Asks /healthz until it gives `status` or the time is up; the last status seen.
int health_becomes(const QString& base_url, int status, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    int seen = 0;
    while (true) {
        seen = fetch(base_url + QStringLiteral("/healthz")).status;
        // Checked after the request, so the server is asked at least once whatever the timeout. On
        // expiry the caller gets the last status instead of a plain failure, and its QCOMPARE can
        // print it. A slow last request can run past `timeout_ms`.
        if (seen == status || clock.elapsed() > timeout_ms)
            return seen;
        QTest::qWait(100);
    }
}

// The Prometheus text format, read strictly enough to catch what a scraper would refuse.
struct Scrape {
    struct Sample {
        QByteArray name;
        std::map<QByteArray, QByteArray> labels;
        double value = 0;
    };
    // Kept in the order of the text, which the bucket checks rely on.
    QList<Sample> samples;
    std::map<QByteArray, QByteArray> types; // family -> counter, gauge, histogram...
    QString fault;                          // the first thing wrong, empty when none

    // Reads the text in one pass, line by line, because the order matters: a sample is only
    // accepted once the TYPE of its family has been seen. The histograms are checked at the end,
    // since they need all the samples. Nothing is thrown; the caller looks at `fault` before it
    // trusts the values.
    explicit Scrape(const QByteArray& text)
    {
        if (!text.endsWith('\n'))
            fault = QStringLiteral("the text does not end with a line feed");
        for (const QByteArray& line : text.split('\n')) {
            // The split leaves an empty piece after the final line feed, which is skipped here.
            // Once a fault is set, the remaining lines are skipped too, so a later line cannot
            // overwrite it.
            if (line.isEmpty() || !fault.isEmpty())
                continue;
            if (line.startsWith("# TYPE ")) {
                // Past the seven characters of the prefix there must be exactly a name and a type:
                // "# TYPE zerbostan_players gauge" gives "zerbostan_players" and "gauge".
                const QList<QByteArray> parts = line.mid(7).split(' ');
                if (parts.size() != 2 || types.count(parts[0]))
                    fault = QStringLiteral("bad or repeated TYPE: ") + line;
                else if (std::any_of(samples.cbegin(), samples.cend(), [&](const Sample& s) { return family(s.name) == parts[0]; }))
                    fault = QStringLiteral("TYPE after its samples: ") + line;
                else
                    types[parts[0]] = parts[1];
                continue;
            }
            // HELP lines and other comments are passed over unchecked.
            if (line.startsWith('#'))
                continue;
            read_sample(line);
        }
        if (fault.isEmpty())
            check_histograms();
    }

    // The value of the sample with exactly these labels, or NaN.
    double value(const QByteArray& name, const std::map<QByteArray, QByteArray>& labels = {}) const
    {
        // The labels must match as a whole: asking for a route alone does not find a sample that
        // also has a status. A missing sample gives NaN, which fails both an equality with a
        // number and a ">= 1", so a test cannot pass on a metric that is absent.
        for (const Sample& sample : samples) {
            if (sample.name == name && sample.labels == labels)
                return sample.value;
        }
        return std::nan("");
    }

private:
    // Gives the name under which a sample's TYPE is declared. A histogram is declared once but its
    // samples carry suffixes, so "zerbostan_http_request_duration_seconds_count" maps to the name
    // without "_count". The suffix is only taken off when the rest is a declared histogram; a
    // counter that happens to end in "_count" keeps its name.
    QByteArray family(const QByteArray& name) const
    {
        for (const char* suffix : {"_bucket", "_sum", "_count"}) {
            // `chopped` must not be asked for more bytes than there are, hence the minimum for
            // names shorter than the suffix.
            const QByteArray base = name.chopped(std::min<qsizetype>(name.size(), qstrlen(suffix)));
            if (name.endsWith(suffix) && types.count(base) && types.at(base) == "histogram")
                return base;
        }
        return name;
    }

    void read_sample(const QByteArray& line)
    {
        Sample sample;
        qsizetype i = 0;
        // The cast is needed because `isalnum` is undefined for negative values, which a plain
        // char can hold for bytes above 127.
        while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_' || line[i] == ':'))
            ++i;
        sample.name = line.left(i);
        if (sample.name.isEmpty() || std::isdigit(static_cast<unsigned char>(sample.name[0]))) {
            fault = QStringLiteral("bad metric name: ") + line;
            return;
        }
        if (i < line.size() && line[i] == '{') {
            ++i;
            while (i < line.size() && line[i] != '}') {
                // The key is whatever stands between `i` and the next `="`. A block without that
                // pair is rejected here, which also keeps the loop from running without progress.
                const qsizetype eq = line.indexOf("=\"", i);
                if (eq < 0) {
                    fault = QStringLiteral("bad labels: ") + line;
                    return;
                }
                const QByteArray key = line.mid(i, eq - i);
                QByteArray value;
                qsizetype j = eq + 2;
                for (; j < line.size() && line[j] != '"'; ++j) {
                    // Steps over the backslash and takes the character behind it as it is, so an
                    // escaped quote becomes part of the value and does not end it.
                    if (line[j] == '\\' && j + 1 < line.size())
                        ++j;
                    value += line[j];
                }
                sample.labels[key] = value;
                // `j` stands on the closing quote. If the quote is missing, `j` is at the end of
                // the line, the loop stops, and the check for a space below reports the line.
                i = j + 1;
                if (i < line.size() && line[i] == ',')
                    ++i;
            }
            ++i;
        }
        if (i >= line.size() || line[i] != ' ') {
            fault = QStringLiteral("no value: ") + line;
            return;
        }
        // Only the first word counts, so a timestamp after the value is ignored. A second space in
        // front of the value leaves an empty word, which fails as a number.
        const QByteArray number = line.mid(i + 1).split(' ').first();
        bool ok = true;
        // The infinities are matched in the spelling of the format; `ok` stays true for them.
        if (number == "+Inf")
            sample.value = INFINITY;
        else if (number == "-Inf")
            sample.value = -INFINITY;
        else
            sample.value = number.toDouble(&ok);
        if (!ok) {
            fault = QStringLiteral("bad value: ") + line;
            return;
        }
        // Histogram samples are looked up by their family, as only the family has a TYPE line.
        if (!types.count(family(sample.name))) {
            fault = QStringLiteral("sample before its TYPE: ") + line;
            return;
        }
        samples << sample;
    }

    // Buckets rise with "le", never fall, end at +Inf, and +Inf equals the count.
    void check_histograms()
    {
        for (const auto& [name, type] : types) {
            if (type != "histogram")
                continue;
            // One list of (bound, count) pairs for each set of labels without "le", so that the
            // buckets of one route are not compared with those of another. The pairs stay in text
            // order, so buckets written out of order are caught as well.
            std::map<std::map<QByteArray, QByteArray>, QList<std::pair<double, double>>> series;
            for (const Sample& sample : samples) {
                if (sample.name != name + "_bucket")
                    continue;
                // A copy, because "le" is removed from it to form the key of the series.
                auto labels = sample.labels;
                const QByteArray le = labels["le"];
                labels.erase("le");
                series[labels] << std::pair{le == "+Inf" ? INFINITY : le.toDouble(), sample.value};
            }
            // A histogram that is declared but has no bucket samples is a fault as well, so the
            // server must not announce one before it has a series to show.
            if (series.empty())
                fault = QStringLiteral("histogram without buckets: ") + name;
            for (const auto& [labels, buckets] : series) {
                for (qsizetype k = 1; k < buckets.size(); ++k) {
                    // Bounds must rise strictly, while counts may stay equal, as an empty bucket
                    // adds nothing. Buckets 0.1, 0.5 and +Inf with counts 3, 5 and 5 pass; counts
                    // 3, 2 and 5 do not.
                    if (buckets[k].first <= buckets[k - 1].first || buckets[k].second < buckets[k - 1].second)
                        fault = QStringLiteral("buckets not cumulative: ") + name;
                }
                // `last()` is valid because a series only exists once a bucket was added to it. A
                // missing "_count" reads as NaN, which differs from every number and so is a
                // fault; of "_sum" only the presence is checked.
                if (!std::isinf(buckets.last().first) || buckets.last().second != value(name + "_count", labels)
                    || std::isnan(value(name + "_sum", labels)))
                    fault = QStringLiteral("+Inf, _count and _sum do not agree: ") + name;
            }
        }
    }
};

// Runs the server binary to its end and returns its exit code. A run that did not start, crashed
// or took over 30 seconds gives -1, so that callers can tell it from an orderly refusal. `errors`
// is left untouched when the process did not finish in time.
int run_server(const QStringList& arguments, QByteArray* errors = nullptr)
{
    QProcess process;
    process.start(QStringLiteral(ZERBOSTAN_SERVER_PATH), arguments);
    if (!process.waitForFinished(30000))
        return -1;
    if (errors)
        *errors = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A SQLite database with the schema and `players` guests, as a server leaves it.
QString sqlite_with_players(const QTemporaryDir& dir, int players)
{
    // The file lies in the caller's temporary folder, so the returned path is only good while
    // `dir` lives.
    const QString path = dir.filePath(QStringLiteral("source.db"));
    DbConfig config;
    config.sqlite_path = path;
    Sql sql(config, QStringLiteral("source"), Sql::Mode::ReadWrite);
    Migrations::apply(sql);
    // The device ids are numbered from dv_0 so that no two players share one.
    for (int i = 0; i < players; ++i)
        sql.exec(QStringLiteral("INSERT INTO players (device_id, created_at) VALUES (?, 0)"), {QStringLiteral("dv_%1").arg(i)});
    return path;
}

// Opens the file read-only, so that counting does not alter the database under test. Without a row
// it returns -1, which no expected count can equal, and not 0, which would pass for an empty
// table.
qint64 players_in(const QString& sqlite_path)
{
    DbConfig config;
    config.sqlite_path = sqlite_path;
    // A new UUID in the name keeps two counts in one process from using the same one.
    Sql sql(config, QStringLiteral("copy-%1").arg(QUuid::createUuid().toString()), Sql::Mode::ReadOnly);
    const auto row = sql.row(QStringLiteral("SELECT COUNT(*) FROM players"));
    return row ? row->value(0).toLongLong() : -1;
}

} // namespace

// The tests share no state: each makes its own database or folder and starts its own servers as
// locals. A server is declared after its database, so it is destroyed first. The slots ending in
// "_data" supply the rows of the test they are named after.
class TestServerOps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_BACKEND(); }
    void health_follows_the_database();
    void metrics_count_requests_by_route();
    void backup_of_a_running_server();
    void backup_failures_data();
    void backup_failures();
    void limits_hold_across_processes_data();
    void limits_hold_across_processes();
};

// Takes the server from healthy to failing and, on SQLite, back again without a restart. On
// PostgreSQL the test ends with the 503, since the dropped database is not made again.
void TestServerOps::health_follows_the_database()
{
    TestDatabase db;
    ServerProcess server(db);
    QVERIFY(server.start());
    const Fetched healthy = fetch(server.base_url + QStringLiteral("/healthz"));
    QCOMPARE(healthy.status, 200);
    QCOMPARE(QJsonDocument::fromJson(healthy.body).object().value("ok").toBool(), true);

    // Taken away: the PostgreSQL database dropped under the server; the SQLite file moved aside
    // and a folder in its place (which also stops root, to whom permissions mean nothing).
    const QString sqlite_path = db.url.mid(7);
    if (TestDatabase::is_pg()) {
        QString error;
        // PostgreSQL does not let a session drop the database it is connected to, so this
        // connection uses the URL the tests were given. The name to drop is the part of the test
        // database's URL after the last slash.
        Sql admin(*DbConfig::parse(TestDatabase::pg_url(), &error), QStringLiteral("ops-admin"), Sql::Mode::ReadWrite);
        // FORCE ends the server's open sessions; without it the DROP would fail while they last.
        admin.command(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(db.url.section(QLatin1Char('/'), -1)));
    } else {
        QVERIFY(QFile::rename(sqlite_path, sqlite_path + QStringLiteral(".aside")));
        QVERIFY(QDir().mkdir(sqlite_path));
    }
    // Polled, since the change need not show in the very next answer.
    QCOMPARE(health_becomes(server.base_url, 503, 8000), 503);
    const Fetched down = fetch(server.base_url + QStringLiteral("/healthz"));
    QCOMPARE(QJsonDocument::fromJson(down.body).object().value("ok").toBool(), false);

    if (!TestDatabase::is_pg()) {
        // The folder must go first, because QFile::rename does not replace something that exists.
        // `rmdir` only removes an empty folder, so this also fails if anything was created inside
        // it.
        QVERIFY(QDir().rmdir(sqlite_path));
        QVERIFY(QFile::rename(sqlite_path + QStringLiteral(".aside"), sqlite_path));
        QCOMPARE(health_becomes(server.base_url, 200, 8000), 200);
    }
    QVERIFY2(!server.log().contains("/healthz"), "a health check is not a log line");
}

// Sends a known set of requests, then compares the counters exactly. Another request to one of
// these routes ahead of the first scrape would change the expected numbers.
void TestServerOps::metrics_count_requests_by_route()
{
    TestDatabase db;
    ServerProcess server(db, {"--auth-limit", "0"});
    QVERIFY(server.start());
    ApiClient api(server.base_url);
    QVERIFY(!api.guest("Sayaç").first.isEmpty());
    QCOMPARE(api.get("/api/no/such/route-x7q").status, 404);
    QCOMPARE(api.get("/ota/missing-9zk.pck").status, 404);
    QCOMPARE(fetch(server.base_url + QStringLiteral("/healthz")).status, 200);

    const Fetched fetched = fetch(server.base_url + QStringLiteral("/metrics"));
    QCOMPARE(fetched.status, 200);
    QVERIFY2(fetched.content_type.startsWith("text/plain; version=0.0.4"), fetched.content_type.constData());
    const Scrape scrape(fetched.body);
    QVERIFY2(scrape.fault.isEmpty(), qPrintable(scrape.fault));

    const QByteArray requests = "zerbostan_http_requests_total";
    QCOMPARE(scrape.value(requests, {{"route", "/api/auth/guest"}, {"status", "200"}}), 1.0);
    QCOMPARE(scrape.value(requests, {{"route", "other"}, {"status", "404"}}), 1.0);
    QCOMPARE(scrape.value(requests, {{"route", "/ota/*"}, {"status", "404"}}), 1.0);
    QCOMPARE(scrape.value(requests, {{"route", "/healthz"}, {"status", "200"}}), 1.0);
    QCOMPARE(scrape.value("zerbostan_http_request_duration_seconds_count", {{"route", "/api/auth/guest"}}), 1.0);
    // What the client put in the address never becomes a label.
    QVERIFY(!fetched.body.contains("x7q"));
    QVERIFY(!fetched.body.contains("9zk"));
    // At least one, as the connection that fetches the metrics is open itself.
    QVERIFY(scrape.value("zerbostan_http_connections_open") >= 1);
    QCOMPARE(scrape.value("zerbostan_database_up"), 1.0);
    QVERIFY(scrape.value("zerbostan_writer_jobs_total") >= 1);
    QVERIFY(scrape.value("zerbostan_writer_batch_duration_seconds_count") >= 1);
    // An empty queue is a proper value, so only the presence of the sample is checked.
    QVERIFY(!std::isnan(scrape.value("zerbostan_writer_queue_jobs")));
    QCOMPARE(scrape.types.at("zerbostan_http_request_duration_seconds"), QByteArray("histogram"));

    // The players and sessions are counted every few seconds.
    QElapsedTimer clock;
    clock.start();
    // An empty text gives a scrape without samples; it is replaced in the first round of the loop.
    Scrape later(QByteArray{});
    do {
        QTest::qWait(250);
        later = Scrape(fetch(server.base_url + QStringLiteral("/metrics")).body);
    } while (later.value("zerbostan_players") != 1.0 && clock.elapsed() < 8000);
    QCOMPARE(later.value("zerbostan_players"), 1.0);
    QCOMPARE(later.value("zerbostan_sessions_live"), 1.0);
    QVERIFY(later.value(requests, {{"route", "/metrics"}, {"status", "200"}}) >= 1);

    const QByteArray log = server.log();
    // Finding the sign-in shows that requests do get logged, which gives the absence of the other
    // two its meaning.
    QVERIFY2(log.contains("POST /api/auth/guest 200"), log.constData());
    QVERIFY2(!log.contains("/metrics") && !log.contains("/healthz"), "scrapes and probes are not log lines");
}

void TestServerOps::backup_of_a_running_server()
{
    if (TestDatabase::is_pg())
        QSKIP("PostgreSQL is backed up with pg_dump");
    TestDatabase db;
    ServerProcess server(db, {"--auth-limit", "0"});
    QVERIFY(server.start());
    ApiClient api(server.base_url);
    QList<QString> tokens;
    for (int i = 0; i < 3; ++i)
        tokens << api.guest(QStringLiteral("Yedek %1").arg(i)).first;

    // A folder for the copy alone, so that the listing below shows anything else the backup left
    // there. It has to be made first: a backup into a missing folder is refused, as the failure
    // rows expect.
    const QString copy = db.dir.filePath(QStringLiteral("copies/zerbostan-copy.db"));
    QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
    QProcess backup;
    // Started without waiting, so that the requests below can overlap with the copying.
    backup.start(QStringLiteral(ZERBOSTAN_SERVER_PATH), {"--db", db.url, "--backup", copy});
    // The server goes on answering and writing while the copy is made.
    for (const QString& token : tokens)
        QVERIFY(api.sync(token).ok());
    QVERIFY(backup.waitForFinished(30000));
    QVERIFY2(backup.exitCode() == 0, backup.readAllStandardError().constData());

    QCOMPARE(players_in(copy), qint64(3));
    // The mask leaves only the read bits of group and others, and neither may be set: the copy
    // holds the players' data.
    QCOMPARE(QFile::permissions(copy) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    // Hidden files are listed too, so a temporary or journal file left beside the copy would show.
    QCOMPARE(QDir(QFileInfo(copy).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"zerbostan-copy.db"});
    QVERIFY(api.guest("Sonra").first.size() > 0);
    QCOMPARE(fetch(server.base_url + QStringLiteral("/healthz")).status, 200);
}

void TestServerOps::backup_failures_data()
{
    QTest::addColumn<QString>("where"); // the folder to write into, under the test's own
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("full_disk");
    QTest::addColumn<QString>("database"); // empty: a SQLite database with players
    QTest::addColumn<QByteArray>("said");
    // An empty `where` stands for the output folder itself. `said` is a piece of the message that
    // tells this failure from the others, so a row cannot pass by failing for another reason.
    QTest::newRow("no such folder") << "" << "missing/copy.db" << false << "" << QByteArray("cannot write in");
    QTest::newRow("target is a folder") << "" << "taken" << false << "" << QByteArray("cannot name the copy");
    QTest::newRow("disk full") << "full" << "full/copy.db" << true << "" << QByteArray("backup failed");
    QTest::newRow("no database") << "" << "copy.db" << false << "sqlite:nothing-here.db" << QByteArray("no database");
    // The expected hint at pg_dump has to come from the kind of URL, not from a failed connection.
    QTest::newRow("PostgreSQL") << "" << "copy.db" << false << "postgresql://nobody@127.0.0.1:1/zerbostan"
                                << QByteArray("pg_dump -Fc");
}

// Each row must end in an ordinary error exit with its own message, leave the output folder as it
// was and leave the source with all its players.
void TestServerOps::backup_failures()
{
    QFETCH(QString, where);
    QFETCH(QString, target);
    QFETCH(bool, full_disk);
    QFETCH(QString, database);
    QFETCH(QByteArray, said);
    if (TestDatabase::is_pg())
        QSKIP("backups are files of SQLite: the SQLite run covers them");
    const QTemporaryDir dir;
    // The full disk row needs a source larger than its 16 KiB disk, so keep that in mind before
    // lowering the number of players.
    const QString source = sqlite_with_players(dir, 500);
    const QDir out(dir.filePath(QStringLiteral("out")));
    QVERIFY(QDir().mkpath(out.filePath(where.isEmpty() ? QStringLiteral(".") : where)));
    // Made for every row, not just the one that aims at it. The folder inside makes "taken"
    // non-empty, and both names appear in the listing, so replacing or emptying it would be
    // noticed.
    QVERIFY(QDir().mkpath(out.filePath(QStringLiteral("taken/inside"))));
    if (full_disk) {
        // A small disk of its own that the copy cannot fit on.
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=16k", "tmpfs", out.filePath(where)}) != 0)
            QSKIP("cannot mount a small disk here (needs root)");
    }
    // Created only after the mount succeeded, so a skipped row unmounts nothing. It is declared
    // after `dir` and therefore runs before the temporary folder is deleted, also when a check
    // returns early.
    const auto unmount = qScopeGuard([&] {
        if (full_disk)
            QProcess::execute(QStringLiteral("umount"), {out.filePath(where)});
    });
    // Lists folders and hidden entries as well, by relative path. The sort is needed because the
    // iterator promises no order, and the two lists are compared element by element.
    const auto files = [&] {
        QStringList all;
        QDirIterator it(out.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            all << out.relativeFilePath(it.next());
        all.sort();
        return all;
    };
    // Taken after the mount, so that both listings see the small disk and not the folder beneath
    // it.
    const QStringList before = files();

    QByteArray errors;
    const QString url = database.isEmpty() ? QStringLiteral("sqlite:") + source : database;
    const int code = run_server({"--db", url, "--backup", out.filePath(target)}, &errors);
    // -1 is excluded because it stands for a crash or a timeout, which is not a refusal.
    QVERIFY2(code != 0 && code != -1, errors.constData());
    QVERIFY2(errors.contains("backup failed") && errors.contains(said), errors.constData());
    QCOMPARE(files(), before);
    QCOMPARE(players_in(source), qint64(500));
}

void TestServerOps::limits_hold_across_processes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("chat");
    QTest::newRow("sign-ins per address") << QStringList{"--auth-limit", "4"} << false;
    // With the sign-in limit at 0, the sign-in that fetches the token must leave no bucket of its
    // own: the test expects a single row at the end.
    QTest::newRow("chat per player") << QStringList{"--auth-limit", "0", "--chat-limit", "4"} << true;
}

// Spends a limit of 4 across two servers on one database. Attempts 0 and 2 go to the first and 1
// and 3 to the second, so each has served only two when the limit is reached. Servers that counted
// by themselves would still accept the next attempt; both must refuse it.
void TestServerOps::limits_hold_across_processes()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, chat);
    if (!TestDatabase::is_pg())
        QSKIP("one server process on a SQLite database: its limits are its own");
    TestDatabase db;
    ServerProcess first(db, arguments);
    ServerProcess second(db, arguments);
    QVERIFY(first.start());
    QVERIFY(second.start());
    // A bucket long full again, as a process that went away leaves it: swept, not kept.
    db.sql().exec(QStringLiteral("INSERT INTO rate_limits (bucket, tat, seen_at, granted) VALUES ('gone', 1, 0, TRUE)"));
    ApiClient to_first(first.base_url);
    ApiClient to_second(second.base_url);
    // The token comes from the first server but is used on both, so the second must accept a
    // session it did not open.
    const QString token = chat ? to_first.guest("Geveze").first : QString();

    const auto attempt = [&](ApiClient& api, int i) {
        if (chat)
            return api.post(QStringLiteral("/api/chat/send"), {{"message", QStringLiteral("m%1").arg(i)}}, token);
        // Each attempt names another device, so what the attempts share, and what the limit must
        // go by, is the address.
        return api.post(QStringLiteral("/api/auth/guest"), {{"device_id", QStringLiteral("dv_limit_%1").arg(i)}});
    };
    for (int i = 0; i < 4; ++i) {
        const Answer answer = attempt(i % 2 == 0 ? to_first : to_second, i);
        QVERIFY2(answer.ok(), qPrintable(QStringLiteral("%1: %2 %3").arg(i).arg(answer.status).arg(answer.error())));
    }
    for (ApiClient* api : {&to_first, &to_second}) {
        const Answer refused = attempt(*api, 9);
        QCOMPARE(refused.status, 429);
        // The answer must also tell the client to wait at least a second; a missing or unreadable
        // value becomes 0 and fails.
        QVERIFY(refused.retry_after.toInt() >= 1);
    }

    const QList<Row> buckets = db.sql().rows(QStringLiteral("SELECT bucket FROM rate_limits"));
    // The one row left is the bucket the attempts used; the stale one inserted above must be gone
    // by now.
    QCOMPARE(buckets.size(), 1);
    QVERIFY2(!buckets.first().value(0).toString().contains(QLatin1String("127.0.0.1")), "addresses are kept as digests");
}

// No window system is needed, but the macro still creates the application object that the event
// loops and network calls rely on.
QTEST_GUILESS_MAIN(TestServerOps)
#include "tst_server_ops.moc"
