#pragma once

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class FrameDriver;
class QMouseEvent;
class QWidget;

// Makes every control under `root` easy to hit with a finger, without changing how anything looks.
//
// A press that lands on no control goes to the nearest enabled control when the point lies in that
// control's grown area: its rectangle grown to at least MIN_SIZE × MIN_SIZE around its centre. Each
// point belongs to the control nearest to it, so the grown areas of close neighbours meet halfway
// and never overlap. Only controls the player can see take such presses: shown, inside the scroll
// area's viewport, in the layer the finger touched (a dialog's backdrop covers the screen below it)
// and not covered by another widget where the press is delivered.
//
// A press on a control that moved in the last SETTLE_SECONDS (a card appeared above it and pushed
// it down, the list scrolled or was laid out again) is swallowed: the player aimed at what was there
// before; a button that moves while held is let go without a click. Time is counted in the frames of `frames`; while they are not running nothing is on screen,
// and nothing is taken as moving.
//
// The space and return keys on a control the player cannot see do nothing, and Tab passes over
// such controls.
class TouchTargets : public QObject {
    Q_OBJECT

public:
    static constexpr int MIN_SIZE = 44;
    static constexpr double SETTLE_SECONDS = 0.3;

    TouchTargets(QWidget* root, FrameDriver* frames);
    ~TouchTargets() override;

    // A widget that takes every press inside it for itself (a scene with things to tap in it) counts
    // as a control: presses next to it are not handed to the controls around it.
    static void take_presses(QWidget* widget);
    // Buttons, sliders, drop-downs, text fields and widgets that take presses.
    static bool is_control(const QWidget* widget);
    // The outermost control that `widget` belongs to (itself, or an ancestor below `root`); null for none.
    static QWidget* control_of(QWidget* widget, const QWidget* root);
    // The part of `widget` the player can see, in the coordinates of `root`: its rectangle cut by
    // every ancestor's; empty when hidden or scrolled away.
    static QRect visible_rect(const QWidget* widget, const QWidget* root);
    // A rectangle grown to at least MIN_SIZE × MIN_SIZE around its centre.
    static QRect grown(const QRect& rect);

    // The control a press at `point` (root's coordinates), landing on `hit`, goes to, with the
    // point it is delivered at in the control's coordinates; null when the press stays with `hit`.
    QWidget* redirect_target(QWidget* hit, const QPoint& point, QPoint* delivered = nullptr) const;
    bool moved_recently(const QWidget* control) const;
    bool moved_since(const QWidget* control, double time) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool on_press(QWidget* hit, QMouseEvent* event);
    bool on_release(QMouseEvent* event);
    void pass_over(QWidget* focused, Qt::FocusReason reason);
    bool forward(QWidget* hit, QMouseEvent* event);
    void note_move(QWidget* widget);
    void on_frame(double delta);
    bool reachable(QWidget* widget) const;

    QWidget* root_;
    QPointer<FrameDriver> frames_;
    double now_ = 0;
    double last_move_ = -1;
    bool listening_ = false;
    struct Moved {
        QPointer<QObject> alive;
        double at = 0;
    };
    QHash<const QObject*, Moved> moved_;
    // The button held now and the time it was pressed, to let it go if it moves under the finger.
    QPointer<QWidget> held_;
    double held_since_ = 0;
    // The control a redirected press went to, and from the finger to where it was delivered, so the
    // finger's moves and its release follow it there.
    QPointer<QWidget> redirected_;
    QPoint redirect_offset_;
};
