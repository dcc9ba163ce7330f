#pragma once

#include <QObject>

#include <memory>

class HttpReply;
class HttpTransport;
struct HttpRequest;

// Sends the game's HTTP requests. Its replies are its children: deleting the client ends the
// requests still running, without a word from them.
class HttpClient : public QObject {
    Q_OBJECT

public:
    // Without a transport, the client loads the network module at its first request (and stays
    // offline without one). Tests hand in a transport of their own; it must outlive the client.
    explicit HttpClient(HttpTransport* transport = nullptr, QObject* parent = nullptr);
    ~HttpClient() override;

    // Starts `request`. The reply reports on the event loop, never inside this call, even when
    // there is no way to send it at all. The request's time and size limits hold whatever the
    // transport.
    HttpReply* send(const HttpRequest& request);

private:
    HttpTransport* transport();

    HttpTransport* transport_ = nullptr;
    std::unique_ptr<HttpTransport> own_transport_;
    bool module_opened_ = false;
};
