#pragma once

#include "ui/screens/TabScreen.h"
#include "ui/kit/UiButton.h"

#include <QList>

class UiLabel;
struct CosmeticDef;

// The store tab, where golden apples are spent: three instant boosts, the festival's entry, and
// the cosmetics (mascots first, then awnings, signs and outfits), each bought once and then
// equipped. Prices and effects are the game state's; the tab shows them and forwards presses.
class StoreTab : public TabScreen {
    Q_OBJECT

public:
    // An apple boost of the store, in the order shown; its price is the one the game charges.
    struct Boost {
        const char* id;
        const char* name_key;
        const char* icon;
        QColor box;

        int price() const;
    };
    static const QList<Boost>& BOOSTS();

    explicit StoreTab(const UiServices& ui, QWidget* parent = nullptr);

    void refresh_full() override;
    void refresh_dynamic() override;

    // The icon of a cosmetic card, by slot.
    static QString icon_for_slot(const QString& slot);

    struct Card {
        const CosmeticDef* row = nullptr;
        UiButton* button = nullptr;
    };
    const QList<Card>& cards() const { return cards_; }
    const QList<UiButton*>& boost_buttons() const { return boost_buttons_; }
    UiButton* festival_button() const { return festival_; }
    UiLabel* perk_label() const { return perk_; }

private:
    void build();
    QWidget* build_perk_card();
    QWidget* build_boost_card(const Boost& boost);
    QWidget* build_festival_card();
    QWidget* build_cosmetic_card(const CosmeticDef& row, Card& card);

    UiLabel* perk_ = nullptr;
    UiButton* festival_ = nullptr;
    QList<UiButton*> boost_buttons_;
    QList<Card> cards_;
    // The two looks a cosmetic button switches between: gold with a price, green to equip.
    UiButton::Looks price_looks_;
    UiButton::Looks equip_looks_;
};
