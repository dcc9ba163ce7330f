/*
 * Builds the shop tab's page and keeps it in step with the game. refresh_full drops the old page,
 * lets build() make the rows and store the changing widgets in el_, then has refresh_dynamic fill
 * them from the state. Later refreshes update those same widgets in place. Player input runs the
 * other way: the slider, the answer buttons and the crates call the game, while the shortcut tiles
 * emit open_modal. Two flags steer the refreshes: dragging_ keeps them off the knob, and
 * rebuilding_ marks a page that is being made anew.
 */
#include "ui/screens/ShopTab.h"

#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "ui/kit/ColorMath.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/KnobSlider.h"
#include "ui/kit/PriceGradientBar.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiAvatar.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiIcon.h"
#include "ui/kit/UiLabel.h"
#include "ui/screens/RevealBox.h"
#include "ui/screens/ShopRules.h"
#include "visuals/ShopDiorama.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QSignalBlocker>

#include <cmath>

namespace {

// Sizes, fonts and colours of the tab in one place, read through the constant STYLE. A colour with
// four numbers ends in its alpha, from 0 to 255, while the fill, opacity and darkening values are
// fractions of 1.
struct ShopStyle {
    int tab_gap = 10;
    QColor gold = DesignColors::GOLD;
    QColor dark_text = DesignColors::INK;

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
    QColor announcement_fill = DesignColors::BLUE;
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
    QColor visitor_bg = DesignColors::BLUE;
    int event_title_font = 14;
    int event_desc_font = 12;
    double event_desc_opacity = 0.92;
    int event_button_font = 13;
    int event_button_gap = 8;
    // Black at about a quarter opacity (64 of 255), so the second answer shows as a darker patch
    // of the card's own colour.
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
    // Outer radii measured from the knob's centre. They have to grow in this order, because
    // knob_image takes the first one that reaches a pixel. A rim radius of 13 needs an image at
    // least 26 pixels wide to show whole.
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
    QColor dot = DesignColors::CORAL;

    // Gossip line.
    int gossip_radius = 12;
    int gossip_pad_v = 8;
    int gossip_icon = 16;
    int gossip_font = 12;
};
const ShopStyle STYLE;

// A label that lets presses through to the button under it.
UiLabel* passive_label(const QString& text, int font_size, const QColor& col, bool bold_look)
{
    UiLabel* label = UIHelpers::make_label(text, font_size, col, bold_look);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The weather pill's icon and its colour.
std::pair<QString, QColor> weather_icon_for(ShopRules::Sky sky)
{
    if (sky == ShopRules::Sky::Rain)
        return {QStringLiteral("rain"), STYLE.rain};
    if (sky == ShopRules::Sky::Snow)
        return {QStringLiteral("snow"), STYLE.snow};
    return {QStringLiteral("sun"), STYLE.sun};
}

// The look of a quick-action tile in one state.
PanelLook tile_look(const UiServices& ui, const QColor& fill, bool shadow)
{
    PanelLook look;
    look.fill = fill;
    look.radius = STYLE.tile_radius;
    look.border_w = 1;
    look.border_col = ui.color(Palette::Border);
    if (shadow) {
        look.shadow_col = STYLE.tile_shadow;
        look.shadow_size = STYLE.tile_shadow_size;
        look.shadow_offset = STYLE.tile_shadow_offset;
    }
    return look;
}

} // namespace

// ---- Shortcuts and knob --------------------------------------------------------------------

const std::array<ShopTab::QuickAction, 4>& ShopTab::QUICK_ACTIONS()
{
    // The row order is shared with ShopRules::quick_action_dots: build_quick_actions stores the
    // tile and dot of row i at index i, and refresh_dynamic shows dot i by flag i. Moving a row
    // without its flag would light the dot on another tile.
    static const std::array<QuickAction, 4> rows{{
        {"gift", "action_gift", QColor(0xD9, 0x4E, 0x34), ModalId::Gift},
        {"wheel", "action_wheel", QColor(0x2F, 0x6F, 0x9F), ModalId::Wheel},
        {"album", "action_album", QColor(0x1E, 0x8E, 0x5A), ModalId::Album},
        {"festival", "action_festival", QColor(0xA9, 0x32, 0x26), ModalId::Festival},
    }};
    return rows;
}

// Paints the knob as nested discs by testing each pixel's distance from the centre, from the
// inside out. The edges are hard, since a pixel takes one colour whole and nothing is blended
// between rings.
QImage ShopTab::knob_image()
{
    // The format carries alpha for the see-through rim and the clear corners. A new QImage starts
    // with undefined pixels, so the loop has to write those outside the knob as well.
    QImage image(KNOB_SIDE, KNOB_SIDE, QImage::Format_ARGB32);
    const double centre = KNOB_SIDE / 2.0;
    for (int y = 0; y < KNOB_SIDE; ++y) {
        for (int x = 0; x < KNOB_SIDE; ++x) {
            // Measured from the middle of the pixel, hence the 0.5, which keeps the disc
            // symmetric. A pixel at distance 10 lies beyond the face at 9 but within the ring at
            // 12, so it takes the ring colour.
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
    // build() adds each new page to layout(), so this layout has to exist before the first
    // refresh_full.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Connected here and not in build(), because build() runs again on each full refresh and a
    // second connection would show every sale twice.
    if (ui_.game)
        connect(ui_.game, &GameState::sale_occurred, this, &ShopTab::on_sale);
    refresh_full();
}

// Replaces the whole page, then fills it. What the tab remembers about the old widgets has to be
// forgotten before refresh_dynamic runs, or it would take the new, empty ones for up to date.
void ShopTab::refresh_full()
{
    UIHelpers::clear_children(this);
    // The new diorama has not been given a branch yet; an empty id makes refresh_dynamic call
    // set_branch on it.
    diorama_branch_.clear();
    // The new event card has blank texts and no avatar. Clearing the signature makes refresh_event
    // fill it even when the event itself is the same as before.
    event_signature_.clear();
    // A drag cut short by the rebuild leaves its step applied; the autosave keeps it.
    dragging_ = false;
    // build() makes no avatar, so this pointer would otherwise still lead to the one removed with
    // the old page, and refresh_event would call hide() on it.
    el_.event_avatar = nullptr;
    // Covers both calls below, so refresh_event can pass it to the reveal box and the box can tell
    // a rebuild from an event that comes or goes during play.
    rebuilding_ = true;
    build();
    refresh_dynamic();
    rebuilding_ = false;
}

void ShopTab::build()
{
    // Made before the rows, because build_price_card hands it to the slider.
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

// The weather and season on the left, the branch on the right, held apart by the stretch between
// them. The labels start empty and the icon starts as a sun; refresh_dynamic writes the real
// values.
QWidget* ShopTab::build_top_row()
{
    auto* row_widget = new QWidget;
    QHBoxLayout* row = UIHelpers::bare_row(8);
    row_widget->setLayout(row);

    // Weather • season.
    RoundedPanel* weather = UIHelpers::make_solid_panel(ui_.color(Palette::Surface), PanelLook::FULLY_ROUNDED,
                                                        STYLE.pill_pad_h, STYLE.pill_pad_v, ui_.color(Palette::Border),
                                                        1);
    QHBoxLayout* weather_row = weather->make_row(STYLE.pill_gap);
    el_.weather_icon = UIHelpers::fixed_icon(QStringLiteral("sun"), STYLE.weather_icon, STYLE.sun);
    weather_row->addWidget(el_.weather_icon, 0, Qt::AlignVCenter);
    el_.weather_label = UIHelpers::make_label(QString(), STYLE.pill_font, ui_.color(Palette::Text));
    weather_row->addWidget(el_.weather_label, 0, Qt::AlignVCenter);
    weather_row->addWidget(UIHelpers::make_label(QStringLiteral("•"), STYLE.pill_font, ui_.color(Palette::TextMuted)),
                           0, Qt::AlignVCenter);
    el_.season_label = UIHelpers::make_label(QString(), STYLE.pill_font, ui_.color(Palette::TextMuted));
    weather_row->addWidget(el_.season_label, 0, Qt::AlignVCenter);
    row->addWidget(weather, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // The branch and its income multiplier.
    const QColor green = ui_.color(Palette::AccentGreen);
    // The same green twice: thinned to 14% for the pill's body, and at full strength for the icon
    // and text on it.
    RoundedPanel* branch = UIHelpers::make_solid_panel(with_alpha(green, STYLE.branch_fill), PanelLook::FULLY_ROUNDED,
                                                       STYLE.pill_pad_h, STYLE.pill_pad_v);
    QHBoxLayout* branch_row = branch->make_row(STYLE.pill_gap);
    branch_row->addWidget(UIHelpers::fixed_icon(QStringLiteral("branch"), STYLE.branch_icon, green), 0,
                          Qt::AlignVCenter);
    el_.branch_label = UIHelpers::make_label(QString(), STYLE.pill_font, green, true);
    branch_row->addWidget(el_.branch_label, 0, Qt::AlignVCenter);
    row->addWidget(branch, 0, Qt::AlignVCenter);
    return row_widget;
}

QWidget* ShopTab::build_announcement()
{
    el_.announcement_card = UIHelpers::make_solid_panel(STYLE.announcement_fill, STYLE.card_radius, STYLE.card_pad_h,
                                                        STYLE.card_pad_v);
    QHBoxLayout* row = el_.announcement_card->make_row(STYLE.card_row_gap);
    row->addWidget(UIHelpers::fixed_icon(QStringLiteral("alert"), STYLE.announcement_icon, STYLE.gold), 0,
                   Qt::AlignTop);
    el_.announcement_label = UIHelpers::make_label(QString(), STYLE.announcement_font, Qt::white);
    el_.announcement_label->setWordWrap(true);
    row->addWidget(el_.announcement_label, 1);
    // Hidden until refresh_dynamic finds a text for the current language, so an empty card does
    // not show in the meantime.
    el_.announcement_card->hide();
    return el_.announcement_card;
}

// Makes the empty shell of the event card and wraps it in a RevealBox. The box is what joins the
// page, and refresh_event opens and closes it; the card inside keeps its last texts while it is
// closed.
QWidget* ShopTab::build_event_card()
{
    el_.event_card = UIHelpers::make_solid_panel(ui_.color(Palette::AccentCoral), STYLE.card_radius, STYLE.card_pad_h,
                                                 STYLE.card_pad_v, STYLE.gold, STYLE.event_border);
    QVBoxLayout* column = el_.event_card->make_column(STYLE.event_gap);

    // Who came, and what they want. The avatar is made for each new event.
    QHBoxLayout* top = UIHelpers::bare_row(STYLE.event_gap);
    // A slot of fixed size holds the avatar's place, so the texts beside it do not move when
    // refresh_event swaps one avatar for the next.
    event_avatar_slot_ = new QWidget;
    event_avatar_slot_->setFixedSize(STYLE.avatar_side, STYLE.avatar_side);
    (new QVBoxLayout(event_avatar_slot_))->setContentsMargins(0, 0, 0, 0);
    top->addWidget(event_avatar_slot_, 0, Qt::AlignTop);
    QVBoxLayout* texts = UIHelpers::bare_column(3);
    el_.event_title = UIHelpers::make_label(QString(), STYLE.event_title_font, Qt::white, true);
    el_.event_title->setWordWrap(true);
    texts->addWidget(el_.event_title);
    el_.event_desc = UIHelpers::make_label(QString(), STYLE.event_desc_font,
                                           with_alpha(Qt::white, STYLE.event_desc_opacity));
    el_.event_desc->setWordWrap(true);
    texts->addWidget(el_.event_desc);
    top->addLayout(texts, 1);
    column->addLayout(top);

    // The two answers, equally wide.
    QHBoxLayout* answers = UIHelpers::bare_row(STYLE.event_button_gap);
    el_.event_primary = UIHelpers::make_button(ui_, QString(), STYLE.gold, STYLE.dark_text, STYLE.event_button_font);
    el_.event_secondary = UIHelpers::make_button(ui_, QString(), STYLE.secondary_fill, Qt::white,
                                                 STYLE.event_button_font);
    for (UiButton* button : {el_.event_primary, el_.event_secondary}) {
        // With the width hint ignored and equal stretch, both buttons get the same width however
        // long their translated texts are. The height stays the button's own.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        answers->addWidget(button, 1);
    }
    // The game is told which button was pressed, not which answer it stood for. "primary"
    // therefore has to stay with the first entry of ShopRules::event_answers, which refresh_event
    // puts on this button. The refresh afterwards shows the state the answer left behind.
    connect(el_.event_primary, &QAbstractButton::clicked, this, [this] {
        if (ui_.game)
            ui_.game->resolve_active_event(QStringLiteral("primary"));
        refresh_dynamic();
    });
    connect(el_.event_secondary, &QAbstractButton::clicked, this, [this] {
        if (ui_.game)
            ui_.game->resolve_active_event(QStringLiteral("secondary"));
        refresh_dynamic();
    });
    column->addLayout(answers);
    el_.event_box = new RevealBox(ui_, el_.event_card, STYLE.tab_gap);
    return el_.event_box;
}

QWidget* ShopTab::build_diorama_card()
{
    PanelLook look;
    look.fill = ui_.color(Palette::Surface);
    look.radius = STYLE.diorama_radius;
    look.border_w = STYLE.diorama_border;
    look.border_col = ui_.color(Palette::Border);
    // The border stays in view around the scene.
    look.pad_h = STYLE.diorama_border;
    look.pad_v = STYLE.diorama_border;
    look.shadow_col = STYLE.diorama_shadow;
    look.shadow_size = STYLE.diorama_shadow_size;
    look.shadow_offset = STYLE.diorama_shadow_offset;
    auto* card = new RoundedPanel(look);

    el_.diorama = new ShopDiorama(ui_);
    // A minimum and not a fixed height, so the scene can still take more room when the layout has
    // it to give.
    el_.diorama->setMinimumHeight(STYLE.diorama_height);
    connect(el_.diorama, &ShopDiorama::crate_tapped, this, [this] {
        // Every crate is a register to tap: the bonus is the same whichever one it is.
        if (ui_.game)
            ui_.game->tap_register_bonus();
    });
    // A tap on the visitor plays the alert and nothing more; the event is settled by the answer
    // buttons. The check keeps a tap silent when there is no active event.
    connect(el_.diorama, &ShopDiorama::event_npc_tapped, this, [this] {
        if (ui_.game && ui_.game->active_event)
            ui_.play(QStringLiteral("event_alert"));
    });
    card->make_column()->addWidget(el_.diorama);
    return card;
}

// Title and badge, the slider over its scale, three captions and three figures. The badge and the
// figures start with placeholder values, which refresh_price_metrics overwrites.
QWidget* ShopTab::build_price_card()
{
    RoundedPanel* card = UIHelpers::make_card(ui_);
    QVBoxLayout* column = card->make_column(STYLE.price_gap);

    // Title and badge.
    QHBoxLayout* header = UIHelpers::bare_row(8);
    UiLabel* title = UIHelpers::make_label(ui_.text("price_policy"), STYLE.price_title_font, ui_.color(Palette::Text),
                                           true);
    // The title gives up its width first: its size hint is ignored and its end is cut with dots,
    // so a long translation cannot squeeze the badge.
    title->set_elide_mode(Qt::ElideRight);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(title, 1, Qt::AlignVCenter);
    el_.badge = UIHelpers::make_pill(ui_.text("price_normal"), ui_.color(Palette::AccentGreen), Qt::white,
                                     STYLE.badge_font, STYLE.badge_pad_h, STYLE.badge_pad_v);
    // The pill does not hand out its label, so it is looked up among its children. The result is
    // used without a check, so make_pill has to keep a UiLabel inside.
    el_.badge_label = el_.badge->findChild<UiLabel*>();
    el_.badge_label->set_bold_look(true);
    header->addWidget(el_.badge, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // The slider over the scale. The scale runs between the knob's two end positions, so its
    // marks stand where the knob stands for 0.5, 1.0 and 2.0.
    auto* stack = new QWidget;
    stack->setFixedHeight(STYLE.slider_height);
    // The scale and the slider share one grid cell and so lie on top of each other. The slider is
    // added last, which puts it above the scale, where it is seen and gets the mouse.
    auto* layers = new QGridLayout(stack);
    layers->setContentsMargins(0, 0, 0, 0);
    auto* scale_row = new QHBoxLayout;
    // Half a knob is left free on each side, because the knob's centre can come no closer to the
    // slider's ends than that.
    scale_row->setContentsMargins(KNOB_SIDE / 2, 0, KNOB_SIDE / 2, 0);
    el_.gradient = new PriceGradientBar;
    el_.gradient->setFixedHeight(STYLE.gradient_height);
    scale_row->addWidget(el_.gradient, 0, Qt::AlignVCenter);
    layers->addLayout(scale_row, 0, 0);
    el_.slider = new KnobSlider(knob_);
    // One unit is one policy step of 0.05, so 0 stands for 0.5, position 10 for 1.0 and position
    // 30 for 2.0. Page steps are set to the same single unit, which makes the paging keys move by
    // 0.05 too.
    el_.slider->setRange(0, ShopRules::POLICY_STEPS);
    el_.slider->setSingleStep(1);
    el_.slider->setPageStep(1);
    layers->addWidget(el_.slider, 0, 0);
    {
        // The starting position applies nothing.
        const QSignalBlocker quiet(el_.slider);
        // Without a game the knob rests at 1.0, which is position 10.
        el_.slider->setValue(ShopRules::position_of(ui_.game ? ui_.game->get_current_branch().price_policy : 1.0));
    }
    // From press to release refresh_dynamic leaves the knob alone. Otherwise a refresh in the
    // middle of a drag would set its position from the state, under the player's hand.
    connect(el_.slider, &QAbstractSlider::sliderPressed, this, [this] { dragging_ = true; });
    connect(el_.slider, &QAbstractSlider::valueChanged, this, &ShopTab::on_policy_changed);
    // The flag is dropped before saving, so a refresh that follows may move the knob again. Saving
    // here writes once for a whole drag instead of once for each step passed.
    connect(el_.slider, &QAbstractSlider::sliderReleased, this, [this] {
        dragging_ = false;
        if (ui_.game)
            ui_.game->save_local();
    });
    column->addWidget(stack);

    // Captions under the ends and the middle of the scale.
    QHBoxLayout* captions = UIHelpers::bare_row(4);
    const std::array<std::pair<const char*, Palette>, 3> caption_rows{{
        {"price_cheap", Palette::AccentGreen},
        {"price_normal", Palette::TextMuted},
        {"price_luxury", Palette::AccentCoral},
    }};
    // Paired with the caption rows by index: left, centre and right, under the two ends and the
    // middle of the scale.
    const std::array<Qt::Alignment, 3> aligns{Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    for (size_t i = 0; i < caption_rows.size(); ++i) {
        UiLabel* caption = UIHelpers::make_label(ui_.text(caption_rows[i].first), STYLE.caption_font,
                                                 ui_.color(caption_rows[i].second), true);
        caption->setAlignment(aligns[i] | Qt::AlignVCenter);
        // Ignoring the text's width gives the three captions equal thirds, so the middle one stays
        // centred even if its neighbours differ in length.
        caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        captions->addWidget(caption, 1);
    }
    column->addLayout(captions);

    // The three effects of the policy.
    QHBoxLayout* metrics = UIHelpers::bare_row(STYLE.metric_gap);
    // refresh_price_metrics writes the figures by index: 0 customers, 1 per person, 2 popularity.
    // A change of order here needs the same change there.
    const std::array<std::pair<const char*, QColor>, 3> metric_rows{{
        {"metric_customers", ui_.color(Palette::AccentGreen)},
        {"metric_per_person", ui_.color(Palette::AccentBlue)},
        {"metric_popularity", darkened(ui_.color(Palette::AccentGold), STYLE.popularity_darken)},
    }};
    for (size_t i = 0; i < metric_rows.size(); ++i) {
        RoundedPanel* box = UIHelpers::make_solid_panel(ui_.color(Palette::SurfaceAlt), STYLE.metric_radius,
                                                        STYLE.metric_pad_h, STYLE.metric_pad_v,
                                                        ui_.color(Palette::Border), 1);
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QVBoxLayout* box_column = box->make_column(2);
        UiLabel* caption = UIHelpers::make_label(ui_.text(metric_rows[i].first), STYLE.metric_caption_font,
                                                 ui_.color(Palette::TextMuted));
        caption->setAlignment(Qt::AlignCenter);
        caption->set_elide_mode(Qt::ElideRight);
        caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        box_column->addWidget(caption);
        el_.metric_values[i] = UIHelpers::make_label(QStringLiteral("100%"), STYLE.metric_value_font,
                                                     metric_rows[i].second, true);
        el_.metric_values[i]->setAlignment(Qt::AlignCenter);
        box_column->addWidget(el_.metric_values[i]);
        metrics->addWidget(box, 1);
    }
    column->addLayout(metrics);
    return card;
}

// Makes four equally wide tiles, each a button with its icon, caption and red dot laid over it as
// child widgets. The tile's own text stays empty, because the caption is a separate label.
QWidget* ShopTab::build_quick_actions()
{
    auto* row_widget = new QWidget;
    QHBoxLayout* row = UIHelpers::bare_row(STYLE.tile_gap);
    row_widget->setLayout(row);

    UiButton::Looks looks;
    // The looks differ in fill alone. They share one shadow, so the tile's body keeps its place
    // and size when the pointer enters or presses it.
    looks.normal = tile_look(ui_, ui_.color(Palette::Surface), true);
    looks.hover = tile_look(ui_, ui_.color(Palette::SurfaceAlt), true);
    looks.pressed = tile_look(ui_, ui_.color(Palette::SurfaceAlt), true);
    looks.disabled = looks.normal;
    looks.fg = ui_.color(Palette::Text);
    looks.disabled_fg = looks.fg;
    // The shadow is drawn inside the tile's own rectangle. Its margins are added to the height
    // below, so the visible body keeps the full 68 pixels.
    const QMargins room = looks.normal.shadow_margins();

    for (size_t i = 0; i < QUICK_ACTIONS().size(); ++i) {
        const QuickAction& action = QUICK_ACTIONS()[i];
        auto* tile = new UiButton(QString(), looks, STYLE.tile_caption_font);
        // The name is built from the modal's id and not from the caption, so it stays the same in
        // every language.
        tile->setObjectName(QStringLiteral("shop_tile_") + modal_id_text(action.modal_id));
        tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        tile->setFixedHeight(STYLE.tile_height + room.top() + room.bottom());

        // Icon over caption in the middle; the dot in the top right corner of the body.
        auto* layers = new QGridLayout(tile);
        layers->setContentsMargins(0, 0, 0, 0);
        QVBoxLayout* content = UIHelpers::bare_column(STYLE.tile_content_gap);
        content->addStretch(1);
        content->addWidget(UIHelpers::make_icon_box(QString::fromLatin1(action.icon), STYLE.tile_icon_box, action.tile,
                                                    Qt::white, STYLE.gold, STYLE.tile_icon_radius),
                           0, Qt::AlignHCenter);
        UiLabel* caption = passive_label(ui_.text(action.caption_key), STYLE.tile_caption_font,
                                         ui_.color(Palette::Text), true);
        caption->setAlignment(Qt::AlignCenter);
        caption->set_elide_mode(Qt::ElideRight);
        caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        content->addWidget(caption);
        content->addStretch(1);
        layers->addLayout(content, 0, 0);

        // Laid over the icon and caption in the same grid cell, and closed to the mouse so that a
        // press on the dot still reaches the tile. It stays hidden until refresh_dynamic reads the
        // flags.
        RoundedPanel* dot = UIHelpers::make_solid_panel(STYLE.dot, PanelLook::FULLY_ROUNDED, 0, 0);
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        dot->setFixedSize(STYLE.dot_side, STYLE.dot_side);
        dot->hide();
        auto* dot_corner = new QHBoxLayout;
        dot_corner->setContentsMargins(0, STYLE.dot_top, STYLE.dot_right, 0);
        dot_corner->addWidget(dot, 0, Qt::AlignTop | Qt::AlignRight);
        layers->addLayout(dot_corner, 0, 0);

        // The id is copied into the handler, so the click does not depend on the loop's variables.
        connect(tile, &QAbstractButton::clicked, this, [this, id = action.modal_id] {
            ui_.play(QStringLiteral("click"));
            emit open_modal(id, {});
        });
        row->addWidget(tile, 1);
        // Stored under the row's index, which is how refresh_dynamic matches a dot with its flag.
        el_.quick_tiles[i] = tile;
        el_.red_dots[i] = dot;
    }
    return row_widget;
}

// One line of gossip in a quiet panel. The label starts empty and gets its text from
// refresh_dynamic.
QWidget* ShopTab::build_gossip()
{
    RoundedPanel* panel = UIHelpers::make_solid_panel(ui_.color(Palette::SurfaceAlt), STYLE.gossip_radius,
                                                      STYLE.card_pad_h, STYLE.gossip_pad_v, ui_.color(Palette::Border),
                                                      1);
    QHBoxLayout* row = panel->make_row(8);
    row->addWidget(UIHelpers::fixed_icon(QStringLiteral("chat"), STYLE.gossip_icon, ui_.color(Palette::AccentGreen)), 0,
                   Qt::AlignVCenter);
    el_.gossip_label = UIHelpers::make_label(QString(), STYLE.gossip_font, ui_.color(Palette::TextMuted));
    // Together with the ignored width below, this cuts a long line with dots instead of letting it
    // widen the whole tab.
    el_.gossip_label->set_elide_mode(Qt::ElideRight);
    el_.gossip_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(el_.gossip_label, 1, Qt::AlignVCenter);
    return panel;
}

// ---- Values --------------------------------------------------------------------------------

void ShopTab::refresh_dynamic()
{
    // Writes the current state into the widgets that build() made. It returns at once without a
    // game or before the page exists, so the page then keeps its placeholders.
    GameState* game = ui_.game;
    if (!game || !el_.diorama)
        return;

    // Weather and season.
    el_.weather_label->setText(ui_.text(QStringLiteral("weather_") + game->weather));
    el_.season_label->setText(ui_.text(QStringLiteral("season_") + game->season));
    const auto [icon, icon_color] = weather_icon_for(ShopRules::sky_of(game->weather));
    // Both name and colour are compared, and the icon is set again only when one of them differs,
    // so a refresh in unchanged weather leaves it alone.
    if (el_.weather_icon->icon_name() != icon || el_.weather_icon->icon_color() != icon_color)
        el_.weather_icon->set_icon(icon, icon_color, STYLE.rain);

    // Branch.
    const BranchDef& branch = game->config().get_branch_def(game->current_branch_id);
    el_.branch_label->setText(ShopRules::branch_pill_text(ui_.name(branch), branch.profit_mult));

    // Announcement of the server, in the current language.
    const QString lang = ui_.i18n ? ui_.i18n->lang() : QStringLiteral("tr");
    // A language without an entry gives an empty text, and the card is then hidden just as when
    // there is no announcement.
    const QString announcement = game->config().ANNOUNCEMENT().value(lang).toString();
    el_.announcement_label->setText(announcement);
    el_.announcement_card->setVisible(!announcement.isEmpty());

    // Diorama.
    if (game->current_branch_id != diorama_branch_) {
        diorama_branch_ = game->current_branch_id;
        // Called only when the branch differs from the one last shown, while refresh_visuals below
        // runs on each refresh to pick up changes within the branch.
        el_.diorama->set_branch(diorama_branch_);
    }
    el_.diorama->refresh_visuals();

    refresh_event(*game);

    // Slider: the knob follows the state except while the player holds it.
    if (!dragging_) {
        // Without the blocker setValue would run on_policy_changed and write the rounded value
        // back into the game. A stored policy of 0.87 sits nearest to position 7, so merely
        // showing it would turn it into 0.85.
        const QSignalBlocker quiet(el_.slider);
        el_.slider->setValue(ShopRules::position_of(game->get_current_branch().price_policy));
    }
    // Called by hand because the blocked signal does not do it. It also runs during a drag, since
    // the figures may follow the state even while the knob may not.
    refresh_price_metrics();

    // Red dots.
    const std::array<bool, 4> dots = ShopRules::quick_action_dots(*game);
    for (size_t i = 0; i < dots.size(); ++i)
        el_.red_dots[i]->setVisible(dots[i]);

    // The first entry of the log is the one shown. The check for an empty log has to come first,
    // because first() needs at least one entry.
    el_.gossip_label->setText(game->gossip_log.isEmpty() ? ui_.text("gossip_welcome") : game->gossip_log.first());
}

// Opens or closes the event card and fills it when the event is a new one. It works in two steps:
// the box is set on each call, the contents only when the signature differs from the one last
// filled in.
void ShopTab::refresh_event(const GameState& game)
{
    // The card slides in and out; the scene, the slider and the shortcuts follow it.
    if (!game.active_event) {
        el_.event_box->set_open(false, rebuilding_);
        // Forgotten along with the event, so a later one of the same type and cost is filled in
        // afresh instead of being taken for the one just gone.
        event_signature_.clear();
        return;
    }
    el_.event_box->set_open(true, rebuilding_);
    const QString signature = ShopRules::event_signature(game.active_event);
    if (signature == event_signature_)
        return;
    // Remembered before filling, so the next refresh with the same event stops above and keeps the
    // avatar instead of making another.
    event_signature_ = signature;

    const ActiveEvent& event = *game.active_event;
    // The old avatar is deleted later, when control is back in the event loop. Hiding it first
    // takes it out of the slot's layout at once, so the two do not share the slot until then.
    if (el_.event_avatar) {
        el_.event_avatar->hide();
        el_.event_avatar->deleteLater();
    }
    const ShopRules::Visitor visitor = ShopRules::event_visitor(event);
    // The portrait is empty for anyone but the tax collector, and the name is passed along for the
    // avatar to show instead. The background colour follows the same distinction.
    el_.event_avatar = UIHelpers::make_avatar(visitor.portrait, STYLE.avatar_side,
                                              visitor.tax_collector ? STYLE.tahsildar_bg : STYLE.visitor_bg,
                                              visitor.name, STYLE.gold, STYLE.avatar_border);
    event_avatar_slot_->layout()->addWidget(el_.event_avatar);
    el_.event_title->setText(event.title);
    el_.event_desc->setText(event.desc);
    // The order counts: the first answer goes on the primary button and the second on the
    // secondary, matching the words their click handlers send to the game.
    const std::array<ShopRules::Answer, 2> answers = ShopRules::event_answers(event.type, ui_.money(event.cost));
    el_.event_primary->setText(ui_.text(answers[0].key, answers[0].args));
    el_.event_secondary->setText(ui_.text(answers[1].key, answers[1].args));
}

// Updates the badge, the three figures and the scale from the game's own numbers for the current
// branch. refresh_dynamic calls it on each refresh, and on_policy_changed calls it directly, so
// the figures move with the knob during a drag.
void ShopTab::refresh_price_metrics()
{
    const GameState* game = ui_.game;
    if (!game || !el_.badge)
        return;
    // The policy is taken from these metrics and not from the slider, so the badge, scale and
    // figures all describe the same state.
    const PriceMetrics m = game->get_price_metrics(game->current_branch_id);
    const double p = m.policy;

    const ShopRules::BandDef& band = ShopRules::band_def(ShopRules::price_band(p));
    el_.badge_label->setText(ShopRules::badge_text(ui_.text(band.text_key), p));
    const QColor band_color = ui_.color(band.colour);
    // A new look is set only when the colour changes. Moving from 1.00 to 1.05 stays in the normal
    // band and changes just the badge's text.
    if (el_.badge->look().fill != band_color) {
        PanelLook look = el_.badge->look();
        look.fill = band_color;
        el_.badge->set_look(look);
    }

    el_.metric_values[0]->setText(ShopRules::percent_text(m.customer_mult));
    el_.metric_values[1]->setText(ShopRules::percent_text(m.per_person_mult));
    el_.metric_values[2]->setText(ShopRules::popularity_text(m.popularity_delta));
    // A policy of 1.0 gives 0.5 / 1.5, a third of the way along the scale, and 1.25 gives exactly
    // the middle.
    const double ratio = ShopRules::scale_ratio(p);
    // An exact comparison is enough here: the same policy goes through the same arithmetic and
    // gives the same ratio, so an unchanged scale is left alone.
    if (el_.gradient->ratio() != ratio)
        el_.gradient->set_ratio(ratio);
}

// ---- Player input --------------------------------------------------------------------------

void ShopTab::on_policy_changed(int position)
{
    // Each step applies at once; the save waits for the end of the drag.
    if (ui_.game)
        ui_.game->set_price_policy(ShopRules::policy_at(position));
    // Refreshes the price card alone and not the whole tab, which keeps each step of a drag cheap.
    refresh_price_metrics();
}

// Receives each sale the game reports and passes the amount to the diorama, which shows it over
// the scene. Sales that fail the check are dropped and not kept for later, so coming back to the
// tab does not bring up a burst of old ones.
void ShopTab::on_sale(double amount, const QString& branch_id)
{
    // Only what the player can see: this tab on screen, and sales of the branch it shows.
    if (!el_.diorama || !ui_.game || !isVisible() || branch_id != ui_.game->current_branch_id)
        return;
    el_.diorama->spawn_sale_popup(amount);
}
