#pragma once

#include <QString>

#include <optional>

enum class Dialect { Sqlite, Postgres };

// Where the server keeps its data, from the --db option: "sqlite:PATH" (a file, created when
// missing) or "postgresql://[user[:password]@]host[:port]/dbname[?libpq-option=value&...]".
// A PostgreSQL URL without a password lets libpq take it from PGPASSWORD or ~/.pgpass, which keeps
// it out of the process list.
struct DbConfig {
    Dialect dialect = Dialect::Sqlite;
    QString sqlite_path;
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString database;
    QString options; // libpq connection options, "key=value;key=value"

    static constexpr const char* DEFAULT_URL = "sqlite:zerbostan.db";

    // Nothing, with `error` set, when the URL is neither form.
    static std::optional<DbConfig> parse(const QString& url, QString* error);

    // For the start-up log line: never the password.
    QString describe() const;
};
