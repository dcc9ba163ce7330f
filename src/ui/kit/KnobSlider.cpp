/*
 * Draws a horizontal slider as a knob picture alone and handles the mouse itself, while QSlider
 * keeps the value and range and acts on the keys. knob_centre maps a value to a pixel and value_at
 * maps a pixel back; both let the centre travel between half a knob from the left edge and half a
 * knob from the right, so they must change together. A press marks the slider as down, and moves
 * count only until the release lifts it.
 */
#include "ui/kit/KnobSlider.h"

#include "ui/kit/DesignColors.h"
#include "ui/kit/FocusRing.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

struct KnobSliderStyle {
    QSize size_hint{200, 30};
    QColor focus_ring = DesignColors::GREEN;
};
const KnobSliderStyle STYLE;

} // namespace

KnobSlider::KnobSlider(const QImage& knob, QWidget* parent) : QSlider(Qt::Horizontal, parent), knob_(knob)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize KnobSlider::sizeHint() const { return STYLE.size_hint.expandedTo(knob_.deviceIndependentSize().toSize()); }

QSize KnobSlider::minimumSizeHint() const { return knob_.deviceIndependentSize().toSize(); }

double KnobSlider::knob_width() const { return knob_.deviceIndependentSize().width(); }

QPoint KnobSlider::knob_centre(int value) const
{
    // In doubles: the distance between the ends of a wide range is more than an int holds.
    const double span = std::max(1.0, double(maximum()) - double(minimum()));
    const double travel = std::max(0.0, width() - knob_width());
    // With a width of 200, a knob of 20 and a range of 0 to 100, travel is 180 and value 25 lands
    // at 10 + 45 = 55.
    const double x = knob_width() / 2 + travel * std::clamp((double(value) - double(minimum())) / span, 0.0, 1.0);
    return QPoint(int(std::lround(x)), height() / 2);
}

int KnobSlider::value_at(double x) const
{
    const double travel = width() - knob_width();
    // Without room to travel no position tells values apart, so the current one stays and the
    // division below never meets zero.
    if (travel <= 0)
        return value();
    const double fraction = std::clamp((x - knob_width() / 2) / travel, 0.0, 1.0);
    return int(double(minimum()) + std::round(fraction * (double(maximum()) - double(minimum()))));
}

// ---- Painting -------------------------------------------------------------------------------------

void KnobSlider::paintEvent(QPaintEvent*)
{
    if (knob_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = knob_.deviceIndependentSize();
    const QPoint centre = knob_centre(value());
    const QRectF knob_rect(QPointF(centre.x() - size.width() / 2, (height() - size.height()) / 2), size);
    painter.drawImage(knob_rect.topLeft(), knob_);

    // Where the keyboard is: around the knob, which the arrow keys move.
    if (shows_focus_ring())
        FocusRing::paint(painter, knob_rect, size.height() / 2, STYLE.focus_ring, QRectF(rect()));
}

// ---- Input ----------------------------------------------------------------------------------------

void KnobSlider::mousePressEvent(QMouseEvent* event)
{
    // With a single possible value there is nothing to drag; the ignored press goes on to the
    // parent widget.
    if (event->button() != Qt::LeftButton || maximum() == minimum()) {
        event->ignore();
        return;
    }
    event->accept();
    const double x = event->position().x();
    const double centre = knob_centre(value()).x();
    // Grabbing the knob off its centre must not make it jump.
    grab_offset_ = std::abs(x - centre) <= knob_width() / 2 ? x - centre : 0.0;
    setSliderDown(true);
    // Gripped at 60 with its centre at 55, the knob has an offset of 5, so the press still reads
    // position 55; a press beside the knob has offset 0 and brings the centre under the pointer.
    setValue(value_at(x - grab_offset_));
}

void KnobSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    setValue(value_at(event->position().x() - grab_offset_));
}

void KnobSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    // Set while the slider is still down, so whoever hears sliderReleased finds the final value.
    setValue(value_at(event->position().x() - grab_offset_));
    grab_offset_ = 0;
    setSliderDown(false);
}

// An ignored wheel event passes to the parent, so scrolling a page over the slider leaves its
// value alone.
void KnobSlider::wheelEvent(QWheelEvent* event) { event->ignore(); }

void KnobSlider::keyPressEvent(QKeyEvent* event)
{
    // A step from the keyboard ends as a drag does, so what waits for the end of a drag (a save)
    // follows it too.
    static constexpr int STEP_KEYS[] = {Qt::Key_Left,   Qt::Key_Right,    Qt::Key_Up,   Qt::Key_Down,
                                        Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
    const bool step_key = std::find(std::begin(STEP_KEYS), std::end(STEP_KEYS), event->key()) != std::end(STEP_KEYS);
    // During a mouse drag the slider is already down, and a key must not end that drag.
    const bool drag = step_key && !isSliderDown();
    if (drag)
        setSliderDown(true);
    QSlider::keyPressEvent(event);
    if (drag)
        setSliderDown(false);
}

void KnobSlider::focusInEvent(QFocusEvent* event)
{
    keyboard_focus_ = FocusRing::shows_for(event->reason());
    update();
    QSlider::focusInEvent(event);
}

void KnobSlider::focusOutEvent(QFocusEvent* event)
{
    keyboard_focus_ = false;
    update();
    QSlider::focusOutEvent(event);
}
