#include "core/OnlineManager.h"

#include "core/AtomicFile.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/HttpClient.h"
#include "core/HttpReply.h"
#include "core/I18n.h"
#include "core/Random.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

constexpr double SEED_FALLBACK_PRICE = 40.0;
constexpr int SEED_HISTORY_LENGTH = 6;

// An address is taken only with an explicit web scheme and a host; one trailing "/" is dropped
// because every path brings its own. Without the host check "http://" would become "http:/", and
// every request would go to a host named after the first word of its path ("http://api/...").
QString accepted_base_url(const QString& text)
{
    QString url = text.trimmed();
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        return QString();
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return QString();
    return url;
}

// The token goes into a request header: anything but visible ASCII (a line break above all) could
// smuggle in headers of its own, so such a token is no token at all.
bool is_sendable_token(const QString& token)
{
    return std::all_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

QString token_of(const QJsonValue& value)
{
    const QString token = value.toString();
    return is_sendable_token(token) ? token : QString();
}

} // namespace

OnlineManager::OnlineManager(const QString& data_dir, Dependencies deps, const QString& base_url_override,
                             QObject* parent)
    : QObject(parent)
    , base_url(QString::fromLatin1(DEFAULT_BASE_URL))
    , data_dir_(data_dir)
    , deps_(std::move(deps))
    , network_(new HttpClient(deps_.network, this))
{
    read_server_override(base_url_override);
    read_auth();
    if (device_id.isEmpty()) {
        device_id = generate_device_id();
        write_auth();
    }
    seed_borsa();
}

OnlineManager::~OnlineManager()
{
    // Requests still in flight end with the client, silently: their completions must not run
    // against a half-destroyed manager.
    delete network_;
}

QString OnlineManager::auth_path() const { return QDir(data_dir_).filePath(QStringLiteral("auth.json")); }

QString OnlineManager::server_override_path() const
{
    return QDir(data_dir_).filePath(QStringLiteral("server_url.txt"));
}

void OnlineManager::read_server_override(const QString& base_url_override)
{
    const QString from_launch = accepted_base_url(base_url_override);
    if (!from_launch.isEmpty()) {
        base_url = from_launch;
        return;
    }
    if (const auto bytes = AtomicFile::read(server_override_path())) {
        const QString from_file = accepted_base_url(QString::fromUtf8(*bytes));
        if (!from_file.isEmpty())
            base_url = from_file;
    }
}

void OnlineManager::read_auth()
{
    AtomicFile::remove_leftovers(auth_path());
    const auto saved = AtomicFile::read_object(auth_path());
    if (!saved)
        return;
    stored_auth_ = *saved;
    auth_token = token_of(saved->value(QLatin1String("token")));
    player_id = json_whole(saved->value(QLatin1String("player_id")));
    username = saved->value(QLatin1String("username")).toString();
    device_id = saved->value(QLatin1String("device_id")).toString();
}

void OnlineManager::write_auth() const
{
    // The token is the account's only key: the file is for the player's user alone.
    QJsonObject session = stored_auth_;
    if (auth_token.isEmpty())
        session.remove(QLatin1String("token"));
    else
        session.insert(QLatin1String("token"), auth_token);
    session.insert(QLatin1String("player_id"), player_id);
    session.insert(QLatin1String("username"), username);
    session.insert(QLatin1String("device_id"), device_id);
    AtomicFile::write_behind(auth_path(), QJsonDocument(session).toJson(QJsonDocument::Compact),
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString OnlineManager::generate_device_id() const
{
    const QString platform_id = deps_.platform_device_id ? deps_.platform_device_id() : QString();
    if (!platform_id.isEmpty()) {
        const QByteArray digest = QCryptographicHash::hash(platform_id.toUtf8(), QCryptographicHash::Sha256).toHex();
        return QStringLiteral("dv_") + QString::fromLatin1(digest.left(20));
    }
    const qint64 now = deps_.unix_now ? deps_.unix_now() : QDateTime::currentSecsSinceEpoch();
    const quint32 draw = deps_.random ? quint32(deps_.random->uniform() * 4294967296.0)
                                      : QRandomGenerator::system()->generate();
    return QStringLiteral("dv_%1_%2").arg(now).arg(draw);
}

QString OnlineManager::platform_identifier(const QByteArray& machine_id, const QString& user, const QString& home)
{
    if (machine_id.isEmpty())
        return QString();
    // Each part goes in with its length, so no two different triples read the same.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray& part : {machine_id, user.toUtf8(), home.toUtf8()}) {
        hash.addData(QByteArray::number(part.size()) + ':');
        hash.addData(part);
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString OnlineManager::local_platform_identifier()
{
#ifdef Q_OS_UNIX
    const uid_t uid = getuid();
    const passwd* entry = getpwuid(uid);
    const QString name = entry ? QString::fromLocal8Bit(entry->pw_name) : qEnvironmentVariable("USER");
    const QString user = QString::number(uid) + QLatin1Char(':') + name;
#else
    const QString user = qEnvironmentVariable("USERNAME");
#endif
    return platform_identifier(QSysInfo::machineUniqueId(), user, QDir::homePath());
}

void OnlineManager::seed_borsa()
{
    cached_borsa = QJsonArray();
    if (!deps_.config)
        return;
    for (const CommodityDef& commodity : deps_.config->COMMODITIES()) {
        const double price = commodity.base_price > 0 ? commodity.base_price : SEED_FALLBACK_PRICE;
        QJsonArray history;
        for (int i = 0; i < SEED_HISTORY_LENGTH; ++i)
            history.append(price);
        cached_borsa.append(QJsonObject{
            {"id", commodity.id},
            {"name_tr", commodity.name_tr},
            {"name_en", commodity.name_en},
            {"price", price},
            {"base_price", price},
            {"change_pct", 0.0},
            {"history", history},
        });
    }
}

qint64 OnlineManager::json_whole(const QJsonValue& value, qint64 fallback)
{
    constexpr double limit = 9007199254740992.0; // 2^53: exact in a double, far inside qint64
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return fallback;
    return qint64(std::clamp(std::trunc(number), -limit, limit));
}

double OnlineManager::json_real(const QJsonValue& value, double fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    return std::isfinite(number) ? number : fallback;
}

void OnlineManager::set_online(bool online)
{
    if (is_online == online)
        return;
    is_online = online;
    emit connection_changed(is_online);
}

void OnlineManager::process_frame(double delta)
{
    if (auth_token.isEmpty() || !(delta > 0) || !std::isfinite(delta))
        return;
    sync_accumulator_ += delta;
    if (sync_accumulator_ >= SYNC_INTERVAL) {
        sync_accumulator_ = 0;
        sync_save();
    }
}

// ---- Request layer ---------------------------------------------------------------------------------

// "network_error" carries QNetworkReply::NetworkError as its integer "code": 1 connection refused,
// 2 remote host closed, 3 host not found, 4 socket timeout, 5 cancelled (the 8 s request timeout
// ends a request this way), 6 TLS handshake failed, 99 unknown network error, 101+ proxy errors,
// 399 an answer larger than MAX_RESPONSE_BYTES.
void OnlineManager::request(const QByteArray& method, const QString& path, const QJsonObject& body,
                             Completion completion, bool use_auth)
{
    const QUrl url(base_url + path);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        // Completions always arrive later, never inside the call that started the request.
        QMetaObject::invokeMethod(
            this,
            [this, completion = std::move(completion)] {
                set_online(false);
                if (completion)
                    completion(false, QJsonObject{{"error", "request_failed"}});
            },
            Qt::QueuedConnection);
        return;
    }

    HttpRequest request;
    request.method = method;
    request.url = url;
    request.timeout_ms = request_timeout_ms_;
    request.max_body_bytes = MAX_RESPONSE_BYTES;
    // A JSON API has no reason to be redirected elsewhere; following a redirect to another origin
    // would hand the session token to it.
    request.redirects = HttpRequest::Redirects::SameOrigin;
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    const QString sent_token = use_auth && is_sendable_token(auth_token) ? auth_token : QString();
    if (!sent_token.isEmpty())
        request.headers.append({"Authorization", "Bearer " + sent_token.toUtf8()});
    // The server words its refusals, which the game shows as they come, in the game's language.
    if (deps_.i18n)
        request.headers.append({"Accept-Language", deps_.i18n->lang().toLatin1()});
    if (method != "GET" && method != "HEAD")
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);

    HttpReply* reply = network_->send(request);
    connect(reply, &HttpReply::finished, this, [this, reply, sent_token, completion = std::move(completion)] {
        reply->deleteLater();
        if (reply->status() <= 0) {
            set_online(false);
            if (completion)
                completion(false, QJsonObject{{"error", "network_error"}, {"code", reply->error()}});
            return;
        }
        const QJsonDocument document = QJsonDocument::fromJson(reply->read_all());
        const QJsonObject response = document.isObject() ? document.object() : QJsonObject();
        const int code = reply->status();
        const bool ok = code >= 200 && code <= 299 && response.value(QLatin1String("ok")).toBool(false);
        set_online(true);
        if (code == 401 && !sent_token.isEmpty())
            session_refused(sent_token);
        if (completion)
            completion(ok, response);
    });
}

// ---- Session -----------------------------------------------------------------------------------------

void OnlineManager::ensure_session(const QString& shop_name)
{
    if (!auth_token.isEmpty()) {
        sync_save();
        refresh_all();
        return;
    }
    if (guest_in_flight_)
        return;
    // A bound account's session that ended comes back only with its password: a guest sign-in
    // would bring this device's guest account instead.
    if (!username.isEmpty()) {
        toast(text(QStringLiteral("online_session_ended")), true);
        return;
    }
    const QString name = !shop_name.isEmpty() ? shop_name : (deps_.game ? deps_.game->shop_name : QString());
    guest_auth(name);
}

// The server no longer knows the session: it ended after months unused, or the server's database
// was started anew. The call that was refused fails; the next sync runs on the new session.
void OnlineManager::session_refused(const QString& sent_token)
{
    // Calls that were in flight with the same token are refused too: the first refusal decides.
    if (sent_token != auth_token)
        return;
    auth_token.clear();
    write_auth();
    if (!username.isEmpty()) {
        toast(text(QStringLiteral("online_session_ended")), true);
        return;
    }
    // A guest signs in again (the server hands this device its guest account back, or a new one
    // after a reset) once per start: a session refused right after that waits for the next start.
    if (renewed_session_ || guest_in_flight_)
        return;
    renewed_session_ = true;
    guest_auth(deps_.game ? deps_.game->shop_name : QString());
}

void OnlineManager::take_session(const QJsonObject& response)
{
    auth_token = token_of(response.value(QLatin1String("token")));
    player_id = json_whole(response.value(QLatin1String("player_id")));
    // The first periodic sync follows a full interval after a new token.
    sync_accumulator_ = 0;
}

void OnlineManager::guest_auth(const QString& shop_name)
{
    guest_in_flight_ = true;
    const QJsonObject body{{"shop_name", shop_name}, {"device_id", device_id}};
    request(
        "POST", QStringLiteral("/api/auth/guest"), body,
        [this](bool ok, const QJsonObject& response) {
            guest_in_flight_ = false;
            if (!ok) {
                emit auth_completed(false, response);
                return;
            }
            take_session(response);
            write_auth();
            // The server's copy wins only when it has earned more than this device has.
            const QJsonObject save = response.value(QLatin1String("save_data")).toObject();
            if (deps_.game && !save.isEmpty()
                && json_real(save.value(QLatin1String("lifetime_earnings"))) > deps_.game->lifetime_earnings)
                deps_.game->load_save(save);
            emit auth_completed(true, response);
            sync_save();
            refresh_all();
        },
        false);
}

void OnlineManager::bind_account(const QString& new_user, const QString& password)
{
    const QString name = new_user.trimmed();
    // The password travels in this body only; nothing else keeps it.
    request("POST", QStringLiteral("/api/auth/bind"), QJsonObject{{"username", name}, {"password", password}},
             [this, name](bool ok, const QJsonObject& response) {
                 if (ok) {
                     username = name;
                     write_auth();
                 }
                 emit auth_completed(ok, response);
                 emit action_feedback(ok, QStringLiteral("bind"), response);
             });
}

void OnlineManager::login(const QString& user, const QString& password)
{
    const QString name = user.trimmed();
    request(
        "POST", QStringLiteral("/api/auth/login"), QJsonObject{{"username", name}, {"password", password}},
        [this, name](bool ok, const QJsonObject& response) {
            if (ok) {
                take_session(response);
                username = name;
                write_auth();
                // The account's progress replaces this device's; the next periodic sync uploads it.
                const QJsonObject save = response.value(QLatin1String("save_data")).toObject();
                if (deps_.game && !save.isEmpty())
                    deps_.game->load_save(save);
                refresh_all();
            }
            emit auth_completed(ok, response);
            emit action_feedback(ok, QStringLiteral("login"), response);
        },
        false);
}
