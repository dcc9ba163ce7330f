#pragma once

#include "core/Random.h"
#include "ui/kit/UiServices.h"
#include "visuals/DioramaModel.h"
#include "visuals/DioramaScene.h"
#include "visuals/ScenePainter.h"

#include <QImage>
#include <QJsonObject>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

// The animated side view of a greengrocer's shop: the branch's backdrop, the counter with its
// registers and cashiers, six produce crates, mascots and street animals, walking customers, the
// figure of the waiting event, the weather, floating sale amounts and, for somebody else's shop, a
// visiting badge. Everything is painted from primitives; what never moves is kept as pictures.
//
// It draws from its own snapshot of the game, taken every 0.45 s of visible time and on every
// call below; it animates only while visible, driven by the game's frame driver. A frame in the
// middle of which it appears (the hand-over from the splash, a tab switch made by a frame) passed
// while it was hidden, so its animation moves from the next frame on.
//
// The scene is drawn into a picture of its own, which every paint copies from, so a widget that
// repaints over it (a dialog, its backdrop) costs a copy, not a new scene. Its motion advances
// every frame, but only a squashing crate is worth a new picture every frame; the walking,
// bobbing and weather look as smooth drawn at every other frame. Floating amounts are drawn over
// the picture, and only their part of the widget repaints between pictures. The battery saver
// halves every rate.
//
// Every press inside it is taken: a press on a crate raises crate_tapped, one on the event figure
// event_npc_tapped.
class ShopDiorama : public QWidget {
    Q_OBJECT

public:
    static constexpr quint64 SEED = 42019;
    static constexpr int CUSTOMER_POOL = 10;
    static constexpr int PARTICLE_COUNT = 42;
    static constexpr int POPUP_LIMIT = 14;
    static constexpr double SNAPSHOT_INTERVAL = 0.45;
    static constexpr double CRATE_HIT_MARGIN = 6.0;
    static constexpr QSize MIN_SIZE{320, 290};

    explicit ShopDiorama(const UiServices& ui, QWidget* parent = nullptr);
    ~ShopDiorama() override;

    // The branch whose backdrop, props and upgrades are drawn; empty means "mahalle". A new id
    // takes a snapshot at once.
    void set_branch(const QString& branch_id);
    // Shows another player's shop from the server's record (a `VisitedShop`): its branch, name,
    // mascots, cosmetics and upgrade summary, under the viewer's own weather.
    void set_visiting_mode(bool active, const QVariantMap& shop_data = {});
    void set_visiting_mode(bool active, const QJsonObject& shop_data);
    // A floating "+amount" over the shop; amounts of 0 or less show nothing.
    void spawn_sale_popup(double amount);
    // Takes a snapshot now and repaints.
    void refresh_visuals();

    // The per-frame update; does nothing while the widget is not visible.
    void process_frame(double delta);

    // A new picture is drawn every this many frames: 1 while a crate squashes, 2 otherwise, twice
    // as many with the battery saver on.
    int repaint_stride() const;
    // How the weather's particles move with reduced motion, against full motion.
    static constexpr double REDUCED_WEATHER_PACE = 0.4;

    // ---- State, for hosts and tests ------------------------------------------------------------
    const QString& branch_id() const { return branch_id_; }
    bool visiting_mode() const { return visiting_; }
    const QVariantMap& visiting_data() const { return visiting_data_; }
    double time() const { return time_; }
    const Diorama::DioramaSnapshot& snapshot() const { return snap_; }
    // Customers that walk and are drawn: the first ones of the pool.
    int customer_count() const;
    const std::array<Diorama::DioramaCustomer, CUSTOMER_POOL>& customers() const { return customers_; }
    const std::array<Diorama::WeatherParticle, PARTICLE_COUNT>& particles() const { return particles_; }
    const std::vector<Diorama::SalePopup>& popups() const { return popups_; }
    // 0 when the crate is not bouncing.
    double crate_bounce(const QString& upgrade_id) const;
    // Times the scene was drawn anew (not copied) since the widget was made.
    quint64 scenes_drawn() const { return scenes_drawn_; }
    // Where the last paint put each crate (grown by the tap margin), in slot order; empty before
    // the first paint.
    QRectF crate_hit_rect(int slot) const;
    // Where the last paint put the event figure; empty when none was drawn.
    const QRectF& event_figure_rect() const { return event_figure_rect_; }
    double cat_meow_shown() const { return cat_meow_shown_; }
    double seagull_call_shown() const { return seagull_call_shown_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void crate_tapped(const QString& upgrade_id);
    void event_npc_tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class DioramaTestAccess;

    void build_particles();
    void build_customers();
    void take_snapshot();
    void take_visiting_snapshot();
    void take_game_snapshot();
    void update_customers(double delta);
    void update_particles(double delta);
    // Something that is drawn has changed: the next paint draws anew.
    void changed() { ++revision_; }
    Diorama::Scene scene();
    // Everything but the floating amounts.
    void paint_scene(QPainter& painter);
    // Where the floating amounts are drawn now, in widget pixels.
    QRect popups_area() const;

    struct PictureKey {
        quint64 revision = 0;
        QSize size;
        qreal dpr = 0;
        bool operator==(const PictureKey&) const = default;
    };

    QString branch_id_ = QStringLiteral("mahalle");
    bool visiting_ = false;
    QVariantMap visiting_data_;
    double time_ = 0;
    std::vector<Diorama::SalePopup> popups_;
    std::array<Diorama::DioramaCustomer, CUSTOMER_POOL> customers_{};
    std::array<Diorama::WeatherParticle, PARTICLE_COUNT> particles_{};
    std::array<Diorama::CrateHit, 6> crate_hits_{};
    std::array<double, 6> crate_bounce_{};
    QRectF event_figure_rect_;
    double cat_meow_timer_ = 4.5;
    double cat_meow_shown_ = 0;
    double seagull_timer_ = 5.5;
    double seagull_call_shown_ = 0;
    double snapshot_timer_ = 0;
    Random random_{SEED};
    Diorama::DioramaSnapshot snap_;
    ScenePainter pen_;
    quint64 revision_ = 0;
    quint64 appeared_in_frame_ = 0; // 0: not during a frame
    int frames_since_picture_ = 0;
    QRect popups_area_; // where the last paint drew floating amounts
    std::optional<PictureKey> picture_key_;
    QImage picture_;
    quint64 scenes_drawn_ = 0;
    const UiServices ui_;
};
