/*
 * Paints a horizontal colour scale as a row of flat cells, with an ellipse at either end and
 * translucent ticks on top. STYLE holds the colours and measures, and scale_color() turns a cell's
 * position into its colour through mix(). paintEvent() works from these and the widget's size
 * alone; the stored ratio does not enter the drawing.
 */
#include "ui/kit/PriceGradientBar.h"

#include "ui/kit/ColorMath.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

struct GradientStyle {
    // Just holds the bar and its ticks: 9 + 2 * 1.5 = 12.
    int min_height = 12;
    double ratio = 0.333;
    double min_width = 8.0;
    double min_height_drawn = 2.0;
    double bar_height = 9.0;
    int cells = 28;
    double cell_overlap = 0.8; // hides seams between neighbouring cells
    QColor green{0x1E, 0x8E, 0x5A};
    QColor yellow{0xF2, 0xC9, 0x4C};
    QColor red{0xD9, 0x4E, 0x34};
    double end_radius = 4.5;
    double ticks[3] = {0.0, 0.333, 1.0}; // cheap end, normal policy, luxury end
    double tick_width = 2.0;
    double tick_margin = 2.0;
    double tick_overhang = 1.5;
    QColor tick = with_alpha(Qt::white, 0.65);
};
const GradientStyle STYLE;

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Green to yellow over the first half of the scale, yellow to red over the second.
QColor scale_color(double t)
{
    // Each half is stretched to 0..1 for mix(): 0.25 gives an even green-yellow blend, and 0.5
    // gives pure yellow.
    return t < 0.5 ? mix(STYLE.green, STYLE.yellow, 2 * t) : mix(STYLE.yellow, STYLE.red, 2 * (t - 0.5));
}

} // namespace

PriceGradientBar::PriceGradientBar(QWidget* parent) : QWidget(parent), ratio_(STYLE.ratio)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumSize(0, STYLE.min_height);
}

void PriceGradientBar::set_ratio(double ratio)
{
    // NaN is caught first because std::clamp would let it through: its comparisons are all false.
    ratio_ = std::isnan(ratio) ? 0.0 : std::clamp(ratio, 0.0, 1.0);
    update();
}

void PriceGradientBar::paintEvent(QPaintEvent*)
{
    const double w = width();
    const double h = height();
    if (w <= STYLE.min_width || h <= STYLE.min_height_drawn)
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // Colour cells.
    const double top = (h - STYLE.bar_height) / 2;
    const double mid = h / 2;
    for (int i = 0; i < STYLE.cells; ++i) {
        // Dividing by cells - 1 lets the last cell reach pure red: 27 / 27 = 1.
        const double t = double(i) / (STYLE.cells - 1);
        painter.fillRect(QRectF(w * i / STYLE.cells, top, w / STYLE.cells + STYLE.cell_overlap, STYLE.bar_height),
                         scale_color(t));
    }

    // Ends.
    painter.setBrush(STYLE.green);
    painter.drawEllipse(QPointF(STYLE.end_radius, mid), STYLE.end_radius, STYLE.end_radius);
    painter.setBrush(STYLE.red);
    painter.drawEllipse(QPointF(w - STYLE.end_radius, mid), STYLE.end_radius, STYLE.end_radius);

    // Ticks.
    for (double fraction : STYLE.ticks) {
        // Keeps the end ticks inside the widget: at width 200 they centre on 2 and 198. The early
        // return on narrow widths keeps the clamp's lower bound below its upper one.
        const double x = std::clamp(w * fraction, STYLE.tick_margin, w - STYLE.tick_margin);
        painter.fillRect(QRectF(x - STYLE.tick_width / 2, top - STYLE.tick_overhang, STYLE.tick_width,
                                STYLE.bar_height + 2 * STYLE.tick_overhang),
                         STYLE.tick);
    }
}
