#pragma once

#include "core/GameRecords.h"

#include <QColor>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>

// The non-drawing side of the shop diorama: its records, its fixed tables and the pure rules that
// turn a snapshot of the game into what the scene shows.
namespace Diorama {

// One produce crate: its upgrade ids (the level comes from the first that is above 0), the base
// price on its tag and the fruit piled in it.
struct CrateSlot {
    const char* id;
    const char* alt_id;
    const char* third_id;
    double base_price;
    const char* fruit;

    // The same table entry: the ids point into the same tables.
    bool operator==(const CrateSlot&) const = default;
};

// Left to right.
inline constexpr std::array<CrateSlot, 6> DEFAULT_CRATES = {{
    {"meyve", "meyve", "meyve", 35, "tomato"},
    {"kuruyemis", "meyve", "sebze", 60, "banana"},
    {"cicek", "meyve", "narenciye", 40, "orange"},
    {"organik", "organik", "egzotik", 45, "apple"},
    {"sebze", "sebze", "organik", 25, "lemon"},
    {"sogutucu", "organik", "sarkuteri", 30, "grape"},
}};

// Looks of the customer pool, taken by slot modulo the table's length.
inline constexpr std::array<QRgb, 8> CUSTOMER_SHIRTS = {0x2E7D6F, 0xD96B43, 0x4A6FA5, 0xC94C4C,
                                                        0x7B5EA7, 0xD4A017, 0x3E8E41, 0x5D6D7E};
inline constexpr std::array<QRgb, 4> SKIN_TONES = {0xF2C9A0, 0xE6B083, 0xD49B6E, 0xF5D3B3};
inline constexpr std::array<QRgb, 5> HAIR_COLORS = {0x2C221E, 0x4A3728, 0x6E4F3A, 0x8C8C8C, 0x1E1E1E};
inline constexpr std::array<QRgb, 5> SCARF_COLORS = {0xC0392B, 0x2980B9, 0x1E8E5A, 0xD4A017, 0x8E44AD};

// The four backdrops; any unknown branch id is drawn as the neighbourhood.
enum class Backdrop { Mahalle, Carsi, Istasyon, Sahil };
Backdrop backdrop_of(const QString& branch_id);
// True for the four ids a visited shop may name as its branch.
bool is_branch_id(const QString& id);

struct DioramaCustomer {
    enum State { WalkingIn = 0, Browsing = 1, Leaving = 2 };

    double x = 0;    // fraction of the width, −0.08 to 1.08 while in play
    double dir = 1;  // +1 walks and faces right
    double speed = 0; // fractions of the width per second
    int state = WalkingIn;
    double wait_timer = 0; // browsing seconds left
    double target_x = 0;
    double lane = 0; // 0 at the back, 1 at the front
    QColor shirt;
    QColor skin;
    QColor hair;
    QColor scarf;
    bool has_scarf = false;
    bool has_cap = false;
    double bob_phase = 0;
    bool has_bag = false;
};

// One drop, flake or leaf, depending on the weather.
struct WeatherParticle {
    double x = 0; // fractions of width and height
    double y = 0;
    double speed = 0;
    double size = 0; // radius basis in px
    double phase = 0;
};

struct SalePopup {
    QString text;
    double x_norm = 0;
    double y_norm = 0;
    double age = 0;
    double duration = 0;
    QColor color;
    int size = 16; // font size in px
};

struct WeatherFlags {
    bool rain = false;
    bool snow = false;
    bool sunny = false;
    bool autumn = false;
};
// Case-insensitive; cloudy weather sets none of the weather flags, autumn combines with any weather.
WeatherFlags weather_flags(const QString& weather, const QString& season);

// The part of the game the scene draws from, refreshed every 0.45 s of visible time and on request.
// A field that the paint reads must also take part in same_picture below.
struct DioramaSnapshot {
    QString language = QStringLiteral("tr");
    QString weather = QStringLiteral("sunny");
    QString season = QStringLiteral("spring");
    QStringList mascots; // lower case
    QMap<QString, QString> cosmetics; // slot → cosmetic id
    std::optional<ActiveEvent> active_event;
    QHash<QString, int> upgrades; // upgrade id → level, one entry per entry of the source map
    double morale = 85;
    double price_policy = 1.0;
    double congestion = 40;
    double customers_per_min = 18;
    int register_count = 1;
    QString visited_shop_name;
    std::array<CrateSlot, 6> crates = DEFAULT_CRATES;
};

// Below this morale the cashiers doze.
inline constexpr double DOZING_MORALE = 40;

// Whether two snapshots paint the same scene: the figures the paint only draws rounded (morale,
// price policy, crowd) may differ as long as what is drawn of them does not.
bool same_picture(const DioramaSnapshot& a, const DioramaSnapshot& b);

// The level a visited shop's summary gives for one entry: a number's whole part, or the whole
// part of the "level" entry of a map (0 when it has none); anything else is 0.
int level_of(const QVariant& value);
int level_in(const QHash<QString, int>& upgrades, const char* id);

// How many customers walk: round(2 + congestion / 16) within 2..10, one more (up to 10) above 30
// customers a minute.
int customer_count(double congestion, double customers_per_min);

// The first of the slot's three ids with a level above 0; the first two crates of a shop without
// any upgrades show level 1.
int crate_level(const QHash<QString, int>& upgrades, int slot);

// Registers of the player's own branch, 1 to 3.
int register_count(const QHash<QString, int>& upgrades);
// Registers of a visited shop: 3 with "kasa3", else 2 with "kasa2", else 1.
int visiting_register_count(const QHash<QString, int>& upgrades);

// Whether some entry of the (lower-case) mascot list equals or contains the id.
bool has_mascot(const QStringList& mascots, QLatin1String id);

// The price on a crate's tag: the base price under the policy, rounded, never below 5.
int shown_price(double base_price, double price_policy);

// The fruit a crate shows after the branch's substitutions.
const char* crate_fruit(Backdrop backdrop, int slot);

// Rows in a crate's fruit pile: 1 when empty, 2 up to level 9, 3 from level 10.
int fruit_rows(int level);

// An amount written without the text service: "1.2 Mn ₺", "3.4 bin ₺" or "250 ₺".
QString local_money_text(double amount);

// Looks of a sale popup by its amount: 1000 ₺ and more is big and gold. Even the small one is
// 16 px, to be read at a glance while a finger taps the crates.
struct PopupLook {
    double duration;
    QColor color;
    int size;
};
PopupLook popup_look(double amount);

// Which figure stands for the waiting event.
enum class EventFigure { Inspector, RivalBanner, CreditRegular };
EventFigure event_figure_of(const ActiveEvent& event);

// The opacity of a popup at the fraction t of its life: slow to fade at first, fast at the end.
double popup_opacity(double t);

} // namespace Diorama
