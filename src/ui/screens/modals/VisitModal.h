#pragma once

#include "ui/screens/modals/ModalContent.h"

class QJsonObject;
class ShopDiorama;

// Another player's shop as a live diorama, a line of its figures and a button that sends that
// player a tea. It opens at once with what the online hall knows (the payload's "player_id" and
// "shop_name") and fills in when the online client delivers the shop's record.
class VisitModal : public ModalContent {
    Q_OBJECT

public:
    using ModalContent::ModalContent;

    void build(QVBoxLayout* column) override;

private:
    void on_shop_visited(const QJsonObject& shop_data);

    ShopDiorama* diorama_ = nullptr;
    UiLabel* info_ = nullptr;
    UiButton* gift_ = nullptr;
    qint64 player_id_ = 0;
    bool gift_sent_ = false; // one tea per opening, whatever a later record allows
};
