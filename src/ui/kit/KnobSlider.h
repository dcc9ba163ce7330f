#pragma once

#include <QImage>
#include <QSlider>

// A horizontal slider for touch: no track of its own (what lies behind it shows through) and a knob
// painted from an image. Any press starts a drag: a press on the knob grabs it where the finger
// is, a press elsewhere brings the knob under the finger first. sliderPressed and sliderReleased
// bracket every drag; valueChanged follows each step. The keyboard reaches it with Tab (a press never
// gives it focus) and moves the knob with the arrow, page, Home and End keys, each key bracketed like
// a drag; a ring around the knob shows where the keyboard is. The wheel scrolls the screen instead
// of moving the knob.
class KnobSlider : public QSlider {
    Q_OBJECT

public:
    explicit KnobSlider(const QImage& knob, QWidget* parent = nullptr);

    const QImage& knob() const { return knob_; }
    // The knob's centre for a value, in the slider's coordinates.
    QPoint knob_centre(int value) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool shows_focus_ring() const { return hasFocus() && keyboard_focus_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The value whose knob centre lies nearest to x.
    int value_at(double x) const;
    double knob_width() const;

    QImage knob_;
    double grab_offset_ = 0; // from the knob's centre to the finger, during a drag
    bool keyboard_focus_ = false;
};
