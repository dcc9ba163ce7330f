/*
 * Offers the daily gift for the current day, or says that it has been claimed already. build()
 * works out a preview of cash and apples and makes one or two claim buttons; the claim itself is
 * left to the game's claim_daily_gift(). Any press ends the dialog, so nothing here has to be
 * refreshed afterwards.
 */
#include "ui/screens/modals/GiftModal.h"

#include "core/GameState.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"

#include <QBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

struct GiftStyle {
    int body_font = 13;
    int gift_box_side = 76;
    int preview_font = 18;
    int preview_radius = 14;
    int preview_pad_h = 12;
    int preview_pad_v = 10;
    int button_gap = 8;
};
const GiftStyle STYLE;

} // namespace

void GiftModal::build(QVBoxLayout* column)
{
    add_banner(column, ui_.text("modal_gift_title"), ui_.color(Palette::AccentCoral), true);
    column->addWidget(UIHelpers::make_icon_box(QStringLiteral("gift"), STYLE.gift_box_side,
                                               ui_.color(Palette::AccentGold), ui_.color(Palette::AccentCoral),
                                               Qt::white),
                      0, Qt::AlignHCenter);

    const GameState* game = ui_.game;
    if (!game)
        return;
    // The claim is remembered by day number, so the gift comes back as soon as day_count moves on.
    if (game->daily_gift_claimed_day == game->day_count) {
        column->addWidget(paragraph(ui_.text("modal_gift_already"), STYLE.body_font, ui_.color(Palette::TextMuted)));
        return;
    }

    column->addWidget(
        paragraph(ui_.text("modal_gift_desc", {{"day", game->day_count}}), STYLE.body_font, ui_.color(Palette::Text)));

    // ---- Preview ----
    // The single reward, with the amounts of the claim itself (cash rounded to a whole lira).
    const double cash = std::round(std::max(250.0, game->get_total_net_rate() * 60.0));
    // From 3 to 6 apples in a cycle of four days: day 12 gives 3, day 15 gives 6.
    const int apples = 3 + game->day_count % 4;
    // The amounts before doubling. At a net rate of 3 on day 13 this shows 250, since 180 lies
    // under the floor, and 4 apples.
    const QString preview = QStringLiteral("+%1  •  +%2 %3").arg(ui_.money(cash)).arg(apples).arg(ui_.apple_word());
    RoundedPanel* preview_panel =
        UIHelpers::make_solid_panel(ui_.color(Palette::SurfaceAlt), STYLE.preview_radius, STYLE.preview_pad_h,
                                    STYLE.preview_pad_v, ui_.color(Palette::AccentGold), 1);
    preview_panel->make_row()->addWidget(paragraph(preview, STYLE.preview_font, ui_.color(Palette::AccentGreen), true));
    column->addWidget(preview_panel);

    // ---- Claim buttons ----
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(STYLE.button_gap);
    const auto add_claim = [this, buttons](const QString& text, const QColor& bg, const QColor& fg, bool doubled) {
        UiButton* button = wide_button(text, bg, fg);
        // Equal shares of the row whatever the texts.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The bursts start from the button, so they come before close(). A refused claim closes
        // the dialog too, only without them.
        connect(button, &QAbstractButton::clicked, this, [this, button, doubled] {
            if (GameState* state = ui_.game; state && state->claim_daily_gift(doubled).ok) {
                burst(button, BurstKind::Coins);
                burst(button, BurstKind::Apples);
            }
            close();
        });
        // With equal stretch two buttons halve the row, and a single one fills it.
        buttons->addWidget(button, 1);
    };
    add_claim(ui_.text("action_claim"), ui_.color(Palette::AccentGreen), Qt::white, false);
    // The number in brackets is how many visit bonuses are left, not the factor of the reward.
    if (game->daily_visit_bonuses_left > 0)
        add_claim(QStringLiteral("%1 (%2)").arg(ui_.text("action_double")).arg(game->daily_visit_bonuses_left),
                  ui_.color(Palette::AccentGold), DesignColors::INK, true);
    column->addLayout(buttons);
}
