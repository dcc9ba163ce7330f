/*
 * Builds the greeting card from top to bottom and, on start, turns the typed text into the shop's
 * name. Until then the text lives in the field alone: the start handler reads it, stores it in the
 * game state, saves, announces the change and hands the same name to the online client. Both
 * services may be absent, and the card then still plays its sound and closes.
 */
#include "ui/screens/modals/WelcomeModal.h"

#include "core/GameState.h"
#include "core/OnlineManager.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiAvatar.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPalette>

namespace {

struct WelcomeStyle {
    int body_font = 13;
    int avatar_side = 84;
    int avatar_border = 3;
    int field_font = 16;
    int field_radius = 12;
    int field_pad_h = 12;
    int field_pad_v = 8;
    int field_max_length = 32;
};
const WelcomeStyle STYLE;

const QString PLAYER_AVATAR = QStringLiteral("assets/images/avatar_player.png");
const QString SUGGESTED_SHOP_NAME = QStringLiteral("Bereket Manavı");

} // namespace

void WelcomeModal::build(QVBoxLayout* column)
{
    add_banner(column, ui_.text("modal_welcome_title"), ui_.color(Palette::HeaderBg), false);

    column->addWidget(UIHelpers::make_avatar(PLAYER_AVATAR, STYLE.avatar_side, ui_.color(Palette::HeaderBg),
                                             QStringLiteral("ZB"), ui_.color(Palette::AccentGold), STYLE.avatar_border),
                      0, Qt::AlignHCenter);
    column->addWidget(paragraph(ui_.text("modal_welcome_desc"), STYLE.body_font, ui_.color(Palette::TextMuted)));

    // ---- Name field ----
    // The field sits in a kit panel; the line edit itself draws only its text.
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("welcome_name"));
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    // The limit holds for the text set below as well as for typing, so a longer stored name is cut
    // to its first 32 characters here.
    field->setMaxLength(STYLE.field_max_length);
    field->setPlaceholderText(ui_.text("modal_welcome_placeholder"));
    field->setText(ui_.game && !ui_.game->shop_name.isEmpty() ? ui_.game->shop_name : SUGGESTED_SHOP_NAME);
    // Typed or pasted characters the game's face lacks bring in a face that has them.
    Fonts::cover(field->text());
    // Connected after the starting text is set, so that text does not reach this handler and needs
    // the direct call above.
    connect(field, &QLineEdit::textChanged, field, [](const QString& typed) { Fonts::cover(typed); });
    QFont font = field->font();
    font.setPixelSize(Fonts::scaled_px(STYLE.field_font));
    field->setFont(font);
    QPalette palette = field->palette();
    // A clear base lets the panel's fill show through; an opaque one would paint a rectangle over
    // it.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, ui_.color(Palette::Text));
    palette.setColor(QPalette::PlaceholderText, ui_.color(Palette::TextMuted));
    palette.setColor(QPalette::Highlight, ui_.color(Palette::AccentGreen));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    field->setPalette(palette);
    RoundedPanel* field_panel =
        UIHelpers::make_solid_panel(ui_.color(Palette::SurfaceAlt), STYLE.field_radius, STYLE.field_pad_h,
                                    STYLE.field_pad_v, ui_.color(Palette::Border), 1);
    field_panel->make_row()->addWidget(field);
    column->addWidget(field_panel);

    // ---- Start ----
    UiButton* start = wide_button(ui_.text("modal_welcome_start"), ui_.color(Palette::AccentGreen), Qt::white);
    // Enter goes through the button's click, so both ways of starting share the handler below.
    connect(field, &QLineEdit::returnPressed, start, &QAbstractButton::click);
    connect(start, &QAbstractButton::clicked, this, [this, field] {
        // "  Ali  " becomes "Ali"; a field with nothing but spaces becomes empty and takes the
        // suggested name.
        QString name = field->text().trimmed();
        if (name.isEmpty())
            name = SUGGESTED_SHOP_NAME;
        if (GameState* state = ui_.game) {
            // Both fields are set before the save, so the stored state holds the name together
            // with the finished welcome, and listeners are told last, when they can read both.
            state->shop_name = name;
            state->has_completed_welcome = true;
            state->save_local();
            emit state->state_changed();
        }
        if (OnlineManager* online = ui_.online)
            online->ensure_session(name);
        ui_.play(QStringLiteral("gift"));
        close();
    });
    column->addWidget(start);
}
