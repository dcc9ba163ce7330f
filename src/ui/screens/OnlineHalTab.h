#pragma once

#include "ui/screens/TabScreen.h"
#include "ui/kit/UiButton.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <array>

class OnlineManager;
class UiDropDown;
class QJsonObject;
class QVBoxLayout;
class RoundedPanel;
class UiLabel;
class UiTextField;
struct CommodityDef;
namespace HalRules {
struct Listing;
}

// The online market hall, the seventh tab: the connection badge and four sub-views over the online
// client's caches (the exchange with trade buttons, the neighbours' leaderboard with visits, the
// player market with its listing form, the chat). It renders only what the client has cached and
// never waits on the network: a fresh cache re-renders the body when its sub-view is the one shown
// and the tab is visible. Offline it shows the seeded and last fetched data under a notice. The
// market and the chat keep their cards across fresh caches and change only what differs.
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
    int market_selection() const { return market_selection_; }

private:
    using Renderer = void (OnlineHalTab::*)(QVBoxLayout* body);
    struct SubViewDef {
        const char* id;
        const char* pill_key;
        void (*fetch)(OnlineManager& online);
        Renderer render;
        // Rendered again over itself, the body keeps its cards: the renderer brings them up to date.
        bool kept;
    };
    static const std::array<SubViewDef, 4>& SUB_VIEWS();
    const SubViewDef& active_def() const;

    void subscribe();
    void build_header(QVBoxLayout* column);
    void build_pills(QVBoxLayout* column);
    void style_pills();
    void press_pill(int index);
    void on_cache_updated(const char* sub_id);
    void update_badge();
    void update_offline_notice(QVBoxLayout* body);

    // A card of the market or the chat kept across renders, with the parts a fresh cache changes;
    // `id` is the listing or message it shows.
    struct ListingRow {
        RoundedPanel* panel = nullptr;
        UiLabel* what = nullptr;
        UiLabel* who = nullptr;
        UiButton* action = nullptr;
        qint64 id = 0;
    };
    struct ChatRow {
        RoundedPanel* panel = nullptr;
        UiLabel* sender = nullptr;
        UiLabel* message = nullptr;
        qint64 id = 0;
    };

    // Sub-views (OnlineHalViews.cpp).
    void render_borsa(QVBoxLayout* body);
    void render_leaders(QVBoxLayout* body);
    void render_market(QVBoxLayout* body);
    void render_chat(QVBoxLayout* body);
    QWidget* make_exchange_row(const QJsonObject& row, const CommodityDef* def, int stock);
    QWidget* make_leader_row(const QJsonObject& entry, int rank, qint64 player_id);
    QWidget* make_listing_form();
    void fill_listing_form();
    ListingRow make_listing_row();
    void fill_listing_row(ListingRow& row, const HalRules::Listing& listing, qint64 player_id);
    void press_listing(const UiButton* action);
    QWidget* make_chat_input();
    ChatRow make_chat_row();
    void fill_chat_row(ChatRow& row, const QJsonObject& record);
    void show_empty_card(QVBoxLayout* body, const char* text_key);
    void post_listing();
    void send_chat_input();

    QString active_sub_;
    int market_selection_ = 0;

    QPointer<RoundedPanel> badge_;
    QPointer<UiLabel> badge_label_;
    int badge_online_ = -1; // what the badge shows: -1 before the first update
    QList<UiButton*> pills_;
    QPointer<QWidget> body_;
    // What the body shows: the sub-view it was rendered for and the cards kept in it.
    QPointer<QWidget> content_;
    QString shown_sub_;
    QPointer<RoundedPanel> offline_notice_;
    QPointer<QWidget> empty_card_;
    QList<ListingRow> listing_rows_;
    QList<ChatRow> chat_rows_;
    // The two looks of a listing's button: buying, green, and cancelling the player's own, coral.
    UiButton::Looks buy_looks_;
    UiButton::Looks cancel_looks_;
    QPointer<UiDropDown> commodity_picker_;
    QPointer<UiTextField> qty_field_;
    QPointer<UiTextField> price_field_;
    QPointer<UiTextField> chat_field_;
};
