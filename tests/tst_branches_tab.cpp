/*
 * Drives the branches tab the way a player does, with cash and popularity set directly on the game
 * behind it, then reads back card texts, button states, progress bars and the map. A test changes
 * the game state, calls refresh so the tab catches up, and finds its card by branch id; taps run
 * the other way, from widget to game to the switch_tab signal. The cheap refresh only updates
 * existing widgets, while refresh_full rebuilds them and is needed after a change of language or
 * configuration. The last slot checks nothing and only renders pictures when asked to.
 */
#include "ui/kit/Fonts.h"
#include "ui/screens/BranchesTab.h"
#include "ui/MainUI.h"
#include "ui/screens/ShopTab.h"
#include "ui/kit/UiProgressBar.h"
#include "visuals/BranchesMap.h"
#include "visuals/ShopDiorama.h"

#include "TabTestSupport.h"

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QSignalSpy>

#include <cmath>

namespace {

using Fixture = TabFixture<BranchesTab>;

// Searches the tab's cards by branch id. An unknown id ends the whole run through qFatal, so
// callers can use the result without a check. The tab is a parameter so that a tab owned by a
// MainUI can be searched as well as the fixture's own.
const BranchesTab::Card& card_of_tab(const BranchesTab& tab, const QString& id)
{
    for (const BranchesTab::Card& card : tab.cards())
        if (card.row->id == id)
            return card;
    qFatal("no card for %s", qPrintable(id));
}

const BranchesTab::Card& card_of(const Fixture& f, const QString& id) { return card_of_tab(*f.tab, id); }

// Moves a branch's shown popularity to `target` through its own popularity.
void set_shown_popularity(Fixture& f, const QString& id, double target)
{
    // The shown popularity is not the stored field, so the stored one is moved by the difference:
    // a branch showing 12 with a target of 30 gets 18 added. The comparison afterwards proves that
    // the shown value followed one for one. If it fails, it returns from this helper only, and the
    // calling test runs on with the failure recorded.
    BranchState* branch = f.game().find_branch(id);
    branch->popularity += target - f.game().get_price_metrics(id).popularity;
    QCOMPARE(f.game().get_price_metrics(id).popularity, target);
}

// A press on a map pin, where the last paint put it.
void tap_pin(Fixture& f, const QString& id)
{
    BranchesMap* map = f.tab->map();
    // Pin positions are recorded while painting, so grab() forces a paint first; without it the
    // list could be empty or out of date.
    map->grab();
    for (const BranchesMap::PinHit& pin : map->pin_hits()) {
        // A hit may carry a null id, which has to be ruled out before the text comparison.
        if (pin.id && id == QLatin1String(pin.id)) {
            QTest::mouseClick(map, Qt::LeftButton, {}, pin.centre.toPoint());
            f.settle();
            return;
        }
    }
    QFAIL("pin not drawn");
}

} // namespace

// Each test body builds its own Fixture, so cash, unlocked branches and language never leak from
// one test to the next.
class TestBranchesTab : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all other slots, so that each fixture lays out its text in the application
    // font, which the width checks depend on.
    void initTestCase() { Fonts::install_application_font(); }

    void new_game_data();
    void new_game();
    void open_button_data();
    void open_button();
    void opening_the_bazaar_stays_here();
    void switch_here_lands_on_the_shop();
    void switch_in_the_main_screen();
    void current_pin_lands_on_the_shop();
    void locked_pin_is_refused();
    void negative_net_rate_has_no_plus();
    void overridden_multiplier_stays_on_screen();
    void rebuild_follows_the_language();
    void refresh_makes_no_widgets();

    void gallery();
};

void TestBranchesTab::new_game_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("here");
    QTest::addColumn<QString>("bazaar_foot");
    QTest::addColumn<QString>("open");

    // The same price and popularity requirement in both languages, which also pins the number
    // format: 25000 is "25,0 bin" in Turkish and "25.0K" in English.
    QTest::newRow("tr") << "tr" << "Buradasın" << "25,0 bin ₺  •  Gerekli Popülerlik: 25" << "Şube aç";
    QTest::newRow("en") << "en" << "You are here" << "25.0K ₺  •  Req. Popularity: 25" << "Open branch";
}

void TestBranchesTab::new_game()
{
    QFETCH(QString, lang);
    QFETCH(QString, here);
    QFETCH(QString, bazaar_foot);
    QFETCH(QString, open);

    Fixture f(lang);
    QCOMPARE(f.tab->cards().size(), 4);
    // The starting branch is the current one: its button is a disabled label, its bar is full and
    // its foot shows net income instead of a price.
    const BranchesTab::Card& home = card_of(f, QStringLiteral("mahalle"));
    QCOMPARE(home.button->text(), here);
    QVERIFY(!home.button->isEnabled());
    QCOMPARE(home.bar->value(), 100.0);
    QCOMPARE(home.foot->text(), f.text("staff_net") + ": +" + f.rate(f.game().get_branch_net_rate("mahalle")));

    const BranchesTab::Card& bazaar = card_of(f, QStringLiteral("carsi"));
    QCOMPARE(bazaar.foot->text(), bazaar_foot);
    // For a locked branch the bar is the share of the price already in the till, in percent; 250
    // out of 25000 would give 1.
    QCOMPARE(bazaar.bar->value(), 100.0 * f.game().cash / 25000.0);
    QCOMPARE(bazaar.button->text(), open);
    QVERIFY(!bazaar.button->isEnabled());
    for (const char* id : {"istasyon", "sahil"})
        QVERIFY(!card_of(f, QString::fromLatin1(id)).button->isEnabled());
    QCOMPARE(f.tab->map()->current_id(), QStringLiteral("mahalle"));
}

void TestBranchesTab::open_button_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<double>("cash");
    // The value is set on the bazaar when bazaar_open is true and on the neighbourhood otherwise.
    QTest::addColumn<double>("popularity"); // the best shown popularity
    QTest::addColumn<bool>("bazaar_open");  // the bazaar counts towards the best popularity
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("bar");

    // One lira short of 25000 gives 24999 / 25000 = 99.996 percent, so the bar must stop just
    // below full while the button stays disabled.
    QTest::newRow("cash short") << "carsi" << 24999.0 << 40.0 << false << false << 99.996;
    // The bar measures cash only: it is full here although popularity is one point short and the
    // button stays disabled. Having 30000 for a price of 25000 also shows that it stops at 100
    // instead of reaching 120.
    QTest::newRow("popularity short") << "carsi" << 30000.0 << 24.0 << false << false << 100.0;
    // Exactly 25000 and exactly 25 are enough, so both limits are inclusive.
    QTest::newRow("both met") << "carsi" << 25000.0 << 25.0 << false << true << 100.0;
    QTest::newRow("station, best branch") << "istasyon" << 250000.0 << 50.0 << true << true << 100.0;
    // Twice the cash of the row above does not make up for one missing point of popularity.
    QTest::newRow("station, popularity short") << "istasyon" << 500000.0 << 49.0 << true << false << 100.0;
}

void TestBranchesTab::open_button()
{
    QFETCH(QString, branch);
    QFETCH(double, cash);
    QFETCH(double, popularity);
    QFETCH(bool, bazaar_open);
    QFETCH(bool, enabled);
    QFETCH(double, bar);

    Fixture f;
    f.game().cash = cash;
    if (bazaar_open) {
        // The neighbourhood lags behind; the best open branch is what counts.
        f.game().find_branch(QStringLiteral("carsi"))->unlocked = true;
        set_shown_popularity(f, QStringLiteral("carsi"), popularity);
        set_shown_popularity(f, QStringLiteral("mahalle"), 10);
    } else {
        set_shown_popularity(f, QStringLiteral("mahalle"), popularity);
    }
    // Cash and popularity were written straight into the game, so the cards show the old state
    // until this refresh.
    f.refresh();
    const BranchesTab::Card& card = card_of(f, branch);
    QCOMPARE(card.button->isEnabled(), enabled);
    // Compared in whole thousandths of a percent, which absorbs rounding in the division yet still
    // tells 99.996 (99996) from a full bar (100000).
    QCOMPARE(qRound(card.bar->value() * 1000), qRound(bar * 1000));
}

// Buying a branch makes it the current one but keeps the player on this tab, unlike switching to a
// branch already owned. Both conditions are exceeded beforehand so that the button accepts the
// tap.
void TestBranchesTab::opening_the_bazaar_stays_here()
{
    Fixture f(QStringLiteral("en"));
    QSignalSpy switched(f.tab, &TabScreen::switch_tab);
    f.game().cash = 30000;
    set_shown_popularity(f, QStringLiteral("mahalle"), 30);
    f.refresh();
    f.tap(card_of(f, QStringLiteral("carsi")).button);

    QVERIFY(f.game().find_branch(QStringLiteral("carsi"))->unlocked);
    QCOMPARE(f.game().current_branch_id, QStringLiteral("carsi"));
    // 30000 minus the price of 25000.
    QCOMPARE(f.game().cash, 5000.0);
    QCOMPARE(switched.size(), 0);
    // Cards are looked up again after the tap, so the checks hold whether or not opening a branch
    // rebuilds them.
    const BranchesTab::Card& bazaar = card_of(f, QStringLiteral("carsi"));
    QCOMPARE(bazaar.button->text(), QStringLiteral("You are here"));
    QVERIFY(!bazaar.button->isEnabled());
    QCOMPARE(bazaar.bar->value(), 100.0);
    QVERIFY(bazaar.foot->text().startsWith(QStringLiteral("Net: +")));
    const BranchesTab::Card& home = card_of(f, QStringLiteral("mahalle"));
    QCOMPARE(home.button->text(), QStringLiteral("Switch here"));
    QVERIFY(home.button->isEnabled());
    QCOMPARE(f.tab->map()->current_id(), QStringLiteral("carsi"));
    QVERIFY(f.tab->map()->is_unlocked(QStringLiteral("carsi")));
}

// Moving to an owned branch asks for tab 0, the shop. The bazaar is unlocked and made current by
// hand, which leaves the neighbourhood card as the one offering the switch.
void TestBranchesTab::switch_here_lands_on_the_shop()
{
    Fixture f(QStringLiteral("en"));
    QSignalSpy switched(f.tab, &TabScreen::switch_tab);
    f.game().find_branch(QStringLiteral("carsi"))->unlocked = true;
    f.game().current_branch_id = QStringLiteral("carsi");
    f.refresh();
    f.tap(f.button(QStringLiteral("Switch here")));

    QCOMPARE(f.game().current_branch_id, QStringLiteral("mahalle"));
    QCOMPARE(switched.size(), 1);
    QCOMPARE(switched.first().at(0).toInt(), 0);
    QCOMPARE(card_of(f, QStringLiteral("mahalle")).button->text(), QStringLiteral("You are here"));
}

// Repeats the switch inside a real MainUI, where the signal has a receiver, to prove that the shop
// is actually shown and already displays the new branch. Both screens work on the same services,
// so the state prepared through the fixture is what MainUI reads.
void TestBranchesTab::switch_in_the_main_screen()
{
    Fixture f(QStringLiteral("en"));
    // The fixture's own screen is hidden so that only the MainUI window is on display.
    f.screen.hide();
    f.game().find_branch(QStringLiteral("carsi"))->unlocked = true;
    f.game().current_branch_id = QStringLiteral("carsi");
    MainUI ui{UiServices::of(f.services.get()), QString()};
    ui.resize(540, 960);
    ui.show();
    ui.switch_tab(5);
    QCoreApplication::processEvents();
    // The cast is unchecked and relies on index 5 being the branches tab, just as index 0 is taken
    // to be the shop further down.
    auto* branches = static_cast<BranchesTab*>(ui.tab(5));
    UiButton* go = card_of_tab(*branches, QStringLiteral("mahalle")).button;
    QCOMPARE(go->text(), QStringLiteral("Switch here"));

    // The click goes to whatever widget lies at the button's centre in the window, not to the
    // button itself. If another widget covered it, the check below would fail, whereas a direct
    // click would still get through. A child of the button is accepted as well.
    const QPoint at = go->mapTo(&ui, go->rect().center());
    QWidget* target = ui.childAt(at);
    QVERIFY(target == go || go->isAncestorOf(target));
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&ui, at));
    QCoreApplication::processEvents();

    QCOMPARE(ui.active_tab(), 0);
    QVERIFY(ui.tab(0)->isVisible());
    QVERIFY(!branches->isVisible());
    QCOMPARE(f.game().current_branch_id, QStringLiteral("mahalle"));
    QCOMPARE(static_cast<ShopTab*>(ui.tab(0))->elements().branch_label->text(), QStringLiteral("Neighborhood  ×1.0"));
    QCOMPARE(static_cast<ShopTab*>(ui.tab(0))->elements().diorama->branch_id(), QStringLiteral("mahalle"));
}

// Pressing the pin of the branch the player is already in still leads to the shop, with no change
// of branch.
void TestBranchesTab::current_pin_lands_on_the_shop()
{
    Fixture f;
    QSignalSpy switched(f.tab, &TabScreen::switch_tab);
    tap_pin(f, QStringLiteral("mahalle"));
    QCOMPARE(switched.size(), 1);
    QCOMPARE(switched.first().at(0).toInt(), 0);
    QCOMPARE(f.game().current_branch_id, QStringLiteral("mahalle"));
}

// A new game cannot afford the station, so its pin produces one toast with the flag set and
// nothing else: no tab change, no unlocking and no cash taken.
void TestBranchesTab::locked_pin_is_refused()
{
    Fixture f;
    QSignalSpy switched(f.tab, &TabScreen::switch_tab);
    QSignalSpy toasts(&f.game(), &GameState::toast_requested);
    const double cash = f.game().cash;
    tap_pin(f, QStringLiteral("istasyon"));
    QCOMPARE(switched.size(), 0);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().at(0).toString(), f.text("upgrades_insufficient"));
    QVERIFY(toasts.first().at(1).toBool());
    QVERIFY(!f.game().find_branch(QStringLiteral("istasyon"))->unlocked);
    QCOMPARE(f.game().cash, cash);
}

void TestBranchesTab::negative_net_rate_has_no_plus()
{
    Fixture f;
    // A big team and nothing to sell: salaries outrun the takings.
    BranchState& home = f.game().get_current_branch();
    // Ten of each staff member in the roster. The sign is verified before the text is looked at,
    // so a change in salaries that makes the branch profitable fails here with a clear cause.
    for (const StaffDef& row : f.game().config().STAFF_ROSTER())
        home.staff.set(row.id, 10);
    const double rate = f.game().get_branch_net_rate(QStringLiteral("mahalle"));
    QVERIFY(rate < 0);
    f.refresh();
    const QString foot = card_of(f, QStringLiteral("mahalle")).foot->text();
    // The minus comes from the formatted rate itself; only the plus in front of a gain is added by
    // the card.
    QCOMPARE(foot, f.text("staff_net") + ": " + f.rate(rate));
    QVERIFY(foot.contains(QLatin1Char('-')));
    QVERIFY(!foot.contains(QLatin1Char('+')));
}

// An updater override of 1e308 used to show its 309 digits on the card and an income of "+0".
void TestBranchesTab::overridden_multiplier_stays_on_screen()
{
    Fixture f;
    f.services->config()->apply_ota_override(
        QJsonObject{{"branch_multipliers", QJsonObject{{"mahalle", 1e308}, {"carsi", -1e308}}}});
    // A full rebuild, so that the cards are made again from the overridden configuration.
    f.tab->refresh_full();
    f.settle();
    const double rate = f.game().get_branch_net_rate(QStringLiteral("mahalle"));
    QVERIFY(std::isfinite(rate) && rate > 0);
    QCOMPARE(card_of(f, QStringLiteral("mahalle")).foot->text(), f.text("staff_net") + ": +" + f.rate(rate));
    // The multiplier of 1e308 appears as 100.0, and the income above stays finite and positive.
    // The negative override on the bazaar is there for the width checks, which cover all cards.
    QVERIFY(f.label(f.text("branches_mult", {{"mult", "100.0"}})));
    for (const BranchesTab::Card& card : f.tab->cards())
        QVERIFY2(card.foot->parentWidget()->width() <= Fixture::TAB_WIDTH, qPrintable(card.row->id));
    QVERIFY(f.tab->width() <= Fixture::TAB_WIDTH);
}

void TestBranchesTab::rebuild_follows_the_language()
{
    Fixture f;
    // Kept only to compare addresses; it must not be dereferenced after the rebuild, which may
    // have deleted the map.
    const BranchesMap* old_map = f.tab->map();
    f.services->i18n()->set_language(QStringLiteral("en"));
    f.tab->refresh_full();
    f.settle();
    QVERIFY(f.tab->map() != old_map);
    // Exactly one map among the children shows that the old one has left the tab instead of piling
    // up behind the new one.
    QCOMPARE(f.tab->findChildren<BranchesMap*>().size(), 1);
    QCOMPARE(f.tab->cards().size(), 4);
    QVERIFY(f.label(QStringLiteral("Branch Map")));
    QVERIFY(f.label(QStringLiteral("Bazaar")));
    QVERIFY(f.label(QStringLiteral("Income Mult: ×2.4")));
    QCOMPARE(card_of(f, QStringLiteral("mahalle")).button->text(), QStringLiteral("You are here"));
    QCOMPARE(f.tab->map()->language(), QStringLiteral("en"));
}

// A plain refresh must reuse its widgets, so the number of objects under the tab stays constant.
// The cash steps pass the bazaar's price of 25000 and then the station's 250000, and the unlocking
// at the end turns a price card into an income card.
void TestBranchesTab::refresh_makes_no_widgets()
{
    Fixture f;
    const qsizetype objects = f.tab->findChildren<QObject*>().size();
    for (double cash : {1000.0, 30000.0, 300000.0}) {
        f.game().cash = cash;
        f.refresh();
        QCOMPARE(f.tab->findChildren<QObject*>().size(), objects);
    }
    f.game().find_branch(QStringLiteral("carsi"))->unlocked = true;
    f.refresh();
    QCOMPARE(f.tab->findChildren<QObject*>().size(), objects);
}

void TestBranchesTab::gallery()
{
    const QString out = qEnvironmentVariable("ZERBOSTAN_GALLERY");
    // Without a target directory the slot is skipped, so ordinary runs write no files.
    if (out.isEmpty())
        QSKIP("set ZERBOSTAN_GALLERY to a directory to render the branches tab");
    QDir().mkpath(out);
    for (const char* lang : {"tr", "en"}) {
        for (bool dark : {false, true}) {
            // Two languages times two themes give four pictures, for example branches_tr_dark.png.
            Fixture f(QString::fromLatin1(lang), dark);
            for (const char* id : {"carsi", "istasyon"})
                f.game().find_branch(QString::fromLatin1(id))->unlocked = true;
            f.game().current_branch_id = QStringLiteral("carsi");
            for (const StaffDef& row : f.game().config().STAFF_ROSTER())
                f.game().find_branch(QStringLiteral("istasyon"))->staff.set(row.id, 6);
            f.game().cash = 1.234e6;
            f.refresh();
            // Moves the map's animation on by a fixed 0.6 s so that it is not drawn in its first
            // frame.
            f.tab->map()->process_frame(0.6);
            QTest::qWait(30);
            QImage image(f.tab->width(), f.tab->height(), QImage::Format_ARGB32);
            // The render call draws children without the window background, so the theme's
            // background colour is painted first.
            image.fill(QColor::fromRgba(f.services->theme()->get_color(QStringLiteral("bg"))));
            f.tab->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            image.save(QDir(out).filePath(QStringLiteral("branches_%1_%2.png")
                                              .arg(QLatin1String(lang), dark ? QLatin1String("dark") : QLatin1String("light"))));
        }
    }
}

// Widgets need a full application object, which this macro creates. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestBranchesTab)
#include "tst_branches_tab.moc"
