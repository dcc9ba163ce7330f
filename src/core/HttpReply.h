#pragma once

#include "core/HttpTransport.h"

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

    ~HttpReply() override;

    // The HTTP status; 0 until the head arrives, and for good when no response came.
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
    explicit HttpReply(QObject* parent);

    void http_head(int status, qint64 content_length) override;
    void http_data() override;
    void http_progress(qint64 received, qint64 total) override;
    void http_finished(int status, int error) override;

    std::unique_ptr<HttpExchange> exchange_;
    int status_ = 0;
    int error_ = NETWORK_OK;
    qint64 content_length_ = -1;
    bool finished_ = false;
};
