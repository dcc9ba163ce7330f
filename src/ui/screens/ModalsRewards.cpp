// The reward and information modals of the modal host: welcome, offline earnings, daily gift,
// lucky wheel, album and festival. Every builder reads the game afresh, so an action that reopens
// its own modal shows the state after the action.

#include "ui/screens/Modals.h"

#include "ui/kit/Fonts.h"
#include "core/Economy.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/OnlineManager.h"
#include "core/Services.h"
#include "ui/kit/ColorMath.h"
#include "ui/kit/LuckyWheelCanvas.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiAvatar.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiProgressBar.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Fills a card's column with the widgets of six reward dialogs and wires their buttons to the game
// state. Builders read GameState once to lay themselves out, and the click handlers look the
// service up again before they write to it. The welcome, offline and gift handlers then close the
// dialog, while the album and festival ones reopen their own. The wheel keeps its widgets and spin
// in members instead: start_wheel_spin draws the prize and sets a target angle, and
// advance_wheel_spin turns the canvas towards it frame by frame.
struct RewardStyle {
    QColor dark_text{0x1A, 0x2B, 0x22};
    QColor gold{0xF2, 0xC9, 0x4C};
    int body_font = 13;
    int button_font = 15;
    int button_gap = 8;

    // Welcome.
    int avatar_side = 84;
    int avatar_border = 3;
    int field_font = 16;
    int field_radius = 12;
    int field_pad_h = 12;
    int field_pad_v = 8;
    // Counts UTF-16 units, as QLineEdit does, so a character outside the basic plane uses up two.
    int field_max_length = 32;

    // Offline earnings.
    int amount_font = 26;
    int ok_font = 14;
    double amount_fill_opacity = 0.20;
    int amount_border = 2;

    // Daily gift.
    int gift_box_side = 76;
    int preview_font = 18;

    // Lucky wheel.
    int wheel_side = 248;
    // Divides the elapsed time in advance_wheel_spin, so it has to stay above zero.
    double spin_seconds = 2.2;
    // Has to stay a whole number: a fraction of a turn would shift the wheel off the prize's
    // slice.
    int spin_turns = 5;

    // Album.
    int album_gap = 8;
    int cell_radius = 12;
    int cell_margin = 8;
    int cell_gap = 4;
    int cell_day_font = 13;
    int cell_name_font = 11;
    int cell_button_font = 12;
    // Stands in when an album row's colour text is not a valid colour name.
    QColor cell_default{0x1E, 0x8E, 0x5A};
    // Black at 64 of 255, about a quarter opaque, so the cell's colour still shows through.
    QColor tick_backing{0, 0, 0, 64};

    // Festival.
    QColor festival_banner{0xA9, 0x32, 0x26};
    QColor festival_red{0xC0, 0x39, 0x2B};
    double festival_bar_height = 12.0;
};
const RewardStyle STYLE;

const QString PLAYER_AVATAR = QStringLiteral("assets/images/avatar_player.png");
// Serves twice: as the field's first text when no shop name is stored, and as the name saved when
// the field is left blank.
const QString SUGGESTED_SHOP_NAME = QStringLiteral("Bereket Manavı");

// The wheel's slices in prize order; the labels are the same in both languages.
const QStringList WHEEL_LABELS{
    QStringLiteral("Kasa"),       QStringLiteral("+5 Elma"),  QStringLiteral("+35 Moral"),
    QStringLiteral("Büyük Kasa"), QStringLiteral("+10 Elma"), QStringLiteral("+3 Çay"),
};

// Looks the colour up at the moment of the call, so a builder gets the values current when it
// runs.
QColor tok(const char* token) { return UIHelpers::color(QString::fromLatin1(token)); }

// The map fills the text's named places, such as "day" or "cost"; a key without any needs no
// second argument.
QString tr_text(const char* key, const QVariantMap& args = {})
{
    return UIHelpers::tr_text(QString::fromLatin1(key), args);
}

bool english()
{
    // Without a text service the answer is false, and the gift preview then uses the Turkish word.
    const I18n* text = UIHelpers::i18n();
    return text && text->is_english();
}

// A centred, wrapping paragraph.
UiLabel* paragraph(const QString& text, int font_size, const QColor& col, bool bold_look = false)
{
    UiLabel* label = UIHelpers::make_label(text, font_size, col, bold_look);
    label->setAlignment(Qt::AlignCenter);
    // Wrapped text needs more height in a narrower card, so fit_modal has to measure the height
    // for the chosen width.
    label->setWordWrap(true);
    return label;
}

// A full-width action button.
UiButton* wide_button(const QString& text, const QColor& bg, const QColor& fg, int font_size = STYLE.button_font)
{
    UiButton* button = UIHelpers::make_button(text, bg, fg, font_size);
    // Stretches across the column but keeps the height of the button's own size hint.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

// ---- Welcome ----------------------------------------------------------------------------------

void Modals::build_welcome(QVBoxLayout* column)
{
    // No "×" and no backdrop close: the start button is the only way out.
    add_banner(column, tr_text("modal_welcome_title"), tok("header_bg"), false);

    column->addWidget(UIHelpers::make_avatar(PLAYER_AVATAR, STYLE.avatar_side, tok("header_bg"), QStringLiteral("ZB"),
                                             tok("accent_gold"), STYLE.avatar_border),
                      0, Qt::AlignHCenter);
    column->addWidget(paragraph(tr_text("modal_welcome_desc"), STYLE.body_font, tok("text_muted")));

    // The field sits in a kit panel; the line edit itself draws only its text.
    GameState* game = service<GameState>();
    // Created without a parent; the panel's row adopts it further down.
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("welcome_name"));
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    // Set before the text because the limit also cuts what setText puts in: a longer stored name
    // appears shortened, and the start button then saves the short form.
    field->setMaxLength(STYLE.field_max_length);
    field->setPlaceholderText(tr_text("modal_welcome_placeholder"));
    // This is real text and not the placeholder, so pressing start straight away accepts it. The
    // placeholder appears only once the field is emptied.
    field->setText(game && !game->shop_name.isEmpty() ? game->shop_name : SUGGESTED_SHOP_NAME);
    // Typed or pasted characters the game's face lacks bring in a face that has them.
    Fonts::cover(field->text());
    // The field is also the connection's context, so the connection ends with it.
    connect(field, &QLineEdit::textChanged, field, [](const QString& typed) { Fonts::cover(typed); });
    QFont font = field->font();
    // Pixels, like the other sizes here; a point size would vary with the screen's resolution.
    font.setPixelSize(STYLE.field_font);
    field->setFont(font);
    QPalette palette = field->palette();
    // Lets the panel's fill show through the line edit.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, tok("text"));
    palette.setColor(QPalette::PlaceholderText, tok("text_muted"));
    palette.setColor(QPalette::Highlight, tok("accent_green"));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    field->setPalette(palette);
    RoundedPanel* field_panel = UIHelpers::make_solid_panel(tok("surface_alt"), STYLE.field_radius, STYLE.field_pad_h,
                                                            STYLE.field_pad_v, tok("border"), 1);
    field_panel->make_row()->addWidget(field);
    column->addWidget(field_panel);

    UiButton* start = wide_button(tr_text("modal_welcome_start"), tok("accent_green"), Qt::white);
    // Enter goes through the button's own click, so both ways of confirming run the one handler
    // below.
    connect(field, &QLineEdit::returnPressed, start, &QAbstractButton::click);
    // The field is captured as a bare pointer. That holds because it lives in the same card as the
    // button whose click uses it.
    connect(start, &QAbstractButton::clicked, this, [this, field] {
        // Trimming comes before the empty test, so a name made only of spaces also falls back to
        // the suggestion.
        QString name = field->text().trimmed();
        if (name.isEmpty())
            name = SUGGESTED_SHOP_NAME;
        // Name and flag are set before the save so that both are written, and the signal comes
        // last so listeners read the final values. Without a game the dialog still closes, with
        // nothing stored.
        if (GameState* state = service<GameState>()) {
            state->shop_name = name;
            state->has_completed_welcome = true;
            state->save_local();
            emit state->state_changed();
        }
        if (OnlineManager* online = service<OnlineManager>())
            online->ensure_session(name);
        UIHelpers::sfx(QStringLiteral("gift"));
        // Comes last because it takes the card down. The card is deleted later, not here, so the
        // button outlives its own click.
        close_modal();
    });
    column->addWidget(start);
}

// ---- Offline earnings -------------------------------------------------------------------------

void Modals::build_offline(QVBoxLayout* column)
{
    add_banner(column, tr_text("modal_offline_title"), tok("header_bg"), true);

    // The money was added when the earnings were applied; this only reports it.
    const GameState* game = service<GameState>();
    // The key's presence decides, not its value: a payload with 0 seconds shows zero and does not
    // fall back to the pending figure. The amount below is chosen separately in the same way.
    const qint64 seconds = payload_.contains(QStringLiteral("seconds"))
        ? payload_.value(QStringLiteral("seconds")).toLongLong()
        : (game ? game->pending_offline_seconds : 0);
    const double amount = payload_.contains(QStringLiteral("amount"))
        ? payload_.value(QStringLiteral("amount")).toDouble()
        : (game ? game->pending_offline_amount : 0.0);

    column->addWidget(paragraph(tr_text("modal_offline_desc", {{"time", UIHelpers::format_duration(seconds)}}),
                                STYLE.body_font, tok("text_muted")));

    RoundedPanel* amount_panel = UIHelpers::make_solid_panel(with_alpha(tok("accent_gold"), STYLE.amount_fill_opacity),
                                                             14, 12, 10, tok("accent_gold"), STYLE.amount_border);
    amount_panel->make_row()->addWidget(paragraph(QStringLiteral("+") + UIHelpers::fmt_money(amount),
                                                  STYLE.amount_font, tok("accent_green"), true));
    column->addWidget(amount_panel);

    // Only OK marks the earnings as seen; "×" and the backdrop leave them pending.
    UiButton* ok = wide_button(tr_text("action_ok"), tok("accent_green"), Qt::white, STYLE.ok_font);
    // Clears the pending figures even when the ones on show came from the payload. The cash itself
    // is not touched.
    connect(ok, &QAbstractButton::clicked, this, [this] {
        if (GameState* state = service<GameState>()) {
            state->pending_offline_seconds = 0;
            state->pending_offline_amount = 0;
        }
        UIHelpers::sfx(QStringLiteral("coin"));
        close_modal();
    });
    column->addWidget(ok);
}

// ---- Daily gift -------------------------------------------------------------------------------

void Modals::build_gift(QVBoxLayout* column)
{
    add_banner(column, tr_text("modal_gift_title"), tok("accent_coral"), true);
    column->addWidget(UIHelpers::make_icon_box(QStringLiteral("gift"), STYLE.gift_box_side, tok("accent_gold"),
                                               tok("accent_coral"), Qt::white),
                      0, Qt::AlignHCenter);

    const GameState* game = service<GameState>();
    // Without a game the dialog stays at its banner and icon.
    if (!game)
        return;
    // Claimed on the current day: the text replaces both the preview and the buttons, so there is
    // nothing to press.
    if (game->daily_gift_claimed_day == game->day_count) {
        column->addWidget(paragraph(tr_text("modal_gift_already"), STYLE.body_font, tok("text_muted")));
        return;
    }

    column->addWidget(paragraph(tr_text("modal_gift_desc", {{"day", game->day_count}}), STYLE.body_font, tok("text")));

    // The single reward, with the amounts of the claim itself (cash rounded to a whole lira).
    const double cash = std::round(std::max(250.0, game->get_total_net_rate() * 60.0));
    // Cycles through 3 to 6 apples: day 5 gives 3 + 1 = 4, day 8 gives 3 + 0 = 3. The cash above
    // has a floor of 250: a net rate of 2 makes 120 and shows 250, a rate of 10 shows 600.
    const int apples = 3 + game->day_count % 4;
    const QString preview = QStringLiteral("+%1  •  +%2 %3")
                                .arg(UIHelpers::fmt_money(cash))
                                .arg(apples)
                                .arg(english() ? QStringLiteral("Apple") : QStringLiteral("Elma"));
    RoundedPanel* preview_panel = UIHelpers::make_solid_panel(tok("surface_alt"), 14, 12, 10, tok("accent_gold"), 1);
    preview_panel->make_row()->addWidget(paragraph(preview, STYLE.preview_font, tok("accent_green"), true));
    column->addWidget(preview_panel);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(STYLE.button_gap);
    const auto add_claim = [this, buttons](const QString& text, const QColor& bg, const QColor& fg, bool doubled) {
        UiButton* button = wide_button(text, bg, fg);
        // Equal shares of the row whatever the texts.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Only the doubled flag is handed on, not the previewed amounts; a change to the claim's
        // formula therefore has to be made in the preview as well.
        connect(button, &QAbstractButton::clicked, this, [this, doubled] {
            if (GameState* state = service<GameState>())
                state->claim_daily_gift(doubled);
            close_modal();
        });
        buttons->addWidget(button, 1);
    };
    // The plain claim is offered on every unclaimed day. The doubled one joins it only while visit
    // bonuses remain, with their number in brackets; without it the single button takes the whole
    // row.
    add_claim(tr_text("action_claim"), tok("accent_green"), Qt::white, false);
    if (game->daily_visit_bonuses_left > 0)
        add_claim(QStringLiteral("%1 (%2)").arg(tr_text("action_double")).arg(game->daily_visit_bonuses_left),
                  tok("accent_gold"), STYLE.dark_text, true);
    // The row has belonged to no widget so far; adding it to the column is what gives its buttons
    // their parent.
    column->addLayout(buttons);
}

// ---- Lucky wheel ------------------------------------------------------------------------------

void Modals::build_wheel(QVBoxLayout* column)
{
    add_banner(column, tr_text("modal_wheel_title"), tok("accent_blue"), true);

    // The canvas gives the slices its first six fills: the fills of the six prizes.
    wheel_ = new LuckyWheelCanvas;
    wheel_->setFixedSize(STYLE.wheel_side, STYLE.wheel_side);
    // Slice order must match the prize order, because start_wheel_spin uses the prize's index as
    // the slice's position.
    QList<QVariantMap> slices;
    for (const QString& label : WHEEL_LABELS)
        slices.append({{QStringLiteral("label"), label}});
    wheel_->set_slices(slices);
    column->addWidget(wheel_, 0, Qt::AlignHCenter);

    // Empty until the spin ends, but with its line reserved so the card does not jump.
    wheel_result_ = paragraph(QString(), STYLE.body_font, tok("accent_green"), true);
    wheel_result_->setObjectName(QStringLiteral("wheel_result"));
    wheel_result_->setMinimumHeight(QFontMetrics(wheel_result_->font()).height());
    column->addWidget(wheel_result_);

    const GameState* game = service<GameState>();
    // A missing game counts as already spun, which disables the button and keeps the day
    // comparison from reading a null pointer.
    const bool spun_today = !game || game->wheel_last_spin_day == game->day_count;
    wheel_button_ = wide_button(tr_text(spun_today ? "modal_wheel_done" : "modal_wheel_spin"), tok("accent_gold"),
                                STYLE.dark_text);
    wheel_button_->setObjectName(QStringLiteral("wheel_spin"));
    wheel_button_->setEnabled(!spun_today);
    connect(wheel_button_, &QAbstractButton::clicked, this, &Modals::start_wheel_spin);
    column->addWidget(wheel_button_);
}

// Draws the prize first and then works out where the wheel must stop, so the animation has no say
// in the outcome. It needs the widgets made by build_wheel. A refused spin leaves the dialog as it
// was.
void Modals::start_wheel_spin()
{
    GameState* game = service<GameState>();
    // The spinning test keeps a second call from drawing another prize while the wheel still
    // turns.
    if (wheel_spinning_ || !game || !wheel_)
        return;
    // The prize is granted and saved here; the animation only shows it.
    const WheelResult result = game->spin_lucky_wheel();
    if (!result.ok)
        return;
    // Stays set until advance_wheel_spin reaches the end of the animation.
    wheel_spinning_ = true;
    wheel_button_->setEnabled(false);

    // Whole turns plus the angle that brings the middle of the prize's slice under the pointer.
    constexpr double PI = std::numbers::pi;
    // Six labels make 60 degrees a slice. The label count has to equal the number of prizes, or
    // the stop angle misses the slice.
    const double step = 2.0 * PI / double(WHEEL_LABELS.size());
    spin_.elapsed = 0;
    // For index 2 in degrees: -90 - 2.5 × 60 + 5 × 360 = 1560, which is 120 past whole turns. The
    // slice's middle, at 150 on the resting wheel, ends at 270, the same direction as the
    // pointer's -90. The turns outweigh the negative part for all six indexes, so the wheel turns
    // the same way each time.
    spin_.target = -PI / 2.0 - (result.index + 0.5) * step + STYLE.spin_turns * 2.0 * PI;
    // Kept for the result line, which must not give the prize away before the wheel stops.
    spin_.prize_label = result.prize_label;
}

// Computes the angle from the total elapsed time and not by adding small steps, so uneven frames
// cannot make the wheel miss its target. Call it only while a spin is running and the wheel's
// widgets exist.
void Modals::advance_wheel_spin(double delta)
{
    // A negative delta counts as zero, so the wheel does not run backwards.
    spin_.elapsed += std::max(0.0, delta);
    // Capped at 1, so a long last frame still lands exactly on the target. Halfway, at 1.1
    // seconds, t is 0.5 and the wheel has covered 1 - 0.5^4 = 0.9375 of its path.
    const double t = std::min(1.0, spin_.elapsed / STYLE.spin_seconds);
    // Quartic ease-out: fast at first, settling softly on the prize.
    wheel_->set_angle(spin_.target * (1.0 - std::pow(1.0 - t, 4)));
    if (t < 1.0)
        return;

    wheel_spinning_ = false;
    wheel_result_->setText(tr_text("modal_wheel_won", {{"prize", spin_.prize_label}}));
    // The button was disabled when the spin began and stays so; only its text changes.
    wheel_button_->setText(tr_text("modal_wheel_done"));
    // The prize text may wrap past the one line reserved for it, so the card is measured again.
    fit_modal();
}

// ---- Album ------------------------------------------------------------------------------------

void Modals::build_album(QVBoxLayout* column)
{
    add_banner(column, tr_text("modal_album_title"), tok("header_bg"), true);

    GameState* game = service<GameState>();
    if (!game)
        return;

    auto* grid = new QGridLayout;
    grid->setSpacing(STYLE.album_gap);
    const QList<AlbumItemDef>& items = game->config().ALBUM_ITEMS();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const AlbumItemDef& row = items.at(i);
        // A missing or negative day becomes 1, and this corrected value is used for the unlock
        // test, the label and the claim alike.
        const int day = row.day > 0 ? row.day : 1;
        const QColor row_color = QColor::isValidColorName(row.color) ? QColor::fromString(row.color) : STYLE.cell_default;
        // On day 5 the cell for day 6 is locked, while the one for day 5 is claimable until its
        // day is in the claimed list. These flags pick the colours, the frame and the bottom
        // element.
        const bool unlocked = day <= game->day_count;
        const bool claimed = game->album_claimed_days.contains(day);
        const bool claimable = unlocked && !claimed;

        // Cell: the fruit's colour once the day is reached, a gold frame while it waits to be claimed.
        RoundedPanel* cell = UIHelpers::make_solid_panel(
            unlocked ? row_color : tok("surface_alt"), STYLE.cell_radius, STYLE.cell_margin, STYLE.cell_margin,
            claimable ? tok("accent_gold") : tok("border"), claimable ? 2 : 1);
        QVBoxLayout* cell_column = cell->make_column(STYLE.cell_gap);
        const QColor text_col = unlocked ? QColor(Qt::white) : tok("text_muted");
        cell_column->addWidget(paragraph(tr_text("hud_day", {{"day", day}}), STYLE.cell_day_font, text_col, true));
        cell_column->addWidget(paragraph(UIHelpers::loc_name(row), STYLE.cell_name_font, text_col));
        // Pushes the button or status to the bottom edge, so they line up across a row whose names
        // wrap differently.
        cell_column->addStretch(1);

        // Claim button or status.
        const QString apples = QStringLiteral("+%1").arg(row.apples);
        if (claimable) {
            UiButton* claim = UIHelpers::make_button(apples, STYLE.gold, STYLE.dark_text, STYLE.cell_button_font, 10, 10, 4);
            // The day is captured by value because the loop moves on before any click. Reopening
            // replaces the whole grid, which turns this button into a tick once the claim has gone
            // through.
            connect(claim, &QAbstractButton::clicked, this, [this, day] {
                if (GameState* state = service<GameState>())
                    state->claim_album_day(day);
                open_modal(QStringLiteral("album"));
            });
            cell_column->addWidget(claim, 0, Qt::AlignHCenter);
        } else if (claimed) {
            // The gold tick sits on a dark disc so it reads on every fruit colour, gold ones included.
            cell_column->addWidget(UIHelpers::make_pill(QStringLiteral("✓"), STYLE.tick_backing, STYLE.gold,
                                                        STYLE.cell_day_font, 7, 2),
                                   0, Qt::AlignHCenter);
        } else {
            // A locked day still shows its reward, but as plain text with nothing to press.
            cell_column->addWidget(paragraph(apples + QStringLiteral(" Elma"), STYLE.cell_name_font, tok("text_muted")));
        }
        // Fills three to a row: item 4 goes to row 1, column 1, counting from zero.
        grid->addWidget(cell, int(i / 3), int(i % 3));
    }
    // Equal stretch shares spare width evenly, so a long fruit name does not claim it all for its
    // column.
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);
}

// ---- Festival ---------------------------------------------------------------------------------

void Modals::build_festival(QVBoxLayout* column)
{
    add_banner(column, tr_text("modal_festival_title"), STYLE.festival_banner, true);

    UiLabel* desc = UIHelpers::make_label(tr_text("modal_festival_desc"), STYLE.body_font, tok("text_muted"));
    desc->setWordWrap(true);
    column->addWidget(desc);

    GameState* game = service<GameState>();
    if (!game)
        return;

    const QJsonObject& festival = game->festival_state;
    // Absent or non-numeric fields fall back to level 1, progress 0 and tier 0. A stored level
    // below 1 is raised to 1 before the sale price is worked out.
    const int level = std::max(1, festival.value(QLatin1String("level")).toInt(1));
    const double progress = festival.value(QLatin1String("progress")).toDouble(0.0);
    const int tier = festival.value(QLatin1String("reward_tier")).toInt(0);
    const double goal = game->config().festival_target_sales();
    // Goals add up from tier to tier and progress is not counted from zero again: with a goal of
    // 1000 and tier 2, the line shows progress out of 3000 and a reward of +3×5.
    const double next_goal = goal * (tier + 1);
    const double sale = Economy::festival_sale(game->config().festival_base_tap(), level);

    // The bracketed reward is Turkish in both languages.
    const QString line = QStringLiteral("%1: %2 / %3 (Ödül +%4×5 Elma)")
                             .arg(tr_text("modal_festival_progress"), UIHelpers::fmt_money(progress),
                                  UIHelpers::fmt_money(next_goal))
                             .arg(tier + 1);
    UiLabel* progress_line = UIHelpers::make_label(line, STYLE.body_font, tok("text"), true);
    progress_line->setWordWrap(true);
    column->addWidget(progress_line);

    // The bar covers the current tier only: progress 2500 with a goal of 1000 at tier 2 gives
    // (2500 - 2000) / 1000 = 0.5. The divisor is at least 1, so a zero goal cannot divide by zero,
    // and the clamp holds progress outside the tier to an empty or full bar.
    const double fraction = std::clamp((progress - goal * tier) / std::max(1.0, goal), 0.0, 1.0);
    column->addWidget(UIHelpers::make_progress_bar(fraction, STYLE.festival_red, tok("surface_alt"),
                                                   STYLE.festival_bar_height));

    UiButton* sell = wide_button(tr_text("modal_festival_sell", {{"val", UIHelpers::fmt_money(sale)}}),
                                 STYLE.festival_red, Qt::white);
    // Each tap rebuilds the dialog, which renews the progress line, the bar and the upgrade
    // button's enabled state together.
    connect(sell, &QAbstractButton::clicked, this, [this] {
        if (GameState* state = service<GameState>())
            state->festival_tap_sell();
        open_modal(QStringLiteral("festival"));
    });
    column->addWidget(sell);

    const double cost = game->get_festival_upgrade_cost();
    UiButton* upgrade = wide_button(tr_text("modal_festival_upgrade", {{"cost", UIHelpers::fmt_money(cost)}}),
                                    tok("accent_gold"), STYLE.dark_text);
    // Cash equal to the cost is enough. The test runs once per build, so it is renewed when a sale
    // or an upgrade reopens the dialog.
    upgrade->setEnabled(game->cash >= cost);
    // The upgrade's outcome is not examined here; the reopened dialog shows whatever level, price
    // and cost the game then holds.
    connect(upgrade, &QAbstractButton::clicked, this, [this] {
        if (GameState* state = service<GameState>())
            state->festival_upgrade_stall();
        open_modal(QStringLiteral("festival"));
    });
    column->addWidget(upgrade);
}
