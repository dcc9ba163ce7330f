/*
 * Pairs each request with a reply and starts it on a transport obtained at first use; send()
 * stores the running exchange in the reply or, without a transport, queues its failure.
 */
#include "core/HttpClient.h"

#include "core/HttpReply.h"
#include "core/HttpTransport.h"

#include <QMetaObject>

HttpClient::HttpClient(HttpTransport* transport, QObject* parent) : QObject(parent), transport_(transport) {}

HttpClient::~HttpClient()
{
    // The exchanges go before the transport they run on.
    qDeleteAll(findChildren<HttpReply*>(Qt::FindDirectChildrenOnly));
}

HttpTransport* HttpClient::transport()
{
    if (!transport_ && !module_opened_) {
        // Set before the attempt, so a failed load is not repeated at the next request.
        module_opened_ = true;
        own_transport_ = NetworkModule::open_transport();
        transport_ = own_transport_.get();
    }
    return transport_;
}

HttpReply* HttpClient::send(const HttpRequest& request)
{
    auto* reply = new HttpReply(request, this);
    if (HttpTransport* transport = this->transport()) {
        reply->exchange_ = transport->start(request, reply);
        return reply;
    }
    // Queued so that the caller can connect to the reply first.
    QMetaObject::invokeMethod(
        reply, [reply] { reply->http_finished(0, HttpReply::UNKNOWN_NETWORK_ERROR); }, Qt::QueuedConnection);
    return reply;
}
