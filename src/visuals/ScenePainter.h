#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <array>
#include <memory>

class QPainter;

// The drawing primitives of the painted scenes (the shop diorama and the branches map). One
// instance lives as long as its widget and is bound to the painter of each paint, so the paths,
// polygons and fonts it needs are built once and reused by every frame.
//
// Coordinates are the widget's logical pixels; angles are radians, clockwise from the positive
// x axis because y grows downwards.
class ScenePainter {
public:
    ScenePainter();
    ~ScenePainter();
    ScenePainter(const ScenePainter&) = delete;
    ScenePainter& operator=(const ScenePainter&) = delete;

    // Binds the painter of this paint and turns on anti-aliasing.
    void begin(QPainter& painter);
    QPainter& painter() const { return *painter_; }

    // ---- Shapes ---------------------------------------------------------------------------------
    // Nothing when a side is 0.5 px or less. The radius is clamped to half the shorter side and
    // rounded to whole pixels; the border lies inside the rectangle, its width rounded to at least
    // 1 px, and is drawn only when wider than 0 and not fully transparent. A shadow opacity above 0
    // puts a soft black shadow (4 px blur, 2 px down) beneath.
    void rounded_rect(const QRectF& rect, double radius, const QColor& fill, const QColor& border = Qt::transparent,
                      double border_width = 0, double shadow_opacity = 0);
    // An axis-aligned filled rectangle, its edges rounded to whole pixels.
    void rect(const QRectF& rect, const QColor& fill);
    // A filled 18-sided polygon; nothing when a radius is 0.2 px or less.
    void ellipse(QPointF centre, double rx, double ry, const QColor& color);
    // A true circle, for discs whose outline should stay round at any size.
    void disc(QPointF centre, double radius, const QColor& color);
    void ring(QPointF centre, double radius, double width, const QColor& color);
    // Clockwise from angle `from` to angle `to`, with flat ends.
    void arc(QPointF centre, double radius, double from, double to, double width, const QColor& color);
    void line(QPointF a, QPointF b, double width, const QColor& color, Qt::PenCapStyle cap = Qt::FlatCap);
    void polyline(const QPointF* points, int count, double width, const QColor& color);
    // Separate straight strokes in one call, with round ends.
    void lines(const QLineF* lines, int count, double width, const QColor& color);
    void polygon(const QPointF* points, int count, const QColor& color);
    void stroke_path(const QPainterPath& path, double width, const QColor& color);

    // ---- Text -----------------------------------------------------------------------------------
    // Scenes draw no text at all when the platform has no font.
    bool has_font() const { return has_font_; }
    double text_width(const QString& text, int size);
    // Centred within the box that starts at the position's x and is `width` wide; the position's
    // y is the baseline.
    void centred_text(QPointF position, double width, const QString& text, int size, const QColor& color);
    // Centred on the point `cx`, baseline at `baseline`.
    void text_centred_on(double cx, double baseline, const QString& text, int size, const QColor& color);

    // ---- Composite pieces of the diorama --------------------------------------------------------
    // A bubble whose tail points down at the anchor.
    void speech_bubble(QPointF anchor, const QString& text, const QColor& fill = QColor(0xFF, 0xFF, 0xFF),
                       const QColor& text_color = QColor(0x1A, 0x2B, 0x22),
                       const QColor& border = QColor(0x2A, 0x3B, 0x32));
    // Stripes alternating colour A and B from the left, each ending in a round scallop.
    void scalloped_awning(const QRectF& rect, const QColor& a, const QColor& b, int stripes = 10, bool frost = false);
    // A hanging board with cords, an inner outline and nail heads, centred on `centre_x`.
    void wooden_sign(double centre_x, double top, double width, double height, const QString& title,
                     const QColor& fill, const QColor& border, const QColor& text_color, int font_size = 13);
    // The red flag with crescent and star, 32 × 20 px from its top-left origin, waving with time.
    void flag(QPointF origin, double time);

    // A polygon buffer for callers that build a shape point by point; cleared, never shrunk.
    QPolygonF& scratch_polygon();
    QPainterPath& scratch_path();

private:
    const QFont& font(int size);
    const QFontMetricsF& metrics(int size);
    void shadow(const QRectF& rect, double radius, double opacity);

    static constexpr int MAX_FONT_SIZE = 32;

    QPainter* painter_ = nullptr;
    bool has_font_ = false;
    QPolygonF polygon_;
    QPolygonF scratch_;
    QPainterPath path_;
    std::array<std::unique_ptr<QFont>, MAX_FONT_SIZE + 1> fonts_;
    std::array<std::unique_ptr<QFontMetricsF>, MAX_FONT_SIZE + 1> metrics_;
};

// Colour helpers of the scenes: a hex RGB colour, optionally at an opacity, and one given as
// fractions 0..1.
inline QColor hex(QRgb rgb, double opacity = 1.0)
{
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(float(opacity));
    return c;
}
inline QColor rgbf(double r, double g, double b, double opacity = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(opacity));
}
