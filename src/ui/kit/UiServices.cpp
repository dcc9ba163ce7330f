/*
 * Gathers the service pointers of an owner into one struct and answers the interface's questions
 * through them: colours, texts, amounts, names and sounds. The lookups test the pointer they need,
 * so a partly filled struct still gives usable answers. The name() overloads all end in
 * pick_name(): catalogue rows pass their fields directly, while JSON and variant records go
 * through field() first. Nothing is cached here, so each call asks the service anew.
 */
#include "ui/kit/UiServices.h"

#include "core/GameConfig.h"
#include "core/I18n.h"
#include "core/Services.h"
#include "core/SoundManager.h"
#include "core/TextFormat.h"

#include <cmath>
#include <optional>
#include <type_traits>

namespace {

// Whole-number text of a value: the fallback formats of the money and rate texts.
QString rounded_text(double val)
{
    // NaN and the infinities have no whole-number text, so they show as 0.
    if (!std::isfinite(val))
        return QStringLiteral("0");
    // The magnitude is compared, so large negative values take the power form too.
    if (std::fabs(val) >= TextFormat::POWER_FORM_FROM)
        return TextFormat::format_power(val, false);
    const double whole = TextFormat::round_half_away(val);
    // A negative zero also compares equal to 0, so this drops its sign before it can reach the
    // text.
    return QString::number(whole == 0 ? 0.0 : whole, 'f', 0);
}

// An optional without a value means the source has no such field. An empty name_en is skipped even
// in English, so a row with name_en "" and name_tr "Elma" shows "Elma".
QString pick_name(bool english, const std::optional<QString>& name_en, const std::optional<QString>& name_tr,
                  const std::optional<QString>& name, const std::optional<QString>& id)
{
    if (name_en && !name_en->isEmpty() && english)
        return *name_en;
    if (name_tr && !name_tr->isEmpty())
        return *name_tr;
    if (name)
        return *name;
    return id.value_or(QString());
}

template <typename Record> std::optional<QString> field(const Record& record, const QString& key)
{
    const auto it = record.constFind(key);
    // A missing key must stay distinct from an empty text: pick_name() stops at an empty `name`
    // but goes on to `id` when there is none.
    if (it == record.constEnd())
        return std::nullopt;
    // QJsonValue::toString() gives an empty text for anything but a string; the way through
    // QVariant turns the number 5 into "5".
    if constexpr (std::is_same_v<Record, QJsonObject>)
        return it.value().toVariant().toString();
    else
        return it->toString();
}

template <typename Record> QString record_name(bool english, const Record& record)
{
    return pick_name(english, field(record, QStringLiteral("name_en")), field(record, QStringLiteral("name_tr")),
                     field(record, QStringLiteral("name")), field(record, QStringLiteral("id")));
}

} // namespace

UiServices UiServices::of(const Services* owner)
{
    UiServices services;
    if (!owner)
        return services;
    // Plain pointers are copied and never deleted here, so the owner's services must outlive every
    // copy of the struct.
    services.game = owner->game();
    services.config = owner->config();
    services.i18n = owner->i18n();
    services.theme = owner->theme();
    services.prefs = owner->prefs();
    services.sound = owner->sound();
    services.online = owner->online();
    services.ota = owner->ota();
    services.frames = owner->frames();
    return services;
}

QColor UiServices::color(Palette colour, const QColor& fallback) const
{
    // fromRgba() keeps the alpha channel, which the QColor constructor taking a QRgb would ignore.
    return theme ? QColor::fromRgba(theme->color(colour)) : fallback;
}

bool UiServices::dark() const { return theme && theme->is_dark(); }

QString UiServices::text(const char* key, const QVariantMap& args) const
{
    return text(QString::fromLatin1(key), args);
}

QString UiServices::text(const QString& key, const QVariantMap& args) const
{
    return i18n ? i18n->t(key, args) : key;
}

// Without a catalogue this is false, so names and units fall back to Turkish.
bool UiServices::english() const { return i18n && i18n->is_english(); }

QString UiServices::apple_word() const { return english() ? QStringLiteral("Apple") : QStringLiteral("Elma"); }

QString UiServices::money(double amount) const
{
    return i18n ? i18n->format_money(amount) : rounded_text(amount) + QStringLiteral(" ₺");
}

QString UiServices::rate(double amount) const
{
    return i18n ? i18n->format_rate(amount) : rounded_text(amount) + QStringLiteral(" ₺/sn");
}

QString UiServices::count(qint64 n) const { return i18n ? i18n->format_int(n) : QString::number(n); }

// Needs no null check: the formatter is static and takes only the language.
QString UiServices::duration(qint64 seconds) const { return TextFormat::format_duration(seconds, english()); }

QString UiServices::name(const TitleDef& row) const
{
    return pick_name(english(), row.name_en, row.name_tr, std::nullopt, row.id);
}

QString UiServices::name(const BranchDef& row) const
{
    return pick_name(english(), row.name_en, row.name_tr, std::nullopt, row.id);
}

QString UiServices::name(const UpgradeDef& row) const
{
    return pick_name(english(), row.name_en, row.name_tr, std::nullopt, row.id);
}

QString UiServices::name(const StaffDef& row) const
{
    // Staff rows have a single name for both languages, so the language has no effect here.
    return pick_name(english(), std::nullopt, std::nullopt, row.name, row.id);
}

QString UiServices::name(const CosmeticDef& row) const
{
    return pick_name(english(), row.name_en, row.name_tr, std::nullopt, row.id);
}

QString UiServices::name(const AlbumItemDef& row) const
{
    // No id is passed, so a row without a usable name gives the empty text.
    return pick_name(english(), row.name_en, row.name_tr, std::nullopt, std::nullopt);
}

QString UiServices::name(const CommodityDef& row) const
{
    return pick_name(english(), row.name_en, row.name_tr, std::nullopt, row.id);
}

QString UiServices::name(const QJsonObject& record) const { return record_name(english(), record); }

QString UiServices::name(const QVariantMap& record) const { return record_name(english(), record); }

void UiServices::play(const QString& sound_id) const
{
    if (sound)
        sound->play(sound_id);
}
