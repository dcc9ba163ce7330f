/*
 * Checks the way from WAV bytes to mixed output in stages: the decoder on byte strings built here,
 * the mixer on hand-made samples, and SoundManager on top, observed through the voices of its
 * mixer. The builders nest, samples into a data chunk and a format into a "fmt " chunk, both
 * inside a RIFF header, so a test can spoil one layer and leave the rest well formed. A fresh
 * temporary directory holds the settings and packs of each test. A mounted pack is state shared
 * through Assets, so it has to be unmounted before the next test runs.
 */
#include "core/Assets.h"
#include "core/AudioOutput.h"
#include "core/Random.h"
#include "core/SoundManager.h"
#include "core/SoundMixer.h"
#include "core/WavDecoder.h"

#include "TestPack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

// Counts the heap allocations made while `counting` is set, to show that playing a cached sound
// makes none. Qt's containers call malloc directly, so malloc itself is counted; this needs glibc
// and cannot sit beside AddressSanitizer's own allocator.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define COUNTS_ALLOCATIONS 1
namespace {
// Set only around the measured loop, because Qt and the test framework allocate too and would
// spoil the count. It is atomic since any thread may enter malloc.
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
// Runs inside the replaced malloc, so it must not allocate: a heap request from here would come
// straight back and recurse without end. Two atomics need no heap.
void note_allocation()
{
    if (counting)
        ++allocations;
}
} // namespace

extern "C" {
// glibc's own entry points to the real allocator. Forwarding to the public names instead would
// make the replacements call themselves.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);

// A definition in the program takes the place of the C library's for the shared libraries too, so
// Qt's requests arrive here. free needs no replacement, as the blocks still come from glibc's
// allocator.
void* malloc(std::size_t size) noexcept
{
    note_allocation();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    note_allocation();
    return __libc_calloc(count, size);
}

// Growing a buffer in place counts as well, though no new block may come of it: the test wants no
// call to the allocator, whatever its outcome.
void* realloc(void* p, std::size_t size) noexcept
{
    note_allocation();
    return __libc_realloc(p, size);
}
}
#endif

namespace {

// One name for each voice of the pool. Playing the list once on a new manager puts name i into
// voice i, which the reuse test relies on, so its length has to follow POOL_SIZE.
const QStringList SOUND_NAMES = {
    QStringLiteral("click"),
    QStringLiteral("coin"),
    QStringLiteral("gift"),
    QStringLiteral("upgrade"),
    QStringLiteral("error"),
    QStringLiteral("event_alert"),
};

// Amplitude ratio to decibels: 1.0 gives 0, 0.5 about -6.02. A gain of zero gives minus infinity,
// which fails the tolerance checks rather than slipping through.
double db(double gain) { return 20.0 * std::log10(gain); }

// The defaults describe 16-bit mono PCM at 44100 Hz, so `{}` is a valid format. Tests fill it by
// position, so the field order matters, and nothing checks the fields against each other, which
// lets a test write a contradictory header.
struct WavFormat {
    quint16 tag = 1;
    quint16 channels = 1;
    quint32 sample_rate = 44100;
    quint16 bits = 16;
    // Bytes in one frame, channels times bytes per sample: 2 for 16-bit mono, 4 for 16-bit stereo.
    quint16 block_align = 2;
};

// The id must have at least four characters, as exactly four are copied from it.
QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray out(id, 4);
    char size[4];
    // The stored size leaves out the padding. A body of "odd" stores 3 but takes 8 + 3 + 1 = 12
    // bytes.
    qToLittleEndian(quint32(body.size()), size);
    out.append(size, 4).append(body);
    // RIFF chunks start at even offsets. Without the extra byte a reader that skips the padding
    // would land one byte inside the next chunk's id.
    if (body.size() % 2)
        out.append('\0');
    return out;
}

QByteArray fmt_body(const WavFormat& f)
{
    QByteArray body(16, '\0');
    char* p = body.data();
    qToLittleEndian(f.tag, p);
    qToLittleEndian(f.channels, p + 2);
    qToLittleEndian(f.sample_rate, p + 4);
    // Bytes per second, derived from the other fields: 44100 × 2 = 88200 for the default format.
    qToLittleEndian(quint32(f.sample_rate * f.block_align), p + 8);
    qToLittleEndian(f.block_align, p + 12);
    qToLittleEndian(f.bits, p + 14);
    return body;
}

// Writes two bytes a sample in the order given, so stereo callers interleave left and right
// themselves.
QByteArray pcm(const std::vector<qint16>& samples)
{
    QByteArray out(qsizetype(samples.size() * 2), '\0');
    for (std::size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian(samples[i], out.data() + 2 * i);
    return out;
}

QByteArray riff(const QByteArray& chunks)
{
    QByteArray out("RIFF");
    char size[4];
    // The size covers "WAVE" and the chunks but not the first eight bytes. Three mono samples make
    // 24 + 14 bytes of chunks, so 42 is stored in a file of 50 bytes.
    qToLittleEndian(quint32(4 + chunks.size()), size);
    return out.append(size, 4).append("WAVE").append(chunks);
}

// This order fixes the offsets that the patched rows use: the format's size at 16, the data's size
// at 40 and the samples from 44.
QByteArray wav(const WavFormat& f, const QByteArray& data) { return riff(chunk("fmt ", fmt_body(f)) + chunk("data", data)); }

QByteArray mono_wav(const std::vector<qint16>& samples) { return wav({}, pcm(samples)); }

// Works on its own copy, so the same good file can be patched several ways. The caller must keep
// offset + 4 within the bytes.
QByteArray with_u32(QByteArray bytes, int offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
    return bytes;
}

// Bypasses the decoder, so mixer tests state their samples exactly. The shared pointer also lets a
// test tell which sound a voice holds by comparing pointers.
std::shared_ptr<const SoundMixer::Sound> sound_of(std::vector<float> samples, int sample_rate = 44100)
{
    auto sound = std::make_shared<SoundMixer::Sound>();
    sound->sample_rate = sample_rate;
    sound->samples = std::move(samples);
    return sound;
}

} // namespace

class TestSound : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void seventh_play_reuses_the_first_voice();
    void seventh_play_cuts_off_the_first_sound();
    void gain_and_pitch_by_name_data();
    void gain_and_pitch_by_name();
    void click_is_four_db_quieter();
    void disabled_plays_nothing();
    void missing_sound_is_looked_up_again();
    void playing_a_cached_sound_does_not_allocate();

    void mix_data();
    void mix();

    void decoder_reads_pcm_data();
    void decoder_reads_pcm();
    void decoder_rejects_malformed_files_data();
    void decoder_rejects_malformed_files();
    void packaged_sounds_decode_data();
    void packaged_sounds_decode();

    void audio_output_module_loads();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    // One generator serves the whole run, so the draws a test sees depend on the tests before it.
    // Checks on pitch therefore use ranges and not exact values.
    Random random_{42};
};

// Runs before each test and each data row. Replacing the pointer deletes the former directory, so
// a settings file written by one test cannot reach the next.
void TestSound::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// QtTest calls this after a failed test as well, so a pack does not stay mounted for the tests
// that follow.
void TestSound::cleanup() { Assets::unmount_pack(); }

void TestSound::seventh_play_reuses_the_first_voice()
{
    SoundManager sound(dir_->path(), random_, false);
    for (const QString& name : SOUND_NAMES)
        sound.play(name);
    // Six plays have gone round the pool, and the next one will take voice 0 again.
    QCOMPARE(sound.mixer().next_index(), 0);
    sound.play(QStringLiteral("gift"));

    const SoundMixer& mixer = sound.mixer();
    QCOMPARE(mixer.next_index(), 1);
    QCOMPARE(mixer.voice(0).sound->name, QStringLiteral("gift"));
    // The loop starts at 1 because voice 0 now plays "gift". Voice 2 still plays it too: the same
    // sound may fill two voices at once.
    for (int i = 1; i < SoundManager::POOL_SIZE; ++i) {
        QVERIFY(mixer.voice(i).active);
        QCOMPARE(mixer.voice(i).sound->name, SOUND_NAMES.at(i));
    }
}

void TestSound::seventh_play_cuts_off_the_first_sound()
{
    SoundMixer mixer;
    // A hundred samples outlast the twenty frames mixed below, so this sound is still playing when
    // its voice is taken.
    const auto first = sound_of(std::vector<float>(100, 0.5f));
    const auto other = sound_of({0.25f, 0.25f});
    const auto last = sound_of({-0.125f, -0.125f});
    float out[10];

    mixer.play(first, 1.0f, 1.0);
    // Moves voice 0 ten samples on, so that the later check for position 0 proves a restart.
    mixer.mix(out, 10);
    for (int i = 1; i < SoundMixer::VOICE_COUNT; ++i)
        mixer.play(other, 1.0f, 1.0);
    // Runs the two-sample sounds to their end. From here on only voice 0 could add to the output.
    mixer.mix(out, 10);
    // Voices 1 and up are idle by now, yet voice 0 is taken: the turn decides, not which voice is
    // free.
    QCOMPARE(mixer.play(last, 1.0f, 1.0), 0);

    QCOMPARE(mixer.voice(0).sound, last);
    QCOMPARE(mixer.voice(0).position, 0.0);
    mixer.mix(out, 3);
    QCOMPARE(out[0], -0.125f);
    // Two samples are over by the third frame. Had the first sound gone on, 0.5 would show here.
    QCOMPARE(out[2], 0.0f);
}

void TestSound::gain_and_pitch_by_name_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("gain_db");
    QTest::addColumn<bool>("pitch_varies");

    QTest::newRow("click") << QStringLiteral("click") << -10.0 << true;
    QTest::newRow("coin") << QStringLiteral("coin") << -6.0 << true;
    QTest::newRow("gift") << QStringLiteral("gift") << -6.0 << false;
    QTest::newRow("upgrade") << QStringLiteral("upgrade") << -6.0 << false;
    QTest::newRow("error") << QStringLiteral("error") << -6.0 << false;
    QTest::newRow("event_alert") << QStringLiteral("event_alert") << -6.0 << false;
}

void TestSound::gain_and_pitch_by_name()
{
    QFETCH(QString, name);
    QFETCH(double, gain_db);
    QFETCH(bool, pitch_varies);

    SoundManager sound(dir_->path(), random_, false);
    QSet<double> rates;
    // Thirty plays go five times round six voices, and play i lands in voice i % POOL_SIZE.
    for (int i = 0; i < 30; ++i) {
        sound.play(name);
        const SoundMixer::Voice voice = sound.mixer().voice(i % SoundManager::POOL_SIZE);
        QVERIFY(voice.active);
        QVERIFY(std::abs(db(voice.gain) - gain_db) < 0.01);
        QVERIFY2(voice.rate >= 0.96 && voice.rate <= 1.04, qPrintable(QString::number(voice.rate)));
        rates.insert(voice.rate);
    }
    // More than twenty different rates in thirty plays show that pitch is drawn anew for each
    // play, without tying the test to the exact draws.
    if (pitch_varies)
        QVERIFY(rates.size() > 20);
    else
        QCOMPARE(rates, QSet<double>{1.0});
}

void TestSound::click_is_four_db_quieter()
{
    SoundManager sound(dir_->path(), random_, false);
    sound.play(QStringLiteral("click"));
    sound.play(QStringLiteral("upgrade"));
    // Voices 0 and 1 follow the order of the two plays. -10 - (-6) is -4, hence the + 4.0 in the
    // check.
    const double difference = db(sound.mixer().voice(0).gain) - db(sound.mixer().voice(1).gain);
    QVERIFY2(std::abs(difference + 4.0) < 0.01, qPrintable(QString::number(difference)));
}

void TestSound::disabled_plays_nothing()
{
    QFile settings(QDir(dir_->path()).filePath(QStringLiteral("settings.json")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"sound_enabled":false})");
    // Closing flushes the text to disk, which has to happen before the manager is built and can
    // pick up the setting.
    settings.close();

    SoundManager sound(dir_->path(), random_, false);
    sound.play(QStringLiteral("coin"));
    // A play while disabled must not use up a turn in the pool either, so the index stays put.
    QCOMPARE(sound.mixer().next_index(), 0);
    QVERIFY(!sound.mixer().voice(0).active);

    sound.set_enabled(true);
    sound.play(QStringLiteral("coin"));
    QCOMPARE(sound.mixer().next_index(), 1);

    // Turning sound off silences what comes next, not what already plays.
    sound.set_enabled(false);
    sound.play(QStringLiteral("coin"));
    QCOMPARE(sound.mixer().next_index(), 1);
    QVERIFY(sound.mixer().voice(0).active);
}

// The same manager is asked before and after the pack arrives. If it remembered the first failure,
// the second play would stay silent.
void TestSound::missing_sound_is_looked_up_again()
{
    SoundManager sound(dir_->path(), random_, false);

    sound.play(QStringLiteral("chime"));
    QCOMPARE(sound.mixer().next_index(), 0);

    const QString pack = dir_->filePath(QStringLiteral("patch.pck"));
    QVERIFY(!TestPack::build(dir_->filePath(QStringLiteral("pack")), {{"assets/audio/chime.wav", mono_wav({100, 200, 300})}},
                             pack).isEmpty());
    // Mounting has to follow the build, which writes the pack file.
    QVERIFY(Assets::mount_pack(pack));

    sound.play(QStringLiteral("chime"));
    QCOMPARE(sound.mixer().next_index(), 1);
    QCOMPARE(sound.mixer().voice(0).sound->name, QStringLiteral("chime"));
}

void TestSound::playing_a_cached_sound_does_not_allocate()
{
#ifdef COUNTS_ALLOCATIONS
    SoundManager sound(dir_->path(), random_, false);
    // The names are made before counting starts, so the loop measures play() alone.
    const QString coin = QStringLiteral("coin");
    const QString gift = QStringLiteral("gift");
    // The first play of a sound may load and decode it, which allocates. Both sounds go through
    // that before the count begins.
    sound.play(coin);
    sound.play(gift);

    allocations = 0;
    counting = true;
    // Twenty plays go round the pool more than three times, so replacing a voice that still holds
    // a sound is measured too.
    for (int i = 0; i < 10; ++i) {
        sound.play(coin);
        sound.play(gift);
    }
    // Counting stops before the comparison, which may allocate for its own report.
    counting = false;
    QCOMPARE(allocations.load(), 0);
    // 2 + 20 plays leave the index at 22 % 6 = 4. This shows that the loop really played, since
    // skipped plays would allocate nothing either.
    QCOMPARE(sound.mixer().next_index(), 22 % SoundManager::POOL_SIZE);
#else
    QSKIP("allocations are counted only with glibc's own allocator");
#endif
}

// The length of `expected` sets how many frames are mixed. Each row ends in at least one silent
// frame, to show that the sound stops.
void TestSound::mix_data()
{
    QTest::addColumn<std::vector<float>>("samples");
    QTest::addColumn<int>("sample_rate");
    QTest::addColumn<int>("voices");
    QTest::addColumn<float>("gain");
    QTest::addColumn<double>("rate");
    QTest::addColumn<std::vector<float>>("expected");

    QTest::newRow("samples times gain") << std::vector<float>{0.1f, 0.2f, -0.3f, 0.4f} << 44100 << 1 << 0.5f << 1.0
                                        << std::vector<float>{0.05f, 0.1f, -0.15f, 0.2f, 0.0f, 0.0f};
    // Steps of two samples read positions 0, 2 and 4, giving 0.0, 0.4 and 0.8.
    QTest::newRow("double rate skips") << std::vector<float>{0.0f, 0.2f, 0.4f, 0.6f, 0.8f} << 44100 << 1 << 1.0f << 2.0
                                       << std::vector<float>{0.0f, 0.4f, 0.8f, 0.0f, 0.0f, 0.0f};
    // 22050 Hz in a 44100 Hz mixer advances half a sample a frame. Position 2.5 lies between the
    // last sample, 0.8, and the silence after it, so 0.4 comes out before the zero.
    QTest::newRow("half rate sound interpolates") << std::vector<float>{0.0f, 0.4f, 0.8f} << 22050 << 1 << 1.0f << 1.0
                                                  << std::vector<float>{0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 0.4f, 0.0f};
    QTest::newRow("voices sum") << std::vector<float>{0.25f, -0.25f} << 44100 << 3 << 1.0f << 1.0
                                << std::vector<float>{0.75f, -0.75f, 0.0f};
    // 0.75 + 0.75 = 1.5 is held at 1.0, and the negative side at -1.0.
    QTest::newRow("sum clips") << std::vector<float>{0.75f, -0.75f} << 44100 << 2 << 1.0f << 1.0
                               << std::vector<float>{1.0f, -1.0f, 0.0f};
}

void TestSound::mix()
{
    QFETCH(std::vector<float>, samples);
    QFETCH(int, sample_rate);
    QFETCH(int, voices);
    QFETCH(float, gain);
    QFETCH(double, rate);
    QFETCH(std::vector<float>, expected);

    SoundMixer mixer(44100);
    const auto sound = sound_of(samples, sample_rate);
    for (int i = 0; i < voices; ++i)
        mixer.play(sound, gain, rate);

    // In two calls, as the output pulls it: the second goes on where the first stopped.
    std::vector<float> out(expected.size(), 99.0f);
    // Seven frames split into 3 and 4, so the half-rate row resumes at position 1.5, between two
    // samples. A mixer that kept whole positions would fail there.
    const int first = int(expected.size()) / 2;
    // The buffer starts full of 99, so a mixer that added to the old contents instead of
    // overwriting them would be caught.
    mixer.mix(out.data(), first);
    mixer.mix(out.data() + first, int(expected.size()) - first);
    for (std::size_t i = 0; i < expected.size(); ++i)
        QVERIFY2(std::abs(out[i] - expected[i]) < 1e-6f, qPrintable(QStringLiteral("frame %1: %2").arg(i).arg(out[i])));
    QVERIFY(!mixer.voice(0).active);
}

void TestSound::decoder_reads_pcm_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("sample_rate");
    QTest::addColumn<std::vector<float>>("expected");

    // 16-bit samples scale by 32768: 16384 becomes 0.5 and -32768 exactly -1.0.
    const QByteArray samples = pcm({0, 16384, -32768});
    const std::vector<float> mono{0.0f, 0.5f, -1.0f};
    QTest::newRow("mono") << mono_wav({0, 16384, -32768}) << 44100 << mono;
    // A frame becomes the mean of its two samples: (16384 + 0) / 2 = 8192, or 0.25.
    QTest::newRow("stereo mixed down") << wav({1, 2, 44100, 16, 4}, pcm({16384, 0, -16384, -16384})) << 44100
                                       << std::vector<float>{0.25f, -0.5f};
    QTest::newRow("own sample rate") << wav({1, 1, 22050, 16, 2}, samples) << 22050 << mono;
    // The three-byte LIST body makes the decoder skip a padding byte, and the data comes before
    // the format that tells how to read it.
    QTest::newRow("extra chunks and data first")
        << riff(chunk("LIST", "odd") + chunk("data", samples) + chunk("fmt ", fmt_body({}))) << 44100 << mono;
    // Seven bytes hold three whole samples. The byte left over is dropped and the file still
    // accepted.
    QTest::newRow("partial last frame") << wav({}, samples + 'x') << 44100 << mono;
    // Offset 4 is the RIFF size, which a writer that streams cannot know in advance. The decoder
    // has to go by the bytes it really has.
    QTest::newRow("streamed riff size") << with_u32(mono_wav({0, 16384, -32768}), 4, 0xFFFFFFFFu) << 44100 << mono;
}

void TestSound::decoder_reads_pcm()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, sample_rate);
    QFETCH(std::vector<float>, expected);

    const auto sound = WavDecoder::decode(bytes);
    QVERIFY(sound);
    QCOMPARE(sound->sample_rate, sample_rate);
    // Exact comparison works because these fractions have exact float values.
    QCOMPARE(sound->samples, expected);
}

void TestSound::decoder_rejects_malformed_files_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray data = pcm({1, 2, 3, 4});
    const QByteArray good = wav({}, data);
    // Proves the base file decodes, so a row derived from it is rejected for its one change and
    // nothing else.
    QVERIFY(WavDecoder::decode(good));

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("riff tag only") << QByteArray("RIFF");
    QTest::newRow("no chunks") << riff(QByteArray());
    QTest::newRow("not riff") << QByteArray("RIFX").append(good.mid(4));
    QTest::newRow("not wave") << good.left(8).append("AVI ").append(good.mid(12));
    QTest::newRow("no format") << riff(chunk("data", data));
    QTest::newRow("no data") << riff(chunk("fmt ", fmt_body({})));
    QTest::newRow("two formats") << riff(chunk("fmt ", fmt_body({})) + chunk("fmt ", fmt_body({})) + chunk("data", data));
    QTest::newRow("short format") << riff(chunk("fmt ", fmt_body({}).left(14)) + chunk("data", data));
    // Eight bytes make two whole 32-bit samples, so the format tag is what gets this refused, not
    // the length.
    QTest::newRow("float samples") << wav({3, 1, 44100, 32, 4}, data);
    QTest::newRow("8 bit") << wav({1, 1, 44100, 8, 1}, data);
    QTest::newRow("24 bit") << wav({1, 1, 44100, 24, 3}, data);
    // A block align of 0 would be a division by zero if frames were counted before the format is
    // checked.
    QTest::newRow("no channels") << wav({1, 0, 44100, 16, 0}, data);
    QTest::newRow("three channels") << wav({1, 3, 44100, 16, 6}, data);
    QTest::newRow("zero sample rate") << wav({1, 1, 0, 16, 2}, data);
    QTest::newRow("absurd sample rate") << wav({1, 1, 4000000, 16, 2}, data);
    QTest::newRow("wrong block align") << wav({1, 1, 44100, 16, 4}, data);
    QTest::newRow("no samples") << wav({}, QByteArray());
    // One sample is two bytes, half a stereo frame. Dropping the leftover leaves no frame at all,
    // which counts as having no samples.
    QTest::newRow("less than a frame") << wav({1, 2, 44100, 16, 4}, pcm({7}));
    // The data chunk claims 8 bytes and 5 are left.
    QTest::newRow("truncated data") << good.left(good.size() - 3);
    QTest::newRow("cut in a chunk header") << riff(chunk("data", data)).append("fmt \x10", 5);
    QTest::newRow("huge data size") << with_u32(good, 40, 0xFFFFFFFFu);
    // Added in 32 bits, 20 + 0xFFFFFFF0 wraps round to 4, back inside the file, so the size must
    // be compared with the bytes that remain.
    QTest::newRow("huge format size") << with_u32(good, 16, 0xFFFFFFF0u);
}

void TestSound::decoder_rejects_malformed_files()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!WavDecoder::decode(bytes));
}

void TestSound::packaged_sounds_decode_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : SOUND_NAMES)
        QTest::newRow(qPrintable(name)) << name;
}

void TestSound::packaged_sounds_decode()
{
    QFETCH(QString, name);
    const auto bytes = Assets::read(QStringLiteral("assets/audio/%1.wav").arg(name));
    QVERIFY(bytes);
    const auto sound = WavDecoder::decode(*bytes);
    QVERIFY(sound);
    QCOMPARE(sound->sample_rate, 44100);

    const double seconds = double(sound->samples.size()) / sound->sample_rate;
    // Besides bounding the length, this keeps front() and back() below from being called on an
    // empty vector.
    QVERIFY2(seconds >= 0.049 && seconds <= 0.8, qPrintable(QString::number(seconds)));
    float peak = 0.0f;
    for (float s : sound->samples)
        peak = std::max(peak, std::abs(s));
    // -3 dB is a peak of about 0.71. The margin admits roughly 0.67 to 0.75.
    QVERIFY2(std::abs(db(peak) + 3.0) < 0.5, qPrintable(QString::number(db(peak))));
    // Starting and ending at rest keeps the sound from clicking in and out.
    QVERIFY(std::abs(sound->samples.front()) < 0.01f);
    QVERIFY(std::abs(sound->samples.back()) < 0.01f);
}

void TestSound::audio_output_module_loads()
{
    // The output lives in a module of its own; a missing or broken one would leave the game silent
    // with only a warning to show for it. A machine without a sound device gets no output.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^Sound: ")));
    // The warning rule has to be set before this call, or a message from loading the module would
    // pass unnoticed.
    const std::unique_ptr<AudioOutput> output = AudioModule::open_default_output();
    if (output)
        QVERIFY(output->sample_rate() > 0);
}

QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
