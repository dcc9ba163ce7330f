/*
 * Shows the game's branches as a map above one card per branch, where the player opens a branch or
 * moves to it. refresh_full() discards the page and builds it again, keeping each card's changing
 * widgets in cards_; refresh_dynamic() then writes the current values into them without
 * rebuilding. Map pins and card buttons meet in branch_action(), which lets the game act and then
 * refreshes the values. The cards hold pointers to both widgets and catalogue rows, so they are
 * valid only while the page and those rows exist.
 */
#include "ui/screens/BranchesTab.h"

#include "core/GameConfig.h"
#include "core/GameState.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiProgressBar.h"
#include "visuals/BranchesMap.h"

#include <QBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

struct BranchesStyle {
    int tab_gap = 12;

    // Map card.
    int map_radius = 18;
    int map_border = 2;
    QColor map_shadow{0, 0, 0, 20};
    int map_shadow_size = 5;
    int map_shadow_offset = 2;
    int map_height = 260;

    // Branch cards.
    int card_gap = 8;
    int top_gap = 10;
    int icon_box = 44;
    QColor icon_secondary = DesignColors::GOLD;
    int info_gap = 2;
    int name_font = 14;
    int desc_font = 10;
    int mult_font = 11;
    int button_font = 11;
    QSize button_min{98, 42};
    int button_pad_h = 8;
    double bar_height = 8.0;
    int foot_font = 11;
};
const BranchesStyle STYLE;

// The id is a plain literal, compared as Latin-1 in branch_color().
struct BranchColor {
    const char* id;
    QColor color;
};
const BranchColor BRANCH_COLORS[] = {
    {"mahalle", DesignColors::GREEN},
    {"carsi", QColor(0xA9, 0x32, 0x26)},
    {"istasyon", DesignColors::BLUE},
};
const QColor OTHER_BRANCH_COLOR(0x00, 0xA8, 0xCC); // the seaside

} // namespace

// ---- Rules ---------------------------------------------------------------------------------

QColor BranchesTab::branch_color(const QString& branch_id)
{
    for (const BranchColor& row : BRANCH_COLORS)
        if (branch_id == QLatin1String(row.id))
            return row.color;
    // Any id missing from the table ends here, so a new branch gets this colour until it has a row
    // of its own.
    return OTHER_BRANCH_COLOR;
}

double BranchesTab::best_popularity(const GameState& game)
{
    // The popularity the player sees, price policy included, as unlock_branch counts it.
    double best = 0;
    // Locked branches do not count: with 40 and 65 unlocked and 80 locked the result is 65. With
    // none unlocked it stays 0.
    for (const BranchState& branch : game.branches)
        if (branch.unlocked)
            best = std::max(best, game.get_price_metrics(branch.id).popularity);
    return best;
}

QString BranchesTab::net_rate_text(const UiServices& ui, double rate)
{
    // Only the plus is added here; a minus comes from the formatted number itself. Zero counts as
    // a gain and reads "+0 ₺/sn" without a catalogue.
    return (rate >= 0 ? QStringLiteral("+") : QString()) + ui.rate(rate);
}

// ---- Building ------------------------------------------------------------------------------

BranchesTab::BranchesTab(const UiServices& ui, QWidget* parent) : TabScreen(ui, parent)
{
    // Made once and kept across rebuilds: build() adds its page through layout(), so this must
    // exist before the first refresh_full().
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    refresh_full();
}

void BranchesTab::refresh_full()
{
    // cards_ and map_ point into the page being cleared, so they are reset right after it, before
    // anything can use them.
    UIHelpers::clear_children(this);
    cards_.clear();
    map_ = nullptr;
    build();
    // build() leaves the buttons and foot lines without text and the bars at 0; this call fills
    // them.
    refresh_dynamic();
}

void BranchesTab::build()
{
    // Filled off screen and joined once (see ShopTab::build).
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(STYLE.tab_gap);
    column->addWidget(UIHelpers::title(ui_, ui_.text("branches_title")));
    column->addWidget(build_map_card());

    // Without a game the page holds just the title and the map card.
    if (const GameState* game = ui_.game) {
        // Each card keeps the address of its row, so the list behind this reference must stay in
        // place and unchanged as long as the cards do.
        const QList<BranchDef>& rows = game->config().BRANCHES();
        cards_.reserve(rows.size());
        for (const BranchDef& row : rows) {
            Card card;
            // build_card() returns the panel for the layout and fills `card` with the pointers
            // that refresh_dynamic() needs later.
            column->addWidget(build_card(row, card));
            cards_.append(card);
        }
    }
    layout()->addWidget(page);
}

QWidget* BranchesTab::build_map_card()
{
    PanelLook look;
    look.fill = ui_.color(Palette::Surface);
    look.radius = STYLE.map_radius;
    look.border_w = STYLE.map_border;
    look.border_col = ui_.color(Palette::Border);
    // The border stays in view around the map.
    look.pad_h = STYLE.map_border;
    look.pad_v = STYLE.map_border;
    look.shadow_col = STYLE.map_shadow;
    look.shadow_size = STYLE.map_shadow_size;
    look.shadow_offset = STYLE.map_shadow_offset;
    auto* card = new RoundedPanel(look);

    map_ = new BranchesMap(ui_);
    map_->setMinimumHeight(STYLE.map_height);
    // A pin takes the same path as a card's button, but without the coin burst, which belongs to
    // the button's handler.
    connect(map_, &BranchesMap::branch_selected, this, &BranchesTab::branch_action);
    card->make_column()->addWidget(map_);
    return card;
}

// Builds the fixed parts of a card from its row. What depends on the state of the game, meaning
// the button, the bar's value and the foot line, is only created here and gets its content in
// refresh_dynamic().
QWidget* BranchesTab::build_card(const BranchDef& row, Card& card)
{
    card.row = &row;
    const QColor colour = branch_color(row.id);
    RoundedPanel* panel = UIHelpers::make_card(ui_);
    panel->setObjectName(QStringLiteral("branch_card_") + row.id);
    QVBoxLayout* column = panel->make_column(STYLE.card_gap);

    // Icon, name, description and multiplier, and the action.
    QHBoxLayout* top = UIHelpers::bare_row(STYLE.top_gap);
    top->addWidget(UIHelpers::make_icon_box(QStringLiteral("branch"), STYLE.icon_box, colour, Qt::white,
                                            STYLE.icon_secondary),
                   0, Qt::AlignVCenter);
    QVBoxLayout* info = UIHelpers::bare_column(STYLE.info_gap);
    UiLabel* name = UIHelpers::make_label(ui_.name(row), STYLE.name_font, ui_.color(Palette::Text), true);
    name->set_elide_mode(Qt::ElideRight);
    // Ignored lets the name shrink below its text width; it is then elided instead of widening the
    // card. The foot line does the same.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    info->addWidget(name);
    const QString desc = ui_.english() ? row.desc_en : row.desc_tr;
    // An empty description gets no label, so it leaves no blank line or extra gap.
    if (!desc.isEmpty()) {
        UiLabel* desc_label = UIHelpers::make_label(desc, STYLE.desc_font, ui_.color(Palette::TextMuted));
        desc_label->setWordWrap(true);
        info->addWidget(desc_label);
    }
    // One decimal is always shown: a multiplier of 2 reads "2.0".
    info->addWidget(UIHelpers::make_label(
        ui_.text("branches_mult", {{QStringLiteral("mult"), QString::number(row.profit_mult, 'f', 1)}}),
        STYLE.mult_font, ui_.color(Palette::AccentGreen), true));
    // The stretch gives the spare width to the texts, which pushes the button to the right edge.
    top->addLayout(info, 1);

    card.button = UIHelpers::make_button(ui_, QString(), ui_.color(Palette::AccentGreen), Qt::white, STYLE.button_font,
                                         12, STYLE.button_pad_h);
    card.button->setObjectName(QStringLiteral("branch_button_") + row.id);
    card.button->setMinimumSize(STYLE.button_min);
    card.button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // The id and the button pointer are captured by value, because `card` is a local of build()
    // that is gone when the click arrives.
    connect(card.button, &QAbstractButton::clicked, this, [this, id = row.id, button = card.button] {
        // Taken before the action, which rewrites the button's text and may switch the tab.
        const QPoint from = burst_origin(button);
        const BranchState* branch = ui_.game ? ui_.game->find_branch(id) : nullptr;
        // An unknown id gives no branch and so counts as not locked, which also keeps the check
        // after the action from reading a null pointer.
        const bool locked = branch && !branch->unlocked;
        branch_action(id);
        // Coins fly only when this click opened the branch, not on a refusal or a plain switch.
        // The same pointer is read again, so the game must keep its branch states in place while
        // unlocking.
        if (locked && branch->unlocked)
            emit burst_requested(from, BurstKind::Coins);
    });
    top->addWidget(card.button, 0, Qt::AlignVCenter);
    column->addLayout(top);

    // The way to opening it, and what it earns or costs.
    card.bar = UIHelpers::make_progress_bar(0.0, colour, ui_.color(Palette::SurfaceAlt), STYLE.bar_height);
    column->addWidget(card.bar);
    card.foot = UIHelpers::make_label(QString(), STYLE.foot_font, ui_.color(Palette::TextMuted));
    card.foot->set_elide_mode(Qt::ElideRight);
    card.foot->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(card.foot);
    return panel;
}

// ---- Actions -------------------------------------------------------------------------------

void BranchesTab::branch_action(const QString& branch_id)
{
    GameState* game = ui_.game;
    if (!game)
        return;
    // A branch without a state is treated like a locked one and goes to unlock_branch().
    const BranchState* branch = game->find_branch(branch_id);
    if (branch && branch->unlocked) {
        // Also for the branch the player is in (its pin): the shop tab shows it.
        game->switch_branch(branch_id);
        emit switch_tab(0);
    } else {
        // The game checks the cost and the popularity, and says why when it refuses.
        game->unlock_branch(branch_id);
    }
    // Needed on both paths: an unlock changes the cash, and a switch changes which card says the
    // player is here.
    refresh_dynamic();
}

// ---- Values --------------------------------------------------------------------------------

void BranchesTab::refresh_dynamic()
{
    const GameState* game = ui_.game;
    // map_ is null until build() has made the page, so there is nothing to update before that.
    if (!game || !map_)
        return;
    map_->refresh_map();

    // The same for every card, so it is worked out once, outside the loop.
    const double best = best_popularity(*game);
    for (const Card& card : cards_) {
        const BranchDef& row = *card.row;
        const BranchState* branch = game->find_branch(row.id);
        if (branch && branch->unlocked) {
            // The current branch's button is disabled as there is nowhere to go; its pin on the
            // map still leads to the shop.
            const bool here = row.id == game->current_branch_id;
            card.bar->set_value(100.0);
            card.foot->setText(ui_.text("staff_net") + QStringLiteral(": ")
                               + net_rate_text(ui_, game->get_branch_net_rate(row.id)));
            card.button->setText(ui_.text(here ? "branches_here" : "branches_go"));
            card.button->setEnabled(!here);
        } else {
            // The bar follows cash alone: 250 of a cost of 1000 gives 25. The divisor of at least
            // 1 avoids dividing by zero for a free branch, and the clamp keeps negative cash at 0
            // and a surplus at 100.
            card.bar->set_value(100.0 * std::clamp(game->cash / std::max(1.0, row.unlock_cost), 0.0, 1.0));
            // The popularity is rounded up, so reaching the number shown is always enough: a need
            // of 42.3 reads 43.
            card.foot->setText(
                ui_.money(row.unlock_cost) + QStringLiteral("  •  ")
                + ui_.text("branches_req_pop", {{QStringLiteral("pop"), qint64(std::ceil(row.req_popularity))}}));
            card.button->setText(ui_.text("branches_open"));
            // Compares the exact values, not the rounded ones in the foot line. A full bar can
            // therefore go with a disabled button when the popularity is still too low.
            card.button->setEnabled(game->cash >= row.unlock_cost && best >= row.req_popularity);
        }
    }
}
