/*
 * Shows one short message at a time on a rounded panel and hides it again after a fixed time.
 * show_message() sets the look, the text and the remaining time together, and advance() runs that
 * time down by the seconds it is handed. A remaining time of zero means idle, which is also how
 * the toast starts.
 */
#include "ui/screens/Toast.h"

#include "ui/kit/DesignColors.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiLabel.h"

#include <QBoxLayout>

namespace {

// Fixed colours: the toast keeps them in both themes.
struct ToastStyle {
    QColor fill{0x1C, 0x57, 0x3A};
    QColor error_fill{0xA9, 0x32, 0x26};
    QColor border = DesignColors::GOLD;
    int border_w = 1;
    int pad_h = 16;
    int pad_v = 8;
    int font_size = 12;
};
const ToastStyle STYLE;

PanelLook toast_look(bool is_error)
{
    PanelLook look;
    look.fill = is_error ? STYLE.error_fill : STYLE.fill;
    look.radius = PanelLook::FULLY_ROUNDED;
    look.border_w = STYLE.border_w;
    look.border_col = STYLE.border;
    look.pad_h = STYLE.pad_h;
    look.pad_v = STYLE.pad_v;
    return look;
}

} // namespace

Toast::Toast(const UiServices& ui, QWidget* parent) : RoundedPanel(toast_look(false), parent), ui_(ui)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    label_ = UIHelpers::make_label(QString(), STYLE.font_size, Qt::white, true);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    make_column()->addWidget(label_);
    hide();
}

void Toast::show_message(const QString& text, bool is_error)
{
    is_error_ = is_error;
    set_look(toast_look(is_error));
    // At the player's text size of the moment.
    label_->set_font_size(STYLE.font_size);
    label_->setText(text);
    remaining_ = DURATION;
    show();
}

void Toast::advance(double delta)
{
    if (remaining_ <= 0)
        return;
    // With steps of 1.0 a fresh 2.8 goes to 1.8, 0.8 and then -0.2, which is stored as 0 so that
    // remaining() is not left negative.
    remaining_ -= delta;
    if (remaining_ <= 0) {
        remaining_ = 0;
        hide();
    }
}
