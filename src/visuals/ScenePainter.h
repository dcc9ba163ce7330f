#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class QPainter;

// The drawing primitives of the painted scenes (the shop diorama and the branches map). One
// instance lives as long as its widget and is bound to the painter of each paint; the outlines,
// fonts, laid-out texts and shadow images it needs are built once and reused by every frame.
//
// Coordinates are the widget's logical pixels; angles are radians, clockwise from the positive
// x axis because y grows downwards.
//
// Why it is built the way it is: the scenes repaint many times a second, and Qt's raster engine
// hands translucent anti-aliased fills that cover more than a few dozen spans to worker threads,
// which costs far more than the drawing. So every filled shape becomes a polygon in a reused buffer,
// and a translucent one larger than a few pixels is drawn opaque into a scratch layer and copied
// onto the scene at its opacity, which gives the same pixels. Copies of images taller than a band
// of rows are made band by band, for the same reason.
class ScenePainter {
public:
    ScenePainter();
    ~ScenePainter();
    ScenePainter(const ScenePainter&) = delete;
    ScenePainter& operator=(const ScenePainter&) = delete;

    // Binds the painter of this paint (on a widget of the given logical size) and turns on
    // anti-aliasing.
    void begin(QPainter& painter, QSize size);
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
    // A circle, with as many sides as keep it round at its size.
    void disc(QPointF centre, double radius, const QColor& color);
    void ring(QPointF centre, double radius, double width, const QColor& color);
    // Clockwise from angle `from` to angle `to`, with flat ends.
    void arc(QPointF centre, double radius, double from, double to, double width, const QColor& color);
    void line(QPointF a, QPointF b, double width, const QColor& color, Qt::PenCapStyle cap = Qt::FlatCap);
    void polyline(const QPointF* points, int count, double width, const QColor& color);
    // Separate straight strokes in one call, with flat ends.
    void lines(const QLineF* lines, int count, double width, const QColor& color);
    void polygon(const QPointF* points, int count, const QColor& color);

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

    // A group of shapes that looks the same every frame, drawn by `draw` once into an image and
    // copied from then on. `key` names everything the picture depends on; `reference` is the point
    // the group is drawn relative to and `bounds` where it lies when drawn at that point. A copy
    // lands on whole device pixels, at most half a pixel from where `draw` would put it.
    using SpriteKey = std::array<double, 8>;
    template <typename Draw>
    void cached(const SpriteKey& key, QPointF reference, const QRectF& bounds, Draw&& draw)
    {
        // A group inside a group is simply part of the outer group's picture.
        if (drawing_sprite_) {
            draw();
            return;
        }
        if (use_sprite(key, reference))
            return;
        begin_sprite(key, reference, bounds);
        draw();
        end_sprite(reference);
    }

private:
    // A text laid out once, drawn many times.
    struct TextEntry {
        QString text;
        int size = 0;
        double width = 0;
        QStaticText layout;
        quint64 used = 0;
    };
    // A static group of shapes, rendered once.
    struct SpriteEntry {
        SpriteKey key{};
        qreal dpr = 0;
        QPointF offset; // of the image's top left corner from the reference point
        QImage image;
        quint64 used = 0;
    };
    // A soft shadow of one rounded rectangle, rendered once.
    struct ShadowEntry {
        QSizeF size;
        double radius = -1;
        double opacity = 0;
        QImage image;
        quint64 used = 0;
    };

    void add_arc(QPointF centre, double radius, double from, double to, int segments);
    void add_rounded_rect(const QRectF& rect, double radius, bool reversed);
    void add_circle(QPointF centre, double radius, bool reversed);
    void close_contour(size_t start);
    void fill_points(const QColor& color);
    void draw_polygon(const std::vector<QPointF>& points, const QColor& color);
    void fill_in_bands(QPainter& target, const std::vector<QPointF>& points, const QRectF& bounds);
    void clip_to_rows(const std::vector<QPointF>& points, double top, double bottom);
    // Starts a translucent piece that covers `box` (device pixels, not empty): a scratch layer is
    // cleared for it and its painter returned, to draw the piece opaque in scene coordinates;
    // finish_layer copies it at the opacity.
    QPainter& begin_layer(const QRect& box);
    void finish_layer(const QRect& box, double opacity);
    // Copies an image of this paint's pixel ratio, its top left corner on whole device pixels.
    void copy(QPointF at, const QImage& image);
    QRect device_box(const QRectF& logical) const;
    void shadow(const QRectF& rect, double radius, double opacity);
    void draw_awning(const QRectF& rect, const QColor& a, const QColor& b, int stripes, bool frost);
    bool use_sprite(const SpriteKey& key, QPointF reference);
    void begin_sprite(const SpriteKey& key, QPointF reference, const QRectF& bounds);
    void end_sprite(QPointF reference);
    void border_ring(const QRectF& rect, double radius, double width, const QColor& color);
    const TextEntry& laid_out(const QString& text, int size);
    const QFont& font(int size);
    const QFontMetricsF& metrics(int size);

    static constexpr int MAX_FONT_SIZE = 32;

    QPainter* painter_ = nullptr;
    QSize size_;
    qreal dpr_ = 1;
    bool has_font_ = false;
    std::vector<QPointF> points_; // the outline being built
    std::vector<QPointF> clipped_; // band clipping, first pass
    std::vector<QPointF> band_;    // the band of a tall shape being filled
    QImage layer_;
    std::unique_ptr<QPainter> layer_painter_;
    std::array<std::unique_ptr<QFont>, MAX_FONT_SIZE + 1> fonts_;
    std::array<std::unique_ptr<QFontMetricsF>, MAX_FONT_SIZE + 1> metrics_;
    std::array<TextEntry, 48> texts_;
    QStringList families_; // of the application font the fonts above were made from
    std::array<ShadowEntry, 12> shadows_;
    std::array<SpriteEntry, 24> sprites_;
    SpriteEntry* drawing_sprite_ = nullptr;
    std::unique_ptr<QPainter> sprite_painter_;
    QPainter* scene_painter_ = nullptr;
    quint64 clock_ = 0;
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
