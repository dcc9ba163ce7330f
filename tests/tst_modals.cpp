/*
 * Opens the game's modal cards in a real host widget, taps them with synthetic mouse clicks, and
 * checks the widgets, the game state and, for the welcome card, the save file and the sign-in
 * request. Each test that opens a modal builds its own fixture, prepares the game state, opens the
 * modal by its text id, taps, then compares. State has to be set before the open call, because the
 * expected texts and colours are those of the freshly built card. After a tap that rebuilds a
 * card, widgets are looked up again by their text. Wheel animation is driven by hand-sent frames
 * instead of real time.
 */
#include "ui/kit/Fonts.h"
#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Random.h"
#include "core/Services.h"
#include "core/ThemeManager.h"
#include "core/WheelPrizes.h"
#include "ui/kit/LuckyWheelCanvas.h"
#include "ui/screens/Modals.h"
#include "ui/screens/modals/WheelModal.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiProgressBar.h"

#include "ModalTestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <numbers>
#include <optional>

namespace {

constexpr double PI = std::numbers::pi;
const QPoint BACKDROP(12, 12); // a corner of the screen, far from every card

// Adds tapping, money formatting and frame delivery to the shared modal host. Language and theme
// are fixed at construction, so a test that needs another language passes it to the constructor
// instead of switching later.
struct ModalsFixture : ModalHostFixture {
    explicit ModalsFixture(const QString& lang = QStringLiteral("tr"), bool dark = false)
    {
        start_host({.parts = ONLINE_GAME_PARTS, .lang = lang, .dark = dark});
    }

    // Formats through the fixture's own translation service, so an expected amount follows the
    // language the test runs in.
    QString money(double amount) const { return services->i18n()->format_money(amount); }

    // A tap where a finger would land: on the deepest widget under the point.
    void tap(const QPoint& screen_pos)
    {
        // childAt skips hidden widgets and returns the topmost visible one, so a covered or closed
        // widget does not get the tap. It returns null where no child lies under the point, and
        // the click then goes to the screen itself.
        QWidget* target = screen.childAt(screen_pos);
        if (!target)
            target = &screen;
        // The click position must be in the target's own coordinates, hence the mapping from the
        // screen.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&screen, screen_pos));
    }
    // Taps whatever is visible at the widget's centre, which is another widget if this one is
    // covered or scrolled out of view. The widget must not be null and must lie inside the screen,
    // as mapTo walks up its parents.
    void tap(QWidget* widget) { tap(widget->mapTo(&screen, widget->rect().center())); }

    UiButton* close_button() const { return named("modal_close"); }
    // False both when the wheel is at rest and when no wheel modal exists, so a test that expects
    // false should check separately that the modal is open if that matters.
    bool spinning() const
    {
        const WheelModal* wheel = host->findChild<WheelModal*>();
        return wheel && wheel->is_spinning();
    }

    // Frames of the game's frame driver, as the running game delivers them.
    void run_frames(double seconds, double step = 1.0 / 60.0)
    {
        // No real time passes: each signal tells its listeners that one step has gone by. Rounding
        // in the running sum can add one frame at the end, so callers ask for a little more than
        // the animation needs and compare mid-way angles with a tolerance.
        for (double t = 0; t < seconds; t += step)
            emit services->frames()->frame(step);
    }
};

// The album cell that shows the given day.
RoundedPanel* album_cell(const ModalsFixture& f, int day)
{
    // The cell is found through its day text, which must be a direct child of the cell's panel.
    // The result is null if there is no such label or its parent is not a RoundedPanel.
    UiLabel* day_label = f.label(f.text("hud_day", {{"day", day}}));
    return day_label ? qobject_cast<RoundedPanel*>(day_label->parentWidget()) : nullptr;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once per row.
class TestModals : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void backdrop_rules_data();
    void backdrop_rules();
    void reopening_replaces();
    void text_ids_data();
    void text_ids();
    void welcome_title_data();
    void welcome_title();
    void welcome_start_data();
    void welcome_start();
    void offline_values_data();
    void offline_values();
    void offline_close_data();
    void offline_close();
    void gift_data();
    void gift();
    void gift_already_claimed();
    void wheel_spin_data();
    void wheel_spin();
    void wheel_reopened_same_day();
    void album_cells();
    void album_claim_rebuilds_at_top();
    void festival_data();
    void festival();
};

// Qt Test calls this once before the first test, so every card is laid out and measured with the
// application font.
void TestModals::initTestCase() { Fonts::install_application_font(); }

// ---- Host ---------------------------------------------------------------------------------------

void TestModals::backdrop_rules_data()
{
    QTest::addColumn<QString>("modal_id");
    QTest::addColumn<bool>("backdrop_closes");
    QTest::addColumn<bool>("has_close_button");

    QTest::newRow("welcome stays") << "welcome" << false << false;
    QTest::newRow("gift closes") << "gift" << true << true;
    QTest::newRow("album closes") << "album" << true << true;
    QTest::newRow("unknown id: empty card") << "no_such_modal" << true << false;
}

void TestModals::backdrop_rules()
{
    // QFETCH finds a column by the variable's name, and the declared type must match the one given
    // to addColumn.
    QFETCH(QString, modal_id);
    QFETCH(bool, backdrop_closes);
    QFETCH(bool, has_close_button);

    ModalsFixture f;
    QVERIFY(!f.host->isVisible());
    QVERIFY(f.screen.childAt(BACKDROP) != f.host); // closed: taps reach the screen

    // The spy is attached before opening, so the counts below also show that opening a modal does
    // not announce a close.
    QSignalSpy closed(f.host, &Modals::modal_closed);
    f.host->open_modal(modal_id);
    QVERIFY(f.host->is_open());
    QCOMPARE(f.host->geometry(), f.screen.rect());
    QCOMPARE(f.close_button() != nullptr, has_close_button);
    QVERIFY(f.scroll()->width() >= 468);
    QVERIFY(f.scroll()->widget()->width() >= 464);
    // An unknown id still opens the host with a card, but one without labels or buttons. That is
    // why its row expects no close button, although a tap on the backdrop closes it.
    if (modal_id == QLatin1String("no_such_modal"))
        QVERIFY(f.host->findChildren<UiLabel*>().isEmpty() && f.host->findChildren<UiButton*>().isEmpty());

    // A tap on the card itself never closes it.
    const QPoint card_centre = f.scroll()->geometry().center();
    f.tap(card_centre);
    QVERIFY(f.host->is_open());

    f.tap(BACKDROP);
    QCOMPARE(!f.host->is_open(), backdrop_closes);
    QCOMPARE(closed.count(), backdrop_closes ? 1 : 0);
    if (backdrop_closes) {
        // The active id is an optional, which is empty again once the host has closed.
        QVERIFY(!f.host->active_id());
        QVERIFY(f.screen.childAt(BACKDROP) != f.host);
    }
}

void TestModals::reopening_replaces()
{
    ModalsFixture f;
    f.host->open_modal(QStringLiteral("gift"));
    // A QPointer turns null when its widget is destroyed. A raw pointer could compare equal by
    // chance if the new scroll area were allocated at the old address.
    QPointer<QScrollArea> first = f.scroll();
    f.host->open_modal(QStringLiteral("festival"));
    // The old modal's elements are gone at once, not at the end of the frame.
    QCOMPARE(f.host->findChildren<QScrollArea*>().size(), 1);
    QVERIFY(f.scroll() != first);
    QVERIFY(f.label(f.text("modal_gift_title")) == nullptr);
    QVERIFY(f.label(f.text("modal_festival_title")) != nullptr);
    QCOMPARE(f.host->active_id(), ModalId::Festival);
    // The "×" closes and announces it once.
    QSignalSpy closed(f.host, &Modals::modal_closed);
    f.tap(f.close_button());
    QVERIFY(!f.host->is_open());
    QCOMPARE(closed.count(), 1);
    QVERIFY(f.host->findChildren<QScrollArea*>().isEmpty());
}

void TestModals::text_ids_data()
{
    QTest::addColumn<QString>("text");
    // Values streamed into a row must have exactly the column's type, so the rows wrap each id in
    // std::optional instead of passing a bare ModalId.
    QTest::addColumn<std::optional<ModalId>>("id"); // none: an empty card

    QTest::newRow("welcome") << "welcome" << std::optional(ModalId::Welcome);
    QTest::newRow("offline") << "offline" << std::optional(ModalId::Offline);
    QTest::newRow("gift") << "gift" << std::optional(ModalId::Gift);
    QTest::newRow("wheel") << "wheel" << std::optional(ModalId::Wheel);
    QTest::newRow("album") << "album" << std::optional(ModalId::Album);
    QTest::newRow("festival") << "festival" << std::optional(ModalId::Festival);
    QTest::newRow("settings") << "settings" << std::optional(ModalId::Settings);
    QTest::newRow("visit_shop") << "visit_shop" << std::optional(ModalId::VisitShop);
    QTest::newRow("another case: none") << "Gift" << std::optional<ModalId>();
    QTest::newRow("part of an id: none") << "visit" << std::optional<ModalId>();
}

void TestModals::text_ids()
{
    QFETCH(QString, text);
    QFETCH(std::optional<ModalId>, id);

    // Text callers and object names reach each modal by its text; the modal spells it back the same.
    ModalsFixture f;
    f.host->open_modal(text);
    QVERIFY(f.host->is_open());
    // The id alone cannot tell an empty card from a closed host, since it is empty in both cases.
    // The is_open check before it makes that difference.
    QCOMPARE(f.host->active_id(), id);
    if (id)
        QCOMPARE(modal_id_text(*id), text);
}

// ---- Welcome ------------------------------------------------------------------------------------

void TestModals::welcome_title_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("title");
    // The Turkish dative of the game's name takes a plain "'a".
    QTest::newRow("Turkish") << "tr" << "Zerbostan'a Hoş Geldin!";
    QTest::newRow("English") << "en" << "Welcome to Zerbostan!";
}

void TestModals::welcome_title()
{
    QFETCH(QString, lang);
    QFETCH(QString, title);

    ModalsFixture f(lang);
    f.host->open_modal(QStringLiteral("welcome"));
    QVERIFY(f.label(title));
}

void TestModals::welcome_start_data()
{
    QTest::addColumn<QString>("shop_name");
    QTest::addColumn<QString>("initial_text");
    // A null QString means the player leaves the field alone, while a blank but non-null one is
    // really typed. The third row relies on this: three spaces are entered, and the stored name
    // falls back to the default.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    QTest::newRow("new game name kept") << "Zerbostan" << "Zerbostan" << QString() << "Zerbostan";
    QTest::newRow("typed name trimmed") << "Zerbostan" << "Zerbostan" << "  Yeşil Köşe \t" << "Yeşil Köşe";
    QTest::newRow("blank falls back") << "Zerbostan" << "Zerbostan" << "   " << "Bereket Manavı";
    QTest::newRow("empty name suggested") << "" << "Bereket Manavı" << QString() << "Bereket Manavı";
}

void TestModals::welcome_start()
{
    QFETCH(QString, shop_name);
    QFETCH(QString, initial_text);
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    ModalsFixture f;
    f.game().shop_name = shop_name;
    f.host->open_modal(QStringLiteral("welcome"));
    auto* field = f.host->findChild<QLineEdit*>();
    // A failed QVERIFY returns from the test at once, so the lines below can use the pointer
    // without another check.
    QVERIFY(field);
    QCOMPARE(field->text(), initial_text);
    QCOMPARE(field->placeholderText(), f.text("modal_welcome_placeholder"));
    // The test is isNull and not isEmpty, so that an empty string could still be used in a row to
    // clear the field.
    if (!typed.isNull())
        field->setText(typed);

    // Attached after the modal is open, so only changes caused by the start button are counted.
    QSignalSpy changed(f.services->game(), &GameState::state_changed);
    f.tap(f.button(f.text("modal_welcome_start")));

    QVERIFY(!f.host->is_open());
    QCOMPARE(f.game().shop_name, stored);
    QVERIFY(f.game().has_completed_welcome);
    QVERIFY(changed.count() >= 1);
    // The file is read without waiting, so the tap itself has to have written the save by the time
    // it returns.
    QFile save(f.game().save_path());
    QVERIFY(save.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(save.readAll()).object();
    QCOMPARE(saved.value(QLatin1String("shop_name")).toString(), stored);
    QCOMPARE(saved.value(QLatin1String("has_completed_welcome")).toBool(), true);
    // The guest sign-in carries the chosen name.
    QTRY_COMPARE(f.server.count(QStringLiteral("/api/auth/guest")), 1);
    QCOMPARE(f.server.requests_to(QStringLiteral("/api/auth/guest")).first().json().value("shop_name").toString(),
             stored);
}

// ---- Offline earnings ---------------------------------------------------------------------------

void TestModals::offline_values_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QVariantMap>("payload");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<double>("amount");

    // 7500 seconds are 2 × 3600 + 300, so 2 hours and 5 minutes. An empty payload makes the modal
    // read these pending values from the game state.
    QTest::newRow("pending values") << "tr" << QVariantMap() << "2 sa 5 dk" << 1234.5;
    QTest::newRow("payload wins") << "en" << QVariantMap{{"seconds", 59}, {"amount", 80.0}} << "59s" << 80.0;
}

void TestModals::offline_values()
{
    QFETCH(QString, lang);
    QFETCH(QVariantMap, payload);
    QFETCH(QString, duration);
    QFETCH(double, amount);

    ModalsFixture f(lang);
    // The pending values are set in both rows, so the second one shows that the payload is
    // preferred even when the state has values of its own.
    f.game().pending_offline_seconds = 7500;
    f.game().pending_offline_amount = 1234.5;
    f.host->open_modal(QStringLiteral("offline"), payload);
    QVERIFY(f.label(f.text("modal_offline_desc", {{"time", duration}})));
    QVERIFY(f.label(QStringLiteral("+") + f.money(amount)));
}

void TestModals::offline_close_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("OK clears") << "ok" << true;
    QTest::newRow("× keeps") << "close" << false;
    QTest::newRow("backdrop keeps") << "backdrop" << false;
}

void TestModals::offline_close()
{
    QFETCH(QString, how);
    QFETCH(bool, cleared);

    ModalsFixture f;
    f.game().pending_offline_seconds = 7500;
    f.game().pending_offline_amount = 1234.5;
    // Read before opening, so a payment made by either opening or closing the modal would show up
    // in the last comparison.
    const double cash = f.game().cash;
    f.host->open_modal(QStringLiteral("offline"));
    if (how == QLatin1String("ok"))
        f.tap(f.button(f.text("action_ok")));
    else if (how == QLatin1String("close"))
        f.tap(f.close_button());
    else
        f.tap(BACKDROP);

    QVERIFY(!f.host->is_open());
    QCOMPARE(f.game().pending_offline_seconds, cleared ? 0 : 7500);
    QCOMPARE(f.game().pending_offline_amount, cleared ? 0.0 : 1234.5);
    QCOMPARE(f.game().cash, cash); // only reported, never paid twice
}

// ---- Daily gift ---------------------------------------------------------------------------------

void TestModals::gift_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("bonuses_left");
    QTest::addColumn<bool>("press_double");
    // An empty text means that no doubling button may appear, as when no bonuses are left.
    // Otherwise the number in brackets is the count of bonuses left.
    QTest::addColumn<QString>("double_text");
    QTest::addColumn<int>("preview_apples");

    QTest::newRow("day 5, doubled") << "tr" << 5 << 3 << true << "2× Al (3)" << 4;
    QTest::newRow("day 5, single with bonuses") << "en" << 5 << 1 << false << "Claim 2× (1)" << 4;
    QTest::newRow("day 8, no bonus left") << "tr" << 8 << 0 << false << QString() << 3;
}

void TestModals::gift()
{
    QFETCH(QString, lang);
    QFETCH(int, day);
    QFETCH(int, bonuses_left);
    QFETCH(bool, press_double);
    QFETCH(QString, double_text);
    QFETCH(int, preview_apples);

    ModalsFixture f(lang);
    GameState& game = f.game();
    game.day_count = day;
    game.daily_visit_bonuses_left = bonuses_left;
    // The expected cash is 60 times the net rate, but at least 250, rounded to a whole number. A
    // rate of 3 would give 180, so the gift would be 250; a rate of 10 would give 600.
    const double base_cash = std::round(std::max(250.0, 60.0 * game.get_total_net_rate()));
    const double cash = game.cash;
    const int apples = game.golden_apples;

    f.host->open_modal(QStringLiteral("gift"));
    QVERIFY(f.label(f.text("modal_gift_desc", {{"day", day}})));
    const QString unit = lang == QLatin1String("en") ? QStringLiteral("Apple") : QStringLiteral("Elma");
    QVERIFY(f.label(QStringLiteral("+%1  •  +%2 %3").arg(f.money(base_cash)).arg(preview_apples).arg(unit)));

    UiButton* claim = f.button(f.text("action_claim"));
    QVERIFY(claim);
    UiButton* doubled = double_text.isEmpty() ? nullptr : f.button(double_text);
    QCOMPARE(doubled != nullptr, !double_text.isEmpty());
    QCOMPARE(f.host->findChildren<UiButton*>().size(), double_text.isEmpty() ? 2 : 3); // with the "×"
    if (doubled)
        QCOMPARE(doubled->width(), claim->width());

    // Doubling applies to cash and apples alike and uses up one bonus. In the first row 4 apples
    // become 8 and the bonuses go from 3 to 2, while a single claim leaves the bonuses as they
    // were.
    f.tap(press_double ? doubled : claim);
    QVERIFY(!f.host->is_open());
    const int factor = press_double ? 2 : 1;
    QCOMPARE(game.daily_gift_claimed_day, day);
    QCOMPARE(game.cash, cash + base_cash * factor);
    QCOMPARE(game.golden_apples, apples + preview_apples * factor);
    QCOMPARE(game.daily_visit_bonuses_left, bonuses_left - (press_double ? 1 : 0));
}

void TestModals::gift_already_claimed()
{
    ModalsFixture f;
    // A gift counts as taken when the claimed day equals the current day, so the state can be set
    // up without claiming one first.
    f.game().daily_gift_claimed_day = f.game().day_count;
    f.host->open_modal(QStringLiteral("gift"));
    QVERIFY(f.label(f.text("modal_gift_already")));
    QVERIFY(!f.button(f.text("action_claim")));
    QCOMPARE(f.host->findChildren<UiButton*>().size(), 1); // only the "×"
}

// ---- Lucky wheel --------------------------------------------------------------------------------

void TestModals::wheel_spin_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<quint64>("seed"); // the game's random source, reseeded so the draw is known
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("slice");

    QTest::newRow("small cash") << "tr" << quint64(1) << 0 << "Kasa";
    QTest::newRow("big cash") << "en" << quint64(3) << 3 << "Büyük Kasa";
    QTest::newRow("teas") << "tr" << quint64(2) << 5 << "+3 Çay";
}

void TestModals::wheel_spin()
{
    QFETCH(QString, lang);
    QFETCH(quint64, seed);
    QFETCH(int, index);
    QFETCH(QString, slice);

    ModalsFixture f(lang);
    f.host->open_modal(QStringLiteral("wheel"));
    auto* wheel = f.host->findChild<LuckyWheelCanvas*>();
    auto* result = f.host->findChild<UiLabel*>(QStringLiteral("wheel_result"));
    auto* spin = f.host->findChild<UiButton*>(QStringLiteral("wheel_spin"));
    // All three are used without further checks below, so the test stops here if one is missing.
    QVERIFY(wheel && result && spin);
    QCOMPARE(wheel->size(), QSize(248, 248));
    QCOMPARE(wheel->wheel_angle(), 0.0);
    QCOMPARE(spin->text(), f.text("modal_wheel_spin"));
    QVERIFY(result->text().isEmpty());

    // The six slices in prize order with the prize fills; only the gold ones get dark labels.
    const QStringList labels{"Kasa", "+5 Elma", "+35 Moral", "Büyük Kasa", "+10 Elma", "+3 Çay"};
    const QList<QColor> fills{QColor(0x1E8E5A), QColor(0xF2C94C), QColor(0x2F6F9F),
                              QColor(0xD94E34), QColor(0x256B49), QColor(0xE6A93C)};
    // Checked before the loop, which indexes the slices and would run past the end of a shorter
    // list.
    QCOMPARE(wheel->slices().size(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(wheel->slices()[i].label, labels[i]);
        QCOMPARE(wheel->slices()[i].color, fills[i]);
        QCOMPARE(wheel->slices()[i].text, (i == 1 || i == 5) ? QColor(0x1A2B22) : QColor(Qt::white));
    }

    // Reseeded after the modal is built and right before the tap, so that nothing drawn while
    // opening can shift the known result.
    f.services->random().reseed(seed);
    const double rate = f.game().get_total_net_rate();
    f.tap(spin);
    QVERIFY(f.spinning());
    QVERIFY(!spin->isEnabled());
    // The day is marked as used when the spin starts, not when the wheel stops.
    QCOMPARE(f.game().wheel_last_spin_day, f.game().day_count);

    // Neither the backdrop nor the "×" closes during the spin.
    f.run_frames(1.0);
    f.tap(BACKDROP);
    f.tap(f.close_button());
    // The host must also refuse a direct close call, not just the two taps.
    f.host->close_modal();
    QVERIFY(f.host->is_open());
    QVERIFY(f.spinning());
    QVERIFY(result->text().isEmpty());
    const double halfway = wheel->wheel_angle();
    QVERIFY(halfway > 0);

    // Together with the first second this makes 2.25 s, just past the 2.2 s the spin lasts.
    f.run_frames(1.25);
    QVERIFY(!f.spinning());
    // Five full turns, less the angle that brings the slice's middle to the top. For index 0 in
    // degrees: -90 - 30 + 1800 = 1680.
    const double target = -PI / 2 - (index + 0.5) * (2 * PI / 6) + 5 * 2 * PI;
    QVERIFY(std::abs(wheel->wheel_angle() - target) < 1e-9);
    // The quartic ease-out is most of the way there after 1 of its 2.2 s.
    QVERIFY(std::abs(halfway - target * (1 - std::pow(1 - 1.0 / 2.2, 4))) < target * 0.02);

    // The middle of the prize's slice points straight up, under the pointer.
    const double step = 2 * PI / 6;
    // remainder gives the nearest signed distance to a whole number of turns, so a tiny rounding
    // error stays near zero on either side. For index 0: 1680 + 30 + 90 = 1800 degrees, exactly
    // five turns.
    const double middle = std::remainder(wheel->wheel_angle() + (index + 0.5) * step + PI / 2, 2 * PI);
    QVERIFY(std::abs(middle) < 1e-9);
    QCOMPARE(wheel->slices()[index].label, slice);

    // The prize text, with the amount for a cash prize.
    const WheelPrize& prize = WheelPrize::table()[index];
    QString prize_text = lang == QLatin1String("tr") ? prize.label_tr : prize.label_en;
    // A cash prize is the prize's size times the net rate, but at least 300. The rate was read
    // before the spin.
    if (prize.kind == WheelPrize::Kind::Cash)
        prize_text += QStringLiteral(" (") + f.money(std::max(300.0, prize.size * rate)) + QStringLiteral(")");
    QCOMPARE(result->text(), f.text("modal_wheel_won", {{"prize", prize_text}}));
    QCOMPARE(spin->text(), f.text("modal_wheel_done"));
    QVERIFY(!spin->isEnabled());

    // With the spin over, the backdrop closes the modal again.
    f.tap(BACKDROP);
    QVERIFY(!f.host->is_open());
}

void TestModals::wheel_reopened_same_day()
{
    ModalsFixture f;
    f.host->open_modal(QStringLiteral("wheel"));
    f.tap(f.host->findChild<UiButton*>(QStringLiteral("wheel_spin")));
    // Longer than the 2.2 s spin, so the wheel has stopped before the modal is opened again.
    f.run_frames(2.3);
    f.host->open_modal(QStringLiteral("wheel"));

    auto* spin = f.host->findChild<UiButton*>(QStringLiteral("wheel_spin"));
    QCOMPARE(spin->text(), f.text("modal_wheel_done"));
    QVERIFY(!spin->isEnabled());
    // The reopened modal has a fresh canvas at its starting angle, with no result text. Only the
    // button shows that today's spin is gone.
    QCOMPARE(f.host->findChild<LuckyWheelCanvas*>()->wheel_angle(), 0.0);
    QVERIFY(f.host->findChild<UiLabel*>(QStringLiteral("wheel_result"))->text().isEmpty());
    const int spun_day = f.game().wheel_last_spin_day;
    f.tap(spin); // disabled: no second spin
    QVERIFY(!f.spinning());
    QCOMPARE(f.game().wheel_last_spin_day, spun_day);
}

// ---- Album --------------------------------------------------------------------------------------

void TestModals::album_cells()
{
    ModalsFixture f;
    f.game().day_count = 5;
    f.game().album_claimed_days = {2};
    f.host->open_modal(QStringLiteral("album"));
    QCOMPARE(f.scroll()->height(), 680); // min(680, 960 − 110)

    const ThemeManager& theme = *f.services->theme();
    // fromRgba keeps the alpha of the theme colour, which fromRgb would replace with full opacity,
    // so translucent tokens still compare equal.
    const auto token = [&](const char* name) { return QColor::fromRgba(theme.get_color(QString::fromLatin1(name))); };

    // Claimed: the fruit's colour, a thin frame and a gold tick.
    RoundedPanel* claimed = album_cell(f, 2);
    QVERIFY(claimed);
    QCOMPARE(claimed->look().fill, QColor(0xF2C94C));
    QCOMPARE(claimed->look().border_w, 1);
    QCOMPARE(claimed->look().border_col, token("border"));
    QVERIFY(claimed->findChildren<UiButton*>().isEmpty());
    // Day 2 is the only claimed day, so the single tick found on the whole card has to belong to
    // this cell.
    QVERIFY(f.label(QStringLiteral("✓")) && claimed->isAncestorOf(f.label(QStringLiteral("✓"))));
    QCOMPARE(f.label(QStringLiteral("✓"))->color(), QColor(0xF2C94C));

    // Reached and unclaimed: a gold frame and a claim button with the apples.
    RoundedPanel* open = album_cell(f, 5);
    QCOMPARE(open->look().fill, QColor(0x27AE60));
    QCOMPARE(open->look().border_w, 2);
    QCOMPARE(open->look().border_col, token("accent_gold"));
    QCOMPARE(open->findChildren<UiButton*>().size(), 1);
    QCOMPARE(open->findChild<UiButton*>()->text(), QStringLiteral("+3"));

    // Not yet reached: muted, with the apples as text.
    RoundedPanel* locked = album_cell(f, 6);
    QCOMPARE(locked->look().fill, token("surface_alt"));
    QCOMPARE(locked->look().border_w, 1);
    QVERIFY(locked->findChildren<UiButton*>().isEmpty());
    bool apples_text = false;
    // The cell holds several labels, so one with both the right text and the muted colour is
    // enough.
    for (UiLabel* l : locked->findChildren<UiLabel*>())
        apples_text |= l->text() == QStringLiteral("+3 Elma") && l->color() == token("text_muted");
    QVERIFY(apples_text);

    // Three columns: day 4 starts the second row under day 1.
    QCOMPARE(album_cell(f, 4)->x(), album_cell(f, 1)->x());
    QVERIFY(album_cell(f, 4)->y() > album_cell(f, 1)->y());
    QCOMPARE(album_cell(f, 3)->y(), album_cell(f, 1)->y());
}

void TestModals::album_claim_rebuilds_at_top()
{
    ModalsFixture f;
    // Resized before opening, so the card is sized for the shorter screen and the grid is sure to
    // need scrolling.
    f.screen.resize(540, 600);
    f.game().day_count = 18;
    f.host->open_modal(QStringLiteral("album"));
    QCOMPARE(f.scroll()->height(), 490); // min(680, 600 − 110)
    QScrollBar* bar = f.scroll()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0); // the long grid scrolls
    // The cell for day 17 lies far down the grid. It has to be scrolled into view, as a tap lands
    // on whatever is visible at that point of the screen.
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const int apples = f.game().golden_apples;

    f.tap(album_cell(f, 17)->findChild<UiButton*>());

    QVERIFY(f.host->is_open());
    // Days 17 and 18 are both reached and unclaimed, so the list shows that a tap claims its own
    // day and no other.
    QCOMPARE(f.game().album_claimed_days, QList<int>{17});
    QCOMPARE(f.game().golden_apples, apples + 8);
    // The scroll bar is fetched again, because the one in bar may have gone with the card that the
    // claim replaced.
    QCOMPARE(f.scroll()->verticalScrollBar()->value(), 0);
    RoundedPanel* cell = album_cell(f, 17);
    QVERIFY(cell->findChildren<UiButton*>().isEmpty());
    bool ticked = false;
    for (UiLabel* l : cell->findChildren<UiLabel*>())
        ticked |= l->text() == QStringLiteral("✓");
    QVERIFY(ticked);
}

// ---- Festival -----------------------------------------------------------------------------------

void TestModals::festival_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<double>("cash");
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("progress");
    QTest::addColumn<int>("tier");
    QTest::addColumn<double>("bar_value");
    QTest::addColumn<double>("sale");
    QTest::addColumn<double>("cost");

    QTest::newRow("new stall, cannot upgrade") << "tr" << 100.0 << 1 << 0.0 << 0 << 0.0 << 50.0 << 200.0;
    // The bar measures progress within the current tier. Tier 1 runs from 5000 to 10000, so 7500
    // is 50 % and not 75 %. A level 2 sale is 50 × 1.45 = 72.5.
    QTest::newRow("second tier, can upgrade") << "en" << 1000.0 << 2 << 7500.0 << 1 << 50.0 << 72.5 << 350.0;
}

void TestModals::festival()
{
    QFETCH(QString, lang);
    QFETCH(double, cash);
    QFETCH(int, level);
    QFETCH(double, progress);
    QFETCH(int, tier);
    QFETCH(double, bar_value);
    QFETCH(double, sale);
    QFETCH(double, cost);

    ModalsFixture f(lang);
    GameState& game = f.game();
    game.cash = cash;
    game.festival_state = {{"level", level}, {"progress", progress}, {"total_sales", progress}, {"reward_tier", tier}};
    f.host->open_modal(QStringLiteral("festival"));

    // Rebuilds the expected line for any progress and tier. The goal is 5000 per tier step, so
    // tier 0 aims at 5000 and tier 1 at 10000.
    const auto progress_line = [&f](double p, int t) {
        return QStringLiteral("%1: %2 / %3 (Ödül +%4×5 Elma)")
            .arg(f.text("modal_festival_progress"), f.money(p), f.money(5000.0 * (t + 1)))
            .arg(t + 1);
    };
    QVERIFY(f.label(progress_line(progress, tier)));
    QCOMPARE(f.host->findChild<UiProgressBar*>()->value(), bar_value);
    UiButton* upgrade = f.button(f.text("modal_festival_upgrade", {{"cost", f.money(cost)}}));
    QVERIFY(upgrade);
    QCOMPARE(upgrade->isEnabled(), cash >= cost);

    // A sale rebuilds the modal with the new progress.
    f.tap(f.button(f.text("modal_festival_sell", {{"val", f.money(sale)}})));
    QVERIFY(f.host->is_open());
    QCOMPARE(game.cash, cash + sale);
    // The tier is passed unchanged, so a row's progress plus one sale must stay below its goal. In
    // the second row that is 7572.5 of 10000.
    QVERIFY(f.label(progress_line(progress + sale, tier)));

    // An upgrade, where affordable, shows the next level's sale and price.
    const bool affordable = game.cash >= cost;
    // Looked up again by its text, since the sale rebuilt the card and the earlier pointer belongs
    // to the old one. The price depends on the level, so the sale leaves the text the same.
    f.tap(f.button(f.text("modal_festival_upgrade", {{"cost", f.money(cost)}})));
    const int new_level = affordable ? level + 1 : level;
    QCOMPARE(game.festival_state.value("level").toInt(), new_level);
    QCOMPARE(game.cash, affordable ? cash + sale - cost : cash + sale);
    // In the second row the level goes from 2 to 3, the cash to 1000 + 72.5 - 350 = 722.5, and the
    // next sale to 50 × 1.45², about 105.13.
    QVERIFY(f.button(f.text("modal_festival_sell", {{"val", f.money(50.0 * std::pow(1.45, new_level - 1))}})));
}

// Supplies main with an application object and runs the test class. The moc file is included after
// it because a Q_OBJECT class declared in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(TestModals)
#include "tst_modals.moc"
