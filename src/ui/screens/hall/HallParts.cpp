/*
 * Makes the pieces the hall's cards are built from and moves kept cards about in a body. The
 * factories pass the sizes in CARD on to UIHelpers, so a change there reaches every view that uses
 * them. drop() and place_card() do the layout work for sync_rows(), and show_empty_card() is
 * called after it.
 */
#include "ui/screens/hall/HallParts.h"

#include "core/GameState.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiServices.h"

namespace HallParts {

RoundedPanel* card(const UiServices& ui, Palette bg)
{
    return UIHelpers::make_card(ui, CARD.radius, bg, 1, CARD.pad_h, CARD.pad_v);
}

RoundedPanel* message_card(const UiServices& ui, const QString& text)
{
    RoundedPanel* panel = card(ui);
    UiLabel* label = UIHelpers::make_label(text, CARD.body_font, ui.color(Palette::TextMuted));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    panel->make_row()->addWidget(label);
    return panel;
}

UiButton* small_button(const UiServices& ui, const QString& text, const QColor& bg, const QColor& fg)
{
    return UIHelpers::make_button(ui, text, bg, fg, CARD.button_font, CARD.button_radius, CARD.button_pad_h,
                                  CARD.button_pad_v);
}

UiLabel* elided(const QString& text, int font_size, const QColor& col, bool bold_look)
{
    UiLabel* label = UIHelpers::make_label(text, font_size, col, bold_look);
    label->set_elide_mode(Qt::ElideRight);
    // Ignored makes the layout disregard the text's width, so a long text is cut short instead of
    // widening the card.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QVBoxLayout* two_lines(UiLabel* top, QWidget* bottom)
{
    auto* lines = new QVBoxLayout;
    lines->setSpacing(CARD.line_gap);
    lines->addWidget(top);
    lines->addWidget(bottom);
    return lines;
}

int stock_of(const UiServices& ui, const QString& commodity_id)
{
    return ui.game ? ui.game->borsa_inventory.value(commodity_id, 0) : 0;
}

void drop(QWidget* card)
{
    // Losing its parent takes the card out of the layout at once. The deletion waits, so a handler
    // of the card's own button that is still running keeps its objects.
    card->setParent(nullptr);
    card->deleteLater();
}

void place_card(QVBoxLayout* body, QWidget* card, int at)
{
    // A card already in place is not touched, which spares a new layout. For a new card indexOf()
    // gives -1, so it goes on to be inserted.
    if (body->indexOf(card) == at)
        return;
    // Removed first so that `at` counts the places without this card.
    body->removeWidget(card);
    body->insertWidget(at, card);
    QLayoutItem* next = body->itemAt(at + 1);
    if (next && next->widget())
        card->stackUnder(next->widget());
    else
        card->raise();
}

void show_empty_card(const UiServices& ui, QVBoxLayout* body, QPointer<QWidget>& empty_card, const char* text_key)
{
    // The card stands where the rows would, after them: rows that came are put before it.
    if (!text_key) {
        if (empty_card)
            drop(empty_card);
        empty_card = nullptr;
    } else if (!empty_card) {
        empty_card = message_card(ui, ui.text(text_key));
        body->addWidget(empty_card);
    }
}

} // namespace HallParts
