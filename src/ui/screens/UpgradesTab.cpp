/*
 * Lays out a batch toggle above a list of upgrade cards and keeps their figures in step with the
 * game state. refresh_full() throws the widgets away, builds them again and ends in
 * refresh_dynamic(), which alone fills in levels, incomes, milestones and prices. The chosen batch
 * is shared state: the toggle writes it, and both the price quotes and the purchases read it. The
 * kept widget pointers are valid only until the next rebuild, so the lists are emptied along with
 * the widgets.
 */
#include "ui/screens/UpgradesTab.h"

#include "core/GameConfig.h"
#include "core/GameState.h"
#include "ui/kit/ColorMath.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiProgressBar.h"
#include "ui/kit/UiTwoLineButton.h"

#include <QBoxLayout>

#include <cmath>

namespace {

struct UpgradesStyle {
    int tab_gap = 10;
    int header_gap = 8;

    // Batch toggle.
    int toggle_pad = 3;
    int toggle_gap = 2;
    int segment_font = 12;
    int segment_pad_h = 12;
    int segment_pad_v = 5;
    double segment_hover = 0.10;   // idle segments: green tint on hover
    double segment_pressed = 0.18; // and when pressed
    double selected_hover_lighten = 0.08;
    double selected_pressed_darken = 0.12;

    // Cards.
    int card_pad_h = 12;
    int card_pad_v = 10;
    int card_gap = 10;
    int icon_box = 46;
    QColor icon_default = DesignColors::GREEN;
    int info_gap = 3;
    int name_font = 14;
    int level_font = 12;
    int effect_font = 12;
    int stats_gap = 8;
    double bar_height = 6.0;
    int milestone_font = 10;
    int milestone_gap = 6;
    int buy_width = 104;
    int buy_top_font = 14;
    int buy_bottom_font = 11;
};
const UpgradesStyle STYLE;

// Each milestone doubles an upgrade's income and grants three golden apples.
const QString MILESTONE_REWARD = QStringLiteral("×2 • +3");

// A segment of the batch toggle: the selected one is a green pill, the others only text.
UiButton::Looks segment_looks(const UiServices& ui, bool selected)
{
    // All three looks start from this base, so the radius and padding stay the same and a segment
    // keeps its size when hovered, pressed or selected.
    PanelLook base;
    base.radius = PanelLook::FULLY_ROUNDED;
    base.pad_h = STYLE.segment_pad_h;
    base.pad_v = STYLE.segment_pad_v;
    const QColor green = ui.color(Palette::AccentGreen);

    UiButton::Looks looks;
    looks.normal = base;
    looks.hover = base;
    looks.pressed = base;
    if (selected) {
        looks.normal.fill = green;
        looks.hover.fill = lightened(green, STYLE.selected_hover_lighten);
        looks.pressed.fill = darkened(green, STYLE.selected_pressed_darken);
        looks.fg = Qt::white;
    } else {
        looks.normal.fill = Qt::transparent;
        looks.hover.fill = with_alpha(green, STYLE.segment_hover);
        looks.pressed.fill = with_alpha(green, STYLE.segment_pressed);
        looks.fg = ui.color(Palette::TextMuted);
    }
    looks.disabled = looks.normal;
    looks.disabled_fg = looks.fg;
    return looks;
}

} // namespace

UpgradesTab::UpgradesTab(const UiServices& ui, QWidget* parent) : TabScreen(ui, parent)
{
    // The column is installed once here and reused by every rebuild, so it has to exist before
    // refresh_full() runs.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(STYLE.tab_gap);
    refresh_full();
}

// Ids are tested before kinds, so an upgrade with an icon of its own keeps it whatever its kind. A
// missing kind counts as produce, and a kind unknown here ends at "sparkle".
QString UpgradesTab::icon_for(const UpgradeDef& row)
{
    if (row.id == QLatin1String("sogutucu"))
        return QStringLiteral("snow");
    if (row.id == QLatin1String("aydinlatma"))
        return QStringLiteral("sun");
    if (row.id == QLatin1String("tabela"))
        return QStringLiteral("star");
    if (row.id == QLatin1String("cicek"))
        return QStringLiteral("festival");
    static const QStringList registers{QStringLiteral("kasa1"), QStringLiteral("kasa2"), QStringLiteral("kasa3")};
    if (registers.contains(row.id) || row.kind == QLatin1String("register"))
        return QStringLiteral("coin");
    if (row.kind.isEmpty() || row.kind == QLatin1String("produce"))
        return QStringLiteral("shop");
    return QStringLiteral("sparkle");
}

double UpgradesTab::level_income(double base_income, double profit_mult, int level)
{
    // The integer division counts completed milestones, and negative levels count as 0. With a
    // base of 10 and a multiplier of 1.5, level 24 gives 15, level 32 gives 10 * 1.5 * 2 = 30 and
    // level 50 gives 60.
    return base_income * profit_mult * std::pow(2.0, std::max(0, level) / MILESTONE_LEVELS);
}

QString UpgradesTab::milestone_text(int level)
{
    // Progress starts over on the milestone itself: level 24 reads 24/25 and level 25 reads 0/25.
    return QStringLiteral("%1/%2  ").arg(std::max(0, level) % MILESTONE_LEVELS).arg(MILESTONE_LEVELS)
        + MILESTONE_REWARD;
}

// ---- Building ------------------------------------------------------------------------------

void UpgradesTab::refresh_full()
{
    UIHelpers::clear_children(this);
    // Both lists hold plain pointers to the widgets just cleared, and build() appends to them, so
    // leftovers would dangle and shift the order style_toggle() counts on.
    batch_buttons_.clear();
    cards_.clear();
    build();
    refresh_dynamic();
}

void UpgradesTab::build()
{
    // The cast relies on the constructor having installed a QVBoxLayout as this widget's layout.
    auto* column = static_cast<QVBoxLayout*>(layout());

    // Header: the title and the batch toggle.
    QHBoxLayout* header = UIHelpers::bare_row(STYLE.header_gap);
    header->addWidget(UIHelpers::title(ui_, ui_.text("upgrades_title")), 1);
    RoundedPanel* toggle =
        UIHelpers::make_solid_panel(ui_.color(Palette::SurfaceAlt), PanelLook::FULLY_ROUNDED, STYLE.toggle_pad,
                                    STYLE.toggle_pad, ui_.color(Palette::Border), 1);
    // A fixed policy keeps the pill at its own size, while the title's stretch of 1 takes the rest
    // of the header.
    toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QHBoxLayout* segments = toggle->make_row(STYLE.toggle_gap);
    // The order here must match the array in style_toggle(), which finds a segment's batch by its
    // position.
    const QList<QPair<QString, int>> modes{
        {QStringLiteral("×1"), BATCH_ONE},
        {QStringLiteral("×10"), BATCH_TEN},
        {ui_.text("upgrades_max"), BATCH_MAX},
    };
    for (const auto& [label, batch] : modes) {
        auto* segment = new UiButton(label, segment_looks(ui_, batch == batch_), STYLE.segment_font);
        // The value is copied into the handler, because the loop's bindings are gone by the time
        // of a click and C++17 does not let a structured binding be captured by its plain name.
        connect(segment, &QAbstractButton::clicked, this, [this, batch = batch] {
            ui_.play(QStringLiteral("click"));
            select_batch(batch);
        });
        segments->addWidget(segment);
        batch_buttons_.append(segment);
    }
    header->addWidget(toggle, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // One card per upgrade, in catalogue order.
    const GameState* game = ui_.game;
    // Without a game there is no catalogue to read, so the tab shows its header alone.
    if (!game)
        return;
    const QList<UpgradeDef>& rows = game->config().UPGRADES();
    cards_.reserve(rows.size());
    for (const UpgradeDef& row : rows) {
        Card card;
        column->addWidget(build_card(row, card));
        cards_.append(card);
    }
}

QWidget* UpgradesTab::build_card(const UpgradeDef& row, Card& card)
{
    // Points at the catalogue entry itself, not a copy, and refresh_dynamic() reads through it, so
    // the entry must outlive the card.
    card.row = &row;
    RoundedPanel* panel = UIHelpers::make_card(ui_, 16, Palette::Surface, 1, STYLE.card_pad_h, STYLE.card_pad_v);
    QHBoxLayout* body = panel->make_row(STYLE.card_gap);

    // Icon box in the upgrade's own colour.
    body->addWidget(
        UIHelpers::make_icon_box(icon_for(row), STYLE.icon_box, UIHelpers::hex_or(row.color_hex, STYLE.icon_default)),
        0, Qt::AlignVCenter);

    // Name, level and effect, milestone bar.
    QVBoxLayout* info = UIHelpers::bare_column(STYLE.info_gap);
    UiLabel* name = UIHelpers::make_label(ui_.name(row), STYLE.name_font, ui_.color(Palette::Text), true);
    name->set_elide_mode(Qt::ElideRight);
    info->addWidget(name);

    QHBoxLayout* stats = UIHelpers::bare_row(STYLE.stats_gap);
    // The labels that depend on the level start empty, and the bar at 0; refresh_dynamic() fills
    // them once all cards exist.
    card.level = UIHelpers::make_label(QString(), STYLE.level_font, ui_.color(Palette::TextMuted), true);
    card.effect = UIHelpers::make_label(QString(), STYLE.effect_font, ui_.color(Palette::AccentGreen));
    card.effect->set_elide_mode(Qt::ElideRight);
    stats->addWidget(card.level);
    stats->addWidget(card.effect, 1);
    info->addLayout(stats);

    QHBoxLayout* milestone = UIHelpers::bare_row(STYLE.milestone_gap);
    card.milestone_bar = UIHelpers::make_progress_bar(0.0, ui_.color(Palette::AccentGold),
                                                      ui_.color(Palette::SurfaceAlt), STYLE.bar_height);
    card.milestone = UIHelpers::make_label(QString(), STYLE.milestone_font, ui_.color(Palette::TextMuted));
    milestone->addWidget(card.milestone_bar, 1, Qt::AlignVCenter);
    milestone->addWidget(card.milestone, 0, Qt::AlignVCenter);
    info->addLayout(milestone);
    body->addLayout(info, 1);

    // Buy button: the batch's levels over their price.
    card.buy = UiTwoLineButton::make(ui_, ui_.color(Palette::AccentGreen), Qt::white, STYLE.buy_top_font,
                                     STYLE.buy_bottom_font);
    card.buy->setFixedWidth(STYLE.buy_width);
    // The id is copied because the handler outlives this call. The batch is read from the member
    // on press, so a later change of the toggle applies without reconnecting.
    connect(card.buy, &QAbstractButton::clicked, this, [this, id = row.id, buy = card.buy] {
        // Taken before the purchase, so the burst starts where the button stood when it was
        // pressed.
        const QPoint from = burst_origin(buy);
        if (GameState* game = ui_.game; game && game->buy_upgrade(game->current_branch_id, id, batch_))
            emit burst_requested(from, BurstKind::Coins);
        // Runs after a refused purchase too, which brings the button back in line with the current
        // quote. It covers all cards, since one purchase changes the cash the others are measured
        // against.
        refresh_dynamic();
    });
    body->addWidget(card.buy, 0, Qt::AlignVCenter);
    return panel;
}

// ---- Batch toggle --------------------------------------------------------------------------

void UpgradesTab::select_batch(int batch)
{
    // Stored first, because the two calls below both read it: one to pick the green segment, the
    // other to ask for new quotes.
    batch_ = batch;
    style_toggle();
    refresh_dynamic();
}

// Restyles the existing segments instead of rebuilding, so the button whose click is being handled
// stays alive.
void UpgradesTab::style_toggle()
{
    static const int batches[] = {BATCH_ONE, BATCH_TEN, BATCH_MAX};
    for (qsizetype i = 0; i < batch_buttons_.size(); ++i)
        batch_buttons_[i]->set_looks(segment_looks(ui_, batches[i] == batch_));
}

// ---- Values --------------------------------------------------------------------------------

void UpgradesTab::refresh_dynamic()
{
    GameState* game = ui_.game;
    if (!game)
        return;
    const QString& branch_id = game->current_branch_id;
    const BranchState& branch = game->get_current_branch();
    // The multiplier belongs to the branch, so one lookup serves all cards.
    const double profit_mult = game->config().get_branch_def(branch_id).profit_mult;

    for (const Card& card : cards_) {
        const UpgradeDef& row = *card.row;
        const int level = branch.upgrades.level(row.id);
        card.level->setText(ui_.text("hud_level", {{QStringLiteral("lvl"), level}}));
        const double income = level_income(row.base_income, profit_mult, level);
        card.effect->setText(ui_.text("upgrades_effect", {{QStringLiteral("val"), ui_.money(income)}}));
        // Level 32 gives 100 * 7 / 25 = 28. The bar tops out at 96, on the level before a
        // milestone, and drops to 0 on reaching it.
        card.milestone_bar->set_value(100.0 * (std::max(0, level) % MILESTONE_LEVELS) / MILESTONE_LEVELS);
        card.milestone->setText(milestone_text(level));

        // The quote uses the same branch, id and batch that the buy button passes on, so the price
        // shown is for the purchase a press asks for.
        const UpgradeQuote quote = game->get_upgrade_cost(branch_id, row.id, batch_);
        // With nothing left to buy there is no price, so the second line stays empty and the
        // button is disabled.
        if (quote.maxed) {
            card.buy->set_lines(ui_.text("upgrades_max"), QString());
            card.buy->setEnabled(false);
        } else {
            // The count comes from the quote, not from the batch: BATCH_MAX is -1 and would read
            // as "+-1".
            card.buy->set_lines(QStringLiteral("+%1").arg(quote.count), ui_.money(quote.cost));
            card.buy->setEnabled(quote.affordable);
        }
    }
}
