#pragma once

#include <QtGlobal>

#include <random>

// The game's random source. Every draw of the simulation goes through one of these, so a fixed
// seed replays a run exactly (tests, the balance simulator).
class Random {
public:
    explicit Random(quint64 seed) : engine_(seed) {}

    void reseed(quint64 seed) { engine_.seed(seed); }

    // Uniform in [0, 1), built from the top 53 bits so the sequence is the same on every platform.
    double uniform() { return double(engine_() >> 11) * 0x1.0p-53; }

    // Uniform in [lo, hi).
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }

    // Uniform whole number in [0, n); 0 when n <= 0.
    int bounded(int n) { return n <= 0 ? 0 : int(uniform() * n); }

private:
    std::mt19937_64 engine_;
};
