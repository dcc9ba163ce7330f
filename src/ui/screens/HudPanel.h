#pragma once

#include "ui/kit/UiServices.h"

#include "ui/kit/RoundedPanel.h"
#include "ui/screens/BurstKind.h"

#include <QMetaObject>
#include <QVector>

#include <array>
#include <optional>

class GameState;
class UiAvatar;
class UiButton;
class UiIcon;
class UiLabel;
struct PriceMetrics;

// The header of the main screen with the shop's vital numbers, in two forms: the full HUD (avatar,
// name, day and title, cash and rate, three stat cards) for the shop tab and a one-row compact HUD
// for every other tab. Exactly one form is visible. Both are built by one routine and filled by one
// refresh; each has its own apple pill and settings button.
//
// The cash counts up to a larger amount when it grows by more than the steady income brings, or
// by a reward; it falls at once. The stat cards explain themselves on hover and on a long press.
// Both listen to the frame driver only while they count or a finger is held down.
class HudPanel : public RoundedPanel {
    Q_OBJECT

public:
    // The value elements of each form; replaced whenever the forms are rebuilt.
    struct FullRefs {
        UiAvatar* avatar = nullptr;
        UiLabel* shop_name = nullptr;
        UiLabel* day = nullptr;
        UiLabel* title = nullptr;
        UiButton* title_pill = nullptr;
        UiIcon* coin = nullptr;
        UiLabel* cash = nullptr;
        UiLabel* rate = nullptr;
        UiLabel* apples = nullptr;
        UiButton* apple_pill = nullptr;
        UiButton* settings = nullptr;
        // Popularity, congestion, customers.
        std::array<RoundedPanel*, 3> stat_cards{};
        UiLabel* popularity = nullptr;
        UiLabel* congestion = nullptr;
        UiLabel* customers = nullptr;
        QVector<UiIcon*> stars;
    };
    struct CompactRefs {
        UiIcon* coin = nullptr;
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

    static constexpr double COUNT_SECONDS = 0.4;
    static constexpr double LONG_PRESS_SECONDS = 0.5;
    // The cash shown `t` seconds into a count-up from `from` to `to`: easing out, exactly `to`
    // from COUNT_SECONDS on.
    static double counted_cash(double from, double to, double t);
    // Whether a rise of the cash is more than the steady income at `rate` brings to one refresh.
    static bool is_jump(double rise, double rate);

    // A reward's rise counts up however small it is: the rise this refresh showed, if it came now.
    void count_up_reward();
    bool is_counting() const { return counting_; }
    // The amount on show, which is the game's cash whenever no count-up runs.
    double shown_cash() const;
    bool is_listening() const { return bool(frame_connection_); }
    // What a burst of `kind` flies to in the visible form: the coin before the cash, or the apple pill.
    QWidget* burst_target(BurstKind kind) const;

signals:
    void apple_pressed();
    void settings_pressed();
    // The title pill of the full form: the way to the shop's statistics.
    void title_pressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_full();
    void build_compact();
    UiButton* make_apple_pill(UiLabel*& count_label);
    UiButton* make_settings_button();
    void show_cash(const GameState& game);
    void set_cash_text(double amount);
    void start_count(double from, double to);
    void stop_count();
    bool motion_allowed() const;
    void advance(double delta);
    void update_listening();

    QWidget* full_form_;
    QWidget* compact_form_;
    FullRefs full_;
    CompactRefs compact_refs_;
    bool compact_ = false;

    // The game's cash at the last refresh; none before the first.
    std::optional<double> cash_;
    bool counting_ = false;
    double count_from_ = 0;
    double count_to_ = 0;
    double count_elapsed_ = 0;
    // The last rise of the cash and the frame it came in, for a reward that asks to count it up.
    double rise_from_ = 0;
    double rise_to_ = 0;
    quint64 rise_frame_ = 0;
    // The stat card a finger holds down, and for how long.
    QWidget* pressed_card_ = nullptr;
    QPoint press_at_;
    double press_elapsed_ = 0;
    QMetaObject::Connection frame_connection_;
    const UiServices ui_;
};
