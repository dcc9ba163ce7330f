/*
 * Turns a WAV image in memory into mono float samples. One pass over the chunks validates the
 * format and notes where the samples lie; conversion starts only after both are found, so their
 * order in the file doesn't matter. Offsets are 64-bit, so adding a 32-bit chunk size can't
 * overflow them.
 */
#include "core/WavDecoder.h"

#include <QtEndian>

#include <cstring>

namespace WavDecoder {
namespace {

constexpr quint16 FORMAT_PCM = 1;
constexpr int MIN_SAMPLE_RATE = 8000;
constexpr int MAX_SAMPLE_RATE = 192000;

struct Format {
    int channels = 0;
    int sample_rate = 0;
};

quint16 u16_at(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 u32_at(const char* p) { return qFromLittleEndian<quint32>(p); }

// Reads the first 16 bytes of the body and ignores any extension after them.
std::optional<Format> parse_format(const char* p, qint64 size)
{
    if (size < 16)
        return std::nullopt;
    const quint16 tag = u16_at(p);
    const quint16 channels = u16_at(p + 2);
    const quint32 sample_rate = u32_at(p + 4);
    const quint16 block_align = u16_at(p + 12);
    const quint16 bits = u16_at(p + 14);
    if (tag != FORMAT_PCM || bits != 16 || (channels != 1 && channels != 2))
        return std::nullopt;
    if (sample_rate < quint32(MIN_SAMPLE_RATE) || sample_rate > quint32(MAX_SAMPLE_RATE))
        return std::nullopt;
    // A frame is 2 bytes in mono and 4 in stereo; decode() steps by that size, so a different
    // alignment would misplace samples.
    if (block_align != channels * 2)
        return std::nullopt;
    return Format{channels, int(sample_rate)};
}

} // namespace

std::optional<SoundMixer::Sound> decode(const QByteArray& bytes)
{
    const char* base = bytes.constData();
    const qint64 file_size = bytes.size();
    if (file_size < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    // Streaming writers leave the RIFF size at 0 or at its maximum; then the file's end is the limit.
    const qint64 riff_size = u32_at(base + 4);
    // The RIFF size leaves out the first 8 bytes: 1036 in a 1044-byte file gives an end of 1044.
    // Bytes beyond a smaller end are ignored.
    const qint64 end = (riff_size >= 4 && riff_size <= file_size - 8) ? 8 + riff_size : file_size;

    std::optional<Format> format;
    const char* data = nullptr;
    qint64 data_size = 0;
    qint64 offset = 12;
    while (offset + 8 <= end) {
        const char* header = base + offset;
        const qint64 size = u32_at(header + 4);
        const qint64 body = offset + 8;
        // Checked before the body is touched, and by subtraction from the end, so later reads stay
        // inside the buffer.
        if (size > end - body)
            return std::nullopt;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (format)
                return std::nullopt;
            format = parse_format(base + body, size);
            if (!format)
                return std::nullopt;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (data)
                return std::nullopt;
            data = base + body;
            data_size = size;
        }
        // Chunks are padded to an even length; the pad byte of the last one is often missing.
        offset = body + size + (size & 1);
    }
    if (!format || !data)
        return std::nullopt;

    // Division drops an incomplete last frame: 10 bytes of stereo make 2 frames.
    const qint64 frames = data_size / (format->channels * 2);
    if (frames == 0)
        return std::nullopt;

    SoundMixer::Sound sound;
    sound.sample_rate = format->sample_rate;
    sound.samples.resize(std::size_t(frames));
    // Maps -32768 to -1.0 and 32767 to just under 1.0.
    constexpr float SCALE = 1.0f / 32768.0f;
    for (qint64 i = 0; i < frames; ++i) {
        const char* frame = data + i * format->channels * 2;
        float value = float(qFromLittleEndian<qint16>(frame));
        // Stereo is averaged, so 1000 and 3000 give 2000 and the mix can't exceed the 16-bit
        // range.
        if (format->channels == 2)
            value = 0.5f * (value + float(qFromLittleEndian<qint16>(frame + 2)));
        sound.samples[std::size_t(i)] = value * SCALE;
    }
    return sound;
}

} // namespace WavDecoder
