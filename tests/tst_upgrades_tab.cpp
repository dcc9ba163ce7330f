/*
 * Drives the upgrades tab through its own buttons and checks what its cards show against what the
 * game state holds. Most tests set levels and cash straight in the game, then tap or refresh so
 * the tab reads them, then compare texts, prices and button states. Purchases are checked on both
 * sides: the level and cash in the game, and the card that has to follow them. A quote depends on
 * the current branch's level, the cash and the batch picked in the toggle. The last test runs the
 * whole main screen instead and checks that game ticks keep the existing widgets.
 */
#include "ui/kit/Fonts.h"
#include "ui/MainUI.h"
#include "ui/screens/QuestsTab.h"
#include "ui/screens/StaffTab.h"
#include "ui/screens/StoreTab.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UiIcon.h"
#include "ui/kit/UiProgressBar.h"
#include "ui/kit/UiTwoLineButton.h"
#include "ui/screens/UpgradesTab.h"

#include "TabTestSupport.h"

#include <QSignalSpy>

#include <cmath>

namespace {

using Fixture = TabFixture<UpgradesTab>;

// Matches on the id of the card's upgrade row and gives null when no card has it. The result
// points at the card itself, so a test can tap its button and read the new texts through the same
// pointer.
const UpgradesTab::Card* card_of(const Fixture& f, const QString& id)
{
    for (const UpgradesTab::Card& card : f.tab->cards())
        if (card.row->id == id)
            return &card;
    return nullptr;
}

// The price of the levels from `from` up to, not including, `to`: each level costs the base cost
// times the growth to the power of the level, rounded down.
double levels_price(double base_cost, double growth, int from, int to)
{
    // Rounding happens per level, before adding: levels 1 and 2 at 30 × 1.15^L cost 34 + 39 = 73,
    // while rounding their sum of 74.175 would give 74. An empty range costs 0.
    double total = 0;
    for (int level = from; level < to; ++level)
        total += std::floor(base_cost * std::pow(growth, level));
    return total;
}

// Writes into the current branch without charging cash. Call it before the tap or refresh that
// precedes reading the card.
void set_level(Fixture& f, const QString& id, int level) { f.game().get_current_branch().upgrades.set(id, level); }

// Index of a batch's segment in the toggle.
int segment(int batch) { return batch == UpgradesTab::BATCH_ONE ? 0 : batch == UpgradesTab::BATCH_TEN ? 1 : 2; }

} // namespace

class TestUpgradesTab : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the font is in place when fixtures build
    // their widgets.
    void initTestCase() { Fonts::install_application_font(); }

    void buy_button_data();
    void buy_button();
    void max_button_buys_what_cash_allows();
    void ten_levels_bought_and_shown();
    void milestone_data();
    void milestone();
    void branch_switch_changes_values();
    void batch_survives_rebuild();
    void card_icons_data();
    void card_icons();
    void main_screen_ticks_update_in_place();
};

void TestUpgradesTab::buy_button_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("cash");
    QTest::addColumn<int>("batch");
    QTest::addColumn<QString>("top");     // empty: the max-level text
    QTest::addColumn<double>("cost");     // negative: no price line
    QTest::addColumn<bool>("enabled");

    const int one = UpgradesTab::BATCH_ONE;
    const int ten = UpgradesTab::BATCH_TEN;
    const int max = UpgradesTab::BATCH_MAX;
    // kasa1: 30 × 1.15^L; meyve: 20 × 1.14^L; both end at their max levels (200, 250).
    QTest::newRow("one level, affordable") << "tr" << "kasa1" << 1 << 1000.0 << one << "+1" << 34.0 << true;
    // One lira short: the price stays on the button, which is only greyed out.
    QTest::newRow("one level, short of cash") << "tr" << "kasa1" << 1 << 33.0 << one << "+1" << 34.0 << false;
    // From level 1: 34 + 39 + 45 + 52 + 60 + 69 + 79 + 91 + 105 + 121 = 695.
    QTest::newRow("ten levels") << "tr" << "kasa1" << 1 << 1000.0 << ten << "+10" << 695.0 << true;
    // Ten levels from 196 would pass the maximum of 200, so the batch shrinks to 4. The cash is
    // far above the price, which leaves the maximum as the sole limit.
    QTest::newRow("ten asked, four left") << "en" << "kasa1" << 196 << 1e16 << ten << "+4"
                                          << levels_price(30, 1.15, 196, 200) << true;
    QTest::newRow("max: three fit in 100") << "tr" << "meyve" << 1 << 100.0 << max << "+3" << 76.0 << true;
    // With nothing affordable the max batch quotes one level rather than "+0", so the player still
    // sees the next price.
    QTest::newRow("max: not even one") << "en" << "kasa1" << 1 << 10.0 << max << "+1" << 34.0 << false;
    // At the maximum, cash and batch no longer matter: the max-level text replaces the count and
    // the price line is empty.
    QTest::newRow("maxed, tr") << "tr" << "kasa1" << 200 << 1e12 << one << "" << -1.0 << false;
    QTest::newRow("maxed, en, max batch") << "en" << "meyve" << 250 << 1e12 << max << "" << -1.0 << false;
}

void TestUpgradesTab::buy_button()
{
    QFETCH(QString, lang);
    QFETCH(QString, id);
    QFETCH(int, level);
    QFETCH(double, cash);
    QFETCH(int, batch);
    QFETCH(QString, top);
    QFETCH(double, cost);
    QFETCH(bool, enabled);

    Fixture f(lang);
    set_level(f, id, level);
    f.game().cash = cash;
    // Level and cash are set before this tap, since no separate refresh follows before the card is
    // read.
    f.tap(f.tab->batch_buttons().at(segment(batch)));
    QCOMPARE(f.tab->batch_mode(), batch);

    const UpgradesTab::Card* card = card_of(f, id);
    QVERIFY(card);
    // The max-level text comes from the translations, so one empty cell in the table serves both
    // languages.
    QCOMPARE(card->buy->top_text(), top.isEmpty() ? f.text("upgrades_max") : top);
    QCOMPARE(card->buy->bottom_text(), cost < 0 ? QString() : f.money(cost));
    QCOMPARE(card->buy->isEnabled(), enabled);
}

void TestUpgradesTab::max_button_buys_what_cash_allows()
{
    Fixture f;
    set_level(f, QStringLiteral("meyve"), 1);
    f.game().cash = 100;
    f.tap(f.tab->batch_buttons().at(segment(UpgradesTab::BATCH_MAX)));
    const UpgradesTab::Card* card = card_of(f, QStringLiteral("meyve"));

    // 22 + 25 + 29 = 76; the fourth level (33) would pass the cash.
    f.tap(card->buy);
    // Three levels on top of level 1.
    QCOMPARE(f.game().get_current_branch().upgrades.level(QStringLiteral("meyve")), 4);
    QCOMPARE(f.game().cash, 24.0);
    QCOMPARE(card->level->text(), f.text("hud_level", {{"lvl", 4}}));
    // 24 lira buys nothing now: the quote falls back to one level, greyed out.
    QCOMPARE(card->buy->top_text(), QStringLiteral("+1"));
    QCOMPARE(card->buy->bottom_text(), f.money(33));
    QVERIFY(!card->buy->isEnabled());
}

void TestUpgradesTab::ten_levels_bought_and_shown()
{
    // The default language is Turkish, which the literal "Sv. 11" below relies on.
    Fixture f;
    set_level(f, QStringLiteral("kasa1"), 1);
    f.game().cash = 1000;
    f.tap(f.tab->batch_buttons().at(segment(UpgradesTab::BATCH_TEN)));
    const UpgradesTab::Card* card = card_of(f, QStringLiteral("kasa1"));
    f.tap(card->buy);

    QCOMPARE(f.game().cash, 1000.0 - 695.0);
    QCOMPARE(card->level->text(), QStringLiteral("Sv. 11"));
    QCOMPARE(card->milestone->text(), QStringLiteral("11/25  ×2 • +3"));
    // The quote moves on to the next ten, levels 11 to 20, although the 305 left cannot pay for
    // them.
    QCOMPARE(card->buy->bottom_text(), f.money(levels_price(30, 1.15, 11, 21)));
}

void TestUpgradesTab::milestone_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("bar");
    QTest::addColumn<double>("income"); // kasa2 earns 18 a level before its first milestone

    // The income is what one level earns, not the total: level 0 already shows 18.
    QTest::newRow("0") << 0 << "0/25  ×2 • +3" << 0.0 << 18.0;
    QTest::newRow("25: empty again, doubled") << 25 << "0/25  ×2 • +3" << 0.0 << 36.0;
    // 32 is 7 past the milestone at 25, so the bar stands at 7 / 25 = 28 percent, and one
    // milestone passed gives 18 × 2 = 36.
    QTest::newRow("32") << 32 << "7/25  ×2 • +3" << 28.0 << 36.0;
    QTest::newRow("49") << 49 << "24/25  ×2 • +3" << 96.0 << 36.0;
    // Two milestones passed: 18 × 2 × 2 = 72, with progress counted from 0 again.
    QTest::newRow("50: doubled twice") << 50 << "0/25  ×2 • +3" << 0.0 << 72.0;
}

void TestUpgradesTab::milestone()
{
    QFETCH(int, level);
    QFETCH(QString, label);
    QFETCH(double, bar);
    QFETCH(double, income);

    Fixture f;
    set_level(f, QStringLiteral("kasa2"), level);
    f.refresh();
    const UpgradesTab::Card* card = card_of(f, QStringLiteral("kasa2"));
    QCOMPARE(card->milestone->text(), label);
    QCOMPARE(card->milestone_bar->value(), bar);
    QCOMPARE(card->level->text(), f.text("hud_level", {{"lvl", level}}));
    QCOMPARE(card->effect->text(), f.text("upgrades_effect", {{"val", f.money(income)}}));
}

void TestUpgradesTab::branch_switch_changes_values()
{
    Fixture f(QStringLiteral("en"));
    // The two branches get different levels, 3 here and 30 in the bazaar, so a value read from the
    // wrong one shows.
    set_level(f, QStringLiteral("kasa2"), 3);
    BranchState* bazaar = f.game().find_branch(QStringLiteral("carsi"));
    bazaar->unlocked = true;
    bazaar->upgrades.set(QStringLiteral("kasa2"), 30);
    // Far more than the next level's price of about 38,600, so the press below does buy.
    f.game().cash = 1e9;
    QVERIFY(f.game().switch_branch(QStringLiteral("carsi")));
    f.refresh();

    // The bazaar's own level, and its profit multiplier of 2.4 on a doubled 18.
    const UpgradesTab::Card* card = card_of(f, QStringLiteral("kasa2"));
    QCOMPARE(card->level->text(), QStringLiteral("Lv. 30"));
    QCOMPARE(card->effect->text(), f.text("upgrades_effect", {{"val", f.money(18 * 2.4 * 2)}}));
    QCOMPARE(card->buy->bottom_text(), f.money(std::floor(450 * std::pow(1.16, 30))));

    // A press buys in the bazaar, not in the neighbourhood.
    f.tap(card->buy);
    // Both branches are looked up by id, because the current branch is now the bazaar.
    QCOMPARE(bazaar->upgrades.level(QStringLiteral("kasa2")), 31);
    QCOMPARE(f.game().find_branch(QStringLiteral("mahalle"))->upgrades.level(QStringLiteral("kasa2")), 3);
}

void TestUpgradesTab::batch_survives_rebuild()
{
    Fixture f;
    f.tap(f.tab->batch_buttons().at(segment(UpgradesTab::BATCH_MAX)));
    // Copied before the rebuild, to prove later that the fill followed the palette instead of
    // being carried over.
    const QColor selected = f.tab->batch_buttons().at(2)->looks().normal.fill;

    f.services->i18n()->set_language(QStringLiteral("en"));
    f.services->theme()->set_dark(true);
    f.tab->refresh_full();
    f.settle();

    QCOMPARE(f.tab->batch_mode(), UpgradesTab::BATCH_MAX);
    // Fetched after the rebuild, so these are the segments now on the screen.
    const QList<UiButton*>& segments = f.tab->batch_buttons();
    QCOMPARE(segments.at(2)->text(), QStringLiteral("MAX"));
    // Still the selected look, now in the dark palette's green; the others are bare text.
    QCOMPARE(segments.at(2)->looks().normal.fill, QColor::fromRgba(f.services->theme()->get_color("accent_green")));
    QVERIFY(segments.at(2)->looks().normal.fill != selected);
    QCOMPARE(segments.at(0)->looks().normal.fill.alpha(), 0);
    QCOMPARE(segments.at(1)->looks().normal.fill.alpha(), 0);
}

void TestUpgradesTab::card_icons_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("icon");

    // One row per rule for choosing an icon, from the kind of upgrade to a produce item that
    // overrides its kind, and last the icon for a facility without one of its own.
    QTest::newRow("register") << "kasa3" << "coin";
    QTest::newRow("produce") << "sebze" << "shop";
    QTest::newRow("produce with its own icon") << "cicek" << "festival";
    QTest::newRow("chiller") << "sogutucu" << "snow";
    QTest::newRow("lighting") << "aydinlatma" << "sun";
    QTest::newRow("signboard") << "tabela" << "star";
    QTest::newRow("other facility") << "depo" << "sparkle";
}

void TestUpgradesTab::card_icons()
{
    QFETCH(QString, id);
    QFETCH(QString, icon);

    Fixture f;
    const UpgradesTab::Card* card = card_of(f, id);
    // The icon box is the card's first element.
    auto* panel = qobject_cast<RoundedPanel*>(card->buy->parentWidget());
    QVERIFY(panel);
    const QList<UiIcon*> icons = panel->findChildren<UiIcon*>();
    // The search covers nested children too; exactly one match makes first() below unambiguous.
    QCOMPARE(icons.size(), 1);
    QCOMPARE(icons.first()->icon_name(), icon);
    QCOMPARE(icons.first()->icon_color(), QColor(Qt::white));
}

void TestUpgradesTab::main_screen_ticks_update_in_place()
{
    // Declared before the main screen, so it is destroyed after it and the services outlive the
    // widgets that use them.
    const ServicesFixture services({.seed = 3});
    GameState& game = services.game();
    game.has_completed_welcome = true;
    game.cash = 0;

    MainUI ui{UiServices::of(services.services.get()), QString()};
    ui.resize(540, 960);
    ui.show();
    QCoreApplication::processEvents();
    // Pins the tab order; the cast of tab 1 further down depends on it.
    QVERIFY(qobject_cast<UpgradesTab*>(ui.tab(1)));
    QVERIFY(qobject_cast<StoreTab*>(ui.tab(2)));
    QVERIFY(qobject_cast<QuestsTab*>(ui.tab(3)));
    QVERIFY(qobject_cast<StaffTab*>(ui.tab(4)));

    // Ticks of the game refresh the shown tab's values with the widgets it already has.
    for (int index = 1; index <= 4; ++index) {
        ui.switch_tab(index);
        QCoreApplication::processEvents();
        // Taken after the switch has settled, so widgets made by showing the tab don't count as a
        // change.
        const QList<QWidget*> before = ui.tab(index)->findChildren<QWidget*>();
        for (int tick = 0; tick < 8; ++tick) {
            game.cash += 400;
            emit game.state_changed();
        }
        // Compares pointers and their order, so a tab that rebuilt equal-looking widgets would
        // fail here.
        QCOMPARE(ui.tab(index)->findChildren<QWidget*>(), before);
    }

    // The income of those ticks shows on the upgrades tab without being asked.
    ui.switch_tab(1);
    auto* tab = static_cast<UpgradesTab*>(ui.tab(1));
    // Four tabs × 8 ticks × 400 have brought in 12,800 by now.
    QVERIFY(tab->cards().first().buy->isEnabled());
    game.cash = 0;
    emit game.state_changed();
    // Read straight after the signal, with no event processing between: the refresh has to happen
    // within the emit.
    QVERIFY(!tab->cards().first().buy->isEnabled());
}

// The class with Q_OBJECT lives in this source file, so the moc output has to be included below
// it.
QTEST_MAIN(TestUpgradesTab)
#include "tst_upgrades_tab.moc"
