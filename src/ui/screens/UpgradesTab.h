#pragma once

#include "ui/screens/TabScreen.h"

#include <QList>

class UiButton;
class UiLabel;
class UiProgressBar;
class UiTwoLineButton;
struct UpgradeDef;

// The upgrades tab: one card per upgrade of the catalogue for the current branch, with its level,
// the income one level earns, the way to its next milestone and a buy button whose batch the player
// picks at the top (one level, ten, or as many as the cash allows). Costs, batches and milestones
// are the game state's; the tab shows them and forwards presses.
class UpgradesTab : public TabScreen {
    Q_OBJECT

public:
    // Batch modes of the toggle; MAX buys as many levels as the cash allows.
    static constexpr int BATCH_ONE = 1;
    static constexpr int BATCH_TEN = 10;
    static constexpr int BATCH_MAX = -1;
    static constexpr int MILESTONE_LEVELS = 25;

    explicit UpgradesTab(const UiServices& ui, QWidget* parent = nullptr);

    void refresh_full() override;
    void refresh_dynamic() override;

    int batch_mode() const { return batch_; }

    // The icon of an upgrade card: a few ids have their own, then registers and produce by kind.
    static QString icon_for(const UpgradeDef& row);
    // The income one level earns at level `level`: each milestone doubles it.
    static double level_income(double base_income, double profit_mult, int level);
    // "7/25  ×2 • +3" at level 32.
    static QString milestone_text(int level);

    // The widgets a card keeps, by catalogue order.
    struct Card {
        const UpgradeDef* row = nullptr;
        UiLabel* level = nullptr;
        UiLabel* effect = nullptr;
        UiProgressBar* milestone_bar = nullptr;
        UiLabel* milestone = nullptr;
        UiTwoLineButton* buy = nullptr;
    };
    const QList<Card>& cards() const { return cards_; }
    // The toggle's segments: ×1, ×10, MAX.
    const QList<UiButton*>& batch_buttons() const { return batch_buttons_; }

private:
    void build();
    QWidget* build_card(const UpgradeDef& row, Card& card);
    void select_batch(int batch);
    void style_toggle();

    int batch_ = BATCH_ONE; // survives rebuilds, not saved
    QList<UiButton*> batch_buttons_;
    QList<Card> cards_;
};
