#pragma once

#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Random.h"

#include <QTemporaryDir>

#include <memory>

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
