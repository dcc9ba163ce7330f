// zerbostan-gen-images <outdir>: draws the game's packaged pictures (the app icon, the player's
// avatar, the six staff portraits and the tax collector) as flat illustrations on a transparent
// background. The output is the same on every run, so the committed files can be regenerated.
//
// Everything is drawn on a 256-unit canvas. Portraits are shown cropped to a circle, so each is a
// head and shoulders centred in the square, with nothing that matters outside the inscribed circle.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTextStream>
#include <QTransform>

#include <cmath>

namespace {

constexpr double CANVAS = 256.0;
constexpr double MID = CANVAS / 2.0;

// ---------------------------------------------------------------------------------------------
// Drawing helpers

QColor darker(const QColor& c, double k)
{
    return QColor::fromRgbF(float(c.redF() * (1.0 - k)), float(c.greenF() * (1.0 - k)),
                            float(c.blueF() * (1.0 - k)), c.alphaF());
}

QColor lighter(const QColor& c, double k)
{
    return QColor::fromRgbF(float(c.redF() + (1.0 - c.redF()) * k), float(c.greenF() + (1.0 - c.greenF()) * k),
                            float(c.blueF() + (1.0 - c.blueF()) * k), c.alphaF());
}

QColor with_alpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

QPainterPath ellipse(double cx, double cy, double rx, double ry)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), rx, ry);
    return path;
}

QPainterPath rounded_rect(double x, double y, double w, double h, double r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

// Features are drawn on the viewer's left and mirrored to the right around the canvas centre.
QPainterPath mirrored(const QPainterPath& path)
{
    return QTransform(-1, 0, 0, 1, CANVAS, 0).map(path);
}

// For filled shapes: one region, so halves that meet in the middle leave no seam.
QPainterPath with_mirror(const QPainterPath& path)
{
    return path.united(mirrored(path));
}

// For strokes: the open lines kept as they are (a union would close them).
QPainterPath both_sides(const QPainterPath& path)
{
    QPainterPath result = path;
    result.addPath(mirrored(path));
    return result;
}

void fill(QPainter& p, const QPainterPath& path, const QColor& c)
{
    p.fillPath(path, c);
}

void stroke(QPainter& p, const QPainterPath& path, const QColor& c, double width)
{
    p.strokePath(path, QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// Fills `path` only where it overlaps `clip`: shading that must stay inside a shape.
void fill_within(QPainter& p, const QPainterPath& clip, const QPainterPath& path, const QColor& c)
{
    fill(p, clip.intersected(path), c);
}

// ---------------------------------------------------------------------------------------------
// Shared anatomy

const QColor EYE = QColor(0x2B2320);
const QColor WHITE = QColor(0xFFFFFF);
const QColor CHEEK = QColor(0xF08A7E);
const QColor LIPS = QColor(0xA2453B);
const QColor MOUTH = QColor(0x6E2222);
const QColor TONGUE = QColor(0xE0736A);

struct Head {
    double cy = 108;   // centre of the face
    double rx = 44;    // half width at the cheeks
    double top = 56;   // crown
    double chin = 162; // lowest point of the chin
    double jaw = 0.55; // 0: pointed chin, 1: square jaw
};

QPainterPath face_path(const Head& h)
{
    const double l = MID - h.rx;
    const double r = MID + h.rx;
    const double jaw_w = h.rx * (0.35 + 0.45 * h.jaw);
    QPainterPath path;
    path.moveTo(MID, h.top);
    path.cubicTo(MID + h.rx * 0.62, h.top, r, h.cy - (h.cy - h.top) * 0.55, r, h.cy);
    path.cubicTo(r, h.cy + (h.chin - h.cy) * 0.55, MID + jaw_w, h.chin, MID, h.chin);
    path.cubicTo(MID - jaw_w, h.chin, l, h.cy + (h.chin - h.cy) * 0.55, l, h.cy);
    path.cubicTo(l, h.cy - (h.cy - h.top) * 0.55, MID - h.rx * 0.62, h.top, MID, h.top);
    path.closeSubpath();
    return path;
}

void draw_ears(QPainter& p, const Head& h, const QColor& skin, double size = 1.0)
{
    const double x = MID - h.rx + 1;
    const double y = h.cy + 4;
    fill(p, with_mirror(ellipse(x, y, 8 * size, 12 * size)), skin);
    fill(p, with_mirror(ellipse(x + 1, y + 1, 4 * size, 7 * size)), darker(skin, 0.14));
}

void draw_neck(QPainter& p, const Head& h, const QColor& skin, double width = 36)
{
    const QPainterPath neck = rounded_rect(MID - width / 2, h.chin - 30, width, 64, 10);
    fill(p, neck, skin);
    // The shadow the chin casts on the neck.
    QPainterPath shadow;
    shadow.moveTo(MID - width / 2, h.chin - 14);
    shadow.cubicTo(MID - width / 2, h.chin + 8, MID + width / 2, h.chin + 8, MID + width / 2, h.chin - 14);
    shadow.lineTo(MID + width / 2, h.chin - 30);
    shadow.lineTo(MID - width / 2, h.chin - 30);
    shadow.closeSubpath();
    fill_within(p, neck, shadow, darker(skin, 0.16));
}

// The upper body: a broad rounded shape from the base of the neck to the bottom edge.
QPainterPath torso_path(double shoulder_y = 188, double half_width = 100)
{
    QPainterPath path;
    path.moveTo(MID - half_width - 14, CANVAS + 2);
    path.cubicTo(MID - half_width - 10, shoulder_y + 26, MID - half_width + 4, shoulder_y + 4, MID - 42, shoulder_y - 6);
    path.quadTo(MID, shoulder_y - 12, MID + 42, shoulder_y - 6);
    path.cubicTo(MID + half_width - 4, shoulder_y + 4, MID + half_width + 10, shoulder_y + 26, MID + half_width + 14, CANVAS + 2);
    path.closeSubpath();
    return path;
}

void draw_face_base(QPainter& p, const Head& h, const QColor& skin)
{
    fill(p, face_path(h), skin);
}

enum class EyeStyle { Open, Lashes, Happy };

void draw_eyes(QPainter& p, const Head& h, EyeStyle style, double spread = 18, double dy = 2)
{
    const double y = h.cy + dy;
    const double x = MID - spread;
    if (style == EyeStyle::Happy) {
        QPainterPath arc;
        arc.moveTo(x - 7, y + 2);
        arc.quadTo(x, y - 7, x + 7, y + 2);
        stroke(p, both_sides(arc), EYE, 4);
        return;
    }
    fill(p, with_mirror(ellipse(x, y, 5.5, 6.8)), EYE);
    fill(p, with_mirror(ellipse(x + 1.8, y - 2.4, 1.9, 1.9)), WHITE);
    if (style == EyeStyle::Lashes) {
        QPainterPath lash;
        lash.moveTo(x - 5, y - 5);
        lash.lineTo(x - 9, y - 8);
        stroke(p, both_sides(lash), EYE, 2.4);
    }
}

// Brows are arcs over the eyes; `lift` raises the inner ends (worried) or lowers them (stern).
void draw_brows(QPainter& p, const Head& h, const QColor& c, double width = 4.5, double dy = -12, double lift = 0,
                double spread = 18)
{
    const double y = h.cy + dy;
    QPainterPath brow;
    brow.moveTo(MID - spread - 10, y + 3);
    brow.quadTo(MID - spread, y - 4, MID - spread + 9, y + 1 - lift);
    stroke(p, both_sides(brow), c, width);
}

void draw_nose(QPainter& p, const Head& h, const QColor& skin, double size = 1.0)
{
    QPainterPath nose;
    nose.moveTo(MID - 4 * size, h.cy + 20 * size);
    nose.quadTo(MID, h.cy + 25 * size, MID + 5 * size, h.cy + 19 * size);
    stroke(p, nose, darker(skin, 0.25), 3.2);
}

void draw_cheeks(QPainter& p, const Head& h, double alpha = 0.35, double spread = 27)
{
    fill(p, with_mirror(ellipse(MID - spread, h.cy + 22, 9, 6)), with_alpha(CHEEK, alpha));
}

void draw_smile(QPainter& p, double y, double half_width, double depth, const QColor& c, double width = 3.6)
{
    QPainterPath smile;
    smile.moveTo(MID - half_width, y);
    smile.quadTo(MID, y + depth, MID + half_width, y);
    stroke(p, smile, c, width);
}

// An open, laughing mouth with a row of upper teeth.
void draw_grin(QPainter& p, double y, double half_width, double depth)
{
    QPainterPath mouth;
    mouth.moveTo(MID - half_width, y);
    mouth.quadTo(MID, y + 3, MID + half_width, y);
    mouth.cubicTo(MID + half_width * 0.7, y + depth, MID - half_width * 0.7, y + depth, MID - half_width, y);
    mouth.closeSubpath();
    fill(p, mouth, MOUTH);
    fill_within(p, mouth, ellipse(MID, y + depth * 0.95, half_width * 0.55, depth * 0.45), TONGUE);
    fill_within(p, mouth, rounded_rect(MID - half_width, y - 4, half_width * 2, 4 + depth * 0.3, 2), WHITE);
}

// ---------------------------------------------------------------------------------------------
// Props

// A round fruit with a highlight, and optionally a stem and a leaf.
void draw_fruit(QPainter& p, double cx, double cy, double r, const QColor& c, bool leaf)
{
    const QPainterPath body = ellipse(cx, cy, r, r * 0.94);
    fill(p, body, c);
    // Shade as a crescent along the lower right, away from the light.
    fill(p, body.subtracted(ellipse(cx - r * 0.16, cy - r * 0.18, r * 0.96, r * 0.9)), darker(c, 0.14));
    fill(p, ellipse(cx - r * 0.38, cy - r * 0.38, r * 0.22, r * 0.16), with_alpha(WHITE, 0.55));
    if (leaf) {
        QPainterPath stem;
        stem.moveTo(cx, cy - r * 0.8);
        stem.quadTo(cx + r * 0.05, cy - r * 1.1, cx + r * 0.15, cy - r * 1.25);
        stroke(p, stem, QColor(0x6B4423), r * 0.16);
        QPainterPath blade;
        blade.moveTo(cx + r * 0.1, cy - r * 1.0);
        blade.cubicTo(cx + r * 0.4, cy - r * 1.45, cx + r * 0.9, cy - r * 1.35, cx + r * 1.0, cy - r * 1.2);
        blade.cubicTo(cx + r * 0.8, cy - r * 0.9, cx + r * 0.4, cy - r * 0.85, cx + r * 0.1, cy - r * 1.0);
        fill(p, blade, QColor(0x3FA34D));
    }
}

// A leaf pointing along `angle` (degrees, 0 = right), drawn from its base.
void draw_leaf(QPainter& p, double x, double y, double length, double angle, const QColor& c)
{
    p.save();
    p.translate(x, y);
    p.rotate(angle);
    QPainterPath leaf;
    leaf.moveTo(0, 0);
    leaf.cubicTo(length * 0.3, -length * 0.32, length * 0.75, -length * 0.28, length, 0);
    leaf.cubicTo(length * 0.75, length * 0.28, length * 0.3, length * 0.32, 0, 0);
    fill(p, leaf, c);
    QPainterPath vein;
    vein.moveTo(length * 0.08, 0);
    vein.lineTo(length * 0.8, 0);
    stroke(p, vein, darker(c, 0.22), length * 0.05);
    p.restore();
}

void draw_wooden_crate(QPainter& p, const QRectF& box)
{
    const QColor wood(0xC98B4A);
    const QColor seam = darker(wood, 0.3);
    fill(p, rounded_rect(box.x(), box.y(), box.width(), box.height(), 4), wood);
    const double slat = box.height() / 3.0;
    for (int i = 1; i < 3; ++i) {
        QPainterPath line;
        line.moveTo(box.left() + 3, box.top() + slat * i);
        line.lineTo(box.right() - 3, box.top() + slat * i);
        stroke(p, line, seam, 2.2);
    }
    fill(p, rounded_rect(box.x(), box.y(), box.width(), box.height() * 0.12, 3), darker(wood, 0.14));
    fill(p, rounded_rect(box.x(), box.y(), 7, box.height(), 3), darker(wood, 0.14));
    fill(p, rounded_rect(box.right() - 7, box.y(), 7, box.height(), 3), darker(wood, 0.14));
}

// ---------------------------------------------------------------------------------------------
// The people

// The player: a cheerful young shop owner in the game's default green apron, with a golden apple pin.
void draw_player(QPainter& p)
{
    const QColor skin(0xEBB690);
    const QColor hair(0x4A2B1A);
    const QColor shirt(0xF6EEDC);
    const QColor apron(0x1E8E5A);
    const Head h{108, 44, 58, 162, 0.5};

    fill(p, torso_path(), shirt);
    // Collar points either side of the neck.
    QPainterPath collar;
    collar.moveTo(MID - 22, 176);
    collar.lineTo(MID - 4, 200);
    collar.lineTo(MID - 26, 196);
    collar.closeSubpath();
    fill(p, with_mirror(collar), darker(shirt, 0.1));
    // Apron bib with its neck strap.
    QPainterPath bib;
    bib.moveTo(MID - 40, 208);
    bib.lineTo(MID + 40, 208);
    bib.lineTo(MID + 46, CANVAS + 2);
    bib.lineTo(MID - 46, CANVAS + 2);
    bib.closeSubpath();
    fill(p, bib, apron);
    QPainterPath strap;
    strap.moveTo(MID - 36, 210);
    strap.lineTo(MID - 24, 180);
    stroke(p, both_sides(strap), apron, 8);
    fill(p, rounded_rect(MID - 22, 226, 44, 20, 5), darker(apron, 0.15));
    draw_fruit(p, MID + 24, 220, 7, QColor(0xF2C94C), true);

    draw_neck(p, h, skin);
    // Hair at the back, seen beside the face.
    fill(p, ellipse(MID, 92, 50, 42), hair);
    draw_ears(p, h, skin);
    draw_face_base(p, h, skin);
    // A lively quiff swept up to the right.
    QPainterPath quiff;
    quiff.moveTo(MID - 46, 102);
    quiff.cubicTo(MID - 52, 62, MID - 20, 38, MID + 12, 42);
    quiff.cubicTo(MID + 34, 36, MID + 54, 56, MID + 46, 100);
    quiff.cubicTo(MID + 40, 84, MID + 32, 76, MID + 20, 74);
    quiff.cubicTo(MID + 6, 82, MID - 24, 76, MID - 36, 84);
    quiff.cubicTo(MID - 40, 90, MID - 42, 96, MID - 46, 102);
    fill(p, quiff, hair);
    QPainterPath sheen;
    sheen.moveTo(MID - 18, 54);
    sheen.quadTo(MID + 4, 44, MID + 24, 50);
    stroke(p, sheen, lighter(hair, 0.25), 4);

    draw_brows(p, h, hair, 5, -15, -2);
    draw_eyes(p, h, EyeStyle::Open);
    draw_nose(p, h, skin);
    draw_cheeks(p, h, 0.4);
    draw_grin(p, h.cy + 32, 17, 15);
}

// Hasan Usta, the head grocer: an older man, bald on top with grey sides, a big grey moustache,
// a pale blue shirt and a canvas apron.
void draw_hasan(QPainter& p)
{
    const QColor skin(0xCF9469);
    const QColor grey(0xCFCBC6);
    const QColor shirt(0xD3E2EE);
    const QColor apron(0x8A5A2E);
    const Head h{110, 45, 56, 164, 0.7};

    fill(p, torso_path(190, 104), shirt);
    QPainterPath collar;
    collar.moveTo(MID - 24, 178);
    collar.lineTo(MID - 2, 198);
    collar.lineTo(MID - 30, 198);
    collar.closeSubpath();
    fill(p, with_mirror(collar), darker(shirt, 0.08));
    QPainterPath bib;
    bib.moveTo(MID - 44, 206);
    bib.lineTo(MID + 44, 206);
    bib.lineTo(MID + 54, CANVAS + 2);
    bib.lineTo(MID - 54, CANVAS + 2);
    bib.closeSubpath();
    fill(p, bib, apron);
    QPainterPath strap;
    strap.moveTo(MID - 40, 208);
    strap.lineTo(MID - 22, 182);
    stroke(p, both_sides(strap), apron, 9);
    // A pencil in the apron pocket.
    fill(p, rounded_rect(MID + 10, 214, 5, 24, 2), QColor(0xF2C94C));
    fill(p, rounded_rect(MID - 30, 226, 60, 24, 5), darker(apron, 0.18));
    QPainterPath stitch;
    stitch.moveTo(MID - 26, 230);
    stitch.lineTo(MID + 26, 230);
    p.strokePath(stitch, QPen(lighter(apron, 0.35), 1.6, Qt::DashLine));

    draw_neck(p, h, skin, 40);
    draw_ears(p, h, skin, 1.1);
    draw_face_base(p, h, skin);
    // Grey hair only above the ears.
    QPainterPath side;
    side.moveTo(MID - 42, 80);
    side.cubicTo(MID - 52, 92, MID - 50, 114, MID - 44, 126);
    side.lineTo(MID - 38, 112);
    side.cubicTo(MID - 38, 100, MID - 36, 90, MID - 32, 80);
    side.closeSubpath();
    fill(p, with_mirror(side), grey);
    // Shine on the scalp and two forehead lines.
    fill(p, ellipse(MID - 16, 70, 12, 6), with_alpha(WHITE, 0.28));
    QPainterPath wrinkle;
    wrinkle.moveTo(MID - 16, 82);
    wrinkle.quadTo(MID, 78, MID + 16, 82);
    stroke(p, wrinkle, darker(skin, 0.16), 2.2);
    stroke(p, wrinkle.translated(0, 7), darker(skin, 0.16), 2.2);

    draw_brows(p, h, grey, 7, -13, 2);
    draw_eyes(p, h, EyeStyle::Happy);
    // Smile lines at the outer corners of the eyes.
    QPainterPath crow;
    crow.moveTo(MID - 30, h.cy + 6);
    crow.lineTo(MID - 35, h.cy + 9);
    stroke(p, both_sides(crow), darker(skin, 0.2), 1.8);
    draw_cheeks(p, h, 0.3, 29);
    draw_smile(p, h.cy + 38, 12, 7, MOUTH, 3.5);
    // The moustache: two full lobes sweeping out and down from under the nose.
    QPainterPath moustache;
    moustache.moveTo(MID, h.cy + 22);
    moustache.cubicTo(MID - 10, h.cy + 17, MID - 28, h.cy + 22, MID - 32, h.cy + 40);
    moustache.cubicTo(MID - 22, h.cy + 34, MID - 12, h.cy + 38, MID, h.cy + 33);
    moustache.closeSubpath();
    fill(p, with_mirror(moustache), grey);
    fill_within(p, with_mirror(moustache), ellipse(MID, h.cy + 40, 40, 7), darker(grey, 0.12));
    draw_nose(p, h, skin, 1.1);
}

// Ayşe, the fast cashier: a young woman with a swinging high ponytail, in the stall's coral polo
// with a name badge.
void draw_ayse(QPainter& p)
{
    const QColor skin(0xF3CAA8);
    const QColor hair(0x3E2418);
    const QColor polo(0xE0583F);
    const Head h{110, 42, 60, 162, 0.4};

    // The ponytail swings out behind the head.
    QPainterPath tail;
    tail.moveTo(MID + 24, 62);
    tail.cubicTo(MID + 70, 50, MID + 90, 96, MID + 78, 140);
    tail.cubicTo(MID + 74, 156, MID + 62, 166, MID + 54, 170);
    tail.cubicTo(MID + 64, 146, MID + 64, 112, MID + 40, 92);
    tail.closeSubpath();
    fill(p, tail, hair);
    QPainterPath strand;
    strand.moveTo(MID + 52, 80);
    strand.cubicTo(MID + 72, 96, MID + 74, 124, MID + 66, 148);
    stroke(p, strand, lighter(hair, 0.18), 3);

    fill(p, torso_path(190, 92), polo);
    QPainterPath collar;
    collar.moveTo(MID - 20, 178);
    collar.lineTo(MID, 196);
    collar.lineTo(MID - 28, 200);
    collar.closeSubpath();
    fill(p, with_mirror(collar), WHITE);
    fill(p, rounded_rect(MID - 4, 196, 8, 26, 3), darker(polo, 0.14));
    // Name badge.
    fill(p, rounded_rect(MID + 26, 212, 34, 14, 3), QColor(0xF2C94C));
    fill(p, rounded_rect(MID + 31, 217, 22, 4, 2), darker(QColor(0xF2C94C), 0.4));

    draw_neck(p, h, skin, 32);
    fill(p, ellipse(MID, 98, 47, 44), hair);
    draw_ears(p, h, skin, 0.9);
    draw_face_base(p, h, skin);
    fill(p, with_mirror(ellipse(MID - h.rx + 1, h.cy + 20, 2.8, 2.8)), QColor(0xF2C94C));
    // Side-swept fringe.
    QPainterPath fringe;
    fringe.moveTo(MID - 44, 106);
    fringe.cubicTo(MID - 50, 62, MID - 14, 46, MID + 14, 50);
    fringe.cubicTo(MID + 40, 54, MID + 50, 80, MID + 44, 104);
    fringe.cubicTo(MID + 38, 88, MID + 26, 76, MID + 8, 74);
    fringe.cubicTo(MID - 12, 76, MID - 32, 88, MID - 44, 106);
    fill(p, fringe, hair);
    // Hair tie at the root of the ponytail.
    fill(p, ellipse(MID + 34, 64, 6, 8), QColor(0xF2C94C));

    draw_brows(p, h, hair, 3.6, -14, -2);
    draw_eyes(p, h, EyeStyle::Lashes);
    draw_nose(p, h, skin, 0.85);
    draw_cheeks(p, h, 0.45);
    draw_grin(p, h.cy + 32, 14, 11);
}

// Çırak Emre, the apprentice: a teenager with freckles and a big grin, his green cap on a little
// crooked, a yellow T-shirt under a small apron.
void draw_emre(QPainter& p)
{
    const QColor skin(0xE3AC82);
    const QColor hair(0x1F1A18);
    const QColor tee(0xF2B733);
    const QColor cap(0x27AE60);
    const Head h{114, 42, 66, 164, 0.35};

    fill(p, torso_path(194, 88), tee);
    fill(p, with_mirror(ellipse(MID - 16, 188, 12, 8)), darker(tee, 0.12));
    QPainterPath strap;
    strap.moveTo(MID - 30, 256);
    strap.lineTo(MID - 22, 190);
    stroke(p, both_sides(strap), QColor(0x1C573A), 8);
    fill(p, rounded_rect(MID - 34, 234, 68, 30, 4), QColor(0x1C573A));

    draw_neck(p, h, skin, 32);
    draw_ears(p, h, skin, 1.2);
    draw_face_base(p, h, skin);
    // Hair tufts under the cap.
    QPainterPath tuft;
    tuft.moveTo(MID - 44, 90);
    tuft.lineTo(MID - 42, 112);
    tuft.lineTo(MID - 36, 100);
    tuft.lineTo(MID - 33, 108);
    tuft.lineTo(MID - 30, 90);
    tuft.closeSubpath();
    fill(p, with_mirror(tuft), hair);

    // The cap, tilted a few degrees.
    p.save();
    p.translate(MID, 84);
    p.rotate(-6);
    p.translate(-MID, -84);
    QPainterPath crown;
    crown.moveTo(MID - 48, 92);
    crown.cubicTo(MID - 50, 36, MID + 50, 36, MID + 48, 92);
    crown.quadTo(MID, 82, MID - 48, 92);
    fill(p, crown, cap);
    QPainterPath seams;
    seams.moveTo(MID - 2, 46);
    seams.quadTo(MID - 26, 58, MID - 30, 88);
    seams.moveTo(MID + 2, 46);
    seams.quadTo(MID + 26, 58, MID + 30, 88);
    stroke(p, seams, darker(cap, 0.14), 2.2);
    fill(p, ellipse(MID, 45, 5, 3), darker(cap, 0.25));
    draw_fruit(p, MID, 70, 8, QColor(0xD94E34), false);
    // The visor juts towards the viewer, so it shows as a deep curve below the crown.
    QPainterPath brim;
    brim.moveTo(MID - 50, 92);
    brim.quadTo(MID, 80, MID + 50, 92);
    brim.cubicTo(MID + 40, 112, MID - 40, 112, MID - 50, 92);
    fill(p, brim, darker(cap, 0.22));
    QPainterPath brim_edge;
    brim_edge.moveTo(MID - 44, 100);
    brim_edge.cubicTo(MID - 30, 108, MID + 30, 108, MID + 44, 100);
    stroke(p, brim_edge, darker(cap, 0.38), 2.2);
    p.restore();
    // The brim's shadow on the forehead.
    fill_within(p, face_path(h), ellipse(MID, 104, 40, 7), darker(skin, 0.14));

    draw_brows(p, h, hair, 4, -8, 2);
    draw_eyes(p, h, EyeStyle::Open, 17, 3);
    draw_nose(p, h, skin, 0.8);
    // Freckles across the nose and cheeks.
    for (const QPointF& dot : {QPointF(-22, 20), QPointF(-16, 23), QPointF(-25, 25)})
        fill(p, with_mirror(ellipse(MID + dot.x(), h.cy + dot.y(), 1.6, 1.6)), darker(skin, 0.2));
    draw_cheeks(p, h, 0.3, 28);
    draw_grin(p, h.cy + 32, 18, 16);
}

// Zeynep, the head cashier: a woman in her thirties with an auburn bob and round glasses, in a
// navy blazer over a white blouse.
void draw_zeynep(QPainter& p)
{
    const QColor skin(0xECBF9C);
    const QColor hair(0x8A3F24);
    const QColor blazer(0x2E4A7A);
    const QColor frame(0x2A2A2E);
    const Head h{110, 42, 60, 162, 0.4};

    // Back of the bob, falling to the jaw.
    QPainterPath bob;
    bob.moveTo(MID - 54, 156);
    bob.cubicTo(MID - 64, 108, MID - 56, 48, MID, 46);
    bob.cubicTo(MID + 56, 48, MID + 64, 108, MID + 54, 156);
    bob.quadTo(MID + 40, 162, MID + 30, 152);
    bob.lineTo(MID - 30, 152);
    bob.quadTo(MID - 40, 162, MID - 54, 156);
    fill(p, bob, hair);

    fill(p, torso_path(192, 96), blazer);
    QPainterPath blouse;
    blouse.moveTo(MID - 26, 180);
    blouse.lineTo(MID + 26, 180);
    blouse.lineTo(MID, 236);
    blouse.closeSubpath();
    fill(p, blouse, WHITE);
    QPainterPath lapel;
    lapel.moveTo(MID - 26, 180);
    lapel.lineTo(MID - 2, 238);
    lapel.lineTo(MID - 14, 238);
    lapel.lineTo(MID - 40, 196);
    lapel.closeSubpath();
    fill(p, with_mirror(lapel), darker(blazer, 0.2));
    // A gold brooch on the lapel.
    fill(p, ellipse(MID + 30, 214, 5, 5), QColor(0xF2C94C));

    draw_neck(p, h, skin, 30);
    draw_face_base(p, h, skin);
    // Fringe parted on the left, swept right.
    QPainterPath fringe;
    fringe.moveTo(MID - 44, 120);
    fringe.cubicTo(MID - 52, 70, MID - 30, 50, MID - 6, 50);
    fringe.cubicTo(MID + 30, 50, MID + 52, 70, MID + 46, 120);
    fringe.cubicTo(MID + 40, 96, MID + 30, 80, MID - 10, 74);
    fringe.cubicTo(MID - 26, 86, MID - 34, 100, MID - 44, 120);
    fill(p, fringe, hair);
    QPainterPath sheen;
    sheen.moveTo(MID + 6, 58);
    sheen.quadTo(MID + 28, 62, MID + 38, 80);
    stroke(p, sheen, lighter(hair, 0.22), 3.5);

    draw_brows(p, h, darker(hair, 0.2), 3.6, -16, 0);
    draw_eyes(p, h, EyeStyle::Lashes);
    // Round glasses with a glint.
    fill(p, with_mirror(ellipse(MID - 18, h.cy + 2, 14, 12.5)), with_alpha(WHITE, 0.22));
    stroke(p, both_sides(ellipse(MID - 18, h.cy + 2, 14, 12.5)), frame, 3.4);
    QPainterPath bridge;
    bridge.moveTo(MID - 5, h.cy);
    bridge.quadTo(MID, h.cy - 4, MID + 5, h.cy);
    stroke(p, bridge, frame, 3);
    QPainterPath temple;
    temple.moveTo(MID - 32, h.cy - 1);
    temple.lineTo(MID - 41, h.cy - 3);
    stroke(p, both_sides(temple), frame, 3);
    QPainterPath glint;
    glint.moveTo(MID - 26, h.cy - 3);
    glint.lineTo(MID - 21, h.cy - 8);
    stroke(p, both_sides(glint), with_alpha(WHITE, 0.8), 2.2);
    draw_nose(p, h, skin, 0.9);
    draw_cheeks(p, h, 0.35, 28);
    // A closed, assured smile in lipstick.
    QPainterPath smile;
    smile.moveTo(MID - 13, h.cy + 33);
    smile.quadTo(MID, h.cy + 44, MID + 13, h.cy + 33);
    smile.quadTo(MID, h.cy + 38, MID - 13, h.cy + 33);
    fill(p, smile, QColor(0xC0392B));
}

// Kemal, the delivery lead: a sturdy man with a short beard and a crop, in a navy work jacket
// with reflective stripes, a crate of oranges on his shoulder.
void draw_kemal(QPainter& p)
{
    const QColor skin(0xB87A52);
    const QColor hair(0x231A16);
    const QColor jacket(0x2C3E50);
    const QColor stripe(0xF39C12);
    const Head h{112, 46, 62, 166, 0.85};

    const QPainterPath body = torso_path(190, 108);
    fill(p, body, jacket);
    fill_within(p, body, rounded_rect(0, 222, CANVAS, 10, 0), stripe);
    fill(p, rounded_rect(MID - 3, 186, 6, 80, 2), darker(jacket, 0.3));
    QPainterPath collar;
    collar.moveTo(MID - 24, 176);
    collar.lineTo(MID - 4, 196);
    collar.lineTo(MID - 36, 194);
    collar.closeSubpath();
    fill(p, with_mirror(collar), darker(jacket, 0.25));

    draw_neck(p, h, skin, 42);
    draw_ears(p, h, skin, 1.05);
    draw_face_base(p, h, skin);
    // Short crop, flat on top.
    QPainterPath crop;
    crop.moveTo(MID - 46, 106);
    crop.cubicTo(MID - 50, 66, MID - 30, 54, MID, 54);
    crop.cubicTo(MID + 30, 54, MID + 50, 66, MID + 46, 106);
    crop.lineTo(MID + 40, 90);
    crop.cubicTo(MID + 30, 78, MID - 30, 78, MID - 40, 90);
    crop.closeSubpath();
    fill(p, crop, hair);
    // The beard: a darker shade over the jaw and upper lip.
    QPainterPath beard;
    beard.moveTo(MID - 46, h.cy + 6);
    beard.cubicTo(MID - 44, h.cy + 60, MID + 44, h.cy + 60, MID + 46, h.cy + 6);
    beard.lineTo(MID + 46, h.cy + 60);
    beard.lineTo(MID - 46, h.cy + 60);
    beard.closeSubpath();
    QPainterPath cheeks;
    cheeks.moveTo(MID - 50, h.cy + 10);
    cheeks.cubicTo(MID - 30, h.cy + 30, MID - 14, h.cy + 24, MID, h.cy + 24);
    cheeks.cubicTo(MID + 14, h.cy + 24, MID + 30, h.cy + 30, MID + 50, h.cy + 10);
    cheeks.lineTo(MID + 50, h.cy + 70);
    cheeks.lineTo(MID - 50, h.cy + 70);
    cheeks.closeSubpath();
    fill_within(p, face_path(h), cheeks, with_alpha(hair, 0.32));

    draw_brows(p, h, hair, 6.5, -13, 0, 19);
    draw_eyes(p, h, EyeStyle::Open, 19);
    draw_nose(p, h, skin, 1.15);
    draw_smile(p, h.cy + 36, 15, 9, MOUTH, 4);

    // The crate rests on his left shoulder; the raised arm steadies it from below.
    QPainterPath arm;
    arm.moveTo(226, 222);
    arm.lineTo(210, 174);
    stroke(p, arm, darker(jacket, 0.18), 26);
    p.save();
    p.translate(186, 144);
    p.rotate(-8);
    for (int i = 0; i < 3; ++i)
        draw_fruit(p, -22 + i * 22, -20, 12, QColor(0xF08C1E), i == 1);
    draw_wooden_crate(p, QRectF(-34, -18, 68, 40));
    p.restore();
    fill(p, ellipse(208, 168, 13, 11), skin);
}

// Fatma, the organic expert: a warm woman in her forties in a green headscarf, holding a bunch of
// fresh leaves.
void draw_fatma(QPainter& p)
{
    const QColor skin(0xD9A07A);
    const QColor scarf(0x4F8A3C);
    const QColor cardigan(0xB5835A);
    const Head h{112, 40, 66, 160, 0.45};

    fill(p, torso_path(192, 98), cardigan);
    // The scarf: a hood framing the face and falling over the shoulders.
    QPainterPath hood;
    hood.moveTo(MID, 44);
    hood.cubicTo(MID + 44, 44, MID + 64, 80, MID + 62, 130);
    hood.cubicTo(MID + 60, 172, MID + 70, 198, MID + 56, 222);
    hood.quadTo(MID, 236, MID - 56, 222);
    hood.cubicTo(MID - 70, 198, MID - 60, 172, MID - 62, 130);
    hood.cubicTo(MID - 64, 80, MID - 44, 44, MID, 44);
    fill(p, hood, scarf);
    // A scattered leaf print on the scarf.
    const QColor print = lighter(scarf, 0.35);
    for (const QPointF& spot : {QPointF(-46, 82), QPointF(-50, 140), QPointF(-34, 200), QPointF(40, 70),
                                QPointF(52, 120), QPointF(44, 186), QPointF(6, 214), QPointF(-12, 52)})
        draw_leaf(p, MID + spot.x(), spot.y(), 12, spot.x() > 0 ? -30 : 210, print);

    // The scarf covers the hair down to its folded front edge over the forehead.
    QPainterPath covered;
    covered.moveTo(MID - 40, 124);
    covered.cubicTo(MID - 40, 72, MID + 40, 72, MID + 40, 124);
    covered.lineTo(MID + 60, 0);
    covered.lineTo(MID - 60, 0);
    covered.closeSubpath();
    fill(p, face_path(h).subtracted(covered), skin);
    QPainterPath edge;
    edge.moveTo(MID - 46, 128);
    edge.cubicTo(MID - 52, 56, MID + 52, 56, MID + 46, 128);
    edge.lineTo(MID + 40, 124);
    edge.cubicTo(MID + 40, 72, MID - 40, 72, MID - 40, 124);
    edge.closeSubpath();
    fill(p, edge, darker(scarf, 0.15));
    // The fold where the scarf crosses under the chin.
    QPainterPath fold;
    fold.moveTo(MID - 38, 150);
    fold.quadTo(MID, 186, MID + 38, 150);
    fold.quadTo(MID + 30, 176, MID, 182);
    fold.quadTo(MID - 30, 176, MID - 38, 150);
    fill(p, fold, darker(scarf, 0.15));

    draw_brows(p, h, QColor(0x3B2A20), 3.6, -13, -1);
    draw_eyes(p, h, EyeStyle::Happy, 17);
    QPainterPath crow;
    crow.moveTo(MID - 26, h.cy + 7);
    crow.lineTo(MID - 31, h.cy + 10);
    stroke(p, both_sides(crow), darker(skin, 0.2), 1.6);
    draw_nose(p, h, skin, 0.9);
    draw_cheeks(p, h, 0.4, 25);
    draw_grin(p, h.cy + 31, 14, 11);

    // A bunch of fresh leaves held at the chest.
    const QColor stem(0x5B7F2A);
    const QColor greens[] = {QColor(0x3FA34D), QColor(0x67C15E), QColor(0x2E8B3E)};
    QPainterPath stems;
    for (int i = -1; i <= 1; ++i) {
        stems.moveTo(84 + i * 3, 214);
        stems.lineTo(84 + i * 5, 252);
    }
    stroke(p, stems, stem, 3);
    for (int i = 0; i < 7; ++i) {
        const double angle = -150 + i * 17;
        draw_leaf(p, 84, 214, 56 - std::abs(i - 3) * 5, angle, greens[i % 3]);
    }
    // The hand closed round the stems.
    fill(p, rounded_rect(70, 220, 30, 20, 9), skin);
    QPainterPath fingers;
    for (int i = 1; i < 3; ++i) {
        fingers.moveTo(70 + i * 10, 222);
        fingers.lineTo(70 + i * 10, 230);
    }
    stroke(p, fingers, darker(skin, 0.2), 1.6);
}

// Tahsin, the tax collector: a neat man of fifty with slicked, greying hair and a sceptical brow,
// in a charcoal suit and red tie, his clipboard at the ready.
void draw_tahsin(QPainter& p)
{
    const QColor skin(0xE4B38E);
    const QColor hair(0x3A3633);
    const QColor suit(0x3D4650);
    const QColor tie(0xA93226);
    const Head h{108, 41, 56, 164, 0.45};

    fill(p, torso_path(190, 100), suit);
    QPainterPath shirt;
    shirt.moveTo(MID - 24, 178);
    shirt.lineTo(MID + 24, 178);
    shirt.lineTo(MID, 240);
    shirt.closeSubpath();
    fill(p, shirt, WHITE);
    QPainterPath knot;
    knot.moveTo(MID - 8, 188);
    knot.lineTo(MID + 8, 188);
    knot.lineTo(MID + 5, 200);
    knot.lineTo(MID - 5, 200);
    knot.closeSubpath();
    fill(p, knot, darker(tie, 0.15));
    QPainterPath blade;
    blade.moveTo(MID - 5, 200);
    blade.lineTo(MID + 5, 200);
    blade.lineTo(MID + 10, 236);
    blade.lineTo(MID, 246);
    blade.lineTo(MID - 10, 236);
    blade.closeSubpath();
    fill(p, blade, tie);
    QPainterPath lapel;
    lapel.moveTo(MID - 24, 178);
    lapel.lineTo(MID - 2, 244);
    lapel.lineTo(MID - 20, 244);
    lapel.lineTo(MID - 36, 206);
    lapel.lineTo(MID - 44, 196);
    lapel.closeSubpath();
    fill(p, with_mirror(lapel), darker(suit, 0.22));
    QPainterPath collar;
    collar.moveTo(MID - 20, 176);
    collar.lineTo(MID - 2, 190);
    collar.lineTo(MID - 20, 192);
    collar.closeSubpath();
    fill(p, with_mirror(collar), darker(WHITE, 0.08));

    draw_neck(p, h, skin, 32);
    draw_ears(p, h, skin);
    draw_face_base(p, h, skin);
    // Slicked back with a hard side part; grey at the temples.
    QPainterPath slick;
    slick.moveTo(MID - 42, 106);
    slick.cubicTo(MID - 48, 60, MID - 20, 46, MID + 4, 46);
    slick.cubicTo(MID + 36, 46, MID + 50, 68, MID + 42, 106);
    slick.cubicTo(MID + 40, 86, MID + 30, 74, MID + 6, 72);
    slick.lineTo(MID - 16, 70);
    slick.cubicTo(MID - 30, 78, MID - 38, 90, MID - 42, 106);
    fill(p, slick, hair);
    fill_within(p, slick, with_mirror(ellipse(MID - 42, 96, 8, 14)), QColor(0xA8A39E));
    QPainterPath part;
    part.moveTo(MID - 16, 70);
    part.quadTo(MID - 14, 56, MID - 4, 48);
    stroke(p, part, lighter(hair, 0.3), 2.4);
    QPainterPath comb;
    comb.moveTo(MID - 4, 60);
    comb.quadTo(MID + 20, 54, MID + 36, 70);
    stroke(p, comb, lighter(hair, 0.22), 2.4);

    // One brow raised: he has seen every excuse.
    QPainterPath brow_left;
    brow_left.moveTo(MID - 28, h.cy - 10);
    brow_left.quadTo(MID - 18, h.cy - 13, MID - 8, h.cy - 10);
    stroke(p, brow_left, hair, 4.5);
    QPainterPath brow_right;
    brow_right.moveTo(MID + 8, h.cy - 14);
    brow_right.quadTo(MID + 18, h.cy - 24, MID + 28, h.cy - 16);
    stroke(p, brow_right, hair, 4.5);
    draw_eyes(p, h, EyeStyle::Open, 17, 3);
    // Heavy lids on the eye under the flat brow.
    fill_within(p, ellipse(MID - 17, h.cy + 3, 5.5, 6.8), QPainterPath(rounded_rect(MID - 24, h.cy - 6, 14, 6, 0)),
                skin);
    draw_nose(p, h, skin, 1.1);
    // A thin, polite smile, higher on one side.
    QPainterPath mouth;
    mouth.moveTo(MID - 12, h.cy + 36);
    mouth.quadTo(MID, h.cy + 39, MID + 13, h.cy + 32);
    stroke(p, mouth, MOUTH, 3.4);

    // The clipboard, held up at the chest.
    p.save();
    p.translate(172, 198);
    p.rotate(10);
    fill(p, rounded_rect(-28, -34, 56, 72, 5), QColor(0x9C6B3A));
    fill(p, rounded_rect(-22, -26, 44, 58, 2), WHITE);
    for (int i = 0; i < 4; ++i) {
        QPainterPath line;
        line.moveTo(-16, -14 + i * 11);
        line.lineTo(i == 3 ? 2 : 16, -14 + i * 11);
        stroke(p, line, QColor(0xB0B8C0), 3);
    }
    QPainterPath tick;
    tick.moveTo(4, 20);
    tick.lineTo(9, 25);
    tick.lineTo(17, 14);
    stroke(p, tick, QColor(0xD94E34), 3);
    fill(p, rounded_rect(-12, -38, 24, 10, 3), QColor(0x9AA3AD));
    p.restore();
    fill(p, ellipse(150, 212, 12, 10), skin);
}

// ---------------------------------------------------------------------------------------------
// The app icon: a stall under a green and cream striped awning with a crate of fruit, on a cream
// tile. Big shapes only, so that it still reads at 48 pixels.

void draw_app_icon(QPainter& p)
{
    const QColor green(0x1C573A);
    const QColor cream(0xFFF6E2);
    const QPainterPath tile = rounded_rect(8, 8, 240, 240, 54);

    QLinearGradient sky(0, 8, 0, 248);
    sky.setColorAt(0, QColor(0xFCE6B0));
    sky.setColorAt(1, QColor(0xF3C77A));
    p.fillPath(tile, sky);

    p.save();
    p.setClipPath(tile);
    // The awning: six stripes with a scalloped hem.
    const int stripes = 6;
    const double width = 240.0 / stripes;
    const double hem = 92;
    const auto stripe = [&](int i) {
        return rounded_rect(8 + i * width, 0, width + 0.5, hem, 0)
            .united(ellipse(8 + (i + 0.5) * width, hem, width / 2, width / 2.4));
    };
    // The shade the awning throws on the back wall.
    for (int i = 0; i < stripes; ++i)
        fill(p, stripe(i).translated(0, 8), with_alpha(QColor(0x7A4A12), 0.22));
    for (int i = 0; i < stripes; ++i)
        fill(p, stripe(i), i % 2 == 0 ? green : cream);
    p.restore();

    // Fruit heaped in a crate.
    draw_fruit(p, 86, 162, 30, QColor(0xF08C1E), false);
    draw_fruit(p, 170, 162, 30, QColor(0x8BC34A), false);
    draw_fruit(p, 128, 150, 36, QColor(0xD94E34), true);
    draw_wooden_crate(p, QRectF(46, 176, 164, 56));

    // A cream rim inside a green edge: the tile keeps its outline on the light backgrounds and on
    // the green of the boot splash.
    stroke(p, rounded_rect(15.5, 15.5, 225, 225, 47), cream, 5);
    stroke(p, rounded_rect(10.5, 10.5, 235, 235, 52), green, 5);
}

// ---------------------------------------------------------------------------------------------

struct Picture {
    const char* name;
    int size;
    bool portrait;
    void (*draw)(QPainter&);
};

// The figures are laid out with room to spare; enlarging them about the chest keeps the shoulders
// on the bottom edge and lets the face fill the avatar circle.
constexpr double PORTRAIT_ANCHOR = 196.0;
constexpr double PORTRAIT_ZOOM = 1.15;

// Portraits are shown at most 84 px across (the welcome dialog); this is twice that, sharp on
// high-density screens; every start decodes the player's, so it is no larger.
constexpr int PORTRAIT_PX = 168;

const Picture PICTURES[] = {
    {"app_icon", 256, false, draw_app_icon},
    {"avatar_player", PORTRAIT_PX, true, draw_player},
    {"staff_hasan", PORTRAIT_PX, true, draw_hasan},
    {"staff_ayse", PORTRAIT_PX, true, draw_ayse},
    {"staff_emre", PORTRAIT_PX, true, draw_emre},
    {"staff_zeynep", PORTRAIT_PX, true, draw_zeynep},
    {"staff_kemal", PORTRAIT_PX, true, draw_kemal},
    {"staff_fatma", PORTRAIT_PX, true, draw_fatma},
    {"npc_tahsin", PORTRAIT_PX, true, draw_tahsin},
};

QImage render(const Picture& picture)
{
    QImage image(picture.size, picture.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(picture.size / CANVAS, picture.size / CANVAS);
    if (picture.portrait) {
        p.translate(MID, PORTRAIT_ANCHOR);
        p.scale(PORTRAIT_ZOOM, PORTRAIT_ZOOM);
        p.translate(-MID, -PORTRAIT_ANCHOR);
    }
    picture.draw(p);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing needs no screen; this lets the generator run on a build machine without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: zerbostan-gen-images <outdir>\n";
        return 2;
    }
    const QDir out(args.at(1));
    if (!QDir().mkpath(out.path())) {
        err << "cannot create " << out.path() << '\n';
        return 1;
    }
    for (const Picture& picture : PICTURES) {
        const QString path = out.filePath(QString::fromLatin1(picture.name) + QStringLiteral(".png"));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !render(picture).save(&file, "PNG") || !file.commit()) {
            err << "cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
