/*
 * Computes bar rectangles from a list of values and paints them in the theme's colours. set_values
 * stores the input and asks for a repaint; paintEvent then has bar_chart_rects lay the bars out
 * for the current size, so no layout is kept between paints. The rectangles keep the order and
 * number of the values, which lets the highlight index pick its bar directly.
 */
#include "ui/kit/BarChart.h"

#include "ui/kit/ColorMath.h"
#include "ui/kit/DesignColors.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

struct BarChartStyle {
    QSize min_size{120, 96};
    double gap_share = 0.25; // of a column's width, between the bars
    double base_width = 1.5;
    double radius = 2.5;
    double min_bar = 2.0; // a small positive day still shows
    QColor bar = DesignColors::GREEN;
    QColor highlight = DesignColors::GOLD;
    QColor base{0x80, 0x80, 0x80};
    double base_alpha = 0.5;
};
const BarChartStyle STYLE;

} // namespace

QList<QRectF> bar_chart_rects(const QList<double>& values, int columns, QSizeF size)
{
    const qsizetype n = values.size();
    const double count = double(std::max<qsizetype>(std::max(1, columns), n));
    double high = 0;
    for (double value : values)
        if (std::isfinite(value))
            high = std::max(high, value);
    const double column = size.width() / count;
    const double bar_width = column * (1.0 - STYLE.gap_share);
    const double usable = std::max(0.0, size.height() - STYLE.base_width);
    QList<QRectF> rects;
    rects.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double value = values[i];
        // An empty rectangle holds the place of a value without a bar, so later indices still
        // match.
        if (!std::isfinite(value) || value <= 0 || high <= 0) {
            rects.append(QRectF());
            continue;
        }
        // In 120 by 96 with 6 columns, a column is 20 wide, a bar 15 and usable 94.5: values 10
        // and 5 give bars 94.5 and 47.25 high, starting at x 2.5 and 22.5. Dividing by high first
        // keeps huge values from overflowing.
        const double height = std::clamp(value / high * usable, STYLE.min_bar, usable);
        rects.append(QRectF(i * column + (column - bar_width) / 2, usable - height, bar_width, height));
    }
    return rects;
}

BarChart::BarChart(const UiServices& ui, QWidget* parent) : QWidget(parent), ui_(ui)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumSize(STYLE.min_size);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BarChart::set_values(const QList<double>& values, int columns, int highlight)
{
    values_ = values;
    columns_ = std::max(1, columns);
    // An index outside the list becomes -1, which matches no bar in paintEvent.
    highlight_ = highlight >= 0 && highlight < values.size() ? highlight : -1;
    update();
}

void BarChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // ---- Bars ----
    const QColor bar = ui_.color(Palette::AccentGreen, STYLE.bar);
    const QColor gold = ui_.color(Palette::AccentGold, STYLE.highlight);
    const QList<QRectF> rects = bar_chart_rects(values_, columns_, size());
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (rects[i].isEmpty())
            continue;
        painter.setBrush(i == highlight_ ? gold : bar);
        painter.drawRoundedRect(rects[i], STYLE.radius, STYLE.radius);
    }

    // ---- Base line ----
    const QColor base = with_alpha(ui_.color(Palette::TextMuted, STYLE.base), STYLE.base_alpha);
    painter.setPen(QPen(base, STYLE.base_width));
    // Half the pen's width up from the bottom, the line fills the strip that usable leaves free
    // below the bars.
    const double y = height() - STYLE.base_width / 2;
    painter.drawLine(QPointF(0, y), QPointF(width(), y));
}
