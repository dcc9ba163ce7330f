/*
 * Filters the events of the whole application and steers presses, keys and Tab focus among the
 * controls below one root widget. A press on a control passes through unless that control has just
 * moved; a press beside one is replaced by a copy sent to the nearest control, and the later moves
 * and the release follow it until no button is down. Position changes are stamped with a clock
 * that adds up frame times, and the press code compares against those stamps. That clock runs only
 * while there is a move or a held button to watch.
 */
#include "ui/kit/TouchTargets.h"

#include "core/FrameDriver.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// A dynamic property, so any widget can be marked without a class of its own.
const char* const TAKES_PRESSES = "touch_takes_presses";

// The child of `root` that holds `widget`: the header, the scrolling column, the navigation bar, the
// dialogs' layer. A press never leaves the layer it landed in.
QWidget* layer_of(QWidget* widget, const QWidget* root)
{
    // A hit on the root itself has no single layer, so redirect_target then searches the controls
    // of all of them.
    if (widget == root)
        return widget;
    // Ends at null when `widget` is not below `root`.
    while (widget && widget->parentWidget() != root)
        widget = widget->parentWidget();
    return widget;
}

// The outermost controls inside `widget` that are not hidden; a control's own parts are its own.
void collect_controls(const QWidget* widget, std::vector<QWidget*>& out)
{
    for (QObject* child : widget->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Child windows have their own place on the screen. isHidden() tells only whether this
        // widget itself was hidden; visible_rect checks the ancestors later.
        if (!w || w->isWindow() || w->isHidden())
            continue;
        // The search stops at a control, so an editable drop-down is listed once and not again for
        // its text field. This matches control_of, which also picks the outermost.
        if (TouchTargets::is_control(w))
            out.push_back(w);
        else
            collect_controls(w, out);
    }
}

// Squared distance from the point to the rectangle, 0 inside it. QRect's right and bottom are
// inclusive: with left 10 and width 20 the right edge is 29, so a point at x = 35 and 3 px below
// gives 6² + 3² = 45. 64 bits keep the squares from overflowing.
qint64 distance2(const QRect& rect, const QPoint& point)
{
    const qint64 dx = std::max({rect.left() - point.x(), 0, point.x() - rect.right()});
    const qint64 dy = std::max({rect.top() - point.y(), 0, point.y() - rect.bottom()});
    return dx * dx + dy * dy;
}

// The rectangle must not be empty, since std::clamp needs its lower bound at or below the upper
// one; redirect_target skips empty rectangles before it gets here.
QPoint clamped(const QPoint& point, const QRect& rect)
{
    return {std::clamp(point.x(), rect.left(), rect.right()), std::clamp(point.y(), rect.top(), rect.bottom())};
}

bool is_activation_key(int key) { return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

TouchTargets::TouchTargets(QWidget* root, FrameDriver* frames) : QObject(root), root_(root), frames_(frames)
{
    // Presses are seen where they land, before the widget under the finger takes them.
    qApp->installEventFilter(this);
}

TouchTargets::~TouchTargets() { qApp->removeEventFilter(this); }

void TouchTargets::take_presses(QWidget* widget) { widget->setProperty(TAKES_PRESSES, true); }

bool TouchTargets::is_control(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QAbstractSlider*>(widget)
           || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QLineEdit*>(widget)
           || widget->property(TAKES_PRESSES).toBool();
}

QWidget* TouchTargets::control_of(QWidget* widget, const QWidget* root)
{
    QWidget* found = nullptr;
    // Climbs on after the first match, so the last one found, the outermost, wins. `root` itself
    // is never tested.
    for (QWidget* w = widget; w && w != root; w = w->parentWidget()) {
        if (is_control(w))
            found = w;
    }
    return found;
}

QRect TouchTargets::visible_rect(const QWidget* widget, const QWidget* root)
{
    if (!widget || !widget->isVisibleTo(root))
        return {};
    QRect rect(widget->mapTo(root, QPoint()), widget->size());
    // Each ancestor cuts the rectangle in turn. A button at y = 580, 40 px tall, in a viewport 600
    // px high keeps only its top 20 px. Siblings lying on top are not considered here; reachable()
    // looks for those.
    for (const QWidget* w = widget->parentWidget(); w && w != root; w = w->parentWidget())
        rect &= QRect(w->mapTo(root, QPoint()), w->size());
    return rect & root->rect();
}

QRect TouchTargets::grown(const QRect& rect)
{
    // A 31 × 60 rectangle lacks 13 px of width and no height: 6 px go to the left and 7 to the
    // right, which makes it 44 × 60. A side that is already long enough is never shrunk.
    const int grow_w = std::max(0, MIN_SIZE - rect.width());
    const int grow_h = std::max(0, MIN_SIZE - rect.height());
    return rect.adjusted(-grow_w / 2, -grow_h / 2, grow_w - grow_w / 2, grow_h - grow_h / 2);
}

// ---- Where a press goes ---------------------------------------------------------------------------

QWidget* TouchTargets::redirect_target(QWidget* hit, const QPoint& point, QPoint* delivered) const
{
    QWidget* layer = layer_of(hit, root_);
    if (!layer)
        return nullptr;
    std::vector<QWidget*> controls;
    // A layer that is a control has to be listed by hand, because collect_controls looks only at
    // children.
    if (layer != root_ && is_control(layer))
        controls.push_back(layer);
    else
        collect_controls(layer, controls);

    // The nearest control the player can see; a disabled one keeps its half of the space too.
    QWidget* nearest = nullptr;
    QRect nearest_rect;
    qint64 best = 0;
    for (QWidget* control : controls) {
        const QRect rect = visible_rect(control, root_);
        if (rect.isEmpty())
            continue;
        const qint64 d = distance2(rect, point);
        // The strict comparison leaves a tie with the control found first, in child order.
        if (!nearest || d < best) {
            nearest = control;
            nearest_rect = rect;
            best = d;
        }
    }
    if (!nearest || !nearest->isEnabled())
        return nullptr;

    // Grown around the whole control, but only where its ancestors show it.
    const QRect whole(nearest->mapTo(root_, QPoint()), nearest->size());
    const QRect clip = nearest->parentWidget() == root_ ? root_->rect()
                                                         : visible_rect(nearest->parentWidget(), root_);
    if (!(grown(whole) & clip).contains(point))
        return nullptr;

    // Delivered at the nearest point of the control, or at its middle, wherever nothing covers it.
    for (const QPoint& at : {clamped(point, nearest_rect), nearest_rect.center()}) {
        // childAt gives the topmost widget at that point, so a different control there means the
        // target is covered. The middle is the second try, for a control covered only along the
        // edge near the finger.
        if (control_of(root_->childAt(at), root_) == nearest) {
            if (delivered)
                *delivered = nearest->mapFrom(root_, at);
            return nearest;
        }
    }
    return nullptr;
}

bool TouchTargets::reachable(QWidget* widget) const
{
    const QRect rect = visible_rect(widget, root_);
    // Tests one point, the middle of the visible part. `widget` must be an outermost control,
    // because control_of never returns one nested in another.
    return !rect.isEmpty() && control_of(root_->childAt(rect.center()), root_) == widget;
}

bool TouchTargets::moved_recently(const QWidget* control) const { return moved_since(control, now_ - SETTLE_SECONDS); }

bool TouchTargets::moved_since(const QWidget* control, double time) const
{
    if (!frames_)
        return false;
    // Only the widget that changed place gets a Move event. When a list scrolls, its column moves
    // and the buttons inside hear nothing, so their ancestors have to be checked as well.
    for (const QObject* o = control; o && o != root_; o = o->parent()) {
        const auto it = moved_.constFind(o);
        // The keys are plain addresses, and a new widget can get the address of a deleted one;
        // `alive` is null by then, so the old entry does not count for it.
        if (it != moved_.constEnd() && it->alive && it->at >= time)
            return true;
    }
    return false;
}

// ---- Events ---------------------------------------------------------------------------------------

bool TouchTargets::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease && type != QEvent::Move && type != QEvent::KeyPress
        && type != QEvent::FocusIn)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf is false across windows, so separate dialogs under the root are left alone.
    if (!widget || (widget != root_ && !root_->isAncestorOf(widget)))
        return false;

    switch (type) {
    case QEvent::Move: {
        const auto* move = static_cast<QMoveEvent*>(event);
        // A move of the root shifts everything together and is not recorded.
        if (widget != root_ && widget->isVisible() && move->pos() != move->oldPos())
            note_move(widget);
        return false;
    }
    case QEvent::KeyPress: {
        // Only where the key first lands; the copies handed up to the parents are no new keys.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!event->spontaneous() || !is_activation_key(key->key()))
            return false;
        QWidget* control = control_of(widget, root_);
        if (!control || reachable(control))
            return false;
        // Returning true is not enough: Qt would offer a key that is not accepted to the parent
        // widget next. The presses swallowed in on_press are accepted for the same reason.
        event->accept();
        return true;
    }
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            pass_over(widget, reason);
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Lets through both the copies Qt hands up to parents and the events this class sends
        // itself, which would otherwise be redirected again.
        if (!event->spontaneous())
            return false;
        return on_press(widget, static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        if (!event->spontaneous())
            return false;
        // Tried before forwarding: a redirected button that moved during the hold must get the far
        // release, not a normal one that would click it.
        if (on_release(static_cast<QMouseEvent*>(event)))
            return true;
        return redirected_ && forward(widget, static_cast<QMouseEvent*>(event));
    default:
        // Only mouse moves get here.
        if (!event->spontaneous() || !redirected_)
            return false;
        return forward(widget, static_cast<QMouseEvent*>(event));
    }
}

bool TouchTargets::on_press(QWidget* hit, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    held_ = nullptr;
    if (QWidget* control = control_of(hit, root_)) {
        if (!moved_recently(control)) {
            // Only buttons are held; sliders and text fields get their normal release even if they
            // move.
            held_ = qobject_cast<QAbstractButton*>(control) ? control : nullptr;
            // Any earlier move of this control is more than SETTLE_SECONDS old here, so
            // moved_since(held, held_since_) finds only moves made during the hold.
            held_since_ = now_;
            return false;
        }
        event->accept();
        return true;
    }
    const QPoint point = hit->mapTo(root_, event->position().toPoint());
    QPoint at;
    QWidget* target = redirect_target(hit, point, &at);
    if (!target)
        return false;
    event->accept();
    if (moved_recently(target))
        return true;
    redirected_ = target;
    // With the finger at (100, 50) and the button starting at x = 105, the press is delivered at
    // (105, 50) and the offset is (5, 0). A drag to (103, 52) then arrives as (108, 52).
    redirect_offset_ = target->mapTo(root_, at) - point;
    held_ = qobject_cast<QAbstractButton*>(target) ? target : nullptr;
    held_since_ = now_;
    // A press from the window would have given the focus on its way; this one is handed over by us.
    if (target->focusPolicy() & Qt::ClickFocus)
        target->setFocus(Qt::MouseFocusReason);
    QMouseEvent press(event->type(), QPointF(at), target->mapToGlobal(QPointF(at)), event->button(), event->buttons(),
                      event->modifiers(), event->pointingDevice());
    // Sent last, because the target's handler may delete widgets or start an event loop, and the
    // state above must be complete by then.
    QCoreApplication::sendEvent(target, &press);
    return true;
}

bool TouchTargets::forward(QWidget* hit, QMouseEvent* event)
{
    QWidget* target = redirected_;
    const QPoint at = target->mapFrom(root_, hit->mapTo(root_, event->position().toPoint()) + redirect_offset_);
    QMouseEvent copy(event->type(), QPointF(at), target->mapToGlobal(QPointF(at)), event->button(), event->buttons(),
                     event->modifiers(), event->pointingDevice());
    // buttons() no longer holds the button just released, so NoButton means the last one is up.
    // Cleared before sending, so a handler that opens a dialog does not leave later moves tied to
    // this target.
    if (event->type() == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton)
        redirected_ = nullptr;
    QCoreApplication::sendEvent(target, &copy);
    event->accept();
    return true;
}

bool TouchTargets::on_release(QMouseEvent* event)
{
    QPointer<QWidget> held = held_;
    // Another button is still down, so the hold goes on.
    if (event->buttons() != Qt::NoButton)
        return false;
    held_ = nullptr;
    if (!held || !moved_since(held, held_since_))
        return false;
    // Let go far outside it: the button comes up without a click.
    const QPoint away(-QWIDGETSIZE_MAX / 2, -QWIDGETSIZE_MAX / 2);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(away), held->mapToGlobal(QPointF(away)), event->button(),
                        event->buttons(), event->modifiers(), event->pointingDevice());
    // The press is over for this button, so nothing more may be forwarded to it.
    redirected_ = nullptr;
    QCoreApplication::sendEvent(held, &release);
    event->accept();
    return true;
}

void TouchTargets::pass_over(QWidget* focused, Qt::FocusReason reason)
{
    QWidget* control = control_of(focused, root_);
    if (!control || reachable(control))
        return;
    const bool forwards = reason == Qt::TabFocusReason;
    QWidget* next = focused;
    for (;;) {
        // The focus chain is a ring; coming back to the start means no control can take the focus,
        // and it stays where it is.
        next = forwards ? next->nextInFocusChain() : next->previousInFocusChain();
        if (!next || next == focused)
            return;
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisible() && root_->isAncestorOf(next)
            && control_of(next, root_) && reachable(control_of(next, root_))) {
            // This raises another FocusIn with the same reason, which ends at once because the new
            // control is reachable.
            next->setFocus(reason);
            return;
        }
    }
}

// ---- Moves ----------------------------------------------------------------------------------------

void TouchTargets::note_move(QWidget* widget)
{
    // Before the frames run nothing is on screen: no player saw where the control was.
    if (!frames_ || !frames_->is_running())
        return;
    // A repeated move replaces the old time, so the settling starts over.
    moved_.insert(widget, {widget, now_});
    last_move_ = now_;
    if (!listening_) {
        // Connected on the first move only; listening_ prevents a second connection, which would
        // count each frame twice.
        connect(frames_, &FrameDriver::frame, this, &TouchTargets::on_frame);
        listening_ = true;
    }
}

void TouchTargets::on_frame(double delta)
{
    // Stands still while disconnected, which is harmless because moves and presses are stamped
    // with the same clock. After a last move at 4.0 the clock stops at the first frame from 4.3
    // on, or later while a button is held.
    now_ += delta;
    // Once every move has settled there is nothing left to time; a held button may still be let go
    // after a move during the hold.
    if (now_ - last_move_ >= SETTLE_SECONDS && !held_) {
        disconnect(frames_, &FrameDriver::frame, this, &TouchTargets::on_frame);
        listening_ = false;
        moved_.clear();
    }
}
