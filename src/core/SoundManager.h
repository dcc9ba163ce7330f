#pragma once

#include "core/SettingsFile.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class Random;
class SoundMixer;
class QAudioSink;

// Short sound effects through a fixed pool of six voices, and the "sound_enabled" key of
// `settings.json`. With no audio output the pool still turns (so tests can see it) but nothing is
// heard, and nothing ever blocks or fails loudly.
class SoundManager : public QObject {
    Q_OBJECT

public:
    static constexpr int POOL_SIZE = 6;

    // `random` draws the pitch of "coin" and "click"; it must outlive the service.
    // With `open_audio_output` false no audio device is touched (tests, tools).
    SoundManager(const QString& data_dir, Random& random, bool open_audio_output = true, QObject* parent = nullptr);
    ~SoundManager() override;

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);

    void play(const QString& sfx_name);

    // The voice pool, for inspection.
    const SoundMixer& mixer() const { return *mixer_; }

private:
    SettingsFile settings_;
    Random& random_;
    bool enabled_ = true;
    std::unique_ptr<SoundMixer> mixer_;
    QAudioSink* sink_ = nullptr;
};
