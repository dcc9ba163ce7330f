#pragma once

#include "ui/screens/TabScreen.h"

#include <QColor>
#include <QList>
#include <QString>

class BranchesMap;
class GameState;
class UiButton;
class UiLabel;
class UiProgressBar;
struct BranchDef;

// The branches tab: the town map with a pin per branch and a card per branch of the catalogue
// with its description, income multiplier, the way to opening it and one button that opens it,
// moves there, or says the player is there. Opening and moving are the game state's; after a
// move the player lands on the shop tab of the chosen branch.
class BranchesTab : public TabScreen {
    Q_OBJECT

public:
    // The colour of a branch's icon box and bar.
    static QColor branch_color(const QString& branch_id);
    // The largest popularity among the open branches; 0 when none is open.
    static double best_popularity(const GameState& game);
    // "+12,5 ₺/sn": a gain or nothing earned with "+", a loss with its own minus sign.
    static QString net_rate_text(const UiServices& ui, double rate);

    explicit BranchesTab(const UiServices& ui, QWidget* parent = nullptr);

    void refresh_full() override;
    void refresh_dynamic() override;

    // What a card keeps, in catalogue order.
    struct Card {
        const BranchDef* row = nullptr;
        UiButton* button = nullptr;
        UiProgressBar* bar = nullptr;
        UiLabel* foot = nullptr;
    };
    const QList<Card>& cards() const { return cards_; }
    BranchesMap* map() const { return map_; }

private:
    void build();
    QWidget* build_map_card();
    QWidget* build_card(const BranchDef& row, Card& card);
    // A card button or a map pin: move to an open branch, or try to open a closed one.
    void branch_action(const QString& branch_id);

    BranchesMap* map_ = nullptr;
    QList<Card> cards_;
};
