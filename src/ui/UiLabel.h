#pragma once

#include <QColor>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QPointF>

#include <utility>
#include <vector>

class QPainter;

// A plain-text label at an explicit pixel size, painted by itself. The "bold look" adds a 1-pixel
// outline in the text colour at 25 % opacity, which thickens the strokes of the regular face.
// Alignment, word wrap and eliding are honoured. One-line text keeps QLabel's size hints; wrapped
// text is measured by the label itself, with the same line breaks its painting uses.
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

    // Wrapped text is shaped once per text and font and broken into lines by arithmetic for any
    // width: a layout pass asks for sizes at many widths, and a list of messages would otherwise
    // lay every one of them out again and again. Its preferred width is its widest line (at most 80
    // average characters), its minimum width its widest unbreakable piece.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The shaped lines and, with the bold look, the glyph outline: shaping and collecting outlines
    // is far dearer than drawing, so it is redone only when what it depends on changed.
    struct Placement {
        QString text;
        QFont font;
        QRectF area;
        Qt::Alignment align;
        Qt::TextElideMode elide = Qt::ElideNone;
        bool word_wrap = false;
        bool bold_look = false;
        QList<QGlyphRun> runs; // of every line, at their painted positions
        QPainterPath outline;
    };
    // The outline stroked in one colour, in device pixels: stroking costs some forty times more
    // than copying at a device pixel ratio of 1, a few hundred times more above it. The pixels
    // depend on the scale and on where the label sits within a device pixel, not on where it is.
    struct OutlineLayer {
        QImage image;
        QPoint origin; // of the image, in device pixels from the whole device pixel the label starts in
        QColor color;
        double scale = 0;
        QPointF phase;
    };
    // A piece of wrapped text between two break opportunities, with its width without and with the
    // white space that follows it; `hard_break` when a line separator ends it.
    struct Piece {
        qsizetype start = 0;
        qsizetype length = 0;
        double natural = 0;
        double advance = 0;
        bool hard_break = false;
    };
    struct Wrap {
        QString source;
        QString text; // the source with line separators for '\n'
        QFont font;
        std::vector<Piece> pieces;
        QSize size_hint;
        QSize min_size_hint;
    };
    // The pieces of the current text, measured again only when the text or the font changed.
    const Wrap& wrap() const;
    // The size hint of one-line text as QLabel works it out, measured once per text, font and
    // margins: QLabel measures the text three times whenever a layout asks after a change.
    QSize one_line_hint() const;
    // The lines of wrapped text at `width`: first and one-past-last piece of each line.
    std::vector<std::pair<size_t, size_t>> wrap_lines(double width) const;
    int horizontal_extra() const;
    int block_height(const QFontMetricsF& metrics, qsizetype lines) const;

    QStringList layout_lines(const QFontMetricsF& metrics, double width) const;
    const Placement& placement(const QRectF& area, Qt::Alignment align);
    void paint_outline(QPainter& painter, const QPainterPath& outline);

    QColor color_;
    bool bold_look_ = false;
    mutable Wrap wrap_;
    struct OneLineHint {
        QString text;
        QFont font;
        QMargins contents;
        int margin = 0;
        Qt::Alignment align;
        QSize minimum;
        QSize hint;
    };
    mutable OneLineHint one_line_;
    Qt::TextElideMode elide_mode_ = Qt::ElideNone;
    Placement placement_;
    OutlineLayer outline_layer_;
};
