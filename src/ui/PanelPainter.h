#pragma once

#include "ui/PanelLook.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// Paints a PanelLook (shadow, fill, border) around a body rectangle. The soft shadow is computed
// once into an image and reused until the body's size or the shadow changes, so repaints (hover,
// value updates) cost a blit, unlike a blur effect that filters the whole widget on every repaint.
class PanelPainter {
public:
    void paint(QPainter& painter, const QRectF& body, const PanelLook& look, qreal device_pixel_ratio);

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
