/*
 * Paints a push button from the four looks in looks_ and leaves pressing, releasing and clicking
 * to QAbstractButton. The event handlers record hover and keyboard focus, ask for a repaint and
 * pass the event on; current_look() turns that state into a look when painting. set_looks() folds
 * shadow room and padding into the contents margins, which sizeHint(), the text area and a layout
 * on the button all rely on.
 */
#include "ui/kit/UiButton.h"

#include "ui/kit/FocusRing.h"
#include "ui/kit/Fonts.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Each side is taken on its own: left, top, right, bottom of 2, 0, 2, 6 and 4, 1, 0, 3 give 4, 1,
// 2, 6.
QMargins max_margins(const QMargins& a, const QMargins& b)
{
    return {std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
            std::max(a.bottom(), b.bottom())};
}

} // namespace

UiButton::UiButton(const QString& text, const Looks& looks, int font_size, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Like a push button: wider when the row has room, never taller than its text needs.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    QFont f = font();
    f.setPixelSize(Fonts::scaled_px(font_size));
    setFont(f);
    set_looks(looks);
}

void UiButton::set_looks(const Looks& looks)
{
    // Stored first, because shadow_room() reads looks_. The padding comes from the normal look
    // alone, so the text stays put when the state changes.
    looks_ = looks;
    const PanelLook& n = looks_.normal;
    setContentsMargins(shadow_room() + QMargins(n.pad_h, n.pad_v, n.pad_h, n.pad_v));
    updateGeometry();
    update();
}

const PanelLook& UiButton::current_look() const
{
    // The order is the priority: a disabled button ignores hover, and a held one shows pressed
    // although the pointer is also over it.
    if (!isEnabled())
        return looks_.disabled;
    if (isDown())
        return looks_.pressed;
    if (hovered_)
        return looks_.hover;
    return looks_.normal;
}

QMargins UiButton::shadow_room() const
{
    return max_margins(max_margins(looks_.normal.shadow_margins(), looks_.hover.shadow_margins()),
                       max_margins(looks_.pressed.shadow_margins(), looks_.disabled.shadow_margins()));
}

QRectF UiButton::body_rect() const { return QRectF(rect().marginsRemoved(shadow_room())); }

QSize UiButton::sizeHint() const
{
    // The size starts out invalid, which counts as empty and forces the first measurement. Margins
    // are left out of the cache, so new looks need no reset here.
    if (measured_size_.isEmpty() || measured_text_ != text() || measured_font_ != font()) {
        Fonts::cover(text());
        const QFontMetricsF metrics(font());
        measured_text_ = text();
        measured_font_ = font();
        measured_size_ = QSizeF(metrics.horizontalAdvance(text()), metrics.height());
    }
    const QMargins m = contentsMargins();
    // Rounded up so that the text is not elided at its own hint: 40.2 wide with margins of 12 each
    // side gives 41 + 24 = 65.
    QSize hint(int(std::ceil(measured_size_.width())) + m.left() + m.right(),
               int(std::ceil(measured_size_.height())) + m.top() + m.bottom());
    // totalSizeHint() already includes the button's contents margins, so they are not added a
    // second time.
    if (layout())
        hint = hint.expandedTo(layout()->totalSizeHint());
    return hint;
}

QSize UiButton::minimumSizeHint() const { return sizeHint(); }

void UiButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);

    // Held: everything a little smaller around the middle, as a key pressed into its frame.
    if (isDown()) {
        const QPointF centre = body_rect().center();
        // Moving the centre to the origin and back keeps it fixed while scaling. A body 100 wide
        // becomes 96, drawn in by 2 on each side; ring and text follow, since the transform stays
        // on.
        painter.translate(centre);
        painter.scale(PRESSED_SCALE, PRESSED_SCALE);
        painter.translate(-centre);
    }

    // Body of the current state.
    painter_.paint(painter, body_rect(), current_look(), devicePixelRatioF());

    // Where the keyboard is.
    if (shows_focus_ring()) {
        QColor ring = looks_.focus.isValid() ? looks_.focus : looks_.pressed.fill;
        ring.setAlpha(255);
        FocusRing::paint(painter, body_rect(), current_look().radius, ring, QRectF(rect()));
    }

    // Text, centred in the padding; cut with an ellipsis rather than spilling over the body.
    if (text().isEmpty())
        return;
    const QRect area = contentsRect();
    painter.setFont(font());
    painter.setPen(isEnabled() ? looks_.fg : looks_.disabled_fg);
    const QString shown = QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

void UiButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void UiButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void UiButton::focusInEvent(QFocusEvent* event)
{
    // The reason is known only during this event, so the answer is kept for shows_focus_ring().
    keyboard_focus_ = FocusRing::shows_for(event->reason());
    update();
    QAbstractButton::focusInEvent(event);
}

void UiButton::focusOutEvent(QFocusEvent* event)
{
    keyboard_focus_ = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

void UiButton::keyPressEvent(QKeyEvent* event)
{
    // Return presses as Space does, at once rather than on the key's release.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void UiButton::hideEvent(QHideEvent* event)
{
    // A button taken away while held is let go without a click.
    setDown(false);
    QAbstractButton::hideEvent(event);
}
