#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

// A small price history line for the exchange rows: a mid grid line, the filled area under the
// series, the line itself and a dot on the latest value. Ignores pointer input.
class Sparkline : public QWidget {
    Q_OBJECT

public:
    explicit Sparkline(QWidget* parent = nullptr);

    // Copies the values; a single value is doubled so it draws as a flat line. `positive` picks a
    // rising (green) or falling (coral) line, from the palette when there is a theme.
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
};
