/*
 * Reports the time away and the money earned in it, and lets the player confirm having seen them.
 * The figures come from the payload or, where it lacks them, from the game's pending values.
 * Confirming clears those pending values and adds no cash.
 */
#include "ui/screens/modals/OfflineModal.h"

#include "core/GameState.h"
#include "ui/kit/ColorMath.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"

#include <QBoxLayout>

namespace {

struct OfflineStyle {
    int body_font = 13;
    int amount_font = 26;
    int ok_font = 14;
    double amount_fill_opacity = 0.20;
    int amount_radius = 14;
    int amount_pad_h = 12;
    int amount_pad_v = 10;
    int amount_border = 2;
};
const OfflineStyle STYLE;

} // namespace

void OfflineModal::build(QVBoxLayout* column)
{
    add_banner(column, ui_.text("modal_offline_title"), ui_.color(Palette::HeaderBg), true);

    // The money was added when the earnings were applied; this only reports it.
    const GameState* game = ui_.game;
    // Each figure falls back by itself: a payload with only "seconds" still takes the amount from
    // the game. With neither payload nor game both are zero.
    const qint64 seconds = payload_.contains(QStringLiteral("seconds"))
                               ? payload_.value(QStringLiteral("seconds")).toLongLong()
                               : (game ? game->pending_offline_seconds : 0);
    const double amount = payload_.contains(QStringLiteral("amount"))
                              ? payload_.value(QStringLiteral("amount")).toDouble()
                              : (game ? game->pending_offline_amount : 0.0);

    column->addWidget(paragraph(ui_.text("modal_offline_desc", {{"time", ui_.duration(seconds)}}), STYLE.body_font,
                                ui_.color(Palette::TextMuted)));

    // One gold serves twice, solid for the border and at a fifth of its strength for the fill.
    const QColor gold = ui_.color(Palette::AccentGold);
    RoundedPanel* amount_panel =
        UIHelpers::make_solid_panel(with_alpha(gold, STYLE.amount_fill_opacity), STYLE.amount_radius,
                                    STYLE.amount_pad_h, STYLE.amount_pad_v, gold, STYLE.amount_border);
    amount_panel->make_row()->addWidget(
        paragraph(QStringLiteral("+") + ui_.money(amount), STYLE.amount_font, ui_.color(Palette::AccentGreen), true));
    column->addWidget(amount_panel);

    // Only OK marks the earnings as seen; "×" and the backdrop leave them pending.
    UiButton* ok = wide_button(ui_.text("action_ok"), ui_.color(Palette::AccentGreen), Qt::white, STYLE.ok_font);
    // Both pending values are cleared together, even when the figures shown came from the payload;
    // otherwise the same earnings could be reported again. The sound and the burst come before
    // close(), which ends the dialog.
    connect(ok, &QAbstractButton::clicked, this, [this, ok] {
        if (GameState* state = ui_.game) {
            state->pending_offline_seconds = 0;
            state->pending_offline_amount = 0;
        }
        ui_.play(QStringLiteral("coin"));
        burst(ok, BurstKind::Coins);
        close();
    });
    column->addWidget(ok);
}
