#pragma once

#include "ui/kit/RepeatPaint.h"
#include "ui/kit/UiServices.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QWidget>

// The striped shop awning across the top of the main screen: flat stripes with scalloped lower
// edges over the header colour. Takes its stripe colours from the palette when shown and follows
// theme changes from then on. Ignores pointer input.
class QPainter;

class AwningStrip : public QWidget {
    Q_OBJECT

public:
    explicit AwningStrip(const UiServices& ui, QWidget* parent = nullptr);

    // Settings the owner makes before the strip is shown; the minimum height is stripe_height + 12.
    void set_stripe_count(int count);
    void set_stripe_height(double height);
    void set_colors(const QColor& a, const QColor& b);

    int stripe_count() const { return stripe_count_; }
    double stripe_height() const { return stripe_height_; }
    const QColor& color_a() const { return color_a_; }
    const QColor& color_b() const { return color_b_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct PictureKey {
        QSize size;
        qreal dpr = 1;
        QColor a, b, header;
        int stripes = 0;
        double stripe_height = 0;
        bool operator==(const PictureKey&) const = default;
    };

    void apply_theme();
    void draw(QPainter& painter, const QColor& header) const;

    int stripe_count_;
    double stripe_height_;
    QColor color_a_;
    QColor color_b_;
    QColor shadow_color_;
    RepeatPaint<PictureKey> picture_;
    const UiServices ui_;
};
