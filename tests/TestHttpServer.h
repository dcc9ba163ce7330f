#pragma once

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <functional>
#include <memory>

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
        // The head goes at once, then the body one byte every drip_ms milliseconds.
        int drip_ms = 0;
        // The body is this many bytes of filler (see generated()) instead, written as the client
        // takes them, so that a huge one is never held whole.
        qint64 generated = 0;
    };

    using Handler = std::function<Response(const Request&)>;

    static Response json(const QJsonObject& object, int status = 200)
    {
        Response r;
        r.status = status;
        r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
        return r;
    }

    // `size` bytes of filler, byte i of a body being char(i % 251): the same whatever the chunks.
    static Response generated(qint64 size, bool send_length = true)
    {
        Response r = raw(200, QByteArray(), "application/octet-stream");
        r.generated = size;
        r.send_length = send_length;
        return r;
    }
    static QByteArray filler_block()
    {
        // A whole number of periods, so blocks follow each other seamlessly.
        QByteArray block(251 * 4096, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char(i % 251);
        return block;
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
    // Body bytes handed to the sockets so far, of every response.
    qint64 body_bytes_sent() const { return body_bytes_sent_; }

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
        const qint64 length = response.generated > 0 ? response.generated : response.body.size();
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
        out += "Content-Type: " + response.content_type + "\r\n";
        if (response.send_length)
            out += "Content-Length: " + QByteArray::number(length) + "\r\n";
        if (!response.location.isEmpty())
            out += "Location: " + response.location + "\r\n";
        out += "Connection: close\r\n\r\n";
        socket->write(out);
        if (response.generated > 0)
            generate(socket, response.generated);
        else if (response.drip_ms > 0)
            drip(socket, response.body, response.drip_ms);
        else
            send_body(socket, response.body);
    }

    void send_body(QTcpSocket* socket, const QByteArray& body)
    {
        socket->write(body);
        body_bytes_sent_ += body.size();
        socket->disconnectFromHost();
    }

    void drip(QTcpSocket* socket, const QByteArray& body, int ms)
    {
        auto* timer = new QTimer(socket);
        auto next = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, body, next] {
            if (*next >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*next)++, 1));
            ++body_bytes_sent_;
        });
        timer->start(ms);
    }

    // Keeps at most two blocks (2 MiB) waiting in the socket: what the client does not take stays
    // unsent.
    void generate(QTcpSocket* socket, qint64 size)
    {
        auto left = std::make_shared<qint64>(size);
        auto pump = [this, socket, left] {
            static const QByteArray block = filler_block();
            while (*left > 0 && socket->bytesToWrite() < 2 * block.size()) {
                const qint64 n = std::min<qint64>(*left, block.size());
                socket->write(block.constData(), n);
                *left -= n;
                body_bytes_sent_ += n;
            }
            if (*left == 0) {
                *left = -1;
                socket->disconnectFromHost();
            }
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
    }

    QTcpServer server_;
    QHash<QByteArray, Handler> routes_;
    QList<Request> requests_;
    qint64 body_bytes_sent_ = 0;
};
