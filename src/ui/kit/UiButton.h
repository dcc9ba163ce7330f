#pragma once

#include "ui/kit/PanelLook.h"
#include "ui/kit/PanelPainter.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>

// A push button painted by itself from four panel looks (normal, hover, pressed, disabled) with a
// centred single line of text. It never takes keyboard focus and shows a pointing hand. The room
// of the largest shadow is kept in every state, so the body does not move when the shadow goes away.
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
    };

    UiButton(const QString& text, const Looks& looks, int font_size, QWidget* parent = nullptr);

    const Looks& looks() const { return looks_; }
    void set_looks(const Looks& looks);

    // The look of the current state, the one painted.
    const PanelLook& current_look() const;
    bool hovered() const { return hovered_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QMargins shadow_room() const;
    QRectF body_rect() const;

    Looks looks_;
    PanelPainter painter_;
    bool hovered_ = false;
    // Layouts ask for the size hint many times per pass; the text is measured once per text and font.
    mutable QString measured_text_;
    mutable QFont measured_font_;
    mutable QSizeF measured_size_;
};
