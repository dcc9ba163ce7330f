#pragma once

#include <QColor>
#include <QComboBox>

struct UiServices;

// A drop-down picker in the look of the text fields, painted by itself: a rounded "surface_alt"
// body with a 1-pixel "border", the current item's text and a chevron. Its list opens in the same
// colours. The palette is read when it is made; screens rebuild it on a theme change. The keyboard
// reaches it with Tab (a press never gives it focus), and a ring in the accent shows it there.
class UiDropDown : public QComboBox {
    Q_OBJECT

public:
    explicit UiDropDown(const UiServices& ui, int font_size = 14, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool shows_focus_ring() const { return hasFocus() && keyboard_focus_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QColor fill_;
    QColor border_;
    QColor text_;
    QColor accent_;
    bool keyboard_focus_ = false;
};
