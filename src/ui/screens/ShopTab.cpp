#include "ui/screens/ShopTab.h"

#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Services.h"
#include "ui/kit/ColorMath.h"
#include "ui/kit/KnobSlider.h"
#include "ui/kit/PriceGradientBar.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/screens/TabParts.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiAvatar.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiIcon.h"
#include "ui/kit/UiLabel.h"
#include "visuals/ShopDiorama.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

using TabParts::tok;

namespace {

struct ShopStyle {
    int tab_gap = 10;
    QColor gold{0xF2, 0xC9, 0x4C};
    QColor dark_text{0x1A, 0x2B, 0x22};

    // Top row pills.
    int pill_font = 11;
    int pill_pad_h = 10;
    int pill_pad_v = 5;
    int pill_gap = 5;
    int weather_icon = 14;
    int branch_icon = 13;
    double branch_fill = 0.14;
    QColor rain{0x53, 0x9C, 0xD1};
    QColor snow{0x7F, 0xB3, 0xD5};
    QColor sun{0xE6, 0xA9, 0x3C};

    // Announcement.
    QColor announcement_fill{0x2F, 0x6F, 0x9F};
    int announcement_icon = 18;
    int announcement_font = 12;
    int card_radius = 14;
    int card_pad_h = 12;
    int card_pad_v = 10;
    int card_row_gap = 10;

    // Event card.
    int event_border = 2;
    int event_gap = 10;
    int avatar_side = 46;
    int avatar_border = 2;
    QColor tahsildar_bg{0x1C, 0x57, 0x3A};
    QColor visitor_bg{0x2F, 0x6F, 0x9F};
    int event_title_font = 14;
    int event_desc_font = 12;
    double event_desc_opacity = 0.92;
    int event_button_font = 13;
    int event_button_gap = 8;
    QColor secondary_fill{0, 0, 0, 64};

    // Diorama card.
    int diorama_radius = 18;
    int diorama_border = 2;
    QColor diorama_shadow{0, 0, 0, 26};
    int diorama_shadow_size = 6;
    int diorama_shadow_offset = 3;
    int diorama_height = 310;

    // Price-policy card.
    int price_gap = 8;
    int price_title_font = 14;
    int badge_font = 11;
    int badge_pad_h = 10;
    int badge_pad_v = 4;
    int slider_height = 30;
    int gradient_height = 12;
    int caption_font = 10;
    int metric_gap = 8;
    int metric_radius = 12;
    int metric_pad_h = 4;
    int metric_pad_v = 7;
    int metric_caption_font = 10;
    int metric_value_font = 15;
    double popularity_darken = 0.2;

    // Knob.
    QColor knob_face{0xFF, 0xFF, 0xFF};
    QColor knob_ring{0x1C, 0x57, 0x3A};
    QColor knob_rim{0, 0, 0, 51};
    double knob_face_radius = 9;
    double knob_ring_radius = 12;
    double knob_rim_radius = 13;

    // Quick actions.
    int tile_height = 68;
    int tile_gap = 8;
    int tile_radius = 14;
    QColor tile_shadow{0, 0, 0, 13};
    int tile_shadow_size = 3;
    int tile_shadow_offset = 2;
    int tile_content_gap = 5;
    int tile_icon_box = 30;
    int tile_icon_radius = 9;
    int tile_caption_font = 11;
    int dot_side = 10;
    int dot_right = 4;
    int dot_top = 5;
    QColor dot{0xD9, 0x4E, 0x34};

    // Gossip line.
    int gossip_radius = 12;
    int gossip_pad_v = 8;
    int gossip_icon = 16;
    int gossip_font = 12;
};
const ShopStyle STYLE;

const QString TAHSIN_PORTRAIT = QStringLiteral("assets/images/npc_tahsin.png");

QString tr_text(const char* key, const QVariantMap& args = {})
{
    return UIHelpers::tr_text(QString::fromLatin1(key), args);
}

// A label that lets presses through to the button under it.
UiLabel* passive_label(const QString& text, int font_size, const QColor& col, bool bold_look)
{
    UiLabel* label = UIHelpers::make_label(text, font_size, col, bold_look);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Rain clouds for wet and grey days, snow, and the sun for anything else.
std::pair<QString, QColor> weather_icon_for(const QString& weather)
{
    if (weather == QLatin1String("rainy") || weather == QLatin1String("cloudy"))
        return {QStringLiteral("rain"), STYLE.rain};
    if (weather == QLatin1String("snowy"))
        return {QStringLiteral("snow"), STYLE.snow};
    return {QStringLiteral("sun"), STYLE.sun};
}

// The look of a quick-action tile in one state.
PanelLook tile_look(const QColor& fill, bool shadow)
{
    PanelLook look;
    look.fill = fill;
    look.radius = STYLE.tile_radius;
    look.border_w = 1;
    look.border_col = tok("border");
    if (shadow) {
        look.shadow_col = STYLE.tile_shadow;
        look.shadow_size = STYLE.tile_shadow_size;
        look.shadow_offset = STYLE.tile_shadow_offset;
    }
    return look;
}

} // namespace

// ---- Rules ---------------------------------------------------------------------------------

ShopTab::PriceBand ShopTab::price_band(double policy)
{
    if (policy < 0.85)
        return PriceBand::Cheap;
    if (policy <= 1.25)
        return PriceBand::Normal;
    return PriceBand::Luxury;
}

const ShopTab::BandDef& ShopTab::band_def(PriceBand band)
{
    static const std::array<BandDef, 3> rows{{
        {PriceBand::Cheap, "price_cheap", "accent_green"},
        {PriceBand::Normal, "price_normal", "accent_blue"},
        {PriceBand::Luxury, "price_luxury", "accent_coral"},
    }};
    return rows[size_t(band)];
}

const std::array<ShopTab::QuickAction, 4>& ShopTab::QUICK_ACTIONS()
{
    static const std::array<QuickAction, 4> rows{{
        {"gift", "action_gift", QColor(0xD9, 0x4E, 0x34), ModalId::Gift},
        {"wheel", "action_wheel", QColor(0x2F, 0x6F, 0x9F), ModalId::Wheel},
        {"album", "action_album", QColor(0x1E, 0x8E, 0x5A), ModalId::Album},
        {"festival", "action_festival", QColor(0xA9, 0x32, 0x26), ModalId::Festival},
    }};
    return rows;
}

std::array<bool, 4> ShopTab::quick_action_dots(const GameState& game)
{
    // An album day waits when some day reached so far has not been claimed.
    const int reached = std::min(game.day_count, int(game.config().ALBUM_ITEMS().size()));
    bool album_waiting = false;
    for (int day = 1; day <= reached && !album_waiting; ++day)
        album_waiting = !game.album_claimed_days.contains(day);
    return {game.daily_gift_claimed_day != game.day_count, game.wheel_last_spin_day != game.day_count, album_waiting,
            false};
}

double ShopTab::policy_at(int position)
{
    // From whole hundredths, so 0.85 and 1.25 are the very numbers the bands compare with.
    return (50.0 + 5.0 * std::clamp(position, 0, POLICY_STEPS)) / 100.0;
}

int ShopTab::position_of(double policy)
{
    if (std::isnan(policy))
        return position_of(1.0);
    return std::clamp(int(std::lround((policy - POLICY_MIN) / 0.05)), 0, POLICY_STEPS);
}

QString ShopTab::badge_text(double policy)
{
    return tr_text(band_def(price_band(policy)).text_key) + QStringLiteral(" (") + QString::number(policy, 'f', 2)
        + QStringLiteral("×)");
}

QString ShopTab::percent_text(double mult) { return QString::number(std::lround(mult * 100.0)) + QLatin1Char('%'); }

QString ShopTab::popularity_text(double delta)
{
    const long whole = std::lround(delta);
    return (whole > 0 ? QStringLiteral("+") : QString()) + QString::number(whole);
}

QString ShopTab::branch_pill_text(const BranchDef& row)
{
    return UIHelpers::loc_name(row) + QStringLiteral("  ×") + QString::number(row.profit_mult, 'f', 1);
}

QString ShopTab::event_signature(const std::optional<ActiveEvent>& event)
{
    if (!event)
        return {};
    return event->type + QLatin1Char(':') + QString::number(event->cost, 'g', 17);
}

std::array<QString, 2> ShopTab::event_answers(const ActiveEvent& event)
{
    const QVariantMap cost{{QStringLiteral("cost"), UIHelpers::fmt_money(event.cost)}};
    if (event.type == QLatin1String("tahsildar"))
        return {tr_text("event_tahsildar_pay", cost), tr_text("event_tahsildar_bargain")};
    if (event.type == QLatin1String("veresiye"))
        return {tr_text("event_regular_accept"), tr_text("event_regular_decline")};
    return {tr_text("event_rival_counter", cost), tr_text("event_rival_ignore")};
}

QImage ShopTab::knob_image()
{
    QImage image(KNOB_SIDE, KNOB_SIDE, QImage::Format_ARGB32);
    const double centre = KNOB_SIDE / 2.0;
    for (int y = 0; y < KNOB_SIDE; ++y) {
        for (int x = 0; x < KNOB_SIDE; ++x) {
            const double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            QColor pixel = Qt::transparent;
            if (d <= STYLE.knob_face_radius)
                pixel = STYLE.knob_face;
            else if (d <= STYLE.knob_ring_radius)
                pixel = STYLE.knob_ring;
            else if (d <= STYLE.knob_rim_radius)
                pixel = STYLE.knob_rim;
            image.setPixelColor(x, y, pixel);
        }
    }
    return image;
}

// ---- Building ------------------------------------------------------------------------------

ShopTab::ShopTab(const UiServices& ui, QWidget* parent) : TabScreen(ui, parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (GameState* game = service<GameState>())
        connect(game, &GameState::sale_occurred, this, &ShopTab::on_sale);
    refresh_full();
}

void ShopTab::refresh_full()
{
    UIHelpers::clear_children(this);
    diorama_branch_.clear();
    event_signature_.clear();
    // A drag cut short by the rebuild leaves its step applied; the autosave keeps it.
    dragging_ = false;
    event_avatar_ = nullptr;
    build();
    refresh_dynamic();
}

void ShopTab::build()
{
    knob_ = knob_image();

    // The page is filled before it joins the tab, so it is laid out once when it shows rather than
    // once for every element added to a visible screen.
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(STYLE.tab_gap);
    column->addWidget(build_top_row());
    column->addWidget(build_announcement());
    column->addWidget(build_event_card());
    column->addWidget(build_diorama_card());
    column->addWidget(build_price_card());
    column->addWidget(build_quick_actions());
    column->addWidget(build_gossip());
    layout()->addWidget(page);
}

QWidget* ShopTab::build_top_row()
{
    auto* row_widget = new QWidget;
    QHBoxLayout* row = TabParts::bare_row(8);
    row_widget->setLayout(row);

    // Weather • season.
    RoundedPanel* weather = UIHelpers::make_solid_panel(tok("surface"), PanelLook::FULLY_ROUNDED, STYLE.pill_pad_h,
                                                        STYLE.pill_pad_v, tok("border"), 1);
    QHBoxLayout* weather_row = weather->make_row(STYLE.pill_gap);
    weather_icon_ = TabParts::fixed_icon(QStringLiteral("sun"), STYLE.weather_icon, STYLE.sun);
    weather_row->addWidget(weather_icon_, 0, Qt::AlignVCenter);
    weather_label_ = UIHelpers::make_label(QString(), STYLE.pill_font, tok("text"));
    weather_row->addWidget(weather_label_, 0, Qt::AlignVCenter);
    weather_row->addWidget(UIHelpers::make_label(QStringLiteral("•"), STYLE.pill_font, tok("text_muted")), 0,
                           Qt::AlignVCenter);
    season_label_ = UIHelpers::make_label(QString(), STYLE.pill_font, tok("text_muted"));
    weather_row->addWidget(season_label_, 0, Qt::AlignVCenter);
    row->addWidget(weather, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // The branch and its income multiplier.
    const QColor green = tok("accent_green");
    RoundedPanel* branch = UIHelpers::make_solid_panel(with_alpha(green, STYLE.branch_fill), PanelLook::FULLY_ROUNDED,
                                                       STYLE.pill_pad_h, STYLE.pill_pad_v);
    QHBoxLayout* branch_row = branch->make_row(STYLE.pill_gap);
    branch_row->addWidget(TabParts::fixed_icon(QStringLiteral("branch"), STYLE.branch_icon, green), 0,
                          Qt::AlignVCenter);
    branch_label_ = UIHelpers::make_label(QString(), STYLE.pill_font, green, true);
    branch_row->addWidget(branch_label_, 0, Qt::AlignVCenter);
    row->addWidget(branch, 0, Qt::AlignVCenter);
    return row_widget;
}

QWidget* ShopTab::build_announcement()
{
    announcement_ = UIHelpers::make_solid_panel(STYLE.announcement_fill, STYLE.card_radius, STYLE.card_pad_h,
                                                STYLE.card_pad_v);
    QHBoxLayout* row = announcement_->make_row(STYLE.card_row_gap);
    row->addWidget(TabParts::fixed_icon(QStringLiteral("alert"), STYLE.announcement_icon, STYLE.gold), 0,
                   Qt::AlignTop);
    announcement_label_ = UIHelpers::make_label(QString(), STYLE.announcement_font, Qt::white);
    announcement_label_->setWordWrap(true);
    row->addWidget(announcement_label_, 1);
    announcement_->hide();
    return announcement_;
}

QWidget* ShopTab::build_event_card()
{
    event_card_ = UIHelpers::make_solid_panel(tok("accent_coral"), STYLE.card_radius, STYLE.card_pad_h,
                                              STYLE.card_pad_v, STYLE.gold, STYLE.event_border);
    QVBoxLayout* column = event_card_->make_column(STYLE.event_gap);

    // Who came, and what they want. The avatar is made for each new event.
    QHBoxLayout* top = TabParts::bare_row(STYLE.event_gap);
    event_avatar_slot_ = new QWidget;
    event_avatar_slot_->setFixedSize(STYLE.avatar_side, STYLE.avatar_side);
    (new QVBoxLayout(event_avatar_slot_))->setContentsMargins(0, 0, 0, 0);
    top->addWidget(event_avatar_slot_, 0, Qt::AlignTop);
    QVBoxLayout* texts = TabParts::bare_column(3);
    event_title_ = UIHelpers::make_label(QString(), STYLE.event_title_font, Qt::white, true);
    event_title_->setWordWrap(true);
    texts->addWidget(event_title_);
    event_desc_ = UIHelpers::make_label(QString(), STYLE.event_desc_font, with_alpha(Qt::white, STYLE.event_desc_opacity));
    event_desc_->setWordWrap(true);
    texts->addWidget(event_desc_);
    top->addLayout(texts, 1);
    column->addLayout(top);

    // The two answers, equally wide.
    QHBoxLayout* answers = TabParts::bare_row(STYLE.event_button_gap);
    event_primary_ = UIHelpers::make_button(QString(), STYLE.gold, STYLE.dark_text, STYLE.event_button_font);
    event_secondary_ = UIHelpers::make_button(QString(), STYLE.secondary_fill, Qt::white, STYLE.event_button_font);
    for (UiButton* button : {event_primary_, event_secondary_}) {
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        answers->addWidget(button, 1);
    }
    connect(event_primary_, &QAbstractButton::clicked, this, [this] {
        if (GameState* game = service<GameState>())
            game->resolve_active_event(QStringLiteral("primary"));
        refresh_dynamic();
    });
    connect(event_secondary_, &QAbstractButton::clicked, this, [this] {
        if (GameState* game = service<GameState>())
            game->resolve_active_event(QStringLiteral("secondary"));
        refresh_dynamic();
    });
    column->addLayout(answers);
    event_card_->hide();
    return event_card_;
}

QWidget* ShopTab::build_diorama_card()
{
    PanelLook look;
    look.fill = tok("surface");
    look.radius = STYLE.diorama_radius;
    look.border_w = STYLE.diorama_border;
    look.border_col = tok("border");
    // The border stays in view around the scene.
    look.pad_h = STYLE.diorama_border;
    look.pad_v = STYLE.diorama_border;
    look.shadow_col = STYLE.diorama_shadow;
    look.shadow_size = STYLE.diorama_shadow_size;
    look.shadow_offset = STYLE.diorama_shadow_offset;
    auto* card = new RoundedPanel(look);

    diorama_ = new ShopDiorama;
    diorama_->setMinimumHeight(STYLE.diorama_height);
    connect(diorama_, &ShopDiorama::crate_tapped, this, [] {
        // Every crate is a register to tap: the bonus is the same whichever one it is.
        if (GameState* game = service<GameState>())
            game->tap_register_bonus();
    });
    connect(diorama_, &ShopDiorama::event_npc_tapped, this, [] {
        const GameState* game = service<GameState>();
        if (game && game->active_event)
            UIHelpers::sfx(QStringLiteral("event_alert"));
    });
    card->make_column()->addWidget(diorama_);
    return card;
}

QWidget* ShopTab::build_price_card()
{
    RoundedPanel* card = UIHelpers::make_card();
    QVBoxLayout* column = card->make_column(STYLE.price_gap);

    // Title and badge.
    QHBoxLayout* header = TabParts::bare_row(8);
    UiLabel* title = UIHelpers::make_label(tr_text("price_policy"), STYLE.price_title_font, tok("text"), true);
    title->set_elide_mode(Qt::ElideRight);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(title, 1, Qt::AlignVCenter);
    badge_ = UIHelpers::make_pill(tr_text("price_normal"), tok("accent_green"), Qt::white, STYLE.badge_font,
                                  STYLE.badge_pad_h, STYLE.badge_pad_v);
    badge_label_ = badge_->findChild<UiLabel*>();
    badge_label_->set_bold_look(true);
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // The slider over the scale. The scale runs between the knob's two end positions, so its
    // marks stand where the knob stands for 0.5, 1.0 and 2.0.
    auto* stack = new QWidget;
    stack->setFixedHeight(STYLE.slider_height);
    auto* layers = new QGridLayout(stack);
    layers->setContentsMargins(0, 0, 0, 0);
    auto* scale_row = new QHBoxLayout;
    scale_row->setContentsMargins(KNOB_SIDE / 2, 0, KNOB_SIDE / 2, 0);
    gradient_ = new PriceGradientBar;
    gradient_->setFixedHeight(STYLE.gradient_height);
    scale_row->addWidget(gradient_, 0, Qt::AlignVCenter);
    layers->addLayout(scale_row, 0, 0);
    slider_ = new KnobSlider(knob_);
    slider_->setRange(0, POLICY_STEPS);
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    layers->addWidget(slider_, 0, 0);
    {
        // The starting position applies nothing.
        const GameState* game = service<GameState>();
        const QSignalBlocker quiet(slider_);
        slider_->setValue(position_of(game ? game->get_current_branch().price_policy : 1.0));
    }
    connect(slider_, &QAbstractSlider::sliderPressed, this, [this] { dragging_ = true; });
    connect(slider_, &QAbstractSlider::valueChanged, this, &ShopTab::on_policy_changed);
    connect(slider_, &QAbstractSlider::sliderReleased, this, [this] {
        dragging_ = false;
        if (GameState* game = service<GameState>())
            game->save_local();
    });
    column->addWidget(stack);

    // Captions under the ends and the middle of the scale.
    QHBoxLayout* captions = TabParts::bare_row(4);
    const std::array<std::pair<const char*, const char*>, 3> caption_rows{{
        {"price_cheap", "accent_green"},
        {"price_normal", "text_muted"},
        {"price_luxury", "accent_coral"},
    }};
    const std::array<Qt::Alignment, 3> aligns{Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    for (size_t i = 0; i < caption_rows.size(); ++i) {
        UiLabel* caption = UIHelpers::make_label(tr_text(caption_rows[i].first), STYLE.caption_font,
                                                 tok(caption_rows[i].second), true);
        caption->setAlignment(aligns[i] | Qt::AlignVCenter);
        caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        captions->addWidget(caption, 1);
    }
    column->addLayout(captions);

    // The three effects of the policy.
    QHBoxLayout* metrics = TabParts::bare_row(STYLE.metric_gap);
    const std::array<std::pair<const char*, QColor>, 3> metric_rows{{
        {"metric_customers", tok("accent_green")},
        {"metric_per_person", tok("accent_blue")},
        {"metric_popularity", darkened(tok("accent_gold"), STYLE.popularity_darken)},
    }};
    for (size_t i = 0; i < metric_rows.size(); ++i) {
        RoundedPanel* box = UIHelpers::make_solid_panel(tok("surface_alt"), STYLE.metric_radius, STYLE.metric_pad_h,
                                                        STYLE.metric_pad_v, tok("border"), 1);
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QVBoxLayout* box_column = box->make_column(2);
        UiLabel* caption = UIHelpers::make_label(tr_text(metric_rows[i].first), STYLE.metric_caption_font,
                                                 tok("text_muted"));
        caption->setAlignment(Qt::AlignCenter);
        caption->set_elide_mode(Qt::ElideRight);
        caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        box_column->addWidget(caption);
        metric_values_[i] = UIHelpers::make_label(QStringLiteral("100%"), STYLE.metric_value_font, metric_rows[i].second,
                                                  true);
        metric_values_[i]->setAlignment(Qt::AlignCenter);
        box_column->addWidget(metric_values_[i]);
        metrics->addWidget(box, 1);
    }
    column->addLayout(metrics);
    return card;
}

QWidget* ShopTab::build_quick_actions()
{
    auto* row_widget = new QWidget;
    QHBoxLayout* row = TabParts::bare_row(STYLE.tile_gap);
    row_widget->setLayout(row);

    UiButton::Looks looks;
    looks.normal = tile_look(tok("surface"), true);
    looks.hover = tile_look(tok("surface_alt"), true);
    looks.pressed = tile_look(tok("surface_alt"), true);
    looks.disabled = looks.normal;
    looks.fg = tok("text");
    looks.disabled_fg = looks.fg;
    const QMargins room = looks.normal.shadow_margins();

    for (size_t i = 0; i < QUICK_ACTIONS().size(); ++i) {
        const QuickAction& action = QUICK_ACTIONS()[i];
        auto* tile = new UiButton(QString(), looks, STYLE.tile_caption_font);
        tile->setObjectName(QStringLiteral("shop_tile_") + modal_id_text(action.modal_id));
        tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        tile->setFixedHeight(STYLE.tile_height + room.top() + room.bottom());

        // Icon over caption in the middle; the dot in the top right corner of the body.
        auto* layers = new QGridLayout(tile);
        layers->setContentsMargins(0, 0, 0, 0);
        QVBoxLayout* content = TabParts::bare_column(STYLE.tile_content_gap);
        content->addStretch(1);
        content->addWidget(UIHelpers::make_icon_box(QString::fromLatin1(action.icon), STYLE.tile_icon_box, action.tile,
                                                    Qt::white, STYLE.gold, STYLE.tile_icon_radius),
                           0, Qt::AlignHCenter);
        UiLabel* caption = passive_label(tr_text(action.caption_key), STYLE.tile_caption_font, tok("text"), true);
        caption->setAlignment(Qt::AlignCenter);
        caption->set_elide_mode(Qt::ElideRight);
        caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        content->addWidget(caption);
        content->addStretch(1);
        layers->addLayout(content, 0, 0);

        RoundedPanel* dot = UIHelpers::make_solid_panel(STYLE.dot, PanelLook::FULLY_ROUNDED, 0, 0);
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        dot->setFixedSize(STYLE.dot_side, STYLE.dot_side);
        dot->hide();
        auto* dot_corner = new QHBoxLayout;
        dot_corner->setContentsMargins(0, STYLE.dot_top, STYLE.dot_right, 0);
        dot_corner->addWidget(dot, 0, Qt::AlignTop | Qt::AlignRight);
        layers->addLayout(dot_corner, 0, 0);

        connect(tile, &QAbstractButton::clicked, this, [this, id = action.modal_id] {
            UIHelpers::sfx(QStringLiteral("click"));
            emit open_modal(id, {});
        });
        row->addWidget(tile, 1);
        tiles_[i] = tile;
        dots_[i] = dot;
    }
    return row_widget;
}

QWidget* ShopTab::build_gossip()
{
    RoundedPanel* panel = UIHelpers::make_solid_panel(tok("surface_alt"), STYLE.gossip_radius, STYLE.card_pad_h,
                                                      STYLE.gossip_pad_v, tok("border"), 1);
    QHBoxLayout* row = panel->make_row(8);
    row->addWidget(TabParts::fixed_icon(QStringLiteral("chat"), STYLE.gossip_icon, tok("accent_green")), 0,
                   Qt::AlignVCenter);
    gossip_ = UIHelpers::make_label(QString(), STYLE.gossip_font, tok("text_muted"));
    gossip_->set_elide_mode(Qt::ElideRight);
    gossip_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(gossip_, 1, Qt::AlignVCenter);
    return panel;
}

// ---- Values --------------------------------------------------------------------------------

void ShopTab::refresh_dynamic()
{
    GameState* game = service<GameState>();
    if (!game || !diorama_)
        return;

    // Weather and season.
    weather_label_->setText(UIHelpers::tr_text(QStringLiteral("weather_") + game->weather));
    season_label_->setText(UIHelpers::tr_text(QStringLiteral("season_") + game->season));
    const auto [icon, icon_color] = weather_icon_for(game->weather);
    if (weather_icon_->icon_name() != icon || weather_icon_->icon_color() != icon_color)
        weather_icon_->set_icon(icon, icon_color, STYLE.rain);

    // Branch.
    branch_label_->setText(branch_pill_text(game->config().get_branch_def(game->current_branch_id)));

    // Announcement of the server, in the current language.
    const I18n* i18n = UIHelpers::i18n();
    const QString lang = i18n ? i18n->lang() : QStringLiteral("tr");
    const QString announcement = game->config().ANNOUNCEMENT().value(lang).toString();
    announcement_label_->setText(announcement);
    announcement_->setVisible(!announcement.isEmpty());

    // Diorama.
    if (game->current_branch_id != diorama_branch_) {
        diorama_branch_ = game->current_branch_id;
        diorama_->set_branch(diorama_branch_);
    }
    diorama_->refresh_visuals();

    refresh_event(*game);

    // Slider: the knob follows the state except while the player holds it.
    if (!dragging_) {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(position_of(game->get_current_branch().price_policy));
    }
    refresh_price_metrics();

    // Red dots.
    const std::array<bool, 4> dots = quick_action_dots(*game);
    for (size_t i = 0; i < dots.size(); ++i)
        dots_[i]->setVisible(dots[i]);

    gossip_->setText(game->gossip_log.isEmpty() ? tr_text("gossip_welcome") : game->gossip_log.first());
}

void ShopTab::refresh_event(const GameState& game)
{
    if (!game.active_event) {
        event_card_->hide();
        event_signature_.clear();
        return;
    }
    event_card_->show();
    const QString signature = event_signature(game.active_event);
    if (signature == event_signature_)
        return;
    event_signature_ = signature;

    const ActiveEvent& event = *game.active_event;
    const bool tahsildar = event.type == QLatin1String("tahsildar");
    if (event_avatar_) {
        event_avatar_->hide();
        event_avatar_->deleteLater();
    }
    event_avatar_ = UIHelpers::make_avatar(tahsildar ? TAHSIN_PORTRAIT : QString(), STYLE.avatar_side,
                                           tahsildar ? STYLE.tahsildar_bg : STYLE.visitor_bg,
                                           event.npc_name.isEmpty() ? QStringLiteral("!") : event.npc_name, STYLE.gold,
                                           STYLE.avatar_border);
    event_avatar_slot_->layout()->addWidget(event_avatar_);
    event_title_->setText(event.title);
    event_desc_->setText(event.desc);
    const std::array<QString, 2> answers = event_answers(event);
    event_primary_->setText(answers[0]);
    event_secondary_->setText(answers[1]);
}

void ShopTab::refresh_price_metrics()
{
    const GameState* game = service<GameState>();
    if (!game || !badge_)
        return;
    const PriceMetrics m = game->get_price_metrics(game->current_branch_id);
    const double p = m.policy;

    badge_label_->setText(badge_text(p));
    const QColor band_color = tok(band_def(price_band(p)).color_token);
    if (badge_->look().fill != band_color) {
        PanelLook look = badge_->look();
        look.fill = band_color;
        badge_->set_look(look);
    }

    metric_values_[0]->setText(percent_text(m.customer_mult));
    metric_values_[1]->setText(percent_text(m.per_person_mult));
    metric_values_[2]->setText(popularity_text(m.popularity_delta));
    const double ratio = (p - POLICY_MIN) / (POLICY_MAX - POLICY_MIN);
    if (gradient_->ratio() != ratio)
        gradient_->set_ratio(ratio);
}

// ---- Player input --------------------------------------------------------------------------

void ShopTab::on_policy_changed(int position)
{
    // Each step applies at once; the save waits for the end of the drag.
    if (GameState* game = service<GameState>())
        game->set_price_policy(policy_at(position));
    refresh_price_metrics();
}

void ShopTab::on_sale(double amount, const QString& branch_id)
{
    // Only what the player can see: this tab on screen, and sales of the branch it shows.
    const GameState* game = service<GameState>();
    if (!diorama_ || !game || !isVisible() || branch_id != game->current_branch_id)
        return;
    diorama_->spawn_sale_popup(amount);
}
