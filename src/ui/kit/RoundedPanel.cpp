#include "ui/kit/RoundedPanel.h"

#include <QBoxLayout>
#include <QChildEvent>
#include <QPainter>
#include <QRegion>

RoundedPanel::RoundedPanel(const PanelLook& look, QWidget* parent) : QWidget(parent), look_(look)
{
    setContentsMargins(look_.content_margins());
}

void RoundedPanel::set_look(const PanelLook& look)
{
    // Masks follow the body's outline only: a new colour (a theme change) leaves them as they are.
    const bool reshaped = look.radius != look_.radius || look.corners != look_.corners
        || look.shadow_margins() != look_.shadow_margins();
    look_ = look;
    setContentsMargins(look_.content_margins());
    if (reshaped)
        update_masks();
    update();
}

QRectF RoundedPanel::body_rect() const { return QRectF(rect().marginsRemoved(look_.shadow_margins())); }

QVBoxLayout* RoundedPanel::make_column(int spacing)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* RoundedPanel::make_row(int spacing)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter_.paint(painter, body_rect(), look_, devicePixelRatioF());
}

void RoundedPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update_masks();
}

void RoundedPanel::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // A removed child may be half destroyed already: it is only forgotten, never touched.
    if (event->removed())
        masked_children_.remove(event->child());
    else if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

bool RoundedPanel::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched->parent() == this)
        update_mask(static_cast<QWidget*>(watched));
    return QWidget::eventFilter(watched, event);
}

void RoundedPanel::update_masks()
{
    for (QObject* child : children()) {
        if (child->isWidgetType())
            update_mask(static_cast<QWidget*>(child));
    }
}

void RoundedPanel::update_mask(QWidget* child)
{
    if (child->isWindow())
        return;
    // Most children sit inside the padding: a test of their corners settles it without a path.
    const QRectF geometry(child->geometry());
    if (geometry.isEmpty() || PanelPainter::body_contains(body_rect(), look_, geometry)) {
        if (masked_children_.remove(child))
            child->clearMask();
        return;
    }
    child->setMask(outline().translated(-child->pos()));
    masked_children_.insert(child);
}

const QRegion& RoundedPanel::outline()
{
    // Turning the outline into a region is the dear part of a mask, and layouts move and resize
    // children many times while a screen is built: it is made once per body and shape.
    const QRectF body = body_rect();
    if (outline_.isEmpty() || body != outline_body_ || look_.radius != outline_radius_
        || look_.corners != outline_corners_) {
        outline_body_ = body;
        outline_radius_ = look_.radius;
        outline_corners_ = look_.corners;
        outline_ = QRegion(PanelPainter::body_path(body, look_).toFillPolygon().toPolygon());
    }
    return outline_;
}
