/*
 * Builds the shop for golden apples and keeps its cosmetic buttons in step with what the player
 * owns, wears and can afford. build() creates the cards and keeps pointers to the parts that
 * change; refresh_dynamic() then rewrites the perk line and the cosmetic buttons from the game
 * state. Boost and festival buttons are set once at build time and are not touched by a refresh. A
 * purchase goes to the game, sends a burst of apples if it succeeds, and ends in
 * refresh_dynamic(), because spending apples on one item can put another out of reach.
 */
#include "ui/screens/StoreTab.h"

#include "core/AppleBoosts.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "ui/kit/ColorMath.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiLabel.h"

#include <QBoxLayout>

#include <memory>

namespace {

// Sizes and colours shared by the cards below. Each field has a default value, which is what lets
// the constant STYLE be declared without an initialiser.
struct StoreStyle {
    int tab_gap = 10;

    // Perk card.
    int perk_radius = 16;
    int perk_pad_h = 14;
    int perk_pad_v = 12;
    int perk_border = 2;
    int perk_gap = 8;
    int perk_icon_box = 40;
    int perk_font = 13;
    int tip_font = 11;
    double tip_opacity = 0.82;
    QColor header_fallback{0x1C, 0x57, 0x3A};
    QColor sub_fallback{0x25, 0x6B, 0x49};

    // Boost, festival and cosmetic cards.
    int card_pad_h = 12;
    int card_pad_v = 10;
    int card_gap = 10;
    int icon_box = 42;
    int name_font = 14;
    int bonus_font = 12;
    int info_gap = 2;
    int button_width = 108;
    int button_font = 13;
    QColor gold = DesignColors::GOLD;
    QColor dark_text = DesignColors::INK;
    QColor festival_fill{0xA9, 0x32, 0x26};
    double festival_box_darken = 0.25;
    QColor cosmetic_default = DesignColors::GREEN;
};
const StoreStyle STYLE;

// A purchase or action button of the store's cards.
UiButton* card_button(const UiServices& ui, const QString& text, const QColor& bg, const QColor& fg)
{
    UiButton* button = UIHelpers::make_button(ui, text, bg, fg, STYLE.button_font);
    // The fixed width keeps the buttons in one column however long the price or caption is.
    button->setFixedWidth(STYLE.button_width);
    return button;
}

// The kit's looks of a filled button, borrowed for buttons that change colour with their state.
UiButton::Looks kit_looks(const UiServices& ui, const QColor& bg, const QColor& fg)
{
    // The button exists only to have its looks read. It has no parent and is never shown, so the
    // unique_ptr deletes it on return; the looks are returned by value and outlive it.
    const std::unique_ptr<UiButton> kit(UIHelpers::make_button(ui, QString(), bg, fg, STYLE.button_font));
    return kit->looks();
}

// A name over a line in the accent colour.
QVBoxLayout* name_block(const UiServices& ui, const QString& name, const QString& detail)
{
    QVBoxLayout* column = UIHelpers::bare_column(STYLE.info_gap);
    UiLabel* name_label = UIHelpers::make_label(name, STYLE.name_font, ui.color(Palette::Text), true);
    name_label->setWordWrap(true);
    column->addWidget(name_label);
    // Boost cards pass an empty detail and get the name alone, without a blank line under it.
    if (!detail.isEmpty()) {
        UiLabel* detail_label = UIHelpers::make_label(detail, STYLE.bonus_font, ui.color(Palette::AccentGreen));
        detail_label->setWordWrap(true);
        column->addWidget(detail_label);
    }
    return column;
}

// Joins amount and unit: 5 and "Elma" give "5 Elma". The unit is appended after arg() has run, so
// a percent sign in it could not be taken for a place marker.
QString price_text(int apples, const QString& unit) { return QStringLiteral("%1 ").arg(apples) + unit; }

} // namespace

const QList<StoreTab::Boost>& StoreTab::BOOSTS()
{
    // Built on the first call and kept for the rest of the program. The id is the key for both the
    // price lookup and the purchase, so it must match the id in the AppleBoost table.
    static const QList<Boost> boosts{
        {"rush", "store_boost_rush", "coin", QColor(0xD4, 0xAC, 0x0D)},
        {"morale", "store_boost_morale", "flame", DesignColors::CORAL},
        {"tea", "store_boost_tea", "tea", DesignColors::GREEN},
    };
    return boosts;
}

// Looks the price up in the boost table at each call instead of keeping a copy in this list. An id
// the table does not know gives 0, which the button would show as "0 Elma".
int StoreTab::Boost::price() const
{
    const AppleBoost* row = AppleBoost::find(QString::fromLatin1(id));
    return row ? row->price_apples : 0;
}

// Installs the column layout before refresh_full(), since build() casts layout() to QVBoxLayout
// without a check. The tab is therefore built and filled by the time the constructor returns.
StoreTab::StoreTab(const UiServices& ui, QWidget* parent) : TabScreen(ui, parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(STYLE.tab_gap);
    refresh_full();
}

// The match is exact and case-sensitive. A slot other than the three named ones, an empty one
// included, falls through to the "users" icon.
QString StoreTab::icon_for_slot(const QString& slot)
{
    if (slot == QLatin1String("mascot"))
        return QStringLiteral("star");
    if (slot == QLatin1String("awning"))
        return QStringLiteral("shop");
    if (slot == QLatin1String("sign"))
        return QStringLiteral("album");
    return QStringLiteral("users");
}

// ---- Building ------------------------------------------------------------------------------

void StoreTab::refresh_full()
{
    UIHelpers::clear_children(this);
    // Both lists hold pointers to the widgets just cleared, and build() appends to them, so they
    // have to be emptied between the two steps.
    boost_buttons_.clear();
    cards_.clear();
    build();
    refresh_dynamic();
}

void StoreTab::build()
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The two looks must be ready before the first cosmetic card, whose button starts with
    // price_looks_. Making them anew at each build lets the green follow the current palette.
    price_looks_ = kit_looks(ui_, STYLE.gold, STYLE.dark_text);
    equip_looks_ = kit_looks(ui_, ui_.color(Palette::AccentGreen), Qt::white);

    column->addWidget(UIHelpers::title(ui_, ui_.text("store_title")));
    column->addWidget(build_perk_card());

    column->addWidget(UIHelpers::heading(ui_, ui_.text("store_boosts")));
    for (const Boost& boost : BOOSTS())
        column->addWidget(build_boost_card(boost));

    column->addWidget(build_festival_card());

    const GameState* game = ui_.game;
    // Without a game there is no catalogue, so the tab ends after the festival card and cards_
    // stays empty.
    if (!game)
        return;
    // Mascots first, then every other slot, each in catalogue order.
    const QList<CosmeticDef>& rows = game->config().COSMETICS();
    cards_.reserve(rows.size());
    column->addWidget(UIHelpers::heading(ui_, ui_.text("store_mascots")));
    // Two passes with opposite tests give each row exactly one card. A catalogue of awning,
    // mascot, sign, mascot yields mascot, mascot, awning, sign, so an index into cards_ is not an
    // index into the catalogue. The rows are taken by reference because each card keeps the
    // address of its row.
    for (const CosmeticDef& row : rows) {
        if (row.slot != QLatin1String("mascot"))
            continue;
        Card card;
        column->addWidget(build_cosmetic_card(row, card));
        cards_.append(card);
    }
    column->addWidget(UIHelpers::heading(ui_, ui_.text("store_cosmetics")));
    for (const CosmeticDef& row : rows) {
        if (row.slot == QLatin1String("mascot"))
            continue;
        Card card;
        column->addWidget(build_cosmetic_card(row, card));
        cards_.append(card);
    }
}

QWidget* StoreTab::build_perk_card()
{
    RoundedPanel* panel = UIHelpers::make_solid_panel(ui_.color(Palette::HeaderBg, STYLE.header_fallback),
                                                      STYLE.perk_radius, STYLE.perk_pad_h, STYLE.perk_pad_v,
                                                      ui_.color(Palette::AccentGold), STYLE.perk_border);
    QVBoxLayout* body = panel->make_column(STYLE.perk_gap);

    QHBoxLayout* top = UIHelpers::bare_row(STYLE.card_gap);
    top->addWidget(UIHelpers::make_icon_box(QStringLiteral("apple"), STYLE.perk_icon_box,
                                            ui_.color(Palette::HeaderSub, STYLE.sub_fallback)),
                   0, Qt::AlignVCenter);
    // Left empty here, since its text contains the number of free teas left and is written by
    // refresh_dynamic().
    perk_ = UIHelpers::make_label(QString(), STYLE.perk_font, Qt::white, true);
    perk_->setWordWrap(true);
    top->addWidget(perk_, 1, Qt::AlignVCenter);
    body->addLayout(top);

    UiLabel* tip = UIHelpers::make_label(ui_.text("store_boost_apple_tip"), STYLE.tip_font,
                                         with_alpha(Qt::white, STYLE.tip_opacity));
    tip->setWordWrap(true);
    body->addWidget(tip);
    return panel;
}

QWidget* StoreTab::build_boost_card(const Boost& boost)
{
    RoundedPanel* panel = UIHelpers::make_card(ui_, 16, Palette::Surface, 1, STYLE.card_pad_h, STYLE.card_pad_v);
    QHBoxLayout* body = panel->make_row(STYLE.card_gap);
    body->addWidget(UIHelpers::make_icon_box(QString::fromLatin1(boost.icon), STYLE.icon_box, boost.box), 0,
                    Qt::AlignVCenter);
    body->addLayout(name_block(ui_, ui_.text(boost.name_key), QString()), 1);

    // The price reads in apples ("Elma") in both languages. Always pressable: the game refuses
    // with its own toast when apples are short.
    UiButton* buy = card_button(ui_, price_text(boost.price(), QStringLiteral("Elma")), STYLE.gold, STYLE.dark_text);
    // The id is converted to a QString once and captured by value, so the handler does not depend
    // on the Boost passed in. The refresh afterwards is for the perk line and the cosmetic
    // buttons; this button's own price text stays as built.
    connect(buy, &QAbstractButton::clicked, this, [this, id = QString::fromLatin1(boost.id), buy] {
        const QPoint from = burst_origin(buy);
        if (GameState* game = ui_.game; game && game->buy_apple_boost(id))
            emit burst_requested(from, BurstKind::Apples);
        refresh_dynamic();
    });
    body->addWidget(buy, 0, Qt::AlignVCenter);
    // Appended in build order, so boost_buttons_ runs parallel to BOOSTS().
    boost_buttons_.append(buy);
    return panel;
}

QWidget* StoreTab::build_festival_card()
{
    RoundedPanel* panel = UIHelpers::make_solid_panel(STYLE.festival_fill, 16, STYLE.card_pad_h + 2, STYLE.card_pad_v + 2,
                                                      STYLE.gold, 2);
    QHBoxLayout* body = panel->make_row(STYLE.card_gap);
    body->addWidget(UIHelpers::make_icon_box(QStringLiteral("festival"), STYLE.icon_box,
                                            darkened(STYLE.festival_fill, STYLE.festival_box_darken)),
                    0, Qt::AlignVCenter);
    UiLabel* name = UIHelpers::make_label(ui_.text("modal_festival_title"), STYLE.name_font, Qt::white, true);
    name->setWordWrap(true);
    body->addWidget(name, 1, Qt::AlignVCenter);

    festival_ = card_button(ui_, ui_.text("action_festival"), STYLE.gold, STYLE.dark_text);
    // This button changes nothing in the game: it plays the click sound and asks for the festival
    // dialog through a signal, so no refresh follows.
    connect(festival_, &QAbstractButton::clicked, this, [this] {
        ui_.play(QStringLiteral("click"));
        emit open_modal(ModalId::Festival, {});
    });
    body->addWidget(festival_, 0, Qt::AlignVCenter);
    return panel;
}

QWidget* StoreTab::build_cosmetic_card(const CosmeticDef& row, Card& card)
{
    // Only the address is kept, so the catalogue row has to outlive the card; refresh_dynamic()
    // reads slot, id and cost through it.
    card.row = &row;
    RoundedPanel* panel = UIHelpers::make_card(ui_, 16, Palette::Surface, 1, STYLE.card_pad_h, STYLE.card_pad_v);
    QHBoxLayout* body = panel->make_row(STYLE.card_gap);
    body->addWidget(UIHelpers::make_icon_box(icon_for_slot(row.slot), STYLE.icon_box,
                                             UIHelpers::hex_or(row.color_hex, STYLE.cosmetic_default)),
                    0, Qt::AlignVCenter);
    body->addLayout(name_block(ui_, ui_.name(row), ui_.english() ? row.bonus_en : row.bonus_tr), 1);

    // Buying also equips; an owned item is only equipped.
    card.button = new UiButton(QString(), price_looks_, STYLE.button_font);
    card.button->setFixedWidth(STYLE.button_width);
    // The handler captures the id and the button by value, because the Card passed in is a local
    // variable of build().
    connect(card.button, &QAbstractButton::clicked, this, [this, id = row.id, button = card.button] {
        const QPoint from = burst_origin(button);
        GameState* game = ui_.game;
        // Equipping an item already owned costs nothing: only a purchase sends apples.
        const bool buying = game && !game->owned_cosmetics.contains(id);
        // The order of the conditions matters. With "buying" ahead of the call, an owned item
        // would end the test early and never be equipped. It is also worked out before the call,
        // because a purchase changes the owned items it is read from.
        if (game && game->buy_or_equip_cosmetic(id) && buying)
            emit burst_requested(from, BurstKind::Apples);
        refresh_dynamic();
    });
    body->addWidget(card.button, 0, Qt::AlignVCenter);
    return panel;
}

// ---- Values --------------------------------------------------------------------------------

void StoreTab::refresh_dynamic()
{
    GameState* game = ui_.game;
    if (!game)
        return;
    perk_->setText(ui_.text("store_no_ads_perk", {{QStringLiteral("left"), game->daily_free_tea_left}}));

    const QString unit = ui_.apple_word();
    for (const Card& card : cards_) {
        const CosmeticDef& row = *card.row;
        // Each slot has one equipped id, so equipping another mascot makes this test false for the
        // previous one, and its button offers to equip again at the next refresh.
        const bool equipped = game->equipped_cosmetics.value(row.slot) == row.id;
        const bool owned = game->owned_cosmetics.contains(row.id);
        // Only a change of colour is worth a relayout.
        const UiButton::Looks& looks = owned ? equip_looks_ : price_looks_;
        // Only the normal fill is compared, which works as long as the gold and the green look
        // differ in it. A new button starts gold, so an owned item is recoloured once, on its
        // first refresh.
        if (card.button->looks().normal.fill != looks.normal.fill)
            card.button->set_looks(looks);
        // Equipped is tested before owned: an item that is both would otherwise offer to equip
        // itself again. The colour above depends on ownership alone, so an equipped item that is
        // owned keeps the green look while disabled.
        if (equipped) {
            card.button->setText(ui_.text("action_equipped"));
            card.button->setEnabled(false);
        } else if (owned) {
            card.button->setText(ui_.text("action_equip"));
            card.button->setEnabled(true);
        } else {
            card.button->setText(price_text(row.cost_apples, unit));
            // Unlike the boosts, a cosmetic out of reach cannot be pressed. At a cost of 20, the
            // button is disabled with 19 apples and enabled with 20.
            card.button->setEnabled(game->golden_apples >= row.cost_apples);
        }
    }
}
