/*
 * Keeps an icon's name and two colours and passes them, with the widget's rectangle, to paint_icon
 * on each repaint. The setters store values and schedule that repaint through update().
 */
#include "ui/UiIcon.h"

#include <QPainter>

UiIcon::UiIcon(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

// The new icon has no parent, so the caller must place or delete it.
UiIcon* UiIcon::make(const QString& name_id, int sz, const QColor& col, const QColor& sec)
{
    auto* icon = new UiIcon;
    icon->setMinimumSize(sz, sz);
    icon->set_icon(name_id, col, sec);
    return icon;
}

void UiIcon::set_icon(const QString& name, const QColor& col, const QColor& sec)
{
    icon_name_ = name;
    // An invalid colour leaves the earlier one in place.
    if (col.isValid())
        icon_color_ = col;
    if (sec.isValid())
        secondary_color_ = sec;
    update();
}

void UiIcon::set_color(const QColor& col)
{
    icon_color_ = col;
    update();
}

const QStringList& UiIcon::NAMES()
{
    static const QStringList names;
    return names;
}

void UiIcon::paint_icon(QPainter&, const QRectF&, const QString&, const QColor&, const QColor&) {}

void UiIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint_icon(painter, rect(), icon_name_, icon_color_, secondary_color_);
}
