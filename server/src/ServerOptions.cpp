/*
 * Turns the command line into a ServerOptions, starting from the defaults of its fields and
 * overwriting only what was given. Syntax, help and stray arguments are dealt with first, then the
 * address, the database and the numbers, and the first problem ends the parse. Numbers pass
 * through one range check as doubles and are narrowed to int afterwards. Nothing is opened or
 * started here, so the caller acts on the result.
 */
#include "ServerOptions.h"

#include <QCommandLineParser>

namespace {

// Writes `host` and `port` only once both parts are accepted, so a refused text leaves the
// defaults in place.
bool split_listen(const QString& text, QString* host, quint16* port)
{
    // The last colon separates the port, since an IPv6 address has colons of its own: "[::1]:9000"
    // gives host "::1" and port 9000.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // Refuses a text without a colon (-1) and one with nothing before it (0), such as ":8080".
    if (colon <= 0)
        return false;
    QString h = text.left(colon);
    // Brackets only mark where an IPv6 address ends and are no part of it. "[]:80" leaves an empty
    // host, which the check below refuses.
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535 || h.isEmpty())
        return false;
    *host = h;
    *port = quint16(p);
    return true;
}

} // namespace

// An empty result means the caller should stop: `help` was filled when help was asked for,
// otherwise the command line was refused. Both pointers are written without a null check, so they
// must be valid.
std::optional<ServerOptions> ServerOptions::parse(const QStringList& arguments, QString* error, QString* help)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The game server of Zerbostan Online."));
    parser.addHelpOption();
    // Defaults named in these descriptions are plain text. The values in force come from the
    // initial fields of the options and from DbConfig, so a changed default has to be changed in
    // both places.
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port to listen on (default 127.0.0.1:8080; port 0 picks a free one)."),
                                    QStringLiteral("host:port"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("sqlite:PATH (default sqlite:zerbostan.db) or postgresql://user@host/dbname."),
                                QStringLiteral("url"));
    const QCommandLineOption ota(QStringLiteral("ota-dir"),
                                 QStringLiteral("Folder served under /ota/ (manifest.json, overrides, packs)."),
                                 QStringLiteral("dir"));
    const QCommandLineOption threads(QStringLiteral("threads"), QStringLiteral("Network threads (default: one per processor this process may run on, at least 2)."),
                                     QStringLiteral("n"));
    const QCommandLineOption writers(QStringLiteral("writers"),
                                     QStringLiteral("PostgreSQL: connections that write, shared out by player (default 2)."),
                                     QStringLiteral("n"));
    const QCommandLineOption auth_limit(QStringLiteral("auth-limit"),
                                        QStringLiteral("Sign-ups, sign-ins and binds a minute per client address (default 30; 0: no limit)."),
                                        QStringLiteral("n"));
    const QCommandLineOption chat_limit(QStringLiteral("chat-limit"),
                                        QStringLiteral("Chat messages a minute per player (default 10; 0: no limit)."),
                                        QStringLiteral("n"));
    const QCommandLineOption session_days(QStringLiteral("session-idle-days"),
                                          QStringLiteral("Days a session lasts without use (default 180)."),
                                          QStringLiteral("days"));
    const QCommandLineOption exchange(QStringLiteral("exchange-interval"),
                                      QStringLiteral("Seconds between exchange price moves (default 60)."),
                                      QStringLiteral("s"));
    const QCommandLineOption read_timeout(QStringLiteral("read-timeout"),
                                          QStringLiteral("Seconds an idle or half-sent connection is kept (default 30)."),
                                          QStringLiteral("s"));
    const QCommandLineOption max_connections(
        QStringLiteral("max-connections"),
        QStringLiteral("Connections served at once; more get a 503 and are closed (default: half the open-file limit, at most 10000)."),
        QStringLiteral("n"));
    const QCommandLineOption offline(QStringLiteral("server-offline-earnings"),
                                     QStringLiteral("Report offline earnings from the time between syncs (off: the game credits them itself)."));
    const QCommandLineOption forwarded(QStringLiteral("trust-forwarded-for"),
                                       QStringLiteral("Take the client address from X-Forwarded-For (only behind your own proxy)."));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("No log line per request."));
    const QCommandLineOption announce(QStringLiteral("announce"),
                                      QStringLiteral("Post a system message to the chat and exit."),
                                      QStringLiteral("text"));
    const QCommandLineOption backup(
        QStringLiteral("backup"),
        QStringLiteral("Write a consistent copy of the SQLite database to FILE and exit; works while a server runs on it."),
        QStringLiteral("file"));
    // For measuring the server at scale (server/bench/run-load.sh); not for a live database.
    QCommandLineOption seed_players(QStringLiteral("seed-players"),
                                    QStringLiteral("Add this many ranked shops to the database and exit."),
                                    QStringLiteral("n"));
    // The option is parsed like the others and is only left out of the --help text.
    seed_players.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({listen, db, ota, threads, writers, auth_limit, chat_limit, session_days, exchange, read_timeout,
                       max_connections, offline, forwarded, quiet, announce, backup, seed_players});
    // Unlike process(), parse() neither prints nor exits, which leaves the error and the help text
    // to the caller.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // Looked at before any value is checked, so --help still answers beside a bad number. An
    // unknown option has already failed above.
    if (parser.isSet(QStringLiteral("help"))) {
        *help = parser.helpText();
        return std::nullopt;
    }
    // No option is positional, so a stray word is refused instead of being silently ignored, as in
    // "--quiet 5".
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }

    ServerOptions options;
    // Without --listen the split is not run and the default host and port stand.
    if (parser.isSet(listen) && !split_listen(parser.value(listen), &options.host, &options.port)) {
        *error = QStringLiteral("--listen takes host:port");
        return std::nullopt;
    }
    // The default goes through the same parser as a given URL, so both follow one set of rules.
    const auto parsed_db = DbConfig::parse(parser.isSet(db) ? parser.value(db) : QString::fromLatin1(DbConfig::DEFAULT_URL), error);
    if (!parsed_db)
        return std::nullopt;
    options.db = *parsed_db;
    options.api.ota_dir = parser.value(ota);

    // Numbers: each must parse and lie in its range.
    const auto number = [&](const QCommandLineOption& option, double min, double max, double* out) {
        // An option that was not given leaves `out` alone, which is how the defaults survive.
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        const double value = parser.value(option).toDouble(&ok);
        // Both ends of the range are allowed: --writers takes 1 and 64 but not 65.
        if (!ok || value < min || value > max) {
            *error = QStringLiteral("--%1 takes a number from %2 to %3").arg(option.names().first()).arg(min).arg(max);
            return false;
        }
        *out = value;
        return true;
    };
    // These fields are ints while `number` writes doubles, so they pass through locals. Each local
    // starts at the default to keep when its option is absent; zero for threads and connections
    // means the size is chosen elsewhere.
    double threads_n = 0, read_timeout_s = options.read_timeout_s, exchange_s = options.exchange_interval_s;
    double max_connections_n = 0, seed_players_n = 0, writers_n = options.writers;
    // The chain stops at the first bad value, so `error` names that option. An explicit --threads
    // 0 is refused, though leaving the option out yields 0. The two limits do accept 0, which
    // switches them off.
    if (!number(threads, 1, 256, &threads_n) || !number(writers, 1, 64, &writers_n) || !number(auth_limit, 0, 1e9, &options.api.auth_per_minute)
        || !number(chat_limit, 0, 1e9, &options.api.chat_per_minute)
        || !number(session_days, 1e-6, 36500, &options.api.session_idle_days)
        || !number(exchange, 1, 86400, &exchange_s) || !number(read_timeout, 1, 3600, &read_timeout_s)
        || !number(max_connections, 1, 10'000'000, &max_connections_n)
        || !number(seed_players, 1, 10'000'000, &seed_players_n))
        return std::nullopt;
    // Fractions are cut off: --threads 2.7 gives 2. With a minimum of 1, a given value cannot turn
    // into the 0 that stands for "not given", and the maximums fit an int.
    options.threads = int(threads_n);
    options.writers = int(writers_n);
    options.read_timeout_s = int(read_timeout_s);
    options.max_connections = int(max_connections_n);
    options.exchange_interval_s = int(exchange_s);
    options.api.server_offline_earnings = parser.isSet(offline);
    options.trust_forwarded_for = parser.isSet(forwarded);
    // The switch is negative and the field positive, hence the inversion.
    options.log_requests = !parser.isSet(quiet);
    options.announce = parser.value(announce);
    options.backup = parser.value(backup);
    // An empty `backup` otherwise means that no copy was asked for, so only isSet() can tell
    // --backup "" from a missing option.
    if (parser.isSet(backup) && options.backup.isEmpty()) {
        *error = QStringLiteral("--backup takes a file name");
        return std::nullopt;
    }
    // Stays 0 without the option, which means no seeding; the smallest count accepted is 1.
    options.seed_players = int(seed_players_n);
    return options;
}
