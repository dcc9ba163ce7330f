/*
 * Collects the running statistics of a shop, keeps them bounded, and converts them to JSON and
 * back. The add methods feed separate records: add_takings fills the daily list and the best day,
 * while add_source fills the branch and kind totals, so income that should show in both has to be
 * reported to both. Small helpers guard the sums on the way in: money stays finite and counts stay
 * within COUNT_LIMIT. from_json puts loaded values through similar checks and restores the
 * ascending day order that today() depends on when it looks at the last entry alone.
 */
#include "core/ShopHistory.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {

// Adds to a count without overflow and without ever lowering it. `added` is first brought into 0
// to COUNT_LIMIT, so the 64-bit sum cannot wrap, and the result is clamped again so that it fits
// an int. 999,999,999 plus 5 gives 1,000,000,000, and adding -3 adds 0.
int saturated(int value, qint64 added)
{
    return int(std::clamp(qint64(value) + std::clamp(added, qint64(0), ShopHistory::COUNT_LIMIT), qint64(0),
                          ShopHistory::COUNT_LIMIT));
}

// A money sum that stays a finite number JSON can write.
void add_money(double& sum, double amount)
{
    // Zero, negative, infinite and NaN amounts are ignored. The last test looks at the sum before
    // it is stored: an addition that would reach infinity is skipped and the old sum stays.
    if (std::isfinite(amount) && amount > 0 && std::isfinite(sum + amount))
        sum += amount;
}

// Reads a saved amount of money. Anything that is not a JSON number, a missing key included, reads
// as 0, and so does a negative number: both "12" as a string and -5 give 0.
double money_of(const QJsonValue& value)
{
    const double number = value.isDouble() ? value.toDouble() : 0;
    return std::isfinite(number) ? std::max(0.0, number) : 0;
}

// Reads a saved whole number into 0 to COUNT_LIMIT; a value that is not a JSON number gives 0.
int count_of(const QJsonValue& value)
{
    const double number = value.isDouble() ? value.toDouble() : 0;
    // Positive infinity becomes the limit. NaN fails the comparison and gives 0, as negative
    // infinity does.
    if (!std::isfinite(number))
        return number > 0 ? int(ShopHistory::COUNT_LIMIT) : 0;
    // The clamp runs on the double, before the cast, because converting a double that is out of
    // range to int is undefined. 3.9 becomes 3, -2 becomes 0 and 2e12 becomes 1,000,000,000.
    return int(std::clamp(std::trunc(number), 0.0, double(ShopHistory::COUNT_LIMIT)));
}

// Writes the same two keys that day_from reads; the pair serves both the daily list and the best
// day, so a renamed key has to change in both.
QJsonObject day_object(const ShopHistory::DayTakings& entry) { return {{"day", entry.day}, {"amount", entry.amount}}; }

// An empty object gives day 0 with amount 0, which from_json treats as no day at all.
ShopHistory::DayTakings day_from(const QJsonObject& object)
{
    return {count_of(object.value(QLatin1String("day"))), money_of(object.value(QLatin1String("amount")))};
}

QJsonObject sums_object(const QMap<QString, double>& sums)
{
    QJsonObject object;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// Walks the known keys instead of the saved ones, so an entry for an unknown branch or kind is
// dropped on load. Amounts that read as 0 get no entry, and a value that is not an object gives an
// empty map.
QMap<QString, double> sums_from(const QJsonValue& value, const QStringList& known)
{
    QMap<QString, double> sums;
    const QJsonObject object = value.toObject();
    for (const QString& key : known) {
        const double amount = money_of(object.value(key));
        if (amount > 0)
            sums.insert(key, amount);
    }
    return sums;
}

} // namespace

const QStringList& ShopHistory::income_kinds()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. from_json filters by this list: a kind missing here loses its total on load, unless
    // it is other_kind().
    static const QStringList kinds{"register", "produce", "facility"};
    return kinds;
}

const QStringList& ShopHistory::event_types()
{
    // These strings are the keys of the events map in the save. from_json restores counts for
    // these types alone, so a new event type has to be added here to survive a reload.
    static const QStringList types{"tahsildar", "veresiye", "rival"};
    return types;
}

// Compares every field with a fresh history, so a day that has started but taken nothing already
// makes it not empty.
bool ShopHistory::is_empty() const { return *this == ShopHistory(); }

// Returns the entry for `day`, appending one with amount 0 when the last entry belongs to another
// day. Days have to arrive in ascending order, since earlier entries are not searched: with 4 and
// 5 in the list, asking for 4 would append a second entry for 4. The reference is good only until
// the list changes again.
ShopHistory::DayTakings& ShopHistory::today(int day)
{
    if (days_.isEmpty() || days_.last().day != day) {
        days_.append({day, 0});
        // Trimming follows the append, so a 31st day pushes out the oldest one and the new entry
        // stays last.
        while (days_.size() > DAY_LIMIT)
            days_.removeFirst();
    }
    return days_.last();
}

// Call it once a day: a second call for the same day finds the existing entry, but still raises
// days_played_.
void ShopHistory::start_day(int day)
{
    today(day);
    days_played_ = saturated(days_played_, 1);
}

void ShopHistory::add_takings(int day, double amount)
{
    DayTakings& entry = today(day);
    add_money(entry.amount, amount);
    // The best day is a copy, refreshed as the running total passes it, so it outlives the removal
    // of its entry from the list. With a best of 500 on day 3, day 7 going from 400 to 550 takes
    // over, and later takings that day raise the best with it. The strict comparison lets the
    // earlier day keep a tie.
    if (entry.amount > best_day_.amount)
        best_day_ = entry;
}

// Income without a branch counts toward its kind alone, so the branch totals can add up to less
// than the kind totals.
void ShopHistory::add_source(const QString& branch_id, const QString& kind, double amount)
{
    if (!branch_id.isEmpty())
        add_branch_income(branch_id, amount);
    add_kind_income(kind, amount);
}

void ShopHistory::add_branch_income(const QString& branch_id, double amount)
{
    // The map's operator[] creates a missing entry at 0 and returns a reference, which lets
    // add_money sum in place.
    add_money(by_branch_[branch_id], amount);
}

void ShopHistory::add_kind_income(const QString& kind, double amount) { add_money(by_kind_[kind], amount); }

// Adds to the play time and takes a sample of the net rate whenever the sample clock reaches
// SAMPLE_SECONDS. The sample is the rate passed with that call, not an average over the minute.
void ShopHistory::advance(double seconds, double net_rate)
{
    // Time that is zero, negative or not finite changes nothing, so neither the total nor the
    // clock can run backwards.
    if (!std::isfinite(seconds) || seconds <= 0)
        return;
    if (std::isfinite(play_seconds_ + seconds))
        play_seconds_ += seconds;
    // A long frame (a stalled machine) gives one sample, not a burst of equal ones.
    sample_clock_ += seconds;
    if (sample_clock_ >= SAMPLE_SECONDS) {
        // The remainder carries over to the next sample. A clock of 50 plus a frame of 200 seconds
        // makes 250: one sample is taken and the clock goes on from 10.
        sample_clock_ = std::fmod(sample_clock_, SAMPLE_SECONDS);
        // A rate that is not finite is stored as 0, so the minute keeps its place in the series.
        // Negative rates are kept, since a shop can lose money.
        rate_samples_.append(std::isfinite(net_rate) ? net_rate : 0.0);
        while (rate_samples_.size() > SAMPLE_LIMIT)
            rate_samples_.removeFirst();
    }
}

// Counts the meeting apart from the answer, so an event that was met but not answered leaves met
// higher than the two answer counts together.
void ShopHistory::add_event_met(const QString& type)
{
    EventAnswers& answers = events_[type];
    answers.met = saturated(answers.met, 1);
}

void ShopHistory::add_event_answer(const QString& type, bool primary)
{
    EventAnswers& answers = events_[type];
    // A reference picks the counter, so both answers go through the same saturating step.
    int& count = primary ? answers.primary : answers.secondary;
    count = saturated(count, 1);
}

// The amount is 64-bit, but saturated() brings it into range before it reaches the int total; a
// negative amount adds nothing.
void ShopHistory::add_apples_earned(qint64 apples) { apples_earned_ = saturated(apples_earned_, apples); }

void ShopHistory::add_apples_spent(qint64 apples) { apples_spent_ = saturated(apples_spent_, apples); }

// Writes days and samples oldest first. The order of the samples matters on load, where the tail
// of the array is taken as the newest.
QJsonObject ShopHistory::to_json() const
{
    QJsonArray days;
    for (const DayTakings& entry : days_)
        days.append(day_object(entry));
    QJsonArray samples;
    for (double rate : rate_samples_)
        samples.append(rate);
    QJsonObject events;
    // Types go out as the map holds them, without a check against event_types(); that filter is
    // applied on load.
    for (auto it = events_.cbegin(); it != events_.cend(); ++it)
        events.insert(it.key(), QJsonObject{{"met", it->met}, {"primary", it->primary}, {"secondary", it->secondary}});
    // from_json reads these same keys, and one it cannot find falls back to its default without an
    // error, so a key renamed on one side alone would silently lose its data.
    return {
        {"days", days},
        {"best_day", day_object(best_day_)},
        {"rate_samples", samples},
        {"sample_clock", sample_clock_},
        {"by_branch", sums_object(by_branch_)},
        {"by_kind", sums_object(by_kind_)},
        {"events", events},
        {"apples_earned", apples_earned_},
        {"apples_spent", apples_spent_},
        {"play_seconds", play_seconds_},
        {"days_played", days_played_},
    };
}

// Builds a history from whatever the object holds and does not reject it: a missing key or a wrong
// type gives an empty list or 0 for that part, while the rest still loads.
ShopHistory ShopHistory::from_json(const QJsonObject& object, const QStringList& branch_ids)
{
    const auto value = [&](const char* key) { return object.value(QLatin1String(key)); };
    ShopHistory history;

    // Days in order, one entry a day, the newest DAY_LIMIT of them; a later entry of a day wins.
    const QJsonArray days = value("days").toArray();
    for (const QJsonValue& entry : days) {
        const DayTakings day = day_from(entry.toObject());
        // An entry that is not an object, or whose day reads below 1, is skipped instead of
        // becoming a day 0 in the list.
        if (!entry.isObject() || day.day < 1)
            continue;
        // The search finds the first entry whose day is not below the new one, which is either the
        // same day to overwrite or the place to insert. Saved days 3, 1, 3 end as 1, 3, with the
        // amount of the last 3.
        const auto at = std::lower_bound(history.days_.begin(), history.days_.end(), day.day,
                                         [](const DayTakings& a, int d) { return a.day < d; });
        if (at != history.days_.end() && at->day == day.day)
            *at = day;
        else
            history.days_.insert(at, day);
        // Cutting inside the loop keeps the list at DAY_LIMIT however long the saved array is. The
        // list is sorted, so the first entry is the oldest day whatever order the entries came in.
        if (history.days_.size() > DAY_LIMIT)
            history.days_.removeFirst();
    }
    history.best_day_ = day_from(value("best_day").toObject());
    // A saved best day that is lower than a day in the list gives way to that day, so a missing
    // best_day is rebuilt from the days that were kept.
    for (const DayTakings& day : std::as_const(history.days_))
        if (day.amount > history.best_day_.amount)
            history.best_day_ = day;
    // Without a valid day the amount is dropped too, so day 0 keeps its meaning of no best day
    // yet.
    if (history.best_day_.day < 1)
        history.best_day_ = {};

    const QJsonArray samples = value("rate_samples").toArray();
    // Starts where the newest SAMPLE_LIMIT samples begin: of 200 saved, indexes 20 to 199 are
    // read. The signed type lets the difference go negative for a short array, and the max turns
    // that into 0.
    for (qsizetype i = std::max<qsizetype>(0, samples.size() - SAMPLE_LIMIT); i < samples.size(); ++i) {
        // An entry that is not a number becomes 0 instead of being skipped, so the samples after
        // it keep their distance in time.
        const double rate = samples.at(i).isDouble() ? samples.at(i).toDouble() : 0;
        history.rate_samples_.append(std::isfinite(rate) ? rate : 0.0);
    }
    // A saved clock beyond one interval is cut to exactly SAMPLE_SECONDS, which makes the next
    // advance() with valid time take a sample at once.
    history.sample_clock_ = std::min(money_of(value("sample_clock")), SAMPLE_SECONDS);

    history.by_branch_ = sums_from(value("by_branch"), branch_ids);
    // The bucket for other income is not part of income_kinds(), so it is added here; without it
    // that total would be lost on each load.
    history.by_kind_ = sums_from(value("by_kind"), income_kinds() + QStringList{other_kind()});

    const QJsonObject events = value("events").toObject();
    for (const QString& type : event_types()) {
        const QJsonObject saved = events.value(type).toObject();
        const EventAnswers answers{count_of(saved.value(QLatin1String("met"))),
                                   count_of(saved.value(QLatin1String("primary"))),
                                   count_of(saved.value(QLatin1String("secondary")))};
        // A type whose counts are all 0 gets no entry, just like a type that was never met;
        // events() returns zeros for it either way.
        if (answers != EventAnswers())
            history.events_.insert(type, answers);
    }

    // Apples and days go through count_of for whole numbers within the limit, play time through
    // money_of, which keeps fractions and sets no upper limit beyond finite.
    history.apples_earned_ = count_of(value("apples_earned"));
    history.apples_spent_ = count_of(value("apples_spent"));
    history.play_seconds_ = money_of(value("play_seconds"));
    history.days_played_ = count_of(value("days_played"));
    return history;
}
