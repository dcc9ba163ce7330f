#pragma once

#include "core/AudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>

#include <memory>

class MixerDevice;
class QAudioSink;

// The default output device through Qt Multimedia, fed by the mixer in pull mode.
class AudioSinkOutput : public AudioOutput {
public:
    AudioSinkOutput(const QAudioDevice& device, const QAudioFormat& format);
    ~AudioSinkOutput() override;

    int sample_rate() const override { return format_.sampleRate(); }
    bool start(Mix mix, qint64 buffer_us) override;

private:
    QAudioDevice device_;
    QAudioFormat format_;
    // Declared in this order so the sink stops before the stream it reads goes away.
    std::unique_ptr<MixerDevice> stream_;
    std::unique_ptr<QAudioSink> sink_;
};
