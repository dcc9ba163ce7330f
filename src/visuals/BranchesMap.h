#pragma once

#include "ui/kit/UiServices.h"
#include "visuals/ScenePainter.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <array>

// The small town map at the top of the branches tab: parks, blocks, the coast, a railway, houses
// and trees, the four branches as pins joined by a winding road, and a compass. It pulls the
// player's branches from the game when first shown, on refresh_map and on every theme change,
// animates only while visible, and reports which pin is pressed; what a press does is the tab's
// business. Every press inside it is taken.
class BranchesMap : public QWidget {
    Q_OBJECT

public:
    struct BranchPin {
        const char* id;
        const char* label_tr;
        const char* label_en;
        QPointF pos; // fractions of the width and height
    };
    // The pins in road order.
    static const std::array<BranchPin, 4> BRANCH_ORDER;

    struct PinHit {
        const char* id = nullptr;
        QPointF centre;
        double radius = 0;
    };

    static constexpr double TAP_RADIUS = 28.0;
    static constexpr QSize MIN_SIZE{300, 210};

    explicit BranchesMap(const UiServices& ui, QWidget* parent = nullptr);
    ~BranchesMap() override;

    // Pulls the branches, language and theme, and repaints.
    void refresh_map();
    // The per-frame update; does nothing while the widget is not visible.
    void process_frame(double delta);

    // ---- State, for hosts and tests ------------------------------------------------------------
    double time() const { return time_; }
    const QString& current_id() const { return current_id_; }
    bool is_unlocked(const QString& branch_id) const;
    // The first locked pin in road order; empty when every branch is open.
    const QString& next_unlockable_id() const { return next_id_; }
    const QString& language() const { return language_; }
    bool is_dark() const { return dark_; }
    double pin_bounce(const QString& branch_id) const;
    // The pins of the last paint, in road order; empty entries before the first paint.
    const std::array<PinHit, 4>& pin_hits() const { return pin_hits_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void branch_selected(const QString& branch_id);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The map's own colour pair for the theme, and the palette colours it borrows.
    struct Palette {
        QColor land, park, town_block, road_bed, sea, deep_sea, sand;
        QColor tree_crown, tree_side, tree_trunk, roof_a, roof_b, house_wall, railway;
        QColor locked_dash, locked_fill, locked_ring;
        QColor border, text, green, gold, surface;
    };
    Palette palette() const;

    void paint_land(const Palette& c);
    void paint_parks_and_blocks(const Palette& c);
    void paint_coast(const Palette& c);
    void paint_waves_and_boat();
    void paint_railway(const Palette& c);
    void paint_houses(const Palette& c);
    void paint_trees(const Palette& c);
    void paint_roads(const Palette& c);
    void paint_road_bed(const QPointF* points, int count, const QColor& color);
    void paint_dashes(const QPointF* points, int count, const QColor& color);
    void paint_compass(const Palette& c);
    void paint_pin(int index, const Palette& c);
    void paint_house(const QRectF& walls, const QColor& roof, const Palette& c);

    double time_ = 0;
    std::array<double, 4> pin_bounce_{};
    std::array<PinHit, 4> pin_hits_{};
    QString current_id_ = QStringLiteral("mahalle");
    std::array<bool, 4> unlocked_{true, false, false, false};
    QString next_id_ = QStringLiteral("carsi");
    QString language_ = QStringLiteral("tr");
    bool dark_ = false;
    bool shown_once_ = false;
    double w_ = 0;
    double h_ = 0;
    ScenePainter pen_;
    const UiServices ui_;
};
