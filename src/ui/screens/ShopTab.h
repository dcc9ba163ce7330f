#pragma once

#include "ui/screens/TabScreen.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class GameState;
class KnobSlider;
class PriceGradientBar;
class RoundedPanel;
class ShopDiorama;
class UiButton;
class UiIcon;
class UiLabel;
struct ActiveEvent;
struct BranchDef;

// The home screen: weather, season and branch at the top, the server's announcement, the waiting
// event with its two answers, the live diorama of the current branch, the price policy with its
// badge, scale and three effects, the four daily-reward shortcuts with their red dots, and the
// newest gossip. Every value is read from the game at each refresh; the tab keeps only what it
// handed to its widgets (the diorama's branch, the event it built the card for, a drag under way).
class ShopTab : public TabScreen {
    Q_OBJECT

public:
    // The price-policy slider: 0.5 to 2.0 in steps of 0.05.
    static constexpr double POLICY_MIN = 0.5;
    static constexpr double POLICY_MAX = 2.0;
    static constexpr int POLICY_STEPS = 30;
    static constexpr int KNOB_SIDE = 26;

    enum class PriceBand { Cheap, Normal, Luxury };
    struct BandDef {
        PriceBand band;
        const char* text_key;
        const char* color_token;
    };
    // Cheap below 0.85, normal up to 1.25 included, luxury above.
    static PriceBand price_band(double policy);
    static const BandDef& band_def(PriceBand band);

    struct QuickAction {
        const char* icon;
        const char* caption_key;
        QColor tile;
        ModalId modal_id;
    };
    // The four shortcuts in their order: gift, wheel, album, festival.
    static const std::array<QuickAction, 4>& QUICK_ACTIONS();
    // Which shortcuts show their red dot today (the festival never does).
    static std::array<bool, 4> quick_action_dots(const GameState& game);

    // Slider positions 0..30 and the policies they stand for.
    static double policy_at(int position);
    static int position_of(double policy);

    // "NORMAL (1.00×)": the band's text and the policy with two decimals.
    static QString badge_text(double policy);
    // A multiplier as a whole percentage: 1.28 shows "128%".
    static QString percent_text(double mult);
    // A popularity change as a whole number, "+" before a gain: "+14", "0", "-14".
    static QString popularity_text(double delta);
    // "Çarşı  ×2.4".
    static QString branch_pill_text(const BranchDef& row);
    // The event's type and cost, "tahsildar:450"; empty without an event.
    static QString event_signature(const std::optional<ActiveEvent>& event);
    // The two answers' texts for an event, by its type.
    static std::array<QString, 2> event_answers(const ActiveEvent& event);
    // The slider's knob: a white disc in a dark green ring with a soft rim, 26 × 26 px.
    static QImage knob_image();

    explicit ShopTab(const UiServices& ui, QWidget* parent = nullptr);

    void refresh_full() override;
    void refresh_dynamic() override;

    // ---- Elements, for the shell's tests and the tour ------------------------------------------
    UiLabel* weather_label() const { return weather_label_; }
    UiLabel* season_label() const { return season_label_; }
    UiIcon* weather_icon() const { return weather_icon_; }
    UiLabel* branch_label() const { return branch_label_; }
    RoundedPanel* announcement_card() const { return announcement_; }
    UiLabel* announcement_label() const { return announcement_label_; }
    RoundedPanel* event_card() const { return event_card_; }
    QWidget* event_avatar() const { return event_avatar_; }
    UiLabel* event_title() const { return event_title_; }
    UiLabel* event_desc() const { return event_desc_; }
    UiButton* event_primary() const { return event_primary_; }
    UiButton* event_secondary() const { return event_secondary_; }
    ShopDiorama* diorama() const { return diorama_; }
    KnobSlider* slider() const { return slider_; }
    PriceGradientBar* gradient() const { return gradient_; }
    RoundedPanel* badge() const { return badge_; }
    UiLabel* badge_label() const { return badge_label_; }
    // Customers, per guest, popularity.
    const std::array<UiLabel*, 3>& metric_values() const { return metric_values_; }
    const std::array<UiButton*, 4>& quick_tiles() const { return tiles_; }
    const std::array<QWidget*, 4>& red_dots() const { return dots_; }
    UiLabel* gossip_label() const { return gossip_; }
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

    QImage knob_;
    UiIcon* weather_icon_ = nullptr;
    UiLabel* weather_label_ = nullptr;
    UiLabel* season_label_ = nullptr;
    UiLabel* branch_label_ = nullptr;
    RoundedPanel* announcement_ = nullptr;
    UiLabel* announcement_label_ = nullptr;
    RoundedPanel* event_card_ = nullptr;
    QWidget* event_avatar_slot_ = nullptr;
    QWidget* event_avatar_ = nullptr;
    UiLabel* event_title_ = nullptr;
    UiLabel* event_desc_ = nullptr;
    UiButton* event_primary_ = nullptr;
    UiButton* event_secondary_ = nullptr;
    ShopDiorama* diorama_ = nullptr;
    KnobSlider* slider_ = nullptr;
    PriceGradientBar* gradient_ = nullptr;
    RoundedPanel* badge_ = nullptr;
    UiLabel* badge_label_ = nullptr;
    std::array<UiLabel*, 3> metric_values_{};
    std::array<UiButton*, 4> tiles_{};
    std::array<QWidget*, 4> dots_{};
    UiLabel* gossip_ = nullptr;
};
