#include "HttpServer.h"

#include "GameApi.h"
#include "Log.h"
#include "Metrics.h"
#include "Monitor.h"
#include "ServerOptions.h"
#include "Translations.h"

#include <QJsonDocument>
#include <QUrl>

#include <restinio/all.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

namespace {

// RESTinio's own acceptor gives up for good at the first failed accept (a process out of file
// descriptors), so the server accepts by itself and builds the connections with RESTinio's
// connection factory, as RESTinio's server object does. Those are inner parts of RESTinio, used
// as this version has them.
static_assert(RESTINIO_VERSION_MAJOR == 0 && RESTINIO_VERSION_MINOR == 6, "the listener is written for RESTinio 0.6");

using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Sockets are read and written past their close for this long at most (see Refusal).
constexpr auto LINGER = std::chrono::seconds(2);
// Pauses after a failed accept: the first, and the longest it grows to.
constexpr int FIRST_PAUSE_MS = 10;
constexpr int MAX_PAUSE_MS = 1000;
constexpr std::size_t FILE_CHUNK_BYTES = 64 * 1024;

const char* reason_of(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return status >= 500 ? "Internal Server Error" : "OK";
    }
}

QByteArray header_value(const restinio::request_handle_t& req, const char* name)
{
    const auto value = req->header().opt_value_of(name);
    return value ? QByteArray(value->data(), qsizetype(value->size())) : QByteArray();
}

// "Bearer <token>", the scheme in any case.
QByteArray bearer_of(const QByteArray& authorization)
{
    const QByteArray value = authorization.trimmed();
    if (value.size() < 7 || value.left(7).toLower() != "bearer ")
        return QByteArray();
    return value.mid(7).trimmed();
}

void send(const restinio::request_handle_t& req, const Reply& reply)
{
    auto response = req->create_response(
        restinio::http_status_line_t{restinio::http_status_code_t{std::uint16_t(reply.status)}, reason_of(reply.status)});
    response.append_header(restinio::http_field::content_type, reply.content_type.toStdString());
    if (reply.status == 401)
        response.append_header(restinio::http_field::www_authenticate, "Bearer");
    if (reply.retry_after_s > 0)
        response.append_header(restinio::http_field::retry_after, std::to_string(reply.retry_after_s));
    if (!reply.file_path.isEmpty()) {
        response.append_header(restinio::http_field::cache_control, "no-cache");
        // Files go out through HttpSocket in read-and-write steps of this size.
        response.set_body(restinio::sendfile(reply.file_path.toStdString()).chunk_size(FILE_CHUNK_BYTES));
    } else {
        response.append_header(restinio::http_field::cache_control, "no-store");
        const QByteArray body =
            reply.body.isEmpty()
                ? QJsonDocument(Translations::in_language(reply.json, header_value(req, "Accept-Language"))).toJson(QJsonDocument::Compact)
                : reply.body;
        response.set_body(body.toStdString());
    }
    response.done();
}

// The answers to the operator's probes and scrapes.
Reply operator_reply(const ApiRequest& request, const Metrics& metrics, const Monitor& monitor)
{
    if (request.method != "GET")
        return Reply::refuse(405, QStringLiteral("method not allowed"));
    Reply reply;
    if (request.path == QLatin1String(Metrics::HEALTH_PATH)) {
        const bool up = monitor.database_up();
        reply.status = up ? 200 : 503;
        reply.json = QJsonObject{{"ok", up}, {"database", up ? "up" : "down"}};
        return reply;
    }
    reply.body = metrics.render();
    reply.content_type = Metrics::CONTENT_TYPE;
    return reply;
}

// Open sockets of one kind, counted from accept to close.
class SocketCount {
public:
    // Counts one socket until it is released or dropped.
    class Ticket {
    public:
        Ticket() = default;
        explicit Ticket(std::shared_ptr<std::atomic<int>> count) : count_(std::move(count)) { count_->fetch_add(1); }
        Ticket(Ticket&&) noexcept = default;
        Ticket& operator=(Ticket&& other) noexcept
        {
            release();
            count_ = std::move(other.count_);
            return *this;
        }
        ~Ticket() { release(); }
        void release()
        {
            if (count_)
                count_->fetch_sub(1);
            count_.reset();
        }

    private:
        std::shared_ptr<std::atomic<int>> count_;
    };

    int now() const { return count_->load(); }
    Ticket take() { return Ticket(count_); }

private:
    // Shared with the tickets: sockets may outlive the server's own objects at a stop.
    std::shared_ptr<std::atomic<int>> count_ = std::make_shared<std::atomic<int>>(0);
};
using Ticket = SocketCount::Ticket;

QString refusal_text(int status)
{
    switch (status) {
    case 405: return QStringLiteral("method not allowed");
    case 413: return QStringLiteral("request body too large");
    case 414: return QStringLiteral("address too long");
    case 431: return QStringLiteral("request headers too large");
    case 503: return QStringLiteral("the server is busy, try again later");
    default: return QStringLiteral("bad request");
    }
}

std::string refusal_answer(int status)
{
    const std::string body =
        QJsonDocument(Reply::refuse(status, refusal_text(status)).json).toJson(QJsonDocument::Compact).toStdString();
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason_of(status)
                       + "\r\nContent-Type: application/json\r\nCache-Control: no-store\r\nConnection: close\r\n"
                       + "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (status == 503)
        text += "Retry-After: 1\r\n";
    return text + "\r\n" + body;
}

// The answer to a request the server will not take, or to a connection above the limit, on a
// socket of its own. After the answer the server stops sending and reads what the client still
// sends for a moment before closing: a close with unread data resets the connection, which can
// wipe out the answer before the client has read it.
class Refusal : public std::enable_shared_from_this<Refusal> {
public:
    Refusal(tcp::socket socket, int status, Ticket ticket)
        : socket_(std::move(socket)), strand_(asio::make_strand(socket_.get_executor())), timer_(strand_),
          answer_(refusal_answer(status)), ticket_(std::move(ticket))
    {
    }

    static void start(tcp::socket socket, int status, Ticket ticket)
    {
        auto refusal = std::make_shared<Refusal>(std::move(socket), status, std::move(ticket));
        asio::dispatch(refusal->strand_, [refusal] { refusal->answer(); });
    }

    // Without lingering, for when many refusals already do: what the client sent so far is read
    // first, so that the close does not reset the connection under the answer.
    static void answer_at_once(tcp::socket socket, int status)
    {
        asio::error_code ignored;
        socket.non_blocking(true, ignored);
        std::array<char, 4096> sink;
        for (int i = 0; i < 16; ++i) {
            if (socket.read_some(asio::buffer(sink), ignored) == 0)
                break;
        }
        socket.send(asio::buffer(refusal_answer(status)), 0, ignored);
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

private:
    void answer()
    {
        timer_.expires_after(LINGER);
        timer_.async_wait([self = shared_from_this()](const asio::error_code& failure) {
            if (!failure)
                self->finish();
        });
        asio::async_write(socket_, asio::buffer(answer_),
                          asio::bind_executor(strand_, [self = shared_from_this()](const asio::error_code& failure, std::size_t) {
                              if (failure) {
                                  self->finish();
                                  return;
                              }
                              asio::error_code ignored;
                              self->socket_.shutdown(tcp::socket::shutdown_send, ignored);
                              self->drain();
                          }));
    }

    void drain()
    {
        socket_.async_read_some(asio::buffer(sink_),
                                asio::bind_executor(strand_, [self = shared_from_this()](const asio::error_code& failure, std::size_t) {
                                    if (failure)
                                        self->finish();
                                    else
                                        self->drain();
                                }));
    }

    void finish()
    {
        asio::error_code ignored;
        timer_.cancel();
        socket_.close(ignored);
        ticket_.release();
    }

    tcp::socket socket_;
    asio::strand<tcp::socket::executor_type> strand_;
    asio::steady_timer timer_;
    const std::string answer_;
    std::array<char, 4096> sink_;
    Ticket ticket_;
};

// A connection's socket as RESTinio holds it.
struct Stream {
    Stream(tcp::socket s, Ticket t) : socket(std::move(s)), ticket(std::move(t)) {}
    tcp::socket socket;
    Ticket ticket;
    http_parser* parser = nullptr; // the connection's parser, once a request began on it
    char first = 0;                // the first byte of the first request, 0 until it came
};

// The stream whose freshly read bytes the parser is at on this thread.
thread_local Stream* t_reading = nullptr;

int note_message_begin(http_parser* parser)
{
    if (t_reading)
        t_reading->parser = parser;
    return 0;
}

// The status for a request the parser gave up on, 0 when it did not.
int status_for(http_errno error)
{
    switch (error) {
    case HPE_OK:
    case HPE_PAUSED: return 0;
    case HPE_INVALID_METHOD: return 405;
    // RESTinio's own limits make its callbacks fail.
    case HPE_CB_url: return 414;
    case HPE_CB_headers_complete:
    case HPE_CB_body: return 413;
    case HPE_CB_header_field:
    case HPE_CB_header_value:
    case HPE_HEADER_OVERFLOW: return 431;
    default: return 400;
    }
}

// The socket type RESTinio reads and writes requests on. RESTinio closes a connection whose request
// its parser refused without a word; this socket tells that close from any other and hands the
// connection to a Refusal, which answers with a status first.
class HttpSocket {
public:
    using executor_type = tcp::socket::executor_type;

    HttpSocket(tcp::socket socket, Ticket ticket) : stream_(std::make_unique<Stream>(std::move(socket), std::move(ticket))) {}

    tcp::socket& lowest_layer() { return stream_->socket; }
    const tcp::socket& lowest_layer() const { return stream_->socket; }
    executor_type get_executor() { return stream_->socket.get_executor(); }
    auto remote_endpoint() const { return stream_->socket.remote_endpoint(); }
    bool is_open() const { return stream_->socket.is_open(); }

    template <typename... Args>
    void cancel(Args&&... args)
    {
        stream_->socket.cancel(std::forward<Args>(args)...);
    }

    template <typename... Args>
    auto async_write_some(Args&&... args)
    {
        return stream_->socket.async_write_some(std::forward<Args>(args)...);
    }

    // RESTinio parses what it read inside the handler: the parser's callbacks see the stream there.
    // Every read waits for the poller to find the socket readable, even when the request is
    // already there, so connections are read in the order their requests came. Read at once, a
    // request that came before its read began (a client answered quickly) took one turn of the
    // handler queue, while one that came after it (a connection that had been waiting) needed the
    // poller, which hands on at most 128 sockets a turn: under a crowd the connections answered
    // first went round again and again while others waited seconds for their first answer.
    template <typename Buffers, typename Handler>
    void async_read_some(const Buffers& buffers, Handler&& handler)
    {
        Stream* const stream = stream_.get();
        const auto executor = asio::get_associated_executor(handler, stream->socket.get_executor());
        read_when_ready(stream, executor, *asio::buffer_sequence_begin(buffers), std::forward<Handler>(handler));
    }

    template <typename... Args>
    void shutdown(Args&&... args)
    {
        if (refused_status() == 0)
            stream_->socket.shutdown(std::forward<Args>(args)...);
    }

    template <typename... Args>
    void close(Args&&... args)
    {
        const int status = refused_status();
        if (status != 0 && stream_->socket.is_open()) {
            Refusal::start(std::move(stream_->socket), status, std::move(stream_->ticket));
            return;
        }
        stream_->socket.close(std::forward<Args>(args)...);
        stream_->ticket.release();
    }

private:
    template <typename Executor, typename Handler>
    static void read_when_ready(Stream* stream, const Executor& executor, asio::mutable_buffer into, Handler&& handler)
    {
        stream->socket.async_wait(
            tcp::socket::wait_read, asio::bind_executor(executor, [stream, executor, into, handler = std::forward<Handler>(handler)](
                                                                      asio::error_code failure) mutable {
                std::size_t length = 0;
                if (!failure) {
                    if (!stream->socket.non_blocking())
                        stream->socket.non_blocking(true, failure);
                    if (!failure)
                        length = stream->socket.read_some(asio::buffer(into), failure);
                    if (failure == asio::error::would_block || failure == asio::error::try_again) {
                        read_when_ready(stream, executor, into, std::move(handler));
                        return;
                    }
                }
                const char* const data = static_cast<const char*>(into.data());
                // Empty lines before a request are allowed.
                for (std::size_t i = 0; !failure && stream->first == 0 && i < std::min(length, into.size()); ++i) {
                    if (data[i] != '\r' && data[i] != '\n')
                        stream->first = data[i];
                }
                Stream* const outer = t_reading;
                t_reading = failure ? nullptr : stream;
                handler(failure, length);
                t_reading = outer;
            }));
    }

    int refused_status() const
    {
        if (stream_->parser)
            return status_for(HTTP_PARSER_ERRNO(stream_->parser));
        // The parser gave up on the first byte: the start of a method it does not know, or not
        // even that.
        if (t_reading != stream_.get())
            return 0;
        return std::isalpha(static_cast<unsigned char>(stream_->first)) ? 405 : 400;
    }

    std::unique_ptr<Stream> stream_; // stays put while RESTinio moves the socket around
};

// Found by RESTinio's connection through argument-dependent lookup, like its own ones for plain
// and TLS sockets.
template <typename Connection, typename StartRead, typename Failed>
void prepare_connection_and_start_read(HttpSocket&, Connection&, StartRead start_read, Failed)
{
    start_read();
}

restinio::impl::tls_socket_t* make_tls_socket_pointer_for_state_listener(HttpSocket&) noexcept { return nullptr; }

using Traits = restinio::traits_t<restinio::asio_timer_manager_t, restinio::null_logger_t,
                                  restinio::details::autodetect_request_handler_type, restinio::default_strand_t, HttpSocket>;
using ConnectionFactory = restinio::impl::connection_factory_t<Traits>;
using LifetimeMonitor = restinio::connection_count_limit_types<Traits>::lifetime_monitor_t;

// Accepts connections and hands them to RESTinio. A failed accept (the process out of file
// descriptors, the kernel out of memory) is tried again after a pause that grows to a second, so
// the server comes back by itself once descriptors are free. Connections above the limit are shed
// with a 503.
class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(asio::io_context& io, std::shared_ptr<ConnectionFactory> factory, int max_connections)
        : io_(io), strand_(asio::make_strand(io)), acceptor_(strand_), retry_(strand_), factory_(std::move(factory)),
          max_connections_(max_connections), max_lingering_(std::max(4, max_connections / 8))
    {
    }

    // Throws when the address cannot be bound.
    void open(const tcp::endpoint& endpoint)
    {
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(tcp::acceptor::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen(asio::socket_base::max_listen_connections);
        accept();
    }

    int port() const { return acceptor_.local_endpoint().port(); }
    int open_connections() const { return open_.now(); }
    std::uint64_t shed_connections() const { return shed_total_.load(std::memory_order_relaxed); }

    // Stops accepting, then runs `then`.
    void close(std::function<void()> then)
    {
        asio::dispatch(strand_, [self = shared_from_this(), then = std::move(then)] {
            asio::error_code ignored;
            self->acceptor_.close(ignored);
            self->retry_.cancel();
            then();
        });
    }

private:
    void accept()
    {
        acceptor_.async_accept(io_, [self = shared_from_this()](const asio::error_code& failure, tcp::socket socket) {
            self->accepted(failure, std::move(socket));
        });
    }

    void accepted(const asio::error_code& failure, tcp::socket socket)
    {
        if (!acceptor_.is_open())
            return;
        if (failure) {
            // A client that left while queued, or a firewall's no: only that connection is lost.
            if (failure == asio::error::connection_aborted || failure.value() == EPROTO || failure.value() == EPERM)
                accept();
            else
                pause(failure);
            return;
        }
        if (pause_ms_ > 0) {
            Log::line(QStringLiteral("accepting connections again"));
            pause_ms_ = 0;
        }
        if (open_.now() >= max_connections_)
            shed(std::move(socket));
        else
            serve(std::move(socket));
        accept();
    }

    void pause(const asio::error_code& failure)
    {
        if (pause_ms_ == 0)
            Log::line(QStringLiteral("cannot accept connections (%1): trying again").arg(QString::fromStdString(failure.message())));
        pause_ms_ = pause_ms_ == 0 ? FIRST_PAUSE_MS : std::min(MAX_PAUSE_MS, pause_ms_ * 2);
        retry_.expires_after(std::chrono::milliseconds(pause_ms_));
        retry_.async_wait([self = shared_from_this()](const asio::error_code& cancelled) {
            if (!cancelled)
                self->accept();
        });
    }

    void serve(tcp::socket socket)
    {
        try {
            auto endpoint = socket.remote_endpoint();
            auto connection =
                factory_->create_new_connection(HttpSocket(std::move(socket), open_.take()), std::move(endpoint), LifetimeMonitor{nullptr});
            connection->init();
        } catch (const std::exception&) {
            // The client went away before it could be served.
        }
    }

    void shed(tcp::socket socket)
    {
        shed_total_.fetch_add(1, std::memory_order_relaxed);
        ++shed_since_log_;
        if (const Clock::time_point now = Clock::now(); now - shed_logged_at_ >= std::chrono::seconds(10)) {
            Log::line(QStringLiteral("at the limit of %1 connections: %2 shed").arg(max_connections_).arg(shed_since_log_));
            shed_logged_at_ = now;
            shed_since_log_ = 0;
        }
        if (lingering_.now() < max_lingering_)
            Refusal::start(std::move(socket), 503, lingering_.take());
        else
            Refusal::answer_at_once(std::move(socket), 503);
    }

    asio::io_context& io_;
    asio::strand<asio::io_context::executor_type> strand_;
    tcp::acceptor acceptor_;
    asio::steady_timer retry_;
    const std::shared_ptr<ConnectionFactory> factory_;
    const int max_connections_;
    // Shed connections that may linger at once; more are answered without waiting.
    const int max_lingering_;
    SocketCount open_;
    SocketCount lingering_;
    int pause_ms_ = 0;
    int shed_since_log_ = 0;
    std::atomic<std::uint64_t> shed_total_{0};
    Clock::time_point shed_logged_at_ = Clock::now() - std::chrono::hours(1);
};

} // namespace

struct HttpServer::State {
    asio::io_context io;
    std::shared_ptr<Listener> listener;
    // Answers handed over and not yet sent; late answers (the writer finishing its queue after a
    // stop) still count here, so it lives as long as the server object.
    std::atomic<int> sending{0};
};

HttpServer::HttpServer(const ServerOptions& options) : options_(options), state_(std::make_unique<State>()) {}

HttpServer::~HttpServer() = default;

bool HttpServer::run(GameApi& api, Metrics& metrics, const Monitor& monitor,
                     const std::function<void(const QString& host, int port)>& on_listening, QString* error)
{
    asio::io_context& io = state_->io;
    std::atomic<int>* sending = &state_->sending;
    const bool trust_forwarded = options_.trust_forwarded_for;

    asio::io_context* const network = &io;
    Metrics* const counted = &metrics;
    auto handler = [&api, &monitor, counted, network, sending, trust_forwarded](restinio::request_handle_t req) {
        const Clock::time_point start = Clock::now();
        ApiRequest request;
        request.method = QByteArray(req->header().method().c_str());
        const auto path = req->header().path();
        request.path = QUrl::fromPercentEncoding(QByteArray(path.data(), qsizetype(path.size())));
        const auto query = req->header().query();
        request.query = QUrlQuery(QString::fromUtf8(query.data(), qsizetype(query.size())));
        request.body = QByteArray::fromStdString(req->body());
        request.client_address = QString::fromStdString(req->remote_endpoint().address().to_string());
        if (trust_forwarded) {
            // The proxy appends the address it saw: the last entry is the one to trust.
            const QByteArray forwarded = header_value(req, "X-Forwarded-For");
            if (!forwarded.isEmpty())
                request.client_address = QString::fromLatin1(forwarded.split(',').last().trimmed());
        }
        request.bearer = bearer_of(header_value(req, "Authorization"));

        const int route = counted->route_of(request.path);
        // Probes and scrapes come every few seconds: they are counted, not logged.
        if (request.path == QLatin1String(Metrics::HEALTH_PATH) || request.path == QLatin1String(Metrics::METRICS_PATH)) {
            const Reply reply = operator_reply(request, *counted, monitor);
            send(req, reply);
            counted->count(route, reply.status, std::chrono::duration<double>(Clock::now() - start).count());
            return restinio::request_accepted();
        }

        const QByteArray method = request.method;
        const QString shown_path = request.path;
        // Answers may come from the writer's thread: they are serialised and sent on a network
        // thread, which keeps the writer free for the database.
        api.handle(request, [counted, network, sending, req, start, route, method, shown_path](Reply reply) {
            sending->fetch_add(1);
            asio::post(*network, [counted, sending, req, start, route, method, shown_path, reply = std::move(reply)]() mutable {
                try {
                    send(req, reply);
                } catch (const std::exception&) {
                    // A file that vanished since it was found: answer as if it never was there.
                    try {
                        reply = Reply::refuse(404, QStringLiteral("not found"));
                        send(req, reply);
                    } catch (const std::exception& e) {
                        Log::line(QStringLiteral("cannot answer %1: %2").arg(shown_path, QString::fromUtf8(e.what())));
                    }
                }
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                counted->count(route, reply.status, seconds);
                Log::request(method.constData(), shown_path, reply.status, seconds * 1000.0);
                sending->fetch_sub(1);
            });
        });
        return restinio::request_accepted();
    };

    const auto timeout = std::chrono::seconds(options_.read_timeout_s);
    restinio::server_settings_t<Traits> settings;
    settings.request_handler(handler)
        .read_next_http_message_timelimit(timeout)
        .write_http_response_timelimit(std::chrono::seconds(60))
        .handle_request_timeout(std::chrono::seconds(30))
        .incoming_http_msg_limits(restinio::incoming_http_msg_limits_t{}
                                      .max_url_size(8 * 1024)
                                      .max_field_name_size(256)
                                      .max_field_value_size(8 * 1024)
                                      .max_field_count(64)
                                      .max_body_size(MAX_BODY_BYTES));
    // What RESTinio's own server object would build around its acceptor.
    auto socket_options = settings.socket_options_setter();
    auto timers = settings.timer_factory()->create(io);
    timers->start();
    http_parser_settings parser = restinio::impl::create_parser_settings<Traits::http_methods_mapper_t>();
    parser.on_message_begin = note_message_begin;
    auto connection_settings =
        std::make_shared<restinio::impl::connection_settings_t<Traits>>(std::move(settings), parser, std::move(timers));
    auto factory = std::make_shared<ConnectionFactory>(std::move(connection_settings), std::move(socket_options));
    state_->listener = std::make_shared<Listener>(io, std::move(factory), options_.max_connections);
    const Listener* const listener = state_->listener.get();
    metrics.add_gauge("zerbostan_http_connections_open", "Connections open and being served.",
                      [listener] { return double(listener->open_connections()); });
    metrics.add_counter("zerbostan_http_connections_shed_total",
                        "Connections answered with a 503 and closed because the server was at its connection limit.",
                        [listener] { return double(listener->shed_connections()); });
    try {
        std::string host = options_.host.toStdString();
        if (host == "localhost")
            host = "127.0.0.1";
        state_->listener->open(tcp::endpoint(asio::ip::make_address(host), options_.port));
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    // A stop signal closes the listening socket, lets the answers under way go out, then stops.
    asio::signal_set stop_signals(io, SIGINT, SIGTERM);
    asio::steady_timer drain(io);
    const Clock::time_point never = Clock::time_point::max();
    Clock::time_point deadline = never;
    std::function<void()> wait_for_answers = [&] {
        if ((api.in_flight() == 0 && sending->load() == 0) || Clock::now() >= deadline) {
            io.stop();
            return;
        }
        drain.expires_after(std::chrono::milliseconds(20));
        drain.async_wait([&](const asio::error_code&) { wait_for_answers(); });
    };
    stop_signals.async_wait([&](const asio::error_code& failure, int) {
        if (failure)
            return;
        Log::line(QStringLiteral("stopping"));
        deadline = Clock::now() + std::chrono::milliseconds(STOP_GRACE_MS);
        state_->listener->close([&] { wait_for_answers(); });
    });
    // Only now that a stop signal is caught: whoever learns the port from this may stop the server
    // at once, and a signal before this point would end the process uncleanly.
    on_listening(options_.host, state_->listener->port());

    const int threads = std::max(1, options_.threads);
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i)
        pool.emplace_back([&io] { io.run(); });
    io.run();
    for (std::thread& thread : pool)
        thread.join();
    return true;
}
