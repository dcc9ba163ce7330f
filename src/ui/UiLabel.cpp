#include "ui/UiLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

namespace {

struct LabelStyle {
    double outline_width = 1.0;
    double outline_opacity = 0.25; // of the text colour's own opacity
};
const LabelStyle STYLE;

QString trimmed_end(QString line)
{
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line;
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

QSize UiLabel::minimumSizeHint() const
{
    const QSize label_min = QLabel::minimumSizeHint();
    if (elide_mode_ == Qt::ElideNone || wordWrap())
        return label_min;
    const QMargins m = contentsMargins();
    const int ellipsis = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(QChar(0x2026))));
    return {ellipsis + m.left() + m.right() + 2 * margin(), label_min.height()};
}

QStringList UiLabel::layout_lines(const QFontMetricsF& metrics, double width) const
{
    QStringList lines;
    if (wordWrap()) {
        // The same breaking as QLabel's own layout, which also treats '\n' as a line separator.
        QString wrapped = text();
        wrapped.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(wrapped, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << trimmed_end(wrapped.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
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
        const double advance = metrics.horizontalAdvance(line);
        double x = area.left();
        if (align & Qt::AlignRight)
            x = area.right() - advance;
        else if (align & Qt::AlignHCenter)
            x = area.left() + (area.width() - advance) / 2;
        // Whole-pixel baselines keep the hinted glyphs sharp.
        const QPointF baseline(std::round(x), std::round(top + metrics.ascent()));
        p.lines.append({baseline, line});
        if (bold_look_)
            p.outline.addText(baseline, font(), line);
        top += metrics.lineSpacing();
    }
    return p;
}

void UiLabel::paintEvent(QPaintEvent*)
{
    if (text().isEmpty())
        return;
    const QRectF area = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const Placement& placed = placement(area, QStyle::visualAlignment(layoutDirection(), alignment()));

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    painter.setPen(color_);
    for (const auto& [baseline, line] : placed.lines)
        painter.drawText(baseline, line);

    // Outline over the text.
    if (bold_look_) {
        QColor stroke = color_;
        stroke.setAlphaF(float(color_.alphaF() * STYLE.outline_opacity));
        painter.strokePath(placed.outline, QPen(stroke, STYLE.outline_width));
    }
}
