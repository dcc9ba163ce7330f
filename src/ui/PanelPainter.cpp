/*
 * Paints a panel as a shadow, a fill and a border ring stacked in that order, and tests whether a
 * rectangle lies wholly within the rounded body. The outlines, the test and the shadow take their
 * corner radii from one shared calculation, so they agree on the shape. The shadow is worked out
 * pixel by pixel from the distance to the rounded box, so its last image is kept with the values
 * it was made from and rendered again when one of them differs.
 */
#include "ui/PanelPainter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A negative radius becomes 0 and a large one stops at half the shorter side: 30 on a 100 by 40
// body gives 20. The sides must not be negative, since std::clamp needs its lower bound no higher
// than its upper one.
double clamped_radius(const QRectF& rect, double radius)
{
    return std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2.0);
}

// Radii per corner, in the order top-left, top-right, bottom-right, bottom-left.
struct Radii {
    double tl, tr, br, bl;
};

Radii corner_radii(const QRectF& rect, double radius, unsigned corners)
{
    const double r = clamped_radius(rect, radius);
    auto pick = [&](PanelLook::Corner corner) { return (corners & corner) ? r : 0.0; };
    return {pick(PanelLook::TopLeft), pick(PanelLook::TopRight), pick(PanelLook::BottomRight),
            pick(PanelLook::BottomLeft)};
}

// Runs clockwise from the top edge; Qt counts angles counter-clockwise, hence the sweeps of -90. A
// square corner skips its arc, as the lines already meet there.
QPainterPath rounded_path(const QRectF& rect, double radius, unsigned corners)
{
    const Radii r = corner_radii(rect, radius, corners);
    const double x = rect.left(), y = rect.top(), w = rect.width(), h = rect.height();
    QPainterPath path;
    path.moveTo(x + r.tl, y);
    path.lineTo(x + w - r.tr, y);
    if (r.tr > 0)
        path.arcTo(QRectF(x + w - 2 * r.tr, y, 2 * r.tr, 2 * r.tr), 90, -90);
    path.lineTo(x + w, y + h - r.br);
    if (r.br > 0)
        path.arcTo(QRectF(x + w - 2 * r.br, y + h - 2 * r.br, 2 * r.br, 2 * r.br), 0, -90);
    path.lineTo(x + r.bl, y + h);
    if (r.bl > 0)
        path.arcTo(QRectF(x, y + h - 2 * r.bl, 2 * r.bl, 2 * r.bl), 270, -90);
    path.lineTo(x, y + r.tl);
    if (r.tl > 0)
        path.arcTo(QRectF(x, y, 2 * r.tl, 2 * r.tl), 180, -90);
    path.closeSubpath();
    return path;
}

// Signed distance from p to a rounded box centred on the origin (negative inside).
double box_distance(double px, double py, double half_w, double half_h, const Radii& r)
{
    const double radius = px > 0 ? (py > 0 ? r.br : r.tr) : (py > 0 ? r.bl : r.tl);
    // Measured from the centre of the corner's arc. In a 100 by 40 box with radius 10, the point
    // (55, 0) gives qx 15 and qy -10, so the distance is 15 - 10 = 5.
    const double qx = std::abs(px) - half_w + radius;
    const double qy = std::abs(py) - half_h + radius;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

} // namespace

QPainterPath PanelPainter::body_path(const QRectF& body, const PanelLook& look)
{
    return rounded_path(body, look.radius, look.corners);
}

bool PanelPainter::body_contains(const QRectF& body, const PanelLook& look, const QRectF& rect)
{
    if (!body.contains(rect))
        return false;
    const Radii r = corner_radii(body, look.radius, look.corners);
    const QPointF c = body.center();
    const double half_w = body.width() / 2;
    const double half_h = body.height() / 2;
    // A rounded box is convex, so four corners inside it mean the whole rectangle is. The small
    // tolerance lets a corner lying on the outline pass despite rounding.
    for (const QPointF& p : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
        if (box_distance(p.x() - c.x(), p.y() - c.y(), half_w, half_h, r) > 1e-9)
            return false;
    }
    return true;
}

void PanelPainter::paint(QPainter& painter, const QRectF& body, const PanelLook& look, qreal device_pixel_ratio)
{
    if (body.width() <= 0 || body.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Shadow, under everything.
    if (look.has_shadow())
        paint_shadow(painter, body, look, device_pixel_ratio);

    // Fill.
    const QPainterPath outline = body_path(body, look);
    if (look.fill.alpha() > 0)
        painter.fillPath(outline, look.fill);

    // Border: a ring inside the body, its inner corners following the outer ones.
    if (look.has_border()) {
        const double bw = look.border_w;
        QPainterPath ring = outline;
        // Taking the border width off the clamped radius keeps both arcs on one centre: radius 20
        // and width 4 give 16 inside. A border wider than the radius gets square inner corners,
        // and one that leaves no inner area covers the whole body.
        const QRectF inner = body.adjusted(bw, bw, -bw, -bw);
        if (inner.width() > 0 && inner.height() > 0)
            ring.addPath(rounded_path(inner, clamped_radius(body, look.radius) - bw, look.corners));
        // The middle lies within both outlines and so stays empty; a winding fill would cover it,
        // as both run clockwise.
        ring.setFillRule(Qt::OddEvenFill);
        painter.fillPath(ring, look.border_col);
    }

    painter.restore();
}

void PanelPainter::paint_shadow(QPainter& painter, const QRectF& body, const PanelLook& look, qreal dpr)
{
    // Position and shadow_offset stay out of the key because they affect just where the image is
    // drawn, so a moved panel reuses it.
    const ShadowKey key{body.size(), double(look.radius), look.corners, look.shadow_col, look.shadow_size, dpr};
    if (shadow_.isNull() || !(key == shadow_key_)) {
        shadow_key_ = key;
        shadow_ = render_shadow(key);
    }
    painter.drawImage(QPointF(body.left() - look.shadow_size, body.top() + look.shadow_offset - look.shadow_size),
                      shadow_);
}

QImage PanelPainter::render_shadow(const ShadowKey& key)
{
    const double size = key.size;
    const double w = key.body_size.width(), h = key.body_size.height();
    // Rounded up so that a fractional size loses no edge: width 100, size 8 and ratio 2 make 232
    // pixels.
    const QSize pixels(int(std::ceil((w + 2 * size) * key.dpr)), int(std::ceil((h + 2 * size) * key.dpr)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    const Radii radii = corner_radii(QRectF(QPointF(), key.body_size), key.radius, key.corners);
    const QRgb color = key.color.rgba();
    const double alpha = key.color.alphaF();

    // Full strength under the body, fading smoothly to nothing `size` pixels outside it: the look of
    // a blur, computed from the distance to the rounded outline.
    auto shade = [&](double px, double py) {
        const double d = box_distance(px, py, w / 2, h / 2, radii);
        double strength;
        if (size > 0) {
            // Inside the body t is 0 and the strength 1; halfway out, t = 0.5 gives 1 - 0.25 * 2 =
            // 0.5.
            const double t = std::clamp(d / size, 0.0, 1.0);
            strength = 1.0 - t * t * (3.0 - 2.0 * t);
        } else {
            strength = std::clamp(0.5 - d * key.dpr, 0.0, 1.0); // a hard edge, antialiased
        }
        const int a = int(std::lround(alpha * strength * 255.0));
        return qPremultiply(qRgba(qRed(color), qGreen(color), qBlue(color), a));
    };
    // Maps a pixel's centre to its offset from the body's centre, the origin box_distance expects.
    auto to_px = [&](int x) { return (x + 0.5) / key.dpr - size - w / 2; };

    // With a soft edge, everything inside the body is at full strength, so only the corners vary
    // in both directions: rows between the corners are all alike, and within a row the stretch
    // between the corners is one value. A hard edge varies along every side and is computed whole.
    const bool soft = size > 0;
    // The larger radius of each pair bounds the band, so no row in it touches a curve on either
    // side.
    const double band_top = -h / 2 + std::max(radii.tl, radii.tr);
    const double band_bottom = h / 2 - std::max(radii.bl, radii.br);
    const uchar* band_row = nullptr;
    for (int y = 0; y < pixels.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double py = (y + 0.5) / key.dpr - size - h / 2;
        const bool in_band = soft && py >= band_top && py <= band_bottom;
        if (in_band && band_row) {
            std::memcpy(line, band_row, size_t(image.bytesPerLine()));
            continue;
        }
        // Noted before the row is filled, but first read on a later row, when it is complete. It
        // stays valid because the image is not shared, so scanLine does not detach it.
        if (in_band)
            band_row = image.constScanLine(y);

        // Half the width of the single-value stretch: width 100 with radii 10 and 4 gives 40. The
        // -1 for a hard edge leaves that stretch empty, so the outer loops shade every pixel.
        const double straight = soft ? w / 2 - std::max(py > 0 ? radii.bl : radii.tl, py > 0 ? radii.br : radii.tr)
                                     : -1.0;
        int x = 0;
        for (; x < pixels.width() && to_px(x) < -straight; ++x)
            line[x] = shade(to_px(x), py);
        if (x < pixels.width() && to_px(x) <= straight) {
            const QRgb middle = shade(to_px(x), py);
            for (; x < pixels.width() && to_px(x) <= straight; ++x)
                line[x] = middle;
        }
        for (; x < pixels.width(); ++x)
            line[x] = shade(to_px(x), py);
    }
    // With the ratio set, drawImage measures the image in the body's units rather than in device
    // pixels.
    image.setDevicePixelRatio(key.dpr);
    return image;
}
