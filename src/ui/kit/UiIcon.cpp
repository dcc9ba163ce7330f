/*
 * Draws small named icons from shapes. A name is looked up in DRAWINGS, and the function found
 * there draws through an IconFrame, whose coordinates are relative to the icon's centre and size,
 * so one set of numbers serves all sizes. paint_icon() builds that frame for whatever painter it
 * is given. The widget's paintEvent() puts a picture cache shared by all icons in front of it. A
 * new icon needs a drawing function and an entry in DRAWINGS, which also feeds NAMES().
 */
#include "ui/kit/UiIcon.h"

#include "ui/kit/ColorMath.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace {

struct IconStyle {
    // For a side of 100, r is 42 while the edge is 50 away from the centre. A shape reaching 1.0
    // therefore leaves 8 pixels, enough for half of the 9.5 stroke around it.
    double unit = 0.42;         // r as a fraction of the smaller side
    double stroke = 0.095;      // lw as a fraction of the smaller side
    // Takes over below a side of about 15.8 (1.5 / 0.095), where strokes would otherwise become
    // too thin to see.
    double min_stroke = 1.5;
    double min_side = 2.0;      // at or below this nothing is drawn
    double fallback_radius = 0.72;
    double coin_font = 0.56;    // of the smaller side
    int coin_min_font = 8;
    double coin_baseline = 0.3; // of the glyph's line height, below the centre
    int arc_segments = 48;      // smooth arcs; the globe's second ring has its own count
    int globe_segments = 24;
    QColor white = Qt::white;
    QColor stem{0x6B, 0x44, 0x23};
    QColor leaf{0x2E, 0xCC, 0x71};
};
const IconStyle STYLE;

constexpr double PI = std::numbers::pi;

// What every drawing needs: positions and lengths are given in units of r from the centre c, with
// x to the right and y downwards; angles run clockwise on screen from three o'clock.
struct IconFrame {
    // A reference, so a frame must not outlive its painter. The helpers can still change pen and
    // brush through a const frame.
    QPainter& p;
    QPointF c;
    double r;
    double lw;
    QColor P;
    QColor S;
};

// With the centre at (12, 12) and r = 10, the position (0.5, -1) becomes (17, 2).
QPointF at(const IconFrame& f, double x, double y) { return f.c + QPointF(x * f.r, y * f.r); }

QPointF polar(const IconFrame& f, double x, double y, double radius, double angle)
{
    // Since y grows downwards, an angle of -PI / 2 points straight up.
    return at(f, x + radius * std::cos(angle), y + radius * std::sin(angle));
}

// Takes the top left corner, not the centre: -0.85, -0.1, 1.7, 0.95 spans -0.85 to 0.85 across and
// -0.1 to 0.85 down.
QRectF box(const IconFrame& f, double left, double top, double width, double height)
{
    return {at(f, left, top), QSizeF(width * f.r, height * f.r)};
}

QPolygonF points(const IconFrame& f, std::initializer_list<std::pair<double, double>> xy)
{
    QPolygonF polygon;
    for (const auto& [x, y] : xy)
        polygon << at(f, x, y);
    return polygon;
}

void use_fill(const IconFrame& f, const QColor& color)
{
    // Pen and brush are always set as a pair, here and in use_stroke(), because the painter still
    // carries those of the shape drawn before.
    f.p.setPen(Qt::NoPen);
    f.p.setBrush(color);
}

void use_stroke(const IconFrame& f, const QColor& color, double factor)
{
    // Round caps reach half the stroke's width past each end, so lines look slightly longer than
    // their coordinates.
    f.p.setPen(QPen(color, f.lw * factor, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    f.p.setBrush(Qt::NoBrush);
}

void disc(const IconFrame& f, double x, double y, double radius, const QColor& color)
{
    use_fill(f, color);
    f.p.drawEllipse(at(f, x, y), radius * f.r, radius * f.r);
}

void ring(const IconFrame& f, double x, double y, double radius, const QColor& color, double factor = 1.0)
{
    use_stroke(f, color, factor);
    f.p.drawEllipse(at(f, x, y), radius * f.r, radius * f.r);
}

void fill_rect(const IconFrame& f, const QRectF& rect, const QColor& color)
{
    use_fill(f, color);
    f.p.drawRect(rect);
}

void outline_rect(const IconFrame& f, const QRectF& rect, const QColor& color, double factor = 1.0)
{
    use_stroke(f, color, factor);
    f.p.drawRect(rect);
}

void fill_polygon(const IconFrame& f, const QPolygonF& polygon, const QColor& color)
{
    use_fill(f, color);
    f.p.drawPolygon(polygon);
}

void polyline(const IconFrame& f, const QPolygonF& polygon, const QColor& color, double factor = 1.0)
{
    use_stroke(f, color, factor);
    f.p.drawPolyline(polygon);
}

void line(const IconFrame& f, double x1, double y1, double x2, double y2, const QColor& color,
          double factor = 1.0)
{
    use_stroke(f, color, factor);
    f.p.drawLine(at(f, x1, y1), at(f, x2, y2));
}

void arc(const IconFrame& f, double x, double y, double radius, double from, double to, const QColor& color,
         double factor = 1.0, int segments = STYLE.arc_segments)
{
    // Approximated by straight pieces, with both ends included: 48 segments use 49 points. PI to 2
    // * PI passes over the top. `segments` must be above zero, as it is the divisor.
    QPolygonF polygon;
    for (int k = 0; k <= segments; ++k)
        polygon << polar(f, x, y, radius, from + (to - from) * k / segments);
    polyline(f, polygon, color, factor);
}

// Strokes from radius `inner` to `outer`, `count` of them evenly spaced from angle `first`.
void rays(const IconFrame& f, int count, double first, double inner, double outer, const QColor& color,
          double factor = 1.0)
{
    use_stroke(f, color, factor);
    for (int k = 0; k < count; ++k) {
        // Divided by `count`, not count - 1, so the last ray does not land on the first: six rays
        // are 60 degrees apart.
        const double a = first + 2.0 * PI * k / count;
        f.p.drawLine(polar(f, 0, 0, inner, a), polar(f, 0, 0, outer, a));
    }
}

// A head over the top half of a shoulder circle: the person of "staff" and "users".
void person(const IconFrame& f, double head, double shoulders, double factor)
{
    disc(f, 0, -0.36, head, f.P);
    // Only the upper half of the circle is stroked, which leaves the shoulders open at the bottom.
    arc(f, 0, 0.74, shoulders, PI, 2.0 * PI, f.P, factor);
}

// --- Drawings, in the order of NAMES() ---

void draw_shop(const IconFrame& f)
{
    outline_rect(f, box(f, -0.85, -0.1, 1.7, 0.95), f.P);
    fill_rect(f, box(f, -0.22, 0.34, 0.44, 0.51), f.P);
    fill_polygon(f, points(f, {{-0.75, -0.78}, {0.75, -0.78}, {1.0, -0.1}, {-1.0, -0.1}}), f.P);
    // The roof is cut in fifths along its slant; the second and fourth are the light stripes.
    const auto stripe = [&](double from, double to) {
        const auto top = [](double t) { return -0.75 + 1.5 * t; };
        const auto bottom = [](double t) { return -1.0 + 2.0 * t; };
        // From 0.2 to 0.4 the top edge runs from -0.45 to -0.15 and the bottom edge from -0.6 to
        // -0.2, so the stripe widens with the roof.
        return points(f, {{top(from), -0.78}, {top(to), -0.78}, {bottom(to), -0.1}, {bottom(from), -0.1}});
    };
    fill_polygon(f, stripe(0.2, 0.4), with_alpha(STYLE.white, 0.35));
    fill_polygon(f, stripe(0.6, 0.8), with_alpha(STYLE.white, 0.35));
}

void draw_upgrade(const IconFrame& f)
{
    fill_polygon(f,
                 points(f, {{0, -0.95}, {0.78, -0.05}, {0.32, -0.05}, {0.32, 0.85}, {-0.32, 0.85},
                            {-0.32, -0.05}, {-0.78, -0.05}}),
                 f.P);
}

void draw_store(const IconFrame& f)
{
    // The handle comes first: its ends lie on the bag's top edge, and the body then covers the
    // lower half of their round caps.
    arc(f, 0, -0.25, 0.42, PI, 2.0 * PI, f.P, 1.15);
    fill_rect(f, box(f, -0.75, -0.25, 1.5, 1.15), f.P);
    line(f, -0.42, -0.02, 0.42, -0.02, f.S);
}

void draw_quest(const IconFrame& f)
{
    outline_rect(f, box(f, -0.72, -0.78, 1.44, 1.66), f.P);
    fill_rect(f, box(f, -0.32, -0.96, 0.64, 0.34), f.P);
    line(f, -0.4, -0.24, 0.4, -0.24, f.P);
    line(f, -0.4, 0.1, 0.4, 0.1, f.P);
    line(f, -0.4, 0.44, 0.12, 0.44, f.P);
}

void draw_staff(const IconFrame& f)
{
    // Scales the alpha already in the colour instead of replacing it: 0.5 becomes 0.36. The side
    // heads are drawn first so that the middle person lies over them.
    const QColor side = with_alpha(f.P, f.P.alphaF() * 0.72);
    disc(f, -0.74, -0.14, 0.24, side);
    disc(f, 0.74, -0.14, 0.24, side);
    person(f, 0.36, 0.68, 1.5);
}

void draw_branch(const IconFrame& f)
{
    const double head_y = -0.32;
    const double radius = 0.52;
    const double tip_y = 0.92;
    // The sides of the point touch the disc, so pin and point read as one shape.
    const double touch = std::acos(radius / (tip_y - head_y));
    // The tip is 1.24 from the disc's centre, so the cosine is 0.52 / 1.24 = 0.42 and the touching
    // points come out near (±0.47, -0.10). The tip must stay outside the disc, or acos() has no
    // answer.
    const double dx = radius * std::sin(touch);
    const double dy = head_y + radius * std::cos(touch);
    fill_polygon(f, points(f, {{-dx, dy}, {dx, dy}, {0, tip_y}}), f.P);
    disc(f, 0, head_y, radius, f.P);
    disc(f, 0, head_y, 0.2, STYLE.white);
}

void draw_hal(const IconFrame& f)
{
    ring(f, 0, 0, 0.85, f.P);
    arc(f, 0, 0, 0.85, 0, 2.0 * PI, f.P, 0.9, STYLE.globe_segments);
    line(f, -0.85, 0, 0.85, 0, f.P, 0.8);
    polyline(f, points(f, {{-0.56, 0.34}, {-0.16, -0.06}, {0.14, 0.16}, {0.56, -0.4}}), f.S);
}

void draw_settings(const IconFrame& f)
{
    // The teeth start at 0.58, inside the ring's 0.62, so no gap opens between them and the ring.
    rays(f, 8, 0, 0.58, 0.92, f.P, 1.2);
    ring(f, 0, 0, 0.62, f.P, 1.15);
    disc(f, 0, 0, 0.22, f.P);
}

void draw_coin(const IconFrame& f)
{
    disc(f, 0, 0, 0.92, f.P);
    disc(f, 0, 0, 0.72, darkened(f.P, 0.14));
    disc(f, 0, 0, 0.62, f.P);

    // The frame does not carry the side, so it is worked back from r: an r of 21 means a side of
    // 50 and a font of 28 pixels.
    const double side = f.r / STYLE.unit;
    QFont font = f.p.font();
    font.setPixelSize(std::max(STYLE.coin_min_font, int(std::lround(STYLE.coin_font * side))));
    f.p.setFont(font);
    const QString glyph = QStringLiteral("\u20BA");
    const QFontMetricsF metrics(font);
    // Drawing text at a point places its baseline there, so the origin sits below the centre: with
    // a line height of 30, by 9.
    const QPointF origin(f.c.x() - metrics.horizontalAdvance(glyph) / 2.0,
                         f.c.y() + STYLE.coin_baseline * metrics.height());
    f.p.setPen(f.S);
    f.p.drawText(origin, glyph);
}

void draw_apple(const IconFrame& f)
{
    // Stem and leaf go first so that the two discs of the fruit cover their lower ends.
    line(f, 0, -0.34, 0.14, -0.8, STYLE.stem);
    fill_polygon(f, points(f, {{0.08, -0.56}, {0.62, -0.82}, {0.42, -0.46}}), STYLE.leaf);
    disc(f, -0.26, 0.14, 0.56, f.P);
    disc(f, 0.26, 0.14, 0.56, f.P);
    disc(f, -0.42, -0.06, 0.14, with_alpha(STYLE.white, 0.45));
}

void draw_crown(const IconFrame& f)
{
    fill_polygon(f,
                 points(f, {{-0.88, 0.62}, {-0.96, -0.44}, {-0.38, 0.02}, {0, -0.68}, {0.38, 0.02},
                            {0.96, -0.44}, {0.88, 0.62}}),
                 f.P);
}

void draw_star(const IconFrame& f)
{
    QPolygonF star;
    // Ten corners 36 degrees apart, alternating between radius 0.95 and 0.42. The first is an
    // outer one pointing straight up.
    for (int k = 0; k < 10; ++k)
        star << polar(f, 0, 0, k % 2 == 0 ? 0.95 : 0.42, -PI / 2.0 + PI * k / 5.0);
    fill_polygon(f, star, f.P);
}

void draw_flame(const IconFrame& f)
{
    fill_polygon(f,
                 points(f, {{0, -0.92}, {0.62, -0.1}, {0.44, 0.62}, {0, 0.92}, {-0.44, 0.62}, {-0.62, -0.1}}),
                 f.P);
    disc(f, 0, 0.44, 0.28, f.S);
}

void draw_gift(const IconFrame& f)
{
    ring(f, -0.22, -0.66, 0.22, f.S);
    ring(f, 0.22, -0.66, 0.22, f.S);
    fill_rect(f, box(f, -0.78, -0.1, 1.56, 0.98), f.P);
    fill_rect(f, box(f, -0.9, -0.44, 1.8, 0.34), lightened(f.P, 0.08));
    // Last, so that the ribbon crosses both lid and box: it runs from the lid's top at -0.44 to
    // the box's bottom at 0.88.
    fill_rect(f, box(f, -0.12, -0.44, 0.24, 1.32), f.S);
}

void draw_wheel(const IconFrame& f)
{
    rays(f, 6, 0, 0, 0.88, f.P, 0.75);
    ring(f, 0, 0, 0.88, f.P);
    // Covers the point where the six spokes meet.
    disc(f, 0, 0, 0.26, f.S);
}

void draw_album(const IconFrame& f)
{
    outline_rect(f, box(f, -0.78, -0.72, 1.56, 1.44), f.P);
    line(f, 0, -0.72, 0, 0.72, f.P);
    disc(f, -0.39, -0.1, 0.18, f.S);
    line(f, 0.2, -0.2, 0.58, -0.2, f.P, 0.8);
    line(f, 0.2, 0.14, 0.58, 0.14, f.P, 0.8);
}

void draw_festival(const IconFrame& f)
{
    fill_polygon(f, points(f, {{-0.28, -0.5}, {-0.36, -0.9}, {0, -0.68}, {0.36, -0.9}, {0.28, -0.5}}), f.P);
    disc(f, 0, 0.14, 0.72, f.P);
    disc(f, -0.32, -0.12, 0.15, with_alpha(STYLE.white, 0.35));
}

void draw_tea(const IconFrame& f)
{
    // Narrower at the foot, like the tulip glass tea is served in.
    fill_polygon(f, points(f, {{-0.42, -0.3}, {0.42, -0.3}, {0.3, 0.68}, {-0.3, 0.68}}), f.P);
    line(f, -0.66, 0.84, 0.66, 0.84, f.S);
    line(f, -0.16, -0.5, -0.06, -0.9, f.S, 0.8);
    line(f, 0.14, -0.5, 0.24, -0.9, f.S, 0.8);
}

void draw_sun(const IconFrame& f)
{
    rays(f, 8, 0, 0.62, 0.92, f.P);
    disc(f, 0, 0, 0.46, f.P);
}

void draw_rain(const IconFrame& f)
{
    disc(f, -0.3, -0.2, 0.36, f.P);
    disc(f, 0.18, -0.3, 0.46, f.P);
    use_fill(f, f.P);
    // Both discs end at 0.16, above this bar's lower edge at 0.22, so the cloud is flat
    // underneath.
    const QRectF base = box(f, -0.7, -0.18, 1.4, 0.4);
    f.p.drawRoundedRect(base, base.height() / 2.0, base.height() / 2.0);
    line(f, -0.3, 0.46, -0.42, 0.82, f.S);
    line(f, 0.06, 0.46, -0.06, 0.82, f.S);
    line(f, 0.42, 0.46, 0.3, 0.82, f.S);
}

void draw_snow(const IconFrame& f)
{
    rays(f, 6, -PI / 2.0, 0, 0.82, f.P);
    disc(f, 0, 0, 0.2, f.P);
}

void draw_lock(const IconFrame& f)
{
    // The ends of the shackle sit at -0.18, exactly the top of the body drawn next.
    arc(f, 0, -0.18, 0.38, PI, 2.0 * PI, f.P, 1.1);
    fill_rect(f, box(f, -0.62, -0.18, 1.24, 0.9), f.P);
    disc(f, 0, 0.22, 0.14, STYLE.white);
}

void draw_check(const IconFrame& f)
{
    polyline(f, points(f, {{-0.62, 0.02}, {-0.2, 0.44}, {0.64, -0.46}}), f.P, 1.4);
}

void draw_plus(const IconFrame& f)
{
    line(f, -0.66, 0, 0.66, 0, f.P, 1.35);
    line(f, 0, -0.66, 0, 0.66, f.P, 1.35);
}

void draw_trend_up(const IconFrame& f)
{
    polyline(f, points(f, {{-0.82, 0.56}, {-0.26, 0.0}, {0.1, 0.32}, {0.76, -0.44}}), f.P, 1.25);
    // The arrowhead's corner is the end point of the line above; move the two together.
    polyline(f, points(f, {{0.34, -0.44}, {0.76, -0.44}, {0.76, -0.02}}), f.P, 1.25);
}

void draw_trend_down(const IconFrame& f)
{
    polyline(f, points(f, {{-0.82, -0.56}, {-0.26, 0.0}, {0.1, -0.32}, {0.76, 0.44}}), f.P, 1.25);
}

void draw_chat(const IconFrame& f)
{
    fill_rect(f, box(f, -0.82, -0.64, 1.64, 1.08), f.P);
    // The tail starts at 0.44, the bubble's lower edge (-0.64 + 1.08), so the two join without a
    // seam.
    fill_polygon(f, points(f, {{-0.56, 0.44}, {-0.12, 0.44}, {-0.6, 0.86}}), f.P);
}

void draw_alert(const IconFrame& f)
{
    fill_polygon(f, points(f, {{0, -0.9}, {0.96, 0.78}, {-0.96, 0.78}}), f.P);
    line(f, 0, -0.3, 0, 0.2, STYLE.white, 1.2);
    use_fill(f, STYLE.white);
    // Sized by the stroke rather than by r, so the dot stays in proportion to the bar above it
    // when the minimum stroke applies: 1.3 against 1.2 stroke widths.
    f.p.drawEllipse(at(f, 0, 0.5), 0.65 * f.lw, 0.65 * f.lw);
}

void draw_close(const IconFrame& f)
{
    line(f, -0.58, -0.58, 0.58, 0.58, f.P, 1.35);
    line(f, -0.58, 0.58, 0.58, -0.58, f.P, 1.35);
}

void draw_refresh(const IconFrame& f)
{
    const double radius = 0.68;
    // The arc runs from 0.2 to about 5.38, leaving a gap of 1.1 radians around three o'clock for
    // the arrowhead.
    const double end = 2.0 * PI - 0.9;
    arc(f, 0, 0, radius, 0.2, end, f.P, 1.2);
    // The head points along the arc's direction of travel at its end.
    const QPointF tip = polar(f, 0, 0, radius, end);
    // The direction of travel is the derivative of (cos, sin), scaled to length r. With `out`,
    // which points away from the centre, it makes a head 0.6 wide and 0.4 long that starts 0.06
    // behind the arc's end to overlap it.
    const QPointF ahead(-std::sin(end) * f.r, std::cos(end) * f.r);
    const QPointF out(std::cos(end) * f.r, std::sin(end) * f.r);
    fill_polygon(f, QPolygonF{tip + 0.34 * ahead, tip + 0.3 * out - 0.06 * ahead, tip - 0.3 * out - 0.06 * ahead}, f.P);
}

void draw_chart(const IconFrame& f)
{
    const double base = 0.8;
    // Each top is the base minus the bar's height, so all bars stand on one line: 0.8 - 0.65 puts
    // this one at 0.15.
    fill_rect(f, box(f, -0.74, base - 0.65, 0.38, 0.65), f.P);
    fill_rect(f, box(f, -0.19, base - 1.15, 0.38, 1.15), f.P);
    fill_rect(f, box(f, 0.36, base - 1.55, 0.38, 1.55), f.S);
    line(f, -0.9, base, 0.9, base, f.P);
}

void draw_users(const IconFrame& f) { person(f, 0.34, 0.66, 1.4); }

void draw_fallback(const IconFrame& f) { disc(f, 0, 0, STYLE.fallback_radius, f.P); }

using Drawing = void (*)(const IconFrame&);

// The stated size must match the entries: one too many does not compile, but one too few leaves an
// entry with a null name and a null function.
const std::array<std::pair<const char*, Drawing>, 32> DRAWINGS = {{
    {"shop", draw_shop},
    {"upgrade", draw_upgrade},
    {"store", draw_store},
    {"quest", draw_quest},
    {"staff", draw_staff},
    {"branch", draw_branch},
    {"hal", draw_hal},
    {"settings", draw_settings},
    {"coin", draw_coin},
    {"apple", draw_apple},
    {"crown", draw_crown},
    {"star", draw_star},
    {"flame", draw_flame},
    {"gift", draw_gift},
    {"wheel", draw_wheel},
    {"album", draw_album},
    {"festival", draw_festival},
    {"tea", draw_tea},
    {"sun", draw_sun},
    {"rain", draw_rain},
    {"snow", draw_snow},
    {"lock", draw_lock},
    {"check", draw_check},
    {"plus", draw_plus},
    {"trend_up", draw_trend_up},
    {"trend_down", draw_trend_down},
    {"chat", draw_chat},
    {"alert", draw_alert},
    {"close", draw_close},
    {"refresh", draw_refresh},
    {"chart", draw_chart},
    {"users", draw_users},
}};

Drawing drawing_for(const QString& name)
{
    // Built on the first call and kept. An unknown name yields draw_fallback, so the caller always
    // has a function to call.
    static const QHash<QString, Drawing> by_name = [] {
        QHash<QString, Drawing> table;
        for (const auto& [id, draw] : DRAWINGS)
            table.insert(QString::fromLatin1(id), draw);
        return table;
    }();
    return by_name.value(name, draw_fallback);
}

} // namespace

// Pointer events pass to the widget underneath, so an icon inside a button does not swallow its
// clicks.
UiIcon::UiIcon(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

UiIcon* UiIcon::make(const QString& name_id, int sz, const QColor& col, const QColor& sec)
{
    auto* icon = new UiIcon;
    // Only a minimum: a layout may stretch the icon, and the drawing then grows with the smaller
    // side. The new icon has no parent, so the caller must place or delete it.
    icon->setMinimumSize(sz, sz);
    icon->set_icon(name_id, col, sec);
    return icon;
}

void UiIcon::set_icon(const QString& name, const QColor& col, const QColor& sec)
{
    icon_name_ = name;
    // An invalid colour means "keep the current one", so the drawing can change without its
    // colours.
    if (col.isValid())
        icon_color_ = col;
    if (sec.isValid())
        secondary_color_ = sec;
    update();
}

void UiIcon::set_color(const QColor& col)
{
    if (!col.isValid())
        return;
    icon_color_ = col;
    update();
}

const QStringList& UiIcon::NAMES()
{
    // Built once in the order of DRAWINGS; the returned reference stays valid for the rest of the
    // program.
    static const QStringList names = [] {
        QStringList list;
        for (const auto& entry : DRAWINGS)
            list << QString::fromLatin1(entry.first);
        return list;
    }();
    return names;
}

void UiIcon::paint_icon(QPainter& painter, const QRectF& rect, const QString& name, const QColor& col,
                        const QColor& sec)
{
    if (rect.width() <= STYLE.min_side || rect.height() <= STYLE.min_side)
        return;
    // The smaller side decides, so nothing is distorted: a rectangle of 40 by 24 gives r = 10.08
    // around its middle.
    const double side = std::min(rect.width(), rect.height());
    // The drawings change pen, brush and font freely; save() and restore() keep that from the
    // caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const IconFrame frame{painter, rect.center(), STYLE.unit * side, std::max(STYLE.min_stroke, STYLE.stroke * side),
                          col, sec};
    drawing_for(name)(frame);
    painter.restore();
}

namespace {

// An icon is repainted far more often than it changes (with every repaint of the card or dialog
// under it), so each drawing is kept as a picture per name, size and colours, shared by every icon
// that shows it. Source-over is associative: the picture copied over the background gives what
// drawing the shapes one by one over it gives. Most icons of a fresh screen are painted once before
// anything repaints, and making a picture costs more than drawing straight onto the screen, so a
// drawing is first drawn directly and made into a picture only when it is painted again.
struct PictureKey {
    QString name;
    // In logical pixels. The same size on screens of different density needs different pictures,
    // hence the separate dpr.
    QSize size;
    QRgb primary = 0;
    QRgb secondary = 0;
    qreal dpr = 1;
    bool operator==(const PictureKey&) const = default;
};

size_t qHash(const PictureKey& key, size_t seed = 0)
{
    // Covers the same fields as the comparison. Equal keys must hash alike, so leave out here
    // whatever operator== comes to ignore.
    return qHashMulti(seed, key.name, key.size.width(), key.size.height(), key.primary, key.secondary, key.dpr);
}

// Far more than the screens show at once; a language or theme change may fill it with new colours.
constexpr qsizetype MAX_PICTURES = 512;

// A null picture: the drawing has been painted once, directly.
QHash<PictureKey, QImage>& pictures()
{
    // Has no lock, so it belongs to the interface thread alone.
    static QHash<PictureKey, QImage> cache;
    return cache;
}

} // namespace

void UiIcon::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    const PictureKey key{icon_name_, size(), icon_color_.rgba(), secondary_color_.rgba(), dpr};
    QHash<PictureKey, QImage>& cache = pictures();
    // There are three cases: no entry draws directly and leaves a null picture, a null picture is
    // replaced by a real one, and a real one is just copied.
    auto it = cache.find(key);
    if (it == cache.end()) {
        // The whole cache is dropped rather than single entries. Icons still on screen then start
        // over: one direct paint, then a new picture.
        if (cache.size() >= MAX_PICTURES)
            cache.clear();
        cache.insert(key, QImage());
        QPainter painter(this);
        // As in a picture: the coin's glyph takes the application's font, not one inherited.
        painter.setFont(QFont());
        paint_icon(painter, QRectF(rect()), icon_name_, icon_color_, secondary_color_);
        return;
    }
    if (it->isNull()) {
        // Rounded up so that a fraction does not cut the last column or row: 25 pixels at a ratio
        // of 1.25 are 31.25, so 32 are made.
        QImage picture(QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))),
                       QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so that the drawing uses the same logical coordinates as
        // on the widget.
        picture.setDevicePixelRatio(dpr);
        // A new QImage holds uninitialised memory; without this, the area around the shapes would
        // show garbage.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint_icon(painter, QRectF(rect()), icon_name_, icon_color_, secondary_color_);
        // Ended before the picture is stored, because a QImage still being painted on is copied in
        // full instead of shared.
        painter.end();
        *it = picture;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), *it);
}
