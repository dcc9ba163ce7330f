#pragma once

#include "ui/kit/RoundedPanel.h"

class QLineEdit;
struct UiServices;

// A one-line text field in the game's look: a rounded panel ("surface_alt" with a 1-pixel
// "border") around a frameless line edit that draws only its text, in the palette of the moment it
// is made. Screens rebuild fields on a theme change, like every other element. A ring in the
// accent shows when the keyboard brought the focus into the field.
class UiTextField : public RoundedPanel {
    Q_OBJECT

public:
    UiTextField(const UiServices& ui, const QString& placeholder, const QString& text = QString(), int font_size = 14,
                QWidget* parent = nullptr);

    QLineEdit* line_edit() const { return edit_; }
    QString text() const;
    void set_text(const QString& text);

    // Masks the characters and keeps the keyboard from learning or suggesting them.
    void set_secret(bool secret);

    bool shows_focus_ring() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* edit_ = nullptr;
    QColor ring_;
    bool keyboard_focus_ = false;
};
