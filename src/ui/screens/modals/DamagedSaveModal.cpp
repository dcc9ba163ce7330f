/*
 * Asks what to do about a damaged save: restore the backup on offer or go on with a new game.
 * build() fetches the offer once and uses it for the preview, for enabling the restore button and
 * for the file that button reads. Restoring replaces the running game's state, and the other
 * answer tells the game that the offer is declined.
 */
#include "ui/screens/modals/DamagedSaveModal.h"

#include "core/GameState.h"
#include "core/SaveBackups.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/screens/modals/SavePreview.h"

#include <QBoxLayout>

namespace {

struct DamagedStyle {
    int question_font = 14;
    int button_font = 14;
};
const DamagedStyle STYLE;

} // namespace

void DamagedSaveModal::build(QVBoxLayout* column)
{
    add_banner(column, ui_.text("modal_damaged_title"), ui_.color(Palette::AccentCoral), false);
    column->addWidget(
        paragraph(ui_.text("modal_damaged_question"), STYLE.question_font, ui_.color(Palette::Text), true));

    const GameState* game = ui_.game;
    // Empty without a game or a backup to offer; the question then stands without a preview, and
    // only the new game can be chosen.
    const std::optional<SaveBackups::Entry> offer = game ? game->damaged_save_offer() : std::nullopt;
    if (offer)
        column->addWidget(SavePreview::make_panel(ui_, offer->summary, offer->kept_unix));

    // ---- Answers ----
    UiButton* restore = wide_button(ui_.text("modal_damaged_restore"), ui_.color(Palette::AccentGreen), Qt::white,
                                    STYLE.button_font);
    restore->setObjectName(QStringLiteral("damaged_save_restore"));
    restore->setEnabled(offer.has_value());
    // The offer is captured by value, as the local ends with build(), and so the press restores
    // the very backup the preview showed.
    connect(restore, &QAbstractButton::clicked, this, [this, offer] {
        GameState* state = ui_.game;
        // The file is read only on the press and can fail then. In that case the error sound plays
        // and the modal stays open, with the new game still to choose.
        const std::optional<QJsonObject> save = offer ? SaveBackups::read(offer->path) : std::nullopt;
        if (!state || !save) {
            ui_.play(QStringLiteral("error"));
            return;
        }
        // The running game is the new one begun in its place: nothing to keep.
        state->replace_save(*save, false);
        ui_.play(QStringLiteral("coin"));
        close();
    });
    column->addWidget(restore);

    UiButton* fresh = wide_button(ui_.text("modal_damaged_new_game"), ui_.color(Palette::SurfaceAlt),
                                  ui_.color(Palette::Text), STYLE.button_font);
    fresh->setObjectName(QStringLiteral("damaged_save_new_game"));
    connect(fresh, &QAbstractButton::clicked, this, [this] {
        ui_.play(QStringLiteral("click"));
        if (GameState* state = ui_.game)
            state->decline_damaged_save_offer();
        close();
    });
    column->addWidget(fresh);
}
