#include "visuals/ScenePainter.h"

#include "ui/ColorMath.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double PI = std::numbers::pi;
constexpr int ELLIPSE_SIDES = 18;

// The soft shadow is four translucent copies of the shape, each grown a little more, whose
// opacities add up to the requested one inside: a 4 px ramp without a blur pass.
constexpr std::array<double, 4> SHADOW_GROWTH = {2.5, 1.0, -0.5, -2.0};
constexpr double SHADOW_DROP = 2.0;

int to_qt_angle(double radians) { return int(std::lround(-radians * 180.0 / PI * 16.0)); }

} // namespace

ScenePainter::ScenePainter()
    : has_font_(!QFontDatabase::families().isEmpty())
{
    polygon_.reserve(ELLIPSE_SIDES);
    scratch_.reserve(64);
}

ScenePainter::~ScenePainter() = default;

void ScenePainter::begin(QPainter& painter)
{
    painter_ = &painter;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
}

QPolygonF& ScenePainter::scratch_polygon()
{
    scratch_.clear();
    return scratch_;
}

QPainterPath& ScenePainter::scratch_path()
{
    path_.clear();
    return path_;
}

// ---- Shapes -------------------------------------------------------------------------------------

void ScenePainter::shadow(const QRectF& rect, double radius, double opacity)
{
    const double layer = 1.0 - std::pow(1.0 - std::clamp(opacity, 0.0, 1.0), 1.0 / double(SHADOW_GROWTH.size()));
    painter_->setPen(Qt::NoPen);
    painter_->setBrush(QColor::fromRgbF(0, 0, 0, float(layer)));
    const QRectF dropped = rect.translated(0, SHADOW_DROP);
    for (double grow : SHADOW_GROWTH) {
        const QRectF r = dropped.adjusted(-grow, -grow, grow, grow);
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        const double rr = std::clamp(radius + grow, 0.0, std::min(r.width(), r.height()) / 2);
        painter_->drawRoundedRect(r, rr, rr);
    }
}

void ScenePainter::rounded_rect(const QRectF& rect, double radius, const QColor& fill, const QColor& border,
                                double border_width, double shadow_opacity)
{
    if (rect.width() <= 0.5 || rect.height() <= 0.5)
        return;
    const double r = std::round(std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2));
    if (shadow_opacity > 0)
        shadow(rect, r, shadow_opacity);
    if (fill.alpha() > 0) {
        painter_->setPen(Qt::NoPen);
        painter_->setBrush(fill);
        if (r > 0)
            painter_->drawRoundedRect(rect, r, r);
        else
            painter_->drawRect(rect);
    }
    if (border_width > 0 && border.alpha() > 0) {
        const double bw = std::max(1.0, std::round(border_width));
        const QRectF inner = rect.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
        const double ir = std::max(0.0, r - bw / 2);
        painter_->setPen(QPen(border, bw, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter_->setBrush(Qt::NoBrush);
        painter_->drawRoundedRect(inner, ir, ir);
        painter_->setPen(Qt::NoPen);
    }
}

void ScenePainter::rect(const QRectF& rect, const QColor& fill)
{
    // Edges on whole pixels: neighbouring bands meet without a blended seam, and Qt fills such
    // rectangles directly instead of rasterising them.
    const QPoint top_left(int(std::lround(rect.left())), int(std::lround(rect.top())));
    const QPoint bottom_right(int(std::lround(rect.right())), int(std::lround(rect.bottom())));
    if (bottom_right.x() <= top_left.x() || bottom_right.y() <= top_left.y())
        return;
    painter_->fillRect(QRect(top_left, bottom_right - QPoint(1, 1)), fill);
}

void ScenePainter::ellipse(QPointF centre, double rx, double ry, const QColor& color)
{
    if (rx <= 0.2 || ry <= 0.2)
        return;
    polygon_.resize(ELLIPSE_SIDES);
    for (int k = 0; k < ELLIPSE_SIDES; ++k) {
        const double a = k * 2 * PI / ELLIPSE_SIDES;
        polygon_[k] = QPointF(centre.x() + rx * std::cos(a), centre.y() + ry * std::sin(a));
    }
    painter_->setPen(Qt::NoPen);
    painter_->setBrush(color);
    painter_->drawPolygon(polygon_.constData(), ELLIPSE_SIDES);
}

void ScenePainter::disc(QPointF centre, double radius, const QColor& color)
{
    if (radius <= 0)
        return;
    painter_->setPen(Qt::NoPen);
    painter_->setBrush(color);
    painter_->drawEllipse(centre, radius, radius);
}

void ScenePainter::ring(QPointF centre, double radius, double width, const QColor& color)
{
    painter_->setPen(QPen(color, width));
    painter_->setBrush(Qt::NoBrush);
    painter_->drawEllipse(centre, radius, radius);
    painter_->setPen(Qt::NoPen);
}

void ScenePainter::arc(QPointF centre, double radius, double from, double to, double width, const QColor& color)
{
    painter_->setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    painter_->setBrush(Qt::NoBrush);
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    painter_->drawArc(box, to_qt_angle(from), to_qt_angle(to) - to_qt_angle(from));
    painter_->setPen(Qt::NoPen);
}

void ScenePainter::line(QPointF a, QPointF b, double width, const QColor& color, Qt::PenCapStyle cap)
{
    painter_->setPen(QPen(color, width, Qt::SolidLine, cap));
    painter_->drawLine(a, b);
    painter_->setPen(Qt::NoPen);
}

void ScenePainter::polyline(const QPointF* points, int count, double width, const QColor& color)
{
    painter_->setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter_->setBrush(Qt::NoBrush);
    painter_->drawPolyline(points, count);
    painter_->setPen(Qt::NoPen);
}

void ScenePainter::lines(const QLineF* lines, int count, double width, const QColor& color)
{
    painter_->setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    painter_->drawLines(lines, count);
    painter_->setPen(Qt::NoPen);
}

void ScenePainter::polygon(const QPointF* points, int count, const QColor& color)
{
    painter_->setPen(Qt::NoPen);
    painter_->setBrush(color);
    painter_->drawPolygon(points, count);
}

void ScenePainter::stroke_path(const QPainterPath& path, double width, const QColor& color)
{
    painter_->strokePath(path, QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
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

double ScenePainter::text_width(const QString& text, int size)
{
    return has_font_ ? metrics(size).horizontalAdvance(text) : 0.0;
}

void ScenePainter::text_centred_on(double cx, double baseline, const QString& text, int size, const QColor& color)
{
    if (!has_font_ || text.isEmpty())
        return;
    painter_->setFont(font(size));
    painter_->setPen(color);
    painter_->drawText(QPointF(cx - text_width(text, size) / 2, baseline), text);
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
        painter_->setPen(Qt::NoPen);
        painter_->setBrush(c);
        painter_->drawChord(QRectF(scallop.x() - s / 2, scallop.y() - s / 2, s, s), 0, -180 * 16);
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
