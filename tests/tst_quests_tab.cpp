/*
 * Builds the quests tab on a real game and checks what the player would read there: texts, bar
 * values, colours and button states of the cards. A test writes straight into the game's fields,
 * asks the tab to refresh, then looks its widgets up again from the list layouts, because a
 * refresh may have replaced them. Two kinds of refresh matter: the ordinary one rebuilds a list
 * when its signature has changed, while refresh_full() builds afresh regardless. Several tests
 * turn on which of the two is used.
 */
#include "ui/kit/Fonts.h"
#include "core/GameConfig.h"
#include "ui/screens/QuestsTab.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UiProgressBar.h"

#include "TabTestSupport.h"

#include <QGridLayout>
#include <QSignalSpy>

namespace {

using Fixture = TabFixture<QuestsTab>;

// Fill of a claimable button and colour of the tick on a claimed album day. It is a literal here,
// while the other expected colours are looked up in the theme by token.
const QColor GOLD{0xF2, 0xC9, 0x4C};

QColor palette(const Fixture& f, const char* token) { return QColor::fromRgba(f.services->theme()->get_color(token)); }

// The cards of a list, top to bottom.
QList<RoundedPanel*> cards(QWidget* list)
{
    // Walks the layout rather than the widget's children, so the order is the one on screen.
    // Spacers have no widget and other widgets fail the cast, so both are skipped.
    QList<RoundedPanel*> found;
    for (int i = 0; i < list->layout()->count(); ++i)
        if (auto* card = qobject_cast<RoundedPanel*>(list->layout()->itemAt(i)->widget()))
            found << card;
    return found;
}

// Label texts at any depth below the widget, in child order. Tests use first() and last() on the
// result, so the order in which a card creates its labels is part of what they check. Button
// captions do not appear in it.
QStringList texts(QWidget* widget)
{
    QStringList found;
    for (UiLabel* label : widget->findChildren<UiLabel*>())
        found << label->text();
    return found;
}

// Days count from 1 and fill the grid row by row: day ALBUM_COLUMNS + 1 sits in row 1, column 0.
// Returns null when that position holds no panel.
RoundedPanel* album_cell(const Fixture& f, int day)
{
    auto* grid = static_cast<QGridLayout*>(f.tab->album_grid()->layout());
    QLayoutItem* item = grid->itemAtPosition((day - 1) / QuestsTab::ALBUM_COLUMNS, (day - 1) % QuestsTab::ALBUM_COLUMNS);
    return item ? qobject_cast<RoundedPanel*>(item->widget()) : nullptr;
}

// A reference into the live list, so writing through it changes the game. The index must be below
// the number of daily quests.
DailyQuest& quest(Fixture& f, int index) { return f.game().daily_quests[index]; }

} // namespace

// Each test builds its own fixture, so no game state carries over from one test or data row to the
// next.
class TestQuestsTab : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots, so the font is in place when the first tab is built.
    void initTestCase() { Fonts::install_application_font(); }

    void quest_card_data();
    void quest_card();
    void claim_press();
    void lists_kept_while_nothing_changes();
    void weekly_goals_follow_daily_list();
    void ledger_data();
    void ledger();
    void ledger_counts_down_in_whole_seconds();
    void album_preview();
    void album_button_opens_modal();
};

void TestQuestsTab::quest_card_data()
{
    // The bar column is a percentage, button_key is looked up in the row's own language, and gold
    // says whether the button has the claimable fill.
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("progress");
    QTest::addColumn<bool>("claimed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("bar");
    QTest::addColumn<QString>("button_key");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("gold");

    // The first quest of the day: sales, 150 lira and 3 apples.
    QTest::newRow("target 0 counts as 1") << "tr" << 0 << 0 << false << "Bugün 1 satış yap"
                                          << "0/1  —  +150 ₺  •  +3 Elma" << 0.0 << "action_claim" << false << false;
    // Target 0 is treated as 1, so one sale gives 1/1 and a full bar, and there is no division by
    // zero.
    QTest::newRow("target 0, one sale") << "en" << 0 << 1 << false << "Complete 1 sales today"
                                        << "1/1  —  +150 ₺  •  +3 Apple" << 100.0 << "action_claim" << true << true;
    QTest::newRow("under way") << "tr" << 25 << 10 << false << "Bugün 25 satış yap"
                               << "10/25  —  +150 ₺  •  +3 Elma" << 40.0 << "action_claim" << false << false;
    // Progress above the target is cut before it is shown: 31 of 25 reads 25/25 and fills the bar
    // to 100, not 124.
    QTest::newRow("above target") << "en" << 25 << 31 << false << "Complete 25 sales today"
                                  << "25/25  —  +150 ₺  •  +3 Apple" << 100.0 << "action_claim" << true << true;
    // A full bar alone does not make the button gold; once claimed it is disabled and back to
    // green.
    QTest::newRow("claimed") << "tr" << 25 << 25 << true << "Bugün 25 satış yap"
                             << "25/25  —  +150 ₺  •  +3 Elma" << 100.0 << "action_claimed" << false << false;
}

void TestQuestsTab::quest_card()
{
    QFETCH(QString, lang);
    QFETCH(int, target);
    QFETCH(int, progress);
    QFETCH(bool, claimed);
    QFETCH(QString, title);
    QFETCH(QString, line);
    QFETCH(double, bar);
    QFETCH(QString, button_key);
    QFETCH(bool, enabled);
    QFETCH(bool, gold);

    Fixture f(lang);
    quest(f, 0).target = target;
    quest(f, 0).progress = progress;
    quest(f, 0).claimed = claimed;
    // Targets come with the day's quests, which the list's signature does not hold: build afresh.
    f.tab->refresh_full();
    f.settle();

    const QList<RoundedPanel*> daily = cards(f.tab->daily_list());
    // One card per quest, in the game's order. It also ensures that first() below has a card to
    // return.
    QCOMPARE(daily.size(), f.game().daily_quests.size());
    RoundedPanel* card = daily.first();
    QCOMPARE(texts(card), (QStringList{title, line}));
    QCOMPARE(card->findChild<UiProgressBar*>()->value(), bar);
    auto* button = card->findChild<UiButton*>();
    QCOMPARE(button->text(), f.text(qPrintable(button_key)));
    QCOMPARE(button->isEnabled(), enabled);
    // Reads the fill of the normal look even when the button is disabled, so the colour is checked
    // apart from the enabled state.
    QCOMPARE(button->looks().normal.fill, gold ? GOLD : palette(f, "accent_green"));
}

void TestQuestsTab::claim_press()
{
    Fixture f;
    quest(f, 1).progress = quest(f, 1).target; // the upgrades quest: 250 lira and 4 apples
    const double cash = f.game().cash;
    const int apples = f.game().golden_apples;
    f.refresh();

    // The button is looked up after the refresh, which is what makes it claimable. Card 1 belongs
    // to quest 1 because the list keeps the game's order.
    f.tap(cards(f.tab->daily_list()).at(1)->findChild<UiButton*>());
    QVERIFY(quest(f, 1).claimed);
    // An exact comparison: neither the refresh nor the tap may bring in any other income.
    QCOMPARE(f.game().cash, cash + 250);
    QCOMPARE(f.game().golden_apples, apples + 4);
    // The list was rebuilt with the claimed state.
    auto* button = cards(f.tab->daily_list()).at(1)->findChild<UiButton*>();
    QCOMPARE(button->text(), f.text("action_claimed"));
    QVERIFY(!button->isEnabled());
}

void TestQuestsTab::lists_kept_while_nothing_changes()
{
    Fixture f;
    f.game().veresiye_ledger.append({QStringLiteral("Nuri Abi"), 100, 120, 30.5});
    f.refresh();
    const QList<RoundedPanel*> daily = cards(f.tab->daily_list());
    const QList<RoundedPanel*> ledger = cards(f.tab->ledger_list());
    RoundedPanel* cell = album_cell(f, 1);

    // Ticks that change nothing the lists show, and a countdown inside the same second.
    f.game().cash += 500;
    // Time left is rounded up for display, so 30.5 and 30.1 both show as 31.
    f.game().veresiye_ledger[0].time_left = 30.1;
    f.refresh();
    // Compares widget addresses, not texts: a rebuild with identical content would fail here.
    QCOMPARE(cards(f.tab->daily_list()), daily);
    QCOMPARE(cards(f.tab->ledger_list()), ledger);
    QCOMPARE(album_cell(f, 1), cell);

    // A full rebuild starts over.
    f.tab->refresh_full();
    f.settle();
    QVERIFY(cards(f.tab->daily_list()).first() != daily.first());
}

void TestQuestsTab::weekly_goals_follow_daily_list()
{
    Fixture f;
    f.game().lifetime_earnings = 12345.9;
    f.game().day_count = 9;
    f.tab->refresh_full();
    f.settle();
    QList<RoundedPanel*> weekly = cards(f.tab->weekly_list());
    QCOMPARE(weekly.size(), 3);
    // Earnings lose their fraction and get dots between thousands, so 12345.9 reads 12.345. Day 9
    // is cut to the goal of 7 below.
    QCOMPARE(texts(weekly.at(0)), (QStringList{"Toplam 50 bin ₺ ciro yap", "12.345 / 50.000"}));
    QCOMPARE(texts(weekly.at(1)), (QStringList{"7. güne ulaş", "7 / 7"}));
    QCOMPARE(texts(weekly.at(2)), (QStringList{"2 şube aç", "1 / 2"}));
    QCOMPARE(weekly.at(1)->findChild<UiProgressBar*>()->value(), 100.0);

    // Earnings alone leave the goals as they were...
    f.game().lifetime_earnings = 80000;
    f.refresh();
    QCOMPARE(texts(cards(f.tab->weekly_list()).at(0)).last(), QStringLiteral("12.345 / 50.000"));

    // ...until a daily quest moves.
    quest(f, 2).progress += 1;
    f.refresh();
    weekly = cards(f.tab->weekly_list());
    // The 80000 set earlier only shows now, cut to the goal.
    QCOMPARE(texts(weekly.at(0)).last(), QStringLiteral("50.000 / 50.000"));
    QCOMPARE(weekly.at(0)->findChild<UiProgressBar*>()->value(), 100.0);
}

void TestQuestsTab::ledger_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("time_left");
    QTest::addColumn<QStringList>("expected"); // empty: the empty-ledger card

    // A negative time means that no entry is added to the ledger.
    QTest::newRow("empty") << "en" << "" << -1.0 << QStringList();
    QTest::newRow("41.2 s") << "tr" << "Emine Teyze" << 41.2 << QStringList{"Emine Teyze", "+138 ₺ (42sn)"};
    // An entry without a name falls back to Komşu, in English too. An exact 3.0 stays 3 when
    // rounded up.
    QTest::newRow("no name, en") << "en" << "" << 3.0 << QStringList{"Komşu", "+138 ₺ (3sn)"};
}

void TestQuestsTab::ledger()
{
    QFETCH(QString, lang);
    QFETCH(QString, name);
    QFETCH(double, time_left);
    QFETCH(QStringList, expected);

    Fixture f(lang);
    if (time_left >= 0)
        f.game().veresiye_ledger.append({name, 100, 138, time_left});
    f.refresh();
    const QList<RoundedPanel*> rows = cards(f.tab->ledger_list());
    // The empty ledger also gives one panel, which holds the notice instead of an entry.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(texts(rows.first()), expected.isEmpty() ? QStringList{f.text("quests_veresiye_empty")} : expected);
}

void TestQuestsTab::ledger_counts_down_in_whole_seconds()
{
    Fixture f;
    f.game().veresiye_ledger.append({QStringLiteral("Salih Usta"), 100, 138, 41.2});
    f.game().veresiye_ledger.append({QStringLiteral("Nuri Abi"), 50, 60, 10.0});
    f.refresh();
    QCOMPARE(texts(cards(f.tab->ledger_list()).first()).last(), QStringLiteral("+138 ₺ (42sn)"));

    // The first entry passes a whole second: every row shows its new countdown.
    f.game().veresiye_ledger[0].time_left = 40.9;
    // 9.7 still rounds up to 10, so only the first row's text differs from before.
    f.game().veresiye_ledger[1].time_left = 9.7;
    f.refresh();
    QList<RoundedPanel*> rows = cards(f.tab->ledger_list());
    QCOMPARE(texts(rows.at(0)).last(), QStringLiteral("+138 ₺ (41sn)"));
    QCOMPARE(texts(rows.at(1)).last(), QStringLiteral("+60 ₺ (10sn)"));

    // A repaid entry leaves the ledger.
    f.game().veresiye_ledger.removeFirst();
    f.refresh();
    rows = cards(f.tab->ledger_list());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(texts(rows.first()).first(), QStringLiteral("Nuri Abi"));
}

void TestQuestsTab::album_preview()
{
    Fixture f;
    // Gives the three looks checked below: days 1 and 2 claimed, 3 to 5 open, 6 onwards still
    // locked.
    f.game().day_count = 5;
    f.game().album_claimed_days = {1, 2};
    f.refresh();

    const QList<AlbumItemDef>& items = f.game().config().ALBUM_ITEMS();
    // Direct children only, so panels nested inside a cell would not be counted as days.
    QCOMPARE(f.tab->album_grid()->findChildren<RoundedPanel*>(Qt::FindDirectChildrenOnly).size(), items.size());
    for (int day = 1; day <= items.size(); ++day) {
        RoundedPanel* cell = album_cell(f, day);
        QVERIFY(cell);
        const AlbumItemDef& row = items.at(day - 1);
        const QStringList shown = texts(cell);
        QCOMPARE(shown.first(), QString::number(day));
        const PanelLook& look = cell->look();
        const QList<UiLabel*> labels = cell->findChildren<UiLabel*>();
        if (day <= 2) {
            QCOMPARE(shown.last(), QStringLiteral("✓"));
            QCOMPARE(look.fill, QColor::fromString(row.color));
            QCOMPARE(look.border_w, 1);
            QCOMPARE(labels.last()->color(), GOLD);
        } else if (day <= 5) {
            QCOMPARE(shown.last(), QStringLiteral("+%1").arg(row.apples));
            QCOMPARE(look.fill, QColor::fromString(row.color));
            // An open day keeps the item's colour like a claimed one; the thicker gold border sets
            // it apart.
            QCOMPARE(look.border_w, 2);
            QCOMPARE(look.border_col, palette(f, "accent_gold"));
            QCOMPARE(labels.first()->color(), QColor(Qt::white));
        } else {
            QCOMPARE(shown.last(), QStringLiteral("+%1").arg(row.apples));
            QCOMPARE(look.fill, palette(f, "surface_alt"));
            QCOMPARE(look.border_w, 1);
            QCOMPARE(labels.first()->color(), palette(f, "text_muted"));
            QCOMPARE(labels.last()->color(), palette(f, "text_muted"));
        }
    }

    // Claiming in the album modal shows here on the next refresh.
    QVERIFY(f.game().claim_album_day(4));
    f.refresh();
    QCOMPARE(texts(album_cell(f, 4)).last(), QStringLiteral("✓"));
}

void TestQuestsTab::album_button_opens_modal()
{
    Fixture f(QStringLiteral("en"));
    // The spy must exist before the tap, since it records only what is emitted after it connects.
    QSignalSpy opened(f.tab, &TabScreen::open_modal);
    QCOMPARE(f.tab->album_button()->text(), QStringLiteral("Open Album"));
    f.tap(f.tab->album_button());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().at(0).value<ModalId>(), ModalId::Album);
    // The second argument carries the modal's parameters; the album needs none.
    QVERIFY(opened.first().at(1).toMap().isEmpty());
}

// Creates the QApplication that widgets need. The moc include after it is required because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestQuestsTab)
#include "tst_quests_tab.moc"
