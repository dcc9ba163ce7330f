#include "ui/kit/UiTextField.h"

#include "ui/kit/FocusRing.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/TouchTargets.h"

#include "ui/kit/UiServices.h"

#include <QBoxLayout>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace {

struct FieldStyle {
    int radius = 12;
    int pad_h = 12;
    int pad_v = 7;
    int border_w = 1;
    int max_length = 64;
};
const FieldStyle STYLE;

PanelLook field_look(const UiServices& ui)
{
    PanelLook look;
    look.fill = ui.color(Palette::SurfaceAlt, QColor(0xF4, 0xF7, 0xF0));
    look.radius = STYLE.radius;
    look.pad_h = STYLE.pad_h;
    look.pad_v = STYLE.pad_v;
    look.border_w = STYLE.border_w;
    look.border_col = ui.color(Palette::Border, QColor(0xD4, 0xDF, 0xCC));
    return look;
}

} // namespace

UiTextField::UiTextField(const UiServices& ui, const QString& placeholder, const QString& text, int font_size,
                         QWidget* parent)
    : RoundedPanel(field_look(ui), parent), ring_(ui.color(Palette::AccentGreen, QColor(0x1E, 0x8E, 0x5A)))
{
    // The padding around the text is the field's too.
    TouchTargets::take_presses(this);
    edit_ = new QLineEdit;
    edit_->setFrame(false);
    edit_->setMaxLength(STYLE.max_length);
    edit_->setPlaceholderText(placeholder);
    edit_->setText(text);
    // Typed or pasted characters the game's face lacks bring in a face that has them.
    Fonts::cover(text);
    connect(edit_, &QLineEdit::textChanged, this, [](const QString& typed) { Fonts::cover(typed); });
    QFont font = edit_->font();
    font.setPixelSize(Fonts::scaled_px(font_size));
    edit_->setFont(font);

    // The panel is the field's body; the edit itself only draws the text and the caret.
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, ui.color(Palette::Text, QColor(0x1A, 0x2B, 0x22)));
    palette.setColor(QPalette::PlaceholderText, ui.color(Palette::TextMuted, QColor(0x5A, 0x6D, 0x62)));
    palette.setColor(QPalette::Highlight, ui.color(Palette::AccentGreen, QColor(0x1E, 0x8E, 0x5A)));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    edit_->setPalette(palette);

    make_row()->addWidget(edit_);
    edit_->installEventFilter(this);
}

bool UiTextField::shows_focus_ring() const { return edit_->hasFocus() && keyboard_focus_; }

bool UiTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        keyboard_focus_ = event->type() == QEvent::FocusIn
                          && FocusRing::shows_for(static_cast<QFocusEvent*>(event)->reason());
        update();
    }
    return RoundedPanel::eventFilter(watched, event);
}

void UiTextField::paintEvent(QPaintEvent* event)
{
    RoundedPanel::paintEvent(event);
    if (!shows_focus_ring())
        return;
    // Over the field's own border: the field has no room around its body.
    QPainter painter(this);
    FocusRing::paint(painter, QRectF(rect()), STYLE.radius, ring_, QRectF(rect()));
}

void UiTextField::mousePressEvent(QMouseEvent* event)
{
    // A tap on the padding around the text still puts the caret in the field.
    edit_->setFocus(Qt::MouseFocusReason);
    event->accept();
}

QString UiTextField::text() const { return edit_->text(); }

void UiTextField::set_text(const QString& text) { edit_->setText(text); }

void UiTextField::set_secret(bool secret)
{
    edit_->setEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    edit_->setInputMethodHints(secret ? Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                          | Qt::ImhNoAutoUppercase
                                      : Qt::ImhNone);
}
