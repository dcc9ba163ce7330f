/*
 * Converts mono float samples into interleaved frames of the sink's format. readData fills
 * scratch_ through the mix callback, at most 1024 frames at a time, and put writes each sample
 * once per channel.
 */
#include "audio/MixerDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Advances the caller's pointer; memcpy needs no alignment of it.
template <typename T>
void put(char*& out, T value, int channels)
{
    for (int c = 0; c < channels; ++c) {
        std::memcpy(out, &value, sizeof(T));
        out += sizeof(T);
    }
}

} // namespace

MixerDevice::MixerDevice(AudioOutput::Mix mix, const QAudioFormat& format, QObject* parent)
    : QIODevice(parent), mix_(std::move(mix)), format_(format)
{
}

qint64 MixerDevice::readData(char* data, qint64 max_size)
{
    const int frame_bytes = format_.bytesPerFrame();
    const int channels = format_.channelCount();
    if (frame_bytes <= 0 || channels <= 0)
        return 0;
    // Whole frames only: 4099 bytes at 4 per frame give 1024 frames, and 4096 is returned.
    const qint64 frames = max_size / frame_bytes;
    char* out = data;
    for (qint64 done = 0; done < frames;) {
        const int chunk = int(std::min<qint64>(frames - done, qint64(scratch_.size())));
        mix_(scratch_.data(), chunk);
        for (int i = 0; i < chunk; ++i) {
            const float s = scratch_[std::size_t(i)];
            switch (format_.sampleFormat()) {
            case QAudioFormat::UInt8:
                // Maps -1 to 0, silence to 128 and 1 to 255; nothing clamps here, so the mix must
                // stay within -1 to 1.
                put(out, quint8(std::lround(127.5f + s * 127.5f)), channels);
                break;
            case QAudioFormat::Int16:
                put(out, qint16(std::lround(s * 32767.0f)), channels);
                break;
            case QAudioFormat::Int32:
                // In float, 2147483647 would round up to 2147483648 and overflow at full scale.
                put(out, qint32(std::llround(double(s) * 2147483647.0)), channels);
                break;
            case QAudioFormat::Float:
                put(out, s, channels);
                break;
            default:
                std::memset(out, 0, std::size_t(frame_bytes));
                out += frame_bytes;
                break;
            }
        }
        done += chunk;
    }
    return frames * frame_bytes;
}

// Read-only stream: every write reports an error.
qint64 MixerDevice::writeData(const char*, qint64) { return -1; }
