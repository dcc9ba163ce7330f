#pragma once
class SoundMixer {};
