#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>
#include <memory>
#include <optional>
#include <utility>

// An HTTP/1.1 server on 127.0.0.1 at a port of the system's choosing, plain or over TLS, for tests
// of network clients: it records every request and answers from a script, including answers that
// misbehave (a stalled or cut-off answer, a redirect, a body far larger than any client should
// accept, bytes that are not HTTP at all).
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Header = std::pair<QByteArray, QByteArray>;

    struct Request {
        QByteArray method;
        // As sent: the path and the query.
        QByteArray target;
        QList<Header> headers;
        QByteArray body;

        // The target without its query.
        QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
        // The first header of that name, compared without case; empty when absent.
        QByteArray header(const QByteArray& name) const;
    };

    struct Response {
        enum class Ending {
            complete,
            // Sends nothing more and keeps the connection open.
            stall,
            // Closes the connection.
            close,
        };

        int status = 200;
        QList<Header> headers;
        QByteArray body;
        // When not negative, the body is this many bytes of 'x', made while sending instead of `body`.
        qint64 generatedSize = -1;
        bool chunked = false;
        // The Content-Length sent; by default the body's size. Never sent with a chunked body.
        std::optional<qint64> announcedLength;
        Ending ending = Ending::complete;
        // For a stall or a close: the body bytes sent first; -1 stops before the status line.
        qint64 bytesBeforeEnding = -1;
        // When positive, the body (or `raw`) goes out one byte at a time, this long apart.
        int trickleIntervalMs = 0;
        // When not null, sent as it is in place of the status line, headers and body.
        QByteArray raw;

        static Response text(int status, const QByteArray& body, const QByteArray& contentType = "text/plain");
        static Response json(int status, const QByteArray& body) { return text(status, body, "application/json"); }
        static Response redirect(int status, const QByteArray& location);
        // A body of `size` bytes, with Content-Length or chunked.
        static Response oversized(qint64 size, bool chunked);
        // Headers promising `announced` bytes, then `sent` of them, then nothing (stall) or the end.
        static Response cutOff(Ending ending, qint64 sent = -1, qint64 announced = 1024);
        // A complete answer whose body arrives a byte every `intervalMs`.
        static Response trickle(const QByteArray& body, int intervalMs);
        // `bytes` as they are, then the connection closed, kept open or left to the client.
        static Response verbatim(const QByteArray& bytes, Ending ending = Ending::close);
        // `bytes` as they are, head and all, a byte every `intervalMs`, then the connection kept open.
        static Response drip(const QByteArray& bytes, int intervalMs);
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    // Listens on 127.0.0.1 at a free port.
    bool listen();
    // The same over TLS, with the certificate and key `tls` holds.
    bool listen(const QSslConfiguration& tls);
    quint16 port() const { return server ? server->serverPort() : 0; }
    // http://127.0.0.1:<port><pathAndQuery>, https:// over TLS; `host` may name this machine otherwise.
    QUrl url(const QString& pathAndQuery = QStringLiteral("/"),
             const QString& host = QStringLiteral("127.0.0.1")) const;

    // Answers the next request whatever its path; queued answers go first, in order.
    void enqueue(Response response) { queue.enqueue(std::move(response)); }
    // Answers every request to this path (the query is ignored) once the queue is empty.
    void route(const QByteArray& path, Response response) { routes.insert(path, std::move(response)); }
    // The answer to every other request.
    Response fallback = Response::text(404, "not found");

    // Every request received, in order.
    QList<Request> requests;
    // Body bytes written to clients so far, over all answers; every byte of a dripped answer.
    qint64 bodyBytesSent = 0;
    // Connections the clients have not closed yet.
    int openConnections() const { return int(connections.size()); }

Q_SIGNALS:
    void requestReceived(const LoopbackHttpServer::Request& request);

private:
    struct Connection;

    void accept();
    void readRequests(Connection* connection);
    void answer(Connection* connection, Response response);
    void sendMore(Connection* connection);
    void trickleMore(Connection* connection);
    void finish(Connection* connection);
    void drop(Connection* connection);

    std::unique_ptr<QTcpServer> server;
    bool secure = false;
    QQueue<Response> queue;
    QHash<QByteArray, Response> routes;
    QList<std::shared_ptr<Connection>> connections;
};
