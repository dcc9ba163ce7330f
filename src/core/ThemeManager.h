#pragma once

#include "core/SettingsFile.h"

#include <QHash>
#include <QObject>
#include <QString>

// A palette colour as 0xAARRGGBB (the layout of QRgb), so the core needs no GUI types.
using Argb = quint32;

// The light and dark palettes and the "is_dark" key of `settings.json`.
class ThemeManager : public QObject {
    Q_OBJECT

public:
    explicit ThemeManager(const QString& data_dir, QObject* parent = nullptr);

    bool is_dark() const { return is_dark_; }

    // The token's colour in the active palette; white for an unknown token.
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
