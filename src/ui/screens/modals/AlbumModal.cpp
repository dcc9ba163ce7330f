/*
 * Builds the album as a banner over a grid of day cells. Each cell's state comes from the game's
 * day count and its set of claimed days, and that state picks the colours, the frame and what
 * stands at the bottom: a claim button, a tick or the plain reward. Nothing is updated in place; a
 * press on a claim button opens the album again, which builds the cells from the new state.
 */
#include "ui/screens/modals/AlbumModal.h"

#include "core/GameConfig.h"
#include "core/GameState.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"

#include <QBoxLayout>
#include <QGridLayout>

namespace {

struct AlbumStyle {
    int columns = 3;
    int album_gap = 8;
    int cell_radius = 12;
    int cell_margin = 8;
    int cell_gap = 4;
    int cell_day_font = 13;
    int cell_name_font = 11;
    int cell_button_font = 12;
    int claim_radius = 10;
    int claim_pad_h = 10;
    int claim_pad_v = 4;
    int tick_pad_h = 7;
    int tick_pad_v = 2;
    // Black at an alpha of 64 out of 255, about a quarter opaque, so the fruit's colour still
    // shows through.
    QColor tick_backing{0, 0, 0, 64};
};
const AlbumStyle STYLE;

} // namespace

void AlbumModal::build(QVBoxLayout* column)
{
    add_banner(column, ui_.text("modal_album_title"), ui_.color(Palette::HeaderBg), true);

    const GameState* game = ui_.game;
    // Without a game the modal shows only its banner.
    if (!game)
        return;

    auto* grid = new QGridLayout;
    grid->setSpacing(STYLE.album_gap);
    const QList<AlbumItemDef>& items = game->config().ALBUM_ITEMS();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const AlbumItemDef& row = items.at(i);
        // A catalogue day of 0 or less counts as day 1.
        const int day = row.day > 0 ? row.day : 1;
        const QColor row_color = UIHelpers::hex_or(row.color, DesignColors::GREEN);
        // On day 5 an unclaimed day 3 is unlocked and claimable, and day 6 is still locked. Once
        // day 3 is claimed it stays unlocked but loses the gold frame and the button.
        const bool unlocked = day <= game->day_count;
        const bool claimed = game->album_claimed_days.contains(day);
        const bool claimable = unlocked && !claimed;

        // ---- Cell ----
        // The fruit's colour once the day is reached, a gold frame while it waits to be claimed.
        RoundedPanel* cell = UIHelpers::make_solid_panel(
            unlocked ? row_color : ui_.color(Palette::SurfaceAlt), STYLE.cell_radius, STYLE.cell_margin,
            STYLE.cell_margin, claimable ? ui_.color(Palette::AccentGold) : ui_.color(Palette::Border),
            claimable ? 2 : 1);
        QVBoxLayout* cell_column = cell->make_column(STYLE.cell_gap);
        const QColor text_col = unlocked ? QColor(Qt::white) : ui_.color(Palette::TextMuted);
        cell_column->addWidget(paragraph(ui_.text("hud_day", {{"day", day}}), STYLE.cell_day_font, text_col, true));
        cell_column->addWidget(paragraph(ui_.name(row), STYLE.cell_name_font, text_col));
        // The stretch pushes the button or status to the bottom, so they line up along a grid row
        // even when one name takes more lines.
        cell_column->addStretch(1);

        // ---- Claim button or status ----
        const QString apples = QStringLiteral("+%1").arg(row.apples);
        if (claimable) {
            UiButton* claim =
                UIHelpers::make_button(ui_, apples, DesignColors::GOLD, DesignColors::INK, STYLE.cell_button_font,
                                       STYLE.claim_radius, STYLE.claim_pad_h, STYLE.claim_pad_v);
            // The day is captured by value, and the game is fetched anew on the press. The burst
            // plays only if the claim succeeds and comes before the reopening, while the button it
            // starts from still stands. The album reopens even when the claim fails, so the cells
            // show the state as it is.
            connect(claim, &QAbstractButton::clicked, this, [this, claim, day] {
                if (GameState* state = ui_.game; state && state->claim_album_day(day))
                    burst(claim, BurstKind::Apples);
                open(ModalId::Album);
            });
            cell_column->addWidget(claim, 0, Qt::AlignHCenter);
        } else if (claimed) {
            // The gold tick sits on a dark disc so it reads on every fruit colour, gold ones included.
            cell_column->addWidget(UIHelpers::make_pill(QStringLiteral("✓"), STYLE.tick_backing, DesignColors::GOLD,
                                                        STYLE.cell_day_font, STYLE.tick_pad_h, STYLE.tick_pad_v),
                                   0, Qt::AlignHCenter);
        } else {
            cell_column->addWidget(
                paragraph(apples + QStringLiteral(" Elma"), STYLE.cell_name_font, ui_.color(Palette::TextMuted)));
        }
        // Fills the grid row by row: with three columns, the item at index 4 lands in row 1,
        // column 1, counted from 0.
        grid->addWidget(cell, int(i / STYLE.columns), int(i % STYLE.columns));
    }
    // Equal stretch gives the columns equal shares of the spare width, whatever the length of the
    // names in them.
    for (int c = 0; c < STYLE.columns; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);
}
