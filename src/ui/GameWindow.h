#pragma once

#include "ui/kit/UiServices.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class Boot;
class FrameDriver;
class MainUI;
class QVBoxLayout;

// The game's top-level window. It shows the boot splash first and, when the splash hands over, a
// new main screen in its place; an update reload brings a new splash, which hands over to a new
// main screen. The services outlive every screen. Screens are laid out for a portrait canvas 540 px
// wide and follow the window's size.
//
// The splash's wait is put to use: once the splash is on screen, the main screen is built behind
// it, hidden, and painted off screen, and painted off screen once more a frame before the hand-over
// (its header may have changed by then, a toast may have come), so the hand-over only has to show it.
class GameWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int DEFAULT_WIDTH = 540;
    static constexpr int DEFAULT_HEIGHT = 960;
    // Narrower than this, the modal cards (468 px) no longer fit across.
    static constexpr int MIN_WIDTH = 480;
    static constexpr int MIN_HEIGHT = 640;

    // Starts the game's frames for the first splash, just before the window is made. The splash
    // counts its 0.35 s from the moment it is built, so its layout, the window's appearing and its
    // first paint happen within that time rather than before it. The font is installed first: it
    // belongs to every screen, not to the splash's time.
    static void start_frames(FrameDriver& frames);

    // The window is where the interface meets the services' owner: it resolves the services once
    // and hands them to the splash and every main screen. `screenshot_dir` is handed to every main
    // screen; empty leaves the screenshot tour off.
    explicit GameWindow(const QString& screenshot_dir = QString(), QWidget* parent = nullptr);

    // The screen showing now: exactly one of them is set.
    Boot* boot() const;
    MainUI* main_ui() const;
    // The main screen built behind the splash, not yet shown; null when none is waiting.
    MainUI* prepared_main_ui() const;

    QSize sizeHint() const override;

signals:
    // The main screen behind the splash is built and has painted off screen.
    void main_ui_prepared();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    const UiServices ui_;
    // The game is saved at once when the window closes, when the application quits (a signal to
    // end it included) and when it stops being the active one (a phone sending it to the
    // background, a desktop locking its session), so none of this loses the play since the last
    // autosave. A screenshot run leaves the save as it was.
    void save_game();
    void show_boot();
    void show_main();
    // The previous screen goes at the end of the frame: the switch may be asked from inside it.
    void replace_screen(QWidget* next);
    // Assets that the patch pack the splash has just mounted may replace.
    void apply_boot_assets(const Boot& boot);
    void prepare_main();
    void paint_prepared_main();
    void paint_main_off_screen(int paints);
    void discard_prepared_main();

    QString screenshot_dir_;
    QVBoxLayout* layout_ = nullptr;
    QPointer<QWidget> screen_;
    QPointer<Boot> boot_;
    QPointer<MainUI> main_ui_;
    QPointer<MainUI> prepared_;
};
