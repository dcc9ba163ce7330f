/*
 * Drives the store tab through a fixture that holds a game and the tab, then checks button texts,
 * enabled states and balances. A test writes a balance straight into the game, calls refresh so
 * the tab shows it, finds a button by cosmetic id or by its place in boost_buttons, taps it and
 * reads both sides again. Rows built in a _data slot reach the test of the same name through
 * QFETCH.
 */
#include "ui/kit/Fonts.h"
#include "core/GameConfig.h"
#include "ui/screens/StoreTab.h"

#include "TabTestSupport.h"

#include <QSignalSpy>

namespace {

using Fixture = TabFixture<StoreTab>;

// Walks the cards in order and stops at the first whose row has this id. An unknown id gives
// nullptr, which only defaults_equipped checks for, so the other tests need ids that exist in the
// catalogue.
UiButton* button_of(const Fixture& f, const QString& cosmetic_id)
{
    for (const StoreTab::Card& card : f.tab->cards())
        if (card.row->id == cosmetic_id)
            return card.button;
    return nullptr;
}

// One item for each of the four slots: mascot, awning, sign and outfit.
const QStringList DEFAULTS{QStringLiteral("mascot_kedi"), QStringLiteral("awning_classic"),
                           QStringLiteral("sign_wood"), QStringLiteral("outfit_green")};

} // namespace

class TestStoreTab : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this slot once before the tests, so the font is in place before any fixture
    // builds its widgets.
    void initTestCase() { Fonts::install_application_font(); }

    void defaults_equipped_data();
    void defaults_equipped();
    void mascots_listed_first();
    void price_button_data();
    void price_button();
    void buying_moves_equipped();
    void boosts_data();
    void boosts();
    void boost_refused_without_apples_data();
    void boost_refused_without_apples();
    void tea_pack_raises_perk_count();
    void festival_opens_modal();
};

void TestStoreTab::defaults_equipped_data()
{
    QTest::addColumn<QString>("lang");
    QTest::newRow("tr") << "tr";
    QTest::newRow("en") << "en";
}

void TestStoreTab::defaults_equipped()
{
    QFETCH(QString, lang);
    Fixture f(lang);
    for (const QString& id : DEFAULTS) {
        UiButton* button = button_of(f, id);
        QVERIFY2(button, qPrintable(id));
        QCOMPARE(button->text(), f.text("action_equipped"));
        // An equipped item has nothing left to buy or equip, so its button must refuse taps as
        // well as carry the text.
        QVERIFY(!button->isEnabled());
    }
}

void TestStoreTab::mascots_listed_first()
{
    Fixture f;
    const QList<StoreTab::Card>& cards = f.tab->cards();
    QCOMPARE(cards.size(), f.game().config().COSMETICS().size());
    // Mascots, then the other slots, each group in catalogue order.
    QStringList slot_order;
    for (const StoreTab::Card& card : cards)
        slot_order << card.row->slot;
    // 4 mascots, 3 awnings, 2 signs and 2 outfits make 11 cards. A cosmetic added to the catalogue
    // has to be added here too.
    QCOMPARE(slot_order, (QStringList{"mascot", "mascot", "mascot", "mascot", "awning", "awning", "awning", "sign", "sign",
                                 "outfit", "outfit"}));
    QVERIFY(f.label(f.text("store_mascots")));
    QVERIFY(f.label(f.text("store_cosmetics")));
}

void TestStoreTab::price_button_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("apples");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("enabled");

    // The seagull costs 25 apples.
    QTest::newRow("tr, 24 apples") << "tr" << 24 << "25 Elma" << false;
    QTest::newRow("tr, 25 apples") << "tr" << 25 << "25 Elma" << true;
    QTest::newRow("en, 24 apples") << "en" << 24 << "25 Apple" << false;
    QTest::newRow("en, 25 apples") << "en" << 25 << "25 Apple" << true;
}

void TestStoreTab::price_button()
{
    QFETCH(QString, lang);
    QFETCH(int, apples);
    QFETCH(QString, expected);
    QFETCH(bool, enabled);

    Fixture f(lang);
    f.game().golden_apples = apples;
    // The field was written directly, so the tab is refreshed before its button is read.
    f.refresh();
    UiButton* button = button_of(f, QStringLiteral("mascot_cemil"));
    QCOMPARE(button->text(), expected);
    // The limit is inclusive: 25 apples enable the button and 24 do not, while the price text
    // stays the same in both cases.
    QCOMPARE(button->isEnabled(), enabled);
}

void TestStoreTab::buying_moves_equipped()
{
    Fixture f(QStringLiteral("en"));
    // Exactly the dog's price, so the purchase leaves 0 and the later tap on the cat can only
    // succeed if equipping is free.
    f.game().golden_apples = 15;
    f.refresh();
    // Both pointers are read again after the taps, so the cards must keep their buttons through a
    // purchase rather than rebuild them.
    UiButton* dog = button_of(f, QStringLiteral("mascot_karabas"));
    UiButton* cat = button_of(f, QStringLiteral("mascot_kedi"));

    f.tap(dog);
    QCOMPARE(f.game().golden_apples, 0);
    QCOMPARE(dog->text(), QStringLiteral("Equipped"));
    QVERIFY(!dog->isEnabled());
    QCOMPARE(cat->text(), QStringLiteral("Equip"));
    QVERIFY(cat->isEnabled());
    // The other slots keep their items.
    QCOMPARE(button_of(f, QStringLiteral("awning_classic"))->text(), QStringLiteral("Equipped"));

    // Back to the cat: only equipping, nothing paid.
    f.tap(cat);
    QCOMPARE(f.game().golden_apples, 0);
    QCOMPARE(cat->text(), QStringLiteral("Equipped"));
    QCOMPARE(dog->text(), QStringLiteral("Equip"));
    QVERIFY(dog->isEnabled());
}

void TestStoreTab::boosts_data()
{
    QTest::addColumn<QString>("lang");
    QTest::newRow("tr") << "tr";
    QTest::newRow("en") << "en";
}

void TestStoreTab::boosts()
{
    QFETCH(QString, lang);
    Fixture f(lang);
    f.game().golden_apples = 0;
    f.refresh();

    // Apples are "Elma" on the packs in both languages, and the packs never grey out.
    const QList<UiButton*>& buttons = f.tab->boost_buttons();
    QCOMPARE(buttons.size(), 3);
    // Prices and names share one order, rush, morale, tea, and the index in
    // boost_refused_without_apples_data follows it as well.
    const QStringList prices{QStringLiteral("10 Elma"), QStringLiteral("5 Elma"), QStringLiteral("4 Elma")};
    const char* const names[] = {"store_boost_rush", "store_boost_morale", "store_boost_tea"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(buttons.at(i)->text(), prices.at(i));
        QVERIFY(buttons.at(i)->isEnabled());
        QVERIFY2(f.label(f.text(names[i])), names[i]);
    }
}

void TestStoreTab::boost_refused_without_apples_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("apples"); // one short of the price

    QTest::newRow("rush") << 0 << 9;
    QTest::newRow("morale") << 1 << 4;
    QTest::newRow("tea") << 2 << 3;
}

void TestStoreTab::boost_refused_without_apples()
{
    QFETCH(int, index);
    QFETCH(int, apples);

    Fixture f;
    f.game().golden_apples = apples;
    // Taken before the tap, so that a refused pack can be shown to have changed none of these
    // values.
    const double cash = f.game().cash;
    const int teas = f.game().daily_free_tea_left;
    const double morale = f.game().get_current_branch().morale;
    f.refresh();
    // Created after the refresh, so the count of 1 below covers the tap alone.
    QSignalSpy toasts(&f.game(), &GameState::toast_requested);

    f.tap(f.tab->boost_buttons().at(index));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().at(0).toString(), f.text("upgrades_insufficient"));
    QCOMPARE(toasts.first().at(1).toBool(), true);
    QCOMPARE(f.game().golden_apples, apples);
    QCOMPARE(f.game().cash, cash);
    QCOMPARE(f.game().daily_free_tea_left, teas);
    QCOMPARE(f.game().get_current_branch().morale, morale);
    QVERIFY(f.tab->boost_buttons().at(index)->isEnabled());
}

void TestStoreTab::tea_pack_raises_perk_count()
{
    Fixture f(QStringLiteral("en"));
    f.game().golden_apples = 4;
    // The pack costs 4 apples and adds 5 to this counter: 2 left becomes the 7 in the text
    // expected at the end.
    f.game().daily_free_tea_left = 2;
    f.refresh();
    QCOMPARE(f.tab->perk_label()->text(), f.text("store_no_ads_perk", {{"left", 2}}));

    f.tap(f.tab->boost_buttons().at(2));
    QCOMPARE(f.game().golden_apples, 0);
    QCOMPARE(f.tab->perk_label()->text(), QStringLiteral("Ad-free bonus: 7 free tea/double claims today!"));
}

void TestStoreTab::festival_opens_modal()
{
    Fixture f;
    QSignalSpy opened(f.tab, &TabScreen::open_modal);
    f.tap(f.tab->festival_button());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().at(0).value<ModalId>(), ModalId::Festival);
    // The dialog is asked for with an empty payload; the id alone selects it.
    QVERIFY(opened.first().at(1).toMap().isEmpty());
    QCOMPARE(f.tab->festival_button()->text(), f.text("action_festival"));
}

// Supplies main. The moc output is included below it because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_MAIN(TestStoreTab)
#include "tst_store_tab.moc"
