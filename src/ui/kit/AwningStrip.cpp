#include "ui/kit/AwningStrip.h"

#include "core/ThemeManager.h"
#include "ui/kit/ColorMath.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct AwningStyle {
    int stripe_count = 11;
    double stripe_height = 22.0;
    double extra_height = 12.0; // room below the stripes for the scallops and their shadow
    int min_stripes = 4;
    QColor color_a{0x1C, 0x57, 0x3A};
    QColor color_b{0xFF, 0xFF, 0xFF};
    QColor shadow = with_alpha(Qt::black, 0.16);
    QColor header_bg{0x1C, 0x57, 0x3A}; // without a theme
    double ry_factor = 0.36;
    double ry_min = 7.0;
    double ry_max = 12.0;
    double body_min = 6.0;
    double body_gap = 3.0;
    int scallop_segments = 14;
    double shadow_drop = 2.5;
    double fold_start = 0.16; // fractions of the stripe width
    double fold_width = 0.18;
    QColor fold_even = with_alpha(Qt::white, 0.14);
    QColor fold_odd = with_alpha(Qt::black, 0.04);
    double rail_height = 3.0;
    double rail_darken = 0.24;
};
const AwningStyle STYLE;

// The lower half of an ellipse, from its right end through its lowest point to its left end.
void add_scallop(QPolygonF& polygon, QPointF centre, double rx, double ry)
{
    for (int k = 0; k <= STYLE.scallop_segments; ++k) {
        const double a = std::numbers::pi * k / STYLE.scallop_segments;
        polygon << QPointF(centre.x() + rx * std::cos(a), centre.y() + ry * std::sin(a));
    }
}

} // namespace

AwningStrip::AwningStrip(const UiServices& ui, QWidget* parent)
    : QWidget(parent)
    , stripe_count_(STYLE.stripe_count)
    , stripe_height_(STYLE.stripe_height)
    , color_a_(STYLE.color_a)
    , color_b_(STYLE.color_b)
    , shadow_color_(STYLE.shadow)
    , ui_(ui)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumSize(0, int(std::ceil(stripe_height_ + STYLE.extra_height)));
}

void AwningStrip::set_stripe_count(int count)
{
    stripe_count_ = count;
    update();
}

void AwningStrip::set_stripe_height(double height)
{
    stripe_height_ = height;
    setMinimumHeight(int(std::ceil(stripe_height_ + STYLE.extra_height)));
    update();
}

void AwningStrip::set_colors(const QColor& a, const QColor& b)
{
    color_a_ = a;
    color_b_ = b;
    update();
}

void AwningStrip::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (ThemeManager* theme = ui_.theme) {
        // A unique connection subscribes once however often the strip is shown again.
        connect(theme, &ThemeManager::theme_changed, this, &AwningStrip::apply_theme, Qt::UniqueConnection);
        apply_theme();
    }
}

void AwningStrip::apply_theme()
{
    if (ui_.theme)
        set_colors(ui_.color(Palette::AwningA), ui_.color(Palette::AwningB));
}

void AwningStrip::paintEvent(QPaintEvent*)
{
    if (width() <= 2 || height() <= 2)
        return;
    // The strip changes with its size and colours only, and is covered by every full repaint of the
    // screen: from its second paint on it is copied from a picture. Its first paint draws straight
    // onto the screen, which costs less than making the picture and copying it.
    const QColor header = ui_.color(Palette::HeaderBg, STYLE.header_bg);
    const PictureKey key{size(), devicePixelRatioF(), color_a_, color_b_, header, stripe_count_, stripe_height_};
    QPainter painter(this);
    picture_.paint(painter, key, size(), key.dpr, [&](QPainter& target) { draw(target, header); });
}

void AwningStrip::draw(QPainter& painter, const QColor& header) const
{
    const double w = width();
    const double h = height();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // Header colour behind everything: it shows between and under the scallops.
    painter.fillRect(rect(), header);

    const int count = std::max(STYLE.min_stripes, stripe_count_);
    const double sw = w / count;
    const double rx = sw / 2;
    const double ry = std::clamp(STYLE.ry_factor * h, STYLE.ry_min, STYLE.ry_max);
    const double body_h = std::max(STYLE.body_min, h - ry - STYLE.body_gap);

    // Shadow pass: every scallop once more, a little lower, so the stripes seem to hang.
    painter.setBrush(shadow_color_);
    for (int i = 0; i < count; ++i) {
        QPolygonF scallop;
        add_scallop(scallop, QPointF(sw * (i + 0.5), body_h + STYLE.shadow_drop), rx, ry);
        painter.drawPolygon(scallop);
    }

    // Stripe pass: a rectangle with a rounded bottom, then a fold band that gives the cloth depth.
    for (int i = 0; i < count; ++i) {
        const bool even = i % 2 == 0;
        const double x0 = sw * i;
        QPolygonF stripe;
        stripe << QPointF(x0, 0) << QPointF(x0 + sw, 0);
        add_scallop(stripe, QPointF(x0 + rx, body_h), rx, ry);
        painter.setBrush(even ? color_a_ : color_b_);
        painter.drawPolygon(stripe);
        painter.fillRect(QRectF(x0 + STYLE.fold_start * sw, 0, STYLE.fold_width * sw, body_h),
                         even ? STYLE.fold_even : STYLE.fold_odd);
    }

    // The rail the awning hangs from.
    painter.fillRect(QRectF(0, 0, w, STYLE.rail_height), darkened(color_a_, STYLE.rail_darken));
}
