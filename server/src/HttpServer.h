#pragma once

#include <QString>

#include <functional>
#include <memory>

class GameApi;
class Metrics;
class Monitor;
struct ServerOptions;

// The network side: an HTTP/1.1 server on a pool of threads that hands every request to the
// game's API. Requests it will not take (a body above 256 KiB, an address above 8 KiB, a method it
// does not know) get a status and a JSON error, connections above the limit get a 503, and
// connections idle or half-sent for longer than the read timeout are closed. When the process runs
// out of file descriptors it pauses accepting and tries again. SIGTERM or SIGINT stops it cleanly:
// no new connections, the answers under way are finished, then it returns. For the operator it
// answers GET /healthz and GET /metrics itself, without a log line for them.
class HttpServer {
public:
    static constexpr std::size_t MAX_BODY_BYTES = 256 * 1024;
    static constexpr int STOP_GRACE_MS = 10'000;

    explicit HttpServer(const ServerOptions& options);
    // Answers still queued elsewhere (the writer, the hashing pool) hold on to their connections:
    // destroy the server only after those have finished.
    ~HttpServer();

    // Listens until a stop signal. `on_listening` gets the address and the port actually bound.
    // False when the address could not be bound (`error` says why). Every answer is counted in
    // `metrics`, which also gets the figures of the connections before the server listens.
    bool run(GameApi& api, Metrics& metrics, const Monitor& monitor,
             const std::function<void(const QString& host, int port)>& on_listening, QString* error);

private:
    struct State;
    const ServerOptions& options_;
    std::unique_ptr<State> state_;
};
