#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>
#include <random>

class GameConfig;
class Sql;

// Price movement on the exchange: every tick each price takes a random step of at most 5 % and
// stays between half and twice the commodity's base price.
namespace ExchangeMath {

constexpr double MAX_STEP = 0.05;
constexpr double FLOOR = 0.5;
constexpr double CEILING = 2.0;
constexpr int HISTORY = 6;
// A commodity without a base price in the catalogue trades around this.
constexpr double FALLBACK_BASE = 40.0;

// The price after one step; `draw` is uniform in [-1, 1]. A step past a bound is reflected back
// into the band. Prices are kept in whole kuruş.
double next_price(double price, double base, double draw);

// Change from `previous` to `current` in percent, to two decimals; 0 without a previous price.
double change_pct(double previous, double current);

} // namespace ExchangeMath

// The exchange's quotes, one per commodity of the catalogue. Prices live in the database so every
// server process on it quotes the same; the book holds the current ones in memory, so reads and
// trades never touch the database.
class Exchange {
public:
    struct Quote {
        QString id;
        QString name_tr;
        QString name_en;
        double base_price = 0;
        QList<double> history; // oldest first; the last is the current price
    };

    Exchange(const GameConfig& config, int interval_s);

    int interval_s() const { return interval_s_; }
    qint64 tick_at(qint64 unix_time) const { return unix_time / interval_s_; }

    // Writer job: stores the prices of `tick` where no process has yet (catching up at most a
    // history's length after a pause) and loads the recent prices into the book.
    void advance(Sql& sql, qint64 tick);

    // The current unit price of a commodity of the catalogue.
    std::optional<double> price(const QString& commodity_id) const;
    bool knows(const QString& commodity_id) const;
    // The answer of the quotes request, serialised once per tick.
    QByteArray response() const;

private:
    void rebuild_response(qint64 tick);

    int interval_s_;
    std::mt19937_64 random_;
    mutable std::mutex mutex_;
    QList<Quote> quotes_;
    QByteArray response_;
};
