#include "Util/CappedHttp.h"
#include "Support/LoopbackHttpEndlessWriter.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QCoro/QCoroTask>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslKey>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

using Response = LoopbackHttpServer::Response;

constexpr qint64 cap = 1024 * 1024;
// A server that never stops: far more than any transfer could take in a test run.
constexpr qint64 endless = qint64(1) << 40;
// Far more than a capped transfer may take.
constexpr qint64 writerLimit = cap + 256 * 1024 * 1024;

using Framing = LoopbackHttpEndlessWriter::Framing;

// How a server keeps a transfer waiting: silent, or sending a byte now and then in its body or head.
enum class Slow { stall, trickleBody, dripHead };

// A capped fetch: the body goes into the result, or with `sunk` to a sink that counts it; with an
// `upload` it is a POST of that.
CappedHttp::Result fetch(CappedHttp::Network* network, const QUrl& url, qint64* sunk, const QByteArray& upload = {}) {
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

// A head of exactly `size` bytes announcing a two-byte body, filled up with header lines of
// `lineSize` (at least 6) bytes.
QByteArray headOf(qsizetype size, qsizetype lineSize) {
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
    qsizetype left = size - head.size() - 2;
    while (left > 0) {
        // The last line takes what is left, so that none is shorter than "X-: \r\n".
        const qsizetype line = left - lineSize < 6 ? left : lineSize;
        head += "X-" + QByteArray(line - 6, 'x') + ": \r\n";
        left -= line;
    }
    return head + "\r\n";
}

QSslConfiguration serving(const QString& name) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(
        QSslCertificate(readFile(QStringLiteral(QUILLFEN_TEST_DATA "/CappedHttp-%1.crt").arg(name))));
    configuration.setPrivateKey(
        QSslKey(readFile(QStringLiteral(QUILLFEN_TEST_DATA "/CappedHttp-%1.key").arg(name)), QSsl::Ec));
    return configuration;
}

} // namespace

Q_DECLARE_METATYPE(LoopbackHttpEndlessWriter::Framing)
Q_DECLARE_METATYPE(LoopbackHttpServer::Response::Ending)
Q_DECLARE_METATYPE(Slow)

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
        CappedHttp::Network* network = CappedHttp::makeNetwork(this);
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
        LoopbackHttpEndlessWriter server(framing, writerLimit);
        QVERIFY(server.listening());
        // Gone before the server, also when a check fails: the server's writes end with the connection.
        const std::unique_ptr<CappedHttp::Network> network(CappedHttp::makeNetwork(nullptr));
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
    // Before any body: header lines without end, or one header line without end, sent as fast as the
    // client reads. The exchange fails once the head passes its cap, holding no more than that, and
    // the connection is closed instead of read on.
    void anEndlessHeadIsCutOffAtItsCap_data() {
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<bool>("toSink");
        QTest::newRow("header lines") << Framing::headerLines << false;
        QTest::newRow("one header line") << Framing::headerLine << false;
        QTest::newRow("header lines, to a sink") << Framing::headerLines << true;
    }
    void anEndlessHeadIsCutOffAtItsCap() {
        QFETCH(Framing, framing);
        QFETCH(bool, toSink);
        LoopbackHttpEndlessWriter server(framing, writerLimit);
        QVERIFY(server.listening());
        const std::unique_ptr<CappedHttp::Network> network(CappedHttp::makeNetwork(nullptr));
        qint64 sunk = 0;
        const CappedHttp::Result result = fetch(network.get(), server.url(), toSink ? &sunk : nullptr);
        QCOMPARE(result.error, QNetworkReply::ProtocolFailure);
        QVERIFY(!result.status);
        QVERIFY(!result.ok());
        QVERIFY2(result.headBytes > 0 && result.headBytes <= CappedHttp::headCap,
                 qPrintable(QStringLiteral("%1 head bytes").arg(result.headBytes)));
        QCOMPARE(result.received, 0);
        QCOMPARE(sunk, 0);
        QTRY_VERIFY_WITH_TIMEOUT(server.finished(), 8000);
        const qint64 sent = server.sent();
        QVERIFY2(server.peerClosed(),
                 qPrintable(QStringLiteral("writer stopped after %1 bytes with the connection open").arg(sent)));
        // The cap, what the socket may read ahead, and what the system's socket buffers hold.
        QVERIFY2(sent < CappedHttp::headCap + 16 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes sent").arg(sent)));
    }

    // The cap is on the head as a whole, whatever its lines, interim answers included; a head that
    // fits is read as usual.
    void theHeadIsCappedAsAWhole_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("read");
        QTest::newRow("exactly the cap in one line") << headOf(CappedHttp::headCap, CappedHttp::headCap) << true;
        QTest::newRow("exactly the cap in short lines") << headOf(CappedHttp::headCap, 40) << true;
        QTest::newRow("a byte over in one line") << headOf(CappedHttp::headCap + 1, CappedHttp::headCap) << false;
        QTest::newRow("a byte over in short lines") << headOf(CappedHttp::headCap + 1, 40) << false;
        const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
        QTest::newRow("interim answers before one that fits")
            << interim.repeated(CappedHttp::headCap / interim.size() / 2) + headOf(1000, 40) << true;
        QTest::newRow("interim answers past the cap")
            << interim.repeated(CappedHttp::headCap / interim.size()) + headOf(1000, 40) << false;
    }
    void theHeadIsCappedAsAWhole() {
        QFETCH(QByteArray, head);
        QFETCH(bool, read);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // Left open by the server: the client closes it, also after a complete answer.
        server.enqueue(Response::verbatim(head + "ok", Response::Ending::stall));
        const std::unique_ptr<CappedHttp::Network> network(CappedHttp::makeNetwork(nullptr));
        const CappedHttp::Result result = fetch(network.get(), server.url(), nullptr);
        QCOMPARE(result.ok(), read);
        QVERIFY(result.headBytes <= CappedHttp::headCap);
        if (read) {
            QCOMPARE(result.status, 200);
            QCOMPARE(result.body, QByteArray("ok"));
            QCOMPARE(result.headBytes, head.size());
        } else {
            QCOMPARE(result.error, QNetworkReply::ProtocolFailure);
            QVERIFY(!result.status);
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 5000);
    }

    // Answers framed every way HTTP/1.1 allows, and answers that break off or are not HTTP: what
    // arrived and why it ended, with the connection closed by the client either way.
    void anAnswerIsReadWhateverItsFraming_data() {
        using Ending = Response::Ending;
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("error");
        const int none = -1;
        const int ok = int(QNetworkReply::NoError);
        const int cutOff = int(QNetworkReply::RemoteHostClosedError);
        const int broken = int(QNetworkReply::ProtocolFailure);
        const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        QTest::newRow("announced length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")
                                          << Ending::stall << 200 << QByteArray("hello") << ok;
        QTest::newRow("chunked, with an extension and a trailer")
            << chunked + "2;name=value\r\nhe\r\n3\r\nllo\r\n0\r\nX-Trailer: 1\r\n\r\n"
            << Ending::stall << 200 << QByteArray("hello") << ok;
        QTest::newRow("until close") << QByteArray("HTTP/1.1 200 OK\r\n\r\nhello") << Ending::close << 200
                                     << QByteArray("hello") << ok;
        QTest::newRow("bare line feeds") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 5\n\nhello") << Ending::stall
                                         << 200 << QByteArray("hello") << ok;
        QTest::newRow("after an interim answer")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")
            << Ending::stall << 200 << QByteArray("hello") << ok;
        QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << Ending::stall << 204
                                    << QByteArray() << ok;
        QTest::newRow("an error answer keeps its body")
            << QByteArray("HTTP/1.1 503 Busy\r\nContent-Length: 4\r\n\r\nbusy") << Ending::stall << 503
            << QByteArray("busy") << ok;
        QTest::newRow("cut off within the announced length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello") << Ending::close << 200
            << QByteArray("hello") << cutOff;
        QTest::newRow("cut off between chunks") << chunked + "5\r\nhello\r\n"
                                                << Ending::close << 200 << QByteArray("hello") << cutOff;
        QTest::newRow("closed before any answer") << QByteArray("") << Ending::close << none << QByteArray() << cutOff;
        QTest::newRow("closed within the head")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-") << Ending::close << none << QByteArray() << cutOff;
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n\r\n") << Ending::stall << none << QByteArray()
                                  << broken;
        QTest::newRow("a chunk size that is no number") << chunked + "zz\r\nhello\r\n0\r\n\r\n"
                                                        << Ending::stall << 200 << QByteArray() << broken;
        QTest::newRow("two different lengths")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello") << Ending::stall
            << none << QByteArray() << broken;
        QTest::newRow("a content coding never asked for")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 5\r\n\r\nhello")
            << Ending::stall << 200 << QByteArray() << broken;
        QTest::newRow("switching protocols unasked")
            << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n") << Ending::stall << none
            << QByteArray() << broken;
    }
    void anAnswerIsReadWhateverItsFraming() {
        QFETCH(QByteArray, answer);
        QFETCH(Response::Ending, ending);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, error);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(Response::verbatim(answer, ending));
        const std::unique_ptr<CappedHttp::Network> network(CappedHttp::makeNetwork(nullptr));
        const CappedHttp::Result result = fetch(network.get(), server.url(), nullptr);
        QCOMPARE(result.status.value_or(-1), status);
        QCOMPARE(result.body, body);
        QCOMPARE(int(result.error), error);
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 5000);
    }

    // The request as the server sees it: the caller's headers and body, framed here, and nothing
    // that would make the server compress, keep the connection or remember the client.
    void aRequestCarriesItsHeadersAndBodyAlone() {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        Response answer = Response::json(429, "{}");
        answer.headers.append(LoopbackHttpServer::Header("Retry-After", "7"));
        answer.headers.append(LoopbackHttpServer::Header("Set-Cookie", "session=1"));
        server.enqueue(answer);
        server.enqueue(Response::json(200, "{}"));
        const std::unique_ptr<CappedHttp::Network> network(CappedHttp::makeNetwork(nullptr));
        QNetworkRequest request(server.url(QStringLiteral("/v1/chat?model=a%20b")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("Authorization", "Bearer key");
        const auto idle = std::chrono::seconds(30);
        const CappedHttp::Result first =
            QCoro::waitFor(CappedHttp::send(network.get(), request, "POST", R"({"q":1})", cap, idle, idle));
        QCOMPARE(first.status, 429);
        QCOMPARE(first.retryAfter, QByteArray("7"));
        QVERIFY(QCoro::waitFor(CappedHttp::send(network.get(), request, "POST", {}, cap, idle, idle)).ok());
        QCOMPARE(server.requests.size(), 2);
        const LoopbackHttpServer::Request& sent = server.requests.first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.target, QByteArray("/v1/chat?model=a%20b"));
        QCOMPARE(sent.header("host"), QStringLiteral("127.0.0.1:%1").arg(server.port()).toLatin1());
        QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer key"));
        QCOMPARE(sent.body, QByteArray(R"({"q":1})"));
        QCOMPARE(sent.header("connection"), QByteArray("close"));
        QVERIFY(sent.header("accept-encoding").isEmpty());
        QCOMPARE(server.requests.at(1).header("content-length"), QByteArray("0"));
        QVERIFY(server.requests.at(1).header("cookie").isEmpty());
        // A header that would break the request into another is never sent.
        request.setRawHeader("X-Smuggled", "a\r\nGET /other HTTP/1.1");
        const CappedHttp::Result refused =
            QCoro::waitFor(CappedHttp::send(network.get(), request, "POST", {}, cap, idle, idle));
        QCOMPARE(refused.error, QNetworkReply::ProtocolInvalidOperationError);
        QCOMPARE(server.requests.size(), 2);
    }

    // HTTPS checks the certificate against the system's authorities (here with the test's own added)
    // and the host's name, as strictly as Qt does by default.
    void httpsTrustsOnlyCertificatesVouchedForTheHost_data() {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("vouched for, for this host") << QStringLiteral("trusted") << QStringLiteral("localhost") << true;
        QTest::newRow("vouched for, for another host")
            << QStringLiteral("trusted") << QStringLiteral("127.0.0.1") << false;
        QTest::newRow("vouched for by nobody") << QStringLiteral("stranger") << QStringLiteral("localhost") << false;
    }
    void httpsTrustsOnlyCertificatesVouchedForTheHost() {
        QFETCH(QString, certificate);
        QFETCH(QString, host);
        QFETCH(bool, trusted);
        const QSslConfiguration system = QSslConfiguration::defaultConfiguration();
        const auto restore = qScopeGuard([system] { QSslConfiguration::setDefaultConfiguration(system); });
        QSslConfiguration trusting = system;
        trusting.addCaCertificates(
            QSslCertificate::fromData(readFile(QStringLiteral(QUILLFEN_TEST_DATA "/CappedHttp-trusted.crt"))));
        QSslConfiguration::setDefaultConfiguration(trusting);
        LoopbackHttpServer server;
        QVERIFY(server.listen(serving(certificate)));
        // Larger than what the socket reads ahead, so the body is read in pieces as they are decrypted,
        // up to the end of the connection.
        const QByteArray body = QByteArray("0123456789abcdef").repeated(20000);
        server.enqueue(Response::verbatim("HTTP/1.1 200 OK\r\n\r\n" + body));
        const std::unique_ptr<CappedHttp::Network> network(CappedHttp::makeNetwork(nullptr));
        const CappedHttp::Result result = fetch(network.get(), server.url(QStringLiteral("/"), host), nullptr);
        QVERIFY2(result.ok() == trusted, qPrintable(QStringLiteral("error %1").arg(int(result.error))));
        if (trusted) {
            QCOMPARE(result.body, body);
        } else {
            QCOMPARE(result.error, QNetworkReply::SslHandshakeFailedError);
            QVERIFY(!result.status);
            QVERIFY(server.requests.isEmpty());
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 5000);
    }

    // Why a transfer ended is told apart: a time-out of either kind is a time-out, and only the
    // owner's stop is a cancel, also when it comes before anything was sent; the connection is closed.
    void aTransferTellsWhyItEnded_data() {
        QTest::addColumn<Slow>("slow");
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<int>("stopAfterMs");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<int>("error");
        QTest::newRow("idle") << Slow::stall << 300 << 60000 << -1 << false << int(QNetworkReply::TimeoutError);
        QTest::newRow("trickling past the deadline")
            << Slow::trickleBody << 30000 << 500 << -1 << false << int(QNetworkReply::TimeoutError);
        QTest::newRow("a head dripping past the deadline")
            << Slow::dripHead << 30000 << 500 << -1 << false << int(QNetworkReply::TimeoutError);
        QTest::newRow("stopped while waiting")
            << Slow::stall << 30000 << 60000 << 100 << true << int(QNetworkReply::OperationCanceledError);
        QTest::newRow("stopped before sending")
            << Slow::stall << 30000 << 60000 << 0 << true << int(QNetworkReply::OperationCanceledError);
    }
    void aTransferTellsWhyItEnded() {
        QFETCH(Slow, slow);
        QFETCH(int, idleMs);
        QFETCH(int, deadlineMs);
        QFETCH(int, stopAfterMs);
        QFETCH(bool, cancelled);
        QFETCH(int, error);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        switch (slow) {
        case Slow::stall:
            server.enqueue(Response::cutOff(Response::Ending::stall, 10));
            break;
        case Slow::trickleBody:
            server.enqueue(Response::trickle(QByteArray(1000, 'x'), 100));
            break;
        case Slow::dripHead:
            server.enqueue(Response::drip("HTTP/1.1 200 OK\r\nX-Filler: " + QByteArray(1000, 'x'), 100));
            break;
        }
        const std::unique_ptr<CappedHttp::Network> network(CappedHttp::makeNetwork(nullptr));
        CappedHttp::Stop stop;
        if (stopAfterMs == 0) {
            stop.request();
        } else if (stopAfterMs > 0) {
            QTimer::singleShot(stopAfterMs, &stop, &CappedHttp::Stop::request);
        }
        const CappedHttp::Result result = QCoro::waitFor(
            CappedHttp::send(network.get(), QNetworkRequest(server.url()), "GET", {}, cap,
                             std::chrono::milliseconds(idleMs), std::chrono::milliseconds(deadlineMs), &stop));
        QCOMPARE(result.cancelled, cancelled);
        QCOMPARE(int(result.error), error);
        QVERIFY(!result.ok());
        QCOMPARE(server.requests.isEmpty(), stopAfterMs == 0);
        // However it ended, the client closed the connection.
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 5000);
    }
};

QUILLFEN_TEST(CappedHttpTest)
#include "CappedHttpTest.moc"
