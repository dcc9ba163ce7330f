#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// One of the game's 32 named pictograms, drawn with filled shapes and strokes in a primary and a
// secondary colour, scaled from the unit r = 0.42 × the smaller side and centred. Ignores pointer input.
class UiIcon : public QWidget {
    Q_OBJECT

public:
    static inline const QColor DEFAULT_SECONDARY{0xF2, 0xC9, 0x4C};

    explicit UiIcon(QWidget* parent = nullptr);

    // A new icon with a minimum size of sz × sz.
    static UiIcon* make(const QString& name_id, int sz = 20, const QColor& col = Qt::white,
                        const QColor& sec = DEFAULT_SECONDARY);

    // Replaces the name and both colours (an invalid colour keeps the current one) and repaints.
    void set_icon(const QString& name, const QColor& col = QColor(), const QColor& sec = QColor());
    void set_color(const QColor& col);

    const QString& icon_name() const { return icon_name_; }
    const QColor& icon_color() const { return icon_color_; }
    const QColor& secondary_color() const { return secondary_color_; }

    // Every name that has its own drawing, in the order of the icon table.
    static const QStringList& NAMES();

    // Paints the named icon into `rect` of any painter (the widget paints itself with it).
    static void paint_icon(QPainter& painter, const QRectF& rect, const QString& name, const QColor& col,
                           const QColor& sec);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_name_ = QStringLiteral("shop");
    QColor icon_color_ = Qt::white;
    QColor secondary_color_ = DEFAULT_SECONDARY;
};
