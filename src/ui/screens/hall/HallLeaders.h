#pragma once

#include "ui/screens/hall/HallView.h"
#include "ui/screens/modals/ModalId.h"

#include <QString>
#include <QVariantMap>

class QJsonObject;
class QWidget;

// The neighbours' leaderboard: a card per shop in the server's order with its rank, presence, earnings, rate and
// branches, and a button to visit it. The player's own row is outlined and cannot be visited. Empty, it says the hall
// is out of reach.
class HallLeaders : public HallView {
    Q_OBJECT

public:
    using HallView::HallView;

    void render(QVBoxLayout* body) override;

signals:
    // A visit asks the shell for the modal, as a tab does.
    void open_modal(ModalId modal_id, const QVariantMap& payload);

private:
    QWidget* make_row(const QJsonObject& entry, int rank, qint64 player_id);
};
