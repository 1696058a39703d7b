#include "Util/CappedHttp.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TestRegistry.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Response = LoopbackHttpServer::Response;

constexpr qint64 cap = 1024 * 1024;
// A server that never stops: far more than any transfer could take in a test run.
constexpr qint64 endless = qint64(1) << 40;
// Far more than a capped transfer may take: past this the writer gives up, so a fault fails the
// test instead of running it for minutes.
constexpr qint64 writerLimit = cap + 256 * 1024 * 1024;

enum class Framing { announcedLength, chunked, untilClose };

// Answers one request on 127.0.0.1 with an endless body, from a thread of its own and with blocking
// writes, so it sends as fast as the client takes and never waits for the client's event loop. It
// stops when the peer closes or resets the connection, or when the peer has stopped reading for a
// while (the connection was left open).
class EndlessWriter {
public:
    explicit EndlessWriter(Framing framing) : framing(framing) {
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
    ~EndlessWriter() {
        ::shutdown(listener, SHUT_RDWR);
        if (thread.joinable()) {
            thread.join();
        }
        ::close(listener);
    }

    bool listening() const { return port != 0; }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed").arg(port)); }
    // Body bytes the kernel took for sending; final once finished() is true.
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
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
        if (framing == Framing::announcedLength) {
            head += "Content-Length: " + QByteArray::number(endless) + "\r\n";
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
        while (bodyBytes.load() < writerLimit) {
            if (!sendAll(connection, piece)) {
                return;
            }
            bodyBytes += body.size();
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
    int listener = -1;
    quint16 port = 0;
    std::thread thread;
    std::atomic<qint64> bodyBytes = 0;
    std::atomic_bool done = false;
    std::atomic_bool closedByPeer = false;
};

// A capped fetch: the body goes into the result, or with `sunk` to a sink that counts it; with an
// `upload` it is a POST of that.
CappedHttp::Result fetch(QNetworkAccessManager* network, const QUrl& url, qint64* sunk, const QByteArray& upload = {}) {
    const QNetworkRequest request(url);
    const auto idle = std::chrono::seconds(30);
    const auto deadline = std::chrono::seconds(60);
    if (sunk) {
        return QCoro::waitFor(CappedHttp::receive(network, request, cap, idle, deadline, [sunk](QByteArrayView piece) {
            *sunk += piece.size();
            return true;
        }));
    }
    return QCoro::waitFor(
        CappedHttp::send(network, request, upload.isEmpty() ? "GET" : "POST", upload, cap, idle, deadline));
}

} // namespace

Q_DECLARE_METATYPE(Framing)

// One capped exchange against a server on this machine.
class CappedHttpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A body past the cap ends the transfer there: the connection is closed and the server gets
    // rid of little more than the cap, however fast it sends and however long it would go on.
    void anEndlessBodyIsCutOffAtTheCap_data() {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("toSink");
        QTest::newRow("announced length") << false << false;
        QTest::newRow("announced length, to a sink") << false << true;
    }
    void anEndlessBodyIsCutOffAtTheCap() {
        QFETCH(bool, chunked);
        QFETCH(bool, toSink);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(Response::oversized(endless, chunked));
        QNetworkAccessManager* network = CappedHttp::makeNetwork(this);
        qint64 sunk = 0;
        const CappedHttp::Result result = fetch(network, server.url(), toSink ? &sunk : nullptr);
        QVERIFY(result.tooLarge);
        QVERIFY(!result.ok());
        QVERIFY(result.body.isEmpty());
        QVERIFY(sunk <= cap);
        // The connection goes; a reply that only stopped taking the body would keep it and go on reading.
        QTRY_COMPARE(server.openConnections(), 0);
        const qint64 sent = server.bodyBytesSent;
        QTest::qWait(200);
        QCOMPARE(server.bodyBytesSent, sent);
        // The cap, what the reply may read ahead, and what the system's socket buffers hold.
        QVERIFY2(sent < cap + 16 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes sent").arg(sent)));
        delete network;
    }

    // Also when the server writes from a thread of its own as fast as the client reads, whatever
    // the body's framing: the client closes the connection at the cap instead of reading on.
    void aFastEndlessBodyIsCutOffAtTheCap_data() {
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<bool>("toSink");
        QTest::addColumn<QByteArray>("upload");
        QTest::newRow("announced length") << Framing::announcedLength << false << QByteArray();
        QTest::newRow("chunked") << Framing::chunked << false << QByteArray();
        QTest::newRow("until close") << Framing::untilClose << false << QByteArray();
        QTest::newRow("chunked, to a sink") << Framing::chunked << true << QByteArray();
        QTest::newRow("until close, to a sink") << Framing::untilClose << true << QByteArray();
        QTest::newRow("chunked, after a request body") << Framing::chunked << false << QByteArray("{}");
    }
    void aFastEndlessBodyIsCutOffAtTheCap() {
        QFETCH(Framing, framing);
        QFETCH(bool, toSink);
        QFETCH(QByteArray, upload);
        EndlessWriter server(framing);
        QVERIFY(server.listening());
        // Gone before the server, also when a check fails: the server's writes end with the connection.
        const std::unique_ptr<QNetworkAccessManager> network(CappedHttp::makeNetwork(nullptr));
        qint64 sunk = 0;
        const CappedHttp::Result result = fetch(network.get(), server.url(), toSink ? &sunk : nullptr, upload);
        QVERIFY(result.tooLarge);
        QVERIFY(!result.ok());
        QVERIFY(result.body.isEmpty());
        QVERIFY(sunk <= cap);
        QTRY_VERIFY_WITH_TIMEOUT(server.finished(), 8000);
        const qint64 sent = server.sent();
        QVERIFY2(server.peerClosed(),
                 qPrintable(QStringLiteral("writer stopped after %1 bytes with the connection open").arg(sent)));
        // The cap, what the reply may read ahead, and what the system's socket buffers hold.
        QVERIFY2(sent < cap + 16 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes sent").arg(sent)));
    }
};

QUILLFEN_TEST(CappedHttpTest)
#include "CappedHttpTest.moc"
