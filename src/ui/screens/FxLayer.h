#pragma once

#include "ui/kit/UiServices.h"
#include "ui/screens/BurstKind.h"

#include <QMetaObject>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <QWidget>

#include <optional>

class HudPanel;

// The effects layer over the whole main screen: bursts of coins or golden apples that fly from a
// pressed control to the header's cash or apple pill, and the one-second celebration (confetti and
// a ribbon with a line) of a milestone, a new title or a newly opened branch. Presses go through it.
// It is hidden, listens to no frame and paints nothing while nothing flies; under reduced motion it
// shows nothing at all.
class FxLayer : public QWidget {
    Q_OBJECT

public:
    static constexpr double BURST_SECONDS = 0.6;
    static constexpr double CELEBRATION_SECONDS = 1.0;
    static constexpr int BURST_PARTICLES = 10;
    static constexpr int CONFETTI_PIECES = 40;

    // One coin or apple of a burst: the offset it pops out to before it flies, and when it leaves.
    struct Particle {
        QPointF pop;
        double delay = 0;
    };
    // The particles of every burst, in their order; the same for every burst.
    static Particle particle(int index);
    // How far a particle is along its way `t` seconds into the burst: 0 before it leaves, 1 on the pill.
    static double particle_progress(const Particle& p, double t);
    // Where it is then: at `from` until it leaves, exactly at `to` from BURST_SECONDS on.
    static QPointF particle_position(const QPointF& from, const QPointF& to, const Particle& p, double t);

    FxLayer(const UiServices& ui, const HudPanel& hud, QWidget* parent = nullptr);

    // A burst from `from` (global coordinates) to the header's pill for `kind`.
    void burst(const QPoint& from, BurstKind kind);
    // Confetti and a ribbon with `line` over the screen below the header; a new one replaces it.
    void celebrate(const QString& line);

    bool is_active() const { return !bursts_.isEmpty() || celebration_.has_value(); }
    bool is_listening() const { return bool(frame_connection_); }
    int burst_count() const { return int(bursts_.size()); }
    // The line of the celebration on show; empty when none is.
    QString celebration_line() const { return celebration_ ? celebration_->line : QString(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Burst {
        QPointF from;
        QPointF to;
        BurstKind kind = BurstKind::Coins;
        double elapsed = 0;
        QRectF bounds; // everything the burst paints, in the layer's coordinates
    };
    struct Celebration {
        QString line;
        double elapsed = 0;
    };

    bool motion_allowed() const;
    void begin();
    void advance(double delta);
    void update_listening();
    // The screen below the header, where celebrations play.
    QRectF stage() const;
    const QPixmap& sprite(BurstKind kind);
    void paint_burst(QPainter& painter, const Burst& burst);
    void paint_confetti(QPainter& painter, double t, const QRectF& area) const;
    void paint_ribbon(QPainter& painter, double t, const QRectF& area) const;

    QVector<Burst> bursts_;
    std::optional<Celebration> celebration_;
    QPixmap coin_;
    QPixmap apple_;
    QMetaObject::Connection frame_connection_;
    const HudPanel& hud_;
    const UiServices ui_;
};
