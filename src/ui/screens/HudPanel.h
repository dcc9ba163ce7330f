#pragma once

#include "ui/kit/UiServices.h"

#include "ui/kit/RoundedPanel.h"

#include <QVector>

class UiAvatar;
class UiButton;
class UiIcon;
class UiLabel;
struct PriceMetrics;

// The header of the main screen with the shop's vital numbers, in two forms: the full HUD (avatar,
// name, day and title, cash and rate, three stat cards) for the shop tab and a one-row compact HUD
// for every other tab. Exactly one form is visible. Both are built by one routine and filled by one
// refresh; each has its own apple pill and settings button.
class HudPanel : public RoundedPanel {
    Q_OBJECT

public:
    // The value elements of each form; replaced whenever the forms are rebuilt.
    struct FullRefs {
        UiAvatar* avatar = nullptr;
        UiLabel* shop_name = nullptr;
        UiLabel* day = nullptr;
        UiLabel* title = nullptr;
        UiLabel* cash = nullptr;
        UiLabel* rate = nullptr;
        UiLabel* apples = nullptr;
        UiButton* apple_pill = nullptr;
        UiButton* settings = nullptr;
        UiLabel* popularity = nullptr;
        UiLabel* congestion = nullptr;
        UiLabel* customers = nullptr;
        QVector<UiIcon*> stars;
    };
    struct CompactRefs {
        UiLabel* cash = nullptr;
        UiLabel* rate = nullptr;
        UiLabel* apples = nullptr;
        UiButton* apple_pill = nullptr;
        UiButton* settings = nullptr;
    };

    explicit HudPanel(const UiServices& ui, QWidget* parent = nullptr);

    // Takes the panel's colour from the palette and builds both forms afresh; keeps which is visible.
    void rebuild();
    void set_compact(bool compact);
    bool is_compact() const { return compact_; }
    // Writes the game's current values into both forms.
    void refresh();
    // The stat cards: popularity with its stars, congestion, customers per minute.
    void show_metrics(const PriceMetrics& metrics);

    QWidget* full_form() const { return full_form_; }
    QWidget* compact_form() const { return compact_form_; }
    const FullRefs& full() const { return full_; }
    const CompactRefs& compact() const { return compact_refs_; }

    // The number of gold stars for a popularity: a fifth of it, halves away from zero, within 1..5.
    static int star_count(double popularity);
    // The rate as the header shows it: "+" in front unless the rate is negative.
    static QString rate_text(const UiServices& ui, double rate);

signals:
    void apple_pressed();
    void settings_pressed();

private:
    void build_full();
    void build_compact();
    UiButton* make_apple_pill(UiLabel*& count_label);
    UiButton* make_settings_button();

    QWidget* full_form_;
    QWidget* compact_form_;
    FullRefs full_;
    CompactRefs compact_refs_;
    bool compact_ = false;
    const UiServices ui_;
};
