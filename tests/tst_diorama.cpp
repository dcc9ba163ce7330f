/*
 * Exercises the shop diorama widget and the plain functions behind it: the rules that turn game
 * data into a scene, the animation clock, taps, painting, and the primitives the scene is drawn
 * with. Most tests build a game in a fixture, set its state, create the widget, then step time by
 * emitting frames by hand or paint into an image and probe single pixels. The widget works from a
 * snapshot of the game, so state has to be set before the widget is built, or be followed by a
 * refresh or enough frames. Table-driven tests come in pairs, a function that fills rows and one
 * that checks a single row. Pixel coordinates hold only for the widget size that test paints at.
 */
#include "ui/kit/Fonts.h"
#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Preferences.h"
#include "core/Services.h"
#include "ui/kit/ColorMath.h"
#include "TestSupport.h"
#include "visuals/DioramaModel.h"
#include "visuals/ScenePainter.h"
#include "visuals/ShopDiorama.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <numbers>

using namespace Diorama;

// Moves what walks and falls out of the picture, so pixel probes see the shop itself.
class DioramaTestAccess {
public:
    // Positions are fractions of the picture, so 3.0 lies far outside the range of about 0 to 1 in
    // which things are drawn. Call it after building the widget and before painting, with no
    // frames in between, since frames move customers and weather again.
    static void clear_floor(ShopDiorama& d)
    {
        for (DioramaCustomer& c : d.customers_)
            c.x = 3.0;
        for (WeatherParticle& p : d.particles_)
            p.y = 3.0;
    }
    // Puts every particle high in the sky, where a short fall wraps none of them.
    static void raise_particles(ShopDiorama& d)
    {
        // Starting at exactly 0 also means that a particle's y after some frames is the distance
        // it fell, which the reduced motion test reads directly.
        for (WeatherParticle& p : d.particles_)
            p.y = 0.0;
    }
};

namespace {

// A game with its services in a temporary directory.
struct DioramaFixture : ServicesFixture {
    // The parts are bit flags for the services to create. Tests narrow them to see how the widget
    // copes without a game or without texts. With the Game flag left out, such tests use neither
    // branch() nor the game state.
    explicit DioramaFixture(unsigned parts = Services::Config | Services::Text | Services::Theme | Services::Game)
        : ServicesFixture({.parts = parts})
    {
    }

    // The widget works with services the fixture owns, so declare the fixture before the diorama:
    // locals are destroyed in reverse order, and the widget then goes first.
    UiServices ui() const { return UiServices::of(services.get()); }
    // The lookup result is dereferenced at once, so the id has to be one the game knows, such as
    // "mahalle" or "carsi".
    BranchState& branch(const char* id) const { return *game().find_branch(QLatin1String(id)); }
    // Emits the frame signal itself instead of waiting for a clock, so simulated time does not
    // depend on how fast the machine is. Frames reach the widget synchronously; paints they
    // request still wait for the event loop.
    void run_frames(double seconds, double step = 1.0 / 60.0) const
    {
        // The half step keeps rounding errors in t from adding or losing a frame. For 1.0 s at
        // 1/60 s, t ends near 1.0 on either side, and the margin stops the loop after 60 frames in
        // both cases. A span that is no whole number of frames goes to the nearest count: 0.17 s
        // is 10.2 frames and gives 10.
        for (double t = 0; t + step / 2 < seconds; t += step)
            emit services->frames()->frame(step);
    }
};

// A size on which the crates, tags and registers fall on whole pixels.
const QSize PROBE_SIZE(800, 400);

// Sizes the widget and renders it into an image, whether or not it is on screen. Because it also
// sets the size, tests that press at fixed coordinates paint first.
QImage paint(ShopDiorama& d, QSize size = PROBE_SIZE, QImage::Format format = QImage::Format_ARGB32)
{
    d.resize(size);
    QImage image(size, format);
    // A colour the probes do not expect from the shop, so a pixel the widget leaves alone stands
    // out. The tiny widget test relies on this.
    image.fill(Qt::magenta);
    // The flags leave out DrawWindowBackground, which would fill the image before the widget's own
    // painting and hide the magenta.
    d.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Source-over blending on an opaque background: each channel is top × a + bottom × (1 − a). A red
// of 0.95 at alpha 0.9 over a red of 30/255 gives 0.855 + 0.012 = 0.867, about 221 of 255. The
// result is opaque, so calls can be nested, the lowest layer innermost.
QColor over(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)), float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// Compares channel by channel and leaves alpha out. The slack of 3 absorbs rounding in blending,
// yet is far smaller than the differences between the colours the tests tell apart.
bool near(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// A macro rather than a function because QFAIL returns from the function it stands in, which has
// to be the test itself for the test to stop. Fractional coordinates are cut to whole pixels. The
// expected expression is evaluated a second time on failure, so keep it free of side effects.
#define EXPECT_PIXEL(image, x, y, expected)                                                                        \
    do {                                                                                                           \
        const QColor actual_ = (image).pixelColor(int(x), int(y));                                                 \
        if (!near(actual_, (expected)))                                                                            \
            QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")                                   \
                                 .arg(int(x)).arg(int(y)).arg(actual_.name(), QColor(expected).name())));          \
    } while (false)

// Builds an upgrade map from id and level pairs. An id listed twice keeps its last level, as
// insert replaces the earlier one.
QHash<QString, int> levels(std::initializer_list<std::pair<const char*, int>> entries)
{
    QHash<QString, int> map;
    for (const auto& [id, level] : entries)
        map.insert(QLatin1String(id), level);
    return map;
}

// Leaves the title empty, so the type alone decides which figure appears.
ActiveEvent event_of(const char* type)
{
    ActiveEvent event;
    event.type = QLatin1String(type);
    return event;
}

// Sends a press followed by a release straight to the widget, with the position in the widget's
// own coordinates.
void left_press(QWidget& w, QPoint at) { QTest::mouseClick(&w, Qt::LeftButton, {}, at); }

// Counts the paints of the widget it watches.
struct PaintCounter : QObject {
    // Starts at 0 with the counter object, so create the counter only after the paints of showing
    // the window are done.
    int paints = 0;
    // Returns false so that the event still reaches the widget: counting must not swallow the
    // paint it counts.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a paint event and 0 for any other.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

using Levels = QHash<QString, int>;
// Lets the map be a column type in the test tables. The alias is needed because the comma in
// QHash<QString, int> would split the macro's argument in two.
Q_DECLARE_METATYPE(Levels)

class TestDiorama : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot once, ahead of the tests, so the font is in place before a widget
    // draws text.
    void initTestCase() { Fonts::install_application_font(); }

    // ---- Model ----------------------------------------------------------------------------------
    void customer_count_data();
    // For a slot with a partner of the same name plus _data, Qt Test runs the partner first and
    // then this slot once per row. Renaming one without the other cuts the test off from its rows.
    void customer_count();
    void crate_level_data();
    void crate_level();
    void summary_levels_data();
    void summary_levels();
    void register_rule_data();
    void register_rule();
    void fruit_rows_and_prices();
    void mascot_test();
    void weather_flags_data();
    void weather_flags();
    void event_figure_kinds_data();
    void event_figure_kinds();

    void popup_cap_and_looks();
    void popups_age_out_and_fade();
    void popup_text_without_text_service_data();
    void popup_text_without_text_service();

    void snapshot_reads_the_widgets_branch();
    void snapshot_without_game_state();
    void visiting_snapshot();
    void visiting_data_of_the_wrong_type_data();
    void visiting_data_of_the_wrong_type();
    void visiting_branch_choice_data();
    void visiting_branch_choice();
    void empty_branch_id_is_the_neighbourhood();

    void animates_only_while_visible();
    void a_frame_it_appears_in_passed_while_hidden();
    void snapshot_every_045_seconds_of_visible_time();
    void customers_walk_and_idle_slots_stay_frozen();
    void same_seed_same_scene();
    void particles_move_only_in_rain_snow_and_autumn_data();
    void particles_move_only_in_rain_snow_and_autumn();
    void cat_meows_on_its_timer();
    void reduced_motion_slows_the_weather_data();
    void reduced_motion_slows_the_weather();
    void pictures_per_second_data();
    void pictures_per_second();

    // ---- Input ----------------------------------------------------------------------------------
    void hit_testing_data();
    void hit_testing();
    void tapped_crate_bounces_and_settles();
    void tapped_crate_squashes_then_stretches_data();
    void tapped_crate_squashes_then_stretches();
    void resolved_event_stays_tappable_until_the_next_snapshot();
    void every_press_is_taken();

    // ---- Paint ----------------------------------------------------------------------------------
    void awning_colour_data();
    void awning_colour();
    void station_snow_strip_data();
    void station_snow_strip();
    void crate_tag_border_data();
    void crate_tag_border();
    void registers_of_dozing_cashiers();
    void tiny_widget_paints_nothing();
    void repaint_is_identical_data();
    void repaint_is_identical();
    void a_drawn_change_paints_anew_data();
    void a_drawn_change_paints_anew();
    void same_picture_data();
    void same_picture();
    void kept_backdrop_follows_size_and_language_data();
    void kept_backdrop_follows_size_and_language();
    void sale_amount_sits_on_a_dark_pill_data();
    void sale_amount_sits_on_a_dark_pill();

    // ---- Drawing primitives ---------------------------------------------------------------------
    void ellipses_match_direct_fills_data();
    void ellipses_match_direct_fills();
    void bordered_box_keeps_its_colours_data();
    void bordered_box_keeps_its_colours();
};

// ---- Model --------------------------------------------------------------------------------------

void TestDiorama::customer_count_data()
{
    // The rows follow 2 + congestion / 16, rounded with halves going up, plus one customer above
    // 30 a minute, capped at 10. For example, 10 gives 2.625 and so 3, and 40 gives 4.5 and so 5.
    QTest::addColumn<double>("congestion");
    QTest::addColumn<double>("cpm");
    QTest::addColumn<int>("expected");
    QTest::newRow("10 rounds 2.625 up") << 10.0 << 18.0 << 3;
    QTest::newRow("40 rounds the half up") << 40.0 << 18.0 << 5;
    QTest::newRow("56") << 56.0 << 18.0 << 6;
    // 2 + 180 / 16 is 13.25, well past the cap.
    QTest::newRow("180 caps at 10") << 180.0 << 18.0 << 10;
    QTest::newRow("no one below 2") << 0.0 << 0.0 << 2;
    // 2 + 100 / 16 is 8.25, so 8 people, and the busy rate makes it 9. The next row has the same
    // congestion at exactly 30 a minute and stays at 8, which pins the comparison as strictly
    // greater.
    QTest::newRow("31 a minute adds one") << 100.0 << 31.0 << 9;
    QTest::newRow("exactly 30 a minute adds none") << 100.0 << 30.0 << 8;
    // 2 + 130 / 16 is 10.125, which already rounds to 10. The extra customer would make 11, so the
    // cap has to come after the addition.
    QTest::newRow("the extra one stays within 10") << 130.0 << 31.0 << 10;
}

void TestDiorama::customer_count()
{
    QFETCH(double, congestion);
    QFETCH(double, cpm);
    QFETCH(int, expected);
    // The qualifier is needed because the test slot of the same name hides the free function
    // inside this class. The same goes for crate_level, weather_flags and same_picture below.
    QCOMPARE(Diorama::customer_count(congestion, cpm), expected);
}

void TestDiorama::crate_level_data()
{
    // A slot looks up its own upgrade id first and then its alternatives. With no upgrades at all,
    // the first two crates show level 1 so that a new shop is not bare, and the third shows 0.
    QTest::addColumn<Levels>("upgrades");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty shop, first crate") << Levels() << 0 << 1;
    QTest::newRow("empty shop, second crate") << Levels() << 1 << 1;
    QTest::newRow("empty shop, third crate") << Levels() << 2 << 0;
    // Once the map has entries, the starting level no longer applies: meyve is listed at 0 next to
    // another purchase, and its crate shows 0 rather than 1.
    QTest::newRow("all zero shows zero") << levels({{"meyve", 0}, {"kasa1", 1}}) << 0 << 0;
    // Both ids are present and differ, so the result shows that slot 1 reads kuruyemis and not the
    // higher meyve.
    QTest::newRow("own id") << levels({{"kuruyemis", 3}, {"meyve", 8}}) << 1 << 3;
    QTest::newRow("alternative id") << levels({{"meyve", 4}}) << 2 << 4;
    QTest::newRow("third id") << levels({{"narenciye", 7}}) << 2 << 7;
    // The same upgrade can feed two crates: here it fills slot 5, and in the next row slot 4,
    // where it is the last id tried.
    QTest::newRow("organik feeds the chiller crate") << levels({{"organik", 2}}) << 5 << 2;
    QTest::newRow("organik is the lemon crate's third id") << levels({{"organik", 2}}) << 4 << 2;
    // The alternative is present too, with 2, but is consulted only when the crate's own id has
    // nothing to give.
    QTest::newRow("own id first") << levels({{"sogutucu", 5}, {"organik", 2}}) << 5 << 5;
}

void TestDiorama::crate_level()
{
    QFETCH(Levels, upgrades);
    QFETCH(int, slot);
    QFETCH(int, expected);
    QCOMPARE(Diorama::crate_level(upgrades, slot), expected);
}

void TestDiorama::summary_levels_data()
{
    // Levels of a visited shop arrive as loosely typed values. A number counts directly, a map
    // counts through its "level" entry, and whatever else is tried here falls back to 0.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("whole number") << QVariant(12) << 12;
    // The fraction is dropped, not rounded, so 3.9 stays level 3.
    QTest::newRow("real keeps its whole part") << QVariant(3.9) << 3;
    QTest::newRow("map with a level") << QVariant(QVariantMap{{"level", 7}}) << 7;
    QTest::newRow("map without a level") << QVariant(QVariantMap{{"lvl", 7}}) << 0;
    // A QVariant could turn this text into 5 by itself, so the row makes sure that the type is
    // checked before the value is converted.
    QTest::newRow("text is not a number") << QVariant(QStringLiteral("5")) << 0;
    QTest::newRow("list") << QVariant(QVariantList{5}) << 0;
    // The value is far beyond the range of int, where a plain conversion would be undefined
    // behaviour, so it has to be caught before the cast.
    QTest::newRow("absurd number") << QVariant(1e300) << 0;
}

void TestDiorama::summary_levels()
{
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    QCOMPARE(level_of(value), expected);
}

void TestDiorama::register_rule_data()
{
    // The player's own shop gains registers in two ways: through kasa2 and kasa3, or through the
    // sum of the kasa, pos and cashier levels. A visited shop counts only the first way, hence the
    // two expected columns.
    QTest::addColumn<Levels>("upgrades");
    QTest::addColumn<int>("own");
    QTest::addColumn<int>("visited");
    QTest::newRow("none") << Levels() << 1 << 1;
    QTest::newRow("kasa2") << levels({{"kasa2", 1}}) << 2 << 2;
    // kasa3 is enough by itself: kasa2 stands at 0 and the shop still has three registers.
    QTest::newRow("kasa3") << levels({{"kasa2", 0}, {"kasa3", 1}}) << 3 << 3;
    // 2 + 1 = 3 levels bring the second register, and in the next row 5 + 3 + 2 = 10 bring the
    // third. The visited count stays at 1 both times.
    QTest::newRow("three register levels") << levels({{"kasa", 2}, {"pos", 1}}) << 2 << 1;
    QTest::newRow("ten register levels") << levels({{"kasa", 5}, {"pos", 3}, {"cashier", 2}}) << 3 << 1;
    QTest::newRow("two levels are not enough") << levels({{"kasa", 1}, {"cashier", 1}}) << 1 << 1;
}

void TestDiorama::register_rule()
{
    QFETCH(Levels, upgrades);
    QFETCH(int, own);
    QFETCH(int, visited);
    // The same map goes through both rules, so a change that makes one follow the other shows up
    // here.
    QCOMPARE(register_count(upgrades), own);
    QCOMPARE(visiting_register_count(upgrades), visited);
}

void TestDiorama::fruit_rows_and_prices()
{
    // Checks both sides of each step: level 0 shows one row, 1 to 9 show two, and 10 is the first
    // with three.
    QCOMPARE(fruit_rows(0), 1);
    QCOMPARE(fruit_rows(1), 2);
    QCOMPARE(fruit_rows(9), 2);
    QCOMPARE(fruit_rows(10), 3);
    // A price is the base price times the policy, rounded to whole lira: 25 × 2.0 = 50. The 5 ×
    // 0.5 = 2.5 case below is lifted to the minimum of 5.
    QCOMPARE(shown_price(25, 2.0), 50);
    QCOMPARE(shown_price(25, 0.5), 13); // 12.5 rounds up
    QCOMPARE(shown_price(5, 0.5), 5);   // never below 5 ₺
    // The same slot can hold different fruit in different backdrops: slot 5 is checked for both
    // the bazaar and the seaside.
    QCOMPARE(QLatin1String(crate_fruit(Backdrop::Carsi, 5)), QLatin1String("pomegranate"));
    QCOMPARE(QLatin1String(crate_fruit(Backdrop::Sahil, 4)), QLatin1String("watermelon"));
    QCOMPARE(QLatin1String(crate_fruit(Backdrop::Sahil, 5)), QLatin1String("grape"));
}

void TestDiorama::mascot_test()
{
    // One id carries the mascot_ prefix and one does not, and both forms have to be found by the
    // bare name.
    const QStringList mascots{QStringLiteral("mascot_kedi"), QStringLiteral("papagan")};
    QVERIFY(has_mascot(mascots, QLatin1String("kedi")));
    QVERIFY(has_mascot(mascots, QLatin1String("papagan")));
    QVERIFY(!has_mascot(mascots, QLatin1String("karabas")));
    // The listed id is only the beginning of the name asked for, so a partial match must not
    // count.
    QVERIFY(!has_mascot({QStringLiteral("ked")}, QLatin1String("kedi")));

    // The snapshot lower-cases the game's list, so upper-case ids count too.
    DioramaFixture f;
    // Set before the widget is built, because nothing below runs a frame or refreshes before the
    // snapshot is read.
    f.game().unlocked_mascots = {QStringLiteral("MASCOT_Karabas")};
    ShopDiorama d{f.ui()};
    QVERIFY(has_mascot(d.snapshot().mascots, QLatin1String("karabas")));
}

void TestDiorama::weather_flags_data()
{
    // Weather and season words are accepted in Turkish and English and in any letter case. The
    // season adds the autumn flag independently of the weather, so rain in the fall yields both.
    QTest::addColumn<QString>("weather");
    QTest::addColumn<QString>("season");
    QTest::addColumn<QString>("flags"); // r s u a for rain, snow, sunny, autumn
    QTest::newRow("rainy") << "rainy" << "spring" << "r";
    QTest::newRow("RAIN") << "RAIN" << "summer" << "r";
    QTest::newRow("yagmurlu") << "yagmurlu" << "spring" << "r";
    QTest::newRow("snowy") << "Snowy" << "winter" << "s";
    QTest::newRow("karli") << "karli" << "winter" << "s";
    QTest::newRow("clear") << "clear" << "spring" << "u";
    QTest::newRow("gunesli") << "gunesli" << "spring" << "u";
    QTest::newRow("cloudy sets nothing") << "cloudy" << "spring" << "";
    QTest::newRow("cloudy autumn") << "cloudy" << "Sonbahar" << "a";
    QTest::newRow("rain in the fall") << "rainy" << "fall" << "ra";
}

void TestDiorama::weather_flags()
{
    QFETCH(QString, weather);
    QFETCH(QString, season);
    QFETCH(QString, flags);
    const WeatherFlags f = Diorama::weather_flags(weather, season);
    // Each flag is compared both ways: a letter missing from the row means the flag has to be off,
    // so an extra flag fails the test as well.
    QCOMPARE(f.rain, flags.contains('r'));
    QCOMPARE(f.snow, flags.contains('s'));
    QCOMPARE(f.sunny, flags.contains('u'));
    QCOMPARE(f.autumn, flags.contains('a'));
}

void TestDiorama::event_figure_kinds_data()
{
    // The type decides in most rows, but a title naming Tahsin also makes the inspector. An event
    // with no type gets the inspector too, while an unknown type gets the credit regular.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("title");
    // The enum travels as an int, so it need not be registered as a column type.
    QTest::addColumn<int>("kind");
    QTest::newRow("tahsildar") << "tahsildar" << "" << int(EventFigure::Inspector);
    QTest::newRow("no type is the inspector") << "" << "" << int(EventFigure::Inspector);
    QTest::newRow("title naming tahsin") << "visit" << "Tahsin geldi" << int(EventFigure::Inspector);
    QTest::newRow("denetim") << "Denetim" << "" << int(EventFigure::Inspector);
    QTest::newRow("rival") << "rival" << "" << int(EventFigure::RivalBanner);
    // The word is only part of the type here, so an exact comparison of types would miss it.
    QTest::newRow("rakip") << "rakip_kampanya" << "" << int(EventFigure::RivalBanner);
    QTest::newRow("veresiye") << "veresiye" << "" << int(EventFigure::CreditRegular);
    QTest::newRow("anything else") << "festival" << "" << int(EventFigure::CreditRegular);
}

void TestDiorama::event_figure_kinds()
{
    QFETCH(QString, type);
    QFETCH(QString, title);
    QFETCH(int, kind);
    ActiveEvent event;
    event.type = type;
    event.title = title;
    QCOMPARE(int(event_figure_of(event)), kind);
}

void TestDiorama::popup_cap_and_looks()
{
    DioramaFixture f;
    ShopDiorama d{f.ui()};
    // Zero and negative amounts produce no popup at all.
    d.spawn_sale_popup(0);
    d.spawn_sale_popup(-5);
    QVERIFY(d.popups().empty());

    // The look is chosen from the raw amount and the text from the rounded one: 999.6 reads as
    // 1000 but keeps the green, smaller and shorter style that amounts under 1000 get.
    d.spawn_sale_popup(999.6);
    // This is a reference into the widget's list, so it may be used only until the next spawn
    // changes that list.
    const SalePopup& small = d.popups().back();
    QCOMPARE(small.text, QStringLiteral("+1000 ₺"));
    QCOMPARE(small.color, QColor(0x4C, 0xE0, 0x8A));
    QCOMPARE(small.size, 16);
    QCOMPARE(small.duration, 1.15);
    QVERIFY(small.x_norm >= 0.22 && small.x_norm <= 0.78);
    QVERIFY(small.y_norm >= 0.46 && small.y_norm <= 0.64);

    d.spawn_sale_popup(1000);
    // A copy this time, since its text is compared after the loop below has added and removed
    // popups.
    const SalePopup big = d.popups().back();
    QCOMPARE(big.text, QStringLiteral("+") + f.services->i18n()->format_money(1000));
    QCOMPARE(big.color, QColor(0xF7, 0xCE, 0x46));
    QCOMPARE(big.size, 18);
    QCOMPARE(big.duration, 1.35);

    // Adds the third to the fifteenth popup. The front afterwards is the second one spawned, so
    // exactly one was dropped and the limit is 14.
    for (int i = 3; i <= 15; ++i)
        d.spawn_sale_popup(i);
    QCOMPARE(int(d.popups().size()), ShopDiorama::POPUP_LIMIT);
    // The fifteenth removed the oldest, the 999.6 one.
    QCOMPARE(d.popups().front().text, big.text);
    QCOMPARE(d.popups().back().text, QStringLiteral("+15 ₺"));
}

void TestDiorama::popups_age_out_and_fade()
{
    DioramaFixture f;
    ShopDiorama d{f.ui()};
    d.show();
    d.spawn_sale_popup(50);
    // An amount of 50 has the small style, which lasts 1.15 s: it is still there after 1.0 s and
    // gone after 1.2 s.
    f.run_frames(1.0);
    QCOMPARE(int(d.popups().size()), 1);
    f.run_frames(0.2);
    QVERIFY(d.popups().empty());

    // The argument is the share of the popup's life that has passed, from 0 to 1. It starts
    // opaque, is half faded at two thirds and is gone at the end.
    QCOMPARE(popup_opacity(0), 1.0);
    QVERIFY(std::fabs(popup_opacity(2.0 / 3.0) - 0.5) < 0.01);
    QCOMPARE(popup_opacity(1), 0.0);
}

void TestDiorama::popup_text_without_text_service_data()
{
    // The built-in wording rounds to whole lira first and picks the unit afterwards. 999.6 becomes
    // 1000 and so "1.0 bin", and 999 999.7 becomes a million and reads "1.0 Mn" instead of "1000.0
    // bin".
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("small") << 999.4 << "+999 ₺";
    QTest::newRow("rounds into thousands") << 999.6 << "+1.0 bin ₺";
    QTest::newRow("thousands") << 1540.0 << "+1.5 bin ₺";
    QTest::newRow("millions") << 2'500'000.0 << "+2.5 Mn ₺";
    QTest::newRow("rounds into millions") << 999'999.7 << "+1.0 Mn ₺";
}

void TestDiorama::popup_text_without_text_service()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    // With only the theme present there is no text service to format money, which makes the popup
    // fall back to its own wording.
    DioramaFixture f(Services::Theme);
    ShopDiorama d{f.ui()};
    d.spawn_sale_popup(amount);
    QCOMPARE(d.popups().back().text, text);
}

void TestDiorama::snapshot_reads_the_widgets_branch()
{
    DioramaFixture f;
    BranchState& bazaar = f.branch("carsi");
    // The values differ from the defaults checked at the end of this test (85 and 1.0), so a
    // snapshot that ignored the branch would not pass.
    bazaar.morale = 30;
    bazaar.price_policy = 2.0;
    bazaar.upgrades.set(QStringLiteral("kasa2"), 1);
    bazaar.upgrades.set(QStringLiteral("meyve"), 10);
    f.game().weather = QStringLiteral("snowy");
    f.game().equipped_cosmetics[QStringLiteral("awning")] = QStringLiteral("awning_gold");

    ShopDiorama d{f.ui()};
    // Changing the branch also renews the snapshot at once; no frame or refresh is needed before
    // reading it.
    d.set_branch(QStringLiteral("carsi"));
    const DioramaSnapshot& s = d.snapshot();
    QCOMPARE(s.morale, 30.0);
    QCOMPARE(s.price_policy, 2.0);
    QCOMPARE(s.register_count, 2);
    QCOMPARE(Diorama::crate_level(s.upgrades, 0), 10);
    QCOMPARE(s.weather, QStringLiteral("snowy"));
    QCOMPARE(s.cosmetics.value(QStringLiteral("awning")), QStringLiteral("awning_gold"));
    // The expected figures come from the game's own calculation, so the test does not have to
    // change when the price formula does.
    const PriceMetrics m = f.game().get_price_metrics(QStringLiteral("carsi"));
    QCOMPARE(s.congestion, m.congestion_pct);
    QCOMPARE(s.customers_per_min, m.customers_per_min);

    // A branch the game does not know: nothing bought, default morale and policy.
    d.set_branch(QStringLiteral("paris"));
    QVERIFY(d.snapshot().upgrades.isEmpty());
    QCOMPARE(d.snapshot().morale, 85.0);
    QCOMPARE(d.snapshot().price_policy, 1.0);
    QCOMPARE(backdrop_of(d.branch_id()), Backdrop::Mahalle);
}

void TestDiorama::snapshot_without_game_state()
{
    // Only the text service exists, so the language is read from it while the rest of the snapshot
    // falls back to fixed defaults. These differ from those of an unknown branch: morale is 88
    // here and 85 there.
    DioramaFixture f(Services::Text);
    f.services->i18n()->set_language(QStringLiteral("en"));
    ShopDiorama d{f.ui()};
    const DioramaSnapshot& s = d.snapshot();
    QCOMPARE(s.language, QStringLiteral("en"));
    QCOMPARE(s.weather, QStringLiteral("sunny"));
    QCOMPARE(s.morale, 88.0);
    QCOMPARE(s.congestion, 50.0);
    QCOMPARE(s.customers_per_min, 18.0);
    QCOMPARE(s.register_count, 2);
    // Follows from the default congestion: 2 + 50 / 16 = 5.125, so 5.
    QCOMPARE(d.customer_count(), 5);
    QVERIFY(!s.active_event);
}

void TestDiorama::visiting_snapshot()
{
    DioramaFixture f;
    f.game().weather = QStringLiteral("rainy");
    // The player's own shop has an event, confirmed just below, so its absence during the visit is
    // the work of visiting mode.
    f.game().active_event = event_of("tahsildar");
    ShopDiorama d{f.ui()};
    QVERIFY(d.snapshot().active_event);

    // The levels come in both accepted forms, a plain number and a map with a level, and the
    // mascot id in mixed case.
    QVariantMap shop{{"active_branch", "sahil"},
                     {"shop_name", "Ali'nin Manavı"},
                     {"mascots", QVariantList{"Mascot_Lale"}},
                     {"cosmetics", QVariantMap{{"awning", "awning_gold"}}},
                     {"upgrades_summary", QVariantMap{{"kasa2", 1}, {"meyve", QVariantMap{{"level", 12}}}}}};
    d.set_visiting_mode(true, shop);
    // The widget has to keep its own copy of the data: this change to the caller's map must not
    // reach the name it shows.
    shop.insert(QStringLiteral("shop_name"), QStringLiteral("changed afterwards"));

    const DioramaSnapshot& s = d.snapshot();
    QCOMPARE(d.branch_id(), QStringLiteral("sahil"));
    QCOMPARE(d.visiting_data().value(QStringLiteral("shop_name")).toString(), QStringLiteral("Ali'nin Manavı"));
    QCOMPARE(s.visited_shop_name, QStringLiteral("Ali'nin Manavı"));
    QCOMPARE(s.weather, QStringLiteral("rainy")); // the viewer's own sky
    QVERIFY(!s.active_event);
    QVERIFY(has_mascot(s.mascots, QLatin1String("lale")));
    QCOMPARE(s.cosmetics.value(QStringLiteral("awning")), QStringLiteral("awning_gold"));
    QCOMPARE(Diorama::crate_level(s.upgrades, 0), 12);
    QCOMPARE(s.register_count, 2);
    QCOMPARE(s.morale, 90.0);
    QCOMPARE(s.price_policy, 1.0);
    QCOMPARE(d.customer_count(), 5); // 2 + 55 / 16 = 5.44

    // The visited shop has no event to tap, even where the figure would stand.
    paint(d);
    QVERIFY(d.event_figure_rect().isEmpty());

    // A shop that sends no name gets a generic one, and nothing of the previous visit's name stays
    // behind.
    d.set_visiting_mode(true, QVariantMap{{"active_branch", "carsi"}});
    QCOMPARE(d.snapshot().visited_shop_name, QStringLiteral("Komşu Manav"));
}

void TestDiorama::visiting_data_of_the_wrong_type_data()
{
    // Each row has one field of the wrong type and lacks the other two, so wrong and missing data
    // have to end alike: as empty lists and maps, without a failure.
    QTest::addColumn<QVariantMap>("shop");
    QTest::newRow("mascots as text") << QVariantMap{{"mascots", "kedi"}};
    QTest::newRow("cosmetics as a list") << QVariantMap{{"cosmetics", QVariantList{"awning_gold"}}};
    QTest::newRow("summary as a number") << QVariantMap{{"upgrades_summary", 5}};
}

void TestDiorama::visiting_data_of_the_wrong_type()
{
    QFETCH(QVariantMap, shop);
    DioramaFixture f;
    ShopDiorama d{f.ui()};
    d.set_visiting_mode(true, shop);
    const DioramaSnapshot& s = d.snapshot();
    QVERIFY(s.mascots.isEmpty());
    QVERIFY(s.cosmetics.isEmpty());
    QVERIFY(s.upgrades.isEmpty());
    // Nothing bought: the first two crates still show a little produce.
    QCOMPARE(Diorama::crate_level(s.upgrades, 1), 1);
    // With no usable upgrades the shop still has its one basic register.
    QCOMPARE(s.register_count, 1);
}

void TestDiorama::visiting_branch_choice_data()
{
    // A missing branch and an unusable one are treated differently: without an entry the visit
    // goes to the neighbourhood, while an unknown or non-text entry leaves the branch as it was.
    QTest::addColumn<QVariantMap>("shop");
    QTest::addColumn<QString>("branch");
    QTest::newRow("named branch") << QVariantMap{{"active_branch", "istasyon"}} << "istasyon";
    QTest::newRow("no branch means the neighbourhood") << QVariantMap{} << "mahalle";
    QTest::newRow("unknown branch keeps the previous one") << QVariantMap{{"active_branch", "paris"}} << "carsi";
    QTest::newRow("a number keeps the previous one") << QVariantMap{{"active_branch", 3}} << "carsi";
}

void TestDiorama::visiting_branch_choice()
{
    QFETCH(QVariantMap, shop);
    QFETCH(QString, branch);
    DioramaFixture f;
    ShopDiorama d{f.ui()};
    // Puts the widget somewhere other than the default, so that keeping the previous branch can be
    // told from falling back to the neighbourhood.
    d.set_branch(QStringLiteral("carsi"));
    d.set_visiting_mode(true, shop);
    QCOMPARE(d.branch_id(), branch);
}

void TestDiorama::empty_branch_id_is_the_neighbourhood()
{
    DioramaFixture f;
    ShopDiorama d{f.ui()};
    // Leaves the default branch first; otherwise the final check would also pass if the empty id
    // were simply ignored.
    d.set_branch(QStringLiteral("sahil"));
    d.set_branch(QString());
    QCOMPARE(d.branch_id(), QStringLiteral("mahalle"));
}

void TestDiorama::animates_only_while_visible()
{
    DioramaFixture f;
    ShopDiorama d{f.ui()};
    // A copy, not a reference, so it keeps the starting positions while the widget moves its
    // customers.
    const auto before = d.customers();
    f.run_frames(1.0);
    QCOMPARE(d.time(), 0.0);
    QCOMPARE(d.customers()[0].x, before[0].x);

    d.show();
    f.run_frames(1.0);
    // Sixty steps of 1/60 s add up to 1 only within rounding error, hence the tolerance. The same
    // value after hiding shows that the clock stopped and was not reset.
    QVERIFY(std::fabs(d.time() - 1.0) < 1e-9);
    QVERIFY(d.customers()[0].x != before[0].x);

    d.hide();
    f.run_frames(1.0);
    QVERIFY(std::fabs(d.time() - 1.0) < 1e-9);
}

void TestDiorama::a_frame_it_appears_in_passed_while_hidden()
{
    // As at the hand-over from the splash: a listener of the frame shows the diorama, whose own
    // turn comes later in the same frame.
    DioramaFixture f;
    FrameDriver& frames = *f.services->frames();
    std::unique_ptr<ShopDiorama> d;
    // Has to be connected before the widget is created, because Qt calls slots in the order they
    // were connected. The lambda holds a reference to the still empty pointer, so no frame may run
    // until the next line fills it.
    QObject::connect(&frames, &FrameDriver::frame, [&d] { d->show(); });
    d = std::make_unique<ShopDiorama>(f.ui());
    frames.tick();
    // The widget is visible by the time its own turn comes, but the time this frame covers passed
    // while it was hidden, so its clock must not move yet.
    QCOMPARE(d->time(), 0.0);
    // tick() measures real time, unlike run_frames, so some has to pass for the next frame to have
    // a length above zero.
    QTest::qWait(5);
    frames.tick();
    QVERIFY(d->time() > 0);
}

void TestDiorama::snapshot_every_045_seconds_of_visible_time()
{
    DioramaFixture f;
    ShopDiorama d{f.ui()};
    d.show();
    // Changed after the first snapshot, so the widget goes on showing the old weather until it
    // takes the next one.
    f.game().weather = QStringLiteral("snowy");
    // Stops at 0.4 s, just short of the interval, and the 0.1 s below carries the total to 0.5 s,
    // just past it.
    f.run_frames(0.4);
    QCOMPARE(d.snapshot().weather, QStringLiteral("sunny"));
    f.run_frames(0.1);
    QCOMPARE(d.snapshot().weather, QStringLiteral("snowy"));

    f.game().weather = QStringLiteral("rainy");
    // A refresh takes a new snapshot straight away, without waiting out the interval.
    d.refresh_visuals();
    QCOMPARE(d.snapshot().weather, QStringLiteral("rainy"));
}

void TestDiorama::customers_walk_and_idle_slots_stay_frozen()
{
    DioramaFixture f;
    ShopDiorama d{f.ui()};
    // An empty visit makes the crowd independent of the game: 2 + 55 / 16 = 5.44 gives five
    // walkers, and the slots after them are idle.
    d.set_visiting_mode(true, QVariantMap{}); // five customers walk
    d.show();
    const auto before = d.customers();
    bool someone_left = false;
    // Forty simulated seconds are enough for someone to finish shopping and leave, and the limits
    // are checked after every second rather than only at the end.
    for (int second = 0; second < 40; ++second) {
        f.run_frames(1.0);
        for (int i = 0; i < 5; ++i) {
            const DioramaCustomer& c = d.customers()[size_t(i)];
            // Customers may step slightly outside the picture on both sides, which lets them enter
            // and leave unseen.
            QVERIFY2(c.x >= -0.08 && c.x <= 1.08, qPrintable(QString::number(c.x)));
            QVERIFY(c.lane >= 0 && c.lane <= 1);
            someone_left = someone_left || c.state == DioramaCustomer::Leaving;
            // Nobody walks out empty-handed: the bag has to be there for as long as the customer
            // is leaving.
            if (c.state == DioramaCustomer::Leaving)
                QVERIFY(c.has_bag);
        }
    }
    QVERIFY(someone_left);
    // Slots past the fifth are compared with the copy from the start, as customers beyond the
    // current count must not move or change state.
    for (size_t i = 5; i < before.size(); ++i) {
        QCOMPARE(d.customers()[i].x, before[i].x);
        QCOMPARE(d.customers()[i].state, before[i].state);
    }
    // Looks stay with the slot.
    QCOMPARE(d.customers()[1].shirt, QColor(0xD9, 0x6B, 0x43));
    QVERIFY(d.customers()[1].has_scarf);
    QVERIFY(d.customers()[2].has_cap);
}

void TestDiorama::same_seed_same_scene()
{
    DioramaFixture f;
    // Both widgets share the same services, so equal scenes mean that each starts its own random
    // sequence from the same seed. Comparisons between two separately built widgets further down
    // depend on this.
    ShopDiorama a{f.ui()};
    ShopDiorama b{f.ui()};
    for (size_t i = 0; i < a.customers().size(); ++i) {
        QCOMPARE(a.customers()[i].x, b.customers()[i].x);
        QCOMPARE(a.customers()[i].target_x, b.customers()[i].target_x);
        QCOMPARE(a.customers()[i].bob_phase, b.customers()[i].bob_phase);
        // Walking directions alternate with the slot, starting with the positive one.
        QCOMPARE(a.customers()[i].dir, i % 2 == 0 ? 1.0 : -1.0);
    }
    for (size_t i = 0; i < a.particles().size(); ++i) {
        QCOMPARE(a.particles()[i].x, b.particles()[i].x);
        // Bounds the random spread of speed and size for every particle, whatever the sequence
        // yields.
        QVERIFY(a.particles()[i].speed >= 0.18 && a.particles()[i].speed <= 0.55);
        QVERIFY(a.particles()[i].size >= 1.6 && a.particles()[i].size <= 3.6);
    }
}

void TestDiorama::particles_move_only_in_rain_snow_and_autumn_data()
{
    // Only the three kinds of weather that are drawn with particles may move them; in the other
    // rows their heights have to stay exactly as they were.
    QTest::addColumn<QString>("weather");
    QTest::addColumn<QString>("season");
    QTest::addColumn<bool>("moves");
    QTest::newRow("sunny spring") << "sunny" << "spring" << false;
    QTest::newRow("cloudy winter") << "cloudy" << "winter" << false;
    QTest::newRow("rain") << "rainy" << "spring" << true;
    QTest::newRow("snow") << "snowy" << "winter" << true;
    QTest::newRow("autumn leaves") << "cloudy" << "autumn" << true;
}

void TestDiorama::particles_move_only_in_rain_snow_and_autumn()
{
    QFETCH(QString, weather);
    QFETCH(QString, season);
    QFETCH(bool, moves);
    DioramaFixture f;
    f.game().weather = weather;
    f.game().season = season;
    ShopDiorama d{f.ui()};
    d.show();
    const auto before = d.particles();
    // Ten seconds is long enough for particles to fall through the picture and start again, so the
    // limits below cover the wrap-around as well.
    f.run_frames(10.0);
    bool moved = false;
    for (size_t i = 0; i < before.size(); ++i) {
        const WeatherParticle& p = d.particles()[i];
        moved = moved || p.y != before[i].y;
        QVERIFY(p.y >= -0.05 && p.y <= 1.06);
        QVERIFY(p.x >= -0.1 && p.x <= 1.15);
    }
    QCOMPARE(moved, moves);
}

void TestDiorama::cat_meows_on_its_timer()
{
    DioramaFixture f;
    ShopDiorama d{f.ui()};
    d.show();
    // The first meow has to fall between 4.4 s and 4.6 s. The value read here counts down the time
    // it is still shown: above 1.8 right after the start and 0 by 6.6 s.
    f.run_frames(4.4);
    QCOMPARE(d.cat_meow_shown(), 0.0);
    f.run_frames(0.2);
    QVERIFY(d.cat_meow_shown() > 1.8);
    f.run_frames(2.0);
    QCOMPARE(d.cat_meow_shown(), 0.0);
    QVERIFY(d.seagull_call_shown() > 0); // its first call came at 5.5 s
}

void TestDiorama::reduced_motion_slows_the_weather_data()
{
    QTest::addColumn<QString>("weather");
    QTest::addColumn<QString>("season");
    QTest::newRow("rain") << "rainy" << "spring";
    QTest::newRow("snow") << "snowy" << "winter";
    QTest::newRow("autumn leaves") << "cloudy" << "autumn";
}

void TestDiorama::reduced_motion_slows_the_weather()
{
    QFETCH(QString, weather);
    QFETCH(QString, season);
    // How far every particle falls in a quarter of a second, with and without reduced motion.
    const auto fall = [&](bool reduced) {
        DioramaFixture f;
        f.game().weather = weather;
        f.game().season = season;
        // Set before the widget is built, so the whole run uses one pace.
        f.services->prefs()->set_reduce_motion(reduced);
        ShopDiorama d{f.ui()};
        d.show();
        DioramaTestAccess::raise_particles(d);
        f.run_frames(0.25);
        std::vector<double> drops;
        for (const WeatherParticle& p : d.particles())
            drops.push_back(p.y);
        return drops;
    };
    const std::vector<double> full = fall(false);
    const std::vector<double> reduced = fall(true);
    for (size_t i = 0; i < full.size(); ++i) {
        QVERIFY(full[i] > 0);
        // The ratio has to hold for each particle, not just on average: reduced motion scales the
        // fall by one fixed factor and changes nothing else.
        QVERIFY(std::fabs(reduced[i] - ShopDiorama::REDUCED_WEATHER_PACE * full[i]) < 1e-9);
    }
}

void TestDiorama::pictures_per_second_data()
{
    // The scene is redrawn on every second frame, 30 times in 60, and half as often with the
    // battery saver. A popup raises only the number of paints, since it moves over a kept picture
    // of the scene.
    QTest::addColumn<bool>("saver");
    QTest::addColumn<bool>("popup");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("paints");
    // Over one second at 60 frames: how many new pictures of the scene are drawn, and how many
    // times the widget paints at all, with the floating amounts moving over the last picture.
    QTest::newRow("slow motion only") << false << false << 30 << 30;
    QTest::newRow("a floating amount") << false << true << 30 << 60;
    QTest::newRow("battery saver, slow motion only") << true << false << 15 << 15;
    QTest::newRow("battery saver, a floating amount") << true << true << 15 << 30;
}

void TestDiorama::pictures_per_second()
{
    QFETCH(bool, saver);
    QFETCH(bool, popup);
    QFETCH(int, pictures);
    QFETCH(int, paints);
    DioramaFixture f;
    f.services->prefs()->set_battery_saver(saver);
    ShopDiorama d{f.ui()};
    d.resize(PROBE_SIZE);
    d.show();
    // Paint events reach a window only once it is exposed, so counting before that would miss
    // some.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    if (popup)
        d.spawn_sale_popup(50);
    // Lets the paints requested by showing the widget and adding the popup happen now, before the
    // counter is installed. The popup itself lasts 1.15 s and so stays for the whole second
    // measured.
    QCoreApplication::processEvents();

    PaintCounter counter;
    d.installEventFilter(&counter);
    const quint64 before = d.scenes_drawn();
    for (int frame = 0; frame < 60; ++frame) {
        f.run_frames(1.0 / 60.0);
        // Update requests are merged until the event loop runs. Without this call after each
        // frame, sixty frames would end in a single paint.
        QCoreApplication::processEvents();
    }
    QCOMPARE(int(d.scenes_drawn() - before), pictures);
    QCOMPARE(counter.paints, paints);
}

void TestDiorama::hit_testing_data()
{
    // At 800 × 400: crate 0 spans x 48..148 and y 258..310, crate 1 starts at x 156, crate 2 spans
    // x 264..364; the event figure's rectangle spans x 362..438 and y 250..338.
    QTest::addColumn<bool>("event");
    // The margin around a crate is 6 px: crate 0 reacts from x 42 and down to y 316, which the
    // first four rows test from both sides.
    QTest::addColumn<bool>("visiting");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("crate");
    QTest::addColumn<bool>("figure");
    QTest::newRow("inside the left margin") << false << false << QPoint(43, 280) << "meyve" << false;
    QTest::newRow("just past the margin") << false << false << QPoint(41, 280) << "" << false;
    QTest::newRow("inside the bottom margin") << false << false << QPoint(100, 315) << "meyve" << false;
    QTest::newRow("below the margin") << false << false << QPoint(100, 317) << "" << false;
    // Crate 0 reaches to 148 + 6 = 154 and crate 1 starts at 156 − 6 = 150, so x 152 belongs to
    // both.
    QTest::newRow("two margins: the first slot wins") << false << false << QPoint(152, 280) << "meyve" << false;
    QTest::newRow("second crate") << false << false << QPoint(200, 290) << "kuruyemis" << false;
    QTest::newRow("last crate") << false << false << QPoint(700, 290) << "sogutucu" << false;
    // The point lies in the figure's rectangle, from 362, and in crate 2 with its margin, up to
    // 370. The figure has priority, and the two rows with the same point below show the crate
    // answering once the figure is absent.
    QTest::newRow("figure over a crate wins") << true << false << QPoint(366, 280) << "" << true;
    QTest::newRow("figure alone") << true << false << QPoint(400, 330) << "" << true;
    QTest::newRow("no event: the crate") << false << false << QPoint(366, 280) << "cicek" << false;
    QTest::newRow("visiting: no figure") << true << true << QPoint(366, 280) << "cicek" << false;
    QTest::newRow("floor") << true << false << QPoint(600, 380) << "" << false;
}

void TestDiorama::hit_testing()
{
    QFETCH(bool, event);
    QFETCH(bool, visiting);
    QFETCH(QPoint, point);
    QFETCH(QString, crate);
    QFETCH(bool, figure);
    DioramaFixture f;
    if (event)
        f.game().active_event = event_of("veresiye");
    ShopDiorama d{f.ui()};
    if (visiting)
        d.set_visiting_mode(true, QVariantMap{{"active_branch", "mahalle"}});
    d.show();
    // Gives the widget the 800 × 400 size for which the points in the table are meant.
    paint(d);
    QSignalSpy crates(&d, &ShopDiorama::crate_tapped);
    QSignalSpy figures(&d, &ShopDiorama::event_npc_tapped);
    left_press(d, point);
    // Counts exactly one signal or none, and the figure is counted as well, so a press that
    // triggers both a crate and the figure fails.
    QCOMPARE(crates.size(), crate.isEmpty() ? 0 : 1);
    if (!crate.isEmpty()) {
        QCOMPARE(crates.first().first().toString(), crate);
        // The bounce starts at full strength with the press itself, before a frame has run.
        QCOMPARE(d.crate_bounce(crate), 1.0);
    }
    QCOMPARE(figures.size(), figure ? 1 : 0);
}

void TestDiorama::tapped_crate_bounces_and_settles()
{
    DioramaFixture f;
    ShopDiorama d{f.ui()};
    d.show();
    paint(d);
    QSignalSpy crates(&d, &ShopDiorama::crate_tapped);
    // Only the left button taps a crate; the right one must not, even on the same spot.
    QTest::mouseClick(&d, Qt::RightButton, {}, QPoint(100, 290));
    QCOMPARE(crates.size(), 0);
    left_press(d, QPoint(100, 290));
    QCOMPARE(d.crate_bounce(QStringLiteral("meyve")), 1.0);

    // The squash keeps the crate's bottom and lowers its top.
    f.run_frames(0.1);
    // After 0.1 s the bounce has dropped to a little over half, and by 0.25 s it is exactly 0, not
    // merely close to it.
    const double b = d.crate_bounce(QStringLiteral("meyve"));
    QVERIFY(b > 0.5 && b < 0.6);
    paint(d);
    // The hit rectangle includes the 6 px margin: 310 + 6 = 316 at the bottom, unchanged by the
    // squash, and 258 − 6 = 252 at the top when the crate is at rest.
    QCOMPARE(d.crate_hit_rect(0).bottom(), 316.0);
    QVERIFY(d.crate_hit_rect(0).top() > 252.0);

    f.run_frames(0.15);
    QCOMPARE(d.crate_bounce(QStringLiteral("meyve")), 0.0);
}

void TestDiorama::tapped_crate_squashes_then_stretches_data()
{
    // Times are in seconds after the tap and fall within different phases: 0.05 s is 3 frames,
    // 0.17 s is 10 and 0.3 s is 18, when the bounce is over.
    QTest::addColumn<double>("after");
    QTest::addColumn<int>("shape"); // -1 flat and wide, +1 tall and slim, 0 at rest
    QTest::newRow("squashed") << 0.05 << -1;
    QTest::newRow("stretched") << 0.17 << 1;
    QTest::newRow("settled") << 0.3 << 0;
}

void TestDiorama::tapped_crate_squashes_then_stretches()
{
    QFETCH(double, after);
    QFETCH(int, shape);
    DioramaFixture f;
    ShopDiorama d{f.ui()};
    d.show();
    paint(d);
    // Taken before the tap, as the reference for position and size.
    const QRectF rest = d.crate_hit_rect(0);
    left_press(d, rest.center().toPoint());
    f.run_frames(after);
    paint(d);
    const QRectF now = d.crate_hit_rect(0);
    // The crate stands on the same spot, about the same middle.
    QCOMPARE(now.bottom(), rest.bottom());
    QVERIFY(std::fabs(now.center().x() - rest.center().x()) < 1e-9);
    // A settled crate has to return to the very same rectangle, so there is no change left to
    // measure.
    if (shape == 0) {
        QCOMPARE(now, rest);
        return;
    }
    // A change the eye catches: a few pixels on a crate some 50 px tall.
    const double taller = now.height() - rest.height();
    const double wider = now.width() - rest.width();
    // Multiplying by the shape lets one check serve both directions. For a squash the height
    // change is negative, and −1 × −5 = 5 passes; the width moves the opposite way, so its product
    // has to be negative.
    QVERIFY2(shape * taller > 3, qPrintable(QString::number(taller)));
    QVERIFY2(shape * wider < -2, qPrintable(QString::number(wider)));
}

void TestDiorama::resolved_event_stays_tappable_until_the_next_snapshot()
{
    DioramaFixture f;
    f.game().active_event = event_of("tahsildar");
    ShopDiorama d{f.ui()};
    d.show();
    paint(d);
    QSignalSpy figures(&d, &ShopDiorama::event_npc_tapped);
    // The game drops the event, but the widget still works from its last snapshot. The figure is
    // still on screen, so a tap on it has to be reported.
    f.game().active_event.reset();
    left_press(d, QPoint(400, 330));
    QCOMPARE(figures.size(), 1);

    // After the refresh the figure is gone from the snapshot, and the same press must not add a
    // second signal.
    d.refresh_visuals();
    paint(d);
    QVERIFY(d.event_figure_rect().isEmpty());
    left_press(d, QPoint(400, 330));
    QCOMPARE(figures.size(), 1);
}

void TestDiorama::every_press_is_taken()
{
    DioramaFixture f;
    ShopDiorama d{f.ui()};
    paint(d);
    for (const auto button : {Qt::LeftButton, Qt::RightButton}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(600, 380), QPointF(600, 380), button, button, {});
        // A new mouse event starts out accepted, so without this the check below would pass even
        // if the widget did nothing. The point is bare floor, away from crates and figure.
        press.ignore();
        QApplication::sendEvent(&d, &press);
        QVERIFY(press.isAccepted());
    }
}

// ---- Paint --------------------------------------------------------------------------------------

void TestDiorama::awning_colour_data()
{
    // A point in the first stripe's scallop at 540 × 310, clear of the lanterns, flag and sign.
    QTest::addColumn<QString>("branch");
    // The equipped awning colours only the neighbourhood's shop, including an unknown branch drawn
    // as the neighbourhood. The bazaar and the seaside show their own colour with the gold awning
    // equipped.
    QTest::addColumn<QString>("awning");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("classic") << "mahalle" << "awning_classic" << QColor(0x1C, 0x57, 0x3A);
    QTest::newRow("gold") << "mahalle" << "awning_gold" << QColor(0xC9, 0x9E, 0x1C);
    QTest::newRow("crimson") << "mahalle" << "awning_crimson" << QColor(0xA9, 0x32, 0x26);
    QTest::newRow("unknown branch draws the neighbourhood") << "paris" << "awning_gold" << QColor(0xC9, 0x9E, 0x1C);
    QTest::newRow("bazaar keeps its own") << "carsi" << "awning_gold" << QColor(0x8B, 0x24, 0x20);
    QTest::newRow("seaside keeps its own") << "sahil" << "awning_gold" << QColor(0x1F, 0xA3, 0xAD);
    QTest::newRow("station has none: its canopy post") << "istasyon" << "awning_gold" << QColor(0x1E, 0x44, 0x52);
}

void TestDiorama::awning_colour()
{
    QFETCH(QString, branch);
    QFETCH(QString, awning);
    QFETCH(QColor, expected);
    DioramaFixture f;
    f.game().weather = QStringLiteral("cloudy"); // no sun rays over the probe
    f.game().equipped_cosmetics[QStringLiteral("awning")] = awning;
    ShopDiorama d{f.ui()};
    d.set_branch(branch);
    DioramaTestAccess::clear_floor(d);
    // The probe point belongs to this size only; at PROBE_SIZE it would land on another part of
    // the picture.
    const QImage image = paint(d, QSize(540, 310));
    EXPECT_PIXEL(image, 27, 82, expected);
}

void TestDiorama::station_snow_strip_data()
{
    QTest::addColumn<QString>("weather");
    QTest::addColumn<QColor>("expected");
    const QColor beam(0x1E, 0x44, 0x52);
    // A light veil over the picture in snowy weather, so it goes on last in the expected colours,
    // above the strip and the beam.
    const QColor snow_tint = QColor::fromRgbF(0.88f, 0.94f, 1.0f, 0.08f);
    const QColor strip = QColor::fromRgbF(0.95f, 0.98f, 1.0f, 0.9f);
    // Layers from the bottom up: beam, strip, tint. In red that is 30, then about 221 under the
    // nearly opaque strip, and the tint leaves it at about 221.
    QTest::newRow("snowy") << "snowy" << over(snow_tint, over(strip, beam));
    QTest::newRow("cloudy") << "cloudy" << beam;
}

void TestDiorama::station_snow_strip()
{
    QFETCH(QString, weather);
    QFETCH(QColor, expected);
    DioramaFixture f;
    f.game().weather = weather;
    ShopDiorama d{f.ui()};
    d.set_branch(QStringLiteral("istasyon"));
    DioramaTestAccess::clear_floor(d);
    // The beam runs from 0.245 h (76 px at 310) for 12 px; the strip covers its top 5 px.
    const QImage image = paint(d, QSize(540, 310));
    // y 78 lies within the strip, which covers 76 to 81, and y 84 below it on the bare beam. Only
    // the tint reaches the lower point, lifting its red from 30 to about 46, so a strip drawn too
    // deep would be noticed.
    EXPECT_PIXEL(image, 162, 78, expected);
    EXPECT_PIXEL(image, 162, 84, weather == QLatin1String("snowy") ? over(QColor::fromRgbF(0.88f, 0.94f, 1.0f, 0.08f),
                                                                        QColor(0x1E, 0x44, 0x52))
                                                                   : QColor(0x1E, 0x44, 0x52));
}

void TestDiorama::crate_tag_border_data()
{
    // The levels stand on either side of the two steps: the gold border comes at 10 and the
    // sparkle at 25, so level 10 has to show the one without the other.
    QTest::addColumn<int>("level");
    QTest::addColumn<QColor>("border");
    QTest::newRow("level 0") << 0 << QColor(0x4C, 0x5E, 0x56);
    QTest::newRow("level 9") << 9 << QColor(0x4C, 0x5E, 0x56);
    QTest::newRow("level 10") << 10 << QColor(0xF2, 0xC9, 0x4C);
    QTest::newRow("level 25") << 25 << QColor(0xF2, 0xC9, 0x4C);
}

void TestDiorama::crate_tag_border()
{
    QFETCH(int, level);
    QFETCH(QColor, border);
    DioramaFixture f;
    f.game().weather = QStringLiteral("cloudy");
    f.branch("mahalle").upgrades.set(QStringLiteral("meyve"), level);
    ShopDiorama d{f.ui()};
    DioramaTestAccess::clear_floor(d);
    // Crate 0 at 800 × 400: centre x 98, so its 38 px tag spans x 79..117 from y 284.
    const QImage image = paint(d);
    // x 79 is the tag's outermost column and shows the border. Two pixels further in, at 81, the
    // dark filling has to begin already.
    EXPECT_PIXEL(image, 79, 291, border);
    EXPECT_PIXEL(image, 81, 291, QColor(0x24, 0x30, 0x2B));
    // The sparkle floats 4 px over the crate's top right, 8 px in, from level 25.
    const QColor sparkle_spot = image.pixelColor(140, 254);
    // Compares two truth values, so it also fails if a sparkle appears below level 25.
    QCOMPARE(near(sparkle_spot, QColor(0xF7, 0xCE, 0x46)), level >= 25);
}

void TestDiorama::registers_of_dozing_cashiers()
{
    DioramaFixture f;
    f.game().weather = QStringLiteral("cloudy");
    // Just under 40, the morale at which cashiers begin to doze.
    f.branch("mahalle").morale = 39.9;
    ShopDiorama d{f.ui()};
    DioramaTestAccess::clear_floor(d);
    // With a single register, station 1 is the only open one, which is what makes station 3 a
    // closed one below.
    QCOMPARE(d.snapshot().register_count, 1);
    const QImage image = paint(d);
    // Station 1 (centre x 220): its register stays open, the display green, while the cashier dozes.
    EXPECT_PIXEL(image, 220, 207, QColor(0x4C, 0xE0, 0x8A));
    // Station 3 (centre x 540) is closed: a grey register and a grey badge.
    EXPECT_PIXEL(image, 540, 208, QColor(0x6E, 0x65, 0x5B));
    // The badge sits 18 px left of the station's centre: 540 − 18 = 522 here, and 220 − 18 = 202
    // for station 1.
    EXPECT_PIXEL(image, 522, 228, QColor(0x59, 0x50, 0x49));
    // Station 1's badge is green.
    EXPECT_PIXEL(image, 202, 228, QColor(0x1C, 0x57, 0x3A));
}

void TestDiorama::tiny_widget_paints_nothing()
{
    DioramaFixture f;
    ShopDiorama d{f.ui()};
    // Without this, resize would stop at the widget's minimum size and the narrow case would not
    // be reached.
    d.setMinimumSize(0, 0);
    const QImage image = paint(d, QSize(9, 40));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixelColor(x, y), QColor(Qt::magenta));
    // With nothing painted, there must be no crate area left to tap either.
    QCOMPARE(d.crate_hit_rect(0), QRectF());
}

void TestDiorama::repaint_is_identical_data()
{
    // The two pixel formats a window's backing store commonly has. The other paint tests use plain
    // ARGB32, where copying translucent parts may round differently.
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("premultiplied backing store") << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("opaque backing store") << QImage::Format_RGB32;
}

void TestDiorama::repaint_is_identical()
{
    // The second paint copies what the first one drew of the static groups (awning, fruit piles)
    // and keeps a picture of the scene, which the third one copies whole. In the pixel formats of
    // the screen, the copies are exact.
    QFETCH(QImage::Format, format);
    DioramaFixture f;
    f.game().weather = QStringLiteral("snowy");
    ShopDiorama d{f.ui()};
    const auto paint_on_screen = [&] { return paint(d, PROBE_SIZE, format); };
    // No frame runs between the three paints, so the scene stands still, and a difference can only
    // come from the copying.
    const QImage first = paint_on_screen();
    const QImage second = paint_on_screen();
    const QImage third = paint_on_screen();
    QCOMPARE(second, first);
    QCOMPARE(third, first);
}

void TestDiorama::a_drawn_change_paints_anew_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a frame") << "frame";
    QTest::newRow("a sale popup") << "popup";
    QTest::newRow("the weather, at a snapshot") << "weather";
    QTest::newRow("the branch") << "branch";
    QTest::newRow("a visit") << "visit";
}

void TestDiorama::a_drawn_change_paints_anew()
{
    // Two paints leave a kept picture; whatever changes the scene must not be hidden by it.
    QFETCH(QString, change);
    DioramaFixture f;
    ShopDiorama d{f.ui()};
    d.show();
    const auto paint_on_screen = [&d] { return paint(d, PROBE_SIZE, QImage::Format_ARGB32_Premultiplied); };
    paint_on_screen();
    const QImage kept = paint_on_screen();
    // Confirms first that an unchanged scene repeats exactly; only then does a difference at the
    // end point to the change.
    QCOMPARE(paint_on_screen(), kept);

    if (change == QLatin1String("frame")) {
        // Half a second of frames moves customers and also passes a snapshot. It needs the widget
        // to be visible, hence the show() above.
        f.run_frames(0.5);
    } else if (change == QLatin1String("popup")) {
        d.spawn_sale_popup(1500);
    } else if (change == QLatin1String("weather")) {
        f.game().weather = QStringLiteral("snowy");
        // Changing the game alone would not be seen here, as no frame runs that could bring the
        // next snapshot.
        d.refresh_visuals();
    } else if (change == QLatin1String("branch")) {
        d.set_branch(QStringLiteral("sahil"));
    } else {
        // Switches the branch and shows a shop name in one step, and takes effect without a
        // refresh.
        d.set_visiting_mode(true, QVariantMap{{"shop_name", "Komşu"}, {"active_branch", "carsi"}});
    }
    QVERIFY(paint_on_screen() != kept);
}

void TestDiorama::same_picture_data()
{
    // Two snapshots count as the same picture when what is drawn from them is the same, even if
    // the numbers differ. Each row changes one field and says whether that should be visible.
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("same");
    // The defaults: morale 85, policy 1.0, congestion 40 and 18 a minute (5 customers).
    QTest::newRow("morale, still awake") << "morale" << 41.0 << true;
    // Crosses the dozing limit of 40, while the row above changes the morale far more and stays on
    // the waking side.
    QTest::newRow("morale, dozing") << "morale" << 39.9 << false;
    // A tag based on 25 would read 25.025 and round back to 25. With 1.5 in the next row it
    // becomes 37.5 and reads 38.
    QTest::newRow("policy, same tags") << "policy" << 1.001 << true;
    QTest::newRow("policy, other tags") << "policy" << 1.5 << false;
    // 2 + 41 / 16 = 4.56 still rounds to the default's 5 customers, while 60 in the next row gives
    // 5.75 and so a sixth.
    QTest::newRow("congestion, same crowd") << "congestion" << 41.0 << true;
    QTest::newRow("congestion, a larger crowd") << "congestion" << 60.0 << false;
    QTest::newRow("registers") << "registers" << 2.0 << false;
}

void TestDiorama::same_picture()
{
    QFETCH(QString, field);
    QFETCH(double, value);
    QFETCH(bool, same);
    const DioramaSnapshot before;
    // Starts as an exact copy, so the one field set below is the only difference.
    DioramaSnapshot after = before;
    if (field == QLatin1String("morale"))
        after.morale = value;
    else if (field == QLatin1String("policy"))
        after.price_policy = value;
    else if (field == QLatin1String("congestion"))
        after.congestion = value;
    else
        after.register_count = int(value);
    QCOMPARE(Diorama::same_picture(before, after), same);
}

void TestDiorama::kept_backdrop_follows_size_and_language_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("change");
    // Crosses the four backdrops with both kinds of change, eight rows in all, because each
    // backdrop draws still parts of its own.
    for (const char* branch : {"mahalle", "carsi", "istasyon", "sahil"}) {
        QTest::addRow("%s, a new size", branch) << branch << "size";
        QTest::addRow("%s, a new language", branch) << branch << "language";
    }
}

void TestDiorama::kept_backdrop_follows_size_and_language()
{
    // The still parts of the backdrop are kept from paint to paint; after a change they must look
    // as they do in a scene that never kept anything.
    QFETCH(QString, branch);
    QFETCH(QString, change);
    DioramaFixture f;
    f.game().weather = QStringLiteral("cloudy");
    ShopDiorama kept{f.ui()};
    kept.set_branch(branch);
    // Painted twice before the change, so that the kept parts exist and could wrongly be used
    // again.
    paint(kept);
    paint(kept);

    QSize size = PROBE_SIZE;
    if (change == QLatin1String("size")) {
        size = QSize(600, 330);
    } else {
        f.services->i18n()->set_language(QStringLiteral("en"));
        // The language reaches the scene through the snapshot, so it has to be renewed before the
        // next paint.
        kept.refresh_visuals();
    }
    // Built only after the change, so it holds nothing drawn for the old size or language. The
    // shared seed and the absence of frames put customers at the same places in both, which allows
    // whole images to be compared.
    ShopDiorama fresh{f.ui()};
    fresh.set_branch(branch);
    QCOMPARE(paint(kept, size), paint(fresh, size));
}

void TestDiorama::sale_amount_sits_on_a_dark_pill_data()
{
    QTest::addColumn<QString>("branch");
    for (const char* branch : {"mahalle", "carsi", "istasyon", "sahil"})
        QTest::newRow(branch) << branch;
}

void TestDiorama::sale_amount_sits_on_a_dark_pill()
{
    // Inside the pill, clear of the text, the scene shows darker than without the amount.
    QFETCH(QString, branch);
    DioramaFixture f;
    f.game().weather = QStringLiteral("cloudy");
    ShopDiorama d{f.ui()};
    d.set_branch(branch);
    DioramaTestAccess::clear_floor(d);
    // Painted before the popup exists, as the brightness to compare against.
    const QImage plain = paint(d);
    d.spawn_sale_popup(50);
    // The popup's place varies within the picture, so the probe is worked out from it. For the
    // small style, 16 in size, it lies 0.8 × 16 + 1 = 13.8 px above the popup's middle.
    const SalePopup& popup = d.popups().back();
    // No frame has run since the popup appeared, so it is still fully opaque and has not moved.
    const QImage with_amount = paint(d);

    // Above the middle of the text, between the pill's top edge and the tops of the digits.
    const QPoint probe(int(popup.x_norm * PROBE_SIZE.width()),
                       int(popup.y_norm * PROBE_SIZE.height() - 0.8 * popup.size - 1));
    // Lightness runs from 0 to 1, and the pill has to lower it by more than 0.15, enough to be
    // clear of rounding or antialiasing.
    const auto light = [&](const QImage& image) { return image.pixelColor(probe).lightnessF(); };
    QVERIFY2(light(with_amount) < light(plain) - 0.15,
             qPrintable(QStringLiteral("%1 against %2").arg(light(with_amount)).arg(light(plain))));
}

// ---- Drawing primitives -------------------------------------------------------------------------

namespace {

// The ellipses as 18-sided polygons, each filled by Qt in one go: the reference for the scene
// painter's fills. An ellipse is given by its bounding box.
QImage reference_ellipses(QSize size, const QList<QRectF>& ellipses, const QColor& color)
{
    // White and premultiplied, like the image scene_paint uses, so that the drawing is the only
    // thing that can differ.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (const QRectF& e : ellipses) {
        QPointF points[18];
        // Corners lie 360 / 18 = 20 degrees apart, beginning at the rightmost point, with half the
        // box's width and height as the radii.
        for (int k = 0; k < 18; ++k)
            points[k] = e.center() + QPointF(e.width() / 2 * std::cos(k * 2 * std::numbers::pi / 18),
                                             e.height() / 2 * std::sin(k * 2 * std::numbers::pi / 18));
        p.drawPolygon(points, 18, Qt::WindingFill);
    }
    return image;
}

// Runs the given drawing code on a scene painter over a white image. The painter underneath is
// declared first, so it outlives the scene painter that draws through it.
template <typename Draw>
QImage scene_paint(QSize size, Draw&& draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    ScenePainter pen;
    pen.begin(p, size);
    draw(pen);
    return image;
}

// Returns the largest gap in one colour channel at one pixel, so a single stray pixel is enough to
// raise it. Both images have to be of the same size, because the loops follow the first one.
int largest_difference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y);
            const QRgb pb = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                              std::abs(qBlue(pa) - qBlue(pb))});
        }
    return worst;
}

} // namespace

void TestDiorama::ellipses_match_direct_fills_data()
{
    // Tall shapes are filled in bands and translucent ones through a scratch layer, which every
    // translucent piece reuses: neither may show, and no piece may bring along what an earlier one
    // left in the layer.
    QTest::addColumn<QList<QRectF>>("ellipses");
    // Runs from faint to 255, which is opaque, so both ways of filling are exercised.
    QTest::addColumn<int>("alpha");
    // Turns a centre and radii into a bounding box: (100.3, 99.6) with radii 8 and 3.5 gives a box
    // of 16 × 7 starting at (92.3, 96.1). The fractions keep edges off whole pixels, so
    // antialiasing is compared too.
    const auto at = [](double cx, double cy, double rx, double ry) { return QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry); };
    QTest::newRow("small translucent") << QList<QRectF>{at(100.3, 99.6, 8, 3.5)} << 41;
    QTest::newRow("wide translucent") << QList<QRectF>{at(100.3, 99.6, 42, 18)} << 166;
    QTest::newRow("tall opaque") << QList<QRectF>{at(100.3, 99.6, 60, 90.3)} << 255;
    QTest::newRow("tall translucent") << QList<QRectF>{at(100.3, 99.6, 60, 90.3)} << 90;
    QTest::newRow("a large piece after a small one")
        << QList<QRectF>{at(40.5, 30.2, 14, 6), at(110.3, 120.7, 70, 50)} << 90;
    // The last and smallest piece lies wholly inside the first one's area, so remains of the first
    // in the layer would show around it.
    QTest::newRow("a small piece where a large one was")
        << QList<QRectF>{at(100.3, 99.6, 60, 40), at(60.2, 150.4, 30, 12), at(100.3, 99.6, 24, 10)} << 90;
    // The first ellipse runs from x −33.7 and down to y 220.4 on a canvas of 200, so two of its
    // sides are cut off.
    QTest::newRow("across the edges") << QList<QRectF>{at(6.3, 190.4, 40, 30), at(185.5, 8.5, 36, 20)} << 90;
    // One piece lies wholly to the left of the canvas and one wholly below it, so the image has to
    // stay white.
    QTest::newRow("off the canvas") << QList<QRectF>{at(-80, 100, 30, 20), at(100, 260, 30, 20)} << 90;
}

void TestDiorama::ellipses_match_direct_fills()
{
    QFETCH(QList<QRectF>, ellipses);
    QFETCH(int, alpha);
    const QSize size(200, 200);
    const QColor color(200, 60, 30, alpha);
    const QImage reference = reference_ellipses(size, ellipses, color);
    const QImage scene = scene_paint(size, [&](ScenePainter& pen) {
        // The painter takes a centre and radii, hence the halves of the box.
        for (const QRectF& e : ellipses)
            pen.ellipse(e.center(), e.width() / 2, e.height() / 2, color);
    });
    // Allows a gap of 2 in 255 per channel for rounding between the two ways of filling; a visible
    // seam or leftover would exceed it.
    QVERIFY2(largest_difference(scene, reference) <= 2, qPrintable(QString::number(largest_difference(scene, reference))));
}

void TestDiorama::bordered_box_keeps_its_colours_data()
{
    // The sizes and fills vary because the box must look alike however it is put together. With
    // the transparent fill, the inside has to show the white background untouched.
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("small opaque") << QRectF(20, 30, 60, 26) << QColor(0xB5, 0x7B, 0x42);
    QTest::newRow("large opaque") << QRectF(10, 10, 180, 60) << QColor(0xB5, 0x7B, 0x42);
    QTest::newRow("translucent fill") << QRectF(10, 10, 180, 60) << QColor(28, 87, 59, 235);
    QTest::newRow("outline only") << QRectF(10, 10, 180, 60) << QColor(Qt::transparent);
}

void TestDiorama::bordered_box_keeps_its_colours()
{
    QFETCH(QRectF, rect);
    QFETCH(QColor, fill);
    const QColor border(0xF2, 0xC9, 0x4C);
    // Corner radius 6 and border width 2. The probes below stay at the middle of each side, where
    // the rounding of the corners has no effect.
    const QImage image = scene_paint(QSize(200, 100), [&](ScenePainter& pen) { pen.rounded_rect(rect, 6, fill, border, 2); });
    // For the small box, at y 30 with height 26, this is 43. Its border then covers x 20 and 21 on
    // the left and 78 and 79 on the right, so the probes at 21 and 79 both hit it.
    const int mid_y = int(rect.center().y());
    // The 2 px border lies inside the rectangle, on every side.
    EXPECT_PIXEL(image, rect.left() + 1, mid_y, border);
    EXPECT_PIXEL(image, rect.right() - 1, mid_y, border);
    EXPECT_PIXEL(image, rect.center().x(), rect.top() + 1, border);
    EXPECT_PIXEL(image, rect.center().x(), rect.bottom() - 1, border);
    // One pixel outside has to be untouched white, and three pixels inside, at 23 for the small
    // box, the plain fill. Together they pin the border's place and width.
    EXPECT_PIXEL(image, rect.left() - 1, mid_y, QColor(Qt::white));
    EXPECT_PIXEL(image, rect.left() + 3, mid_y, over(fill, Qt::white));
    EXPECT_PIXEL(image, rect.center().x(), mid_y, over(fill, Qt::white));
}

// Supplies main with an application object, which widgets need, and runs the private slots of the
// class. The include after it brings in the generated meta-object code, needed there because the
// class is declared in a source file and not in a header.
QTEST_MAIN(TestDiorama)
#include "tst_diorama.moc"
