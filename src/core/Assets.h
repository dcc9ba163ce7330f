#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Lookup of the game's packaged assets ("assets/audio/coin.wav", "assets/images/app_icon.png").
// The packaged files are compiled into the game's resources (":/assets/..."). A patch pack is a
// binary resource file mounted under ":/pack"; while one is mounted, its files take precedence over
// the packaged files of the same path. Interface thread only.
namespace Assets {

// Registers the pack file under ":/pack", unmounting the previous pack first (two packs under one
// root would shadow each other). False when the file is not a well-formed resource file (every
// offset inside it is checked, since Qt's reader trusts them); nothing is mounted then. Only a pack
// whose digest was verified should be mounted. The file stays memory-mapped while mounted: replace
// it by renaming a new file over it, never by rewriting it in place.
bool mount_pack(const QString& path);

// Nothing happens when no pack is mounted.
void unmount_pack();

// The file of the mounted pack, or an empty text.
QString mounted_pack();

// The resource path to open for an asset, or an empty text when no such asset exists or the path
// is not a plain relative path inside the asset tree.
QString resolve(const QString& asset_path);

bool exists(const QString& asset_path);

std::optional<QByteArray> read(const QString& asset_path);

} // namespace Assets
