/*
 * Fills the statistics dialog with a banner and a stack of panels read from the game's
 * ShopHistory. build() calls the build_ methods in turn; they fetch the history through
 * history_of(), open a panel with section() and append widgets to the column it returns. Number
 * tiles go through add_tile() and income shares through add_share(). The days, rate and sources
 * panels end early with a short note when the history has too little to draw. Values are read
 * while the panels are built, and nothing here refreshes them afterwards.
 */
#include "ui/screens/modals/StatisticsModal.h"

#include "core/GameConfig.h"
#include "core/GameState.h"
#include "ui/kit/BarChart.h"
#include "ui/kit/ColorMath.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/Sparkline.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiProgressBar.h"

#include <QBoxLayout>
#include <QGridLayout>

#include <cmath>

namespace {

// Sizes, fonts and alphas shared by the panels. tile_columns is more than a look: add_tile()
// divides by it to place a tile, and the grids loop over it to set their stretches, so it must
// stay above zero.
struct StatisticsStyle {
    int panel_radius = 14;
    int panel_pad_h = 12;
    int panel_pad_v = 10;
    int panel_gap = 8;
    int heading_font = 14;
    int sub_heading_font = 12;

    int tile_columns = 2;
    int tile_gap = 8;
    int tile_radius = 10;
    int tile_pad_h = 10;
    int tile_pad_v = 8;
    int tile_inner_gap = 2;
    int caption_font = 11;
    int value_font = 16;

    int chart_height = 110;
    int line_height = 80;
    int axis_font = 11;

    int share_gap = 3;
    int share_font = 12;
    double share_bar_height = 8.0;
    double share_track_alpha = 0.35;

    int event_font = 13;
    int answer_font = 11;
    int note_font = 12;
};
const StatisticsStyle STYLE;

// Lets callers read a history without checking for a null game. The fallback is static because a
// reference is returned; a plain local would be gone by the time the caller used it.
const ShopHistory& history_of(const GameState* game)
{
    static const ShopHistory empty;
    return game ? game->history : empty;
}

} // namespace

// The methods append to the same column, so the order of the calls is the order of the panels from
// top to bottom.
void StatisticsModal::build(QVBoxLayout* column)
{
    add_banner(column, ui_.text("stats_title"), ui_.color(Palette::HeaderBg), true);
    build_summary(column);
    build_days(column);
    build_rate(column);
    build_sources(column);
    build_events(column);
    build_apples(column);
}

// Opens a panel at the end of `column` and returns the layout inside it, which the caller then
// fills. A null title_key leaves out the heading, as the summary does. The object name makes the
// panel findable through Qt's object tree.
QVBoxLayout* StatisticsModal::section(QVBoxLayout* column, const char* title_key, const QString& object_name)
{
    RoundedPanel* panel = UIHelpers::make_solid_panel(ui_.color(Palette::SurfaceAlt), STYLE.panel_radius,
                                                      STYLE.panel_pad_h, STYLE.panel_pad_v, ui_.color(Palette::Border),
                                                      1);
    panel->setObjectName(object_name);
    QVBoxLayout* inner = panel->make_column(STYLE.panel_gap);
    if (title_key) {
        UiLabel* heading =
            UIHelpers::make_label(ui_.text(title_key), STYLE.heading_font, ui_.color(Palette::Text), true);
        heading->setWordWrap(true);
        inner->addWidget(heading);
    }
    column->addWidget(panel);
    return inner;
}

// Puts a caption above a bold value in the grid cell worked out from `index`, so callers number
// their tiles from 0 and never deal with rows or columns.
void StatisticsModal::add_tile(QGridLayout* grid, int index, const char* caption_key, const QString& value,
                               const QString& object_name)
{
    RoundedPanel* tile = UIHelpers::make_solid_panel(ui_.color(Palette::Surface), STYLE.tile_radius, STYLE.tile_pad_h,
                                                     STYLE.tile_pad_v);
    // The Ignored policy keeps the text's width out of the layout, so a long value wraps within
    // its tile instead of widening its column at the neighbour's cost.
    tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QVBoxLayout* inner = tile->make_column(STYLE.tile_inner_gap);
    UiLabel* caption = UIHelpers::make_label(ui_.text(caption_key), STYLE.caption_font, ui_.color(Palette::TextMuted));
    caption->setWordWrap(true);
    inner->addWidget(caption);
    UiLabel* number = UIHelpers::make_label(value, STYLE.value_font, ui_.color(Palette::Text), true);
    number->setObjectName(object_name);
    number->setWordWrap(true);
    inner->addWidget(number);
    // Tiles of a row share the taller one's height; their texts stay at the top.
    inner->addStretch(1);
    // Fills row by row: with two columns, index 3 lands in row 3 / 2 = 1, column 3 % 2 = 1.
    grid->addWidget(tile, index / STYLE.tile_columns, index % STYLE.tile_columns);
}

// Adds one line with a name, an amount and a percentage, and a bar below it. For example, 30 out
// of a total of 120 reads 25% and fills a quarter of the bar.
void StatisticsModal::add_share(QVBoxLayout* column, const QString& name, double amount, double total)
{
    QVBoxLayout* block = UIHelpers::bare_column(STYLE.share_gap);
    QHBoxLayout* row = UIHelpers::bare_row(8);
    UiLabel* label = UIHelpers::make_label(name, STYLE.share_font, ui_.color(Palette::Text));
    label->set_elide_mode(Qt::ElideRight);
    // With its own width ignored, the name takes what the amount leaves over and is cut with an
    // ellipsis; otherwise a long name could push the row wider than the panel.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label, 1);
    // A total of zero gives 0% instead of a division by zero.
    const double pct = total > 0 ? 100.0 * amount / total : 0.0;
    // The text rounds to whole percents while the bar keeps the exact share, so the shown figures
    // need not add up to 100: three equal shares read 33% each. The last percent sign has no digit
    // after it, so arg() leaves it as it is.
    UiLabel* value = UIHelpers::make_label(QStringLiteral("%1 · %2%").arg(ui_.money(amount)).arg(std::lround(pct)),
                                           STYLE.share_font, ui_.color(Palette::Text), true);
    row->addWidget(value);
    block->addLayout(row);
    UiProgressBar* bar = UIHelpers::make_progress_bar(pct / 100.0, ui_.color(Palette::AccentGreen),
                                                      with_alpha(ui_.color(Palette::Border), STYLE.share_track_alpha),
                                                      STYLE.share_bar_height);
    block->addWidget(bar);
    column->addLayout(block);
}

// ---- Lifetime numbers ----------------------------------------------------------------------

void StatisticsModal::build_summary(QVBoxLayout* column)
{
    const GameState* game = ui_.game;
    const ShopHistory& history = history_of(game);
    QVBoxLayout* inner = section(column, nullptr, QStringLiteral("stats_summary"));
    auto* grid = new QGridLayout;
    grid->setSpacing(STYLE.tile_gap);
    const ShopHistory::DayTakings& best = history.best_day();
    // A best day numbered 0 or below counts as no best day yet, and the tile shows the "none"
    // text.
    const QString best_text =
        best.day > 0 ? ui_.text("stats_best_day_value", {{"day", best.day}, {"amount", ui_.money(best.amount)}})
                     : ui_.text("stats_none");
    add_tile(grid, 0, "stats_lifetime", ui_.money(game ? game->lifetime_earnings : 0.0),
             QStringLiteral("stats_lifetime"));
    // The cast drops any fraction of a second before formatting.
    add_tile(grid, 1, "stats_play_time", ui_.duration(qint64(history.play_seconds())),
             QStringLiteral("stats_play_time"));
    add_tile(grid, 2, "stats_game_days", QString::number(history.days_played()), QStringLiteral("stats_game_days"));
    add_tile(grid, 3, "stats_best_day", best_text, QStringLiteral("stats_best_day"));
    // Equal stretches matter because the tiles' own widths are ignored: they split the grid into
    // columns of the same width.
    for (int c = 0; c < STYLE.tile_columns; ++c)
        grid->setColumnStretch(c, 1);
    inner->addLayout(grid);
}

// ---- Takings per day -----------------------------------------------------------------------

void StatisticsModal::build_days(QVBoxLayout* column)
{
    const ShopHistory& history = history_of(ui_.game);
    QVBoxLayout* inner = section(column, "stats_days_title", QStringLiteral("stats_days"));
    const QList<ShopHistory::DayTakings>& days = history.days();
    // Returning here also protects the first() and last() calls further down, which must not be
    // made on an empty list.
    if (days.isEmpty()) {
        inner->addWidget(paragraph(ui_.text("stats_empty"), STYLE.note_font, ui_.color(Palette::TextMuted)));
        return;
    }
    QList<double> amounts;
    // An index into `amounts`, not a day number; it stays -1 when no listed day qualifies.
    int highlight = -1;
    for (const ShopHistory::DayTakings& day : days) {
        // The size before the append is the index this day is about to get. With days 5, 6 and 7
        // listed and day 6 the best, highlight becomes 1. A day without takings is never marked,
        // even if its number matches.
        if (day.day == history.best_day().day && day.amount > 0)
            highlight = int(amounts.size());
        amounts.append(day.amount);
    }
    auto* chart = new BarChart(ui_);
    chart->setObjectName(QStringLiteral("stats_days_chart"));
    chart->setFixedHeight(STYLE.chart_height);
    chart->set_values(amounts, ShopHistory::DAY_LIMIT, highlight);
    inner->addWidget(chart);

    // The columns fill from the left until there are DAY_LIMIT days, so the span is named once.
    const QString span = days.size() > 1
                             ? ui_.text("stats_day_span", {{"first", days.first().day}, {"last", days.last().day}})
                             : ui_.text("hud_day", {{"day", days.first().day}});
    UiLabel* span_label = UIHelpers::make_label(span, STYLE.axis_font, ui_.color(Palette::TextMuted));
    span_label->setObjectName(QStringLiteral("stats_days_span"));
    inner->addWidget(span_label);
}

// ---- Net rate ------------------------------------------------------------------------------

void StatisticsModal::build_rate(QVBoxLayout* column)
{
    const ShopHistory& history = history_of(ui_.game);
    QVBoxLayout* inner = section(column, "stats_rate_title", QStringLiteral("stats_rate"));
    const QList<double>& samples = history.rate_samples();
    // A line needs two points, and the check also makes first() and last() valid below.
    if (samples.size() < 2) {
        inner->addWidget(paragraph(ui_.text("stats_empty"), STYLE.note_font, ui_.color(Palette::TextMuted)));
        return;
    }
    auto* line = new Sparkline(ui_);
    line->setObjectName(QStringLiteral("stats_rate_line"));
    line->setFixedHeight(STYLE.line_height);
    // The flag tells whether the rate has held or grown from the oldest sample to the newest; an
    // unchanged rate counts as true.
    line->set_series(samples, samples.last() >= samples.first());
    inner->addWidget(line);

    QHBoxLayout* axis = UIHelpers::bare_row(8);
    const QColor muted = ui_.color(Palette::TextMuted);
    // Dividing by 60.0 keeps the fraction until lround, which rounds halves up here. If a sample
    // stood for 10 seconds, 15 of them would give 150 / 60.0 = 2.5 and show as 3 minutes.
    const qint64 minutes = qint64(std::lround(samples.size() * ShopHistory::SAMPLE_SECONDS / 60.0));
    axis->addWidget(UIHelpers::make_label(ui_.text("stats_rate_span", {{"min", minutes}}), STYLE.axis_font, muted));
    // The stretch pushes the current rate to the right edge, opposite the time span.
    axis->addStretch(1);
    UiLabel* now = UIHelpers::make_label(ui_.text("stats_rate_now", {{"rate", ui_.rate(samples.last())}}),
                                         STYLE.axis_font, ui_.color(Palette::Text), true);
    now->setObjectName(QStringLiteral("stats_rate_now"));
    axis->addWidget(now);
    inner->addLayout(axis);
}

// ---- Where the income comes from -----------------------------------------------------------

void StatisticsModal::build_sources(QVBoxLayout* column)
{
    const GameState* game = ui_.game;
    const ShopHistory& history = history_of(game);
    QVBoxLayout* inner = section(column, "stats_sources_title", QStringLiteral("stats_sources"));
    // Sums every kind in the history, listed below or not, so the percentages are measured against
    // all recorded income.
    double kinds_total = 0;
    for (double amount : history.by_kind())
        kinds_total += amount;
    // Written as a negation so that a NaN total also ends up at the note.
    if (!(kinds_total > 0)) {
        inner->addWidget(paragraph(ui_.text("stats_empty"), STYLE.note_font, ui_.color(Palette::TextMuted)));
        return;
    }
    const QColor muted = ui_.color(Palette::TextMuted);

    // Branches in the catalogue's order; their shares are of what the branches made.
    double branches_total = 0;
    // Kept apart from kinds_total, so the two lists have different bases: a branch with 60 of the
    // branches' 80 reads 75%, even if income of all kinds came to 100.
    for (double amount : history.by_branch())
        branches_total += amount;
    // The catalogue is reached through the game, so this part needs a real one, unlike the
    // history, which has a fallback.
    if (branches_total > 0 && game) {
        inner->addWidget(UIHelpers::make_label(ui_.text("stats_by_branch"), STYLE.sub_heading_font, muted, true));
        for (const BranchDef& row : game->config().BRANCHES()) {
            // value() gives 0 for a branch without an entry, and such a branch gets no row.
            const double amount = history.by_branch().value(row.id);
            if (amount > 0)
                add_share(inner, ui_.name(row), amount, branches_total);
        }
    }

    // Kinds of every lira since the history began, rewards and other money last.
    inner->addWidget(UIHelpers::make_label(ui_.text("stats_by_kind"), STYLE.sub_heading_font, muted, true));
    // The kind's id completes the text key, so a new kind needs a matching "stats_kind_" text.
    for (const QString& kind : ShopHistory::income_kinds() + QStringList{ShopHistory::other_kind()}) {
        const double amount = history.by_kind().value(kind);
        if (amount > 0)
            add_share(inner, ui_.text(QStringLiteral("stats_kind_") + kind), amount, kinds_total);
    }
}

// ---- Events --------------------------------------------------------------------------------

void StatisticsModal::build_events(QVBoxLayout* column)
{
    const ShopHistory& history = history_of(ui_.game);
    QVBoxLayout* inner = section(column, "stats_events_title", QStringLiteral("stats_events"));
    // Event types are listed even when their counts are zero, so this panel has no empty note. A
    // new type needs both a "stats_event_" and a "stats_answers_" text, as the keys are built from
    // its id.
    for (const QString& type : ShopHistory::event_types()) {
        const ShopHistory::EventAnswers answers = history.events(type);
        QHBoxLayout* row = UIHelpers::bare_row(8);
        UiLabel* name = UIHelpers::make_label(ui_.text(QStringLiteral("stats_event_") + type), STYLE.event_font,
                                              ui_.color(Palette::Text), true);
        name->set_elide_mode(Qt::ElideRight);
        // As in add_share(), the name gives way so that the count beside it stays whole.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(name, 1);
        UiLabel* met = UIHelpers::make_label(ui_.text("stats_event_met", {{"count", answers.met}}), STYLE.event_font,
                                             ui_.color(Palette::AccentGreen), true);
        met->setObjectName(QStringLiteral("stats_met_") + type);
        row->addWidget(met);
        inner->addLayout(row);
        UiLabel* answered = UIHelpers::make_label(
            ui_.text(QStringLiteral("stats_answers_") + type,
                     {{"primary", answers.primary}, {"secondary", answers.secondary}}),
            STYLE.answer_font, ui_.color(Palette::TextMuted));
        answered->setObjectName(QStringLiteral("stats_answers_") + type);
        answered->setWordWrap(true);
        inner->addWidget(answered);
    }
}

// ---- Golden apples -------------------------------------------------------------------------

void StatisticsModal::build_apples(QVBoxLayout* column)
{
    const ShopHistory& history = history_of(ui_.game);
    QVBoxLayout* inner = section(column, "stats_apples_title", QStringLiteral("stats_apples"));
    auto* grid = new QGridLayout;
    grid->setSpacing(STYLE.tile_gap);
    // Indexes 0 and 1 put earned and spent side by side in a single row.
    add_tile(grid, 0, "stats_apples_earned", QString::number(history.apples_earned()),
             QStringLiteral("stats_apples_earned"));
    add_tile(grid, 1, "stats_apples_spent", QString::number(history.apples_spent()),
             QStringLiteral("stats_apples_spent"));
    for (int c = 0; c < STYLE.tile_columns; ++c)
        grid->setColumnStretch(c, 1);
    inner->addLayout(grid);
}
