#pragma once

#include "ui/kit/UiButton.h"
#include "ui/screens/hall/HallView.h"

#include <QList>
#include <QPointer>

class RoundedPanel;
class UiDropDown;
class UiLabel;
class UiTextField;
namespace HalRules {
struct Listing;
}

// The player market: the form that lists the player's goods, then a card per listing in the cache's order with a button
// that buys it, or cancels the player's own. Its cards stay across fresh caches and change only what differs; the
// form's commodity stays across rebuilds.
class HallMarket : public HallView {
    Q_OBJECT

public:
    using HallView::HallView;

    void render(QVBoxLayout* body) override;
    void forget() override;

    // The commodity chosen in the listing form, by its place in the catalogue.
    int selection() const { return market_selection_; }

private:
    // A listing's card with the parts a fresh cache changes; `id` is the listing it shows.
    struct ListingRow {
        RoundedPanel* panel = nullptr;
        UiLabel* what = nullptr;
        UiLabel* who = nullptr;
        UiButton* action = nullptr;
        qint64 id = 0;
    };

    QWidget* make_listing_form();
    void fill_listing_form();
    void post_listing();
    ListingRow make_listing_row();
    void fill_listing_row(ListingRow& row, const HalRules::Listing& listing, qint64 player_id);
    void press_listing(const UiButton* action);

    int market_selection_ = 0;
    QPointer<UiDropDown> commodity_picker_;
    QPointer<UiTextField> qty_field_;
    QPointer<UiTextField> price_field_;
    QPointer<QWidget> empty_card_;
    QList<ListingRow> listing_rows_;
    // The two looks of a listing's button: buying, green, and cancelling the player's own, coral.
    UiButton::Looks buy_looks_;
    UiButton::Looks cancel_looks_;
};
