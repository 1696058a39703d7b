#include "Util/CappedHttp.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TestRegistry.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTest>

namespace {

using Response = LoopbackHttpServer::Response;

constexpr qint64 cap = 1024 * 1024;
// A server that never stops: far more than any transfer could take in a test run.
constexpr qint64 endless = qint64(1) << 40;

} // namespace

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
        QCoro::Task<CappedHttp::Result> exchange =
            toSink ? CappedHttp::receive(network, QNetworkRequest(server.url()), cap, std::chrono::seconds(30),
                                         std::chrono::seconds(60),
                                         [&sunk](QByteArrayView piece) {
                                             sunk += piece.size();
                                             return true;
                                         })
                   : CappedHttp::send(network, QNetworkRequest(server.url()), "GET", {}, cap, std::chrono::seconds(30),
                                      std::chrono::seconds(60));
        const CappedHttp::Result result = QCoro::waitFor(std::move(exchange));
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
};

QUILLFEN_TEST(CappedHttpTest)
#include "CappedHttpTest.moc"
