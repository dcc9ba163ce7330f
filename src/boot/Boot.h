#pragma once

#include "ui/kit/UiServices.h"

#include <QImage>
#include <QWidget>

class BootAwning;
class QLabel;
class UiLabel;
class UiProgressBar;

// The first screen of the program, and the screen an update reload comes back to. When built it
// runs its start sequence at once (mount the installed patch pack, start the update check, open a
// session for a returning player), so its first frame already reads "ready"; 0.35 s of frames later
// it asks for the main screen. Fixed colours: the splash ignores the theme.
class Boot : public QWidget {
    Q_OBJECT

public:
    static constexpr double HANDOVER_DELAY = 0.35;

    explicit Boot(const UiServices& ui, QWidget* parent = nullptr);

    // Called once per frame by the frame driver: counts the time on screen up to the hand-over.
    void process_frame(double delta);

    double elapsed() const { return elapsed_; }
    bool handover_made() const { return handover_made_; }
    const UiLabel* status_label() const { return status_label_; }
    const UiProgressBar* progress_bar() const { return progress_bar_; }
    const BootAwning* awning() const { return awning_; }
    // The app icon as this start found it (the patch pack's when one is mounted); null when missing.
    const QImage& app_icon() const { return app_icon_; }

signals:
    // Sent once, on the last frame before the hand-over's: the main screen waiting behind the splash
    // can catch up with what changed since it was prepared, while it is still hidden.
    void handover_coming();
    // Sent once, on the first frame at or past HANDOVER_DELAY: the window shows the main screen.
    void handover_requested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void run_start_sequence();
    void set_step(const QString& status_key, double bar_value);

    BootAwning* awning_ = nullptr;
    QLabel* icon_ = nullptr;
    QImage app_icon_;
    UiLabel* status_label_ = nullptr;
    UiProgressBar* progress_bar_ = nullptr;
    UiLabel* version_label_ = nullptr;
    double elapsed_ = 0.0;
    bool handover_announced_ = false;
    bool handover_made_ = false;
    const UiServices ui_;
};
