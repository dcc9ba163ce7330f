#include "ui/kit/LuckyWheelCanvas.h"

#include "ui/kit/ColorMath.h"
#include "ui/kit/Fonts.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace {

constexpr double PI = std::numbers::pi;

struct WheelStyle {
    QSize min_size{248, 248};
    double margin = 14.0;
    double min_radius = 24.0;
    double rim_outset = 8.0;
    double shadow_drop = 4.0;
    QColor shadow = with_alpha(Qt::black, 0.22);
    QColor rim{0xF2, 0xC9, 0x4C};
    double face_outset = 2.0;
    QColor face{0x1C, 0x57, 0x3A};
    int slice_segments = 14;
    double separator_white = 0.55; // white at 55 % over the slices
    double separator_width = 1.6;
    double separator_overlap = 0.4; // of the first half past the boundary
    double fan_overlap = 1.0;       // of the slices under the rim
    int label_px = 13;
    double label_radius = 0.62; // of the wheel radius
    double label_baseline = 4.0;
    double peg_outset = 5.0;
    double peg_radius = 3.6;
    double peg_dot_radius = 1.8;
    QColor peg{0xFF, 0xFF, 0xFF};
    QColor peg_dot{0xD9, 0x4E, 0x34};
    double hub_radii[3] = {22.0, 16.0, 7.0};
    QColor hub_colors[3] = {{0x1C, 0x57, 0x3A}, {0xF2, 0xC9, 0x4C}, {0xFF, 0xFF, 0xFF}};
    double pointer_tip_inside = 8.0;
    double pointer_base_above = 14.0;
    double pointer_half_width = 12.0;
    QColor pointer{0xD9, 0x4E, 0x34};
    QColor pointer_outline{0xFF, 0xFF, 0xFF};
    double pointer_outline_width = 2.0;
    QColor dark_label{0x1A, 0x2B, 0x22};
    double dark_label_above = 0.56; // relative luminance of the fill
};
const WheelStyle STYLE;

// Fills given to the slices of set_slices, by index mod 8.
const QColor FILL_CYCLE[] = {
    QColor(0x1E, 0x8E, 0x5A),
    QColor(0xF2, 0xC9, 0x4C),
    QColor(0x2F, 0x6F, 0x9F),
    QColor(0xD9, 0x4E, 0x34),
    QColor(0x25, 0x6B, 0x49),
    QColor(0xE6, 0xA9, 0x3C),
    QColor(0x6C, 0x5C, 0xE7),
    QColor(0xD6, 0x45, 0x50),
};

// Shown until the wheel dialog hands over its prizes.
QList<LuckyWheelCanvas::Slice> default_slices()
{
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor dark = STYLE.dark_label;
    return {
        {QStringLiteral("500 ₺"), QColor(0x1E, 0x8E, 0x5A), white},
        {QStringLiteral("+2 Elma"), QColor(0xF2, 0xC9, 0x4C), dark},
        {QStringLiteral("2.5K ₺"), QColor(0x2F, 0x6F, 0x9F), white},
        {QStringLiteral("+5 Elma"), QColor(0xD9, 0x4E, 0x34), white},
        {QStringLiteral("1K ₺"), QColor(0x2E, 0x7D, 0x5B), white},
        {QStringLiteral("Çay x2"), QColor(0xE0, 0x9F, 0x3E), dark},
        {QStringLiteral("10K ₺"), QColor(0x7A, 0x49, 0x88), white},
        {QStringLiteral("+10 Elma"), QColor(0xD9, 0x4E, 0x34), white},
    };
}

// BT.709 weights on the gamma-encoded channels.
double luminance(const QColor& c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); }

QString entry_label(const QVariantMap& entry)
{
    for (const char* key : {"label", "name"}) {
        const QString text = entry.value(QString::fromLatin1(key)).toString();
        if (!text.isEmpty())
            return text;
    }
    return QStringLiteral("?");
}

QPointF on_circle(QPointF c, double radius, double angle)
{
    return QPointF(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
}

} // namespace

LuckyWheelCanvas::LuckyWheelCanvas(QWidget* parent) : QWidget(parent), slices_(default_slices())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumSize(STYLE.min_size);
}

void LuckyWheelCanvas::set_slices(const QList<QVariantMap>& entries)
{
    if (entries.isEmpty())
        return;
    slices_.clear();
    slices_.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QColor fill = FILL_CYCLE[i % qsizetype(std::size(FILL_CYCLE))];
        const QColor text = luminance(fill) > STYLE.dark_label_above ? STYLE.dark_label : QColor(Qt::white);
        slices_.append({entry_label(entries[i]), fill, text});
    }
    ++slices_generation_;
    label_paths_.clear();
    update();
}

void LuckyWheelCanvas::set_angle(double angle)
{
    // A turn by no number would leave every slice, label and peg without a place.
    if (!std::isfinite(angle))
        return;
    wheel_angle_ = angle;
    update();
}

void LuckyWheelCanvas::build_frame_layers(qreal dpr)
{
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = std::min(width(), height()) / 2.0 - STYLE.margin;
    const double rim_r = r + STYLE.rim_outset;
    const auto blank_layer = [&] {
        QImage layer(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::transparent);
        return layer;
    };

    shadow_layer_ = blank_layer();
    QPainter shadow(&shadow_layer_);
    shadow.setRenderHint(QPainter::Antialiasing);
    shadow.setPen(Qt::NoPen);
    shadow.setBrush(STYLE.shadow);
    shadow.drawEllipse(c + QPointF(0, STYLE.shadow_drop), rim_r, rim_r);

    // The gold rim and the dark ring inside it, with a hole whose anti-aliased edge is the slices'
    // outer edge.
    rim_layer_ = blank_layer();
    QPainter rim(&rim_layer_);
    rim.setRenderHint(QPainter::Antialiasing);
    rim.setPen(Qt::NoPen);
    rim.setBrush(STYLE.rim);
    rim.drawEllipse(c, rim_r, rim_r);
    rim.setBrush(STYLE.face);
    rim.drawEllipse(c, r + STYLE.face_outset, r + STYLE.face_outset);
    rim.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    rim.setBrush(Qt::black);
    rim.drawEllipse(c, r, r);

    layers_size_ = size();
    layers_dpr_ = dpr;
}

void LuckyWheelCanvas::paintEvent(QPaintEvent*)
{
    if (std::min(width(), height()) / 2.0 - STYLE.margin <= STYLE.min_radius || slices_.isEmpty())
        return;
    QPainter painter(this);
    const qreal dpr = painter.paintEngine()->paintDevice()->devicePixelRatioF();

    // A spin paints every frame at a new angle, straight onto the screen. A wheel at rest is painted
    // again with every repaint of the dialog around it: the second paint at the same angle keeps the
    // picture, and later ones copy it.
    const PaintKey key{wheel_angle_, size(), dpr, slices_generation_};
    picture_.paint(painter, key, size(), dpr, [&](QPainter& target) { draw(target, dpr); });
}

void LuckyWheelCanvas::draw(QPainter& painter, qreal dpr)
{
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = std::min(width(), height()) / 2.0 - STYLE.margin;

    // The wheel repaints on every frame of a spin. Qt hands large translucent and anti-aliased fills
    // to worker threads, which costs more than the drawing itself, so the picture is built from
    // opaque, aliased or cached pieces that composite to the same result: the frame is cached, the
    // slices are filled without anti-aliasing under the rim (whose hole gives their smooth edge),
    // and each separator is two opaque half lines in the colours that white at 55 % gives over the
    // slices on either side, hiding the slices' stepped edges.
    if (layers_size_ != size() || layers_dpr_ != dpr)
        build_frame_layers(dpr);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);

    // Frame shadow.
    painter.drawImage(QPointF(0, 0), shadow_layer_);

    // Slices, reaching under the rim.
    const qsizetype n = slices_.size();
    const double step = 2 * PI / double(n);
    QPolygonF fan;
    fan.reserve(STYLE.slice_segments + 2);
    for (qsizetype i = 0; i < n; ++i) {
        const double a0 = wheel_angle_ + double(i) * step;
        fan.clear();
        fan << c;
        for (int k = 0; k <= STYLE.slice_segments; ++k)
            fan << on_circle(c, r + STYLE.fan_overlap, a0 + step * k / STYLE.slice_segments);
        painter.setBrush(slices_[i].color);
        painter.drawPolygon(fan);
    }

    // Separators from the centre to the rim at each slice's start; the half over the previous slice
    // runs a little past the middle so the second half's edge blends onto it without a seam.
    painter.setRenderHint(QPainter::Antialiasing);
    const double half = STYLE.separator_width / 2;
    for (qsizetype i = 0; i < n; ++i) {
        const double a0 = wheel_angle_ + double(i) * step;
        const QPointF end = on_circle(c, r, a0);
        const QPointF across(-std::sin(a0), std::cos(a0)); // towards slice i
        const QColor& before = slices_[(i + n - 1) % n].color;
        const double before_width = half + STYLE.separator_overlap;
        const QPointF before_shift = across * (STYLE.separator_overlap - half) / 2;
        painter.setPen(QPen(lightened(before, STYLE.separator_white), before_width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(c + before_shift, end + before_shift);
        const QPointF after_shift = across * half / 2;
        painter.setPen(QPen(lightened(slices_[i].color, STYLE.separator_white), half, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(c + after_shift, end + after_shift);
    }

    // Rim over the slices' outer ends.
    painter.drawImage(QPointF(0, 0), rim_layer_);

    // Labels: along the circle, top towards the rim, upright at twelve o'clock. Text turned to a new
    // angle on every frame would be rasterised glyph by glyph anew each time; the outlines of the
    // labels are laid out once and filled like any other shape.
    QFont font = painter.font();
    font.setPixelSize(Fonts::scaled_px(STYLE.label_px));
    if (label_font_ != font || label_paths_.size() != n) {
        label_font_ = font;
        label_paths_.clear();
        const QFontMetricsF metrics(font);
        for (const Slice& slice : slices_) {
            QPainterPath path;
            // In the turned frame +y points to the centre, so the baseline sits 4 px inwards.
            path.addText(QPointF(-metrics.horizontalAdvance(slice.label) / 2, STYLE.label_baseline), font, slice.label);
            label_paths_.append(path);
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        const double mid = wheel_angle_ + (double(i) + 0.5) * step;
        painter.save();
        painter.translate(on_circle(c, STYLE.label_radius * r, mid));
        painter.rotate((mid + PI / 2) * 180.0 / PI);
        painter.fillPath(label_paths_[i], slices_[i].text);
        painter.restore();
    }

    // Pegs on every slice boundary.
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF peg = on_circle(c, r + STYLE.peg_outset, wheel_angle_ + double(i) * step);
        painter.setBrush(STYLE.peg);
        painter.drawEllipse(peg, STYLE.peg_radius, STYLE.peg_radius);
        painter.setBrush(STYLE.peg_dot);
        painter.drawEllipse(peg, STYLE.peg_dot_radius, STYLE.peg_dot_radius);
    }

    // Hub, in fixed pixel sizes.
    for (int k = 0; k < 3; ++k) {
        painter.setBrush(STYLE.hub_colors[k]);
        painter.drawEllipse(c, STYLE.hub_radii[k], STYLE.hub_radii[k]);
    }

    // Pointer at twelve o'clock; the slice whose middle sits under it is the one won.
    const double base_y = c.y() - r - STYLE.pointer_base_above;
    const QPointF pointer[] = {
        QPointF(c.x(), c.y() - r + STYLE.pointer_tip_inside),
        QPointF(c.x() + STYLE.pointer_half_width, base_y),
        QPointF(c.x() - STYLE.pointer_half_width, base_y),
    };
    painter.setPen(QPen(STYLE.pointer_outline, STYLE.pointer_outline_width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(STYLE.pointer);
    painter.drawPolygon(pointer, 3);
}
