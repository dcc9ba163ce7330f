#include "ui/MainUI.h"

#include "core/FrameDriver.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/OnlineManager.h"
#include "core/Preferences.h"
#include "core/ThemeManager.h"
#include "ui/kit/AwningStrip.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/TouchTargets.h"
#include "ui/screens/FirstHints.h"
#include "ui/screens/FxLayer.h"
#include "ui/screens/HudPanel.h"
#include "ui/screens/Modals.h"
#include "ui/screens/NavBar.h"
#include "ui/screens/NavItem.h"
#include "ui/screens/GameTabs.h"
#include "ui/ScreenshotTour.h"
#include "ui/screens/TabDefs.h"
#include "ui/screens/TabScreen.h"
#include "ui/screens/Toast.h"
#include "visuals/ShopDiorama.h"

#include <QBoxLayout>
#include <QEvent>
#include <QInputDevice>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>

#include <algorithm>

namespace {

struct ShellStyle {
    int awning_height = 30;
    int awning_stripes = 13;
    double awning_stripe_height = 18;
    // Inner margins of the tab column; the deep bottom lets a tab's end scroll above the bar.
    QMargins tab_margins{12, 10, 12, 98};
    int nav_inset = 10; // from the left, right and bottom edges
    int nav_height = 68;
    int toast_width = 420;
    int toast_top = 42;
    int toast_min_side = 10;
    QColor bg_fallback{0xE8, 0xEF, 0xE2};
};
const ShellStyle STYLE;

bool has_touch_screen()
{
    const QList<const QInputDevice*> devices = QInputDevice::devices();
    return std::any_of(devices.begin(), devices.end(), [](const QInputDevice* device) {
        return device->type() == QInputDevice::DeviceType::TouchScreen;
    });
}

} // namespace

MainUI::MainUI(const UiServices& ui, const QString& screenshot_dir, QWidget* parent, TabFactory make_tab)
    : QWidget(parent), ui_(ui), screenshot_dir_(screenshot_dir), make_tab_(make_tab ? std::move(make_tab) : TabFactory(make_game_tab))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    Fonts::set_text_scale(ui_.prefs ? ui_.prefs->text_scale() : 1.0);
    // A click on the background takes the keyboard away from a text field, back to the tab keys.
    setFocusPolicy(Qt::ClickFocus);
    build();
    subscribe();
    switch_tab(TAB_SHOP);
    refresh_hud();
    // The welcome, the offline modal or the tour come once this frame's construction is over.
    QMetaObject::invokeMethod(this, &MainUI::start, Qt::QueuedConnection);
}

MainUI::~MainUI()
{
    // The grab registered a gesture recogniser with the application; it goes with this screen.
    QScroller::ungrabGesture(scroll_->viewport());
}

// ---- Building ------------------------------------------------------------------------------

void MainUI::build()
{
    bg_ = ui_.color(Palette::Bg, STYLE.bg_fallback);

    // The column: the scroll area first, so the header's shadow falls over the scrolled tabs, and
    // the awning last, over the top edge of the header.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A phone screen shows no bar: the column scrolls by dragging (and by the wheel on desktops).
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget;
    tab_layout_ = new QVBoxLayout(column);
    tab_layout_->setContentsMargins(STYLE.tab_margins);
    tab_layout_->setSpacing(0);
    tab_layout_->addStretch(1);
    scroll_->setWidget(column);
    // The shell's background shows through; setWidget would have the column paint over it.
    scroll_->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    QScroller::grabGesture(scroll_->viewport(), has_touch_screen() ? QScroller::TouchGesture
                                                                   : QScroller::LeftMouseButtonGesture);

    hud_ = new HudPanel(ui_, this);
    connect(hud_, &HudPanel::apple_pressed, this, [this] {
        ui_.play(QStringLiteral("click"));
        switch_tab(TAB_STORE);
    });
    connect(hud_, &HudPanel::settings_pressed, this, [this] {
        ui_.play(QStringLiteral("click"));
        open_modal(ModalId::Settings);
    });
    connect(hud_, &HudPanel::title_pressed, this, [this] {
        ui_.play(QStringLiteral("click"));
        open_modal(ModalId::Statistics);
    });

    awning_ = new AwningStrip(ui_, this);
    awning_->set_stripe_count(STYLE.awning_stripes);
    awning_->set_stripe_height(STYLE.awning_stripe_height);

    nav_ = new NavBar(ui_, this);
    connect(nav_, &NavBar::item_pressed, this, [this](int index) {
        ui_.play(QStringLiteral("click"));
        switch_tab(index);
    });

    // Over the column and the bar, under the toast and the dialogs.
    hints_ = new FirstHints(ui_, [this](const QString& id) { return hint_target(id); }, this);
    toast_ = new Toast(ui_, this);
    modals_ = new Modals(ui_, this);
    modals_->hide();
    connect(modals_, &Modals::burst_requested, this, &MainUI::send_burst);
    fx_ = new FxLayer(ui_, *hud_, this);
    new TouchTargets(this, ui_.frames);
}

void MainUI::subscribe()
{
    if (GameState* game = ui_.game) {
        connect(game, &GameState::state_changed, this, [this] {
            refresh_hud();
            tabs_[active_tab_]->refresh_dynamic();
        });
        connect(game, &GameState::toast_requested, this, &MainUI::show_toast);
        connect(game, &GameState::offline_earnings_ready, this, &MainUI::on_offline_earnings);
    }
    if (ThemeManager* theme = ui_.theme)
        connect(theme, &ThemeManager::theme_changed, this, &MainUI::rebuild_all_text);
    if (I18n* i18n = ui_.i18n)
        connect(i18n, &I18n::language_changed, this, &MainUI::rebuild_all_text);
    if (GameConfig* config = ui_.config)
        connect(config, &GameConfig::config_updated, this, &MainUI::rebuild_all_text);
    if (FrameDriver* frames = ui_.frames)
        connect(frames, &FrameDriver::frame, this, &MainUI::process_frame);
    if (Preferences* prefs = ui_.prefs)
        connect(prefs, &Preferences::preferences_changed, this, &MainUI::apply_text_scale);
}

void MainUI::apply_text_scale()
{
    if (!ui_.prefs || ui_.prefs->text_scale() == Fonts::text_scale())
        return;
    // Every screen and an open dialog are made again at the new size.
    Fonts::set_text_scale(ui_.prefs->text_scale());
    rebuild_all_text();
    if (const std::optional<ModalId> open = modals_->is_open() ? modals_->active_id() : std::nullopt) {
        const QVariantMap payload = modals_->payload();
        open_modal(*open, payload);
    }
}

void MainUI::start()
{
    GameState* game = ui_.game;
    if (screenshot_mode()) {
        // The tour shows the game's screens, not the first-run dialog.
        if (game)
            game->has_completed_welcome = true;
        tour_ = new ScreenshotTour(*this, ui_, screenshot_dir_, this);
        tour_->start();
        return;
    }
    if (!game)
        return;
    // The damaged save's backup, or the new game, is chosen first; the rest of the start follows.
    if (game->damaged_save_offer()) {
        open_modal(ModalId::DamagedSave);
        connect(modals_, &Modals::modal_closed, this, &MainUI::start, Qt::SingleShotConnection);
        return;
    }
    if (!game->has_completed_welcome) {
        open_modal(ModalId::Welcome);
        // The hints follow the welcome once it is done.
        connect(modals_, &Modals::modal_closed, hints_, [this] {
            if (ui_.game && ui_.game->has_completed_welcome)
                hints_->begin_after_welcome();
        }, Qt::SingleShotConnection);
        return;
    }
    // A game from before the hints (the welcome done, nothing stored) knows its way around; a game
    // that began them finishes them.
    const Preferences* prefs = ui_.prefs;
    if (prefs && !prefs->hints_seen().isEmpty())
        hints_->start();
    if (game->pending_offline_amount > 0)
        open_modal(ModalId::Offline, {{QStringLiteral("seconds"), qlonglong(game->pending_offline_seconds)},
                              {QStringLiteral("amount"), game->pending_offline_amount}});
}

TabScreen* MainUI::ensure_tab(int index)
{
    TabScreen*& screen = tabs_[index];
    if (!screen) {
        screen = make_tab_(index, ui_);
        screen->hide();
        // One screen shows at a time, so the order in the column does not matter; the stretch stays last.
        tab_layout_->insertWidget(0, screen);
        connect(screen, &TabScreen::open_modal, this, [this](ModalId id, const QVariantMap& payload) {
            open_modal(id, payload);
        });
        connect(screen, &TabScreen::switch_tab, this, &MainUI::switch_tab);
        connect(screen, &TabScreen::burst_requested, this, &MainUI::send_burst);
        stale_[index] = false;
    } else if (stale_[index]) {
        stale_[index] = false;
        screen->refresh_full();
    }
    return screen;
}

TabScreen* MainUI::tab(int index)
{
    if (index < 0 || index >= TAB_COUNT)
        return nullptr;
    return ensure_tab(index);
}

// ---- Operations ----------------------------------------------------------------------------

void MainUI::switch_tab(int index)
{
    active_tab_ = std::clamp(index, 0, TAB_COUNT - 1);
    for (int i = 0; i < TAB_COUNT; ++i) {
        if (i != active_tab_ && tabs_[i])
            tabs_[i]->hide();
    }
    TabScreen* screen = ensure_tab(active_tab_);
    screen->show();
    hud_->set_compact(active_tab_ != TAB_SHOP);
    QScroller::scroller(scroll_->viewport())->stop();
    scroll_->verticalScrollBar()->setValue(0);
    nav_->set_active(active_tab_);
    screen->refresh_dynamic();
    if (active_tab_ == TAB_HAL) {
        if (OnlineManager* online = ui_.online)
            online->refresh_all();
        if (screen->has_refresh_sub())
            screen->refresh_sub();
    }
    relayout();
}

void MainUI::open_modal(ModalId modal_id, const QVariantMap& payload) { modals_->open_modal(modal_id, payload); }

void MainUI::open_modal(const QString& modal_id, const QVariantMap& payload) { modals_->open_modal(modal_id, payload); }

void MainUI::show_toast(const QString& text, bool is_error)
{
    toast_->show_message(text, is_error);
    relayout();
}

void MainUI::refresh_hud()
{
    if (!hud_)
        return;
    hud_->refresh();
    if (const GameState* game = ui_.game)
        nav_->set_badges(game->get_pending_notification_counts());
}

void MainUI::rebuild_all_text()
{
    bg_ = ui_.color(Palette::Bg, STYLE.bg_fallback);
    update();
    hud_->rebuild();
    nav_->rebuild_look();
    for (int i = 0; i < TAB_COUNT; ++i) {
        if (i == active_tab_)
            tabs_[i]->refresh_full();
        else
            stale_[i] = tabs_[i] != nullptr;
    }
    nav_->retranslate();
    nav_->set_active(active_tab_);
    refresh_hud();
    relayout();
}

void MainUI::process_frame(double delta) { toast_->advance(delta); }

void MainUI::send_burst(const QPoint& from, BurstKind kind)
{
    // A reward's cash counts up in the header however small it is.
    if (kind == BurstKind::Coins)
        hud_->count_up_reward();
    fx_->burst(from, kind);
}

QRect MainUI::hint_target(const QString& hint_id) const
{
    if (modals_->is_open())
        return {};
    const QRect column = scroll_->geometry();
    if (hint_id == QLatin1String("crates")) {
        const ShopDiorama* scene = tabs_[TAB_SHOP] && active_tab_ == TAB_SHOP
            ? tabs_[TAB_SHOP]->findChild<ShopDiorama*>() : nullptr;
        if (!scene || !scene->isVisible())
            return {};
        QRectF crates;
        for (int slot = 0; slot < int(Diorama::DEFAULT_CRATES.size()); ++slot)
            crates |= scene->crate_hit_rect(slot);
        const QRect shown(scene->mapTo(this, crates.toAlignedRect().topLeft()), crates.toAlignedRect().size());
        // Only while the crates are in the visible part of the column.
        return column.contains(shown.center()) ? shown : QRect();
    }
    // The other hints are named after the tab whose item they point at.
    for (const TabDef& def : TAB_DEFS) {
        if (hint_id == QLatin1String(def.id)) {
            const QWidget* item = nav_->item(def.index);
            return item ? QRect(item->mapTo(this, QPoint(0, 0)), item->size()) : QRect();
        }
    }
    return {};
}

void MainUI::on_offline_earnings(qint64 seconds, double amount)
{
    // Skipped earnings stay pending in the game state until the offline modal's OK clears them.
    if (screenshot_mode() || modals_->is_open())
        return;
    open_modal(ModalId::Offline, {{QStringLiteral("seconds"), qlonglong(seconds)}, {QStringLiteral("amount"), amount}});
}

// ---- Layout and painting -------------------------------------------------------------------

void MainUI::relayout()
{
    const int w = width();
    const int h = height();

    awning_->setGeometry(0, 0, w, STYLE.awning_height);

    // The header's body spans the full width right under the awning; its shadow room lies outside.
    const QMargins hm = hud_->look().shadow_margins();
    const int hud_w = w + hm.left() + hm.right();
    const int hud_h = hud_->hasHeightForWidth() ? hud_->heightForWidth(hud_w) : hud_->sizeHint().height();
    hud_->setGeometry(-hm.left(), STYLE.awning_height - hm.top(), hud_w, hud_h);
    const int header_bottom = STYLE.awning_height - hm.top() + hud_h - hm.bottom();

    scroll_->setGeometry(0, header_bottom, w, std::max(0, h - header_bottom));

    // The bar's body sits exactly nav_inset from the edges; its shadow room around it.
    const QMargins nm = nav_->look().shadow_margins();
    nav_->setGeometry(STYLE.nav_inset - nm.left(), h - STYLE.nav_inset - STYLE.nav_height - nm.top(),
                      w - 2 * STYLE.nav_inset + nm.left() + nm.right(), STYLE.nav_height + nm.top() + nm.bottom());

    const int toast_w = std::max(0, std::min(STYLE.toast_width, w - 2 * STYLE.toast_min_side));
    const int toast_h = toast_->hasHeightForWidth() ? toast_->heightForWidth(toast_w) : toast_->sizeHint().height();
    toast_->setGeometry((w - toast_w) / 2, STYLE.toast_top, toast_w, toast_h);

    modals_->setGeometry(rect());
    fx_->setGeometry(rect());
    hints_->place();
}

bool MainUI::event(QEvent* event)
{
    // A child's size hint changed (the header switched forms, a toast got longer).
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

void MainUI::keyPressEvent(QKeyEvent* event)
{
    // Keys 1 to 7 pick the tabs, as the bar's items from the left. A text field keeps its digits
    // for itself, and an open dialog keeps the screen below it still.
    const int index = event->key() - Qt::Key_1;
    if (index >= 0 && index < TAB_COUNT && !modals_->is_open() && !event->modifiers().testAnyFlags(
            Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        ui_.play(QStringLiteral("click"));
        switch_tab(index);
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainUI::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), bg_);
}

void MainUI::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}
