#include "boot/BootAwning.h"

#include <QPainter>

namespace {

struct BootAwningStyle {
    int stripe_pitch = 36;
    int stripe_width = 37; // one pixel of overlap, so no seam shows between neighbours
    int stripe_height = 28;
    int disc_radius = 18;
    QColor even{0xFF, 0xFF, 0xFF};
    QColor odd{0x15, 0x44, 0x2D};
};
const BootAwningStyle STYLE;

} // namespace

BootAwning::BootAwning(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(STYLE.stripe_height + STYLE.disc_radius);
}

int BootAwning::stripe_count() const { return (width() + STYLE.stripe_pitch - 1) / STYLE.stripe_pitch; }

QSize BootAwning::sizeHint() const { return {STYLE.stripe_pitch * 15, STYLE.stripe_height + STYLE.disc_radius}; }

void BootAwning::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // Stripes left to right; each one's overlap pixel is covered by the next stripe.
    const int count = stripe_count();
    for (int i = 0; i < count; ++i) {
        const int left = i * STYLE.stripe_pitch;
        p.setBrush(i % 2 == 0 ? STYLE.even : STYLE.odd);
        p.drawRect(left, 0, STYLE.stripe_width, STYLE.stripe_height);
        // Hem: a disc centred on the middle of the stripe's bottom edge.
        const QPointF centre(left + STYLE.stripe_pitch / 2.0, STYLE.stripe_height);
        p.drawEllipse(centre, STYLE.disc_radius, STYLE.disc_radius);
    }
}
