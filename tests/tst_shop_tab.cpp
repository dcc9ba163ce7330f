/*
 * Drives a real ShopTab with simulated presses, state changes and frames, and checks both what it
 * shows and what it does to the game. A fixture holds the services, the game, a screen and the
 * tab; a test usually writes to the game, calls refresh, and reads the widgets through elements().
 * Slides need time as well, so play() sends the frame signal by hand and lays the screen out after
 * each one. A full rebuild makes new widgets, so pointers taken before refresh_full must not be
 * used after it except to compare them. The last slot renders pictures for the eye and is skipped
 * unless a directory is given.
 */
#include "ui/kit/Fonts.h"
#include "core/FrameDriver.h"
#include "core/GameConfig.h"
#include "core/Preferences.h"
#include "ui/kit/KnobSlider.h"
#include "ui/MainUI.h"
#include "ui/kit/PriceGradientBar.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/screens/RevealBox.h"
#include "ui/screens/ShopRules.h"
#include "ui/screens/ShopTab.h"
#include "ui/kit/UiAvatar.h"
#include "ui/kit/UiIcon.h"
#include "visuals/ShopDiorama.h"

#include "TabTestSupport.h"

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include <cmath>

namespace {

using Fixture = TabFixture<ShopTab>;

// Reads the colour from the fixture's own theme, so the expected value follows the light or dark
// look the fixture was made with.
QColor color(const Fixture& f, Palette colour) { return QColor::fromRgba(f.services->theme()->color(colour)); }

// Title and description are given apart from type and cost, so two events can share type and cost
// and still be told apart by what the card shows.
ActiveEvent event_of(const QString& type, double cost, const QString& title, const QString& npc = QString())
{
    ActiveEvent event;
    event.type = type;
    event.cost = cost;
    event.title = title;
    event.desc = QStringLiteral("desc of ") + title;
    event.npc_name = npc;
    return event;
}

// The badge's text for a policy in the fixture's language.
QString badge_of(const Fixture& f, double policy)
{
    // Takes the same road as the rules do: policy to band, band to text key, key to the fixture's
    // language, and then the figure added. It checks that the tab shows the right policy, while
    // the wording itself is pinned by the literal texts in badge_bands.
    return ShopRules::badge_text(f.text(ShopRules::band_def(ShopRules::price_band(policy)).text_key), policy);
}

// What a change left to lay out, level by level up to the screen, as the event loop does it
// between two frames.
void lay_out(Fixture& f)
{
    for (int level = 0; level < 4; ++level)
        f.settle();
}

// The game's frames, 60 a second, for `seconds`, each laid out.
void play(Fixture& f, double seconds)
{
    // Rounding matters because the seconds are often a fraction of a slide: 1.0 / 60.0 must give
    // exactly one frame, and cutting off the decimals could turn 0.999… into none.
    const long frames = std::lround(seconds * 60.0);
    for (long i = 0; i < frames; ++i) {
        // The step is handed over as a fixed 1/60 of a second, so a slide moves as far per frame
        // on a slow machine as on a fast one.
        emit f.services->frames()->frame(1.0 / 60.0);
        lay_out(f);
    }
}

// Where the scene's card stands in the tab.
int diorama_top(const Fixture& f)
{
    // The diorama is looked up on each call, as a rebuild of the tab replaces it.
    const QWidget* scene = f.tab->elements().diorama;
    return scene->mapTo(f.tab, QPoint(0, 0)).y();
}

// The slider's knob at a position, in the screen's coordinates.
QPoint knob_on_screen(const Fixture& f, int position)
{
    // The position goes from the slider's coordinates to the screen's, so that a test can ask the
    // screen which widget lies under the finger.
    KnobSlider* slider = f.tab->elements().slider;
    return slider->mapTo(&f.screen, slider->knob_centre(position));
}

} // namespace

// Every test makes its own fixture, so no state passes from one to the next and rows can run
// alone.
class TestShopTab : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this once before the first test. The font has to be in place before any widget is
    // measured, since heights and positions are compared later.
    void initTestCase() { Fonts::install_application_font(); }

    void badge_bands_data();
    void badge_bands();
    void metric_boxes_data();
    void metric_boxes();
    void drag_applies_each_step_and_saves_once();
    void drag_is_not_pulled_back();
    void track_press_moves_the_knob_there();
    void drag_in_the_main_screen();
    void event_card_data();
    void event_card();
    void answer_takes_the_card_away_data();
    void answer_takes_the_card_away();
    void card_slides_in_and_out_data();
    void card_slides_in_and_out();
    void card_turns_back_where_it_is();
    void rebuild_mid_slide_shows_the_card_in_place();
    void same_event_again_is_built_afresh();
    void red_dots_data();
    void red_dots();
    void tiles_open_their_modals();
    void sale_popups_data();
    void sale_popups();
    void crate_taps_pay_the_bonus();
    void weather_and_branch_pills_data();
    void weather_and_branch_pills();
    void announcement_follows_the_language();
    void gossip_line();
    void rebuild_hands_the_branch_to_a_new_diorama();
    void refresh_makes_no_widgets();

    void gallery();
};

// ---- Price policy --------------------------------------------------------------------------------

void TestShopTab::badge_bands_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<double>("policy");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Palette>("fill");

    // The texts are written out in full in both languages, so a wrong translation key or a wrong
    // band shows up here. The policies sit on both edges of the normal band and one step outside
    // them.
    QTest::newRow("0.75 tr") << "tr" << 0.75 << "UCUZ (0.75×)" << Palette::AccentGreen;
    QTest::newRow("0.80") << "en" << 0.80 << "CHEAP (0.80×)" << Palette::AccentGreen;
    QTest::newRow("0.85") << "en" << 0.85 << "NORMAL (0.85×)" << Palette::AccentBlue;
    QTest::newRow("1.00") << "en" << 1.0 << "NORMAL (1.00×)" << Palette::AccentBlue;
    QTest::newRow("1.25") << "en" << 1.25 << "NORMAL (1.25×)" << Palette::AccentBlue;
    QTest::newRow("1.30") << "en" << 1.30 << "LUXURY (1.30×)" << Palette::AccentCoral;
    QTest::newRow("1.30 tr") << "tr" << 1.30 << "LÜKS (1.30×)" << Palette::AccentCoral;
}

void TestShopTab::badge_bands()
{
    QFETCH(QString, lang);
    QFETCH(double, policy);
    QFETCH(QString, text);
    QFETCH(Palette, fill);

    Fixture f(lang);
    // Writing the field directly tells nobody about the change, so the widgets still show the old
    // policy until refresh runs.
    f.game().get_current_branch().price_policy = policy;
    f.refresh();
    QCOMPARE(f.tab->elements().badge_label->text(), text);
    QCOMPARE(f.tab->elements().badge->look().fill, color(f, fill));
    // The knob, the badge and the gradient must all agree on one policy. At 1.25 the knob stands
    // at 15 and the gradient at 0.75 / 1.5 = 0.5.
    QCOMPARE(f.tab->elements().slider->value(), ShopRules::position_of(policy));
    QCOMPARE(f.tab->elements().gradient->ratio(), (policy - 0.5) / 1.5);
}

void TestShopTab::metric_boxes_data()
{
    QTest::addColumn<double>("policy");
    QTest::addColumn<QString>("popularity");

    QTest::newRow("0.5") << 0.5 << "+14";
    QTest::newRow("1.0") << 1.0 << "0";
    QTest::newRow("1.5") << 1.5 << "-14";
}

void TestShopTab::metric_boxes()
{
    QFETCH(double, policy);
    QFETCH(QString, popularity);

    Fixture f;
    f.game().get_current_branch().price_policy = policy;
    f.refresh();
    // The two percentages are worked out from the game's own metrics, so a change of the economy's
    // formulas does not break this test. Popularity is fixed in the table, and a change there will
    // fail here.
    const PriceMetrics m = f.game().get_price_metrics();
    QCOMPARE(f.tab->elements().metric_values[0]->text(), QString::number(qRound(m.customer_mult * 100)) + "%");
    QCOMPARE(f.tab->elements().metric_values[1]->text(), QString::number(qRound(m.per_person_mult * 100)) + "%");
    QCOMPARE(f.tab->elements().metric_values[2]->text(), popularity);
}

void TestShopTab::drag_applies_each_step_and_saves_once()
{
    Fixture f(QStringLiteral("en"));
    int saves = 0;
    // Counts saves in place of writing them. The counter is a local captured by reference, so it
    // has to outlive every call the game makes to the sink.
    f.game().set_save_sink([&saves](const GameState&) { ++saves; });
    // The shell refreshes the tab on every state change, the policy's own ones included.
    QObject::connect(&f.game(), &GameState::state_changed, f.tab, &ShopTab::refresh_dynamic);
    // Policy 1.0 is step 10, so the loop below walks ten steps down, from 9 to 0.
    const int start = ShopRules::position_of(1.0);
    QCOMPARE(f.tab->elements().slider->value(), start);

    // Asking the screen for the widget under the knob proves that nothing lies over the slider and
    // would take the press first.
    QWidget* target = f.screen.childAt(knob_on_screen(f, start));
    QCOMPARE(target, f.tab->elements().slider);
    QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(&f.screen, knob_on_screen(f, start)));
    QVERIFY(f.tab->slider_dragging());
    // Each move goes one step and everything is checked at once, without waiting: the policy, the
    // knob, the badge, the popularity and the gradient have to follow within the same call.
    for (int position = start - 1; position >= 0; --position) {
        QTest::mouseMove(target, target->mapFrom(&f.screen, knob_on_screen(f, position)));
        const double policy = ShopRules::policy_at(position);
        QCOMPARE(f.game().get_current_branch().price_policy, policy);
        QCOMPARE(f.tab->elements().slider->value(), position);
        QCOMPARE(f.tab->elements().badge_label->text(), badge_of(f, policy));
        QCOMPARE(f.tab->elements().metric_values[2]->text(),
                 ShopRules::popularity_text(f.game().get_price_metrics().popularity_delta));
        QCOMPARE(f.tab->elements().gradient->ratio(), (policy - 0.5) / 1.5);
        // A drag passes through many policies, and none of them may be saved on its way. The one
        // save comes with the release below.
        QCOMPARE(saves, 0);
    }
    QCOMPARE(f.tab->elements().badge_label->text(), QStringLiteral("CHEAP (0.50×)"));
    QCOMPARE(f.tab->elements().metric_values[2]->text(), QStringLiteral("+14"));

    QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(&f.screen, knob_on_screen(f, 0)));
    QVERIFY(!f.tab->slider_dragging());
    QCOMPARE(saves, 1);
    QCOMPARE(f.game().get_current_branch().price_policy, 0.5);
}

void TestShopTab::drag_is_not_pulled_back()
{
    Fixture f;
    KnobSlider* slider = f.tab->elements().slider;
    // The knob already stands at 10, so this press only takes hold of it. The move to 14 sets 0.5
    // + 14 × 0.05 = 1.2.
    QTest::mousePress(slider, Qt::LeftButton, {}, slider->knob_centre(10));
    QTest::mouseMove(slider, slider->knob_centre(14));
    QCOMPARE(f.game().get_current_branch().price_policy, 1.2);

    // A tick that finds another policy in the state (a loaded save) leaves the knob under the finger.
    f.game().get_current_branch().price_policy = 1.0;
    f.refresh();
    QCOMPARE(slider->value(), 14);
    // Only the knob is held back during a drag. The badge already shows the policy found in the
    // state, so the two may disagree until the finger lifts.
    QCOMPARE(f.tab->elements().badge_label->text(), QStringLiteral("NORMAL (1.00×)"));

    QTest::mouseRelease(slider, Qt::LeftButton, {}, slider->knob_centre(14));
    // Set once more so that the next check does not depend on what the release left in the state.
    // With no drag going on, refresh is free to move the knob back to 10.
    f.game().get_current_branch().price_policy = 1.0;
    f.refresh();
    QCOMPARE(slider->value(), 10);
}

void TestShopTab::track_press_moves_the_knob_there()
{
    Fixture f;
    int saves = 0;
    f.game().set_save_sink([&saves](const GameState&) { ++saves; });
    const QPoint luxury_end = knob_on_screen(f, ShopRules::POLICY_STEPS);
    QWidget* target = f.screen.childAt(luxury_end);
    QCOMPARE(target, f.tab->elements().slider);
    // A click is a press and a release at one spot, far from the knob at 10. The knob must jump
    // there, apply 2.0 and save once, just as at the end of a drag.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&f.screen, luxury_end));
    QCOMPARE(f.game().get_current_branch().price_policy, 2.0);
    // The fixture was made without a language, and its texts are then Turkish.
    QCOMPARE(f.tab->elements().badge_label->text(), QStringLiteral("LÜKS (2.00×)"));
    QCOMPARE(saves, 1);
}

void TestShopTab::drag_in_the_main_screen()
{
    // The real screen: the tabs scroll under a drag, the shell refreshes the tab on every change.
    Fixture f;
    // The fixture brings a screen of its own. It is hidden so that the main screen made next is
    // the one on show, working on the same services and game.
    f.screen.hide();
    MainUI ui{UiServices::of(f.services.get()), QString()};
    ui.resize(540, 960);
    ui.show();
    QCoreApplication::processEvents();
    // The cast is unchecked and relies on the shop being the first tab of the main screen.
    auto* shop = static_cast<ShopTab*>(ui.tab(0));
    KnobSlider* slider = shop->elements().slider;
    QVERIFY(slider->isVisible());
    int saves = 0;
    // Installed after the screen has been built and shown, so that only saves made during the drag
    // are counted.
    f.game().set_save_sink([&saves](const GameState&) { ++saves; });

    // Presses go to the widget under the finger; the screen's scroller sees them on the way.
    QCOMPARE(ui.childAt(slider->mapTo(&ui, slider->knob_centre(10))), slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, slider->knob_centre(10));
    for (int position = 11; position <= 20; ++position) {
        // A finger never moves quite straight.
        QTest::mouseMove(slider, slider->knob_centre(position) + QPoint(0, position % 2));
        QCOMPARE(f.game().get_current_branch().price_policy, ShopRules::policy_at(position));
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, slider->knob_centre(20));
    QCOMPARE(slider->value(), 20);
    QCOMPARE(shop->elements().badge_label->text(), QStringLiteral("LÜKS (1.50×)"));
    // A scroller that mistook the sideways drag for a scroll would have moved the page or taken
    // the moves away from the slider. The page must still stand at its top.
    QCOMPARE(ui.scroll_area()->verticalScrollBar()->value(), 0);
    QCOMPARE(saves, 1);
}

// ---- Event card ----------------------------------------------------------------------------------

void TestShopTab::event_card_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("npc");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("secondary");
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<QString>("letters");

    // The price in the button texts comes from the cost 450 set below. The letters of this row are
    // not compared, because an avatar with a picture is checked for the picture alone.
    QTest::newRow("tax collector") << "en" << "tahsildar" << "Tahsin" << "Pay (450 ₺)" << "Bargain" << true << "TA";
    QTest::newRow("credit tr") << "tr" << "veresiye" << "Emine" << "Onayla" << "Sadece Peşin" << false << "EM";
    // Without a visitor's name the avatar falls back to an exclamation mark.
    QTest::newRow("credit en") << "en" << "veresiye" << "" << "Approve" << "Cash Only" << false << "!";
    QTest::newRow("rival") << "en" << "rival" << "Bostan" << "Counter (450 ₺)" << "Ignore" << false << "BO";
}

void TestShopTab::event_card()
{
    QFETCH(QString, lang);
    QFETCH(QString, type);
    QFETCH(QString, npc);
    QFETCH(QString, primary);
    QFETCH(QString, secondary);
    QFETCH(bool, portrait);
    QFETCH(QString, letters);

    Fixture f(lang);
    // With no event in the state the card must be hidden. Checked first, so that the card seen
    // later is known to come from the refresh.
    QVERIFY(!f.tab->elements().event_card->isVisible());
    f.game().active_event = event_of(type, 450, QStringLiteral("Knock knock"), npc);
    f.refresh();
    QVERIFY(f.tab->elements().event_card->isVisible());
    QCOMPARE(f.tab->elements().event_title->text(), QStringLiteral("Knock knock"));
    QCOMPARE(f.tab->elements().event_desc->text(), QStringLiteral("desc of Knock knock"));
    QCOMPARE(f.tab->elements().event_primary->text(), primary);
    QCOMPARE(f.tab->elements().event_secondary->text(), secondary);
    // The avatar is reached through a more general pointer. The cast gives null for any other kind
    // of widget, and the check below then stops the test before it is used.
    auto* avatar = qobject_cast<UiAvatar*>(f.tab->elements().event_avatar);
    QVERIFY(avatar);
    QCOMPARE(avatar->has_image(), portrait);
    if (!portrait)
        QCOMPARE(avatar->letters(), letters);
}

void TestShopTab::answer_takes_the_card_away_data()
{
    QTest::addColumn<bool>("reduce_motion");
    QTest::newRow("slides away") << false;
    QTest::newRow("reduced motion: at once") << true;
}

void TestShopTab::answer_takes_the_card_away()
{
    QFETCH(bool, reduce_motion);
    Fixture f(QStringLiteral("en"));
    f.services->prefs()->set_reduce_motion(reduce_motion);
    // A reference is enough here, as the tab is never rebuilt in this test and its widgets stay
    // the same throughout.
    const ShopTab::Elements& el = f.tab->elements();
    // The card leaves by sliding away, and takes no second answer on its way.
    const auto gone_after_answer = [&] {
        // With reduced motion there is nothing in between: the card must be gone as soon as the
        // answer is given, so no frame is played before the two checks at the end.
        if (!reduce_motion) {
            QVERIFY(el.event_card->isVisible());
            QVERIFY(el.event_box->is_moving());
            QVERIFY(el.event_card->testAttribute(Qt::WA_TransparentForMouseEvents));
            // One full slide time is enough to bring the card from its place to gone.
            play(f, RevealBox::SECONDS);
        }
        QVERIFY(!el.event_card->isVisible());
        QVERIFY(!el.event_box->is_moving());
    };

    f.game().cash = 1000;
    f.game().active_event = event_of(QStringLiteral("tahsildar"), 450, QStringLiteral("Inspector"));
    f.refresh();
    // The slide in has to end before the tap, so that the button lies fully in view at its final
    // place.
    play(f, RevealBox::SECONDS);
    f.tap(el.event_primary);
    QVERIFY(!f.game().active_event);
    // Paying takes the event's cost from the cash: 1000 - 450 = 550.
    QCOMPARE(f.game().cash, 550.0);
    gone_after_answer();

    f.game().active_event = event_of(QStringLiteral("veresiye"), 80, QStringLiteral("Regular"), QStringLiteral("Emine"));
    f.refresh();
    play(f, RevealBox::SECONDS);
    // The card was closed to the mouse while it slid away. The next event uses it again, so it has
    // to take taps again, or the second answer would never arrive.
    QVERIFY(!el.event_card->testAttribute(Qt::WA_TransparentForMouseEvents));
    f.tap(el.event_secondary);
    QVERIFY(!f.game().active_event);
    gone_after_answer();
}

void TestShopTab::card_slides_in_and_out_data()
{
    QTest::addColumn<bool>("reduce_motion");
    QTest::addColumn<bool>("opening");
    QTest::newRow("arrives") << false << true;
    QTest::newRow("goes") << false << false;
    QTest::newRow("arrives, reduced motion") << true << true;
    QTest::newRow("goes, reduced motion") << true << false;
}

void TestShopTab::card_slides_in_and_out()
{
    QFETCH(bool, reduce_motion);
    QFETCH(bool, opening);
    Fixture f(QStringLiteral("en"));
    f.services->prefs()->set_reduce_motion(reduce_motion);
    const ShopTab::Elements& el = f.tab->elements();
    // Measured before any event is set. The two resting places of the scene, with and without the
    // card, are the start and end that every row is judged by.
    const int top_without = diorama_top(f);
    f.game().active_event = event_of(QStringLiteral("veresiye"), 80, QStringLiteral("Regular"), QStringLiteral("Emine"));
    f.refresh();
    play(f, RevealBox::SECONDS);
    // The height is read after the slide has ended, when the box has grown to the whole card.
    const int full = el.event_card->height();
    const int top_with = diorama_top(f);
    // The scene stands below the card and the layout's gap.
    QVERIFY(full > 100);
    QCOMPARE(el.event_box->height(), full);
    QVERIFY(top_with > top_without + full);

    // For a row that closes, this is the change under test, and the refresh further down starts
    // the slide. A row that opens first lets the card go completely and then sets the event again,
    // so that the same refresh starts the way in.
    f.game().active_event.reset();
    if (opening) {
        f.refresh();
        play(f, RevealBox::SECONDS);
        QCOMPARE(diorama_top(f), top_without);
        f.game().active_event =
            event_of(QStringLiteral("veresiye"), 80, QStringLiteral("Regular"), QStringLiteral("Emine"));
    }
    f.refresh();
    const int start = opening ? top_without : top_with;
    const int end = opening ? top_with : top_without;
    // Reduced motion must reach the end place with layout alone. No frame is played here, so a
    // slide that still ran would leave the scene at its start.
    if (reduce_motion) {
        lay_out(f);
        QCOMPARE(diorama_top(f), end);
        QVERIFY(!el.event_box->is_moving());
        return;
    }

    // Half way in time, more than half way in distance: the move eases out.
    QVERIFY(el.event_box->is_moving());
    play(f, RevealBox::SECONDS / 2);
    const int middle = diorama_top(f);
    // If the scene had 200 pixels to go, it must have covered more than 100 after half the time.
    // The distances are taken without sign, so the check holds for both directions. The place
    // reached is printed on failure.
    QVERIFY2(std::abs(middle - start) > std::abs(end - start) / 2, qPrintable(QString::number(middle)));
    // The scene must not have arrived yet either, or a jump to the end would pass for a slide.
    QVERIFY(std::abs(middle - end) > 0);
    play(f, RevealBox::SECONDS / 2);
    QCOMPARE(diorama_top(f), end);
    QVERIFY(!el.event_box->is_moving());
    if (opening)
        QCOMPARE(el.event_box->height(), full);
}

void TestShopTab::card_turns_back_where_it_is()
{
    Fixture f(QStringLiteral("en"));
    const ShopTab::Elements& el = f.tab->elements();
    // Both promos share type and cost, so their signatures are equal and only the titles differ.
    // The new texts can therefore not be left to a change of signature alone.
    f.game().active_event = event_of(QStringLiteral("rival"), 300, QStringLiteral("First promo"));
    f.refresh();
    play(f, RevealBox::SECONDS);
    const int full = el.event_box->height();

    // Half gone, a new event arrives: the card comes back from where it is, with the new texts.
    f.game().active_event.reset();
    f.refresh();
    play(f, RevealBox::SECONDS / 2);
    // Read before the new event arrives. It is the height the card must go on from.
    const int half = el.event_box->height();
    QVERIFY(half > 0 && half < full);
    f.game().active_event = event_of(QStringLiteral("rival"), 300, QStringLiteral("Second promo"));
    f.refresh();
    // A single frame is enough to tell. A card that started over from nothing would be lower than
    // it was when it turned.
    play(f, 1.0 / 60.0);
    QVERIFY(el.event_box->height() >= half);
    QCOMPARE(el.event_title->text(), QStringLiteral("Second promo"));
    // The card has to take taps again while it is still on its way back, not only once it has
    // arrived.
    QVERIFY(!el.event_card->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The way left is shorter than a whole slide, so one full slide time is sure to end it.
    play(f, RevealBox::SECONDS);
    QCOMPARE(el.event_box->height(), full);
    QVERIFY(!el.event_box->is_moving());
}

void TestShopTab::rebuild_mid_slide_shows_the_card_in_place()
{
    Fixture f(QStringLiteral("en"));
    f.game().active_event = event_of(QStringLiteral("rival"), 300, QStringLiteral("Promo"));
    f.refresh();
    // A third of the time leaves the card clearly on its way, which the next line makes sure of
    // before the rebuild.
    play(f, RevealBox::SECONDS / 3);
    QVERIFY(f.tab->elements().event_box->is_moving());

    // A change of language rebuilds the tab: the new card stands at once, without sliding in again.
    f.tab->refresh_full();
    lay_out(f);
    // The elements are read anew after the rebuild, because the box checked above belonged to the
    // old widgets.
    QVERIFY(!f.tab->elements().event_box->is_moving());
    QCOMPARE(f.tab->elements().event_box->reveal(), 1.0);
    QVERIFY(f.tab->elements().event_card->isVisible());
}

void TestShopTab::same_event_again_is_built_afresh()
{
    Fixture f(QStringLiteral("en"));
    f.game().cash = 1000;
    f.game().active_event = event_of(QStringLiteral("rival"), 300, QStringLiteral("First promo"));
    f.refresh();
    play(f, RevealBox::SECONDS);
    // The avatar's address serves as a mark: as long as it stays the same, the card has not been
    // filled anew.
    const QWidget* first_avatar = f.tab->elements().event_avatar;

    // While the same event waits, the card is left alone.
    f.refresh();
    QCOMPARE(f.tab->elements().event_avatar, first_avatar);

    // After this answer the card slides away fully. The next event has the same type and cost as
    // the first, and the tab must not take it for the one already shown.
    f.tap(f.tab->elements().event_secondary);
    play(f, RevealBox::SECONDS);
    QVERIFY(!f.tab->elements().event_card->isVisible());
    f.game().active_event = event_of(QStringLiteral("rival"), 300, QStringLiteral("Second promo"));
    f.refresh();
    QVERIFY(f.tab->elements().event_card->isVisible());
    QCOMPARE(f.tab->elements().event_title->text(), QStringLiteral("Second promo"));
    QVERIFY(f.tab->elements().event_avatar != first_avatar);
    // A new avatar replaces the old one. More than one left in the tab would mean that each event
    // adds another.
    QCOMPARE(f.tab->findChildren<UiAvatar*>().size(), 1);
}

// ---- Quick actions ---------------------------------------------------------------------------------

void TestShopTab::red_dots_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("gift_claimed");
    QTest::addColumn<bool>("wheel_spun");
    QTest::addColumn<QList<int>>("album_claimed");
    QTest::addColumn<QList<bool>>("dots");

    QTest::newRow("day 1, nothing claimed") << 1 << false << false << QList<int>{} << QList<bool>{true, true, true, false};
    QTest::newRow("day 1, album claimed") << 1 << false << false << QList<int>{1} << QList<bool>{true, true, false, false};
    QTest::newRow("day 1, all done") << 1 << true << true << QList<int>{1} << QList<bool>{false, false, false, false};
    QTest::newRow("day 3, day 2 missing") << 3 << true << true << QList<int>{1, 3} << QList<bool>{false, false, true, false};
    // The list is built by a lambda called on the spot, which keeps the row in one expression. It
    // holds all 18 days.
    QTest::newRow("past the album") << 40 << true << true << [] {
        QList<int> all;
        for (int d = 1; d <= 18; ++d)
            all << d;
        return all;
    }() << QList<bool>{false, false, false, false};
}

void TestShopTab::red_dots()
{
    QFETCH(int, day);
    QFETCH(bool, gift_claimed);
    QFETCH(bool, wheel_spun);
    QFETCH(QList<int>, album_claimed);
    QFETCH(QList<bool>, dots);

    Fixture f;
    // The row past the album claims days 1 to 18, so the config has to have that many items.
    QCOMPARE(f.game().config().ALBUM_ITEMS().size(), 18);
    f.game().day_count = day;
    // A gift not yet claimed is stored as claimed yesterday, which on day 1 gives 0. The dots must
    // come from comparing with today and not from the field being set at all.
    f.game().daily_gift_claimed_day = gift_claimed ? day : day - 1;
    f.game().wheel_last_spin_day = wheel_spun ? day : 0;
    f.refresh();
    // Claimed the way the album does it, after the tab has shown the day's dots.
    for (int claimed : album_claimed)
        QVERIFY(f.game().claim_album_day(claimed));
    // The day has not changed since the last refresh, only the claims have. Dots worked out once a
    // day would still show the album's old state here.
    f.refresh();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(f.tab->elements().red_dots[size_t(i)]->isVisible(), dots[i]);
}

void TestShopTab::tiles_open_their_modals()
{
    Fixture f(QStringLiteral("en"));
    // Records each open_modal signal with its arguments: the modal's id first, then a map of
    // parameters.
    QSignalSpy opened(f.tab, &TabScreen::open_modal);
    const QStringList captions{"Gift", "Wheel", "Album", "Fest"};
    const QStringList ids{"gift", "wheel", "album", "festival"};
    for (int i = 0; i < 4; ++i) {
        UiButton* tile = f.tab->elements().quick_tiles[size_t(i)];
        QVERIFY(f.label(captions[i]));
        // The captions are listed in the order of the tiles. Checking that the label lies inside
        // the tile ties each caption to the id opened by that same tile.
        QVERIFY(tile->isAncestorOf(f.label(captions[i])));
        f.tap(tile);
        // One tap may open one modal only, so after tile i there are i + 1 signals.
        QCOMPARE(opened.size(), i + 1);
        QCOMPARE(modal_id_text(opened.last().at(0).value<ModalId>()), ids[i]);
        QVERIFY(opened.last().at(1).toMap().isEmpty());
    }
}

// ---- Diorama ---------------------------------------------------------------------------------------

void TestShopTab::sale_popups_data()
{
    QTest::addColumn<bool>("tab_shown");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<int>("popups");

    // The rows name the branch of the sale. The fixture's game stands in mahalle, so a sale in
    // carsi belongs to a scene that is not on show.
    QTest::newRow("current branch, on screen") << true << "mahalle" << 1;
    QTest::newRow("another branch") << true << "carsi" << 0;
    QTest::newRow("another tab shown") << false << "mahalle" << 0;
}

void TestShopTab::sale_popups()
{
    QFETCH(bool, tab_shown);
    QFETCH(QString, branch);
    QFETCH(int, popups);

    Fixture f;
    if (!tab_shown)
        f.tab->hide();
    // The signal is sent by hand, so no time has to pass in the game and no money moves. The popup
    // must be there when the emit returns.
    emit f.game().sale_occurred(120.0, branch);
    QCOMPARE(int(f.tab->elements().diorama->popups().size()), popups);
}

void TestShopTab::crate_taps_pay_the_bonus()
{
    Fixture f;
    ShopDiorama* diorama = f.tab->elements().diorama;
    diorama->grab(); // a paint places the crates
    const double before = f.game().cash;
    // The bonus is 0.65 of the branch's net rate and at least 5. A rate of 4 would give 2.6 and so
    // pay 5, and a rate of 10 pays 6.5.
    const double bonus = std::max(5.0, 0.65 * f.game().get_branch_net_rate(QStringLiteral("mahalle")));
    for (int slot : {0, 3, 5}) {
        const QRectF crate = diorama->crate_hit_rect(slot);
        // An empty rectangle would have its centre at a spot that hits no crate, so the test stops
        // here before it clicks.
        QVERIFY(!crate.isEmpty());
        QTest::mouseClick(diorama, Qt::LeftButton, {}, crate.center().toPoint());
    }
    // The game adds the bonus three times and the test multiplies it once. The two sums may differ
    // in their last digits, so a tiny error is allowed.
    QVERIFY(qAbs(f.game().cash - (before + 3 * bonus)) < 1e-9);
    QCOMPARE(int(diorama->popups().size()), 3);
}

// ---- Pills, announcement, gossip -----------------------------------------------------------------

void TestShopTab::weather_and_branch_pills_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("weather");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("branch_text");

    // The icon follows the sky and the label follows the weather: cloudy shows the rain icon but
    // keeps its own word.
    QTest::newRow("cloudy") << "en" << "cloudy" << "rain" << "mahalle" << "Neighborhood  ×1.0";
    QTest::newRow("rainy") << "tr" << "rainy" << "rain" << "mahalle" << "Mahalle  ×1.0";
    QTest::newRow("snowy") << "tr" << "snowy" << "snow" << "carsi" << "Çarşı  ×2.4";
    QTest::newRow("other") << "tr" << "foggy" << "sun" << "carsi" << "Çarşı  ×2.4";
}

void TestShopTab::weather_and_branch_pills()
{
    QFETCH(QString, lang);
    QFETCH(QString, weather);
    QFETCH(QString, icon);
    QFETCH(QString, branch);
    QFETCH(QString, branch_text);

    Fixture f(lang);
    f.game().weather = weather;
    f.game().season = QStringLiteral("winter");
    // The branch is unlocked before it is made the current one, so the state is one the game could
    // be in. The result is used without a check, so a row has to name a branch that exists.
    f.game().find_branch(branch)->unlocked = true;
    f.game().current_branch_id = branch;
    f.refresh();
    QCOMPARE(f.tab->elements().weather_icon->icon_name(), icon);
    // The text key is made from the weather's own name. Both sides look it up in the same
    // translations, so the check is about the key and not the wording.
    QCOMPARE(f.tab->elements().weather_label->text(), f.text(("weather_" + weather).toLatin1().constData()));
    QCOMPARE(f.tab->elements().season_label->text(), f.text("season_winter"));
    QCOMPARE(f.tab->elements().branch_label->text(), branch_text);
    // The scene must move to the branch together with the pill, or it would go on showing the
    // former shop.
    QCOMPARE(f.tab->elements().diorama->branch_id(), branch);
}

void TestShopTab::announcement_follows_the_language()
{
    Fixture f;
    QVERIFY(!f.tab->elements().announcement_card->isVisible());
    // The announcement is given in Turkish only, which is the fixture's language at this point.
    f.services->config()->apply_ota_override(
        QJsonObject{{"announcement", QJsonObject{{"tr", QStringLiteral("Bayram indirimi başladı!")}}}});
    f.refresh();
    QVERIFY(f.tab->elements().announcement_card->isVisible());
    QCOMPARE(f.tab->elements().announcement_label->text(), QStringLiteral("Bayram indirimi başladı!"));

    f.services->i18n()->set_language(QStringLiteral("en"));
    f.refresh();
    // There is no English text, so the card has to go. It must not stay with the Turkish words or
    // stand there empty.
    QVERIFY(!f.tab->elements().announcement_card->isVisible());
}

void TestShopTab::gossip_line()
{
    Fixture f;
    // The log is emptied so that the welcome line shows, which stands in when there is no gossip
    // to tell.
    f.game().gossip_log.clear();
    f.refresh();
    QCOMPARE(f.tab->elements().gossip_label->text(), f.text("gossip_welcome"));
    f.game().add_gossip(QStringLiteral("Eski dedikodu"));
    f.game().add_gossip(QStringLiteral("Yeni dedikodu"));
    f.refresh();
    // Of the two lines added, the one added last is shown.
    QCOMPARE(f.tab->elements().gossip_label->text(), QStringLiteral("Yeni dedikodu"));
}

void TestShopTab::rebuild_hands_the_branch_to_a_new_diorama()
{
    Fixture f;
    // A branch other than the fixture's own start, so that a new diorama left on its default would
    // be noticed.
    f.game().find_branch(QStringLiteral("sahil"))->unlocked = true;
    f.game().current_branch_id = QStringLiteral("sahil");
    f.game().active_event = event_of(QStringLiteral("tahsildar"), 100, QStringLiteral("Inspector"));
    f.refresh();
    // Kept only to compare addresses after the rebuild, and never used to reach the old widget.
    const ShopDiorama* old_diorama = f.tab->elements().diorama;

    f.tab->refresh_full();
    f.settle();
    QVERIFY(f.tab->elements().diorama != old_diorama);
    QCOMPARE(f.tab->elements().diorama->branch_id(), QStringLiteral("sahil"));
    // The waiting event has to survive the rebuild as well, with the card shown and its texts
    // filled in again.
    QVERIFY(f.tab->elements().event_card->isVisible());
    QCOMPARE(f.tab->elements().event_title->text(), QStringLiteral("Inspector"));
    // The old scene must be gone from the tab and not merely hidden behind the new one.
    QCOMPARE(f.tab->findChildren<ShopDiorama*>().size(), 1);
}

void TestShopTab::refresh_makes_no_widgets()
{
    Fixture f;
    f.game().active_event = event_of(QStringLiteral("veresiye"), 90, QStringLiteral("Regular"), QStringLiteral("Emine"));
    // The event is shown before counting, so that the widgets made for it are part of the number
    // the ticks are compared with.
    f.refresh();
    // Every QObject below the tab is counted, not only widgets, so layouts or helper objects left
    // behind would show up too.
    const qsizetype objects = f.tab->findChildren<QObject*>().size();
    const QStringList weathers{"sunny", "rainy", "snowy", "cloudy"};
    for (int tick = 0; tick < 8; ++tick) {
        f.game().cash += 12.5;
        f.game().weather = weathers[tick % 4];
        // The positions run 0, 4, 8 up to 28, which is 0.5 to 1.9. The badge passes through all
        // three bands, while the weather goes round its four names twice.
        f.game().get_current_branch().price_policy = ShopRules::policy_at(tick * 4);
        f.game().add_gossip(QStringLiteral("Dedikodu %1").arg(tick));
        f.refresh();
        // Checked after every tick, because an object made in one and removed in a later one would
        // not show in the last count.
        QCOMPARE(f.tab->findChildren<QObject*>().size(), objects);
    }
}

void TestShopTab::gallery()
{
    // The pictures are for looking at and nothing is compared, so a normal run skips them.
    const QString out = qEnvironmentVariable("ZERBOSTAN_GALLERY");
    if (out.isEmpty())
        QSKIP("set ZERBOSTAN_GALLERY to a directory to render the shop tab");
    QDir().mkpath(out);
    for (const char* lang : {"tr", "en"}) {
        for (bool dark : {false, true}) {
            // Each of the four pictures, two languages by two looks, gets a fixture of its own, so
            // nothing set for one can show in the next.
            Fixture f(QString::fromLatin1(lang), dark);
            GameState& game = f.game();
            f.services->config()->apply_ota_override(QJsonObject{
                {"announcement", QJsonObject{{"tr", QStringLiteral("Hafta sonu bütün şubelerde bereket indirimi var, kaçırma!")},
                                             {"en", QStringLiteral("Weekend harvest sale in every branch, don't miss it!")}}}});
            game.find_branch(QStringLiteral("istasyon"))->unlocked = true;
            game.current_branch_id = QStringLiteral("istasyon");
            game.get_current_branch().price_policy = 1.35;
            game.weather = QStringLiteral("rainy");
            game.season = QStringLiteral("autumn");
            game.cash = 2.7e6;
            // The title and description come from the translations, so that the picture shows
            // texts of the length players will see. The filler description set by event_of is
            // replaced on the next line.
            game.active_event = event_of(QStringLiteral("tahsildar"), 45250, f.text("event_tahsildar_title"));
            game.active_event->desc = f.text("event_tahsildar_desc", {{"cost", f.money(45250)}});
            game.add_gossip(QStringLiteral("Karşı komşu Bostan Manav yeni tezgâhını açtı, mahallede herkes ondan söz ediyor."));
            // A full rebuild shows the event card in place at once. A plain refresh would start
            // its slide and catch the card on its way.
            f.tab->refresh_full();
            f.settle();
            // Moves the scene on by one long frame before the picture is taken.
            f.tab->elements().diorama->process_frame(1.2);
            // Lets the event loop run for a moment, so that waiting layout and paint events are
            // dealt with before the tab is rendered.
            QTest::qWait(30);
            QImage image(f.tab->width(), f.tab->height(), QImage::Format_ARGB32);
            // Only the children are drawn below, without the tab's own background, so the image is
            // filled with the theme's background colour first.
            image.fill(color(f, Palette::Bg));
            f.tab->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            // The file name carries the language and the look, as in shop_tr_dark.png, so a later
            // run into the same directory replaces the pictures.
            image.save(QDir(out).filePath(QStringLiteral("shop_%1_%2.png")
                                              .arg(QLatin1String(lang), dark ? QLatin1String("dark") : QLatin1String("light"))));
        }
    }
}

// Real widgets need a full application object, which this main provides. The class is declared in
// a .cpp file, so moc's output has to be included after it.
QTEST_MAIN(TestShopTab)
#include "tst_shop_tab.moc"
