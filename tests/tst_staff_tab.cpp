/*
 * Drives the staff tab the way a player meets it: a test sets the game's state, lets the fixture
 * refresh the tab, and reads the widgets, or taps a button and reads both the game and the
 * widgets. State written directly reaches the widgets through f.refresh(), so that call stands
 * between the two. Literal texts are used where the format itself is tested, and the fixture's own
 * lookups where the choice of text or number matters. A fixture built without a language shows
 * Turkish.
 */
#include "ui/kit/Fonts.h"
#include "ui/kit/MoraleGauge.h"
#include "ui/screens/StaffTab.h"
#include "ui/kit/UiTwoLineButton.h"

#include "TabTestSupport.h"

namespace {

using Fixture = TabFixture<StaffTab>;

// Finds a member's card by id, or null if the tab has none. Callers use the result unchecked, so
// the id must belong to the team. The pointer leads into the tab's own list and is held across
// refreshes and taps, which works as long as the tab updates its cards in place.
const StaffTab::Card* card_of(const Fixture& f, const QString& id)
{
    for (const StaffTab::Card& card : f.tab->cards())
        if (card.row->id == id)
            return &card;
    return nullptr;
}

// Looks the branch up on each call, so after a switch the same expression means the new branch.
BranchState& branch(Fixture& f) { return f.game().get_current_branch(); }

} // namespace

class TestStaffTab : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before any fixture builds its widgets, so they are laid out with the
    // application's font.
    void initTestCase() { Fonts::install_application_font(); }

    void tired_warning_data();
    void tired_warning();
    void tea_button_data();
    void tea_button();
    void tea_press_data();
    void tea_press();
    void count_pill_data();
    void count_pill();
    void member_card_data();
    void member_card();
    void hire_press();
    void net_rate_sign();
    void branch_switch_shows_its_team();
};

// The limit itself is not tired: 44.9 warns and 45 does not.
void TestStaffTab::tired_warning_data()
{
    QTest::addColumn<double>("morale");
    QTest::addColumn<bool>("warned");

    QTest::newRow("44.9") << 44.9 << true;
    QTest::newRow("45") << 45.0 << false;
    QTest::newRow("0") << 0.0 << true;
}

void TestStaffTab::tired_warning()
{
    QFETCH(double, morale);
    QFETCH(bool, warned);

    Fixture f;
    branch(f).morale = morale;
    f.refresh();
    // isVisible() is true only when the parents are shown too, so the check relies on the fixture
    // showing the tab.
    QCOMPARE(f.tab->warning_label()->isVisible(), warned);
    // The text is compared in the hidden rows as well: the label keeps it and only its visibility
    // changes.
    QCOMPARE(f.tab->warning_label()->text(), f.text("staff_sleeping"));
    QCOMPARE(f.tab->gauge()->morale_pct(), morale);
}

void TestStaffTab::tea_button_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("free_left");
    QTest::addColumn<int>("apples");
    QTest::addColumn<bool>("feast"); // the apple feast instead of a free tea
    QTest::addColumn<bool>("enabled");

    // The feast costs five apples. With four the button already offers the feast but stays
    // disabled.
    QTest::newRow("no free tea, 4 apples") << "tr" << 0 << 4 << true << false;
    QTest::newRow("no free tea, 5 apples") << "en" << 0 << 5 << true << true;
    // While a free tea is left, the number of apples plays no part.
    QTest::newRow("one free tea, no apples") << "tr" << 1 << 0 << false << true;
    QTest::newRow("teas from the wheel") << "en" << 6 << 0 << false << true;
}

void TestStaffTab::tea_button()
{
    QFETCH(QString, lang);
    QFETCH(int, free_left);
    QFETCH(int, apples);
    QFETCH(bool, feast);
    QFETCH(bool, enabled);

    Fixture f(lang);
    f.game().daily_free_tea_left = free_left;
    f.game().golden_apples = apples;
    f.refresh();
    // Checks which of the two texts is chosen and that the free one carries the number of teas
    // left.
    QCOMPARE(f.tab->tea_button()->text(),
             feast ? f.text("staff_treat_tea_apple") : f.text("staff_treat_tea_free", {{"left", free_left}}));
    QCOMPARE(f.tab->tea_button()->isEnabled(), enabled);
}

void TestStaffTab::tea_press_data()
{
    QTest::addColumn<int>("free_left");
    QTest::addColumn<int>("apples");
    QTest::addColumn<int>("free_after");
    QTest::addColumn<int>("apples_after");
    QTest::addColumn<double>("morale_after");

    // From morale 50: a free tea gives 25, the feast 40 for five apples.
    QTest::newRow("free tea") << 2 << 9 << 1 << 9 << 75.0;
    // 50 + 40 = 90 and 9 - 5 = 4. The free row starts with the same nine apples and keeps them,
    // which shows that free teas go first.
    QTest::newRow("feast") << 0 << 9 << 0 << 4 << 90.0;
}

void TestStaffTab::tea_press()
{
    QFETCH(int, free_left);
    QFETCH(int, apples);
    QFETCH(int, free_after);
    QFETCH(int, apples_after);
    QFETCH(double, morale_after);

    Fixture f;
    branch(f).morale = 50;
    f.game().daily_free_tea_left = free_left;
    f.game().golden_apples = apples;
    f.refresh();
    // The checks follow with no refresh asked for here, so the tap has to bring the gauge up to
    // date along with the game.
    f.tap(f.tab->tea_button());

    QCOMPARE(f.game().daily_free_tea_left, free_after);
    QCOMPARE(f.game().golden_apples, apples_after);
    QCOMPARE(branch(f).morale, morale_after);
    QCOMPARE(f.tab->gauge()->morale_pct(), morale_after);
}

// Levels 1 and 4 make two members, not five: the pill counts people hired and not their levels.
void TestStaffTab::count_pill_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("expected");

    QTest::newRow("tr") << "tr" << "2 / 6 kadro";
    QTest::newRow("en") << "en" << "2 / 6 staff";
}

void TestStaffTab::count_pill()
{
    QFETCH(QString, lang);
    QFETCH(QString, expected);

    Fixture f(lang);
    branch(f).staff.set(QStringLiteral("ayse"), 1);
    branch(f).staff.set(QStringLiteral("fatma"), 4);
    f.refresh();
    QCOMPARE(f.tab->count_label()->text(), expected);
}

// The amounts follow the level. Salary is 1.5 a level shown rounded, so level 1 shows 2 and level
// 3, at 4.5, shows 5. The efficiencies fit 55 + 0.65 × morale: 100 gives 120 and 45 gives 84.25,
// shown as 84.
void TestStaffTab::member_card_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("morale");
    QTest::addColumn<QString>("level_text");
    QTest::addColumn<QString>("role_text");
    QTest::addColumn<QString>("efficiency");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<double>("cost"); // Hasan: 150 × 1.42^L, rounded down

    // An unhired member shows the first level's salary (1.5 lira a second) and no efficiency.
    QTest::newRow("unhired") << "tr" << 0 << 85.0 << "" << "Baş Manav  •  -2 ₺/sn" << "" << "İşe Al" << 150.0;
    // 150 × 1.42³ is about 429.5, so the price of the next level is 429. Turkish puts the percent
    // sign before the number.
    QTest::newRow("level 3, morale 100") << "tr" << 3 << 100.0 << "Sv. 3" << "Baş Manav  •  -5 ₺/sn" << "Verim: %120"
                                         << "Geliştir" << 429.0;
    QTest::newRow("level 1, morale 0") << "en" << 1 << 0.0 << "Lv. 1" << "Head Grocer  •  -2 ₺/s" << "Eff: 55%"
                                       << "Train" << 213.0;
    // 150 × 1.42² is 302.46, rounded down to 302.
    QTest::newRow("level 2, morale 45") << "en" << 2 << 45.0 << "Lv. 2" << "Head Grocer  •  -3 ₺/s" << "Eff: 84%"
                                        << "Train" << 302.0;
}

void TestStaffTab::member_card()
{
    QFETCH(QString, lang);
    QFETCH(int, level);
    QFETCH(double, morale);
    QFETCH(QString, level_text);
    QFETCH(QString, role_text);
    QFETCH(QString, efficiency);
    QFETCH(QString, verb);
    QFETCH(double, cost);

    Fixture f(lang);
    branch(f).staff.set(QStringLiteral("hasan"), level);
    branch(f).morale = morale;
    // Starts one lira short. The cash is raised to the exact price further down, so both sides of
    // the limit are tried on the same card.
    f.game().cash = cost - 1;
    f.refresh();

    const StaffTab::Card* card = card_of(f, QStringLiteral("hasan"));
    QCOMPARE(card->level->text(), level_text);
    QCOMPARE(card->role->text(), role_text);
    QCOMPARE(card->efficiency->text(), efficiency);
    QCOMPARE(card->button->top_text(), verb);
    QCOMPARE(card->button->bottom_text(), f.money(cost));
    // One lira short greys the button; the exact price is enough.
    QVERIFY(!card->button->isEnabled());
    f.game().cash = cost;
    f.refresh();
    QVERIFY(card->button->isEnabled());
}

void TestStaffTab::hire_press()
{
    Fixture f;
    f.game().cash = 1000;
    // Read before the tap, because hiring lifts morale itself.
    const double morale = branch(f).morale;
    // Taken before the tap and read after it, so the card must survive the update that the hire
    // sets off.
    const StaffTab::Card* card = card_of(f, QStringLiteral("hasan"));
    f.tap(card->button);

    QCOMPARE(branch(f).staff.level(QStringLiteral("hasan")), 1);
    // 1000 - 150 = 850. The button then asks for the second level, 150 × 1.42 = 213.
    QCOMPARE(f.game().cash, 850.0);
    QCOMPARE(card->level->text(), QStringLiteral("Sv. 1"));
    QCOMPARE(card->button->top_text(), f.text("staff_upgrade"));
    QCOMPARE(card->button->bottom_text(), f.money(213));
    QCOMPARE(f.tab->count_label()->text(), QStringLiteral("1 / 6 kadro"));
    // Hiring gives 8 morale, capped at 100, so the expected value needs the same cap.
    QCOMPARE(f.tab->gauge()->morale_pct(), std::min(100.0, morale + 8));
}

void TestStaffTab::net_rate_sign()
{
    Fixture f(QStringLiteral("en"));
    const QString branch_id = f.game().current_branch_id;
    f.refresh();
    // The formatter gives a gain no sign, so the tab has to put the plus there itself.
    QCOMPARE(f.tab->net_label()->text(), QStringLiteral("+") + f.rate(f.game().get_branch_net_rate(branch_id)));
    // The minus stands before the salaries even when nobody is hired and they are zero.
    QCOMPARE(f.tab->salary_label()->text(), QStringLiteral("-") + f.rate(0));

    // A heavy payroll in a shop that barely sells.
    branch(f).staff.set(QStringLiteral("fatma"), 10);
    f.refresh();
    const double net = f.game().get_branch_net_rate(branch_id);
    // Guards the premise. If the shop still made money here, the lines below would not test a
    // loss.
    QVERIFY(net < 0);
    // A negative rate brings its own minus from the formatter, and a sign added by the tab would
    // double it.
    QCOMPARE(f.tab->net_label()->text(), f.rate(net));
    QVERIFY(f.tab->net_label()->text().startsWith(QLatin1Char('-')));
    QCOMPARE(f.tab->salary_label()->text(), QStringLiteral("-") + f.rate(f.game().get_branch_salary_rate(branch_id)));
}

void TestStaffTab::branch_switch_shows_its_team()
{
    Fixture f;
    // Level 5 belongs to the first branch. The empty level text checked after the switch proves
    // that the card does not carry it over.
    branch(f).staff.set(QStringLiteral("hasan"), 5);
    BranchState* bazaar = f.game().find_branch(QStringLiteral("carsi"));
    // The branch is opened by hand, as the test is about switching and not about paying for it.
    bazaar->unlocked = true;
    bazaar->morale = 30;
    QVERIFY(f.game().switch_branch(QStringLiteral("carsi")));
    f.refresh();

    const StaffTab::Card* card = card_of(f, QStringLiteral("hasan"));
    QCOMPARE(card->level->text(), QString());
    QCOMPARE(card->button->top_text(), f.text("staff_hire"));
    QCOMPARE(f.tab->count_label()->text(), QStringLiteral("0 / 6 kadro"));
    QCOMPARE(f.tab->gauge()->morale_pct(), 30.0);
    QVERIFY(f.tab->warning_label()->isVisible());

    // The tea goes to the bazaar's team.
    f.tap(f.tab->tea_button());
    // 30 + 25 = 55, so this was a free tea, and it went to the branch on show.
    QCOMPARE(bazaar->morale, 55.0);
}

QTEST_MAIN(TestStaffTab)
#include "tst_staff_tab.moc"
