#include "ui/kit/MoraleGauge.h"

#include "ui/kit/ColorMath.h"
#include "ui/kit/Fonts.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double PI = std::numbers::pi;

struct GaugeStyle {
    QSize min_size{96, 96};
    double morale = 80.0;
    QColor ring{0x1E, 0x8E, 0x5A};
    QColor track{0xD4, 0xDF, 0xCC};
    QColor text{0x1A, 0x2B, 0x22};
    QColor ring_gold{0xF2, 0xC9, 0x4C}; // ring colours of the lower bands without a theme
    QColor ring_coral{0xD9, 0x4E, 0x34};
    double ring_good = 70.0; // ring colour bands
    double ring_fair = 40.0;
    double face_happy = 60.0; // face bands: from 60 to just under 70 the gauge smiles in gold
    double face_neutral = 40.0;
    double margin = 9.0;
    double min_radius = 8.0;
    double ring_width = 10.0;
    int ring_segments = 48; // per full turn
    double min_progress = 0.005;
    double inner_inset = 7.2;
    double inner_alpha = 0.08;
    int font_px = 22;
    double baseline_below = 6.0;
    double face_below = 18.0;
    double eye_dx = 5.0;
    double eye_radius = 1.6;
    double mouth_width = 1.8;
    double mouth_radius = 4.5;
    int mouth_segments = 12;
    double smile_centre = 1.5; // below the eyes
    double flat_mouth_below = 4.5;
    double flat_mouth_half = 4.0;
    double frown_centre = 7.5;
};
const GaugeStyle STYLE;

// Points along a circle from angle a0 to a1 (clockwise on screen as angles grow).
QPolygonF arc_points(QPointF centre, double radius, double a0, double a1, int segments)
{
    QPolygonF points;
    points.reserve(segments + 1);
    for (int k = 0; k <= segments; ++k) {
        const double a = a0 + (a1 - a0) * k / segments;
        points << QPointF(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a));
    }
    return points;
}

} // namespace

MoraleGauge::MoraleGauge(const UiServices& ui, QWidget* parent)
    : QWidget(parent)
    , morale_pct_(STYLE.morale)
    , ring_color_(STYLE.ring)
    , track_color_(STYLE.track)
    , text_color_(STYLE.text)
    , ui_(ui)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumSize(STYLE.min_size);
}

void MoraleGauge::set_morale(double pct)
{
    // A NaN would slip through the clamp and reach the integer rounding of the text.
    morale_pct_ = std::isnan(pct) ? 0.0 : std::clamp(pct, 0.0, 100.0);
    const bool good = morale_pct_ >= STYLE.ring_good;
    const bool fair = morale_pct_ >= STYLE.ring_fair;
    if (ui_.theme) {
        track_color_ = ui_.color(Palette::Border);
        text_color_ = ui_.color(Palette::Text);
        ring_color_ = ui_.color(good ? Palette::AccentGreen : fair ? Palette::AccentGold : Palette::AccentCoral);
    } else {
        ring_color_ = good ? STYLE.ring : fair ? STYLE.ring_gold : STYLE.ring_coral;
    }
    update();
}

QString MoraleGauge::value_text() const { return QString::number(std::lround(morale_pct_)) + QLatin1Char('%'); }

void MoraleGauge::paintEvent(QPaintEvent*)
{
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = std::min(width(), height()) / 2.0 - STYLE.margin;
    if (r <= STYLE.min_radius)
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);

    // Track: the full ring.
    QPen ring_pen(track_color_, STYLE.ring_width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(ring_pen);
    painter.drawPolygon(arc_points(c, r, 0, 2 * PI, STYLE.ring_segments));

    // Progress: clockwise from twelve o'clock. A true arc keeps its square end radial; a full ring is
    // drawn closed so no seam shows at the top.
    const double fraction = morale_pct_ / 100.0;
    if (fraction > STYLE.min_progress) {
        ring_pen.setColor(ring_color_);
        painter.setPen(ring_pen);
        if (fraction >= 1.0) {
            painter.drawEllipse(c, r, r);
        } else {
            // Qt counts degrees anticlockwise from three o'clock: twelve o'clock is 90, clockwise negative.
            const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
            QPainterPath arc;
            arc.arcMoveTo(circle, 90);
            arc.arcTo(circle, 90, -360 * fraction);
            painter.drawPath(arc);
        }
    }

    // Inner disc, tinted with the ring colour.
    painter.setPen(Qt::NoPen);
    painter.setBrush(with_alpha(ring_color_, STYLE.inner_alpha));
    painter.drawEllipse(c, r - STYLE.inner_inset, r - STYLE.inner_inset);

    // Value.
    QFont font = painter.font();
    font.setPixelSize(Fonts::scaled_px(STYLE.font_px));
    painter.setFont(font);
    painter.setPen(text_color_);
    const QString text = value_text();
    const double text_w = QFontMetricsF(font).horizontalAdvance(text);
    painter.drawText(QPointF(c.x() - text_w / 2, c.y() + STYLE.baseline_below), text);

    // Face: two eyes and a mouth whose shape follows the morale band.
    const QPointF eyes(c.x(), c.y() + STYLE.face_below);
    painter.setBrush(ring_color_);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(eyes + QPointF(-STYLE.eye_dx, 0), STYLE.eye_radius, STYLE.eye_radius);
    painter.drawEllipse(eyes + QPointF(STYLE.eye_dx, 0), STYLE.eye_radius, STYLE.eye_radius);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring_color_, STYLE.mouth_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (morale_pct_ >= STYLE.face_happy) {
        painter.drawPolyline(arc_points(eyes + QPointF(0, STYLE.smile_centre), STYLE.mouth_radius, 0.15 * PI,
                                        0.85 * PI, STYLE.mouth_segments));
    } else if (morale_pct_ >= STYLE.face_neutral) {
        const double y = eyes.y() + STYLE.flat_mouth_below;
        painter.drawLine(QPointF(eyes.x() - STYLE.flat_mouth_half, y), QPointF(eyes.x() + STYLE.flat_mouth_half, y));
    } else {
        painter.drawPolyline(arc_points(eyes + QPointF(0, STYLE.frown_centre), STYLE.mouth_radius, 1.15 * PI,
                                        1.85 * PI, STYLE.mouth_segments));
    }
}
