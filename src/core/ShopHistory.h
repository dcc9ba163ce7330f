#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// How the shop has grown, for the statistics dialog: the takings of the last days, the net rate of
// the last hours of play, where the income came from, the events met and how they were answered,
// the golden apples earned and spent, and how long the game ran. Every list has a fixed bound so
// the save stays small however long the game is played.
class ShopHistory {
public:
    static constexpr int DAY_LIMIT = 30;
    // One sample of the net rate a minute of play, the newest three hours of them.
    static constexpr int SAMPLE_LIMIT = 180;
    static constexpr double SAMPLE_SECONDS = 60.0;
    // Counts stay within the save's bound on whole numbers, so no sum overflows an int.
    static constexpr qint64 COUNT_LIMIT = 1'000'000'000;

    // The kinds of the upgrade catalogue, and the bucket for money that no upgrade made (rewards,
    // repaid credit, taps, offline takings).
    static const QStringList& income_kinds();
    static QString other_kind() { return QStringLiteral("other"); }
    static const QStringList& event_types();

    struct DayTakings {
        int day = 0;
        double amount = 0;

        bool operator==(const DayTakings&) const = default;
    };
    struct EventAnswers {
        int met = 0;
        int primary = 0;
        int secondary = 0;

        bool operator==(const EventAnswers&) const = default;
    };

    // Oldest first; the last entry is the day being played.
    const QList<DayTakings>& days() const { return days_; }
    // The best day ever recorded, which may have dropped out of days() long ago; day 0 before any.
    const DayTakings& best_day() const { return best_day_; }
    // Oldest first.
    const QList<double>& rate_samples() const { return rate_samples_; }
    const QMap<QString, double>& by_branch() const { return by_branch_; }
    const QMap<QString, double>& by_kind() const { return by_kind_; }
    EventAnswers events(const QString& type) const { return events_.value(type); }
    int apples_earned() const { return apples_earned_; }
    int apples_spent() const { return apples_spent_; }
    double play_seconds() const { return play_seconds_; }
    int days_played() const { return days_played_; }
    bool is_empty() const;

    // A new game day begins; it shows in the chart even if it takes nothing.
    void start_day(int day);
    // Money earned on `day` from any source; `kind` names where it came from (one of income_kinds()
    // or other_kind()), `branch_id` the branch that made it, empty for none.
    void add_takings(int day, double amount);
    void add_source(const QString& branch_id, const QString& kind, double amount);
    // The two halves of add_source, for income split over many branches and kinds at once.
    void add_branch_income(const QString& branch_id, double amount);
    void add_kind_income(const QString& kind, double amount);
    // `seconds` of play at `net_rate` lira a second.
    void advance(double seconds, double net_rate);
    void add_event_met(const QString& type);
    void add_event_answer(const QString& type, bool primary);
    void add_apples_earned(qint64 apples);
    void add_apples_spent(qint64 apples);

    // A saved history, bounded and cleaned as the rest of the save: numbers finite and not
    // negative (the rate may be), whole numbers within COUNT_LIMIT, lists cut to their newest
    // entries, branches and kinds only those `branch_ids` and the catalogue know.
    static ShopHistory from_json(const QJsonObject& object, const QStringList& branch_ids);
    QJsonObject to_json() const;

    bool operator==(const ShopHistory&) const = default;

private:
    DayTakings& today(int day);

    QList<DayTakings> days_;
    DayTakings best_day_;
    QList<double> rate_samples_;
    double sample_clock_ = 0;
    QMap<QString, double> by_branch_;
    QMap<QString, double> by_kind_;
    QMap<QString, EventAnswers> events_;
    int apples_earned_ = 0;
    int apples_spent_ = 0;
    double play_seconds_ = 0;
    int days_played_ = 0;
};
