/*
 * Plays a mix callback on the system's default audio output. The exported factory picks the device
 * and its preferred format; start then lets a QAudioSink pull from a MixerDevice.
 */
#include "audio/AudioSinkOutput.h"

#include "audio/MixerDevice.h"

#include <QAudioSink>
#include <QMediaDevices>

#include <utility>

AudioSinkOutput::AudioSinkOutput(const QAudioDevice& device, const QAudioFormat& format)
    : device_(device), format_(format)
{
}

AudioSinkOutput::~AudioSinkOutput()
{
    if (sink_)
        sink_->stop();
}

bool AudioSinkOutput::start(Mix mix, qint64 buffer_us)
{
    stream_ = std::make_unique<MixerDevice>(std::move(mix), format_);
    stream_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    sink_ = std::make_unique<QAudioSink>(device_, format_);
    // Must precede start to take effect. For example, 20000 µs of 48 kHz stereo Int16 is 3840
    // bytes.
    sink_->setBufferSize(format_.bytesForDuration(buffer_us));
    sink_->start(stream_.get());
    if (sink_->error() == QAudio::NoError)
        return true;
    // The sink goes first because it still points at the stream.
    sink_.reset();
    stream_.reset();
    return false;
}

// Returns null on a version mismatch or without a usable device; otherwise the caller owns the
// object.
extern "C" Q_DECL_EXPORT AudioOutput* zerbostan_create_audio_output(int version)
{
    if (version != ZERBOSTAN_AUDIO_VERSION)
        return nullptr;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return nullptr;
    const QAudioFormat format = device.preferredFormat();
    if (!format.isValid())
        return nullptr;
    return new AudioSinkOutput(device, format);
}
