/*
 * Exports an unmangled factory that returns null for any other version.
 */
#include "net/QnamTransport.h"

extern "C" Q_DECL_EXPORT HttpTransport* zerbostan_create_http_transport(int version)
{
    if (version != ZERBOSTAN_NETWORK_VERSION)
        return nullptr;
    return new QnamTransport();
}
