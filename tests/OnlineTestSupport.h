#pragma once

#include "TestHttpServer.h"
#include "TestSupport.h"

#include "core/OnlineManager.h"
#include "core/SoundManager.h"

#include <QStringList>
#include <QTest>

#include <memory>
#include <optional>

// A started game and its online client in one temporary directory, talking to a scripted server on
// 127.0.0.1. Toasts are recorded; sounds go to a silent pool whose voices show what played.
struct OnlineFixture : GameFixture {
    struct Toast {
        QString text;
        bool is_error = false;
    };

    OnlineFixture()
    {
        start();
        sound = std::make_unique<SoundManager>(dir.path(), random, false);
        QObject::connect(game.get(), &GameState::toast_requested,
                         [this](const QString& msg, bool is_error) { toasts.append({msg, is_error}); });
    }

    // The client; without an address it talks to the scripted server. Short timeouts keep the
    // suite fast.
    OnlineManager& open(std::optional<QString> url_override = std::nullopt)
    {
        OnlineManager::Dependencies deps;
        deps.config = &config;
        deps.game = game.get();
        deps.i18n = i18n.get();
        deps.sound = sound.get();
        deps.random = &random;
        deps.unix_now = [this] { return now; };
        deps.platform_device_id = [this] { return platform_id; };
        online.reset();
        online = std::make_unique<OnlineManager>(dir.path(), deps, url_override.value_or(server.base_url()));
        online->set_request_timeout_ms(2000);
        return *online;
    }

    // A client that already holds a session.
    OnlineManager& signed_in(const QString& token = QStringLiteral("tok-123"))
    {
        open();
        online->auth_token = token;
        online->player_id = 7;
        return *online;
    }

    void answer(const QByteArray& method, const QString& path, const QJsonObject& body, int status = 200)
    {
        server.route(method, path, TestHttpServer::json(body, status));
    }

    bool wait_for_requests(const QString& path, int n = 1, int ms = 3000)
    {
        return QTest::qWaitFor([&] { return server.count(path) >= n; }, ms);
    }

    // Gives a request that should not exist the time to show up.
    static void settle() { QTest::qWait(150); }

    // How many sounds have played so far, as a mark to compare with (the pool has six voices, so
    // a test plays at most five between two marks).
    int sound_mark() const { return sound->mixer().next_index(); }
    QString last_sound() const
    {
        const SoundMixer::Voice voice =
            sound->mixer().voice((sound->mixer().next_index() + SoundManager::POOL_SIZE - 1) % SoundManager::POOL_SIZE);
        return voice.sound ? voice.sound->name : QString();
    }

    QStringList toast_texts() const
    {
        QStringList out;
        for (const Toast& t : toasts)
            out << t.text;
        return out;
    }

    TestHttpServer server;
    QString platform_id;
    std::unique_ptr<SoundManager> sound;
    QList<Toast> toasts;
    std::unique_ptr<OnlineManager> online;
};
