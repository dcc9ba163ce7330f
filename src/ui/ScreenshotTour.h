#pragma once

#include "ui/kit/UiServices.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <array>

class MainUI;

// The scripted tour of the launch option --test-screenshots: six steps, each setting the theme and a
// tab, letting the screen settle and writing the window's image as a PNG into the directory; then
// the program quits. All waiting counts frames of the frame driver, so the game keeps running
// meanwhile and a test can pump frames quickly.
class ScreenshotTour : public QObject {
    Q_OBJECT

public:
    struct Step {
        int tab;
        bool dark;
        const char* file;
    };
    static constexpr std::array<Step, 6> STEPS{{
        {0, false, "01_shop.png"},
        {1, false, "02_upgrades.png"},
        {4, false, "03_staff.png"},
        {5, false, "04_branches.png"},
        {6, false, "05_hal.png"},
        {0, true, "06_shop_dark.png"},
    }};
    static constexpr double HALL_WAIT = 0.8;
    static constexpr int SETTLE_FRAMES = 4;

    ScreenshotTour(MainUI& ui, const UiServices& services, const QString& dir, QObject* parent = nullptr);

    // Runs the tour once; false when it has already been started.
    bool start();
    bool is_running() const { return running_; }
    bool has_started() const { return started_; }

private:
    enum class Phase { HallWait, Settle };

    void begin_step();
    void on_frame(double delta);
    void capture() const;
    void finish();

    MainUI& ui_;
    const UiServices services_;
    QString dir_;
    bool started_ = false;
    bool running_ = false;
    size_t step_ = 0;
    Phase phase_ = Phase::Settle;
    double waited_ = 0;
    int frames_left_ = 0;
    QMetaObject::Connection frame_connection_;
};
