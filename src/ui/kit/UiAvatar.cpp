#include "ui/kit/UiAvatar.h"

#include "ui/kit/Fonts.h"

#include "ui/kit/PanelPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

struct AvatarStyle {
    int letter_count = 2;
    double letter_size = 0.36; // of the avatar's side
    int min_letter_size = 12;
    QColor letter_col = Qt::white;
};
const AvatarStyle STYLE;

// The first `count` user-perceived characters, so that a letter with a combining mark or an
// emoji is never cut in half.
QString first_characters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count && end >= 0 && end < text.size(); ++i)
        end = finder.toNextBoundary();
    return text.left(end < 0 ? text.size() : end);
}

} // namespace

UiAvatar::UiAvatar(int sz, const QColor& bg_col, const QColor& border_col, int border_w, QWidget* parent)
    : QWidget(parent), bg_col_(bg_col), border_col_(border_col), border_w_(std::max(0, border_w))
{
    setFixedSize(sz, sz);
    setContentsMargins(border_w_, border_w_, border_w_, border_w_);
    QFont f = font();
    f.setPixelSize(Fonts::scaled_px(std::max(STYLE.min_letter_size, int(std::lround(sz * STYLE.letter_size)))));
    setFont(f);
}

void UiAvatar::set_image(const QImage& image)
{
    image_ = image;
    portrait_ = QImage();
    update();
}

void UiAvatar::set_fallback_text(const QString& text)
{
    letters_ = first_characters(text, STYLE.letter_count).toUpper();
    Fonts::cover(letters_);
    update();
}

const QImage& UiAvatar::portrait(const QSizeF& size, qreal dpr)
{
    const QSize pixels = (size * dpr).toSize();
    if (!portrait_.isNull() && portrait_.size() == pixels && portrait_.devicePixelRatio() == dpr)
        return portrait_;

    // Scaling a large picture down smoothly is slow, so it is done once per size, not per paint.
    portrait_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    portrait_.fill(Qt::transparent);
    portrait_.setDevicePixelRatio(dpr);
    const double scale = std::max(size.width() / image_.width(), size.height() / image_.height());
    const QSizeF shown(size.width() / scale, size.height() / scale);
    const QRectF source(QPointF((image_.width() - shown.width()) / 2, (image_.height() - shown.height()) / 2), shown);
    QPainter painter(&portrait_);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(QPointF(), size));
    painter.setClipPath(circle);
    painter.drawImage(QRectF(QPointF(), size), image_, source);
    return portrait_;
}

void UiAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // Circle with its border; the radius is half the side taken to the nearest whole number.
    PanelLook look;
    look.fill = bg_col_;
    look.radius = int(std::lround(width() / 2.0));
    look.border_w = border_w_;
    look.border_col = border_col_;
    PanelPainter().paint(painter, QRectF(rect()), look, devicePixelRatioF());

    // Portrait inside the border, scaled to cover and centred.
    const QRectF inner = QRectF(rect()).adjusted(border_w_, border_w_, -border_w_, -border_w_);
    if (!image_.isNull() && !inner.isEmpty()) {
        painter.drawImage(inner.topLeft(), portrait(inner.size(), devicePixelRatioF()));
        return;
    }

    // Letters.
    if (!letters_.isEmpty()) {
        painter.setFont(font());
        painter.setPen(STYLE.letter_col);
        painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, letters_);
    }
}
