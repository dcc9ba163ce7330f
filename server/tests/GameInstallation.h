#pragma once

// The game's own online client, set up as an installation of the game would have it, for tests
// that play against the real server.

#include "ServerProcess.h"
#include "TestSupport.h"

#include "core/OnlineManager.h"
#include "net/QnamTransport.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

// One installation of the game: its own data directory, device and online client.
struct Installation : GameFixture {
    Installation(const QString& base_url, const QString& platform_device_id)
    {
        start();
        OnlineManager::Dependencies deps;
        deps.config = &config;
        deps.game = game.get();
        deps.i18n = i18n.get();
        deps.random = &random;
        deps.unix_now = [this] { return now; };
        deps.platform_device_id = [platform_device_id] { return platform_device_id; };
        deps.network = &transport;
        online = std::make_unique<OnlineManager>(dir.path(), deps, base_url);
        QObject::connect(game.get(), &GameState::toast_requested,
                         [this](const QString& msg, bool is_error) { (is_error ? errors : toasts) << msg; });
        QObject::connect(online.get(), &OnlineManager::action_feedback,
                         [this](bool ok, const QString& action, const QJsonObject&) { feedback << std::pair(action, ok); });
    }

    // Waits for the outcome of the next player action of that name.
    bool action(const QString& name, const std::function<void()>& start)
    {
        const qsizetype before = feedback.size();
        start();
        if (!QTest::qWaitFor([&] { return feedback.size() > before; }, 10000))
            return false;
        const auto [action_name, ok] = feedback.at(before);
        if (action_name != name)
            qWarning() << "expected" << name << "got" << action_name;
        return action_name == name && ok;
    }

    bool synced()
    {
        QSignalSpy spy(online.get(), &OnlineManager::save_synced);
        online->sync_save();
        return spy.wait(10000) && spy.first().at(0).toBool();
    }

    template <typename Signal>
    bool fetched(Signal signal, const std::function<void()>& start)
    {
        QSignalSpy spy(online.get(), signal);
        start();
        return spy.wait(10000);
    }

    bool bound(const QString& user, const QString& password)
    {
        QSignalSpy spy(online.get(), &OnlineManager::action_feedback);
        online->bind_account(user, password);
        return spy.wait(10000) && spy.first().at(0).toBool();
    }

    // The server's tests live apart from the game's modules, so the client gets its transport here.
    QnamTransport transport;
    std::unique_ptr<OnlineManager> online;
    QStringList toasts;
    QStringList errors;
    QList<std::pair<QString, bool>> feedback;
};

// A started session: the guest sign-in and the sync and fetches that follow it.
inline bool signed_in(Installation& shop)
{
    QSignalSpy auth(shop.online.get(), &OnlineManager::auth_completed);
    QSignalSpy synced(shop.online.get(), &OnlineManager::save_synced);
    QSignalSpy chat(shop.online.get(), &OnlineManager::chat_updated);
    shop.online->ensure_session();
    return auth.wait(10000) && auth.first().at(0).toBool() && (synced.count() > 0 || synced.wait(10000))
           && synced.first().at(0).toBool() && (chat.count() > 0 || chat.wait(10000));
}
