#include "ui/kit/UiLabel.h"

#include "ui/kit/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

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

// The run's glyphs and the box the layout gave it, moved together.
void move_run(QGlyphRun& run, const QPointF& by)
{
    QList<QPointF> positions = run.positions();
    for (QPointF& position : positions)
        position += by;
    run.setPositions(positions);
    run.setBoundingRect(run.boundingRect().translated(by));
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
    for (QGlyphRun& run : runs)
        move_run(run, QPointF(0, -text_line.ascent()));
    return {runs, text_line.horizontalAdvance()};
}

// Replaces the glyph coverage in `image`'s alpha with a band `half_width` device pixels to either
// side of the glyphs' outline, in `col`: the pixels a stroke of the outline would cover. The band is
// what the glyphs grown by half the width cover and their shrunk selves do not. Growing takes, for
// every pixel, the best of its neighbours' coverage less their distance beyond the half width (and
// shrinking the same for the room around the glyphs): exact for edges along the pixel grid, within
// a few levels elsewhere. In whole levels, for speed: the first frame has some forty labels to do.
void paint_ring(QImage& image, double half_width, const QColor& col)
{
    const int w = image.width();
    const int h = image.height();
    if (w <= 0 || h <= 0)
        return;
    struct Offset {
        int dx;
        int dy;
        int past; // how far, in levels of a whole pixel, the band reaches past the neighbour
    };
    std::vector<Offset> offsets;
    const int reach = int(std::ceil(half_width + 0.5));
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            // Every offset of a 3 x 3 neighbourhood is kept, in order, for the written-out case.
            const int past = int(std::lround(255.0 * (half_width - std::hypot(dx, dy))));
            if (past > -255 || reach == 1)
                offsets.push_back({dx, dy, past});
        }
    }

    // Coverage with a border of empty pixels, so no offset needs a bounds check.
    const int stride = w + 2 * reach;
    std::vector<int> cover(size_t(stride) * size_t(h + 2 * reach), 0);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int* row = cover.data() + size_t(y + reach) * size_t(stride) + size_t(reach);
        for (int x = 0; x < w; ++x)
            row[x] = qAlpha(line[x]);
    }
    std::vector<ptrdiff_t> steps;
    for (const Offset& o : offsets)
        steps.push_back(ptrdiff_t(o.dy) * stride + o.dx);

    const QRgb ink = qPremultiply(col.rgba());
    const auto put = [ink](QRgb& pixel, int grown, int room) {
        const int band = std::clamp(std::min(grown, 255) + std::min(room, 255) - 255, 0, 255);
        const auto part = [band](int v) { return (v * band + 127) / 255; };
        pixel = band == 0 ? 0 : qRgba(part(qRed(ink)), part(qGreen(ink)), part(qBlue(ink)), part(qAlpha(ink)));
    };
    // Only ink grows, and only room around it shrinks the glyphs.
    const auto grow = [](int& grown, int& room, int c, int past) {
        if (c > 0)
            grown = std::max(grown, c + past);
        if (c < 255)
            room = std::max(room, 255 - c + past);
    };
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int* row = cover.data() + size_t(y + reach) * size_t(stride) + size_t(reach);
        if (reach == 1) {
            // The usual case, at one device pixel per logical one: the pixel and its eight
            // neighbours, written out.
            const int self = offsets[4].past;
            const int side = offsets[1].past;
            const int corner = offsets[0].past;
            const int* up = row - stride;
            const int* down = row + stride;
            for (int x = 0; x < w; ++x) {
                int grown = 0;
                int room = 0;
                grow(grown, room, row[x], self);
                grow(grown, room, row[x - 1], side);
                grow(grown, room, row[x + 1], side);
                grow(grown, room, up[x], side);
                grow(grown, room, down[x], side);
                grow(grown, room, up[x - 1], corner);
                grow(grown, room, up[x + 1], corner);
                grow(grown, room, down[x - 1], corner);
                grow(grown, room, down[x + 1], corner);
                put(line[x], grown, room);
            }
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const int* at = row + x;
            int grown = 0;
            int room = 0; // how much of the pixel the shrunk glyphs leave free
            for (size_t i = 0; i < offsets.size(); ++i)
                grow(grown, room, at[steps[i]], offsets[i].past);
            put(line[x], grown, room);
        }
    }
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
    f.setPixelSize(Fonts::scaled_px(px));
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
    Fonts::cover(text());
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
    Fonts::cover(text());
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
        && p.word_wrap == wordWrap())
        return p;
    Fonts::cover(text());
    p = Placement{text(), font(), area, align, elide_mode_, wordWrap(), {}};
    device_runs_ = DeviceRuns{};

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
            move_run(run, baseline);
            p.runs.append(run);
        }
        top += metrics.lineSpacing();
    }
    return p;
}

UiLabel::DeviceGrid UiLabel::device_grid(const QTransform& device)
{
    DeviceGrid grid;
    grid.axis_aligned = device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() == device.m11();
    if (!grid.axis_aligned)
        return grid;
    grid.scale = device.m11();
    grid.whole = QPointF(std::floor(device.dx()), std::floor(device.dy()));
    grid.phase = QPointF(device.dx(), device.dy()) - grid.whole;
    return grid;
}

const QList<QGlyphRun>& UiLabel::device_runs(const Placement& placed, const DeviceGrid& grid)
{
    DeviceRuns& d = device_runs_;
    if (d.valid && d.axis_aligned == grid.axis_aligned && d.scale == grid.scale && d.phase == grid.phase)
        return d.runs;
    d = DeviceRuns{true, grid.axis_aligned, grid.scale, grid.phase, placed.runs};
    outline_layer_ = OutlineLayer{};
    if (!grid.axis_aligned)
        return d.runs;
    // Every glyph starts on a whole device pixel, so each is rasterised once at each size rather
    // than at every quarter pixel it happens to fall on; no glyph moves by more than half a pixel.
    const auto snap = [&grid](double v, double phase) { return (std::round(v * grid.scale + phase) - phase) / grid.scale; };
    for (QGlyphRun& run : d.runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& position : positions)
            position = QPointF(snap(position.x(), grid.phase.x()), snap(position.y(), grid.phase.y()));
        run.setPositions(positions);
    }
    return d.runs;
}

void UiLabel::paint_outline(QPainter& painter, const QList<QGlyphRun>& runs, const DeviceGrid& grid)
{
    QColor stroke = color_;
    stroke.setAlphaF(float(color_.alphaF() * STYLE.outline_opacity));
    OutlineLayer& layer = outline_layer_;
    if (layer.image.isNull() || layer.color != stroke) {
        // In device pixels while the painter merely moves and scales, by the same factor both ways;
        // otherwise in the label's own pixels, transformed as an image.
        const double scale = grid.axis_aligned ? grid.scale : 1.0;
        const QTransform to_layer(scale, 0, 0, scale, grid.phase.x(), grid.phase.y());
        QRectF ink;
        for (const QGlyphRun& run : runs)
            ink |= run.boundingRect();
        const double half_width = STYLE.outline_width / 2 * scale;
        const double room = std::ceil(half_width) + 2;
        const QRectF bounds = to_layer.mapRect(ink).adjusted(-room, -room, room, room);
        const QPoint origin(int(std::floor(bounds.left())), int(std::floor(bounds.top())));
        const QSize size(int(std::ceil(bounds.right())) - origin.x(), int(std::ceil(bounds.bottom())) - origin.y());
        layer = OutlineLayer{QImage(size, QImage::Format_ARGB32_Premultiplied), origin, stroke};
        layer.image.fill(Qt::transparent);
        {
            // The glyphs land on the same device pixels as the label's own text, so their coverage
            // is the text's, drawn from the glyph cache the text filled.
            QPainter layer_painter(&layer.image);
            layer_painter.setTransform(to_layer * QTransform::fromTranslate(-origin.x(), -origin.y()));
            layer_painter.setPen(Qt::white);
            for (const QGlyphRun& run : runs)
                layer_painter.drawGlyphRun(QPointF(), run);
        }
        paint_ring(layer.image, half_width, stroke);
    }
    if (grid.axis_aligned) {
        const QRectF target(grid.whole + QPointF(layer.origin), QSizeF(layer.image.size()));
        painter.drawImage(painter.deviceTransform().inverted().mapRect(target), layer.image);
    } else {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QPointF(layer.origin), layer.image);
        painter.restore();
    }
}

void UiLabel::paintEvent(QPaintEvent*)
{
    if (text().isEmpty())
        return;
    const QRectF area = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const Placement& placed = placement(area, QStyle::visualAlignment(layoutDirection(), alignment()));

    QPainter painter(this);
    const DeviceGrid grid = device_grid(painter.deviceTransform());
    const QList<QGlyphRun>& runs = device_runs(placed, grid);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color_);
    for (const QGlyphRun& run : runs)
        painter.drawGlyphRun(QPointF(), run);

    // Outline over the text.
    if (bold_look_ && !runs.isEmpty())
        paint_outline(painter, runs, grid);
}

void UiLabel::hideEvent(QHideEvent* event)
{
    // A hidden label, a whole tab of them perhaps, gives its pixels back; its shaped lines stay.
    outline_layer_ = OutlineLayer{};
    QLabel::hideEvent(event);
}
