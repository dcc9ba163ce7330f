#pragma once

#include "DbConfig.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>

class PgConnection;

// A failed statement. `unique_violation` tells a duplicate key apart from other faults; `retryable`
// marks faults that go away when the transaction runs again (a deadlock between two server
// processes, a busy SQLite file).
class DbError : public std::runtime_error {
public:
    DbError(const QString& what, bool unique_violation, bool retryable)
        : std::runtime_error(what.toStdString()), unique_violation(unique_violation), retryable(retryable)
    {
    }
    bool unique_violation;
    bool retryable;
};

using Row = QList<QVariant>;

// One database connection, used by one thread only. Every statement that carries a value is a
// prepared statement with bound parameters, prepared once per connection and reused. SQLite goes
// through QtSql; PostgreSQL through libpq itself (PgConnection), which sends values apart from the
// statement and takes a QList<qint64>, QList<double> or QStringList argument as an array.
class Sql {
public:
    // Writer: ReadWrite for the writer's own statements, all of them lookups by key, whose plans
    // PostgreSQL makes once rather than for each set of values.
    enum class Mode { ReadWrite, ReadOnly, Writer };

    Sql(const DbConfig& config, const QString& connection_name, Mode mode);
    ~Sql();
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    Dialect dialect() const { return dialect_; }

    // Runs a statement; the rows it answers, all read.
    QList<Row> rows(const QString& sql, const QVariantList& args = {});
    // The first row, or nothing.
    std::optional<Row> row(const QString& sql, const QVariantList& args = {});
    // Rows affected.
    int exec(const QString& sql, const QVariantList& args = {});

    // Fixed statements without values (schema changes, pragmas).
    void command(const QString& sql);

    // Transaction control; savepoints let one job of a shared transaction be undone alone.
    void begin();
    void commit();
    void rollback() noexcept;
    void savepoint();
    void release_savepoint();
    void rollback_to_savepoint();

private:
    QSqlQuery& prepared(const QString& sql, const QVariantList& args);
    [[noreturn]] void fail(const QSqlError& error, const QString& sql) const;
    // SQLite keeps transaction statements prepared like any other, as the writer runs several per
    // job; PostgreSQL takes them as plain commands.
    void control(const QString& sql);
    // A PostgreSQL server that restarted leaves this connection dead: outside a transaction it is
    // opened again and the statement retried once. Inside one the fault goes to the caller, whose
    // transaction is lost anyway.
    bool reconnected();

    QList<Row> run_pg(const QString& sql, const QVariantList& args, int* affected);

    QString name_;
    Dialect dialect_;
    QSqlDatabase db_;
    std::unique_ptr<PgConnection> pg_;
    QHash<QString, QSqlQuery> statements_;
    bool in_transaction_ = false;
};
