#pragma once

#include "DbConfig.h"
#include "Sql.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

#include <sys/resource.h>

// The database a test's servers run on: a SQLite file in a temporary directory, or, when
// ZERBOSTAN_TEST_BACKEND is "pg", a fresh PostgreSQL database created on the server that
// ZERBOSTAN_TEST_PG_URL names (and dropped afterwards).
class TestDatabase {
public:
    static QString backend() { return qEnvironmentVariable("ZERBOSTAN_TEST_BACKEND", QStringLiteral("sqlite")); }
    static bool is_pg() { return backend() == QLatin1String("pg"); }
    static QString pg_url() { return qEnvironmentVariable("ZERBOSTAN_TEST_PG_URL"); }
    // Whether this backend can run here; PostgreSQL needs a server to create databases on.
    static bool available() { return !is_pg() || !pg_url().isEmpty(); }

    TestDatabase()
    {
        if (!is_pg()) {
            url = QStringLiteral("sqlite:%1").arg(dir.filePath(QStringLiteral("zerbostan.db")));
            return;
        }
        name_ = QStringLiteral("zt_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(16));
        admin(QStringLiteral("CREATE DATABASE %1").arg(name_));
        QUrl target(pg_url());
        target.setPath(QLatin1Char('/') + name_);
        url = target.toString();
    }

    ~TestDatabase()
    {
        // The test's own connection goes first, so the database it is on can be dropped quietly.
        sql_.reset();
        if (!name_.isEmpty())
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    }

    // A connection of the test's own, to look at or arrange what the servers keep.
    Sql& sql()
    {
        if (!sql_) {
            QString error;
            sql_ = std::make_unique<Sql>(*DbConfig::parse(url, &error), QStringLiteral("test-%1").arg(quintptr(this)),
                                         Sql::Mode::ReadWrite);
        }
        return *sql_;
    }

    QString url;
    QTemporaryDir dir;

private:
    void admin(const QString& statement)
    {
        QString error;
        const DbConfig config = *DbConfig::parse(pg_url(), &error);
        Sql admin(config, QStringLiteral("test-admin"), Sql::Mode::ReadWrite);
        admin.command(statement);
    }

    QString name_;
    std::unique_ptr<Sql> sql_;
};

// The real server binary on 127.0.0.1 with a port of its own choosing.
class ServerProcess {
public:
    ServerProcess(TestDatabase& db, QStringList extra_arguments = {}) : db_(db), extra_(std::move(extra_arguments)) {}
    ~ServerProcess() { stop(); }

    bool start()
    {
        process_ = std::make_unique<QProcess>();
        if (file_limit > 0) {
            const rlimit limit{rlim_t(file_limit), rlim_t(file_limit)};
            process_->setChildProcessModifier([limit] { setrlimit(RLIMIT_NOFILE, &limit); });
        }
        QStringList arguments{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"), db_.url,
                              QStringLiteral("--threads"), QStringLiteral("2")};
        process_->start(QStringLiteral(ZERBOSTAN_SERVER_PATH), arguments + extra_);
        if (!process_->waitForStarted(5000))
            return false;
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains('\n') && clock.elapsed() < 15000 && process_->state() == QProcess::Running) {
            process_->waitForReadyRead(100);
            out += process_->readAllStandardOutput();
        }
        const qsizetype at = out.indexOf("listening on http://127.0.0.1:");
        if (at < 0) {
            log_ += process_->readAllStandardError();
            qWarning().noquote() << "server did not start:" << out << log_;
            return false;
        }
        port = out.mid(at + 30, out.indexOf('\n', at) - at - 30).toInt();
        base_url = QStringLiteral("http://127.0.0.1:%1").arg(port);
        return true;
    }

    // SIGTERM and the exit code (-1 when it had to be killed).
    int stop()
    {
        if (!process_ || process_->state() == QProcess::NotRunning)
            return process_ ? process_->exitCode() : 0;
        process_->terminate();
        if (!process_->waitForFinished(15000)) {
            process_->kill();
            process_->waitForFinished(5000);
            return -1;
        }
        log_ += process_->readAllStandardError();
        return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
    }

    // What the server has logged so far.
    QByteArray log()
    {
        if (process_)
            log_ += process_->readAllStandardError();
        return log_;
    }

    int port = 0;
    QString base_url;
    // The open-file limit, soft and hard, the server starts under; 0 keeps the test's own.
    int file_limit = 0;

private:
    TestDatabase& db_;
    QStringList extra_;
    std::unique_ptr<QProcess> process_;
    QByteArray log_;
};

// A blocking JSON client for the tests, with requests that may also run side by side.
class ApiClient {
public:
    struct Answer {
        int status = 0; // 0: no HTTP answer at all
        QJsonObject json;
        QByteArray body;
        QByteArray retry_after;
        bool ok() const { return status >= 200 && status <= 299 && json.value(QLatin1String("ok")).toBool(); }
        QString error() const { return json.value(QLatin1String("error")).toString(); }
    };

    struct Call {
        QByteArray method;
        QString path;
        QJsonObject body;
        QString token;
    };

    explicit ApiClient(QString base_url) : base_(std::move(base_url)) {}

    Answer get(const QString& path, const QString& token = {}) { return run({"GET", path, {}, token}); }
    Answer post(const QString& path, const QJsonObject& body, const QString& token = {})
    {
        return run({"POST", path, body, token});
    }
    Answer post_raw(const QString& path, const QByteArray& body, const QByteArray& authorization = {})
    {
        QNetworkReply* reply = send("POST", path, body, authorization);
        wait_all({reply});
        return take(reply);
    }
    Answer run(const Call& call) { return run_all({call}).first(); }

    // All calls go out before any answer is awaited.
    QList<Answer> run_all(const QList<Call>& calls)
    {
        QList<QNetworkReply*> replies;
        for (const Call& call : calls) {
            const QByteArray body = call.method == "GET" ? QByteArray() : QJsonDocument(call.body).toJson(QJsonDocument::Compact);
            replies << send(call.method, call.path, body,
                            call.token.isEmpty() ? QByteArray() : "Bearer " + call.token.toLatin1());
        }
        wait_all(replies);
        QList<Answer> answers;
        for (QNetworkReply* reply : replies)
            answers << take(reply);
        return answers;
    }

    // A guest sign-in of a new device; the token and the player id.
    std::pair<QString, qint64> guest(const QString& shop_name, QString device_id = {})
    {
        if (device_id.isEmpty())
            device_id = QStringLiteral("dv_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        const Answer answer = post(QStringLiteral("/api/auth/guest"), {{"device_id", device_id}, {"shop_name", shop_name}});
        return {answer.json.value(QLatin1String("token")).toString(),
                answer.json.value(QLatin1String("player_id")).toInteger()};
    }

    Answer sync(const QString& token, QJsonObject fields = {})
    {
        if (!fields.contains(QLatin1String("save_data")))
            fields.insert(QStringLiteral("save_data"), QJsonObject{{"cash", 1.0}});
        return post(QStringLiteral("/api/save/sync"), fields, token);
    }

private:
    QNetworkReply* send(const QByteArray& method, const QString& path, const QByteArray& body,
                        const QByteArray& authorization)
    {
        QNetworkRequest request(QUrl(base_ + path));
        request.setTransferTimeout(15000);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // The tests compare the English refusals; Qt would ask for the system's languages.
        request.setRawHeader("Accept-Language", "en");
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        if (method == "GET")
            return network_.get(request);
        return network_.sendCustomRequest(request, method, body);
    }

    static void wait_all(const QList<QNetworkReply*>& replies)
    {
        QEventLoop loop;
        int open = 0;
        for (QNetworkReply* reply : replies) {
            if (!reply->isFinished()) {
                ++open;
                QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
                    if (--open == 0)
                        loop.quit();
                });
            }
        }
        if (open > 0)
            loop.exec();
    }

    static Answer take(QNetworkReply* reply)
    {
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.json = QJsonDocument::fromJson(answer.body).object();
        answer.retry_after = reply->rawHeader("Retry-After");
        reply->deleteLater();
        return answer;
    }

    QString base_;
    QNetworkAccessManager network_;
};

// Skips a test whose backend cannot run here (PostgreSQL without a server to use).
#define REQUIRE_BACKEND()                                                                                   \
    do {                                                                                                    \
        if (!TestDatabase::available())                                                                     \
            QSKIP("no PostgreSQL server given: set ZERBOSTAN_TEST_PG_URL to run the PostgreSQL suite");     \
    } while (false)
