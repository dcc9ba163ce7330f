/*
 * Mixes up to VOICE_COUNT sounds into one mono stream. play() loads a sound into the next voice,
 * and mix() then moves each active voice through its samples block by block until it ends. Both
 * sides share the voices and the output rate, and every public method that touches them takes the
 * mutex. A voice becomes active only after its sound is set, under the same lock, so mix() can use
 * the pointer of an active voice without a null check.
 */
#include "core/SoundMixer.h"

#include <algorithm>

// The rate is at least 1 here and in the setter because mix() divides by it.
SoundMixer::SoundMixer(int output_sample_rate) : output_sample_rate_(std::max(1, output_sample_rate)) {}

int SoundMixer::output_sample_rate() const
{
    const std::lock_guard lock(mutex_);
    return output_sample_rate_;
}

// Takes effect from the next mix() call, also for voices already playing, since the step is worked
// out anew for each block.
void SoundMixer::set_output_sample_rate(int rate)
{
    const std::lock_guard lock(mutex_);
    output_sample_rate_ = std::max(1, rate);
}

int SoundMixer::play(std::shared_ptr<const Sound> sound, float gain, double rate)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative rates. A
    // rate of 0 would hold a voice on one sample forever, and a negative one would move its
    // position below 0.
    if (!sound || sound->samples.empty() || !(rate > 0.0))
        return -1;
    const std::lock_guard lock(mutex_);
    const int index = next_index_;
    // Voices are taken strictly in turn, 0 to 5 and then 0 again, whether or not the next one is
    // still playing.
    next_index_ = (next_index_ + 1) % VOICE_COUNT;
    Voice& voice = voices_[std::size_t(index)];
    // The cache keeps every sound alive, so dropping the old pointer here frees nothing.
    voice.sound = std::move(sound);
    voice.gain = gain;
    voice.rate = rate;
    voice.position = 0.0;
    voice.active = true;
    return index;
}

// The lock is held for the whole block, so a play() from another thread waits and its sound starts
// with the next block.
void SoundMixer::mix(float* out, int frames)
{
    if (frames <= 0)
        return;
    // Voices add to the buffer, so it has to start at silence; with no active voice the output is
    // all zeros.
    std::fill(out, out + frames, 0.0f);
    const std::lock_guard lock(mutex_);
    for (Voice& voice : voices_) {
        if (!voice.active)
            continue;
        const std::vector<float>& samples = voice.sound->samples;
        const auto count = samples.size();
        // How far to move in the sound for each output frame. A 22050 Hz sound at rate 1.0 on a
        // 44100 Hz output moves 0.5 samples a frame, and at rate 1.04 it moves 0.52, which raises
        // the pitch.
        const double step = voice.rate * voice.sound->sample_rate / output_sample_rate_;
        double position = voice.position;
        for (int i = 0; i < frames; ++i) {
            const auto index = std::size_t(position);
            if (index >= count) {
                voice.active = false;
                break;
            }
            // Past the last sample the curve runs to silence, so a sound never ends on a step.
            const float s0 = samples[index];
            const float s1 = index + 1 < count ? samples[index + 1] : 0.0f;
            // Linear interpolation between two neighbouring samples: at position 2.25, with 0.4 at
            // index 2 and 0.8 at index 3, the value is 0.4 + 0.25 * 0.4 = 0.5 before gain.
            const auto fraction = float(position - double(index));
            out[i] += voice.gain * (s0 + fraction * (s1 - s0));
            position += step;
        }
        // The fractional position is kept, so the next block goes on exactly where this one
        // stopped.
        voice.position = position;
        // Catches a sound that ends exactly with the block, so its voice reads as inactive now and
        // not one block later.
        if (std::size_t(position) >= count)
            voice.active = false;
    }
    // Clipping comes after all voices are summed; limiting each voice on its own would still let
    // the total leave the range.
    for (int i = 0; i < frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

// Returns a copy made under the lock, so the caller sees one consistent state while mixing goes
// on. An index out of range gives a default, inactive voice.
SoundMixer::Voice SoundMixer::voice(int index) const
{
    const std::lock_guard lock(mutex_);
    if (index < 0 || index >= VOICE_COUNT)
        return {};
    return voices_[std::size_t(index)];
}

int SoundMixer::next_index() const
{
    const std::lock_guard lock(mutex_);
    return next_index_;
}
