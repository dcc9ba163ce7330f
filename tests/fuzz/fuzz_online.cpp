// The online client's response handling: every operation answered with any status and any body,
// through the real request layer, without a socket.
//
// The input is a list of records separated by a line holding only 0x1e. A record is a line
// "OPERATION STATUS [ARGS...]" and the response body after it; STATUS "x" is a transport failure.
// Every request the operation makes (and those its completion makes) gets that answer. The
// operation "save" loads its body as a server save instead; an unknown name picks an operation by
// its hash.

#include "FuzzSupport.h"

#include "../CannedNetwork.h"
#include "core/OnlineManager.h"

#include <QJsonDocument>

namespace {

// Replays scripted server answers against one OnlineManager and one GameState, and checks both
// after each record. State carries over, so what one record does shapes what the next can do. For
// each record the loop fixes the answer, takes snapshots, runs the operation, pumps until the
// replies finish and compares. The expected outcome is worked out separately by verdict_of, and
// the success flags collected from the client's signals are held against it. The run ends with a
// save round trip and a second client started on the same directory.
const QStringList OPERATIONS = {
    "save", "sync_save", "guest_auth", "bind_account", "login", "ensure_session", "refresh_all", "fetch_borsa",
    "trade_borsa", "fetch_leaderboard", "visit_shop", "send_visit_gift", "fetch_market_listings",
    "create_market_listing", "buy_market_listing", "cancel_market_listing", "fetch_chat", "send_chat", "frame",
};

// The flags are separate because a 500, or a body that is not JSON, still shows that the server
// was reached: online is true while expected_ok is false. Only an answer without a status leaves
// both false.
struct Verdict {
    bool expected_ok = false;
    bool online = false;
};

// What the request layer must conclude from an answer.
Verdict verdict_of(const Canned::Answer& answer)
{
    if (!answer.status)
        return {false, false};
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body);
    // The "ok" value must be a JSON boolean. A 200 with {"ok": 1} is refused, because toBool gives
    // its default, false, for a number.
    const bool ok = *answer.status >= 200 && *answer.status <= 299 && doc.isObject()
        && doc.object().value(QLatin1String("ok")).toBool(false);
    return {ok, true};
}

// Accepts 0x21 to 0x7e, so spaces, control characters, DEL and anything beyond ASCII fail. An
// empty token passes, since the loop has nothing to reject.
bool sendable(const QString& token)
{
    for (const QChar c : token)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    return true;
}

// Holds the caches by value, so the snapshot stays as it was when the client replaces its own. The
// defaulted comparison covers the fields listed here; a new cache is compared only once it is
// added both as a field and to the initialiser list.
struct Caches {
    QJsonArray borsa, leaderboard, listings, trades, chat;
    QJsonObject rival;

    explicit Caches(const OnlineManager& o)
        : borsa(o.cached_borsa), leaderboard(o.cached_leaderboard), listings(o.cached_listings),
          trades(o.cached_recent_trades), chat(o.cached_chat), rival(o.cached_rival)
    {
    }
    bool operator==(const Caches&) const = default;
};

QString arg(const QStringList& args, int i, const char* fallback)
{
    return i < args.size() ? args[i] : QString::fromLatin1(fallback);
}

// A missing argument arrives as an empty string, which does not parse and so gives the fallback,
// as does a word that is no number or overflows 64 bits.
qint64 number(const QStringList& args, int i, qint64 fallback)
{
    bool ok = false;
    const qint64 n = arg(args, i, "").toLongLong(&ok);
    return ok ? n : fallback;
}

// Words such as "inf" and "nan" parse as valid doubles, so the result need not be finite.
double real(const QStringList& args, int i, double fallback)
{
    bool ok = false;
    const double n = arg(args, i, "").toDouble(&ok);
    return ok ? n : fallback;
}

} // namespace

ZERBOSTAN_FUZZ_JSON_MUTATOR

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::init_app();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Shared by all inputs of the process, so whatever a run attaches to it by reference must be
    // detached before that run returns.
    static Canned::Network network;
    const QList<QByteArray> records = Fuzz::split_parts(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // Bounds the work of one input: 24 records run, 25 are dropped whole.
    if (records.size() > 24)
        return 0;

    const QString dir = Fuzz::fresh_dir();
    Fuzz::Game f(dir);
    GameState& g = *f.game;
    g.initialize();
    g.set_save_sink([](const GameState&) {});
    // Money, and stock of the item that the trade and listing defaults name, so a record without
    // arguments has something to work with.
    g.cash = 5000;
    g.borsa_inventory.insert(QStringLiteral("domates"), 20);

    // The fixed seed and the fixed clock below help a failing input replay the same way.
    Random random(3);
    OnlineManager::Dependencies deps;
    deps.config = &f.config;
    deps.game = &g;
    deps.i18n = f.i18n.get();
    deps.random = &random;
    deps.unix_now = [] { return Fuzz::NOW; };
    deps.platform_device_id = [] { return QStringLiteral("fuzz-device"); };
    deps.network = network.transport();
    OnlineManager online(dir, deps, QStringLiteral("https://game.test"));

    // Every notification carrying a success flag must agree with the request layer's rule.
    QList<bool> reported;
    QObject::connect(&online, &OnlineManager::action_feedback, [&](bool ok, const QString&, const QJsonObject&) { reported << ok; });
    QObject::connect(&online, &OnlineManager::save_synced, [&](bool ok, const QJsonObject&) { reported << ok; });
    QObject::connect(&online, &OnlineManager::auth_completed, [&](bool ok, const QJsonObject&) { reported << ok; });

    // Rises when the responder is asked for an answer and falls when the manager emits finished,
    // so zero means that no reply is outstanding.
    int in_flight = 0;
    Canned::Answer answer;
    network.set_responder([&](const Canned::Request&) {
        ++in_flight;
        return answer;
    });
    QObject::connect(&network, &QNetworkAccessManager::finished, [&](QNetworkReply*) { --in_flight; });

    for (const QByteArray& record : records) {
        // A record without a newline is all header; its empty body is refused even with status
        // 200.
        const qsizetype line_end = record.indexOf('\n');
        const QString line = QString::fromUtf8(record.left(line_end < 0 ? record.size() : line_end)).simplified();
        const QByteArray body = line_end < 0 ? QByteArray() : record.mid(line_end + 1);
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString op = words.value(0);
        // An empty line gives an empty name, which is hashed like any other unknown one. The index
        // depends on the size and order of OPERATIONS, so editing that list changes what unknown
        // names select.
        if (!OPERATIONS.contains(op))
            op = OPERATIONS[qHash(op) % OPERATIONS.size()];
        const QString status_word = words.value(1, QStringLiteral("200"));
        const QStringList args = words.mid(2);

        bool status_ok = false;
        const int status = status_word.toInt(&status_ok);
        // A word that is not an integer becomes a transport failure. Numbers are clamped: 42 is
        // answered as 100 and 9999 as 599.
        answer = Canned::Answer{status_ok ? std::optional<int>(std::clamp(status, 100, 599)) : std::nullopt, body};
        const Verdict verdict = verdict_of(answer);

        // Taken before the operation is called, so a change made at once, ahead of the answer, is
        // noticed as well.
        const QJsonObject save_before = g.serialize_save();
        const Caches caches_before(online);
        const QString token_before = online.auth_token, user_before = online.username;
        // Earnings before the record, handed to check_state as the lower bound. Operations that
        // can replace the progress reset it to 0, since the loaded save may hold less.
        double floor = g.lifetime_earnings;
        // Flags left from the previous record would be judged against this record's verdict.
        reported.clear();
        network.clear_requests();

        if (op == QLatin1String("save")) {
            // Bypasses the client. A body that is not a JSON object is loaded as an empty object.
            g.load_save(QJsonDocument::fromJson(body).object());
            floor = 0; // a server save replaces the progress
        } else if (op == QLatin1String("sync_save")) {
            online.sync_save();
        } else if (op == QLatin1String("guest_auth")) {
            online.guest_auth(arg(args, 0, "Dukkan"));
        } else if (op == QLatin1String("bind_account")) {
            online.bind_account(arg(args, 0, "ali"), arg(args, 1, "pw"));
        } else if (op == QLatin1String("login")) {
            online.login(arg(args, 0, "ali"), arg(args, 1, "pw"));
            floor = 0; // the account's progress replaces this device's
        } else if (op == QLatin1String("ensure_session")) {
            online.ensure_session(arg(args, 0, ""));
        } else if (op == QLatin1String("refresh_all")) {
            online.refresh_all();
        } else if (op == QLatin1String("fetch_borsa")) {
            online.fetch_borsa();
        } else if (op == QLatin1String("trade_borsa")) {
            // Clamped as 64-bit before the cast, so 5000000000 becomes 1000000 instead of being
            // cut to fit an int. Zero and negative quantities still reach the client.
            online.trade_borsa(arg(args, 0, "domates"), arg(args, 1, "buy"), int(std::clamp<qint64>(number(args, 2, 3), -1000000, 1000000)));
        } else if (op == QLatin1String("fetch_leaderboard")) {
            online.fetch_leaderboard();
        } else if (op == QLatin1String("visit_shop")) {
            online.visit_shop(number(args, 0, 9));
        } else if (op == QLatin1String("send_visit_gift")) {
            online.send_visit_gift(number(args, 0, 9));
        } else if (op == QLatin1String("fetch_market_listings")) {
            online.fetch_market_listings();
        } else if (op == QLatin1String("create_market_listing")) {
            online.create_market_listing(arg(args, 0, "domates"), int(std::clamp<qint64>(number(args, 1, 2), -1000000, 1000000)),
                                         real(args, 2, 55.5));
        } else if (op == QLatin1String("buy_market_listing")) {
            online.buy_market_listing(number(args, 0, 4), real(args, 1, 120.0), arg(args, 2, "nar"),
                                      int(std::clamp<qint64>(number(args, 3, 2), -1000000, 1000000)));
        } else if (op == QLatin1String("cancel_market_listing")) {
            online.cancel_market_listing(number(args, 0, 4), arg(args, 1, "nar"),
                                         int(std::clamp<qint64>(number(args, 2, 2), -1000000, 1000000)));
        } else if (op == QLatin1String("fetch_chat")) {
            online.fetch_chat(number(args, 0, 0));
        } else if (op == QLatin1String("send_chat")) {
            online.send_chat(args.isEmpty() ? QStringLiteral("selam") : args.join(QLatin1Char(' ')));
        } else if (op == QLatin1String("frame")) {
            online.process_frame(real(args, 0, 45.0));
        }
        // Counted before pumping, so it covers the requests recorded by the time the call returns.
        // At 0 the answer played no part, and the comparisons with the verdict are skipped.
        const qsizetype requests = network.requests().size();
        // A completion may send a further request, which raises the counter again and keeps the
        // loop going.
        Fuzz::pump([&] { return in_flight > 0; });
        Fuzz::require(in_flight == 0, "a request never completed", op);

        // The money, apples and stock change only after a confirmed answer.
        if (requests > 0 && !verdict.expected_ok) {
            // Compares the whole serialised save, so anything an operation sets aside while
            // waiting must be back in place once the answer is refused.
            Fuzz::require(g.serialize_save() == save_before, "a refused request changed the game", op);
            Fuzz::require(Caches(online) == caches_before, "a refused request changed a cache", op);
            Fuzz::require(online.auth_token == token_before && online.username == user_before,
                          "a refused request changed the session", op);
        }
        if (requests > 0) {
            // A 500 must leave the flag true and a transport failure must leave it false. The
            // requests of a record share one answer, so it does not matter which finished last.
            Fuzz::require(online.is_online == verdict.online, "online flag disagrees with the last answer", op);
            for (bool ok : reported)
                Fuzz::require(ok == verdict.expected_ok, "a notification disagrees with the request layer", op);
        }
        Fuzz::require(sendable(online.auth_token), "a token that cannot be sent was taken", op);
        Fuzz::require(!online.device_id.isEmpty(), "the device id was lost", op);
        Fuzz::check_state(g, floor, qPrintable(op));
    }

    Fuzz::check_round_trip(g, "online");
    // The session written to auth.json reads back as the session.
    network.set_responder({});
    {
        // Started while the first client is still alive, so what it reads from disk can be
        // compared with what the first holds in memory.
        OnlineManager again(dir, deps, QStringLiteral("https://game.test"));
        Fuzz::require(again.auth_token == online.auth_token && again.player_id == online.player_id
                          && again.username == online.username && again.device_id == online.device_id,
                      "auth.json does not hold the session");
    }
    // The network outlives this call and the connected lambda refers to the local in_flight, so
    // the connection must go before the function returns. The null arguments drop every connection
    // to this signal.
    QObject::disconnect(&network, &QNetworkAccessManager::finished, nullptr, nullptr);
    network.clear_requests();
    Fuzz::pump();
    return 0;
}
