#pragma once

#include "ui/kit/PanelLook.h"
#include "ui/kit/PanelPainter.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>

// A push button painted by itself from four panel looks (normal, hover, pressed, disabled) with a
// centred single line of text. It shows a pointing hand. While held it is painted in the pressed look
// and slightly smaller. The keyboard reaches it with Tab (a click never gives it focus), and Space or
// Return press it; the ring around it shows where the keyboard is. The room of the largest shadow
// is kept in every state, so the body does not move when the shadow goes away.
// A layout set on the button (icons and labels instead of the text) sits inside the padding.
class UiButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Looks {
        PanelLook normal;
        PanelLook hover;
        PanelLook pressed;
        PanelLook disabled;
        QColor fg = Qt::white;          // normal, hover and pressed
        QColor disabled_fg = Qt::white;
        QColor focus = QColor(); // the keyboard's ring; unset: the pressed fill, made opaque
    };

    UiButton(const QString& text, const Looks& looks, int font_size, QWidget* parent = nullptr);

    const Looks& looks() const { return looks_; }
    void set_looks(const Looks& looks);

    // The look of the current state, the one painted.
    const PanelLook& current_look() const;
    bool hovered() const { return hovered_; }
    // Whether the ring shows: the keyboard brought the focus here.
    bool shows_focus_ring() const { return hasFocus() && keyboard_focus_; }

    // The body is painted this much smaller around its centre while held.
    static constexpr double PRESSED_SCALE = 0.96;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QMargins shadow_room() const;
    QRectF body_rect() const;

    Looks looks_;
    PanelPainter painter_;
    bool hovered_ = false;
    bool keyboard_focus_ = false;
    // Layouts ask for the size hint many times per pass; the text is measured once per text and font.
    mutable QString measured_text_;
    mutable QFont measured_font_;
    mutable QSizeF measured_size_;
};
