// What the diorama draws over the whole scene: the weather, the floating sale amounts and, when
// showing somebody else's shop, the visiting badge.

#include "visuals/DioramaScene.h"
#include "visuals/ScenePainter.h"

#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

struct OverlayStyle {
    double pill_pad_h = 8; // around a sale amount
    double pill_pad_v = 3;
    double pill_opacity = 0.5;
};
const OverlayStyle STYLE;

} // namespace

namespace Diorama {

void paint_sun_rays(Scene& s)
{
    ScenePainter& p = s.pen;
    const QColor beam = rgbf(1.0, 0.95, 0.72, 0.08);
    for (int i = 0; i < 3; ++i) {
        // Each beam slants to the right and drifts slowly.
        const double x0 = (0.04 + 0.16 * i) * s.w + 14 * std::sin(0.6 * s.time + 1.3 * i);
        const QPointF ray[] = {{x0, 0}, {x0 + 36, 0}, {x0 + 115, 0.62 * s.h}, {x0 + 62, 0.62 * s.h}};
        p.polygon(ray, 4, beam);
    }
}

void paint_rain(Scene& s)
{
    ScenePainter& p = s.pen;
    p.rect(QRectF(0, 0, s.w, s.h), rgbf(0.18, 0.26, 0.34, 0.14));
    const QColor cloud = rgbf(0.42, 0.49, 0.55, 0.65);
    for (int k = 0; k < 5; ++k)
        p.ellipse(QPointF((0.1 + 0.2 * k) * s.w + 8 * std::sin(0.5 * s.time + k), 12), 42, 18, cloud);

    // One streak per drop, 5 px left and 14 px down from it, drawn in one go.
    std::array<QLineF, 42> streaks;
    for (size_t i = 0; i < s.particles.size(); ++i) {
        const QPointF at(s.particles[i].x * s.w, s.particles[i].y * s.h);
        streaks[i] = QLineF(at, at + QPointF(-5, 14));
    }
    p.lines(streaks.data(), int(streaks.size()), 1.3, rgbf(0.78, 0.89, 1.0, 0.62));
}

void paint_snow(Scene& s)
{
    ScenePainter& p = s.pen;
    p.rect(QRectF(0, 0, s.w, s.h), rgbf(0.88, 0.94, 1.0, 0.08));
    const QColor flake = rgbf(1, 1, 1, 0.88);
    for (const WeatherParticle& particle : s.particles)
        p.disc(QPointF(particle.x * s.w, particle.y * s.h), 0.95 * particle.size, flake);
}

void paint_autumn_leaves(Scene& s)
{
    ScenePainter& p = s.pen;
    static constexpr QRgb LEAVES[] = {0xD97724, 0xE6A23C, 0xC0392B, 0xE8B93D};
    for (int i = 0; i < 16; ++i) {
        const WeatherParticle& leaf = s.particles[size_t(i)];
        // The horizontal radius follows the leaf turning as it falls.
        const double rx = 4.5 * std::fabs(std::cos(2.2 * s.time + leaf.phase)) + 1.5;
        p.ellipse(QPointF(leaf.x * s.w, leaf.y * s.h), rx, 2.8, hex(LEAVES[i % 4]));
    }
}

void paint_sale_popups(Scene& s)
{
    ScenePainter& p = s.pen;
    for (const SalePopup& popup : s.popups) {
        const double t = popup.duration > 0 ? popup.age / popup.duration : 1.0;
        const double opacity = popup_opacity(t);
        // The text rises 44 px over its life.
        const double x = popup.x_norm * s.w;
        const double y = popup.y_norm * s.h - 44 * t;
        // A soft dark pill keeps the amount readable over the light walls and the dark night alike.
        if (p.has_font()) {
            const double pill_w = p.text_width(popup.text, popup.size) + 2 * STYLE.pill_pad_h;
            const double pill_h = popup.size + 2 * STYLE.pill_pad_v;
            const QRectF pill(x - pill_w / 2, y - 0.8 * popup.size - STYLE.pill_pad_v, pill_w, pill_h);
            p.rounded_rect(pill, pill_h / 2, rgbf(0.05, 0.09, 0.07, STYLE.pill_opacity * opacity));
        }
        p.text_centred_on(x + 1, y + 1.5, popup.text, popup.size, rgbf(0.08, 0.14, 0.1, 0.85 * opacity));
        QColor color = popup.color;
        color.setAlphaF(float(opacity));
        p.text_centred_on(x, y, popup.text, popup.size, color);
    }
}

void paint_visiting_badge(Scene& s)
{
    ScenePainter& p = s.pen;
    const QString label = (s.in_tr() ? QStringLiteral("Ziyaret: ") : QStringLiteral("Visiting: ")) + s.snap.visited_shop_name;
    const double width = std::min(std::max(label.size() * 7.8 + 30, 140.0), 0.86 * s.w);
    const QRectF badge(s.w / 2 - width / 2, 8, width, 24);
    p.rounded_rect(badge, 12, rgbf(0.11, 0.34, 0.23, 0.92), hex(0xF2C94C), 1, 0.2);
    p.text_centred_on(s.w / 2, badge.top() + 16, label, 11, Qt::white);
}

} // namespace Diorama
