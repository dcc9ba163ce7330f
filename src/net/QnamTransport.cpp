/*
 * Runs HTTP requests on a Qt access manager and relays each reply's signals to a listener. start()
 * hands the caller an exchange that controls the reply; the event loop then drives the listener,
 * and body bytes are fetched through read_all(). The connections hold the listener as a raw
 * pointer, so it must stay alive until the exchange is destroyed.
 */
#include "net/QnamTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

// Qt Network reads ahead without bound unless told otherwise, so a large answer would sit whole in
// memory however early the game refuses it. The listener reads at every chunk, so a small window
// costs nothing in speed.
constexpr qint64 READ_WINDOW_BYTES = 256 * 1024;

class QnamExchange : public HttpExchange {
public:
    // The reply is also the context object of the connections, so they vanish with it.
    QnamExchange(QNetworkReply* reply, HttpListener* listener) : reply_(reply)
    {
        reply->setReadBufferSize(READ_WINDOW_BYTES);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, listener] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            // A length of -1 tells the listener that the size is unknown.
            listener->http_head(status_of(reply), length.isValid() ? length.toLongLong() : -1);
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [listener] { listener->http_data(); });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [listener](qint64 received, qint64 total) { listener->http_progress(received, total); });
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [reply, listener] { listener->http_finished(status_of(reply), int(reply->error())); });
    }

    ~QnamExchange() override
    {
        // The reply belongs to its manager and may already have been deleted with it; QPointer is
        // null then.
        if (!reply_)
            return;
        // Disconnecting comes first because abort() emits finished, which would call the listener
        // during destruction. deleteLater() allows the exchange to be destroyed from within one of
        // the reply's own signals.
        reply_->disconnect();
        reply_->abort();
        reply_->deleteLater();
    }

    void abort() override
    {
        // The connections stay in place here, so aborting a running request still ends in
        // http_finished with an error code.
        if (reply_)
            reply_->abort();
    }

    QByteArray read_all() override { return reply_ ? reply_->readAll() : QByteArray(); }

private:
    static int status_of(QNetworkReply* reply)
    {
        // Without a response from the server the attribute is invalid and this gives 0.
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    QPointer<QNetworkReply> reply_;
};

} // namespace

// own_network_ is declared before network_, so it is already set when get() is called on it.
QnamTransport::QnamTransport(QNetworkAccessManager* network)
    : own_network_(network ? nullptr : std::make_unique<QNetworkAccessManager>())
    , network_(network ? network : own_network_.get())
{
}

QnamTransport::~QnamTransport() = default;

std::unique_ptr<HttpExchange> QnamTransport::start(const HttpRequest& request, HttpListener* listener)
{
    QNetworkRequest outgoing(request.url);
    for (const auto& [name, value] : request.headers)
        outgoing.setRawHeader(name, value);
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          request.redirects == HttpRequest::Redirects::SameOrigin
                              ? QNetworkRequest::SameOriginRedirectPolicy
                              : QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkReply* reply = nullptr;
    // The body is sent only in the last branch; for GET and HEAD it is ignored.
    if (request.method == "GET")
        reply = network_->get(outgoing);
    else if (request.method == "HEAD")
        reply = network_->head(outgoing);
    else
        reply = network_->sendCustomRequest(outgoing, request.method, request.body);
    return std::make_unique<QnamExchange>(reply, listener);
}
