#pragma once

#include <QString>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

// A software mixer of six voices for the short sound effects. Each voice plays one decoded sound
// once, at its own gain and playback rate; a new sound takes the voices in turn and cuts off what
// the taken voice was playing. The audio output pulls mono samples through mix(), possibly from
// another thread than the one that calls play(), so the voice state sits behind a mutex; play()
// only swaps a shared pointer and never allocates.
class SoundMixer {
public:
    static constexpr int VOICE_COUNT = 6;
    static constexpr int DEFAULT_SAMPLE_RATE = 44100;

    // A decoded sound: mono samples in [-1, 1] at their own sample rate.
    struct Sound {
        QString name;
        int sample_rate = DEFAULT_SAMPLE_RATE;
        std::vector<float> samples;
    };

    struct Voice {
        std::shared_ptr<const Sound> sound; // stays set after the sound has ended
        float gain = 0.0f;
        double rate = 1.0;     // playback speed: the pitch factor
        double position = 0.0; // in samples of the sound
        bool active = false;
    };

    explicit SoundMixer(int output_sample_rate = DEFAULT_SAMPLE_RATE);

    // The rate mix() produces samples at; sounds of another rate are resampled on the fly.
    int output_sample_rate() const;
    void set_output_sample_rate(int rate);

    // Starts `sound` from its beginning on the next voice and returns that voice's index; a null
    // or empty sound is ignored (-1) and takes no voice.
    int play(std::shared_ptr<const Sound> sound, float gain, double rate);

    // Fills `out` with `frames` mono samples: the active voices summed, clipped to [-1, 1].
    void mix(float* out, int frames);

    Voice voice(int index) const;
    int next_index() const;

private:
    mutable std::mutex mutex_;
    std::array<Voice, VOICE_COUNT> voices_;
    int next_index_ = 0;
    int output_sample_rate_;
};
