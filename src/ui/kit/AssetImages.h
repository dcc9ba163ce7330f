#pragma once

#include <QImage>
#include <QString>

// Pictures among the game's assets ("assets/images/avatar_player.png"), the mounted patch pack's
// first. A packaged picture comes from its pixels decoded at build time; a pack's is decoded from
// its file, by the format its suffix names. A null image when the asset is missing or unreadable.
namespace AssetImages {

QImage load(const QString& asset_path);

// Where the build puts a packaged picture's decoded pixels.
QString baked_path(const QString& asset_path);

} // namespace AssetImages
