#pragma once

#include "core/AudioOutput.h"

#include <QAudioFormat>
#include <QIODevice>

#include <array>

// The endless stream an audio sink pulls from: the mixer's mono output converted to the sink's
// sample format and copied to each of its channels. Silence when no voice plays, so the sink never
// runs dry and a new sound starts within one buffer.
class MixerDevice : public QIODevice {
    Q_OBJECT

public:
    MixerDevice(AudioOutput::Mix mix, const QAudioFormat& format, QObject* parent = nullptr);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max_size) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    AudioOutput::Mix mix_;
    QAudioFormat format_;
    std::array<float, 1024> scratch_{};
};
