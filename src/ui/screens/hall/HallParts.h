#pragma once

#include "core/ThemeManager.h"

#include <QBoxLayout>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class RoundedPanel;
class UiButton;
class UiLabel;
struct UiServices;

// Building blocks shared by the hall's sub-views: cards, small buttons and lines in one look, and the cards a view
// keeps across fresh caches. Like UIHelpers, every factory returns a new element for the caller to place.
namespace HallParts {

// The sizes every sub-view's cards share.
struct CardStyle {
    int radius = 16;
    int pad_h = 12;
    int pad_v = 10;
    int side_room = 4; // the room a card keeps at each side for its shadow
    int row_gap = 10;
    int line_gap = 2;
    int name_font = 14;
    int small_font = 11;
    int body_font = 13;
    int button_font = 12;
    int button_radius = 10;
    int button_pad_h = 8;
    int button_pad_v = 6;
    int form_gap = 8;
    int field_height = 38;
};
inline const CardStyle CARD;

RoundedPanel* card(const UiServices& ui, Palette bg = Palette::Surface);
// A card with one centred line, for the empty states.
RoundedPanel* message_card(const UiServices& ui, const QString& text);
UiButton* small_button(const UiServices& ui, const QString& text, const QColor& bg, const QColor& fg = Qt::white);
// A one-line label that gives way to its neighbours and ends in "…" when too long.
UiLabel* elided(const QString& text, int font_size, const QColor& col, bool bold_look = false);
// Two lines, one over the other, as the left part of a row.
QVBoxLayout* two_lines(UiLabel* top, QWidget* bottom);

// The player's stock of a commodity on the exchange; none without a game.
int stock_of(const UiServices& ui, const QString& commodity_id);

// Takes a card out of its body at once; it is deleted when the event loop turns.
void drop(QWidget* card);
// Puts a card of `body` at layout index `at`, and at the same place among the body's children, which is the order the
// accessibility tree reads them in.
void place_card(QVBoxLayout* body, QWidget* card, int at);
// The card that says a kept list is empty: shown after the rows with the text of `text_key`, dropped when `text_key` is
// null.
void show_empty_card(const UiServices& ui, QVBoxLayout* body, QPointer<QWidget>& empty_card, const char* text_key);

// Brings the cards that end `body` to one per key, in order. A card keeps the entry it showed, found by its key,
// wherever that entry moved: a fetch brings mostly the same entries again, and a card whose texts stay is not laid out
// again. Entries new to the view take the cards of the entries that went, then cards `make` makes; the cards nobody
// took go. `fill(row, i)` shows the i-th entry in a card, before a new card joins the body.
template <typename Row, typename Make, typename Fill>
void sync_rows(QVBoxLayout* body, QList<Row>& rows, const QList<qint64>& keys, Make make, Fill fill)
{
    const int first = body->count() - int(rows.size());
    QHash<qint64, QList<qsizetype>> by_key;
    for (qsizetype r = 0; r < rows.size(); ++r)
        by_key[rows[r].id].append(r);
    QList<qsizetype> source(keys.size(), -1);
    QList<bool> taken(rows.size(), false);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto found = by_key.find(keys[i]);
        if (found != by_key.end() && !found->isEmpty()) {
            source[i] = found->takeFirst();
            taken[source[i]] = true;
        }
    }
    QList<qsizetype> spare;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (!taken[r])
            spare.append(r);
    }

    QList<Row> next;
    next.reserve(keys.size());
    qsizetype reused = 0;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (source[i] >= 0)
            next.append(rows[source[i]]);
        else if (reused < spare.size())
            next.append(rows[spare[reused++]]);
        else
            next.append(make());
    }
    for (; reused < spare.size(); ++reused)
        drop(rows[spare[reused]].panel);
    for (qsizetype i = 0; i < next.size(); ++i) {
        fill(next[i], i);
        place_card(body, next[i].panel, first + int(i));
    }
    rows = next;
}

} // namespace HallParts
