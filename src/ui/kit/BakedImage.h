#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

// Decoded pixels of a packaged image, written at build time: copying them is some ten times
// cheaper than inflating and unfiltering the PNG, which matters for the pictures of the first
// screens. A header (magic, width, height, QImage format, bytes per line) precedes the rows.
namespace BakedImage {

QByteArray encode(const QImage& image);

// A null image when the bytes are not a well-formed baked image of a format the game draws.
QImage decode(QByteArrayView bytes);

} // namespace BakedImage
