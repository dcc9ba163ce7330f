/*
 * Serves colours by role or by token from one table with a light and a dark column. A compile-time
 * check keeps the rows in enum order, so a role indexes the table directly, while tokens go
 * through two hashes built from the same rows. One flag selects the column; the constructor reads
 * it from the settings, and later changes all pass through apply().
 */
#include "core/ThemeManager.h"

#include <QJsonValue>

#include <iterator>

namespace {

struct PaletteRow {
    Palette colour;
    const char* token;
    Argb light;
    Argb dark;
};

// Colours are opaque; the alpha byte is added when the palettes are built.
constexpr PaletteRow PALETTE_ROWS[] = {
    {Palette::Bg, "bg", 0xE8EFE2, 0x121A15},
    {Palette::Surface, "surface", 0xFFFFFF, 0x1C2620},
    {Palette::SurfaceAlt, "surface_alt", 0xF4F7F0, 0x243129},
    {Palette::HeaderBg, "header_bg", 0x1C573A, 0x1C573A},
    {Palette::HeaderSub, "header_sub", 0x256B49, 0x244F39},
    {Palette::Text, "text", 0x1A2B22, 0xEEF5F0},
    {Palette::TextMuted, "text_muted", 0x5A6D62, 0x9AB0A2},
    {Palette::AccentGold, "accent_gold", 0xF2C94C, 0xF2C94C},
    {Palette::AccentGreen, "accent_green", 0x1E8E5A, 0x35B072},
    {Palette::AccentCoral, "accent_coral", 0xD94E34, 0xE56A54},
    {Palette::AccentBlue, "accent_blue", 0x2F6F9F, 0x539CD1},
    {Palette::Border, "border", 0xD4DFCC, 0x2D3D33},
    {Palette::AwningA, "awning_a", 0x1C573A, 0x1C573A},
    {Palette::AwningB, "awning_b", 0xFFFFFF, 0xE6ECE8},
};

// Row 0 must be Bg, row 1 Surface and so on. The final comparison catches rows missing at the end,
// which the loop alone would accept.
constexpr bool rows_in_palette_order()
{
    int index = 0;
    for (const PaletteRow& row : PALETTE_ROWS)
        if (int(row.colour) != index++)
            return false;
    return index == PALETTE_SIZE;
}
static_assert(rows_in_palette_order(), "one row per palette colour, in the order of Palette");

constexpr Argb OPAQUE = 0xFF000000u;
constexpr Argb WHITE = 0xFFFFFFFFu;

// The member pointer picks the column, so both themes share this code: light Bg 0xE8EFE2 becomes
// 0xFFE8EFE2.
QHash<QString, Argb> build_palette(Argb PaletteRow::*column)
{
    QHash<QString, Argb> palette;
    palette.reserve(qsizetype(std::size(PALETTE_ROWS)));
    for (const PaletteRow& row : PALETTE_ROWS)
        palette.insert(QString::fromLatin1(row.token), OPAQUE | row.*column);
    return palette;
}

const QString IS_DARK_KEY = QStringLiteral("is_dark");

} // namespace

ThemeManager::ThemeManager(const QString& data_dir, QObject* parent) : QObject(parent), settings_(data_dir)
{
    // Anything but a JSON boolean leaves the light default.
    const QJsonValue saved = settings_.read_key(IS_DARK_KEY);
    if (saved.isBool())
        is_dark_ = saved.toBool();
}

Argb ThemeManager::color(Palette colour) const
{
    const PaletteRow& row = PALETTE_ROWS[int(colour)];
    return OPAQUE | (is_dark_ ? row.dark : row.light);
}

Argb ThemeManager::get_color(const QString& token) const
{
    const QHash<QString, Argb>& palette = is_dark_ ? DARK_PALETTE() : LIGHT_PALETTE();
    return palette.value(token, WHITE);
}

void ThemeManager::toggle_theme() { apply(!is_dark_); }

void ThemeManager::set_dark(bool dark)
{
    // Setting the theme already in force neither writes the settings nor signals.
    if (dark != is_dark_)
        apply(dark);
}

void ThemeManager::apply(bool dark)
{
    // The flag changes before the signal, so a slot asking for colours gets the new ones.
    is_dark_ = dark;
    // A failed write is silent: the theme still holds until the game ends.
    settings_.write_key(IS_DARK_KEY, is_dark_);
    emit theme_changed(is_dark_);
}

const QHash<QString, Argb>& ThemeManager::LIGHT_PALETTE()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QHash<QString, Argb> palette = build_palette(&PaletteRow::light);
    return palette;
}

const QHash<QString, Argb>& ThemeManager::DARK_PALETTE()
{
    static const QHash<QString, Argb> palette = build_palette(&PaletteRow::dark);
    return palette;
}
