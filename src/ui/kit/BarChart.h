#pragma once

#include "ui/kit/UiServices.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>

// The bars of a chart of `columns` columns (more if there are more values) in `size`, one per value,
// left to right and bottom up: the tallest value fills the height, values that are not finite or not
// positive draw no bar. Every bar lies inside the widget, however large the values.
QList<QRectF> bar_chart_rects(const QList<double>& values, int columns, QSizeF size);

// A column chart in the theme's colours: a base line, a bar a value and one bar picked out in gold.
// Empty, it shows the base line only. Ignores pointer input.
class BarChart : public QWidget {
    Q_OBJECT

public:
    explicit BarChart(const UiServices& ui, QWidget* parent = nullptr);

    // `columns` columns however few values there are yet, so the bars keep their width as days are
    // added; `highlight` is the index of the gold bar, -1 for none.
    void set_values(const QList<double>& values, int columns, int highlight = -1);

    const QList<double>& values() const { return values_; }
    int highlight() const { return highlight_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<double> values_;
    int columns_ = 1;
    int highlight_ = -1;
    const UiServices ui_;
};
