#pragma once

#include "core/HttpTransport.h"

#include <memory>

class QNetworkAccessManager;

// HTTP through Qt Network's access manager.
class QnamTransport : public HttpTransport {
public:
    // Without a manager the transport makes its own. A manager handed in (tests answer with canned
    // responses through one) must outlive the transport.
    explicit QnamTransport(QNetworkAccessManager* network = nullptr);
    ~QnamTransport() override;

    std::unique_ptr<HttpExchange> start(const HttpRequest& request, HttpListener* listener) override;

private:
    std::unique_ptr<QNetworkAccessManager> own_network_;
    QNetworkAccessManager* network_ = nullptr;
};
