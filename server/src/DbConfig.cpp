/*
 * Turns the database URL into a DbConfig and describes one for people. The prefix picks the
 * dialect, and only that dialect's fields are filled; the others keep their defaults. A refused
 * URL sets the error text and returns nothing.
 */
#include "DbConfig.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

std::optional<DbConfig> DbConfig::parse(const QString& url, QString* error)
{
    DbConfig config;
    if (url.startsWith(QLatin1String("sqlite:"))) {
        QString path = url.mid(7);
        // "sqlite:///abs/path" is accepted as well as "sqlite:/abs/path".
        if (path.startsWith(QLatin1String("//")))
            path = path.mid(2);
        if (path.isEmpty()) {
            *error = QStringLiteral("the SQLite URL names no file");
            return std::nullopt;
        }
        config.dialect = Dialect::Sqlite;
        // A relative path is fixed against the working directory now, so a later change of
        // directory does not move the database.
        config.sqlite_path = QDir::cleanPath(QDir::current().absoluteFilePath(path));
        return config;
    }
    if (url.startsWith(QLatin1String("postgresql://")) || url.startsWith(QLatin1String("postgres://"))) {
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid()) {
            *error = QStringLiteral("the PostgreSQL URL is not valid");
            return std::nullopt;
        }
        config.dialect = Dialect::Postgres;
        config.host = parsed.host();
        // -1 stands for no port given; describe leaves it out.
        config.port = parsed.port(-1);
        config.user = parsed.userName();
        config.password = parsed.password();
        // The URL path "/game" becomes the database name "game".
        config.database = parsed.path().mid(1);
        QStringList options;
        const QUrlQuery query(parsed);
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            // A socket directory may come as ?host=/path, as libpq URLs allow.
            if (key == QLatin1String("host"))
                config.host = value;
            else if (key == QLatin1String("port"))
                config.port = value.toInt();
            else
                options << key + QLatin1Char('=') + value;
        }
        config.options = options.join(QLatin1Char(';'));
        if (config.database.isEmpty()) {
            *error = QStringLiteral("the PostgreSQL URL names no database");
            return std::nullopt;
        }
        return config;
    }
    *error = QStringLiteral("the database URL must start with sqlite: or postgresql://");
    return std::nullopt;
}

QString DbConfig::describe() const
{
    if (dialect == Dialect::Sqlite)
        return QStringLiteral("SQLite %1").arg(sqlite_path);
    QString where = host.isEmpty() ? QStringLiteral("local socket") : host;
    if (port > 0)
        where += QLatin1Char(':') + QString::number(port);
    return QStringLiteral("PostgreSQL %1 on %2%3")
        .arg(database, where, user.isEmpty() ? QString() : QStringLiteral(" as ") + user);
}
