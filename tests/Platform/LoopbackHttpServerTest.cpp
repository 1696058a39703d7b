/*
 * Drives the scripted loopback server with Qt's own network client and checks both ends: what the
 * reply reports, and what the server recorded or sent. A test starts a server, scripts answers by
 * path or as a queue, sends requests, and waits in the event loop until the reply is finished. The
 * client is shared by the tests while the server is local to each, so cached connections are
 * dropped before each run. Later tests cover answers that break off and bodies large enough to
 * show whether the server stops when the client does.
 */
#include "Support/LoopbackHttpServer.h"
#include "Support/TestRegistry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>
#include <memory>

namespace {

using Response = LoopbackHttpServer::Response;

constexpr qint64 mebibyte = 1024 * 1024;

// Takes ownership of the reply and runs the event loop until it finishes or the time is up. The
// outcome of the wait is dropped, so a caller may get an unfinished reply and has to check it
// where that matters.
std::unique_ptr<QNetworkReply> finished(QNetworkReply* reply, int timeoutMs = 5000) {
    std::unique_ptr<QNetworkReply> owned(reply);
    (void)QTest::qWaitFor([&] { return owned->isFinished(); }, timeoutMs);
    return owned;
}

} // namespace

// The loopback server that network clients are tested against answers as scripted, and its
// misbehaving answers reach a real QNetworkAccessManager the way a bad server's would.
class LoopbackHttpServerTest : public QObject {
    Q_OBJECT
private:
    QNetworkAccessManager network;

private Q_SLOTS:
    // QTest calls this before each test function and each data row. A kept-alive connection to an
    // earlier test's server must not be picked up again.
    void init() { network.clearConnectionCache(); }

    void recordsRequestsAndAnswersInScriptOrder() {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.route("/api/items", Response::json(201, R"({"ok":true})"));
        // The queued answer is used up by one request, whatever its path, while the route stays
        // for later ones.
        server.enqueue(Response::text(503, "busy"));

        QNetworkRequest request(server.url(QStringLiteral("/api/items?limit=2")));
        request.setRawHeader("X-Probe", "one");
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        // Each request is waited for before the next is sent, which fixes the order of answers and
        // of server.requests.
        const auto first = finished(network.post(request, QByteArray(R"({"q":"a"})")));
        const auto second = finished(network.post(request, QByteArray(R"({"q":"b"})")));
        const auto other = finished(network.get(QNetworkRequest(server.url(QStringLiteral("/elsewhere")))));

        // The queued answer goes first, then the path's, then the fallback for unknown paths.
        QCOMPARE(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 503);
        QCOMPARE(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(second->readAll(), QByteArray(R"({"ok":true})"));
        QCOMPARE(second->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/json"));
        QCOMPARE(other->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);

        QCOMPARE(server.requests.size(), 3);
        const LoopbackHttpServer::Request& recorded = server.requests.at(1);
        QCOMPARE(recorded.method, QByteArray("POST"));
        // The target keeps the query string; path() cuts it off, and the route above was found by
        // that path.
        QCOMPARE(recorded.target, QByteArray("/api/items?limit=2"));
        QCOMPARE(recorded.path(), QByteArray("/api/items"));
        // Set as X-Probe and asked for in lower case, as header names don't depend on case.
        QCOMPARE(recorded.header("x-probe"), QByteArray("one"));
        QCOMPARE(recorded.body, QByteArray(R"({"q":"b"})"));
        QCOMPARE(server.requests.at(2).method, QByteArray("GET"));
    }

    void redirectsAreTheClientsToFollow() {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.route("/old", Response::redirect(302, "/new"));
        server.route("/new", Response::text(200, "moved here"));

        QNetworkRequest request(server.url(QStringLiteral("/old")));
        // With the manual policy the 302 itself is the final answer, and the server sees one
        // request.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        const auto manual = finished(network.get(request));
        QCOMPARE(manual->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
        QCOMPARE(manual->rawHeader("Location"), QByteArray("/new"));
        QCOMPARE(server.requests.size(), 1);

        // Now the client follows by itself: /old again and then /new, which brings the count from
        // 1 to 3.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        const auto followed = finished(network.get(request));
        QCOMPARE(followed->readAll(), QByteArray("moved here"));
        QCOMPARE(server.requests.size(), 3);
        QCOMPARE(server.requests.last().path(), QByteArray("/new"));
    }

    void cutOffAnswersFailTheReply_data() {
        // The ending travels as an int and is cast back in the test, so the enum needs no metatype
        // declaration.
        QTest::addColumn<int>("ending");
        QTest::addColumn<qint64>("sent");
        using Ending = Response::Ending;
        // A sent value of -1 means that not even the status line goes out; 100 means the headers
        // and 100 body bytes of the promised 1000.
        QTest::newRow("stall before the status line") << int(Ending::stall) << qint64(-1);
        QTest::newRow("stall inside the body") << int(Ending::stall) << qint64(100);
        QTest::newRow("close before the status line") << int(Ending::close) << qint64(-1);
        QTest::newRow("close inside the body") << int(Ending::close) << qint64(100);
    }

    void cutOffAnswersFailTheReply() {
        QFETCH(int, ending);
        QFETCH(qint64, sent);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // By path, not queued: the client retries a request whose connection closed before any answer.
        server.route("/slow", Response::cutOff(Response::Ending(ending), sent, 1000));

        QNetworkRequest request(server.url(QStringLiteral("/slow")));
        // A stalled answer never ends on its own. The client gives up after 400 ms without
        // transfer, well inside the 5000 ms that finished() waits.
        request.setTransferTimeout(400);
        const auto reply = finished(network.get(request));
        QVERIFY(reply->isFinished());
        QVERIFY(reply->error() != QNetworkReply::NoError);
        // No body bytes were sent in the -1 rows, so -1 is compared as 0 and 100 stays 100.
        QCOMPARE(server.bodyBytesSent, qMax<qint64>(sent, 0));
        // Once part of the body was sent, the headers must have arrived: status 200 and the full
        // length of 1000, although the reply failed.
        if (sent >= 0) {
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 1000);
        }
    }

    void largeBodiesArriveWhole_data() {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("content length") << false;
        QTest::newRow("chunked") << true;
    }

    void largeBodiesArriveWhole() {
        QFETCH(bool, chunked);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(Response::oversized(3 * mebibyte, chunked));
        const auto reply = finished(network.get(QNetworkRequest(server.url(QStringLiteral("/big")))));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        // The body is framed one way or the other: a content length without chunking, or a
        // transfer encoding without a length.
        QCOMPARE(reply->hasRawHeader("Content-Length"), !chunked);
        QCOMPARE(reply->rawHeader("Transfer-Encoding").isEmpty(), !chunked);
        const QByteArray body = reply->readAll();
        QCOMPARE(body.size(), 3 * mebibyte);
        // 3145728 bytes, all of them 'x', so chunk framing that leaked into the body would be
        // noticed even if the size fitted.
        QCOMPARE(body.count('x'), 3 * mebibyte);
    }

    // A client that stops at its size cap must not leave the server writing the rest. The client
    // limits what its network thread reads ahead, as every reader in the program does: without
    // that, Qt reads on as fast as the server writes and the abort waits behind it.
    void abortedReadStopsTheBody_data() { largeBodiesArriveWhole_data(); }

    void abortedReadStopsTheBody() {
        QFETCH(bool, chunked);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // Large enough to tell the cases apart: the client stops after about 1 MiB, and the server
        // may have sent less than 16 MiB of the 512 by then.
        const qint64 size = 512 * mebibyte;
        const qint64 readAhead = 256 * 1024;
        server.enqueue(Response::oversized(size, chunked));
        // Not passed to finished(), because the read limit and the handler must be in place before
        // the event loop runs.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.url(QStringLiteral("/huge")))));
        reply->setReadBufferSize(readAhead);
        qint64 received = 0;
        // Reading here empties the limited buffer, so the transfer can go on. The total may pass 1
        // MiB by part of a buffer before the abort.
        connect(reply.get(), &QNetworkReply::readyRead, this, [&] {
            received += reply->readAll().size();
            if (received >= mebibyte) {
                reply->abort();
            }
        });
        // A guard against a hang only: the read limit makes this a matter of a few mebibytes.
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 60000);
        // Shows that the abort ended the reply; a body read to its end would report NoError.
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        // The server learns of the closed connection a little later, so this is polled. The byte
        // count below is read after that, when it can't grow any more.
        QTRY_COMPARE(server.openConnections(), 0);
        QVERIFY(received >= mebibyte);
        // What was taken, and what the system's socket buffers hold.
        QVERIFY2(server.bodyBytesSent < 16 * mebibyte, qPrintable(QString::number(server.bodyBytesSent)));
    }
};

QUILLFEN_TEST(LoopbackHttpServerTest)
#include "LoopbackHttpServerTest.moc"
