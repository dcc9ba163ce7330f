#pragma once

#include "core/SoundMixer.h"

#include <QByteArray>

#include <optional>

// Decoding of the game's sound files: RIFF WAVE, 16-bit PCM, mono or stereo (mixed down to mono),
// any sample rate from 8 kHz to 192 kHz. Anything else, and any truncated or inconsistent file,
// yields nothing rather than a partial sound.
namespace WavDecoder {

std::optional<SoundMixer::Sound> decode(const QByteArray& bytes);

} // namespace WavDecoder
