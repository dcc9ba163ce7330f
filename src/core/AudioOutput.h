#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// The sound card's end of the mixer. It lives in a module of its own that is loaded the first time
// a sound plays: the audio libraries behind it take several milliseconds to load, which every start
// would pay otherwise, sound or not.
class AudioOutput {
public:
    // Fills `frames` mono samples in -1..1; called whenever the device wants more.
    using Mix = std::function<void(float* mono, int frames)>;

    virtual ~AudioOutput() = default;

    // The device's rate, in frames per second: the mixer resamples to it.
    virtual int sample_rate() const = 0;
    // Starts pulling from `mix`, keeping about `buffer_us` of sound queued. False when the device
    // refused; the output is useless then.
    virtual bool start(Mix mix, qint64 buffer_us) = 0;
};

// The module's entry point, in C so that looking it up needs no mangled name; the version guards
// against a module left over from another build.
#define ZERBOSTAN_AUDIO_ENTRY "zerbostan_create_audio_output"
inline constexpr int ZERBOSTAN_AUDIO_VERSION = 1;
extern "C" {
using ZerbostanCreateAudioOutput = AudioOutput* (*)(int version);
}

namespace AudioModule {

// The default output device, or null when there is none, it has no usable format, or the module
// is missing. The module is looked up beside the program and in the installed library folder only.
std::unique_ptr<AudioOutput> open_default_output();

} // namespace AudioModule
