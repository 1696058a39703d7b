#include "Util/CappedHttp.h"
#include "Support/LoopbackHttpEndlessWriter.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TestRegistry.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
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

Q_DECLARE_METATYPE(LoopbackHttpEndlessWriter::Framing)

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
        LoopbackHttpEndlessWriter server(framing, writerLimit);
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
    // Why a transfer ended is told apart: a time-out of either kind is a time-out, and only the
    // owner's stop is a cancel, also when it comes before anything was sent.
    void aTransferTellsWhyItEnded_data() {
        QTest::addColumn<bool>("stalls");
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<int>("stopAfterMs");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<int>("error");
        QTest::newRow("idle") << true << 300 << 60000 << -1 << false << int(QNetworkReply::TimeoutError);
        QTest::newRow("trickling past the deadline")
            << false << 30000 << 500 << -1 << false << int(QNetworkReply::TimeoutError);
        QTest::newRow("stopped while waiting")
            << true << 30000 << 60000 << 100 << true << int(QNetworkReply::OperationCanceledError);
        QTest::newRow("stopped before sending")
            << true << 30000 << 60000 << 0 << true << int(QNetworkReply::OperationCanceledError);
    }
    void aTransferTellsWhyItEnded() {
        QFETCH(bool, stalls);
        QFETCH(int, idleMs);
        QFETCH(int, deadlineMs);
        QFETCH(int, stopAfterMs);
        QFETCH(bool, cancelled);
        QFETCH(int, error);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(stalls ? Response::cutOff(Response::Ending::stall, 10)
                              : Response::trickle(QByteArray(1000, 'x'), 100));
        const std::unique_ptr<QNetworkAccessManager> network(CappedHttp::makeNetwork(nullptr));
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
    }
};

QUILLFEN_TEST(CappedHttpTest)
#include "CappedHttpTest.moc"
