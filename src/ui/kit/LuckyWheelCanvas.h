#pragma once

#include "ui/kit/RepeatPaint.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QString>
#include <QVariantMap>
#include <QWidget>

// The lucky wheel of the wheel dialog: coloured slices with their labels inside a gold rim with
// pegs, a hub, and a fixed pointer at twelve o'clock. Its colours are fixed and do not follow the
// theme. Ignores pointer input.
class QPainter;

class LuckyWheelCanvas : public QWidget {
    Q_OBJECT

public:
    struct Slice {
        QString label;
        QColor color; // fill
        QColor text;  // label colour
    };

    explicit LuckyWheelCanvas(QWidget* parent = nullptr);

    // Replaces the slices; entry i takes the i-th fill of the wheel's colour cycle, its "label" (else
    // its "name", else "?") and a dark or white label by the fill's brightness. An empty list keeps
    // the current slices.
    void set_slices(const QList<QVariantMap>& entries);

    // Turns the wheel; slice i spans angle + i × 2π / n to the next boundary, clockwise from three
    // o'clock. Called on every step of the spin; an angle that is not a finite number is ignored.
    void set_angle(double angle);

    double wheel_angle() const { return wheel_angle_; }
    const QList<Slice>& slices() const { return slices_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct PaintKey {
        double angle = 0;
        QSize size;
        qreal dpr = 0;
        int slices = -1;
        bool operator==(const PaintKey&) const = default;
    };

    void draw(QPainter& painter, qreal dpr);
    // The frame's drop shadow (under the slices) and its rim (over them), cached per size.
    void build_frame_layers(qreal dpr);

    double wheel_angle_ = 0.0;
    QList<Slice> slices_;
    QImage shadow_layer_;
    QImage rim_layer_;
    QSize layers_size_;
    qreal layers_dpr_ = 0;
    int slices_generation_ = 0;
    RepeatPaint<PaintKey> picture_;
    QFont label_font_;
    QList<QPainterPath> label_paths_; // per slice, in the label font
};
