#include "ui/kit/UiProgressBar.h"

#include "ui/kit/PanelPainter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

struct BarStyle {
    int preferred_width = 100;
    double maximum = 100.0;
};
const BarStyle STYLE;

} // namespace

UiProgressBar::UiProgressBar(const QColor& fill_col, const QColor& track_col, double height, int radius,
                             QWidget* parent)
    : QWidget(parent)
    , fill_col_(fill_col)
    , track_col_(track_col)
    , min_height_(int(std::ceil(std::max(0.0, height))))
    , radius_(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(min_height_);
}

void UiProgressBar::set_value(double value)
{
    const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, STYLE.maximum);
    if (clamped == value_)
        return;
    value_ = clamped;
    update();
}

void UiProgressBar::set_colors(const QColor& fill_col, const QColor& track_col)
{
    fill_col_ = fill_col;
    track_col_ = track_col;
    update();
}

QSize UiProgressBar::sizeHint() const { return {STYLE.preferred_width, min_height_}; }

QSize UiProgressBar::minimumSizeHint() const { return {0, min_height_}; }

void UiProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PanelLook shape;
    shape.radius = radius_;
    const QRectF track(rect());
    const QPainterPath track_path = PanelPainter::body_path(track, shape);

    // Track.
    painter.fillPath(track_path, track_col_);

    // Fill: a bar of the track's shape ending at the value. A short fill is drawn as a full-height
    // bar cut by the track's outline, so its left end keeps the track's rounding instead of
    // shrinking to a sliver of an ellipse.
    const double fill_width = track.width() * value_ / STYLE.maximum;
    if (fill_width <= 0)
        return;
    const double bar_width = std::max(fill_width, track.height());
    const QRectF bar(track.left() + fill_width - bar_width, track.top(), bar_width, track.height());
    painter.setClipPath(track_path);
    painter.fillPath(PanelPainter::body_path(bar, shape), fill_col_);
}
