/*
 * Serves scripted HTTP answers on the loopback interface, driven by socket signals and timers on
 * the event loop. accept() gives a new socket a Connection, readRequests() cuts complete requests
 * out of its buffer, and answer() starts the response taken from the queue or, when that is empty,
 * from the routes. sendMore() or trickleMore() then writes the body piece by piece until finish()
 * ends the answer as scripted. A connection handles one request at a time, and its state must
 * outlive the signal handlers, which hold a plain pointer to it.
 */
#include "Support/LoopbackHttpServer.h"

#include <QPointer>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Also the largest chunk of a chunked body, since a piece is sent as one chunk.
constexpr qint64 pieceSize = 64 * 1024;
// Written ahead of the client while it keeps reading; a client that stops reading stops the body.
constexpr qint64 writeAhead = 256 * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        // Still a valid status line for a code not listed: 418 gives "HTTP/1.1 418 Status".
        return "Status";
    }
}

// HTTP header names ignore case, so a scripted "content-length" also keeps answer() from adding a
// second one.
bool hasHeader(const QList<LoopbackHttpServer::Header>& headers, const QByteArray& name) {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// Progress of one client connection, owned by the connections list. The answer fields are set anew
// by answer() for the request in hand.
struct LoopbackHttpServer::Connection {
    // Becomes null once Qt deletes the socket, which the destructor and the trickle timer check.
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    // An answer is being written; further requests wait in the buffer.
    bool answering = false;
    // After a stall or a close nothing more is read or written.
    bool ended = false;
    // Kept here because sending goes on after answer() has returned.
    Response response;
    qint64 bodySize = 0;
    // Where sending stops: the same as bodySize for a complete answer, possibly less for one that
    // is cut.
    qint64 limit = 0;
    // Body bytes handed to the socket, without chunk framing; for a dripped raw answer it counts
    // the raw bytes.
    qint64 sent = 0;
    // A trickled byte is on its way; the next waits for its timer.
    bool trickling = false;
};

// The first match wins. A missing header gives an empty value, which readRequests() turns into a
// body length of zero.
QByteArray LoopbackHttpServer::Request::header(const QByteArray& name) const {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return header.second;
        }
    }
    return {};
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::text(int status, const QByteArray& body,
                                                                const QByteArray& contentType) {
    Response response;
    response.status = status;
    response.headers = {{"Content-Type", contentType}};
    response.body = body;
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::redirect(int status, const QByteArray& location) {
    Response response;
    response.status = status;
    response.headers = {{"Location", location}};
    return response;
}

// The body is made up of filler while it is sent, so a huge size costs no memory here.
LoopbackHttpServer::Response LoopbackHttpServer::Response::oversized(qint64 size, bool chunked) {
    Response response;
    response.headers = {{"Content-Type", "application/octet-stream"}};
    response.generatedSize = size;
    response.chunked = chunked;
    return response;
}

// cutOff(ending, 10, 100) gives a bodySize of 100 and a limit of 10, so ten bytes follow the head
// before the ending. Zero sends the head alone, and a negative count sends nothing at all.
LoopbackHttpServer::Response LoopbackHttpServer::Response::cutOff(Ending ending, qint64 sent, qint64 announced) {
    Response response;
    response.headers = {{"Content-Type", "application/octet-stream"}};
    response.generatedSize = announced;
    response.ending = ending;
    response.bytesBeforeEnding = sent;
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::trickle(const QByteArray& body, int intervalMs) {
    Response response = text(200, body, "application/octet-stream");
    response.trickleIntervalMs = intervalMs;
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::verbatim(const QByteArray& bytes, Ending ending) {
    Response response;
    // answer() takes a null raw as "not a raw answer", so null input becomes an empty but non-null
    // array.
    response.raw = bytes.isNull() ? QByteArray("") : bytes;
    response.ending = ending;
    return response;
}

// Here the head trickles too, as part of the raw bytes, while trickle() sends its head at once.
// After the last byte the connection stays open and silent.
LoopbackHttpServer::Response LoopbackHttpServer::Response::drip(const QByteArray& bytes, int intervalMs) {
    Response response = verbatim(bytes, Ending::stall);
    response.trickleIntervalMs = intervalMs;
    return response;
}

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent) {}

LoopbackHttpServer::~LoopbackHttpServer() {
    for (const auto& connection : connections) {
        if (connection->socket) {
            // abort() emits disconnected at once; without this, drop() would run on a server that
            // is being destroyed.
            connection->socket->disconnect(this);
            connection->socket->abort();
        }
    }
}

bool LoopbackHttpServer::listen() {
    server = std::make_unique<QTcpServer>();
    connect(server.get(), &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
    // Port 0 lets the system pick a free port, so servers can run side by side.
    return server->listen(QHostAddress::LocalHost, 0);
}

bool LoopbackHttpServer::listen(const QSslConfiguration& tls) {
    auto encrypted = std::make_unique<QSslServer>();
    // Set while the pointer still has the QSslServer type; the server member knows it only as a
    // QTcpServer.
    encrypted->setSslConfiguration(tls);
    server = std::move(encrypted);
    secure = true;
    // A connection is pending only once its handshake is done, after newConnection.
    connect(server.get(), &QTcpServer::pendingConnectionAvailable, this, &LoopbackHttpServer::accept);
    return server->listen(QHostAddress::LocalHost, 0);
}

// The path goes in last because arg() would take an escape in it, such as the %2 of "%2F", for a
// place marker.
QUrl LoopbackHttpServer::url(const QString& pathAndQuery, const QString& host) const {
    return QUrl(QStringLiteral("%1://%2:%3%4")
                    .arg(secure ? QStringLiteral("https") : QStringLiteral("http"), host)
                    .arg(port())
                    .arg(pathAndQuery));
}

void LoopbackHttpServer::accept() {
    // One signal may stand for several waiting connections, so the loop takes them until none is
    // left.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        Connection* raw = connection.get();
        connections.append(connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readRequests(raw); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, raw] { sendMore(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] { drop(raw); });
        // Bytes may have arrived before readyRead was connected, and no signal would announce them
        // again.
        readRequests(raw);
    }
}

// Runs on new data and again from finish(), so requests sent back to back are answered in order.
// An incomplete request stays in the buffer until more arrives.
void LoopbackHttpServer::readRequests(Connection* connection) {
    connection->buffer += connection->socket->readAll();
    while (!connection->answering && !connection->ended) {
        const qsizetype headEnd = connection->buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return;
        }
        Request request;
        const QList<QByteArray> lines = connection->buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Only the first colon separates, so "Host: localhost:80" keeps "localhost:80" as its
            // value. trimmed() also removes the carriage return left by the split.
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) {
                request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
            }
        }
        const qint64 length = request.header("Content-Length").toLongLong();
        // The 4 is the blank line that ends the head: with headEnd 50 and a length of 10, the
        // request is complete at 64 bytes.
        if (connection->buffer.size() < headEnd + 4 + length) {
            return;
        }
        request.body = connection->buffer.mid(headEnd + 4, length);
        // Must come before answer(), which can reach this function again through finish() and
        // would parse the same request twice.
        connection->buffer.remove(0, headEnd + 4 + length);
        requests.append(request);
        // Emitted before the queue is looked at, so a directly connected slot can still enqueue
        // the answer to this very request.
        Q_EMIT requestReceived(request);
        if (!queue.isEmpty()) {
            answer(connection, queue.dequeue());
        } else {
            answer(connection, routes.value(request.path(), fallback));
        }
    }
}

// Takes one of four ways: raw bytes one at a time, raw bytes at once, an ending with nothing sent,
// or a head followed by the body.
void LoopbackHttpServer::answer(Connection* connection, Response response) {
    connection->answering = true;
    connection->response = std::move(response);
    const Response& r = connection->response;
    connection->sent = 0;
    if (!r.raw.isNull() && r.trickleIntervalMs > 0) {
        connection->bodySize = connection->limit = r.raw.size();
        trickleMore(connection);
        return;
    }
    if (!r.raw.isNull()) {
        connection->socket->write(r.raw);
        connection->limit = 0;
        finish(connection);
        return;
    }
    // A generatedSize of zero or more replaces the body; a negative one means the body itself is
    // sent.
    connection->bodySize = r.generatedSize >= 0 ? r.generatedSize : r.body.size();
    const bool cut = r.ending != Response::Ending::complete;
    if (cut && r.bytesBeforeEnding < 0) {
        finish(connection);
        return;
    }
    connection->limit = cut ? qMin(r.bytesBeforeEnding, connection->bodySize) : connection->bodySize;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
    for (const auto& [name, value] : r.headers) {
        head += name + ": " + value + "\r\n";
    }
    if (r.chunked) {
        // A chunked answer gets no Content-Length from here, because the two framings exclude each
        // other.
        head += "Transfer-Encoding: chunked\r\n";
    } else if (!hasHeader(r.headers, "Content-Length")) {
        head += "Content-Length: " + QByteArray::number(r.announcedLength.value_or(connection->bodySize)) + "\r\n";
    }
    head += "\r\n";
    connection->socket->write(head);
    sendMore(connection);
}

void LoopbackHttpServer::sendMore(Connection* connection) {
    // bytesWritten also arrives after the answer is finished, when there is nothing left to send.
    if (!connection->answering) {
        return;
    }
    const Response& r = connection->response;
    QTcpSocket* socket = connection->socket;
    if (r.trickleIntervalMs > 0) {
        trickleMore(connection);
        return;
    }
    // Stops once 256 KiB wait unsent and resumes with the next bytesWritten, so memory stays
    // bounded. A 150 KiB body goes out as pieces of 65536, 65536 and 22528 bytes.
    while (connection->sent < connection->limit && socket->bytesToWrite() < writeAhead) {
        const qint64 n = qMin(pieceSize, connection->limit - connection->sent);
        const QByteArray piece = r.generatedSize >= 0 ? QByteArray(n, 'x') : r.body.mid(connection->sent, n);
        if (r.chunked) {
            // Chunk sizes are hexadecimal: a full piece of 65536 bytes is announced as 10000.
            socket->write(QByteArray::number(n, 16) + "\r\n" + piece + "\r\n");
        } else {
            socket->write(piece);
        }
        connection->sent += n;
        bodyBytesSent += n;
    }
    // An empty body gets here without entering the loop. Do not use r after finish(), which may
    // start the next answer and overwrite the response it refers to.
    if (connection->sent >= connection->limit) {
        finish(connection);
    }
}

void LoopbackHttpServer::trickleMore(Connection* connection) {
    // The byte just written raises bytesWritten, which leads back here through sendMore(); without
    // this check the next byte would go out before its interval is over.
    if (connection->trickling) {
        return;
    }
    // Reached one interval after the last byte: three bytes at 100 ms leave at about 0, 100 and
    // 200, and the answer finishes at 300.
    if (connection->sent >= connection->limit) {
        finish(connection);
        return;
    }
    const Response& r = connection->response;
    const QByteArray& source = r.raw.isNull() ? r.body : r.raw;
    const QByteArray byte = r.generatedSize >= 0 ? QByteArray(1, 'x') : source.mid(connection->sent, 1);
    connection->socket->write(r.chunked ? "1\r\n" + byte + "\r\n" : byte);
    ++connection->sent;
    ++bodyBytesSent;
    connection->trickling = true;
    // The connection may be dropped before the timer fires, so the timer holds a weak reference
    // and does nothing if it has gone.
    std::weak_ptr<Connection> held;
    for (const auto& candidate : connections) {
        if (candidate.get() == connection) {
            held = candidate;
        }
    }
    QTimer::singleShot(r.trickleIntervalMs, this, [this, held] {
        if (const auto alive = held.lock(); alive && alive->socket) {
            alive->trickling = false;
            trickleMore(alive.get());
        }
    });
}

void LoopbackHttpServer::finish(Connection* connection) {
    // Cleared first, or readRequests() below would not take up the next request.
    connection->answering = false;
    switch (connection->response.ending) {
    case Response::Ending::complete:
        // Only a complete answer gets the closing zero chunk; its absence is how a client can tell
        // that a chunked body was cut.
        if (connection->response.chunked) {
            connection->socket->write("0\r\n\r\n");
        }
        // The client may already have sent its next request on this connection.
        readRequests(connection);
        break;
    case Response::Ending::stall:
        // The socket stays open without another byte, so the client has to give up by itself.
        connection->ended = true;
        break;
    case Response::Ending::close:
        connection->ended = true;
        // Unlike abort(), this sends what is still buffered before closing, so the client gets the
        // bytes meant to precede the cut.
        connection->socket->disconnectFromHost();
        break;
    }
}

void LoopbackHttpServer::drop(Connection* connection) {
    // Ends the handlers that hold the plain pointer before the connection is removed. The socket
    // is deleted later because this runs inside its own signal.
    connection->socket->disconnect(this);
    connection->socket->deleteLater();
    // Later: a close may be reported while the connection's own answer is still being written.
    QMetaObject::invokeMethod(
        this,
        [this, connection] {
            connections.removeIf([connection](const auto& held) { return held.get() == connection; });
        },
        Qt::QueuedConnection);
}
