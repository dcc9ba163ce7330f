// zerbostan-gen-sounds <outdir>: synthesises the game's six sound effects as 16-bit mono 44.1 kHz
// WAV files. The output is the same on every run, so the committed files can be regenerated.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

namespace {

constexpr int SAMPLE_RATE = 44100;
constexpr double TWO_PI = 2.0 * std::numbers::pi;
// About -3 dBFS: loud enough beside each other, with headroom for the game's mixer.
const double PEAK = std::pow(10.0, -3.0 / 20.0);

struct Partial {
    double ratio;
    double amplitude;
};

// A plain tone, and two bell-like timbres: a bright one and a hollow, square-ish one made of odd
// harmonics only (a true square buzzes).
const std::vector<Partial> PURE = {{1.0, 1.0}};
const std::vector<Partial> BELL = {{1.0, 1.0}, {2.0, 0.28}, {3.0, 0.08}};
const std::vector<Partial> SOFT_SQUARE = {{1.0, 1.0}, {3.0, 0.22}, {5.0, 0.08}, {7.0, 0.03}};

struct Tone {
    double start;     // seconds
    double duration;  // seconds, including the release
    double frequency; // Hz at the start
    double amplitude;
    double attack;    // seconds of raised-cosine rise
    double decay;     // time constant of the exponential decay, seconds
    const std::vector<Partial>* timbre;
    double glide = 1.0; // frequency factor reached at the end (1: steady pitch)
};

class Track {
public:
    explicit Track(double seconds) : samples_(std::size_t(std::lround(seconds * SAMPLE_RATE)), 0.0) {}

    void add(const Tone& tone)
    {
        const auto first = std::size_t(std::lround(tone.start * SAMPLE_RATE));
        const auto count = std::size_t(std::lround(tone.duration * SAMPLE_RATE));
        const double release = std::min(0.015, tone.duration / 3.0);
        double phase = 0.0;
        for (std::size_t i = 0; i < count && first + i < samples_.size(); ++i) {
            const double t = double(i) / SAMPLE_RATE;
            const double frequency = tone.frequency * std::pow(tone.glide, t / tone.duration);
            phase += TWO_PI * frequency / SAMPLE_RATE;
            double value = 0.0;
            for (const Partial& p : *tone.timbre)
                value += p.amplitude * std::sin(phase * p.ratio);
            const double envelope = rise(t, tone.attack) * std::exp(-t / tone.decay) * rise(tone.duration - t, release);
            samples_[first + i] += tone.amplitude * envelope * value;
        }
    }

    // Adds `source(t)` over [start, start + duration) under the envelope `shape(t / duration)`.
    void add_shaped(double start, double duration, const std::function<double()>& source,
        const std::function<double(double)>& shape)
    {
        const auto first = std::size_t(std::lround(start * SAMPLE_RATE));
        const auto count = std::size_t(std::lround(duration * SAMPLE_RATE));
        for (std::size_t i = 0; i < count && first + i < samples_.size(); ++i)
            samples_[first + i] += shape(double(i) / double(count)) * source();
    }

    // Scales to the common peak and fades the last few milliseconds so every file ends in silence.
    QByteArray to_pcm16()
    {
        double peak = 0.0;
        for (double s : samples_)
            peak = std::max(peak, std::abs(s));
        const double scale = peak > 0.0 ? PEAK / peak : 0.0;
        const std::size_t fade = std::min<std::size_t>(samples_.size(), SAMPLE_RATE / 200);
        QByteArray pcm(qsizetype(samples_.size() * 2), '\0');
        for (std::size_t i = 0; i < samples_.size(); ++i) {
            double s = samples_[i] * scale;
            const std::size_t left = samples_.size() - 1 - i;
            if (left < fade)
                s *= double(left) / double(fade);
            qToLittleEndian(qint16(std::lround(std::clamp(s, -1.0, 1.0) * 32767.0)), pcm.data() + 2 * qsizetype(i));
        }
        return pcm;
    }

private:
    static double rise(double t, double length)
    {
        if (t >= length)
            return 1.0;
        if (t <= 0.0)
            return 0.0;
        return 0.5 - 0.5 * std::cos(std::numbers::pi * t / length);
    }

    std::vector<double> samples_;
};

// Fixed-seed white noise, so the whoosh is the same on every run.
class Noise {
public:
    double operator()()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return double(state_) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state_ = 0x2545F491u;
};

// Noise through a band that sweeps upwards: the difference of two low-pass filters.
class Whoosh {
public:
    Whoosh(double from_hz, double to_hz, double seconds) : from_(from_hz), to_(to_hz), samples_(seconds * SAMPLE_RATE) {}

    double operator()()
    {
        const double progress = std::min(1.0, double(n_++) / samples_);
        const double cutoff = from_ * std::pow(to_ / from_, progress);
        const double high = 1.0 - std::exp(-TWO_PI * cutoff / SAMPLE_RATE);
        const double low = 1.0 - std::exp(-TWO_PI * cutoff * 0.35 / SAMPLE_RATE);
        const double x = noise_();
        wide1_ += high * (x - wide1_);
        wide2_ += high * (wide1_ - wide2_);
        narrow_ += low * (x - narrow_);
        return wide2_ - narrow_;
    }

private:
    Noise noise_;
    double from_;
    double to_;
    double samples_;
    double n_ = 0.0;
    double wide1_ = 0.0;
    double wide2_ = 0.0;
    double narrow_ = 0.0;
};

// Note frequencies (equal temperament, A4 = 440 Hz).
constexpr double F3 = 174.61;
constexpr double BB3 = 233.08;
constexpr double C5 = 523.25;
constexpr double E5 = 659.26;
constexpr double G5 = 783.99;
constexpr double B5 = 987.77;
constexpr double C6 = 1046.50;
constexpr double E6 = 1318.51;
constexpr double G6 = 1567.98;
constexpr double C7 = 2093.00;
constexpr double G7 = 3135.96;
constexpr double C8 = 4186.01;

// A soft tick with a small wooden body under it.
QByteArray click()
{
    Track track(0.05);
    track.add({0.0, 0.004, 2600.0, 0.8, 0.0003, 0.0012, &PURE});
    track.add({0.0, 0.045, 420.0, 0.35, 0.001, 0.008, &PURE});
    return track.to_pcm16();
}

// Two bright bell strikes, B5 then E6, the second left to ring.
QByteArray coin()
{
    Track track(0.46);
    track.add({0.0, 0.09, B5, 0.6, 0.002, 0.06, &BELL});
    track.add({0.075, 0.385, E6, 0.8, 0.002, 0.14, &BELL});
    return track.to_pcm16();
}

// A rising C major arpeggio with a few high glints on top.
QByteArray gift()
{
    Track track(0.75);
    const double notes[] = {C6, E6, G6, C7};
    for (int i = 0; i < 4; ++i) {
        const double start = 0.06 * i;
        track.add({start, 0.75 - start, notes[i], 0.5, 0.003, i == 3 ? 0.25 : 0.15, &BELL});
    }
    track.add({0.22, 0.2, C8, 0.12, 0.002, 0.05, &PURE});
    track.add({0.30, 0.2, G7, 0.10, 0.002, 0.05, &PURE});
    track.add({0.38, 0.25, C8, 0.08, 0.002, 0.06, &PURE});
    return track.to_pcm16();
}

// A rising whoosh that lands on a full C major chord.
QByteArray upgrade()
{
    Track track(0.8);
    Whoosh whoosh(300.0, 3500.0, 0.38);
    track.add_shaped(0.0, 0.4, std::ref(whoosh), [](double x) { return 5.0 * std::pow(std::sin(std::numbers::pi * x), 2.0); });
    track.add({0.0, 0.36, 220.0, 0.12, 0.08, 10.0, &PURE, 3.0});
    for (double note : {C5, E5, G5, C6})
        track.add({0.3, 0.5, note, 0.3, 0.008, 0.3, &BELL});
    return track.to_pcm16();
}

// Two low falling tones, hollow rather than buzzing, with soft edges.
QByteArray error()
{
    Track track(0.32);
    track.add({0.0, 0.13, BB3, 0.6, 0.008, 0.16, &SOFT_SQUARE});
    track.add({0.15, 0.17, F3, 0.6, 0.008, 0.14, &SOFT_SQUARE});
    return track.to_pcm16();
}

// A two-note chime, struck twice.
QByteArray event_alert()
{
    Track track(0.8);
    for (double start : {0.0, 0.36}) {
        track.add({start, 0.3, G5, 0.55, 0.003, 0.18, &BELL});
        track.add({start + 0.11, 0.33, C6, 0.55, 0.003, 0.2, &BELL});
    }
    return track.to_pcm16();
}

QByteArray wav_file(const QByteArray& pcm)
{
    QByteArray file(44, '\0');
    char* h = file.data();
    std::memcpy(h, "RIFF", 4);
    qToLittleEndian(quint32(36 + pcm.size()), h + 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian(quint32(16), h + 16);
    qToLittleEndian(quint16(1), h + 20);               // PCM
    qToLittleEndian(quint16(1), h + 22);               // mono
    qToLittleEndian(quint32(SAMPLE_RATE), h + 24);
    qToLittleEndian(quint32(SAMPLE_RATE * 2), h + 28); // bytes per second
    qToLittleEndian(quint16(2), h + 32);               // bytes per frame
    qToLittleEndian(quint16(16), h + 34);              // bits per sample
    std::memcpy(h + 36, "data", 4);
    qToLittleEndian(quint32(pcm.size()), h + 40);
    return file + pcm;
}

struct Effect {
    const char* name;
    QByteArray (*synthesise)();
};

const Effect EFFECTS[] = {
    {"click", click},
    {"coin", coin},
    {"gift", gift},
    {"upgrade", upgrade},
    {"error", error},
    {"event_alert", event_alert},
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: zerbostan-gen-sounds <outdir>\n";
        return 2;
    }
    const QDir out(args.at(1));
    if (!QDir().mkpath(out.path())) {
        err << "cannot create " << out.path() << '\n';
        return 1;
    }
    for (const Effect& effect : EFFECTS) {
        const QString path = out.filePath(QString::fromLatin1(effect.name) + QStringLiteral(".wav"));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(wav_file(effect.synthesise())) < 0 || !file.commit()) {
            err << "cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
