#include "ui/kit/PanelPainter.h"

#include <QHash>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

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

// Signed distance from p to a rounded box centred on the origin (negative inside). Shadows take it
// for every pixel of their corners: a plain square root, as hypot's guards against overflow are of
// no use at these sizes.
inline double box_distance(double px, double py, double half_w, double half_h, const Radii& r)
{
    const double radius = px > 0 ? (py > 0 ? r.br : r.tr) : (py > 0 ? r.bl : r.tl);
    const double qx = std::abs(px) - half_w + radius;
    const double qy = std::abs(py) - half_h + radius;
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - radius;
}

// What of a look shows, with whatever cannot show left out, so that panels painted alike share a
// tile. Radii are per corner and as the look gives them: tiles only serve bodies that do not cut them.
struct TileKey {
    int tl = 0, tr = 0, br = 0, bl = 0;
    quint64 fill = 0; // 16-bit channels; 0 for no fill
    int border_w = 0;
    quint64 border_col = 0;
    quint64 shadow_col = 0; // 0 for no shadow
    int shadow_size = 0;
    int shadow_offset = 0;
    int dpr = 1;
    // Bodies exactly as wide (high) as their corners, pills and circles among them: the tile is
    // that wide (high) too, with nothing to stretch across.
    bool flat_w = false, flat_h = false;
    bool operator==(const TileKey&) const = default;
};

size_t qHash(const TileKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.tl, key.tr, key.br, key.bl, key.fill, key.border_w, key.border_col,
                      key.shadow_col, key.shadow_size, key.shadow_offset, key.dpr, key.flat_w, key.flat_h);
}

quint64 channels(const QColor& color) { return quint64(color.rgba64()); }

TileKey tile_key(const PanelLook& look, int radius, int dpr)
{
    const int r = std::max(0, radius);
    auto pick = [&](PanelLook::Corner corner) { return (look.corners & corner) ? r : 0; };
    TileKey key;
    key.tl = pick(PanelLook::TopLeft);
    key.tr = pick(PanelLook::TopRight);
    key.br = pick(PanelLook::BottomRight);
    key.bl = pick(PanelLook::BottomLeft);
    if (look.fill.alpha() > 0)
        key.fill = channels(look.fill);
    if (look.has_border()) {
        key.border_w = look.border_w;
        key.border_col = channels(look.border_col);
    }
    if (look.has_shadow()) {
        key.shadow_col = channels(look.shadow_col);
        key.shadow_size = look.shadow_size;
        key.shadow_offset = look.shadow_offset;
    }
    key.dpr = dpr;
    return key;
}

// How a look cuts into slices, in UI pixels from the body's edges. Within `left` of the left edge,
// `right` of the right one, `top` of the top and `bottom` of the bottom lie the corners' arcs, the
// border's inner edge and the shadow's corners (the shadow is `shadow_offset` lower than the
// body). Between them every column is like the next, and every row too: across a straight side
// only the distance to that side matters, and inside the body the shadow is at full strength.
struct Slices {
    QMargins margins; // the shadow's room around the body
    int left = 0, top = 0, right = 0, bottom = 0;
    QSize tile_body; // the smallest body with a straight stretch on every side not flat, radii uncut
};

Slices slices_of(const TileKey& key)
{
    Slices s;
    s.left = std::max({key.tl, key.bl, key.border_w});
    s.right = std::max({key.tr, key.br, key.border_w});
    s.top = std::max({key.tl, key.tr, key.border_w});
    s.bottom = std::max({key.bl, key.br, key.border_w});
    if (key.shadow_col) {
        const int size = key.shadow_size, offset = key.shadow_offset;
        s.margins = QMargins(size, std::max(0, size - offset), size, std::max(0, size + offset));
        s.top = std::max(s.top, offset + std::max(key.tl, key.tr));
        s.bottom = std::max(s.bottom, std::max(key.bl, key.br) - offset);
    }
    const int rounded = 2 * std::max({key.tl, key.tr, key.br, key.bl});
    s.tile_body = QSize(key.flat_w ? s.left + s.right : std::max(s.left + 1 + s.right, rounded),
                        key.flat_h ? s.top + s.bottom : std::max(s.top + 1 + s.bottom, rounded));
    return s;
}

// The colour that fillRect() turns back into this premultiplied pixel: through 16-bit channels,
// premultiplying again rounds to exactly the same 8 bits.
QColor painted_as(QRgb pixel) { return QColor::fromRgba64(QRgba64::fromArgb32(pixel).unpremultiplied()); }

// Like rows of the top or bottom side, in device pixels from the side's first row.
struct Run {
    int start = 0, length = 0;
    QColor color;
};

// A look composited around the smallest body of its slices, and what of it needs drawing. The
// stretched parts are plain fills where they can be: the top and bottom sides row by row, and the
// middle widened over the columns of the left and right sides that have its colour.
struct Tile {
    QImage image;
    QColor middle;
    std::vector<Run> top_rows, bottom_rows; // the transparent ones left out
    int left_cols = 0, right_cols = 0;      // outermost device columns of the sides unlike the middle
    bool corner_shows[2][2] = {};           // [bottom][right]: not wholly transparent
};

std::vector<Run> side_rows(const QImage& image, int column, int first, int last)
{
    std::vector<Run> rows;
    for (int y = first; y < last;) {
        const QRgb pixel = image.pixel(column, y);
        int end = y + 1;
        while (end < last && image.pixel(column, end) == pixel)
            ++end;
        if (qAlpha(pixel) > 0)
            rows.push_back({y - first, end - y, painted_as(pixel)});
        y = end;
    }
    return rows;
}

bool transparent(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(line + area.left(), line + area.right() + 1, [](QRgb pixel) { return qAlpha(pixel) > 0; }))
            return false;
    }
    return true;
}

// Where a tile's slices lie in its image along one direction, in device pixels: the head up to
// `strip`, the one-pixel strip that stretches, the tail from `tail` to `end`.
struct TileSpans {
    int strip, tail, end;
};

TileSpans tile_spans(int margin_before, int head, int tail, int margin_after, int body, int dpr)
{
    return {(margin_before + head) * dpr, (margin_before + body - tail) * dpr,
            (margin_before + body + margin_after) * dpr};
}

Tile render_tile(const TileKey& key, const Slices& s, const PanelLook& look)
{
    const int dpr = key.dpr;
    const QRect area = QRect(QPoint(), s.tile_body).marginsAdded(s.margins);
    Tile tile;
    tile.image = QImage(area.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    tile.image.fill(Qt::transparent);
    tile.image.setDevicePixelRatio(dpr);
    {
        QPainter painter(&tile.image);
        const QRectF body(QPointF(s.margins.left(), s.margins.top()), QSizeF(s.tile_body));
        PanelPainter().paint_unsliced(painter, body, look, dpr);
    }

    const QImage& image = tile.image;
    const TileSpans x = tile_spans(s.margins.left(), s.left, s.right, s.margins.right(), s.tile_body.width(), dpr);
    const TileSpans y = tile_spans(s.margins.top(), s.top, s.bottom, s.margins.bottom(), s.tile_body.height(), dpr);
    if (key.flat_w || key.flat_h) {
        // No middle: the top and bottom sides, or the left and right ones, are all there is.
        tile.middle = Qt::transparent;
        if (!key.flat_w) {
            tile.top_rows = side_rows(image, x.strip, 0, y.strip);
            tile.bottom_rows = side_rows(image, x.strip, y.tail, y.end);
        }
        if (!key.flat_h) {
            tile.left_cols = x.strip;
            tile.right_cols = x.end - x.tail;
        }
    } else {
        const QRgb middle = image.pixel(x.strip, y.strip);
        tile.middle = painted_as(middle);
        tile.top_rows = side_rows(image, x.strip, 0, y.strip);
        tile.bottom_rows = side_rows(image, x.strip, y.tail, y.end);
        tile.left_cols = x.strip;
        while (tile.left_cols > 0 && image.pixel(tile.left_cols - 1, y.strip) == middle)
            --tile.left_cols;
        tile.right_cols = x.end - x.tail;
        while (tile.right_cols > 0 && image.pixel(x.end - tile.right_cols, y.strip) == middle)
            --tile.right_cols;
    }
    for (int bottom = 0; bottom < 2; ++bottom) {
        for (int right = 0; right < 2; ++right) {
            const QRect corner(QPoint(right ? x.tail : 0, bottom ? y.tail : 0),
                               QPoint((right ? x.end : x.strip) - 1, (bottom ? y.end : y.strip) - 1));
            tile.corner_shows[bottom][right] = !corner.isEmpty() && !transparent(image, corner);
        }
    }
    return tile;
}

// Looks are few (a theme's handful of panels, buttons in their four states), but colours computed
// at run time could add tiles without end: past this many the cache starts over.
constexpr qsizetype MAX_TILES = 256;

const Tile& shared_tile(const TileKey& key, const Slices& s, const PanelLook& look)
{
    // Widgets paint on the GUI thread only.
    static QHash<TileKey, Tile> tiles;
    if (const auto found = tiles.constFind(key); found != tiles.cend())
        return *found;
    if (tiles.size() >= MAX_TILES)
        tiles.clear();
    return *tiles.insert(key, render_tile(key, s, look));
}

bool whole(qreal value) { return std::floor(value) == value; }

// The tile's key when slices reproduce this body exactly.
std::optional<TileKey> sliceable(const QPainter& painter, const QRectF& body, const PanelLook& look, qreal dpr)
{
    if (dpr < 1 || !whole(dpr))
        return std::nullopt;
    // Tile and painter round alike only on the raster engine; fading, other blending and (possibly
    // antialiased) clipping would apply to the composited tile once instead of to each part.
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.opacity() != 1
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.hasClipping())
        return std::nullopt;
    const QTransform& device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != dpr || device.m22() != dpr || !whole(device.dx())
        || !whole(device.dy()))
        return std::nullopt;
    if (!whole(body.x()) || !whole(body.y()) || !whole(body.width()) || !whole(body.height()))
        return std::nullopt;
    // The radius as the body cuts it; a cut to half a pixel has no tile.
    const double half_side = std::min(body.width(), body.height()) / 2;
    if (look.radius > half_side && !whole(half_side))
        return std::nullopt;
    TileKey key = tile_key(look, int(std::min(double(look.radius), half_side)), int(dpr));
    const Slices stretched = slices_of(key);
    key.flat_w = body.width() == stretched.left + stretched.right;
    key.flat_h = body.height() == stretched.top + stretched.bottom;
    const QSize minimum = slices_of(key).tile_body;
    const int rounded = 2 * std::max({key.tl, key.tr, key.br, key.bl});
    if (body.width() < minimum.width() || body.height() < minimum.height()
        || std::min(minimum.width(), minimum.height()) < rounded)
        return std::nullopt;
    return key;
}

void paint_slices(QPainter& painter, const QRect& body, const Slices& s, const Tile& tile, int dpr)
{
    // The body's slices in UI pixels: from x0 the left side, from xl the top and bottom sides, from
    // xr the right side up to x1; from y0 the top side, from yt the left and right sides, from yb
    // the bottom side.
    const qreal x0 = body.left() - s.margins.left(), xl = body.left() + s.left;
    const qreal xr = body.left() + body.width() - s.right, x1 = body.left() + body.width() + s.margins.right();
    const qreal y0 = body.top() - s.margins.top(), yt = body.top() + s.top;
    const qreal yb = body.top() + body.height() - s.bottom;
    const TileSpans tx = tile_spans(s.margins.left(), s.left, s.right, s.margins.right(), s.tile_body.width(), dpr);
    const TileSpans ty = tile_spans(s.margins.top(), s.top, s.bottom, s.margins.bottom(), s.tile_body.height(), dpr);

    painter.save();
    // Every edge is on the pixel grid and every stretch repeats one strip: nothing to smooth.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);

    for (int bottom = 0; bottom < 2; ++bottom) {
        for (int right = 0; right < 2; ++right) {
            if (!tile.corner_shows[bottom][right])
                continue;
            const QRectF source(QPointF(right ? tx.tail : 0, bottom ? ty.tail : 0),
                                QPointF(right ? tx.end : tx.strip, bottom ? ty.end : ty.strip));
            const QPointF at(right ? xr : x0, bottom ? yb : y0);
            painter.drawImage(QRectF(at, source.size() / dpr), tile.image, source);
        }
    }
    for (const Run& run : tile.top_rows)
        painter.fillRect(QRectF(xl, y0 + qreal(run.start) / dpr, xr - xl, qreal(run.length) / dpr), run.color);
    for (const Run& run : tile.bottom_rows)
        painter.fillRect(QRectF(xl, yb + qreal(run.start) / dpr, xr - xl, qreal(run.length) / dpr), run.color);

    const qreal left_w = qreal(tile.left_cols) / dpr, right_w = qreal(tile.right_cols) / dpr;
    if (tile.left_cols > 0)
        painter.drawImage(QRectF(x0, yt, left_w, yb - yt), tile.image, QRectF(0, ty.strip, tile.left_cols, 1));
    if (tile.right_cols > 0)
        painter.drawImage(QRectF(x1 - right_w, yt, right_w, yb - yt), tile.image,
                          QRectF(tx.end - tile.right_cols, ty.strip, tile.right_cols, 1));
    if (tile.middle.alpha() > 0)
        painter.fillRect(QRectF(x0 + left_w, yt, x1 - right_w - x0 - left_w, yb - yt), tile.middle);
    painter.restore();
}

} // namespace

bool PanelPainter::slices(const QPainter& painter, const QRectF& body, const PanelLook& look, qreal device_pixel_ratio)
{
    return sliceable(painter, body, look, device_pixel_ratio).has_value();
}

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
    // An idle navigation item has a patch of no colour: nothing to draw, and no tile to make.
    if (look.fill.alpha() == 0 && !look.has_border() && !look.has_shadow())
        return;
    const std::optional<TileKey> key = sliceable(painter, body, look, device_pixel_ratio);
    if (!key) {
        paint_unsliced(painter, body, look, device_pixel_ratio);
        return;
    }
    // A panel grown out of the whole-body path no longer needs its own shadow image.
    shadow_ = QImage();
    const Slices s = slices_of(*key);
    PanelLook cut = look;
    cut.radius = std::max({key->tl, key->tr, key->br, key->bl});
    paint_slices(painter, body.toRect(), s, shared_tile(*key, s, cut), key->dpr);
}

void PanelPainter::paint_unsliced(QPainter& painter, const QRectF& body, const PanelLook& look,
                                  qreal device_pixel_ratio)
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
        const QRectF inner = body.adjusted(bw, bw, -bw, -bw);
        if (inner.width() > 0 && inner.height() > 0)
            ring.addPath(rounded_path(inner, clamped_radius(body, look.radius) - bw, look.corners));
        ring.setFillRule(Qt::OddEvenFill);
        painter.fillPath(ring, look.border_col);
    }

    painter.restore();
}

void PanelPainter::paint_shadow(QPainter& painter, const QRectF& body, const PanelLook& look, qreal dpr)
{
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
    const QSize pixels(int(std::ceil((w + 2 * size) * key.dpr)), int(std::ceil((h + 2 * size) * key.dpr)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    const Radii radii = corner_radii(QRectF(QPointF(), key.body_size), key.radius, key.corners);
    const QRgb color = key.color.rgba();
    const double alpha = key.color.alphaF();

    // Full strength under the body, fading smoothly to nothing `size` pixels outside it: the look of
    // a blur, computed from the distance to the rounded outline. This runs for every pixel of a
    // shadow's corners on the first paint: the alpha, never negative, is rounded by adding a half.
    const double half_w = w / 2, half_h = h / 2;
    const uint rgb = qRgba(qRed(color), qGreen(color), qBlue(color), 0);
    auto shade = [&](double px, double py) {
        const double d = box_distance(px, py, half_w, half_h, radii);
        double strength;
        if (size > 0) {
            const double t = std::clamp(d / size, 0.0, 1.0);
            strength = 1.0 - t * t * (3.0 - 2.0 * t);
        } else {
            strength = std::clamp(0.5 - d * key.dpr, 0.0, 1.0); // a hard edge, antialiased
        }
        const int a = int(alpha * strength * 255.0 + 0.5);
        return qPremultiply(rgb | (uint(a) << 24));
    };
    auto to_px = [&](int x) { return (x + 0.5) / key.dpr - size - w / 2; };

    // With a soft edge, everything inside the body is at full strength, so only the corners vary
    // in both directions: rows between the corners are all alike, and within a row the stretch
    // between the corners is one value. A hard edge varies along every side and is computed whole.
    const bool soft = size > 0;
    const double band_top = -h / 2 + std::max(radii.tl, radii.tr);
    const double band_bottom = h / 2 - std::max(radii.bl, radii.br);
    // With like corners on the left and the right, and pixels centred on the body, the right end
    // of a row mirrors its left end; with like corners at the top and the bottom, the lower rows
    // mirror the upper ones.
    const bool mirrored = radii.tl == radii.tr && radii.bl == radii.br && pixels.width() == (w + 2 * size) * key.dpr;
    const bool flipped = radii.tl == radii.bl && radii.tr == radii.br && pixels.height() == (h + 2 * size) * key.dpr;
    const uchar* band_row = nullptr;
    for (int y = 0; y < pixels.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (flipped && 2 * y >= pixels.height()) {
            std::memcpy(line, image.constScanLine(pixels.height() - 1 - y), size_t(image.bytesPerLine()));
            continue;
        }
        const double py = (y + 0.5) / key.dpr - size - h / 2;
        const bool in_band = soft && py >= band_top && py <= band_bottom;
        if (in_band && band_row) {
            std::memcpy(line, band_row, size_t(image.bytesPerLine()));
            continue;
        }
        if (in_band)
            band_row = image.constScanLine(y);

        // Columns from `first` up to `last` lie between the corners, where the row is one value.
        const double straight = soft ? w / 2 - std::max(py > 0 ? radii.bl : radii.tl, py > 0 ? radii.br : radii.tr)
                                     : -1.0;
        int first = 0;
        while (first < pixels.width() && to_px(first) < -straight)
            ++first;
        int last = first;
        while (last < pixels.width() && to_px(last) <= straight)
            ++last;
        for (int x = 0; x < pixels.width();) {
            if (mirrored && x >= last && 2 * x >= pixels.width()) {
                line[x] = line[pixels.width() - 1 - x];
                ++x;
                continue;
            }
            const int end = x == first && last > first ? last : x + 1;
            std::fill(line + x, line + end, shade(to_px(x), py));
            x = end;
        }
    }
    image.setDevicePixelRatio(key.dpr);
    return image;
}
