#pragma once

#include "ui/screens/hall/HallView.h"

class QJsonObject;
class QWidget;
struct CommodityDef;

// The exchange: a card per commodity with the stock owned, the price history, the price and its change, and buttons
// that buy or sell one or five. Before any fetch, or after an empty answer, it lists the catalogue's commodities at
// their base prices.
class HallExchange : public HallView {
    Q_OBJECT

public:
    using HallView::HallView;

    void render(QVBoxLayout* body) override;

private:
    QWidget* make_row(const QJsonObject& row, const CommodityDef* def, int stock);
};
