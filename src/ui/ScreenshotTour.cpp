/*
 * Works through STEPS, driven by the frame signal: begin_step applies a step's theme and tab,
 * on_frame counts the wait, capture writes the picture, then the next step begins or finish quits
 * the application. The members step_, phase_, waited_ and frames_left_ carry the progress from one
 * frame to the next, so the event loop is not blocked while waiting. A failed capture or write is
 * only logged, and the tour goes on.
 */
#include "ui/ScreenshotTour.h"

#include "core/AtomicFile.h"
#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/OnlineManager.h"
#include "core/ThemeManager.h"
#include "ui/MainUI.h"
#include "ui/screens/TabDefs.h"
#include "ui/screens/TabScreen.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QtDebug>

ScreenshotTour::ScreenshotTour(MainUI& ui, const UiServices& services, const QString& dir, QObject* parent)
    : QObject(parent), ui_(ui), services_(services), dir_(dir)
{
}

bool ScreenshotTour::start()
{
    // started_ is never cleared, so a second call returns false even after the tour has ended.
    if (started_)
        return false;
    started_ = true;
    running_ = true;
    if (!QDir().mkpath(dir_))
        qWarning("Screenshot tour: cannot create %s", qPrintable(dir_));
    FrameDriver* frames = services_.frames;
    if (!frames) {
        finish();
        return true;
    }
    frame_connection_ = connect(frames, &FrameDriver::frame, this, &ScreenshotTour::on_frame);
    begin_step();
    return true;
}

void ScreenshotTour::begin_step()
{
    const Step& step = STEPS[step_];
    // A change of theme rebuilds the whole screen before the tab is selected.
    if (ThemeManager* theme = services_.theme)
        theme->set_dark(step.dark);
    ui_.switch_tab(step.tab);
    waited_ = 0;
    frames_left_ = SETTLE_FRAMES;
    phase_ = Phase::Settle;
    if (step.tab == TAB_HAL) {
        if (OnlineManager* online = services_.online) {
            const GameState* game = services_.game;
            online->ensure_session(game ? game->shop_name : QString());
        }
        // The hall wait leaves frames_left_ untouched, so the full settle count still follows the
        // refresh.
        phase_ = Phase::HallWait;
    }
}

void ScreenshotTour::on_frame(double delta)
{
    if (!running_)
        return;
    if (phase_ == Phase::HallWait) {
        waited_ += delta;
        if (waited_ < HALL_WAIT)
            return;
        TabScreen* hall = ui_.tab(TAB_HAL);
        if (hall && hall->has_refresh_sub())
            hall->refresh_sub();
        phase_ = Phase::Settle;
        return;
    }
    // With SETTLE_FRAMES at 4, three frames return here and the fourth one captures.
    if (--frames_left_ > 0)
        return;
    capture();
    if (++step_ < STEPS.size())
        begin_step();
    else
        finish();
}

void ScreenshotTour::capture() const
{
    const QPixmap image = ui_.window()->grab();
    const QString path = QDir(dir_).filePath(QString::fromLatin1(STEPS[step_].file));
    // A window that cannot be captured leaves this step without a file.
    if (image.isNull()) {
        qWarning("Screenshot tour: no image for %s", qPrintable(path));
        return;
    }
    // Encoded in memory first, so a failed encoding never reaches the file write.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || !AtomicFile::write(path, png))
        qWarning("Screenshot tour: cannot write %s", qPrintable(path));
}

void ScreenshotTour::finish()
{
    running_ = false;
    disconnect(frame_connection_);
    QCoreApplication::quit();
}
