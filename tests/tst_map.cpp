/*
 * Drives BranchesMap through Qt Test: what it pulls from the game, theme and language, how presses
 * pick pins, how a pin's pop runs, and which colours reach the screen. A typical case sets up a
 * MapFixture, changes its services, builds the map on them and makes the map pull, either by
 * refresh_map() or by showing it. Pixel checks render into an image with paint() and compare
 * single points through EXPECT_PIXEL. Press tests also call paint() first, because it gives the
 * map the size that the pin coordinates assume.
 */
#include "ui/kit/Fonts.h"
#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Services.h"
#include "core/ThemeManager.h"
#include "TestSupport.h"
#include "visuals/BranchesMap.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// A game with its services in a temporary directory.
struct MapFixture : ServicesFixture {
    explicit MapFixture(unsigned parts = Services::Config | Services::Text | Services::Theme | Services::Game)
        : ServicesFixture({.parts = parts})
    {
    }

    UiServices ui() const { return UiServices::of(services.get()); }
    // Writes the flag straight into the game state, with no purchase, so a map sees it only at its
    // next pull. The id must be one the game knows, since the result of the lookup is used
    // unchecked.
    void open(const QString& id) const { game().find_branch(id)->unlocked = true; }
    void run_frames(double seconds, double step = 1.0 / 60.0) const
    {
        // Half a step of slack keeps rounding in t from adding or losing a frame: 0.1 s at 1/60 s
        // gives six frames, as the sixth starts near 0.083 and 0.092 is still below 0.1, while a
        // seventh would need 0.108.
        for (double t = 0; t + step / 2 < seconds; t += step)
            emit services->frames()->frame(step);
    }
};

// At 500 × 250 the pins sit on whole pixels: (90, 160), (195, 85), (320, 70) and (400, 160).
const QSize PROBE_SIZE(500, 250);
const QPoint MAHALLE(90, 160);
const QPoint CARSI(195, 85);
const QPoint ISTASYON(320, 70);
const QPoint SAHIL(400, 160);

QImage paint(BranchesMap& map, QSize size = PROBE_SIZE)
{
    map.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    // With DrawChildren alone the widget's window background is not drawn, so pixels the map
    // leaves untouched stay magenta.
    map.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The tolerance applies to red, green and blue separately and absorbs small blending differences;
// alpha is not compared.
bool near(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// A macro rather than a function, because QFAIL returns from the function it stands in and must
// end the test itself. The image argument is evaluated once, so a paint() call passed in renders a
// single time.
#define EXPECT_PIXEL(image, point, expected)                                                                       \
    do {                                                                                                           \
        const QColor actual_ = (image).pixelColor(point);                                                          \
        if (!near(actual_, (expected)))                                                                            \
            QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")                                   \
                                 .arg((point).x()).arg((point).y()).arg(actual_.name(), QColor(expected).name()))); \
    } while (false)

// Inside a pin's disc, clear of its glyph and ring.
QPoint fill_of(QPoint pin) { return pin + QPoint(10, 0); }

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, which Qt Test then runs
// once per row with a new fixture.
class TestMap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Fonts::install_application_font(); }

    void pulls_the_branches_data();
    void pulls_the_branches();
    void without_services();
    void pulls_when_first_shown_and_on_theme_changes();
    void pin_selection_data();
    void pin_selection();
    void tapped_pin_pops_only_while_visible();
    void every_press_is_taken();

    void pin_fills_data();
    void pin_fills();
    void theme_change_recolours_the_land();
    void tiny_widget_paints_nothing();
};

void TestMap::pulls_the_branches_data()
{
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("unlocked");
    QTest::addColumn<QString>("next");
    QTest::newRow("new game") << QStringList() << "mahalle" << QStringList{"mahalle"} << "carsi";
    QTest::newRow("bazaar open") << QStringList{"carsi"} << "mahalle" << QStringList{"mahalle", "carsi"} << "istasyon";
    QTest::newRow("at the bazaar") << QStringList{"carsi"} << "carsi" << QStringList{"mahalle", "carsi"} << "istasyon";
    QTest::newRow("all open") << QStringList{"carsi", "istasyon", "sahil"} << "sahil"
                              << QStringList{"mahalle", "carsi", "istasyon", "sahil"} << "";
    // The station is open but the bazaar before it is not, so the next branch is the bazaar and
    // not the one after the furthest open branch.
    QTest::newRow("the first locked one in road order") << QStringList{"istasyon"} << "mahalle"
                                                        << QStringList{"mahalle", "istasyon"} << "carsi";
}

void TestMap::pulls_the_branches()
{
    QFETCH(QStringList, opened);
    QFETCH(QString, current);
    QFETCH(QStringList, unlocked);
    QFETCH(QString, next);
    MapFixture f;
    for (const QString& id : opened)
        f.open(id);
    f.game().current_branch_id = current;
    // The neighbourhood always counts as open.
    f.game().find_branch(QStringLiteral("mahalle"))->unlocked = false;
    BranchesMap map{f.ui()};
    // This map is never shown, so the pull has to be asked for.
    map.refresh_map();
    QCOMPARE(map.current_id(), current);
    // Walking the whole order also catches a branch reported as open that the row does not list.
    for (const BranchesMap::BranchPin& pin : BranchesMap::BRANCH_ORDER) {
        const QString id = QLatin1String(pin.id);
        QCOMPARE(map.is_unlocked(id), unlocked.contains(id));
    }
    QCOMPARE(map.next_unlockable_id(), next);
}

// An empty UiServices must leave usable defaults: the first branch current and open, the second
// next, Turkish text and light colours.
void TestMap::without_services()
{
    BranchesMap map{UiServices{}};
    map.refresh_map();
    QCOMPARE(map.current_id(), QStringLiteral("mahalle"));
    QVERIFY(map.is_unlocked(QStringLiteral("mahalle")));
    QVERIFY(!map.is_unlocked(QStringLiteral("carsi")));
    QCOMPARE(map.next_unlockable_id(), QStringLiteral("carsi"));
    QCOMPARE(map.language(), QStringLiteral("tr"));
    QVERIFY(!map.is_dark());
    // Painting falls back to the fixed colours: the current pin is green.
    const QImage image = paint(map);
    EXPECT_PIXEL(image, fill_of(MAHALLE), QColor(0x1E, 0x8E, 0x5A));
}

void TestMap::pulls_when_first_shown_and_on_theme_changes()
{
    MapFixture f;
    f.services->theme()->set_dark(true);
    f.services->i18n()->set_language(QStringLiteral("en"));
    BranchesMap map{f.ui()};
    // Constructing the map pulls nothing: the theme is already dark here, yet the map stays light
    // until it is shown.
    QVERIFY(!map.is_dark());
    map.show();
    QVERIFY(map.is_dark());
    QCOMPARE(map.language(), QStringLiteral("en"));

    f.open(QStringLiteral("carsi"));
    // The theme change is the only trigger after the branch was opened, so it must re-read the
    // branches as well as the colours.
    f.services->theme()->set_dark(false);
    QVERIFY(!map.is_dark());
    QVERIFY(map.is_unlocked(QStringLiteral("carsi")));
}

// A press counts within 28 px of a pin's centre, the limit included. The distance is
// straight-line: (19, 19) is about 26.9 px away. The open land point is some 155 px from the
// nearest pin.
void TestMap::pin_selection_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QString>("selected");
    QTest::newRow("27 px away") << MAHALLE + QPoint(27, 0) << "mahalle";
    QTest::newRow("29 px away") << MAHALLE + QPoint(29, 0) << "";
    QTest::newRow("exactly 28 px") << MAHALLE + QPoint(0, -28) << "mahalle";
    QTest::newRow("diagonal, 26.9 px") << MAHALLE + QPoint(19, 19) << "mahalle";
    QTest::newRow("locked pin") << SAHIL << "sahil";
    QTest::newRow("next pin") << CARSI + QPoint(-5, 20) << "carsi";
    QTest::newRow("open land") << QPoint(250, 230) << "";
}

void TestMap::pin_selection()
{
    QFETCH(QPoint, press);
    QFETCH(QString, selected);
    MapFixture f;
    BranchesMap map{f.ui()};
    map.show();
    // Sizes the map to 500 × 250, without which the press points would miss the pins.
    paint(map);
    QSignalSpy spy(&map, &BranchesMap::branch_selected);
    QTest::mouseClick(&map, Qt::LeftButton, {}, press);
    // A click is a press and a release, so a count of one also shows that the pair selects only
    // once.
    QCOMPARE(spy.size(), selected.isEmpty() ? 0 : 1);
    if (!selected.isEmpty()) {
        QCOMPARE(spy.first().first().toString(), selected);
        QCOMPARE(map.pin_bounce(selected), 1.0);
    }
    // Lands exactly on a pin, so only the button can be the reason that no further selection
    // comes.
    QTest::mouseClick(&map, Qt::RightButton, {}, ISTASYON);
    QCOMPARE(spy.size(), selected.isEmpty() ? 0 : 1);
}

void TestMap::tapped_pin_pops_only_while_visible()
{
    MapFixture f;
    BranchesMap map{f.ui()};
    map.show();
    paint(map);
    QTest::mouseClick(&map, Qt::LeftButton, {}, ISTASYON);
    f.run_frames(0.1);
    // The pop starts at 1 and has lost half after 0.1 s, so it lasts 0.2 s of visible time.
    QVERIFY(std::fabs(map.pin_bounce(QStringLiteral("istasyon")) - 0.5) < 1e-6);
    map.hide();
    f.run_frames(1.0);
    QVERIFY(std::fabs(map.pin_bounce(QStringLiteral("istasyon")) - 0.5) < 1e-6);
    // The map's own clock also stood still while hidden: it holds the first 0.1 s and none of the
    // hidden second.
    QVERIFY(std::fabs(map.time() - 0.1) < 1e-9);
    map.show();
    f.run_frames(0.1);
    // A fuzzy comparison with 0.0 leaves no room for a remainder, so the pop has to end at exactly
    // zero.
    QCOMPARE(map.pin_bounce(QStringLiteral("istasyon")), 0.0);
}

void TestMap::every_press_is_taken()
{
    MapFixture f;
    BranchesMap map{f.ui()};
    paint(map);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(250, 230), QPointF(250, 230), Qt::LeftButton, Qt::LeftButton, {});
    // Events start out accepted; clearing the flag first makes the final check depend on what
    // happens during delivery. The point is open land, where no pin would take the press.
    press.ignore();
    QApplication::sendEvent(&map, &press);
    QVERIFY(press.isAccepted());
}

void TestMap::pin_fills_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("bazaar_open");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QColor>("expected");
    const QColor gold(0xF2, 0xC9, 0x4C);
    QTest::newRow("current, light") << false << false << fill_of(MAHALLE) << QColor(0x1E, 0x8E, 0x5A);
    QTest::newRow("current, dark") << true << false << fill_of(MAHALLE) << QColor(0x35, 0xB0, 0x72);
    QTest::newRow("current's glyph") << false << false << MAHALLE << QColor(Qt::white);
    QTest::newRow("next") << false << false << fill_of(CARSI) << gold;
    QTest::newRow("opened") << false << true << fill_of(CARSI) << QColor(0x1E, 0x8E, 0x5A);
    // Opening the bazaar moves the gold on to the station, which is grey in the locked row below
    // at the same probe.
    QTest::newRow("next after opening") << false << true << fill_of(ISTASYON) << gold;
    QTest::newRow("locked, light") << false << false << fill_of(ISTASYON) << QColor(0x8A, 0x98, 0x90);
    QTest::newRow("locked, dark") << true << false << fill_of(SAHIL) << QColor(0x4B, 0x59, 0x51);
    QTest::newRow("land, light") << false << false << QPoint(15, 125) << QColor(0xE7, 0xEE, 0xDB);
    QTest::newRow("land, dark") << true << false << QPoint(15, 125) << QColor(0x21, 0x32, 0x27);
}

void TestMap::pin_fills()
{
    QFETCH(bool, dark);
    QFETCH(bool, bazaar_open);
    QFETCH(QPoint, probe);
    QFETCH(QColor, expected);
    MapFixture f;
    f.services->theme()->set_dark(dark);
    if (bazaar_open)
        f.open(QStringLiteral("carsi"));
    BranchesMap map{f.ui()};
    // The theme and the branches are set before this pull, which is the only one the unshown map
    // gets.
    map.refresh_map();
    const QImage image = paint(map);
    EXPECT_PIXEL(image, probe, expected);
}

void TestMap::theme_change_recolours_the_land()
{
    MapFixture f;
    BranchesMap map{f.ui()};
    map.show();
    EXPECT_PIXEL(paint(map), QPoint(15, 125), QColor(0xE7, 0xEE, 0xDB));
    f.services->theme()->toggle_theme();
    // No refresh_map() comes between the toggle and this render, so the visible map must have
    // followed the theme by itself.
    const QImage dark = paint(map);
    EXPECT_PIXEL(dark, QPoint(15, 125), QColor(0x21, 0x32, 0x27));
    EXPECT_PIXEL(dark, fill_of(ISTASYON), QColor(0x4B, 0x59, 0x51));
}

void TestMap::tiny_widget_paints_nothing()
{
    MapFixture f;
    BranchesMap map{f.ui()};
    // A widget cannot be resized below its minimum size, so the minimum has to go before paint()
    // can make it 9 px high.
    map.setMinimumSize(0, 0);
    const QImage image = paint(map, QSize(200, 9));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixelColor(x, y), QColor(Qt::magenta));
}

QTEST_MAIN(TestMap)
#include "tst_map.moc"
