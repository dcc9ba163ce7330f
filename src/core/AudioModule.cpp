#include "core/AudioOutput.h"

#include "core/GameModules.h"

std::unique_ptr<AudioOutput> AudioModule::open_default_output()
{
    // Resolved once: a missing module stays missing for the whole run, and the game stays silent.
    static const auto create = reinterpret_cast<ZerbostanCreateAudioOutput>(
        GameModules::find_entry("Sound", ZERBOSTAN_AUDIO_MODULE, ZERBOSTAN_AUDIO_ENTRY));
    return std::unique_ptr<AudioOutput>(create ? create(ZERBOSTAN_AUDIO_VERSION) : nullptr);
}
