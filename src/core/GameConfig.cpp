/*
 * Holds the game's built-in tables and answers lookups into them by id or by row position. The
 * constructor copies the tables into the members and then looks up the positions of the rows in
 * known_ once. A JSON override later writes single values into those same rows after a type and
 * range check, and ends with config_updated. Nothing here adds, removes or reorders rows, and the
 * stored positions depend on that.
 */
#include "core/GameConfig.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Rows must rise strictly in req_earnings from 0. An override is checked against the same rule,
// and titles it leaves out keep their present value in that check.
QList<TitleDef> builtin_titles()
{
    return {
        // id          name_tr              name_en            req_earnings  bonus_pct
        {"seyyar",    "Seyyar Tezgâh",    "Street Cart",     0,            0},
        {"kose",      "Köşe Manavı",      "Corner Grocer",   5000,         10},
        {"mahalle",   "Mahalle Yıldızı",  "Block Star",      50000,        25},
        {"semt",      "Semt Lideri",      "District Leader", 500000,       50},
        {"sehir",     "Şehir Tüccarı",    "City Merchant",   5000000,      100},
        {"hal_krali", "Hal Kralı",        "Market King",     50000000,     200},
    };
}

// The first row doubles as the answer of get_branch_def for an unknown id, so it must stay first
// and the table must never be empty.
QList<BranchDef> builtin_branches()
{
    return {
        // id, name_tr, name_en, unlock_cost, req_popularity, profit_mult, desc_tr, desc_en, deal_tr, deal_en, deal_price
        {"mahalle", "Mahalle", "Neighborhood", 0, 0, 1.0,
         "Sıcak komşuluk ilişkileri ve samimi ilk tezgâh.", "Warm neighbors and your cozy first stall.",
         "Taze Elma", "Fresh Apples", 35},
        {"carsi", "Çarşı", "Bazaar", 25000, 25, 2.4,
         "Tarihi kemerlerin altında yoğun çarşı trafiği.", "Bustling historic bazaar under arched roofs.",
         "Nar & Lokum", "Pomegranate & Delight", 55},
        {"istasyon", "İstasyon", "Station", 250000, 50, 5.5,
         "Her trenle gelen yüzlerce hızlı yolcu müşterisi.", "Hundreds of commuters arriving with every train.",
         "Taze Sıkma", "Fresh Juice", 45},
        {"sahil", "Sahil", "Seaside", 2500000, 75, 12.0,
         "Deniz esintili, turistlerin uğrak karpuz & meyve pazarı.", "Breezy coastal produce market loved by tourists.",
         "Soğuk Karpuz", "Chilled Watermelon", 60},
    };
}

// The constructor looks several of these ids up by name, and renaming one here alone would leave
// its position at -1 without any message. Row order is also the order of upgrade_ids().
QList<UpgradeDef> builtin_upgrades()
{
    return {
        // id            name_tr               name_en           kind        base_cost cost_growth base_income max_level color_hex
        {"kasa1",      "Kasa 1",             "Register 1",     "register", 30,    1.15, 3.0,   200, "#1E8E5A"},
        {"kasa2",      "Kasa 2",             "Register 2",     "register", 450,   1.16, 18.0,  200, "#2F6F9F"},
        {"kasa3",      "Kasa 3",             "Register 3",     "register", 5500,  1.17, 120.0, 200, "#6C5CE7"},
        {"meyve",      "Meyve Kasası",       "Fruit Crate",    "produce",  20,    1.14, 2.5,   250, "#D94E34"},
        {"sebze",      "Sebze Reyonu",       "Veggie Rack",    "produce",  90,    1.15, 7.5,   250, "#27AE60"},
        {"kuruyemis",  "Kuruyemiş Çuvalı",   "Nuts Sack",      "produce",  320,   1.15, 22.0,  250, "#B7791F"},
        {"organik",    "Organik Sepet",      "Organic Basket", "produce",  1200,  1.16, 65.0,  250, "#35B072"},
        {"cicek",      "Çiçek Köşesi",       "Flower Corner",  "produce",  4000,  1.16, 170.0, 200, "#E84393"},
        {"sogutucu",   "Soğutucu Dolap",     "Chiller Fridge", "facility", 2400,  1.18, 95.0,  150, "#00A8CC"},
        {"aydinlatma", "Sıcak Aydınlatma",   "Warm Lighting",  "facility", 1600,  1.17, 55.0,  150, "#F2C94C"},
        {"depo",       "Arka Depo",          "Back Storage",   "facility", 9000,  1.18, 320.0, 150, "#7F8C8D"},
        {"tabela",     "Işıklı Tabela",      "Neon Signboard", "facility", 18000, 1.19, 640.0, 150, "#E67E22"},
    };
}

QList<StaffDef> builtin_staff()
{
    return {
        // id, name, role_tr, role_en, portrait_path, base_cost, base_salary,
        // bonus_type, bonus_per_level, trait_tr, trait_en, trait_key
        {"hasan", "Hasan Usta", "Baş Manav", "Head Grocer", "assets/images/staff_hasan.png", 150, 1.5,
         "income_pct", 0.18, "+%18 Tezgâh Geliri", "+18% Stall Income", "income"},
        {"ayse", "Ayşe", "Hızlı Kasiyer", "Fast Cashier", "assets/images/staff_ayse.png", 400, 3.0,
         "speed_pct", 0.16, "+%16 Kasa Hızı", "+16% Checkout Speed", "speed"},
        {"emre", "Çırak Emre", "Çırak", "Apprentice", "assets/images/staff_emre.png", 900, 4.5,
         "traffic_pct", 0.14, "+%14 Müşteri Akışı", "+14% Foot Traffic", "traffic"},
        {"zeynep", "Zeynep", "Kasa Şefi", "Head Cashier", "assets/images/staff_zeynep.png", 2800, 9.0,
         "income_pct", 0.24, "+%24 Sepet Tutarı", "+24% Basket Size", "basket"},
        {"kemal", "Kemal", "Sevkiyatçı", "Delivery Lead", "assets/images/staff_kemal.png", 8000, 18.0,
         "cost_cut", 0.08, "-%8 Hal Maliyeti", "-8% Supply Cost", "supply"},
        {"fatma", "Fatma", "Organik Uzmanı", "Organic Expert", "assets/images/staff_fatma.png", 20000, 35.0,
         "pop_bonus", 6.0, "+6 Popülerlik", "+6 Popularity", "pop"},
    };
}

QList<RegularDef> builtin_regulars()
{
    return {
        {"ramazan", "Ramazan Amca", 0.9,  "Emekli komşu, ay başında mutlaka öder.", "Retired neighbor, always pays on payday."},
        {"nuri",    "Nuri Abi",     0.85, "Çay ocağı işletiyor, akşamları getirir.", "Runs the tea house, pays by evening."},
        {"emine",   "Emine Teyze",  0.95, "Mahallenin büyüğü, borcuna sadık.", "Beloved elder, ultra reliable."},
        {"salih",   "Salih Usta",   0.8,  "Berber dükkânı karşıda, faiziyle kapatır.", "Barber across the street, pays with interest."},
    };
}

// Each slot has one row that costs nothing, and the others cost apples only. A bonus appears here
// only as display text, with no number beside it that code could read.
QList<CosmeticDef> builtin_cosmetics()
{
    return {
        // id, slot, mascot_id, name_tr, name_en, cost_apples, cost_cash, bonus_tr, bonus_en, color_hex
        {"mascot_kedi",    "mascot", "kedi",    "Tekir Kedi",            "Tabby Cat",             0,  0, "Ücretsiz dükkân dostu", "Free shop companion", "#E67E22"},
        {"mascot_karabas", "mascot", "karabas", "Karabaş",               "Karabaş Dog",           15, 0, "+%5 Popülerlik",        "+5% Popularity",      "#8D6E63"},
        {"mascot_cemil",   "mascot", "cemil",   "Martı Cemil",           "Seagull Cemil",         25, 0, "+%8 Sahil Geliri",      "+8% Seaside Income",  "#539CD1"},
        {"mascot_lale",    "mascot", "lale",    "Papağan Lale",          "Parrot Lale",           40, 0, "+%10 Müşteri Neşesi",   "+10% Customer Joy",   "#E84393"},
        {"awning_classic", "awning", "",        "Klasik Yeşil Tente",    "Classic Green Awning",  0,  0, "Varsayılan",            "Default",             "#1C573A"},
        {"awning_crimson", "awning", "",        "Çarşı Bordo Tente",     "Bazaar Crimson Awning", 20, 0, "+%4 Gelir",             "+4% Income",          "#A93226"},
        {"awning_gold",    "awning", "",        "Altın Sarı Tente",      "Golden Awning",         35, 0, "+%6 Popülerlik",        "+6% Popularity",      "#D4AC0D"},
        {"sign_wood",      "sign",   "",        "Ahşap Tabela",          "Wooden Sign",           0,  0, "Varsayılan",            "Default",             "#7E5109"},
        {"sign_neon",      "sign",   "",        "Işıklı Vintage Tabela", "Vintage Glow Sign",     30, 0, "+%8 Müşteri",           "+8% Guests",          "#F2C94C"},
        {"outfit_green",   "outfit", "",        "Yeşil Önlük",           "Green Apron",           0,  0, "Varsayılan",            "Default",             "#1E8E5A"},
        {"outfit_royal",   "outfit", "",        "Usta Yeleği",           "Master Vest",           25, 0, "+%5 Moral",             "+5% Morale",          "#2F6F9F"},
    };
}

// Days run from 1 to 18 without a gap, so the row at position i belongs to day i + 1.
QList<AlbumItemDef> builtin_album()
{
    return {
        // day name_tr                 name_en          color      apples
        {1,  "Amasya Elması",        "Amasya Apple",  "#D94E34", 2},
        {2,  "Anamur Muzu",          "Anamur Banana", "#F2C94C", 2},
        {3,  "Finike Portakalı",     "Finike Orange", "#E67E22", 2},
        {4,  "Aydın İnciri",         "Aydın Fig",     "#7D3C98", 3},
        {5,  "Diyarbakır Karpuzu",   "Watermelon",    "#27AE60", 3},
        {6,  "Hicaz Narı",           "Pomegranate",   "#C0392B", 3},
        {7,  "Çanakkale Domatesi",   "Tomato",        "#E74C3C", 4},
        {8,  "Kemalpaşa Kirazı",     "Cherry",        "#922B21", 4},
        {9,  "Bodrum Mandalinası",   "Mandarin",      "#F39C12", 4},
        {10, "Çeşme Kavunu",         "Melon",         "#F7DC6F", 5},
        {11, "Bursa Şeftalisi",      "Peach",         "#F1948A", 5},
        {12, "Malatya Kayısısı",     "Apricot",       "#EB984E", 5},
        {13, "İzmir Üzümü",          "Grape",         "#8E44AD", 6},
        {14, "Mersin Limonu",        "Lemon",         "#F4D03F", 6},
        {15, "Silifke Çileği",       "Strawberry",    "#EC7063", 6},
        {16, "Ege Zeytini",          "Olive",         "#556B2F", 7},
        {17, "Gaziantep Fıstığı",    "Pistachio",     "#7DCEA0", 8},
        {18, "Altın Ayva",           "Golden Quince", "#D4AC0D", 10},
    };
}

// An override can change the price and the two names of a row, but not its id or colour.
QList<CommodityDef> builtin_commodities()
{
    return {
        // id          name_tr     name_en        base_price color_hex
        {"domates",  "Domates",  "Tomato",      42, "#E74C3C"},
        {"muz",      "Muz",      "Banana",      68, "#F2C94C"},
        {"portakal", "Portakal", "Orange",      36, "#E67E22"},
        {"incir",    "İncir",    "Fig",         95, "#8E44AD"},
        {"karpuz",   "Karpuz",   "Watermelon",  28, "#27AE60"},
        {"nar",      "Nar",      "Pomegranate", 54, "#C0392B"},
    };
}

// Kept as JSON rather than a struct, so an override can also add keys that are not listed here.
// The two numbers are repeated as fallbacks in festival_base_tap() and festival_target_sales();
// keep them equal.
QJsonObject builtin_festival()
{
    return {
        {"id", "nar_haftasi"},
        {"name_tr", "Nar Haftası"},
        {"name_en", "Pomegranate Week"},
        {"base_tap", 50.0},
        {"target_sales", 5000.0},
    };
}

// A linear scan in which the first match wins, so a second row with the same id could never be
// found.
template <typename Row>
int index_of(const QList<Row>& rows, const QString& id)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].id == id)
            return int(i);
    return -1;
}

// The pointer leads into the list itself, not to a copy, so it lasts only as long as the list is
// neither resized nor reallocated.
template <typename Row>
const Row* find_row(const QList<Row>& rows, const QString& id)
{
    const int i = index_of(rows, id);
    return i < 0 ? nullptr : &rows[i];
}

// Chosen for a list that may be written. Indexing a non-const QList first detaches it from any
// shared copy, so a list someone copied earlier keeps its old values.
template <typename Row>
Row* find_row(QList<Row>& rows, const QString& id)
{
    const int i = index_of(rows, id);
    return i < 0 ? nullptr : &rows[i];
}

// A missing key yields an undefined value, which is not a number and so gives the fallback, as
// does a number written as text.
double number_or(const QJsonObject& object, const char* key, double fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : fallback;
}

// What an override may set: a number outside its range is clamped into it, one that is not finite
// is refused. The title thresholds are refused as a whole unless the first stays 0 and each is
// above the one before, as the title lookups need. Texts are cut to their longest.
struct OverrideBound {
    // Both ends are allowed values. min must not exceed max, because std::clamp is undefined for a
    // reversed range.
    double min;
    double max;
};
//                                                      min    max
constexpr OverrideBound FESTIVAL_BASE_TAP             {1,     1e4};
constexpr OverrideBound FESTIVAL_TARGET_SALES         {100,   1e9};
// Clamping comes before the order check: -5 for the first title becomes 0 and passes, while two
// titles above 1e15 become equal and the whole set is refused.
constexpr OverrideBound TITLE_THRESHOLD               {0,     1e15};
constexpr OverrideBound COMMODITY_BASE_PRICE          {1,     1e5};
// The lower end is above zero, so an override can shrink a branch's multiplier but not make it
// zero or negative.
constexpr OverrideBound BRANCH_MULTIPLIER             {0.1,   100};
// Both text limits count UTF-16 units, as QString does, not bytes.
constexpr qsizetype ANNOUNCEMENT_MAX_CHARS = 280;
constexpr qsizetype NAME_MAX_CHARS = 32; // commodity and festival names

// An empty result means "keep what you have" to the callers. With the commodity price bounds,
// 250000 gives 100000, 0 gives 1, and the text "42" gives nothing.
std::optional<double> bounded(const QJsonValue& value, OverrideBound bound)
{
    // Finiteness is tested before clamping because NaN compares false with both ends and would
    // pass through std::clamp unchanged.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return std::clamp(value.toDouble(), bound.min, bound.max);
}

// An empty string is a valid text and replaces the old one; only a value of another type is
// refused.
std::optional<QString> bounded_text(const QJsonValue& value, qsizetype max_chars)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString().left(max_chars);
}

} // namespace

GameConfig::GameConfig(QObject* parent)
    : QObject(parent)
    , titles_(builtin_titles())
    , branches_(builtin_branches())
    , upgrades_(builtin_upgrades())
    , staff_(builtin_staff())
    , regulars_(builtin_regulars())
    , cosmetics_(builtin_cosmetics())
    , album_(builtin_album())
    , commodities_(builtin_commodities())
    , festival_(builtin_festival())
    , announcement_({{"tr", ""}, {"en", ""}})
{
    // The tables are already filled when this body runs. For example, kasa1 gets 0, meyve 3 and
    // tabela 11.
    known_.kasa1 = upgrade_index("kasa1");
    known_.kasa2 = upgrade_index("kasa2");
    known_.kasa3 = upgrade_index("kasa3");
    known_.meyve = upgrade_index("meyve");
    known_.tabela = upgrade_index("tabela");
    known_.aydinlatma = upgrade_index("aydinlatma");
    known_.cicek = upgrade_index("cicek");
    // These count rows of staff_, not upgrades_: hasan is 0 here just as kasa1 is 0 there, so the
    // two kinds must not be mixed.
    known_.hasan = staff_index("hasan");
    known_.ayse = staff_index("ayse");
    known_.emre = staff_index("emre");
    known_.zeynep = staff_index("zeynep");
    known_.kemal = staff_index("kemal");
    known_.fatma = staff_index("fatma");
}

// Ids come in table order, so a LevelMap built from this list can be read with the positions from
// upgrade_index() and known_.
QStringList GameConfig::upgrade_ids() const
{
    QStringList ids;
    for (const UpgradeDef& row : upgrades_)
        ids << row.id;
    return ids;
}

// Table order again, matching staff_index() and the staff positions in known_.
QStringList GameConfig::staff_ids() const
{
    QStringList ids;
    for (const StaffDef& row : staff_)
        ids << row.id;
    return ids;
}

const BranchDef& GameConfig::get_branch_def(const QString& id) const
{
    const BranchDef* row = find_row(branches_, id);
    return row ? *row : branches_.front();
}

const UpgradeDef* GameConfig::get_upgrade_def(const QString& id) const { return find_row(upgrades_, id); }
const StaffDef* GameConfig::get_staff_def(const QString& id) const { return find_row(staff_, id); }
const CosmeticDef* GameConfig::get_cosmetic_def(const QString& id) const { return find_row(cosmetics_, id); }
const CommodityDef* GameConfig::get_commodity_def(const QString& id) const { return find_row(commodities_, id); }

// The -1 here is how a caller can tell an unknown branch from the first one, which get_branch_def
// cannot show.
int GameConfig::branch_index(const QString& id) const { return index_of(branches_, id); }
int GameConfig::upgrade_index(const QString& id) const { return index_of(upgrades_, id); }
int GameConfig::staff_index(const QString& id) const { return index_of(staff_, id); }

// The fallback matters after an override too: a base_tap given as text is stored as it came, and
// this then returns 50.
double GameConfig::festival_base_tap() const { return number_or(festival_, "base_tap", 50.0); }
double GameConfig::festival_target_sales() const { return number_or(festival_, "target_sales", 5000.0); }

// Each section stands alone: a missing or wrongly typed one changes nothing, and a refused value
// does not undo the others. Overrides add up, since each starts from the present values and not
// from the built-in ones.
void GameConfig::apply_ota_override(const QJsonObject& data)
{
    // An empty object returns before the signal, so listeners are not woken for it.
    if (data.isEmpty())
        return;

    if (const QJsonValue festival = data.value(QLatin1String("festival")); festival.isObject()) {
        // Merged key by key: keys the override does not name keep their value, and new ones are
        // added.
        const QJsonObject changes = festival.toObject();
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            const QString& key = it.key();
            QJsonValue value = it.value();
            if (key == QLatin1String("base_tap") || key == QLatin1String("target_sales")) {
                // Of the wrong type it is kept: the default then applies where it is read.
                if (value.isDouble()) {
                    // For example, a base_tap of 20000 is stored as 10000 and a target_sales of 50
                    // as 100.
                    const auto number = bounded(value, key == QLatin1String("base_tap") ? FESTIVAL_BASE_TAP
                                                                                        : FESTIVAL_TARGET_SALES);
                    // A number that is not finite skips this key only, and the earlier value
                    // stays.
                    if (!number)
                        continue;
                    value = *number;
                }
            } else if (value.isString()) {
                // Applies to every other text under the festival, its id included. Values of other
                // types are stored as given.
                value = value.toString().left(NAME_MAX_CHARS);
            }
            festival_.insert(key, value);
        }
    }

    if (const QJsonValue announcement = data.value(QLatin1String("announcement")); announcement.isObject()) {
        // Unlike the festival, the announcement is replaced as a whole: one that gives only "tr"
        // leaves no "en" entry, and an empty object clears both.
        QJsonObject texts;
        const QJsonObject given = announcement.toObject();
        for (auto it = given.begin(); it != given.end(); ++it) {
            if (const auto text = bounded_text(it.value(), ANNOUNCEMENT_MAX_CHARS))
                texts.insert(it.key(), *text);
        }
        announcement_ = texts;
    }

    if (const QJsonValue thresholds = data.value(QLatin1String("title_thresholds")); thresholds.isObject()) {
        const QJsonObject map = thresholds.toObject();
        // New thresholds are gathered for all titles before any is written, so a refused set
        // leaves the titles untouched.
        QList<double> wanted;
        bool sound = true;
        for (const TitleDef& title : titles_) {
            const QJsonValue value = map.value(title.id);
            // A title that is absent or not a number keeps its present threshold, so only a number
            // that is not finite leaves this empty.
            const auto threshold = value.isDouble() ? bounded(value, TITLE_THRESHOLD) : title.req_earnings;
            // With the built-in values, {"kose": 6000} passes because 0 < 6000 < 50000, while
            // {"mahalle": 4000} fails against the 5000 before it and refuses the whole set.
            // Testing the optional first keeps an empty one from being dereferenced.
            sound = sound && threshold && (wanted.isEmpty() ? *threshold == 0 : *threshold > wanted.last());
            // The 0 only fills the place of a refused number, keeping one entry per title; sound
            // is already false then, so it is never written.
            wanted.append(threshold.value_or(0));
        }
        if (sound) {
            for (qsizetype i = 0; i < titles_.size(); ++i)
                titles_[i].req_earnings = wanted[i];
        }
    }

    // Two forms are accepted. The array can set prices and names; the plain id-to-price map is
    // read only when "commodities" is not an array, so even an empty array hides it.
    const QJsonValue commodities = data.value(QLatin1String("commodities"));
    if (commodities.isArray()) {
        for (const QJsonValue& element : commodities.toArray()) {
            const QJsonObject item = element.toObject();
            if (!element.isObject() || !item.value(QLatin1String("id")).isString())
                continue;
            // Looks up the writable row. An unknown id is skipped rather than added, which keeps
            // positions fixed.
            CommodityDef* row = find_row(commodities_, item.value(QLatin1String("id")).toString());
            if (!row)
                continue;
            // Each field is checked by itself, so a missing or refused price still lets the names
            // through.
            if (const auto price = bounded(item.value(QLatin1String("base_price")), COMMODITY_BASE_PRICE))
                row->base_price = *price;
            if (const auto name = bounded_text(item.value(QLatin1String("name_tr")), NAME_MAX_CHARS))
                row->name_tr = *name;
            if (const auto name = bounded_text(item.value(QLatin1String("name_en")), NAME_MAX_CHARS))
                row->name_en = *name;
        }
    } else if (const QJsonValue prices = data.value(QLatin1String("commodity_base_prices")); prices.isObject()) {
        const QJsonObject map = prices.toObject();
        // Walks the game's own rows and not the map, so unknown ids are ignored. A row the map
        // lacks yields an undefined value, which bounded() refuses: {"muz": 75} changes that one
        // price.
        for (CommodityDef& row : commodities_) {
            if (const auto price = bounded(map.value(row.id), COMMODITY_BASE_PRICE))
                row.base_price = *price;
        }
    }

    if (const QJsonValue multipliers = data.value(QLatin1String("branch_multipliers")); multipliers.isObject()) {
        const QJsonObject map = multipliers.toObject();
        // The same pattern for branches; a multiplier of 0 becomes 0.1.
        for (BranchDef& row : branches_) {
            if (const auto mult = bounded(map.value(row.id), BRANCH_MULTIPLIER))
                row.profit_mult = *mult;
        }
    }

    // Sent once, after all sections, so a directly connected listener reads the finished state. It
    // is sent even when every value was refused.
    emit config_updated();
}
