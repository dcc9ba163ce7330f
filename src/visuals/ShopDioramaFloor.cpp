// The shop floor of the diorama, in paint order: the counter with its registers and cashiers, the
// branch's foreground props, the produce crates (which record where they were drawn for taps),
// the animals, the customers and the figure of the waiting event. Positions are fractions of the
// width w and height h; sizes written in px are fixed.

#include "ui/kit/ColorMath.h"
#include "visuals/DioramaScene.h"
#include "visuals/ScenePainter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Diorama {

namespace {

// Angles handed to arc() are in radians. Caps and hair span roughly PI to 2 PI, the top half of
// the head, while smiles span 0.2 PI to 0.8 PI below it, so angles grow clockwise on screen.
constexpr double PI = std::numbers::pi;
const QColor SHADOW = rgbf(0, 0, 0, 0.16);

// ---- Registers and cashiers -----------------------------------------------------------------------

enum class Headwear { Scarf, Cap, Hair };

// One row per station, indexed by the same i that paint_registers_and_cashiers compares with the
// register count, so the rows must stay in the order in which registers open.
struct CashierStation {
    double centre_x; // fraction of the width
    // Decoded with fromLatin1, one character per byte, so letters outside Latin-1 cannot be used
    // in this label.
    const char* badge;
    // Read only in the Headwear::Hair case; a scarf or cap is painted in its own fixed colour.
    QRgb hair;
    Headwear headwear;
};

// The centres lie 0.2 of the width apart, and the middle one, 0.475, is also the middle of the
// counter, which runs from 0.16 to 0.79. Moving the counter means moving these too.
constexpr CashierStation STATIONS[3] = {
    {0.275, "Kasa 1", 0x2C221E, Headwear::Scarf},
    {0.475, "Kasa 2", 0x4A3728, Headwear::Cap},
    {0.675, "Kasa 3", 0x5C3D2E, Headwear::Hair},
};
constexpr QRgb STATION_SCARF = 0x27AE60;

// Must run before paint_register for the same station: the 22 px torso reaches below the counter's
// top edge, and the 24 px register box painted afterwards covers most of it, so the cashier seems
// to stand behind the till.
void paint_cashier(Scene& s, int i, double cx, double counter_top)
{
    ScenePainter& p = s.pen;
    const bool dozing = s.snap.morale < DOZING_MORALE;
    // The phase of 1.4 per station keeps the cashiers from bobbing in unison. Torso, head,
    // headwear and face are all placed from body_top, so this one offset moves the whole figure.
    const double bob = std::sin(2.1 * s.time + 1.4 * i) * (dozing ? 0.6 : 1.4);
    const double body_top = counter_top - 19 + bob;

    p.rounded_rect(QRectF(cx - 11, body_top + 10, 22, 14), 6, hex(0x1C573A));
    const QPointF head(cx, body_top + 2);
    p.disc(head, 9, hex(0xF2C9A0));

    const CashierStation& station = STATIONS[i];
    switch (station.headwear) {
    case Headwear::Scarf:
        p.arc(head, 9.2, 0.9 * PI, 2.1 * PI, 4, hex(STATION_SCARF));
        break;
    case Headwear::Cap:
        p.arc(head, 7.5, PI, 2 * PI, 5, hex(0xD94E34));
        p.rect(QRectF(cx + 5, head.y() - 3, 11, 3), hex(0xB83B24));
        break;
    case Headwear::Hair:
        p.arc(head, 9, 1.05 * PI, 2 * PI - 0.15, 4, hex(station.hair));
        break;
    }

    const QColor eyes = hex(0x2C221E);
    if (dozing) {
        // Closed eyes, and a "z z" that rises 10 px in 0.83 s, each station out of step.
        p.line(head + QPointF(-4.5, -0.5), head + QPointF(-1.5, 0.8), 1.2, eyes, Qt::RoundCap);
        p.line(head + QPointF(1.5, 0.8), head + QPointF(4.5, -0.5), 1.2, eyes, Qt::RoundCap);
        // Subtracted from y because y grows downward. For i = 1 at time 0.5 the sum 6 + 5 = 11
        // wraps to 1, so the text drops back near the head and climbs again.
        const double rise = std::fmod(12 * s.time + 5 * i, 10.0);
        p.text_centred_on(cx + 13, head.y() - 16 - rise, QStringLiteral("z z"), 9, Qt::white);
    } else {
        p.disc(head + QPointF(-3, 0), 1.3, eyes);
        p.disc(head + QPointF(3, 0), 1.3, eyes);
        p.arc(head + QPointF(0, 2), 3.2, 0.2 * PI, 0.8 * PI, 1.2, hex(0x8C4A32));
    }
}

void paint_register(Scene& s, double cx, double counter_top, bool open)
{
    ScenePainter& p = s.pen;
    // The box straddles the counter's edge, 11 px above it and 3 px below, so it looks set on the
    // surface.
    const QRectF box(cx - 12, counter_top - 11, 24, 14);
    // A closed register is a plain grey box: the early return leaves out the lit screen and the
    // fruit tray.
    if (!open) {
        p.rounded_rect(box, 2, hex(0x6E655B), hex(0x4A423A), 1);
        return;
    }
    p.rounded_rect(box, 2, hex(0x2A3538), hex(0x182022), 1);
    p.rect(QRectF(cx - 9, box.top() + 2.5, 18, 7), hex(0x4CE08A));
    // The tray beside it with a red and a yellow fruit.
    p.rounded_rect(QRectF(box.right() + 1, counter_top - 4, 11, 4), 1, hex(0xB8C2C4));
    p.disc(QPointF(box.right() + 4.5, counter_top - 5.5), 2, hex(0xE74C3C));
    p.disc(QPointF(box.right() + 8.5, counter_top - 5.5), 2, hex(0xF1C40F));
}

// Painted for closed stations as well, in grey, so all three badges remain visible however many
// registers are open.
void paint_register_badge(Scene& s, int i, double cx, double counter_top, bool open)
{
    ScenePainter& p = s.pen;
    const QRectF plate(cx - 20, counter_top + 9, 40, 13);
    p.rounded_rect(plate, 3, open ? hex(0x1C573A) : hex(0x595049));
    p.text_centred_on(cx, plate.top() + 10, QString::fromLatin1(STATIONS[i].badge), 8,
                      open ? QColor(Qt::white) : hex(0xCFC8BE));
}

// ---- Foreground props -----------------------------------------------------------------------------

// The chalkboard easel with the day's offer.
void paint_chalkboard(Scene& s)
{
    ScenePainter& p = s.pen;
    const QRectF frame(0.045 * s.w, 0.67 * s.h, 0.13 * s.w, 0.16 * s.h);
    const QColor leg = hex(0x5C391D);
    // The legs start at 60 % of the frame while the board covers its top 78 %. Painting the board
    // afterwards hides the leg tops, and only the last 22 % shows as feet.
    const double legs_top = frame.top() + 0.6 * frame.height();
    p.line(QPointF(frame.left() + 0.25 * frame.width(), legs_top), QPointF(frame.left() + 0.12 * frame.width(), frame.bottom()),
           2.5, leg, Qt::RoundCap);
    p.line(QPointF(frame.right() - 0.25 * frame.width(), legs_top), QPointF(frame.right() - 0.12 * frame.width(), frame.bottom()),
           2.5, leg, Qt::RoundCap);

    const QRectF board(frame.left(), frame.top(), frame.width(), 0.78 * frame.height());
    p.rounded_rect(board, 3, hex(0x7A4F2B));
    p.rect(board.adjusted(3, 3, -3, -3), hex(0x243B32));
    const double cx = board.center().x();
    // Only this first row scales with the board; the rows below follow at fixed steps of 10, 15
    // and 19 px. The last one stays on the board while 0.62 of the board's height exceeds 19 px,
    // which holds from h of about 246.
    const double line1 = board.top() + 0.38 * board.height();
    p.text_centred_on(cx, line1, QStringLiteral("Günün"), 8, hex(0xF2C94C));
    p.text_centred_on(cx, line1 + 10, QStringLiteral("fırsatı"), 8, hex(0xF2C94C));
    const QColor chalk = rgbf(1, 1, 1, 0.8);
    p.line(QPointF(cx - 0.25 * board.width(), line1 + 15), QPointF(cx + 0.25 * board.width(), line1 + 15), 1, chalk);
    p.line(QPointF(cx - 0.17 * board.width(), line1 + 19), QPointF(cx + 0.17 * board.width(), line1 + 19), 1, chalk);
}

// The kilim rug on the bazaar floor.
void paint_kilim(Scene& s)
{
    ScenePainter& p = s.pen;
    const QRectF rug(0.36 * s.w, 0.76 * s.h, 0.28 * s.w, 0.145 * s.h);
    const QColor cream = hex(0xFBF4E4);
    for (int k = 0; k < 6; ++k) {
        // The half step centres each fringe thread in one of six equal bands: a rug 60 px high
        // gets threads at 5, 15, 25, 35, 45 and 55 px.
        const double y = rug.top() + rug.height() * (k + 0.5) / 6;
        p.line(QPointF(rug.left() - 4, y), QPointF(rug.left(), y), 1.2, cream);
        p.line(QPointF(rug.right(), y), QPointF(rug.right() + 4, y), 1.2, cream);
    }
    // Painted after the fringe, so the 2 px border covers the inner ends of the threads.
    p.rounded_rect(rug, 2, hex(0xA82A26), hex(0xF2C94C), 2);
    p.rounded_rect(rug.adjusted(5, 5, -5, -5), 1, hex(0x1E5968), hex(0xE6C067), 1);
    const QPointF c = rug.center();
    const QPointF gold[] = {{c.x(), c.y() - 13}, {c.x() + 22, c.y()}, {c.x(), c.y() + 13}, {c.x() - 22, c.y()}};
    p.polygon(gold, 4, hex(0xF2C94C));
    // The same diamond at about half the size, leaving a gold band round the red centre.
    const QPointF red[] = {{c.x(), c.y() - 7}, {c.x() + 12, c.y()}, {c.x(), c.y() + 7}, {c.x() - 12, c.y()}};
    p.polygon(red, 4, hex(0xA82A26));
}

// A beach bucket with a spade, and shells in the sand.
void paint_beach_things(Scene& s)
{
    ScenePainter& p = s.pen;
    // Reference point in the middle of the bucket: the rim lies 7 px above it, the base and the
    // shadow's centre 9 px below.
    const QPointF c(0.87 * s.w, 0.84 * s.h);
    const QColor gold = hex(0xF2C94C);
    p.ellipse(c + QPointF(0, 9), 12, 3.5, SHADOW);
    // The spade sticks out of the bucket, behind its rim.
    p.line(c + QPointF(2, 2), c + QPointF(9, -15), 1.8, gold, Qt::RoundCap);
    const QPointF blade[] = {c + QPointF(7, -14), c + QPointF(13, -17), c + QPointF(12, -22), c + QPointF(7, -20)};
    p.polygon(blade, 4, gold);
    // The handle is the upper half of a circle centred on the rim, so its ends meet the bucket
    // just inside the 10 px half width.
    p.arc(c + QPointF(0, -7), 9, PI, 2 * PI, 1.6, gold);
    const QPointF bucket[] = {c + QPointF(-10, -7), c + QPointF(10, -7), c + QPointF(7.5, 9), c + QPointF(-7.5, 9)};
    p.polygon(bucket, 4, hex(0xD94E34));
    p.rect(QRectF(c.x() - 10, c.y() - 7, 20, 2.5), darkened(hex(0xD94E34), 0.15));

    const QColor shell = hex(0xD6B579);
    // These pairs are fractions of the whole scene, not offsets from the bucket, so the shells
    // spread across the floor.
    for (QPointF at : {QPointF(0.18, 0.91), QPointF(0.76, 0.93), QPointF(0.32, 0.88), QPointF(0.62, 0.92)})
        p.ellipse(QPointF(at.x() * s.w, at.y() * s.h), 4, 2.2, shell);
}

// ---- Produce crates -------------------------------------------------------------------------------

struct FruitLook {
    const char* name;
    QRgb main;
    QRgb highlight;
    bool stem;
};

// A row's position goes into the sprite key built in paint_fruit_pile, so each fruit with its own
// look needs its own row. The names must match the text given by crate_fruit exactly, including
// case.
constexpr FruitLook FRUITS[] = {
    {"tomato", 0xE53935, 0xFF7961, true},     {"banana", 0xF4D03F, 0xFFF08A, false},
    {"orange", 0xF39C12, 0xFFCC66, true},     {"apple", 0xD94E34, 0xF57F6A, true},
    {"lemon", 0xEBD131, 0xFFF599, false},     {"grape", 0x7D3C98, 0xB57EDC, false},
    {"pomegranate", 0xB02537, 0xE05A6B, true}, {"watermelon", 0x2E8B57, 0x63C48A, false},
};
// Shared by all fruits that have no row. They also share index -1 in the sprite key, which is
// correct only as long as they look alike.
constexpr FruitLook OTHER_FRUIT{"", 0xE74C3C, 0xFF8A75, false};

// The fruit's row in FRUITS; -1 for any other fruit.
int fruit_index(const char* name)
{
    // strcmp compares the text rather than the pointers, so equal names from different literals
    // match. It needs a terminated string, and name must not be null.
    for (size_t i = 0; i < std::size(FRUITS); ++i)
        if (std::strcmp(FRUITS[i].name, name) == 0)
            return int(i);
    return -1;
}

// Rows of fruit round the reference point, the middle of the crate body's top edge.
void draw_fruit_rows(ScenePainter& p, QPointF reference, double r, int rows, const FruitLook& look)
{
    const bool banana = std::strcmp(look.name, "banana") == 0; // drawn as an oval
    const QColor main = hex(look.main);
    const QColor highlight = hex(look.highlight);
    const double body_top = reference.y();
    for (int k = 0; k < rows; ++k) {
        // Each row holds one fruit fewer than the row below, 4, 3, 2, 1, so a fifth row would be
        // empty.
        const int count = 4 - k;
        const double y = body_top - 1.15 * r * k;
        // Centres the row on the reference. With r = 8 the step is 14.72 px: four fruits start
        // 22.08 px to the left and three start 14.72 px to the left, so each upper fruit sits over
        // a gap in the row beneath. The step is less than 2 r, so neighbouring round fruits
        // overlap slightly.
        const double first = reference.x() - 1.84 * r * (count - 1) / 2;
        for (int j = 0; j < count; ++j) {
            const QPointF c(first + 1.84 * r * j, y);
            if (banana)
                p.ellipse(c, 1.15 * r, 0.65 * r, main);
            else
                p.disc(c, r, main);
            p.disc(c + QPointF(-0.3 * r, -0.3 * r), 0.28 * r, highlight);
            // The stem is a fixed 2 px dot and can poke out above the fruit; the extra 2 px at the
            // top of the bounds in paint_fruit_pile leaves room for it.
            if (look.stem)
                p.disc(c + QPointF(0, -0.85 * r), 2, hex(0x2E7D32));
        }
    }
}

// Rows of fruit whose bottom row sits half hidden behind the crate's front.
void paint_fruit_pile(ScenePainter& p, const QRectF& crate, double body_top, int level, const char* fruit)
{
    const int index = fruit_index(fruit);
    const FruitLook& look = index >= 0 ? FRUITS[index] : OTHER_FRUIT;
    // Fruit grows with the crate only within limits: a 50 px crate gives 6.75 px, while a 75 px
    // crate would give 10.125 and is held at 9.
    const double r = std::clamp(0.135 * crate.width(), 5.0, 9.0);
    const int rows = fruit_rows(level);
    // Up to thirty shapes that look the same every frame: each kind of pile is drawn once, then copied.
    const ScenePainter::SpriteKey key{2, double(index), double(rows), r, crate.width(), 0, 0, 0};
    // The pile is drawn relative to this point, which is why its position is not in the key:
    // crates with the same fruit, rows and size can share one picture.
    const QPointF reference(crate.center().x(), body_top);
    // Must enclose everything draw_fruit_rows paints. It reaches one radius past the crate on both
    // sides, one radius below body_top for the bottom row, and above the top row by a radius plus
    // the stem's 2 px.
    const QRectF bounds(crate.left() - r, body_top - 1.15 * r * (rows - 1) - r - 2, crate.width() + 2 * r,
                        1.15 * r * (rows - 1) + 2 * r + 2);
    // Whatever changes the drawing must be part of the key. The index stands for the colours, the
    // stem and the oval shape; anything new, such as a time or a level, would have to join it or
    // an old picture would be copied.
    p.cached(key, reference, bounds, [&] { draw_fruit_rows(p, reference, r, rows, look); });
}

// The peanut sack in the gap between the two groups of crates.
void paint_peanut_sack(Scene& s, double crates_top, double crate_h)
{
    ScenePainter& p = s.pen;
    // The third crate ends at 0.33 + 0.125 = 0.455 of the width and the fourth starts at 0.545, so
    // 0.5 is the middle of the gap. The sack is a fixed 38 px wide, which fills that gap at a
    // width of about 422; below that the crates, painted later, overlap its sides.
    const QPointF c(0.5 * s.w, crates_top + 0.52 * crate_h);
    p.ellipse(c + QPointF(0, 14), 22, 7, SHADOW);
    p.ellipse(c, 19, 20, hex(0xC69C6D));
    p.ellipse(c + QPointF(0, -15), 11, 5, hex(0xB08355));
    p.line(c + QPointF(-9, -12), c + QPointF(9, -12), 2, hex(0xC94C4C), Qt::RoundCap);
    p.text_centred_on(c.x(), c.y() + 5, QStringLiteral("Fıstık"), 9, hex(0x4D3219));
}

// ---- Animals --------------------------------------------------------------------------------------

void paint_cat(Scene& s)
{
    ScenePainter& p = s.pen;
    const QPointF c(0.255 * s.w, 0.895 * s.h);
    p.ellipse(c + QPointF(0, 7), 12, 3, SHADOW);
    // Tail from the body's right end, its tip swaying.
    const double sway = 2.4 * std::sin(3 * s.time);
    // Only the last point takes the sway, so the root stays fixed and the body painted next covers
    // it.
    const QPointF tail[] = {c + QPointF(7, 1), c + QPointF(13, -3), c + QPointF(14 + sway, -11)};
    p.polyline(tail, 3, 2.6, hex(0xE67E22));
    p.ellipse(c, 9, 7, hex(0xE67E22));
    const QPointF head = c + QPointF(-8, -6);
    const QColor fur = hex(0xF39C12);
    // Ears go down before the head, whose disc hides their lower edges.
    const QPointF left_ear[] = {head + QPointF(-6.5, -3), head + QPointF(-5, -11), head + QPointF(-1, -5.5)};
    const QPointF right_ear[] = {head + QPointF(1, -5.5), head + QPointF(5, -11), head + QPointF(6.5, -3)};
    p.polygon(left_ear, 3, fur);
    p.polygon(right_ear, 3, fur);
    p.disc(head, 7, fur);
    p.disc(head + QPointF(-2.6, -0.5), 1.2, hex(0x2C221E));
    p.disc(head + QPointF(2.6, -0.5), 1.2, hex(0x2C221E));
    p.disc(head + QPointF(0, 2.2), 0.9, hex(0x8C4A32));
    // The flag is only read here; showing and hiding the bubble is decided outside the painting
    // code.
    if (s.cat_meow_shown)
        p.speech_bubble(c + QPointF(-4, -20), QStringLiteral("Miyav!"), hex(0xFFFDF7), hex(0x5C391D), hex(0xC98A3A));
}

void paint_dog(Scene& s)
{
    ScenePainter& p = s.pen;
    const QPointF c(0.85 * s.w, 0.86 * s.h);
    const QColor coat = hex(0xD8C2A2);
    p.ellipse(c + QPointF(0, 12), 16, 3.5, SHADOW);
    // It faces left; the tail on its right wags.
    const double wag = 4.5 * std::sin(7.5 * s.time);
    // The root is fixed and only the tip moves, by up to 1.8 px vertically and 1.35 px sideways.
    p.line(c + QPointF(11, -3), c + QPointF(18, -10 + wag * 0.4) + QPointF(wag * 0.3, 0), 3, coat, Qt::RoundCap);
    const QColor legs = hex(0xC9B08E);
    // Painted before the body, which covers the tops of the legs.
    for (double x : {-8.0, -3.0, 4.0, 9.0})
        p.rect(QRectF(c.x() + x - 1.5, c.y() + 3, 3, 8), legs);
    p.ellipse(c, 13, 8.5, coat);
    const QPointF head = c + QPointF(-13, -7);
    // The collar lies over the body but under the head, so only the part that the head's disc
    // leaves free is seen.
    p.rect(QRectF(head.x() + 2, head.y() + 4, 5, 3.5), hex(0xD94E34));
    p.disc(head, 8, coat);
    p.ellipse(head + QPointF(-6.5, 2), 3.6, 2.8, hex(0x3A3028));
    p.ellipse(head + QPointF(3.5, -2), 3, 5.5, hex(0x6B5444));
    p.disc(head + QPointF(-2.5, -2), 1.2, hex(0x2C221E));
}

void paint_pigeon(Scene& s)
{
    ScenePainter& p = s.pen;
    // Strolls 14 px to either side of its spot, one round trip in about 7.9 s.
    const double walk = 14 * std::sin(0.8 * s.time);
    // The cosine is the slope of the sine in walk, so its sign is the direction of travel and the
    // bird turns exactly at the ends of its path. Both expressions must keep the same 0.8.
    const double facing = std::cos(0.8 * s.time) >= 0 ? 1.0 : -1.0;
    const QPointF c(0.24 * s.w + walk, 0.88 * s.h);
    p.ellipse(c + QPointF(0, 7), 9, 2.5, SHADOW);
    p.line(c + QPointF(-2, 4), c + QPointF(-2, 7.5), 1.2, hex(0xE6A23C));
    p.line(c + QPointF(2, 4), c + QPointF(2, 7.5), 1.2, hex(0xE6A23C));
    p.ellipse(c, 8, 5.5, hex(0x8D9BA3));
    // The nod only adds to y: the head dips from 5 px above the body's centre to 2 px above it and
    // back.
    const QPointF head = c + QPointF(facing * 7, -5 + 3 * std::fabs(std::sin(4.2 * s.time)));
    p.disc(head, 4.2, hex(0x7A8B94));
    const QPointF beak[] = {head + QPointF(facing * 3.5, -1), head + QPointF(facing * 7.5, 0.5),
                            head + QPointF(facing * 3.5, 1.5)};
    p.polygon(beak, 3, hex(0xE6A23C));
    p.disc(head + QPointF(facing * 1.5, -1), 0.9, hex(0x1E1E1E));
}

void paint_seagull(Scene& s)
{
    ScenePainter& p = s.pen;
    // The gull and its post hang from x and top, and the body sits 5 px above the post so that its
    // underside touches the wood.
    const double x = 0.14 * s.w;
    const double top = 0.78 * s.h;
    p.ellipse(QPointF(x, top + 35), 10, 3, SHADOW);
    p.rect(QRectF(x - 6, top, 12, 34), hex(0x8B5A2B));
    p.rect(QRectF(x - 6, top, 12, 3), hex(0xA67546));

    const QPointF body(x, top - 5);
    p.ellipse(body, 9.5, 6, Qt::white);
    p.ellipse(body + QPointF(1.5, -0.5), 6.5, 3.5, hex(0xBAC6CC));
    const QPointF head = body + QPointF(-7.5, -5.5);
    p.disc(head, 4.8, Qt::white);
    const QPointF beak[] = {head + QPointF(-3.5, -0.5), head + QPointF(-9, 0.8), head + QPointF(-3.5, 2)};
    p.polygon(beak, 3, hex(0xF39C12));
    p.disc(head + QPointF(-1.2, -1), 0.9, hex(0x1E1E1E));
    if (s.seagull_call_shown)
        p.speech_bubble(body + QPointF(6, -16), QStringLiteral("Gak!"), Qt::white, hex(0x1E4452), hex(0x1FA3AD));
}

void paint_parrot(Scene& s)
{
    ScenePainter& p = s.pen;
    // Placed at 0.42 of the height, above the counter, so it gets its own perch; the body's lower
    // edge and the perch are both 9 px below this point.
    const QPointF c(0.9 * s.w, 0.42 * s.h);
    p.line(c + QPointF(-12, 9), c + QPointF(12, 9), 3, hex(0x6E4520), Qt::RoundCap);
    p.ellipse(c + QPointF(0, 13), 8, 2, SHADOW);
    p.ellipse(c, 6, 9, hex(0x2ECC71));
    const QPointF head = c + QPointF(-1, -10);
    p.disc(head, 5, hex(0xE74C3C));
    const QPointF beak[] = {head + QPointF(-3.5, -1), head + QPointF(-7.5, 1.5), head + QPointF(-3.5, 2.5)};
    p.polygon(beak, 3, hex(0xF1C40F));
    p.disc(head + QPointF(-1, -1), 0.9, hex(0x1E1E1E));
}

// ---- Customers ------------------------------------------------------------------------------------

void paint_customer(Scene& s, const DioramaCustomer& c)
{
    ScenePainter& p = s.pen;
    const double x = c.x * s.w;
    // A larger lane stands lower on the screen and so nearer: lane 0 is at 0.76 of the height and
    // lane 1 at 0.905. paint_customers sorts by the same value.
    const double y = (0.76 + 0.145 * c.lane) * s.h;
    const bool walking = c.state != DioramaCustomer::Browsing;
    const double wave = std::sin(8 * s.time + c.bob_phase);
    // While walking, the absolute value lifts the body twice per leg cycle, once with the feet
    // apart and once with them together. A browsing customer sways gently by 0.8 px either way.
    const double bob = walking ? std::fabs(wave) * 2.5 : 0.8 * std::sin(2.5 * s.time + c.bob_phase);
    // Moves the feet in opposite directions: at +3 they stand 6 px to either side of x, at -3 they
    // meet under it. The hips stay put.
    const double stride = walking ? 3 * wave : 0;

    // Shadow and legs leave out the bob, so the feet stay on the floor while the body, head and
    // bag rise.
    p.ellipse(QPointF(x, y + 11), 9, 3.5, SHADOW);
    const QColor legs = hex(0x34495E);
    p.line(QPointF(x - 3, y + 3), QPointF(x - 3 - stride, y + 10), 2.6, legs);
    p.line(QPointF(x + 3, y + 3), QPointF(x + 3 + stride, y + 10), 2.6, legs);

    // The faint dark outline lies inside the body, so black at 18 % over the shirt is simply the
    // shirt darkened by 0.18.
    p.rounded_rect(QRectF(x - 7.5, y - 14 - bob, 15, 19), 7, c.shirt, darkened(c.shirt, 0.18), 1);

    const QPointF head(x, y - 21 - bob);
    p.disc(head, 7, c.skin);
    // A scarf takes precedence over a cap, and hair is drawn only when the customer has neither.
    if (c.has_scarf) {
        p.arc(head, 7.2, 0.85 * PI, 2.15 * PI, 3.4, c.scarf);
    } else if (c.has_cap) {
        p.arc(head, 5.5, PI, 2 * PI, 3.2, hex(0x2C3E50));
        // The visor points the way the customer faces: dir multiplies the offset, so 1 and -1 give
        // 8.5 px to the right and left.
        p.line(head + QPointF(0, -3.5), head + QPointF(c.dir * 8.5, -3.5), 2, hex(0x2C3E50), Qt::RoundCap);
    } else {
        p.arc(head, 7, 1.05 * PI, 2 * PI - 0.1, 3, c.hair);
    }

    if (c.has_bag) {
        const QRectF bag(x + c.dir * 9 - 4, y - 5 - bob, 8, 9);
        // The fruit is painted first, so the bag hides its lower part and it peeps out at the top.
        p.disc(QPointF(bag.center().x() + 0.5, bag.top() - 0.5), 2.4, hex(0xE74C3C));
        p.rounded_rect(bag, 1.5, hex(0xD6A56B), hex(0x7D562D), 1);
    }
}

// ---- Event figures --------------------------------------------------------------------------------

void paint_inspector(Scene& s, QPointF c)
{
    ScenePainter& p = s.pen;
    const double bob = 1.5 * std::sin(2.8 * s.time);
    const QColor navy = hex(0x1A2B4C);
    p.rect(QRectF(c.x() - 7, c.y() + 2, 5, 14), navy);
    p.rect(QRectF(c.x() + 2, c.y() + 2, 5, 14), navy);

    // Everything above the legs is placed from top and bobs together. The jacket ends 4 px below
    // c, give or take 1.5, so it still covers the leg tops at 2 px below c.
    const double top = c.y() - 24 + bob;
    p.rounded_rect(QRectF(c.x() - 12, top, 24, 28), 6, hex(0x203A63));
    const QPointF tie[] = {{c.x() - 2, top + 1}, {c.x() + 2, top + 1}, {c.x() + 1.5, top + 13}, {c.x(), top + 15},
                           {c.x() - 1.5, top + 13}};
    p.polygon(tie, 5, hex(0xC93A2B));
    p.disc(QPointF(c.x() + 5, top + 12), 1.3, hex(0xF2C94C));
    p.disc(QPointF(c.x() + 5, top + 19), 1.3, hex(0xF2C94C));
    // The clipboard held at his right (our left, as he faces us).
    const QRectF board(c.x() - 22, top + 8, 13, 17);
    p.rounded_rect(board, 1.5, hex(0xB57B42));
    p.rect(board.adjusted(2, 3, -2, -2), Qt::white);
    p.rect(QRectF(board.left() + 4, board.top() + 7, 5, 1), hex(0x9AA5B1));
    p.rect(QRectF(board.left() + 4, board.top() + 10, 5, 1), hex(0x9AA5B1));

    const QPointF head(c.x(), top - 9);
    p.disc(head, 10.5, hex(0xEBB88D));
    const QColor dark = hex(0x3A2B22);
    p.line(head + QPointF(-6, -3), head + QPointF(-2, -1.5), 1.4, dark, Qt::RoundCap);
    p.line(head + QPointF(6, -3), head + QPointF(2, -1.5), 1.4, dark, Qt::RoundCap);
    p.disc(head + QPointF(-3.5, 0.5), 1.2, dark);
    p.disc(head + QPointF(3.5, 0.5), 1.2, dark);
    p.ellipse(head + QPointF(0, 4.5), 5, 1.8, dark);

    // Peaked cap with a black visor and a gold badge.
    p.rounded_rect(QRectF(head.x() - 11, head.y() - 14, 22, 8), 3, navy);
    p.rect(QRectF(head.x() - 12, head.y() - 7, 24, 2.5), hex(0x111111));
    p.disc(QPointF(head.x(), head.y() - 10.5), 2, hex(0xF2C94C));

    p.speech_bubble(QPointF(head.x(), head.y() - 16), QStringLiteral("Tutanak!"), hex(0xFFF4E5), hex(0x9E2A2B),
                    hex(0xD94E34));
}

// Replaces the tap area set by paint_event_figure, because the board is much wider than a standing
// figure.
void paint_rival_banner(Scene& s, QPointF c)
{
    ScenePainter& p = s.pen;
    const QRectF board(c.x() - 58, c.y() - 42, 116, 32);
    const QColor post = hex(0x5C391D);
    // The posts begin 2 px inside the board, which is painted over their tops, and the height
    // formula ends them at c.y + 16, the centre of the ground shadow.
    p.rect(QRectF(board.left() + 14, board.bottom() - 2, 4, c.y() + 16 - board.bottom() + 2), post);
    p.rect(QRectF(board.right() - 18, board.bottom() - 2, 4, c.y() + 16 - board.bottom() + 2), post);
    p.rounded_rect(board, 5, hex(0xD94E34), hex(0xF2C94C), 2, 0.25);
    p.text_centred_on(c.x(), board.top() + 20, s.in_tr() ? QStringLiteral("RAKİP KAMPANYA!") : QStringLiteral("RIVAL PROMO!"),
                      10, Qt::white);
    // Gives 128 by 44 px round the board; the posts lie mostly outside it.
    s.event_figure_rect = board.adjusted(-6, -6, 6, 6);
}

void paint_credit_regular(Scene& s, QPointF c)
{
    ScenePainter& p = s.pen;
    const double bob = 1.4 * std::sin(2.5 * s.time);
    const QColor legs = hex(0x4A5568);
    p.rect(QRectF(c.x() - 6, c.y() + 2, 4.5, 14), legs);
    p.rect(QRectF(c.x() + 1.5, c.y() + 2, 4.5, 14), legs);
    const double top = c.y() - 22 + bob;
    p.rounded_rect(QRectF(c.x() - 11, top, 22, 27), 7, hex(0xC47D3B));
    p.rect(QRectF(c.x() - 0.5, top + 4, 1, 21), darkened(hex(0xC47D3B), 0.2));

    const QPointF head(c.x(), top - 8);
    // A purple disc larger than the face shows as a rim round it, and the arc painted after the
    // face closes the headscarf over the forehead.
    p.disc(head + QPointF(0, 1.5), 12, hex(0x8E44AD));
    p.disc(head, 9.5, hex(0xEBB88D));
    p.arc(head, 9.8, 1.0 * PI, 2.0 * PI, 5, hex(0x8E44AD));
    p.disc(head + QPointF(-3, 0.5), 1.2, hex(0x2C221E));
    p.disc(head + QPointF(3, 0.5), 1.2, hex(0x2C221E));
    p.arc(head + QPointF(0, 2.5), 3.4, 0.2 * PI, 0.8 * PI, 1.3, hex(0x8C4A32));

    // Lower-casing first makes the test ignore case, and contains() accepts the word anywhere in
    // the type. Other events, and other languages, get the neutral "...".
    const bool veresiye = s.snap.active_event && s.snap.active_event->type.toLower().contains(QLatin1String("veresiye"));
    p.speech_bubble(QPointF(head.x(), head.y() - 13),
                    veresiye && s.in_tr() ? QStringLiteral("Veresiye?") : QStringLiteral("..."), Qt::white,
                    hex(0x1A2B22), hex(0x1E8E5A));
}

} // namespace

// Paints the counter first and then each station from back to front: cashier, register, badge.
void paint_registers_and_cashiers(Scene& s)
{
    ScenePainter& p = s.pen;
    const double counter_top = 0.53 * s.h;
    const QRectF counter(0.16 * s.w, counter_top, 0.63 * s.w, 0.1 * s.h);
    p.rounded_rect(counter, 4, hex(0x8A5A32));
    p.rounded_rect(QRectF(counter.left(), counter_top, counter.width(), 7), 4, hex(0xA67142));
    // Squares off the rounded lower corners of the lighter strip above, so the worktop meets the
    // front in a straight edge.
    p.rect(QRectF(counter.left(), counter_top + 4, counter.width(), 3), hex(0xA67142));
    // The outline comes last with a transparent fill, otherwise the worktop strips would cover its
    // upper part.
    p.rounded_rect(counter, 4, Qt::transparent, hex(0x5C391D), 1.8);

    for (int i = 0; i < 3; ++i) {
        const double cx = STATIONS[i].centre_x * s.w;
        // Stations open from the left: a count of 2 opens the first two, 0 closes all, and
        // anything above 3 still shows three.
        const bool open = i < s.snap.register_count;
        if (open)
            paint_cashier(s, i, cx, counter_top);
        paint_register(s, cx, counter_top, open);
        paint_register_badge(s, i, cx, counter_top, open);
    }
}

void paint_foreground_props(Scene& s)
{
    switch (s.backdrop) {
    case Backdrop::Mahalle:
        paint_chalkboard(s);
        break;
    case Backdrop::Carsi:
        paint_kilim(s);
        break;
    case Backdrop::Sahil:
        paint_beach_things(s);
        break;
    // The station has no prop here; its pigeon is painted by paint_mascots_and_critters.
    case Backdrop::Istasyon:
        break;
    }
}

void paint_produce_crates(Scene& s)
{
    ScenePainter& p = s.pen;
    // Clears the areas of the previous frame before the six crates record theirs.
    s.crate_hits.fill(CrateHit());
    const double crate_w = 0.125 * s.w;
    const double crate_h = 0.13 * s.h;
    const double crates_top = 0.645 * s.h;
    // Two groups of three, mirrored about the middle. Edges within a group are 0.135 apart and a
    // crate is 0.125 wide, which leaves a gap of 0.01 of the width.
    static constexpr double LEFT_EDGES[6] = {0.06, 0.195, 0.33, 0.545, 0.68, 0.815};

    paint_peanut_sack(s, crates_top, crate_h);

    for (int i = 0; i < 6; ++i) {
        // A tapped crate squashes flat and wide, then springs up slim and settles, its bottom and
        // centre staying put; the bounce runs from 1 down to 0.
        const double b = s.crate_bounce[size_t(i)];
        // Starts and ends at 0, so there is no jump. At b = 0.75 squash is 0.875, giving 84 % of
        // the height and 110.5 % of the width; at b = 0.25 it is -0.625, giving about 111 % and
        // 92.5 %. The second factor makes the rebound weaker than the first squash.
        const double squash = b > 0 ? std::sin(2 * PI * (1 - b)) * (0.5 + 0.5 * b) : 0.0;
        const double height = crate_h * (1 - 0.18 * squash);
        const double width = crate_w * (1 + 0.12 * squash);
        const double bottom = crates_top + crate_h;
        const QRectF crate(LEFT_EDGES[i] * s.w + (crate_w - width) / 2, bottom - height, width, height);
        // Records the crate as drawn in this frame, squash included, plus 6 px all round for
        // fingers. At a width of 400 the gap between crates is 4 px, so neighbouring areas
        // overlap.
        s.crate_hits[size_t(i)] = {s.snap.crates[size_t(i)].id, crate.adjusted(-6, -6, 6, 6)};

        // The slot number i ties together the crate's id and price, its upgrade level and its
        // fruit for this backdrop, so all of these must use the same order.
        const int level = crate_level(s.snap.upgrades, i);
        const int price = shown_price(s.snap.crates[size_t(i)].base_price, s.snap.price_policy);

        p.ellipse(QPointF(crate.center().x(), bottom + 3), 0.48 * width, 5, SHADOW);

        const double body_h = 0.66 * height;
        const QRectF body(crate.left(), crate.bottom() - body_h, width, body_h);
        // The pile keeps its width, so each kind stays one cached picture through a squash.
        const QRectF pile_box(crate.center().x() - crate_w / 2, crate.top(), crate_w, height);
        // Goes before the body, whose front then hides the lower half of the bottom row.
        // body.top() moves with the squash, so the cached pile rides up and down unchanged.
        paint_fruit_pile(p, pile_box, body.top(), level, crate_fruit(s.backdrop, i));
        p.rounded_rect(body, 3, hex(0xB57B42), hex(0x6E4520), 1.6);
        for (double f : {0.36, 0.70})
            p.rect(QRectF(body.left() + 2, body.top() + f * body_h - 1, width - 4, 2), hex(0x7D5025));

        // From level 25 a gold dot hovers over the right corner; adding i to the phase keeps the
        // dots of different crates out of step.
        if (level >= 25)
            p.disc(QPointF(crate.right() - 8, crate.top() - 4 + 2 * std::sin(4 * s.time + i)), 3.5, hex(0xF7CE46));

        // The tag has a fixed size so the price stays readable, and only its position follows the
        // bounce. Its border turns gold from level 10.
        const QRectF tag(crate.center().x() - 19, crate.top() + height / 2, 38, 15);
        p.rounded_rect(tag, 3, hex(0x24302B), level >= 10 ? hex(0xF2C94C) : hex(0x4C5E56), 1);
        p.text_centred_on(tag.center().x(), tag.top() + 11, QString::number(price) + QStringLiteral("₺"), 9, Qt::white);
    }
}

void paint_mascots_and_critters(Scene& s)
{
    // Each mascot answers to two names. The cat and the seagull also appear without being owned,
    // on their home backdrops, while the pigeon depends on the backdrop alone. The order of the
    // tests decides who overlaps whom.
    const QStringList& m = s.snap.mascots;
    if (s.backdrop == Backdrop::Mahalle || has_mascot(m, QLatin1String("kedi")) || has_mascot(m, QLatin1String("tekir")))
        paint_cat(s);
    if (has_mascot(m, QLatin1String("karabas")) || has_mascot(m, QLatin1String("kopek")))
        paint_dog(s);
    if (s.backdrop == Backdrop::Istasyon)
        paint_pigeon(s);
    if (s.backdrop == Backdrop::Sahil || has_mascot(m, QLatin1String("cemil")) || has_mascot(m, QLatin1String("marti")))
        paint_seagull(s);
    if (has_mascot(m, QLatin1String("lale")) || has_mascot(m, QLatin1String("papagan")))
        paint_parrot(s);
}

void paint_customers(Scene& s)
{
    // Back lanes first, so customers in front overlap those behind.
    std::array<const DioramaCustomer*, 10> order{};
    // Keeps the count within the ten slots of order: a negative count paints nobody, and customers
    // beyond the tenth are not painted.
    const int n = std::clamp(s.customer_count, 0, int(order.size()));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = &s.customers[size_t(i)];
    // Equal lanes keep pool order, so the overlap never flickers between frames.
    std::sort(order.begin(), order.begin() + n, [](const DioramaCustomer* a, const DioramaCustomer* b) {
        // std::sort may reorder equal elements, hence the tie-break. The pointers all lead into
        // s.customers, so comparing addresses compares pool positions.
        return a->lane < b->lane || (a->lane == b->lane && a < b);
    });
    for (int i = 0; i < n; ++i)
        paint_customer(s, *order[size_t(i)]);
}

// Call only while an event is active, since active_event is dereferenced without a test.
void paint_event_figure(Scene& s)
{
    ScenePainter& p = s.pen;
    const QPointF c(0.5 * s.w, 0.79 * s.h);
    // Swings between 0 and 1, so the glow's half width goes from 22 to 28 px and its opacity from
    // 0.35 to 0.6.
    const double pulse = 0.5 + 0.5 * std::sin(4.5 * s.time);
    p.ellipse(c + QPointF(0, 16), 22 + 6 * pulse, 8 + 2.5 * pulse, rgbf(0.95, 0.79, 0.3, 0.35 + 0.25 * pulse));
    p.ellipse(c + QPointF(0, 16), 15, 5.5, rgbf(0, 0, 0, 0.22));

    // The default tap area for a standing figure, from 66 px above c to 22 px below. It must be
    // set before the switch, because paint_rival_banner overwrites it with its own.
    s.event_figure_rect = QRectF(c.x() - 38, c.y() - 66, 76, 88);
    switch (event_figure_of(*s.snap.active_event)) {
    case EventFigure::Inspector:
        paint_inspector(s, c);
        break;
    case EventFigure::RivalBanner:
        paint_rival_banner(s, c);
        break;
    case EventFigure::CreditRegular:
        paint_credit_regular(s, c);
        break;
    }
}

} // namespace Diorama
