#include "ui/kit/ColorMath.h"

#include <algorithm>

namespace {

// A k outside 0..1 would push a channel out of range, which QColor rejects as an invalid colour.
double channel(double value) { return std::clamp(value, 0.0, 1.0); }

} // namespace

QColor lightened(const QColor& c, double k)
{
    const QColor rgb = c.toRgb();
    return QColor::fromRgbF(float(channel(rgb.redF() + (1.0 - rgb.redF()) * k)),
                            float(channel(rgb.greenF() + (1.0 - rgb.greenF()) * k)),
                            float(channel(rgb.blueF() + (1.0 - rgb.blueF()) * k)), rgb.alphaF());
}

QColor darkened(const QColor& c, double k)
{
    const QColor rgb = c.toRgb();
    return QColor::fromRgbF(float(channel(rgb.redF() * (1.0 - k))), float(channel(rgb.greenF() * (1.0 - k))),
                            float(channel(rgb.blueF() * (1.0 - k))), rgb.alphaF());
}

QColor with_alpha(const QColor& c, double alpha)
{
    QColor result = c;
    result.setAlphaF(float(channel(alpha)));
    return result;
}
