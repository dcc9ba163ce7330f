// The paint steps of the branches map, in paint order. Positions are fractions of the width w_ and
// height h_; sizes written in px are fixed.

#include "ui/kit/ColorMath.h"
#include "visuals/BranchesMap.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

constexpr double PI = std::numbers::pi;
constexpr double LAND_RADIUS = 14.0;
constexpr double LAND_BORDER = 1.5;
constexpr int CORNER_STEPS = 6;

// The road's control points between neighbouring pins.
constexpr QPointF ROAD_CONTROLS[3] = {{0.22, 0.43}, {0.52, 0.21}, {0.78, 0.42}};
constexpr int ROAD_SAMPLES = 19;
constexpr double DASH = 7.0;
constexpr double GAP = 5.5;

constexpr QPointF TREES[9] = {{0.11, 0.22}, {0.2, 0.27}, {0.14, 0.38}, {0.39, 0.74}, {0.49, 0.69},
                              {0.44, 0.82}, {0.6, 0.49},  {0.66, 0.44}, {0.28, 0.18}};

} // namespace

void BranchesMap::paint_land(const Palette& c)
{
    pen_.rounded_rect(QRectF(0, 0, w_, h_), LAND_RADIUS, c.land, c.border, LAND_BORDER);
}

void BranchesMap::paint_parks_and_blocks(const Palette& c)
{
    pen_.ellipse(QPointF(0.17 * w_, 0.28 * h_), 0.14 * w_, 0.19 * h_, c.park);
    pen_.ellipse(QPointF(0.44 * w_, 0.72 * h_), 0.15 * w_, 0.17 * h_, c.park);
    pen_.ellipse(QPointF(0.62 * w_, 0.46 * h_), 0.11 * w_, 0.12 * h_, c.park);
    // Around the neighbourhood and around the bazaar.
    pen_.rounded_rect(QRectF(0.06 * w_, 0.56 * h_, 0.24 * w_, 0.28 * h_), 10, c.town_block);
    pen_.rounded_rect(QRectF(0.3 * w_, 0.19 * h_, 0.21 * w_, 0.26 * h_), 10, c.town_block);
}

void BranchesMap::paint_coast(const Palette& c)
{
    // Three bands along the right edge, each closed along that edge: sand, sea, deep sea. They
    // follow the land's rounded corners there, and the land's outline is drawn again over them.
    const auto band = [this](std::initializer_list<QPointF> shore, const QColor& color) {
        std::array<QPointF, 5 + 2 * (CORNER_STEPS + 1)> polygon;
        size_t n = 0;
        for (const QPointF& point : shore)
            polygon[n++] = QPointF(point.x() * w_, point.y() * h_);
        constexpr double r = LAND_RADIUS;
        for (int k = 0; k <= CORNER_STEPS; ++k) {
            const double a = PI / 2 * (1 - double(k) / CORNER_STEPS); // bottom right, from below to the right
            polygon[n++] = QPointF(w_ - r + r * std::cos(a), h_ - r + r * std::sin(a));
        }
        for (int k = 0; k <= CORNER_STEPS; ++k) {
            const double a = -PI / 2 * double(k) / CORNER_STEPS; // top right, from the right to the top
            polygon[n++] = QPointF(w_ - r + r * std::cos(a), r + r * std::sin(a));
        }
        pen_.polygon(polygon.data(), int(n), color);
    };
    band({{0.87, 0}, {0.89, 0.26}, {0.83, 0.56}, {0.72, 0.8}, {0.64, 1}}, c.sand);
    band({{0.91, 0}, {0.93, 0.28}, {0.87, 0.58}, {0.77, 0.82}, {0.69, 1}}, c.sea);
    band({{0.95, 0}, {0.95, 0.45}, {0.87, 0.75}, {0.79, 1}}, c.deep_sea);
    pen_.rounded_rect(QRectF(0, 0, w_, h_), LAND_RADIUS, Qt::transparent, c.border, LAND_BORDER);
}

void BranchesMap::paint_waves_and_boat()
{
    const QColor foam = rgbf(1, 1, 1, 0.42);
    for (int k = 0; k < 4; ++k) {
        const double y = (0.24 + 0.21 * k) * h_;
        const double x = (0.94 - 0.045 * k) * w_ + 3 * std::sin(1.6 * time_ + k);
        const QPointF zigzag[] = {{x - 9, y}, {x - 3, y - 2.5}, {x + 3, y + 2.5}, {x + 9, y}};
        pen_.polyline(zigzag, 4, 1.5, foam);
    }

    const double x = 0.915 * w_;
    const double y = 0.72 * h_ + 2.5 * std::sin(2 * time_);
    const QPointF sail[] = {{x, y - 11}, {x, y - 1}, {x + 7.5, y - 1}};
    pen_.polygon(sail, 3, Qt::white);
    const QPointF hull[] = {{x - 7, y}, {x + 7, y}, {x + 4.5, y + 4}, {x - 4.5, y + 4}};
    pen_.polygon(hull, 4, hex(0x8C4A27));
}

void BranchesMap::paint_railway(const Palette& c)
{
    const QPointF from(0.48 * w_, 0.14 * h_);
    const QPointF to(0.88 * w_, 0.14 * h_ + 16);
    // Eleven sleepers from 0.49 w to 0.87 w, under the rail.
    for (int k = 0; k < 11; ++k) {
        const double x = (0.49 + 0.038 * k) * w_;
        const double y = from.y() + (to.y() - from.y()) * (x - from.x()) / (to.x() - from.x());
        pen_.rect(QRectF(x - 1, y - 4, 2, 8), hex(0x8D6E63));
    }
    pen_.line(from, to, 3, c.railway, Qt::RoundCap);
}

void BranchesMap::paint_house(const QRectF& walls, const QColor& roof, const Palette& c)
{
    pen_.rounded_rect(walls, 2, c.house_wall, darkened(c.house_wall, 0.18), 1);
    pen_.rounded_rect(QRectF(walls.left() - 2, walls.top() - 4, walls.width() + 4, 6), 1.5, roof);
}

void BranchesMap::paint_houses(const Palette& c)
{
    paint_house(QRectF(0.08 * w_, 0.59 * h_, 18, 14), c.roof_a, c);
    paint_house(QRectF(0.16 * w_, 0.8 * h_, 22, 13), c.roof_b, c);
    paint_house(QRectF(0.27 * w_, 0.62 * h_, 17, 13), c.roof_a, c);
    // The bazaar's domes.
    pen_.disc(QPointF(0.34 * w_, 0.25 * h_), 7.5, c.roof_a);
    pen_.disc(QPointF(0.44 * w_, 0.23 * h_), 6.5, c.roof_b);
    paint_house(QRectF(0.58 * w_, 0.12 * h_, 30, 13), hex(0x2A5D6F), c);
}

void BranchesMap::paint_trees(const Palette& c)
{
    constexpr double s = 0.95;
    for (const QPointF& at : TREES) {
        const QPointF p(at.x() * w_, at.y() * h_);
        pen_.rect(QRectF(p.x() - 1.5 * s, p.y(), 3 * s, 6 * s), c.tree_trunk);
        pen_.disc(p + QPointF(-3 * s, -2 * s), 4.8 * s, c.tree_side);
        pen_.disc(p + QPointF(3.5 * s, -1.5 * s), 4.5 * s, c.tree_side);
        pen_.disc(p + QPointF(0, -5 * s), 5.6 * s, c.tree_crown);
    }
}

void BranchesMap::paint_roads(const Palette& c)
{
    std::array<QPointF, ROAD_SAMPLES> curve;
    for (size_t i = 0; i + 1 < BRANCH_ORDER.size(); ++i) {
        const QPointF p(BRANCH_ORDER[i].pos.x() * w_, BRANCH_ORDER[i].pos.y() * h_);
        const QPointF q(BRANCH_ORDER[i + 1].pos.x() * w_, BRANCH_ORDER[i + 1].pos.y() * h_);
        const QPointF k(ROAD_CONTROLS[i].x() * w_, ROAD_CONTROLS[i].y() * h_);
        // A quadratic Bézier curve sampled at t = 0, 1/18, ..., 1.
        for (int j = 0; j < ROAD_SAMPLES; ++j) {
            const double t = j / double(ROAD_SAMPLES - 1);
            curve[size_t(j)] = (1 - t) * (1 - t) * p + 2 * (1 - t) * t * k + t * t * q;
        }
        paint_road_bed(curve.data(), ROAD_SAMPLES, c.road_bed);
        const bool open = unlocked_[i] && unlocked_[i + 1];
        paint_dashes(curve.data(), ROAD_SAMPLES, open ? c.gold : c.locked_dash);
    }
}

void BranchesMap::paint_road_bed(const QPointF* points, int count, const QColor& color)
{
    // The 10 px band along the curve as one outline: each sample pushed 5 px out to either side,
    // with a round cap at both ends. The curve bends gently, so its joins need no rounding.
    constexpr double half = 5.0;
    constexpr int cap_steps = 8;
    std::array<QPointF, 2 * ROAD_SAMPLES + 2 * cap_steps> outline;
    const auto normal = [&](int j) {
        const QPointF d = points[std::min(j + 1, count - 1)] - points[std::max(j - 1, 0)];
        const double length = std::hypot(d.x(), d.y());
        return length > 0 ? QPointF(-d.y() / length, d.x() / length) : QPointF(0, 1);
    };
    size_t n = 0;
    for (int j = 0; j < count; ++j)
        outline[n++] = points[j] + normal(j) * half;
    const QPointF end_n = normal(count - 1);
    for (int s = 1; s < cap_steps; ++s) {
        const double a = PI * s / cap_steps;
        const QPointF along(end_n.y(), -end_n.x()); // forwards along the curve
        outline[n++] = points[count - 1] + (end_n * std::cos(a) + along * std::sin(a)) * half;
    }
    for (int j = count - 1; j >= 0; --j)
        outline[n++] = points[j] - normal(j) * half;
    const QPointF start_n = normal(0);
    for (int s = 1; s < cap_steps; ++s) {
        const double a = PI * s / cap_steps;
        const QPointF back(-start_n.y(), start_n.x()); // backwards from the start
        outline[n++] = points[0] - (start_n * std::cos(a)) * half + back * std::sin(a) * half;
    }
    pen_.polygon(outline.data(), int(n), color);
}

void BranchesMap::paint_dashes(const QPointF* points, int count, const QColor& color)
{
    // Dashes of 7 px and gaps of 5.5 px walked along the whole polyline, starting with a dash; the
    // pattern carries over from one sample segment to the next. A dash that bends over a sample is
    // drawn as two straight pieces.
    std::array<QLineF, 2 * ROAD_SAMPLES + 64> pieces;
    size_t n = 0;
    bool drawing = true;
    double left = DASH;
    for (int i = 0; i + 1 < count; ++i) {
        const QPointF a = points[i];
        const QPointF d = points[i + 1] - a;
        const double length = std::hypot(d.x(), d.y());
        if (length < 0.1)
            continue;
        double pos = 0;
        while (pos < length) {
            const double step = std::min(left, length - pos);
            if (drawing && n < pieces.size())
                pieces[n++] = QLineF(a + d * (pos / length), a + d * ((pos + step) / length));
            pos += step;
            left -= step;
            if (left <= 0.001) {
                drawing = !drawing;
                left = drawing ? DASH : GAP;
            }
        }
    }
    pen_.lines(pieces.data(), int(n), 2.6, color);
}

void BranchesMap::paint_compass(const Palette& c)
{
    const QPointF centre(22, 22);
    pen_.disc(centre, 12, with_alpha(c.surface, 0.82));
    pen_.ring(centre, 12, 1.2, c.border);
    const QPointF north[] = {centre + QPointF(0, -8), centre + QPointF(3, 0), centre + QPointF(-3, 0)};
    pen_.polygon(north, 3, hex(0xD94E34));
    const QPointF south[] = {centre + QPointF(0, 8), centre + QPointF(-3, 0), centre + QPointF(3, 0)};
    pen_.polygon(south, 3, c.text);
    // The letter is centred 14 px above the compass's centre: its baseline sits half a cap lower.
    pen_.text_centred_on(centre.x(), centre.y() - 14 + 2.5, language_ == QLatin1String("tr") ? QStringLiteral("K")
                                                                                             : QStringLiteral("N"),
                         7, c.text);
}

void BranchesMap::paint_pin(int index, const Palette& c)
{
    const BranchPin& pin = BRANCH_ORDER[size_t(index)];
    const QPointF p(pin.pos.x() * w_, pin.pos.y() * h_);
    const bool current = current_id_ == QLatin1String(pin.id);
    const bool unlocked = unlocked_[size_t(index)];
    const bool next = next_id_ == QLatin1String(pin.id);

    // The bounce makes the pin swell and settle; the halo pulses.
    const double r = 16.5 + 4 * std::sin(PI * pin_bounce_[size_t(index)]);
    const double q = 0.5 + 0.5 * std::sin(4 * time_ + index);

    if (current) {
        pen_.disc(p, r + 6 + 5 * q, with_alpha(c.gold, 0.28 + 0.16 * q));
        pen_.ring(p, r + 4 + 3 * q, 2.2, c.gold);
    } else if (next) {
        pen_.disc(p, r + 3 + 4 * q, with_alpha(c.gold, 0.22 + 0.15 * q));
    }
    pen_.ellipse(p + QPointF(0, r + 2), 10, 3.8, rgbf(0, 0, 0, 0.2));

    QColor fill;
    QColor ring;
    if (current) {
        fill = c.green;
        ring = c.gold;
    } else if (unlocked) {
        fill = c.green;
        ring = Qt::white;
    } else if (next) {
        fill = c.gold;
        ring = hex(0x1A2B22);
    } else {
        fill = c.locked_fill;
        ring = c.locked_ring;
    }
    // The 2.6 px ring round the disc: the ring's colour out to its outer edge, the fill inside it.
    pen_.disc(p, r + 1.3, ring);
    pen_.disc(p, r - 1.3, fill);

    if (current) {
        pen_.disc(p, 5.5, c.gold);
        pen_.disc(p, 2.5, Qt::white);
    } else if (unlocked) {
        const QPointF tick[] = {p + QPointF(-6, 0.5), p + QPointF(-1.5, 5), p + QPointF(6.5, -4.5)};
        pen_.polyline(tick, 3, 2.8, Qt::white);
    } else if (next) {
        const QColor dark = hex(0x1A2B22);
        pen_.line(p + QPointF(-5.5, 0), p + QPointF(5.5, 0), 2.8, dark);
        pen_.line(p + QPointF(0, -5.5), p + QPointF(0, 5.5), 2.8, dark);
    } else {
        // A padlock: a shackle over the body, with a keyhole in the pin's own colour.
        const QColor steel = hex(0xEEF5F0);
        pen_.arc(p + QPointF(0, -2), 4, PI, 2 * PI, 2, steel);
        pen_.line(p + QPointF(-4, -2), p + QPointF(-4, 0), 2, steel);
        pen_.line(p + QPointF(4, -2), p + QPointF(4, 0), 2, steel);
        pen_.rounded_rect(QRectF(p.x() - 5.5, p.y() - 1, 11, 8.5), 1.5, steel);
        pen_.disc(p + QPointF(0, 3), 1.5, fill);
    }

    if (pen_.has_font()) {
        const QString label = QString::fromUtf8(language_ == QLatin1String("tr") ? pin.label_tr : pin.label_en);
        const double plate_w = pen_.text_width(label, 10) + 14;
        const QRectF plate(p.x() - plate_w / 2, p.y() + r + 5, plate_w, 17);
        pen_.rounded_rect(plate, 8, c.surface, current ? c.gold : c.border, 1, 0.14);
        pen_.text_centred_on(p.x(), plate.top() + 12.5, label, 10, c.text);
    }

    pin_hits_[size_t(index)] = {pin.id, p, TAP_RADIUS};
}
