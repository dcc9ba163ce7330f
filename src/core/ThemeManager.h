#pragma once

#include "core/SettingsFile.h"

#include <QHash>
#include <QObject>
#include <QString>

// A palette colour as 0xAARRGGBB (the layout of QRgb), so the core needs no GUI types.
using Argb = quint32;

// The colours of the palette, by role; each has a light and a dark value.
enum class Palette : int {
    Bg,          // the screen behind everything
    Surface,     // cards and dialogs
    SurfaceAlt,  // fields, rows and wells inside a card
    HeaderBg,    // the header band
    HeaderSub,   // pills and panels inside the header
    Text,        // body text
    TextMuted,   // secondary text, captions, disabled text
    AccentGold,  // money, prizes and the apple pill
    AccentGreen, // the main action, gains and success
    AccentCoral, // warnings, losses and refusals
    AccentBlue,  // information and the online hall
    Border,      // card and field outlines
    AwningA,     // the awning's coloured stripes
    AwningB,     // the awning's pale stripes
};
inline constexpr int PALETTE_SIZE = int(Palette::AwningB) + 1;

// The light and dark palettes and the "is_dark" key of `settings.json`.
class ThemeManager : public QObject {
    Q_OBJECT

public:
    explicit ThemeManager(const QString& data_dir, QObject* parent = nullptr);

    bool is_dark() const { return is_dark_; }

    // The colour of the active palette.
    Argb color(Palette colour) const;
    // The token's colour in the active palette (the role's name in snake case, as catalogues and
    // packs write it); white for an unknown token.
    Argb get_color(const QString& token) const;

    void toggle_theme();
    void set_dark(bool dark);

    static const QHash<QString, Argb>& LIGHT_PALETTE();
    static const QHash<QString, Argb>& DARK_PALETTE();

signals:
    void theme_changed(bool is_dark);

private:
    void apply(bool dark);

    SettingsFile settings_;
    bool is_dark_ = false;
};
