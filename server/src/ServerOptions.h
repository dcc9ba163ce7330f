#pragma once

#include "DbConfig.h"
#include "GameApi.h"
#include "Writer.h"

#include <QString>
#include <QStringList>

#include <optional>

// The server's command line.
struct ServerOptions {
    QString host = QStringLiteral("127.0.0.1"); // loopback unless told otherwise
    quint16 port = 8080;                        // 0 picks a free port (printed at start)
    DbConfig db;
    ApiSettings api;
    int threads = 0; // network threads; 0: one per processor the process may run on, at least 2
    int writers = Writer::POSTGRES_CONNECTIONS; // PostgreSQL connections the writer shares its jobs over
    int read_timeout_s = 30;
    int max_connections = 0; // connections served at once, more are shed; 0: from the open-file limit
    int exchange_interval_s = 60;
    bool log_requests = true;
    bool trust_forwarded_for = false;
    QString announce; // post this system message and exit
    QString backup;   // copy the SQLite database to this file and exit
    int seed_players = 0; // add this many shops and exit

    // Nothing, with `error` set, for a bad command line; `help` is set for --help.
    static std::optional<ServerOptions> parse(const QStringList& arguments, QString* error, QString* help);
};
