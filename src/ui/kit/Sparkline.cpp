/*
 * Turns a list of numbers into a small line chart. set_series keeps the points and picks the
 * colours, then asks for a repaint. paintEvent computes the geometry again from the stored points
 * at the widget's current size, so a resize needs no new series. sparkline_points holds no state
 * and does all the scaling, which lets it be used without a widget.
 */
#include "ui/kit/Sparkline.h"

#include "ui/kit/ColorMath.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

struct SparklineStyle {
    QSize min_size{96, 36};
    QColor rising{0x1E, 0x8E, 0x5A};
    QColor falling{0xD9, 0x4E, 0x34};
    // Built from `rising`, so it must stay declared below it: members are initialised in
    // declaration order.
    QColor fill = with_alpha(rising, 0.16);
    QColor grid = with_alpha(Qt::black, 0.08);
    double fill_alpha = 0.18; // of the line colour, once a series is set
    double grid_alpha = 0.45;
    double min_extent = 4.0;
    double min_span = 0.01;
    double margin_v = 5.0;
    double min_usable = 6.0;
    double left = 2.0;  // the line starts 2 px in from the left
    double inset = 6.0; // and ends 4 px before the right edge
    double fill_bottom = 1.0;
    double line_width = 2.2;
    double halo_radius = 4.2;
    double halo_alpha = 0.28;
    double dot_radius = 2.8;
};
const SparklineStyle STYLE;

} // namespace

QPolygonF sparkline_points(const QList<double>& values, QSizeF size)
{
    const qsizetype n = values.size();
    if (n < 2)
        return {};
    const double w = size.width();
    const double h = size.height();
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    for (double value : values) {
        if (std::isfinite(value)) {
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }
    // The bounds stay crossed only when no value was finite; every point then takes share 0, the
    // bottom.
    if (low > high)
        low = high = 0;
    // Halves: the distance between -1e308 and 1e308 is more than a double holds, half of it is not.
    const double low_half = low / 2;
    // The floor of 0.005 keeps a flat series from dividing by zero. For 10, 20, 15 the half span
    // is 5 and the shares are 0, 1 and 0.5; at 96 × 36 that gives y = 31, 5, 18 and x = 2, 47, 92.
    const double span_half = std::max(STYLE.min_span / 2, high / 2 - low_half);
    // Below a height of 16 the margins would leave less than 6 px, so the line may run into them;
    // the clamp on y keeps it inside.
    const double usable = std::max(STYLE.min_usable, h - 2 * STYLE.margin_v);
    QPolygonF line;
    line.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double share = std::isfinite(values[i]) ? std::clamp((values[i] / 2 - low_half) / span_half, 0.0, 1.0) : 0.0;
        line << QPointF(std::clamp(STYLE.left + double(i) / double(n - 1) * (w - STYLE.inset), 0.0, w),
                        std::clamp(h - STYLE.margin_v - share * usable, 0.0, h));
    }
    return line;
}

Sparkline::Sparkline(const UiServices& ui, QWidget* parent)
    : QWidget(parent)
    , line_color_(STYLE.rising)
    , fill_color_(STYLE.fill)
    , grid_color_(STYLE.grid)
    , ui_(ui)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumSize(STYLE.min_size);
}

void Sparkline::set_series(const QList<double>& values, bool positive)
{
    points_.clear();
    // The window is cut before the filter: of 300 values the loop starts at index 44, and a NaN
    // after that leaves 255 points instead of pulling in an older one.
    for (qsizetype i = std::max<qsizetype>(0, values.size() - MAX_POINTS); i < values.size(); ++i) {
        if (std::isfinite(values[i]))
            points_.append(values[i]);
    }
    if (points_.size() == 1)
        points_.append(points_.first());
    if (ui_.theme) {
        line_color_ = ui_.color(positive ? Palette::AccentGreen : Palette::AccentCoral);
        grid_color_ = ui_.color(Palette::Border);
    } else {
        line_color_ = positive ? STYLE.rising : STYLE.falling;
    }
    // Derived from the line colour, so it has to come after both branches above.
    fill_color_ = with_alpha(line_color_, STYLE.fill_alpha);
    update();
}

void Sparkline::paintEvent(QPaintEvent*)
{
    const double w = width();
    const double h = height();
    // With fewer than two points the polygon would be empty, and first() and last() below need a
    // point.
    if (w <= STYLE.min_extent || h <= STYLE.min_extent || points_.size() < 2)
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Mid grid line.
    painter.fillRect(QRectF(0, h / 2 - 0.5, w, 1), with_alpha(grid_color_, STYLE.grid_alpha));

    const QPolygonF line = sparkline_points(points_, QSizeF(w, h));

    // Area under the line.
    QPolygonF area;
    // Two extra corners close the shape along the bottom edge.
    area.reserve(line.size() + 2);
    area << QPointF(line.first().x(), h - STYLE.fill_bottom) << line
         << QPointF(line.last().x(), h - STYLE.fill_bottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_color_);
    painter.drawPolygon(area);

    // Line.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(line_color_, STYLE.line_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(line);

    // Latest value.
    painter.setPen(Qt::NoPen);
    // The halo goes first so that the solid dot lies on top of it.
    painter.setBrush(with_alpha(line_color_, STYLE.halo_alpha));
    painter.drawEllipse(line.last(), STYLE.halo_radius, STYLE.halo_radius);
    painter.setBrush(line_color_);
    painter.drawEllipse(line.last(), STYLE.dot_radius, STYLE.dot_radius);
}
