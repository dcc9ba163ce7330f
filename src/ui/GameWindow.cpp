#include "ui/GameWindow.h"

#include "app/Fonts.h"
#include "boot/Boot.h"
#include "core/OtaManager.h"
#include "core/Services.h"
#include "ui/MainUI.h"

#include <QBoxLayout>
#include <QIcon>
#include <QPixmap>


GameWindow::GameWindow(const QString& screenshot_dir, QWidget* parent)
    : QWidget(parent), screenshot_dir_(screenshot_dir)
{
    setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    if (OtaManager* ota = service<OtaManager>())
        connect(ota, &OtaManager::reload_requested, this, &GameWindow::show_boot);
    show_boot();
}

Boot* GameWindow::boot() const { return boot_; }

MainUI* GameWindow::main_ui() const { return main_ui_; }

QSize GameWindow::sizeHint() const { return {DEFAULT_WIDTH, DEFAULT_HEIGHT}; }

void GameWindow::show_boot()
{
    // Text is laid out once in the game's font; the splash's pack rarely brings another one.
    Fonts::install_application_font();
    auto* boot = new Boot(this);
    connect(boot, &Boot::handover_requested, this, &GameWindow::show_main);
    boot_ = boot;
    main_ui_ = nullptr;
    replace_screen(boot);
    apply_boot_assets(*boot);
}

void GameWindow::show_main()
{
    auto* main_ui = new MainUI(screenshot_dir_, this);
    main_ui_ = main_ui;
    boot_ = nullptr;
    replace_screen(main_ui);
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
