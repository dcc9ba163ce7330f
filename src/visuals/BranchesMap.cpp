/*
 * Keeps a snapshot of the branches, theme and language, paints the town from it and turns presses
 * into branch ids. refresh_map takes the snapshot, process_frame moves the clock and the pin
 * bounces, and paintEvent draws from all of these. Painting also records where each pin landed,
 * and mousePressEvent tests against that record, so a press before the first paint selects
 * nothing. A change in the game shows only after refresh_map runs again.
 */
#include "visuals/BranchesMap.h"

#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/ThemeManager.h"
#include "ui/kit/TouchTargets.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// A pin's place in this table is also its index in unlocked_, pin_bounce_ and pin_hits_, and
// decides which pins the road joins and which locked branch comes next. The ids must match those
// the game state looks up.
const std::array<BranchesMap::BranchPin, 4> BranchesMap::BRANCH_ORDER = {{
    {"mahalle", "Mahalle", "Corner", {0.18, 0.64}},
    {"carsi", "Çarşı", "Bazaar", {0.39, 0.34}},
    {"istasyon", "İstasyon", "Station", {0.64, 0.28}},
    {"sahil", "Sahil", "Seaside", {0.8, 0.64}},
}};

namespace {

struct MapStyle {
    QSize size_hint{540, 260};
    double bounce_decay = 5.0; // a tapped pin pops for 0.2 s
};
const MapStyle STYLE;

// Gives -1 for an unknown id; callers must test for it before indexing, and they answer such an id
// as locked or without bounce.
int pin_index(const QString& id)
{
    for (size_t i = 0; i < BranchesMap::BRANCH_ORDER.size(); ++i)
        if (id == QLatin1String(BranchesMap::BRANCH_ORDER[i].id))
            return int(i);
    return -1;
}

} // namespace

BranchesMap::BranchesMap(const UiServices& ui, QWidget* parent)
    : QWidget(parent)
    , ui_(ui)
{
    setMinimumSize(MIN_SIZE);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Presses beside the scene's things are the scene's too, never the controls' around it.
    TouchTargets::take_presses(this);
    if (FrameDriver* frames = ui_.frames)
        connect(frames, &FrameDriver::frame, this, &BranchesMap::process_frame);
    if (ThemeManager* theme = ui_.theme)
        connect(theme, &ThemeManager::theme_changed, this, &BranchesMap::refresh_map);
}

BranchesMap::~BranchesMap() = default;

QSize BranchesMap::sizeHint() const { return STYLE.size_hint; }
QSize BranchesMap::minimumSizeHint() const { return MIN_SIZE; }

bool BranchesMap::is_unlocked(const QString& branch_id) const
{
    const int i = pin_index(branch_id);
    return i >= 0 && unlocked_[size_t(i)];
}

double BranchesMap::pin_bounce(const QString& branch_id) const
{
    const int i = pin_index(branch_id);
    return i >= 0 ? pin_bounce_[size_t(i)] : 0.0;
}

void BranchesMap::refresh_map()
{
    if (const ThemeManager* theme = ui_.theme)
        dark_ = theme->is_dark();
    if (const I18n* i18n = ui_.i18n)
        language_ = i18n->lang();

    // Start from the state of a game with one open branch, which also serves when there is no
    // game. The loop below only adds open branches, so the first stays open whatever its record
    // says.
    unlocked_ = {true, false, false, false};
    current_id_ = QStringLiteral("mahalle");
    if (const GameState* game = ui_.game) {
        current_id_ = game->current_branch_id;
        for (size_t i = 0; i < BRANCH_ORDER.size(); ++i)
            if (const BranchState* branch = game->find_branch(QLatin1String(BRANCH_ORDER[i].id)))
                unlocked_[i] = unlocked_[i] || branch->unlocked;
    }

    // The first gap in road order counts, even with open branches beyond it: with the first and
    // third open, the next is the second, "carsi".
    next_id_.clear();
    for (size_t i = 0; i < BRANCH_ORDER.size(); ++i) {
        if (!unlocked_[i]) {
            next_id_ = QLatin1String(BRANCH_ORDER[i].id);
            break;
        }
    }
    update();
}

void BranchesMap::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first show alone pulls the state; showing the map again keeps the old snapshot until
    // something calls refresh_map.
    if (!shown_once_) {
        shown_once_ = true;
        refresh_map();
    }
}

void BranchesMap::process_frame(double delta)
{
    // The clock stands still while hidden, so the waves and halos go on from where they stopped.
    if (!isVisible())
        return;
    time_ += delta;
    // The pin's radius follows sin(pi * bounce): 16.5 px at 1, 20.5 px at 0.5 and 16.5 px again at
    // 0, so a steady fall gives a swell and a return. The clamp matters, as a value below 0 would
    // shrink the pin.
    for (double& bounce : pin_bounce_)
        if (bounce > 0)
            bounce = std::max(0.0, bounce - STYLE.bounce_decay * delta);
    update();
}

void BranchesMap::mousePressEvent(QMouseEvent* event)
{
    // Accepted before the button is tested, so a right press does not travel on to the parent
    // either.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF point = event->position();
    for (size_t i = 0; i < pin_hits_.size(); ++i) {
        const PinHit& pin = pin_hits_[i];
        if (!pin.id)
            continue;
        const QPointF d = point - pin.centre;
        // At the minimum size the two closest pins are about 76 px apart, more than twice the 28
        // px radius, so one press cannot fall within two pins. Locked pins report as well.
        if (std::hypot(d.x(), d.y()) <= pin.radius) {
            pin_bounce_[i] = 1.0;
            emit branch_selected(QString::fromLatin1(pin.id));
            update();
            return;
        }
    }
}

BranchesMap::Palette BranchesMap::palette() const
{
    Palette c;
    if (dark_) {
        c.land = hex(0x213227);
        c.park = hex(0x274030);
        c.town_block = hex(0x2A3A30);
        c.road_bed = hex(0x3B4D42);
        c.sea = hex(0x1B5D7A);
        c.deep_sea = hex(0x15475E);
        c.sand = hex(0x6E5D42);
        c.tree_crown = hex(0x368C58);
        c.tree_side = hex(0x286B43);
        c.tree_trunk = hex(0x543A28);
        c.roof_a = hex(0xA84B36);
        c.roof_b = hex(0x8B5C3B);
        c.house_wall = hex(0x3B4A40);
        c.railway = hex(0x4F6066);
        c.locked_dash = hex(0x6B7D72);
        c.locked_fill = hex(0x4B5951);
        c.locked_ring = hex(0xDCE4DC);
    } else {
        c.land = hex(0xE7EEDB);
        c.park = hex(0xCFE2BE);
        c.town_block = hex(0xDCD9C9);
        c.road_bed = hex(0xF9F7F0);
        c.sea = hex(0x4FB2CE);
        c.deep_sea = hex(0x3697B5);
        c.sand = hex(0xF2DBA3);
        c.tree_crown = hex(0x4BA363);
        c.tree_side = hex(0x3B8751);
        c.tree_trunk = hex(0x7D563B);
        c.roof_a = hex(0xD96E52);
        c.roof_b = hex(0xCC9B52);
        c.house_wall = hex(0xF5EFE2);
        c.railway = hex(0x6E7B80);
        c.locked_dash = hex(0x9AA894);
        c.locked_fill = hex(0x8A9890);
        c.locked_ring = hex(0xEEF2EC);
    }

    // Borrowed from the theme at each paint; fixed values stand in without the theme service.
    const ThemeManager* theme = ui_.theme;
    // Inside this class plain Palette means the struct of map colours; the leading :: reaches the
    // theme's own colour names.
    const auto token = [theme](::Palette colour, QRgb fallback) {
        return theme ? QColor::fromRgba(theme->color(colour)) : hex(fallback);
    };
    c.border = token(::Palette::Border, 0xC9D6C0);
    c.text = token(::Palette::Text, 0x1A2B22);
    c.green = token(::Palette::AccentGreen, 0x1E8E5A);
    c.gold = token(::Palette::AccentGold, 0xF2C94C);
    c.surface = token(::Palette::Surface, 0xFFFFFF);
    return c;
}

void BranchesMap::paintEvent(QPaintEvent*)
{
    w_ = width();
    h_ = height();
    // Too small to draw: the hits are cleared too, or a press could still find pins where an
    // earlier paint put them.
    if (w_ < 10 || h_ < 10) {
        pin_hits_.fill(PinHit());
        return;
    }
    QPainter painter(this);
    pen_.begin(painter, size());
    const Palette c = palette();

    // Everything but the waves, the boat and the pins stands still until the branches, the theme
    // or the language change, so it is drawn once for those and copied. The waves and the boat lie
    // where nothing else of it reaches, so they are drawn over the copy.
    int opened = 0;
    // One bit for each open branch: the first and third open give 1 + 4 = 5.
    for (size_t i = 0; i < unlocked_.size(); ++i)
        opened |= unlocked_[i] ? 1 << i : 0;
    // The parts cannot overlap: the theme adds 0 or 1, the language 0 or 2, the branches a
    // multiple of 4. Dark, Turkish and the 5 from above give 1 + 2 + 20 = 23.
    const double flags = (dark_ ? 1 : 0) + (language_ == QLatin1String("tr") ? 2 : 0) + 4 * opened;
    // The key must name everything the cached steps draw from, or an outdated copy would stay on
    // screen. The map's own colours follow from the dark flag; of the theme's colours, green is
    // left out because only the pins use it.
    const ScenePainter::SpriteKey key{3, w_, h_, flags, double(c.border.rgba()), double(c.text.rgba()),
                                      double(c.gold.rgba()), double(c.surface.rgba())};
    pen_.cached(key, QPointF(0, 0), QRectF(0, 0, w_, h_), [&] {
        paint_land(c);
        paint_parks_and_blocks(c);
        paint_coast(c);
        paint_railway(c);
        paint_houses(c);
        paint_trees(c);
        paint_roads(c);
        paint_compass(c);
    });
    paint_waves_and_boat();

    // Each paint_pin call fills its own entry again, so the hits match the size just painted. The
    // pins come last to lie over the roads and houses.
    pin_hits_.fill(PinHit());
    for (int i = 0; i < int(BRANCH_ORDER.size()); ++i)
        paint_pin(i, c);
}
