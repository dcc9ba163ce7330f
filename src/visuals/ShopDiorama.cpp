/*
 * Animates and paints the shop: take_snapshot reads the game or a visited shop's record into
 * snap_, process_frame moves customers, weather and timers, and paint_scene draws both into
 * picture_. revision_ links these steps: whatever alters the drawn scene calls changed() to
 * outdate the picture, then update() to have Qt paint. Sale popups bypass this, being drawn over
 * the copied picture and repainted by their own area. Drawing also records where the crates and
 * the event figure stand, and mousePressEvent tests against those rectangles, so taps match the
 * last drawn picture.
 */
#include "visuals/ShopDiorama.h"

#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Preferences.h"
#include "ui/kit/TouchTargets.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Diorama;

namespace {

constexpr double TWO_PI = 2 * std::numbers::pi;

// Values of the snapshot that differ by where the diorama is shown.
struct SnapshotDefaults {
    double morale;
    // In percent: the game path fills the same snapshot field from congestion_pct.
    double congestion;
    double customers_per_min;
};
// These stand in for figures that take_visiting_snapshot does not read from the visited record.
constexpr SnapshotDefaults VISITING{90, 55, 22};
constexpr SnapshotDefaults WITHOUT_GAME{88, 50, 18};
constexpr int WITHOUT_GAME_REGISTERS = 2;
constexpr double MISSING_BRANCH_MORALE = 85;

struct DioramaStyle {
    QSize size_hint{540, 310};
    // Must be above 0, because the copy loop in paintEvent advances by it and would not end
    // otherwise.
    int copy_band_rows = 64; // device rows of the picture copied at a time
};
const DioramaStyle STYLE;

// Mascot ids are lowered on both snapshot paths, so the drawing code meets one spelling whatever
// the source's case.
QStringList lower_case(const QStringList& list)
{
    QStringList out;
    out.reserve(list.size());
    for (const QString& s : list)
        out << s.toLower();
    return out;
}

} // namespace

ShopDiorama::ShopDiorama(const UiServices& ui, QWidget* parent)
    : QWidget(parent)
    , ui_(ui)
{
    setMinimumSize(MIN_SIZE);
    // The fixed vertical policy holds the height at the size hint's 310 px in a layout, while the
    // width may grow.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Presses beside the scene's things are the scene's too, never the controls' around it.
    TouchTargets::take_presses(this);
    // The scene is opaque: Qt need not paint a background under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Room for the full limit up front, so adding popups does not reallocate the vector.
    popups_.reserve(POPUP_LIMIT);

    // Both builders draw from the one seeded random_, so the order of these calls, and of the
    // draws inside them, decides which value each particle and customer gets. An extra draw shifts
    // every value after it.
    build_particles();
    build_customers();
    take_snapshot();
    // Without a frame driver nothing is connected, and the scene moves only when the host calls
    // process_frame itself.
    if (FrameDriver* frames = ui_.frames)
        connect(frames, &FrameDriver::frame, this, &ShopDiorama::process_frame);
    update();
}

ShopDiorama::~ShopDiorama() = default;

QSize ShopDiorama::sizeHint() const { return STYLE.size_hint; }
QSize ShopDiorama::minimumSizeHint() const { return MIN_SIZE; }

// ---- Creation -------------------------------------------------------------------------------------

void ShopDiorama::build_particles()
{
    // Positions are fractions of the scene, with speed in scene heights per second before the
    // weather's own factor. The random phase keeps the flakes and leaves from swaying in step.
    for (WeatherParticle& p : particles_) {
        p.x = random_.uniform();
        p.y = random_.uniform();
        p.speed = random_.uniform(0.18, 0.55);
        p.size = random_.uniform(1.6, 3.6);
        p.phase = random_.uniform(0, TWO_PI);
    }
}

void ShopDiorama::build_customers()
{
    // Looks come from the slot number, so they repeat from run to run and survive a customer's
    // return. With ten slots, 1, 4 and 7 wear a scarf and 2 and 6 a cap; slot 10 would be the
    // first with both, just outside the pool.
    for (int i = 0; i < CUSTOMER_POOL; ++i) {
        DioramaCustomer& c = customers_[size_t(i)];
        c.dir = i % 2 == 0 ? 1 : -1;
        c.x = random_.uniform(0.05, 0.95);
        c.speed = random_.uniform(0.05, 0.105);
        // Replaced on arrival, as is dir on the first step: a customer starts out walking in, and
        // that state does not read the timer.
        c.wait_timer = random_.uniform(1.2, 4.0);
        c.target_x = random_.uniform(0.18, 0.82);
        c.lane = random_.uniform();
        c.state = DioramaCustomer::WalkingIn;
        c.shirt = QColor::fromRgb(CUSTOMER_SHIRTS[size_t(i) % CUSTOMER_SHIRTS.size()]);
        c.skin = QColor::fromRgb(SKIN_TONES[size_t(i) % SKIN_TONES.size()]);
        c.hair = QColor::fromRgb(HAIR_COLORS[size_t(i) % HAIR_COLORS.size()]);
        c.scarf = QColor::fromRgb(SCARF_COLORS[size_t(i) % SCARF_COLORS.size()]);
        c.has_scarf = i % 3 == 1;
        c.has_cap = i % 4 == 2;
        c.bob_phase = random_.uniform(0, TWO_PI);
        c.has_bag = false;
    }
}

// ---- Operations -----------------------------------------------------------------------------------

void ShopDiorama::set_branch(const QString& branch_id)
{
    const QString id = branch_id.isEmpty() ? QStringLiteral("mahalle") : branch_id;
    // An unchanged id returns before the snapshot; refresh_visuals is the call that forces one.
    if (id == branch_id_)
        return;
    branch_id_ = id;
    take_snapshot();
    // Needed besides take_snapshot, whose comparison covers snap_ alone: the backdrop is chosen
    // from branch_id_, so two branches with equal snapshots still need a new picture.
    changed();
    update();
}

// Stores the record first, because take_snapshot chooses its source by visiting_ and then reads
// visiting_data_. Turning the mode off drops the record.
void ShopDiorama::set_visiting_mode(bool active, const QVariantMap& shop_data)
{
    visiting_ = active;
    // QVariantMap copies are values: later changes to the caller's map do not reach this one.
    visiting_data_ = active ? shop_data : QVariantMap();
    if (active) {
        const QString branch = shop_data.value(QStringLiteral("active_branch"), QStringLiteral("mahalle")).toString();
        // An id that is_branch_id rejects leaves the current branch in place; a record without the
        // key counts as "mahalle".
        if (is_branch_id(branch))
            branch_id_ = branch;
    }
    take_snapshot();
    changed();
    update();
}

void ShopDiorama::set_visiting_mode(bool active, const QJsonObject& shop_data)
{
    set_visiting_mode(active, shop_data.toVariantMap());
}

void ShopDiorama::spawn_sale_popup(double amount)
{
    // Written as a negation so that NaN is turned away too, since every comparison with NaN is
    // false.
    if (!(amount > 0))
        return;
    // Popups are appended as they are made, so the front one is the oldest and makes room for the
    // fifteenth.
    if (popups_.size() >= size_t(POPUP_LIMIT))
        popups_.erase(popups_.begin());

    const I18n* i18n = ui_.i18n;
    const PopupLook look = popup_look(amount);
    SalePopup popup;
    popup.text = QStringLiteral("+") + (i18n ? i18n->format_money(amount) : local_money_text(amount));
    popup.duration = look.duration;
    popup.color = look.color;
    popup.size = look.size;
    popup.x_norm = random_.uniform(0.22, 0.78);
    popup.y_norm = random_.uniform(0.46, 0.64);
    popup.age = 0;
    popups_.push_back(std::move(popup));
    // No changed() here: the popup is not part of the picture, so repainting its area is enough.
    update(popups_area());
}

void ShopDiorama::refresh_visuals()
{
    take_snapshot();
    update();
}

// Derived from the snapshot, so the number of walkers changes when a snapshot is taken, not
// between two of them.
int ShopDiorama::customer_count() const { return Diorama::customer_count(snap_.congestion, snap_.customers_per_min); }

// Crates are matched by their index in DEFAULT_CRATES, which is also the index into crate_bounce_
// and crate_hits_; the three must keep one order. An unknown id gives 0.
double ShopDiorama::crate_bounce(const QString& upgrade_id) const
{
    for (size_t i = 0; i < DEFAULT_CRATES.size(); ++i)
        if (upgrade_id == QLatin1String(DEFAULT_CRATES[i].id))
            return crate_bounce_[i];
    return 0;
}

QRectF ShopDiorama::crate_hit_rect(int slot) const
{
    return slot >= 0 && slot < int(crate_hits_.size()) ? crate_hits_[size_t(slot)].rect : QRectF();
}

// ---- Snapshot -------------------------------------------------------------------------------------

void ShopDiorama::take_snapshot()
{
    // The old snapshot is kept for comparison, so a timed refresh that finds nothing new does not
    // outdate the picture. This does not schedule a paint; callers do that.
    const DioramaSnapshot before = snap_;
    if (const I18n* i18n = ui_.i18n)
        snap_.language = i18n->lang();
    snap_.crates = DEFAULT_CRATES;
    if (visiting_) {
        take_visiting_snapshot();
    } else {
        snap_.visited_shop_name.clear();
        take_game_snapshot();
    }
    if (!same_picture(before, snap_))
        changed();
}

void ShopDiorama::take_visiting_snapshot()
{
    // The visited shop stands under the viewer's own sky.
    if (const GameState* game = ui_.game) {
        snap_.weather = game->weather;
        snap_.season = game->season;
    }

    const QVariant mascots = visiting_data_.value(QStringLiteral("mascots"));
    snap_.mascots.clear();
    // A value of another type leaves the list empty; cosmetics and upgrades below are guarded in
    // the same way, so a malformed record draws a plainer shop.
    if (mascots.typeId() == QMetaType::QVariantList || mascots.typeId() == QMetaType::QStringList)
        for (const QVariant& m : mascots.toList())
            snap_.mascots << m.toString().toLower();

    const QVariant cosmetics = visiting_data_.value(QStringLiteral("cosmetics"));
    snap_.cosmetics.clear();
    if (cosmetics.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = cosmetics.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            snap_.cosmetics.insert(it.key(), it.value().toString());
    }

    // A visited shop has no waiting event, even if the viewer's own game does.
    snap_.active_event.reset();

    const QVariant summary = visiting_data_.value(QStringLiteral("upgrades_summary"));
    snap_.upgrades.clear();
    if (summary.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = summary.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            snap_.upgrades.insert(it.key(), level_of(it.value()));
    }

    snap_.morale = VISITING.morale;
    snap_.price_policy = 1.0;
    snap_.congestion = VISITING.congestion;
    snap_.customers_per_min = VISITING.customers_per_min;
    // Comes after the upgrades are filled, because the number of registers is worked out from
    // them.
    snap_.register_count = visiting_register_count(snap_.upgrades);
    const QString name = visiting_data_.value(QStringLiteral("shop_name")).toString().trimmed();
    // The name is trimmed first, so one made of spaces gets the fallback as well.
    snap_.visited_shop_name = name.isEmpty() ? QStringLiteral("Komşu Manav") : name;
}

void ShopDiorama::take_game_snapshot()
{
    const GameState* game = ui_.game;
    if (!game) {
        snap_.morale = WITHOUT_GAME.morale;
        snap_.price_policy = 1.0;
        snap_.congestion = WITHOUT_GAME.congestion;
        snap_.customers_per_min = WITHOUT_GAME.customers_per_min;
        snap_.register_count = WITHOUT_GAME_REGISTERS;
        return;
    }

    snap_.weather = game->weather;
    snap_.season = game->season;
    snap_.mascots = lower_case(game->unlocked_mascots);
    snap_.cosmetics = game->equipped_cosmetics;
    snap_.active_event = game->active_event;

    // Cleared before the lookup, so a missing branch does not keep the upgrades of the one drawn
    // before.
    snap_.upgrades.clear();
    const BranchState* branch = game->find_branch(branch_id_);
    if (branch)
        branch->upgrades.for_each([this](const QString& id, int level) { snap_.upgrades.insert(id, level); });
    snap_.morale = branch ? branch->morale : MISSING_BRANCH_MORALE;
    snap_.price_policy = branch ? branch->price_policy : 1.0;

    const PriceMetrics metrics = game->get_price_metrics(branch_id_);
    snap_.congestion = metrics.congestion_pct;
    snap_.customers_per_min = metrics.customers_per_min;
    snap_.register_count = register_count(snap_.upgrades);
}

// ---- Per-frame update -----------------------------------------------------------------------------

void ShopDiorama::process_frame(double delta)
{
    if (!isVisible())
        return;
    // Set by showEvent when the widget appears during a frame. If this call belongs to that same
    // frame its delta is skipped; a later frame counts in full. The mark is cleared in both cases,
    // so it holds back one call at most.
    if (appeared_in_frame_) {
        const FrameDriver* frames = ui_.frames;
        const bool same_frame = frames && frames->frame_count() == appeared_in_frame_;
        appeared_in_frame_ = 0;
        if (same_frame)
            return;
    }

    time_ += delta;
    snapshot_timer_ += delta;
    if (snapshot_timer_ >= SNAPSHOT_INTERVAL) {
        // Reset to 0 rather than reduced by the interval, so one long delta causes a single
        // snapshot and not a burst.
        snapshot_timer_ = 0;
        take_snapshot();
    }

    // A tapped crate squashes for about 0.22 s.
    for (double& bounce : crate_bounce_)
        if (bounce > 0)
            bounce = std::max(0.0, bounce - 4.5 * delta);

    // The cat and the gull speak up now and then, whether or not they are drawn.
    cat_meow_timer_ -= delta;
    // The call stays up for about 2 s and the shortest pause is 5.5 s, so one ends before the next
    // starts at ordinary frame times.
    if (cat_meow_timer_ <= 0) {
        cat_meow_timer_ = random_.uniform(5.5, 9.5);
        cat_meow_shown_ = 2.0;
    }
    cat_meow_shown_ = std::max(0.0, cat_meow_shown_ - delta);
    seagull_timer_ -= delta;
    if (seagull_timer_ <= 0) {
        seagull_timer_ = random_.uniform(6.0, 10.5);
        seagull_call_shown_ = 2.0;
    }
    seagull_call_shown_ = std::max(0.0, seagull_call_shown_ - delta);

    update_customers(delta);

    for (SalePopup& popup : popups_)
        popup.age += delta;
    // Runs after the ageing, so a popup disappears in the frame that completes its duration.
    std::erase_if(popups_, [](const SalePopup& p) { return p.age >= p.duration; });

    update_particles(delta);

    // What moved is drawn at the next picture; a paint in between copies the last one. The
    // floating amounts are drawn over it at the quick rate, where they were and where they are.
    const bool saver = ui_.prefs && ui_.prefs->battery_saver();
    // Without the saver and with no crate squashing, frame 1 repaints the popups and frame 2 draws
    // a new picture. With the saver the stride is 4: frames 1 and 3 do nothing, 2 repaints the
    // popups and 4 draws the picture.
    ++frames_since_picture_;
    if (frames_since_picture_ >= repaint_stride()) {
        frames_since_picture_ = 0;
        changed();
        update();
    } else if (!popups_area_.isEmpty() && (!saver || frames_since_picture_ % 2 == 0)) {
        // The old area is included so that the picture is copied back over where the amounts were.
        // It also wipes the last popup once that has expired and popups_area() is empty.
        update(popups_area_ | popups_area());
    }
}

// Worked out afresh on each frame, after the bounces have decayed, so the rate drops back as soon
// as the last crate comes to rest.
int ShopDiorama::repaint_stride() const
{
    const bool quick = std::any_of(crate_bounce_.begin(), crate_bounce_.end(), [](double b) { return b > 0; });
    const int stride = quick ? 1 : 2;
    const Preferences* prefs = ui_.prefs;
    return prefs && prefs->battery_saver() ? 2 * stride : stride;
}

void ShopDiorama::update_customers(double delta)
{
    // The count indexes the pool, so it must not exceed CUSTOMER_POOL. Customers past it stand
    // still where they were and carry on when the count rises again.
    const int n = customer_count();
    for (int i = 0; i < n; ++i) {
        DioramaCustomer& c = customers_[size_t(i)];
        switch (c.state) {
        case DioramaCustomer::WalkingIn: {
            const double step = c.speed * delta;
            // Landing exactly on the target once it is within one step keeps a customer from
            // overshooting and jittering around it. At speed 0.1 and a delta of 0.02 s, a step is
            // 0.002 of the width.
            if (std::fabs(c.target_x - c.x) <= step) {
                c.x = c.target_x;
                c.state = DioramaCustomer::Browsing;
                c.wait_timer = random_.uniform(1.4, 3.6);
            } else {
                c.dir = c.target_x > c.x ? 1 : -1;
                c.x += c.dir * step;
            }
            break;
        }
        case DioramaCustomer::Browsing:
            c.wait_timer -= delta;
            if (c.wait_timer <= 0) {
                c.state = DioramaCustomer::Leaving;
                // The bag marks a finished visit; it is taken away when the slot starts its next
                // one.
                c.has_bag = true;
                c.dir = random_.uniform() > 0.5 ? 1 : -1;
            }
            break;
        case DioramaCustomer::Leaving:
            c.x += c.dir * c.speed * 1.15 * delta;
            // Customers leave a little beyond the edge, so they are out of sight before they are
            // reused. They come back at -0.06 or 1.06, on a side that does not depend on where
            // they left.
            if (c.x < -0.08 || c.x > 1.08) {
                // A new customer in the same slot: same looks and pace, a fresh errand.
                if (random_.uniform() > 0.5) {
                    c.x = -0.06;
                    c.dir = 1;
                } else {
                    c.x = 1.06;
                    c.dir = -1;
                }
                c.target_x = random_.uniform(0.16, 0.84);
                c.lane = random_.uniform();
                c.has_bag = false;
                c.state = DioramaCustomer::WalkingIn;
            }
            break;
        }
    }
}

void ShopDiorama::update_particles(double delta)
{
    const WeatherFlags flags = weather_flags(snap_.weather, snap_.season);
    if (!flags.rain && !flags.snow && !flags.autumn)
        return;
    // Slows the distance covered, not the rhythm of the sway, which still follows time_.
    if (const Preferences* prefs = ui_.prefs; prefs && prefs->reduce_motion())
        delta *= REDUCED_WEATHER_PACE;
    for (WeatherParticle& p : particles_) {
        // If several flags are set, rain decides the movement before snow, and snow before autumn.
        if (flags.rain) {
            // Fast, slanting to the left.
            p.y += p.speed * 2.4 * delta;
            p.x -= p.speed * 0.55 * delta;
        } else if (flags.snow) {
            p.y += p.speed * 0.45 * delta;
            p.x += std::sin(1.8 * time_ + p.phase) * 0.04 * delta;
        } else {
            p.y += p.speed * 0.38 * delta;
            p.x += std::sin(2.2 * time_ + p.phase) * 0.07 * delta;
        }
        if (p.y > 1.06) {
            p.y = -0.05;
            // The range runs past the right edge because rain drifts left as it falls; starting at
            // 1.0 or less would thin it out on the lower right.
            p.x = random_.uniform(0, 1.15);
        }
        // Sideways wrapping re-enters inside the opposite limit, at 1.08 against 1.15 and -0.04
        // against -0.1, so a particle does not wrap straight back.
        if (p.x < -0.1)
            p.x = 1.08;
        else if (p.x > 1.15)
            p.x = -0.04;
    }
}

// ---- Input ----------------------------------------------------------------------------------------

void ShopDiorama::mousePressEvent(QMouseEvent* event)
{
    // Every press inside the scene is ours, counted or not.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF point = event->position();

    // Tested before the crates because the figure is painted over them, so where they overlap the
    // press goes to what is seen on top.
    if (!visiting_ && snap_.active_event && event_figure_rect_.contains(point)) {
        emit event_npc_tapped();
        return;
    }
    for (size_t i = 0; i < crate_hits_.size(); ++i) {
        const CrateHit& hit = crate_hits_[i];
        // A null id marks a slot that no paint has filled, such as before the first picture.
        if (hit.id && hit.rect.contains(point)) {
            // Full squash; process_frame brings it down to 0, and until then repaint_stride asks
            // for the quick rate.
            crate_bounce_[i] = 1.0;
            changed();
            emit crate_tapped(QString::fromLatin1(hit.id));
            update();
            return;
        }
    }
}

// ---- Paint ----------------------------------------------------------------------------------------

void ShopDiorama::paintEvent(QPaintEvent* event)
{
    const double w = width();
    const double h = height();
    if (w < 10 || h < 10) {
        // Nothing is on screen, so nothing can be tapped.
        crate_hits_.fill(CrateHit());
        event_figure_rect_ = QRectF();
        picture_key_.reset();
        picture_ = QImage();
        return;
    }

    const qreal dpr = devicePixelRatioF();
    // time_ is not part of the key, so a paint caused by something else copies the old picture
    // even though the animation has moved on.
    const PictureKey key{revision_, size(), dpr};
    if (picture_key_ != key) {
        // The screen's own premultiplied format at its pixel ratio: the copy below is a plain blend.
        const QSize pixels = (QSizeF(size()) * dpr).toSize();
        // The image is reused while size and ratio fit, with the previous scene still in it. The
        // backdrop therefore has to cover every pixel, or old pieces would show through.
        if (picture_.size() != pixels || picture_.devicePixelRatio() != dpr) {
            picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            picture_.setDevicePixelRatio(dpr);
            picture_.fill(Qt::transparent);
        }
        // Lives in this block, so it has finished with picture_ before the widget's painter copies
        // from it.
        QPainter image_painter(&picture_);
        paint_scene(image_painter);
        picture_key_ = key;
        ++scenes_drawn_;
    }

    // Qt hands a copy of more than about 96 rows to its worker threads, whose hand-over costs more
    // than the copy, so it is made in bands of whole device rows.
    QPainter painter(this);
    const QRect area = event->rect() & rect();
    // Rounds outward to whole device pixels. QRect's right and bottom are inclusive, hence the + 1
    // and - 1: at a ratio of 1.5, columns 3 to 6 become device columns 4 to 10.
    const QPoint first(int(std::floor(area.left() * dpr)), int(std::floor(area.top() * dpr)));
    const QPoint last(int(std::ceil((area.right() + 1) * dpr)) - 1, int(std::ceil((area.bottom() + 1) * dpr)) - 1);
    const QRect pixels = QRect(first, last) & picture_.rect();
    for (int top = pixels.top(); top <= pixels.bottom(); top += STYLE.copy_band_rows) {
        // The last band takes what is left: 150 rows are copied as 64, 64 and 22.
        const int rows = std::min(STYLE.copy_band_rows, pixels.bottom() + 1 - top);
        const QRect band(pixels.left(), top, pixels.width(), rows);
        // The target is in widget units and the source in device pixels, so the position alone is
        // divided by the ratio.
        painter.drawImage(QPointF(band.left() / dpr, band.top() / dpr), picture_, band);
    }

    // The floating amounts move every frame, so they are drawn over the picture, not into it.
    popups_area_ = popups_area();
    if (!popups_.empty() && area.intersects(popups_area_)) {
        // pen_ may still refer to the image's painter, which is gone by now, so it has to begin
        // again on the widget's.
        pen_.begin(painter, size());
        Scene scene = this->scene();
        paint_sale_popups(scene);
    }
}

// Must enclose all that paint_sale_popups draws, or moving amounts leave trails. An amount rises
// 44 px over its life; six characters at size 16 give a half width of 0.4 * 16 * 6 + 16 = 54.4 px.
QRect ShopDiorama::popups_area() const
{
    // Round each amount's pill and its shadow, wide enough for any glyphs of its size.
    QRectF area;
    for (const SalePopup& popup : popups_) {
        // A duration of 0 counts as finished, which avoids dividing by zero.
        const double t = popup.duration > 0 ? popup.age / popup.duration : 1.0;
        const double x = popup.x_norm * width();
        const double y = popup.y_norm * height() - 44 * t;
        const double half = 0.4 * popup.size * popup.text.size() + 16;
        area |= QRectF(x - half, y - 1.2 * popup.size - 8, 2 * half, 1.6 * popup.size + 16);
    }
    return area.toAlignedRect();
}

void ShopDiorama::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (const FrameDriver* frames = ui_.frames; frames && frames->in_frame())
        appeared_in_frame_ = frames->frame_count();
}

Scene ShopDiorama::scene()
{
    // Filled by position, so these values must follow the order of Scene's fields. Built anew for
    // each use, because size, time and flags are read at this moment.
    return Scene{pen_,
                double(width()),
                double(height()),
                time_,
                backdrop_of(branch_id_),
                weather_flags(snap_.weather, snap_.season),
                visiting_,
                snap_,
                customer_count(),
                customers_,
                particles_,
                popups_,
                crate_bounce_,
                cat_meow_shown_ > 0,
                seagull_call_shown_ > 0,
                crate_hits_,
                event_figure_rect_};
}

// Paints from back to front, so the order of calls decides what covers what: customers pass in
// front of the crates, and weather falls over them both.
void ShopDiorama::paint_scene(QPainter& painter)
{
    pen_.begin(painter, size());
    Scene scene = this->scene();

    paint_backdrop(scene);

    paint_registers_and_cashiers(scene);
    paint_foreground_props(scene);
    paint_produce_crates(scene);
    paint_mascots_and_critters(scene);
    paint_customers(scene);

    // Emptied first, so a figure that is no longer drawn leaves no spot that still takes taps.
    event_figure_rect_ = QRectF();
    if (!visiting_ && snap_.active_event)
        paint_event_figure(scene);

    if (scene.flags.sunny)
        paint_sun_rays(scene);
    if (scene.flags.rain)
        paint_rain(scene);
    if (scene.flags.snow)
        paint_snow(scene);
    if (scene.flags.autumn)
        paint_autumn_leaves(scene);

    // Comes last so that the weather does not cover the badge.
    if (visiting_)
        paint_visiting_badge(scene);
}
