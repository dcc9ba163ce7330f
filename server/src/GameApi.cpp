/*
 * Takes a request from route lookup to its answer and holds what the handlers share: the session
 * cache, the sign-in limits, the hashing pool and one read connection per thread. handle wraps the
 * responder, then dispatch checks path, method, body and token before it calls the route's
 * handler. Changes and password work are queued elsewhere, so a handler may return before its
 * answer is sent; the wrapped responder travels with the job and keeps the count of open requests
 * right.
 */
#include "GameApi.h"

#include "ApiJson.h"
#include "Credentials.h"
#include "Exchange.h"
#include "Log.h"
#include "Ranking.h"
#include "Sql.h"
#include "WorkPool.h"
#include "Writer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <chrono>

namespace {

// Two hashes at a time is what the hashing memory (64 MiB each) and two cores allow.
constexpr int HASHING_THREADS = 2;
// A job that finds the pool full is turned away with 503 by hash_then.
constexpr std::size_t HASHING_QUEUE = 256;
// Beyond this many cached sessions the cache starts over; the database stays the truth.
constexpr qsizetype SESSION_CACHE_LIMIT = 20'000;

// A monotonic clock, so setting the system time neither locks callers out of the sign-in limit nor
// lets them past it.
double steady_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QByteArray content_type_of(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("json"))
        return "application/json";
    if (suffix == QLatin1String("txt"))
        return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

} // namespace

GameApi::GameApi(const ApiSettings& settings, const DbConfig& db, const GameConfig& config, Writer& writer,
                 Exchange& exchange)
    : settings_(settings)
    , db_(db)
    , config_(config)
    , writer_(writer)
    , exchange_(exchange)
    , rate_ceiling_(Ranking::rate_ceiling(config))
    , hashing_(std::make_unique<WorkPool>(HASHING_THREADS, HASHING_QUEUE))
    , auth_limiter_(settings.auth_per_minute, db, QStringLiteral("auth"))
    , chat_limiter_(settings.chat_per_minute, db, QStringLiteral("chat"))
{
    // The last field is set for POST, so a new POST route gets its body parsed, and refused when
    // it is not a JSON object, without asking for it.
    const auto add = [this](const char* path, const char* method, Handler handler, bool authorized) {
        routes_.insert(QString::fromLatin1(path), Route{method, handler, authorized, qstrcmp(method, "POST") == 0});
    };
    add("/api/auth/guest", "POST", &GameApi::guest, false);
    add("/api/auth/bind", "POST", &GameApi::bind, true);
    add("/api/auth/login", "POST", &GameApi::login, false);
    add("/api/save/sync", "POST", &GameApi::sync, true);
    add("/api/borsa", "GET", &GameApi::borsa, false);
    add("/api/borsa/trade", "POST", &GameApi::trade, true);
    // The leaderboard is public; a signed-in caller also learns their rival.
    add("/api/leaderboard", "GET", &GameApi::leaderboard, false);
    add("/api/shop/visit", "GET", &GameApi::visit, true);
    add("/api/shop/visit_gift", "POST", &GameApi::visit_gift, true);
    add("/api/market/listings", "GET", &GameApi::listings, false);
    add("/api/market/create", "POST", &GameApi::market_create, true);
    add("/api/market/buy", "POST", &GameApi::market_buy, true);
    add("/api/market/cancel", "POST", &GameApi::market_cancel, true);
    add("/api/chat/feed", "GET", &GameApi::chat_feed, false);
    add("/api/chat/send", "POST", &GameApi::chat_send, true);
    add("/api/health", "GET", &GameApi::health, false);
}

// Password jobs use this object's members, so the pool stops before those are destroyed. After an
// earlier stop() this calls the pool's stop a second time.
GameApi::~GameApi() { stop(); }

void GameApi::stop() { hashing_->stop(); }

qint64 GameApi::now() const { return QDateTime::currentSecsSinceEpoch(); }

// Fractions of a day count: 0.5 gives 43200 seconds. The floor of one second keeps a new session
// from being expired at birth when the setting is zero or negative.
qint64 GameApi::session_lifetime_s() const
{
    return std::max<qint64>(1, qint64(settings_.session_idle_days * 86400.0));
}

Sql& GameApi::reader()
{
    // QtSql connections belong to the thread that opened them: each network thread has its own.
    thread_local std::unique_ptr<Sql> sql;
    if (!sql) {
        // QtSql knows connections by name, and a repeated name would replace the older connection,
        // so a counter makes each one distinct.
        sql = std::make_unique<Sql>(db_, QStringLiteral("reader-%1").arg(reader_count_.fetch_add(1)),
                                    Sql::Mode::ReadOnly);
    }
    return *sql;
}

// The copies of `once` share one flag, so whichever answers first wins and later answers are
// dropped. This lets the handlers below answer 500 without knowing whether a reply went out before
// the exception. The request stays counted until its responder has returned.
void GameApi::handle(const ApiRequest& request, Respond respond)
{
    in_flight_.fetch_add(1);
    auto answered = std::make_shared<std::atomic<bool>>(false);
    Respond once = [this, answered, respond = std::move(respond)](Reply reply) {
        if (answered->exchange(true))
            return;
        respond(std::move(reply));
        in_flight_.fetch_sub(1);
    };
    try {
        dispatch(request, once);
    } catch (const std::exception& e) {
        // The cause goes to the log only; the client gets a general text.
        Log::line(QStringLiteral("%1 %2 failed: %3")
                      .arg(QString::fromLatin1(request.method), request.path, QString::fromUtf8(e.what())));
        once(Reply::refuse(500, QStringLiteral("internal error")));
    } catch (...) {
        once(Reply::refuse(500, QStringLiteral("internal error")));
    }
}

// The order of the checks decides the answer: a bad body on a protected route gives 400 even
// without a token, because the body is parsed before authorize runs. Update files have no entry in
// the route table and are matched by prefix, for GET only.
void GameApi::dispatch(const ApiRequest& request, Respond respond)
{
    const auto it = routes_.constFind(request.path);
    if (it == routes_.cend()) {
        if (request.path.startsWith(QLatin1String("/ota/")) && request.method == "GET") {
            ota_file(request, std::move(respond));
            return;
        }
        respond(Reply::refuse(404, QStringLiteral("not found")));
        return;
    }
    const Route& route = it.value();
    if (request.method != route.method) {
        respond(Reply::refuse(405, QStringLiteral("method not allowed")));
        return;
    }
    QJsonObject body;
    if (route.json_body) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            respond(Reply::refuse(400, QStringLiteral("the body must be a JSON object")));
            return;
        }
        body = document.object();
    }
    // Stays 0 on routes that need no sign-in.
    qint64 player_id = 0;
    if (route.authorized) {
        const std::optional<qint64> player = authorize(request.bearer);
        if (!player) {
            respond(Reply::refuse(401, QStringLiteral("sign-in required")));
            return;
        }
        player_id = *player;
    }
    (this->*route.handler)(request, body, player_id, std::move(respond));
}

// Looks in the cache first and in the sessions table on a miss. The shard's mutex is released
// during the query, so a slow read does not hold up other sessions of that shard. Unknown tokens
// are not cached and cost a query each time.
std::optional<qint64> GameApi::authorize(const QByteArray& bearer)
{
    // Malformed values are turned away before any hashing or query.
    if (!Credentials::is_token(bearer))
        return std::nullopt;
    const QString digest = Credentials::token_digest(bearer);
    const qint64 t = now();
    // The same digest falls in the same shard each time, so one mutex covers all access to a
    // session's entry.
    SessionShard& shard = session_shards_[qHash(digest) % session_shards_.size()];

    std::optional<Session> session;
    {
        const std::lock_guard lock(shard.mutex);
        const auto it = shard.sessions.find(digest);
        if (it != shard.sessions.end()) {
            if (it->expires_at > t)
                session = it.value();
            else
                shard.sessions.erase(it);
        }
    }
    if (!session) {
        const auto row = reader().row(
            QStringLiteral("SELECT player_id, expires_at FROM sessions WHERE token_hash = ?"), {digest});
        if (!row || row->value(1).toLongLong() <= t)
            return std::nullopt;
        session = Session{row->value(0).toLongLong(), row->value(1).toLongLong()};
        const std::lock_guard lock(shard.mutex);
        // The limit is split evenly: 20,000 over 16 shards is 1,250 each. A full shard is emptied
        // whole, and its sessions come back from the database when next used.
        if (shard.sessions.size() >= SESSION_CACHE_LIMIT / qsizetype(session_shards_.size()))
            shard.sessions.clear();
        shard.sessions.insert(digest, *session);
    }

    // A session lives while it is used: it is renewed once a tenth of its lifetime has passed.
    const qint64 lifetime = session_lifetime_s();
    // With 180 days, a tenth is 18, so renewal waits until fewer than 162 days remain. A session
    // in steady use thus costs about one write in 18 days instead of one per request.
    if (session->expires_at - t < lifetime - lifetime / 10) {
        const qint64 renewed = t + lifetime;
        {
            const std::lock_guard lock(shard.mutex);
            shard.sessions[digest].expires_at = renewed;
        }
        writer_.submit(
            [digest, renewed](Sql& sql) {
                // The last condition lets the expiry only move forward, so a job that runs late
                // cannot shorten a session already renewed further.
                sql.exec(QStringLiteral("UPDATE sessions SET expires_at = ? WHERE token_hash = ? AND expires_at < ?"),
                         {renewed, digest, renewed});
                return Reply::ok();
            },
            {}, Writer::Options{{session->player_id}, nullptr, nullptr});
    }
    return session->player_id;
}

// Takes the writer's connection, so it belongs inside a write job, where the session is stored
// along with the job's other changes. The returned token is the only plain copy; the table gets
// its digest.
QByteArray GameApi::open_session(Sql& sql, qint64 player_id)
{
    const QByteArray token = Credentials::new_token();
    const qint64 t = now();
    sql.exec(QStringLiteral("INSERT INTO sessions (token_hash, player_id, created_at, expires_at) VALUES (?, ?, ?, ?)"),
             {Credentials::token_digest(token), player_id, t, t + session_lifetime_s()});
    return token;
}

// When this returns false the 429 has already been sent, with the wait in seconds, and the caller
// has only to return.
bool GameApi::allow_auth(const ApiRequest& request, Respond& respond)
{
    int retry_after = 0;
    if (auth_limiter_.allow(request.client_address, steady_seconds(), &retry_after))
        return true;
    Reply reply = Reply::refuse(429, QStringLiteral("too many sign-in attempts, try again later"));
    reply.retry_after_s = retry_after;
    respond(std::move(reply));
    return false;
}

// An exception on a pool thread cannot reach the handlers in handle, so it is caught and answered
// here. The work brings its own responder for the normal answer; the copy captured beside it
// serves failures.
void GameApi::hash_then(std::function<void()> work, Respond& respond)
{
    const bool queued = hashing_->post([work = std::move(work), respond] {
        try {
            work();
        } catch (const std::exception& e) {
            Log::line(QStringLiteral("password work failed: %1").arg(QString::fromUtf8(e.what())));
            respond(Reply::refuse(500, QStringLiteral("internal error")));
        }
    });
    if (!queued)
        respond(Reply::refuse(503, QStringLiteral("the server is busy, try again later")));
}

void GameApi::write(std::function<Reply(Sql&)> job, Respond respond, QList<qint64> players)
{
    writer_.submit(std::move(job), std::move(respond), Writer::Options{std::move(players), nullptr, nullptr});
}

void GameApi::upkeep(qint64 t)
{
    // The comparison matches authorize, which takes a session as live only while its expiry is
    // greater than the current time. Cached entries are left alone, since authorize checks their
    // expiry itself.
    writer_.submit(
        [t](Sql& sql) {
            sql.exec(QStringLiteral("DELETE FROM sessions WHERE expires_at <= ?"), {t});
            return Reply::ok();
        },
        {});
}

Reply GameApi::post_system_message(Sql& sql, const QString& text, qint64 t)
{
    // A NULL player marks a message that belongs to no account. RETURNING gives the new id in the
    // same statement.
    const auto row = sql.row(QStringLiteral("INSERT INTO chat_messages (player_id, shop_name, message, kind, created_at)"
                                            " VALUES (NULL, 'Hal', ?, 'system', ?) RETURNING id"),
                             {text, t});
    return Reply::ok({{"id", row ? row->value(0).toLongLong() : 0}});
}

void GameApi::health(const ApiRequest&, const QJsonObject&, qint64, Respond respond)
{
    respond(Reply::ok({{"time", now()}}));
}

void GameApi::ota_file(const ApiRequest& request, Respond respond)
{
    // Drops the five characters of "/ota/": "/ota/maps/a.json" becomes "maps/a.json".
    const QString relative = request.path.mid(5);
    // Without an update folder there is nothing to offer: an empty manifest means "up to date".
    if (settings_.ota_dir.isEmpty()) {
        if (relative == QLatin1String("manifest.json")) {
            Reply reply;
            reply.body = "{}";
            respond(std::move(reply));
        } else {
            respond(Reply::refuse(404, QStringLiteral("not found")));
        }
        return;
    }
    // Only plain names below the folder: no "..", no empty or hidden parts, and after resolving
    // links the file must still lie inside it.
    const QStringList parts = relative.split(QLatin1Char('/'));
    // "maps/a.json" passes; "../a.json", "maps//a.json" and ".cache/a.json" do not.
    const bool plain = !relative.isEmpty() && std::all_of(parts.cbegin(), parts.cend(), [](const QString& part) {
        return !part.isEmpty() && !part.startsWith(QLatin1Char('.')) && !part.contains(QLatin1Char('\\'))
               && !part.contains(QChar(0));
    });
    const QString root = QFileInfo(settings_.ota_dir).canonicalFilePath();
    const QFileInfo file(QDir(root).filePath(relative));
    const QString resolved = file.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, which covers both a missing
    // folder and a missing file. The slash added to the root matters: without it "/srv/ota-old/a"
    // would count as lying inside "/srv/ota".
    if (!plain || root.isEmpty() || resolved.isEmpty() || !resolved.startsWith(root + QLatin1Char('/'))
        || !QFileInfo(resolved).isFile()) {
        respond(Reply::refuse(404, QStringLiteral("not found")));
        return;
    }
    Reply reply;
    // The reply names the resolved path that was checked, not the requested one, so links are not
    // followed anew from the request.
    reply.file_path = resolved;
    reply.content_type = content_type_of(resolved);
    respond(std::move(reply));
}
