/*
 * Draws short effects over the main screen: sprites that arc from a control to a header pill, and
 * a ribbon among falling confetti. burst() and celebrate() store what is to play and call begin(),
 * which shows the layer and subscribes to the frame driver. advance() then ages the stored
 * effects, drops finished ones and requests a repaint, while paintEvent() works out the picture
 * from the elapsed seconds, so particles and confetti keep no state of their own. When the last
 * effect ends, the layer unsubscribes and hides. Bursts pile up in a list; a celebration has a
 * single slot.
 */
#include "ui/screens/FxLayer.h"

#include "core/FrameDriver.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/Preferences.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/UiIcon.h"
#include "ui/screens/HudPanel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

struct FxStyle {
    // Bursts.
    double sprite_size = 22;
    double pop_share = 0.3; // of each particle's way: the pop out of the control, then the flight
    double pop_min = 30;
    double pop_step = 6;
    double fan_degrees = 140; // the pops spread over an upward fan this wide
    double bend = 0.6;        // how far past its pop a particle swings out, in pops
    // Seconds between one particle leaving and the next: the tenth leaves at 9 * 0.012 = 0.108 s.
    // The largest delay has to stay below BURST_SECONDS, because particle_progress() divides by
    // the difference.
    double delay_step = 0.012;
    double fade_share = 0.1; // the last part of the way, where a particle fades into the pill
    QColor coin = DesignColors::GOLD;
    QColor lira_sign{0x1C, 0x57, 0x3A};
    QColor apple = DesignColors::GOLD;

    // Confetti.
    std::array<QColor, 5> confetti{DesignColors::GOLD, DesignColors::CORAL, DesignColors::GREEN,
                                   DesignColors::BLUE, QColor(Qt::white)};
    QSizeF piece{9, 5};
    // paint_confetti() multiplies this by 0.7 to 1.0, so pieces fall between 0.42 and 0.6 of the
    // stage's height.
    double fall_share = 0.6; // of the stage's height, for the slowest piece
    double sway = 10;
    double fade_out = 0.3; // seconds

    // Ribbon.
    double ribbon_height = 50;
    double ribbon_top_share = 0.22; // where on the stage its centre sits
    double ribbon_side = 24;        // free room to the stage's edges
    double ribbon_pad = 34;
    double tail_width = 22;
    double tail_drop = 8;
    int ribbon_font = 18;
    int ribbon_border = 2;
    QColor ribbon_fill = DesignColors::GOLD;
    QColor ribbon_edge{0x1C, 0x57, 0x3A};
    QColor tail_fill{0xC9, 0x9A, 0x2E};
    QColor ribbon_text = DesignColors::INK;
    double pop_in = 0.2;  // seconds to grow to full size
    double ribbon_fade = 0.25; // seconds of fading at the end
};
const FxStyle STYLE;

// Fast start, soft landing: halfway through the time, 1 - 0.5^3 = 0.875 of the way is done.
double ease_out(double u) { return 1.0 - std::pow(1.0 - u, 3); }

// A slight overshoot before it settles, for the ribbon popping in.
double ease_out_back(double u)
{
    // Sets the size of the overshoot: the curve runs from 0 at u = 0 through 1.0875 at u = 0.5 to
    // a peak near 1.1, then back to exactly 1 at u = 1.
    constexpr double S = 1.7;
    const double v = u - 1.0;
    return 1.0 + (S + 1.0) * v * v * v + S * v * v;
}

// A stable fraction in [0, 1) for a piece of confetti, so every celebration looks alike.
double fraction(int index, double step) { return std::fmod(index * step, 1.0); }

QPixmap make_sprite(const QString& icon, const QColor& col, const QColor& sec, qreal dpr)
{
    // Rounded up to whole device pixels, so a ratio of 1.25 gives 27.5 and thus 28. With the ratio
    // set on the pixmap before painting starts, the icon is still drawn in logical units.
    const int side = int(std::ceil(STYLE.sprite_size * dpr));
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    UiIcon::paint_icon(painter, QRectF(0, 0, STYLE.sprite_size, STYLE.sprite_size), icon, col, sec);
    return pixmap;
}

} // namespace

// ---- Particle paths ------------------------------------------------------------------------

FxLayer::Particle FxLayer::particle(int index)
{
    // Golden-angle steps spread the pops evenly over the fan, whatever the count.
    constexpr double PI = std::numbers::pi;
    const double spread = std::fmod(index * 137.5, STYLE.fan_degrees) - STYLE.fan_degrees / 2.0;
    // Widget y grows downwards, so -90 degrees points straight up.
    const double angle = (-90.0 + spread) * PI / 180.0;
    // index * 3 % 5 runs 0, 3, 1, 4, 2, so neighbours pop to different distances: 30, 48, 36, 54,
    // 42, then the same again.
    const double distance = STYLE.pop_min + (index * 3 % 5) * STYLE.pop_step;
    return {QPointF(std::cos(angle), std::sin(angle)) * distance, index * STYLE.delay_step};
}

// Late leavers travel faster so that all particles land together: with a delay of 0.108 s the way
// takes 0.492 s, and at t = 0.354 s that particle is at 0.5.
double FxLayer::particle_progress(const Particle& p, double t)
{
    if (t >= BURST_SECONDS)
        return 1.0;
    return std::clamp((t - p.delay) / (BURST_SECONDS - p.delay), 0.0, 1.0);
}

QPointF FxLayer::particle_position(const QPointF& from, const QPointF& to, const Particle& p, double t)
{
    // The two ends return the given points themselves, free of rounding from the curve.
    const double u = particle_progress(p, t);
    if (u <= 0.0)
        return from;
    if (u >= 1.0)
        return to;
    const QPointF popped = from + p.pop;
    if (u < STYLE.pop_share)
        return from + p.pop * ease_out(u / STYLE.pop_share);
    // The flight carries on outwards a little before it turns to the pill, quickening as it goes.
    const double w = (u - STYLE.pop_share) / (1.0 - STYLE.pop_share);
    const QPointF bend = popped + p.pop * STYLE.bend;
    // A quadratic Bezier curve with the bend as its control point. At w = 0 it equals the popped
    // point, so the flight joins the pop without a jump.
    return (1.0 - w) * (1.0 - w) * popped + 2.0 * (1.0 - w) * w * bend + w * w * to;
}

// ---- Requests ------------------------------------------------------------------------------

FxLayer::FxLayer(const UiServices& ui, const HudPanel& hud, QWidget* parent) : QWidget(parent), hud_(hud), ui_(ui)
{
    // The layer covers the whole screen while an effect plays; without this it would swallow
    // presses meant for the controls below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();

    // Without a game state no celebration starts by itself, but burst() and celebrate() still work
    // when called.
    GameState* game = ui_.game;
    if (!game)
        return;
    connect(game, &GameState::title_upgraded, this, [this](const TitleDef& title) {
        celebrate(ui_.text("fx_new_title", {{QStringLiteral("name"), ui_.name(title)}}));
    });
    connect(game, &GameState::milestone_reached, this, [this] { celebrate(ui_.text("fx_milestone")); });
    connect(game, &GameState::branch_opened, this, [this](const QString& branch_id) {
        const BranchDef& row = ui_.game->config().get_branch_def(branch_id);
        celebrate(ui_.text("fx_branch_opened", {{QStringLiteral("name"), ui_.name(row)}}));
    });
}

// Elapsed time advances only on frames, so without a frame driver an effect would never end.
// Missing preferences count as motion allowed.
bool FxLayer::motion_allowed() const { return ui_.frames && !(ui_.prefs && ui_.prefs->reduce_motion()); }

void FxLayer::burst(const QPoint& from, BurstKind kind)
{
    QWidget* target = hud_.burst_target(kind);
    if (!motion_allowed() || !target)
        return;
    Burst burst;
    // Both ends are turned into layer coordinates once, here; a control rebuilt or moved
    // afterwards does not change the path.
    burst.from = mapFromGlobal(QPointF(from));
    burst.to = mapFromGlobal(QPointF(target->mapToGlobal(target->rect().center())));
    burst.kind = kind;
    QRectF bounds(burst.from, burst.to);
    // A pill above or left of the control gives the raw rectangle negative sides.
    bounds = bounds.normalized();
    for (int i = 0; i < BURST_PARTICLES; ++i) {
        const QPointF pop = particle(i).pop;
        // The curve stays inside what its points span: the pop and the bend past it.
        for (const QPointF& corner : {burst.from + pop, burst.from + (1.0 + STYLE.bend) * pop})
            bounds = bounds.united(QRectF(corner, QSizeF(1, 1)));
    }
    // Sprites are centred on the path and reach half their size past it, so a full size leaves
    // room for smoothing at the edges.
    const double margin = STYLE.sprite_size;
    burst.bounds = bounds.adjusted(-margin, -margin, margin, margin);
    bursts_.append(burst);
    begin();
}

void FxLayer::celebrate(const QString& line)
{
    if (!motion_allowed())
        return;
    // Starting again at zero seconds also restarts the ribbon's pop and the confetti.
    celebration_ = Celebration{line, 0};
    begin();
}

// Call it after the effect is stored: update_listening() asks is_active(), and with nothing stored
// it would not subscribe.
void FxLayer::begin()
{
    // Taken anew for each effect, since the parent may have been resized while the layer was
    // hidden.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    show();
    raise();
    // The full repaint that follows also wipes a ribbon that has just been replaced.
    update_listening();
    update();
}

// ---- Frames --------------------------------------------------------------------------------

void FxLayer::update_listening()
{
    const bool wanted = ui_.frames && is_active();
    // Does nothing when the state already fits. A second connection would run advance() twice per
    // frame and double the speed.
    if (wanted == bool(frame_connection_))
        return;
    if (wanted) {
        frame_connection_ = connect(ui_.frames, &FrameDriver::frame, this, &FxLayer::advance);
    } else {
        disconnect(frame_connection_);
        frame_connection_ = {};
    }
}

void FxLayer::advance(double delta)
{
    // A negative step must not turn an effect back.
    delta = std::max(0.0, delta);
    // What the last frame painted is cleared; what this one paints is drawn.
    QRectF dirty;
    // Areas are gathered before finished effects are removed, so their last picture is cleared
    // too. A burst's bounds cover its whole path, which makes one rectangle enough for both the
    // old and the new frame.
    for (Burst& burst : bursts_) {
        dirty = dirty.united(burst.bounds);
        burst.elapsed += delta;
    }
    bursts_.removeIf([](const Burst& burst) { return burst.elapsed >= BURST_SECONDS; });
    if (celebration_) {
        dirty = dirty.united(stage());
        celebration_->elapsed += delta;
        if (celebration_->elapsed >= CELEBRATION_SECONDS)
            celebration_.reset();
    }

    // Unsubscribes in the same frame in which the last effect ended.
    update_listening();
    if (!is_active()) {
        hide();
        return;
    }
    // A dialog opened since the effect began lies over it otherwise.
    raise();
    update(dirty.toAlignedRect());
}

// ---- Painting ------------------------------------------------------------------------------

QRectF FxLayer::stage() const
{
    const QPoint hud_bottom = mapFromGlobal(hud_.mapToGlobal(QPoint(0, hud_.height())));
    // With the header's bottom at 60 in a layer 800 high, the stage is the lower 740. The clamp
    // keeps its height from going negative when the header lies outside the layer.
    return QRectF(rect()).adjusted(0, std::clamp(hud_bottom.y(), 0, height()), 0, 0);
}

const QPixmap& FxLayer::sprite(BurstKind kind)
{
    QPixmap& pixmap = kind == BurstKind::Apples ? apple_ : coin_;
    // Drawn on first use and again when the device pixel ratio changes, as when the window moves
    // to another screen.
    if (pixmap.isNull() || pixmap.devicePixelRatio() != devicePixelRatioF()) {
        pixmap = kind == BurstKind::Apples
                     ? make_sprite(QStringLiteral("apple"), STYLE.apple, UiIcon::DEFAULT_SECONDARY, devicePixelRatioF())
                     : make_sprite(QStringLiteral("coin"), STYLE.coin, STYLE.lira_sign, devicePixelRatioF());
    }
    return pixmap;
}

void FxLayer::paintEvent(QPaintEvent*)
{
    if (!is_active())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (celebration_) {
        const QRectF area = stage();
        paint_confetti(painter, celebration_->elapsed, area);
        paint_ribbon(painter, celebration_->elapsed, area);
    }
    for (const Burst& burst : std::as_const(bursts_))
        paint_burst(painter, burst);
}

void FxLayer::paint_burst(QPainter& painter, const Burst& burst)
{
    const QPixmap& image = sprite(burst.kind);
    for (int i = 0; i < BURST_PARTICLES; ++i) {
        const Particle p = particle(i);
        const double u = particle_progress(p, burst.elapsed);
        // Particles that have not left yet or have already landed are not drawn, so nothing sits
        // on the control or the pill.
        if (u <= 0.0 || u >= 1.0)
            continue;
        // Grows as it pops out, shrinks a little on the way, fades into the pill.
        const double scale = u < STYLE.pop_share ? 0.6 + 0.4 * ease_out(u / STYLE.pop_share)
                                                 : 1.0 - 0.3 * (u - STYLE.pop_share) / (1.0 - STYLE.pop_share);
        const double side = STYLE.sprite_size * scale;
        const QPointF at = particle_position(burst.from, burst.to, p, burst.elapsed);
        // Opaque until u = 0.9, then fading evenly: 0.5 at u = 0.95.
        painter.setOpacity(std::min(1.0, (1.0 - u) / STYLE.fade_share));
        // The source rectangle is in the pixmap's device pixels, the target in logical units.
        painter.drawPixmap(QRectF(at.x() - side / 2, at.y() - side / 2, side, side), image, QRectF(image.rect()));
    }
    painter.setOpacity(1.0);
}

void FxLayer::paint_confetti(QPainter& painter, double t, const QRectF& area) const
{
    // Fades during the last 0.3 s: at t = 0.85 the opacity is 0.5.
    const double fade = std::clamp((CELEBRATION_SECONDS - t) / STYLE.fade_out, 0.0, 1.0);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < CONFETTI_PIECES; ++i) {
        // Multiples of 0.618034 scatter the pieces across the width: 0, 0.618, 0.236, 0.854 and so
        // on.
        const double x0 = area.left() + area.width() * fraction(i, 0.618034);
        // Pieces start above the stage in five staggered rows, 9 to 65 over its top edge.
        const double y0 = area.top() - STYLE.piece.width() - (i % 5) * 14.0;
        const double fall = area.height() * STYLE.fall_share * (0.7 + 0.3 * fraction(i, 0.371));
        const double u = t / CELEBRATION_SECONDS;
        // The index shifts the phase, so pieces do not sway in step.
        const double x = x0 + STYLE.sway * std::sin(u * 7.0 + i);
        const double y = y0 + fall * ease_out(u);
        painter.save();
        painter.translate(x, y);
        // One and a half turns over the celebration, odd pieces clockwise and even ones the other
        // way.
        painter.rotate(fraction(i, 0.29) * 360.0 + u * 540.0 * (i % 2 ? 1 : -1));
        painter.setOpacity(fade);
        painter.setBrush(STYLE.confetti[size_t(i) % STYLE.confetti.size()]);
        painter.drawRect(QRectF(QPointF(-STYLE.piece.width() / 2, -STYLE.piece.height() / 2), STYLE.piece));
        painter.restore();
    }
    painter.setOpacity(1.0);
}

// Reads the line from celebration_, so call it only while a celebration is set.
void FxLayer::paint_ribbon(QPainter& painter, double t, const QRectF& area) const
{
    QFont font = this->font();
    font.setPixelSize(STYLE.ribbon_font);
    font.setBold(true);
    const QFontMetricsF metrics(font);
    // Leaves room for the tails and the side margins: a stage 400 wide allows a band of 400 - 2 *
    // (24 + 22) = 308.
    const double max_w = std::max(0.0, area.width() - 2 * (STYLE.ribbon_side + STYLE.tail_width));
    const double w = std::min(max_w, metrics.horizontalAdvance(celebration_->line) + 2 * STYLE.ribbon_pad);
    const double h = STYLE.ribbon_height;
    const QPointF centre(area.center().x(), area.top() + area.height() * STYLE.ribbon_top_share);

    painter.save();
    // With the origin at the ribbon's centre, scaling grows it from the middle.
    painter.translate(centre);
    const double grow = t < STYLE.pop_in ? ease_out_back(t / STYLE.pop_in) : 1.0;
    painter.scale(grow, grow);
    painter.setOpacity(std::clamp((CELEBRATION_SECONDS - t) / STYLE.ribbon_fade, 0.0, 1.0));

    // Tails: notched ends folded behind the band, a little lower.
    painter.setPen(Qt::NoPen);
    painter.setBrush(STYLE.tail_fill);
    for (const double side : {-1.0, 1.0}) {
        // The tails reach 4 under the band, which is painted later and hides the seam.
        const double inner = side * (w / 2 - 4);
        const double outer = side * (w / 2 + STYLE.tail_width);
        const double top = -h / 2 + STYLE.tail_drop;
        const double bottom = h / 2 + STYLE.tail_drop;
        QPainterPath tail;
        tail.moveTo(inner, top);
        tail.lineTo(outer, top);
        // The notch cuts 0.45 * 22 = 9.9 back towards the band at mid height.
        tail.lineTo(outer - side * STYLE.tail_width * 0.45, (top + bottom) / 2);
        tail.lineTo(outer, bottom);
        tail.lineTo(inner, bottom);
        tail.closeSubpath();
        painter.drawPath(tail);
    }

    // Band.
    const QRectF band(-w / 2, -h / 2, w, h);
    painter.setPen(QPen(STYLE.ribbon_edge, STYLE.ribbon_border));
    painter.setBrush(STYLE.ribbon_fill);
    painter.drawRoundedRect(band, 8, 8);

    // Line.
    painter.setFont(font);
    painter.setPen(STYLE.ribbon_text);
    // The line may use half of the normal padding before it is cut: in a band limited to 308, text
    // wider than 274 ends in an ellipsis.
    const QString line = metrics.elidedText(celebration_->line, Qt::ElideRight, w - STYLE.ribbon_pad);
    painter.drawText(band, Qt::AlignCenter, line);
    painter.restore();
}
