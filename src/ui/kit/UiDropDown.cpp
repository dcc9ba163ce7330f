/*
 * Draws the closed box of a combo box by hand, while QComboBox keeps the items, the selection and
 * the opening of the list. The constructor reads four palette colours once and uses them for the
 * list's style sheet; paintEvent() takes the same fields, so both parts match. The size hints and
 * the painting share the lengths in STYLE, so the room reserved around the text is the room
 * painted.
 */
#include "ui/kit/UiDropDown.h"

#include "ui/kit/FocusRing.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/UiServices.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

struct DropDownStyle {
    int height = 38;
    double radius = 12;
    double border_w = 1;
    int pad_h = 12;
    int chevron_room = 28; // right of the text
    // Half extents around the chevron's centre: 5 and 2.8 make it 10 wide and 5.6 high.
    double chevron_half_w = 5;
    double chevron_half_h = 2.8;
    double chevron_width = 1.8;
    int min_text_width = 60;
    int item_pad_v = 6;
};
const DropDownStyle STYLE;

} // namespace

UiDropDown::UiDropDown(const UiServices& ui, int font_size, QWidget* parent)
    : QComboBox(parent)
    , fill_(ui.color(Palette::SurfaceAlt, QColor(0xF4, 0xF7, 0xF0)))
    , border_(ui.color(Palette::Border, QColor(0xD4, 0xDF, 0xCC)))
    , text_(ui.color(Palette::Text, QColor(0x1A, 0x2B, 0x22)))
    , accent_(ui.color(Palette::AccentGreen, QColor(0x1E, 0x8E, 0x5A)))
{
    QFont f = font();
    f.setPixelSize(Fonts::scaled_px(font_size));
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);

    // The open list: the body's colours, the accent on the highlighted item.
    view()->setStyleSheet(QStringLiteral("QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
                                         " selection-background-color: %4; selection-color: white; outline: 0; }"
                                         "QAbstractItemView::item { padding: %5px %6px; }")
                              .arg(fill_.name(), text_.name(), border_.name(), accent_.name())
                              .arg(STYLE.item_pad_v)
                              .arg(STYLE.pad_h));
}

QSize UiDropDown::sizeHint() const
{
    // Measures every item, not just the current one, so picking another does not change the width.
    // A widest text of 100 gives 100 + 12 + 28 = 140; an empty list falls back to 60 and gives
    // 100.
    int widest = STYLE.min_text_width;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    return {widest + STYLE.pad_h + STYLE.chevron_room, STYLE.height};
}

// Independent of the items, so a layout may squeeze the box below its hint; the text is then
// elided.
QSize UiDropDown::minimumSizeHint() const { return {STYLE.min_text_width + STYLE.pad_h + STYLE.chevron_room, STYLE.height}; }

void UiDropDown::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Body.
    const double inset = STYLE.border_w / 2;
    // A pen is centred on its path, so half its width would fall outside the widget. Moving the
    // path in by 0.5 keeps the whole 1-pixel border visible.
    const QRectF body = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const double radius = std::min(STYLE.radius, body.height() / 2);
    painter.setPen(QPen(border_, STYLE.border_w));
    painter.setBrush(fill_);
    painter.drawRoundedRect(body, radius, radius);

    // Current item, cut with an ellipsis before the chevron.
    const QRect text_area = rect().adjusted(STYLE.pad_h, 0, -STYLE.chevron_room, 0);
    painter.setPen(text_);
    painter.setFont(font());
    painter.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(currentText(), Qt::ElideRight, text_area.width()));

    // Chevron pointing down, centred in its room.
    const QPointF c(width() - STYLE.chevron_room / 2.0, height() / 2.0);
    // In a box of 140 by 38 the centre is (126, 19), and the stroke runs from (121, 16.2) down to
    // (126, 21.8) and up to (131, 16.2).
    QPainterPath chevron;
    chevron.moveTo(c.x() - STYLE.chevron_half_w, c.y() - STYLE.chevron_half_h);
    chevron.lineTo(c.x(), c.y() + STYLE.chevron_half_h);
    chevron.lineTo(c.x() + STYLE.chevron_half_w, c.y() - STYLE.chevron_half_h);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(text_, STYLE.chevron_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);

    // Where the keyboard is, over the border: the body fills the widget.
    if (shows_focus_ring())
        FocusRing::paint(painter, QRectF(rect()), STYLE.radius, accent_, QRectF(rect()));
}

void UiDropDown::focusInEvent(QFocusEvent* event)
{
    // Kept because later paints no longer know why the focus came; focusOutEvent() clears it.
    keyboard_focus_ = FocusRing::shows_for(event->reason());
    update();
    QComboBox::focusInEvent(event);
}

void UiDropDown::focusOutEvent(QFocusEvent* event)
{
    keyboard_focus_ = false;
    update();
    QComboBox::focusOutEvent(event);
}
