/*
 * Runs the game's economy without a window and records how it goes. run() prepares a private data
 * directory, the configuration and the texts, builds the GameState on top of them, then loops: one
 * frame, the clock moved on, the greedy player's turn if it is chosen, and the recording. The
 * recorders append to lists that report(), csv() and chart() later turn into output, while
 * summary() reads the end state straight from the game. Those last steps need a run() that
 * returned true, since the GameState does not exist before it.
 */
#include "Simulator.h"

#include "core/Economy.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Random.h"
#include "core/SaveCode.h"
#include "core/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The greedy player's visits, and how many visits it waits before it weighs its investments anew
// while it saves up for one.
constexpr double kVisitInterval = 1.0;
constexpr int kInvestRecheckVisits = 5;
// A branch is worth saving up for once it costs at most this many seconds of income.
constexpr double kBranchSavingSeconds = 900.0;

// Fixed notation with four decimals keeps large sums out of exponent form in the CSV.
QString number_text(double value) { return QString::number(value, 'f', 4); }

} // namespace

namespace {

// Saves go to memory when the system offers a RAM disk: a run saves hundreds of times and should
// not wait on the disk for any of them.
QString temp_template()
{
    const QString shm = QStringLiteral("/dev/shm");
    const QFileInfo info(shm);
    const QString base = info.isDir() && info.isWritable() ? shm : QDir::tempPath();
    // QTemporaryDir replaces the six X's with random characters, so runs side by side get separate
    // directories.
    return QDir(base).filePath(QStringLiteral("zerbostan-sim-XXXXXX"));
}

} // namespace

// The configuration exists from here on so that run() can apply an override to it, but i18n_ and
// game_ stay null until run() has checked its input files. game() must therefore not be called
// earlier.
Simulator::Simulator(const Options& options)
    : options_(options)
    , data_dir_(temp_template())
    , random_(std::make_unique<Random>(options.seed))
    , config_(std::make_unique<GameConfig>())
{
}

// Defined here because the header only forward-declares the types behind the unique_ptrs, and
// deleting them needs the full types. Members die in reverse order of declaration, so the
// GameState goes before the texts, configuration, random source and directory it was given.
Simulator::~Simulator() = default;

// Matches the exact lower-case words. On any other text it returns false and leaves *strategy as
// it was.
bool Simulator::parse_strategy(const QString& text, Strategy* strategy)
{
    if (text == QLatin1String("idle"))
        *strategy = Strategy::Idle;
    else if (text == QLatin1String("greedy"))
        *strategy = Strategy::Greedy;
    else
        return false;
    return true;
}

// The order matters: the save must lie in the data directory and the override must be in the
// configuration before the GameState is built and initialized. Counters, lists and the elapsed
// time are not reset here, so one Simulator serves one run.
bool Simulator::run(QString* error)
{
    if (!data_dir_.isValid()) {
        if (error)
            *error = QStringLiteral("cannot create a temporary data directory");
        return false;
    }
    if (!options_.save_file.isEmpty()) {
        QFile source(options_.save_file);
        if (!source.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("cannot read %1").arg(options_.save_file);
            return false;
        }
        QByteArray save = source.readAll();
        // A save code (as the game exports it) starts the run as its save would.
        if (const QString text = QString::fromUtf8(save); SaveCode::looks_like_code(text)) {
            const SaveCode::Result decoded = SaveCode::decode(text);
            if (!decoded.save) {
                if (error) {
                    // The run's own i18n_ is not built yet at this point, so a short-lived one
                    // translates the decoding problem into the chosen language.
                    I18n texts(data_dir_.path());
                    texts.set_language(options_.lang);
                    *error = QStringLiteral("%1: %2").arg(options_.save_file,
                                                        texts.t(QString::fromLatin1(
                                                            SaveCode::problem_text_key(decoded.problem))));
                }
                return false;
            }
            // From here on a decoded code and a plain save file are the same thing: JSON bytes to
            // be copied into the data directory.
            save = QJsonDocument(*decoded.save).toJson(QJsonDocument::Compact);
        }
        QFile target(data_dir_.filePath(QStringLiteral("save.json")));
        // A write that takes fewer bytes than the save holds counts as a failure, so the run does
        // not start from a truncated copy.
        if (!target.open(QIODevice::WriteOnly) || target.write(save) != save.size()) {
            if (error)
                *error = QStringLiteral("cannot copy the save into the simulation directory");
            return false;
        }
    }

    if (!options_.override_file.isEmpty()) {
        QFile source(options_.override_file);
        QJsonParseError parse{};
        const QJsonDocument document = source.open(QIODevice::ReadOnly)
            ? QJsonDocument::fromJson(source.readAll(), &parse)
            : QJsonDocument();
        // A file that cannot be opened, broken JSON and valid JSON that is not an object, such as
        // an array, all end up here with the same message.
        if (!document.isObject()) {
            if (error)
                *error = QStringLiteral("%1 is no configuration override (a JSON object)").arg(options_.override_file);
            return false;
        }
        config_->apply_ota_override(document.object());
    }

    i18n_ = std::make_unique<I18n>(data_dir_.path());
    i18n_->set_language(options_.lang);
    const qint64 start = options_.now;
    // The game's clock is derived from elapsed_ and not from the system, in whole seconds: with a
    // start of 1000 and 2.75 s elapsed it reads 1002. The lambda reads elapsed_ through this, so
    // the clock moves as the loop below updates it.
    game_ = std::make_unique<GameState>(
        *config_, i18n_.get(), nullptr, data_dir_.path(),
        [this, start] { return start + qint64(std::floor(elapsed_)); }, *random_);
    // Saving does not change the run: the saves are counted and only the newest is ever written out.
    game_->set_save_sink([this](const GameState&) { ++saves_; });
    // Both hooks are in place before initialize(), so a save or an event raised during it is
    // counted too.
    QObject::connect(game_.get(), &GameState::event_triggered, [this] { ++events_seen_; });
    game_->initialize();

    // Rounds to the nearest whole number of frames: 75 s at 0.25 gives 300, while 75 s at 0.7
    // gives 107 and so ends at 74.9 s. dt must be above zero, which the caller has to ensure.
    const qint64 steps = std::max<qint64>(0, std::llround(options_.seconds / options_.dt));
    if (options_.record_samples)
        record_sample();
    // Set before the first record_progress(), which would otherwise take the starting day for a
    // change of day and log a day end that never happened. That first call also logs the branches
    // already open at second 0.
    last_day_ = game_->day_count;
    record_progress();
    for (qint64 step = 0; step < steps; ++step) {
        game_->process_frame(options_.dt);
        // Multiplied from the step count instead of summed, so rounding errors do not pile up over
        // a long run. It changes after the frame, so during a frame the game's clock still shows
        // the time at which the frame began.
        elapsed_ = double(step + 1) * options_.dt;
        steps_done_ = step + 1;
        if (options_.strategy == Strategy::Greedy)
            play_greedy();
        if (options_.record_samples)
            record_sample();
        record_progress();
    }
    return true;
}

// Finds changes by comparing the game with what was last recorded, once before the first frame and
// then after each one, so the times are exact to one frame.
void Simulator::record_progress()
{
    const GameState& g = *game_;
    if (g.day_count != last_day_) {
        // Stores the day that has just ended, not the new one. The rate and earnings are read
        // after the frame that crossed over, including what the greedy player did in it. If a
        // single frame moved on by several days, one entry is still all that is added.
        day_ends_.append({last_day_, elapsed_, g.get_total_net_rate(), g.lifetime_earnings});
        last_day_ = g.day_count;
    }
    if (const QString title = g.get_current_title().id; title != last_title_id_) {
        milestones_.append({QStringLiteral("title"), title, elapsed_, g.day_count});
        last_title_id_ = title;
    }
    for (const BranchState& branch : g.branches) {
        // The milestone list itself remembers which branches were logged. The kind is compared as
        // well, so a title with the same id would not hide a branch.
        const bool known = std::any_of(milestones_.cbegin(), milestones_.cend(), [&](const Milestone& m) {
            return m.kind == QLatin1String("branch") && m.id == branch.id;
        });
        if (branch.unlocked && !known)
            milestones_.append({QStringLiteral("branch"), branch.id, elapsed_, g.day_count});
    }
}

QString Simulator::report() const
{
    // Below two minutes the seconds stand alone, as in "75 s"; from 120 on the formatted duration
    // follows in brackets.
    const auto when = [](double seconds) {
        const QString exact = QString::number(seconds, 'f', 0) + QStringLiteral(" s");
        return seconds < 120 ? exact : exact + QStringLiteral(" (") + TextFormat::format_duration(qint64(seconds), true)
                + QLatin1Char(')');
    };
    QString text;
    // Two passes over one list group the titles before the branches; within a group the order of
    // time is kept, because milestones are appended as they happen.
    for (const char* kind : {"title", "branch"}) {
        text += QLatin1String(kind) == QLatin1String("title") ? QStringLiteral("titles:\n") : QStringLiteral("branches:\n");
        for (const Milestone& m : milestones_) {
            if (m.kind == QLatin1String(kind))
                text += QStringLiteral("  %1 day %2, %3\n").arg(m.id, -12).arg(m.day).arg(when(m.seconds));
        }
    }
    text += QStringLiteral("days: net rate and lifetime earnings at the end of each\n");
    for (const DayEnd& d : day_ends_) {
        // The widths line up the columns: numbers are padded on the left to 5, 12 and 16
        // characters. The doubles become text first to fix their decimals.
        text += QStringLiteral("  day %1 %2 lira/s, %3 lira, %4\n")
                    .arg(d.day, 5)
                    .arg(QString::number(d.net_rate, 'f', 1), 12)
                    .arg(QString::number(d.lifetime_earnings, 'f', 0), 16)
                    .arg(when(d.seconds));
    }
    return text;
}

void Simulator::record_sample()
{
    // Adds a sample for each whole second reached since the last call. At dt 0.25 three frames out
    // of four add none; at dt 2.5 the first frame adds seconds 1 and 2 with the same state. The
    // small tolerance keeps a second from slipping to the next frame when the product falls a hair
    // short of it.
    while (double(next_sample_second_) <= elapsed_ + 1e-9) {
        const GameState& g = *game_;
        samples_.append({next_sample_second_, g.day_count, g.cash, g.lifetime_earnings, g.get_total_net_rate(),
                         g.get_current_title().id, g.get_total_branch_count()});
        ++next_sample_second_;
    }
}

// ---- The greedy player -----------------------------------------------------------------------

void Simulator::play_greedy()
{
    // An attentive player looks at the shop about once a second, not on every frame.
    visit_clock_ += options_.dt;
    if (visit_clock_ < kVisitInterval)
        return;
    // The remainder is dropped, so visits fall on whole frames: at dt 0.4 one comes every third
    // frame, 1.2 s apart. With a dt of a second or more there is one visit per frame.
    visit_clock_ = 0;

    // Events and rewards come before investing, so that invest() decides on the cash they leave
    // behind.
    answer_event();
    claim_rewards();

    GameState& g = *game_;
    BranchState& here = g.get_current_branch();
    // Looks after the current branch alone, with at most one treat per visit. Morale 50 without
    // free tea left gets nothing; morale 35 without free tea takes the golden apple treat if at
    // least five are in hand.
    if (g.hired_staff_count(here.id) > 0) {
        if (here.morale < 60 && g.daily_free_tea_left > 0)
            g.treat_staff_morale(here.id, false);
        else if (here.morale < 40 && g.golden_apples >= 5)
            g.treat_staff_morale(here.id, true);
    }

    // While short of the amount it saves for, the player skips five visits and weighs everything
    // again on the sixth, as rates may have changed by then. Reaching the amount ends the wait at
    // once. With a target of 0 and cash not below zero there is no wait.
    if (invest_recheck_in_ > 0 && g.cash < invest_wait_until_cash_) {
        --invest_recheck_in_;
        return;
    }
    invest();
    invest_recheck_in_ = kInvestRecheckVisits;
}

void Simulator::answer_event()
{
    GameState& g = *game_;
    if (!g.active_event)
        return;
    const ActiveEvent& event = *g.active_event;
    // The cheaper sensible answer: bargain with the collector (half the fee more often than not),
    // give credit when it can be paid (it comes back with interest), let the rival's promotion pass.
    if (event.type == QLatin1String("tahsildar"))
        g.resolve_active_event(QStringLiteral("secondary"));
    else if (event.type == QLatin1String("veresiye"))
        g.resolve_active_event(g.cash >= event.cost ? QStringLiteral("primary") : QStringLiteral("secondary"));
    else
        g.resolve_active_event(QStringLiteral("secondary"));
}

void Simulator::claim_rewards()
{
    GameState& g = *game_;
    if (g.daily_gift_claimed_day != g.day_count)
        g.claim_daily_gift(true);
    if (g.wheel_last_spin_day != g.day_count)
        g.spin_lucky_wheel();
    // Album days run from 1 to today but not past the last item: on day 10 a 7-item album gives 7.
    // Starting from a save, this also claims days that were left open earlier.
    const int album_days = std::min<int>(g.day_count, int(config_->ALBUM_ITEMS().size()));
    if (g.album_claimed_days.size() < album_days) {
        for (int day = 1; day <= album_days; ++day)
            if (!g.album_claimed_days.contains(day))
                g.claim_album_day(day);
    }
    // Loops over a copy because claim_quest() works on the game's own list, and a change there
    // must not disturb the iteration. Qt shares the data until one side changes, so the copy costs
    // little.
    for (const DailyQuest& quest : QList<DailyQuest>(g.daily_quests))
        if (!quest.claimed && quest.progress >= quest.target)
            g.claim_quest(quest.id);
}

// Makes one round of decisions: a branch within reach goes first and ends the round, otherwise
// single levels are bought by value. Where it stops for lack of cash it leaves the missing price
// in invest_wait_until_cash_, which play_greedy() waits for.
void Simulator::invest()
{
    GameState& g = *game_;
    const double total_rate = g.get_total_net_rate();

    // The next branch, once its popularity is reached and it costs no more than a while of income.
    double best_popularity = 0;
    for (const BranchState& branch : g.branches)
        if (branch.unlocked)
            best_popularity = std::max(best_popularity, g.get_price_metrics(branch.id).popularity);
    for (const BranchDef& row : config_->BRANCHES()) {
        if (g.find_branch(row.id)->unlocked)
            continue;
        // At a net rate of 10 lira/s a branch may cost up to 9000. With a rate of zero or less, no
        // branch with a price passes.
        if (best_popularity >= row.req_popularity && row.unlock_cost <= kBranchSavingSeconds * total_rate) {
            if (g.cash >= row.unlock_cost)
                g.unlock_branch(row.id);
            else
                invest_wait_until_cash_ = row.unlock_cost;
            // Returns in both cases, so upgrades do not eat into the money being saved for the
            // branch.
            return;
        }
        // Only the first locked branch in catalogue order is considered; if it is not ready, later
        // ones are not looked at.
        break;
    }

    // Otherwise the upgrade and staff levels with the best income gain per lira, best first, for as
    // long as the next one is affordable; then it saves up for that one.
    struct Choice {
        QString branch;
        QString id;
        bool staff = false;
        double cost = 0;
        double ratio = 0;
    };
    QList<Choice> choices;
    const auto& upgrades = config_->UPGRADES();
    const auto& roster = config_->STAFF_ROSTER();
    for (BranchState& branch : g.branches) {
        if (!branch.unlocked)
            continue;
        const double before = g.get_branch_net_rate(branch.id);
        // Measures a level by trying it on the live state: raise it, read the branch's rate, put
        // it back. The restore must follow directly, or the game would keep a level nobody paid
        // for. A rate going from 10 to 12 for 400 lira gives a ratio of 0.005; free or useless
        // levels are left out, which also avoids dividing by zero.
        const auto weigh = [&](LevelMap& levels, int index, const QString& id, bool staff, double cost) {
            const int level = levels.at(index);
            levels.set_at(index, level + 1);
            const double gain = g.get_branch_net_rate(branch.id) - before;
            levels.set_at(index, level);
            if (cost > 0 && gain > 0)
                choices.append({branch.id, id, staff, cost, gain / cost});
        };
        for (int i = 0; i < upgrades.size(); ++i) {
            const int level = branch.upgrades.at(i);
            if (level < upgrades[i].max_level)
                weigh(branch.upgrades, i, upgrades[i].id, false, Economy::upgrade_level_price(upgrades[i], level));
        }
        for (int i = 0; i < roster.size(); ++i)
            weigh(branch.staff, i, roster[i].id, true, Economy::staff_level_price(roster[i].base_cost, branch.staff.at(i)));
    }
    // Stable, so equal ratios keep the order in which they were gathered and the same run makes
    // the same purchases again.
    std::stable_sort(choices.begin(), choices.end(), [](const Choice& a, const Choice& b) { return a.ratio > b.ratio; });
    for (const Choice& choice : choices) {
        // Stops at the best level it cannot pay instead of taking a cheaper, weaker one. With 500
        // in cash and prices of 300, 400 and 50 in order of ratio, it buys the first and then
        // saves for the 400. Prices and ratios date from before the first purchase, and each item
        // appears once, so a round buys at most one level of it.
        if (g.cash < choice.cost) {
            invest_wait_until_cash_ = choice.cost;
            return;
        }
        if (choice.staff)
            g.hire_or_upgrade_staff(choice.branch, choice.id);
        else
            g.buy_upgrade(choice.branch, choice.id, 1);
    }
    // Everything on the list was bought, or nothing was worth buying, so there is no amount to
    // wait for.
    invest_wait_until_cash_ = 0;
}

// ---- Output ----------------------------------------------------------------------------------

QJsonObject Simulator::summary() const
{
    const GameState& g = *game_;
    // The seed is written as text because JSON numbers are commonly read as doubles, which cannot
    // hold every 64-bit value. The simulated seconds come from the frames actually run, so they
    // can differ slightly from the seconds asked for.
    return {
        {"cash", g.cash},
        {"lifetime_earnings", g.lifetime_earnings},
        {"golden_apples", g.golden_apples},
        {"day_count", g.day_count},
        {"weather", g.weather},
        {"season", g.season},
        {"net_rate", g.get_total_net_rate()},
        {"title_id", g.get_current_title().id},
        {"branch_count", g.get_total_branch_count()},
        {"events_seen", events_seen_},
        {"seconds_simulated", double(steps_done_) * options_.dt},
        {"strategy", options_.strategy == Strategy::Greedy ? "greedy" : "idle"},
        {"seed", QString::number(options_.seed)},
        {"saves", saves_},
    };
}

// Without record_samples the list is empty and the result is the header row alone. Title ids are
// written unquoted, so they must not contain commas.
QByteArray Simulator::csv() const
{
    QByteArray out = "time,day,cash,lifetime_earnings,net_rate,title,branches_open\n";
    for (const Sample& s : samples_) {
        out += QStringLiteral("%1,%2,%3,%4,%5,%6,%7\n")
                   .arg(s.time)
                   .arg(s.day)
                   .arg(number_text(s.cash), number_text(s.lifetime_earnings), number_text(s.net_rate), s.title_id)
                   .arg(s.branches_open)
                   .toUtf8();
    }
    return out;
}

QImage Simulator::chart() const
{
    struct Style {
        QSize size{1200, 720};
        int margin_left = 110;
        int margin_right = 110;
        int margin_top = 70;
        int margin_bottom = 70;
        QColor background{"#F4F7F0"};
        QColor plot{"#FFFFFF"};
        QColor grid{"#D4DFCC"};
        QColor text{"#1A2B22"};
        QColor muted{"#5A6D62"};
        QColor cash{"#1E8E5A"};
        QColor rate{"#2F6F9F"};
    } const style;

    QImage image(style.size, QImage::Format_ARGB32);
    image.fill(style.background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // With the margins above, the plot area is 980 by 580 pixels.
    const QRectF plot(style.margin_left, style.margin_top,
                      style.size.width() - style.margin_left - style.margin_right,
                      style.size.height() - style.margin_top - style.margin_bottom);

    // Frame and title.
    p.fillRect(plot, style.plot);
    QFont font = p.font();
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.setPen(style.text);
    const QString strategy = options_.strategy == Strategy::Greedy ? QStringLiteral("greedy") : QStringLiteral("idle");
    p.drawText(QRectF(0, 16, style.size.width(), 36), Qt::AlignCenter,
               QStringLiteral("Zerbostan — %1 s, %2, seed %3").arg(double(steps_done_) * options_.dt).arg(strategy).arg(options_.seed));

    // The maxima start at 1 so that x_of does not divide by zero when the one sample is at second
    // 0. min_rate starts at 0, which keeps zero on the linear rate axis.
    double max_time = 1, max_cash = 1, max_rate = 1, min_rate = 0;
    for (const Sample& s : samples_) {
        max_time = std::max(max_time, double(s.time));
        max_cash = std::max(max_cash, s.cash);
        max_rate = std::max(max_rate, s.net_rate);
        min_rate = std::min(min_rate, s.net_rate);
    }
    // Growth that spans many orders of magnitude is drawn on a logarithmic scale (from 1 lira up),
    // otherwise the early game would be a flat line.
    const bool logarithmic = max_cash > 1e4 || max_rate > 1e3;
    // On the logarithmic scale 1000 becomes 3, and anything below 1, negative rates included,
    // becomes 0 and lies on the bottom line. unscale turns axis positions back into amounts for
    // the labels.
    const auto scale = [&](double v) { return logarithmic ? std::log10(std::max(1.0, v)) : v; };
    const auto unscale = [&](double v) { return logarithmic ? std::pow(10.0, v) : v; };
    // Five per cent of headroom above the peak, taken after scaling: a peak of 1,000,000 gives a
    // logarithmic top of 6.3.
    const double cash_top = scale(max_cash) * 1.05;
    const double rate_top = scale(max_rate) * 1.05;
    const double rate_bottom = logarithmic ? 0.0 : min_rate;
    const auto x_of = [&](double t) { return plot.left() + t / max_time * plot.width(); };
    const auto cash_y = [&](double v) { return plot.bottom() - scale(v) / cash_top * plot.height(); };
    const auto rate_y = [&](double v) {
        return plot.bottom() - (scale(v) - rate_bottom) / (rate_top - rate_bottom) * plot.height();
    };

    // Grid and axis labels: cash on the left, net rate on the right, time below.
    font.setPixelSize(13);
    font.setBold(false);
    p.setFont(font);
    // Counts the gaps, so six lines are drawn, the bottom and top edges included.
    constexpr int kGridLines = 5;
    for (int i = 0; i <= kGridLines; ++i) {
        // One fraction serves all three axes. At 0.4 with a logarithmic cash top of 6.3 the left
        // label is 10 to the power of 2.52, about 331 lira; with 75 s on the time axis the label
        // is 30 s.
        const double f = double(i) / kGridLines;
        const double y = plot.bottom() - f * plot.height();
        p.setPen(QPen(style.grid, 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(style.cash);
        p.drawText(QRectF(0, y - 10, style.margin_left - 10, 20), Qt::AlignRight | Qt::AlignVCenter,
                   TextFormat::format_money(unscale(f * cash_top), true));
        p.setPen(style.rate);
        p.drawText(QRectF(plot.right() + 10, y - 10, style.margin_right - 10, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   TextFormat::format_rate(unscale(rate_bottom + f * (rate_top - rate_bottom)), true));
        const double x = plot.left() + f * plot.width();
        p.setPen(style.muted);
        p.drawText(QRectF(x - 60, plot.bottom() + 8, 120, 20), Qt::AlignCenter,
                   QStringLiteral("%1 s").arg(qRound64(f * max_time)));
    }
    p.drawText(QRectF(plot.left(), plot.bottom() + 32, plot.width(), 24), Qt::AlignCenter,
               logarithmic ? QStringLiteral("simulated time (logarithmic money scale)") : QStringLiteral("simulated time"));

    // The two curves.
    QPainterPath cash_path, rate_path;
    for (qsizetype i = 0; i < samples_.size(); ++i) {
        const Sample& s = samples_[i];
        const QPointF c(x_of(double(s.time)), cash_y(s.cash));
        const QPointF r(x_of(double(s.time)), rate_y(s.net_rate));
        // The first point has to move the pen, or the curve would start with a line from the
        // image's corner.
        if (i == 0) {
            cash_path.moveTo(c);
            rate_path.moveTo(r);
        } else {
            cash_path.lineTo(c);
            rate_path.lineTo(r);
        }
    }
    // Keeps the curves inside the frame, for instance when cash below zero falls under the bottom
    // edge of a linear scale. Cash is drawn last and so lies on top where the curves cross.
    p.setClipRect(plot);
    p.setPen(QPen(style.rate, 2));
    p.drawPath(rate_path);
    p.setPen(QPen(style.cash, 2.5));
    p.drawPath(cash_path);
    p.setClipping(false);

    // Legend.
    const QPointF legend(plot.left() + 16, plot.top() + 16);
    p.fillRect(QRectF(legend, QSizeF(18, 4)), style.cash);
    p.setPen(style.text);
    // Text drawn at a point sits with its baseline there, hence the 7 pixels down to centre it on
    // the swatch. The second row lies 22 pixels lower, which makes its offset 29.
    p.drawText(QPointF(legend.x() + 26, legend.y() + 7), QStringLiteral("cash"));
    p.fillRect(QRectF(legend + QPointF(0, 22), QSizeF(18, 4)), style.rate);
    p.drawText(QPointF(legend.x() + 26, legend.y() + 29), QStringLiteral("net rate"));
    return image;
}
