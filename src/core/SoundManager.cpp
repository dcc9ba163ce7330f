#include "core/SoundManager.h"

#include "core/Assets.h"
#include "core/AudioOutput.h"
#include "core/Random.h"
#include "core/WavDecoder.h"

#include <QJsonValue>

#include <cmath>

namespace {

const QString SOUND_ENABLED_KEY = QStringLiteral("sound_enabled");

float gain_of_db(double db) { return float(std::pow(10.0, db / 20.0)); }

const float CLICK_GAIN = gain_of_db(-10.0);
const float EFFECT_GAIN = gain_of_db(-6.0);
constexpr double PITCH_LOW = 0.96;
constexpr double PITCH_HIGH = 1.04;

// Short enough that a tap is heard at once, long enough that a busy frame does not starve the sink.
constexpr qint64 OUTPUT_BUFFER_US = 60'000;

} // namespace

SoundManager::SoundManager(const QString& data_dir, Random& random, bool open_audio_output, QObject* parent)
    : QObject(parent)
    , settings_(data_dir)
    , random_(random)
    , open_audio_output_(open_audio_output)
    , mixer_(std::make_unique<SoundMixer>())
{
    const QJsonValue saved = settings_.read_key(SOUND_ENABLED_KEY);
    if (saved.isBool())
        enabled_ = saved.toBool();
}

SoundManager::~SoundManager() = default;

void SoundManager::set_enabled(bool on)
{
    enabled_ = on;
    // A failed write is silent: the choice still holds until the game ends.
    settings_.write_key(SOUND_ENABLED_KEY, enabled_);
}

void SoundManager::play(const QString& sfx_name)
{
    if (!enabled_)
        return;
    std::shared_ptr<const SoundMixer::Sound> sound = find_sound(sfx_name);
    if (!sound)
        return;
    open_output();

    const bool is_click = sfx_name == u"click";
    const float gain = is_click ? CLICK_GAIN : EFFECT_GAIN;
    const double pitch = (is_click || sfx_name == u"coin") ? random_.uniform(PITCH_LOW, PITCH_HIGH) : 1.0;
    mixer_->play(std::move(sound), gain, pitch);
}

std::shared_ptr<const SoundMixer::Sound> SoundManager::find_sound(const QString& sfx_name)
{
    const auto cached = cache_.constFind(sfx_name);
    if (cached != cache_.constEnd())
        return cached.value();

    // A miss is not remembered: a patch pack mounted later may bring the sound.
    const auto bytes = Assets::read(QStringLiteral("assets/audio/") + sfx_name + QStringLiteral(".wav"));
    if (!bytes)
        return nullptr;
    std::optional<SoundMixer::Sound> decoded = WavDecoder::decode(*bytes);
    if (!decoded)
        return nullptr;
    decoded->name = sfx_name;
    auto sound = std::make_shared<const SoundMixer::Sound>(std::move(*decoded));
    cache_.insert(sfx_name, sound);
    return sound;
}

void SoundManager::open_output()
{
    // Tried once: a machine without a usable output stays silent instead of retrying on every tap.
    if (!open_audio_output_ || output_opened_)
        return;
    output_opened_ = true;

    std::unique_ptr<AudioOutput> output = AudioModule::open_default_output();
    if (!output)
        return;
    mixer_->set_output_sample_rate(output->sample_rate());
    SoundMixer* mixer = mixer_.get();
    if (output->start([mixer](float* mono, int frames) { mixer->mix(mono, frames); }, OUTPUT_BUFFER_US))
        output_ = std::move(output);
}
