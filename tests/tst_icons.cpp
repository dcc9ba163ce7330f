/*
 * Checks UiIcon mainly by drawing pictograms into small images and reading the pixels back. paint
 * goes straight to the static paint_icon, while render goes through a widget; count_opaque and
 * is_blank reduce the images to values a test can compare. PRIMARY and SECONDARY serve as markers,
 * so the colour of a pixel tells which part of a drawing it belongs to. ICONS feeds the tests that
 * run over the whole icon table and is itself compared with UiIcon::NAMES(), which keeps the two
 * lists in step. The widget tests also cover the defaults, the colour setters and repainting after
 * a colour change.
 */
#include "ui/kit/Fonts.h"
#include "ui/kit/UiIcon.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Both colours must be opaque and differ from each other: count_opaque looks for an exact match,
// so equal colours would merge the parts they are meant to tell apart.
const QColor PRIMARY{0x20, 0x40, 0xC0};
const QColor SECONDARY{0xFF, 0x00, 0xFF}; // appears nowhere else in any drawing

// Every icon in the order of the icon table, and whether its drawing has parts in the secondary colour.
const std::vector<std::pair<QString, bool>> ICONS = {
    {"shop", false},     {"upgrade", false}, {"store", true},     {"quest", false},
    {"staff", false},    {"branch", false},  {"hal", true},       {"settings", false},
    {"coin", true},      {"apple", false},   {"crown", false},    {"star", false},
    {"flame", true},     {"gift", true},     {"wheel", true},     {"album", true},
    {"festival", false}, {"tea", true},      {"sun", false},      {"rain", true},
    {"snow", false},     {"lock", false},    {"check", false},    {"plus", false},
    {"trend_up", false}, {"trend_down", false}, {"chat", false},  {"alert", false},
    {"close", false},    {"refresh", false}, {"chart", true},     {"users", false},
};

// Draws one icon without a widget; whatever the drawing does not cover keeps alpha 0. The box
// spans the whole image, so a width unlike the height gives a non-square box.
QImage paint(const QString& name, int width, int height, const QColor& primary = PRIMARY,
             const QColor& secondary = SECONDARY)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    UiIcon::paint_icon(painter, QRectF(0, 0, width, height), name, primary, secondary);
    return image;
}

// DrawChildren without DrawWindowBackground keeps the widget's background out of the image, which
// stays transparent around the drawing. The image takes the widget's current size, so resize the
// icon first.
QImage render(UiIcon& icon)
{
    QImage image(icon.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    icon.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Compares alpha as well as colour. Antialiased edge pixels are blends and normally do not match,
// so the count gives the fully covered area rather than the whole shape.
int count_opaque(const QImage& image, const QColor& color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == color.rgba() ? 1 : 0;
    return count;
}

// A single pixel with any alpha makes the image count as drawn, so even a faint antialiased trace
// is noticed.
bool is_blank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace

// The pictograms: what each draws, the fallback disc, scaling and the colours of the widget.
class TestIcons : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test. The coin glyph test measures with a default
    // QFont, which takes the application font, so the font has to be in place by then.
    void initTestCase() { Fonts::install_application_font(); }

    void names_follow_the_icon_table();
    void every_icon_draws_its_own_picture_data();
    void every_icon_draws_its_own_picture();
    void secondary_colour_only_where_the_drawing_uses_it_data();
    void secondary_colour_only_where_the_drawing_uses_it();
    void unknown_name_draws_the_fallback_disc_data();
    void unknown_name_draws_the_fallback_disc();
    void tiny_box_draws_nothing_data();
    void tiny_box_draws_nothing();

    void non_square_box_draws_at_the_smaller_side_data();
    void non_square_box_draws_at_the_smaller_side();
    void stroke_width_follows_the_size_data();
    void stroke_width_follows_the_size();
    void coin_glyph_font_size_follows_the_size_data();
    void coin_glyph_font_size_follows_the_size();

    void widget_paints_what_the_drawing_paints_data();
    void widget_paints_what_the_drawing_paints();
    void make_sets_name_colours_and_minimum_size();
    void invalid_colours_keep_the_current_ones();
    void set_color_leaves_the_secondary_parts_data();
    void set_color_leaves_the_secondary_parts();
};

void TestIcons::names_follow_the_icon_table()
{
    QStringList expected;
    for (const auto& icon : ICONS)
        expected << icon.first;
    // Compares order and length too, so a change to the icon table must be repeated in ICONS.
    // Without this check a new icon would just be absent from the rows that ICONS feeds.
    QCOMPARE(UiIcon::NAMES(), expected);
}

void TestIcons::every_icon_draws_its_own_picture_data()
{
    QTest::addColumn<QString>("name");
    for (const auto& icon : ICONS)
        QTest::newRow(qPrintable(icon.first)) << icon.first;
}

void TestIcons::every_icon_draws_its_own_picture()
{
    QFETCH(QString, name);
    const QImage image = paint(name, 48, 48);
    QVERIFY(!is_blank(image));
    // A known name that fell through to the fallback disc would still pass the blank check, so the
    // picture is also held against that of a name outside the table.
    QVERIFY(image != paint(QStringLiteral("sparkle"), 48, 48));
}

void TestIcons::secondary_colour_only_where_the_drawing_uses_it_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("uses_secondary");
    for (const auto& [name, uses] : ICONS)
        QTest::newRow(qPrintable(name)) << name << uses;
}

void TestIcons::secondary_colour_only_where_the_drawing_uses_it()
{
    QFETCH(QString, name);
    QFETCH(bool, uses_secondary);
    // The magenta is passed in for each icon, including those that should ignore it, so a count of
    // 0 shows that it did not leak into the drawing.
    const int secondary_pixels = count_opaque(paint(name, 48, 48), SECONDARY);
    if (uses_secondary)
        QVERIFY2(secondary_pixels > 0, "no pixel in the secondary colour");
    else
        QCOMPARE(secondary_pixels, 0);
}

void TestIcons::unknown_name_draws_the_fallback_disc_data()
{
    QTest::addColumn<QString>("name");
    // Three ways to miss the table: a word it does not hold, a null string and a known name in
    // another case. The last pins the lookup as case-sensitive.
    QTest::newRow("unknown upgrade kind") << QStringLiteral("sparkle");
    QTest::newRow("empty") << QString();
    QTest::newRow("other case") << QStringLiteral("Shop");
}

void TestIcons::unknown_name_draws_the_fallback_disc()
{
    QFETCH(QString, name);
    // 100 px: r = 42, so the disc reaches 30.24 px from the centre at (50, 50).
    const QImage image = paint(name, 100, 100);
    // A pixel's centre lies half a pixel beyond its index: pixel 78 is centred at 78.5, which is
    // 28.5 px from the middle and inside the disc. Pixel 82 further down is 32.5 px out and must
    // stay empty.
    QCOMPARE(image.pixel(50, 50), PRIMARY.rgba());
    QCOMPARE(image.pixel(50 + 28, 50), PRIMARY.rgba());
    QCOMPARE(image.pixel(50, 50 - 29), PRIMARY.rgba());
    QCOMPARE(qAlpha(image.pixel(50 + 32, 50)), 0);
    // Tells a disc from a square: 23.5 px along both axes is about 33.2 px from the centre,
    // outside the circle, though a square reaching 30.24 px each way would cover it.
    QCOMPARE(qAlpha(image.pixel(50 + 23, 50 + 23)), 0);
    QCOMPARE(count_opaque(image, SECONDARY), 0);
}

void TestIcons::tiny_box_draws_nothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("blank");
    // The smaller side decides, so 2 x 40 and 40 x 2 are as blank as 2 x 2. With r at 0.42 of the
    // side, 2 px gives 0.84 and 3 px gives 1.26, which must already leave a mark.
    QTest::newRow("2 x 2") << QStringLiteral("shop") << QSize(2, 2) << true;
    QTest::newRow("2 x 2 fallback") << QStringLiteral("sparkle") << QSize(2, 2) << true;
    QTest::newRow("2 wide") << QStringLiteral("coin") << QSize(2, 40) << true;
    QTest::newRow("2 high") << QStringLiteral("star") << QSize(40, 2) << true;
    QTest::newRow("3 x 3 draws") << QStringLiteral("sparkle") << QSize(3, 3) << false;
}

void TestIcons::tiny_box_draws_nothing()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, blank);
    QCOMPARE(is_blank(paint(name, size.width(), size.height())), blank);
}

void TestIcons::non_square_box_draws_at_the_smaller_side_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("offset");
    // The offset centres the square: (40 - 20) / 2 = 10 down, and (60 - 24) / 2 = 18 across for
    // the wide box. Whole pixels matter for the exact comparison, as half a pixel would change the
    // antialiasing.
    QTest::newRow("coin 20 x 40") << QStringLiteral("coin") << QSize(20, 40) << QPoint(0, 10);
    QTest::newRow("refresh 20 x 40") << QStringLiteral("refresh") << QSize(20, 40) << QPoint(0, 10);
    QTest::newRow("hal 60 x 24") << QStringLiteral("hal") << QSize(60, 24) << QPoint(18, 0);
}

void TestIcons::non_square_box_draws_at_the_smaller_side()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QPoint, offset);
    const int side = std::min(size.width(), size.height());
    const QImage square = paint(name, side, side);
    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    // The unnamed painter is destroyed at the end of this statement, which finishes the drawing
    // before expected is compared.
    QPainter(&expected).drawImage(offset, square);
    QCOMPARE(paint(name, size.width(), size.height()), expected);
}

void TestIcons::stroke_width_follows_the_size_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("lw");
    // The larger rows have lw at 0.095 of the side: 0.095 x 40 = 3.8. At 12 px that would be 1.14,
    // so the minimum of 1.5 takes over.
    QTest::newRow("12: the minimum") << 12 << 1.5;
    QTest::newRow("40") << 40 << 3.8;
    QTest::newRow("80") << 80 << 7.6;
}

void TestIcons::stroke_width_follows_the_size()
{
    QFETCH(int, side);
    QFETCH(double, lw);
    // The bar of the plus is 1.35 lw thick: its coverage, summed down one column clear of the upright
    // stroke, is its thickness.
    const QImage image = paint(QStringLiteral("plus"), side, side);
    // This lies 0.4 r right of the centre. For 40 px it is 20 + 6.72, cut to column 26, while the
    // upright stroke, 1.35 x 3.8 = 5.13 px wide, ends near 22.6.
    const int column = int(side / 2.0 + 0.4 * 0.42 * side);
    double thickness = 0;
    for (int y = 0; y < side; ++y)
        thickness += qAlpha(image.pixel(column, y)) / 255.0;
    // At 12 px the bar should measure 1.35 x 1.5 = 2.025. Without the minimum it would be about
    // 1.54, far outside the tolerance.
    QVERIFY2(std::abs(thickness - 1.35 * lw) < 0.1, qPrintable(QString::number(thickness)));
}

void TestIcons::coin_glyph_font_size_follows_the_size_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("font_size");
    QTest::newRow("10: the minimum") << 10 << 8;
    QTest::newRow("34") << 34 << 19;
    QTest::newRow("64") << 64 << 36;
}

void TestIcons::coin_glyph_font_size_follows_the_size()
{
    QFETCH(int, side);
    QFETCH(int, font_size);
    // On a white coin the magenta glyph is the only place where green drops; its height in pixels
    // gives away the font size it was drawn at.
    const QImage image = paint(QStringLiteral("coin"), side, side, Qt::white);
    // Reversed start values let the first glyph pixel set both. If none is found, drawn_height
    // becomes -side and the final check fails.
    int top = side;
    int bottom = -1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (qAlpha(image.pixel(x, y)) == 255 && qGreen(image.pixel(x, y)) < 160) {
                // Alpha 255 leaves out the soft rim of the coin. Green falls from 255 towards 0 as
                // magenta coverage grows, so below 160 means more than about 37 percent glyph, and
                // faint edge rows do not stretch the height.
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    QFont font;
    font.setPixelSize(font_size);
    const double glyph_height = QFontMetricsF(font).tightBoundingRect(QStringLiteral("\u20BA")).height();
    const int drawn_height = bottom - top + 1;
    // Whole pixel rows are held against a fractional font metric, hence one pixel of leeway either
    // way.
    QVERIFY2(std::abs(drawn_height - glyph_height) <= 1.0,
             qPrintable(QStringLiteral("%1 px drawn, %2 px expected").arg(drawn_height).arg(glyph_height)));
}

void TestIcons::make_sets_name_colours_and_minimum_size()
{
    // Only the name is given, so the checks that follow pin the default colours and size of make.
    const std::unique_ptr<UiIcon> plain(UiIcon::make(QStringLiteral("tea")));
    QCOMPARE(plain->icon_name(), QStringLiteral("tea"));
    QCOMPARE(plain->icon_color(), QColor(Qt::white));
    QCOMPARE(plain->secondary_color(), QColor(0xF2, 0xC9, 0x4C));
    QCOMPARE(plain->minimumSize(), QSize(20, 20));
    // With this attribute Qt passes mouse events to whatever lies beneath, so an icon on top of a
    // button does not swallow the click.
    QVERIFY(plain->testAttribute(Qt::WA_TransparentForMouseEvents));

    const std::unique_ptr<UiIcon> big(UiIcon::make(QStringLiteral("coin"), 34, Qt::red, Qt::blue));
    QCOMPARE(big->minimumSize(), QSize(34, 34));
    QCOMPARE(big->icon_color(), QColor(Qt::red));
    QCOMPARE(big->secondary_color(), QColor(Qt::blue));
}

void TestIcons::invalid_colours_keep_the_current_ones()
{
    // A default-constructed QColor is invalid, and both setters read it as "leave this colour
    // alone"; leaving the colours out of set_icon does the same. The later set_icon calls change
    // one colour each, and the checks show the other carried over.
    const std::unique_ptr<UiIcon> icon(UiIcon::make(QStringLiteral("coin"), 20, Qt::red, Qt::blue));
    icon->set_icon(QStringLiteral("star"));
    QCOMPARE(icon->icon_name(), QStringLiteral("star"));
    QCOMPARE(icon->icon_color(), QColor(Qt::red));
    QCOMPARE(icon->secondary_color(), QColor(Qt::blue));

    icon->set_icon(QStringLiteral("wheel"), QColor(), Qt::green);
    QCOMPARE(icon->icon_color(), QColor(Qt::red));
    QCOMPARE(icon->secondary_color(), QColor(Qt::green));

    icon->set_icon(QStringLiteral("wheel"), Qt::yellow, QColor());
    QCOMPARE(icon->icon_color(), QColor(Qt::yellow));
    QCOMPARE(icon->secondary_color(), QColor(Qt::green));

    icon->set_color(QColor());
    QCOMPARE(icon->icon_color(), QColor(Qt::yellow));
}

void TestIcons::set_color_leaves_the_secondary_parts_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("hal") << QStringLiteral("hal");
    QTest::newRow("gift") << QStringLiteral("gift");
}

void TestIcons::set_color_leaves_the_secondary_parts()
{
    QFETCH(QString, name);
    const QColor recoloured(0x10, 0xA0, 0x30);
    const std::unique_ptr<UiIcon> icon(UiIcon::make(name, 48, PRIMARY, SECONDARY));
    // render sizes its image by the actual size of the widget, while the 48 given to make is its
    // minimum, so the size is set here.
    icon->resize(48, 48);
    const QImage before = render(*icon);
    icon->set_color(recoloured);
    const QImage after = render(*icon);

    // The counts before recolouring must be above zero, or the comparisons would hold trivially as
    // 0 against 0.
    QVERIFY(count_opaque(before, SECONDARY) > 0);
    QCOMPARE(count_opaque(after, SECONDARY), count_opaque(before, SECONDARY));
    QVERIFY(count_opaque(before, PRIMARY) > 0);
    QCOMPARE(count_opaque(after, PRIMARY), 0);
    QCOMPARE(count_opaque(after, recoloured), count_opaque(before, PRIMARY));
}

// The widget draws an icon straight onto the screen the first time and from a kept picture after
// that; over a background both must give what drawing the shapes straight onto it gives, and a new
// colour must show at once.
void TestIcons::widget_paints_what_the_drawing_paints_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("side");
    for (const auto& [name, uses_secondary] : ICONS) {
        // The side is part of the row name because each icon appears three times.
        for (const int side : {13, 21, 34})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(name).arg(side))) << name << side;
    }
}

void TestIcons::widget_paints_what_the_drawing_paints()
{
    QFETCH(QString, name);
    QFETCH(int, side);
    const QColor background(0xE8, 0xEF, 0xE2);
    // The reference picture. The primary colour is a parameter so that it can be drawn again for
    // the new colour.
    auto direct = [&](const QColor& primary) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        QPainter painter(&image);
        UiIcon::paint_icon(painter, QRectF(0, 0, side, side), name, primary, SECONDARY);
        return image;
    };
    // Takes the icon from the caller because the same object has to be rendered repeatedly; a
    // fresh one would show just the first-time path.
    auto widget = [&](UiIcon& icon) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        icon.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // Blending a kept picture rounds differently from blending shape by shape, so each colour
    // channel may be off by 2. Alpha is left out since the background is opaque. Pixels of b are
    // read at the coordinates of a, so both must have the same size.
    auto near = [](const QImage& a, const QImage& b) {
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2
                    || std::abs(qBlue(p) - qBlue(q)) > 2)
                    return false;
            }
        }
        return true;
    };

    std::unique_ptr<UiIcon> icon(UiIcon::make(name, side, PRIMARY, SECONDARY));
    icon->resize(side, side);
    const QImage first = widget(*icon);
    QVERIFY(near(first, direct(PRIMARY)));
    QVERIFY(near(widget(*icon), first));
    QVERIFY(near(widget(*icon), first));
    // Painted again in another colour, the icon shows the new one.
    const QColor coral(0xFF, 0x8A, 0x75);
    icon->set_color(coral);
    // Checked twice, since the new colour has its own first and later painting; a picture kept in
    // the old colour would fail here.
    QVERIFY(near(widget(*icon), direct(coral)));
    QVERIFY(near(widget(*icon), direct(coral)));
}

// UiIcon is a widget and widgets need a QApplication, which a GUI-less test main does not create.
QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
