/*
 * Checks the UI kit's widgets and text helpers by building them in memory, rendering them into
 * images and reading pixels, sizes and signals back. Most cases come in pairs: a slot ending in
 * _data fills a table, and QtTest runs the slot of the same name once per row. The helpers at the
 * top supply services, offscreen pictures, reference drawings and a resource pack. The application
 * font is shared by the whole run: it is installed before the first case, and the last case adds a
 * face to it, so that case has to stay at the end.
 */
#include "ui/kit/Fonts.h"
#include "core/Assets.h"
#include "core/GameConfig.h"
#include "core/I18n.h"
#include "core/Services.h"
#include "core/ThemeManager.h"
#include "ui/kit/ColorMath.h"
#include "ui/kit/KnobSlider.h"
#include "ui/kit/PanelPainter.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiAvatar.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiDropDown.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiProgressBar.h"
#include "ui/kit/UiServices.h"
#include "ui/kit/UiTextField.h"
#include "TestSupport.h"

#include <QBoxLayout>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

// The services a case needs, in their own data directory; without parts, there are none at all.
struct SomeServices {
    // With `parts` at 0 the fixture stays null, and ui() then hands a null pointer to
    // UiServices::of. The rows "no I18n" and "no theme" rest on this.
    explicit SomeServices(const ServicesSetup& setup)
    {
        if (setup.parts)
            fixture = std::make_unique<ServicesFixture>(setup);
    }
    // The result is made from a raw pointer into `fixture`, so a case keeps its SomeServices in a
    // local variable for as long as it uses the UiServices.
    UiServices ui() const { return UiServices::of(fixture ? fixture->services.get() : nullptr); }

    std::unique_ptr<ServicesFixture> fixture;
};

// Works on widgets that were never shown. The picture starts fully transparent, so a pixel's alpha
// tells whether the widget painted there at all.
QImage render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawWindowBackground, one of the default flags, is left out: it would fill the picture with
    // the palette's window colour, and no pixel would stay clear around a rounded panel.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Compares channel by channel, alpha included, with the tolerance itself still allowed: at 1, a
// red of 0x1E matches 0x1F but not 0x20. This absorbs the rounding of blended or computed colours.
bool near(const QColor& a, const QColor& b, int tolerance = 1)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// How far an image is from a reference of one size painted over a plain background.
struct Difference {
    int largest = 0; // in colour levels, of any channel
    // The first pixel, row by row, that reached `largest`: a later pixel with an equal difference
    // does not replace it. Stays (0, 0) when the images are the same.
    QPoint where;
    int beyond = 0; // pixels more than `levels` apart
    int ink = 0;    // pixels of the reference that are not background
};

// Both images must have the same size, as the loops follow `image` and read `reference` at the
// same coordinates. Identical images give zero for `largest` and `beyond`, while `ink` still
// counts what the reference shows.
Difference compare_images(const QImage& image, const QImage& reference, const QColor& background, int levels)
{
    Difference d;
    // pixel() gives colours that are not premultiplied, so for an opaque background they can be
    // compared directly with QColor::rgba().
    const QRgb bg = background.rgba();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const QRgb q = reference.pixel(x, y);
            const int apart = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (apart > d.largest) {
                d.largest = apart;
                d.where = QPoint(x, y);
            }
            // A difference equal to `levels` is still accepted: at 4, a pixel 4 levels off is not
            // counted and one 5 off is.
            d.beyond += apart > levels ? 1 : 0;
            d.ink += q != bg ? 1 : 0;
        }
    }
    return d;
}

// A label's lines as it means to paint them: each line at a whole-pixel baseline, every glyph
// on a whole device pixel and, for the bold look, the outline of those glyphs stroked over them.
// `painter` is at the label.
void paint_label_reference(QPainter& painter, const UiLabel& label, const QStringList& lines)
{
    const QRectF area(label.contentsRect());
    const QFontMetricsF metrics(label.font());
    const Qt::Alignment align = label.alignment();
    // Line spacing counts only between lines, not after the last one. Three lines with a height of
    // 15 and a spacing of 16 make 15 + 2 × 16 = 47.
    const double block = metrics.height() + double(lines.size() - 1) * metrics.lineSpacing();
    // Top is the starting value, so it also serves labels whose alignment names no vertical flag.
    // The same goes for left in the horizontal choice below.
    double top = area.top();
    if (align & Qt::AlignBottom)
        top = area.bottom() - block;
    else if (align & Qt::AlignVCenter)
        top = area.top() + (area.height() - block) / 2;
    // Covers the painter's translation and the picture's pixel ratio, so positions can be rounded
    // in device pixels and mapped back. At ratio 1.5 with the label at x = 3, a glyph at 2 falls
    // on device 7.5, is rounded to 8 and goes back to (8 - 4.5) / 1.5 = 2.33.
    const QTransform device = painter.deviceTransform();
    const QTransform to_logical = device.inverted();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(label.color());
    QPainterPath outline;
    for (const QString& line : lines) {
        const double advance = metrics.horizontalAdvance(line);
        double x = area.left();
        if (align & Qt::AlignRight)
            x = area.right() - advance;
        else if (align & Qt::AlignHCenter)
            x = area.left() + (area.width() - advance) / 2;
        // Rounded in logical pixels first. Each glyph is rounded once more in device pixels below,
        // which matters when the ratio is not a whole number.
        const QPointF baseline(std::round(x), std::round(top + metrics.ascent()));
        // Moves on by the unrounded spacing, so rounding one baseline does not add up over the
        // following lines.
        top += metrics.lineSpacing();
        QTextLayout layout(line, label.font());
        layout.beginLayout();
        const QTextLine text_line = layout.createLine();
        layout.endLayout();
        // One line can give several runs, one for each face its characters come from. The run is
        // copied because its positions are replaced before it is drawn.
        for (QGlyphRun run : layout.glyphRuns()) {
            QList<QPointF> positions = run.positions();
            const QList<quint32> glyphs = run.glyphIndexes();
            for (qsizetype i = 0; i < positions.size(); ++i) {
                // Glyph positions count from the top of the layout. Taking away the line's ascent
                // puts the layout's baseline on `baseline`.
                const QPointF at = device.map(positions[i] + baseline - QPointF(0, text_line.ascent()));
                positions[i] = to_logical.map(QPointF(std::round(at.x()), std::round(at.y())));
                // Uses the snapped position, so the stroke drawn later follows the glyph where it
                // is really painted and not where the layout first put it.
                outline.addPath(run.rawFont().pathForGlyph(glyphs[i]).translated(positions[i]));
            }
            run.setPositions(positions);
            painter.drawGlyphRun(QPointF(), run);
        }
    }
    // The outlines of all lines are stroked in one go. Stroking glyph by glyph would darken the
    // places where neighbouring strokes overlap, as the pen is translucent.
    if (label.bold_look()) {
        QColor stroke = label.color();
        // The stroke takes a quarter of the text's own opacity, so translucent text gets a fainter
        // one: an alpha of 150 leaves about 37.
        stroke.setAlphaF(label.color().alphaF() * 0.25f);
        painter.strokePath(outline, QPen(stroke, 1));
    }
}

// Builds a patch pack holding one image with Qt's resource compiler.
QString build_pack(const QTemporaryDir& dir, const QString& asset_path, const QColor& col)
{
    const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
    if (!QFile::exists(rcc))
        return {};
    const QString file = dir.filePath(asset_path);
    // The asset path has folders in it, and QImage::save does not create them.
    QDir().mkpath(QFileInfo(file).path());
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(col);
    if (!image.save(file, "PNG"))
        return {};
    QFile qrc(dir.filePath(QStringLiteral("pack.qrc")));
    if (!qrc.open(QIODevice::WriteOnly))
        return {};
    // The path is used twice: to find the image beside the list, and, under the prefix "/", as the
    // name the image has once the pack is mounted.
    qrc.write(QStringLiteral("<RCC><qresource prefix=\"/\"><file>%1</file></qresource></RCC>").arg(asset_path).toUtf8());
    // Closing writes out what is still buffered. Otherwise rcc could read an empty or cut-off
    // list.
    qrc.close();
    const QString pack = dir.filePath(QStringLiteral("pack.rcc"));
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(rcc, {QStringLiteral("--binary"), QStringLiteral("-o"), pack, qrc.fileName()});
    // waitForFinished is false when rcc could not be started or took too long, so the exit code is
    // looked at only after a real run.
    if (!process.waitForFinished() || process.exitCode() != 0)
        return {};
    return pack;
}

// What a pixel of the probe panel should show. OutsideBody is looser than Clear: neither fill nor
// border may show there, but some shadow may.
enum class Probe { Fill, Border, Shadow, Clear, OutsideBody };

// A panel with every part of the look, so each probe can tell them apart.
PanelLook probe_look(unsigned corners)
{
    PanelLook look;
    look.fill = Qt::red;
    look.radius = 20;
    look.corners = corners;
    look.border_w = 3;
    look.border_col = Qt::blue;
    // Half-transparent black, so a shadow pixel differs from the solid red and blue in colour and
    // in alpha, and from bare background by having some alpha.
    look.shadow_col = QColor(0, 0, 0, 128);
    look.shadow_size = 8;
    look.shadow_offset = 4;
    return look;
}

// A child of `panel` that fills itself green, so where the panel lets it show is plain to see.
QWidget* green_child(RoundedPanel& panel)
{
    auto* child = new QWidget(&panel);
    // A plain child widget paints no background of its own. Without this the palette's green would
    // never appear.
    child->setAutoFillBackground(true);
    QPalette green;
    green.setColor(QPalette::Window, Qt::green);
    child->setPalette(green);
    return child;
}

// A look for comparing sliced panels with whole ones: every part in its own colour.
PanelLook slice_look(int radius, int border_w, int alpha, int shadow_size, int shadow_offset,
                     unsigned corners = PanelLook::AllCorners)
{
    PanelLook look;
    look.fill = QColor(230, 200, 80, alpha);
    look.radius = radius;
    look.corners = corners;
    look.border_w = border_w;
    look.border_col = QColor(20, 60, 140);
    look.shadow_col = QColor(0, 0, 0, 90);
    look.shadow_size = shadow_size;
    look.shadow_offset = shadow_offset;
    return look;
}

// Where the panel goes and how the painter is set up for it.
enum class Placement { Plain, Translated, HalfPixel, Scaled, Faded, Clipped };

// A panel of `look` painted by `paint` into a picture with room for the shadow, over a background
// transparent on the left half and opaque on the right, so the parts' compositing shows.
template <typename Paint>
QImage paint_panel(const PanelLook& look, const QSizeF& body_size, qreal dpr, Placement placement, Paint paint)
{
    // Three spare pixels around the shadow, and four more to the right and below for the
    // translated painter. A 120 × 70 body with margins of 8, 4, 8 and 12 gives 142 × 92 with the
    // room, and 146 × 96 in the end.
    const QMargins room = look.shadow_margins() + QMargins(3, 3, 3, 3);
    const QSize size = QSize(int(std::ceil(body_size.width())), int(std::ceil(body_size.height())))
                           .grownBy(room) + QSize(4, 4);
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    QPainter painter(&image);
    // The rectangle starts in the middle and runs past the right edge, where the picture cuts it.
    painter.fillRect(QRect(size.width() / 2, 0, size.width(), size.height()), QColor(40, 140, 120));
    QRectF body(QPointF(room.left(), room.top()), body_size);
    switch (placement) {
    case Placement::Plain:
        break;
    case Placement::Translated:
        painter.translate(2, 1);
        break;
    case Placement::HalfPixel:
        body.translate(0.5, 0);
        break;
    case Placement::Scaled:
        painter.scale(2, 2);
        // The picture was sized without the scale, so the doubled panel is cut at its right and
        // bottom edges. Both pictures under comparison are cut alike.
        body.moveTopLeft(QPointF(2, 2));
        break;
    case Placement::Faded:
        painter.setOpacity(0.5);
        break;
    case Placement::Clipped:
        // Ten pixels in from each edge of the body, so the shadow and the outer part of the body
        // must stay unpainted on either path.
        painter.setClipRect(body.adjusted(10, 10, -10, -10));
        break;
    }
    paint(painter, body);
    return image;
}

} // namespace

// addColumn and QFETCH carry these types inside QVariant, which needs them declared as metatypes.
Q_DECLARE_METATYPE(PanelLook)
Q_DECLARE_METATYPE(Palette)

class TestUiKit : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs the slots in the order they are declared, except that initTestCase goes first
    // wherever it stands. So these cases have the font as well.
    void one_line_hints_match_qlabel_data();
    void one_line_hints_match_qlabel();
    void initTestCase();

    void format_duration_data();
    void format_duration();
    void loc_name_data();
    void loc_name();
    void loc_name_catalogue_rows();
    void color_data();
    void color();
    void text_fallbacks_data();
    void text_fallbacks();

    void texture_cache();
    void clear_children();

    void panel_paints_data();
    void panel_paints();
    void panel_clips_child();
    void panel_remasks_child_for_new_shape_data();
    void panel_remasks_child_for_new_shape();
    void panel_slices_data();
    void panel_slices();
    void panel_repaints_changed_look_data();
    void panel_repaints_changed_look();

    void button_looks_data();
    void button_looks();
    void focus_ring_from_keyboard_only_data();
    void focus_ring_from_keyboard_only();
    void slider_keys_step_like_a_drag_data();
    void slider_keys_step_like_a_drag();
    void progress_bar_data();
    void progress_bar();
    void avatar_fallback_data();
    void avatar_fallback();
    void wrapped_label_data();
    void wrapped_label();
    void label_paints_data();
    void label_paints();
    // Last: it brings a system face into the application font.
    void label_brings_in_a_face_for_missing_characters();
};

// Runs once before the cases. Text widths and glyph shapes depend on the application font, so the
// label cases would otherwise measure whatever face the system offers.
void TestUiKit::initTestCase() { Fonts::install_application_font(); }

void TestUiKit::format_duration_data()
{
    QTest::addColumn<QString>("lang"); // empty: no I18n
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");

    // Each entry becomes two test rows, one for each language. Negative times count as zero, and
    // from one hour on the seconds are dropped: 3661 is 3600 + 60 + 1 and reads "1h 1m". Hours are
    // shown even with no minutes left, as 43200 shows.
    const struct {
        qint64 seconds;
        const char* en;
        const char* tr;
    } rows[] = {
        {0, "0s", "0 sn"},
        {-5, "0s", "0 sn"},
        {59, "59s", "59 sn"},
        {60, "1m 0s", "1 dk 0 sn"},
        {3599, "59m 59s", "59 dk 59 sn"},
        {3661, "1h 1m", "1 sa 1 dk"},
        {43200, "12h 0m", "12 sa 0 dk"},
    };
    for (const auto& row : rows) {
        QTest::addRow("en %lld", row.seconds) << "en" << row.seconds << QString::fromUtf8(row.en);
        QTest::addRow("tr %lld", row.seconds) << "tr" << row.seconds << QString::fromUtf8(row.tr);
    }
    QTest::newRow("no I18n is Turkish") << "" << qint64(3661) << "1 sa 1 dk";
}

void TestUiKit::format_duration()
{
    QFETCH(QString, lang);
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    // An empty language asks for no parts, so the UiServices has no services behind it and must
    // use its own Turkish units.
    const SomeServices some({.parts = lang.isEmpty() ? 0u : unsigned(Services::Text), .lang = lang});

    QCOMPARE(some.ui().duration(seconds), expected);
}

// The rows fix the order in which names are tried. English takes a filled name_en, then name_tr;
// Turkish takes a filled name_tr, then `name`, then the id, and never the English name. With none
// of them the result is empty.
void TestUiKit::loc_name_data()
{
    QTest::addColumn<QString>("lang"); // empty: no I18n
    QTest::addColumn<QVariantMap>("record");
    QTest::addColumn<QString>("expected");

    const QVariantMap both{{"id", "kasa1"}, {"name_tr", "Tezgâh"}, {"name_en", "Stall"}};
    QTest::newRow("id only") << "tr" << QVariantMap{{"id", "kasa1"}} << "kasa1";
    QTest::newRow("empty name_tr, name") << "tr" << QVariantMap{{"id", "x"}, {"name_tr", ""}, {"name", "Hasan"}}
                                         << "Hasan";
    // Unlike name_tr and name_en, a `name` that is present but empty ends the search, so the id
    // "x" is not used.
    QTest::newRow("empty name counts") << "tr" << QVariantMap{{"id", "x"}, {"name", ""}} << "";
    QTest::newRow("nothing") << "tr" << QVariantMap{{"color", "#fff"}} << "";
    QTest::newRow("en empty name_en") << "en" << QVariantMap{{"name_tr", "Elma"}, {"name_en", ""}} << "Elma";
    QTest::newRow("en") << "en" << both << "Stall";
    QTest::newRow("tr never English") << "tr" << QVariantMap{{"id", "x"}, {"name_en", "Stall"}} << "x";
    QTest::newRow("no I18n is Turkish") << "" << both << "Tezgâh";
    QTest::newRow("number id") << "tr" << QVariantMap{{"id", 42}} << "42";
}

void TestUiKit::loc_name()
{
    QFETCH(QString, lang);
    QFETCH(QVariantMap, record);
    QFETCH(QString, expected);
    const SomeServices some({.parts = lang.isEmpty() ? 0u : unsigned(Services::Text), .lang = lang});

    QCOMPARE(some.ui().name(record), expected);
    // The same record as JSON must give the same name. JSON keeps numbers as doubles, so the id 42
    // has to come out as "42" here too.
    QCOMPARE(some.ui().name(QJsonObject::fromVariantMap(record)), expected);
}

// The same fallback for typed catalogue rows, each filled only as far as needed: a title without
// an English name, a commodity with nothing but an id, and a staff member with one name for both
// languages.
void TestUiKit::loc_name_catalogue_rows()
{
    const ServicesFixture fixture({.parts = Services::Text, .lang = QStringLiteral("en")});
    const UiServices ui = UiServices::of(fixture.services.get());

    TitleDef title;
    title.id = QStringLiteral("cirak");
    title.name_tr = QStringLiteral("Çırak");
    QCOMPARE(ui.name(title), title.name_tr);

    CommodityDef commodity;
    commodity.id = QStringLiteral("elma");
    QCOMPARE(ui.name(commodity), commodity.id);

    StaffDef staff;
    staff.id = QStringLiteral("hasan");
    staff.name = QStringLiteral("Hasan Usta");
    QCOMPARE(ui.name(staff), staff.name);

    // Album rows have no id: without names there is nothing to show.
    AlbumItemDef album;
    // Gives the row some content that is not a name: the day must not be shown in place of one.
    album.day = 3;
    QCOMPARE(ui.name(album), QString());
    album.name_tr = QStringLiteral("Nar");
    album.name_en = QStringLiteral("Pomegranate");
    QCOMPARE(ui.name(album), album.name_en);
}

void TestUiKit::color_data()
{
    QTest::addColumn<int>("theme"); // -1: none, 0: light, 1: dark
    QTest::addColumn<Palette>("colour");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("light palette") << 0 << Palette::Border << QColor(0xD4, 0xDF, 0xCC);
    QTest::newRow("dark palette") << 1 << Palette::Border << QColor(0x2D, 0x3D, 0x33);
    QTest::newRow("last colour of the palette") << 0 << Palette::AwningB << QColor(Qt::white);
    // Without a theme the caller's own colour comes back. The test passes red in every row, and
    // neither expected theme colour is red, so a lookup that wrongly fell back would fail.
    QTest::newRow("no theme: fallback") << -1 << Palette::Border << QColor(Qt::red);
}

void TestUiKit::color()
{
    QFETCH(int, theme);
    QFETCH(Palette, colour);
    QFETCH(QColor, expected);
    // Without a theme part, `dark` is left unset as well; otherwise 1 selects the dark palette and
    // 0 the light one.
    const SomeServices some({.parts = theme < 0 ? 0u : unsigned(Services::Theme),
                             .dark = theme < 0 ? std::nullopt : std::optional<bool>(theme == 1)});

    QCOMPARE(some.ui().color(colour, Qt::red), expected);
}

// What a UiServices with no services answers. Money and rates become whole units with the sign
// attached, and a text comes back as its key.
void TestUiKit::text_fallbacks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("money half up") << "money" << 1234.5 << "1235 ₺";
    // Halves go away from zero on both sides: 1234.5 gives 1235 and -2.5 gives -3, where rounding
    // half up would give -2.
    QTest::newRow("money half away from zero") << "money" << -2.5 << "-3 ₺";
    // Rounding -0.4 gives negative zero as a double, and its minus sign must not reach the text.
    QTest::newRow("money rounding to zero") << "money" << -0.4 << "0 ₺";
    QTest::newRow("money not a number") << "money" << std::numeric_limits<double>::quiet_NaN() << "0 ₺";
    // Far beyond the range of a 64-bit integer, which ends near 9.2e18, so it cannot be converted
    // to one. It is written with an exponent and two decimals after a comma instead.
    QTest::newRow("money past the last unit") << "money" << -1e308 << "-1,00e308 ₺";
    QTest::newRow("rate past the last unit") << "rate" << 2.5e20 << "2,50e20 ₺/sn";
    QTest::newRow("rate") << "rate" << 7.5 << "8 ₺/sn";
    QTest::newRow("int") << "int" << 1234567.0 << "1234567";
    QTest::newRow("key") << "text" << 0.0 << "hud_day";
}

void TestUiKit::text_fallbacks()
{
    QFETCH(QString, kind);
    QFETCH(double, value);
    QFETCH(QString, expected);
    const UiServices none;

    // For any other kind the expected text serves as the key too, since a key without a catalogue
    // must come back unchanged, with its arguments ignored.
    QString text;
    if (kind == "money")
        text = none.money(value);
    else if (kind == "rate")
        text = none.rate(value);
    else if (kind == "int")
        text = none.count(qint64(value));
    else
        text = none.text(expected, {{"day", 3}});
    QCOMPARE(text, expected);
}

// Loads one asset three times: before the pack is mounted, while it is mounted and after it is
// gone. The order matters: the first load shows that a miss is not cached, the last that a hit is.
void TestUiKit::texture_cache()
{
    QTemporaryDir dir;
    const QString asset = QStringLiteral("assets/images/uikit_probe.png");
    const QString pack = build_pack(dir, asset, Qt::red);
    if (pack.isEmpty())
        QSKIP("Qt's resource compiler is not available to build a pack");

    QVERIFY(UIHelpers::load_tex_safe(asset).isNull());
    QVERIFY(Assets::mount_pack(pack));
    const QImage first = UIHelpers::load_tex_safe(asset); // the earlier miss was not remembered
    // Unmounted before the checks: a failing QVERIFY returns from the slot at once and would leave
    // the pack mounted for the cases that follow.
    Assets::unmount_pack();
    QVERIFY(!first.isNull());
    QCOMPARE(first.pixelColor(0, 0), QColor(Qt::red));

    // With the pack gone the file no longer exists: only the cache can answer.
    const QImage second = UIHelpers::load_tex_safe(asset);
    // Equal cache keys mean that both images share the same data, which is stronger than equal
    // pixels and rules out a second decoding.
    QCOMPARE(second.cacheKey(), first.cacheKey());
}

void TestUiKit::clear_children()
{
    QWidget container;
    auto* layout = new QVBoxLayout(&container);
    // A QPointer turns null when its widget is destroyed, so the test can tell a widget that was
    // detached from one that was deleted.
    QPointer<QWidget> top = new QLabel(QStringLiteral("top"));
    QPointer<QWidget> nested = new QLabel(QStringLiteral("nested"));
    layout->addWidget(top);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    // A widget in a nested layout still has the container as its parent, but the outer layout does
    // not list it. Clearing has to go down into the row to find it.
    row->addWidget(nested);
    layout->addStretch(1);

    UIHelpers::clear_children(&container);

    // Gone from the container at once, still alive until the end of the frame.
    QVERIFY(container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    QCOMPARE(container.layout(), layout);
    // Labels are not the only things to go: the nested row and the stretch are items of the layout
    // as well. The layout itself stays in place for reuse.
    QCOMPARE(layout->count(), 0);
    QVERIFY(top && nested);
    // Without a parent the labels no longer go down with the container. Only the pending deletion
    // frees them.
    QVERIFY(!top->parent() && !nested->parent());

    // No event loop runs here, so deferred deletions are delivered by hand, and nothing else that
    // may be waiting is sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!top && !nested);
}

void TestUiKit::panel_paints_data()
{
    QTest::addColumn<unsigned>("corners");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<Probe>("expected");

    // Panel 200 × 100; the shadow takes 8 left and right, 4 on top and 12 below, so the body is
    // (8, 4) to (192, 88) with a 3-pixel border.
    const unsigned all = PanelLook::AllCorners;
    const unsigned bottom = PanelLook::BottomCorners;
    QTest::newRow("centre") << all << QPoint(100, 46) << Probe::Fill;
    QTest::newRow("left border") << all << QPoint(9, 46) << Probe::Border;
    // The body ends at y = 88, so the 3-pixel border covers rows 85 to 87.
    QTest::newRow("bottom border") << all << QPoint(100, 86) << Probe::Border;
    QTest::newRow("shadow below") << all << QPoint(100, 94) << Probe::Shadow;
    QTest::newRow("shadow beside") << all << QPoint(3, 46) << Probe::Shadow;
    QTest::newRow("beyond the shadow") << all << QPoint(0, 0) << Probe::Clear;
    // The arc's centre is at (28, 24). The middle of this pixel lies 18.5 from it both ways, about
    // 26 in all, which is beyond the radius of 20.
    QTest::newRow("rounded corner") << all << QPoint(9, 5) << Probe::OutsideBody;
    // The same pixel, but with rounding at the bottom only: it now lies one pixel in from both
    // edges of the body and shows the border.
    QTest::newRow("square top corner") << bottom << QPoint(9, 5) << Probe::Border;
    QTest::newRow("rounded bottom corner") << bottom << QPoint(9, 87) << Probe::OutsideBody;
}

void TestUiKit::panel_paints()
{
    QFETCH(unsigned, corners);
    QFETCH(QPoint, point);
    QFETCH(Probe, expected);
    RoundedPanel panel(probe_look(corners));
    panel.resize(200, 100);
    // The shadow's room comes off the panel's size: 200 - 8 - 8 = 184 and 100 - 4 - 12 = 84. The
    // probe points depend on this rectangle, so it is checked first.
    QCOMPARE(panel.body_rect(), QRectF(8, 4, 184, 84));

    const QColor pixel = render(panel).pixelColor(point);
    switch (expected) {
    case Probe::Fill:
        QCOMPARE(pixel, QColor(Qt::red));
        break;
    case Probe::Border:
        QCOMPARE(pixel, QColor(Qt::blue));
        break;
    case Probe::Shadow:
        // Strictly between nothing and the shadow colour's own alpha of 128: the probe points lie
        // where the shadow is already fading out.
        QVERIFY2(pixel.alpha() > 0 && pixel.alpha() < 128, qPrintable(pixel.name(QColor::HexArgb)));
        QCOMPARE(pixel.rgb(), qRgb(0, 0, 0));
        break;
    case Probe::Clear:
        QCOMPARE(pixel.alpha(), 0);
        break;
    case Probe::OutsideBody:
        // Some shadow may lie here, which is black, so little red or blue is the sign that neither
        // fill nor border covers the pixel.
        QVERIFY2(pixel.red() < 64 && pixel.blue() < 64, qPrintable(pixel.name(QColor::HexArgb)));
        break;
    }
}

void TestUiKit::panel_clips_child()
{
    RoundedPanel panel(probe_look(PanelLook::AllCorners));
    panel.resize(200, 100);
    QWidget* child = green_child(panel);
    // Lies well within the body throughout, so it must never be given a mask.
    auto* inside = new QWidget(&panel);
    inside->setGeometry(60, 40, 20, 20);

    // Covering the whole panel: cut to the body, corners included.
    child->setGeometry(panel.rect());
    const QImage covered = render(panel);
    QCOMPARE(covered.pixelColor(100, 46), QColor(Qt::green));
    QCOMPARE(covered.pixelColor(9, 5).green(), 0);
    // This point is below the body, which ends at y = 88, in the room kept for the shadow.
    QCOMPARE(covered.pixelColor(100, 95).green(), 0);
    QVERIFY(inside->mask().isEmpty());

    // Moved inside the body it needs no mask any more. A hidden widget hears of its new geometry
    // only when it is next shown or rendered.
    child->setGeometry(40, 30, 60, 30);
    // Just inside the child's new top-left corner at (40, 30). A mask left over from the earlier
    // geometry could cut it there.
    QCOMPARE(render(panel).pixelColor(41, 31), QColor(Qt::green));
    QVERIFY(child->mask().isEmpty());
}

// The points reuse the probe panel's geometry, so each row turns on whether the new outline still
// leaves the point out. (9, 5) is cut by a rounded top-left corner but lies inside a square one,
// since the body starts at (8, 4).
void TestUiKit::panel_remasks_child_for_new_shape_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QPoint>("point"); // on the probe panel
    QTest::addColumn<bool>("child_shows");

    QTest::newRow("new colours: top-left still cut") << "colours" << QPoint(9, 5) << false;
    QTest::newRow("new colours: centre") << "colours" << QPoint(100, 46) << true;
    QTest::newRow("square: top-left shows") << "square" << QPoint(9, 5) << true;
    QTest::newRow("square: shadow room still cut") << "square" << QPoint(3, 46) << false;
    QTest::newRow("top corners: bottom-left shows") << "top corners" << QPoint(9, 87) << true;
    QTest::newRow("top corners: top-left still cut") << "top corners" << QPoint(9, 5) << false;
    QTest::newRow("no shadow: the body takes the room") << "no shadow" << QPoint(3, 46) << true;
}

// A child covering the panel is cut to the body; a new look cuts it to the new outline, and one
// that only changes colours leaves it as it was.
void TestUiKit::panel_remasks_child_for_new_shape()
{
    QFETCH(QString, change);
    QFETCH(QPoint, point);
    QFETCH(bool, child_shows);
    RoundedPanel panel(probe_look(PanelLook::AllCorners));
    panel.resize(200, 100);
    QWidget* child = green_child(panel);
    child->setGeometry(panel.rect());
    // The child gets its mask for the old outline here. Without this first pass the test would
    // only show that a fresh mask is right, not that an old one is replaced.
    render(panel);

    PanelLook look = panel.look();
    if (change == "colours") {
        look.fill = Qt::yellow;
        look.border_col = Qt::magenta;
    } else if (change == "square") {
        look.radius = 0;
    } else if (change == "top corners") {
        look.corners = PanelLook::TopCorners;
    } else {
        // A shadow that cannot be seen takes no room, so the body grows to the whole panel
        // although the shadow's size and offset are unchanged.
        look.shadow_col = Qt::transparent;
    }
    panel.set_look(look);
    // Compares two truth values: the pixel must be green when the child is to show there, and must
    // not be green when it is to be cut.
    QCOMPARE(render(panel).pixelColor(point) == QColor(Qt::green), child_shows);
}

// `sliced` is the answer PanelPainter::slices must give. True rows need a body and corners on
// whole device pixels, enough size for the corner pieces, and a painter with no scale, opacity or
// clip. The looks vary radius, border, shadow, translucency and rounded corners.
void TestUiKit::panel_slices_data()
{
    QTest::addColumn<PanelLook>("look");
    QTest::addColumn<QSizeF>("body");
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<bool>("sliced");

    const unsigned top = PanelLook::TopCorners;
    const unsigned one = PanelLook::BottomLeft;
    const int opaque = 255, translucent = 140;
    const QSizeF card(120, 70);
    const auto plain = Placement::Plain;
    QTest::newRow("square, no shadow") << slice_look(0, 0, opaque, 0, 0) << card << 1.0 << plain << true;
    QTest::newRow("square, border 2, shadow 8/4")
        << slice_look(0, 2, translucent, 8, 4) << card << 1.0 << plain << true;
    QTest::newRow("r6, border 1, shadow 4/2") << slice_look(6, 1, opaque, 4, 2) << card << 1.0 << plain << true;
    QTest::newRow("r6 translucent, shadow 4/4") << slice_look(6, 0, translucent, 4, 4) << card << 1.0 << plain << true;
    QTest::newRow("r6 translucent, hard shadow 0/2")
        << slice_look(6, 1, translucent, 0, 2) << card << 1.0 << plain << true;
    QTest::newRow("r14, border 2, shadow 8/0") << slice_look(14, 2, opaque, 8, 0) << card << 1.0 << plain << true;
    QTest::newRow("r14 translucent, border 1, shadow 8/4")
        << slice_look(14, 1, translucent, 8, 4) << card << 1.0 << plain << true;
    QTest::newRow("r14, top corners, shadow 8/4")
        << slice_look(14, 2, opaque, 8, 4, top) << card << 1.0 << plain << true;
    QTest::newRow("r6, one corner, no fill") << slice_look(6, 2, 0, 4, 2, one) << card << 1.0 << plain << true;
    // Pills and circles are as high (and wide) as their corners: sliced with nothing to stretch
    // across, unless the radius is cut to half a pixel or a lower shadow needs more room.
    QTest::newRow("r999 pill") << slice_look(999, 1, opaque, 0, 0) << QSizeF(120, 30) << 1.0 << plain << true;
    QTest::newRow("r999 translucent pill") << slice_look(999, 0, translucent, 0, 0) << QSizeF(84, 22) << 1.0 << plain
                                           << true;
    QTest::newRow("r999 circle") << slice_look(999, 2, translucent, 0, 0) << QSizeF(40, 40) << 1.0 << plain << true;
    // At ratio 2 the circle is 32 device pixels across with a radius of 16, so its corners still
    // meet exactly.
    QTest::newRow("r999 circle, pixel ratio 2")
        << slice_look(999, 1, opaque, 0, 0) << QSizeF(16, 16) << 2.0 << plain << true;
    QTest::newRow("r14 as high as its corners") << slice_look(14, 1, opaque, 0, 0) << QSizeF(120, 28) << 1.0 << plain
                                               << true;
    // The radius is limited to half the height, here 15.5, so a corner piece would end in the
    // middle of a pixel.
    QTest::newRow("r999 pill, odd height") << slice_look(999, 1, opaque, 0, 0) << QSizeF(120, 31) << 1.0 << plain
                                           << false;
    // The radius becomes 15 and the shadow lies 2 lower, so the corners need 2 + 15 + 15 = 32 rows
    // where there are only 30.
    QTest::newRow("r999 pill with a shadow")
        << slice_look(999, 1, opaque, 4, 2) << QSizeF(120, 30) << 1.0 << plain << false;
    // Likewise 4 + 20 + 20 = 44 rows are needed, and the circle has 40.
    QTest::newRow("r999 circle with a shadow")
        << slice_look(999, 2, translucent, 8, 4) << QSizeF(40, 40) << 1.0 << plain << false;

    // r14 with a shadow 4 lower: 14 + 1 + 14 wide, and 4 + 14 + 1 + 14 high for the shadow's top arc;
    // or without the one stretching pixel, exactly as wide or high as the corners.
    const PanelLook edge = slice_look(14, 2, translucent, 8, 4);
    QTest::newRow("at the minimum") << edge << QSizeF(29, 33) << 1.0 << plain << true;
    QTest::newRow("just above the minimum") << edge << QSizeF(30, 34) << 1.0 << plain << true;
    QTest::newRow("as wide as its corners") << edge << QSizeF(28, 33) << 1.0 << plain << true;
    QTest::newRow("as high as its corners") << edge << QSizeF(29, 32) << 1.0 << plain << true;
    QTest::newRow("one too narrow") << edge << QSizeF(27, 33) << 1.0 << plain << false;
    QTest::newRow("one too low") << edge << QSizeF(29, 31) << 1.0 << plain << false;

    const PanelLook look = slice_look(6, 1, translucent, 4, 2);
    QTest::newRow("pixel ratio 2") << look << card << 2.0 << plain << true;
    QTest::newRow("pixel ratio 2, r14 top corners")
        << slice_look(14, 2, translucent, 8, 4, top) << card << 2.0 << plain << true;
    // Whole logical lengths need not be whole device pixels here: the border of 1 becomes 1.5.
    QTest::newRow("pixel ratio 1.5") << look << card << 1.5 << plain << false;
    QTest::newRow("fractional size") << look << QSizeF(120.5, 70) << 1.0 << plain << false;
    QTest::newRow("half-pixel position") << look << card << 1.0 << Placement::HalfPixel << false;
    // A shift by whole pixels keeps the pieces on the pixel grid, while the half-pixel position
    // above does not.
    QTest::newRow("translated painter") << look << card << 1.0 << Placement::Translated << true;
    QTest::newRow("scaled painter") << look << card << 1.0 << Placement::Scaled << false;
    QTest::newRow("faded painter") << look << card << 1.0 << Placement::Faded << false;
    QTest::newRow("clipped painter") << look << card << 1.0 << Placement::Clipped << false;
}

// Sliced from a shared tile or painted whole, a panel looks the same to within rounding.
void TestUiKit::panel_slices()
{
    QFETCH(PanelLook, look);
    QFETCH(QSizeF, body);
    QFETCH(qreal, dpr);
    QFETCH(Placement, placement);
    QFETCH(bool, sliced);

    // Starts as the wrong answer, so the check below also fails if the painting function is never
    // called.
    bool took_slices = !sliced;
    const QImage tiled = paint_panel(look, body, dpr, placement, [&](QPainter& painter, const QRectF& rect) {
        // Asked on the very painter, body and ratio used for painting, because the answer depends
        // on the painter's state as well as on the look.
        took_slices = PanelPainter::slices(painter, rect, look, dpr);
        PanelPainter().paint(painter, rect, look, dpr);
    });
    QCOMPARE(took_slices, sliced);
    // The same look and placement painted without slices. Both pictures start from the same
    // background, so what differs comes from the slicing.
    const QImage whole = paint_panel(look, body, dpr, placement, [&](QPainter& painter, const QRectF& rect) {
        PanelPainter().paint_unsliced(painter, rect, look, dpr);
    });

    QCOMPARE(tiled.size(), whole.size());
    for (int y = 0; y < whole.height(); ++y) {
        // Compares the raw premultiplied values. Undoing the premultiplication would blow up
        // harmless rounding where little is painted: at an alpha of 4, channel values of 1 and 2
        // would become about 64 and 128.
        const auto* a = reinterpret_cast<const QRgb*>(tiled.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
        for (int x = 0; x < whole.width(); ++x) {
            const int difference =
                std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                          std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
            if (difference > 2)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): %3 sliced, %4 whole")
                                     .arg(x)
                                     .arg(y)
                                     .arg(a[x], 8, 16, QLatin1Char('0'))
                                     .arg(b[x], 8, 16, QLatin1Char('0'))));
        }
    }
}

void TestUiKit::panel_repaints_changed_look_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QPoint>("point"); // where the part shows on the probe panel

    QTest::newRow("fill") << "fill" << QPoint(100, 46);
    QTest::newRow("border") << "border" << QPoint(9, 46);
    QTest::newRow("shadow") << "shadow" << QPoint(100, 94);
}

// Panels of one look share a tile: a panel given another look must not keep the old one.
void TestUiKit::panel_repaints_changed_look()
{
    QFETCH(QString, part);
    QFETCH(QPoint, point);
    RoundedPanel panel(probe_look(PanelLook::AllCorners));
    panel.resize(200, 100);
    // Painting the old look first is what gives it the chance to linger in the shared tile.
    const QColor before = render(panel).pixelColor(point);

    PanelLook look = panel.look();
    // A reference into `look`, so the assignment below changes that one colour in place. A part
    // other than fill or border means the shadow.
    QColor& col = part == "fill" ? look.fill : part == "border" ? look.border_col : look.shadow_col;
    // Keeps the old alpha, so a translucent shadow stays translucent and only its hue changes.
    col.setRgb(0, 255, 0, col.alpha());
    panel.set_look(look);
    const QColor after = render(panel).pixelColor(point);
    // Equal alpha shows that the part kept its shape and strength. The colour is then compared by
    // itself, which works for the half-transparent shadow too.
    QCOMPARE(after.alpha(), before.alpha());
    QCOMPARE(after.rgb(), qRgb(0, 255, 0));
}

void TestUiKit::button_looks_data()
{
    QTest::addColumn<QString>("theme"); // "dark", "light" or empty: no theme
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("bg");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("border"); // invalid: the fill reaches the edge

    const QColor green(0x1E, 0x8E, 0x5A);
    const QColor gold(0xF2, 0xC9, 0x4C);
    const QColor dark_fill(0x2A, 0x36, 0x2E), dark_border(0x3A, 0x4D, 0x41);
    const QColor light_fill(0xDD, 0xE4, 0xD8), light_border(0xC2, 0xCE, 0xBA);
    QTest::newRow("normal") << "light" << "normal" << green << green << QColor();
    QTest::newRow("hover") << "light" << "hover" << green << lightened(green, 0.08) << QColor();
    QTest::newRow("pressed") << "light" << "pressed" << green << darkened(green, 0.12) << QColor();
    // A disabled button ignores the colour it was made with: green and gold expect the same fill
    // and border.
    QTest::newRow("disabled dark green") << "dark" << "disabled" << green << dark_fill << dark_border;
    QTest::newRow("disabled dark gold") << "dark" << "disabled" << gold << dark_fill << dark_border;
    QTest::newRow("disabled light green") << "light" << "disabled" << green << light_fill << light_border;
    QTest::newRow("disabled light gold") << "light" << "disabled" << gold << light_fill << light_border;
    // With no theme to ask, the button takes the light theme's disabled colours.
    QTest::newRow("disabled without theme") << "" << "disabled" << gold << light_fill << light_border;
    // The theme is read when the button is made: a later switch leaves the look alone.
    QTest::newRow("made dark, switched") << "dark>light" << "disabled" << green << dark_fill << dark_border;
}

void TestUiKit::button_looks()
{
    QFETCH(QString, theme);
    QFETCH(QString, state);
    QFETCH(QColor, bg);
    QFETCH(QColor, fill);
    QFETCH(QColor, border);
    // "dark>light" starts with "dark" as well, so its fixture is dark until the switch further
    // down.
    const SomeServices some({.parts = theme.isEmpty() ? 0u : unsigned(Services::Theme),
                             .dark = theme.isEmpty() ? std::nullopt : std::optional<bool>(theme.startsWith("dark"))});

    // No caption, so no letters can cover the pixels that are read. Nothing is its parent, so the
    // pointer frees it.
    std::unique_ptr<UiButton> button(UIHelpers::make_button(some.ui(), QString(), bg));
    if (theme == "dark>light")
        some.fixture->services->theme()->set_dark(false);
    button->resize(120, 40);
    // Painted in the normal look first: the state's own look must replace it.
    render(*button);
    if (state == "hover") {
        // The event is sent by hand: the button is never shown, so no real pointer can enter it.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(button.get(), &enter);
    } else if (state == "pressed") {
        button->setDown(true);
    } else if (state == "disabled") {
        button->setEnabled(false);
    }
    // The keyboard reaches it with Tab; a press never takes the focus from a text field.
    QCOMPARE(button->focusPolicy(), Qt::TabFocus);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);

    // The normal look's shadow keeps 2 pixels left of the body in every state; held, the body is
    // painted 4 % smaller around its middle, so its left edge comes in by 2.3 pixels.
    const QImage image = render(*button);
    // Four per cent of a body 116 wide is 4.6, or 2.3 on each side, so the held body starts at
    // about 4.3. Column 5 is the first it covers fully, and column 3 must no longer be opaque.
    const int edge = state == "pressed" ? 5 : 2;
    QVERIFY2(near(image.pixelColor(12, 19), fill), qPrintable(image.pixelColor(12, 19).name()));
    // An invalid border colour stands for no border, so the fill is expected right up to the edge.
    QVERIFY2(near(image.pixelColor(edge, 19), border.isValid() ? border : fill),
             qPrintable(image.pixelColor(edge, 19).name()));
    if (state == "pressed")
        QVERIFY2(image.pixelColor(3, 19).alpha() < 255, qPrintable(image.pixelColor(3, 19).name()));
}

// Four controls times four reasons. The two Tab directions must show the ring; a click or the
// window becoming active must not, although the control has focus just the same.
void TestUiKit::focus_ring_from_keyboard_only_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("ring");
    for (const char* kind : {"button", "slider", "drop-down", "text field"}) {
        QTest::addRow("%s, Tab", kind) << QString::fromLatin1(kind) << int(Qt::TabFocusReason) << true;
        QTest::addRow("%s, Shift+Tab", kind) << QString::fromLatin1(kind) << int(Qt::BacktabFocusReason) << true;
        QTest::addRow("%s, a click", kind) << QString::fromLatin1(kind) << int(Qt::MouseFocusReason) << false;
        QTest::addRow("%s, the window", kind) << QString::fromLatin1(kind) << int(Qt::ActiveWindowFocusReason) << false;
    }
}

void TestUiKit::focus_ring_from_keyboard_only()
{
    QFETCH(QString, kind);
    QFETCH(int, reason);
    QFETCH(bool, ring);

    const ServicesFixture fixture({.parts = Services::Theme});
    const UiServices ui = UiServices::of(fixture.services.get());
    QWidget window;
    window.resize(300, 100);
    QWidget* control = nullptr;
    QWidget* focus_taker = nullptr;
    // The controls are otherwise handled as plain QWidgets, so each branch wraps its own
    // shows_focus_ring() in a function of one common type.
    std::function<bool()> shows_ring;
    if (kind == "button") {
        auto* b = UIHelpers::make_button(ui, QStringLiteral("Sat"), ui.color(Palette::AccentGreen));
        shows_ring = [b] { return b->shows_focus_ring(); };
        control = b;
    } else if (kind == "slider") {
        QImage knob(QSize(20, 20), QImage::Format_ARGB32);
        knob.fill(Qt::white);
        auto* k = new KnobSlider(knob);
        shows_ring = [k] { return k->shows_focus_ring(); };
        control = k;
    } else if (kind == "drop-down") {
        auto* d = new UiDropDown(ui);
        d->addItems({QStringLiteral("Türkçe"), QStringLiteral("English")});
        shows_ring = [d] { return d->shows_focus_ring(); };
        control = d;
    } else {
        auto* t = new UiTextField(ui, QStringLiteral("Ad"));
        shows_ring = [t] { return t->shows_focus_ring(); };
        control = t;
        // The inner line edit takes the focus, while the ring is asked of the field around it and
        // looked for in the field's picture.
        focus_taker = t->line_edit();
        // No caret, so that only the ring can tell the pictures apart.
        t->line_edit()->setReadOnly(true);
    }
    // The window now owns the control and deletes it at the end of the case. Done before show(),
    // so the control becomes visible along with the window.
    control->setParent(&window);
    control->setGeometry(20, 20, 200, 40);
    window.show();
    // A widget has focus only in an active window. Without the wait, the hasFocus() checks below
    // could fail by chance.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (!focus_taker)
        focus_taker = control;
    // Only the text field takes focus from a press (the window's showing may have given it some).
    focus_taker->clearFocus();
    QTest::mouseClick(focus_taker, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(focus_taker->hasFocus(), kind == "text field");
    focus_taker->clearFocus();
    // The picture without focus, which the later ones are compared with. It is taken after
    // clearFocus() so that the click leaves nothing behind.
    const QImage rest = control->grab().toImage();

    focus_taker->setFocus(Qt::FocusReason(reason));
    QVERIFY(focus_taker->hasFocus());
    QCOMPARE(shows_ring(), ring);
    // The picture has to change exactly when a ring is reported, which catches a ring that is
    // reported but not painted, and the reverse.
    QCOMPARE(control->grab().toImage() != rest, ring);
    // The ring goes with the focus.
    focus_taker->clearFocus();
    QVERIFY(!shows_ring());
    // Losing the focus must bring back the same picture, with no trace of the ring.
    QCOMPARE(control->grab().toImage(), rest);
}

void TestUiKit::slider_keys_step_like_a_drag_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected"); // from 5 in 0 to 10
    QTest::newRow("right") << int(Qt::Key_Right) << 6;
    QTest::newRow("left") << int(Qt::Key_Left) << 4;
    QTest::newRow("end") << int(Qt::Key_End) << 10;
    QTest::newRow("home") << int(Qt::Key_Home) << 0;
    QTest::newRow("a digit: not the slider's") << int(Qt::Key_3) << 5;
}

// A key that moves the slider has to look like a short drag to listeners: one sliderPressed and
// one sliderReleased around the change.
void TestUiKit::slider_keys_step_like_a_drag()
{
    QFETCH(int, key);
    QFETCH(int, expected);

    QImage knob(QSize(20, 20), QImage::Format_ARGB32);
    knob.fill(Qt::white);
    KnobSlider slider(knob);
    slider.setRange(0, 10);
    slider.setValue(5);
    slider.resize(200, 30);
    QSignalSpy pressed(&slider, &QAbstractSlider::sliderPressed);
    QSignalSpy released(&slider, &QAbstractSlider::sliderReleased);
    QTest::keyClick(&slider, Qt::Key(key));
    QCOMPARE(slider.value(), expected);
    // Only a row that leaves the start value of 5 expects the signals. The digit key changes
    // nothing, so it must not send an empty drag.
    const int drags = expected != 5 ? 1 : 0;
    QCOMPARE(pressed.count(), drags);
    QCOMPARE(released.count(), drags);
    // The slider must not go on believing that it is held once the key has been handled.
    QVERIFY(!slider.isSliderDown());
}

// A ratio becomes a percentage held within 0 to 100, and one that is not a number counts as 0. The
// bar is drawn 100 pixels wide, so at 50 % column 25 lies in the fill and column 75 in the track.
void TestUiKit::progress_bar_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("fill_x");  // a pixel column showing the fill, or -1
    QTest::addColumn<int>("track_x"); // a pixel column showing the track, or -1

    QTest::newRow("over full") << 1.5 << 100.0 << 95 << -1;
    QTest::newRow("below empty") << -0.2 << 0.0 << -1 << 5;
    QTest::newRow("half") << 0.5 << 50.0 << 25 << 75;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0 << -1 << 5;
}

void TestUiKit::progress_bar()
{
    QFETCH(double, ratio);
    QFETCH(double, value);
    QFETCH(int, fill_x);
    QFETCH(int, track_x);
    const QColor fill(0xC0, 0x39, 0x2B), track(0xF4, 0xF7, 0xF0);

    std::unique_ptr<UiProgressBar> bar(UIHelpers::make_progress_bar(ratio, fill, track));
    QCOMPARE(bar->value(), value);
    // Mouse events pass through to whatever the bar lies on, so a bar inside a clickable card does
    // not block it.
    QVERIFY(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
    bar->resize(100, int(bar->minimumHeight()));
    // The height comes from the bar's own minimum. The samples below are read in row 5, about
    // half-way down.
    QCOMPARE(bar->height(), 10);

    const QImage image = render(*bar);
    if (fill_x >= 0)
        QCOMPARE(image.pixelColor(fill_x, 5), fill);
    if (track_x >= 0)
        QCOMPARE(image.pixelColor(track_x, 5), track);
}

// The fallback text gives at most two letters, in capitals: the first two characters of the name,
// not the initials of its words.
void TestUiKit::avatar_fallback_data()
{
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("letters");

    QTest::newRow("two letters") << "Bereket Manavı" << "BE";
    QTest::newRow("one character") << "z" << "Z";
    QTest::newRow("empty") << "" << "";
}

void TestUiKit::avatar_fallback()
{
    QFETCH(QString, fallback);
    QFETCH(QString, letters);
    const QColor bg(0x25, 0x6B, 0x49);

    // The path names no existing image, which makes the avatar fall back to letters on a coloured
    // circle.
    std::unique_ptr<UiAvatar> avatar(
        UIHelpers::make_avatar(QStringLiteral("assets/images/no_such_portrait.png"), 48, bg, fallback));
    QVERIFY(!avatar->has_image());
    QCOMPARE(avatar->letters(), letters);
    QCOMPARE(avatar->size(), QSize(48, 48));

    // The border is white too, so only the middle of the circle is searched for white strokes.
    const QImage image = render(*avatar);
    int white = 0;
    // A block of 24 × 20 pixels around the middle of the 48-pixel circle. The background's
    // lightness is about 72, far below the limit of 200, so only bright strokes are counted.
    for (int y = 14; y < 34; ++y) {
        for (int x = 12; x < 36; ++x)
            white += image.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    }
    QCOMPARE(white > 0, !letters.isEmpty());
    if (letters.isEmpty())
        QCOMPARE(image.pixelColor(24, 24), bg);
}

void TestUiKit::wrapped_label_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("single spaces") << "Mahallede yeni bir manav açıldı";
    // Runs of two spaces are part of the text's width. A hint that counted them as one would be
    // too narrow, and the label would wrap.
    QTest::newRow("double spaces") << "Bostan Manav  •  +13 ₺/sn  •  Popülerlik: 38";
    QTest::newRow("one word") << "Popülerlik";
}

void TestUiKit::wrapped_label()
{
    QFETCH(QString, text);

    UiLabel label(text, 13, Qt::black);
    label.setWordWrap(true);
    const QFontMetricsF metrics(label.font());
    const double one_line = metrics.horizontalAdvance(text);
    // None of the texts comes near this width, so this is the height of a single line.
    const int line_height = label.heightForWidth(10000);

    // Its preferred width holds the text on one line, spaces included (a glyph's overhang may add
    // a pixel or two), and a width short of the text breaks it.
    const int hint = label.sizeHint().width();
    QVERIFY2(hint >= one_line && hint <= one_line + 3, qPrintable(QStringLiteral("%1 for %2").arg(hint).arg(one_line)));
    // A hint even slightly too small would wrap the label at its own preferred width and make it
    // taller.
    QCOMPARE(label.heightForWidth(hint), line_height);
    // Two pixels less than the text needs must give a second line. A single word has no space to
    // break at, so it is left out.
    if (text.contains(QLatin1Char(' ')))
        QVERIFY(label.heightForWidth(int(std::floor(one_line)) - 2) > line_height);
}

void TestUiKit::label_paints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("px");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("col");
    QTest::addColumn<int>("align");
    QTest::addColumn<QStringList>("wrapped"); // the lines word wrap gives, or none: one line
    QTest::addColumn<int>("elide_width");     // 0: no eliding
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QString>("before"); // what the label showed when it was painted first, if anything

    const QColor white(Qt::white);
    const QColor ink(0x1B, 0x2A, 0x22);
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const QString turkish = QStringLiteral("Çağrı Şükrü İğdır");
    const QString lira = QStringLiteral("Kasa: 1.284.350 ₺ +13 ₺/sn");
    // The text is these lines joined with spaces. Wrapping has to split it at the same places,
    // because the reference is drawn from the list and not from the text.
    const QStringList three = {QStringLiteral("Mahallede yeni"), QStringLiteral("bir manav açıldı:"), turkish};
    const QStringList two = {QStringLiteral("Günlük Çark ₺"), QStringLiteral("İğdır Şubesi")};
    const QStringList none;
    QTest::newRow("bold, 13 px") << "Bostan Manav" << 13 << true << white << left << none << 0 << 1.0 << "";
    QTest::newRow("plain, 13 px") << "Bostan Manav" << 13 << false << ink << left << none << 0 << 1.0 << "";
    QTest::newRow("Turkish, bold, 9 px") << turkish << 9 << true << white << left << none << 0 << 1.0 << "";
    QTest::newRow("Turkish, bold, 26 px") << turkish << 26 << true << white << left << none << 0 << 1.0 << "";
    QTest::newRow("Turkish, plain, 26 px") << turkish << 26 << false << white << left << none << 0 << 1.0 << "";
    QTest::newRow("lira, bold, 15 px") << lira << 15 << true << white << left << none << 0 << 1.0 << "";
    QTest::newRow("lira, plain, 11 px") << lira << 11 << false << ink << left << none << 0 << 1.0 << "";
    QTest::newRow("right, bold") << lira << 18 << true << white << int(Qt::AlignRight | Qt::AlignVCenter) << none
                                 << 0 << 1.0 << "";
    QTest::newRow("centred at the top, bold") << turkish << 11 << true << ink << int(Qt::AlignHCenter | Qt::AlignTop)
                                              << none << 0 << 1.0 << "";
    QTest::newRow("bottom right, plain") << turkish << 22 << false << white << int(Qt::AlignRight | Qt::AlignBottom)
                                         << none << 0 << 1.0 << "";
    QTest::newRow("wrapped, bold") << three.join(' ') << 13 << true << white << left << three << 0 << 1.0 << "";
    QTest::newRow("wrapped, centred, plain") << two.join(' ') << 20 << false << ink << int(Qt::AlignCenter) << two
                                             << 0 << 1.0 << "";
    QTest::newRow("elided, bold") << lira << 15 << true << white << left << none << 120 << 1.0 << "";
    QTest::newRow("elided, right, plain") << lira << 9 << false << white << int(Qt::AlignRight | Qt::AlignVCenter)
                                          << none << 70 << 1.0 << "";
    QTest::newRow("translucent, bold") << lira << 15 << true << QColor(255, 220, 90, 150) << left << none << 0 << 1.0
                                       << "";
    QTest::newRow("bold at 1.5x") << lira << 13 << true << white << left << none << 0 << 1.5 << "";
    QTest::newRow("bold at 2x") << turkish << 15 << true << white << left << none << 0 << 2.0 << "";
    QTest::newRow("wrapped, bold at 1.5x") << three.join(' ') << 13 << true << white << left << three << 0 << 1.5 << "";
    // What was shaped, outlined or stroked for the first paint must not linger into the next.
    QTest::newRow("recoloured") << lira << 15 << true << white << left << none << 0 << 1.0 << "colour";
    QTest::newRow("recoloured at 2x") << lira << 15 << true << white << left << none << 0 << 2.0 << "colour";
    QTest::newRow("new text") << turkish << 15 << true << white << left << none << 0 << 1.0 << "text";
    QTest::newRow("new size") << turkish << 15 << true << white << left << none << 0 << 1.0 << "size";
    QTest::newRow("bold look turned on") << turkish << 15 << true << white << left << none << 0 << 1.0 << "plain";
    // First painted at ratio 1, then at 2: shapes kept from the first picture would be too coarse
    // or sit in the wrong place.
    QTest::newRow("moved to a 2x screen") << lira << 15 << true << white << left << none << 0 << 2.0 << "1x";
    // One logical pixel is 1.5 device pixels here, so the label first starts at device 6 and then
    // at 4.5. Shapes prepared for a whole pixel no longer fit.
    QTest::newRow("moved by half a device pixel") << lira << 15 << true << white << left << none << 0 << 1.5 << "moved";
}

void TestUiKit::label_paints()
{
    QFETCH(QString, text);
    QFETCH(int, px);
    QFETCH(bool, bold);
    QFETCH(QColor, col);
    QFETCH(int, align);
    QFETCH(QStringList, wrapped);
    QFETCH(int, elide_width);
    QFETCH(double, dpr);
    QFETCH(QString, before);
    const QColor bg(0x25, 0x6B, 0x49);

    // Off a whole pixel of the parent, so that at 1.5x the label starts half-way into a device pixel.
    QWidget parent;
    auto* label = new UiLabel(text, px, col, bold, &parent);
    label->setAlignment(Qt::Alignment(align));
    label->move(3, 5);
    const QFontMetricsF metrics(label->font());
    QStringList lines = {text};
    // Larger than the text needs, so that right, centred, top and bottom alignment really move it.
    QSize size = label->sizeHint() + QSize(30, 12);
    if (!wrapped.isEmpty()) {
        label->setWordWrap(true);
        double widest = 0;
        for (const QString& line : wrapped)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        // As wide as the widest of the row's lines: wrapping must give that many.
        const int width = int(std::ceil(widest)) + 1;
        QCOMPARE(label->heightForWidth(width),
                 int(std::ceil(metrics.height() + double(wrapped.size() - 1) * metrics.lineSpacing())));
        size = QSize(width, label->heightForWidth(width) + 12);
        lines = wrapped;
    } else if (elide_width > 0) {
        label->set_elide_mode(Qt::ElideRight);
        size.setWidth(elide_width);
        lines = {metrics.elidedText(text, Qt::ElideRight, elide_width)};
        // An ellipsis at the end proves that the width was small enough to cut the text. Otherwise
        // the row would test nothing new.
        QVERIFY(lines.first().endsWith(QChar(0x2026)));
    }
    label->resize(size);
    parent.resize(size + QSize(6, 10));

    // Renders the parent rather than the label, so the label's offset counts: at ratio 1.5 its
    // position (3, 5) falls on device (4.5, 7.5).
    const auto paint = [&](double ratio) {
        QImage image(parent.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(bg);
        parent.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // Paints once with one property different, then sets everything back through the setters. The
    // second picture must look as if the first had never been made.
    if (!before.isEmpty()) {
        if (before == "colour")
            label->set_color(Qt::red);
        else if (before == "text")
            label->setText(QStringLiteral("Günlük Çark"));
        else if (before == "size")
            label->set_font_size(px + 4);
        else if (before == "plain")
            label->set_bold_look(false);
        else if (before == "moved")
            label->move(4, 5);
        // "1x" changes none of the label's properties, only the ratio of the first picture.
        paint(before == "1x" ? 1.0 : dpr);
        label->move(3, 5);
        label->set_color(col);
        label->setText(text);
        label->set_font_size(px);
        label->set_bold_look(bold);
    }
    const QImage painted = paint(dpr);

    QImage reference(painted.size(), QImage::Format_ARGB32_Premultiplied);
    reference.setDevicePixelRatio(dpr);
    reference.fill(bg);
    {
        QPainter painter(&reference);
        painter.translate(label->pos());
        // A widget cannot paint outside its own rectangle, so the reference is cut there as well.
        painter.setClipRect(label->rect());
        // The label has its final text, font and colour by now, and the reference reads font,
        // colour, alignment and bold look from it.
        paint_label_reference(painter, *label, lines);
    }
    // Text alone is the same glyphs on the same pixels. The bold look's band is grown from the
    // glyphs' pixels, which is exact along the pixel grid: where an edge runs slanted or bends
    // within a pixel, as at curves, corners and the ends of strokes, the band may cover that pixel
    // up to half as much more or less than the stroke, an eighth of the contrast at its 25 %
    // opacity. Over the text as a whole it stays within a few levels of it; least closely at the
    // smallest sizes, where nearly every inked pixel is such an edge.
    const Difference d = compare_images(painted, reference, bg, 4);
    double total = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            const QRgb p = painted.pixel(x, y);
            const QRgb q = reference.pixel(x, y);
            // Alpha is left out: both pictures start from an opaque background and stay opaque.
            total += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    // Divided by the pixels the reference inks rather than the whole picture, so that empty space
    // cannot hide a poor match. The lower limit of 1 avoids a division by zero when nothing is
    // inked.
    const double mean = total / std::max(1, d.ink);
    const QString report = QStringLiteral("%1 levels apart at (%2, %3), %4 on average over %5 painted pixels")
                               .arg(d.largest)
                               .arg(d.where.x())
                               .arg(d.where.y())
                               .arg(mean, 0, 'f', 2)
                               .arg(d.ink);
    // An eighth of the full 255 levels is about 32, the most a single bold pixel may be off. Plain
    // text gets no tolerance at all.
    if (bold)
        QVERIFY2(d.largest <= 32 && mean <= 7, qPrintable(report));
    else
        QCOMPARE(d.largest, 0);
}

// One-line labels measure themselves once, and must ask for what QLabel asks for.
void TestUiKit::one_line_hints_match_qlabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QMargins>("contents");
    QTest::addColumn<QSize>("minimum");
    const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("word") << "Kasa" << 13 << left << 0 << QMargins() << QSize();
    QTest::newRow("empty") << "" << 13 << left << 0 << QMargins() << QSize();
    QTest::newRow("money, right") << "12,5 bin ₺" << 26 << int(Qt::AlignRight | Qt::AlignVCenter) << 0 << QMargins()
                                  << QSize();
    QTest::newRow("Turkish, centred") << "Çağrı Şükrü İğdır" << 9 << int(Qt::AlignCenter) << 0 << QMargins() << QSize();
    // A line break in the text makes two lines without word wrap, and the hint must allow for
    // both.
    QTest::newRow("two lines") << "İki\nsatır uzun" << 14 << left << 0 << QMargins() << QSize();
    QTest::newRow("spaces") << "  a  b  " << 12 << left << 0 << QMargins() << QSize();
    QTest::newRow("margins") << "Net" << 11 << left << 3 << QMargins(2, 1, 4, 3) << QSize();
    QTest::newRow("minimum size") << "x" << 12 << int(Qt::AlignBottom | Qt::AlignRight) << 1 << QMargins(1, 1, 1, 1)
                                  << QSize(120, 40);
}

// Sets up a UiLabel and a plain QLabel alike and compares their hints, first as built and then
// after each change. QLabel serves as the reference, so no pixel sizes are written down that would
// depend on the font.
void TestUiKit::one_line_hints_match_qlabel()
{
    QFETCH(QString, text);
    QFETCH(int, px);
    QFETCH(int, align);
    QFETCH(int, margin);
    QFETCH(QMargins, contents);
    QFETCH(QSize, minimum);
    UiLabel label(text, px, Qt::black);
    QLabel plain(text);
    // QLabel guesses the format by default and could treat some texts as rich text, which is
    // measured differently.
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(label.font());
    for (QLabel* each : {static_cast<QLabel*>(&label), &plain}) {
        each->setAlignment(Qt::Alignment(align));
        each->setMargin(margin);
        each->setContentsMargins(contents);
        // A default QSize is invalid and stands for no minimum, which leaves the labels' own
        // setting alone.
        if (minimum.isValid())
            each->setMinimumSize(minimum);
    }
    QCOMPARE(label.sizeHint(), plain.sizeHint());
    QCOMPARE(label.minimumSizeHint(), plain.minimumSizeHint());

    // Asked again after a change, the label measures the new text.
    label.setText(text + QStringLiteral(" ve daha"));
    plain.setText(text + QStringLiteral(" ve daha"));
    QCOMPARE(label.sizeHint(), plain.sizeHint());
    // A new font size must drop the remembered measurement just as new text does. The plain label
    // then takes over the new font, so both measure with the same one.
    label.set_font_size(px + 5);
    plain.setFont(label.font());
    QCOMPARE(label.sizeHint(), plain.sizeHint());
    QCOMPARE(label.minimumSizeHint(), plain.minimumSizeHint());
}

// Checks that asking a label for its size is enough to bring in a face for a character the
// application font lacks. The font covers the character only after events have been processed, so
// the order of the last three calls matters.
void TestUiKit::label_brings_in_a_face_for_missing_characters()
{
    // Mathematical bold capitals: not in the game's face, but in DejaVu Serif Bold of fonts-dejavu-core.
    constexpr char32_t kBoldA = 0x1D400;
    if (!QFile::exists(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf")))
        QSKIP("fonts-dejavu-core has no bold serif face here");
    QWidget parent;
    UiLabel* label = UIHelpers::make_label(QStringLiteral("Bereket ") + QString::fromUcs4(&kBoldA, 1), 14);
    // The parent is on the stack and deletes the label at the end of the case.
    label->setParent(&parent);
    // Makes sure the character really is missing at the start. If it were there already, the last
    // check would pass without proving anything.
    QVERIFY(!QFontMetrics(label->font()).inFontUcs4(kBoldA));
    label->sizeHint();
    // The new face is not expected at once: work queued by the size request gets its chance to run
    // here.
    QCoreApplication::processEvents();
    QVERIFY(QFontMetrics(label->font()).inFontUcs4(kBoldA));
}

// Supplies main() with an application object and runs the slots. As the class with Q_OBJECT is
// defined in a source file, its generated moc code has to be included below it.
QTEST_MAIN(TestUiKit)
#include "tst_uikit.moc"
