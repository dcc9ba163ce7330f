#pragma once

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The online hall's rules for reading the server's records and the player's input, kept apart from
// the widgets so each rule is one small function. Records come from the network: every reader
// takes a value of the wrong type as absent.
namespace HalRules {

// A whole number (fraction dropped, within ±2^53), else `fallback`.
qint64 whole(const QJsonValue& value, qint64 fallback = 0);
// A finite number, else `fallback`.
double real(const QJsonValue& value, double fallback = 0.0);
// A text that is not blank, else `fallback`.
QString name(const QJsonValue& value, const QString& fallback);
// The value under `key`, or under `alternative` when the record has no `key`.
QJsonValue either(const QJsonObject& record, const char* key, const char* alternative);

// The exchange's change pill: sign, one decimal and "%" (+2.5%, -1.0%, -0.0% for -0.04).
QString change_text(double change_pct);
// A change of 0 or more draws as rising.
bool rising(double change_pct);

// The listing form: the quantity as a whole number, the price as a number, each at least 1; text
// that does not read as a number counts as 0. A decimal comma reads like a point.
int listing_qty(const QString& text);
double listing_price(const QString& text);

// The rank pill: gold, silver and bronze for the first three, the header colour below; dark text
// on gold and silver.
struct RankLook {
    QColor fill;
    QColor text;
};
RankLook rank_look(int rank, const QColor& header_bg);

// A row is the player's own when its id is the player's and the player has one.
bool is_own(qint64 row_player_id, qint64 player_id);

// The figures line of a leaderboard row: earnings, signed rate and branch count.
QString leader_line(const QString& money_text, double net_rate, const QString& rate_text, qint64 branch_count);

struct Listing {
    qint64 id = 0;
    qint64 seller_id = 0;
    QString seller_name;
    QString commodity_id;
    qint64 qty = 1;
    double unit_price = 0;
    double total_price = 0;
};
Listing read_listing(const QJsonObject& record);

struct ChatLine {
    QString sender;
    QString message;
    bool system = false;
};
ChatLine read_chat(const QJsonObject& record);

// Lets a word longer than a card's width wrap: an invisible break opportunity every few characters
// inside very long words, so a pasted link or a key held down cannot widen the screen.
QString breakable(const QString& text);

} // namespace HalRules
