#pragma once

#include "DbConfig.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

struct pg_conn;
struct pg_result;

// One PostgreSQL connection through libpq itself. Values travel apart from the statement text,
// never formatted into it, and statements are prepared once per connection. A list argument
// (QList<qint64>, QList<double>, QStringList) binds as a PostgreSQL array in the binary format,
// so that one statement can carry a whole batch of rows (`unnest`) without quoting a byte of it.
class PgConnection {
public:
    // A failed statement: the SQLSTATE (empty when the connection broke) and libpq's message.
    struct Failure {
        QString state;
        QString message;
        bool connection_lost = false;
    };

    // Connects; error() says why not when ok() is false. `settings` are server options for the
    // session ("-c name=value"), kept when the connection is opened again.
    PgConnection(const DbConfig& config, const QString& settings);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    bool ok() const;
    QString error() const;

    // Runs a statement with `?` placeholders; false with `failure` set when it failed. `rows`
    // receives the answer's rows, `affected` the rows the statement changed.
    bool run(const QString& sql, const QVariantList& args, QList<QList<QVariant>>* rows, int* affected,
             Failure* failure);
    // A statement without values, sent as it is (schema changes, transaction control).
    bool command(const QString& sql, Failure* failure);

    // Opens the connection again after it broke; the prepared statements go with it.
    bool reconnect();

private:
    struct Prepared {
        QByteArray name;
        std::vector<unsigned int> types; // 0 lets the server infer the type from the statement
    };

    bool prepare(const QString& sql, const QVariantList& args, Prepared* out, Failure* failure);
    Failure failure_of(pg_result* result) const;

    pg_conn* conn_ = nullptr;
    QHash<QString, Prepared> prepared_;
    int next_name_ = 0;
};
