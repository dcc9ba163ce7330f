#pragma once

#include <QByteArrayView>

// The layout of a binary resource file as rcc writes it (a patch pack). Qt's resource reader
// follows the offsets inside such a file without checking them, so a pack is mounted only when
// every offset a lookup can follow stays inside the file.
namespace PackFormat {

// True when the header is one Qt reads (magic "qres", versions 1 to 3, known feature flags) and
// every node reachable from the root, its name and its data lie inside `bytes`, with each node
// reached once (the nodes form a tree, not a loop) and each name a single path entry; compressed
// files are zlib data whose stated size deflate can reach and no larger than 64 MiB.
bool is_well_formed(QByteArrayView bytes);

} // namespace PackFormat
