#include "Sql.h"

#include "PgConnection.h"

#include <QSqlError>
#include <QSqlRecord>

namespace {

bool is_unique_violation(Dialect dialect, const QString& code)
{
    if (dialect == Dialect::Postgres)
        return code == QLatin1String("23505");
    // SQLITE_CONSTRAINT_UNIQUE and SQLITE_CONSTRAINT_PRIMARYKEY (extended result codes).
    return code == QLatin1String("2067") || code == QLatin1String("1555");
}

bool is_retryable(Dialect dialect, const QString& code)
{
    // Serialisation failures and deadlocks between processes; a connection that broke or a server
    // that is restarting (no code at all, class 08, or 57P01 to 57P03).
    if (dialect == Dialect::Postgres)
        return code == QLatin1String("40001") || code == QLatin1String("40P01") || code.isEmpty()
               || code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P0"));
    // SQLITE_BUSY and SQLITE_LOCKED with their extended forms.
    return code == QLatin1String("5") || code == QLatin1String("6") || code == QLatin1String("261")
           || code == QLatin1String("517") || code == QLatin1String("262");
}

DbError pg_error(const PgConnection::Failure& failure, const QString& sql)
{
    return DbError(QStringLiteral("%1 [%2] in: %3").arg(failure.message, failure.state, sql.left(120)),
                   is_unique_violation(Dialect::Postgres, failure.state),
                   failure.connection_lost || is_retryable(Dialect::Postgres, failure.state));
}

} // namespace

Sql::Sql(const DbConfig& config, const QString& connection_name, Mode mode)
    : name_(connection_name)
    , dialect_(config.dialect)
{
    if (dialect_ == Dialect::Sqlite) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(config.sqlite_path);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
        if (mode == Mode::ReadOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db_.setConnectOptions(options);
    } else {
        pg_ = std::make_unique<PgConnection>(
            config, mode == Mode::Writer ? QStringLiteral("-c plan_cache_mode=force_generic_plan") : QString());
        if (!pg_->ok())
            throw DbError(QStringLiteral("cannot open the database: %1").arg(pg_->error()), false, false);
        return;
    }
    if (!db_.open())
        throw DbError(QStringLiteral("cannot open the database: %1").arg(db_.lastError().text()), false, false);
    if (dialect_ == Dialect::Sqlite) {
        // Readers never wait for the writer in WAL mode; NORMAL syncs at checkpoints only, which a
        // crash of the server cannot undo (only a power loss may lose the last commits).
        if (mode != Mode::ReadOnly)
            command(QStringLiteral("PRAGMA journal_mode=WAL"));
        command(QStringLiteral("PRAGMA synchronous=NORMAL"));
        command(QStringLiteral("PRAGMA foreign_keys=ON"));
    }
}

Sql::~Sql()
{
    if (pg_)
        return;
    statements_.clear();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

// SQLite's driver calls every failed step a connection error, a duplicate key too: only the code
// tells whether running it again can help.
void Sql::fail(const QSqlError& error, const QString& sql) const
{
    const QString code = error.nativeErrorCode();
    throw DbError(QStringLiteral("%1 [%2] in: %3").arg(error.text(), code, sql.left(120)),
                  is_unique_violation(dialect_, code),
                  is_retryable(dialect_, code));
}

bool Sql::reconnected()
{
    if (!pg_ || in_transaction_ || pg_->ok())
        return false;
    return pg_->reconnect();
}

QList<Row> Sql::run_pg(const QString& sql, const QVariantList& args, int* affected)
{
    QList<Row> out;
    PgConnection::Failure failure;
    if (pg_->run(sql, args, &out, affected, &failure))
        return out;
    if (failure.connection_lost && reconnected()) {
        out.clear();
        if (pg_->run(sql, args, &out, affected, &failure))
            return out;
    }
    throw pg_error(failure, sql);
}

QSqlQuery& Sql::prepared(const QString& sql, const QVariantList& args)
{
    for (int attempt = 0;; ++attempt) {
        auto it = statements_.find(sql);
        if (it == statements_.end()) {
            QSqlQuery query(db_);
            query.setForwardOnly(true);
            if (!query.prepare(sql)) {
                if (attempt == 0 && reconnected())
                    continue;
                fail(query.lastError(), sql);
            }
            it = statements_.insert(sql, query);
        }
        QSqlQuery& query = it.value();
        for (qsizetype i = 0; i < args.size(); ++i)
            query.bindValue(int(i), args.at(i));
        if (query.exec())
            return query;
        const QSqlError error = query.lastError();
        query.finish();
        if (attempt == 0 && reconnected())
            continue;
        fail(error, sql);
    }
}

QList<Row> Sql::rows(const QString& sql, const QVariantList& args)
{
    if (pg_)
        return run_pg(sql, args, nullptr);
    QSqlQuery& query = prepared(sql, args);
    QList<Row> out;
    const int columns = query.record().count();
    // Reading every row matters: SQLite runs an UPDATE ... RETURNING one row per step.
    while (query.next()) {
        Row row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(query.value(c));
        out.append(std::move(row));
    }
    const QSqlError error = query.lastError();
    // A finished statement holds no read snapshot open in SQLite.
    query.finish();
    if (error.isValid())
        fail(error, sql);
    return out;
}

std::optional<Row> Sql::row(const QString& sql, const QVariantList& args)
{
    QList<Row> all = rows(sql, args);
    if (all.isEmpty())
        return std::nullopt;
    return std::move(all.first());
}

int Sql::exec(const QString& sql, const QVariantList& args)
{
    if (pg_) {
        int affected = 0;
        run_pg(sql, args, &affected);
        return affected;
    }
    QSqlQuery& query = prepared(sql, args);
    const int affected = query.numRowsAffected();
    query.finish();
    return affected;
}

void Sql::command(const QString& sql)
{
    if (pg_) {
        PgConnection::Failure failure;
        if (!pg_->command(sql, &failure))
            throw pg_error(failure, sql);
        return;
    }
    QSqlQuery query(db_);
    if (!query.exec(sql))
        fail(query.lastError(), sql);
    query.finish();
}

void Sql::control(const QString& sql)
{
    if (dialect_ == Dialect::Sqlite)
        prepared(sql, {}).finish();
    else
        command(sql);
}

void Sql::begin()
{
    // IMMEDIATE takes the write lock at once, so a transaction never fails half-way for want of it.
    const QString statement = dialect_ == Dialect::Sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    try {
        control(statement);
    } catch (const DbError&) {
        if (!reconnected())
            throw;
        control(statement);
    }
    in_transaction_ = true;
}

void Sql::commit()
{
    control(QStringLiteral("COMMIT"));
    in_transaction_ = false;
}

void Sql::rollback() noexcept
{
    in_transaction_ = false;
    try {
        control(QStringLiteral("ROLLBACK"));
    } catch (const DbError&) {
        // Nothing was open any more: the failure that led here already ended the transaction.
    }
}

void Sql::savepoint() { control(QStringLiteral("SAVEPOINT job")); }

void Sql::release_savepoint() { control(QStringLiteral("RELEASE SAVEPOINT job")); }

void Sql::rollback_to_savepoint() { control(QStringLiteral("ROLLBACK TO SAVEPOINT job")); }
