#pragma once

#include "ui/kit/UiServices.h"

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QSizeF>
#include <QWidget>

// The line of a sparkline of `size` through `values`, left to right: the lowest value sits 5 px
// above the bottom, the highest 5 px below the top, and a flat series stays at the bottom. Every
// point is finite and inside the widget, however far apart the values are; a value that is not a
// finite number sits at the bottom. Fewer than two values give no line.
QPolygonF sparkline_points(const QList<double>& values, QSizeF size);

// A small price history line for the exchange rows: a mid grid line, the filled area under the
// series, the line itself and a dot on the latest value. Ignores pointer input.
class Sparkline : public QWidget {
    Q_OBJECT

public:
    // More points than a row's sparkline has pixels would only cost painting time.
    static constexpr qsizetype MAX_POINTS = 256;

    explicit Sparkline(const UiServices& ui, QWidget* parent = nullptr);

    // Copies the finite values, the latest MAX_POINTS of them; a single value is doubled so it draws
    // as a flat line. `positive` picks a rising (green) or falling (coral) line, from the palette
    // when there is a theme.
    void set_series(const QList<double>& values, bool positive);

    const QList<double>& points() const { return points_; }
    const QColor& line_color() const { return line_color_; }
    const QColor& fill_color() const { return fill_color_; }
    const QColor& grid_color() const { return grid_color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<double> points_;
    QColor line_color_;
    QColor fill_color_;
    QColor grid_color_;
    const UiServices ui_;
};
