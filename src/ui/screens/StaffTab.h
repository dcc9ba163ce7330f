#pragma once

#include "ui/screens/TabScreen.h"

#include <QList>

class MoraleGauge;
class UiButton;
class UiLabel;
class UiTwoLineButton;
struct StaffDef;

// The staff tab: the current branch's team morale on a ring, its salary bill and net income, a
// warning while the team is tired, the tea treat, and a card per member of the roster with a hire
// or train button. Costs and morale effects are the game state's; the tab shows them and forwards
// presses.
class StaffTab : public TabScreen {
    Q_OBJECT

public:
    // Below this morale the team is tired.
    static constexpr double TIRED_MORALE = 45.0;
    static constexpr int FEAST_APPLES = 5;

    explicit StaffTab(const UiServices& ui, QWidget* parent = nullptr);

    void refresh_full() override;
    void refresh_dynamic() override;

    // A hired member's efficiency in percent: 55 at morale 0, 120 at morale 100.
    static int efficiency_pct(double morale);

    struct Card {
        const StaffDef* row = nullptr;
        UiLabel* level = nullptr;
        UiLabel* role = nullptr;
        UiLabel* efficiency = nullptr;
        UiTwoLineButton* button = nullptr;
    };
    const QList<Card>& cards() const { return cards_; }
    UiLabel* count_label() const { return count_; }
    MoraleGauge* gauge() const { return gauge_; }
    UiLabel* salary_label() const { return salary_; }
    UiLabel* net_label() const { return net_; }
    UiLabel* warning_label() const { return warning_; }
    UiButton* tea_button() const { return tea_; }

private:
    void build();
    QWidget* build_morale_card();
    QWidget* build_card(const StaffDef& row, Card& card);

    UiLabel* count_ = nullptr;
    MoraleGauge* gauge_ = nullptr;
    UiLabel* salary_ = nullptr;
    UiLabel* net_ = nullptr;
    UiLabel* warning_ = nullptr;
    UiButton* tea_ = nullptr;
    QList<Card> cards_;
};
