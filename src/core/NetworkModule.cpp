#include "core/HttpTransport.h"

#include "core/GameModules.h"

std::unique_ptr<HttpTransport> NetworkModule::open_transport()
{
    // Resolved once: without the module the game stays offline for the whole run.
    static const auto create = reinterpret_cast<ZerbostanCreateHttpTransport>(
        GameModules::find_entry("Network", ZERBOSTAN_NETWORK_MODULE, ZERBOSTAN_NETWORK_ENTRY));
    return std::unique_ptr<HttpTransport>(create ? create(ZERBOSTAN_NETWORK_VERSION) : nullptr);
}
