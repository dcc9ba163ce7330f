// Refusals in the player's language: the Accept-Language header read the way browsers and the game
// send it, refusals of every kind answered in Turkish or English by the real server, and the
// translation table against every refusal text in the server's sources.

#include "ServerProcess.h"
#include "Translations.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

#include <functional>
#include <optional>
#include <set>

namespace {

using Translations::Language;

// A request with exactly the headers given: Qt's own client would add an Accept-Language of the
// system's languages to every request.
struct RawCall {
    QByteArray method;
    QString path;
    // Sent as compact JSON, except when the method is GET, which goes out with no body and a
    // Content-Length of 0.
    QJsonObject body;
    // Sent as a Bearer token; when empty, the request has no Authorization header at all.
    QString token;
};

struct RawAnswer {
    // Stays 0 when no connection was made or no complete head arrived, so a lost answer can't pass
    // for an HTTP status.
    int status = 0;
    QJsonObject json;
};

// Opens a socket of its own for one request, writes it in one piece, then blocks while it gathers
// the answer until the announced Content-Length is in. An absent `accept_language` leaves the
// header out, which is a different request from one with an empty header.
RawAnswer ask(int port, const RawCall& call, const std::optional<QByteArray>& accept_language)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(5000))
        return {};
    const QByteArray body = call.method == "GET" ? QByteArray() : QJsonDocument(call.body).toJson(QJsonDocument::Compact);
    QByteArray request = call.method + ' ' + call.path.toUtf8()
                         + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n";
    if (!call.token.isEmpty())
        request += "Authorization: Bearer " + call.token.toLatin1() + "\r\n";
    if (accept_language)
        request += "Accept-Language: " + *accept_language + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket.write(request);
    // Field names in HTTP ignore case, hence the option. The leading line break ties the match to
    // the start of a header line, so the words inside another field's value don't count.
    static const QRegularExpression length_field(QStringLiteral("\\r\\ncontent-length:\\s*(\\d+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QByteArray answer;
    qsizetype head_end = -1;
    qsizetype length = -1;
    QElapsedTimer clock;
    clock.start();
    // Runs until the head, its 4-byte blank-line mark and the body are all there: with the head
    // ending at 120 and a length of 45, it stops at 169 bytes. While no length is known, only the
    // end of the data or the 10 seconds stop it.
    while (clock.elapsed() < 10000 && (length < 0 || answer.size() < head_end + 4 + length)) {
        // The wait also fails when the server closes the connection, and bytes may still be
        // buffered then, so the loop gives up only if there is nothing left to read.
        if (!socket.waitForReadyRead(1000) && socket.bytesAvailable() == 0)
            break;
        answer += socket.readAll();
        // Searched again after each read because the blank line may arrive split over two reads.
        // Once found, its position no longer changes, as later data is only appended.
        head_end = answer.indexOf("\r\n\r\n");
        if (head_end >= 0 && length < 0) {
            const auto field = length_field.match(QString::fromLatin1(answer.left(head_end)));
            length = field.hasMatch() ? field.captured(1).toLongLong() : -1;
        }
    }
    if (head_end < 0)
        return {};
    RawAnswer out;
    // From "HTTP/1.1 409 Conflict" the second word gives 409. With no second word, value(1) is
    // empty and the status becomes 0.
    out.status = answer.left(answer.indexOf("\r\n")).split(' ').value(1).toInt();
    // A body that isn't a JSON object gives an empty object here, so the comparisons of "ok" and
    // "error" fail instead of the parsing.
    out.json = QJsonDocument::fromJson(answer.mid(head_end + 4)).object();
    return out;
}

// Every refusal text the server's sources write: the text of each Reply::refuse given as a literal,
// and the texts of Names.cpp, which the account and chat routes hand on as they are. A refusal
// whose text comes from anywhere else is listed in `unseen`.
struct SourceTexts {
    std::set<QString> texts;
    // Each entry is the file name and the argument as written, ready to be shown in the failure
    // message.
    QStringList unseen;
};

// The C++ literal's text with its escapes undone (the refusals use none but \" and \\).
QString unescaped(const QString& literal)
{
    QString out;
    // A backslash is dropped and the character after it taken as it is, so \" gives a quote, but
    // \n would give the letter n. A backslash at the very end has nothing to escape and is kept.
    for (qsizetype i = 0; i < literal.size(); ++i)
        out += literal.at(i) == QLatin1Char('\\') && i + 1 < literal.size() ? literal.at(++i) : literal.at(i);
    return out;
}

// Reads the sources as plain text, without compiling them: it finds each "Reply::refuse(", cuts
// out what follows the first argument, and sorts it into literals, known forwarded expressions and
// the rest.
SourceTexts refusal_texts_in_sources()
{
    // Texts forwarded into a refusal: the account and chat checks of Names.cpp, and the answers
    // to requests the HTTP layer refuses before reading them, which know no language to answer in.
    static const QStringList forwarded{QStringLiteral("name.error"), QStringLiteral("error"), QStringLiteral("message.error"),
                                       QStringLiteral("refusal_text(status)")};
    // Anchored at the start only, so a literal followed by .arg(...) matches too, and its text is
    // collected with %1 and the like still in it.
    static const QRegularExpression literal_text(QStringLiteral(R"re(^QStringLiteral\("((?:[^"\\]|\\.)*)"\))re"));
    // Takes the literals assigned to `error` or returned directly.
    static const QRegularExpression names_text(
        QStringLiteral(R"re((?:\berror\s*=|\breturn)\s*QStringLiteral\("((?:[^"\\]|\\.)*)"\))re"));
    SourceTexts found;
    // The macro has to be a string literal with the folder's path, set by the build. Only that
    // folder is listed, not the ones below it.
    const QDir sources(QStringLiteral(ZERBOSTAN_SERVER_SOURCES));
    const QStringList files = sources.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
    for (const QString& name : files) {
        QFile file(sources.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString code = QString::fromUtf8(file.readAll());
        const QString call = QStringLiteral("Reply::refuse(");
        for (qsizetype at = code.indexOf(call); at >= 0; at = code.indexOf(call, at + 1)) {
            // The call's second argument, up to the parenthesis that closes the call.
            qsizetype i = at + call.size();
            // The search text includes the opening parenthesis, so the scan starts one level deep
            // and ends when the depth is back at 0, with `i` one past the closing parenthesis.
            int depth = 1;
            qsizetype comma = -1;
            // Parentheses and commas inside a string are text, not structure; counting them would
            // cut the argument in the wrong place.
            bool quoted = false;
            for (; i < code.size() && depth > 0; ++i) {
                const QChar c = code.at(i);
                if (quoted) {
                    // Skips the escaped character, so that \" doesn't end the string.
                    if (c == QLatin1Char('\\'))
                        ++i;
                    else if (c == QLatin1Char('"'))
                        quoted = false;
                } else if (c == QLatin1Char('"')) {
                    quoted = true;
                } else if (c == QLatin1Char('(')) {
                    ++depth;
                } else if (c == QLatin1Char(')')) {
                    --depth;
                } else if (c == QLatin1Char(',') && depth == 1 && comma < 0) {
                    // Only the first comma at the call's own level counts; commas inside nested
                    // calls have a greater depth.
                    comma = i;
                }
            }
            // For "Reply::refuse(400, x)" the comma is at 17 and `i` ends at 21, so two characters
            // from 18 are taken and trimmed to "x". Without a comma the whole call is kept, which
            // fits neither the pattern nor the forwarded list and so is reported as unseen.
            const QString argument = comma < 0 ? code.mid(at, i - at) : code.mid(comma + 1, i - 1 - comma - 1).trimmed();
            if (const auto literal = literal_text.match(argument); literal.hasMatch())
                found.texts.insert(unescaped(literal.captured(1)));
            else if (!forwarded.contains(argument))
                found.unseen << QStringLiteral("%1: %2").arg(name, argument);
        }
        if (name == QLatin1String("Names.cpp")) {
            for (const auto& literal : names_text.globalMatch(code))
                found.texts.insert(unescaped(literal.captured(1)));
        }
    }
    return found;
}

// Sorted, so that a translation may put %2 before %1 and still compare equal. Repeats are kept: a
// text with %1 twice differs from one with it once.
QStringList placeholders_of(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    QStringList out;
    for (const auto& found : placeholder.globalMatch(text))
        out << found.captured();
    out.sort();
    return out;
}

// A server for the whole table: no sign-in limit, so that every row may sign in, and one chat
// message a minute, so that the second one is refused.
struct Stage {
    // The server is given `db`, so `db` must be constructed first; members are built in the order
    // they are declared, not in the order written here.
    Stage() : server(db, {QStringLiteral("--auth-limit"), QStringLiteral("0"), QStringLiteral("--chat-limit"), QStringLiteral("1")})
    {
        // A constructor has no return value, so the result is kept for the test to check before it
        // uses the server.
        started = server.start();
    }
    ApiClient& api()
    {
        // Made at first use, which is after the constructor has called start(), so `base_url` is
        // read only then.
        if (!client)
            client = std::make_unique<ApiClient>(server.base_url);
        return *client;
    }
    // Signs in a new guest and gives back the token, ready for RawCall.
    QString player(const QString& shop_name) { return api().guest(shop_name).first; }

    // Keep the declaration order: destruction runs backwards, so the client goes first, then the
    // server, and the database it was given last.
    TestDatabase db;
    ServerProcess server;
    std::unique_ptr<ApiClient> client;
    bool started = false;
};

using Provocation = std::function<RawCall(Stage&)>;

// Requests the server refuses, each with what it takes to be refused.
const QHash<QString, Provocation>& provocations()
{
    // Each entry does its preparation when it is called, not when the table is built, and returns
    // the one request that should be refused. Players are new guests on each call, so an entry can
    // serve several rows, as "second gift" does for Turkish and English.
    static const QHash<QString, Provocation> all{
        {"name taken",
         [](Stage& stage) {
             // The name already belongs to the Owner account that the test binds right after
             // starting the server.
             return RawCall{"POST", "/api/auth/bind", {{"username", "Taken Name"}, {"password", "password1"}}, stage.player("Binder")};
         }},
        {"wrong password",
         [](Stage&) {
             // Uses the same bound account, so the name exists and only the password is wrong.
             return RawCall{"POST", "/api/auth/login", {{"username", "Taken Name"}, {"password", "not the one"}}, {}};
         }},
        {"name too short",
         [](Stage& stage) {
             // Two characters, one below the lower limit of 3 named in the expected text.
             return RawCall{"POST", "/api/auth/bind", {{"username", "ab"}, {"password", "password1"}}, stage.player("Short")};
         }},
        {"no session", [](Stage&) { return RawCall{"POST", "/api/save/sync", {{"save_data", QJsonObject{}}}, {}}; }},
        {"unknown route", [](Stage&) { return RawCall{"GET", "/api/nowhere", {}, {}}; }},
        {"negative cash",
         [](Stage& stage) {
             return RawCall{"POST", "/api/save/sync", {{"save_data", QJsonObject{}}, {"cash", -1.0}}, stage.player("Borçlu")};
         }},
        {"rate not a number",
         [](Stage& stage) {
             return RawCall{"POST", "/api/save/sync", {{"save_data", QJsonObject{}}, {"net_rate", "fast"}}, stage.player("Hızlı")};
         }},
        {"trade side",
         [](Stage& stage) {
             return RawCall{"POST", "/api/borsa/trade", {{"commodity_id", "domates"}, {"side", "hold"}, {"qty", 1}}, stage.player("Tüccar")};
         }},
        {"sell too many",
         [](Stage& stage) {
             return RawCall{"POST", "/api/borsa/trade", {{"commodity_id", "domates"}, {"side", "sell"}, {"qty", 5}}, stage.player("Satıcı")};
         }},
        {"listing quantity",
         [](Stage& stage) {
             return RawCall{"POST", "/api/market/create", {{"commodity_id", "nar"}, {"qty", 0}, {"unit_price", 5.0}}, stage.player("Pazarcı")};
         }},
        {"own listing",
         [](Stage& stage) {
             const QString seller = stage.player("Kendi Alan");
             // The listing must really exist, so it is created first and its id read from the
             // answer; buying with the seller's own token is then what gets refused.
             const qint64 id = stage.api()
                                   .post("/api/market/create", {{"commodity_id", "nar"}, {"qty", 1}, {"unit_price", 5.0}}, seller)
                                   .json.value("listing_id")
                                   .toInteger();
             return RawCall{"POST", "/api/market/buy", {{"listing_id", id}}, seller};
         }},
        {"gift to own shop",
         [](Stage& stage) {
             const auto [token, id] = stage.api().guest("Kendine Hediye");
             return RawCall{"POST", "/api/shop/visit_gift", {{"target_player_id", id}}, token};
         }},
        {"second gift",
         [](Stage& stage) {
             const qint64 host = stage.api().guest("Ev Sahibi").second;
             const QString guest = stage.player("Misafir");
             // The first gift only sets the scene. The request returned below repeats it with the
             // same guest and host.
             stage.api().post("/api/shop/visit_gift", {{"target_player_id", host}}, guest);
             return RawCall{"POST", "/api/shop/visit_gift", {{"target_player_id", host}}, guest};
         }},
        {"chat too fast",
         [](Stage& stage) {
             const QString chatty = stage.player("Geveze");
             // Uses up the single message that the stage's --chat-limit of 1 allows.
             stage.api().post("/api/chat/send", {{"message", "selam"}}, chatty);
             return RawCall{"POST", "/api/chat/send", {{"message", "selam yine"}}, chatty};
         }},
    };
    return all;
}

} // namespace

// Qt Test stores column values as QVariant, so these types must be known to the meta-type system.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Translations::Language)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestServerLanguage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase first and cleanupTestCase last. A slot ending in _data fills the
    // table for the slot of the same name, which then runs once per row.
    void initTestCase();
    void cleanupTestCase();

    void accept_language_data();
    void accept_language();
    void every_refusal_text_has_a_turkish_row();
    void refusals_in_the_readers_language_data();
    void refusals_in_the_readers_language();

private:
    // Null until the first refusal row needs a server, then shared by the later rows, so that the
    // server starts only once.
    std::unique_ptr<Stage> stage_;
};

void TestServerLanguage::initTestCase() { qInfo() << "backend:" << TestDatabase::backend(); }

void TestServerLanguage::cleanupTestCase()
{
    // Null if no refusal row got as far as making a stage. Otherwise the server must also exit
    // with code 0, and the start of its log is shown if it doesn't.
    if (stage_)
        QVERIFY2(stage_->server.stop() == 0, stage_->server.log().left(6000).constData());
    stage_.reset();
}

void TestServerLanguage::accept_language_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<Language>("language");
    QTest::newRow("absent") << QByteArray() << Language::English;
    QTest::newRow("tr") << QByteArray("tr") << Language::Turkish;
    QTest::newRow("en") << QByteArray("en") << Language::English;
    QTest::newRow("upper case") << QByteArray("TR") << Language::Turkish;
    QTest::newRow("region") << QByteArray("tr-TR") << Language::Turkish;
    // A missing q-value counts as 1, so tr-TR outranks the entries with 0.9 and below.
    QTest::newRow("browser, Turkish") << QByteArray("tr-TR,tr;q=0.9,en-US;q=0.8,en;q=0.7") << Language::Turkish;
    QTest::newRow("browser, English") << QByteArray("en-US,en;q=0.9,tr;q=0.8") << Language::English;
    QTest::newRow("q-values outweigh order") << QByteArray("en;q=0.4, tr;q=0.6") << Language::Turkish;
    QTest::newRow("q in capitals, spaces") << QByteArray("en ; Q=0.2 , tr ; q = 0.3") << Language::Turkish;
    QTest::newRow("equal q: the first") << QByteArray("tr;q=0.5,en;q=0.5") << Language::Turkish;
    QTest::newRow("other language") << QByteArray("de") << Language::English;
    // German has no texts here, so its higher weight doesn't matter and Turkish wins with 0.5.
    QTest::newRow("other language first") << QByteArray("de-DE,de;q=0.9,tr;q=0.5") << Language::Turkish;
    // A q-value of 0 means "not acceptable", not "least wanted".
    QTest::newRow("Turkish refused") << QByteArray("tr;q=0") << Language::English;
    // English is ruled out by name, so the wildcard can only stand for Turkish.
    QTest::newRow("only English refused") << QByteArray("en;q=0,*;q=0.5") << Language::Turkish;
    QTest::newRow("any") << QByteArray("*") << Language::English;
    // The wildcard has weight 1 against 0.5 for Turkish, and on its own it means English.
    QTest::newRow("any outweighs Turkish") << QByteArray("tr;q=0.5,*") << Language::English;
    QTest::newRow("Qt's header under a Turkish locale") << QByteArray("tr-TR,en,*") << Language::Turkish;
    // Weights run from 0 to 1, so the item with 2 is dropped whole instead of being cut down to 1;
    // Turkish then wins with only 0.1.
    QTest::newRow("bad q-value skipped") << QByteArray("en;q=2,tr;q=0.1") << Language::Turkish;
    QTest::newRow("unreadable q-value skipped") << QByteArray("en;q=x,tr;q=0.1") << Language::Turkish;
    // The language part has to be exactly "tr"; a shared beginning isn't enough.
    QTest::newRow("a word starting with tr") << QByteArray("trx") << Language::English;
    QTest::newRow("empty items") << QByteArray(" , ,tr") << Language::Turkish;
}

void TestServerLanguage::accept_language()
{
    QFETCH(QByteArray, header);
    QFETCH(Language, language);
    QCOMPARE(Translations::from_accept_language(header), language);
}

// Compares sources and table in both directions: a new refusal needs a row, and a row must go when
// its last refusal does. It needs no running server.
void TestServerLanguage::every_refusal_text_has_a_turkish_row()
{
    const SourceTexts sources = refusal_texts_in_sources();
    // Checked first, because a text that can't be read from the sources would otherwise be left
    // out of the comparison unnoticed.
    QVERIFY2(sources.unseen.isEmpty(), qPrintable("refusals whose text this test cannot find: " + sources.unseen.join("; ")));
    // A wrong folder gives an empty set, which would make the loop over the texts pass without
    // checking anything.
    QVERIFY2(sources.texts.size() > 20, "the sources were not found");

    std::set<QString> english;
    for (const Translations::Row& row : Translations::rows()) {
        const QString from = QString::fromUtf8(row.english);
        const QString to = QString::fromUtf8(row.turkish);
        // insert() reports false in `second` when the text is already there, which catches
        // duplicate rows.
        QVERIFY2(english.insert(from).second, qPrintable("two rows for: " + from));
        QVERIFY2(!to.isEmpty() && to != from, qPrintable("no Turkish for: " + from));
        QVERIFY2(placeholders_of(from) == placeholders_of(to), qPrintable("placeholders differ: " + from));
    }
    // A text in the sources may be put together ("%1 must be a finite number%2"): each is covered
    // by the rows it can become, and each row by a text it comes from.
    std::set<QString> used;
    for (const QString& text : sources.texts) {
        bool covered = false;
        for (const QString& row : english) {
            // No break after a match: one assembled text can stand for several rows, and each of
            // them has to be marked as used.
            if (Translations::match(text, row)) {
                covered = true;
                used.insert(row);
            }
        }
        QVERIFY2(covered, qPrintable("no Turkish row for: " + text));
    }
    for (const QString& row : english)
        QVERIFY2(used.count(row), qPrintable("a row no refusal uses: " + row));
}

// The texts are compared word for word with the server's answer, so a reworded refusal or
// translation has to be changed here too. The first column must be a key of provocations().
void TestServerLanguage::refusals_in_the_readers_language_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<std::optional<QByteArray>>("accept_language");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    const std::optional<QByteArray> absent;
    // Values have to be of exactly the column's type, which is why the headers are wrapped in
    // std::optional instead of being passed as plain strings.
    const std::optional<QByteArray> tr = QByteArray("tr");

    QTest::newRow("name taken, tr") << "name taken" << tr << 409 << "bu kullanıcı adı başkası tarafından alınmış";
    QTest::newRow("name taken, en") << "name taken" << std::optional<QByteArray>("en") << 409 << "this user name is taken";
    QTest::newRow("name taken, absent") << "name taken" << absent << 409 << "this user name is taken";
    QTest::newRow("name taken, browser") << "name taken" << std::optional<QByteArray>("tr-TR,tr;q=0.9") << 409
                                         << "bu kullanıcı adı başkası tarafından alınmış";
    QTest::newRow("name taken, de") << "name taken" << std::optional<QByteArray>("de") << 409 << "this user name is taken";
    QTest::newRow("wrong password, tr first") << "wrong password" << std::optional<QByteArray>("tr-TR,tr;q=0.9,en;q=0.8")
                                              << 401 << "kullanıcı adı ya da şifre yanlış";
    QTest::newRow("wrong password, en first") << "wrong password" << std::optional<QByteArray>("en-US,en;q=0.9,tr;q=0.8")
                                              << 401 << "wrong user name or password";
    QTest::newRow("name too short, tr") << "name too short" << tr << 400 << "kullanıcı adı 3 ile 24 karakter arasında olmalı";
    QTest::newRow("name too short, en") << "name too short" << std::optional<QByteArray>("EN") << 400
                                        << "user name must be 3 to 24 characters";
    QTest::newRow("no session, tr") << "no session" << tr << 401 << "önce giriş yapmalısın";
    QTest::newRow("unknown route, tr") << "unknown route" << tr << 404 << "bulunamadı";
    // Field names such as cash and net_rate stay untranslated, since they are the keys the client
    // sent.
    QTest::newRow("negative cash, tr") << "negative cash" << tr << 400 << "cash en az 0 olan sonlu bir sayı olmalı";
    QTest::newRow("rate not a number, tr") << "rate not a number" << tr << 400 << "net_rate sonlu bir sayı olmalı";
    QTest::newRow("rate not a number, en") << "rate not a number" << absent << 400 << "net_rate must be a finite number";
    QTest::newRow("trade side, tr") << "trade side" << tr << 400 << "side buy ya da sell olmalı";
    QTest::newRow("sell too many, tr") << "sell too many" << tr << 400 << "satacak o kadar malın yok";
    QTest::newRow("listing quantity, tr") << "listing quantity" << tr << 400 << "miktar 1 ile 1000000 arasında bir tam sayı olmalı";
    QTest::newRow("listing quantity, de") << "listing quantity" << std::optional<QByteArray>("de") << 400
                                          << "quantity must be a whole number from 1 to 1000000";
    QTest::newRow("own listing, tr") << "own listing" << tr << 403 << "kendi ilanını satın alamazsın";
    QTest::newRow("gift to own shop, tr") << "gift to own shop" << tr << 400 << "kendi dükkânına hediye gönderemezsin";
    QTest::newRow("second gift, tr") << "second gift" << tr << 409 << "bu dükkâna bugün zaten hediye gönderdin";
    QTest::newRow("second gift, en") << "second gift" << std::optional<QByteArray>("en") << 409
                                     << "you already sent this shop a gift today";
    QTest::newRow("chat too fast, tr") << "chat too fast" << tr << 429 << "çok hızlı mesaj gönderiyorsun, biraz yavaşla";
}

void TestServerLanguage::refusals_in_the_readers_language()
{
    REQUIRE_BACKEND();
    QFETCH(QString, refusal);
    QFETCH(std::optional<QByteArray>, accept_language);
    QFETCH(int, status);
    QFETCH(QString, error);
    // Done once for all rows: binding "Taken Name" a second time would itself be refused.
    if (!stage_) {
        stage_ = std::make_unique<Stage>();
        QVERIFY(stage_->started);
        // Has to come before any provocation, as both "name taken" and "wrong password" rely on
        // this account.
        const QString owner = stage_->player("Owner");
        QVERIFY(stage_->api().post("/api/auth/bind", {{"username", "Taken Name"}, {"password", "password1"}}, owner).ok());
    }
    // After a failed start `stage_` is still set, so later rows skip the block above and fail here
    // at once instead of using a server that isn't running.
    QVERIFY(stage_->started);

    // The provocation makes its preparing calls through the ordinary client; only the request it
    // returns goes through ask(). A name not in the table gives an empty function, and calling
    // that throws.
    const RawCall call = provocations().value(refusal)(*stage_);
    const RawAnswer answer = ask(stage_->server.port, call, accept_language);
    QCOMPARE(answer.status, status);
    // A missing "ok" is an undefined value, which doesn't equal false, so the field must really be
    // there.
    QCOMPARE(answer.json.value("ok"), QJsonValue(false));
    QCOMPARE(answer.json.value("error").toString(), error);
}

// Provides main() with a QCoreApplication, so no display is needed. The .moc file below must be
// included because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestServerLanguage)
#include "tst_server_language.moc"
