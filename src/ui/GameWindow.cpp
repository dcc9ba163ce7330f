#include "ui/GameWindow.h"

#include "ui/kit/Fonts.h"
#include "boot/Boot.h"
#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/OtaManager.h"
#include "core/Preferences.h"
#include "core/Services.h"
#include "ui/MainUI.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTimer>

namespace {
// Widgets that often paint the same again keep an image of it from their second paint on, so two
// paints off screen leave the first one on screen nothing to work out.
constexpr int kPreparePaints = 2;
// Just before the hand-over, one paint catches up with what changed since: new text is laid out
// again, and what did not change is still in its images. It stays well within the frame it uses.
constexpr int kCatchUpPaints = 1;
} // namespace


GameWindow::GameWindow(const QString& screenshot_dir, QWidget* parent)
    : QWidget(parent), ui_(UiServices::of(Services::current())), screenshot_dir_(screenshot_dir)
{
    setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    if (OtaManager* ota = ui_.ota)
        connect(ota, &OtaManager::reload_requested, this, &GameWindow::show_boot);
    connect(qGuiApp, &QCoreApplication::aboutToQuit, this, &GameWindow::save_game);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            save_game();
    });
    show_boot();
}

void GameWindow::start_frames(FrameDriver& frames)
{
    Fonts::install_application_font();
    frames.start();
}

Boot* GameWindow::boot() const { return boot_; }

MainUI* GameWindow::main_ui() const { return main_ui_; }

MainUI* GameWindow::prepared_main_ui() const { return prepared_; }

QSize GameWindow::sizeHint() const { return {DEFAULT_WIDTH, DEFAULT_HEIGHT}; }

void GameWindow::show_boot()
{
    // Text is laid out once in the game's font; the splash's pack rarely brings another one.
    Fonts::install_application_font();
    Fonts::set_text_scale(ui_.prefs ? ui_.prefs->text_scale() : 1.0);
    // A main screen prepared for an earlier splash was built with the assets of before the reload.
    discard_prepared_main();
    auto* boot = new Boot(ui_, this);
    connect(boot, &Boot::handover_coming, this, [this] { paint_main_off_screen(kCatchUpPaints); });
    connect(boot, &Boot::handover_requested, this, &GameWindow::show_main);
    // Its first paint is the cue to prepare the main screen; a screenshot run keeps the tour from
    // starting behind the splash.
    if (screenshot_dir_.isEmpty())
        boot->installEventFilter(this);
    boot_ = boot;
    main_ui_ = nullptr;
    replace_screen(boot);
    apply_boot_assets(*boot);
}

void GameWindow::show_main()
{
    // Without a prepared one (the splash handed over before it was painted), built now.
    MainUI* main_ui = prepared_ ? prepared_.data() : new MainUI(ui_, screenshot_dir_, this);
    prepared_ = nullptr;
    main_ui_ = main_ui;
    boot_ = nullptr;
    replace_screen(main_ui);
    // The tab keys reach the main screen from the start, before anything has been clicked.
    main_ui->setFocus(Qt::OtherFocusReason);
}

void GameWindow::replace_screen(QWidget* next)
{
    if (screen_) {
        layout_->removeWidget(screen_);
        screen_->hide();
        screen_->deleteLater();
    }
    screen_ = next;
    layout_->addWidget(next);
    next->show();
}

void GameWindow::apply_boot_assets(const Boot& boot)
{
    Fonts::install_application_font();
    if (!boot.app_icon().isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(boot.app_icon())));
}

bool GameWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched == boot_) {
        // Only the first paint is the cue.
        watched->removeEventFilter(this);
        // After the splash's frame has reached the screen.
        QTimer::singleShot(0, this, &GameWindow::prepare_main);
    }
    return QWidget::eventFilter(watched, event);
}

void GameWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (prepared_)
        prepared_->setGeometry(rect());
}

void GameWindow::closeEvent(QCloseEvent* event)
{
    save_game();
    QWidget::closeEvent(event);
}

void GameWindow::save_game()
{
    // The tour's run is for its pictures: it skips the welcome, which must not become the
    // player's, and quits within a couple of seconds, before any autosave.
    if (!screenshot_dir_.isEmpty())
        return;
    // Time away not yet seen is credited first: the save's stamp marks everything up to now as
    // played, so a gap left out of it would never be credited.
    if (FrameDriver* frames = ui_.frames)
        frames->catch_up();
    if (GameState* game = ui_.game)
        game->save_local();
}

void GameWindow::prepare_main()
{
    if (!boot_ || boot_->handover_made() || prepared_)
        return;
    prepared_ = new MainUI(ui_, screenshot_dir_, this);
    // Hidden explicitly, so that showing the window again cannot bring it up before the hand-over.
    prepared_->hide();
    prepared_->setGeometry(rect());
    // The screen's start (the welcome or the offline dialog) is queued; paint once it has run.
    QTimer::singleShot(0, this, &GameWindow::paint_prepared_main);
}

void GameWindow::paint_main_off_screen(int paints)
{
    if (!prepared_)
        return;
    const qreal dpr = devicePixelRatioF();
    QImage scratch((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    scratch.setDevicePixelRatio(dpr);
    for (int i = 0; i < paints; ++i)
        prepared_->render(&scratch);
}

void GameWindow::paint_prepared_main()
{
    if (!prepared_)
        return;
    paint_main_off_screen(kPreparePaints);
#if QT_CONFIG(accessibility)
    // Showing a widget announces it to the accessibility layer, which makes an interface for it
    // the first time it is asked; asked now, the hand-over finds them all made.
    for (QWidget* widget : prepared_->findChildren<QWidget*>()) {
        if (widget->isVisibleTo(prepared_))
            QAccessible::queryAccessibleInterface(widget);
    }
#endif
    emit main_ui_prepared();
}

void GameWindow::discard_prepared_main()
{
    if (prepared_)
        prepared_->deleteLater();
    prepared_ = nullptr;
}
