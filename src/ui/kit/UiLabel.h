#pragma once

#include <QColor>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QPoint>
#include <QPointF>

#include <utility>
#include <vector>

class QPainter;

// A plain-text label at an explicit pixel size, painted by itself. The "bold look" adds a 1-pixel
// outline in the text colour at 25 % opacity, which thickens the strokes of the regular face.
// Alignment, word wrap and eliding are honoured. One-line text keeps QLabel's size hints; wrapped
// text is measured by the label itself, with the same line breaks its painting uses. Characters the
// game's face lacks bring in a system face that has them (Fonts::cover).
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
    // The shaped lines: shaping is far dearer than drawing, so it is redone only when what it
    // depends on changed.
    struct Placement {
        QString text;
        QFont font;
        QRectF area;
        Qt::Alignment align;
        Qt::TextElideMode elide = Qt::ElideNone;
        bool word_wrap = false;
        QList<QGlyphRun> runs; // of every line, at their painted positions
    };
    // How the painter maps the label onto device pixels, as far as the pixels of its text go:
    // a painter that rotates or shears is not axis-aligned.
    struct DeviceGrid {
        bool axis_aligned = false;
        double scale = 1;
        QPointF whole; // the whole device pixel the label starts in
        QPointF phase; // where in that pixel it starts
    };
    // The lines' runs with each glyph on a whole device pixel, for one scale and phase.
    struct DeviceRuns {
        bool valid = false;
        bool axis_aligned = false;
        double scale = 0;
        QPointF phase;
        QList<QGlyphRun> runs;
    };
    // The outline's band in one colour, made from the glyphs' own pixels, in device pixels from
    // the whole device pixel the label starts in: it is made again only when the colour or the
    // device runs changed, not when the label moved by whole pixels.
    struct OutlineLayer {
        QImage image;
        QPoint origin; // of the image
        QColor color;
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
    static DeviceGrid device_grid(const QTransform& device);
    const QList<QGlyphRun>& device_runs(const Placement& placed, const DeviceGrid& grid);
    void paint_outline(QPainter& painter, const QList<QGlyphRun>& runs, const DeviceGrid& grid);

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
    DeviceRuns device_runs_;
    OutlineLayer outline_layer_;
};
