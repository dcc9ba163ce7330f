#pragma once

#include "ui/kit/PanelLook.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// Paints a PanelLook (shadow, fill, border) around a body rectangle.
//
// Most bodies are drawn from a tile shared by every panel of the same look: shadow, fill and
// border composited once around the smallest body that still has straight sides, then laid out
// as nine slices (corners copied, sides stretched from a one-pixel strip, the middle one plain
// fill). A first paint then costs a few blits instead of a shadow image of the panel's whole size,
// and a repaint no antialiased fills.
//
// Where slices could not match pixel for pixel (see slices()), the body is painted whole: the
// shadow is computed once into this painter's own image and reused until the body's size or the
// shadow changes, so repaints cost a blit, unlike a blur effect filtering the widget every time.
class PanelPainter {
public:
    void paint(QPainter& painter, const QRectF& body, const PanelLook& look, qreal device_pixel_ratio);
    // Paints the whole body afresh, without the shared tiles: what paint() does where slices()
    // says no, and what the tiles must look like everywhere else.
    void paint_unsliced(QPainter& painter, const QRectF& body, const PanelLook& look, qreal device_pixel_ratio);

    // Whether paint() draws this body from a shared tile. It does for bodies with straight sides
    // and for those exactly as wide or high as their corners (pills and circles with a radius cut to
    // whole pixels); not for other bodies too small for straight sides, bodies off the whole pixel
    // grid, fractional pixel ratios, painters that scale, rotate, blend other than plainly over, fade
    // or clip, and paint engines other than the raster one.
    static bool slices(const QPainter& painter, const QRectF& body, const PanelLook& look, qreal device_pixel_ratio);

    // The body's outline: the look's corners rounded with the radius cut to half the shorter side.
    static QPainterPath body_path(const QRectF& body, const PanelLook& look);
    // Whether `rect` lies wholly inside that outline (by its corners: the outline is convex).
    static bool body_contains(const QRectF& body, const PanelLook& look, const QRectF& rect);

private:
    struct ShadowKey {
        QSizeF body_size;
        double radius = 0;
        unsigned corners = 0;
        QColor color;
        int size = 0;
        qreal dpr = 1;
        bool operator==(const ShadowKey&) const = default;
    };

    void paint_shadow(QPainter& painter, const QRectF& body, const PanelLook& look, qreal dpr);
    static QImage render_shadow(const ShadowKey& key);

    ShadowKey shadow_key_;
    QImage shadow_;
};
