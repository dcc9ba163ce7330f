// Makes the game's interface face from a TrueType font: the same glyphs under a family name of the
// game's own, without hinting programs.
//
//   zerbostan-make-font <in.ttf> <out.ttf> <family>
//
// The name: a system font of the same family would otherwise be drawn in its place, whatever its
// version or coverage. The hinting: the game draws text unhinted, yet FreeType runs a glyph's
// hinting program whenever Qt reads the glyph's outline (the bold look of labels does), at the
// font's design size where it changes nothing. Dropped: the font and control value programs and
// the tables that only serve hinting (fpgm, prep, cvt, hdmx, LTSH, VDMX); kept: every glyph
// outline, metric and layout table.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace {

quint16 u16(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint16>(b.constData() + at); }
quint32 u32(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint32>(b.constData() + at); }
void put16(QByteArray& b, qsizetype at, quint16 v) { qToBigEndian(v, b.data() + at); }
void put32(QByteArray& b, qsizetype at, quint32 v) { qToBigEndian(v, b.data() + at); }

quint32 checksum(const QByteArray& table)
{
    QByteArray padded = table;
    padded.append(QByteArray((4 - padded.size() % 4) % 4, '\0'));
    quint32 sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += u32(padded, i);
    return sum;
}

// One glyph without its instructions; nullopt when the glyph data is malformed.
std::optional<QByteArray> strip_glyph(const QByteArray& g)
{
    if (g.isEmpty())
        return g;
    if (g.size() < 10)
        return std::nullopt;
    const auto contours = qint16(u16(g, 0));
    if (contours >= 0) {
        const qsizetype lengthAt = 10 + 2 * qsizetype(contours);
        if (g.size() < lengthAt + 2)
            return std::nullopt;
        const qsizetype length = u16(g, lengthAt);
        if (g.size() < lengthAt + 2 + length)
            return std::nullopt;
        QByteArray out = g.left(lengthAt);
        out.append(QByteArray(2, '\0'));
        out.append(g.mid(lengthAt + 2 + length));
        return out;
    }
    // A composite: walk its components, clear the instruction flag and drop what follows them.
    constexpr quint16 ARGS_ARE_WORDS = 0x0001, HAS_SCALE = 0x0008, MORE = 0x0020, HAS_XY_SCALE = 0x0040,
                      HAS_2X2 = 0x0080, HAS_INSTRUCTIONS = 0x0100;
    QByteArray out = g;
    qsizetype at = 10;
    for (;;) {
        if (out.size() < at + 4)
            return std::nullopt;
        const quint16 flags = u16(out, at);
        put16(out, at, flags & ~HAS_INSTRUCTIONS);
        at += 4 + ((flags & ARGS_ARE_WORDS) ? 4 : 2);
        if (flags & HAS_SCALE)
            at += 2;
        else if (flags & HAS_XY_SCALE)
            at += 4;
        else if (flags & HAS_2X2)
            at += 8;
        if (!(flags & MORE))
            break;
    }
    if (out.size() < at)
        return std::nullopt;
    return out.left(at);
}

// The naming table with the family, full and PostScript names replaced (in both the Unicode and
// Windows encodings, UTF-16, and the Macintosh one, Latin-1).
std::optional<QByteArray> renamed(const QByteArray& name, const QString& family)
{
    if (name.size() < 6 || u16(name, 0) != 0)
        return std::nullopt;
    const quint16 count = u16(name, 2);
    const qsizetype strings = u16(name, 4);
    if (name.size() < 6 + 12 * qsizetype(count) || strings > name.size())
        return std::nullopt;
    QString postscript = family;
    postscript.remove(QLatin1Char(' '));
    QByteArray records, storage;
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype r = 6 + 12 * qsizetype(i);
        const quint16 platform = u16(name, r), id = u16(name, r + 6);
        const qsizetype length = u16(name, r + 8), offset = u16(name, r + 10);
        if (strings + offset + length > name.size())
            return std::nullopt;
        QByteArray text = name.mid(strings + offset, length);
        if (id == 1 || id == 4 || id == 6 || id == 16) {
            const QString value = id == 6 ? postscript : family;
            if (platform == 1) {
                text = value.toLatin1();
            } else {
                text.clear();
                for (const QChar c : value) {
                    text.append(char(c.unicode() >> 8));
                    text.append(char(c.unicode() & 0xFF));
                }
            }
        }
        QByteArray record = name.mid(r, 12);
        put16(record, 8, quint16(text.size()));
        put16(record, 10, quint16(storage.size()));
        records.append(record);
        storage.append(text);
    }
    QByteArray out(6, '\0');
    put16(out, 2, count);
    put16(out, 4, quint16(6 + records.size()));
    out.append(records);
    out.append(storage);
    return out;
}

int fail(const char* why)
{
    std::fprintf(stderr, "zerbostan-make-font: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: zerbostan-make-font <in.ttf> <out.ttf> <family>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
        return fail("cannot read the font");
    const QByteArray font = in.readAll();
    if (font.size() < 12 || u32(font, 0) != 0x00010000)
        return fail("not a TrueType font");

    std::map<std::string, QByteArray> tables;
    const quint16 count = u16(font, 4);
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype record = 12 + 16 * qsizetype(i);
        if (font.size() < record + 16)
            return fail("truncated table directory");
        const std::string tag(font.constData() + record, 4);
        const quint32 offset = u32(font, record + 8), length = u32(font, record + 12);
        if (qsizetype(offset) + qsizetype(length) > font.size())
            return fail("table outside the file");
        tables[tag] = font.mid(offset, length);
    }
    for (const char* tag : {"head", "maxp", "loca", "glyf", "name"}) {
        if (!tables.count(tag))
            return fail("a required table is missing");
    }
    for (const char* tag : {"fpgm", "prep", "cvt ", "hdmx", "LTSH", "VDMX"})
        tables.erase(tag);
    const std::optional<QByteArray> name = renamed(tables["name"], QString::fromLocal8Bit(argv[3]));
    if (!name)
        return fail("malformed naming table");
    tables["name"] = *name;

    // Glyphs without instructions, with long offsets in a new location table.
    QByteArray& head = tables["head"];
    const bool long_offsets = u16(head, 50) == 1;
    const QByteArray& loca = tables["loca"];
    const QByteArray& glyf = tables["glyf"];
    const qsizetype glyphs = u16(tables["maxp"], 4);
    auto location = [&](qsizetype i) -> qsizetype { return long_offsets ? u32(loca, 4 * i) : 2 * qsizetype(u16(loca, 2 * i)); };
    if (loca.size() < (glyphs + 1) * (long_offsets ? 4 : 2))
        return fail("location table too short");
    QByteArray new_glyf;
    QByteArray new_loca((glyphs + 1) * 4, '\0');
    for (qsizetype i = 0; i < glyphs; ++i) {
        const qsizetype start = location(i), end = location(i + 1);
        if (start > end || end > glyf.size())
            return fail("glyph outside the glyph table");
        const std::optional<QByteArray> glyph = strip_glyph(glyf.mid(start, end - start));
        if (!glyph)
            return fail("malformed glyph");
        put32(new_loca, 4 * i, quint32(new_glyf.size()));
        new_glyf.append(*glyph);
        new_glyf.append(QByteArray((4 - new_glyf.size() % 4) % 4, '\0'));
    }
    put32(new_loca, 4 * glyphs, quint32(new_glyf.size()));
    tables["glyf"] = new_glyf;
    tables["loca"] = new_loca;
    put16(head, 50, 1);
    // No glyph has instructions left, and no program needs twilight points or storage.
    QByteArray& maxp = tables["maxp"];
    if (maxp.size() >= 32) {
        for (const qsizetype field : {14, 16, 18, 20, 22, 24, 26})
            put16(maxp, field, field == 14 ? 1 : 0); // maxZones 1, then the program limits
    }

    // The file: directory, tables in tag order on 4-byte boundaries, then the whole-font checksum.
    const quint16 kept = quint16(tables.size());
    quint16 power = 1, log2 = 0;
    while (power * 2 <= kept) {
        power *= 2;
        ++log2;
    }
    QByteArray out(12 + 16 * kept, '\0');
    put32(out, 0, 0x00010000);
    put16(out, 4, kept);
    put16(out, 6, quint16(power * 16));
    put16(out, 8, log2);
    put16(out, 10, quint16(kept * 16 - power * 16));
    put32(head, 8, 0);
    qsizetype record = 12, head_offset = 0;
    for (const auto& [tag, data] : tables) {
        std::copy(tag.begin(), tag.end(), out.begin() + record);
        put32(out, record + 4, checksum(data));
        put32(out, record + 8, quint32(out.size()));
        put32(out, record + 12, quint32(data.size()));
        if (tag == "head")
            head_offset = out.size();
        out.append(data);
        out.append(QByteArray((4 - out.size() % 4) % 4, '\0'));
        record += 16;
    }
    put32(out, head_offset + 8, 0xB1B0AFBA - checksum(out));

    QSaveFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return fail("cannot write the font");
    return 0;
}
