/*
 * Code that sends through the manager gets back a reply straight away, while the answer is already
 * decided: createRequest records what was sent, asks the responder synchronously and wraps the
 * result in a Reply. That reply queues its own delivery, so the caller can connect its slots
 * before the first signal. Delivery and abort both end in finish, and each first checks whether
 * the reply has already finished. The request log grows until it is cleared.
 */
#pragma once

#include <QBuffer>
#include <QList>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "net/QnamTransport.h"

#include <algorithm>
#include <functional>
#include <optional>

// A network access manager that answers every request itself, with an HTTP status and a body (or
// a transport failure), without opening a socket. The answer arrives on the event loop like a real
// one: metadata, the body, then `finished`. Used by the fuzzers and by tests that need exact
// responses quickly.
namespace Canned {

struct Answer {
    // A default Answer has no status, so it stands for a failed connection rather than an empty
    // success.
    std::optional<int> status; // nullopt: the transport failed (connection refused)
    QByteArray body;
};

struct Request {
    QByteArray method;
    QUrl url;
    QByteArray body;
    QByteArray authorization;
};

class Reply : public QNetworkReply {
public:
    Reply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, Answer answer,
          QObject* parent)
        : QNetworkReply(parent), answer_(std::move(answer))
    {
        setOperation(operation);
        setRequest(request);
        setUrl(request.url());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // Queued because a signal emitted from the constructor would reach nobody. With the reply
        // as context, the call is dropped if the reply is deleted first.
        QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
    }

    void abort() override
    {
        if (isFinished())
            return;
        // Emptied before the signals, so a handler of the cancellation finds nothing left to read.
        answer_.body.clear();
        offset_ = 0;
        setError(OperationCanceledError, QStringLiteral("Operation canceled"));
        emit errorOccurred(OperationCanceledError);
        finish();
    }

    bool isSequential() const override { return true; }
    // With 4 bytes of a 10-byte body read, this gives 6 plus whatever the base class holds.
    qint64 bytesAvailable() const override { return answer_.body.size() - offset_ + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, answer_.body.size() - offset_);
        // Zero means nothing to read yet, -1 means the end; only a finished reply may report the
        // end.
        if (n <= 0)
            return isFinished() ? -1 : 0;
        std::copy_n(answer_.body.constData() + offset_, n, data);
        offset_ += n;
        return n;
    }

private:
    // HTTP errors as Qt reports them next to the status.
    static NetworkError error_of(int status)
    {
        switch (status) {
        case 401: return AuthenticationRequiredError;
        case 403: return ContentAccessDenied;
        case 404: return ContentNotFoundError;
        case 405: return ContentOperationNotPermittedError;
        case 409: return ContentConflictError;
        case 410: return ContentGoneError;
        case 500: return InternalServerError;
        case 501: return OperationNotImplementedError;
        case 503: return ServiceUnavailableError;
        default: break;
        }
        // Statuses without their own case fall back by range: 418 becomes UnknownContentError, 502
        // UnknownServerError, and 204 or 302 no error.
        if (status >= 400 && status < 500)
            return UnknownContentError;
        if (status >= 500)
            return UnknownServerError;
        return NoError;
    }

    // Handlers must discard the reply with deleteLater, not delete, because its state is read
    // again after most signals.
    void deliver()
    {
        // Every handler below may abort the reply, which finishes it at once.
        if (isFinished())
            return;
        if (!answer_.status) {
            setError(ConnectionRefusedError, QStringLiteral("Connection refused"));
            emit errorOccurred(ConnectionRefusedError);
            finish();
            return;
        }
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, *answer_.status);
        setHeader(QNetworkRequest::ContentLengthHeader, answer_.body.size());
        emit metaDataChanged();
        if (isFinished())
            return;
        const qint64 size = answer_.body.size();
        if (size > 0) {
            emit readyRead();
            if (isFinished())
                return;
            emit downloadProgress(size, size);
            if (isFinished())
                return;
        }
        // Raised after the body is announced, so the body of a 404 can still be read in the error
        // handler.
        if (const NetworkError error = error_of(*answer_.status); error != NoError) {
            setError(error, QStringLiteral("HTTP %1").arg(*answer_.status));
            emit errorOccurred(error);
            if (isFinished())
                return;
        }
        finish();
    }

    void finish()
    {
        // Set before the signal, so a handler of finished sees a finished reply and its abort does
        // nothing.
        setFinished(true);
        emit finished();
    }

    Answer answer_;
    qint64 offset_ = 0;
};

class Network : public QNetworkAccessManager {
public:
    using Responder = std::function<Answer(const Request&)>;

    explicit Network(Responder responder = {}, QObject* parent = nullptr)
        : QNetworkAccessManager(parent), responder_(std::move(responder))
    {
    }

    // What the services are handed: requests through this manager.
    HttpTransport* transport() { return &transport_; }

    void set_responder(Responder responder) { responder_ = std::move(responder); }
    const QList<Request>& requests() const { return requests_; }
    void clear_requests() { requests_.clear(); }

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoing) override
    {
        Request seen;
        seen.method = method_of(operation, request);
        seen.url = request.url();
        // Reading consumes the device, so the responder gets the body from the record.
        seen.body = outgoing ? outgoing->readAll() : QByteArray();
        seen.authorization = request.rawHeader("Authorization");
        // Logged before the responder runs, so a responder that counts requests() already sees
        // this one.
        requests_.append(seen);
        Answer answer = responder_ ? responder_(seen) : Answer{};
        // The manager is the parent and deletes replies that the caller has not.
        return new Reply(operation, request, std::move(answer), this);
    }

private:
    static QByteArray method_of(Operation operation, const QNetworkRequest& request)
    {
        switch (operation) {
        case GetOperation: return "GET";
        case HeadOperation: return "HEAD";
        case PostOperation: return "POST";
        case PutOperation: return "PUT";
        case DeleteOperation: return "DELETE";
        // Custom verbs such as PATCH arrive as a custom operation, with the verb in this
        // attribute.
        default: return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
        }
    }

    Responder responder_;
    QList<Request> requests_;
    QnamTransport transport_{this};
};

} // namespace Canned
