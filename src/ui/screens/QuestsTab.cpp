/*
 * Builds the quests screen in two stages: a fixed frame of headings and empty containers, then
 * cards filled in from the game state. build() creates the containers and refresh_dynamic()
 * compares signatures of the live state with the stored ones, calling a rebuild method where they
 * differ. Each rebuild empties its container and creates the cards again, so no card is updated in
 * place. A claim goes from the button to the game state and comes back as a changed signature. The
 * container pointers and the stored signatures are the shared state, and refresh_full() resets
 * both, which is why build() has to run before any list is filled.
 */
#include "ui/screens/QuestsTab.h"

#include "core/GameConfig.h"
#include "core/GameState.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiIcon.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiProgressBar.h"

#include <QBoxLayout>
#include <QGridLayout>

#include <algorithm>
#include <cmath>

namespace {

// Sizes, fonts and fixed colours of the screen in one place. Colours that follow the palette are
// not here; they are read through ui_.color() when a card is built.
struct QuestsStyle {
    int tab_gap = 10;
    int list_gap = 8;

    // Quest and goal cards.
    int card_pad_h = 12;
    int card_pad_v = 10;
    int card_gap = 10;
    int info_gap = 6;
    int title_font = 13;
    int line_font = 11;
    double bar_height = 8.0;
    int claim_width = 92;
    int claim_font = 13;
    QColor gold = DesignColors::GOLD;
    QColor dark_text = DesignColors::INK;
    int value_font = 12;

    // Ledger.
    int ledger_pad_v = 8;
    int ledger_icon = 18;
    int ledger_font = 13;
    int empty_font = 13;

    // Album.
    int album_gap = 10;
    int album_heading_font = 14;
    int album_button_font = 12;
    int grid_gap = 6;
    int cell_radius = 10;
    int cell_pad_h = 4;
    int cell_pad_v = 6;
    int cell_gap = 1;
    int cell_day_font = 15;
    int cell_reward_font = 11;
    // Black at alpha 80 of 255, about 31% opaque, so the fruit colour still shows through the
    // patch.
    QColor reward_backing{0, 0, 0, 80};
    int reward_pad_h = 6;
    int reward_pad_v = 0;
    QColor cell_default = DesignColors::GREEN;
};
const QuestsStyle STYLE;

// Stands in for an empty name on a ledger entry, whichever language is active.
const QString CUSTOMER_FALLBACK = QStringLiteral("Komşu");

// Creating the layout with the container as parent installs it there, so the rebuild methods can
// later reach it through layout() without keeping a pointer of their own.
QVBoxLayout* list_column(QWidget* container)
{
    auto* column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(STYLE.list_gap);
    return column;
}

UiLabel* centred(const QString& text, int font_size, const QColor& col, bool bold_look)
{
    UiLabel* label = UIHelpers::make_label(text, font_size, col, bold_look);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// The list is built on the first call and shared from then on. Each goal's function limits its
// value to the same number that stands as its target, so the two must be changed together.
// Earnings are rounded down: 49,999.70 counts as 49,999 and does not show the goal as reached
// early, while 62,000 counts as 50,000.
const QList<QuestsTab::WeeklyGoal>& QuestsTab::WEEKLY_GOALS()
{
    static const QList<WeeklyGoal> goals{
        {"Toplam 50 bin ₺ ciro yap", "Earn 50K lifetime",
         [](const GameState& g) { return qint64(std::floor(std::clamp(g.lifetime_earnings, 0.0, 50000.0))); }, 50000,
         DesignColors::GREEN},
        {"7. güne ulaş", "Reach Day 7", [](const GameState& g) { return qint64(std::min(g.day_count, 7)); }, 7,
         DesignColors::BLUE},
        {"2 şube aç", "Open 2 branches",
         [](const GameState& g) { return qint64(std::min(g.get_total_branch_count(), 2)); }, 2,
         QColor(0xD4, 0xAC, 0x0D)},
    };
    return goals;
}

QuestsTab::QuestsTab(const UiServices& ui, QWidget* parent) : TabScreen(ui, parent)
{
    // The layout has to be in place before refresh_full(), because build() takes it from layout()
    // and adds to it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(STYLE.tab_gap);
    refresh_full();
}

// ---- Rules ---------------------------------------------------------------------------------

QString QuestsTab::quests_signature(const QList<DailyQuest>& quests)
{
    // Two quests might give "a:3:false|b:5:true|". Only the id, the progress and the claimed flag
    // count, so a claim changes the text even when the progress stays the same. The raw progress
    // is used here, not the limited one.
    QString signature;
    for (const DailyQuest& quest : quests)
        signature += quest.id + QLatin1Char(':') + QString::number(quest.progress) + QLatin1Char(':')
            + (quest.claimed ? QLatin1String("true") : QLatin1String("false")) + QLatin1Char('|');
    return signature;
}

// Combines the number of entries with the first entry's time, its fraction cut off. Two entries
// with 41.3 seconds left on the first give "2:41", and an empty ledger gives "0:0".
QString QuestsTab::ledger_signature(const QList<VeresiyeEntry>& ledger)
{
    // Whole seconds of the first entry: the list is rebuilt once a second while credits run.
    const qint64 first = ledger.isEmpty() ? 0 : qint64(ledger.first().time_left);
    return QString::number(ledger.size()) + QLatin1Char(':') + QString::number(first);
}

// Day 7 with three claimed days gives "7:3". A new day can unlock a cell and a claim raises the
// count, so either one leads to a rebuild of the grid.
QString QuestsTab::album_signature(int day_count, int claimed_days)
{
    return QString::number(day_count) + QLatin1Char(':') + QString::number(claimed_days);
}

// The lower limit also keeps the division for the progress bar away from zero. A target of 0 is
// treated as 1, so such a quest is complete only once its progress reaches 1.
int QuestsTab::quest_target(const DailyQuest& quest) { return std::max(1, quest.target); }

// Progress of 12 on a target of 10 reads as 10, which keeps the card's text at "10/10" and its bar
// at full.
int QuestsTab::quest_progress(const DailyQuest& quest) { return std::min(quest_target(quest), quest.progress); }

QString QuestsTab::ledger_amount_text(const UiServices& ui, const VeresiyeEntry& entry)
{
    // Rounding up keeps the display at 1 until the time has run out: 0.2 seconds reads as 1, and a
    // negative rest reads as 0.
    const qint64 seconds = qint64(std::ceil(std::max(0.0, entry.time_left)));
    // The arg() call applies to the last literal alone, so the money text is never searched for
    // placeholders.
    return QStringLiteral("+") + ui.money(entry.repay_amount) + QStringLiteral(" (%1sn)").arg(seconds);
}

// ---- Building ------------------------------------------------------------------------------

void QuestsTab::refresh_full()
{
    UIHelpers::clear_children(this);
    quests_sig_.clear();
    ledger_sig_.clear();
    album_sig_.clear();
    // Until build() assigns new containers, the member pointers still refer to the widgets just
    // cleared, so nothing may fill the lists before this call. The ledger and album signatures
    // always contain a colon, so the emptied ones cannot match and both lists are filled by the
    // refresh that follows.
    build();
    refresh_dynamic();
}

void QuestsTab::build()
{
    // The cast relies on the constructor having installed a QVBoxLayout on this widget.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addWidget(UIHelpers::title(ui_, ui_.text("quests_title")));

    column->addWidget(UIHelpers::heading(ui_, ui_.text("quests_daily")));
    daily_ = new QWidget;
    list_column(daily_);
    column->addWidget(daily_);

    column->addWidget(
        UIHelpers::heading(ui_, ui_.english() ? QStringLiteral("Weekly Goals") : QStringLiteral("Haftalık Hedefler")));
    weekly_ = new QWidget;
    list_column(weekly_);
    column->addWidget(weekly_);

    column->addWidget(UIHelpers::heading(ui_, ui_.text("quests_veresiye")));
    ledger_ = new QWidget;
    list_column(ledger_);
    column->addWidget(ledger_);

    // The album card: heading and button over the grid.
    RoundedPanel* album_card = UIHelpers::make_card(ui_);
    QVBoxLayout* album_column = album_card->make_column(STYLE.album_gap);
    QHBoxLayout* album_header = UIHelpers::bare_row(STYLE.card_gap);
    UiLabel* album_heading = UIHelpers::make_label(ui_.text("quests_album_preview"), STYLE.album_heading_font,
                                                   ui_.color(Palette::Text), true);
    album_heading->setWordWrap(true);
    album_header->addWidget(album_heading, 1, Qt::AlignVCenter);
    album_button_ = UIHelpers::make_button(ui_, ui_.text("quests_album_open"), ui_.color(Palette::AccentGreen),
                                           Qt::white, STYLE.album_button_font, 10, 12, 6);
    // The tab only asks for the album by signal; it does not open the modal itself. Each build
    // makes a new button, so the connection is made again here.
    connect(album_button_, &QAbstractButton::clicked, this, [this] {
        ui_.play(QStringLiteral("click"));
        emit open_modal(ModalId::Album, {});
    });
    album_header->addWidget(album_button_, 0, Qt::AlignVCenter);
    album_column->addLayout(album_header);

    album_ = new QWidget;
    auto* grid = new QGridLayout(album_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(STYLE.grid_gap);
    // Equal stretch shares the width evenly between the columns.
    for (int c = 0; c < ALBUM_COLUMNS; ++c)
        grid->setColumnStretch(c, 1);
    album_column->addWidget(album_);
    column->addWidget(album_card);
}

// ---- Lists ---------------------------------------------------------------------------------

void QuestsTab::refresh_dynamic()
{
    // Without a game the headings stay up and the lists are left as they are. The check on daily_
    // covers a call made before build() has created the containers.
    const GameState* game = ui_.game;
    if (!game || !daily_)
        return;

    const QString quests = quests_signature(game->daily_quests);
    if (quests != quests_sig_) {
        quests_sig_ = quests;
        rebuild_daily(*game);
        // The weekly goals follow the daily list, so they may lag behind the earnings a little.
        rebuild_weekly(*game);
    }
    const QString ledger = ledger_signature(game->veresiye_ledger);
    if (ledger != ledger_sig_) {
        ledger_sig_ = ledger;
        rebuild_ledger(*game);
    }
    const QString album = album_signature(game->day_count, int(game->album_claimed_days.size()));
    if (album != album_sig_) {
        album_sig_ = album;
        rebuild_album(*game);
    }
}

void QuestsTab::rebuild_daily(const GameState& game)
{
    UIHelpers::clear_children(daily_);
    for (const DailyQuest& quest : game.daily_quests)
        daily_->layout()->addWidget(build_quest_card(quest));
}

// Returns a card without a parent; rebuild_daily() adds it to the list's layout, which places it
// under the container.
QWidget* QuestsTab::build_quest_card(const DailyQuest& quest)
{
    const int target = quest_target(quest);
    const int progress = quest_progress(quest);
    const bool complete = progress >= target;

    RoundedPanel* card = UIHelpers::make_card(ui_, 16, Palette::Surface, 1, STYLE.card_pad_h, STYLE.card_pad_v);
    QHBoxLayout* body = card->make_row(STYLE.card_gap);

    // Title, progress bar and the reward line.
    QVBoxLayout* info = UIHelpers::bare_column(STYLE.info_gap);
    // The text key is "quest_" followed by the quest's type, so a new type needs a text under that
    // key. The target passed in is the limited one, which matches the figures below.
    UiLabel* title =
        UIHelpers::make_label(ui_.text(QStringLiteral("quest_") + quest.type, {{QStringLiteral("target"), target}}),
                              STYLE.title_font, ui_.color(Palette::Text), true);
    title->setWordWrap(true);
    info->addWidget(title);
    // The conversion to double avoids integer division: 3 of 4 gives 0.75 rather than 0.
    info->addWidget(UIHelpers::make_progress_bar(double(progress) / target, ui_.color(Palette::AccentGreen),
                                                 ui_.color(Palette::Border), STYLE.bar_height));
    const QString line = QStringLiteral("%1/%2  —  +").arg(progress).arg(target) + ui_.money(quest.reward_cash)
        + QStringLiteral("  •  +%1 ").arg(quest.reward_apples) + ui_.apple_word();
    info->addWidget(UIHelpers::make_label(line, STYLE.line_font, ui_.color(Palette::TextMuted)));
    body->addLayout(info, 1);

    // Claim: gold while the reward waits, green otherwise.
    const bool ready = complete && !quest.claimed;
    // There are three states. An unfinished quest shows the claim text on a disabled green button,
    // a finished one enables it in gold, and a claimed one shows the claimed text, green and
    // disabled again.
    UiButton* claim = UIHelpers::make_button(ui_, ui_.text(quest.claimed ? "action_claimed" : "action_claim"),
                                             ready ? STYLE.gold : ui_.color(Palette::AccentGreen),
                                             ready ? STYLE.dark_text : QColor(Qt::white), STYLE.claim_font);
    claim->setFixedWidth(STYLE.claim_width);
    claim->setEnabled(ready);
    // The id is copied because the quest reference belongs to the game's list and must not be kept
    // until a later click.
    connect(claim, &QAbstractButton::clicked, this, [this, id = quest.id, claim] {
        // The origin is taken before the claim, since claiming can trigger a rebuild that removes
        // this very button.
        const QPoint from = burst_origin(claim);
        // The state decides whether the claim counts; the bursts are sent only when it accepts.
        if (GameState* state = ui_.game; state && state->claim_quest(id)) {
            emit burst_requested(from, BurstKind::Coins);
            emit burst_requested(from, BurstKind::Apples);
        }
        // The claim changed the quest's signature: this rebuilds the list unless the state
        // notification already did.
        refresh_dynamic();
    });
    body->addWidget(claim, 0, Qt::AlignVCenter);
    return card;
}

void QuestsTab::rebuild_weekly(const GameState& game)
{
    UIHelpers::clear_children(weekly_);
    const bool english = ui_.english();
    for (const WeeklyGoal& goal : WEEKLY_GOALS()) {
        const qint64 current = goal.current(game);
        RoundedPanel* card = UIHelpers::make_card(ui_, 16, Palette::Surface, 1, STYLE.card_pad_h, STYLE.card_pad_v);
        QVBoxLayout* body = card->make_column(STYLE.info_gap);
        QHBoxLayout* top = UIHelpers::bare_row(STYLE.card_gap);
        // The titles are plain char strings with Turkish letters and the lira sign in them, so
        // they are decoded as UTF-8.
        UiLabel* title = UIHelpers::make_label(QString::fromUtf8(english ? goal.title_en : goal.title_tr),
                                               STYLE.title_font, ui_.color(Palette::Text), true);
        title->setWordWrap(true);
        top->addWidget(title, 1);
        top->addWidget(UIHelpers::make_label(ui_.count(current) + QStringLiteral(" / ") + ui_.count(goal.target),
                                             STYLE.value_font, ui_.color(Palette::TextMuted), true),
                       0, Qt::AlignVCenter);
        body->addLayout(top);
        // A goal added to the list needs a target above 0, as it is the divisor here.
        body->addWidget(UIHelpers::make_progress_bar(double(current) / double(goal.target), goal.bar,
                                                     ui_.color(Palette::Border), STYLE.bar_height));
        weekly_->layout()->addWidget(card);
    }
}

void QuestsTab::rebuild_ledger(const GameState& game)
{
    UIHelpers::clear_children(ledger_);
    if (game.veresiye_ledger.isEmpty()) {
        RoundedPanel* card = UIHelpers::make_card(ui_, 16, Palette::Surface, 1, STYLE.card_pad_h, STYLE.card_pad_v);
        UiLabel* empty =
            UIHelpers::make_label(ui_.text("quests_veresiye_empty"), STYLE.empty_font, ui_.color(Palette::TextMuted));
        empty->setWordWrap(true);
        card->make_column()->addWidget(empty);
        ledger_->layout()->addWidget(card);
        return;
    }
    for (const VeresiyeEntry& entry : game.veresiye_ledger) {
        RoundedPanel* card = UIHelpers::make_card(ui_, 16, Palette::Surface, 1, STYLE.card_pad_h, STYLE.ledger_pad_v);
        QHBoxLayout* row = card->make_row(STYLE.card_gap);
        row->addWidget(
            UIHelpers::fixed_icon(QStringLiteral("quest"), STYLE.ledger_icon, ui_.color(Palette::AccentCoral)), 0,
            Qt::AlignVCenter);
        UiLabel* name = UIHelpers::make_label(entry.name.isEmpty() ? CUSTOMER_FALLBACK : entry.name, STYLE.ledger_font,
                                              ui_.color(Palette::Text), true);
        name->set_elide_mode(Qt::ElideRight);
        // The name takes the spare width and is cut with an ellipsis on the right when it is too
        // long, which leaves room for the amount and countdown.
        row->addWidget(name, 1, Qt::AlignVCenter);
        row->addWidget(UIHelpers::make_label(ledger_amount_text(ui_, entry), STYLE.ledger_font,
                                             ui_.color(Palette::AccentGreen), true),
                       0, Qt::AlignVCenter);
        ledger_->layout()->addWidget(card);
    }
}

void QuestsTab::rebuild_album(const GameState& game)
{
    UIHelpers::clear_children(album_);
    auto* grid = static_cast<QGridLayout*>(album_->layout());
    const QList<AlbumItemDef>& items = game.config().ALBUM_ITEMS();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const AlbumItemDef& row = items.at(i);
        // A day below 1 counts as day 1. The corrected value is used for the label, the unlock
        // test and the claim lookup alike.
        const int day = row.day > 0 ? row.day : 1;
        const bool unlocked = day <= game.day_count;
        const bool claimed = game.album_claimed_days.contains(day);
        // On day 5, the cell for day 5 is claimable until its day is in the claimed list, while
        // the cell for day 6 is still locked.
        const bool claimable = unlocked && !claimed;

        // The fruit's colour once reached; a gold frame while its apples wait in the album.
        RoundedPanel* cell = UIHelpers::make_solid_panel(
            unlocked ? UIHelpers::hex_or(row.color, STYLE.cell_default) : ui_.color(Palette::SurfaceAlt),
            STYLE.cell_radius, STYLE.cell_pad_h, STYLE.cell_pad_v,
            claimable ? ui_.color(Palette::AccentGold) : ui_.color(Palette::Border), claimable ? 2 : 1);
        QVBoxLayout* column = cell->make_column(STYLE.cell_gap);
        column->addWidget(centred(QString::number(day), STYLE.cell_day_font,
                                  unlocked ? QColor(Qt::white) : ui_.color(Palette::TextMuted), true));
        // A claimed cell shows a tick in place of its apples. Locked cells show the amount too, so
        // the player sees what is coming.
        const QString reward = claimed ? QStringLiteral("✓") : QStringLiteral("+%1").arg(row.apples);
        if (unlocked) {
            // Gold sits on a dark patch so it reads on every fruit colour, gold ones included.
            RoundedPanel* patch = UIHelpers::make_pill(reward, STYLE.reward_backing, STYLE.gold, STYLE.cell_reward_font,
                                                       STYLE.reward_pad_h, STYLE.reward_pad_v);
            // This relies on the pill holding a UiLabel among its children; the result is used
            // without a null check.
            patch->findChild<UiLabel*>()->set_bold_look(true);
            column->addWidget(patch, 0, Qt::AlignHCenter);
        } else {
            column->addWidget(centred(reward, STYLE.cell_reward_font, ui_.color(Palette::TextMuted), true));
        }
        // Cells fill the grid row by row in list order, not by day: with six columns, index 7
        // lands in row 1, column 1.
        grid->addWidget(cell, int(i / ALBUM_COLUMNS), int(i % ALBUM_COLUMNS));
    }
}
