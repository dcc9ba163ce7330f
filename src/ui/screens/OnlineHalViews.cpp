// The four sub-views of the online hall: the exchange, the leaderboard, the player market and the
// chat. Each builds its cards from the online client's cache of the moment; the market and the chat
// keep theirs across fresh caches, and a card remembers no more than the id of what it shows.

#include "ui/screens/OnlineHalTab.h"

#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/OnlineManager.h"
#include "core/Services.h"
#include "ui/screens/HalRules.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/Sparkline.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiDropDown.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiTextField.h"

#include <QBoxLayout>
#include <QHash>
#include <QJsonArray>
#include <QLineEdit>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {

struct ViewStyle {
    int card_radius = 16;
    int card_pad_h = 12;
    int card_pad_v = 10;
    int card_side_room = 4; // the room a card keeps at each side for its shadow
    int row_gap = 10;
    int line_gap = 2;
    int name_font = 14;
    int small_font = 11;
    int body_font = 13;
    int button_font = 12;
    int button_radius = 10;
    int button_pad_h = 8;
    int button_pad_v = 6;

    // Exchange.
    int icon_box = 40;
    QSize sparkline{92, 34};
    int price_font = 15;
    int change_font = 10;
    QColor default_commodity{0x1E, 0x8E, 0x5A};
    QColor deep_red{0xA9, 0x32, 0x26};
    double fallback_price = 40.0;

    // Leaderboard.
    int rank_font = 12;
    int rank_min_width = 40;
    int dot_side = 8;
    int own_border = 2;

    // Market.
    int form_gap = 8;
    int picker_font = 14;
    int field_height = 38;
    int caption_font = 10;
    int price_column_width = 78;
    QString default_qty = QStringLiteral("1");
    QString default_price = QStringLiteral("45");
    int qty_max_length = 6;
    int price_max_length = 10;

    // Chat.
    int chat_gap = 3;
    int sender_font = 12;
    int chat_max_length = 200;
};
const ViewStyle STYLE;

QColor tok(const char* token) { return UIHelpers::color(QString::fromLatin1(token)); }

QString tr_text(const char* key, const QVariantMap& args = {})
{
    return UIHelpers::tr_text(QString::fromLatin1(key), args);
}

RoundedPanel* card(const char* bg_token = "surface")
{
    return UIHelpers::make_card(STYLE.card_radius, QString::fromLatin1(bg_token), 1, STYLE.card_pad_h,
                                STYLE.card_pad_v);
}

// A card with one centred line, for the empty states.
RoundedPanel* message_card(const QString& text)
{
    RoundedPanel* panel = card();
    UiLabel* label = UIHelpers::make_label(text, STYLE.body_font, tok("text_muted"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    panel->make_row()->addWidget(label);
    return panel;
}

UiButton* small_button(const QString& text, const QColor& bg, const QColor& fg = Qt::white)
{
    return UIHelpers::make_button(text, bg, fg, STYLE.button_font, STYLE.button_radius, STYLE.button_pad_h,
                                  STYLE.button_pad_v);
}

// A one-line label that gives way to its neighbours and ends in "…" when too long.
UiLabel* elided(const QString& text, int font_size, const QColor& col, bool bold_look = false)
{
    UiLabel* label = UIHelpers::make_label(text, font_size, col, bold_look);
    label->set_elide_mode(Qt::ElideRight);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Two lines, one over the other, as the left part of a row.
QVBoxLayout* two_lines(UiLabel* top, QWidget* bottom)
{
    auto* lines = new QVBoxLayout;
    lines->setSpacing(STYLE.line_gap);
    lines->addWidget(top);
    lines->addWidget(bottom);
    return lines;
}

int stock_of(const QString& commodity_id)
{
    const GameState* game = service<GameState>();
    return game ? game->borsa_inventory.value(commodity_id, 0) : 0;
}

// The listing form's commodities: every catalogue commodity with the stock owned.
QStringList commodity_items()
{
    QStringList out;
    if (const GameConfig* config = service<GameConfig>()) {
        for (const CommodityDef& def : config->COMMODITIES())
            out << QStringLiteral("%1 (%2)").arg(UIHelpers::loc_name(def)).arg(stock_of(def.id));
    }
    return out;
}

QString commodity_name(const QString& commodity_id)
{
    const GameConfig* config = service<GameConfig>();
    const CommodityDef* def = config ? config->get_commodity_def(commodity_id) : nullptr;
    return def ? UIHelpers::loc_name(*def) : commodity_id;
}

// A small caption over a form field.
QVBoxLayout* captioned(const QString& caption, QWidget* field)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(UIHelpers::make_label(caption, STYLE.caption_font, tok("text_muted")));
    column->addWidget(field);
    return column;
}

int clamped_int(qint64 value) { return int(std::clamp<qint64>(value, INT_MIN, INT_MAX)); }

// Takes a card out of its body at once; it is deleted when the event loop turns.
void drop(QWidget* card)
{
    card->setParent(nullptr);
    card->deleteLater();
}

// Puts a card of `body` at layout index `at`, and at the same place among the body's children, which
// is the order the accessibility tree reads them in.
void place_card(QVBoxLayout* body, QWidget* card, int at)
{
    if (body->indexOf(card) == at)
        return;
    body->removeWidget(card);
    body->insertWidget(at, card);
    QLayoutItem* next = body->itemAt(at + 1);
    if (next && next->widget())
        card->stackUnder(next->widget());
    else
        card->raise();
}

// Brings the cards that end `body` to one per key, in order. A card keeps the entry it showed,
// found by its key, wherever that entry moved: a fetch brings mostly the same entries again, and a
// card whose texts stay is not laid out again. Entries new to the view take the cards of the
// entries that went, then cards `make` makes; the cards nobody took go. `fill(row, i)` shows the
// i-th entry in a card, before a new card joins the body.
template <typename Row, typename Make, typename Fill>
void sync_rows(QVBoxLayout* body, QList<Row>& rows, const QList<qint64>& keys, Make make, Fill fill)
{
    const int first = body->count() - int(rows.size());
    QHash<qint64, QList<qsizetype>> by_key;
    for (qsizetype r = 0; r < rows.size(); ++r)
        by_key[rows[r].id].append(r);
    QList<qsizetype> source(keys.size(), -1);
    QList<bool> taken(rows.size(), false);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto found = by_key.find(keys[i]);
        if (found != by_key.end() && !found->isEmpty()) {
            source[i] = found->takeFirst();
            taken[source[i]] = true;
        }
    }
    QList<qsizetype> spare;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (!taken[r])
            spare.append(r);
    }

    QList<Row> next;
    next.reserve(keys.size());
    qsizetype reused = 0;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (source[i] >= 0)
            next.append(rows[source[i]]);
        else if (reused < spare.size())
            next.append(rows[spare[reused++]]);
        else
            next.append(make());
    }
    for (; reused < spare.size(); ++reused)
        drop(rows[spare[reused]].panel);
    for (qsizetype i = 0; i < next.size(); ++i) {
        fill(next[i], i);
        place_card(body, next[i].panel, first + int(i));
    }
    rows = next;
}

// The listings in the cache's order, the records that are no objects left out.
QList<HalRules::Listing> listings_in(const OnlineManager* online)
{
    QList<HalRules::Listing> out;
    if (!online)
        return out;
    for (const QJsonValue& value : online->cached_listings) {
        if (value.isObject())
            out.append(HalRules::read_listing(value.toObject()));
    }
    return out;
}

// The looks of a small button in `bg`, for a kept button to change to.
UiButton::Looks small_button_looks(const QColor& bg)
{
    const std::unique_ptr<UiButton> kit(small_button(QString(), bg));
    return kit->looks();
}

} // namespace

// ---- Exchange -------------------------------------------------------------------------------

void OnlineHalTab::render_borsa(QVBoxLayout* body)
{
    const OnlineManager* online = service<OnlineManager>();
    const GameConfig* config = service<GameConfig>();
    QJsonArray rows = online ? online->cached_borsa : QJsonArray();
    // Nothing fetched (or an empty answer): the catalogue's commodities at their base prices.
    if (rows.isEmpty() && config) {
        for (const CommodityDef& def : config->COMMODITIES())
            rows.append(QJsonObject{{"id", def.id}, {"name_tr", def.name_tr}, {"name_en", def.name_en}});
    }
    for (const QJsonValue& value : rows) {
        if (!value.isObject())
            continue;
        const QJsonObject row = value.toObject();
        const QString id = row.value(QLatin1String("id")).toString();
        const CommodityDef* def = config && !id.isEmpty() ? config->get_commodity_def(id) : nullptr;
        body->addWidget(make_exchange_row(row, def, stock_of(id)));
    }
}

QWidget* OnlineHalTab::make_exchange_row(const QJsonObject& row, const CommodityDef* def, int stock)
{
    const QString id = row.value(QLatin1String("id")).toString();
    const double base = def && def->base_price > 0 ? def->base_price : STYLE.fallback_price;
    // A price that is a number but no sound one (the client marks an absurd quote 0) shows as a
    // dash and is not traded; a price of the wrong type, or none, is the catalogue's.
    const QJsonValue quoted = row.value(QLatin1String("price"));
    const bool priced = !quoted.isDouble() || OnlineManager::is_sound_price(quoted.toDouble());
    const double price = priced ? HalRules::real(quoted, base) : base;
    const double change = HalRules::real(row.value(QLatin1String("change_pct")), 0.0);
    const bool up = HalRules::rising(change);

    QList<double> history;
    for (const QJsonValue& point : row.value(QLatin1String("history")).toArray()) {
        if (point.isDouble() && std::isfinite(point.toDouble()))
            history.append(point.toDouble());
    }
    if (history.isEmpty())
        history = {price, price};

    RoundedPanel* panel = card();
    panel->setObjectName(QStringLiteral("borsa_") + id);
    QVBoxLayout* column = panel->make_column(8);

    // Figures: commodity, stock, price history, price and change.
    auto* top = new QHBoxLayout;
    top->setSpacing(STYLE.row_gap);
    const QColor fill = def && QColor::isValidColorName(def->color_hex) ? QColor::fromString(def->color_hex)
                                                                         : STYLE.default_commodity;
    top->addWidget(UIHelpers::make_icon_box(QStringLiteral("apple"), STYLE.icon_box, fill, Qt::white, Qt::white),
                   0, Qt::AlignVCenter);
    UiLabel* stock_label = elided(tr_text("hal_owned_qty", {{"qty", stock}}), STYLE.small_font, tok("text_muted"));
    stock_label->setObjectName(QStringLiteral("stock"));
    top->addLayout(two_lines(elided(UIHelpers::loc_name(row), STYLE.name_font, tok("text"), true), stock_label), 1);

    auto* spark = new Sparkline(ui_);
    spark->setFixedSize(STYLE.sparkline);
    spark->set_series(history, up);
    top->addWidget(spark, 0, Qt::AlignVCenter);

    UiLabel* price_label = UIHelpers::make_label(priced ? UIHelpers::fmt_money(price) : QStringLiteral("—"),
                                                 STYLE.price_font, tok("text"), true);
    price_label->setObjectName(QStringLiteral("price"));
    price_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RoundedPanel* pill = UIHelpers::make_pill(HalRules::change_text(change), tok(up ? "accent_green" : "accent_coral"),
                                              Qt::white, STYLE.change_font, 7, 2);
    pill->setObjectName(QStringLiteral("change"));
    // A column of one width in every row, so the sparklines line up.
    auto* price_box = new QWidget;
    price_box->setMinimumWidth(STYLE.price_column_width);
    auto* price_column = new QVBoxLayout(price_box);
    price_column->setContentsMargins(0, 0, 0, 0);
    price_column->setSpacing(STYLE.line_gap + 2);
    price_column->addWidget(price_label, 0, Qt::AlignRight);
    price_column->addWidget(pill, 0, Qt::AlignRight);
    top->addWidget(price_box);
    column->addLayout(top);

    // Trades: buying is checked against the cash on press, selling needs the stock now.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    const auto add_trade = [&](const char* key, const char* side, int n, const QColor& bg) {
        UiButton* button = small_button(tr_text(key, {{"n", n}}), bg);
        button->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(side)).arg(n));
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        const bool selling = QLatin1String(side) == QLatin1String("sell");
        button->setEnabled(!id.isEmpty() && priced && (!selling || stock >= n));
        connect(button, &QAbstractButton::clicked, this, [id, side, n] {
            if (OnlineManager* online = service<OnlineManager>())
                online->trade_borsa(id, QString::fromLatin1(side), n);
        });
        buttons->addWidget(button, 1);
    };
    add_trade("hal_buy_n", "buy", 1, tok("accent_green"));
    add_trade("hal_buy_n", "buy", 5, tok("accent_green"));
    add_trade("hal_sell_n", "sell", 1, tok("accent_coral"));
    add_trade("hal_sell_n", "sell", 5, STYLE.deep_red);
    column->addLayout(buttons);
    return panel;
}

// ---- Leaderboard ----------------------------------------------------------------------------

void OnlineHalTab::render_leaders(QVBoxLayout* body)
{
    const OnlineManager* online = service<OnlineManager>();
    const QJsonArray entries = online ? online->cached_leaderboard : QJsonArray();
    if (entries.isEmpty()) {
        body->addWidget(message_card(tr_text("hal_offline_notice")));
        return;
    }
    // The rank is the position in the list as the server sent it.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).isObject())
            body->addWidget(make_leader_row(entries.at(i).toObject(), int(i + 1), online->player_id));
    }
}

QWidget* OnlineHalTab::make_leader_row(const QJsonObject& entry, int rank, qint64 player_id)
{
    const qint64 id = HalRules::whole(entry.value(QLatin1String("player_id")));
    const bool own = HalRules::is_own(id, player_id);
    const QString shop = HalRules::name(entry.value(QLatin1String("shop_name")), QStringLiteral("Manav"));

    RoundedPanel* panel = card(own ? "surface_alt" : "surface");
    if (own) {
        PanelLook look = panel->look();
        look.border_w = STYLE.own_border;
        look.border_col = tok("accent_green");
        panel->set_look(look);
    }
    panel->setObjectName(QStringLiteral("leader_%1").arg(rank));
    QHBoxLayout* row = panel->make_row(STYLE.row_gap);

    const HalRules::RankLook rank_look = HalRules::rank_look(rank, tok("header_bg"));
    RoundedPanel* rank_pill = UIHelpers::make_pill(tr_text("hal_rank", {{"rank", rank}}), rank_look.fill,
                                                   rank_look.text, STYLE.rank_font, 8, 4);
    rank_pill->setObjectName(QStringLiteral("rank"));
    rank_pill->setMinimumWidth(STYLE.rank_min_width);
    row->addWidget(rank_pill, 0, Qt::AlignVCenter);

    // Name with the presence dot, over the figures.
    auto* name_row = new QHBoxLayout;
    name_row->setSpacing(6);
    UiLabel* name = UIHelpers::make_label(shop, STYLE.name_font, tok("text"), true);
    name->set_elide_mode(Qt::ElideRight);
    name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    name->setMinimumWidth(0);
    name_row->addWidget(name, 0);
    const bool present = entry.value(QLatin1String("is_online")).toBool(false);
    RoundedPanel* dot = UIHelpers::make_solid_panel(tok(present ? "accent_green" : "text_muted"),
                                                    PanelLook::FULLY_ROUNDED, 0, 0);
    dot->setObjectName(QStringLiteral("presence"));
    dot->setFixedSize(STYLE.dot_side, STYLE.dot_side);
    name_row->addWidget(dot, 0, Qt::AlignVCenter);
    name_row->addStretch(1);

    const QString figures = HalRules::leader_line(
        UIHelpers::fmt_money(HalRules::real(entry.value(QLatin1String("lifetime_earnings")))),
        HalRules::real(entry.value(QLatin1String("net_rate"))),
        UIHelpers::fmt_rate(HalRules::real(entry.value(QLatin1String("net_rate")))),
        HalRules::whole(entry.value(QLatin1String("branch_count")), 1));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(STYLE.line_gap);
    lines->addLayout(name_row);
    lines->addWidget(elided(figures, STYLE.small_font, tok("text_muted")));
    row->addLayout(lines, 1);

    // A visit opens the modal at once; the shop record fills it in when it arrives.
    UiButton* visit = small_button(tr_text("action_visit"), tok("accent_blue"));
    visit->setObjectName(QStringLiteral("visit"));
    visit->setEnabled(!own && id > 0);
    connect(visit, &QAbstractButton::clicked, this, [this, id, shop] {
        UIHelpers::sfx(QStringLiteral("click"));
        emit open_modal(ModalId::VisitShop,
                        {{QStringLiteral("player_id"), qlonglong(id)}, {QStringLiteral("shop_name"), shop}});
        if (OnlineManager* online = service<OnlineManager>())
            online->visit_shop(id);
    });
    row->addWidget(visit, 0, Qt::AlignVCenter);
    return panel;
}

// ---- Player market --------------------------------------------------------------------------

void OnlineHalTab::render_market(QVBoxLayout* body)
{
    if (!commodity_picker_) {
        buy_looks_ = small_button_looks(tok("accent_green"));
        cancel_looks_ = small_button_looks(tok("accent_coral"));
        body->addWidget(make_listing_form());
    } else {
        fill_listing_form();
    }

    const OnlineManager* online = service<OnlineManager>();
    const QList<HalRules::Listing> listings = listings_in(online);
    QList<qint64> keys;
    for (const HalRules::Listing& listing : listings)
        keys.append(listing.id);
    sync_rows(
        body, listing_rows_, keys, [this] { return make_listing_row(); },
        [&](ListingRow& row, qsizetype i) { fill_listing_row(row, listings[i], online->player_id); });
    show_empty_card(body, listings.isEmpty() ? "hal_market_empty" : nullptr);
}

void OnlineHalTab::show_empty_card(QVBoxLayout* body, const char* text_key)
{
    // The card stands where the rows would, after them: rows that came are put before it.
    if (!text_key) {
        if (empty_card_)
            drop(empty_card_);
        empty_card_ = nullptr;
    } else if (!empty_card_) {
        empty_card_ = message_card(tr_text(text_key));
        body->addWidget(empty_card_);
    }
}

QWidget* OnlineHalTab::make_listing_form()
{
    RoundedPanel* panel = card();
    panel->setObjectName(QStringLiteral("market_form"));
    QVBoxLayout* column = panel->make_column(STYLE.form_gap);
    column->addWidget(UIHelpers::make_label(tr_text("hal_market_create"), STYLE.name_font, tok("text"), true));

    // Every catalogue commodity with the stock owned; the remembered choice is preselected.
    commodity_picker_ = new UiDropDown(ui_, STYLE.picker_font);
    commodity_picker_->setObjectName(QStringLiteral("market_commodity"));
    for (const QString& text : commodity_items())
        commodity_picker_->addItem(text);
    if (commodity_picker_->count() > 0) {
        market_selection_ = std::clamp(market_selection_, 0, commodity_picker_->count() - 1);
        commodity_picker_->setCurrentIndex(market_selection_);
    }
    connect(commodity_picker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            market_selection_ = index;
    });
    column->addWidget(commodity_picker_);

    // Quantity, unit price and the post button; each render starts from 1 and 45 again (fill_listing_form).
    auto* row = new QHBoxLayout;
    row->setSpacing(STYLE.form_gap);
    qty_field_ = new UiTextField(ui_, tr_text("hal_market_qty"), STYLE.default_qty);
    qty_field_->setObjectName(QStringLiteral("market_qty"));
    qty_field_->line_edit()->setMaxLength(STYLE.qty_max_length);
    price_field_ = new UiTextField(ui_, tr_text("hal_market_price"), STYLE.default_price);
    price_field_->setObjectName(QStringLiteral("market_price"));
    price_field_->line_edit()->setMaxLength(STYLE.price_max_length);
    qty_field_->setFixedHeight(STYLE.field_height);
    price_field_->setFixedHeight(STYLE.field_height);
    // The fields hold values from the start, so their captions say what each one is.
    row->addLayout(captioned(tr_text("hal_market_qty"), qty_field_), 2);
    row->addLayout(captioned(tr_text("hal_market_price"), price_field_), 3);
    UiButton* post = UIHelpers::make_button(tr_text("hal_market_create"), tok("accent_green"), Qt::white,
                                            STYLE.name_font - 1);
    post->setObjectName(QStringLiteral("market_post"));
    post->setFixedHeight(STYLE.field_height);
    connect(post, &QAbstractButton::clicked, this, &OnlineHalTab::post_listing);
    row->addWidget(post, 0, Qt::AlignBottom);
    column->addLayout(row);
    return panel;
}

void OnlineHalTab::post_listing()
{
    OnlineManager* online = service<OnlineManager>();
    const GameConfig* config = service<GameConfig>();
    if (!online || !config || !commodity_picker_ || !qty_field_ || !price_field_)
        return;
    const int index = commodity_picker_->currentIndex();
    if (index < 0 || index >= config->COMMODITIES().size())
        return;
    // The client refuses a listing the stock cannot cover, with its own toast.
    online->create_market_listing(config->COMMODITIES().at(index).id, HalRules::listing_qty(qty_field_->text()),
                                  HalRules::listing_price(price_field_->text()));
}

// A fresh cache shows the stock owned anew, and the fields start from 1 and 45 again.
void OnlineHalTab::fill_listing_form()
{
    const QStringList items = commodity_items();
    for (int i = 0; i < items.size() && i < commodity_picker_->count(); ++i) {
        if (commodity_picker_->itemText(i) != items[i])
            commodity_picker_->setItemText(i, items[i]);
    }
    qty_field_->set_text(STYLE.default_qty);
    price_field_->set_text(STYLE.default_price);
}

OnlineHalTab::ListingRow OnlineHalTab::make_listing_row()
{
    ListingRow row;
    row.panel = card();
    QHBoxLayout* layout = row.panel->make_row(STYLE.row_gap);
    row.what = elided(QString(), STYLE.name_font, tok("text"), true);
    row.who = elided(QString(), STYLE.small_font, tok("text_muted"));
    layout->addLayout(two_lines(row.what, row.who), 1);
    row.action = new UiButton(QString(), buy_looks_, STYLE.button_font);
    row.action->setObjectName(QStringLiteral("listing_action"));
    connect(row.action, &QAbstractButton::clicked, this, [this, action = row.action] { press_listing(action); });
    layout->addWidget(row.action, 0, Qt::AlignVCenter);
    return row;
}

void OnlineHalTab::fill_listing_row(ListingRow& row, const HalRules::Listing& listing, qint64 player_id)
{
    row.id = listing.id;
    row.panel->setObjectName(QStringLiteral("listing_%1").arg(listing.id));
    row.what->setText(QStringLiteral("%1× %2").arg(listing.qty).arg(commodity_name(listing.commodity_id)));
    row.who->setText(QStringLiteral("%1  •  %2/ad").arg(listing.seller_name, UIHelpers::fmt_money(listing.unit_price)));
    // Not disabled when the cash is short: the purchase refuses on press with its toast.
    const bool own = HalRules::is_own(listing.seller_id, player_id);
    const UiButton::Looks& looks = own ? cancel_looks_ : buy_looks_;
    if (row.action->looks().normal.fill != looks.normal.fill)
        row.action->set_looks(looks);
    row.action->setText(own ? tr_text("hal_market_cancel") : UIHelpers::fmt_money(listing.total_price));
}

void OnlineHalTab::press_listing(const UiButton* action)
{
    OnlineManager* online = service<OnlineManager>();
    const auto row = std::find_if(listing_rows_.cbegin(), listing_rows_.cend(),
                                  [action](const ListingRow& r) { return r.action == action; });
    if (!online || row == listing_rows_.cend())
        return;
    // The rows stand in the cache's order, filled at its last notification: the row's place finds
    // the listing it shows, read from the cache now, as long as it still is the one with its id.
    const QList<HalRules::Listing> listings = listings_in(online);
    const qsizetype at = row - listing_rows_.cbegin();
    if (at >= listings.size() || listings[at].id != row->id)
        return;
    const HalRules::Listing& listing = listings[at];
    const int qty = clamped_int(listing.qty);
    if (HalRules::is_own(listing.seller_id, online->player_id))
        online->cancel_market_listing(listing.id, listing.commodity_id, qty);
    else
        online->buy_market_listing(listing.id, listing.total_price, listing.commodity_id, qty);
}

// ---- Chat -----------------------------------------------------------------------------------

void OnlineHalTab::render_chat(QVBoxLayout* body)
{
    if (!chat_field_)
        body->addWidget(make_chat_input());

    const OnlineManager* online = service<OnlineManager>();
    const QJsonArray messages = online ? online->cached_chat : QJsonArray();
    // The cache is oldest first; the newest message goes on top.
    QList<QJsonObject> records;
    QList<qint64> keys;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        if (messages.at(i).isObject()) {
            records.append(messages.at(i).toObject());
            keys.append(HalRules::whole(records.last().value(QLatin1String("id"))));
        }
    }
    sync_rows(
        body, chat_rows_, keys, [this] { return make_chat_row(); },
        [&](ChatRow& row, qsizetype i) { fill_chat_row(row, records[i]); });
    show_empty_card(body, records.isEmpty() ? "hal_chat_empty" : nullptr);
}

QWidget* OnlineHalTab::make_chat_input()
{
    auto* input = new QWidget;
    input->setObjectName(QStringLiteral("chat_input"));
    auto* row = new QHBoxLayout(input);
    // In line with the cards' bodies below, whose shadows take the same room at the sides.
    row->setContentsMargins(STYLE.card_side_room, 0, STYLE.card_side_room, 0);
    row->setSpacing(STYLE.form_gap);
    chat_field_ = new UiTextField(ui_, tr_text("hal_chat_placeholder"));
    chat_field_->setObjectName(QStringLiteral("chat_field"));
    chat_field_->setFixedHeight(STYLE.field_height);
    chat_field_->line_edit()->setMaxLength(STYLE.chat_max_length);
    row->addWidget(chat_field_, 1);
    UiButton* send = UIHelpers::make_button(tr_text("action_send"), tok("accent_green"), Qt::white, STYLE.name_font - 1);
    send->setFixedHeight(STYLE.field_height);
    send->setObjectName(QStringLiteral("chat_send"));
    connect(send, &QAbstractButton::clicked, this, &OnlineHalTab::send_chat_input);
    connect(chat_field_->line_edit(), &QLineEdit::returnPressed, this, &OnlineHalTab::send_chat_input);
    row->addWidget(send, 0, Qt::AlignVCenter);
    return input;
}

void OnlineHalTab::send_chat_input()
{
    if (!chat_field_)
        return;
    const QString text = chat_field_->text().trimmed();
    if (text.isEmpty())
        return;
    chat_field_->set_text(QString());
    if (OnlineManager* online = service<OnlineManager>())
        online->send_chat(text);
}

OnlineHalTab::ChatRow OnlineHalTab::make_chat_row()
{
    ChatRow row;
    row.panel = card();
    QVBoxLayout* column = row.panel->make_column(STYLE.chat_gap);
    row.sender = elided(QString(), STYLE.sender_font, tok("accent_green"), true);
    row.sender->setObjectName(QStringLiteral("sender"));
    column->addWidget(row.sender);
    row.message = UIHelpers::make_label(QString(), STYLE.body_font, tok("text"));
    row.message->setObjectName(QStringLiteral("message"));
    row.message->setWordWrap(true);
    column->addWidget(row.message);
    return row;
}

void OnlineHalTab::fill_chat_row(ChatRow& row, const QJsonObject& record)
{
    const HalRules::ChatLine line = HalRules::read_chat(record);
    row.id = HalRules::whole(record.value(QLatin1String("id")));
    PanelLook look = row.panel->look();
    const QColor fill = tok(line.system ? "surface_alt" : "surface");
    if (look.fill != fill) {
        look.fill = fill;
        row.panel->set_look(look);
    }
    row.panel->setObjectName(line.system ? QStringLiteral("chat_system") : QStringLiteral("chat_message"));
    row.sender->setText(line.sender);
    row.sender->set_color(tok(line.system ? "accent_gold" : "accent_green"));
    row.message->setText(HalRules::breakable(line.message));
}
