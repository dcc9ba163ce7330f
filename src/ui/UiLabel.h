#pragma once

#include <QColor>
#include <QLabel>
#include <QList>
#include <QPainterPath>
#include <QPointF>

// A plain-text label at an explicit pixel size, painted by itself. The "bold look" adds a 1-pixel
// outline in the text colour at 25 % opacity, which thickens the strokes of the regular face.
// Layout (size hints, height for width) stays QLabel's; alignment, word wrap and eliding are honoured.
class UiLabel : public QLabel {
    Q_OBJECT

public:
    UiLabel(const QString& text, int font_size, const QColor& col = Qt::white, bool bold_look = false,
            QWidget* parent = nullptr);

    const QColor& color() const { return color_; }
    void set_color(const QColor& col);

    bool bold_look() const { return bold_look_; }
    void set_bold_look(bool on);

    int font_size() const { return font().pixelSize(); }
    void set_font_size(int px);

    // With eliding, a line too long for the width ends in "…" and the label may shrink below its
    // text width. Not combined with word wrap.
    Qt::TextElideMode elide_mode() const { return elide_mode_; }
    void set_elide_mode(Qt::TextElideMode mode);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where each line goes and, with the bold look, the glyph outline: laying out and collecting
    // outlines is far dearer than drawing, so it is redone only when what it depends on changed.
    struct Placement {
        QString text;
        QFont font;
        QRectF area;
        Qt::Alignment align;
        Qt::TextElideMode elide = Qt::ElideNone;
        bool word_wrap = false;
        bool bold_look = false;
        QList<QPair<QPointF, QString>> lines;
        QPainterPath outline;
    };

    QStringList layout_lines(const QFontMetricsF& metrics, double width) const;
    const Placement& placement(const QRectF& area, Qt::Alignment align);

    QColor color_;
    bool bold_look_ = false;
    Qt::TextElideMode elide_mode_ = Qt::ElideNone;
    Placement placement_;
};
