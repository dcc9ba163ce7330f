/*
 * Checks where presses and keys end up: small controls take presses from a grown area around them,
 * split halfway with neighbours, and ignore presses just after they have moved. The first tests
 * place buttons by hand in KitFixture and move a fake clock. The last two build the whole MainUI,
 * bring up a tab, dialog or hall view and hand it to walk, which scrolls through it and presses at
 * many points. PressRecorder swallows those presses and reports the control reached, so the walk
 * changes nothing in the game.
 */
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/OnlineManager.h"
#include "core/Services.h"
#include "ui/MainUI.h"
#include "ui/kit/TouchTargets.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiServices.h"
#include "ui/kit/UiTextField.h"
#include "ui/screens/Modals.h"
#include "ui/screens/NavBar.h"
#include "ui/screens/NavItem.h"
#include "ui/screens/OnlineHalTab.h"
#include "ui/screens/TabDefs.h"
#include "ui/screens/modals/ModalId.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSignalSpy>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(ModalId)

namespace {

// Sits on every widget of a screen and takes each press for itself, noting the control it reached
// (or the bare widget, when it reached none): the walk presses everywhere without setting anything off.
class PressRecorder : public QObject {
public:
    // The root is only borrowed and must outlive the recorder. Qt drops the event filters when the
    // recorder is destroyed.
    explicit PressRecorder(QWidget* root) : root_(root) {}

    // Covers the root and its descendants at the time of the call, hidden ones included. A widget
    // created later is not watched, so call this once the screen is complete.
    void watch()
    {
        root_->installEventFilter(this);
        for (QWidget* w : root_->findChildren<QWidget*>())
            w->installEventFilter(this);
    }

    // Presses and lets go at `point` (root's coordinates) on the widget under it, as a finger does.
    QWidget* press_at(const QPoint& point)
    {
        // The result of the previous press is cleared first, so a press that reaches no watched
        // widget returns null and not the old hit.
        hit_ = nullptr;
        pressed_ = false;
        QWidget* under = root_->childAt(point);
        // childAt gives null where no child lies under the point; the finger then touches the root
        // itself.
        QWidget* target = under ? under : root_;
        const QPoint local = target->mapFrom(root_, point);
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        QTest::mouseRelease(target, Qt::LeftButton, {}, local);
        return hit_;
    }
    bool pressed() const { return pressed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Two quick presses close together can arrive as a double-click, which has to count as a
        // press here.
        case QEvent::MouseButtonDblClick:
            // Only the first press after press_at clears the flag is noted; a further one in the
            // same tap cannot overwrite the hit.
            if (!pressed_) {
                // The cast holds because watch puts the filter on widgets only.
                auto* w = static_cast<QWidget*>(watched);
                QWidget* control = TouchTargets::control_of(w, root_);
                hit_ = control ? control : w;
                pressed_ = true;
            }
            // Both parts are needed: returning true keeps the event from the widget, and accepting
            // it keeps Qt from offering it to the parent next.
            event->accept();
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            event->accept();
            return true;
        default:
            // Paint, layout and other events go through, so the screen goes on working while it is
            // watched.
            return false;
        }
    }

private:
    QWidget* root_;
    QWidget* hit_ = nullptr;
    bool pressed_ = false;
};

// Only the third look differs. held_button_shows_pressed compares pixels with these two fills, so
// a change here must be made there too.
UiButton::Looks plain_looks()
{
    PanelLook normal;
    normal.fill = QColor(0x1E, 0x8E, 0x5A);
    PanelLook pressed = normal;
    pressed.fill = QColor(0x10, 0x50, 0x30);
    UiButton::Looks looks{normal, normal, pressed, normal};
    return looks;
}

// The parent owns the button, and the geometry is in the parent's coordinates. The button is not
// shown here, so make it before the parent is shown or it stays hidden.
UiButton* small_button(QWidget* parent, const QRect& geometry, const QString& name)
{
    auto* b = new UiButton(QString(), plain_looks(), 10, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    return b;
}

// The child of `root` that holds `widget`.
QWidget* layer_of(QWidget* widget, QWidget* root)
{
    // A direct child of root comes back unchanged, and so does root, which stands for a point with
    // no child under it. A widget outside root climbs until it runs out of parents and gives null.
    while (widget && widget != root && widget->parentWidget() != root)
        widget = widget->parentWidget();
    return widget;
}

// Straight-line distance from the point to the nearest pixel of the rectangle, 0 inside it. For a
// 20 × 20 button at 100,100 the right() edge is 119, so the point 122,110 gives dx 3, dy 0 and a
// distance of 3.
double distance(const QRect& rect, const QPoint& p)
{
    const double dx = std::max({rect.left() - p.x(), 0, p.x() - rect.right()});
    const double dy = std::max({rect.top() - p.y(), 0, p.y() - rect.bottom()});
    return std::hypot(dx, dy);
}

// A frame driver on a clock the test moves, running, so that moves on screen count.
struct TestFrames {
    // The clock captures this, so a TestFrames must stay where it was built and not be copied.
    TestFrames() : driver(nullptr, [this] { return now_ns; }) { driver.start(); }
    void advance(double seconds)
    {
        // The clock moves first and the driver then ticks once, however long the step: 0.25
        // becomes 250,000,000 ns in a single frame. A step of 0 still ticks.
        now_ns += qint64(seconds * 1e9);
        driver.tick();
    }
    // Declared before the driver, so it has its value by the time the driver is built and started
    // with a clock that reads it.
    qint64 now_ns = 1'000'000'000;
    FrameDriver driver;
};

// A bare window with controls placed by hand, the component on it.
struct KitFixture {
    KitFixture()
    {
        root.resize(300, 300);
        targets = new TouchTargets(&root, &frames.driver);
    }
    void show()
    {
        root.show();
        // Lets pending show and layout events run, so that positions are final before a test
        // presses.
        QCoreApplication::processEvents();
    }
    // Declared before the window and so destroyed after it: the driver handed to targets outlives
    // the root.
    TestFrames frames;
    QWidget root;
    TouchTargets* targets = nullptr;
};

} // namespace

namespace {

// Scrolls `area` through and presses at the edges of every control's grown area and all over the
// screen at each place, checking where each press went.
void walk(MainUI& ui, QScrollArea* area)
{
    // The column's drag holds a press back and hands it on by its place on the screen, which lies
    // outside the small offscreen screen for most of a 960-pixel window: the walk scrolls by the bar.
    QScroller::ungrabGesture(ui.scroll_area()->viewport());
    QCoreApplication::processEvents();

    // Scrolled through from top to bottom, a viewport's height less a strip at a time.
    QScrollBar* bar = area ? area->verticalScrollBar() : nullptr;
    // Successive stops overlap by 100 pixels, so a control up to that height which is cut off at
    // one stop is whole at the next. With a viewport of 700 the step is 600. The lower bound keeps
    // the step positive for a small viewport.
    const int step = area ? std::max(100, area->viewport()->height() - 100) : 1;
    // Without a scroll bar the end is 0 and the loop makes a single pass.
    const int end = bar ? bar->maximum() : 0;
    int checked = 0;
    // The last step is cut short to land on the end: with a step of 600 and an end of 1300 the
    // stops are 0, 600, 1200 and 1300.
    for (int value = 0;; value = std::min(value + step, end)) {
        if (bar)
            bar->setValue(value);
        QCoreApplication::processEvents();
        // A fresh recorder for each stop also covers widgets that scrolling brought into being;
        // the old one took its filters with it.
        PressRecorder recorder(&ui);
        recorder.watch();

        // The controls the player can see whole, uncovered, and all of them for the neighbours' halves.
        QVector<QWidget*> controls;
        for (QWidget* w : ui.findChildren<QWidget*>()) {
            // The first condition leaves out widgets inside a control, which would otherwise count
            // as neighbours of their own control. Disabled controls stay in the list.
            if (TouchTargets::control_of(w, &ui) == w && !TouchTargets::visible_rect(w, &ui).isEmpty())
                controls.append(w);
        }
        const auto uncovered = [&ui](QWidget* control) {
            const QRect v = TouchTargets::visible_rect(control, &ui);
            // Samples the centre and the corners of the visible part. If the topmost widget at one
            // of them belongs to something else, the control counts as covered and is not pressed.
            for (const QPoint& p : {v.center(), v.topLeft(), v.topRight(), v.bottomLeft(), v.bottomRight()}) {
                if (TouchTargets::control_of(ui.childAt(p), &ui) != control)
                    return false;
            }
            return true;
        };

        for (QWidget* control : controls) {
            // A disabled control is no target, but it remains a neighbour below and keeps its half
            // of the gap.
            if (!control->isEnabled() || !uncovered(control))
                continue;
            const QRect visible = TouchTargets::visible_rect(control, &ui);
            QWidget* parent = control->parentWidget();
            // Growth is expected only inside what the parent shows, so a control near the edge of
            // a viewport is not sampled beyond that edge.
            const QRect clip = parent == &ui ? ui.rect() : TouchTargets::visible_rect(parent, &ui);
            const QRect area44 = TouchTargets::grown(QRect(control->mapTo(&ui, QPoint()), control->size())) & clip;
            // Takes one more pixel off the right and bottom, so those samples lie just inside the
            // border of the area and not on it.
            const QRect in = area44.adjusted(0, 0, -1, -1);
            const QPoint samples[] = {in.topLeft(), in.topRight(), in.bottomLeft(), in.bottomRight(),
                                      QPoint(in.center().x(), in.top()), QPoint(in.center().x(), in.bottom()),
                                      QPoint(in.left(), in.center().y()), QPoint(in.right(), in.center().y()),
                                      visible.center()};
            for (const QPoint& s : samples) {
                QWidget* under = ui.childAt(s);
                if (layer_of(under ? under : &ui, &ui) != layer_of(control, &ui))
                    continue; // another layer lies over this point, its presses are its own
                const double own = distance(visible, s);
                // Stands for no neighbour in the layer: own is then always the smaller, and the
                // control must take the press.
                double nearest_other = 1e9;
                for (QWidget* other : controls) {
                    if (other != control && layer_of(other, &ui) == layer_of(control, &ui))
                        nearest_other = std::min(nearest_other, distance(TouchTargets::visible_rect(other, &ui), s));
                }
                // Distances are measured between whole pixels, so near the middle either side may
                // win. With buttons ending at 119 and starting at 130, x 124 gives 5 against 6 and
                // is skipped, while x 122 gives 3 against 8 and is tested.
                if (std::abs(nearest_other - own) <= 1.5)
                    continue; // on the halfway line
                QWidget* hit = recorder.press_at(s);
                const QRect v = visible;
                // Put together before the checks, so a failure names the control, its visible
                // rectangle, the point and what was reached.
                const QString where = QStringLiteral("%1 \"%2\" at %3,%4 %5x%6, pressed at %7,%8, reached %9")
                                          .arg(QString::fromLatin1(control->metaObject()->className()),
                                               qobject_cast<QAbstractButton*>(control)
                                                   ? static_cast<QAbstractButton*>(control)->text()
                                                   : control->objectName())
                                          .arg(v.x())
                                          .arg(v.y())
                                          .arg(v.width())
                                          .arg(v.height())
                                          .arg(s.x())
                                          .arg(s.y())
                                          .arg(hit ? QString::fromLatin1(hit->metaObject()->className()) : "nothing");
                // Nearer to this control, it must get the press. Nearer to another, it must not,
                // but the other is not required to get it, since that one may be disabled.
                if (own < nearest_other)
                    QVERIFY2(hit == control, qPrintable(where));
                else
                    QVERIFY2(hit != control, qPrintable(where));
                ++checked;
            }
        }

        // Anywhere on the screen: a press reaches only a control the player can see, in the layer
        // the finger touched, no farther than half a finger from it.
        for (int y = 2; y < ui.height(); y += 23) {
            for (int x = 2; x < ui.width(); x += 23) {
                const QPoint s(x, y);
                QWidget* hit = recorder.press_at(s);
                // A press that ended on a bare widget is fine anywhere; only controls have to
                // justify being reached.
                if (!hit || !TouchTargets::is_control(hit))
                    continue;
                const QRect visible = TouchTargets::visible_rect(hit, &ui);
                QWidget* under = ui.childAt(s);
                const QString where = QStringLiteral("%1,%2 reached %3").arg(x).arg(y).arg(hit->metaObject()->className());
                QVERIFY2(!visible.isEmpty(), qPrintable(where));
                QVERIFY2(layer_of(hit, &ui) == layer_of(under ? under : &ui, &ui), qPrintable(where));
                // The limit holds for the visible part, so a control that is mostly scrolled away
                // cannot be reached from where its hidden part would be.
                QVERIFY2(distance(visible, s) <= TouchTargets::MIN_SIZE / 2, qPrintable(where));
            }
        }
        // Tested at the end of the body, so the bottom position is walked once and a screen that
        // does not scroll is still walked.
        if (value >= end)
            break;
    }
    // Without this a screen whose controls were all skipped would pass. A failed check returns
    // from walk alone and not from its caller, so both callers make it their last statement.
    QVERIFY(checked > 0);
}

} // namespace

class TestTouch : public QObject {
    Q_OBJECT

private slots:
    void grown_areas_data();
    void grown_areas();
    void redirected_press_clicks_once();
    void hidden_and_clipped_controls_take_no_presses_data();
    void hidden_and_clipped_controls_take_no_presses();
    void moved_controls_ignore_presses_data();
    void moved_controls_ignore_presses();
    void button_moved_while_held_does_not_click_data();
    void button_moved_while_held_does_not_click();
    void held_button_shows_pressed_data();
    void held_button_shows_pressed();
    void tab_keys_data();
    void tab_keys();
    void keyboard_presses_and_focus_ring();
    void every_screen_meets_the_rule_data();
    void every_screen_meets_the_rule();
    void online_hall_meets_the_rule_data();
    void online_hall_meets_the_rule();
};

// ---- The rule on a hand-made screen -----------------------------------------------------------------

void TestTouch::grown_areas_data()
{
    // A 20-pixel button grows by 12 on each side to reach 44, so "a" takes x and y from 88 to 131:
    // y 89 is in, y 86 is out. At x 122 the distances are 3 to "a" and 8 to "b"; at x 127 they are
    // the other way round.
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("expected"); // object name; empty: no control

    // "a" and "b": 20 × 20 at x 100 and 130, a 10-pixel gap; "big" 60 × 60 far off; "off" disabled.
    QTest::newRow("on a") << QPoint(110, 110) << "a";
    QTest::newRow("12 above a: its 44 pixels") << QPoint(110, 89) << "a";
    QTest::newRow("beyond a's 44 pixels") << QPoint(110, 86) << "";
    QTest::newRow("left of a, inside 44") << QPoint(90, 110) << "a";
    QTest::newRow("gap, a's half") << QPoint(122, 110) << "a";
    QTest::newRow("gap, b's half") << QPoint(127, 110) << "b";
    QTest::newRow("right of b") << QPoint(160, 110) << "b";
    QTest::newRow("beside the big one: no growth") << QPoint(195, 230) << "";
    QTest::newRow("beside the disabled one: none") << QPoint(40, 245) << "";
    QTest::newRow("between a and a disabled one: a's half") << QPoint(110, 124) << "a";
    // Still inside the 44 pixels of "a", but 11 from it and only 5 from the disabled "under". The
    // point belongs to the disabled button's half, so nothing is reached.
    QTest::newRow("between a and a disabled one: its half") << QPoint(110, 130) << "";
}

void TestTouch::grown_areas()
{
    QFETCH(QPoint, point);
    QFETCH(QString, expected);

    KitFixture f;
    small_button(&f.root, QRect(100, 100, 20, 20), QStringLiteral("a"));
    small_button(&f.root, QRect(130, 100, 20, 20), QStringLiteral("b"));
    small_button(&f.root, QRect(200, 200, 60, 60), QStringLiteral("big"));
    small_button(&f.root, QRect(30, 250, 20, 20), QStringLiteral("off"))->setEnabled(false);
    small_button(&f.root, QRect(100, 135, 20, 20), QStringLiteral("under"))->setEnabled(false);
    f.show();
    // Made after the buttons exist, since watch covers only the widgets present when it is called.
    PressRecorder recorder(&f.root);
    recorder.watch();

    QWidget* hit = recorder.press_at(point);
    // A press on the bare window and a press that reached nothing both become an empty name, which
    // is how the rows write "no control".
    const bool control = hit && TouchTargets::is_control(hit);
    QCOMPARE(control ? hit->objectName() : QString(), expected);
}

void TestTouch::redirected_press_clicks_once()
{
    KitFixture f;
    UiButton* button = small_button(&f.root, QRect(100, 100, 20, 20), QStringLiteral("a"));
    f.show();
    QSignalSpy clicked(button, &QAbstractButton::clicked);

    // Beside the button, released where pressed: one click.
    QTest::mousePress(&f.root, Qt::LeftButton, {}, QPoint(95, 95));
    // The events are sent to the window at a point 5 pixels outside the button, so only a
    // redirected press can put it down.
    QVERIFY(button->isDown());
    QTest::mouseRelease(&f.root, Qt::LeftButton, {}, QPoint(95, 95));
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!button->isDown());

    // The finger slides well away before letting go: no click, and the button is up again.
    QTest::mousePress(&f.root, Qt::LeftButton, {}, QPoint(95, 95));
    // 20,20 lies outside the grown area as well, which starts at 88. The count below stays at the
    // 1 from the first press.
    QTest::mouseMove(&f.root, QPoint(20, 20));
    QTest::mouseRelease(&f.root, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!button->isDown());

    // A thin text field takes the caret from a press just above it.
    auto* field = new QLineEdit(&f.root);
    // At 24 pixels high the field grows by 10 above and below, so its area starts at y 190 and the
    // press at 193 is inside.
    field->setGeometry(100, 200, 150, 24);
    // A child added to a window that is already visible stays hidden until it is shown.
    field->show();
    QTest::mouseClick(&f.root, Qt::LeftButton, {}, QPoint(150, 193));
    QVERIFY(field->hasFocus());
}

void TestTouch::hidden_and_clipped_controls_take_no_presses_data()
{
    QTest::addColumn<QString>("case_name");
    QTest::newRow("hidden") << "hidden";
    QTest::newRow("scrolled out of the viewport") << "clipped";
    QTest::newRow("under a covering panel") << "covered";
}

void TestTouch::hidden_and_clipped_controls_take_no_presses()
{
    QFETCH(QString, case_name);

    KitFixture f;
    // A viewport from y 100 to 200; the button sits 10 pixels above it, scrolled away.
    auto* area = new QScrollArea(&f.root);
    area->setGeometry(0, 100, 300, 100);
    area->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget;
    // A column of 400 in a viewport of 100 gives the scroll bar the range it needs to reach 100.
    column->resize(300, 400);
    area->setWidget(column);
    UiButton* button = nullptr;
    if (case_name == "clipped") {
        button = small_button(column, QRect(100, 70, 20, 20), QStringLiteral("a"));
        // The button is at 70 in the column; scrolled by 100 in a viewport that starts at 100, it
        // lands at y 70 to 89 of the window, where the viewport clips it.
        area->verticalScrollBar()->setValue(100);
    } else {
        button = small_button(&f.root, QRect(100, 30, 20, 20), QStringLiteral("a"));
    }
    if (case_name == "hidden")
        button->hide();
    if (case_name == "covered") {
        // Created after the button and therefore stacked above it. It covers y 0 to 59, which
        // takes in the button at 30 to 49.
        auto* cover = new QWidget(&f.root);
        cover->setGeometry(0, 0, 300, 60);
        cover->show();
    }
    f.show();
    PressRecorder recorder(&f.root);
    recorder.watch();

    // Inside what would be the button's 44 pixels, where the player sees no button.
    const QPoint points[] = {{110, 105}, {110, 55}, {95, 58}};
    // The button at y 30 would grow to x 88 to 131 and y 18 to 61, which holds the last two
    // points. The scrolled one would reach y 58 to 101, which holds the last point.
    for (const QPoint& point : points)
        QVERIFY2(recorder.press_at(point) != button, qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
}

void TestTouch::moved_controls_ignore_presses_data()
{
    // The rows at 0.25 and 0.35 seconds close in on the waiting time from both sides. In the last
    // row the driver is stopped, so a move does not count as seen and the press works at once.
    QTest::addColumn<double>("wait");
    QTest::addColumn<bool>("frames_running");
    QTest::addColumn<bool>("clicks");
    QTest::newRow("at once: ignored") << 0.0 << true << false;
    QTest::newRow("0.25 s later: ignored") << 0.25 << true << false;
    QTest::newRow("0.35 s later: pressed") << 0.35 << true << true;
    QTest::newRow("nothing on screen yet: pressed") << 0.0 << false << true;
}

void TestTouch::moved_controls_ignore_presses()
{
    QFETCH(double, wait);
    QFETCH(bool, frames_running);
    QFETCH(bool, clicks);

    // A column like a tab's: a card appears above the button and pushes it down.
    KitFixture f;
    auto* column = new QVBoxLayout(&f.root);
    auto* card = new QWidget;
    card->setFixedHeight(80);
    // A hidden widget takes no room in the layout, so showing it later is what moves the button.
    card->hide();
    column->addWidget(card);
    auto* button = new UiButton(QStringLiteral("Sat"), plain_looks(), 14);
    button->setFixedHeight(50);
    column->addWidget(button);
    // Takes up the spare height, so the button stays directly under the card and moves by the
    // card's height when it appears.
    column->addStretch(1);
    f.show();
    if (!frames_running)
        f.frames.driver.stop();
    QSignalSpy clicked(button, &QAbstractButton::clicked);

    card->show();
    // Runs the layout that moves the button. Without it the click would come before the move and
    // the wait would be measured from the wrong moment.
    QCoreApplication::processEvents();
    f.frames.advance(wait);
    // Aimed at the button itself, wherever it now is, so only the time since the move decides the
    // outcome.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), clicks ? 1 : 0);

    // Once it has settled, the same press clicks.
    if (!clicks) {
        f.frames.advance(0.4);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }
}

void TestTouch::button_moved_while_held_does_not_click_data()
{
    // The row held for a second more shows that waiting does not help: a press begun before the
    // move stays void even when the button has settled by the release.
    QTest::addColumn<bool>("beside");     // pressed in its grown area rather than on it
    QTest::addColumn<double>("hold");     // seconds between the move and the release
    QTest::newRow("on it, let go at once") << false << 0.0;
    QTest::newRow("on it, held a second more") << false << 1.0;
    QTest::newRow("beside it") << true << 0.0;
}

void TestTouch::button_moved_while_held_does_not_click()
{
    QFETCH(bool, beside);
    QFETCH(double, hold);

    KitFixture f;
    UiButton* button = small_button(&f.root, QRect(100, 100, 80, 30), QStringLiteral("a"));
    f.show();
    // Puts the first appearance a second in the past, so the press below is accepted, as the check
    // of isDown confirms.
    f.frames.advance(1.0);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    // The finger stays where it pressed; the list below it is laid out again by a few pixels.
    const QPoint finger = beside ? QPoint(140, 95) : QPoint(140, 115);
    QTest::mousePress(&f.root, Qt::LeftButton, {}, finger);
    QVERIFY(button->isDown());
    // Four pixels down, to y 104 to 133. The finger at y 115 is still over the button, so without
    // the rule this release would be an ordinary click.
    button->move(100, 104);
    f.frames.advance(hold);
    QTest::mouseRelease(&f.root, Qt::LeftButton, {}, finger);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!button->isDown());

    // Pressed again once it has settled, it clicks.
    f.frames.advance(0.4);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

// ---- Pressed state ---------------------------------------------------------------------------------

void TestTouch::held_button_shows_pressed_data()
{
    // Three ways for a press to end. After each the button must be up and look exactly as it did
    // before.
    QTest::addColumn<QString>("ending");
    QTest::newRow("released on it") << "release";
    QTest::newRow("released outside") << "outside";
    QTest::newRow("taken away while held") << "hidden";
}

void TestTouch::held_button_shows_pressed()
{
    QFETCH(QString, ending);

    KitFixture f;
    UiButton* button = small_button(&f.root, QRect(50, 50, 100, 40), QStringLiteral("a"));
    f.show();
    const auto grab = [button] {
        QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Only the button and its children are drawn, with no window background, onto a
        // transparent image. A pixel the button leaves out therefore keeps its transparency, which
        // the corner check relies on.
        button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage rest = grab();

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 20));
    const QImage held = grab();
    // The middle turns to the pressed fill; the body's corner comes in, leaving the corner empty.
    QCOMPARE(held.pixelColor(50, 20), QColor(0x10, 0x50, 0x30));
    // At rest the fill already reaches this pixel close to the corner, so the emptier corner while
    // held comes from the pressed state.
    QCOMPARE(rest.pixelColor(2, 1), QColor(0x1E, 0x8E, 0x5A));
    QVERIFY2(held.pixelColor(1, 1).alpha() < 255, qPrintable(held.pixelColor(1, 1).name()));

    if (ending == "release") {
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(50, 20));
    } else if (ending == "outside") {
        // In the button's own coordinates, where it is 100 wide, so the release falls well outside
        // it.
        QTest::mouseMove(button, QPoint(250, 20));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(250, 20));
    } else {
        // The button receives no release in this case; being hidden has to end the press by
        // itself.
        button->hide();
        button->show();
    }
    QVERIFY(!button->isDown());
    QCOMPARE(grab(), rest);
}

// ---- Keyboard --------------------------------------------------------------------------------------

void TestTouch::tab_keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("situation");
    // The index of the active tab, counted from 0, so key 2 expects 1. The window starts on tab 0,
    // and an expected 0 therefore means that the key changed nothing.
    QTest::addColumn<int>("expected");
    QTest::newRow("2: the second tab") << int(Qt::Key_2) << "" << 1;
    QTest::newRow("7: the last tab") << int(Qt::Key_7) << "" << 6;
    QTest::newRow("1 from another tab") << int(Qt::Key_1) << "from 4" << 0;
    QTest::newRow("8: no tab") << int(Qt::Key_8) << "" << 0;
    QTest::newRow("0: no tab") << int(Qt::Key_0) << "" << 0;
    QTest::newRow("a dialog is open") << int(Qt::Key_3) << "modal" << 0;
    QTest::newRow("a text field has the keys") << int(Qt::Key_3) << "field" << 0;
    QTest::newRow("with Ctrl: not ours") << int(Qt::Key_3) << "ctrl" << 0;
}

void TestTouch::tab_keys()
{
    QFETCH(int, key);
    QFETCH(QString, situation);
    QFETCH(int, expected);

    ServicesFixture services({.seed = 3});
    // Set before the window is built. The tab keys do nothing while a dialog is open, so the rows
    // need a screen without one.
    services.game().has_completed_welcome = true;
    MainUI ui(UiServices::of(services.services.get()), QString());
    ui.resize(540, 960);
    ui.show();
    QCoreApplication::processEvents();
    // Key 1 leads to tab 0, where the window starts, so this row moves to tab 4 first to make the
    // change visible.
    if (situation == "from 4") {
        ui.switch_tab(4);
        QTest::keyClick(&ui, Qt::Key(key));
        QCOMPARE(ui.active_tab(), expected);
        return;
    }
    if (situation == "modal")
        ui.open_modal(ModalId::Settings);
    // The key goes to the window itself, except in the field row, where the inner line edit has
    // the focus and gets it.
    QWidget* receiver = &ui;
    if (situation == "field") {
        auto* field = new UiTextField(UiServices::of(services.services.get()), QString(), QString(), 14, &ui);
        field->setGeometry(10, 200, 200, 40);
        field->show();
        field->line_edit()->setFocus(Qt::MouseFocusReason);
        receiver = field->line_edit();
    }
    QTest::keyClick(receiver, Qt::Key(key), situation == "ctrl" ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(ui.active_tab(), expected);
    // The digit must be typed as well as not switch the tab, which shows it was not swallowed on
    // the way.
    if (situation == "field")
        QCOMPARE(static_cast<QLineEdit*>(receiver)->text(), QStringLiteral("3"));
}

void TestTouch::keyboard_presses_and_focus_ring()
{
    KitFixture f;
    UiButton* first = small_button(&f.root, QRect(20, 20, 80, 40), QStringLiteral("first"));
    UiButton* second = small_button(&f.root, QRect(120, 20, 80, 40), QStringLiteral("second"));
    f.show();
    QSignalSpy first_clicks(first, &QAbstractButton::clicked);
    QSignalSpy second_clicks(second, &QAbstractButton::clicked);

    // A click gives no focus and no ring.
    first->clearFocus();
    // This click is the first of the counts below: Space makes 2 and Return makes 3.
    QTest::mouseClick(first, Qt::LeftButton);
    QVERIFY(!first->hasFocus());
    QVERIFY(!first->shows_focus_ring());

    // Focus brought by the keyboard shows the ring; Space and Return press the focused button.
    first->setFocus(Qt::TabFocusReason);
    QVERIFY(first->shows_focus_ring());
    // Kept to compare with later: once the focus moves on, the same button must be painted
    // differently.
    const QImage ringed = first->grab().toImage();
    QTest::keyClick(first, Qt::Key_Space);
    QCOMPARE(first_clicks.count(), 2);
    QTest::keyClick(first, Qt::Key_Return);
    QCOMPARE(first_clicks.count(), 3);

    // Tab moves it on: the ring goes with it.
    QTest::keyClick(first, Qt::Key_Tab);
    QVERIFY(second->hasFocus());
    QVERIFY(!first->shows_focus_ring());
    QVERIFY(second->shows_focus_ring());
    QVERIFY(first->grab().toImage() != ringed);
    QTest::keyClick(second, Qt::Key_Enter);
    QCOMPARE(second_clicks.count(), 1);

    // A panel laid over the second button (a dialog over the screen): Tab passes over it to the
    // panel's own button, and the keys no longer reach what the player cannot see.
    auto* cover = new QWidget(&f.root);
    // Covers x 110 to 299, which hides the second button at 120 to 199 and leaves the first,
    // ending at 99, in view.
    cover->setGeometry(110, 0, 190, 300);
    UiButton* on_cover = small_button(cover, QRect(100, 200, 80, 40), QStringLiteral("on cover"));
    cover->show();
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    QVERIFY(on_cover->hasFocus());
    // Focus is put on the covered button directly, since Tab no longer leads there. The count
    // stays at the 1 from the Enter key above.
    second->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(second, Qt::Key_Space);
    QTest::keyClick(second, Qt::Key_Return);
    QCOMPARE(second_clicks.count(), 1);
}

// ---- Every screen of the game ----------------------------------------------------------------------

void TestTouch::every_screen_meets_the_rule_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("tab");      // -1: a dialog instead
    QTest::addColumn<QString>("modal");
    QTest::addColumn<bool>("wealthy"); // every purchase affordable and an event waiting for an answer
    // For each language this gives every tab twice, new and wealthy, and then 11 dialogs with an
    // ordinary game. Row names count tabs from 1, the column from 0.
    for (const char* lang : {"tr", "en"}) {
        for (const bool wealthy : {false, true}) {
            const char* state = wealthy ? "wealthy" : "new";
            for (int tab = 0; tab < MainUI::TAB_COUNT; ++tab)
                QTest::addRow("%s, %s, tab %d", lang, state, tab + 1) << QString::fromLatin1(lang) << tab << QString()
                                                                     << wealthy;
        }
        for (const char* modal : {"welcome", "offline", "gift", "wheel", "album", "festival", "settings", "visit_shop",
                                  "statistics", "save_import", "damaged_save"})
            QTest::addRow("%s, %s", lang, modal) << QString::fromLatin1(lang) << -1 << QString::fromLatin1(modal) << false;
    }
}

void TestTouch::every_screen_meets_the_rule()
{
    QFETCH(QString, lang);
    QFETCH(int, tab);
    QFETCH(QString, modal);
    QFETCH(bool, wealthy);

    // Built without starting the game, so the damaged save can be written into its folder before
    // start reads it.
    ServicesFixture services;
    if (modal == "damaged_save") {
        // A save that no longer reads, and a backup of an earlier day to offer instead.
        QDir(services.dir.path()).mkpath(QStringLiteral("backups"));
        QFile broken(services.dir.filePath(QStringLiteral("save.json")));
        // The JSON breaks off inside its object, so it cannot be parsed.
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("{\"cash\": 12") > 0);
        // Closing flushes the text to disk before the game starts.
        broken.close();
        QFile backup(services.dir.filePath(QStringLiteral("backups/save-1800000000.json")));
        QVERIFY(backup.open(QIODevice::WriteOnly));
        backup.write(R"({"shop_name":"Bereket","lifetime_earnings":125000,"day_count":9,"has_completed_welcome":true,)"
                     R"("last_saved_unix":1800000000})");
        backup.close();
    }
    services.start({.lang = lang, .seed = 11});
    GameState& game = services.game();
    game.has_completed_welcome = true;
    // Set before the window is built, so the screens come up with affordable purchases and with a
    // waiting event that needs its own buttons.
    if (wealthy) {
        game.cash = 1e12;
        game.golden_apples = 5000;
        ActiveEvent event;
        event.type = QStringLiteral("veresiye");
        event.title = QStringLiteral("Emine");
        event.desc = QStringLiteral("Veresiye?");
        event.cost = 80;
        event.npc_name = QStringLiteral("Emine");
        game.active_event = event;
    }
    MainUI ui(UiServices::of(services.services.get()), QString());
    ui.resize(540, 960);
    ui.show();
    QCoreApplication::processEvents();
    if (tab >= 0) {
        ui.switch_tab(tab);
    } else {
        // Two dialogs get values to show; the others open with an empty map.
        QVariantMap payload;
        if (modal == "offline")
            payload = {{QStringLiteral("seconds"), qlonglong(3600)}, {QStringLiteral("amount"), 1250.0}};
        if (modal == "visit_shop")
            payload = {{QStringLiteral("player_id"), qlonglong(42)}, {QStringLiteral("shop_name"), QStringLiteral("Bostan")}};
        if (modal == "damaged_save")
            QVERIFY(game.damaged_save_offer());
        ui.open_modal(modal, payload);
        // If the dialog had not opened, the walk would press through the tab behind it and could
        // pass for the wrong reason.
        QVERIFY(ui.modals()->is_open());
    }
    // A dialog without a scroll area passes null here, and walk then makes one pass without
    // scrolling.
    walk(ui, tab >= 0 ? ui.scroll_area() : ui.modals()->findChild<QScrollArea*>());
}

void TestTouch::online_hall_meets_the_rule_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("sub");
    for (const char* lang : {"tr", "en"}) {
        for (const char* sub : {"borsa", "leaders", "market", "chat"})
            QTest::addRow("%s, %s", lang, sub) << QString::fromLatin1(lang) << QString::fromLatin1(sub);
    }
}

void TestTouch::online_hall_meets_the_rule()
{
    QFETCH(QString, lang);
    QFETCH(QString, sub);

    // Every view of the hall filled from a scripted server: trade buttons, visits, lots, the chat.
    TestHttpServer server;
    // Wraps a list of records as {"ok": true, key: [...]} for one path. Text that does not parse
    // turns into an empty array without an error, so a typing mistake here shows up only as an
    // empty view.
    const auto answer = [&server](const QString& path, const char* key, const char* records) {
        server.route("GET", path,
                     TestHttpServer::json({{"ok", true}, {key, QJsonDocument::fromJson(QByteArray(records)).array()}}));
    };
    answer(QStringLiteral("/api/borsa"), "commodities",
           R"([{"id":"muz","price":71,"change_pct":1.5},{"id":"nar","price":55,"change_pct":-2}])");
    answer(QStringLiteral("/api/leaderboard"), "entries",
           R"([{"player_id":3,"shop_name":"Bereket"},{"player_id":7,"shop_name":"Zerbostan"}])");
    // The second lot belongs to seller 7, the player id set below, so the market holds a lot of
    // the player's own beside someone else's.
    answer(QStringLiteral("/api/market/listings"), "listings",
           R"([{"id":5,"seller_id":21,"seller_name":"Bereket","commodity_id":"nar","qty":3,"unit_price":50},
               {"id":6,"seller_id":7,"commodity_id":"muz","qty":2,"unit_price":70}])");
    answer(QStringLiteral("/api/chat/feed"), "messages",
           R"([{"id":1,"shop_name":"Bereket","message":"selam"},{"id":2,"shop_name":"Ayşe","message":"merhaba"}])");

    // The routes are registered before this, so the first requests of the game already find their
    // answers.
    ServicesFixture services({.parts = ONLINE_GAME_PARTS, .lang = lang, .server_url = server.base_url()});
    services.game().has_completed_welcome = true;
    services.game().cash = 1e9;
    OnlineManager& online = *services.services->online();
    online.set_request_timeout_ms(2000);
    // Token and player id are written by hand before the window exists, in place of a sign-in with
    // the server.
    online.auth_token = QStringLiteral("tok-touch");
    online.player_id = 7;
    MainUI ui(UiServices::of(services.services.get()), QString());
    ui.resize(540, 960);
    ui.show();
    QCoreApplication::processEvents();

    ui.switch_tab(TAB_HAL);
    // Waits for as many requests as there are routes. It counts requests received and not answers
    // shown, and keeps the event loop running meanwhile.
    QVERIFY(QTest::qWaitFor([&server] { return server.requests().size() >= 4; }, 3000));
    auto* hall = static_cast<OnlineHalTab*>(ui.tab(TAB_HAL));
    // The pills are found by object name, such as hal_pill_chat, so renaming them breaks this
    // lookup and the check below reports it.
    auto* pill = hall->findChild<QAbstractButton*>(QStringLiteral("hal_pill_") + sub);
    QVERIFY(pill);
    // Called on the button directly and not through a press, so getting to the view does not
    // depend on the rule being tested.
    pill->click();
    QVERIFY(QTest::qWaitFor([hall, &sub] { return hall->active_sub() == sub; }));
    // Gives answers still on their way time to fill the view, so that the walk does not measure
    // controls that are about to move.
    QTest::qWait(200);

    walk(ui, ui.scroll_area());
}

QTEST_MAIN(TestTouch)
#include "tst_touch.moc"
