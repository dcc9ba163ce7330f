#pragma once

#include "ui/kit/PanelLook.h"
#include "ui/kit/PanelPainter.h"

#include <QRegion>
#include <QSet>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

// The game's container: a rounded body with an optional border and a soft shadow, all painted by
// the panel inside its own bounds. Its contents margins are the shadow's room plus the padding, so a
// layout set on it with zero margins (make_column / make_row) lays the content out inside the body.
//
// Children are clipped to the rounded body. Painted kit elements stay inside their own rounded
// shapes and never reach a corner, so most children need nothing; a direct child whose rectangle
// leaves the body gets the body's outline as its mask. A mask is not antialiased, which is why it is
// only set where a child really overlaps the rounded edge.
class RoundedPanel : public QWidget {
    Q_OBJECT

public:
    explicit RoundedPanel(const PanelLook& look = {}, QWidget* parent = nullptr);

    const PanelLook& look() const { return look_; }
    // Screens rebuild with new colours (theme changes) through this, keeping the panel's children.
    void set_look(const PanelLook& look);

    // The body inside the shadow's room, in the panel's coordinates.
    QRectF body_rect() const;

    // Install a zero-margin column or row: the panel's own margins already hold the padding.
    QVBoxLayout* make_column(int spacing = 0);
    QHBoxLayout* make_row(int spacing = 0);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update_masks();
    void update_mask(QWidget* child);
    // The body's outline as a region, in the panel's coordinates.
    const QRegion& outline();

    PanelLook look_;
    PanelPainter painter_;
    QSet<const QObject*> masked_children_; // compared only, never dereferenced: they may be gone
    QRegion outline_;
    QRectF outline_body_;
    int outline_radius_ = 0;
    unsigned outline_corners_ = 0;
};
