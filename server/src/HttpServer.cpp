#include "HttpServer.h"

#include "GameApi.h"
#include "Log.h"
#include "ServerOptions.h"

#include <QJsonDocument>
#include <QUrl>

#include <restinio/all.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

namespace {

// No connection count limiter: in this version it is freed with the listening socket while
// connections that are still open at a stop go on using it. Open connections are bounded by the
// process's file descriptors instead.
using Traits = restinio::traits_t<restinio::asio_timer_manager_t, restinio::null_logger_t>;

using Clock = std::chrono::steady_clock;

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
    case 429: return "Too Many Requests";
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
        response.set_body(restinio::sendfile(reply.file_path.toStdString()));
    } else {
        response.append_header(restinio::http_field::cache_control, "no-store");
        const QByteArray body = reply.body.isEmpty() ? QJsonDocument(reply.json).toJson(QJsonDocument::Compact) : reply.body;
        response.set_body(body.toStdString());
    }
    response.done();
}

} // namespace

struct HttpServer::State {
    asio::io_context io;
    std::unique_ptr<restinio::http_server_t<Traits>> server;
    // Answers handed over and not yet sent; late answers (the writer finishing its queue after a
    // stop) still count here, so it lives as long as the server object.
    std::atomic<int> sending{0};
};

HttpServer::HttpServer(const ServerOptions& options) : options_(options), state_(std::make_unique<State>()) {}

HttpServer::~HttpServer() = default;

bool HttpServer::run(GameApi& api, const std::function<void(const QString& host, int port)>& on_listening,
                     QString* error)
{
    asio::io_context& io = state_->io;
    std::atomic<int> bound_port{0};
    std::atomic<int>* sending = &state_->sending;
    const bool trust_forwarded = options_.trust_forwarded_for;

    asio::io_context* const network = &io;
    auto handler = [&api, network, sending, trust_forwarded](restinio::request_handle_t req) {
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

        const QByteArray method = request.method;
        const QString shown_path = request.path;
        // Answers may come from the writer's thread: they are serialised and sent on a network
        // thread, which keeps the writer free for the database.
        api.handle(request, [network, sending, req, start, method, shown_path](Reply reply) {
            sending->fetch_add(1);
            asio::post(*network, [sending, req, start, method, shown_path, reply = std::move(reply)]() mutable {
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
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                Log::request(method.constData(), shown_path, reply.status, ms);
                sending->fetch_sub(1);
            });
        });
        return restinio::request_accepted();
    };

    const auto timeout = std::chrono::seconds(options_.read_timeout_s);
    state_->server = std::make_unique<restinio::http_server_t<Traits>>(
        restinio::external_io_context(io), [&](auto& settings) {
            settings.address(options_.host.toStdString())
                .port(options_.port)
                .request_handler(handler)
                .read_next_http_message_timelimit(timeout)
                .write_http_response_timelimit(std::chrono::seconds(60))
                .handle_request_timeout(std::chrono::seconds(30))
                .incoming_http_msg_limits(restinio::incoming_http_msg_limits_t{}
                                              .max_url_size(8 * 1024)
                                              .max_field_name_size(256)
                                              .max_field_value_size(8 * 1024)
                                              .max_field_count(64)
                                              .max_body_size(MAX_BODY_BYTES))
                .acceptor_post_bind_hook([&bound_port](asio::ip::tcp::acceptor& acceptor) {
                    bound_port = acceptor.local_endpoint().port();
                });
        });
    restinio::http_server_t<Traits>& server = *state_->server;

    bool opened = false;
    server.open_async(
        [&] {
            opened = true;
            on_listening(options_.host, bound_port.load());
        },
        [&](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                *error = QString::fromUtf8(e.what());
            }
            io.stop();
        });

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
        server.close_async([&] { wait_for_answers(); }, [&](std::exception_ptr) { io.stop(); });
    });

    const int threads = options_.threads > 0 ? options_.threads : std::max(2, int(std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i)
        pool.emplace_back([&io] { io.run(); });
    io.run();
    for (std::thread& thread : pool)
        thread.join();
    return opened;
}
