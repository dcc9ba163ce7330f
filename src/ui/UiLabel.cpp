#include "ui/UiLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

struct LabelStyle {
    double outline_width = 1.0;
    double outline_opacity = 0.25; // of the text colour's own opacity
};
const LabelStyle STYLE;

constexpr double MAX_PREFERRED_CHARS = 80; // the widest a wrapped text asks to be, in average characters

QString trimmed_end(QString line)
{
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line;
}

// One line shaped with its pen at (0, 0) on the baseline, and how far it advances.
std::pair<QList<QGlyphRun>, double> shape_line(const QString& line, const QFont& font, Qt::LayoutDirection direction)
{
    if (line.isEmpty())
        return {};
    QTextLayout layout(line, font);
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine text_line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> runs = layout.glyphRuns();
    const QPointF to_baseline(0, -text_line.ascent());
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& position : positions)
            position += to_baseline;
        run.setPositions(positions);
    }
    return {runs, text_line.horizontalAdvance()};
}

} // namespace

UiLabel::UiLabel(const QString& text, int font_size, const QColor& col, bool bold_look, QWidget* parent)
    : QLabel(text, parent), color_(col), bold_look_(bold_look)
{
    setTextFormat(Qt::PlainText);
    set_font_size(font_size);
}

void UiLabel::set_color(const QColor& col)
{
    if (col == color_)
        return;
    color_ = col;
    update();
}

void UiLabel::set_bold_look(bool on)
{
    if (on == bold_look_)
        return;
    bold_look_ = on;
    update();
}

void UiLabel::set_font_size(int px)
{
    QFont f = font();
    f.setPixelSize(px);
    setFont(f);
}

void UiLabel::set_elide_mode(Qt::TextElideMode mode)
{
    if (mode == elide_mode_)
        return;
    elide_mode_ = mode;
    updateGeometry();
    update();
}

const UiLabel::Wrap& UiLabel::wrap() const
{
    if (!wrap_.pieces.empty() && wrap_.source == text() && wrap_.font == font())
        return wrap_;
    wrap_ = Wrap{};
    wrap_.source = text();
    wrap_.text = text();
    wrap_.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    wrap_.font = font();

    // Laid out at no width, every piece between two break opportunities gets a line of its own:
    // one shaping of the whole text gives every piece's width.
    QTextLayout layout(wrap_.text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    // A line broken after a piece leaves out the white space that ends it, so its advance does not
    // count that space; a piece followed by another on the same line needs it.
    const double space = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(0);
        Piece piece;
        piece.start = line.textStart();
        piece.length = line.textLength();
        piece.natural = line.naturalTextWidth();
        qsizetype trailing = 0;
        for (qsizetype i = piece.start + piece.length - 1; i >= piece.start && wrap_.text.at(i) == QLatin1Char(' '); --i)
            ++trailing;
        piece.advance = std::max(piece.natural, line.horizontalAdvance()) + double(trailing) * space;
        piece.hard_break = piece.length > 0 && wrap_.text.at(piece.start + piece.length - 1) == QChar::LineSeparator;
        wrap_.pieces.push_back(piece);
    }
    layout.endLayout();
    if (wrap_.pieces.empty())
        wrap_.pieces.push_back(Piece{});
    return wrap_;
}

std::vector<std::pair<size_t, size_t>> UiLabel::wrap_lines(double width) const
{
    // Greedy, as the text engine's word wrap: a piece that no longer fits starts the next line;
    // one wider than the whole line stands alone.
    const std::vector<Piece>& pieces = wrap().pieces;
    std::vector<std::pair<size_t, size_t>> lines;
    size_t first = 0;
    double used = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > first && used + pieces[i].natural > width) {
            lines.emplace_back(first, i);
            first = i;
            used = 0;
        }
        used += pieces[i].advance;
        if (pieces[i].hard_break) {
            lines.emplace_back(first, i + 1);
            first = i + 1;
            used = 0;
        }
    }
    if (first < pieces.size() || lines.empty())
        lines.emplace_back(first, pieces.size());
    return lines;
}

int UiLabel::horizontal_extra() const
{
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin();
}

int UiLabel::block_height(const QFontMetricsF& metrics, qsizetype lines) const
{
    const QMargins m = contentsMargins();
    const double text_h = metrics.height() + double(std::max<qsizetype>(1, lines) - 1) * metrics.lineSpacing();
    return int(std::ceil(text_h)) + m.top() + m.bottom() + 2 * margin();
}

QSize UiLabel::one_line_hint() const
{
    // An indent or a frame adds room that only QLabel itself knows how to work out, and it sizes
    // an empty label by an average character.
    if (text().isEmpty() || indent() >= 0 || frameWidth() != 0)
        return QLabel::sizeHint();
    ensurePolished();
    OneLineHint& h = one_line_;
    if (h.hint.isValid() && h.text == text() && h.font == font() && h.contents == contentsMargins()
        && h.margin == margin() && h.align == alignment() && h.minimum == minimumSize())
        return h.hint;
    h = OneLineHint{text(), font(), contentsMargins(), margin(), alignment(), minimumSize(), {}};
    // QLabel's measure of plain text without wrapping: the text's bounding box in a 2000-pixel box,
    // aligned as the label but never centred (centring would round), plus the margins.
    const int extra = 2 * h.margin;
    const QSize contents(h.contents.left() + h.contents.right(), h.contents.top() + h.contents.bottom());
    const int flags = int(QStyle::visualAlignment(layoutDirection(), h.align) & ~(Qt::AlignVCenter | Qt::AlignHCenter));
    const QRect box = QFontMetrics(h.font).boundingRect(0, 0, 2000 - extra - contents.width(), 2000, flags, h.text);
    h.hint = (QSize(box.width() + extra, box.height() + extra) + contents).expandedTo(h.minimum);
    return h.hint;
}

QSize UiLabel::sizeHint() const
{
    if (!wordWrap())
        return one_line_hint();
    const Wrap& w = wrap();
    if (!w.size_hint.isValid()) {
        const QFontMetricsF metrics(font());
        // The widest paragraph, up to the cap.
        double widest = 0;
        double paragraph = 0;
        for (const Piece& piece : w.pieces) {
            widest = std::max(widest, paragraph + piece.natural);
            paragraph = piece.hard_break ? 0 : paragraph + piece.advance;
        }
        const double width = std::min(widest, metrics.averageCharWidth() * MAX_PREFERRED_CHARS);
        wrap_.size_hint = QSize(int(std::ceil(width)) + horizontal_extra(),
                                block_height(metrics, qsizetype(wrap_lines(std::ceil(width)).size())));
    }
    return wrap_.size_hint;
}

QSize UiLabel::minimumSizeHint() const
{
    if (wordWrap()) {
        const Wrap& w = wrap();
        if (!w.min_size_hint.isValid()) {
            double widest = 0;
            qsizetype paragraphs = 1;
            for (const Piece& piece : w.pieces) {
                widest = std::max(widest, piece.natural);
                paragraphs += piece.hard_break ? 1 : 0;
            }
            wrap_.min_size_hint = QSize(int(std::ceil(widest)) + horizontal_extra(),
                                        block_height(QFontMetricsF(font()), paragraphs));
        }
        return wrap_.min_size_hint;
    }
    // Without wrapping, QLabel's least size is its preferred one.
    const QSize label_min = one_line_hint();
    if (elide_mode_ == Qt::ElideNone)
        return label_min;
    const int ellipsis = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(QChar(0x2026))));
    return {ellipsis + horizontal_extra(), label_min.height()};
}

int UiLabel::heightForWidth(int width) const
{
    if (!wordWrap())
        return QLabel::heightForWidth(width);
    const double text_w = width - horizontal_extra();
    return block_height(QFontMetricsF(font()), qsizetype(wrap_lines(text_w).size()));
}

QStringList UiLabel::layout_lines(const QFontMetricsF& metrics, double width) const
{
    QStringList lines;
    if (wordWrap()) {
        // The same breaks as the measure above, so the painted lines always fit the height.
        const Wrap& w = wrap();
        for (const auto& [first, last] : wrap_lines(width)) {
            if (first == last) {
                lines << QString();
                continue;
            }
            const qsizetype start = w.pieces[first].start;
            const qsizetype end = w.pieces[last - 1].start + w.pieces[last - 1].length;
            QString line = w.text.mid(start, end - start);
            line.remove(QChar::LineSeparator);
            lines << trimmed_end(line);
        }
        return lines;
    }
    for (const QString& line : text().split(QLatin1Char('\n')))
        lines << (elide_mode_ == Qt::ElideNone ? line : metrics.elidedText(line, elide_mode_, width));
    return lines;
}

const UiLabel::Placement& UiLabel::placement(const QRectF& area, Qt::Alignment align)
{
    Placement& p = placement_;
    if (p.text == text() && p.font == font() && p.area == area && p.align == align && p.elide == elide_mode_
        && p.word_wrap == wordWrap() && p.bold_look == bold_look_)
        return p;
    p = Placement{text(), font(), area, align, elide_mode_, wordWrap(), bold_look_, {}, {}};
    outline_layer_ = OutlineLayer{};

    const QFontMetricsF metrics(font());
    const QStringList lines = layout_lines(metrics, area.width());
    // Block position: the lines are placed as one block by the vertical alignment.
    const double block_height = metrics.height() + (lines.size() - 1) * metrics.lineSpacing();
    double top = area.top();
    if (align & Qt::AlignBottom)
        top = area.bottom() - block_height;
    else if (align & Qt::AlignVCenter)
        top = area.top() + (area.height() - block_height) / 2;

    for (const QString& line : lines) {
        auto [runs, advance] = shape_line(line, font(), layoutDirection());
        double x = area.left();
        if (align & Qt::AlignRight)
            x = area.right() - advance;
        else if (align & Qt::AlignHCenter)
            x = area.left() + (area.width() - advance) / 2;
        // Whole-pixel baselines keep the glyphs sharp: the glyph cache places them on whole pixels.
        const QPointF baseline(std::round(x), std::round(top + metrics.ascent()));
        for (QGlyphRun& run : runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& position : positions)
                position += baseline;
            run.setPositions(positions);
            p.runs.append(run);
        }
        if (bold_look_)
            p.outline.addText(baseline, font(), line);
        top += metrics.lineSpacing();
    }
    return p;
}

void UiLabel::paint_outline(QPainter& painter, const QPainterPath& outline)
{
    QColor stroke = color_;
    stroke.setAlphaF(float(color_.alphaF() * STYLE.outline_opacity));
    const QPen pen(stroke, STYLE.outline_width);
    // Copied pixels match the stroke only while the painter merely moves and scales, by the same
    // factor both ways; a rotated or sheared label strokes its outline every time.
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    if (device.type() > QTransform::TxScale || scale <= 0 || device.m22() != scale) {
        painter.strokePath(outline, pen);
        return;
    }
    const QPointF whole(std::floor(device.dx()), std::floor(device.dy()));
    const QPointF phase = QPointF(device.dx(), device.dy()) - whole;

    OutlineLayer& layer = outline_layer_;
    if (layer.image.isNull() || layer.color != stroke || layer.scale != scale || layer.phase != phase) {
        // Room for the pen and the antialiasing around the outline.
        const double margin = STYLE.outline_width * scale + 2;
        const QTransform to_layer(scale, 0, 0, scale, phase.x(), phase.y());
        const QRectF bounds = to_layer.mapRect(outline.boundingRect()).adjusted(-margin, -margin, margin, margin);
        const QPoint origin(int(std::floor(bounds.left())), int(std::floor(bounds.top())));
        const QSize size(int(std::ceil(bounds.right())) - origin.x(), int(std::ceil(bounds.bottom())) - origin.y());
        layer = OutlineLayer{QImage(size, QImage::Format_ARGB32_Premultiplied), origin, stroke, scale, phase};
        layer.image.fill(Qt::transparent);
        QPainter layer_painter(&layer.image);
        layer_painter.setRenderHint(QPainter::Antialiasing);
        layer_painter.setTransform(to_layer * QTransform::fromTranslate(-origin.x(), -origin.y()));
        layer_painter.strokePath(outline, pen);
    }
    const QRectF target(whole + QPointF(layer.origin), QSizeF(layer.image.size()));
    painter.drawImage(device.inverted().mapRect(target), layer.image);
}

void UiLabel::paintEvent(QPaintEvent*)
{
    if (text().isEmpty())
        return;
    const QRectF area = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const Placement& placed = placement(area, QStyle::visualAlignment(layoutDirection(), alignment()));

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color_);
    for (const QGlyphRun& run : placed.runs)
        painter.drawGlyphRun(QPointF(), run);

    // Outline over the text.
    if (bold_look_ && !placed.outline.isEmpty())
        paint_outline(painter, placed.outline);
}

void UiLabel::hideEvent(QHideEvent* event)
{
    // A hidden label, a whole tab of them perhaps, gives its pixels back; its outline stays.
    outline_layer_ = OutlineLayer{};
    QLabel::hideEvent(event);
}
