/*
 * Renders the kit's custom-painted widgets into in-memory images and compares single pixels with
 * colours and coordinates worked out by hand from each widget's geometry. Qt Test pairs every
 * `_data` slot with the slot of the same name: the first fills a table, the second runs once per
 * row and fetches its columns. Most tests build a widget, feed it through its setters, pass it to
 * paint() and probe the image with EXPECT_PIXEL. Tests that need a palette hold a ThemeScope, the
 * others pass an empty UiServices and meet the built-in colours. Geometry constants in the probes
 * follow from the widget size, so changing a size means working the coordinates out again.
 */
#include "ui/kit/Fonts.h"
#include "core/Services.h"
#include "core/ThemeManager.h"
#include "ui/kit/AwningStrip.h"
#include "ui/kit/ColorMath.h"
#include "ui/kit/KnobSlider.h"
#include "ui/kit/LuckyWheelCanvas.h"
#include "ui/kit/MoraleGauge.h"
#include "ui/kit/PriceGradientBar.h"
#include "ui/kit/Sparkline.h"
#include "ui/kit/UiProgressBar.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>

namespace {

constexpr double PI = std::numbers::pi;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// The palette the gauge, sparkline, price bar and wheel show here when no theme is involved. The
// light theme's rising sparkline line is the same GREEN.
const QColor GREEN(0x1E, 0x8E, 0x5A);
const QColor GOLD(0xF2, 0xC9, 0x4C);
const QColor CORAL(0xD9, 0x4E, 0x34);
const QColor DARK_TEXT(0x1A, 0x2B, 0x22);
// An opaque grey that no widget colour here comes near, so a pixel the widget left alone can be
// told from a painted one.
const QColor BACKGROUND(0x40, 0x40, 0x40);

// A theme service in its own data directory, dark or light.
struct ThemeScope : ServicesFixture {
    explicit ThemeScope(bool dark)
        : ServicesFixture({.parts = Services::Theme, .dark = dark})
    {
    }
    // The scope owns the services behind this view. The tests declare it before the widget, so it
    // is destroyed after the widget.
    UiServices ui() const { return UiServices::of(services.get()); }
    QColor color(const char* token) const
    {
        // fromRgba() keeps the alpha of the theme colour; building a QColor straight from the
        // packed value would make it opaque.
        return QColor::fromRgba(services->theme()->get_color(QString::fromLatin1(token)));
    }
};

// The widget painted over a plain background, without a window background of its own.
QImage paint(QWidget& widget, QSize size, const QColor& background = BACKGROUND)
{
    // resize() never goes below the widget's minimum size. A test that wants a smaller widget has
    // to lower the minimum first, as wheel_too_small_draws_nothing() does.
    widget.resize(size);
    // A new QImage holds uninitialised memory, hence the fill before rendering. Its format also
    // matters to the tests that compare with a blank image, which copy size and format from it.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(background);
    // render() also works on a widget that was never shown, so only the tests that depend on
    // show() call it.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Compares channel by channel, alpha included, so a wrong opacity fails as well. The default
// tolerance of 3 absorbs rounding in blending and antialiasing.
bool near(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance
        && std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

// Linear blend: t = 0 gives `a`, t = 1 gives `b`. Alpha is dropped and the result is opaque. t has
// to stay within 0 to 1, or a channel may leave the range fromRgbF() accepts.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// `top` composited over an opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom)
{
    // Each channel is top × a + bottom × (1 − a). White at 14 % over a channel of 28 gives 255 ×
    // 0.14 + 28 × 0.86, about 60.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// A macro, because QFAIL returns from the function it stands in: inside a helper function it would
// end the helper and let the test run on. The do/while makes it one statement, so it fits under an
// unbraced `if` or `for`. `image` is evaluated once, which lets callers pass a paint() call
// directly.
#define EXPECT_PIXEL(image, x, y, expected)                                                                      \
    do {                                                                                                         \
        const QColor actual_ = (image).pixelColor(int(x), int(y));                                               \
        if (!near(actual_, (expected)))                                                                          \
            QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")                                 \
                                 .arg(int(x)).arg(int(y)).arg(actual_.name(QColor::HexArgb),                     \
                                                              QColor(expected).name(QColor::HexArgb))));         \
    } while (false)

// Angles are in radians from three o'clock. As y grows downwards, they increase clockwise and
// −PI/2 is the top: centre (48, 48) with radius 39 gives (48, 9) there. floor() picks the pixel
// that contains the point.
QPoint on_circle(QPointF c, double radius, double angle)
{
    return QPoint(int(std::floor(c.x() + radius * std::cos(angle))), int(std::floor(c.y() + radius * std::sin(angle))));
}

// Builds wheel entries that carry nothing but a `label` key, one per string and in the same order.
QList<QVariantMap> labelled(const QStringList& labels)
{
    QList<QVariantMap> entries;
    for (const QString& label : labels)
        entries.append({{QStringLiteral("label"), label}});
    return entries;
}

// The mouth a row of morale_bands_data() expects; morale_bands() recognises it by which pixel rows
// are painted.
enum class Mouth { Smile, Flat, Frown };

using WidgetFactory = std::function<QWidget*()>;

} // namespace

// addColumn() and QFETCH take only types known to the meta-type system. The declarations
// specialise a Qt template, so they have to stand outside the unnamed namespace and ahead of the
// first use.
Q_DECLARE_METATYPE(Mouth)
Q_DECLARE_METATYPE(WidgetFactory)

class TestWidgets : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the application font is in place before
    // any widget is built or painted.
    void initTestCase() { Fonts::install_application_font(); }

    void color_math_data();
    void color_math();
    void minimum_sizes_data();
    void minimum_sizes();
    void widgets_ignore_pointer();

    void awning_stripes_data();
    void awning_stripes();
    void awning_follows_theme_changes();
    void awning_draws_at_least_four_stripes();

    void morale_bands_data();
    void morale_bands();
    void morale_progress_arc_data();
    void morale_progress_arc();
    void morale_themed_colours_data();
    void morale_themed_colours();

    void price_bar_clamps_ratio_data();
    void price_bar_clamps_ratio();
    void price_bar_scale();

    void wheel_set_slices_data();
    void wheel_set_slices();
    void wheel_slice_under_pointer_data();
    void wheel_slice_under_pointer();
    void wheel_starts_at_three_o_clock();
    void wheel_too_small_draws_nothing();
    void wheel_at_rest_repaints_the_same();

    void sparkline_series_colours_data();
    void sparkline_series_colours();
    void sparkline_paint_data();
    void sparkline_paint();
    void sparkline_points_stay_inside_data();
    void sparkline_points_stay_inside();

    void hostile_figures_paint_quickly_data();
    void hostile_figures_paint_quickly();
};

void TestWidgets::color_math_data()
{
    QTest::addColumn<QColor>("input");
    QTest::addColumn<double>("k");
    QTest::addColumn<QColor>("lighter");
    QTest::addColumn<QColor>("darker");

    QTest::newRow("zero keeps the colour") << QColor(0x1C, 0x57, 0x3A) << 0.0 << QColor(0x1C, 0x57, 0x3A)
                                           << QColor(0x1C, 0x57, 0x3A);
    // Lightening moves a channel towards 255 by k, darkening scales it by 1 − k. For 0x1C = 28 and
    // k = 0.24: 28 + 227 × 0.24 = 82.5 and 28 × 0.76 = 21.3.
    QTest::newRow("awning rail") << QColor(0x1C, 0x57, 0x3A) << 0.24 << QColor(82, 127, 105)
                                 << QColor(21, 66, 44);
    QTest::newRow("half grey") << QColor(128, 128, 128) << 0.5 << QColor(192, 192, 192) << QColor(64, 64, 64);
    QTest::newRow("one goes to white and black") << QColor(10, 200, 90) << 1.0 << QColor(255, 255, 255)
                                                 << QColor(0, 0, 0);
    // Only the three colour channels move: 200 + 55 × 0.1 = 205.5 and 200 × 0.9 = 180, while alpha
    // stays 77.
    QTest::newRow("alpha is kept") << QColor(200, 100, 0, 77) << 0.1 << QColor(206, 116, 26, 77)
                                   << QColor(180, 90, 0, 77);
}

void TestWidgets::color_math()
{
    QFETCH(QColor, input);
    QFETCH(double, k);
    QFETCH(QColor, lighter);
    QFETCH(QColor, darker);
    // A tolerance of 1 lets halves round either way: half grey lightened by 0.5 is 128 + 63.5 =
    // 191.5, and the table says 192.
    QVERIFY2(near(lightened(input, k), lighter, 1), qPrintable(lightened(input, k).name(QColor::HexArgb)));
    QVERIFY2(near(darkened(input, k), darker, 1), qPrintable(darkened(input, k).name(QColor::HexArgb)));
}

void TestWidgets::minimum_sizes_data()
{
    // Widgets can't be copied into a table, so a row holds a function that makes one. The caller
    // owns the result, as none of the factories sets a parent.
    QTest::addColumn<WidgetFactory>("make");
    QTest::addColumn<QSize>("expected");

    // A width of 0 means that the widget sets no minimum width.
    QTest::newRow("awning") << WidgetFactory([] { return new AwningStrip(UiServices{}); }) << QSize(0, 34);
    // A stripe height of 18 gives a minimum height of 30, 12 px more. The stripe count of 13
    // leaves the minimum width at 0.
    QTest::newRow("awning of the main screen") << WidgetFactory([] {
        auto* strip = new AwningStrip(UiServices{});
        strip->set_stripe_count(13);
        strip->set_stripe_height(18);
        return strip;
    }) << QSize(0, 30);
    QTest::newRow("morale gauge") << WidgetFactory([] { return new MoraleGauge(UiServices{}); }) << QSize(96, 96);
    QTest::newRow("price bar") << WidgetFactory([] { return new PriceGradientBar; }) << QSize(0, 12);
    QTest::newRow("wheel") << WidgetFactory([] { return new LuckyWheelCanvas; }) << QSize(248, 248);
    QTest::newRow("sparkline") << WidgetFactory([] { return new Sparkline(UiServices{}); }) << QSize(96, 36);
}

void TestWidgets::minimum_sizes()
{
    QFETCH(WidgetFactory, make);
    QFETCH(QSize, expected);
    const std::unique_ptr<QWidget> widget(make());
    QCOMPARE(widget->minimumSize(), expected);
}

void TestWidgets::widgets_ignore_pointer()
{
    // With this attribute set, Qt passes mouse events to whatever lies beneath the widget, so
    // these decorations can't swallow clicks. On failure the message names the class concerned.
    const std::unique_ptr<QWidget> widgets[] = {
        std::make_unique<AwningStrip>(UiServices{}), std::make_unique<MoraleGauge>(UiServices{}), std::make_unique<PriceGradientBar>(),
        std::make_unique<LuckyWheelCanvas>(), std::make_unique<Sparkline>(UiServices{}),
    };
    for (const auto& widget : widgets)
        QVERIFY2(widget->testAttribute(Qt::WA_TransparentForMouseEvents), widget->metaObject()->className());
}

// Awning of 400 × 34 with 4 stripes of 100 px: the body ends at 19 and the scallops at 31.
void TestWidgets::awning_stripes_data()
{
    QTest::addColumn<int>("theme"); // -1: none, 0: light, 1: dark
    QTest::addColumn<QColor>("color_a");
    QTest::addColumn<QColor>("color_b");
    QTest::addColumn<QColor>("header");

    QTest::newRow("no theme") << -1 << QColor(0x1C, 0x57, 0x3A) << QColor(0xFF, 0xFF, 0xFF) << QColor(0x1C, 0x57, 0x3A);
    QTest::newRow("light") << 0 << QColor(0x1C, 0x57, 0x3A) << QColor(0xFF, 0xFF, 0xFF) << QColor(0x1C, 0x57, 0x3A);
    // The dark palette changes the second stripe colour alone; the first one and the header keep
    // their light values.
    QTest::newRow("dark") << 1 << QColor(0x1C, 0x57, 0x3A) << QColor(0xE6, 0xEC, 0xE8) << QColor(0x1C, 0x57, 0x3A);
}

void TestWidgets::awning_stripes()
{
    QFETCH(int, theme);
    QFETCH(QColor, color_a);
    QFETCH(QColor, color_b);
    QFETCH(QColor, header);

    // Declared ahead of the strip so that the services outlive it; stays null in the row without a
    // theme.
    std::unique_ptr<ThemeScope> scope;
    if (theme >= 0)
        scope = std::make_unique<ThemeScope>(theme == 1);
    AwningStrip strip{scope ? scope->ui() : UiServices{}};
    strip.set_stripe_count(4);
    // Red and blue match no expected colour, so a themed strip that kept them after show() would
    // fail the pixel checks below.
    strip.set_colors(Qt::red, Qt::blue); // replaced from the palette once shown with a theme
    if (!scope)
        strip.set_colors(color_a, color_b);
    strip.resize(400, 34);
    strip.show();
    const QImage image = paint(strip, QSize(400, 34));

    for (int i = 0; i < 4; ++i) {
        // Stripe i covers x from 100 i to 100 i + 99. The probe at +60 keeps clear of the fold
        // band checked at +25, and y 10 is inside the body.
        EXPECT_PIXEL(image, 100 * i + 60, 10, i % 2 == 0 ? color_a : color_b);
        EXPECT_PIXEL(image, 100 * i + 50, 29, i % 2 == 0 ? color_a : color_b); // scallop bottom
    }
    EXPECT_PIXEL(image, 100, 32, header); // between two scallops
    // x 160 belongs to stripe 1, which has color_b, yet the top rows show a darkened color_a: the
    // rail runs across the stripes without taking their colours.
    EXPECT_PIXEL(image, 160, 1, darkened(color_a, 0.24));
    // Fold bands: white at 14 % on even stripes, black at 4 % on odd ones.
    EXPECT_PIXEL(image, 25, 10, over(with_alpha(Qt::white, 0.14), color_a));
    // x 125 is 25 px into stripe 1, the same offset as the band at x 25 in stripe 0. Over white,
    // black at 4 % gives 255 × 0.96, about 245.
    EXPECT_PIXEL(image, 125, 10, over(with_alpha(Qt::black, 0.04), color_b));
}

void TestWidgets::awning_follows_theme_changes()
{
    ThemeScope scope(false);
    AwningStrip strip{scope.ui()};
    strip.resize(440, 34);
    strip.show();
    // No colours were set by hand, so this value can only have come from the theme.
    QCOMPARE(strip.color_b(), scope.color("awning_b"));

    scope.services->theme()->toggle_theme();
    // The event loop isn't run between the toggle and this check, so the strip has to take the new
    // colour during toggle_theme() itself, not in a later event.
    QCOMPARE(strip.color_b(), QColor(0xE6, 0xEC, 0xE8));
    // At this width and the default stripe count, x 60 falls on a stripe of the second colour. The
    // check shows that the new colour reaches the painting and not just the getter.
    EXPECT_PIXEL(paint(strip, QSize(440, 34)), 60, 10, QColor(0xE6, 0xEC, 0xE8));

    // Shown again, the strip still follows the theme.
    strip.hide();
    // The second toggle below goes from dark back to light, so a strip that stopped listening when
    // hidden would keep 0xE6ECE8 and fail.
    strip.show();
    scope.services->theme()->toggle_theme();
    QCOMPARE(strip.color_b(), QColor(0xFF, 0xFF, 0xFF));
}

void TestWidgets::awning_draws_at_least_four_stripes()
{
    AwningStrip strip{UiServices{}};
    // If two stripes were really drawn, each would be 200 px wide and x 160 would still be green.
    // The loop expects white there, as four stripes of 100 px give.
    strip.set_stripe_count(2);
    const QImage image = paint(strip, QSize(400, 34));
    for (int i = 0; i < 4; ++i)
        EXPECT_PIXEL(image, 100 * i + 60, 10, i % 2 == 0 ? QColor(0x1C, 0x57, 0x3A) : QColor(Qt::white));
}

// A 96 × 96 gauge without a theme: centre (48, 48), ring radius 39, face centre 18 px below.
void TestWidgets::morale_bands_data()
{
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("ring");
    QTest::addColumn<Mouth>("mouth");

    // Ring colour and mouth have separate limits: green from 70, gold from 40, coral below; smile
    // from 60, flat from 40, frown below. Both go by the stored value while the text is rounded,
    // so 69.5 reads 70% but is still gold.
    QTest::newRow("high") << 80.0 << 80.0 << "80%" << GREEN << Mouth::Smile;
    QTest::newRow("green from 70") << 70.0 << 70.0 << "70%" << GREEN << Mouth::Smile;
    QTest::newRow("reads 70 in gold") << 69.5 << 69.5 << "70%" << GOLD << Mouth::Smile;
    QTest::newRow("smiles from 60") << 60.0 << 60.0 << "60%" << GOLD << Mouth::Smile;
    QTest::newRow("reads 60 but neutral") << 59.9 << 59.9 << "60%" << GOLD << Mouth::Flat;
    QTest::newRow("gold from 40") << 40.0 << 40.0 << "40%" << GOLD << Mouth::Flat;
    QTest::newRow("reads 40 in coral") << 39.6 << 39.6 << "40%" << CORAL << Mouth::Frown;
    QTest::newRow("below zero") << -5.0 << 0.0 << "0%" << CORAL << Mouth::Frown;
    QTest::newRow("above 100") << 150.0 << 100.0 << "100%" << GREEN << Mouth::Smile;
    // NaN compares false with everything, so it can slip through a plain range check; the gauge
    // has to store 0 for it.
    QTest::newRow("not a number") << std::nan("") << 0.0 << "0%" << CORAL << Mouth::Frown;
}

void TestWidgets::morale_bands()
{
    QFETCH(double, input);
    QFETCH(double, stored);
    QFETCH(QString, text);
    QFETCH(QColor, ring);
    QFETCH(Mouth, mouth);

    MoraleGauge gauge{UiServices{}};
    gauge.set_morale(input);
    QCOMPARE(gauge.morale_pct(), stored);
    QCOMPARE(gauge.value_text(), text);
    QCOMPARE(gauge.ring_color(), ring);
    QCOMPARE(gauge.track_color(), QColor(0xD4, 0xDF, 0xCC));

    const QImage image = paint(gauge, QSize(96, 96));
    const QPointF c(48, 48);
    // Halfway along the arc and halfway along the rest of the ring.
    const QPoint on_arc = on_circle(c, 39, -PI / 2 + PI * stored / 100);
    // The arc starts at the top and sweeps 2 PI × stored / 100 clockwise, so its middle is PI ×
    // stored / 100 past the top. For 80 that is 144°, while the remaining 72° of track have their
    // middle at 324°, which is 180° × 1.8.
    const QPoint on_track = on_circle(c, 39, -PI / 2 + PI * (1 + stored / 100));
    // At 0 there is no arc and at 100 no track, so the matching probe would hit the other colour;
    // the two conditions skip it.
    if (stored > 1)
        EXPECT_PIXEL(image, on_arc.x(), on_arc.y(), ring);
    if (stored < 99)
        EXPECT_PIXEL(image, on_track.x(), on_track.y(), QColor(0xD4, 0xDF, 0xCC));

    // The mouth's centre line crosses x = 48 at 6 px (smile), 4.5 px (flat) or 3 px (frown) below the eyes.
    const int eyes_y = 66;
    // The face is a disc of the ring colour at 8 % over whatever is behind the gauge.
    const QColor disc = over(with_alpha(ring, 0.08), BACKGROUND);
    // Pixel row y covers y to y + 1. The smile's line at 66 + 6 = 72 has row 71 just above it, the
    // flat line at 70.5 is the middle of row 70, and the frown's line at 69 has row 68 just above
    // it.
    const int smile_y = eyes_y + 5, flat_y = eyes_y + 4, frown_y = eyes_y + 2;
    // The wide tolerance of 40 accepts rows that antialiasing covers only in part, and still keeps
    // the faint disc apart from the ring colour.
    const auto mouth_at = [&](int y) { return near(image.pixelColor(48, y), ring, 40); };
    // Both sides are booleans, so each row of the table checks that the expected mouth is
    // recognised and that the other two are not.
    QCOMPARE(mouth_at(smile_y) && !mouth_at(frown_y), mouth == Mouth::Smile);
    QCOMPARE(mouth_at(frown_y) && !mouth_at(smile_y), mouth == Mouth::Frown);
    // A flat mouth has to paint row 70 and leave rows 72 and 67 clear.
    QCOMPARE(mouth_at(flat_y) && !mouth_at(smile_y + 1) && !mouth_at(frown_y - 1), mouth == Mouth::Flat);
    EXPECT_PIXEL(image, 48, eyes_y - 4, disc);
    EXPECT_PIXEL(image, 53, eyes_y, ring); // right eye
}

// A 400 × 400 gauge (ring radius 191) makes the ends of the arc several pixels long.
void TestWidgets::morale_progress_arc_data()
{
    QTest::addColumn<double>("morale");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("on_arc");

    // At radius 191, 0.01 rad is about 1.9 px from the top. A morale of 0.4 would sweep 0.025 rad,
    // or 4.8 px, and cover the probe if it were drawn, so the row proves that such a short arc is
    // left out.
    QTest::newRow("0.4 draws no arc") << 0.4 << -PI / 2 + 0.01 << false;
    QTest::newRow("0.6 starts the arc") << 0.6 << -PI / 2 + 0.01 << true;
    QTest::newRow("arc runs clockwise") << 30.0 << 0.0 << true;
    // 30 % sweeps 108° from the top and ends 18° past three o'clock, about 0.31 rad. The probe at
    // 0 is therefore on the arc and the one at 0.45 beyond its end.
    QTest::newRow("arc stops at the value") << 30.0 << 0.45 << false;
    // The missing 0.5 % leaves a gap of 0.031 rad, about 6 px, just before the top. The probe lies
    // 1.9 px before it, so inside the gap.
    QTest::newRow("99.5 leaves a gap") << 99.5 << -PI / 2 - 0.01 << false;
    QTest::newRow("100 closes the ring") << 100.0 << -PI / 2 - 0.01 << true;
}

void TestWidgets::morale_progress_arc()
{
    QFETCH(double, morale);
    QFETCH(double, angle);
    QFETCH(bool, on_arc);

    MoraleGauge gauge{UiServices{}};
    gauge.set_morale(morale);
    const QImage image = paint(gauge, QSize(400, 400));
    const QPoint probe = on_circle(QPointF(200, 200), 191, angle);
    EXPECT_PIXEL(image, probe.x(), probe.y(), on_arc ? gauge.ring_color() : gauge.track_color());
}

void TestWidgets::morale_themed_colours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("morale");
    QTest::addColumn<QString>("ring_token");

    QTest::newRow("light green") << false << 75.0 << "accent_green";
    QTest::newRow("light gold") << false << 50.0 << "accent_gold";
    QTest::newRow("light coral") << false << 10.0 << "accent_coral";
    QTest::newRow("dark green") << true << 75.0 << "accent_green";
    QTest::newRow("dark coral") << true << 10.0 << "accent_coral";
}

void TestWidgets::morale_themed_colours()
{
    QFETCH(bool, dark);
    QFETCH(double, morale);
    QFETCH(QString, ring_token);

    ThemeScope scope(dark);
    MoraleGauge gauge{scope.ui()};
    gauge.set_morale(morale);
    QCOMPARE(gauge.ring_color(), scope.color(ring_token.toLatin1().constData()));
    QCOMPARE(gauge.track_color(), scope.color("border"));
    QCOMPARE(gauge.text_color(), scope.color("text"));

    const QImage image = paint(gauge, QSize(96, 96));
    // 0.875 of a turn from the top is beyond the longest arc in the table, 75 %, so this point is
    // on the track in every row. The top itself is on the arc in every row, as the smallest value
    // is 10.
    const QPoint on_track = on_circle(QPointF(48, 48), 39, -PI / 2 + 2 * PI * 0.875);
    EXPECT_PIXEL(image, 48, 48 - 39, gauge.ring_color());
    EXPECT_PIXEL(image, on_track.x(), on_track.y(), gauge.track_color());
}

void TestWidgets::price_bar_clamps_ratio_data()
{
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("stored");

    QTest::newRow("normal policy") << (1.0 - 0.5) / 1.5 << 1.0 / 3.0;
    QTest::newRow("above one") << 3.0 << 1.0;
    QTest::newRow("below zero") << -0.2 << 0.0;
    QTest::newRow("not a number") << std::nan("") << 0.0;
}

void TestWidgets::price_bar_clamps_ratio()
{
    QFETCH(double, input);
    QFETCH(double, stored);
    PriceGradientBar bar;
    // The ratio before any call to set_ratio().
    QCOMPARE(bar.ratio(), 0.333);
    bar.set_ratio(input);
    QCOMPARE(bar.ratio(), stored);
}

// A 280 × 12 bar: cells of 10 px, the bar from y 1.5 to 10.5, ticks at x 2, 93.24 and 278.
void TestWidgets::price_bar_scale()
{
    PriceGradientBar bar;
    bar.set_ratio(0);
    const QImage cheap = paint(bar, QSize(280, 12), Qt::black);
    bar.set_ratio(1);
    const QImage luxury = paint(bar, QSize(280, 12), Qt::black);
    // The bar is a fixed scale: the ratio is stored, but the picture is the same for 0 and 1.
    QCOMPARE(cheap, luxury);

    // x 6 is in the first cell and x 274 in the last. Both keep clear of the ticks at 2 and 278.
    EXPECT_PIXEL(cheap, 6, 6, GREEN);
    EXPECT_PIXEL(cheap, 274, 6, CORAL);
    // Of the 28 cells, cell i has t = i / 27. Up to the middle the colour goes from green to gold
    // with 2 t, after it from gold to coral with 2 (t − 0.5). x 135 is in cell 13, so 2 × 13 / 27
    // = 0.96, nearly gold; x 145 is in cell 14, at 0.04 towards coral.
    EXPECT_PIXEL(cheap, 135, 6, mix(GREEN, GOLD, 2.0 * 13 / 27)); // cells 13 and 14 meet the yellow
    EXPECT_PIXEL(cheap, 145, 6, mix(GOLD, CORAL, 2.0 * (14.0 / 27 - 0.5)));

    const QColor tick = over(with_alpha(Qt::white, 0.65), Qt::black);
    // Row 0 lies above the bar, so the ticks are blended with the black background alone. The
    // middle tick stands at 280 × 0.333 = 93.24.
    for (int x : {2, 93, 277})
        EXPECT_PIXEL(cheap, x, 0, tick);
    // Rows 0 and 11 are outside the bar's span of 1.5 to 10.5, so they stay black where there is
    // no tick.
    EXPECT_PIXEL(cheap, 60, 0, Qt::black);
    EXPECT_PIXEL(cheap, 60, 11, Qt::black);

    // At 8 px wide the bar paints nothing, not even the ticks.
    const QImage narrow = paint(bar, QSize(8, 12), Qt::black);
    QImage blank(narrow.size(), narrow.format());
    blank.fill(Qt::black);
    QCOMPARE(narrow, blank);
}

void TestWidgets::wheel_set_slices_data()
{
    QTest::addColumn<QList<QVariantMap>>("entries");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<QColor>>("fills");
    QTest::addColumn<QList<QColor>>("texts");

    const QColor white(Qt::white);
    // Fills are handed out by position in the list. The two yellowish ones get dark text, the rest
    // white.
    QTest::newRow("wheel dialog")
        << labelled({"Kasa", "+5 Elma", "+35 Moral", "Büyük Kasa", "+10 Elma", "+3 Çay"})
        << QStringList{"Kasa", "+5 Elma", "+35 Moral", "Büyük Kasa", "+10 Elma", "+3 Çay"}
        << QList<QColor>{GREEN, GOLD, QColor(0x2F, 0x6F, 0x9F), CORAL, QColor(0x25, 0x6B, 0x49), QColor(0xE6, 0xA9, 0x3C)}
        << QList<QColor>{white, DARK_TEXT, white, white, white, DARK_TEXT};
    // `label` wins over `name`. An empty label with no name counts as missing, and so does an
    // empty map: both read "?".
    QTest::newRow("label, name, nothing")
        << QList<QVariantMap>{{{"label", "A"}, {"name", "B"}}, {{"name", "B"}}, {{"label", ""}}, {}}
        << QStringList{"A", "B", "?", "?"} << QList<QColor>{GREEN, GOLD, QColor(0x2F, 0x6F, 0x9F), CORAL}
        << QList<QColor>{white, DARK_TEXT, white, white};
    // Ten entries but eight fills: entry 8 takes fill 8 mod 8 = 0, GREEN, and entry 9 takes GOLD.
    QTest::newRow("cycle wraps after eight")
        << labelled({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}
        << QList<QColor>{GREEN, GOLD, QColor(0x2F, 0x6F, 0x9F), CORAL, QColor(0x25, 0x6B, 0x49), QColor(0xE6, 0xA9, 0x3C),
                         QColor(0x6C, 0x5C, 0xE7), QColor(0xD6, 0x45, 0x50), GREEN, GOLD}
        << QList<QColor>{white, DARK_TEXT, white, white, white, DARK_TEXT, white, white, white, DARK_TEXT};
    // The default slices have fills of their own: slice 4 is 0x2E7D5B where the cycle has
    // 0x256B49, and slices 3 and 7 are both coral.
    QTest::newRow("empty list keeps the defaults")
        << QList<QVariantMap>{}
        << QStringList{"500 ₺", "+2 Elma", "2.5K ₺", "+5 Elma", "1K ₺", "Çay x2", "10K ₺", "+10 Elma"}
        << QList<QColor>{GREEN, GOLD, QColor(0x2F, 0x6F, 0x9F), CORAL, QColor(0x2E, 0x7D, 0x5B), QColor(0xE0, 0x9F, 0x3E),
                         QColor(0x7A, 0x49, 0x88), CORAL}
        << QList<QColor>{white, DARK_TEXT, white, white, white, DARK_TEXT, white, white};
}

void TestWidgets::wheel_set_slices()
{
    QFETCH(QList<QVariantMap>, entries);
    QFETCH(QStringList, labels);
    QFETCH(QList<QColor>, fills);
    QFETCH(QList<QColor>, texts);

    LuckyWheelCanvas wheel;
    wheel.set_slices(entries);
    const QList<LuckyWheelCanvas::Slice>& slices = wheel.slices();
    QCOMPARE(slices.size(), labels.size());
    for (qsizetype i = 0; i < slices.size(); ++i) {
        QCOMPARE(slices[i].label, labels[i]);
        QCOMPARE(slices[i].color, fills[i]);
        QCOMPARE(slices[i].text, texts[i]);
    }

    // An empty list changes nothing, whatever the wheel holds: after the row with six entries
    // there are still six slices, not the eight defaults.
    wheel.set_slices({});
    QCOMPARE(wheel.slices().size(), labels.size());
}

// A 248 × 248 wheel: centre (124, 124), radius 110. The probe sits 90 px above the centre, between
// the labels and the pointer's tip.
void TestWidgets::wheel_slice_under_pointer_data()
{
    QTest::addColumn<int>("count"); // 0: the default slices
    QTest::addColumn<double>("angle");
    QTest::addColumn<QColor>("expected");

    // Slice i begins at angle + i × step and runs clockwise, and the pointer is at −PI/2. Turning
    // the wheel to −PI/2 − (i + 0.5) × step therefore brings the middle of slice i under the
    // pointer.
    const double eighth = PI / 4;
    QTest::newRow("default slice 0") << 0 << -PI / 2 - 0.5 * eighth << GREEN;
    QTest::newRow("default slice 2") << 0 << -PI / 2 - 2.5 * eighth << QColor(0x2F, 0x6F, 0x9F);
    // 6 PI is three full turns, so the picture is that of slice 6 without them.
    QTest::newRow("default slice 6 after turns") << 0 << -PI / 2 - 6.5 * eighth + 6 * PI << QColor(0x7A, 0x49, 0x88);
    // From angle 0 the pointer at the top is 270° round the wheel; 270 / 60 = 4.5, the middle of
    // slice 4.
    QTest::newRow("six slices at angle 0") << 6 << 0.0 << QColor(0x25, 0x6B, 0x49);
    QTest::newRow("six slices, slice 1") << 6 << -PI / 2 - 1.5 * PI / 3 << GOLD;
}

void TestWidgets::wheel_slice_under_pointer()
{
    QFETCH(int, count);
    QFETCH(double, angle);
    QFETCH(QColor, expected);

    LuckyWheelCanvas wheel;
    if (count > 0) {
        QStringList labels;
        for (int i = 0; i < count; ++i)
            labels << QString::number(i);
        wheel.set_slices(labelled(labels));
    }
    wheel.set_angle(angle);
    // The angle is kept as given and not reduced to one turn: the row with extra turns stores
    // 3.875 PI.
    QCOMPARE(wheel.wheel_angle(), angle);
    const QImage image = paint(wheel, QSize(248, 248));
    EXPECT_PIXEL(image, 124, 124 - 90, expected);
    EXPECT_PIXEL(image, 124, 10, QColor(0xD9, 0x4E, 0x34)); // pointer
    EXPECT_PIXEL(image, 124, 0, Qt::white);                  // its outline along the base
    EXPECT_PIXEL(image, 124, 124, Qt::white);                         // hub
    // 19 px from the centre is the dark green edge around the white hub.
    EXPECT_PIXEL(image, 124 + 19, 124, QColor(0x1C, 0x57, 0x3A));
}

void TestWidgets::wheel_starts_at_three_o_clock()
{
    LuckyWheelCanvas wheel;
    const QImage image = paint(wheel, QSize(248, 248));
    // Both probes are 90 px right of the centre, a few pixels either side of the line at angle 0
    // where slice 7 meets slice 0.
    EXPECT_PIXEL(image, 124 + 90, 124 + 6, GREEN); // slice 0 runs clockwise from three o'clock
    EXPECT_PIXEL(image, 124 + 90, 124 - 7, CORAL); // slice 7 ends there
    EXPECT_PIXEL(image, 124 + 115, 124, QColor(0xD9, 0x4E, 0x34)); // peg on the boundary: its dot
    EXPECT_PIXEL(image, 124 + 115, 124 - 3, Qt::white);            // and the white around it
    // (236, 146) is 112 px right of and 22 px below the centre: about 114 px out, beyond the
    // slices' radius of 110, and 11° past the peg at three o'clock.
    EXPECT_PIXEL(image, 236, 146, GOLD);                           // rim between two pegs
}

void TestWidgets::wheel_too_small_draws_nothing()
{
    LuckyWheelCanvas wheel;
    // Without this the minimum of 248 × 248 would stop paint() from making the wheel any smaller.
    wheel.setMinimumSize(0, 0);
    const QImage small = paint(wheel, QSize(76, 76));
    QImage blank(small.size(), small.format());
    blank.fill(BACKGROUND);
    QCOMPARE(small, blank);
    // Two pixels more and the wheel appears, with its white hub in the middle. The limit lies
    // between 76 and 78.
    EXPECT_PIXEL(paint(wheel, QSize(78, 78)), 39, 39, Qt::white);
}

// A wheel at rest keeps its picture between repaints; new slices or a turn show on the next paint.
void TestWidgets::wheel_at_rest_repaints_the_same()
{
    // Compares the colour channels with a tolerance of 2 and stops at the first pixel beyond it.
    // The loops follow the size of `a`, so both images have to be equally large.
    auto differs = [](const QImage& a, const QImage& b) {
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                if (std::abs(p.red() - q.red()) > 2 || std::abs(p.green() - q.green()) > 2
                    || std::abs(p.blue() - q.blue()) > 2)
                    return true;
            }
        }
        return false;
    };
    LuckyWheelCanvas wheel;
    // The pointer is 0.6 PI = 108° into the wheel. That is 108 / 45 = 2.4 with eight slices and
    // 108 / 60 = 1.8 with six, so replacing the slices changes the colour under the pointer
    // without any turn.
    wheel.set_angle(-PI / 2 - 0.6 * PI); // default slice 2 under the pointer; of six, slice 1
    const QImage first = paint(wheel, QSize(248, 248));
    EXPECT_PIXEL(first, 124, 124 - 90, QColor(0x2F, 0x6F, 0x9F));
    for (int repaint = 0; repaint < 3; ++repaint)
        QVERIFY(!differs(paint(wheel, QSize(248, 248)), first));

    wheel.set_slices(labelled({"0", "1", "2", "3", "4", "5"}));
    EXPECT_PIXEL(paint(wheel, QSize(248, 248)), 124, 124 - 90, GOLD);
    // Paints once more with the new slices, so that the wheel is at rest again and the turn below
    // has a kept picture to replace.
    paint(wheel, QSize(248, 248));
    wheel.set_angle(0.0);
    EXPECT_PIXEL(paint(wheel, QSize(248, 248)), 124, 124 - 90, QColor(0x25, 0x6B, 0x49));
}

void TestWidgets::sparkline_series_colours_data()
{
    QTest::addColumn<int>("theme"); // -1: none, 0: light, 1: dark
    QTest::addColumn<bool>("positive");
    QTest::addColumn<QColor>("line");
    QTest::addColumn<QColor>("grid");

    QTest::newRow("rising without theme") << -1 << true << GREEN << QColor(0, 0, 0, 20);
    QTest::newRow("falling without theme") << -1 << false << CORAL << QColor(0, 0, 0, 20);
    QTest::newRow("rising light") << 0 << true << GREEN << QColor(0xD4, 0xDF, 0xCC);
    QTest::newRow("falling dark") << 1 << false << QColor(0xE5, 0x6A, 0x54) << QColor(0x2D, 0x3D, 0x33);
}

void TestWidgets::sparkline_series_colours()
{
    QFETCH(int, theme);
    QFETCH(bool, positive);
    QFETCH(QColor, line);
    QFETCH(QColor, grid);

    std::unique_ptr<ThemeScope> scope;
    if (theme >= 0)
        scope = std::make_unique<ThemeScope>(theme == 1);
    Sparkline spark{scope ? scope->ui() : UiServices{}};
    // The values rise in every row, even the falling ones: the flag alone picks the colour, not
    // the data.
    spark.set_series({4, 7}, positive);
    QCOMPARE(spark.line_color(), line);
    QVERIFY(near(spark.grid_color(), grid, 1));
    // rgb() ignores alpha, so this compares the hue and the next line the opacity. Stored in 8
    // bits, 0.18 may come back as 46 / 255 = 0.1804, hence the margin.
    QCOMPARE(spark.fill_color().rgb(), line.rgb());
    QVERIFY(std::abs(spark.fill_color().alphaF() - 0.18) < 0.005);
}

// A 96 × 36 sparkline: the line runs from x 2 to x 92, the lowest value at y 31, the highest at y 5.
void TestWidgets::sparkline_paint_data()
{
    QTest::addColumn<QList<double>>("series");
    QTest::addColumn<QList<double>>("stored");
    QTest::addColumn<QList<QPoint>>("on_line");

    QTest::newRow("empty") << QList<double>{} << QList<double>{} << QList<QPoint>{};
    // A line needs two points, so a single value is stored twice.
    QTest::newRow("one value is flat") << QList<double>{7} << QList<double>{7, 7}
                                       << QList<QPoint>{{3, 31}, {47, 31}, {91, 31}};
    // With no range to scale by, the values sit at the lowest position, y 31, rather than in the
    // middle.
    QTest::newRow("equal values are flat") << QList<double>{3, 3, 3, 3} << QList<double>{3, 3, 3, 3}
                                           << QList<QPoint>{{3, 31}, {47, 31}, {91, 31}};
    // The line falls 26 px in y over 90 px in x. A quarter of the way, at x 24.5, y is 31 − 6.5 =
    // 24.5, which is pixel (24, 24).
    QTest::newRow("two values rise") << QList<double>{1, 2} << QList<double>{1, 2}
                                     << QList<QPoint>{{2, 30}, {24, 24}, {47, 17}, {92, 5}};
    // Five values are 90 / 4 = 22.5 px apart: x 2, 24.5, 47, 69.5 and 92. The last value, 5, is
    // half the range, so y = 31 − 13 = 18.
    QTest::newRow("many values") << QList<double>{0, 10, 0, 10, 5} << QList<double>{0, 10, 0, 10, 5}
                                 << QList<QPoint>{{2, 30}, {24, 5}, {46, 30}, {69, 5}, {92, 18}};
}

void TestWidgets::sparkline_paint()
{
    QFETCH(QList<double>, series);
    QFETCH(QList<double>, stored);
    QFETCH(QList<QPoint>, on_line);

    Sparkline spark{UiServices{}};
    spark.set_series(series, true);
    QCOMPARE(spark.points(), stored);
    const QImage image = paint(spark, QSize(96, 36), Qt::white);
    if (stored.isEmpty()) {
        QImage blank(image.size(), image.format());
        blank.fill(Qt::white);
        QCOMPARE(image, blank);
        return;
    }
    for (const QPoint& p : on_line)
        EXPECT_PIXEL(image, p.x(), p.y(), GREEN);
    const bool flat = stored.size() == 2 && stored[0] == stored[1];
    const QColor fill = over(with_alpha(GREEN, 0.18), Qt::white);
    // y 34 is below the line's lowest position, 31, so the fill reaches past the line there
    // whatever the series.
    EXPECT_PIXEL(image, flat ? 47 : 24, 34, fill); // under the line
    EXPECT_PIXEL(image, 47, 2, Qt::white);        // above it
}

void TestWidgets::sparkline_points_stay_inside_data()
{
    QTest::addColumn<QList<double>>("series");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("last"); // where the latest value sits; (-1, -1): anywhere inside

    // At 92 × 34 the last point is at x 92 − 4 = 88, the highest value at y 5 and the lowest at y
    // 34 − 5 = 29.
    const QSizeF row(92, 34);
    const QPointF anywhere(-1, -1);
    // The range is 2e308, more than a double can hold. Computed plainly it becomes infinite and
    // spoils every position divided by it.
    QTest::newRow("range past the largest double") << QList<double>{-1e308, 1e308} << row << QPointF(88, 5);
    QTest::newRow("largest doubles, falling") << QList<double>{1.7e308, 0, -1.7e308} << row << QPointF(88, 29);
    QTest::newRow("not numbers") << QList<double>{NaN, INF, -INF, NaN} << row << QPointF(88, 29);
    // The last value is infinite, yet it is placed at the bottom, y 29, and not at the top as the
    // largest.
    QTest::newRow("not numbers among prices") << QList<double>{40, NaN, 50, INF} << row << QPointF(88, 29);
    QTest::newRow("tiny values") << QList<double>{5e-324, -5e-324, 1e-300} << row << anywhere;
    // Neighbouring doubles: the range is the smallest step that exists at this size, so scaling
    // has hardly any precision to work with. The row asks just for points inside the area.
    QTest::newRow("one step of a huge price") << QList<double>{1e300, std::nextafter(1e300, INF)} << row << anywhere;
    QTest::newRow("too small a widget") << QList<double>{0, 1e308} << QSizeF(1, 1) << anywhere;
    QTest::newRow("no room at all") << QList<double>{-1e308, 1e308} << QSizeF(0, 0) << QPointF(0, 0);
}

void TestWidgets::sparkline_points_stay_inside()
{
    QFETCH(QList<double>, series);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, last);

    const QPolygonF line = sparkline_points(series, size);
    // One point per value, in order: values that are not numbers are placed somewhere and not
    // dropped.
    QCOMPARE(line.size(), series.size());
    for (const QPointF& p : line) {
        QVERIFY2(std::isfinite(p.x()) && std::isfinite(p.y()), qPrintable(QStringLiteral("%1, %2").arg(p.x()).arg(p.y())));
        QVERIFY(p.x() >= 0 && p.x() <= size.width());
        QVERIFY(p.y() >= 0 && p.y() <= size.height());
    }
    if (last.x() >= 0) {
        QCOMPARE(line.last().x(), last.x());
        QCOMPARE(line.last().y(), last.y());
    }
    // One value alone makes no line here. The widget still draws one because it stores a single
    // value twice.
    QVERIFY(sparkline_points({1e308}, size).isEmpty());
}

// Figures from outside (a server, a damaged save) reach these widgets; whatever they are, a paint
// draws finite shapes and takes no longer than a normal one. A paint with a shape of no number
// in it used to take seconds.
void TestWidgets::hostile_figures_paint_quickly_data()
{
    QTest::addColumn<WidgetFactory>("make");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("green"); // a pixel the widget paints green, (-1, -1) when none is known

    const QPoint none(-1, -1);
    // The series is captured by value, since the factory runs after this function has returned.
    const auto spark = [](QList<double> series) {
        return WidgetFactory([series] {
            auto* widget = new Sparkline(UiServices{});
            widget->set_series(series, true);
            return widget;
        });
    };
    // Alternates between the two extremes. The last index, 999999, is odd, so the latest value is
    // the highest and its dot is at y 5.
    QList<double> many(1'000'000);
    for (qsizetype i = 0; i < many.size(); ++i)
        many[i] = (i % 2 ? 1e308 : -1e308);
    // The latest value's dot: at the top right for the highest value, at the bottom right for the lowest.
    QTest::newRow("sparkline past the largest double") << spark({-1e308, 1e308}) << QSize(92, 34) << QPoint(88, 5);
    QTest::newRow("sparkline of no numbers") << spark({NaN, INF, -INF}) << QSize(92, 34) << none;
    QTest::newRow("sparkline of no numbers among prices") << spark({NaN, 40, INF, 30}) << QSize(92, 34) << QPoint(88, 29);
    QTest::newRow("sparkline of a million points") << spark(many) << QSize(92, 34) << QPoint(88, 5);
    // Each figure goes to four widgets. It is part of the row name, which keeps the names
    // distinct.
    for (double figure : {NaN, INF, -INF, 1e308, -1e308}) {
        const QString what = QString::number(figure);
        QTest::addRow("morale %s", qPrintable(what)) << WidgetFactory([figure] {
            auto* gauge = new MoraleGauge(UiServices{});
            gauge->set_morale(figure);
            return gauge;
        }) << QSize(96, 96) << none;
        QTest::addRow("price bar %s", qPrintable(what)) << WidgetFactory([figure] {
            auto* bar = new PriceGradientBar;
            bar->set_ratio(figure);
            return bar;
        }) << QSize(280, 12) << none;
        QTest::addRow("progress bar %s", qPrintable(what)) << WidgetFactory([figure] {
            auto* bar = new UiProgressBar(GREEN, GOLD, 10, 5);
            bar->set_value(figure);
            return bar;
        }) << QSize(200, 10) << none;
        QTest::addRow("wheel %s", qPrintable(what)) << WidgetFactory([figure] {
            auto* wheel = new LuckyWheelCanvas;
            wheel->set_angle(figure);
            return wheel;
        }) << QSize(248, 248) << none;
    }
    QImage knob(QSize(20, 20), QImage::Format_ARGB32);
    knob.fill(Qt::white);
    // The span from INT_MIN to INT_MAX is 4294967295, too large for an int, so a position computed
    // from the difference in int would overflow. Both ends and the middle are tried.
    for (const int value : {INT_MIN, 0, INT_MAX}) {
        QTest::addRow("slider over every int at %d", value) << WidgetFactory([knob, value] {
            auto* slider = new KnobSlider(knob);
            // The range is set first, so that the value is within it when it is set.
            slider->setRange(INT_MIN, INT_MAX);
            slider->setValue(value);
            return slider;
        }) << QSize(200, 30) << none;
    }
}

void TestWidgets::hostile_figures_paint_quickly()
{
    QFETCH(WidgetFactory, make);
    QFETCH(QSize, size);
    QFETCH(QPoint, green);

    const std::unique_ptr<QWidget> widget(make());
    // The casts give null for other classes, so each row runs just the checks for its own widget
    // before painting.
    if (auto* wheel = qobject_cast<LuckyWheelCanvas*>(widget.get()))
        QVERIFY(std::isfinite(wheel->wheel_angle()));
    if (auto* spark = qobject_cast<Sparkline*>(widget.get())) {
        // However long the series, the widget keeps at most MAX_POINTS of it, which bounds the
        // work of a paint.
        QVERIFY(spark->points().size() <= Sparkline::MAX_POINTS);
        for (double p : spark->points())
            QVERIFY(std::isfinite(p));
    }
    if (auto* slider = qobject_cast<KnobSlider*>(widget.get())) {
        // The knob's position depends on the slider's width, so the size has to be set before
        // asking for it. Half of the 20 px knob is 10, so its centre has to stay within 10 to 190
        // to be fully visible at 200.
        slider->resize(size);
        const QPoint centre = slider->knob_centre(slider->value());
        QVERIFY2(centre.x() >= 10 && centre.x() <= size.width() - 10, qPrintable(QString::number(centre.x())));
    }
    QElapsedTimer timer;
    // Started after the widget is built and filled, so the limit of 1500 ms covers three paints
    // and not the preparation of a long series.
    timer.start();
    QImage image;
    for (int frame = 0; frame < 3; ++frame)
        image = paint(*widget, size);
    QVERIFY2(timer.elapsed() < 1500, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    if (green.x() >= 0)
        EXPECT_PIXEL(image, green.x(), green.y(), GREEN);
}

// Supplies main() with the application object that widgets need. The generated include after it
// carries the meta-object code, as the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
