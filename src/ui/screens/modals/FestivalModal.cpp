/*
 * Shows how far the festival stall is from its next reward and offers two actions, a sale and an
 * upgrade. build() reads the game's festival_state once and keeps nothing in the dialog; each
 * button calls the game, bursts coins only if the call succeeded, and then reopens the dialog so
 * that the figures are read afresh. Without a game only the title and the description appear.
 */
#include "ui/screens/modals/FestivalModal.h"

#include "core/Economy.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiProgressBar.h"

#include <QBoxLayout>
#include <QJsonObject>

#include <algorithm>

namespace {

struct FestivalStyle {
    int body_font = 13;
    QColor banner{0xA9, 0x32, 0x26};
    QColor red{0xC0, 0x39, 0x2B};
    double bar_height = 12.0;
};
const FestivalStyle STYLE;

} // namespace

void FestivalModal::build(QVBoxLayout* column)
{
    add_banner(column, ui_.text("modal_festival_title"), STYLE.banner, true);

    UiLabel* desc =
        UIHelpers::make_label(ui_.text("modal_festival_desc"), STYLE.body_font, ui_.color(Palette::TextMuted));
    desc->setWordWrap(true);
    column->addWidget(desc);

    const GameState* game = ui_.game;
    if (!game)
        return;

    // ---- Progress ----
    const QJsonObject& festival = game->festival_state;
    // A missing level counts as 1, and a stored zero or negative one is raised to 1 before the
    // price of a sale is worked out.
    const int level = std::max(1, festival.value(QLatin1String("level")).toInt(1));
    const double progress = festival.value(QLatin1String("progress")).toDouble(0.0);
    const int tier = festival.value(QLatin1String("reward_tier")).toInt(0);
    const double goal = game->config().festival_target_sales();
    // Progress is read as a running total over the tiers: with a target of 1000, tier 0 aims at
    // 1000 and tier 2 at 3000.
    const double next_goal = goal * (tier + 1);
    const double sale = Economy::festival_sale(game->config().festival_base_tap(), level);

    // The bracketed reward is Turkish in both languages.
    const QString line = QStringLiteral("%1: %2 / %3 (Ödül +%4×5 Elma)")
                             .arg(ui_.text("modal_festival_progress"), ui_.money(progress), ui_.money(next_goal))
                             .arg(tier + 1);
    UiLabel* progress_line = UIHelpers::make_label(line, STYLE.body_font, ui_.color(Palette::Text), true);
    progress_line->setWordWrap(true);
    column->addWidget(progress_line);

    // The bar covers the present tier only. With a target of 1000, tier 2 and progress 2500, the
    // line reads 2500 / 3000 and the bar is half full. The max() keeps a target of zero from
    // dividing.
    const double fraction = std::clamp((progress - goal * tier) / std::max(1.0, goal), 0.0, 1.0);
    column->addWidget(
        UIHelpers::make_progress_bar(fraction, STYLE.red, ui_.color(Palette::SurfaceAlt), STYLE.bar_height));

    // ---- Actions ----
    UiButton* sell = wide_button(ui_.text("modal_festival_sell", {{"val", ui_.money(sale)}}), STYLE.red, Qt::white);
    connect(sell, &QAbstractButton::clicked, this, [this, sell] {
        if (GameState* state = ui_.game; state && state->festival_tap_sell() > 0)
            burst(sell, BurstKind::Coins);
        open(ModalId::Festival);
    });
    column->addWidget(sell);

    const double cost = game->get_festival_upgrade_cost();
    UiButton* upgrade = wide_button(ui_.text("modal_festival_upgrade", {{"cost", ui_.money(cost)}}),
                                    ui_.color(Palette::AccentGold), DesignColors::INK);
    // Cash is compared once, at build; the press asks festival_upgrade_stall() again, and only its
    // success brings the burst.
    upgrade->setEnabled(game->cash >= cost);
    connect(upgrade, &QAbstractButton::clicked, this, [this, upgrade] {
        if (GameState* state = ui_.game; state && state->festival_upgrade_stall())
            burst(upgrade, BurstKind::Coins);
        open(ModalId::Festival);
    });
    column->addWidget(upgrade);
}
