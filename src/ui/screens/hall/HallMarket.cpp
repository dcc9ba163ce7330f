/*
 * Keeps the listing form and the listing cards in step with the cached market. render() builds the
 * form once and refreshes it afterwards, then turns the cache into Listing values and lets
 * HallParts::sync_rows() match them by id with the cards already there. Whether commodity_picker_
 * is set decides between building and refreshing, so forget() has to clear it before a new body is
 * filled. Posting, buying and cancelling are requests to the online client; a press on a card
 * looks its listing up in the cache again before sending one.
 */
#include "ui/screens/hall/HallMarket.h"

#include "core/GameConfig.h"
#include "core/OnlineManager.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiDropDown.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiTextField.h"
#include "ui/screens/HalRules.h"
#include "ui/screens/hall/HallParts.h"

#include <QBoxLayout>
#include <QJsonArray>
#include <QLineEdit>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

using HallParts::CARD;

struct MarketStyle {
    int picker_font = 14;
    int caption_font = 10;
    // Kept as text because the defaults go straight into the text fields.
    QString default_qty = QStringLiteral("1");
    QString default_price = QStringLiteral("45");
    int qty_max_length = 6;
    int price_max_length = 10;
};
const MarketStyle STYLE;

// The listing form's commodities: every catalogue commodity with the stock owned.
QStringList commodity_items(const UiServices& ui)
{
    // The order must stay that of the catalogue: fill_listing_form() updates the items by index,
    // and post_listing() uses the picker's index to find the commodity. Without a config the list
    // is empty.
    QStringList out;
    if (const GameConfig* config = ui.config) {
        for (const CommodityDef& def : config->COMMODITIES())
            out << QStringLiteral("%1 (%2)").arg(ui.name(def)).arg(HallParts::stock_of(ui, def.id));
    }
    return out;
}

QString commodity_name(const UiServices& ui, const QString& commodity_id)
{
    const GameConfig* config = ui.config;
    const CommodityDef* def = config ? config->get_commodity_def(commodity_id) : nullptr;
    // A commodity the catalogue does not know is shown by its id.
    return def ? ui.name(*def) : commodity_id;
}

// A small caption over a form field.
QVBoxLayout* captioned(const UiServices& ui, const QString& caption, QWidget* field)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(UIHelpers::make_label(caption, STYLE.caption_font, ui.color(Palette::TextMuted)));
    column->addWidget(field);
    return column;
}

// Limits the value before narrowing it, so 3000000000 becomes 2147483647 instead of wrapping to a
// negative number.
int clamped_int(qint64 value) { return int(std::clamp<qint64>(value, INT_MIN, INT_MAX)); }

// The listings in the cache's order, the records that are no objects left out.
QList<HalRules::Listing> listings_in(const OnlineManager* online)
{
    // render() and press_listing() both read the cache through here, so skipped records shift the
    // positions alike for both and a card's place can be compared with a listing's.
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
UiButton::Looks small_button_looks(const UiServices& ui, const QColor& bg)
{
    // The button is made only to read its looks. They are returned by value, so they outlive it
    // when the unique_ptr deletes it on return.
    const std::unique_ptr<UiButton> kit(HallParts::small_button(ui, QString(), bg));
    return kit->looks();
}

} // namespace

void HallMarket::render(QVBoxLayout* body)
{
    // The picker is a QPointer, so it is null after forget() and also once the widget itself has
    // been deleted. The button looks are taken anew with each form, and before any card is made,
    // since make_listing_row() uses them.
    if (!commodity_picker_) {
        buy_looks_ = small_button_looks(ui_, ui_.color(Palette::AccentGreen));
        cancel_looks_ = small_button_looks(ui_, ui_.color(Palette::AccentCoral));
        body->addWidget(make_listing_form());
    } else {
        fill_listing_form();
    }

    const OnlineManager* online = ui_.online;
    const QList<HalRules::Listing> listings = listings_in(online);
    QList<qint64> keys;
    for (const HalRules::Listing& listing : listings)
        keys.append(listing.id);
    // The fill reads online->player_id unchecked: without a client there are no listings, so it
    // never runs. The form has to be in the body already, because sync_rows() takes the cards to
    // be the last items there.
    HallParts::sync_rows(
        body, listing_rows_, keys, [this] { return make_listing_row(); },
        [&](ListingRow& row, qsizetype i) { fill_listing_row(row, listings[i], online->player_id); });
    HallParts::show_empty_card(ui_, body, empty_card_, listings.isEmpty() ? "hal_market_empty" : nullptr);
}

void HallMarket::forget()
{
    // Nothing is deleted here, the pointers are only let go. The rows hold plain pointers that
    // would not turn null with their widgets, so they must be cleared before the old body goes.
    // market_selection_ stays, for the next form to preselect.
    commodity_picker_ = nullptr;
    qty_field_ = nullptr;
    price_field_ = nullptr;
    empty_card_ = nullptr;
    listing_rows_.clear();
}

QWidget* HallMarket::make_listing_form()
{
    RoundedPanel* panel = HallParts::card(ui_);
    panel->setObjectName(QStringLiteral("market_form"));
    QVBoxLayout* column = panel->make_column(CARD.form_gap);
    column->addWidget(
        UIHelpers::make_label(ui_.text("hal_market_create"), CARD.name_font, ui_.color(Palette::Text), true));

    // Every catalogue commodity with the stock owned; the remembered choice is preselected.
    commodity_picker_ = new UiDropDown(ui_, STYLE.picker_font);
    commodity_picker_->setObjectName(QStringLiteral("market_commodity"));
    for (const QString& text : commodity_items(ui_))
        commodity_picker_->addItem(text);
    // An empty picker is left alone because std::clamp needs a lower bound no higher than the
    // upper one, and here the upper would be -1. Otherwise a remembered place beyond the end moves
    // to the last item: 7 becomes 4 when there are five.
    if (commodity_picker_->count() > 0) {
        market_selection_ = std::clamp(market_selection_, 0, commodity_picker_->count() - 1);
        commodity_picker_->setCurrentIndex(market_selection_);
    }
    // Connected only after the items are in and the choice is set: a combo box selects its first
    // item by itself when it is added, which would overwrite the remembered place with 0. An index
    // of -1 means no choice and is not remembered.
    connect(commodity_picker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            market_selection_ = index;
    });
    column->addWidget(commodity_picker_);

    // Quantity, unit price and the post button; each render starts from 1 and 45 again (fill_listing_form).
    auto* row = new QHBoxLayout;
    row->setSpacing(CARD.form_gap);
    qty_field_ = new UiTextField(ui_, ui_.text("hal_market_qty"), STYLE.default_qty);
    qty_field_->setObjectName(QStringLiteral("market_qty"));
    qty_field_->line_edit()->setMaxLength(STYLE.qty_max_length);
    price_field_ = new UiTextField(ui_, ui_.text("hal_market_price"), STYLE.default_price);
    price_field_->setObjectName(QStringLiteral("market_price"));
    price_field_->line_edit()->setMaxLength(STYLE.price_max_length);
    qty_field_->setFixedHeight(CARD.field_height);
    price_field_->setFixedHeight(CARD.field_height);
    // The fields hold values from the start, so their captions say what each one is.
    row->addLayout(captioned(ui_, ui_.text("hal_market_qty"), qty_field_), 2);
    row->addLayout(captioned(ui_, ui_.text("hal_market_price"), price_field_), 3);
    UiButton* post = UIHelpers::make_button(ui_, ui_.text("hal_market_create"), ui_.color(Palette::AccentGreen),
                                            Qt::white, CARD.name_font - 1);
    post->setObjectName(QStringLiteral("market_post"));
    post->setFixedHeight(CARD.field_height);
    connect(post, &QAbstractButton::clicked, this, &HallMarket::post_listing);
    // Aligned to the bottom so the button lines up with the fields and not with the captions above
    // them.
    row->addWidget(post, 0, Qt::AlignBottom);
    column->addLayout(row);
    return panel;
}

void HallMarket::post_listing()
{
    OnlineManager* online = ui_.online;
    const GameConfig* config = ui_.config;
    if (!online || !config || !commodity_picker_ || !qty_field_ || !price_field_)
        return;
    // The index, not the item's text, identifies the commodity, as the text also carries the stock
    // and changes with it. It is -1 when nothing is chosen.
    const int index = commodity_picker_->currentIndex();
    if (index < 0 || index >= config->COMMODITIES().size())
        return;
    // The client refuses a listing the stock cannot cover, with its own toast.
    online->create_market_listing(config->COMMODITIES().at(index).id, HalRules::listing_qty(qty_field_->text()),
                                  HalRules::listing_price(price_field_->text()));
}

// A fresh cache shows the stock owned anew, and the fields start from 1 and 45 again.
void HallMarket::fill_listing_form()
{
    // Items are renamed in place and never added or removed, so the current choice stays. The loop
    // ends with the shorter of the two lists, and an unchanged text is not set again.
    const QStringList items = commodity_items(ui_);
    for (int i = 0; i < items.size() && i < commodity_picker_->count(); ++i) {
        if (commodity_picker_->itemText(i) != items[i])
            commodity_picker_->setItemText(i, items[i]);
    }
    qty_field_->set_text(STYLE.default_qty);
    price_field_->set_text(STYLE.default_price);
}

HallMarket::ListingRow HallMarket::make_listing_row()
{
    ListingRow row;
    row.panel = HallParts::card(ui_);
    QHBoxLayout* layout = row.panel->make_row(CARD.row_gap);
    row.what = HallParts::elided(QString(), CARD.name_font, ui_.color(Palette::Text), true);
    row.who = HallParts::elided(QString(), CARD.small_font, ui_.color(Palette::TextMuted));
    layout->addLayout(HallParts::two_lines(row.what, row.who), 1);
    row.action = new UiButton(QString(), buy_looks_, CARD.button_font);
    row.action->setObjectName(QStringLiteral("listing_action"));
    // The handler knows only its button, not a listing, because sync_rows() may later give the
    // same card to another entry. The pointer is copied since `row` is a local that is returned by
    // value.
    connect(row.action, &QAbstractButton::clicked, this, [this, action = row.action] { press_listing(action); });
    layout->addWidget(row.action, 0, Qt::AlignVCenter);
    return row;
}

void HallMarket::fill_listing_row(ListingRow& row, const HalRules::Listing& listing, qint64 player_id)
{
    // The id is what the next sync_rows() matches the card by, and what press_listing() compares
    // with the cache.
    row.id = listing.id;
    row.panel->setObjectName(QStringLiteral("listing_%1").arg(listing.id));
    row.what->setText(QStringLiteral("%1× %2").arg(listing.qty).arg(commodity_name(ui_, listing.commodity_id)));
    row.who->setText(QStringLiteral("%1  •  %2/ad").arg(listing.seller_name, ui_.money(listing.unit_price)));
    // Not disabled when the cash is short: the purchase refuses on press with its toast.
    const bool own = HalRules::is_own(listing.seller_id, player_id);
    const UiButton::Looks& looks = own ? cancel_looks_ : buy_looks_;
    // The normal fill stands for the whole look, as the two looks are made from different
    // background colours. A card that stays of the same kind skips the change.
    if (row.action->looks().normal.fill != looks.normal.fill)
        row.action->set_looks(looks);
    // The button carries the price of the whole listing, while the line beside it gives the price
    // of one unit.
    row.action->setText(own ? ui_.text("hal_market_cancel") : ui_.money(listing.total_price));
}

void HallMarket::press_listing(const UiButton* action)
{
    OnlineManager* online = ui_.online;
    // A button belongs to one card, so its pointer identifies the row even after cards have
    // changed places.
    const auto row = std::find_if(listing_rows_.cbegin(), listing_rows_.cend(),
                                  [action](const ListingRow& r) { return r.action == action; });
    if (!online || row == listing_rows_.cend())
        return;
    // The rows stand in the cache's order, filled at its last notification: the row's place finds the listing it shows,
    // read from the cache now, as long as it still is the one with its id.
    const QList<HalRules::Listing> listings = listings_in(online);
    const qsizetype at = row - listing_rows_.cbegin();
    if (at >= listings.size() || listings[at].id != row->id)
        return;
    const HalRules::Listing& listing = listings[at];
    const int qty = clamped_int(listing.qty);
    // Decided from the listing just read, not from the look the button has at the moment.
    if (HalRules::is_own(listing.seller_id, online->player_id))
        online->cancel_market_listing(listing.id, listing.commodity_id, qty);
    else
        online->buy_market_listing(listing.id, listing.total_price, listing.commodity_id, qty);
}
