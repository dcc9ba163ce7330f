#pragma once

#include "core/SettingsFile.h"
#include "core/SoundMixer.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class AudioOutput;
class Random;

// Short sound effects through a fixed pool of six voices, and the "sound_enabled" key of
// `settings.json`. With no audio output the pool still turns (so tests can see it) but nothing is
// heard, and nothing ever blocks or fails loudly.
class SoundManager : public QObject {
    Q_OBJECT

public:
    static constexpr int POOL_SIZE = 6;
    static_assert(POOL_SIZE == SoundMixer::VOICE_COUNT);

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
    std::shared_ptr<const SoundMixer::Sound> find_sound(const QString& sfx_name);
    void open_output();

    SettingsFile settings_;
    Random& random_;
    bool enabled_ = true;
    bool open_audio_output_;
    bool output_opened_ = false;
    QHash<QString, std::shared_ptr<const SoundMixer::Sound>> cache_;
    // Declared in this order so the output stops before the mixer it reads goes away.
    std::unique_ptr<SoundMixer> mixer_;
    std::unique_ptr<AudioOutput> output_;
};
