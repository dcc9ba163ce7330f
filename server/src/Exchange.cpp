/*
 * Moves commodity prices in a random walk and serves them from memory. advance, run as a writer
 * job, extends each commodity's stored prices up to the given tick, reads the result back and
 * replaces the book and the ready-made JSON answer together under the mutex. price, knows and
 * response only take that mutex, so they do not wait for the database.
 */
#include "Exchange.h"

#include "Sql.h"

#include "core/GameConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace ExchangeMath {

// With base 40 the band is 20 to 80. A price of 78 and a draw of 1 gives 81.9, which is 1.9 too
// high and reflects to 78.1.
double next_price(double price, double base, double draw)
{
    const double low = base * FLOOR;
    const double high = base * CEILING;
    double next = price * (1.0 + MAX_STEP * std::clamp(draw, -1.0, 1.0));
    if (next > high)
        next = high - (next - high);
    if (next < low)
        next = low + (low - next);
    // Reflection alone can miss the band when the price starts far outside it: 200 with base 40
    // and draw 1 goes to 210, then -50, then 90, and the clamp makes it 80.
    return std::round(std::clamp(next, low, high) * 100.0) / 100.0;
}

double change_pct(double previous, double current)
{
    // Written as a negation so that NaN also ends here.
    if (!(previous > 0))
        return 0.0;
    // From 40 to 41 is 0.025, so 250 before the division and 2.5 percent after it.
    return std::round((current - previous) / previous * 10000.0) / 100.0;
}

} // namespace ExchangeMath

// The interval is at least one second because tick_at divides by it. Each history starts full of
// the base price, so quotes can be read before the first advance.
Exchange::Exchange(const GameConfig& config, int interval_s)
    : interval_s_(std::max(1, interval_s))
    , random_(std::random_device{}())
{
    for (const CommodityDef& row : config.COMMODITIES()) {
        Quote quote;
        quote.id = row.id;
        quote.name_tr = row.name_tr;
        quote.name_en = row.name_en;
        quote.base_price = row.base_price > 0 ? row.base_price : ExchangeMath::FALLBACK_BASE;
        for (int i = 0; i < ExchangeMath::HISTORY; ++i)
            quote.history.append(quote.base_price);
        quotes_.append(quote);
    }
    rebuild_response(0);
}

// Works on a copy of the book, so the mutex is not held during SQL. The random generator is used
// outside the mutex, which relies on one advance running at a time.
void Exchange::advance(Sql& sql, qint64 tick)
{
    std::uniform_real_distribution<double> draw(-1.0, 1.0);
    QList<Quote> fresh;
    {
        const std::lock_guard lock(mutex_);
        fresh = quotes_;
    }
    for (Quote& quote : fresh) {
        const QString recent = QStringLiteral(
            "SELECT tick, price FROM exchange_prices WHERE commodity_id = ? ORDER BY tick DESC LIMIT 6");
        const QString insert = QStringLiteral(
            "INSERT INTO exchange_prices (commodity_id, tick, price) VALUES (?, ?, ?) ON CONFLICT DO NOTHING");
        const QList<Row> stored = sql.rows(recent, {quote.id});
        if (stored.isEmpty()) {
            sql.exec(insert, {quote.id, tick, quote.base_price});
        } else if (const qint64 last_tick = stored.first().value(0).toLongLong(); last_tick < tick) {
            // With the last stored tick 10 and tick 13 this makes three steps, for ticks 11, 12
            // and 13. With tick 100 it makes six, for 95 to 100, and the ticks between stay
            // without rows.
            const qint64 steps = std::min<qint64>(tick - last_tick, ExchangeMath::HISTORY);
            double price = stored.first().value(1).toDouble();
            for (qint64 k = steps - 1; k >= 0; --k) {
                price = ExchangeMath::next_price(price, quote.base_price, draw(random_));
                sql.exec(insert, {quote.id, tick - k, price});
            }
        }
        sql.exec(QStringLiteral("DELETE FROM exchange_prices WHERE commodity_id = ? AND tick < ?"),
                 {quote.id, tick - 100});

        // Whatever another process stored first is what everybody quotes.
        QList<double> history;
        // Rows come newest first; prepending turns them oldest first.
        for (const Row& row : sql.rows(recent, {quote.id}))
            history.prepend(row.value(1).toDouble());
        // A short history is padded at its old end, so it is never empty and last() is valid
        // elsewhere.
        while (history.size() < ExchangeMath::HISTORY)
            history.prepend(history.isEmpty() ? quote.base_price : history.first());
        quote.history = history;
    }
    const std::lock_guard lock(mutex_);
    quotes_ = fresh;
    rebuild_response(tick);
}

std::optional<double> Exchange::price(const QString& commodity_id) const
{
    const std::lock_guard lock(mutex_);
    for (const Quote& quote : quotes_) {
        if (quote.id == commodity_id)
            return quote.history.last();
    }
    return std::nullopt;
}

bool Exchange::knows(const QString& commodity_id) const { return price(commodity_id).has_value(); }

QByteArray Exchange::response() const
{
    const std::lock_guard lock(mutex_);
    return response_;
}

// The caller holds mutex_; the constructor needs no lock, as no other thread has the object yet.
void Exchange::rebuild_response(qint64 tick)
{
    QJsonArray commodities;
    for (const Quote& quote : quotes_) {
        QJsonArray history;
        for (const double price : quote.history)
            history.append(price);
        const double current = quote.history.last();
        const double previous = quote.history.size() > 1 ? quote.history.at(quote.history.size() - 2) : current;
        commodities.append(QJsonObject{
            {"id", quote.id},
            {"name_tr", quote.name_tr},
            {"name_en", quote.name_en},
            {"price", current},
            {"base_price", quote.base_price},
            {"change_pct", ExchangeMath::change_pct(previous, current)},
            {"history", history},
        });
    }
    const QJsonObject body{
        {"ok", true},
        {"commodities", commodities},
        {"updated_at", tick * interval_s_},
        {"next_update_at", (tick + 1) * interval_s_},
    };
    response_ = QJsonDocument(body).toJson(QJsonDocument::Compact);
}
