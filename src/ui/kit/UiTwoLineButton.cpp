/*
 * Lays two labels over a kit button whose own text is empty. set_lines() changes the texts and
 * asks for a new layout, the size hint is measured from both labels, and recolor() hands the
 * button's text colour down to them. That colour is set once at construction and again whenever
 * the enabled state changes.
 */
#include "ui/kit/UiTwoLineButton.h"

#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiLabel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct TwoLineStyle {
    int line_gap = 1;
};
const TwoLineStyle STYLE;

UiLabel* line_label(int font_size, bool bold_look)
{
    // White is only a start value; recolor() replaces it at the end of the constructor.
    UiLabel* label = UIHelpers::make_label(QString(), font_size, Qt::white, bold_look);
    label->setAlignment(Qt::AlignCenter);
    // The press belongs to the button underneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Font heights can be fractional. Rounding up, 16.2 to 17 for example, keeps the line from being
// cut.
int line_height(const UiLabel* label) { return int(std::ceil(QFontMetricsF(label->font()).height())); }

int line_width(const UiLabel* label)
{
    return int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())));
}

} // namespace

UiTwoLineButton::UiTwoLineButton(const Looks& looks, int top_font, int bottom_font, QWidget* parent)
    : UiButton(QString(), looks, top_font, parent)
{
    top_ = line_label(top_font, true);
    bottom_ = line_label(bottom_font, false);
    bottom_->hide();

    // The stretches centre a lone first line.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(STYLE.line_gap);
    column->addStretch(1);
    // The layout makes both labels children of the button, which then deletes them.
    column->addWidget(top_);
    column->addWidget(bottom_);
    column->addStretch(1);
    // Must come after both labels exist, since it writes to each.
    recolor();
}

UiTwoLineButton* UiTwoLineButton::make(const UiServices& ui, const QColor& bg, const QColor& fg, int top_font,
                                       int bottom_font, int radius, int pad_h, int pad_v)
{
    // The kit owns how a filled button looks in each state; borrow those looks.
    const std::unique_ptr<UiButton> kit(
        UIHelpers::make_button(ui, QString(), bg, fg, top_font, radius, pad_h, pad_v));
    // Made without a parent: the caller owns the button until a layout or a parent takes it.
    return new UiTwoLineButton(kit->looks(), top_font, bottom_font);
}

void UiTwoLineButton::set_lines(const QString& top, const QString& bottom)
{
    // Unchanged texts cost no new layout, so callers may repeat the call freely.
    if (top == top_->text() && bottom == bottom_->text())
        return;
    top_->setText(top);
    bottom_->setText(bottom);
    bottom_->setVisible(!bottom.isEmpty());
    // The size hint depends on the texts, so the surrounding layout has to ask for it again.
    updateGeometry();
}

QString UiTwoLineButton::top_text() const { return top_->text(); }

QString UiTwoLineButton::bottom_text() const { return bottom_->text(); }

QSize UiTwoLineButton::sizeHint() const
{
    // Both lines count whether shown or not, so the height never jumps.
    const QMargins m = contentsMargins();
    const int width = std::max(line_width(top_), line_width(bottom_));
    const int height = line_height(top_) + STYLE.line_gap + line_height(bottom_);
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

// The minimum equals the preferred size, so a layout that respects it cannot squeeze the lines.
QSize UiTwoLineButton::minimumSizeHint() const { return sizeHint(); }

void UiTwoLineButton::changeEvent(QEvent* event)
{
    // Qt sends this event after the state has changed, also when a parent was disabled, so
    // isEnabled() already gives the new state.
    if (event->type() == QEvent::EnabledChange)
        recolor();
    UiButton::changeEvent(event);
}

void UiTwoLineButton::recolor()
{
    const QColor col = isEnabled() ? looks().fg : looks().disabled_fg;
    top_->set_color(col);
    bottom_->set_color(col);
}
