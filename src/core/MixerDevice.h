#pragma once

#include <QAudioFormat>
#include <QIODevice>

#include <array>

class SoundMixer;

// The endless stream an audio sink pulls from: the mixer's mono output converted to the sink's
// sample format and copied to each of its channels. Silence when no voice plays, so the sink never
// runs dry and a new sound starts within one buffer.
class MixerDevice : public QIODevice {
    Q_OBJECT

public:
    MixerDevice(SoundMixer& mixer, const QAudioFormat& format, QObject* parent = nullptr);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max_size) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    SoundMixer& mixer_;
    QAudioFormat format_;
    std::array<float, 1024> scratch_{};
};
