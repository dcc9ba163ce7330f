#pragma once

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

// A scripted HTTP/1.1 responder on 127.0.0.1 for the network tests. Each route answers with a
// fixed response or a handler; every request is recorded. One request per connection.
class TestHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray target;                  // path and query as sent
        QString path;                       // without the query
        QUrlQuery query;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };

    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray content_type = "application/json";
        bool send_length = true;  // false: no Content-Length, the body ends when the connection closes
        bool never_answer = false; // accept the request and keep silent
        QByteArray location;       // sent as the Location header when set
    };

    using Handler = std::function<Response(const Request&)>;

    static Response json(const QJsonObject& object, int status = 200)
    {
        Response r;
        r.status = status;
        r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
        return r;
    }

    static Response raw(int status, const QByteArray& body, const QByteArray& type = "text/html")
    {
        Response r;
        r.status = status;
        r.body = body;
        r.content_type = type;
        return r;
    }

    explicit TestHttpServer(QObject* parent = nullptr) : QObject(parent)
    {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                accept(socket);
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }

    bool is_listening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    QString base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    // A route is a method and a path without its query; later routes replace earlier ones.
    void route(const QByteArray& method, const QString& path, Handler handler)
    {
        routes_.insert(method + ' ' + path.toUtf8(), std::move(handler));
    }
    void route(const QByteArray& method, const QString& path, const Response& response)
    {
        route(method, path, [response](const Request&) { return response; });
    }

    const QList<Request>& requests() const { return requests_; }
    int count(const QString& path) const
    {
        int n = 0;
        for (const Request& r : requests_)
            n += r.path == path ? 1 : 0;
        return n;
    }
    QList<Request> requests_to(const QString& path) const
    {
        QList<Request> out;
        for (const Request& r : requests_)
            if (r.path == path)
                out << r;
        return out;
    }
    void clear_requests() { requests_.clear(); }

    // Stops accepting: later requests find the port closed.
    void close() { server_.close(); }

private:
    void accept(QTcpSocket* socket)
    {
        auto* buffer = new QByteArray;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype head_end = buffer->indexOf("\r\n\r\n");
            if (head_end < 0)
                return;
            Request request;
            const QList<QByteArray> lines = buffer->left(head_end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            if (buffer->size() < head_end + 4 + length)
                return;
            request.body = buffer->mid(head_end + 4, length);
            const QUrl url(QString::fromUtf8(request.target));
            request.path = url.path();
            request.query = QUrlQuery(url);
            buffer->clear();
            requests_ << request;
            respond(socket, request);
        });
    }

    void respond(QTcpSocket* socket, const Request& request)
    {
        const auto it = routes_.constFind(request.method + ' ' + request.path.toUtf8());
        const Response response = it != routes_.cend() ? it.value()(request) : raw(404, "no such route", "text/plain");
        if (response.never_answer)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
        out += "Content-Type: " + response.content_type + "\r\n";
        if (response.send_length)
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        if (!response.location.isEmpty())
            out += "Location: " + response.location + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += response.body;
        socket->write(out);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QByteArray, Handler> routes_;
    QList<Request> requests_;
};
