// Plays the real game services against a data directory as fast as the machine allows, writing
// save.json, settings.json and auth.json as the game does, so that tests/crash_consistency.py can
// kill it at any moment. Unlike the game, it writes the save and the session before the next frame
// instead of on a writer thread: its game time runs hundreds of times faster than real time, and a
// write left pending would let the save fall far behind it. Game time advances 0.25 s per frame; the Unix clock is --now plus the
// game time. It prints "start UNIX" once and "t SECONDS" after every frame, flushed, so the last
// line before a kill tells how far the game had come.
//
//   zerbostan-crash-writer --data-dir DIR --now UNIX [--frames N]

#include "../CannedNetwork.h"
#include "core/GameConfig.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/OnlineManager.h"
#include "core/Random.h"
#include "core/SoundManager.h"
#include "core/ThemeManager.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption dir_opt("data-dir", "The game's data directory.", "DIR");
    const QCommandLineOption now_opt("now", "Unix time at the start.", "UNIX");
    const QCommandLineOption frames_opt("frames", "Stop after N frames (default: never).", "N", "-1");
    parser.addOptions({dir_opt, now_opt, frames_opt});
    parser.process(app);
    const QString dir = parser.value(dir_opt);
    const qint64 start = parser.value(now_opt).toLongLong();
    const qint64 frames = parser.value(frames_opt).toLongLong();
    if (dir.isEmpty() || start <= 0) {
        std::fprintf(stderr, "usage: zerbostan-crash-writer --data-dir DIR --now UNIX [--frames N]\n");
        return 2;
    }

    constexpr double DT = GameState::TICK_INTERVAL;
    double elapsed = 0;
    Random random{quint64(start)};
    GameConfig config;
    I18n i18n(dir);
    ThemeManager theme(dir);
    SoundManager sound(dir, random, false);
    GameState game(config, &i18n, &sound, dir, [&] { return start + qint64(std::floor(elapsed)); }, random);

    // Every guest sign-in is answered with a new token, so auth.json is rewritten again and again.
    int sign_ins = 0;
    Canned::Network network([&](const Canned::Request& request) {
        if (!request.url.path().endsWith(QLatin1String("/api/auth/guest")))
            return Canned::Answer{404, QByteArray()};
        ++sign_ins;
        const QJsonObject body{{"ok", true}, {"token", QStringLiteral("tok-%1-%2").arg(start).arg(sign_ins)},
                               {"player_id", sign_ins}};
        return Canned::Answer{200, QJsonDocument(body).toJson(QJsonDocument::Compact)};
    });
    OnlineManager::Dependencies deps;
    deps.config = &config;
    deps.game = &game;
    deps.i18n = &i18n;
    deps.random = &random;
    deps.unix_now = [&] { return start + qint64(std::floor(elapsed)); };
    deps.network = network.transport();
    OnlineManager online(dir, deps, QStringLiteral("https://game.test"));

    game.initialize();
    std::printf("start %lld\n", static_cast<long long>(start));
    std::fflush(stdout);
    for (qint64 frame = 1; frames < 0 || frame <= frames; ++frame) {
        game.process_frame(DT);
        online.process_frame(DT);
        elapsed += DT;
        // The player's choices, each written at once with read-merge-write.
        if (frame % 37 == 0)
            theme.toggle_theme();
        if (frame % 53 == 0)
            i18n.set_language(i18n.lang() == QLatin1String("tr") ? QStringLiteral("en") : QStringLiteral("tr"));
        if (frame % 71 == 0)
            sound.set_enabled(!sound.enabled());
        if (frame % 29 == 0)
            online.guest_auth(game.shop_name);
        if (frame % 5 == 0)
            game.tap_register_bonus();
        QCoreApplication::processEvents();
        std::printf("t %.2f\n", elapsed);
        std::fflush(stdout);
    }
    return 0;
}
