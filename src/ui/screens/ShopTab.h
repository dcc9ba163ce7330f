#pragma once

#include "ui/screens/TabScreen.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <array>

class GameState;
class KnobSlider;
class PriceGradientBar;
class RevealBox;
class RoundedPanel;
class ShopDiorama;
class UiButton;
class UiIcon;
class UiLabel;

// The home screen: weather, season and branch at the top, the server's announcement, the waiting
// event with its two answers, the live diorama of the current branch, the price policy with its
// badge, scale and three effects, the four daily-reward shortcuts with their red dots, and the
// newest gossip. Every value is read from the game at each refresh; the tab keeps only what it
// handed to its widgets (the diorama's branch, the event it built the card for, a drag under way).
class ShopTab : public TabScreen {
    Q_OBJECT

public:
    static constexpr int KNOB_SIDE = 26;

    struct QuickAction {
        const char* icon;
        const char* caption_key;
        QColor tile;
        ModalId modal_id;
    };
    // The four shortcuts in their order: gift, wheel, album, festival.
    static const std::array<QuickAction, 4>& QUICK_ACTIONS();

    // The slider's knob: a white disc in a dark green ring with a soft rim, 26 × 26 px.
    static QImage knob_image();

    // The elements the tab fills, for the shell's tests and the tour; replaced by every rebuild.
    struct Elements {
        UiIcon* weather_icon = nullptr;
        UiLabel* weather_label = nullptr;
        UiLabel* season_label = nullptr;
        UiLabel* branch_label = nullptr;
        RoundedPanel* announcement_card = nullptr;
        UiLabel* announcement_label = nullptr;
        RoundedPanel* event_card = nullptr;
        // Holds the card and moves what lies below it as the card comes and goes.
        RevealBox* event_box = nullptr;
        // Made for each new event; none before the first.
        QWidget* event_avatar = nullptr;
        UiLabel* event_title = nullptr;
        UiLabel* event_desc = nullptr;
        UiButton* event_primary = nullptr;
        UiButton* event_secondary = nullptr;
        ShopDiorama* diorama = nullptr;
        KnobSlider* slider = nullptr;
        PriceGradientBar* gradient = nullptr;
        RoundedPanel* badge = nullptr;
        UiLabel* badge_label = nullptr;
        // Customers, per guest, popularity.
        std::array<UiLabel*, 3> metric_values{};
        std::array<UiButton*, 4> quick_tiles{};
        std::array<QWidget*, 4> red_dots{};
        UiLabel* gossip_label = nullptr;
    };

    explicit ShopTab(const UiServices& ui, QWidget* parent = nullptr);

    void refresh_full() override;
    void refresh_dynamic() override;

    const Elements& elements() const { return el_; }
    bool slider_dragging() const { return dragging_; }

private:
    void build();
    QWidget* build_top_row();
    QWidget* build_announcement();
    QWidget* build_event_card();
    QWidget* build_diorama_card();
    QWidget* build_price_card();
    QWidget* build_quick_actions();
    QWidget* build_gossip();

    void refresh_event(const GameState& game);
    void refresh_price_metrics();
    void on_policy_changed(int position);
    void on_sale(double amount, const QString& branch_id);

    // Remembered between refreshes.
    QString diorama_branch_;
    QString event_signature_;
    bool dragging_ = false;
    // A rebuild shows the waiting event's card as it was, without moving it in again.
    bool rebuilding_ = false;

    QImage knob_;
    QWidget* event_avatar_slot_ = nullptr;
    Elements el_;
};
