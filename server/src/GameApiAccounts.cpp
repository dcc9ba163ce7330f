// Accounts: guest sign-in by device, binding a user name and password, logging in.

#include "GameApi.h"

#include "ApiJson.h"
#include "Credentials.h"
#include "Names.h"
#include "Sql.h"

#include <QDateTime>

namespace {

constexpr int DEVICE_ID_MAX = 128;
const char* const SHOP_FALLBACK = "Manav";

// Device ids are the game's own ("dv_" and hexadecimal or digits); anything printable is taken.
bool is_device_id(const QString& id)
{
    // An absent or non-string device_id reaches this as an empty string, because Qt's toString
    // falls back to one, so the empty test also covers a missing field.
    if (id.isEmpty() || id.size() > DEVICE_ID_MAX)
        return false;
    for (const QChar c : id) {
        // Accepts codes 0x21 to 0x7e, so "dv_1a" passes while "dv 1", with its space (0x20),
        // fails, as does a letter outside ASCII.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    return true;
}

// Login gives this one answer for a malformed name, an unknown name and a wrong password alike, so
// the reply does not tell which of them it was.
Reply wrong_credentials() { return Reply::refuse(401, QStringLiteral("wrong user name or password")); }

} // namespace

// Gives nullopt when the player has no row in saves; guest and login then leave save_data out of
// the answer instead of sending an empty one. Both call it inside their write, on the same Sql
// that opens the session.
std::optional<QJsonObject> GameApi::stored_save(Sql& sql, qint64 player_id)
{
    const auto row = sql.row(QStringLiteral("SELECT save_data FROM saves WHERE player_id = ?"), {player_id});
    if (!row)
        return std::nullopt;
    return ApiJson::object_of(row->value(0));
}

void GameApi::guest(const ApiRequest& request, const QJsonObject& body, qint64, Respond respond)
{
    // allow_auth is handed respond and gives the refusal itself, so the caller must return without
    // answering a second time.
    if (!allow_auth(request, respond))
        return;
    const QString device_id = body.value(QLatin1String("device_id")).toString();
    if (!is_device_id(device_id)) {
        respond(Reply::refuse(400, QStringLiteral("invalid device id")));
        return;
    }
    const QString shop_name =
        Names::clean_shop_name(body.value(QLatin1String("shop_name")).toString(), QLatin1String(SHOP_FALLBACK));
    const qint64 t = now();
    // The last argument lists the players whose lock the write takes. It is empty here because the
    // player's id is not known until the row is found or inserted.
    write(
        [this, device_id, shop_name, t](Sql& sql) {
            const QString find = QStringLiteral("SELECT id FROM players WHERE device_id = ?");
            auto player = sql.row(find, {device_id});
            // The shop name is used only when a player is created. A returning device keeps the
            // name already stored, whatever it sends.
            if (!player) {
                // Another process may create the same device's player at the same moment: the
                // unique device id lets one insert win and both find that row.
                sql.exec(QStringLiteral("INSERT INTO players (device_id, shop_name, created_at) VALUES (?, ?, ?)"
                                        " ON CONFLICT DO NOTHING"),
                         {device_id, shop_name, t});
                // DO NOTHING reports no id when the insert loses, so the row is read again by
                // device id instead of relying on the insert's result.
                player = sql.row(find, {device_id});
            }
            if (!player)
                return Reply::refuse(500, QStringLiteral("internal error"));
            const qint64 player_id = player->value(0).toLongLong();
            QJsonObject answer{
                {"token", QString::fromLatin1(open_session(sql, player_id))},
                {"player_id", player_id},
            };
            if (const auto save = stored_save(sql, player_id))
                answer.insert(QStringLiteral("save_data"), *save);
            return Reply::ok(answer);
        },
        std::move(respond), {});
}

void GameApi::bind(const ApiRequest& request, const QJsonObject& body, qint64 player_id, Respond respond)
{
    if (!allow_auth(request, respond))
        return;
    // The checked name carries three forms: value is what is stored for display and sent back, key
    // is compared for the same name, and skeleton for names that look alike.
    const Names::Checked name = Names::check_user_name(body.value(QLatin1String("username")).toString());
    if (!name.error.isEmpty()) {
        respond(Reply::refuse(400, name.error));
        return;
    }
    const QString password = body.value(QLatin1String("password")).toString();
    if (const QString error = Names::password_error(password); !error.isEmpty()) {
        respond(Reply::refuse(400, error));
        return;
    }

    // This read happens outside the write, so it only settles the early answers. The UPDATE below
    // repeats the test for an unbound account when it runs.
    const auto current = reader().row(QStringLiteral("SELECT username_key, password_hash FROM players WHERE id = ?"),
                                      {player_id});
    if (!current) {
        respond(Reply::refuse(401, QStringLiteral("sign-in required")));
        return;
    }
    // A null username_key is what marks an account as unbound; the UPDATE relies on the same mark.
    if (!current->value(0).isNull()) {
        // A repeated press with the same name and password succeeds again; anything else would
        // change the credentials of a bound account without its password.
        const QByteArray stored = current->value(1).toString().toLatin1();
        const QString bound_key = current->value(0).toString();
        hash_then(
            [name, password, stored, bound_key, respond] {
                // The names are compared first, so a different name is refused without the cost of
                // verifying a password.
                if (bound_key == name.key && Credentials::verify_password(stored, password))
                    respond(Reply::ok({{"username", name.value}}));
                else
                    respond(Reply::refuse(409, QStringLiteral("this account already has a user name")));
            },
            respond);
        return;
    }
    // A name that only looks like a taken one is taken; the unique skeleton decides in the end.
    if (reader().row(QStringLiteral("SELECT id FROM players WHERE username_key = ? OR username_skeleton = ?"),
                     {name.key, name.skeleton})) {
        respond(Reply::refuse(409, QStringLiteral("this user name is taken")));
        return;
    }
    hash_then(
        [this, name, password, player_id, respond] {
            const QByteArray hash = Credentials::hash_password(password);
            // An empty hash means hashing failed. It must stop here, or the account would be bound
            // with a password that cannot be verified.
            if (hash.isEmpty()) {
                respond(Reply::refuse(503, QStringLiteral("the server is busy, try again later")));
                return;
            }
            write(
                [name, hash, player_id](Sql& sql) {
                    try {
                        const int changed = sql.exec(
                            QStringLiteral("UPDATE players SET username = ?, username_key = ?, username_skeleton = ?,"
                                           " password_hash = ? WHERE id = ? AND username_key IS NULL"),
                            {name.value, name.key, name.skeleton, QString::fromLatin1(hash), player_id});
                        // Of two binds for one account that both passed the earlier read, the
                        // first fills username_key; the second then matches no row and changes 0.
                        if (changed == 0)
                            return Reply::refuse(409, QStringLiteral("this account already has a user name"));
                    } catch (const DbError& e) {
                        // Only a clash on a unique column means the name was taken; other database
                        // errors go on to whatever runs the write.
                        if (!e.unique_violation)
                            throw;
                        return Reply::refuse(409, QStringLiteral("this user name is taken"));
                    }
                    return Reply::ok({{"username", name.value}});
                },
                respond, {player_id});
        },
        respond);
}

void GameApi::login(const ApiRequest& request, const QJsonObject& body, qint64, Respond respond)
{
    if (!allow_auth(request, respond))
        return;
    const Names::Checked name = Names::check_user_name(body.value(QLatin1String("username")).toString());
    const QString password = body.value(QLatin1String("password")).toString();
    // The length limit is tested before any hashing, so an overlong password costs no
    // verification.
    if (!name.error.isEmpty() || password.isEmpty() || Names::length(password) > Names::PASSWORD_MAX) {
        respond(wrong_credentials());
        return;
    }
    // The name as it was bound, else the one account it looks like: a Turkish player may type
    // "IŞIK" for "Işık".
    Sql& sql = reader();
    // %1 receives one of two fixed column names below, while the typed name is bound as a
    // parameter and does not become part of the SQL.
    const QString find = QStringLiteral("SELECT id, password_hash, username FROM players WHERE %1 = ?");
    // The exact key is tried first, so an account bound under this very name wins over one that
    // merely resembles it.
    auto account = sql.row(find.arg(QLatin1String("username_key")), {name.key});
    if (!account)
        account = sql.row(find.arg(QLatin1String("username_skeleton")), {name.skeleton});
    if (!account) {
        respond(wrong_credentials());
        return;
    }
    const qint64 player_id = account->value(0).toLongLong();
    const QByteArray stored = account->value(1).toString().toLatin1();
    const QString username = account->value(2).toString();
    // Verification runs through hash_then, and the write is requested only from inside it after
    // success, so a wrong password opens no session.
    hash_then(
        [this, player_id, stored, username, password, respond] {
            if (!Credentials::verify_password(stored, password)) {
                respond(wrong_credentials());
                return;
            }
            write(
                [this, player_id, username](Sql& sql) {
                    QJsonObject answer{
                        {"token", QString::fromLatin1(open_session(sql, player_id))},
                        {"player_id", player_id},
                        {"username", username},
                    };
                    if (const auto save = stored_save(sql, player_id))
                        answer.insert(QStringLiteral("save_data"), *save);
                    return Reply::ok(answer);
                },
                respond, {player_id});
        },
        respond);
}
