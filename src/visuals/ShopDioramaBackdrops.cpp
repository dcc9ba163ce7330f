// The four branch backdrops of the shop diorama: the back wall or sky, the floor, the awning and
// sign, and each branch's fixed decoration. Positions are fractions of the width w and height h;
// sizes written in px are fixed.

#include "visuals/DioramaScene.h"
#include "ui/kit/ColorMath.h"
#include "visuals/ScenePainter.h"

#include <QPainter>

#include <cmath>
#include <numbers>
#include <utility>

namespace Diorama {

namespace {

constexpr double PI = std::numbers::pi;

QColor neighbourhood_awning_color(const DioramaSnapshot& snap)
{
    const QString awning = snap.cosmetics.value(QStringLiteral("awning"));
    if (awning == QLatin1String("awning_crimson"))
        return hex(0xA93226);
    if (awning == QLatin1String("awning_gold"))
        return hex(0xC99E1C);
    return hex(0x1C573A);
}

// A group of the backdrop that never moves: drawn once for the scene's size and language, then
// copied; `bounds` holds all of it. Moving pieces go between the groups, in paint order.
template <typename Draw>
void still(Scene& s, int group, const QRectF& bounds, Draw&& draw)
{
    const ScenePainter::SpriteKey key{4, double(int(s.backdrop)), double(group), s.w, s.h, s.in_tr() ? 1.0 : 0.0,
                                      0, 0};
    s.pen.cached(key, QPointF(0, 0), bounds, std::forward<Draw>(draw));
}

// A thin horizontal or vertical joint line, 1 px.
void joint_h(ScenePainter& p, double x0, double x1, double y, const QColor& c) { p.rect(QRectF(x0, y, x1 - x0, 1), c); }
void joint_v(ScenePainter& p, double x, double y0, double y1, const QColor& c) { p.rect(QRectF(x, y0, 1, y1 - y0), c); }

// ---- Neighbourhood pieces -------------------------------------------------------------------------

// A window with green shutters, a cross of mullions and a flower box, 44 × 38 px.
void paint_upstairs_window(ScenePainter& p, double cx, double top)
{
    const QRectF frame(cx - 22, top, 44, 38);
    const QColor shutter = hex(0x2D6B4A);
    p.rounded_rect(QRectF(frame.left() - 10, top, 10, 38), 2, shutter);
    p.rounded_rect(QRectF(frame.right(), top, 10, 38), 2, shutter);
    const QColor slat = darkened(shutter, 0.25);
    for (int k = 1; k <= 4; ++k) {
        joint_h(p, frame.left() - 8, frame.left() - 2, top + 7.6 * k, slat);
        joint_h(p, frame.right() + 2, frame.right() + 8, top + 7.6 * k, slat);
    }

    const QColor wood = hex(0x5C402B);
    p.rounded_rect(frame, 2, wood);
    p.rect(frame.adjusted(3, 3, -3, -3), hex(0x7AA6BA));
    p.rect(QRectF(cx - 1, top + 3, 2, 32), wood);
    p.rect(QRectF(frame.left() + 3, top + 18, 38, 2), wood);

    // Flower box with red, yellow and red blossoms.
    const double box_top = top + 38;
    for (int k = 0; k < 3; ++k) {
        const QPointF bloom(cx - 13 + 13 * k, box_top - 1);
        p.disc(bloom + QPointF(-3, 1), 2.2, hex(0x3E8E41));
        p.disc(bloom, 3.4, k == 1 ? hex(0xE7B83B) : hex(0xD94E34));
    }
    p.rounded_rect(QRectF(cx - 25, box_top, 50, 7), 2, hex(0x8C5630));
}

// The fridge of freshly squeezed juice: a glass front with two shelves of bottles.
void paint_juice_fridge(ScenePainter& p, const QRectF& body)
{
    p.rounded_rect(body, 4, hex(0xEEF5F6), hex(0x2E6B7A), 1.5);
    p.rounded_rect(QRectF(body.left(), body.top(), body.width(), 15), 4, hex(0x1E8E5A));
    p.rect(QRectF(body.left(), body.top() + 8, body.width(), 7), hex(0x1E8E5A));
    p.text_centred_on(body.center().x(), body.top() + 10, QStringLiteral("TAZE SIKMA"), 6, Qt::white);

    const QRectF glass(body.left() + 5, body.top() + 19, body.width() - 10, body.height() - 24);
    p.rounded_rect(glass, 2, hex(0xD1EBF0));
    const double shelf_y = glass.top() + glass.height() / 2;
    joint_h(p, glass.left(), glass.right(), shelf_y, hex(0x9CC3CC));

    static constexpr QRgb TOP_ROW[] = {0xF39C12, 0xE74C3C, 0x2ECC71, 0xF1C40F};
    static constexpr QRgb BOTTOM_ROW[] = {0xE67E22, 0xC0392B, 0xF1C40F, 0x27AE60};
    const double pitch = glass.width() / 4;
    const double bottle_h = std::min(14.0, glass.height() / 2 - 4);
    for (int k = 0; k < 4; ++k) {
        const double cx = glass.left() + pitch * (k + 0.5);
        const double rows[] = {shelf_y, glass.bottom() - 1};
        for (int row = 0; row < 2; ++row) {
            const QColor c = hex(row == 0 ? TOP_ROW[k] : BOTTOM_ROW[k]);
            p.rounded_rect(QRectF(cx - 3.5, rows[row] - bottle_h, 7, bottle_h), 2, c);
            p.rect(QRectF(cx - 1.5, rows[row] - bottle_h - 3, 3, 3), darkened(c, 0.25));
        }
    }
}

// A paper lantern on a cord whose lower end swings; a warm glow pulses round it.
void paint_hanging_lantern(Scene& s, double x)
{
    ScenePainter& p = s.pen;
    const double swing = 2 * std::sin(1.4 * s.time + 0.05 * x);
    const double end_x = x + swing;
    p.line(QPointF(x, 0.29 * s.h), QPointF(end_x, 0.35 * s.h), 1.2, hex(0x3A2A1D));
    p.disc(QPointF(end_x, 0.365 * s.h), 11, rgbf(1.0, 0.78, 0.28, 0.18 + 0.05 * std::sin(2.4 * s.time)));
    p.rounded_rect(QRectF(end_x - 5.5, 0.345 * s.h, 11, 14), 3, hex(0xF4A938), hex(0x5C3D18), 1);
    p.rect(QRectF(end_x - 3.5, 0.345 * s.h - 1, 7, 2), hex(0x5C3D18));
}

// ---- Bazaar pieces --------------------------------------------------------------------------------

// The tiled frieze: a cream strip with a row of teal and blue diamonds between gold lines.
void paint_tile_frieze(Scene& s)
{
    ScenePainter& p = s.pen;
    const double top = 0.02 * s.h;
    p.rect(QRectF(0, top, s.w, 24), hex(0xFBF4E4));
    const double mid = top + 12;
    QPointF diamond[4];
    for (int k = 0; 22.0 * k + 11 - 8 < s.w; ++k) {
        const double cx = 22.0 * k + 11;
        diamond[0] = QPointF(cx, mid - 8);
        diamond[1] = QPointF(cx + 8, mid);
        diamond[2] = QPointF(cx, mid + 8);
        diamond[3] = QPointF(cx - 8, mid);
        p.polygon(diamond, 4, k % 2 == 0 ? hex(0x1E7B8C) : hex(0x204A78));
        p.disc(QPointF(cx, mid), 2.5, hex(0xF2C94C));
    }
    p.rect(QRectF(0, top - 1, s.w, 2), hex(0xD4A843));
    p.rect(QRectF(0, top + 23, s.w, 2), hex(0xD4A843));
}

// A blue eye charm on a swinging cord.
void paint_eye_charm(Scene& s, double x)
{
    ScenePainter& p = s.pen;
    const double end_x = x + 2.5 * std::sin(1.5 * s.time + 0.03 * x);
    p.line(QPointF(x, 0.26 * s.h), QPointF(end_x, 0.34 * s.h), 1.2, hex(0x3A2A1D));
    const QPointF c(end_x, 0.365 * s.h);
    p.disc(c, 11, hex(0x1547A0));
    p.disc(c, 7.6, Qt::white);
    p.disc(c, 4.8, hex(0x35B0E8));
    p.disc(c, 2.5, hex(0x0E1726));
}

// The brass lamp hanging on the arch's axis.
void paint_brass_lamp(Scene& s)
{
    ScenePainter& p = s.pen;
    const double x = 0.5 * s.w;
    const double end_x = x + 1.8 * std::sin(1.2 * s.time);
    p.line(QPointF(x, 0.22 * s.h), QPointF(end_x, 0.32 * s.h), 1.2, hex(0x3A2A1D));
    p.disc(QPointF(end_x, 0.335 * s.h), 14, rgbf(1.0, 0.82, 0.35, 0.22));
    p.rounded_rect(QRectF(end_x - 7, 0.32 * s.h, 14, 16), 4, hex(0xE3A83B), hex(0x6E4F1D), 1);
    p.rect(QRectF(end_x - 7, 0.32 * s.h + 7, 14, 1.5), hex(0x6E4F1D));
}

// The Turkish delight cabinet: a cream case with a red header and three rows of cubes.
void paint_delight_cabinet(ScenePainter& p, const QRectF& body)
{
    p.rounded_rect(body, 4, hex(0xFBF5EA), hex(0x9E6B24), 1.5);
    p.rounded_rect(QRectF(body.left(), body.top(), body.width(), 14), 4, hex(0x7D1E1E));
    p.rect(QRectF(body.left(), body.top() + 7, body.width(), 7), hex(0x7D1E1E));
    p.text_centred_on(body.center().x(), body.top() + 10.5, QStringLiteral("LOKUM"), 8, hex(0xF2C94C));

    static constexpr QRgb CUBES[] = {0xF48FB1, 0xAED581, 0xFFD54F, 0xFFAB91};
    // Five cubes of 8 × 7 px, 10.5 px apart, in rows 14 px apart, centred under the header.
    const double grid_w = 4 * 10.5 + 8;
    const double grid_h = 2 * 14 + 7;
    const double left = body.center().x() - grid_w / 2;
    const double top = body.top() + 14 + (body.height() - 14 - grid_h) / 2;
    for (int row = 0; row < 3; ++row) {
        const double y = top + 14 * row;
        joint_h(p, body.left() + 4, body.right() - 4, y + 8, hex(0xE6D5B8));
        for (int col = 0; col < 5; ++col)
            p.rounded_rect(QRectF(left + 10.5 * col, y, 8, 7), 1.5, hex(CUBES[(col + row) % 4]));
    }
}

// The copper jug beside the counter.
void paint_copper_jug(ScenePainter& p, QPointF c)
{
    p.arc(c + QPointF(9, -4), 6, -0.5 * PI, 0.5 * PI, 2.6, hex(0x8C4315));
    p.rounded_rect(QRectF(c.x() - 4, c.y() - 18, 8, 9), 2, hex(0xB86228));
    p.ellipse(c + QPointF(0, -18), 6, 2, hex(0xB86228));
    p.ellipse(c, 11, 12, hex(0xC97538));
    p.ellipse(c + QPointF(-4, -4), 2.5, 4.5, hex(0xF0A96B));
}

// ---- Station pieces -------------------------------------------------------------------------------

// The red train passing behind the big window, cut to the window's inside.
void paint_passing_train(Scene& s, const QRectF& window)
{
    ScenePainter& p = s.pen;
    const QRectF inside = window.adjusted(3, 3, -3, -3);
    const QRectF glass = window.adjusted(4, 4, -4, -4);
    // 72 px a second; once the last car has crossed, the train starts over 240 px left of the window.
    const double first = window.left() - 240 + std::fmod(72 * s.time, window.width() + 280);
    const double top = window.bottom() - 36;
    for (int car = 0; car < 3; ++car) {
        const double left = first + 76 * car;
        const QRectF body = QRectF(left, top, 70, 26) & inside;
        if (body.isEmpty())
            continue;
        p.rect(body, hex(0xC93A2B));
        p.rect(QRectF(left, top + 18, 70, 4) & inside, hex(0xF2E8CF));
        for (int k = 0; k < 3; ++k)
            p.rect(QRectF(left + 10 + 19 * k, top + 4, 12, 9) & glass, hex(0xFCE27A));
    }
}

// The station clock; its minute hand goes round in about 14 s.
void paint_station_clock(Scene& s, QPointF c)
{
    ScenePainter& p = s.pen;
    const QColor dark = hex(0x1E4452);
    p.disc(c, 21, dark);
    p.disc(c, 17.5, Qt::white);
    for (int k = 0; k < 12; ++k) {
        const double a = k * PI / 6;
        const QPointF dir(std::cos(a), std::sin(a));
        p.line(c + dir * 13, c + dir * 16, 1.2, dark);
    }
    const double hour = -PI / 2 + 0.04 * s.time + 1.2;
    const double minute = -PI / 2 + 0.45 * s.time;
    p.line(c, c + QPointF(std::cos(hour), std::sin(hour)) * 9, 2.4, dark, Qt::RoundCap);
    p.line(c, c + QPointF(std::cos(minute), std::sin(minute)) * 13, 1.6, hex(0xC93A2B), Qt::RoundCap);
    p.disc(c, 2.2, dark);
}

// The departures board with its four status lights.
void paint_platform_board(ScenePainter& p, const QRectF& board)
{
    p.rounded_rect(board, 3, hex(0x162E3A), hex(0x4B7B8C), 1.5);
    p.text_centred_on(board.center().x(), board.top() + 11, QStringLiteral("PERON 1-4"), 8, hex(0xF2C94C));
    for (int k = 0; k < 4; ++k)
        p.disc(QPointF(board.center().x() + (k - 1.5) * 14, board.top() + 19), 2.3,
               k == 2 ? hex(0xF2C94C) : hex(0x4CE08A));
}

// The juice dispenser: an orange tank over a tap.
void paint_juice_dispenser(ScenePainter& p, const QRectF& body)
{
    p.rounded_rect(body, 4, hex(0x245263), hex(0x16323D), 1.5);
    const QRectF tank(body.left() + 6, body.top() + 6, body.width() - 12, body.height() * 0.45);
    p.rounded_rect(tank, 5, hex(0xF59E0B));
    p.rounded_rect(QRectF(tank.left() + 3, tank.top() + 3, 4, tank.height() - 6), 2, hex(0xFFC35A));
    p.text_centred_on(body.center().x(), tank.bottom() + 10, QStringLiteral("TAZE SIKMA"), 6, Qt::white);
    const QColor steel = hex(0xC0C8CC);
    p.rounded_rect(QRectF(body.center().x() - 4, body.bottom() - 17, 8, 6), 1.5, steel);
    p.rect(QRectF(body.center().x() - 1.5, body.bottom() - 11, 3, 5), steel);
}

// A blue suitcase left by a traveller.
void paint_suitcase(ScenePainter& p, QPointF top_left)
{
    const QRectF box(top_left, QSizeF(32, 22));
    p.arc(QPointF(box.center().x(), box.top()), 5, PI, 2 * PI, 2, hex(0x163754));
    p.rounded_rect(box, 3, hex(0x296394), hex(0x163754), 1.5);
    p.disc(QPointF(box.left() + 9, box.top() + 8), 3.2, hex(0xF2C94C));
    p.rounded_rect(QRectF(box.left() + 21, box.top() + 12, 7, 5), 1, hex(0xD94E34));
}

// ---- Seaside pieces -------------------------------------------------------------------------------

void paint_drifting_clouds(Scene& s)
{
    ScenePainter& p = s.pen;
    const QColor cloud = rgbf(1, 1, 1, 0.92);
    for (int i = 0; i < 3; ++i) {
        // 8, 11 and 14 px a second, wrapping 40 px beyond either edge.
        const double x = std::fmod((8 + 3 * i) * s.time + 0.38 * s.w * i, s.w + 80) - 40;
        const double y = (i == 1 ? 0.11 : 0.065) * s.h;
        p.ellipse(QPointF(x, y), 22, 10, cloud);
        p.ellipse(QPointF(x - 10, y + 2), 13, 8, cloud);
        p.ellipse(QPointF(x + 12, y + 2), 14, 7.5, cloud);
    }
}

void paint_sea(Scene& s)
{
    ScenePainter& p = s.pen;
    p.rect(QRectF(0, 0.28 * s.h, s.w, 0.34 * s.h), hex(0x2399B5));
    QPointF wave[15];
    for (int line = 0; line < 4; ++line) {
        const double y = (0.31 + 0.065 * line) * s.h;
        for (int j = 0; j < 15; ++j)
            wave[j] = QPointF(s.w * j / 14.0, y + 2.8 * std::sin(2.2 * s.time + 0.7 * j + line));
        p.polyline(wave, 15, 1.8, rgbf(1, 1, 1, 0.42));
    }
}

void paint_lighthouse(ScenePainter& p, double w, double h)
{
    p.ellipse(QPointF(0.11 * w, 0.33 * h), 26, 12, hex(0x7B7263));
    const double x = 0.105 * w;
    const double base = 0.32 * h;
    const double top = base - 42;
    // A tower a little narrower at the top, with two red bands.
    const QPointF tower[] = {{x - 7, base}, {x + 7, base}, {x + 5.5, top}, {x - 5.5, top}};
    p.polygon(tower, 4, Qt::white);
    const QColor red = hex(0xD94E34);
    for (double band : {0.25, 0.6}) {
        const double y0 = base - 42 * band;
        const double half0 = 7 - 1.5 * band;
        const double half1 = 7 - 1.5 * (band + 0.14);
        const QPointF stripe[] = {{x - half0, y0}, {x + half0, y0}, {x + half1, y0 - 42 * 0.14}, {x - half1, y0 - 42 * 0.14}};
        p.polygon(stripe, 4, red);
    }
    p.rect(QRectF(x - 9, top - 3, 18, 3), hex(0x2C3E50));
    p.rect(QRectF(x - 4.5, top - 9, 9, 6), hex(0xFFE066));
    const QPointF roof[] = {{x - 7, top - 9}, {x + 7, top - 9}, {x, top - 17}};
    p.polygon(roof, 3, red);
}

void paint_sailboat(Scene& s)
{
    ScenePainter& p = s.pen;
    const double x = std::fmod(14 * s.time + 0.55 * s.w, s.w + 60) - 30;
    const double y = 0.305 * s.h + 2 * std::sin(2.5 * s.time);
    p.line(QPointF(x, y), QPointF(x, y - 22), 1.5, hex(0x5C351E));
    const QPointF sail[] = {{x + 1.5, y - 21}, {x + 1.5, y - 1}, {x + 14, y - 1}};
    p.polygon(sail, 3, Qt::white);
    const QPointF hull[] = {{x - 14, y}, {x + 14, y}, {x + 10, y + 7}, {x - 10, y + 7}};
    p.polygon(hull, 4, hex(0x8C4A27));
}

void paint_sand_and_foam(Scene& s)
{
    ScenePainter& p = s.pen;
    p.rect(QRectF(0, 0.6 * s.h, s.w, 0.4 * s.h), hex(0xF0D39A));
    QPointF foam[17];
    for (int j = 0; j < 17; ++j)
        foam[j] = QPointF(s.w * j / 16.0, 0.605 * s.h + 3 * std::sin(2.0 * s.time + 0.8 * j));
    p.polyline(foam, 17, 4, rgbf(1, 1, 1, 0.72));
}

void paint_boardwalk(Scene& s)
{
    ScenePainter& p = s.pen;
    const QRectF deck(0.04 * s.w, 0.52 * s.h, 0.92 * s.w, 0.12 * s.h);
    p.rect(deck, hex(0xA67546));
    for (int k = 1; k <= 11; ++k)
        p.rect(QRectF(deck.left() + deck.width() * k / 12.0 - 0.75, deck.top(), 1.5, deck.height()), hex(0x7D552F));
    // Two posts, the left one from 0.03 w, the right one ending at 0.97 w.
    p.rect(QRectF(0.03 * s.w, 0.25 * s.h, 10, 0.37 * s.h), hex(0x8B5A2B));
    p.rect(QRectF(0.97 * s.w - 10, 0.25 * s.h, 10, 0.37 * s.h), hex(0x8B5A2B));
}

void paint_life_ring(ScenePainter& p, QPointF c)
{
    p.disc(c, 13, Qt::white);
    for (int k = 0; k < 4; ++k)
        p.arc(c, 10.5, k * 0.5 * PI, k * 0.5 * PI + 0.4 * PI, 5, hex(0xD94E34));
    p.disc(c, 5.5, hex(0x2399B5));
}

void paint_fishing_net(Scene& s)
{
    ScenePainter& p = s.pen;
    const QPointF a(0.04 * s.w, 0.36 * s.h);
    const QPointF b(0.16 * s.w, 0.42 * s.h);
    const QPointF c(0.05 * s.w, 0.52 * s.h);
    const QColor twine = hex(0xC9B282);
    const QPointF net[] = {a, b, c};
    p.polyline(net, 3, 1.4, twine);
    // Two cross strings between the net's two edges.
    for (double t : {0.35, 0.7})
        p.line(a + (b - a) * t, c + (b - c) * t, 1, twine);
    p.disc(QPointF(0.09 * s.w, 0.43 * s.h), 5, hex(0xE56B55));
    p.disc(QPointF(0.09 * s.w - 1.5, 0.43 * s.h - 1.5), 1.6, hex(0xF7A394));
}

void paint_bunting(Scene& s)
{
    ScenePainter& p = s.pen;
    static constexpr QRgb PENNANTS[] = {0xE74C3C, 0xF1C40F, 0x2ECC71, 0x3498DB, 0xE67E22};
    p.line(QPointF(0.05 * s.w, 0.31 * s.h), QPointF(0.95 * s.w, 0.31 * s.h + 4), 1.2, hex(0x4A3A2A));
    for (int k = 0; k < 11; ++k) {
        const double x = (0.09 + 0.08 * k) * s.w;
        const double y = 0.31 * s.h + 3 * std::sin(0.4 * k);
        const QPointF pennant[] = {{x - 6, y}, {x + 6, y}, {x + 1.5 * std::sin(3 * s.time + k), y + 13}};
        p.polygon(pennant, 3, hex(PENNANTS[k % 5]));
    }
}

} // namespace

void paint_backdrop(Scene& s)
{
    switch (s.backdrop) {
    case Backdrop::Carsi:
        paint_bazaar_backdrop(s);
        break;
    case Backdrop::Istasyon:
        paint_station_backdrop(s);
        break;
    case Backdrop::Sahil:
        paint_seaside_backdrop(s);
        break;
    case Backdrop::Mahalle:
        paint_neighbourhood_backdrop(s);
        break;
    }
}

void paint_neighbourhood_backdrop(Scene& s)
{
    ScenePainter& p = s.pen;
    const double w = s.w;
    const double h = s.h;

    still(s, 0, QRectF(0, 0, w, h), [&] {
        // Wall, with a band between the floors and a darker lower wall.
        p.rect(QRectF(0, 0, w, 0.62 * h), hex(0xF2E4C4));
        p.rect(QRectF(0, 0.14 * h, w, 0.08 * h), hex(0xEAD8B0));
        p.rect(QRectF(0, 0.34 * h, w, 0.28 * h), hex(0xE3CFA3));

        // The shop opening in its dark frame.
        p.rect(QRectF(0.04 * w, 0.33 * h, 0.92 * w, 0.29 * h), hex(0x3F352C));
        p.rect(QRectF(0.055 * w, 0.34 * h, 0.89 * w, 0.28 * h), hex(0xD8C39A));

        paint_upstairs_window(p, 0.16 * w, 0.045 * h);
        paint_upstairs_window(p, 0.84 * w, 0.045 * h);

        // Side pillars, shaded on their inner sides.
        const double pillar_w = 0.055 * w;
        p.rect(QRectF(0, 0.25 * h, pillar_w, 0.37 * h), hex(0xE6CFA0));
        p.rect(QRectF(w - pillar_w, 0.25 * h, pillar_w, 0.37 * h), hex(0xE6CFA0));
        p.rect(QRectF(pillar_w - 3, 0.25 * h, 3, 0.37 * h), hex(0xC9AF7E));
        p.rect(QRectF(w - pillar_w, 0.25 * h, 3, 0.37 * h), hex(0xC9AF7E));

        // Pavement: joints across, perspective lines fanning out from the middle, and the kerb.
        p.rect(QRectF(0, 0.62 * h, w, 0.38 * h), hex(0xD8CFC0));
        for (int k = 0; k < 5; ++k)
            joint_h(p, 0, w, 0.62 * h + k * 0.075 * h, hex(0xC2B8A6));
        for (int k = 0; k <= 8; ++k) {
            const double x = k / 8.0 * w;
            p.line(QPointF(x, 0.62 * h), QPointF(x + 0.14 * (x - 0.5 * w), h), 1, hex(0xC9BFAE));
        }
        p.rect(QRectF(0, 0.94 * h, w, 0.06 * h), hex(0xB8AEA0));
        p.line(QPointF(0, 0.94 * h), QPointF(w, 0.94 * h), 1.5, hex(0x9E9487));

        paint_juice_fridge(p, QRectF(0.785 * w, 0.37 * h, 0.15 * w, 0.25 * h));
    });

    // The flag waves clear of the pillars and the fridge, so it may come after them.
    p.flag(QPointF(0.085 * w, 0.045 * h), s.time);
    paint_hanging_lantern(s, 0.14 * w);
    paint_hanging_lantern(s, 0.86 * w);

    p.scalloped_awning(QRectF(0.01 * w, 0.195 * h, 0.98 * w, 0.105 * h), neighbourhood_awning_color(s.snap),
                       Qt::white, 12, s.flags.snow);
    still(s, 1, QRectF(0.2 * w, 0.085 * h - 12, 0.6 * w, 0.095 * h + 24), [&] {
        p.wooden_sign(0.5 * w, 0.085 * h, 0.52 * w, 0.095 * h,
                      s.in_tr() ? QStringLiteral("ZERBOSTAN") : QStringLiteral("CORNER GROCER"), hex(0x6D4424),
                      hex(0xD9A84E), hex(0xFFF7E0), 14);
    });
}

void paint_bazaar_backdrop(Scene& s)
{
    ScenePainter& p = s.pen;
    const double w = s.w;
    const double h = s.h;

    still(s, 0, QRectF(0, 0, w, 0.62 * h), [&] {
        p.rect(QRectF(0, 0, w, 0.62 * h), hex(0x9E352A));
        paint_tile_frieze(s);

        // The arch: a cream opening crowned by an ellipse that reaches 0.22 h, under a gold arc.
        const QColor cream = hex(0xEFE0C4);
        p.rect(QRectF(0.08 * w, 0.34 * h, 0.84 * w, 0.28 * h), cream);
        p.ellipse(QPointF(0.5 * w, 0.36 * h), 0.42 * w, 0.14 * h, cream);
        p.arc(QPointF(0.5 * w, 0.36 * h), 0.48 * 0.84 * w, PI, 2 * PI, 4, hex(0xD4A843));
    });

    paint_eye_charm(s, 0.11 * w);
    paint_eye_charm(s, 0.89 * w);
    paint_brass_lamp(s);

    // The cabinet's top hides the foot of the right charm.
    still(s, 1, QRectF(0, 0.36 * h, w, 0.64 * h), [&] {
        p.rect(QRectF(0, 0.62 * h, w, 0.38 * h), hex(0xDECBA8));
        for (int k = 0; k < 6; ++k)
            joint_h(p, 0, w, 0.62 * h + k * 0.065 * h, hex(0xC7B08A));

        paint_delight_cabinet(p, QRectF(0.78 * w, 0.39 * h, 0.16 * w, 0.23 * h));
        paint_copper_jug(p, QPointF(0.14 * w, 0.54 * h));
    });

    p.scalloped_awning(QRectF(0.01 * w, 0.21 * h, 0.98 * w, 0.075 * h), hex(0x8B2420), hex(0xE6C067), 12,
                       s.flags.snow);
    still(s, 2, QRectF(0.2 * w, 0.105 * h - 12, 0.6 * w, 0.095 * h + 24), [&] {
        p.wooden_sign(0.5 * w, 0.105 * h, 0.56 * w, 0.095 * h,
                      s.in_tr() ? QStringLiteral("ÇARŞI ŞUBESİ") : QStringLiteral("GRAND BAZAAR"), hex(0x4D1614),
                      hex(0xF2C94C), hex(0xFFF0B8), 14);
    });
}

void paint_station_backdrop(Scene& s)
{
    ScenePainter& p = s.pen;
    const double w = s.w;
    const double h = s.h;

    // The big window onto the platforms, with the passing train and the mullions over it.
    const QRectF window(0.08 * w, 0.04 * h, 0.84 * w, 0.22 * h);
    still(s, 0, QRectF(0, 0, w, 0.62 * h), [&] {
        // Tiled wall: joints every 16 px down (at most 12) and every 34 px across.
        p.rect(QRectF(0, 0, w, 0.62 * h), hex(0xEDF2F3));
        for (int k = 1; k <= 12 && 16.0 * k < 0.62 * h; ++k)
            joint_h(p, 0, w, 16.0 * k, hex(0xD2DCE0));
        for (int k = 1; k <= 16; ++k)
            joint_v(p, 34.0 * k, 0, 0.62 * h, hex(0xDCE4E8));

        p.rounded_rect(window, 8, hex(0xB9DCEB), hex(0x1E4452), 3);
        p.rect(QRectF(window.left() + 3, window.bottom() - 3 - 21, window.width() - 6, 21), hex(0x7FA1AF));
    });
    paint_passing_train(s, window);

    // The clock lies over the middle mullion and clear of everything after it.
    still(s, 1, QRectF(0, 0, w, h), [&] {
        for (double x : {0.28, 0.5, 0.72})
            p.line(QPointF(x * w, window.top()), QPointF(x * w, window.bottom()), 2.5, hex(0x1E4452));

        // Canopy frame: posts at both edges and a beam across.
        const QColor frame = hex(0x1E4452);
        p.rect(QRectF(0, 0.25 * h, 0.055 * w, 0.37 * h), frame);
        p.rect(QRectF(w - 0.055 * w, 0.25 * h, 0.055 * w, 0.37 * h), frame);
        p.rect(QRectF(0, 0.245 * h, w, 12), frame);

        paint_platform_board(p, QRectF(0.08 * w, 0.3 * h, 0.2 * w, 26));
        p.wooden_sign(0.6 * w, 0.285 * h, 0.5 * w, 28,
                      s.in_tr() ? QStringLiteral("İSTASYON ŞUBESİ") : QStringLiteral("STATION MARKET"),
                      hex(0x1E4452), hex(0x89BCCB), Qt::white, 12);
        paint_juice_dispenser(p, QRectF(0.81 * w, 0.39 * h, 0.125 * w, 0.23 * h));

        // Floor with a yellow tactile strip and its studs.
        p.rect(QRectF(0, 0.62 * h, w, 0.38 * h), hex(0xCFD7D8));
        p.rect(QRectF(0, 0.92 * h, w, 10), hex(0xE3B938));
        for (int k = 0; k < 18; ++k)
            p.rect(QRectF((k + 0.5) * w / 18 - 4, 0.92 * h + 3, 8, 4), hex(0xC99E20));
        for (int k = 0; k <= 9; ++k)
            joint_v(p, k / 9.0 * w, 0.62 * h, 0.92 * h, hex(0xBCC6C8));

        paint_suitcase(p, QPointF(0.08 * w, 0.545 * h));
    });
    paint_station_clock(s, QPointF(0.5 * w, 0.145 * h));

    // Snow settles on the canopy beam; the station has no awning.
    if (s.flags.snow)
        p.rect(QRectF(0, 0.245 * h, w, 5), rgbf(0.95, 0.98, 1.0, 0.9));
}

void paint_seaside_backdrop(Scene& s)
{
    ScenePainter& p = s.pen;
    const double w = s.w;
    const double h = s.h;

    still(s, 0, QRectF(0, 0, w, 0.3 * h), [&] {
        // Sky with a haze over the horizon and the sun.
        p.rect(QRectF(0, 0, w, 0.3 * h), hex(0x8ED3EE));
        p.rect(QRectF(0, 0.16 * h, w, 0.14 * h), hex(0xBEE9F7));
        p.disc(QPointF(0.84 * w, 0.085 * h), 22, rgbf(1.0, 0.89, 0.4, 0.35));
        p.disc(QPointF(0.84 * w, 0.085 * h), 15, hex(0xF9D448));
    });
    paint_drifting_clouds(s);

    paint_sea(s);
    still(s, 1, QRectF(0.11 * w - 28, 0.32 * h - 62, 56, 0.02 * h + 80), [&] { paint_lighthouse(p, w, h); });
    paint_sailboat(s);
    paint_sand_and_foam(s);
    still(s, 2, QRectF(0, 0.24 * h, w, 0.4 * h), [&] {
        paint_boardwalk(s);
        paint_life_ring(p, QPointF(0.935 * w, 0.46 * h));
        paint_fishing_net(s);
    });
    paint_bunting(s);

    p.scalloped_awning(QRectF(0.01 * w, 0.21 * h, 0.98 * w, 0.095 * h), hex(0x1FA3AD), Qt::white, 12,
                       s.flags.snow);
    still(s, 3, QRectF(0.2 * w, 0.105 * h - 12, 0.6 * w, 0.092 * h + 24), [&] {
        p.wooden_sign(0.5 * w, 0.105 * h, 0.54 * w, 0.092 * h,
                      s.in_tr() ? QStringLiteral("SAHİL PAZARI") : QStringLiteral("SEASIDE MARKET"), hex(0x8D5F36),
                      hex(0x1FA3AD), hex(0xFFFDF5), 14);
    });
}

} // namespace Diorama
