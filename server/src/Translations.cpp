/*
 * Turns an English refusal text into Turkish through a fixed table, and picks the language from an
 * Accept-Language header. in_language() takes the choice from from_accept_language() and hands the
 * error text to translate(), which tries an exact lookup first and then the texts with
 * placeholders, in the table's order. For those, match() recovers the values from the finished
 * English text and filled() puts them into the Turkish one. The lookup table is built on first use
 * and only read afterwards, so the calls need no order among themselves. A text that nothing
 * matches comes back in English.
 */
#include "Translations.h"

#include <QHash>
#include <QJsonValue>
#include <QStringView>

#include <cmath>
#include <limits>
#include <vector>

namespace Translations {

namespace {

// English → Turkish, one refusal a row. The test of the table finds every refusal text of the
// server's sources here, so a new refusal needs its row.
constexpr Row ROWS[] = {
    // Requests and the server itself
    {"internal error", "sunucuda bir hata oluştu"},
    {"not found", "bulunamadı"},
    {"method not allowed", "bu istek yöntemi kabul edilmiyor"},
    {"the body must be a JSON object", "istek gövdesi bir JSON nesnesi olmalı"},
    {"the server is busy, try again later", "sunucu şu an çok yoğun, biraz sonra tekrar dene"},

    // Accounts
    {"sign-in required", "önce giriş yapmalısın"},
    {"too many sign-in attempts, try again later", "çok fazla giriş denemesi oldu, biraz sonra tekrar dene"},
    {"wrong user name or password", "kullanıcı adı ya da şifre yanlış"},
    {"invalid device id", "cihaz kimliği geçersiz"},
    {"this account already has a user name", "bu hesabın zaten bir kullanıcı adı var"},
    {"this user name is taken", "bu kullanıcı adı başkası tarafından alınmış"},
    {"user name must be %1 to %2 characters", "kullanıcı adı %1 ile %2 karakter arasında olmalı"},
    {"user name may hold only letters, digits, single spaces, _ - and .",
     "kullanıcı adında yalnızca harf, rakam, tek boşluk, _ - ve . olabilir"},
    {"password must be at least %1 characters", "şifre en az %1 karakter olmalı"},
    {"password must be at most %1 characters", "şifre en fazla %1 karakter olabilir"},

    // Save sync
    {"save_data must be an object", "save_data bir nesne olmalı"},
    {"%1 must be a finite number of at least 0", "%1 en az 0 olan sonlu bir sayı olmalı"},
    {"%1 must be a finite number", "%1 sonlu bir sayı olmalı"},
    {"confirmed_delivery_id must be a whole number of at least 0", "confirmed_delivery_id en az 0 olan bir tam sayı olmalı"},

    // Exchange
    {"unknown commodity", "böyle bir ürün yok"},
    {"side must be buy or sell", "side buy ya da sell olmalı"},
    {"quantity must be a whole number from 1 to %1", "miktar 1 ile %1 arasında bir tam sayı olmalı"},
    {"you do not have that many to sell", "satacak o kadar malın yok"},

    // Visits and gifts
    {"player_id must be a positive whole number", "player_id pozitif bir tam sayı olmalı"},
    {"player not found", "oyuncu bulunamadı"},
    {"target_player_id must be a positive whole number", "target_player_id pozitif bir tam sayı olmalı"},
    {"you cannot send a gift to your own shop", "kendi dükkânına hediye gönderemezsin"},
    {"you already sent this shop a gift today", "bu dükkâna bugün zaten hediye gönderdin"},

    // Market
    {"this listing is no longer available", "bu ilan artık satışta değil"},
    {"the unit price must be above 0 and at most %1", "birim fiyat 0'dan büyük ve en fazla %1 olmalı"},
    {"you already have %1 listings on the market", "pazarda zaten %1 ilanın var"},
    {"listing_id must be a positive whole number", "listing_id pozitif bir tam sayı olmalı"},
    {"listing not found", "ilan bulunamadı"},
    {"you cannot buy your own listing", "kendi ilanını satın alamazsın"},
    {"only the seller can cancel a listing", "ilanı yalnızca satıcısı iptal edebilir"},

    // Chat
    {"since_id must be a whole number", "since_id bir tam sayı olmalı"},
    {"message must be %1 to %2 characters", "mesaj %1 ile %2 karakter arasında olmalı"},
    {"you are sending messages too fast", "çok hızlı mesaj gönderiyorsun, biraz yavaşla"},
};

// A text cut at its placeholders: literal pieces, and before each piece but the first, the number
// of the placeholder there.
struct Pieces {
    // Holds one entry more than `numbers`: "%1 to %2" gives "", " to " and "", with the numbers 1
    // and 2.
    QStringList literals;
    std::vector<int> numbers;
};

// Placeholders have a single digit from 1 to 9, so "%10" reads as %1 followed by a 0. A % at the
// end of the text or before another character is literal.
bool is_placeholder(const QString& text, qsizetype i)
{
    return text.at(i) == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) >= QLatin1Char('1')
           && text.at(i + 1) <= QLatin1Char('9');
}

Pieces pieces_of(const QString& text)
{
    Pieces pieces;
    QString literal;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (is_placeholder(text, i)) {
            // Pushed even when empty, so that a leading placeholder, or two side by side, still
            // have a literal on both sides of each number.
            pieces.literals << literal;
            literal.clear();
            pieces.numbers.push_back(text.at(i + 1).digitValue());
            ++i;
        } else {
            literal += text.at(i);
        }
    }
    pieces.literals << literal;
    return pieces;
}

// Fills the placeholders from the k-th on, with `text` matched up to `from`: the placeholder takes
// the shortest run of text after which the rest still matches.
bool match_from(const Pieces& pieces, std::size_t k, const QString& text, qsizetype from, QStringList& values)
{
    // The whole text must be used up: characters left after the last literal mean no match here,
    // and the caller moves on to a longer run.
    if (k == pieces.numbers.size())
        return from == text.size();
    const QString& next = pieces.literals.at(qsizetype(k) + 1);
    // With "message must be %1 to %2 characters" and the text "message must be 1 to 200
    // characters", the first call starts at 16, finds " to " at 17 and takes "1". The next starts
    // at 21, finds " characters" at 24 and takes "200", which ends at 35, the size of the text.
    for (qsizetype at = from; at + next.size() <= text.size(); ++at) {
        if (QStringView(text).mid(at, next.size()) != next)
            continue;
        const int number = pieces.numbers[k];
        // Values are stored by placeholder number, not by position, so a pattern naming %2 before
        // %1 first grows the list to two entries and fills the first one later.
        if (values.size() < number)
            values.resize(number);
        values[number - 1] = text.mid(from, at - from);
        // If the rest does not fit, the loop looks for this literal further on and overwrites the
        // value just stored.
        if (match_from(pieces, k + 1, text, at + next.size(), values))
            return true;
    }
    return false;
}

// Works in one pass and never scans what it inserts, so a value that itself contains "%1" is kept
// as it is. A number without a value becomes an empty string.
QString filled(const QString& text, const QStringList& values)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (is_placeholder(text, i)) {
            out += values.value(text.at(i + 1).digitValue() - 1);
            ++i;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

struct Table {
    QHash<QString, QString> plain;                     // texts without placeholders
    std::vector<std::pair<QString, QString>> patterns; // in the table's order
};

const Table& table()
{
    // Built by the first caller; the language makes other threads wait until a local static is
    // ready.
    static const Table built = [] {
        Table t;
        for (const Row& row : ROWS) {
            const QString english = QString::fromUtf8(row.english);
            const QString turkish = QString::fromUtf8(row.turkish);
            if (pieces_of(english).numbers.empty())
                t.plain.insert(english, turkish);
            else
                t.patterns.emplace_back(english, turkish);
        }
        return t;
    }();
    return built;
}

} // namespace

std::span<const Row> rows() { return ROWS; }

// A pattern without placeholders matches only its own exact text and then gives an empty list,
// which is distinct from nothing.
std::optional<QStringList> match(const QString& pattern, const QString& text)
{
    const Pieces pieces = pieces_of(pattern);
    if (!text.startsWith(pieces.literals.first()))
        return std::nullopt;
    QStringList values;
    if (!match_from(pieces, 0, text, pieces.literals.first().size(), values))
        return std::nullopt;
    return values;
}

Language from_accept_language(const QByteArray& header)
{
    // The highest q-value given to a language, and where in the header it was given.
    struct Weight {
        double q = -1; // not named
        int at = std::numeric_limits<int>::max();
    };
    Weight english;
    Weight turkish;
    Weight any;
    int at = 0;
    for (const QByteArray& item : header.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        const QByteArray range = parts.first().trimmed().toLower();
        double q = 1.0;
        // An empty item, like the one an empty header yields, or a bad q-value drops the item
        // without advancing `at`.
        bool valid = !range.isEmpty();
        for (qsizetype i = 1; i < parts.size() && valid; ++i) {
            const QByteArray parameter = parts.at(i).trimmed();
            const qsizetype equals = parameter.indexOf('=');
            if (equals < 0 || parameter.left(equals).trimmed().toLower() != "q")
                continue;
            bool ok = false;
            q = parameter.mid(equals + 1).trimmed().toDouble(&ok);
            valid = ok && std::isfinite(q) && q >= 0 && q <= 1;
        }
        if (!valid)
            continue;
        const QByteArray primary = range.split('-').first();
        Weight* const weight = primary == "en" ? &english : primary == "tr" ? &turkish : range == "*" ? &any : nullptr;
        // The strict comparison keeps the earlier place on equal weights and the highest weight
        // among regional forms: "tr-TR,tr;q=0.9" leaves Turkish at 1.0 from item 0.
        if (weight && q > weight->q)
            *weight = {q, at};
        ++at;
    }
    // A language refused with q=0 still counts as named, since unnamed ones sit at -1. So
    // "tr;q=0,*" leaves Turkish at 0 while English takes 1.0 from the "*".
    for (Weight* named : {&english, &turkish}) {
        if (named->q < 0)
            *named = any;
    }
    // On equal weights the language named first wins. With "*" alone both share weight and place,
    // so Turkish is not first and the answer is English.
    const bool turkish_first = turkish.q > english.q || (turkish.q == english.q && turkish.at < english.at);
    return turkish.q > 0 && turkish_first ? Language::Turkish : Language::English;
}

QString translate(const QString& english, Language language)
{
    if (language == Language::English)
        return english;
    const Table& t = table();
    if (const auto found = t.plain.constFind(english); found != t.plain.cend())
        return found.value();
    // Rows with placeholders cannot be hashed by their finished text, so they are tried in turn
    // and the first match wins.
    for (const auto& [pattern, turkish] : t.patterns) {
        if (const auto values = match(pattern, english))
            return filled(turkish, *values);
    }
    return english;
}

QJsonObject in_language(const QJsonObject& answer, const QByteArray& accept_language)
{
    const QJsonValue error = answer.value(QLatin1String("error"));
    // An answer whose "error" is absent or not a string passes through untouched, and the header
    // is not even parsed.
    if (!error.isString())
        return answer;
    const Language language = from_accept_language(accept_language);
    if (language == Language::English)
        return answer;
    QJsonObject translated = answer;
    translated.insert(QStringLiteral("error"), translate(error.toString(), language));
    return translated;
}

} // namespace Translations
