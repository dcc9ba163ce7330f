/*
 * Tests the game's main window from the outside: tab switching, the HUD, badges, toasts, modals,
 * language, theme, pixel layout and the screenshot tour. A test builds a ShellFixture, sets game
 * fields, has the fixture create the shell, then emits signals, clicks controls or drives frames
 * and reads the widgets back. In place of the real screens the shell gets SpyTab objects, whose
 * counters show which refreshes it asked for. Game fields are plain writes that notify nobody, so
 * a test that changes them under a live shell must emit state_changed itself.
 */
#include "ui/kit/Fonts.h"
#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Services.h"
#include "TestSupport.h"
#include "core/ThemeManager.h"
#include "ui/screens/HudPanel.h"
#include "ui/MainUI.h"
#include "ui/screens/Modals.h"
#include "ui/screens/NavBar.h"
#include "ui/screens/NavItem.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/ScreenshotTour.h"
#include "ui/screens/TabScreen.h"
#include "ui/screens/Toast.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiIcon.h"
#include "ui/kit/UiLabel.h"

#include <QBoxLayout>
#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Both shades are written out as literals, so a changed colour in the HUD or the toast fails a
// test. GOLD marks a filled star and the toast border; CORAL marks congestion above 100.
const QColor GOLD{0xF2, 0xC9, 0x4C};
const QColor CORAL{0xFF, 0x8A, 0x75};

// A tab that counts the shell's calls and shows one translated line, rebuilt by refresh_full.
class SpyTab : public TabScreen {
public:
    // The label gets its text here, in the language current at construction. A tab built after a
    // language change is therefore already right and keeps full_count at 0, which
    // language_change_rebuilds_every_tab relies on.
    SpyTab(int index, bool has_sub, const UiServices& ui) : TabScreen(ui), has_sub_(has_sub), key_(QStringLiteral("tab_shop"))
    {
        // The index goes straight into this table without a check, so it must lie in 0 to 6 and
        // the order must match the shell's tab slots.
        static const char* const keys[] = {"tab_shop", "tab_upgrades", "tab_store", "tab_quests",
                                           "tab_staff", "tab_branches", "tab_hal"};
        key_ = QString::fromLatin1(keys[index]);
        auto* column = new QVBoxLayout(this);
        label = UIHelpers::make_label(ui_.text(key_), 14, Qt::black);
        column->addWidget(label);
        // Taller than the screen, so the column really scrolls.
        setMinimumHeight(2400);
    }

    // Reads the translation again through the stored key, so the label follows the current
    // language. The count goes up on each call, so tests can tell one rebuild from two.
    void refresh_full() override
    {
        ++full_count;
        label->setText(ui_.text(key_));
    }
    void refresh_dynamic() override { ++dynamic_count; }
    // Tells the shell whether the tab has a second refresh. The fixture answers true for slot 6
    // only, so sub_count stays at 0 elsewhere unless the shell ignores this answer.
    bool has_refresh_sub() const override { return has_sub_; }
    void refresh_sub() override { ++sub_count; }

    UiLabel* label = nullptr;
    int full_count = 0;
    int dynamic_count = 0;
    int sub_count = 0;

private:
    bool has_sub_;
    QString key_;
};

// The services in their own data directory, a returning player by default, and the shell in a
// shown 540 x 960 window with spy tabs.
struct ShellFixture : ServicesFixture {
    // The default leaves out the Online part, and the fixed seed of 7 keeps seeded randomness the
    // same from run to run. Only the screenshot tour asks for all parts.
    explicit ShellFixture(bool returning_player = true, unsigned parts = Services::All & ~Services::Online)
        : ServicesFixture({.parts = parts, .seed = 7})
    {
        // Must be set before the shell exists, because its start sequence reads the flag to choose
        // between the welcome and the offline earnings modal.
        game().has_completed_welcome = returning_player;
    }

    UiServices ui_services() const { return UiServices::of(services.get()); }

    // Builds the shell, shows it and lets its deferred start sequence run, so the caller gets a
    // shell that has settled. With pending earnings or an unfinished welcome, a modal may already
    // be open on return. A non-empty directory starts the screenshot tour.
    MainUI& make_ui(const QString& screenshot_dir = QString())
    {
        // The shell calls this factory whenever it needs a screen for a slot. The lambda holds the
        // fixture's address, so the fixture must stay in place for as long as the shell lives.
        ui = std::make_unique<MainUI>(UiServices::of(services.get()), screenshot_dir, nullptr,
                                      [this](int index, const UiServices& services) {
            // Index 6 is the one tab with a second refresh. Noting the pointer in made lets a test
            // see which slots were built without going through tab(), which would build them.
            auto* tab = new SpyTab(index, index == 6, services);
            made[index] = tab;
            return tab;
        });
        // The pixel checks in the layout, theme and screenshot tests are worked out for this exact
        // size.
        ui->resize(540, 960);
        ui->show();
        // The start sequence runs at the end of the frame.
        QCoreApplication::processEvents();
        return *ui;
    }

    // Emits the frame signal by hand, so a test decides how much time passes, in seconds. Toasts
    // and the cash count-up can then be checked without real waiting.
    void frame(double delta) { emit services->frames()->frame(delta); }
    // The slot's screen, built now if the shell has not needed it yet.
    SpyTab& spy(int index) { return *static_cast<SpyTab*>(ui->tab(index)); }

    // The screens the shell has asked for so far, read without building or refreshing any.
    QVector<SpyTab*> made = QVector<SpyTab*>(MainUI::TAB_COUNT, nullptr);
    // Declared last so that it is destroyed first: the shell goes while made, which its factory
    // writes to, and the services of the base class still exist.
    std::unique_ptr<MainUI> ui;
};

// Returns the index of the one tab that is not hidden, -1 for none or -2 for several. It goes
// through tab(), which builds missing screens, so it must not be used where a test checks which
// tabs exist.
int visible_tab(MainUI& ui)
{
    int found = -1;
    for (int i = 0; i < MainUI::TAB_COUNT; ++i) {
        // isVisibleTo asks whether the tab would show if the window did, so the answer does not
        // depend on the window itself being on screen.
        if (ui.tab(i)->isVisibleTo(&ui)) {
            if (found >= 0)
                return -2; // more than one
            found = i;
        }
    }
    return found;
}

// Distinct colours in a sample of the image: a blank capture has one.
int colour_count(const QImage& image)
{
    // Every seventh pixel in both directions is enough: a 540 x 960 image gives 78 x 138 = 10764
    // samples instead of 518400 pixels.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

QImage render(QWidget& widget)
{
    // The image has the widget's own size, so widget coordinates can be used directly as pixel
    // coordinates in the probes.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Without this fill, areas the widget does not paint
    // would contain random colours.
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

} // namespace

// Each test slot builds its own ShellFixture, so game state, theme and open modals do not carry
// over from one test or data row to the next.
class TestShell : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the widgets built later are measured and
    // laid out with the application font.
    void initTestCase() { Fonts::install_application_font(); }

    // A slot ending in _data is not a test of its own: it fills the table for the slot of the same
    // name, which then runs once for each row.
    void switch_tab_data();
    void switch_tab();
    void reselecting_scrolls_back_to_top();
    void presses_switch_tabs_data();
    void presses_switch_tabs();
    void settings_button_opens_settings();
    void hud_values();
    void rate_sign_data();
    void rate_sign();
    void stats_data();
    void stats();
    void badges_data();
    void badges();
    void state_changed_refreshes_active_tab();
    void toast_replaces_and_counts_down();
    void start_sequence_data();
    void start_sequence();
    void offline_earnings_later_data();
    void offline_earnings_later();
    void escape_closes_modal_data();
    void escape_closes_modal();
    void tabs_are_built_when_first_shown();
    void language_change_rebuilds_every_tab();
    void theme_change_recolours();
    void layout_on_canvas();
    void screenshot_tour();
};

void TestShell::switch_tab_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("active");
    QTest::newRow("shop") << 0 << 0;
    QTest::newRow("store") << 2 << 2;
    QTest::newRow("hall") << 6 << 6;
    // Indices outside the range are clamped to the nearest end: 9 becomes 6 and -1 becomes 0.
    QTest::newRow("above range -> hall") << 9 << 6;
    QTest::newRow("below range -> shop") << -1 << 0;
}

void TestShell::switch_tab()
{
    QFETCH(int, index);
    QFETCH(int, active);
    ShellFixture f;
    MainUI& ui = f.make_ui();
    // Starts from a tab that no row expects, so each row makes a real change and not a
    // reselection, which is tested separately.
    ui.switch_tab(3);
    // spy() builds the screen here if need be, so anything that happens during building is already
    // in the count. The check below then sees the switch alone, which must cause exactly one
    // refresh.
    const int dynamic_before = f.spy(active).dynamic_count;

    ui.switch_tab(index);

    QCOMPARE(ui.active_tab(), active);
    QCOMPARE(visible_tab(ui), active);
    // The shop is the only tab with the full HUD. Checking both forms also catches the case where
    // both show, or neither.
    QCOMPARE(ui.hud()->full_form()->isVisibleTo(&ui), active == 0);
    QCOMPARE(ui.hud()->compact_form()->isVisibleTo(&ui), active != 0);
    for (int i = 0; i < MainUI::TAB_COUNT; ++i)
        QCOMPARE(ui.nav_bar()->item(i)->is_selected(), i == active);
    QCOMPARE(f.spy(active).dynamic_count, dynamic_before + 1);
    // The second refresh comes once on reaching slot 6 and not at all when another tab is chosen,
    // even though visible_tab has built that screen by now.
    QCOMPARE(f.spy(6).sub_count, active == 6 ? 1 : 0);
}

void TestShell::reselecting_scrolls_back_to_top()
{
    ShellFixture f;
    MainUI& ui = f.make_ui();
    ui.switch_tab(1);
    // The layout has to run before the scroll bar knows its range. Without this the maximum could
    // still be 0 and setValue(600) would be cut down to it.
    QCoreApplication::processEvents();
    QScrollBar* bar = ui.scroll_area()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(600);
    const int dynamic_before = f.spy(1).dynamic_count;

    ui.switch_tab(1);

    QCOMPARE(bar->value(), 0);
    // Choosing the tab already shown is not a no-op: besides scrolling up it refreshes the tab
    // once.
    QCOMPARE(f.spy(1).dynamic_count, dynamic_before + 1);
}

void TestShell::presses_switch_tabs_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("start_tab");
    QTest::addColumn<int>("expected");
    QTest::newRow("apple pill, full HUD") << "full_apple" << 0 << 2;
    // The start tab must not be 0 here, because the compact pill is visible only away from the
    // shop, and the test insists on a visible button before it clicks.
    QTest::newRow("apple pill, compact HUD") << "compact_apple" << 5 << 2;
    QTest::newRow("navigation item") << "nav_4" << 0 << 4;
    QTest::newRow("navigation back to shop") << "nav_0" << 3 << 0;
}

void TestShell::presses_switch_tabs()
{
    QFETCH(QString, control);
    QFETCH(int, start_tab);
    QFETCH(int, expected);
    ShellFixture f;
    MainUI& ui = f.make_ui();
    ui.switch_tab(start_tab);

    QAbstractButton* button = nullptr;
    if (control == QLatin1String("full_apple"))
        button = ui.hud()->full().apple_pill;
    else if (control == QLatin1String("compact_apple"))
        button = ui.hud()->compact().apple_pill;
    else
        button = ui.nav_bar()->item(control.mid(4).toInt());
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(ui.active_tab(), expected);
    QCOMPARE(ui.hud()->is_compact(), expected != 0);
    QCOMPARE(ui.hud()->compact_form()->isVisible(), expected != 0);
}

void TestShell::settings_button_opens_settings()
{
    for (const bool compact : {false, true}) {
        // A new fixture for each round. The modal opened in the first round would otherwise still
        // be open and make the second pass without its click doing anything.
        ShellFixture f;
        MainUI& ui = f.make_ui();
        ui.switch_tab(compact ? 1 : 0);
        UiButton* settings = compact ? ui.hud()->compact().settings : ui.hud()->full().settings;
        QTest::mouseClick(settings, Qt::LeftButton);
        QVERIFY(ui.modals()->is_open());
        QCOMPARE(ui.modals()->active_id(), ModalId::Settings);
    }
}

void TestShell::hud_values()
{
    ShellFixture f;
    GameState& game = f.game();
    // Set before the shell is built, and the test drives no frame afterwards, so the HUD must show
    // the full amount straight away and not count up to it.
    game.cash = 1234.5;
    game.golden_apples = 42;
    game.day_count = 7;
    game.shop_name = QStringLiteral("Bereket Manavı");
    MainUI& ui = f.make_ui();
    emit game.state_changed();

    const HudPanel::FullRefs& full = ui.hud()->full();
    // The compact form is hidden while the shop is shown, yet its texts are compared too: both
    // forms must be kept filled at the same time.
    const HudPanel::CompactRefs& compact = ui.hud()->compact();
    QCOMPARE(full.cash->text(), f.ui_services().money(1234.5));
    QCOMPARE(compact.cash->text(), full.cash->text());
    QCOMPARE(full.apples->text(), QStringLiteral("42"));
    QCOMPARE(compact.apples->text(), QStringLiteral("42"));
    QCOMPARE(full.shop_name->text(), QStringLiteral("Bereket Manavı"));
    QCOMPARE(full.day->text(), QStringLiteral("7. gün"));
    QCOMPARE(full.title->text(), f.ui_services().name(game.get_current_title()));
    QVERIFY(!full.title->text().isEmpty());
    QCOMPARE(full.rate->text(), HudPanel::rate_text(UiServices::of(f.services.get()), game.get_total_net_rate()));
    QCOMPARE(compact.rate->text(), full.rate->text());
    QCOMPARE(full.popularity->text(), QString::number(std::lround(game.get_price_metrics().popularity)));
}

void TestShell::rate_sign_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative: no plus") << -12.0 << "-12 ₺/sn";
    QTest::newRow("zero: plus") << 0.0 << "+0 ₺/sn";
    QTest::newRow("positive: plus") << 35.0 << "+35 ₺/sn";
    // The sign follows the exact rate and not the rounded one. -0.3 is below zero and gets no
    // plus, while the number itself rounds to 0 and must not read "-0".
    QTest::newRow("tiny negative rounds to 0, still no plus") << -0.3 << "0 ₺/sn";
}

void TestShell::rate_sign()
{
    QFETCH(double, rate);
    QFETCH(QString, text);
    ShellFixture f;
    QCOMPARE(HudPanel::rate_text(UiServices::of(f.services.get()), rate), text);
}

void TestShell::stats_data()
{
    QTest::addColumn<double>("popularity");
    QTest::addColumn<double>("congestion");
    QTest::addColumn<int>("stars");
    QTest::addColumn<QString>("congestion_text");
    QTest::addColumn<bool>("coral");
    // The expected stars fit popularity / 20, rounded half away from zero and kept within 1 to 5:
    // 0 gives 1 by the lower limit, 49 gives 2.45 and so 2, 50 gives 2.5 and so 3, and 140 gives
    // 7, cut to 5.
    QTest::newRow("popularity 0") << 0.0 << 50.0 << 1 << "50%" << false;
    QTest::newRow("popularity 49") << 49.0 << 50.0 << 2 << "50%" << false;
    QTest::newRow("popularity 50 (half away)") << 50.0 << 50.0 << 3 << "50%" << false;
    QTest::newRow("popularity 100") << 100.0 << 50.0 << 5 << "50%" << false;
    QTest::newRow("popularity above 100") << 140.0 << 50.0 << 5 << "50%" << false;
    QTest::newRow("congestion 100 is white") << 60.0 << 100.0 << 3 << "100%" << false;
    // The colour depends on the exact value and the text on the rounded one, so 100.4 reads "100%"
    // like the row above but is already coral.
    QTest::newRow("congestion 100.4 is coral") << 60.0 << 100.4 << 3 << "100%" << true;
    QTest::newRow("congestion 180") << 60.0 << 180.0 << 3 << "180%" << true;
}

void TestShell::stats()
{
    QFETCH(double, popularity);
    QFETCH(double, congestion);
    QFETCH(int, stars);
    QFETCH(QString, congestion_text);
    QFETCH(bool, coral);
    ShellFixture f;
    MainUI& ui = f.make_ui();
    PriceMetrics metrics;
    metrics.popularity = popularity;
    metrics.congestion_pct = congestion;
    metrics.customers_per_min = 23.5;

    // Hands the metrics straight to the HUD, so the rows can use values such as 140 without
    // bringing a game into that state.
    ui.hud()->show_metrics(metrics);

    const HudPanel::FullRefs& full = ui.hud()->full();
    // Only the stars are limited; the number is shown as it is, so a popularity of 140 reads "140"
    // beside five stars.
    QCOMPARE(full.popularity->text(), QString::number(std::lround(popularity)));
    QCOMPARE(full.stars.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(full.stars[i]->icon_color() == GOLD, i < stars);
    QCOMPARE(full.congestion->text(), congestion_text);
    QCOMPARE(full.congestion->color(), coral ? CORAL : QColor(Qt::white));
    // 23.5 customers a minute round half away from zero to 24.
    QCOMPARE(full.customers->text(), QStringLiteral("24/dk"));
}

void TestShell::badges_data()
{
    QTest::addColumn<double>("cash");
    QTest::addColumn<bool>("upgrades_shown");
    QTest::newRow("broke: no affordable upgrade") << 0.0 << false;
    // An amount this large makes more upgrades affordable than a badge may count, so the limit of
    // 9 is put to use.
    QTest::newRow("rich: capped count") << 1e15 << true;
}

void TestShell::badges()
{
    QFETCH(double, cash);
    QFETCH(bool, upgrades_shown);
    ShellFixture f;
    MainUI& ui = f.make_ui();
    f.game().cash = cash;
    emit f.game().state_changed();

    // Computed from the same game state the shell has just read, so the badges are compared with
    // the game's own rules and not with fixed numbers.
    const NotificationCounts counts = f.game().get_pending_notification_counts();
    NavBar* nav = ui.nav_bar();
    QCOMPARE(nav->badge_item(QStringLiteral("upgrades"))->badge()->isVisible(), upgrades_shown);
    // The text is checked even when the badge is hidden, so the label must be written with 0 as
    // well and not be left as it was.
    QCOMPARE(nav->badge_item(QStringLiteral("upgrades"))->badge_label()->text(), QString::number(counts.upgrades));
    if (upgrades_shown)
        QVERIFY(counts.upgrades <= 9);
    // Today's gift is unclaimed on a fresh game, so the quests item counts at least that.
    QVERIFY(nav->badge_item(QStringLiteral("quests"))->badge()->isVisible());
    QCOMPARE(nav->badge_item(QStringLiteral("staff"))->badge()->isVisible(), counts.staff > 0);
    QCOMPARE(counts.hal, 0);
    QVERIFY(!nav->badge_item(QStringLiteral("hal"))->badge()->isVisible());
    // Only four items carry a badge at all.
    QVERIFY(!nav->item(0)->badge() && !nav->item(2)->badge() && !nav->item(5)->badge());
}

void TestShell::state_changed_refreshes_active_tab()
{
    ShellFixture f;
    MainUI& ui = f.make_ui();
    ui.switch_tab(4);
    const int staff_before = f.spy(4).dynamic_count;
    // The shop is already built and merely hidden. Its count must stay the same, since state
    // changes refresh the shown tab only.
    const int shop_before = f.spy(0).dynamic_count;
    f.game().cash = 987654;
    emit f.game().state_changed();
    QCOMPARE(f.spy(4).dynamic_count, staff_before + 1);
    QCOMPARE(f.spy(0).dynamic_count, shop_before);
    // The jump counts up to the new amount.
    for (int i = 0; i < 30; ++i)
        f.frame(1.0 / 60.0);
    // Thirty frames of 1/60 make half a second, by which time the count-up must have reached the
    // exact amount.
    QCOMPARE(ui.hud()->compact().cash->text(), f.ui_services().money(987654));
}

void TestShell::toast_replaces_and_counts_down()
{
    ShellFixture f;
    MainUI& ui = f.make_ui();
    Toast* toast = ui.toast();
    QVERIFY(!toast->isVisible());

    emit f.game().toast_requested(QStringLiteral("Kasa doldu"), false);
    QVERIFY(toast->isVisible());
    QCOMPARE(toast->label()->text(), QStringLiteral("Kasa doldu"));
    QCOMPARE(toast->look().fill, QColor(0x1C, 0x57, 0x3A));
    QCOMPARE(toast->look().border_col, GOLD);

    // Uses up part of the first toast's time. If the second toast did not start its own clock, it
    // would disappear too early below.
    f.frame(1.0);
    QVERIFY(toast->isVisible());

    // A second toast replaces the first and gets its own 2.8 seconds.
    emit f.game().toast_requested(QStringLiteral("Yetersiz bakiye"), true);
    QCOMPARE(toast->label()->text(), QStringLiteral("Yetersiz bakiye"));
    QCOMPARE(toast->look().fill, QColor(0xA9, 0x32, 0x26));
    QCOMPARE(toast->look().border_col, GOLD);
    f.frame(1.0);
    // The second toast has now had 1.0 + 1.7 = 2.7 of its 2.8 seconds and must still show; the
    // next 0.1 ends it.
    f.frame(1.7);
    QVERIFY(toast->isVisible());
    f.frame(0.1);
    QVERIFY(!toast->isVisible());
    // QCOMPARE's tolerance for doubles is relative, so against 0.0 only an exact zero passes. The
    // remaining time must be set to zero at the end, not left at a tiny rounding remainder.
    QCOMPARE(toast->remaining(), 0.0);

    // The toast lies under the modal layer and lets taps through.
    QVERIFY(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Qt paints later siblings above earlier ones, so a lower index in the child list means lying
    // underneath.
    QVERIFY(ui.children().indexOf(toast) < ui.children().indexOf(ui.modals()));
}

void TestShell::start_sequence_data()
{
    QTest::addColumn<bool>("welcome_done");
    QTest::addColumn<double>("pending");
    QTest::addColumn<QString>("modal");
    // Both conditions hold in this row, and the welcome must win: the offline modal does not open
    // as well or take its place.
    QTest::newRow("first start with earnings pending: welcome only") << false << 500.0 << "welcome";
    QTest::newRow("first start") << false << 0.0 << "welcome";
    QTest::newRow("returning with earnings pending") << true << 500.0 << "offline";
    QTest::newRow("returning, nothing pending") << true << 0.0 << "";
}

void TestShell::start_sequence()
{
    QFETCH(bool, welcome_done);
    QFETCH(double, pending);
    QFETCH(QString, modal);
    ShellFixture f(welcome_done);
    // Set before the shell is created, because the start sequence reads the pending values once
    // the events are processed.
    f.game().pending_offline_amount = pending;
    f.game().pending_offline_seconds = pending > 0 ? 3725 : 0;

    // Built without the spy factory, so the shell uses its own screens here. The local pointer is
    // declared after the fixture and therefore goes first, while the services still exist.
    auto ui = std::make_unique<MainUI>(UiServices::of(f.services.get()), QString(), nullptr);
    ui->resize(540, 960);
    ui->show();
    // Deferred to the end of the frame: nothing is open yet right after construction.
    QVERIFY(!ui->modals()->is_open());
    QCoreApplication::processEvents();

    QCOMPARE(ui->modals()->is_open(), !modal.isEmpty());
    QCOMPARE(ui->modals()->active_id(), modal_id_from_text(modal));
    if (modal == QLatin1String("offline")) {
        // The payload must carry the values from the game, so 3725 seconds arrive unchanged and
        // unrounded.
        QCOMPARE(ui->modals()->payload().value(QStringLiteral("seconds")).toLongLong(), 3725);
        QCOMPARE(ui->modals()->payload().value(QStringLiteral("amount")).toDouble(), pending);
    }
    QCOMPARE(ui->active_tab(), 0);
}

void TestShell::offline_earnings_later_data()
{
    QTest::addColumn<QString>("open_first");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing open: offline modal") << "" << "offline";
    QTest::newRow("settings open: stays") << "settings" << "settings";
    QTest::newRow("gift open: stays") << "gift" << "gift";
}

void TestShell::offline_earnings_later()
{
    QFETCH(QString, open_first);
    QFETCH(QString, expected);
    ShellFixture f;
    MainUI& ui = f.make_ui();
    if (!open_first.isEmpty())
        ui.open_modal(open_first);

    // Earnings can also be reported after the start. The modal opens only if nothing else is open,
    // so one the player is using is not replaced.
    emit f.game().offline_earnings_ready(120, 640.0);

    QCOMPARE(ui.modals()->active_id(), modal_id_from_text(expected));
    if (expected == QLatin1String("offline")) {
        QCOMPARE(ui.modals()->payload().value(QStringLiteral("seconds")).toLongLong(), 120);
        QCOMPARE(ui.modals()->payload().value(QStringLiteral("amount")).toDouble(), 640.0);
    }
}

void TestShell::escape_closes_modal_data()
{
    QTest::addColumn<QString>("modal");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("stays_open");
    QTest::newRow("offline, escape") << "offline" << int(Qt::Key_Escape) << false;
    QTest::newRow("gift, back key") << "gift" << int(Qt::Key_Back) << false;
    // The welcome modal cannot be dismissed by key, with Escape or with the back key; the other
    // modals here close on either.
    QTest::newRow("welcome, escape") << "welcome" << int(Qt::Key_Escape) << true;
    QTest::newRow("welcome, back key") << "welcome" << int(Qt::Key_Back) << true;
}

void TestShell::escape_closes_modal()
{
    QFETCH(QString, modal);
    QFETCH(int, key);
    QFETCH(bool, stays_open);
    ShellFixture f;
    MainUI& ui = f.make_ui();
    ui.open_modal(modal);
    QVERIFY(ui.modals()->is_open());

    // Sent to a widget deep inside the screen: the key works wherever the focus is.
    QTest::keyClick(ui.nav_bar()->item(3), Qt::Key(key));

    QCOMPARE(ui.modals()->is_open(), stays_open);
}

void TestShell::tabs_are_built_when_first_shown()
{
    ShellFixture f;
    MainUI& ui = f.make_ui();
    // Reads the fixture's own record. Asking the shell through tab() would build the missing
    // screens and spoil the result.
    auto built = [&f] {
        QList<int> indices;
        for (int i = 0; i < MainUI::TAB_COUNT; ++i) {
            if (f.made[i])
                indices.append(i);
        }
        return indices;
    };
    QCOMPARE(built(), QList<int>{0});

    ui.switch_tab(4);
    SpyTab* staff = f.made[4];
    // The extra parentheses keep the macro from splitting the list at its comma; a list with a
    // single element does not need them.
    QCOMPARE(built(), (QList<int>{0, 4}));
    QVERIFY(staff->isVisibleTo(&ui));
    QVERIFY(!f.made[0]->isVisibleTo(&ui));

    // Going back and forth reuses the screens.
    ui.switch_tab(0);
    ui.switch_tab(4);
    QCOMPARE(built(), (QList<int>{0, 4}));
    QCOMPARE(f.made[4], staff);
    // Building fills a tab completely, so showing it, even repeatedly, must not trigger a full
    // rebuild.
    QCOMPARE(staff->full_count, 0);

    // A late screen asks for modals and tabs like the first.
    emit staff->switch_tab(2);
    QCOMPARE(ui.active_tab(), 2);
    emit f.made[2]->open_modal(ModalId::Settings, {});
    QVERIFY(ui.modals()->is_open());
}

void TestShell::language_change_rebuilds_every_tab()
{
    ShellFixture f;
    MainUI& ui = f.make_ui();
    ui.switch_tab(1);
    QCOMPARE(ui.hud()->compact_form()->findChild<UiLabel*>()->text(), QStringLiteral("KASA"));

    service<I18n>()->set_language(QStringLiteral("en"));

    // The shown tab is rebuilt at once; the shop, built but hidden, waits until it shows again.
    QCOMPARE(f.made[1]->full_count, 1);
    QCOMPARE(f.made[0]->full_count, 0);
    const QStringList english = {"Shop", "Upgrade", "Store", "Quests", "Staff", "Branch", "Market"};
    for (int i = 0; i < MainUI::TAB_COUNT; ++i) {
        // Read before the switch, because the switch builds the tab. Tabs 0 and 1 existed when the
        // language changed and need one rebuild; the rest are created in English and need none.
        const bool built_before = f.made[i] != nullptr;
        ui.switch_tab(i);
        QCOMPARE(f.made[i]->label->text(), english[i]);
        QCOMPARE(f.made[i]->full_count, built_before ? 1 : 0);
        QCOMPARE(ui.nav_bar()->item(i)->label()->text(), english[i]);
    }
    // Showing a tab again does not rebuild it again.
    ui.switch_tab(0);
    QCOMPARE(f.made[0]->full_count, 1);
    // The HUD was built anew: the caption is in English and the values were filled in again.
    ui.switch_tab(1);
    QCOMPARE(ui.hud()->compact_form()->findChild<UiLabel*>()->text(), QStringLiteral("CASH"));
    // The labels are fetched from the HUD again and not kept from before the change, since
    // rebuilding replaces those widgets.
    QCOMPARE(ui.hud()->full().day->text(), QStringLiteral("Day %1").arg(f.game().day_count));
    QCOMPARE(ui.hud()->compact().cash->text(), f.ui_services().money(f.game().cash));
    QCOMPARE(ui.active_tab(), 1);
}

void TestShell::theme_change_recolours()
{
    ShellFixture f;
    MainUI& ui = f.make_ui();
    // Any tab but the first will do for the muted icon of item 0; the selected item 3 is checked
    // for the accent colour after the change.
    ui.switch_tab(3);
    QCoreApplication::processEvents();
    // The tab column has a left margin of 12, so x = 5 hits bare background, and y = 700 lies well
    // above the bar's top edge at 882.
    const QPoint bg_probe(5, 700);   // between the tab column's margin and the bar
    // The bar's body covers rows 882 to 949, so row 948 is still inside it and below the icons and
    // labels.
    const QPoint bar_probe(40, 960 - 12); // inside the navigation bar's body, below the items
    QImage light = render(ui);
    QCOMPARE(light.pixelColor(bg_probe), f.ui_services().color(Palette::Bg));
    QCOMPARE(light.pixelColor(bar_probe), f.ui_services().color(Palette::Surface));
    const QColor light_muted = f.ui_services().color(Palette::TextMuted);
    QCOMPARE(ui.nav_bar()->item(0)->icon()->icon_color(), light_muted);

    service<ThemeManager>()->set_dark(true);
    QCoreApplication::processEvents();

    QImage dark = render(ui);
    // color() answers for the theme now in force, so the same call gives a different expected
    // value than before the switch.
    QCOMPARE(dark.pixelColor(bg_probe), f.ui_services().color(Palette::Bg));
    QCOMPARE(dark.pixelColor(bar_probe), f.ui_services().color(Palette::Surface));
    // Guards against both checks passing merely because the two themes return the same background.
    QVERIFY(dark.pixelColor(bg_probe) != light.pixelColor(bg_probe));
    QCOMPARE(ui.nav_bar()->item(0)->icon()->icon_color(), f.ui_services().color(Palette::TextMuted));
    QCOMPARE(ui.nav_bar()->item(3)->icon()->icon_color(), f.ui_services().color(Palette::AccentGreen));
    QCOMPARE(ui.active_tab(), 3);
    QVERIFY(ui.hud()->is_compact());
}

void TestShell::layout_on_canvas()
{
    ShellFixture f;
    MainUI& ui = f.make_ui();
    emit f.game().toast_requested(QStringLiteral("Merhaba"), false);
    QCoreApplication::processEvents();
    // With SHOTS set, this also saves two pictures for looking at. The toast then holds a much
    // longer text, and the width and position checks below must still hold for it.
    if (qEnvironmentVariableIsSet("SHOTS")) {
        render(ui).save(qEnvironmentVariable("SHOTS") + "/toast1.png");
        ui.show_toast(QStringLiteral("Yetersiz bakiye! Bu yükseltme için daha fazla paraya ihtiyacın var, biraz bekle ve tekrar dene."), true);
        ui.open_modal(QStringLiteral("offline"), {{"seconds", 7300}, {"amount", 12345.0}});
        QCoreApplication::processEvents();
        render(ui).save(qEnvironmentVariable("SHOTS") + "/toast2.png");
        // Closes the modal opened for the picture, so the checks below run without one open.
        ui.modals()->close_modal();
    }

    // body_rect is relative to the panel itself; adding the panel's position gives window
    // coordinates, in which the header, the bar and the scroll area can be compared.
    auto body_of = [&ui](const RoundedPanel* panel) {
        return panel->body_rect().translated(panel->pos()).toRect();
    };
    // Navigation: 10 px from the left, right and bottom edges, 68 px tall.
    QCOMPARE(body_of(ui.nav_bar()), QRect(10, 960 - 10 - 68, 540 - 20, 68));
    // Header: full width right under the 30 px awning; the tabs scroll from its lower edge.
    const QRect header = body_of(ui.hud());
    QCOMPARE(header.left(), 0);
    QCOMPARE(header.width(), 540);
    QCOMPARE(header.top(), 30);
    // QRect::bottom() is the last row inside the rectangle, so the next free row is one further
    // down. With + 1 the two areas touch without a gap or an overlap.
    QCOMPARE(ui.scroll_area()->geometry().top(), header.bottom() + 1);
    // The bottom margin of 98 covers the 78 px taken by the bar and its gap, plus 20 px, so the
    // end of a tab can be scrolled clear of the bar.
    QCOMPARE(ui.scroll_area()->widget()->layout()->contentsMargins(), QMargins(12, 10, 12, 98));
    // Toast: 420 px wide, centred, its top 42 px down.
    QCOMPARE(ui.toast()->geometry().width(), 420);
    // (540 - 420) / 2 = 60.
    QCOMPARE(ui.toast()->geometry().left(), 60);
    QCOMPARE(ui.toast()->geometry().top(), 42);
    // The modal host covers the screen.
    QCOMPARE(ui.modals()->geometry(), ui.rect());

    // Switching to the compact HUD shortens the header and gives the room to the tabs.
    ui.switch_tab(1);
    // No events are processed after the switch, so the shell must lay out the shorter header and
    // the scroll area within switch_tab itself.
    QVERIFY(body_of(ui.hud()).height() < header.height());
    QCOMPARE(ui.scroll_area()->geometry().top(), body_of(ui.hud()).bottom() + 1);
}

void TestShell::screenshot_tour()
{
    // Begins as a first start with the welcome unfinished and earnings pending, so the tour has to
    // get past the start modals by itself.
    ShellFixture f(false, Services::All);
    QTemporaryDir out;
    // The nested path does not exist yet in the temporary directory, so the tour must create the
    // folders before it can save.
    const QString dir = qEnvironmentVariableIsSet("SHOTS") ? qEnvironmentVariable("SHOTS") : out.filePath(QStringLiteral("nested/shots"));
    if (qEnvironmentVariableIsSet("SHOTS_LANG")) service<I18n>()->set_language(qEnvironmentVariable("SHOTS_LANG"));
    // Large amounts and a very long shop name, to see in the pictures how the layout copes with
    // wide texts.
    if (qEnvironmentVariableIsSet("SHOTS_CASH")) { f.game().cash = 123456789.0; f.game().golden_apples = 1234; f.game().shop_name = QStringLiteral("Çok Uzun İsimli Bereket Manavı ve Şürekası"); }
    f.game().pending_offline_amount = 900;
    f.game().pending_offline_seconds = 600;
    MainUI& ui = f.make_ui(dir);

    // Frames as fast as the loop turns; a watchdog ends a tour that never finishes.
    QTimer pump;
    // Each turn of the event loop counts as 0.05 seconds, so the tour's waits pass in far less
    // real time.
    QObject::connect(&pump, &QTimer::timeout, [&f] { f.frame(0.05); });
    pump.start(0);
    QTimer::singleShot(60000, [] { QCoreApplication::exit(1); });
    // Blocks until someone ends the event loop. The tour must do so with code 0; the watchdog ends
    // it with 1, and the comparison fails.
    QCOMPARE(QCoreApplication::exec(), 0);
    pump.stop();

    QVERIFY(f.game().has_completed_welcome);
    QVERIFY(!ui.modals()->is_open());
    for (const ScreenshotTour::Step& step : ScreenshotTour::STEPS) {
        const QString path = QDir(dir).filePath(QString::fromLatin1(step.file));
        QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), QSize(540, 960));
        // A capture taken before anything was painted would have the right size too, so the number
        // of colours is what tells a real picture from a blank one.
        QVERIFY2(colour_count(image) > 20, qPrintable(path));
        // The theme of the step shows in the background under the tabs.
        const QColor bg = image.pixelColor(5, 700);
        // Taken from the palettes directly, because the theme in force is by now that of the last
        // step, while each picture must match the theme of its own step.
        QCOMPARE(bg, QColor::fromRgb(step.dark ? ThemeManager::DARK_PALETTE().value(QStringLiteral("bg"))
                                               : ThemeManager::LIGHT_PALETTE().value(QStringLiteral("bg"))));
    }
    QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 6);
    QVERIFY(f.spy(6).sub_count >= 2); // the switch and the tour's own reload after the wait
    // The dark theme of the last step stays.
    QVERIFY(service<ThemeManager>()->is_dark());
    // A second manager reading the same data directory must come up dark, which shows that the
    // choice was stored and not just held in memory.
    QVERIFY(ThemeManager(f.dir.path()).is_dark());
}

// The class is declared in this source file and not in a header, so its moc output has to be
// included below it.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
