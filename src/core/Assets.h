#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Lookup of the game's packaged assets ("assets/audio/coin.wav", "assets/images/app_icon.png").
// A mounted patch pack takes precedence over the packaged files; the packaged files are compiled
// into the game's resources.
namespace Assets {

// Files of a mounted patch pack are looked up under this directory first; empty unmounts.
void set_overlay_dir(const QString& dir);
QString overlay_dir();

// The path to open for an asset, or an empty text when no such asset exists.
QString resolve(const QString& asset_path);

bool exists(const QString& asset_path);

std::optional<QByteArray> read(const QString& asset_path);

} // namespace Assets
