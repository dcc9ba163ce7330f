#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// A round portrait of a fixed size: a filled circle with a border, showing an image scaled to cover
// the circle inside the border (the overflow cut off) or, without one, up to two upper-case letters.
class UiAvatar : public QWidget {
    Q_OBJECT

public:
    UiAvatar(int sz, const QColor& bg_col, const QColor& border_col, int border_w, QWidget* parent = nullptr);

    void set_image(const QImage& image);
    bool has_image() const { return !image_.isNull(); }

    // The first two characters of `text`, upper-cased; empty text shows the bare circle.
    void set_fallback_text(const QString& text);
    const QString& letters() const { return letters_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The image scaled to cover a circle of `size`, cut to it; kept until the size changes.
    const QImage& portrait(const QSizeF& size, qreal dpr);

    QColor bg_col_;
    QColor border_col_;
    int border_w_;
    QImage image_;
    QImage portrait_;
    QString letters_;
};
