#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace AtomicFile {
class Writer;
}
class FrameDriver;
class GameConfig;
class GameState;
class I18n;
class OnlineManager;
class OtaManager;
class Preferences;
class Random;
class SoundManager;
class ThemeManager;

// Owner of the process-wide services. It creates them in start-up order (the frame driver;
// GameConfig; I18n, ThemeManager and Preferences, SoundManager; GameState; OnlineManager; OtaManager) and destroys
// them in reverse; the frame driver feeds the game state, the save sync and the updater. Any subset may be built
// (tests, previews); callers reach a service through service<T>() and cope with its absence.
class Services : public QObject {
    Q_OBJECT

public:
    enum Part : unsigned {
        Config = 1u << 0,
        Text = 1u << 1,
        Theme = 1u << 2,
        Sound = 1u << 3,
        Game = 1u << 4,
        Online = 1u << 5,
        Ota = 1u << 6,
        All = Config | Text | Theme | Sound | Game | Online | Ota,
    };

    struct Options {
        QString data_dir;                      // per-user data directory
        std::function<qint64()> unix_now;      // defaults to the system clock
        std::function<qint64()> steady_clock;  // the frames' nanoseconds; defaults to the system's steady clock
        quint64 seed = 0;                      // random source; 0 draws a seed from the system
        bool audio_output = true;              // false keeps the sound pool silent
        unsigned parts = All;                  // GameState and OnlineManager need Config
        QString server_url;                    // --server launch option; never written
        std::function<QString()> platform_device_id; // defaults to the machine's id and the user
        bool write_behind = false;             // the save and the session reach the disk on a thread of their own
    };

    explicit Services(Options options, QObject* parent = nullptr);
    ~Services() override;

    // The live owner, or nullptr when none exists.
    static Services* current();

    // The one source of frame time; created first, started by the game (tests drive frames by hand).
    FrameDriver* frames() const { return frames_.get(); }
    GameConfig* config() const { return config_.get(); }
    I18n* i18n() const { return i18n_.get(); }
    ThemeManager* theme() const { return theme_.get(); }
    // Made with the theme: both are how the player wants the game to look.
    Preferences* prefs() const { return prefs_.get(); }
    SoundManager* sound() const { return sound_.get(); }
    GameState* game() const { return game_.get(); }
    OnlineManager* online() const { return online_.get(); }
    OtaManager* ota() const { return ota_.get(); }
    Random& random() const { return *random_; }
    const QString& data_dir() const { return data_dir_; }

private:
    QString data_dir_;
    // Made first and gone last, so the files every service wrote are on the disk when it goes.
    std::unique_ptr<AtomicFile::Writer> writer_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<FrameDriver> frames_;
    std::unique_ptr<GameConfig> config_;
    std::unique_ptr<I18n> i18n_;
    std::unique_ptr<ThemeManager> theme_;
    std::unique_ptr<Preferences> prefs_;
    std::unique_ptr<SoundManager> sound_;
    std::unique_ptr<GameState> game_;
    std::unique_ptr<OnlineManager> online_;
    std::unique_ptr<OtaManager> ota_;
};

// The one checked way to reach a service: nullptr when there is no owner or the service is absent.
template <typename T> T* service();
template <> inline FrameDriver* service<FrameDriver>() { auto* s = Services::current(); return s ? s->frames() : nullptr; }
template <> inline GameConfig* service<GameConfig>() { auto* s = Services::current(); return s ? s->config() : nullptr; }
template <> inline I18n* service<I18n>() { auto* s = Services::current(); return s ? s->i18n() : nullptr; }
template <> inline ThemeManager* service<ThemeManager>() { auto* s = Services::current(); return s ? s->theme() : nullptr; }
template <> inline Preferences* service<Preferences>() { auto* s = Services::current(); return s ? s->prefs() : nullptr; }
template <> inline SoundManager* service<SoundManager>() { auto* s = Services::current(); return s ? s->sound() : nullptr; }
template <> inline GameState* service<GameState>() { auto* s = Services::current(); return s ? s->game() : nullptr; }
template <> inline OnlineManager* service<OnlineManager>() { auto* s = Services::current(); return s ? s->online() : nullptr; }
template <> inline OtaManager* service<OtaManager>() { auto* s = Services::current(); return s ? s->ota() : nullptr; }
