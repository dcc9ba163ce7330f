#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QSize>
#include <QSizeF>

#include <optional>
#include <utility>

// What a widget that often paints the same again drew last. The first paint after a change of
// `Key` draws straight onto the screen, which costs less than drawing into an image and copying
// it; a second paint with the same key keeps an image of the drawing, and later ones copy it.
template <typename Key>
class RepeatPaint {
public:
    // `draw(QPainter&)` paints the widget at `size` logical pixels and `dpr` device pixels each.
    template <typename Draw>
    void paint(QPainter& painter, const Key& key, QSize size, qreal dpr, Draw&& draw)
    {
        if (key_ != key) {
            key_ = key;
            image_ = QImage();
            std::forward<Draw>(draw)(painter);
            return;
        }
        if (image_.isNull()) {
            image_ = QImage((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            image_.setDevicePixelRatio(dpr);
            image_.fill(Qt::transparent);
            QPainter image_painter(&image_);
            std::forward<Draw>(draw)(image_painter);
        }
        painter.drawImage(QPointF(0, 0), image_);
    }

private:
    std::optional<Key> key_;
    QImage image_;
};
