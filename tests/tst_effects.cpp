/*
 * Runs the game's effects on frames that the test emits itself and checks the header's cash
 * count-up, the flying bursts and celebrations, the event card's sliding box and the stat cards'
 * tips. A test changes the game's state or presses a button, sends state_changed where it wrote
 * fields directly, plays some frames and then reads the widgets. An effect must take a slot on the
 * frame signal while it plays and give it back at rest, so listener counts are compared with one
 * taken beforehand. The last test only renders pictures, and only on request.
 */
#include "core/FrameDriver.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Preferences.h"
#include "core/Services.h"
#include "ui/MainUI.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiIcon.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiTwoLineButton.h"
#include "ui/screens/FxLayer.h"
#include "ui/screens/HudPanel.h"
#include "ui/screens/Modals.h"
#include "ui/screens/RevealBox.h"
#include "ui/screens/UpgradesTab.h"

#include "TestSupport.h"

#include <QBoxLayout>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <memory>

namespace {

// The index that switch_tab() and tab() take. presses_send_bursts casts the widget found there to
// UpgradesTab, so if another kind of tab moves to this place, its QVERIFY fails.
constexpr int UPGRADES_TAB = 1;

// How many slots the frame driver feeds: an effect at rest adds none.
struct FrameListeners : FrameDriver {
    // receivers() is protected in QObject. Naming it through a derived struct gives a member
    // pointer that can be applied to a plain FrameDriver, so no FrameListeners object is ever
    // made. The lookup goes by the signature's text, so frame(double) has to match the signal's
    // declaration, which is not checked at compile time.
    static int of(const FrameDriver& driver) { return (driver.*(&FrameListeners::receivers))(SIGNAL(frame(double))); }
};

// Counts the paint events a widget gets.
struct PaintCounter : QObject {
    // Counting starts here, so a test builds the counter at the point from which paints matter:
    // after the count-up in cash_counts_up, at the start of the effect in effects_end_and_rest.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints itself.
        return false;
    }
    int paints = 0;
};

// The main screen with the game's own tabs, 540 × 960, for a returning player.
struct ScreenFixture : ServicesFixture {
    // What the screen may read while it is built has to be set first, so the welcome flag and the
    // motion setting come before MainUI. The fixed seed keeps runs alike, and the online services
    // are left out.
    explicit ScreenFixture(bool reduce_motion = false, const QString& lang = QStringLiteral("tr"))
        : ServicesFixture({.parts = Services::All & ~Services::Online, .lang = lang, .seed = 7})
    {
        game().has_completed_welcome = true;
        services->prefs()->set_reduce_motion(reduce_motion);
        ui = std::make_unique<MainUI>(UiServices::of(services.get()), QString());
        ui->resize(540, 960);
        ui->show();
        settle();
        // Taken after settle(), so it holds the slots that an idle screen uses. Tests compare with
        // this number and not with zero.
        listeners_at_rest = FrameListeners::of(*services->frames());
    }

    void settle()
    {
        // Several rounds, because handling one event can post others or call deleteLater().
        // Deferred deletes are sent explicitly, since processEvents() alone leaves them pending
        // here.
        for (int level = 0; level < 4; ++level) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    // The game's frames, 60 a second, for `seconds`; the game's own clock stays out of it.
    void play(double seconds)
    {
        // Rounded to whole frames: play(0.1) gives 6, and a spare 1.0 / 60.0 in the argument adds
        // one more. settle() after each frame lets the repaints it asked for arrive before the
        // next, which the paint counters rely on.
        const long frames = std::lround(seconds * 60.0);
        for (long i = 0; i < frames; ++i) {
            emit services->frames()->frame(1.0 / 60.0);
            settle();
        }
    }
    int listeners() const { return FrameListeners::of(*services->frames()); }
    // Formats through the same services as the screen, so the expected texts follow the fixture's
    // language.
    QString money(double amount) const { return UiServices::of(services.get()).money(amount); }
    HudPanel& hud() const { return *ui->hud(); }
    FxLayer& fx() const { return *ui->fx(); }
    QString cash_text() const { return hud().full().cash->text(); }

    // A member of the derived struct goes before its base, so the screen is destroyed while the
    // services it was built on still exist.
    std::unique_ptr<MainUI> ui;
    int listeners_at_rest = 0;
};

// In global coordinates, which is what burst() takes and burst_requested carries.
QPoint centre_of(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

} // namespace

// Qt Test runs each test slot once per row. The slot of the same name with _data is called first
// and fills the rows, and QFETCH reads them by column name. Names and types in addColumn have to
// agree with the fetches, and a mismatch only shows at run time.
class TestEffects : public QObject {
    Q_OBJECT

private slots:
    // Called once before the first test, so the screens are built with the application's own font
    // in place.
    void initTestCase() { Fonts::install_application_font(); }

    void counted_cash_data();
    void counted_cash();
    void jumps_data();
    void jumps();
    void cash_counts_up_data();
    void cash_counts_up();
    void count_up_meets_income_and_purchases();
    void reward_counts_up_a_small_rise();

    void particle_paths_data();
    void particle_paths();
    void effects_end_and_rest_data();
    void effects_end_and_rest();
    void presses_send_bursts_data();
    void presses_send_bursts();
    void dialog_claims_send_bursts_data();
    void dialog_claims_send_bursts();
    void game_moments_celebrate_data();
    void game_moments_celebrate();

    void reveal_box_data();
    void reveal_box();

    void stat_cards_explain_themselves_data();
    void stat_cards_explain_themselves();
    void long_press_shows_the_sentence_data();
    void long_press_shows_the_sentence();

    void gallery();
};

// ---- The header's count-up -------------------------------------------------------------------

void TestEffects::counted_cash_data()
{
    // The values fit a curve that starts fast and slows down over 0.4 s: from + (to - from) × (1 -
    // (1 - t / 0.4)³). At 0.1 s that is 1 - 0.75³ = 0.578125, and 640 times this is 370. At 0.2 s
    // it is 0.875, so 100 + 875 = 975.
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("shown");

    QTest::newRow("starts at the old amount") << 100.0 << 1100.0 << 0.0 << 100.0;
    // Time is held within the count: a negative t gives the old amount, not one below it.
    QTest::newRow("before the start") << 100.0 << 1100.0 << -0.1 << 100.0;
    QTest::newRow("half time: seven eighths of the way") << 100.0 << 1100.0 << 0.2 << 975.0;
    QTest::newRow("a quarter of the time") << 0.0 << 640.0 << 0.1 << 370.0;
    QTest::newRow("ends exactly on the amount") << 100.0 << 1234.56 << 0.4 << 1234.56;
    QTest::newRow("long after") << 100.0 << 1234.56 << 9.0 << 1234.56;
    QTest::newRow("huge amounts end exact") << 1e15 << 3e15 << 0.4 << 3e15;
}

void TestEffects::counted_cash()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, t);
    QFETCH(double, shown);
    // Called without a panel, so the curve is checked apart from frames, labels and formatting.
    QCOMPARE(HudPanel::counted_cash(from, to, t), shown);
}

void TestEffects::jumps_data()
{
    // At a rate of 100 the rows put the limit at 150, a second and a half of income: 25 and 125
    // are below it, 151 is above. Without income a floor somewhere from 1 to 5 takes over, or a
    // single coin would already be a jump.
    QTest::addColumn<double>("rise");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("jump");

    QTest::newRow("a tick's income") << 25.0 << 100.0 << false;
    QTest::newRow("a late frame's income") << 125.0 << 100.0 << false;
    QTest::newRow("a reward") << 6000.0 << 100.0 << true;
    QTest::newRow("just above a second and a half") << 151.0 << 100.0 << true;
    QTest::newRow("no income: a coin is no jump") << 1.0 << 0.0 << false;
    QTest::newRow("no income: a few lira are") << 5.0 << 0.0 << true;
    // A signed limit would be -150, and a rise of 100 would lie above it. Taken by size the limit
    // is 150, so the rise stays under it.
    QTest::newRow("losing money: by size of the rate") << 100.0 << -100.0 << false;
}

void TestEffects::jumps()
{
    QFETCH(double, rise);
    QFETCH(double, rate);
    QFETCH(bool, jump);
    QCOMPARE(HudPanel::is_jump(rise, rate), jump);
}

void TestEffects::cash_counts_up_data()
{
    QTest::addColumn<bool>("reduce_motion");
    QTest::addColumn<double>("change");
    QTest::addColumn<bool>("counts");

    QTest::newRow("a reward counts up") << false << 50000.0 << true;
    QTest::newRow("a tick of income shows at once") << false << 0.5 << false;
    QTest::newRow("a purchase shows at once") << false << -200.0 << false;
    QTest::newRow("reduced motion: a reward at once") << true << 50000.0 << false;
}

// Changes the cash under a header at rest and follows the shown amount to its end. Rows that do
// not count must be finished as soon as the signal returns, with the new text in place and no slot
// taken.
void TestEffects::cash_counts_up()
{
    QFETCH(bool, reduce_motion);
    QFETCH(double, change);
    QFETCH(bool, counts);
    ScreenFixture f(reduce_motion);
    GameState& game = f.game();
    const double before = game.cash;
    QCOMPARE(f.cash_text(), f.money(before));

    game.cash += change;
    // The field was written directly, so the test has to send the signal by which the header
    // learns of the change.
    emit game.state_changed();
    QCOMPARE(f.hud().is_counting(), counts);
    QCOMPARE(f.hud().is_listening(), counts);
    if (!counts) {
        QCOMPARE(f.cash_text(), f.money(game.cash));
        QCOMPARE(f.listeners(), f.listeners_at_rest);
        return;
    }
    // Never more than the player has; on the way, between the two amounts.
    QCOMPARE(f.cash_text(), f.money(before));
    f.play(0.1);
    QVERIFY(f.hud().shown_cash() > before && f.hud().shown_cash() < game.cash);
    QCOMPARE(f.cash_text(), f.money(f.hud().shown_cash()));
    // With the 0.4 s of the counted_cash rows this is 0.3 × 60 + 1 = 19 frames, after the 6 above.
    // That makes 25 for a count of 24, so rounding in the sum of 1/60 steps cannot leave it
    // unfinished.
    f.play(HudPanel::COUNT_SECONDS - 0.1 + 1.0 / 60.0);
    QVERIFY(!f.hud().is_counting());
    QCOMPARE(f.hud().shown_cash(), game.cash);
    QCOMPARE(f.cash_text(), f.money(game.cash));
    // Both forms of the header carry the amount, so a change of tab finds the right text already
    // there.
    QCOMPARE(f.hud().compact().cash->text(), f.money(game.cash));
    QVERIFY(!f.hud().is_listening());
    QCOMPARE(f.listeners(), f.listeners_at_rest);

    // At rest the header takes no more paints from the frames.
    PaintCounter paints(f.hud().full().cash);
    f.play(0.2);
    QCOMPARE(paints.paints, 0);
}

void TestEffects::count_up_meets_income_and_purchases()
{
    ScreenFixture f;
    GameState& game = f.game();
    game.cash = 1000;
    emit game.state_changed();
    game.cash = 60000;
    emit game.state_changed();
    QVERIFY(f.hud().is_counting());

    // Income during the count-up raises its end; it still ends within its time.
    f.play(0.1);
    game.cash += 10;
    emit game.state_changed();
    QVERIFY(f.hud().is_counting());
    // 25 frames have passed since the count began, but only 19 since the income came. A count of
    // 0.4 s needs 24, so one that the income had restarted would still be running here.
    f.play(HudPanel::COUNT_SECONDS - 0.1 + 1.0 / 60.0);
    QVERIFY(!f.hud().is_counting());
    QCOMPARE(f.cash_text(), f.money(60010));

    // A purchase during a count-up shows the new amount at once.
    game.cash = 90000;
    emit game.state_changed();
    QVERIFY(f.hud().is_counting());
    // Lower even than the amount this count set out from. A fall ends the count without waiting
    // for a frame and gives the slot back.
    game.cash = 500;
    emit game.state_changed();
    QVERIFY(!f.hud().is_counting());
    QCOMPARE(f.cash_text(), f.money(500));
    QCOMPARE(f.listeners(), f.listeners_at_rest);
}

void TestEffects::reward_counts_up_a_small_rise()
{
    ScreenFixture f;
    GameState& game = f.game();
    const double before = game.cash;

    // A rise too small to count up by itself does when a reward asks, in the same turn.
    game.cash += 0.5;
    emit game.state_changed();
    QVERIFY(!f.hud().is_counting());
    f.hud().count_up_reward();
    QVERIFY(f.hud().is_counting());
    // The count sets out from the amount before the change, although the label had already gone to
    // the new one. The header therefore has to remember the old amount for a while after a small
    // rise.
    QCOMPARE(f.hud().shown_cash(), before);
    f.play(HudPanel::COUNT_SECONDS + 1.0 / 60.0);
    QCOMPARE(f.hud().shown_cash(), game.cash);

    // A frame later the rise is old news; a fall is never counted.
    game.cash += 0.5;
    emit game.state_changed();
    // This tick() is what differs from the case above, where the request came straight after the
    // change. It ends the time in which a reward can still claim the rise.
    f.services->frames()->tick();
    f.hud().count_up_reward();
    QVERIFY(!f.hud().is_counting());
    game.cash -= 100;
    emit game.state_changed();
    f.hud().count_up_reward();
    QVERIFY(!f.hud().is_counting());
    QCOMPARE(f.cash_text(), f.money(game.cash));
}

// ---- Bursts and celebrations -----------------------------------------------------------------

void TestEffects::particle_paths_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("t");
    QTest::addColumn<QString>("where");

    // The first, the fifth and the last particle, because they do not all leave together: at 0.05
    // s the last one is still waiting at the origin, while at 0.1 s particle 3 is already popping
    // out.
    for (int i : {0, 4, FxLayer::BURST_PARTICLES - 1}) {
        QTest::addRow("particle %d at the start", i) << i << 0.0 << "origin";
        QTest::addRow("particle %d at the end", i) << i << FxLayer::BURST_SECONDS << "pill";
        QTest::addRow("particle %d long after", i) << i << 5.0 << "pill";
        QTest::addRow("particle %d on its way", i) << i << 0.35 << "between";
    }
    QTest::newRow("a late particle waits at the origin") << FxLayer::BURST_PARTICLES - 1 << 0.05 << "origin";
    QTest::newRow("popping out") << 3 << 0.1 << "popping";
}

void TestEffects::particle_paths()
{
    QFETCH(int, index);
    QFETCH(double, t);
    QFETCH(QString, where);
    // The start lies lower than the target, since y grows downwards in Qt: the flight goes up, as
    // from a button to the header.
    const QPointF from(120, 700);
    const QPointF to(60, 110);
    const FxLayer::Particle p = FxLayer::particle(index);
    const QPointF at = FxLayer::particle_position(from, to, p, t);

    if (where == QLatin1String("origin")) {
        QCOMPARE(at, from);
    } else if (where == QLatin1String("pill")) {
        QCOMPARE(at, to);
        QCOMPARE(FxLayer::particle_progress(p, t), 1.0);
    } else if (where == QLatin1String("popping")) {
        // Out of the control, not yet on its way up: within its pop of the origin.
        const double out = QLineF(from, at).length();
        // The pop vector's length is the farthest a particle may be from the origin at this stage;
        // 1e-9 allows for rounding.
        QVERIFY(out > 0 && out <= QLineF(QPointF(), p.pop).length() + 1e-9);
    } else {
        QVERIFY(at != from && at != to);
        // Tests the distance to the target and not the shape of the path, so a curved flight
        // passes as long as it has come closer.
        QVERIFY(QLineF(at, to).length() < QLineF(from, to).length());
    }
}

void TestEffects::effects_end_and_rest_data()
{
    QTest::addColumn<QString>("effect");
    QTest::addColumn<bool>("reduce_motion");
    QTest::addColumn<double>("seconds");

    QTest::newRow("coins") << "coins" << false << FxLayer::BURST_SECONDS;
    QTest::newRow("apples") << "apples" << false << FxLayer::BURST_SECONDS;
    QTest::newRow("celebration") << "celebration" << false << FxLayer::CELEBRATION_SECONDS;
    QTest::newRow("coins, reduced motion") << "coins" << true << 0.0;
    QTest::newRow("celebration, reduced motion") << "celebration" << true << 0.0;
}

void TestEffects::effects_end_and_rest()
{
    QFETCH(QString, effect);
    QFETCH(bool, reduce_motion);
    QFETCH(double, seconds);
    ScreenFixture f(reduce_motion);
    FxLayer& fx = f.fx();
    QVERIFY(fx.isHidden());
    // The layer lies over the screen, so without this attribute it would catch the presses meant
    // for the buttons below.
    QVERIFY(fx.testAttribute(Qt::WA_TransparentForMouseEvents));

    const QPoint from = f.ui->mapToGlobal(QPoint(270, 700));
    if (effect == QLatin1String("celebration"))
        fx.celebrate(QStringLiteral("Kilometre taşı!"));
    else
        fx.burst(from, effect == QLatin1String("apples") ? BurstKind::Apples : BurstKind::Coins);
    // With reduced motion an effect is dropped, not shortened: the layer stays hidden and takes no
    // slot, so there is nothing to play.
    if (reduce_motion) {
        QVERIFY(!fx.is_active());
        QVERIFY(fx.isHidden());
        QCOMPARE(f.listeners(), f.listeners_at_rest);
        return;
    }
    QVERIFY(fx.isVisible());
    QVERIFY(fx.is_listening());
    // A single slot for the layer as a whole, not one for each particle.
    QCOMPARE(f.listeners(), f.listeners_at_rest + 1);

    // It paints while it plays, over everything else, and leaves nothing behind.
    PaintCounter paints(&fx);
    f.play(seconds / 2);
    QVERIFY(paints.paints > 0);
    QVERIFY(fx.is_active());
    // Each half may lose up to half a frame when play() rounds it, which the extra frame makes up
    // for.
    f.play(seconds / 2 + 1.0 / 60.0);
    QVERIFY(!fx.is_active());
    QVERIFY(fx.isHidden());
    QVERIFY(!fx.is_listening());
    QCOMPARE(f.listeners(), f.listeners_at_rest);
    const int after = paints.paints;
    // Twelve more frames against the same counter: a layer that went on asking for repaints would
    // show here.
    f.play(0.2);
    QCOMPARE(paints.paints, after);
}

void TestEffects::presses_send_bursts_data()
{
    QTest::addColumn<double>("cash");
    QTest::addColumn<bool>("bought");
    QTest::newRow("a purchase sends coins") << 1e6 << true;
    QTest::newRow("a refused purchase sends nothing") << 0.0 << false;
}

// Follows a press along its whole way: the button, the tab's burst_requested, then a burst in the
// layer. The spy and burst_count() watch the two ends, so a lost connection between them is
// noticed.
void TestEffects::presses_send_bursts()
{
    QFETCH(double, cash);
    QFETCH(bool, bought);
    ScreenFixture f;
    f.game().cash = cash;
    f.ui->switch_tab(UPGRADES_TAB);
    f.settle();
    auto* tab = qobject_cast<UpgradesTab*>(f.ui->tab(UPGRADES_TAB));
    QVERIFY(tab);
    QSignalSpy asked(tab, &TabScreen::burst_requested);
    UiTwoLineButton* buy = tab->cards().first().buy;
    // Read before the click, because settle() runs layouts and pending deletes that can move or
    // replace the button. The pointer is not used again after the click.
    const QPoint from = centre_of(buy);

    buy->click();
    f.settle();
    QCOMPARE(asked.size(), bought ? 1 : 0);
    // settle() emits no frame, so a burst that has just begun is still in the count.
    QCOMPARE(f.fx().burst_count(), bought ? 1 : 0);
    if (!bought)
        return;
    QCOMPARE(asked.first().at(0).toPoint(), from);
    QCOMPARE(asked.first().at(1).value<BurstKind>(), BurstKind::Coins);
    // The coins fly to the coin of the header the upgrades tab shows.
    QCOMPARE(f.hud().burst_target(BurstKind::Coins), f.hud().compact().coin);
    QCOMPARE(f.hud().burst_target(BurstKind::Apples), f.hud().compact().apple_pill);
    f.play(FxLayer::BURST_SECONDS + 1.0 / 60.0);
    QCOMPARE(f.fx().burst_count(), 0);
}

void TestEffects::dialog_claims_send_bursts_data()
{
    QTest::addColumn<ModalId>("modal");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<BurstKind>>("kinds");
    // The button texts are Turkish, the fixture's default language, and are matched as beginnings,
    // so a label may go on after them. The kinds stand in the order in which their signals are
    // expected.
    QTest::newRow("daily gift: cash and apples") << ModalId::Gift << "Al"
                                                 << QList<BurstKind>{BurstKind::Coins, BurstKind::Apples};
    QTest::newRow("offline earnings: cash") << ModalId::Offline << "Tamam" << QList<BurstKind>{BurstKind::Coins};
    QTest::newRow("album day: apples") << ModalId::Album << "+" << QList<BurstKind>{BurstKind::Apples};
}

void TestEffects::dialog_claims_send_bursts()
{
    QFETCH(ModalId, modal);
    QFETCH(QString, button);
    QFETCH(QList<BurstKind>, kinds);
    ScreenFixture f;
    // Gives the offline dialog something to collect: 900 for an hour away.
    f.game().pending_offline_amount = 900;
    f.game().pending_offline_seconds = 3600;
    f.ui->open_modal(modal);
    f.settle();
    // Set up once the dialog is open, so it hears only what the claim sends.
    QSignalSpy asked(f.ui->modals(), &Modals::burst_requested);
    UiButton* claim = nullptr;
    // findChildren() returns hidden buttons too, hence the check for visible ones. If several
    // match, the last one is taken.
    for (UiButton* candidate : f.ui->modals()->findChildren<UiButton*>())
        if (candidate->isVisible() && candidate->text().startsWith(button))
            claim = candidate;
    QVERIFY(claim);
    const QPoint from = centre_of(claim);

    claim->click();
    f.settle();
    QCOMPARE(asked.size(), kinds.size());
    // One signal per kind, all from the centre of the same button: the daily gift sends its coins
    // first and its apples second.
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        QCOMPARE(asked.at(i).at(0).toPoint(), from);
        QCOMPARE(asked.at(i).at(1).value<BurstKind>(), kinds[i]);
    }
    QCOMPARE(f.fx().burst_count(), int(kinds.size()));
}

void TestEffects::game_moments_celebrate_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("moment");
    QTest::addColumn<QString>("line");

    QTest::newRow("milestone tr") << "tr" << "milestone" << "Kilometre taşı! ×2 gelir";
    QTest::newRow("milestone en") << "en" << "milestone" << "Milestone! ×2 income";
    QTest::newRow("branch en") << "en" << "branch" << "{branch} is open!";
    QTest::newRow("branch tr") << "tr" << "branch" << "{branch} açıldı!";
    QTest::newRow("title en") << "en" << "title" << "New title: {title}";
}

// The milestone and the branch are reached through the game's own calls, the title by sending its
// signal. A placeholder in the expected line is filled with the name in the row's language before
// comparing.
void TestEffects::game_moments_celebrate()
{
    QFETCH(QString, lang);
    QFETCH(QString, moment);
    QFETCH(QString, line);
    ScreenFixture f(false, lang);
    GameState& game = f.game();
    const UiServices ui = UiServices::of(f.services.get());
    game.cash = 1e12;

    if (moment == QLatin1String("milestone")) {
        // The 25th level of the first upgrade.
        const QString id = game.config().UPGRADES().first().id;
        // One level short of 25, so buying a single one crosses the mark, and the 1e12 set above
        // pays for it.
        game.get_current_branch().upgrades.set(id, 24);
        QVERIFY(game.buy_upgrade(game.current_branch_id, id, 1));
    } else if (moment == QLatin1String("branch")) {
        const BranchDef& row = game.config().BRANCHES().at(1);
        // Full popularity in the branches and the large cash are there to meet the conditions of
        // unlock_branch(). A refusal then fails at its own check and not as a missing celebration.
        for (BranchState& branch : game.branches)
            branch.popularity = 100;
        QVERIFY(game.unlock_branch(row.id));
        line.replace(QStringLiteral("{branch}"), ui.name(row));
    } else {
        const TitleDef& title = game.config().TITLES().at(1);
        emit game.title_upgraded(title);
        line.replace(QStringLiteral("{title}"), ui.name(title));
    }
    QCOMPARE(f.fx().celebration_line(), line);
    QVERIFY(f.fx().isVisible());
    // The text is cleared along with the layer, so an empty line means that no celebration is
    // playing.
    f.play(FxLayer::CELEBRATION_SECONDS + 1.0 / 60.0);
    QVERIFY(f.fx().celebration_line().isEmpty());
    QVERIFY(f.fx().isHidden());
}

// ---- The event card's box ----------------------------------------------------------------------

void TestEffects::reveal_box_data()
{
    QTest::addColumn<bool>("reduce_motion");
    QTest::addColumn<bool>("at_once");
    QTest::addColumn<bool>("moves");
    QTest::newRow("moves") << false << false << true;
    QTest::newRow("asked at once") << false << true << false;
    QTest::newRow("reduced motion") << true << false << false;
}

// Opens and closes the box once in a bare window, with no game behind it. Opening at once and
// reduced motion have to reach the same end states as the moving box, but without taking a slot.
void TestEffects::reveal_box()
{
    QFETCH(bool, reduce_motion);
    QFETCH(bool, at_once);
    QFETCH(bool, moves);
    ServicesFixture services({.parts = Services::Config | Services::Text | Services::Theme});
    services.services->prefs()->set_reduce_motion(reduce_motion);
    const int listeners = FrameListeners::of(*services.services->frames());
    QWidget screen;
    screen.resize(400, 600);
    auto* column = new QVBoxLayout(&screen);
    auto* card = new QWidget;
    card->setFixedHeight(120);
    auto* box = new RevealBox(UiServices::of(services.services.get()), card, 10);
    // The layout makes the box a child of screen, which therefore deletes it. The services are
    // declared before screen and so outlive both.
    column->addWidget(box);
    column->addStretch(1);
    // isVisible() is true only if the parents are on show as well, so the window has to be shown
    // before the box can be checked.
    screen.show();
    QCoreApplication::processEvents();
    QVERIFY(box->isHidden());

    box->set_open(true, at_once);
    QCOMPARE(box->is_moving(), moves);
    QCOMPARE(FrameListeners::of(*services.services->frames()), listeners + (moves ? 1 : 0));
    QVERIFY(box->isVisible());
    // 15 frames are 0.25 s, which has to cover the whole way. For a box that opened at once they
    // change nothing.
    for (int i = 0; i < 15; ++i)
        emit services.services->frames()->frame(1.0 / 60.0);
    QCOMPARE(box->reveal(), 1.0);
    QCOMPARE(box->heightForWidth(400), 120);
    QVERIFY(!box->is_moving());
    QCOMPARE(FrameListeners::of(*services.services->frames()), listeners);

    box->set_open(false, at_once);
    // A moving box stays visible until it has closed; otherwise it is hidden before any frame.
    QCOMPARE(box->isVisible(), moves);
    for (int i = 0; i < 15; ++i)
        emit services.services->frames()->frame(1.0 / 60.0);
    QVERIFY(box->isHidden());
    QCOMPARE(box->reveal(), 0.0);
    QCOMPARE(FrameListeners::of(*services.services->frames()), listeners);

    // The layout's gap is part of the way: the box itself starts taking room after it.
    QCOMPARE(RevealBox::shown_height(0.0, 120, 10), 0);
    QCOMPARE(RevealBox::shown_height(10.0 / 130.0, 120, 10), 0);
    // The whole way is card plus gap, 120 + 10 = 130. Half of it is 65, and taking off the gap
    // leaves 55. At 10/130 only the gap is used up, so the height is still 0.
    QCOMPARE(RevealBox::shown_height(0.5, 120, 10), 55);
    QCOMPARE(RevealBox::shown_height(1.0, 120, 10), 120);
    // 1 - (1 - 0.5)³ = 0.875, the same shape of curve as the cash count-up at half its time.
    QCOMPARE(RevealBox::eased(RevealBox::SECONDS / 2), 0.875);
}

// ---- The stat cards' sentences -----------------------------------------------------------------

void TestEffects::stat_cards_explain_themselves_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("tips");
    QTest::newRow("tr") << "tr"
                        << QStringList{"Popülerlik müşteri çeker; ucuz fiyat, tabela ve ışıklar onu yükseltir.",
                                       "Kasaların ne kadar dolu olduğu; %130'u geçerse kazancın dörtte biri kaçar.",
                                       "Dükkanına her dakika gelen müşteri sayısı."};
    QTest::newRow("en") << "en"
                        << QStringList{"Popularity draws guests; low prices, signs and lights raise it.",
                                       "How full your registers are; above 130% a quarter of the takings is lost.",
                                       "How many guests come to your shop each minute."};
}

void TestEffects::stat_cards_explain_themselves()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, tips);
    ScreenFixture f(false, lang);
    // The order of the cards matters: popularity, how full the registers are, guests a minute.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(f.hud().full().stat_cards[size_t(i)]->toolTip(), tips[i]);

    // A change of language rebuilds the cards with the other sentences.
    f.services->i18n()->set_language(lang == QLatin1String("tr") ? QStringLiteral("en") : QStringLiteral("tr"));
    // The cards are fetched again through hud(), because a pointer kept from before the change
    // could belong to a deleted card.
    QVERIFY(f.hud().full().stat_cards[0]->toolTip() != tips[0]);
}

void TestEffects::long_press_shows_the_sentence_data()
{
    // A full hold shows the tip, a hold of 0.3 s is too short, and a full hold that slides 40
    // pixels sideways is called off.
    QTest::addColumn<double>("held");
    QTest::addColumn<int>("slide");
    QTest::addColumn<bool>("shown");
    QTest::newRow("held half a second") << HudPanel::LONG_PRESS_SECONDS + 1.0 / 60.0 << 0 << true;
    QTest::newRow("let go too soon") << 0.3 << 0 << false;
    QTest::newRow("slid away") << HudPanel::LONG_PRESS_SECONDS + 1.0 / 60.0 << 40 << false;
}

void TestEffects::long_press_shows_the_sentence()
{
    QFETCH(double, held);
    QFETCH(int, slide);
    QFETCH(bool, shown);
    ScreenFixture f(false, QStringLiteral("en"));
    QToolTip::hideText();
    RoundedPanel* card = f.hud().full().stat_cards[1];
    // Pressed where a finger lands: on the card's value, which lets the press through to the card.
    QWidget* target = f.ui->childAt(f.ui->mapFromGlobal(centre_of(card)));
    QVERIFY(target);
    const QPoint at = target->mapFromGlobal(centre_of(card));
    // QTest sends the press to exactly the widget it is given. Aiming at the card itself would
    // leave out whatever lies on top of it at that point.
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    if (slide)
        QTest::mouseMove(target, at + QPoint(slide, 0));
    // Splits the hold in two: 18 frames during which no tip may show, then the rest. With the half
    // second that the row names, a full hold has (0.5 + 1/60 - 0.3) × 60 = 13 frames left; the 0.3
    // s row has none.
    const double early = std::min(held, 0.3);
    f.play(early);
    QVERIFY(!QToolTip::isVisible());
    // The frame that completes the hold shows the sentence under the card.
    const long frames = std::lround((held - early) * 60.0);
    // Emitted without settle(), so the tip is checked straight after the last frame, before any
    // waiting event can change it.
    for (long i = 0; i < frames; ++i)
        emit f.services->frames()->frame(1.0 / 60.0);
    QCOMPARE(QToolTip::isVisible(), shown);
    if (shown)
        QCOMPARE(QToolTip::text(), card->toolTip());
    // In the short row the hold has not run out yet, so it is the release that has to stop the
    // timing and give the slot back.
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    QVERIFY(!f.hud().is_listening());
    QCOMPARE(f.listeners(), f.listeners_at_rest);
    // The tooltip is one for the whole application, so it is dismissed here before the next row
    // begins.
    QToolTip::hideText();
}

// ---- Pictures ----------------------------------------------------------------------------------

void TestEffects::gallery()
{
    // Nothing compares the pictures; they are for looking at. Without the variable the test is
    // skipped before it creates a directory or a screen.
    const QString out = qEnvironmentVariable("ZERBOSTAN_GALLERY");
    if (out.isEmpty())
        QSKIP("set ZERBOSTAN_GALLERY to a directory to render the effects mid-flight");
    QDir().mkpath(out);
    ScreenFixture f;
    const auto grab = [&](const QString& name) {
        // QVERIFY returns from the lambda only. A picture that cannot be saved fails the test, but
        // the ones after it are still tried.
        QVERIFY(f.ui->grab().save(QDir(out).filePath(name)));
    };

    QWidget* tile = f.ui->findChild<QWidget*>(QStringLiteral("shop_tile_gift"));
    QVERIFY(tile);
    f.fx().burst(centre_of(tile), BurstKind::Coins);
    // 0.12 s catches the coins popping out, and 0.3 s more catches them in flight. The second
    // played after that gives the burst time to end, so it does not show in the next picture.
    f.play(0.12);
    grab(QStringLiteral("effects_burst_pop.png"));
    f.play(0.3);
    grab(QStringLiteral("effects_burst_flight.png"));
    f.play(1.0);

    f.fx().burst(centre_of(tile), BurstKind::Apples);
    f.play(0.3);
    grab(QStringLiteral("effects_apples.png"));
    f.play(1.0);

    f.fx().celebrate(f.services->i18n()->t(QStringLiteral("fx_milestone")));
    f.play(0.35);
    grab(QStringLiteral("effects_celebration.png"));
    f.play(1.0);

    // The event card on its way in, and in.
    ActiveEvent event;
    // The event is filled in by hand, with no draw or price rule behind it. The signal below then
    // brings the card up.
    event.type = QStringLiteral("tahsildar");
    event.cost = 120;
    event.title = QStringLiteral("Tahsildar geldi");
    event.desc = QStringLiteral("Vergi zamanı, esnaf!");
    event.npc_name = QStringLiteral("Tahsin");
    f.game().active_event = event;
    emit f.game().state_changed();
    // Six frames in, the card is still arriving; the 0.3 s after the picture give it time to
    // finish.
    f.play(0.1);
    grab(QStringLiteral("effects_event_card_arriving.png"));
    f.play(0.3);
    grab(QStringLiteral("effects_event_card.png"));
}

// Widgets need a QApplication, which this main() creates. The .moc include has to follow because a
// class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestEffects)
#include "tst_effects.moc"
