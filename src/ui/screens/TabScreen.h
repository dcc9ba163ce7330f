#pragma once

#include "ui/kit/UiServices.h"
#include "ui/screens/BurstKind.h"
#include "ui/screens/modals/ModalId.h"

#include <QString>
#include <QVariantMap>
#include <QWidget>

// The contract between the main screen and its seven tab screens. A tab rebuilds everything in
// refresh_full (language, theme or catalogue changed), updates its values in place in
// refresh_dynamic (every state change of the game), and the online hall reloads its current
// sub-view in refresh_sub. Tabs ask the shell for a modal, another tab or a burst of coins or
// apples toward the header through the signals.
// Every tab is handed the services it draws from when it is made, and keeps them.
class TabScreen : public QWidget {
    Q_OBJECT

public:
    explicit TabScreen(const UiServices& ui, QWidget* parent = nullptr) : QWidget(parent), ui_(ui) {}

    virtual void refresh_full() {}
    virtual void refresh_dynamic() {}
    virtual bool has_refresh_sub() const { return false; }
    virtual void refresh_sub() {}

signals:
    void open_modal(ModalId modal_id, const QVariantMap& payload);
    void switch_tab(int index);
    // After a purchase or a claim: `from` in global coordinates, taken with burst_origin.
    void burst_requested(const QPoint& from, BurstKind kind);

protected:
    const UiServices ui_;
};
