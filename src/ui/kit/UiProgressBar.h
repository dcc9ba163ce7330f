#pragma once

#include <QColor>
#include <QWidget>

// A horizontal bar of range 0..100 without text: a rounded track and a fill of the same shape from
// the left. Ignores pointer input.
class UiProgressBar : public QWidget {
    Q_OBJECT

public:
    UiProgressBar(const QColor& fill_col, const QColor& track_col, double height, int radius,
                  QWidget* parent = nullptr);

    double value() const { return value_; }
    // Clamped to 0..100; anything not a number counts as 0.
    void set_value(double value);

    void set_colors(const QColor& fill_col, const QColor& track_col);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_col_;
    QColor track_col_;
    int min_height_;
    int radius_;
    double value_ = 0;
};
