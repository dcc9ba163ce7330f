/*
 * Decides from the focus reason whether a ring appears, and strokes that ring around a control's
 * body.
 */
#include "ui/kit/FocusRing.h"

#include <QPainter>

#include <algorithm>

namespace {

struct FocusRingStyle {
    double width = 2;
    double gap = 1.5; // between the body and the ring's inner edge
};
const FocusRingStyle STYLE;

} // namespace

namespace FocusRing {

bool shows_for(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

void paint(QPainter& painter, const QRectF& body, double radius, const QColor& color, const QRectF& bounds)
{
    const double out = STYLE.gap + STYLE.width / 2;
    const double in = STYLE.width / 2;
    // The pen straddles its path: 2.5 out from the body leaves the gap of 1.5 inside the ring, and
    // 1 in from the bounds keeps the outer half of the stroke from being cut off.
    const QRectF ring = body.adjusted(-out, -out, out, out) & bounds.adjusted(in, in, -in, -in);
    const double r = std::min(radius + out, std::min(ring.width(), ring.height()) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, STYLE.width));
    painter.drawRoundedRect(ring, r, r);
    painter.restore();
}

} // namespace FocusRing
