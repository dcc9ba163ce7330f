// auth.json and server_url.txt as the online client finds them at start: any bytes. The session
// it takes must be one it can send, the file it writes must read back as that session, and the
// server address must be a web address.

#include "FuzzSupport.h"

#include "../CannedNetwork.h"
#include "core/OnlineManager.h"

#include <QDir>
#include <QJsonDocument>

namespace {

bool sendable(const QString& token)
{
    for (const QChar c : token)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    return true;
}

} // namespace

ZERBOSTAN_FUZZ_JSON_MUTATOR

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::init_app();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Canned::Network network;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString dir = Fuzz::fresh_dir();
    Fuzz::write_file(QDir(dir).filePath(QStringLiteral("auth.json")), bytes);
    Fuzz::write_file(QDir(dir).filePath(QStringLiteral("server_url.txt")), bytes);

    Fuzz::Game f(dir);
    Random random(2);
    OnlineManager::Dependencies deps;
    deps.config = &f.config;
    deps.game = f.game.get();
    deps.random = &random;
    deps.unix_now = [] { return Fuzz::NOW; };
    deps.platform_device_id = [] { return QString(); };
    deps.network = network.transport();
    {
        OnlineManager online(dir, deps);
        Fuzz::require(sendable(online.auth_token), "a token that cannot be sent was taken", online.auth_token);
        Fuzz::require(!online.device_id.isEmpty(), "no device id");
        // Requests go to the host of the address, whatever the address looks like.
        const QString host = QUrl(online.base_url).host();
        Fuzz::require(online.base_url.startsWith(QLatin1String("http://")) || online.base_url.startsWith(QLatin1String("https://")),
                      "server address taken without a web scheme", online.base_url);
        Fuzz::require(!host.isEmpty() && QUrl(online.base_url + QStringLiteral("/api/auth/guest")).host() == host,
                      "requests would go to another host than the server address names", online.base_url);
        Fuzz::require(online.player_id >= -9007199254740992LL && online.player_id <= 9007199254740992LL, "player id");

        // Whatever the first start wrote (a fresh device id), the next start reads the same session.
        OnlineManager again(dir, deps);
        Fuzz::require(again.auth_token == online.auth_token && again.player_id == online.player_id
                          && again.device_id == online.device_id,
                      "session does not read back");
    }
    Fuzz::pump();
    network.clear_requests();
    return 0;
}
