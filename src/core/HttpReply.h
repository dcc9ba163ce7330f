#pragma once

#include "core/HttpTransport.h"

#include <QByteArray>
#include <QObject>

#include <memory>

// The answer to one request of an HttpClient, which owns it; delete it (later) once it finished.
// Deleting it earlier ends the request without a word.
class HttpReply : public QObject, private HttpListener {
    Q_OBJECT

public:
    // Transport errors count as QNetworkReply::NetworkError does; the game names only these.
    static constexpr int NETWORK_OK = 0;
    static constexpr int OPERATION_CANCELED = 5;
    static constexpr int UNKNOWN_NETWORK_ERROR = 99;
    // QNetworkReply::ProtocolFailure: an answer larger than its request allows.
    static constexpr int PROTOCOL_FAILURE = 399;

    ~HttpReply() override;

    // The HTTP status; 0 until the head arrives, and for good when no response came. A request that
    // ran out of time or was refused for its size ends with 0 as well: what came of it is no answer.
    int status() const { return status_; }
    int error() const { return error_; }
    // The announced length of the body, -1 when unknown.
    qint64 content_length() const { return content_length_; }
    // The body received so far and not yet read.
    QByteArray read_all();
    // Ends the request as cancelled: `finished` comes before this returns.
    void abort();

signals:
    void head_received();
    void ready_read();
    void download_progress(qint64 received, qint64 total);
    void finished();

private:
    friend class HttpClient;
    HttpReply(const HttpRequest& request, QObject* parent);

    void http_head(int status, qint64 content_length) override;
    void http_data() override;
    void http_progress(qint64 received, qint64 total) override;
    void http_finished(int status, int error) override;

    // Takes what the exchange holds into the body; false when that passes the limit, which ends
    // the request.
    bool take_body();
    // Ends the request as no answer: the exchange goes at once, with whatever it still holds.
    void refuse(int error);
    void finish(int status, int error);

    std::unique_ptr<HttpExchange> exchange_;
    QByteArray body_;
    qint64 max_body_bytes_ = 0;
    qint64 received_ = 0;
    int status_ = 0;
    int error_ = NETWORK_OK;
    qint64 content_length_ = -1;
    bool finished_ = false;
};
