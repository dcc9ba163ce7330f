#pragma once

#include "core/ThemeManager.h"

#include <QString>
#include <QVariantMap>

#include <array>
#include <optional>

class GameState;
struct ActiveEvent;

// What the shop tab shows for a state, kept apart from its widgets: the price policy's slider, band
// and figures, the event card's answers and visitor, the weather icon and the red dots. Texts come
// in translated; the rules only put them together.
namespace ShopRules {

// The price-policy slider: 0.5 to 2.0 in steps of 0.05.
inline constexpr double POLICY_MIN = 0.5;
inline constexpr double POLICY_MAX = 2.0;
inline constexpr int POLICY_STEPS = 30;

// Slider positions 0..30 and the policies they stand for; a position outside takes the nearer end.
double policy_at(int position);
// The nearest position, within 0..30; a policy that is not a number stands at 1.0.
int position_of(double policy);
// Where a policy stands on the scale: 0 at the cheap end, 1 at the luxury end.
double scale_ratio(double policy);

enum class PriceBand { Cheap, Normal, Luxury };
struct BandDef {
    PriceBand band;
    const char* text_key;
    Palette colour;
};
// Cheap below 0.85, normal up to 1.25 included, luxury above.
PriceBand price_band(double policy);
const BandDef& band_def(PriceBand band);

// "NORMAL (1.00×)": the band's text and the policy with two decimals.
QString badge_text(const QString& band_text, double policy);
// A multiplier as a whole percentage: 1.28 shows "128%".
QString percent_text(double mult);
// A popularity change as a whole number, "+" before a gain: "+14", "0", "-14".
QString popularity_text(double delta);
// "Çarşı  ×2.4": the branch's name and its income multiplier with one decimal.
QString branch_pill_text(const QString& name, double profit_mult);

// The event's type and cost, "tahsildar:450"; empty without an event. The card is built again only
// when it changes.
QString event_signature(const std::optional<ActiveEvent>& event);

// One answer button of the event card: its text key and what the text is filled with.
struct Answer {
    const char* key;
    QVariantMap args;
};
// The two answers by the event's type; the tax collector's and the rival's first answer name the
// cost. A type the card does not know answers like the rival.
std::array<Answer, 2> event_answers(const QString& type, const QString& cost_text);

// Who stands in the event card: the tax collector with his portrait, anyone else by the letters of
// the name, "!" for a visitor without one.
struct Visitor {
    bool tax_collector = false;
    QString portrait;
    QString name;
};
Visitor event_visitor(const ActiveEvent& event);

// The weather pill's icon: rain clouds for wet and grey days, snow, and the sun for anything else.
enum class Sky { Rain, Snow, Sun };
Sky sky_of(const QString& weather);

// Which of the four shortcuts (gift, wheel, album, festival) show their red dot: the gift and the
// wheel until used today, the album while a day reached so far is unclaimed, the festival never.
std::array<bool, 4> quick_action_dots(const GameState& game);

} // namespace ShopRules
