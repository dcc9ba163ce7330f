#pragma once

#include "ui/screens/TabScreen.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <array>

class HallMarket;
class HallView;
class OnlineManager;
class QVBoxLayout;
class RoundedPanel;
class UiButton;
class UiLabel;

// The online market hall, the seventh tab: the connection badge and four sub-views over the online client's caches (the
// exchange with trade buttons, the neighbours' leaderboard with visits, the player market with its listing form, the
// chat). The tab is the frame: header, pills and the body the active sub-view renders into; each sub-view is a HallView
// of its own. It renders only what the client has cached and never waits on the network: a fresh cache re-renders the
// body when its sub-view is the one shown and the tab is visible. Offline it shows the seeded and last fetched data
// under a notice. The market and the chat keep their cards across fresh caches and change only what differs.
class OnlineHalTab : public TabScreen {
    Q_OBJECT

public:
    explicit OnlineHalTab(const UiServices& ui, QWidget* parent = nullptr);

    // Header, pills and body anew; the active sub-view and the listing form's commodity stay.
    void refresh_full() override;
    // The connection badge only.
    void refresh_dynamic() override;
    bool has_refresh_sub() const override { return true; }
    // The body of the active sub-view, from the caches.
    void refresh_sub() override;

    // The sub-view ids in pill order.
    static const QStringList& SUB_VIEW_IDS();
    const QString& active_sub() const { return active_sub_; }
    int market_selection() const;

private:
    struct SubViewDef {
        const char* id;
        const char* pill_key;
        void (*fetch)(OnlineManager& online);
        // Rendered again over itself, the body keeps its cards: the view brings them up to date.
        bool kept;
    };
    static const std::array<SubViewDef, 4>& SUB_VIEWS();
    int active_index() const;

    void subscribe();
    void build_header(QVBoxLayout* column);
    void build_pills(QVBoxLayout* column);
    void style_pills();
    void press_pill(int index);
    void on_cache_updated(const char* sub_id);
    void update_badge();
    void update_offline_notice(QVBoxLayout* body);

    QString active_sub_;
    HallMarket* market_;
    // The sub-views in the order of SUB_VIEWS(), children of the tab.
    std::array<HallView*, 4> views_;

    QPointer<RoundedPanel> badge_;
    QPointer<UiLabel> badge_label_;
    int badge_online_ = -1; // what the badge shows: -1 before the first update
    QList<UiButton*> pills_;
    QPointer<QWidget> body_;
    // What the body shows: the sub-view it was rendered for.
    QPointer<QWidget> content_;
    QString shown_sub_;
    QPointer<RoundedPanel> offline_notice_;
};
