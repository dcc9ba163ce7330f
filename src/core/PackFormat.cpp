#include "core/PackFormat.h"

#include <QList>
#include <QtEndian>

#include <vector>

namespace PackFormat {
namespace {

// Flags of a node, and of the file header from version 3 on.
constexpr quint16 COMPRESSED_ZLIB = 0x01;
constexpr quint16 DIRECTORY = 0x02;
constexpr quint16 COMPRESSED_ZSTD = 0x04;

// A node: name offset (4), flags (2), then either child count (4) and first child (4), or
// territory (2), language (2) and data offset (4); from version 2 on a modification time (8).
constexpr qint64 NODE_V1 = 14;
constexpr qint64 NODE_V2 = 22;
constexpr qint64 MAX_ASSET_BYTES = qint64(64) * 1024 * 1024;
constexpr qint64 DEFLATE_MAX_RATIO = 1032;

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}

    // Whether `length` bytes from `at` lie inside the file.
    bool fits(qint64 at, qint64 length) const { return at >= 0 && length >= 0 && at <= size() - length; }
    qint64 size() const { return bytes_.size(); }

    quint16 u16(qint64 at) const { return qFromBigEndian<quint16>(bytes_.data() + at); }
    quint32 u32(qint64 at) const { return qFromBigEndian<quint32>(bytes_.data() + at); }
    qint32 i32(qint64 at) const { return qFromBigEndian<qint32>(bytes_.data() + at); }

private:
    QByteArrayView bytes_;
};

bool is_plain_name(const Reader& file, qint64 name)
{
    if (!file.fits(name, 6))
        return false;
    const qint64 length = file.u16(name);
    const qint64 text = name + 6;
    if (length == 0 || !file.fits(text, 2 * length))
        return false;
    const auto unit = [&](qint64 i) { return file.u16(text + 2 * i); };
    for (qint64 i = 0; i < length; ++i)
        if (unit(i) == u'/')
            return false;
    const bool dots = unit(0) == u'.' && (length == 1 || (length == 2 && unit(1) == u'.'));
    return !dots;
}

} // namespace

bool is_well_formed(QByteArrayView bytes)
{
    const Reader file(bytes);
    if (!file.fits(0, 20) || bytes.first(4) != QByteArrayView("qres"))
        return false;
    const qint32 version = file.i32(4);
    if (version < 1 || version > 3)
        return false;
    const qint64 tree = file.i32(8);
    const qint64 payloads = file.i32(12);
    const qint64 names = file.i32(16);
    if (version >= 3) {
        if (!file.fits(20, 4) || (file.u32(20) & ~quint32(COMPRESSED_ZLIB | COMPRESSED_ZSTD)) != 0)
            return false;
    }
    if (!file.fits(tree, 0) || !file.fits(payloads, 0) || !file.fits(names, 0))
        return false;

    const qint64 node_size = version >= 2 ? NODE_V2 : NODE_V1;
    const qint64 node_count = (file.size() - tree) / node_size;
    const auto node_at = [&](qint64 node) { return tree + node * node_size; };
    if (node_count < 1 || (file.u16(node_at(0) + 4) & DIRECTORY) == 0)
        return false;

    std::vector<bool> reached(size_t(node_count), false);
    QList<qint64> pending{0};
    reached[0] = true;
    while (!pending.isEmpty()) {
        const qint64 node = pending.takeLast();
        const qint64 at = node_at(node);
        const quint16 flags = file.u16(at + 4);

        // The root's name is never read; every other name is its length, a hash and UTF-16, and
        // names one entry ("a/b", "." or ".." would make paths that lead elsewhere or loop).
        if (node != 0 && !is_plain_name(file, names + file.i32(at)))
            return false;

        if (flags & DIRECTORY) {
            const qint64 count = file.i32(at + 6);
            const qint64 first = file.i32(at + 10);
            if (count < 0 || first < 0 || first > node_count - count)
                return false;
            for (qint64 child = first; child < first + count; ++child) {
                if (reached[size_t(child)])
                    return false;
                reached[size_t(child)] = true;
                pending.append(child);
            }
            continue;
        }

        // A file's data: its length, then that many bytes; compressed zlib data starts with its
        // uncompressed length, which Qt allocates before it inflates a byte. Deflate cannot expand
        // more than 1032-fold, and no asset comes near MAX_ASSET_BYTES. The pack tool writes zlib;
        // zstd data states its size deep in its frame header, so it is not taken.
        const qint64 data = payloads + file.i32(at + 10);
        if (!file.fits(data, 4))
            return false;
        const qint64 length = file.u32(data);
        if (!file.fits(data + 4, length) || (flags & COMPRESSED_ZSTD))
            return false;
        if (flags & COMPRESSED_ZLIB) {
            if (length < 4)
                return false;
            const qint64 inflated = file.u32(data + 4);
            if (inflated > MAX_ASSET_BYTES || inflated > DEFLATE_MAX_RATIO * (length - 4) + 64)
                return false;
        }
    }
    return true;
}

} // namespace PackFormat
