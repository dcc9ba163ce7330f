#pragma once

#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Random.h"
#include "core/Services.h"
#include "core/ThemeManager.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

// Reaches the clock's private fields, so a test can put the state exactly where a case needs it.
class GameStateTestAccess {
public:
    static double& rival_penalty(GameState& g) { return g.rival_penalty_timer_; }
    static double& event_cooldown(GameState& g) { return g.event_cooldown_; }
    static double& day_accumulator(GameState& g) { return g.day_accumulator_; }
    static double& sale_accumulator(GameState& g) { return g.sale_accumulator_; }
    static double& tick_accumulator(GameState& g) { return g.tick_accumulator_; }
    static qint64& last_saved_unix(GameState& g) { return g.last_saved_unix_; }
    static QString& last_title_id(GameState& g) { return g.last_title_id_; }
    static void spawn_random_event(GameState& g) { g.spawn_random_event(); }
    static void tick(GameState& g, double dt) { g.run_tick(dt); }
};

// A game in its own temporary data directory, with a settable clock and a seeded random source.
// Sound is absent unless a test adds it.
struct GameFixture {
    explicit GameFixture(quint64 seed = 1, const QString& lang = QStringLiteral("tr"))
        : random(seed)
    {
        i18n = std::make_unique<I18n>(dir.path());
        i18n->set_language(lang);
        game = std::make_unique<GameState>(config, i18n.get(), nullptr, dir.path(), [this] { return now; }, random);
    }

    // Runs the initialisation (local save and offline earnings included).
    GameState& start()
    {
        game->initialize();
        return *game;
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    qint64 now = 1'800'000'000;
    Random random;
    GameConfig config;
    std::unique_ptr<I18n> i18n;
    std::unique_ptr<GameState> game;
};

// A game that also goes online.
inline constexpr unsigned ONLINE_GAME_PARTS =
    Services::Config | Services::Text | Services::Theme | Services::Sound | Services::Game | Services::Online;

// What a test's services are made of. Language and theme stay a new player's unless a case sets them.
struct ServicesSetup {
    unsigned parts = Services::Config | Services::Text | Services::Theme | Services::Sound | Services::Game;
    QString lang;             // empty: the game's default language
    std::optional<bool> dark; // unset: the game's default theme
    quint64 seed = 1;
    // Nothing listens there: a request fails at once instead of waiting for a resolver.
    QString server_url = QStringLiteral("http://127.0.0.1:9");
    QString device_id = QStringLiteral("test-device");
    std::function<qint64()> unix_now; // empty: the system clock
};

// The game's services in a temporary data directory of their own, with silent sound. A fixture
// whose scripted server or prepared files must exist first builds it empty and calls start().
struct ServicesFixture {
    ServicesFixture() = default;
    explicit ServicesFixture(const ServicesSetup& setup) { start(setup); }

    Services& start(const ServicesSetup& setup)
    {
        Services::Options options;
        options.data_dir = dir.path();
        options.seed = setup.seed;
        options.audio_output = false;
        options.parts = setup.parts;
        options.server_url = setup.server_url;
        options.unix_now = setup.unix_now;
        options.platform_device_id = [id = setup.device_id] { return id; };
        services = std::make_unique<Services>(options);
        if (!setup.lang.isEmpty())
            services->i18n()->set_language(setup.lang);
        if (setup.dark)
            services->theme()->set_dark(*setup.dark);
        return *services;
    }

    GameState& game() const { return *services->game(); }

    QTemporaryDir dir;
    std::unique_ptr<Services> services;
};
