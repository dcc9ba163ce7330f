/*
 * Builds the header in two forms and keeps their figures current. rebuild() creates the widgets
 * with empty value labels and records them in two structs of pointers; refresh() then reads the
 * game and writes both forms, so a rebuild needs a refresh after it. The cash takes its own path:
 * show_cash() either writes the amount or starts a count-up, which advance() moves on with the
 * frames. A finger held on a stat card is timed by the same advance(), fed by eventFilter(). The
 * two share one frame connection, so a change to either state has to be followed by
 * update_listening().
 */
#include "ui/screens/HudPanel.h"

#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/Preferences.h"
#include "ui/kit/ColorMath.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiAvatar.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiIcon.h"
#include "ui/kit/UiLabel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Sizes, colours and opacities of both forms, held in the one constant STYLE. Colours that follow
// the theme are read through header_bg and header_sub instead, and only their fallbacks stand
// here.
struct HudStyle {
    // Header panel.
    int radius = 22;
    int pad_h = 14;
    int pad_top = 8;
    // Keep this no smaller than pad_top: the panel pads pad_top at both ends and the constructor
    // adds just the difference, 12 - 8 = 4, below the forms.
    int pad_bottom = 12;
    QColor shadow = with_alpha(Qt::black, 0.16);
    int shadow_size = 6;
    int shadow_offset = 3;
    int form_gap = 6;
    QColor header_fallback{0x1C, 0x57, 0x3A};
    QColor sub_fallback{0x25, 0x6B, 0x49};

    // Fixed colours of the header (the header is green in both themes).
    QColor gold = DesignColors::GOLD;
    QColor lira_sign{0x1C, 0x57, 0x3A};
    QColor rate_fill = DesignColors::GREEN;
    QColor trend_icon{0xB7, 0xF7, 0xD2};
    QColor coral{0xFF, 0x8A, 0x75};
    double day_text_opacity = 0.92;
    double title_fill_opacity = 0.22;
    double stat_caption_opacity = 0.78;
    double cash_caption_opacity = 0.75;
    double idle_star_opacity = 0.28;

    // Full form.
    int row_gap = 8;
    int avatar_size = 44;
    int avatar_border = 2;
    int name_size = 16;
    int pill_font = 9;
    int title_font = 10;
    int title_min_width = 48;
    int crown_size = 11;
    int coin_size = 34;
    int cash_size = 26;
    int rate_size = 12;
    int trend_size = 13;
    int caption_size = 10;
    int value_size = 15;
    int star_size = 10;
    // HudPanel::star_count has its own limit of 5 and its own divisor of 20, so another number of
    // stars here needs the same change there.
    int star_count = 5;
    int card_radius = 12;
    int card_pad_h = 10;
    int card_pad_v = 6;

    // Compact form.
    int compact_coin = 20;
    int compact_cash = 18;
    int compact_rate = 10;

    // Apple pill and settings button.
    int apple_min_w = 72;
    int apple_min_h = 32;
    int apple_icon = 16;
    int apple_font = 13;
    int settings_size = 34;
    int settings_icon = 18;
    double hover_lighten = 0.08;
    double pressed_darken = 0.12;

    // A finger that moves further than this is scrolling or sliding off, not holding.
    int long_press_slop = 12;
};
const HudStyle STYLE;

const QString AVATAR_PATH = QStringLiteral("assets/images/avatar_player.png");
const QString AVATAR_LETTERS = QStringLiteral("ZB");

// Asks the palette on each call and stores nothing, which is how rebuild() picks up a changed
// theme.
QColor header_bg(const UiServices& ui) { return ui.color(Palette::HeaderBg, STYLE.header_fallback); }
QColor header_sub(const UiServices& ui) { return ui.color(Palette::HeaderSub, STYLE.sub_fallback); }

// Used by the constructor and again by rebuild(), so a rebuilt header differs from a new one only
// where the palette does.
PanelLook header_look(const UiServices& ui)
{
    PanelLook look;
    look.fill = header_bg(ui);
    look.radius = STYLE.radius;
    look.corners = PanelLook::BottomCorners;
    look.pad_h = STYLE.pad_h;
    look.pad_v = STYLE.pad_top;
    look.shadow_col = STYLE.shadow;
    look.shadow_size = STYLE.shadow_size;
    look.shadow_offset = STYLE.shadow_offset;
    return look;
}

// The fixed size keeps a layout from stretching or squeezing the icon when the row has more or
// less room than it needs.
UiIcon* fixed_icon(const QString& name, int sz, const QColor& col, const QColor& sec = UiIcon::DEFAULT_SECONDARY)
{
    UiIcon* icon = UiIcon::make(name, sz, col, sec);
    icon->setFixedSize(sz, sz);
    return icon;
}

// A pill-shaped panel that holds a row of elements (make_pill holds one label only).
RoundedPanel* row_pill(const QColor& fill, int pad_h, int pad_v, QHBoxLayout*& row, const QColor& border = {},
                       int border_w = 0)
{
    // The caller gets the pill as the result and its row through `row`, to which it adds the
    // content.
    RoundedPanel* pill = UIHelpers::make_solid_panel(fill, PanelLook::FULLY_ROUNDED, pad_h, pad_v, border, border_w);
    // The pill takes no mouse events; they go to whatever lies beneath it.
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Maximum keeps the pill from growing past its content, so spare width in the row goes
    // elsewhere.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row = pill->make_row(4);
    return pill;
}

// The green rate pill; the full form adds the trend icon.
RoundedPanel* rate_pill(int font_size, bool with_icon, UiLabel*& rate_label)
{
    QHBoxLayout* row = nullptr;
    RoundedPanel* pill = row_pill(STYLE.rate_fill, 10, 4, row);
    if (with_icon)
        row->addWidget(fixed_icon(QStringLiteral("trend_up"), STYLE.trend_size, STYLE.trend_icon));
    // Handed back through the reference and left empty; refresh() writes the rate into it.
    rate_label = UIHelpers::make_label(QString(), font_size, Qt::white);
    row->addWidget(rate_label);
    return pill;
}

// Every refresh passes over all the stars, although few of them change; comparing first spares the
// others a needless set_color.
void set_star_color(UiIcon* star, const QColor& col)
{
    if (star->icon_color() != col)
        star->set_color(col);
}

} // namespace

// The two form widgets are made once and live as long as the panel. rebuild() replaces only what
// is inside them, so full_form() and compact_form() stay valid across rebuilds, while the pointers
// in full() and compact() do not.
HudPanel::HudPanel(const UiServices& ui, QWidget* parent) : RoundedPanel(header_look(ui), parent), ui_(ui)
{
    QVBoxLayout* column = make_column(STYLE.form_gap);
    // The panel pads top and bottom alike; the header wants a little more room below.
    column->setContentsMargins(0, 0, 0, STYLE.pad_bottom - STYLE.pad_top);
    full_form_ = new QWidget;
    compact_form_ = new QWidget;
    for (QWidget* form : {full_form_, compact_form_}) {
        // Each form keeps its layout across rebuilds; clear_children empties it.
        form->setLayout(UIHelpers::bare_column(STYLE.row_gap));
        column->addWidget(form);
    }
    // Matches the initial compact_ of false; rebuild() does not touch visibility.
    compact_form_->hide();
    rebuild();
}

void HudPanel::rebuild()
{
    // The held card goes with the old form.
    pressed_card_ = nullptr;
    // A running count-up keeps its frame connection and goes on in the new labels; without one,
    // the connection ends here.
    update_listening();
    set_look(header_look(ui_));
    UIHelpers::clear_children(full_form_);
    UIHelpers::clear_children(compact_form_);
    // Drops the pointers to the cleared widgets. The list of stars depends on this too:
    // build_full() appends to it, so without the reset it would still begin with the old stars.
    full_ = {};
    compact_refs_ = {};
    build_full();
    build_compact();
}

// Needs no refresh, because the hidden form is kept up to date as well. Hiding the full form also
// sends a Hide event to a card held down, and eventFilter() then lets go of it.
void HudPanel::set_compact(bool compact)
{
    compact_ = compact;
    full_form_->setVisible(!compact);
    compact_form_->setVisible(compact);
}

// ---- Building ------------------------------------------------------------------------------

void HudPanel::build_full()
{
    // The cast holds because the constructor gave each form a bare_column, which is a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(full_form_->layout());

    // First row: avatar, name over the day and title pills, apple pill, settings.
    QHBoxLayout* top = UIHelpers::bare_row(10);
    full_.avatar = UIHelpers::make_avatar(AVATAR_PATH, STYLE.avatar_size, header_sub(ui_), AVATAR_LETTERS, STYLE.gold,
                                          STYLE.avatar_border);
    top->addWidget(full_.avatar);
    QVBoxLayout* identity = UIHelpers::bare_column(4);
    full_.shop_name = UIHelpers::make_label(QString(), STYLE.name_size, Qt::white, true);
    full_.shop_name->set_elide_mode(Qt::ElideRight);
    identity->addWidget(full_.shop_name);
    QHBoxLayout* pills = UIHelpers::bare_row(6);
    QHBoxLayout* day_row = nullptr;
    RoundedPanel* day_pill = row_pill(header_sub(ui_), 8, 3, day_row);
    full_.day = UIHelpers::make_label(QString(), STYLE.pill_font, with_alpha(Qt::white, STYLE.day_text_opacity));
    day_row->addWidget(full_.day);
    pills->addWidget(day_pill);
    // The title pill looks as the other pills do and opens the statistics.
    PanelLook title_look;
    title_look.fill = with_alpha(STYLE.gold, STYLE.title_fill_opacity);
    title_look.radius = PanelLook::FULLY_ROUNDED;
    title_look.border_w = 1;
    title_look.border_col = STYLE.gold;
    title_look.pad_h = 8;
    title_look.pad_v = 2;
    // One look for all four states: the pill does not change under the mouse.
    full_.title_pill = new UiButton(QString(), UiButton::Looks{title_look, title_look, title_look, title_look},
                                    STYLE.title_font);
    full_.title_pill->setObjectName(QStringLiteral("hud_title_pill"));
    full_.title_pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // A button is never narrower than its content; the title elides instead, as it did in a panel.
    full_.title_pill->setMinimumWidth(STYLE.title_min_width);
    QHBoxLayout* title_row = UIHelpers::bare_row(4);
    title_row->addWidget(fixed_icon(QStringLiteral("crown"), STYLE.crown_size, STYLE.gold));
    full_.title = UIHelpers::make_label(QString(), STYLE.title_font, STYLE.gold);
    full_.title->set_elide_mode(Qt::ElideRight);
    // Lets a click on the text reach the button beneath the label.
    full_.title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title_row->addWidget(full_.title);
    full_.title_pill->setLayout(title_row);
    connect(full_.title_pill, &UiButton::clicked, this, &HudPanel::title_pressed);
    pills->addWidget(full_.title_pill);
    pills->addStretch(1);
    identity->addLayout(pills);
    top->addLayout(identity, 1);
    full_.apple_pill = make_apple_pill(full_.apples);
    top->addWidget(full_.apple_pill);
    full_.settings = make_settings_button();
    top->addWidget(full_.settings);
    layout->addLayout(top);

    // Cash row: coin, cash taking the free width, rate pill.
    QHBoxLayout* cash_row = UIHelpers::bare_row(8);
    full_.coin = fixed_icon(QStringLiteral("coin"), STYLE.coin_size, STYLE.gold, STYLE.lira_sign);
    cash_row->addWidget(full_.coin);
    full_.cash = UIHelpers::make_label(QString(), STYLE.cash_size, Qt::white, true);
    full_.cash->set_elide_mode(Qt::ElideRight);
    cash_row->addWidget(full_.cash, 1);
    cash_row->addWidget(rate_pill(STYLE.rate_size, true, full_.rate));
    layout->addLayout(cash_row);

    // Stats row: three cards of equal width, caption over value.
    QHBoxLayout* stats = UIHelpers::bare_row(8);
    // Builds one card and puts it in the stats row. `index` is its place in stat_cards, where
    // eventFilter() looks cards up; `value` is the field of full_ that receives the value label;
    // `extra` is an optional layout beside the value, null for none.
    auto add_card = [&](size_t index, const char* caption_key, const char* tip_key, UiLabel*& value, QLayout* extra) {
        RoundedPanel* card = UIHelpers::make_solid_panel(header_sub(ui_), STYLE.card_radius, STYLE.card_pad_h,
                                                         STYLE.card_pad_v);
        // Ignored takes the text's width out of the reckoning; together with the equal stretch
        // below it gives three equal cards whatever their captions and values.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The desktop shows the sentence on hover; a finger held on the card shows it too.
        card->setToolTip(ui_.text(tip_key));
        // The card reports its mouse and hide events to eventFilter(), which times the long press.
        card->installEventFilter(this);
        full_.stat_cards[index] = card;
        QVBoxLayout* column = card->make_column(2);
        UiLabel* caption = UIHelpers::make_label(ui_.text(caption_key), STYLE.caption_size,
                                                 with_alpha(Qt::white, STYLE.stat_caption_opacity));
        caption->set_elide_mode(Qt::ElideRight);
        column->addWidget(caption);
        value = UIHelpers::make_label(QString(), STYLE.value_size, Qt::white, true);
        value->set_elide_mode(Qt::ElideRight);
        QHBoxLayout* value_row = UIHelpers::bare_row(6);
        value_row->addWidget(value);
        if (extra)
            value_row->addLayout(extra);
        value_row->addStretch(1);
        column->addLayout(value_row);
        stats->addWidget(card, 1);
    };
    QHBoxLayout* star_row = UIHelpers::bare_row(1);
    for (int i = 0; i < STYLE.star_count; ++i) {
        // Stars start idle; show_metrics() gilds the first ones.
        UiIcon* star = fixed_icon(QStringLiteral("star"), STYLE.star_size, with_alpha(Qt::white, STYLE.idle_star_opacity));
        full_.stars.append(star);
        star_row->addWidget(star);
    }
    add_card(0, "hud_popularity", "hud_popularity_tip", full_.popularity, star_row);
    add_card(1, "hud_congestion", "hud_congestion_tip", full_.congestion, nullptr);
    add_card(2, "hud_customers", "hud_customers_tip", full_.customers, nullptr);
    layout->addLayout(stats);
}

void HudPanel::build_compact()
{
    auto* layout = static_cast<QVBoxLayout*>(compact_form_->layout());
    QHBoxLayout* row = UIHelpers::bare_row(8);

    // Cash block: caption over coin and amount, taking the free width.
    QVBoxLayout* block = UIHelpers::bare_column(1);
    // The caption's wording is fetched at build time and refresh() does not renew it, so a change
    // of language shows after the next rebuild.
    block->addWidget(UIHelpers::make_label(ui_.text("hud_cash"), STYLE.caption_size,
                                           with_alpha(Qt::white, STYLE.cash_caption_opacity)));
    QHBoxLayout* amount = UIHelpers::bare_row(6);
    compact_refs_.coin = fixed_icon(QStringLiteral("coin"), STYLE.compact_coin, STYLE.gold, STYLE.lira_sign);
    amount->addWidget(compact_refs_.coin);
    compact_refs_.cash = UIHelpers::make_label(QString(), STYLE.compact_cash, Qt::white, true);
    // With the stretch below, the amount takes the free width and is cut with an ellipsis when
    // even that is too little, instead of pushing the buttons out.
    compact_refs_.cash->set_elide_mode(Qt::ElideRight);
    amount->addWidget(compact_refs_.cash, 1);
    block->addLayout(amount);
    row->addLayout(block, 1);

    row->addWidget(rate_pill(STYLE.compact_rate, false, compact_refs_.rate));
    compact_refs_.apple_pill = make_apple_pill(compact_refs_.apples);
    row->addWidget(compact_refs_.apple_pill);
    compact_refs_.settings = make_settings_button();
    row->addWidget(compact_refs_.settings);
    layout->addLayout(row);
}

// Each form calls this for a pill of its own, since a widget can sit in one layout only. Both
// pills raise the same apple_pressed signal, so a listener need not know which form is showing.
// The count label comes back through the reference, empty until refresh().
UiButton* HudPanel::make_apple_pill(UiLabel*& count_label)
{
    PanelLook look;
    look.fill = header_sub(ui_);
    look.radius = PanelLook::FULLY_ROUNDED;
    look.border_w = 1;
    look.border_col = STYLE.gold;
    look.pad_h = 10;
    look.pad_v = 4;
    // The pill keeps its look when hovered or pressed.
    auto* pill = new UiButton(QString(), UiButton::Looks{look, look, look, look}, STYLE.apple_font);
    // The Fixed policy below holds the pill at its size hint, and this minimum keeps a short count
    // from making it too small to tap.
    pill->setMinimumSize(STYLE.apple_min_w, STYLE.apple_min_h);
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QHBoxLayout* row = UIHelpers::bare_row(4);
    // This stretch and the one at the end centre the content when the minimum width is more than
    // it needs.
    row->addStretch(1);
    row->addWidget(fixed_icon(QStringLiteral("apple"), STYLE.apple_icon, STYLE.gold));
    count_label = UIHelpers::make_label(QString(), STYLE.apple_font, STYLE.gold, true);
    count_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(count_label);
    UiLabel* plus = UIHelpers::make_label(QStringLiteral("+"), STYLE.apple_font, Qt::white, true);
    plus->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(plus);
    row->addStretch(1);
    pill->setLayout(row);
    connect(pill, &UiButton::clicked, this, &HudPanel::apple_pressed);
    return pill;
}

UiButton* HudPanel::make_settings_button()
{
    PanelLook look;
    look.fill = header_sub(ui_);
    look.radius = PanelLook::FULLY_ROUNDED;
    // All states start from one look, and only the fill differs when hovered or pressed.
    UiButton::Looks looks{look, look, look, look};
    looks.hover.fill = lightened(look.fill, STYLE.hover_lighten);
    looks.pressed.fill = darkened(look.fill, STYLE.pressed_darken);
    auto* button = new UiButton(QString(), looks, STYLE.apple_font);
    button->setFixedSize(STYLE.settings_size, STYLE.settings_size);
    QHBoxLayout* row = UIHelpers::bare_row(0);
    row->addWidget(fixed_icon(QStringLiteral("settings"), STYLE.settings_icon, Qt::white), 0, Qt::AlignCenter);
    button->setLayout(row);
    connect(button, &UiButton::clicked, this, &HudPanel::settings_pressed);
    return button;
}

// ---- Values --------------------------------------------------------------------------------

int HudPanel::star_count(double popularity)
{
    // lround takes halves away from zero: 50 / 20 = 2.5 gives 3 stars and 49 / 20 = 2.45 gives 2.
    // The clamp turns the 0 from a popularity of 5 into 1 star.
    return int(std::clamp<long>(std::lround(popularity / 20.0), 1, 5));
}

QString HudPanel::rate_text(const UiServices& ui, double rate)
{
    const QString text = ui.rate(rate);
    // Zero counts as not negative and gets the "+"; below zero the text stays as ui.rate() made
    // it.
    return rate >= 0 ? QStringLiteral("+") + text : text;
}

void HudPanel::refresh()
{
    // Without a game the labels keep what they last showed.
    const GameState* game = ui_.game;
    if (!game)
        return;

    const QString rate = rate_text(ui_, game->get_total_net_rate());
    const QString apples = QString::number(game->golden_apples);

    // Full form.
    full_.shop_name->setText(game->shop_name);
    full_.day->setText(ui_.text("hud_day", {{QStringLiteral("day"), game->day_count}}));
    full_.title->setText(ui_.name(game->get_current_title()));
    full_.rate->setText(rate);
    full_.apples->setText(apples);

    // Compact form.
    compact_refs_.rate->setText(rate);
    compact_refs_.apples->setText(apples);
    show_cash(*game);

    show_metrics(game->get_price_metrics());
}

void HudPanel::show_metrics(const PriceMetrics& metrics)
{
    // The number is rounded but the stars use the exact value: 49.6 reads as 50 yet earns 2 stars,
    // since 49.6 / 20 = 2.48.
    full_.popularity->setText(QString::number(std::lround(metrics.popularity)));
    const int gold = star_count(metrics.popularity);
    for (int i = 0; i < full_.stars.size(); ++i)
        set_star_color(full_.stars[i], i < gold ? STYLE.gold : with_alpha(Qt::white, STYLE.idle_star_opacity));
    full_.congestion->setText(QString::number(std::lround(metrics.congestion_pct)) + QLatin1Char('%'));
    // Compares the exact value, not the rounded text: 100.3 reads as 100% and is already coral.
    full_.congestion->set_color(metrics.congestion_pct > 100 ? STYLE.coral : QColor(Qt::white));
    full_.customers->setText(
        ui_.text("hud_per_min", {{QStringLiteral("val"), qlonglong(std::lround(metrics.customers_per_min))}}));
}

// ---- Cash count-up -------------------------------------------------------------------------

double HudPanel::counted_cash(double from, double to, double t)
{
    // Written as a negation so that a NaN time also ends on `to`. Returning `to` itself keeps the
    // last amount free of rounding error.
    if (!(t < COUNT_SECONDS))
        return to;
    // Half way, at 0.2 s, u is 0.5 and eased is 1 - 0.125 = 0.875: a count from 100 to 200 already
    // shows 187.5.
    const double u = std::max(0.0, t) / COUNT_SECONDS;
    // Cubic ease-out: most of the rise at once, settling on the amount.
    const double eased = 1.0 - std::pow(1.0 - u, 3);
    return from + (to - from) * eased;
}

bool HudPanel::is_jump(double rise, double rate)
{
    // The income of one refresh is at most a second and a tick of it (a late frame); a rise of
    // more than a second and a half of income came from somewhere else.
    return rise > std::max(1.0, std::abs(rate) * 1.5);
}

// A count-up needs frames to move it; without them it would stay on its first amount. Missing
// preferences count as motion allowed. count_up_reward() also relies on this check before it uses
// ui_.frames.
bool HudPanel::motion_allowed() const { return ui_.frames && !(ui_.prefs && ui_.prefs->reduce_motion()); }

double HudPanel::shown_cash() const
{
    if (counting_)
        return counted_cash(count_from_, count_to_, count_elapsed_);
    // Before the first refresh there is no cash yet, and this gives 0.
    return cash_.value_or(0.0);
}

void HudPanel::show_cash(const GameState& game)
{
    // Until the end of this method cash_ is still the amount of the previous refresh, which the
    // steps below compare with. On the first refresh it is empty, so the amount appears at once
    // with no count-up.
    const double cash = game.cash;
    if (cash_ && cash > *cash_) {
        // Taken from the screen, not from cash_, and before the count below changes: during a
        // count-up the two differ.
        rise_from_ = shown_cash();
        rise_to_ = cash;
        rise_frame_ = ui_.frames ? ui_.frames->frame_count() : 0;
    }
    if (counting_) {
        // Income during the count-up joins it; a purchase ends it on the new amount.
        if (cash < count_to_ || !motion_allowed())
            stop_count();
        else
            count_to_ = cash;
    } else if (cash_ && motion_allowed() && is_jump(cash - *cash_, game.get_total_net_rate())) {
        // The count starts at zero seconds, so the text written below still reads the old amount
        // and climbs with the coming frames.
        start_count(*cash_, cash);
    }
    // Has to come before the text: once a count has stopped, shown_cash() reads cash_ and would
    // otherwise show the amount from before a purchase.
    cash_ = cash;
    set_cash_text(shown_cash());
}

// Call it after the refresh that showed the reward and within the same frame. That refresh has
// already written the full amount; this sets the text back to where the rise began and counts from
// there. If the rise was large enough for show_cash() to count it, there is nothing left to do.
void HudPanel::count_up_reward()
{
    const GameState* game = ui_.game;
    if (counting_ || !game || !cash_ || !motion_allowed())
        return;
    // The rise must end on the game's present cash and belong to this frame, so an older rise is
    // not replayed. The middle test rules out the initial state, where both ends are 0.
    if (rise_to_ == game->cash && rise_to_ > rise_from_ && rise_frame_ == ui_.frames->frame_count()) {
        start_count(rise_from_, rise_to_);
        set_cash_text(shown_cash());
    }
}

void HudPanel::start_count(double from, double to)
{
    counting_ = true;
    count_from_ = from;
    count_to_ = to;
    count_elapsed_ = 0;
    update_listening();
}

// Leaves the text as it is; show_cash() writes the new amount afterwards.
void HudPanel::stop_count()
{
    counting_ = false;
    update_listening();
}

void HudPanel::set_cash_text(double amount)
{
    const QString text = ui_.money(amount);
    full_.cash->setText(text);
    compact_refs_.cash->setText(text);
}

// ---- Frames --------------------------------------------------------------------------------

void HudPanel::update_listening()
{
    // Works out the need from the state instead of counting calls, so it may be called at any time
    // and as often as wanted; when the connection already fits, nothing happens. Without a frame
    // driver the panel never listens, and the long press does not fire.
    const bool wanted = ui_.frames && (counting_ || pressed_card_);
    if (wanted == bool(frame_connection_))
        return;
    if (wanted) {
        frame_connection_ = connect(ui_.frames, &FrameDriver::frame, this, &HudPanel::advance);
    } else {
        disconnect(frame_connection_);
        frame_connection_ = {};
    }
}

void HudPanel::advance(double delta)
{
    // A negative step would run the count-up and the press backwards.
    delta = std::max(0.0, delta);
    if (counting_) {
        count_elapsed_ += delta;
        // Only the flag is cleared here; the update at the end of the method gives up the
        // connection, once the press has been dealt with too.
        if (count_elapsed_ >= COUNT_SECONDS)
            counting_ = false;
        set_cash_text(counting_ ? shown_cash() : cash_.value_or(0.0));
    }
    if (pressed_card_) {
        press_elapsed_ += delta;
        if (press_elapsed_ >= LONG_PRESS_SECONDS) {
            QWidget* card = pressed_card_;
            // Letting go of the card makes the tip appear once per press, however long the finger
            // stays down.
            pressed_card_ = nullptr;
            const QRect body = card->rect();
            QToolTip::showText(card->mapToGlobal(QPoint(body.center().x(), body.bottom())), card->toolTip(), card);
        }
    }
    update_listening();
}

// ---- Long press ----------------------------------------------------------------------------

bool HudPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The panel also watches its own children for their masks.
    const auto& cards = full_.stat_cards;
    if (std::find(cards.begin(), cards.end(), watched) == cards.end())
        return RoundedPanel::eventFilter(watched, event);
    // A card is watched, not controlled: after the bookkeeping below its event still goes to the
    // base class.
    auto* card = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press on another card replaces the one being timed, and the clock starts again from
        // zero.
        pressed_card_ = card;
        press_elapsed_ = 0;
        press_at_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        update_listening();
        break;
    case QEvent::MouseMove:
        // The distance is the sum of both axes: 7 across and 5 down make 12 and still hold, 8 and
        // 5 make 13 and let go. It is measured from the point of the press, so slow drifting adds
        // up.
        if (pressed_card_ == card
            && (static_cast<QMouseEvent*>(event)->position().toPoint() - press_at_).manhattanLength()
                   > STYLE.long_press_slop) {
            pressed_card_ = nullptr;
            update_listening();
        }
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::Hide:
        // Guards against a release or hide of one card ending the press on another.
        if (pressed_card_ == card) {
            pressed_card_ = nullptr;
            update_listening();
        }
        break;
    default:
        break;
    }
    return RoundedPanel::eventFilter(watched, event);
}

// The result belongs to the current build of the form, so ask again after a rebuild instead of
// keeping it. Any kind other than Apples goes to the coin.
QWidget* HudPanel::burst_target(BurstKind kind) const
{
    if (kind == BurstKind::Apples)
        return compact_ ? static_cast<QWidget*>(compact_refs_.apple_pill) : full_.apple_pill;
    return compact_ ? compact_refs_.coin : full_.coin;
}
