#include "visuals/ScenePainter.h"

#include "ui/kit/Fonts.h"

#include "ui/kit/ColorMath.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double PI = std::numbers::pi;
constexpr int ELLIPSE_SIDES = 18;
// Curves become polygons whose edges stray at most this far from the true curve.
constexpr double CURVE_TOLERANCE = 0.1;
constexpr int MAX_CIRCLE_SIDES = 96;
// Translucent shapes within this box are few enough spans to blend directly.
constexpr double DIRECT_BLEND_WIDTH = 20;
constexpr double DIRECT_BLEND_HEIGHT = 8;
// Above this area a box's border is cheaper in pieces than as a second fill of the whole box.
constexpr double LARGE_BOX_AREA = 4000;
// Tall shapes are filled in bands of this many device rows.
constexpr int BAND_ROWS = 24;
// Translucent copies are made in bands of this many device rows (see finish_layer).
constexpr int COPY_BAND_ROWS = 64;
// The scratch layer grows in steps of this many device pixels.
constexpr int LAYER_STEP = 128;

// The soft shadow is four translucent copies of the shape, each grown a little more, whose
// opacities add up to the requested one inside: a 4 px ramp without a blur pass.
constexpr std::array<double, 4> SHADOW_GROWTH = {2.5, 1.0, -0.5, -2.0};
constexpr double SHADOW_MARGIN = 4.0;
constexpr double SHADOW_DROP = 2.0;

// Sides of a full circle of this radius, a multiple of 4 so that quarter circles share them.
int circle_sides(double radius)
{
    if (radius <= CURVE_TOLERANCE)
        return 4;
    const double step = std::acos(std::max(-1.0, 1.0 - CURVE_TOLERANCE / radius));
    const int n = int(std::ceil(PI / step));
    return std::clamp((n + 3) / 4 * 4, 8, MAX_CIRCLE_SIDES);
}

struct UnitPolygon {
    std::array<QPointF, ELLIPSE_SIDES> points;
    UnitPolygon()
    {
        for (int k = 0; k < ELLIPSE_SIDES; ++k)
            points[size_t(k)] = QPointF(std::cos(k * 2 * PI / ELLIPSE_SIDES), std::sin(k * 2 * PI / ELLIPSE_SIDES));
    }
};
const UnitPolygon ELLIPSE_UNIT;

QRectF bounds_of(const std::vector<QPointF>& points)
{
    double l = points.front().x();
    double r = l;
    double t = points.front().y();
    double b = t;
    for (const QPointF& p : points) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    return QRectF(QPointF(l, t), QPointF(r, b));
}

QColor opaque(const QColor& c)
{
    QColor o = c;
    o.setAlpha(255);
    return o;
}

} // namespace

ScenePainter::ScenePainter()
    : has_font_(!QFontDatabase::families().isEmpty())
{
    points_.reserve(1024);
    clipped_.reserve(1024);
    band_.reserve(1024);
}

ScenePainter::~ScenePainter() = default;

void ScenePainter::begin(QPainter& painter, QSize size)
{
    painter_ = &painter;
    size_ = size;
    dpr_ = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    ++clock_;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
}

// ---- Translucent pieces -------------------------------------------------------------------------

QRect ScenePainter::device_box(const QRectF& logical) const
{
    // Whole device pixels with a pixel to spare for anti-aliasing, within the widget.
    const QRect box(QPoint(int(std::floor(logical.left() * dpr_)) - 1, int(std::floor(logical.top() * dpr_)) - 1),
                    QPoint(int(std::ceil(logical.right() * dpr_)) + 1, int(std::ceil(logical.bottom() * dpr_)) + 1));
    return box & QRect(0, 0, int(std::ceil(size_.width() * dpr_)), int(std::ceil(size_.height() * dpr_)));
}

QPainter& ScenePainter::begin_layer(const QRect& box)
{
    // Each piece is drawn at the layer's top left corner, so the layer need only be as large as
    // the largest piece so far: one the size of the scene would cost the first paint a page fault
    // for every 4 KiB of it. It grows in steps, so that a piece that swells a little every frame,
    // like a pulsing glow, does not bring a new layer each time.
    if (!layer_painter_ || layer_.width() < box.width() || layer_.height() < box.height()
        || layer_.devicePixelRatioF() != dpr_) {
        const auto step_up = [](int n) { return (n + LAYER_STEP - 1) / LAYER_STEP * LAYER_STEP; };
        const QSize need(step_up(box.width()), step_up(box.height()));
        const QSize pixels = layer_painter_ ? layer_.size().expandedTo(need) : need;
        layer_painter_.reset();
        layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer_.setDevicePixelRatio(dpr_);
        layer_painter_ = std::make_unique<QPainter>(&layer_);
        layer_painter_->setRenderHint(QPainter::Antialiasing);
        layer_painter_->setPen(Qt::NoPen);
    }
    // Only the piece's own pixels are ever copied, so only they are cleared.
    uchar* row = layer_.bits();
    for (int y = 0; y < box.height(); ++y, row += layer_.bytesPerLine())
        std::memset(row, 0, size_t(box.width()) * sizeof(QRgb));
    // A shift by whole device pixels: the piece rasterises exactly as it would in place.
    layer_painter_->setTransform(QTransform::fromTranslate(-box.x() / dpr_, -box.y() / dpr_));
    return *layer_painter_;
}

void ScenePainter::copy(QPointF at, const QImage& image)
{
    // In bands, for the same reason as finish_layer below.
    if (image.height() <= COPY_BAND_ROWS) {
        painter_->drawImage(at, image);
        return;
    }
    for (int top = 0; top < image.height(); top += COPY_BAND_ROWS) {
        const int rows = std::min(COPY_BAND_ROWS, image.height() - top);
        painter_->drawImage(QPointF(at.x(), at.y() + top / dpr_), image, QRectF(0, top, image.width(), rows));
    }
}

void ScenePainter::finish_layer(const QRect& box, double opacity)
{
    // A copy at an opacity blends row by row, and Qt hands a blend of more than about 96 rows to
    // its worker threads, whose hand-over costs more than the blend. Bands of whole device rows
    // keep it on this thread and give the same pixels.
    painter_->setOpacity(opacity);
    for (int top = 0; top < box.height(); top += COPY_BAND_ROWS) {
        const int rows = std::min(COPY_BAND_ROWS, box.height() - top);
        painter_->drawImage(QPointF(box.x() / dpr_, (box.y() + top) / dpr_), layer_,
                            QRectF(0, top, box.width(), rows));
    }
    painter_->setOpacity(1.0);
}

// ---- Outlines -----------------------------------------------------------------------------------
// Every filled shape is built as a polygon in one reused buffer: Qt fills polygons faster than it
// flattens curves or strokes outlines.

void ScenePainter::add_arc(QPointF centre, double radius, double from, double to, int segments)
{
    // Successive points by rotating the previous one, which needs two trigonometric calls per arc.
    const double step = (to - from) / segments;
    const double cs = std::cos(step);
    const double sn = std::sin(step);
    double x = std::cos(from);
    double y = std::sin(from);
    for (int k = 0; k <= segments; ++k) {
        points_.emplace_back(centre.x() + radius * x, centre.y() + radius * y);
        const double nx = x * cs - y * sn;
        y = x * sn + y * cs;
        x = nx;
    }
}

void ScenePainter::add_rounded_rect(const QRectF& rect, double radius, bool reversed)
{
    const size_t start = points_.size();
    if (radius <= 0) {
        points_.push_back(rect.topLeft());
        points_.push_back(rect.topRight());
        points_.push_back(rect.bottomRight());
        points_.push_back(rect.bottomLeft());
    } else {
        const int quarter = std::max(2, circle_sides(radius) / 4);
        const double l = rect.left() + radius;
        const double r = rect.right() - radius;
        const double t = rect.top() + radius;
        const double b = rect.bottom() - radius;
        add_arc(QPointF(r, t), radius, -PI / 2, 0, quarter);
        add_arc(QPointF(r, b), radius, 0, PI / 2, quarter);
        add_arc(QPointF(l, b), radius, PI / 2, PI, quarter);
        add_arc(QPointF(l, t), radius, PI, 1.5 * PI, quarter);
    }
    if (reversed)
        std::reverse(points_.begin() + std::ptrdiff_t(start), points_.end());
    points_.push_back(points_[start]);
}

void ScenePainter::add_circle(QPointF centre, double radius, bool reversed)
{
    const size_t start = points_.size();
    add_arc(centre, radius, 0, reversed ? -2 * PI : 2 * PI, circle_sides(radius));
    points_.back() = points_[start];
}

void ScenePainter::close_contour(size_t start)
{
    if (points_.size() > start)
        points_.push_back(points_[start]);
}

void ScenePainter::draw_polygon(const std::vector<QPointF>& points, const QColor& color)
{
    const QRectF bounds = bounds_of(points);
    if (color.alpha() == 255 || (bounds.width() <= DIRECT_BLEND_WIDTH && bounds.height() <= DIRECT_BLEND_HEIGHT)) {
        painter_->setPen(Qt::NoPen);
        painter_->setBrush(color);
        fill_in_bands(*painter_, points, bounds);
    } else if (color.alpha() > 0) {
        const QRect box = device_box(bounds);
        if (box.isEmpty()) // wholly off the canvas
            return;
        QPainter& lp = begin_layer(box);
        lp.setBrush(opaque(color));
        fill_in_bands(lp, points, bounds);
        finish_layer(box, color.alphaF());
    }
}

void ScenePainter::fill_in_bands(QPainter& target, const std::vector<QPointF>& points, const QRectF& bounds)
{
    // Qt's anti-aliasing rasteriser slows down sharply with a shape's height, so a tall shape is cut
    // into bands of whole device rows: every pixel row lies in one band, so the pixels are the same.
    // Non-zero winding: a reversed inner outline cuts a hole, overlapping outlines unite.
    const double band = BAND_ROWS / dpr_;
    if (bounds.height() <= 1.5 * band) {
        target.drawPolygon(points.data(), int(points.size()), Qt::WindingFill);
        return;
    }
    for (double y0 = std::floor(bounds.top() * dpr_) / dpr_; y0 < bounds.bottom(); y0 += band) {
        clip_to_rows(points, y0, y0 + band);
        if (band_.size() >= 3)
            target.drawPolygon(band_.data(), int(band_.size()), Qt::WindingFill);
    }
}

void ScenePainter::clip_to_rows(const std::vector<QPointF>& points, double top, double bottom)
{
    // Sutherland-Hodgman against y >= top, then against y <= bottom.
    const auto clip = [](const std::vector<QPointF>& in, std::vector<QPointF>& out, double edge, bool keep_below) {
        out.clear();
        const auto inside = [&](const QPointF& p) { return keep_below ? p.y() >= edge : p.y() <= edge; };
        for (size_t i = 0; i < in.size(); ++i) {
            const QPointF& a = in[i];
            const QPointF& b = in[(i + 1) % in.size()];
            const bool a_in = inside(a);
            const bool b_in = inside(b);
            if (a_in)
                out.push_back(a);
            if (a_in != b_in) {
                const double t = (edge - a.y()) / (b.y() - a.y());
                out.emplace_back(a.x() + (b.x() - a.x()) * t, edge);
            }
        }
    };
    clip(points, clipped_, top, true);
    clip(clipped_, band_, bottom, false);
}

void ScenePainter::fill_points(const QColor& color)
{
    if (!points_.empty())
        draw_polygon(points_, color);
    points_.clear();
}

// ---- Shapes -------------------------------------------------------------------------------------

void ScenePainter::shadow(const QRectF& rect, double radius, double opacity)
{
    // Rendered once per size, then copied: the layered copies are slow to blend every frame.
    const auto same = [&](const ShadowEntry& e) {
        return std::fabs(e.size.width() - rect.width()) < 0.01 && std::fabs(e.size.height() - rect.height()) < 0.01
            && e.radius == radius && e.opacity == opacity && e.image.devicePixelRatioF() == dpr_;
    };
    auto it = std::find_if(shadows_.begin(), shadows_.end(), same);
    if (it == shadows_.end()) {
        it = std::min_element(shadows_.begin(), shadows_.end(),
                              [](const ShadowEntry& a, const ShadowEntry& b) { return a.used < b.used; });
        it->size = rect.size();
        it->radius = radius;
        it->opacity = opacity;
        const QSizeF logical = rect.size() + QSizeF(2 * SHADOW_MARGIN, 2 * SHADOW_MARGIN);
        it->image = QImage((logical * dpr_).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        it->image.setDevicePixelRatio(dpr_);
        it->image.fill(Qt::transparent);
        QPainter ip(&it->image);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.setPen(Qt::NoPen);
        const double layer = 1.0 - std::pow(1.0 - std::clamp(opacity, 0.0, 1.0), 1.0 / double(SHADOW_GROWTH.size()));
        ip.setBrush(QColor::fromRgbF(0, 0, 0, float(layer)));
        const QRectF local(QPointF(SHADOW_MARGIN, SHADOW_MARGIN), rect.size());
        for (double grow : SHADOW_GROWTH) {
            const QRectF r = local.adjusted(-grow, -grow, grow, grow);
            if (r.width() <= 0 || r.height() <= 0)
                continue;
            const double rr = std::clamp(radius + grow, 0.0, std::min(r.width(), r.height()) / 2);
            ip.drawRoundedRect(r, rr, rr);
        }
    }
    it->used = clock_;
    // On whole device pixels, so the copy is a plain blend.
    const QPointF at(std::round((rect.left() - SHADOW_MARGIN) * dpr_) / dpr_,
                     std::round((rect.top() - SHADOW_MARGIN + SHADOW_DROP) * dpr_) / dpr_);
    copy(at, it->image);
}

// ---- Static groups ------------------------------------------------------------------------------

bool ScenePainter::use_sprite(const SpriteKey& key, QPointF reference)
{
    for (SpriteEntry& e : sprites_) {
        if (e.used > 0 && e.key == key && e.dpr == dpr_) {
            e.used = clock_;
            const QPointF at(std::round((reference.x() + e.offset.x()) * dpr_) / dpr_,
                             std::round((reference.y() + e.offset.y()) * dpr_) / dpr_);
            copy(at, e.image);
            return true;
        }
    }
    return false;
}

void ScenePainter::begin_sprite(const SpriteKey& key, QPointF reference, const QRectF& bounds)
{
    SpriteEntry& e = *std::min_element(sprites_.begin(), sprites_.end(),
                                       [](const SpriteEntry& a, const SpriteEntry& b) { return a.used < b.used; });
    // Whole device pixels round the group, with one to spare for anti-aliasing.
    const QPoint top_left(int(std::floor(bounds.left() * dpr_)) - 1, int(std::floor(bounds.top() * dpr_)) - 1);
    const QPoint bottom_right(int(std::ceil(bounds.right() * dpr_)) + 1, int(std::ceil(bounds.bottom() * dpr_)) + 1);
    const QSize pixels(bottom_right.x() - top_left.x(), bottom_right.y() - top_left.y());
    if (e.image.size() != pixels || e.image.devicePixelRatioF() != dpr_) {
        e.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        e.image.setDevicePixelRatio(dpr_);
    }
    e.image.fill(Qt::transparent);
    e.key = key;
    e.dpr = dpr_;
    e.offset = QPointF(top_left) / dpr_ - reference;
    e.used = clock_;
    drawing_sprite_ = &e;

    // The group's own shapes go into the image, in scene coordinates.
    sprite_painter_ = std::make_unique<QPainter>(&e.image);
    sprite_painter_->translate(-QPointF(top_left) / dpr_);
    sprite_painter_->setRenderHint(QPainter::Antialiasing);
    sprite_painter_->setRenderHint(QPainter::TextAntialiasing);
    sprite_painter_->setPen(Qt::NoPen);
    scene_painter_ = painter_;
    painter_ = sprite_painter_.get();
}

void ScenePainter::end_sprite(QPointF reference)
{
    sprite_painter_.reset();
    painter_ = scene_painter_;
    SpriteEntry& e = *drawing_sprite_;
    drawing_sprite_ = nullptr;
    const QPointF at(std::round((reference.x() + e.offset.x()) * dpr_) / dpr_,
                     std::round((reference.y() + e.offset.y()) * dpr_) / dpr_);
    copy(at, e.image);
}

void ScenePainter::rounded_rect(const QRectF& rect, double radius, const QColor& fill, const QColor& border,
                                double border_width, double shadow_opacity)
{
    if (rect.width() <= 0.5 || rect.height() <= 0.5)
        return;
    const double r = std::round(std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2));
    if (shadow_opacity > 0)
        shadow(rect, r, shadow_opacity);
    const bool bordered = border_width > 0 && border.alpha() > 0;
    if (!bordered) {
        if (fill.alpha() > 0) {
            add_rounded_rect(rect, r, false);
            fill_points(fill);
        }
        return;
    }
    const double bw = std::max(1.0, std::round(border_width));
    const QRectF inner = rect.adjusted(bw, bw, -bw, -bw);
    const double inner_r = std::max(0.0, r - bw);
    if (fill.alpha() == 255 && border.alpha() == 255 && rect.width() * rect.height() < LARGE_BOX_AREA) {
        // A small opaque box: the border colour over the whole shape, the fill inside it.
        add_rounded_rect(rect, r, false);
        fill_points(border);
        if (inner.width() > 0 && inner.height() > 0) {
            add_rounded_rect(inner, inner_r, false);
            fill_points(fill);
        }
        return;
    }
    if (fill.alpha() > 0 && inner.width() > 0 && inner.height() > 0) {
        add_rounded_rect(inner, inner_r, false);
        fill_points(fill);
    }
    border_ring(rect, r, bw, border);
}

void ScenePainter::border_ring(const QRectF& rect, double radius, double width, const QColor& color)
{
    // Qt fills a long thin ring slowly; four straight edges and four small corners are quick. The
    // pieces overlap by half a pixel so that no seam shows between them.
    constexpr double overlap = 0.5;
    const double l = rect.left();
    const double t = rect.top();
    const double rr = rect.right();
    const double b = rect.bottom();
    const double run_w = rect.width() - 2 * radius + 2 * overlap;
    const double run_h = rect.height() - 2 * radius + 2 * overlap;
    if (run_w > 0) {
        painter_->fillRect(QRectF(l + radius - overlap, t, run_w, width), color);
        painter_->fillRect(QRectF(l + radius - overlap, b - width, run_w, width), color);
    }
    if (run_h > 0) {
        painter_->fillRect(QRectF(l, t + radius - overlap, width, run_h), color);
        painter_->fillRect(QRectF(rr - width, t + radius - overlap, width, run_h), color);
    }
    if (radius <= 0)
        return;
    const QPointF centres[4] = {{rr - radius, t + radius}, {rr - radius, b - radius}, {l + radius, b - radius},
                                {l + radius, t + radius}};
    const int segments = std::max(2, circle_sides(radius) / 4);
    for (int k = 0; k < 4; ++k) {
        const double from = -PI / 2 + k * PI / 2;
        const size_t start = points_.size();
        add_arc(centres[k], radius, from, from + PI / 2, segments);
        if (radius > width)
            add_arc(centres[k], radius - width, from + PI / 2, from, segments);
        else
            points_.push_back(centres[k]);
        close_contour(start);
        fill_points(color);
    }
}

void ScenePainter::rect(const QRectF& rect, const QColor& fill)
{
    // Edges on whole pixels: neighbouring bands meet without a blended seam, and Qt fills such
    // rectangles directly instead of rasterising them. Translucent bands are filled a few rows at
    // a time, which Qt blends on this thread.
    const int left = int(std::lround(rect.left()));
    const int top = int(std::lround(rect.top()));
    const int right = int(std::lround(rect.right()));
    const int bottom = int(std::lround(rect.bottom()));
    if (right <= left || bottom <= top)
        return;
    if (fill.alpha() == 255) {
        painter_->fillRect(QRect(left, top, right - left, bottom - top), fill);
        return;
    }
    constexpr int BAND = 64;
    for (int y = top; y < bottom; y += BAND)
        painter_->fillRect(QRect(left, y, right - left, std::min(BAND, bottom - y)), fill);
}

void ScenePainter::ellipse(QPointF centre, double rx, double ry, const QColor& color)
{
    if (rx <= 0.2 || ry <= 0.2)
        return;
    const size_t start = points_.size();
    for (const QPointF& unit : ELLIPSE_UNIT.points)
        points_.emplace_back(centre.x() + rx * unit.x(), centre.y() + ry * unit.y());
    close_contour(start);
    fill_points(color);
}

void ScenePainter::disc(QPointF centre, double radius, const QColor& color)
{
    if (radius <= 0)
        return;
    add_circle(centre, radius, false);
    fill_points(color);
}

void ScenePainter::ring(QPointF centre, double radius, double width, const QColor& color)
{
    // Two half rings: Qt fills a shape with a hole in it slowly.
    arc(centre, radius, 0, PI, width, color);
    arc(centre, radius, PI, 2 * PI, width, color);
}

void ScenePainter::arc(QPointF centre, double radius, double from, double to, double width, const QColor& color)
{
    const double outer = radius + width / 2;
    const double inner = std::max(0.0, radius - width / 2);
    const int segments = std::max(2, int(std::ceil(circle_sides(outer) * std::fabs(to - from) / (2 * PI))));
    const size_t start = points_.size();
    add_arc(centre, outer, from, to, segments);
    add_arc(centre, inner, to, from, segments);
    close_contour(start);
    fill_points(color);
}

void ScenePainter::line(QPointF a, QPointF b, double width, const QColor& color, Qt::PenCapStyle cap)
{
    // Straight strokes with flat or square ends have a fast path in Qt's raster engine.
    painter_->setPen(QPen(color, width, Qt::SolidLine, cap));
    painter_->drawLine(a, b);
    painter_->setPen(Qt::NoPen);
}

void ScenePainter::lines(const QLineF* lines, int count, double width, const QColor& color)
{
    painter_->setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    painter_->drawLines(lines, count);
    painter_->setPen(Qt::NoPen);
}

void ScenePainter::polyline(const QPointF* points, int count, double width, const QColor& color)
{
    if (count < 2)
        return;
    // Straight pieces with flat ends take Qt's fast path; a thicker line gets round joins and ends
    // from small discs. A translucent line is drawn opaque into the layer first, so the pieces
    // overlap without darkening.
    const bool translucent = color.alpha() < 255;
    QRect box;
    if (translucent) {
        double l = points[0].x(), r = l, t = points[0].y(), b = t;
        for (int i = 1; i < count; ++i) {
            l = std::min(l, points[i].x());
            r = std::max(r, points[i].x());
            t = std::min(t, points[i].y());
            b = std::max(b, points[i].y());
        }
        const double half = width / 2;
        box = device_box(QRectF(QPointF(l - half, t - half), QPointF(r + half, b + half)));
        if (box.isEmpty()) // wholly off the canvas
            return;
    }
    QPainter& target = translucent ? begin_layer(box) : *painter_;
    const QColor solid = opaque(color);
    target.setPen(QPen(solid, width, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i + 1 < count; ++i)
        target.drawLine(points[i], points[i + 1]);
    target.setPen(Qt::NoPen);
    if (width > 2) {
        target.setBrush(solid);
        for (int i = 0; i < count; ++i)
            target.drawEllipse(points[i], width / 2, width / 2);
    }
    if (translucent)
        finish_layer(box, color.alphaF());
}

void ScenePainter::polygon(const QPointF* points, int count, const QColor& color)
{
    if (count < 3)
        return;
    points_.insert(points_.end(), points, points + count);
    points_.push_back(points[0]);
    fill_points(color);
}


// ---- Text ---------------------------------------------------------------------------------------

const QFont& ScenePainter::font(int size)
{
    const int s = std::clamp(size, 1, MAX_FONT_SIZE);
    if (!fonts_[s]) {
        fonts_[s] = std::make_unique<QFont>(QGuiApplication::font());
        fonts_[s]->setPixelSize(s);
    }
    return *fonts_[s];
}

const QFontMetricsF& ScenePainter::metrics(int size)
{
    const int s = std::clamp(size, 1, MAX_FONT_SIZE);
    if (!metrics_[s])
        metrics_[s] = std::make_unique<QFontMetricsF>(font(s));
    return *metrics_[s];
}

const ScenePainter::TextEntry& ScenePainter::laid_out(const QString& text, int size)
{
    // The scenes show a few dozen texts, most of them every frame: each is laid out once.
    for (TextEntry& e : texts_) {
        if (e.size == size && e.text == text) {
            e.used = clock_;
            return e;
        }
    }
    // A character the game's face lacks brings in another face, listed in the application font;
    // what was laid out with the old list is laid out again.
    Fonts::cover(text);
    if (QGuiApplication::font().families() != families_) {
        families_ = QGuiApplication::font().families();
        fonts_ = {};
        metrics_ = {};
        texts_ = {};
    }
    TextEntry& e = *std::min_element(texts_.begin(), texts_.end(),
                                     [](const TextEntry& a, const TextEntry& b) { return a.used < b.used; });
    e.text = text;
    e.size = size;
    e.width = metrics(size).horizontalAdvance(text);
    e.layout = QStaticText(text);
    e.layout.setTextFormat(Qt::PlainText);
    e.layout.setPerformanceHint(QStaticText::AggressiveCaching);
    // For the painter's scale, without its offset, which is what drawStaticText compares against:
    // a layout for any other scale, such as none on a high-density screen, is thrown away and
    // done again on the first draw.
    const QTransform& m = painter_->deviceTransform();
    e.layout.prepare(QTransform(m.m11(), m.m12(), m.m13(), m.m21(), m.m22(), m.m23(), 0, 0, m.m33()), font(size));
    e.used = clock_;
    return e;
}

double ScenePainter::text_width(const QString& text, int size)
{
    return has_font_ ? laid_out(text, size).width : 0.0;
}

void ScenePainter::text_centred_on(double cx, double baseline, const QString& text, int size, const QColor& color)
{
    if (!has_font_ || text.isEmpty())
        return;
    const TextEntry& e = laid_out(text, size);
    painter_->setFont(font(size));
    painter_->setPen(color);
    // A laid-out text is placed by its top left corner, one ascent above the baseline.
    painter_->drawStaticText(QPointF(cx - e.width / 2, baseline - metrics(size).ascent()), e.layout);
    painter_->setPen(Qt::NoPen);
}

void ScenePainter::centred_text(QPointF position, double width, const QString& text, int size, const QColor& color)
{
    text_centred_on(position.x() + width / 2, position.y(), text, size, color);
}

// ---- Composite pieces ---------------------------------------------------------------------------

void ScenePainter::speech_bubble(QPointF anchor, const QString& text, const QColor& fill, const QColor& text_color,
                                 const QColor& border)
{
    if (!has_font_)
        return;
    // Box: the text plus 14 px, 19 px high, its bottom 6 px above the anchor.
    const double box_w = text_width(text, 10) + 14;
    const double box_h = 19;
    const double bottom = anchor.y() - 6;
    const QRectF box(anchor.x() - box_w / 2, bottom - box_h, box_w, box_h);
    rounded_rect(box, 8, fill, border, 1.3, 0.14);

    // Tail: from 4 px either side of the anchor, 1 px above the box bottom, down to 5 px below it.
    const QPointF left(anchor.x() - 4, bottom - 1);
    const QPointF right(anchor.x() + 4, bottom - 1);
    const QPointF tip(anchor.x(), bottom + 5);
    const QPointF tail[] = {left, right, tip};
    polygon(tail, 3, fill);
    line(left, tip, 1.2, border, Qt::RoundCap);
    line(right, tip, 1.2, border, Qt::RoundCap);

    text_centred_on(anchor.x(), box.top() + 13, text, 10, text_color);
}

void ScenePainter::scalloped_awning(const QRectF& rect, const QColor& a, const QColor& b, int stripes, bool frost)
{
    if (stripes <= 0 || rect.width() <= 0 || rect.height() <= 0)
        return;
    // Some sixty shapes that never move: drawn once, then copied.
    const SpriteKey key{1, rect.width(), rect.height(), double(a.rgba()), double(b.rgba()), double(stripes),
                        frost ? 1.0 : 0.0, 0};
    cached(key, rect.topLeft(), rect.adjusted(0, -2, 0, 8), [&] { draw_awning(rect, a, b, stripes, frost); });
}

void ScenePainter::draw_awning(const QRectF& rect, const QColor& a, const QColor& b, int stripes, bool frost)
{
    // Shadow band under the cloth.
    this->rect(QRectF(rect.left(), rect.bottom(), rect.width(), 7), QColor::fromRgbF(0, 0, 0, 0.18f));

    const double s = rect.width() / stripes;
    const double body_end = rect.bottom() - s / 2;
    const double body_h = body_end - rect.top();
    const QColor edge = QColor::fromRgbF(0, 0, 0, 0.16f);
    for (int i = 0; i < stripes; ++i) {
        const QColor& c = i % 2 == 0 ? a : b;
        const double x = rect.left() + s * i;
        this->rect(QRectF(x, rect.top(), s, body_h), c);
        this->rect(QRectF(x, rect.top(), s, std::min(4.0, body_h)), darkened(c, 0.16));
        this->rect(QRectF(x, body_end - 5, s, 5), darkened(c, 0.08));
        // Only the scallop's lower half is filled: on a shallow awning the body is shorter than the
        // scallop's radius, and a whole circle would bulge above the cloth.
        const QPointF scallop(x + s / 2, body_end);
        const size_t start = points_.size();
        add_arc(scallop, s / 2, 0, PI, std::max(4, circle_sides(s / 2) / 2));
        close_contour(start);
        fill_points(c);
        arc(scallop, s / 2, 0, PI, 1.1, edge);
    }
    if (frost)
        this->rect(QRectF(rect.left(), rect.top(), rect.width(), 5), rgbf(0.95, 0.98, 1.0, 0.88));
    // The rail it hangs from.
    line(rect.topLeft(), rect.topRight(), 2.5, hex(0x2A2A2A));
}

void ScenePainter::wooden_sign(double centre_x, double top, double width, double height, const QString& title,
                               const QColor& fill, const QColor& border, const QColor& text_color, int font_size)
{
    const QRectF board(centre_x - width / 2, top, width, height);
    rounded_rect(board, 6, fill, border, 2.2, 0.22);

    // Cords, 14 px in from each side, from 7 px above the top to 2 px below it.
    const QColor cord = hex(0x3A2A1D);
    line(QPointF(board.left() + 14, top - 7), QPointF(board.left() + 14, top + 2), 2.5, cord);
    line(QPointF(board.right() - 14, top - 7), QPointF(board.right() - 14, top + 2), 2.5, cord);

    rounded_rect(board.adjusted(3, 3, -3, -3), 4, Qt::transparent, lightened(border, 0.25), 1);

    // Nail heads 7 px in from each corner.
    const QColor nail = lightened(border, 0.35);
    disc(QPointF(board.left() + 7, board.top() + 7), 2, nail);
    disc(QPointF(board.right() - 7, board.top() + 7), 2, nail);
    disc(QPointF(board.left() + 7, board.bottom() - 7), 2, nail);
    disc(QPointF(board.right() - 7, board.bottom() - 7), 2, nail);

    text_centred_on(centre_x, top + 0.68 * height, title, font_size, text_color);
}

void ScenePainter::flag(QPointF origin, double time)
{
    constexpr double fw = 32;
    constexpr double fh = 20;
    const double wave = 2 * std::sin(2.6 * time);

    // Pole from 14 px below the flag to 6 px above it, with a gold knob.
    line(QPointF(origin.x(), origin.y() + fh + 14), QPointF(origin.x(), origin.y() - 6), 2.6, hex(0x4A3B30));
    disc(QPointF(origin.x(), origin.y() - 6), 3, hex(0xE8B93D));

    // The red field; its free edge rides the wave.
    const QColor red = hex(0xE30A17);
    const QPointF field[] = {origin, QPointF(origin.x() + fw, origin.y() + wave),
                             QPointF(origin.x() + fw, origin.y() + fh + wave), QPointF(origin.x(), origin.y() + fh)};
    polygon(field, 4, red);

    // Crescent: a white disc overlaid by a smaller red one shifted right; the star is a white dot.
    const QPointF crescent(origin.x() + 0.38 * fw, origin.y() + 0.5 * fh + 0.35 * wave);
    disc(crescent, 0.25 * fh, Qt::white);
    disc(crescent + QPointF(0.075 * fh, 0), 0.2 * fh, red);
    disc(crescent + QPointF(0.33 * fh, 0), 0.075 * fh, Qt::white);
}
