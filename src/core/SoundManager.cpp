#include "core/SoundManager.h"

#include "core/SoundMixer.h"

SoundManager::SoundManager(const QString& data_dir, Random& random, bool, QObject* parent)
    : QObject(parent), settings_(data_dir), random_(random), mixer_(std::make_unique<SoundMixer>()) {}
SoundManager::~SoundManager() = default;
void SoundManager::set_enabled(bool on) { enabled_ = on; }
void SoundManager::play(const QString&) {}
