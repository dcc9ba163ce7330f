#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The ring around the control that the keyboard has put the focus on. A click gives no ring: on
// a touch screen a ring after every tap would only be noise.
namespace FocusRing {

// Whether focus that came for `reason` shows the ring.
bool shows_for(Qt::FocusReason reason);

// A ring just outside `body`, following its corners (`radius` is cut to pill ends as bodies are),
// kept inside `bounds` (the widget's rectangle): where the widget has no room around its body, the
// ring lies over the body's edge.
void paint(QPainter& painter, const QRectF& body, double radius, const QColor& color, const QRectF& bounds);

} // namespace FocusRing
