#pragma once

#include "ui/kit/UiServices.h"
#include "ui/screens/BurstKind.h"
#include "ui/screens/modals/ModalId.h"

#include <QColor>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <QWidget>

#include <functional>

class AwningStrip;
class FxLayer;
class FirstHints;
class QBoxLayout;
class HudPanel;
class Modals;
class NavBar;
class QScrollArea;
class ScreenshotTour;
class TabScreen;
class Toast;

// The main screen, shown from the boot splash's hand-over to the end of the run: the awning, the
// header with the shop's numbers, the scrolling area that hosts the seven tab screens, the floating
// navigation bar, the toast and the modal layer. It keeps the header and the badges current,
// switches tabs, shows the game's toasts, hands the welcome and offline earnings to their modals and
// can run the screenshot tour.
//
// Laid out for a portrait canvas 540 pixels wide; every child is placed in resizeEvent, so the
// floating layers (navigation, toast, modals) lie over the column without a layout of their own.
class MainUI : public QWidget {
    Q_OBJECT

public:
    // Creates the tab screen of one slot, by tab index.
    using TabFactory = std::function<TabScreen*(int index, const UiServices& ui)>;

    static constexpr int TAB_COUNT = 7;

    // `screenshot_dir` turns the screenshot tour on (empty: off). Without a factory every slot
    // gets the game's tab screen for it.
    explicit MainUI(const UiServices& ui, const QString& screenshot_dir, QWidget* parent = nullptr,
                    TabFactory make_tab = {});
    ~MainUI() override;

    void switch_tab(int index);
    void open_modal(ModalId modal_id, const QVariantMap& payload = {});
    // The same by the modal's text id; a text that names no modal opens an empty card.
    void open_modal(const QString& modal_id, const QVariantMap& payload = {});
    void show_toast(const QString& text, bool is_error = false);
    void refresh_hud();
    void rebuild_all_text();
    // The shell's per-frame work: the toast's countdown.
    void process_frame(double delta);

    int active_tab() const { return active_tab_; }
    bool screenshot_mode() const { return !screenshot_dir_.isEmpty(); }
    // The screen of one slot, up to date; a slot that was never shown builds its screen here.
    TabScreen* tab(int index);
    HudPanel* hud() const { return hud_; }
    NavBar* nav_bar() const { return nav_; }
    Toast* toast() const { return toast_; }
    FirstHints* hints() const { return hints_; }
    Modals* modals() const { return modals_; }
    FxLayer* fx() const { return fx_; }
    QScrollArea* scroll_area() const { return scroll_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    TabScreen* ensure_tab(int index);
    void subscribe();
    void start();
    void relayout();
    void on_offline_earnings(qint64 seconds, double amount);
    void send_burst(const QPoint& from, BurstKind kind);
    // A new text size from the settings: the screens and an open dialog are rebuilt.
    void apply_text_scale();
    // Where a first hint points: the crates of the scene on show, an item of the bar.
    QRect hint_target(const QString& hint_id) const;

    const UiServices ui_;
    QString screenshot_dir_;
    QColor bg_;
    int active_tab_ = 0;
    QScrollArea* scroll_ = nullptr;
    TabFactory make_tab_;
    QBoxLayout* tab_layout_ = nullptr;
    // Screens are built on their first showing, and a language, theme or catalogue change rebuilds
    // a hidden screen when it shows again: a tab the player never opens costs nothing at start.
    QVector<TabScreen*> tabs_ = QVector<TabScreen*>(TAB_COUNT, nullptr);
    QVector<bool> stale_ = QVector<bool>(TAB_COUNT, false);
    HudPanel* hud_ = nullptr;
    AwningStrip* awning_ = nullptr;
    NavBar* nav_ = nullptr;
    FirstHints* hints_ = nullptr;
    Toast* toast_ = nullptr;
    Modals* modals_ = nullptr;
    FxLayer* fx_ = nullptr;
    ScreenshotTour* tour_ = nullptr;
};
