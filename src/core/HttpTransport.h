#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <memory>
#include <utility>

// The network's end of the game's HTTP requests. Qt Network and the libraries behind it take over
// a millisecond to load, which every start would pay before its first frame; so the transport lives
// in a module of its own, loaded at the first request (HttpClient does that), and the game's core
// speaks to it through these few plain classes only.

struct HttpRequest {
    // Where redirects may lead: anywhere but from https to http (the default), or only to the
    // request's own scheme, host and port.
    enum class Redirects { NoLessSafe, SameOrigin };

    QByteArray method = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Ends a request still running this long after it started, however steadily its answer
    // arrives: a server that trickles must not hold a request open. 0: never.
    int timeout_ms = 0;
    // Refuses an answer whose body is announced or counted larger, unread. 0: no limit.
    qint64 max_body_bytes = 0;
    Redirects redirects = Redirects::NoLessSafe;
};

// What an exchange reports, on the event loop and in the order a response arrives: its head, any
// number of chunks of body, then the end.
class HttpListener {
public:
    // `status` is the HTTP status; `content_length` is -1 when the response does not announce it.
    virtual void http_head(int status, qint64 content_length) = 0;
    // More of the body can be read. The transport holds only a small window of it and receives
    // no more until that is read, so the listener reads it here.
    virtual void http_data() = 0;
    virtual void http_progress(qint64 received, qint64 total) = 0;
    // `status` is 0 when no response arrived; `error` counts as QNetworkReply::NetworkError does.
    virtual void http_finished(int status, int error) = 0;

protected:
    ~HttpListener() = default;
};

// One request in flight.
class HttpExchange {
public:
    // Ends an exchange still running, without reporting anything.
    virtual ~HttpExchange() = default;
    // Ends the exchange as cancelled; the end is reported before this returns.
    virtual void abort() = 0;
    // The body received so far and not yet read.
    virtual QByteArray read_all() = 0;
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Starts `request`; `listener` hears of it until the exchange ends or is destroyed. Nothing is
    // reported inside this call.
    virtual std::unique_ptr<HttpExchange> start(const HttpRequest& request, HttpListener* listener) = 0;
};

// The module's entry point, in C so that looking it up needs no mangled name; the version guards
// against a module left over from another build.
#define ZERBOSTAN_NETWORK_ENTRY "zerbostan_create_http_transport"
inline constexpr int ZERBOSTAN_NETWORK_VERSION = 2;
extern "C" {
using ZerbostanCreateHttpTransport = HttpTransport* (*)(int version);
}

namespace NetworkModule {

// A transport of the network module, or null when the module is missing.
std::unique_ptr<HttpTransport> open_transport();

} // namespace NetworkModule
