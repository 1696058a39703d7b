#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Answers one request on 127.0.0.1 with an endless body, or a head that never ends, from a thread of
// its own and with blocking writes, so it sends as fast as the client takes and never waits for the client's event
// loop. It stops when the peer closes or resets the connection, or when the peer has stopped reading for a while (the
// connection was left open).
class LoopbackHttpEndlessWriter {
public:
    // The last two never finish the head: header lines without end, or one header line without end.
    enum class Framing { announcedLength, chunked, untilClose, headerLines, headerLine };

    // Past `limit` body bytes the writer gives up, so a client that never stops reading fails its
    // test instead of running it for minutes.
    LoopbackHttpEndlessWriter(Framing framing, qint64 limit) : framing(framing), limit(limit) {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener, 1) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
            thread = std::thread([this] { serve(); });
        }
    }
    ~LoopbackHttpEndlessWriter() {
        ::shutdown(listener, SHUT_RDWR);
        if (thread.joinable()) {
            thread.join();
        }
        ::close(listener);
    }

    bool listening() const { return port != 0; }
    QUrl url(const QString& path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    }
    // Body bytes (or, for an endless head, header bytes) the kernel took for sending; final once
    // finished() is true.
    qint64 sent() const { return bodyBytes.load(); }
    bool finished() const { return done.load(); }
    // The peer went away; false when the writer stopped because the peer kept the connection but
    // stopped reading, or because it had sent everything it may.
    bool peerClosed() const { return closedByPeer.load(); }

private:
    void serve() {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            const timeval stalled{3, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &stalled, sizeof stalled);
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &stalled, sizeof stalled);
            if (readRequest(connection)) {
                writeBody(connection);
            }
            ::close(connection);
        }
        done = true;
    }

    static bool readRequest(int connection) {
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return false;
            }
            request.append(buffer, n);
        }
        return true;
    }

    void writeBody(int connection) {
        if (framing == Framing::headerLines || framing == Framing::headerLine) {
            writeHead(connection);
            return;
        }
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
        if (framing == Framing::announcedLength) {
            head += "Content-Length: " + QByteArray::number(qint64(1) << 40) + "\r\n";
        } else if (framing == Framing::chunked) {
            head += "Transfer-Encoding: chunked\r\n";
        } else {
            head += "Connection: close\r\n";
        }
        head += "\r\n";
        if (!sendAll(connection, head)) {
            return;
        }
        const QByteArray body(64 * 1024, 'x');
        const QByteArray piece =
            framing == Framing::chunked ? QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n" : body;
        while (bodyBytes.load() < limit) {
            if (!sendAll(connection, piece)) {
                return;
            }
            bodyBytes += body.size();
        }
    }

    void writeHead(int connection) {
        QByteArray head = "HTTP/1.1 200 OK\r\n";
        if (framing == Framing::headerLine) {
            head += "X-Filler: ";
        }
        if (!sendAll(connection, head)) {
            return;
        }
        QByteArray piece;
        if (framing == Framing::headerLines) {
            const QByteArray line = "X-Filler: " + QByteArray(52, 'x') + "\r\n";
            while (piece.size() < 64 * 1024) {
                piece += line;
            }
        } else {
            piece = QByteArray(64 * 1024, 'x');
        }
        while (bodyBytes.load() < limit) {
            if (!sendAll(connection, piece)) {
                return;
            }
            bodyBytes += piece.size();
        }
    }

    bool sendAll(int connection, const QByteArray& data) {
        for (qsizetype offset = 0; offset < data.size();) {
            const ssize_t n = ::send(connection, data.constData() + offset, size_t(data.size() - offset), MSG_NOSIGNAL);
            if (n < 0) {
                closedByPeer = errno == EPIPE || errno == ECONNRESET;
                return false;
            }
            offset += n;
        }
        return true;
    }

    const Framing framing;
    const qint64 limit;
    int listener = -1;
    quint16 port = 0;
    std::thread thread;
    std::atomic<qint64> bodyBytes = 0;
    std::atomic_bool done = false;
    std::atomic_bool closedByPeer = false;
};
