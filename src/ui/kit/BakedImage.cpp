/*
 * Turns an image into one flat run of uncompressed bytes and back. Both directions share the
 * layout: an 8-byte mark, four little-endian 32-bit fields, then the rows from top to bottom
 * without padding. encode settles on a 32-bit pixel format first, and decode checks the header
 * against the byte count before it copies a row.
 */
#include "ui/kit/BakedImage.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace {

constexpr std::array<char, 8> MAGIC{'Z', 'B', 'I', 'M', 'G', '1', '\0', '\0'};
constexpr qsizetype HEADER_SIZE = qsizetype(MAGIC.size()) + 4 * 4;
constexpr int MAX_SIDE = 4096;

bool is_drawn_format(int format)
{
    return format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied
        || format == QImage::Format_RGB32;
}

} // namespace

QByteArray BakedImage::encode(const QImage& image)
{
    QImage pixels = image;
    if (!is_drawn_format(pixels.format()))
        pixels = pixels.convertToFormat(pixels.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The accepted formats take 4 bytes a pixel, so a 2 by 3 image has rows of 8 bytes and 24 + 8
    // * 3 = 48 bytes in all.
    const qint32 row_bytes = qint32(pixels.width()) * 4;
    QByteArray out(HEADER_SIZE + qsizetype(row_bytes) * pixels.height(), Qt::Uninitialized);
    char* at = out.data();
    std::memcpy(at, MAGIC.data(), MAGIC.size());
    at += MAGIC.size();
    for (const qint32 field : {qint32(pixels.width()), qint32(pixels.height()), qint32(pixels.format()), row_bytes}) {
        qToLittleEndian(field, at);
        at += 4;
    }
    for (int y = 0; y < pixels.height(); ++y, at += row_bytes)
        std::memcpy(at, pixels.constScanLine(y), size_t(row_bytes));
    return out;
}

QImage BakedImage::decode(QByteArrayView bytes)
{
    if (bytes.size() < HEADER_SIZE || std::memcmp(bytes.data(), MAGIC.data(), MAGIC.size()) != 0)
        return {};
    const char* field = bytes.data() + MAGIC.size();
    auto next = [&field] {
        const qint32 value = qFromLittleEndian<qint32>(field);
        field += 4;
        return value;
    };
    const qint32 width = next();
    const qint32 height = next();
    const qint32 format = next();
    const qint32 row_bytes = next();
    // The side limits are tested before width * 4 is computed, which therefore cannot overflow,
    // and the exact size match keeps the row copies inside the buffer.
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE || !is_drawn_format(format)
        || row_bytes != width * 4 || bytes.size() != HEADER_SIZE + qsizetype(row_bytes) * height)
        return {};
    QImage image(width, height, QImage::Format(format));
    if (image.isNull())
        return {};
    const char* rows = bytes.data() + HEADER_SIZE;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), rows + qsizetype(y) * row_bytes, size_t(row_bytes));
    return image;
}
