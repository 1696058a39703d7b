/*
 * Runs the chat client through scripted HTTP exchanges on the loopback interface and checks both
 * what it returns and what reached the server. init() supplies a fresh session and a listening
 * server; a test then scripts the reply, points a configuration at the server with at() and blocks
 * in wait() until the coroutine ends. The outcome holds either the answer's text or an
 * AIChatFailure, which failureOf() makes comparable. Clients within one test share the session, so
 * a time-out set on it holds for the requests that follow, until the next init() replaces it.
 */
#include "AI/AIChatClient.h"
#include "AI/AIHttpSession.h"
#include "AI/AIRequestCancellation.h"
#include "Support/LoopbackHttpEndlessWriter.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TestRegistry.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

// QTest::addColumn and QFETCH move values through QVariant, so both types are declared here, at
// global scope and ahead of their first use as a column.
Q_DECLARE_METATYPE(AIChatFailure)
Q_DECLARE_METATYPE(LoopbackHttpEndlessWriter::Framing)

namespace {

using Response = LoopbackHttpServer::Response;
using Framing = LoopbackHttpEndlessWriter::Framing;

// Builds the smallest reply with one choice. Passing a default QJsonValue() yields a JSON null for
// the content, and an array yields content of the wrong type, so the same helper serves good and
// bad answers.
QByteArray answerBody(const QJsonValue& content, const QString& finishReason = QStringLiteral("stop")) {
    const QJsonObject choice{
        {QStringLiteral("message"),
         QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}}},
        {QStringLiteral("finish_reason"), finishReason}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

// The address ends at /v1 because the client appends /chat/completions itself. Fields not set here
// keep their defaults, and tests override them on the returned copy.
ModelConfiguration at(const LoopbackHttpServer& server) {
    ModelConfiguration configuration;
    configuration.baseURL = server.url(QStringLiteral("/v1")).toString();
    configuration.model = QStringLiteral("local-model");
    return configuration;
}

// waitFor() spins a nested event loop until the task is done. Timers started by a test before this
// call therefore fire while it blocks.
AIChatResult wait(QCoro::Task<AIChatResult> task) {
    return QCoro::waitFor(std::move(task));
}

// Gives nullopt for an answer, so a comparison with an expected failure is reported as a mismatch,
// where a bare std::get would throw.
std::optional<AIChatFailure> failureOf(const AIChatResult& result) {
    return std::holds_alternative<AIChatFailure>(result) ? std::optional(std::get<AIChatFailure>(result))
                                                         : std::nullopt;
}

// A zlib stream: what a server sends as "Content-Encoding: deflate".
QByteArray deflated(const QByteArray& data) {
    // qCompress() puts four bytes with the uncompressed length in front of the zlib stream. They
    // belong to Qt's own format, not to HTTP, and have to go.
    return qCompress(data, 9).mid(4);
}

} // namespace

// The chat client against a real HTTP server on the loopback interface.
class AIChatClientTest : public QObject {
    Q_OBJECT
private:
    // Shared by the clients of one test. Tests write its time-outs directly, which is why it must
    // not outlive the test that changed them.
    std::shared_ptr<AIHttpSession> http;
    std::unique_ptr<LoopbackHttpServer> server;

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so request
    // counts start at zero and no scripted reply is left over from an earlier row.
    void init() {
        http = std::make_shared<AIHttpSession>();
        server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(server->listen());
    }

    void cleanup() {
        // The session goes first, so that the client side is released while the server it talked
        // to still exists.
        http.reset();
        server.reset();
    }

    void postsTheRequestAndReturnsTheAnswerAsReceived() {
        // The spaces and the line break around the answer are there to be kept: the client must
        // hand the text on untrimmed.
        server->route("/v1/chat/completions", Response::json(200, answerBody(QStringLiteral("  Hello.\n"))));
        const AIChatClient client(http);
        // The key comes with a space in front and a line break behind, as a pasted one might. The
        // header checked below holds it trimmed, whereas a line break inside a key is refused by
        // invalidSetUpsNeverConnect.
        const AIChatResult result =
            wait(client.complete(at(*server), QStringLiteral(" sk-test-123\n"), {}, {}, QStringLiteral("Hi?")));
        QCOMPARE(std::get<QString>(result), QStringLiteral("  Hello.\n"));

        // Checked before first() is called, which needs a list that is not empty.
        QCOMPARE(server->requests.size(), 1);
        const LoopbackHttpServer::Request& request = server->requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/v1/chat/completions"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer sk-test-123"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QVERIFY(request.header("cookie").isEmpty());
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.value(QLatin1String("model")).toString(), QStringLiteral("local-model"));
        QCOMPARE(body.value(QLatin1String("stream")), QJsonValue(false));
        // Index 1 is the user message, after the system text. With no images its content is a
        // plain string and not an array of parts.
        QCOMPARE(body.value(QLatin1String("messages")).toArray().at(1).toObject().value(QLatin1String("content")),
                 QJsonValue(QStringLiteral("\nQuestion:\nHi?")));
    }

    // The errors travel as int and are cast back to ModelError in the test.
    void statusesMapToErrors_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("expected");
        QTest::newRow("400") << 400 << int(ModelError::unsupportedParameters);
        QTest::newRow("401") << 401 << int(ModelError::unauthorized);
        QTest::newRow("403") << 403 << int(ModelError::unauthorized);
        QTest::newRow("404") << 404 << int(ModelError::server);
        QTest::newRow("422") << 422 << int(ModelError::unsupportedParameters);
        QTest::newRow("429") << 429 << int(ModelError::rateLimited);
        QTest::newRow("500") << 500 << int(ModelError::server);
        QTest::newRow("503") << 503 << int(ModelError::server);
        // An unfollowed redirect counts as a server error. This row gets a reply with a target,
        // unlike the others.
        QTest::newRow("302") << 302 << int(ModelError::server);
    }

    void statusesMapToErrors() {
        QFETCH(int, status);
        QFETCH(int, expected);
        // The other statuses carry a well-formed answer, so a client that read the body without
        // looking at the status would return "ignored" as a success. The redirect points back to
        // this same server, where following it would show up as a second request.
        Response response = status == 302 ? Response::redirect(302, "/v1/elsewhere")
                                          : Response::json(status, answerBody(QStringLiteral("ignored")));
        // The challenge invites the network layer to authenticate and try again; the request count
        // below shows that it does not.
        if (status == 401) {
            response.headers.append(LoopbackHttpServer::Header("WWW-Authenticate", "Bearer realm=\"api\""));
        }
        server->enqueue(response);
        const AIChatResult result =
            wait(AIChatClient(http).complete(at(*server), QStringLiteral("k"), {}, {}, QStringLiteral("q")));
        QCOMPARE(failureOf(result), AIChatFailure::of(ModelError(expected)));
        // One request means that the client neither repeated a failed call, such as a 429 or 503,
        // nor went after the redirect.
        QCOMPARE(server->requests.size(), 1);
    }

    void aRedirectIsNeverFollowedWithTheKey() {
        // A second server stands for a foreign host, since it listens on its own port.
        LoopbackHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        // Whatever path is asked for succeeds here, so a followed redirect would surface as the
        // answer "stolen" and not as some other error.
        elsewhere.fallback = Response::json(200, answerBody(QStringLiteral("stolen")));
        // A 307 keeps the method and the body, so following it would post the whole conversation
        // again, along with the key.
        server->enqueue(Response::redirect(307, elsewhere.url(QStringLiteral("/v1/chat/completions")).toEncoded()));
        const AIChatResult result =
            wait(AIChatClient(http).complete(at(*server), QStringLiteral("sk-secret"), {}, {}, QStringLiteral("q")));
        QCOMPARE(failureOf(result), AIChatFailure::of(ModelError::server));
        // Lets the event loop run a little longer, so a connection made after the result came back
        // would still be counted.
        QTest::qWait(100);
        QCOMPARE(elsewhere.requests.size(), 0);
    }

    void answersWithoutUsableContent_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<AIChatFailure>("expected");
        // A blank text is no answer, and the finish reason decides the error: "length" means the
        // output limit was used up before any text came, while "stop" leaves an invalid response.
        QTest::newRow("blank, length") << answerBody(QStringLiteral(" \n "), QStringLiteral("length"))
                                       << AIChatFailure::of(ModelError::outputBudgetExhausted);
        QTest::newRow("blank, stop") << answerBody(QStringLiteral(" \n "))
                                     << AIChatFailure::of(ModelError::invalidResponse);
        // A null content is judged like a blank one, so the finish reason decides here too.
        QTest::newRow("no content, length") << answerBody(QJsonValue(), QStringLiteral("length"))
                                            << AIChatFailure::of(ModelError::outputBudgetExhausted);
        QTest::newRow("content not text") << answerBody(QJsonArray{}) << AIChatFailure::of(ModelError::invalidResponse);
        QTest::newRow("no choices") << QByteArray("{\"choices\":[]}") << AIChatFailure::of(ModelError::invalidResponse);
        QTest::newRow("empty choice") << QByteArray("{\"choices\":[{}]}")
                                      << AIChatFailure::of(ModelError::invalidResponse);
        QTest::newRow("choice not an object")
            << QByteArray("{\"choices\":[1]}") << AIChatFailure::of(ModelError::invalidResponse);
        QTest::newRow("message not an object")
            << QByteArray("{\"choices\":[{\"message\":\"hi\"}]}") << AIChatFailure::of(ModelError::invalidResponse);
        QTest::newRow("root an array") << QByteArray("[]") << AIChatFailure::of(ModelError::invalidResponse);
        // Text that does not parse is a transport error. The row above does parse, as an array,
        // and so fails later, on its shape.
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>")
                                  << AIChatFailure::of(ChatTransportError::malformedJson);
    }

    void answersWithoutUsableContent() {
        QFETCH(QByteArray, body);
        QFETCH(AIChatFailure, expected);
        server->enqueue(Response::json(200, body));
        QCOMPARE(failureOf(wait(AIChatClient(http).complete(at(*server), {}, {}, {}, QStringLiteral("q")))), expected);
    }

    // An empty baseURL stands for the address of the running server, which is not known when the
    // rows are made. Each row breaks one thing and leaves the others usable.
    void invalidSetUpsNeverConnect_data() {
        QTest::addColumn<QString>("baseURL");
        QTest::addColumn<qint64>("timeout");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("expected");
        // The host begins with "localhost" but is another name, so a test on the beginning alone
        // would wrongly let plain http through.
        QTest::newRow("plain http to a name") << QStringLiteral("http://localhost.example/v1") << qint64(60)
                                              << QString() << int(ModelError::invalidConfiguration);
        QTest::newRow("query") << QString() << qint64(60) << QString() << int(ModelError::invalidConfiguration);
        QTest::newRow("time-out out of range")
            << QString() << qint64(5) << QString() << int(ModelError::invalidParameters);
        QTest::newRow("key with a line break")
            << QString() << qint64(60) << QStringLiteral("sk\r\nX-Evil: 1") << int(ModelError::keyHasControlCharacters);
    }

    void invalidSetUpsNeverConnect() {
        QFETCH(QString, baseURL);
        QFETCH(qint64, timeout);
        QFETCH(QString, key);
        QFETCH(int, expected);
        ModelConfiguration configuration = at(*server);
        configuration.baseURL = baseURL.isEmpty() ? configuration.baseURL : baseURL;
        // The query has to be added to the address at run time, hence the look at the row's tag.
        // QByteArray makes this a comparison of the characters and not of two pointers.
        if (QTest::currentDataTag() == QByteArray("query")) {
            configuration.baseURL += QStringLiteral("?x=1");
        }
        configuration.timeoutSeconds = timeout;
        const AIChatResult result = wait(AIChatClient(http).complete(configuration, key, {}, {}, QStringLiteral("q")));
        QCOMPARE(failureOf(result), AIChatFailure::of(ModelError(expected)));
        // Gives a stray connection time to arrive before the count is taken; zero requests right
        // after the call would prove little.
        QTest::qWait(50);
        QCOMPARE(server->requests.size(), 0);
    }

    void anIdleTimeOutIsNoCancel() {
        // The session takes milliseconds, so the test can go below the whole seconds of the
        // configuration's own time-out.
        http->idleTimeout = std::chrono::milliseconds(300);
        server->enqueue(Response::cutOff(Response::Ending::stall, 10));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failureOf(wait(AIChatClient(http).complete(at(*server), {}, {}, {}, QStringLiteral("q")))),
                 AIChatFailure::of(ChatTransportError::timedOut));
        // The wide margin allows for slow machines, yet still shows that the 300 ms limit ended
        // the wait and not a much longer one.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));

        server->enqueue(Response::cutOff(Response::Ending::stall, -1));
        // The idle limit now lies far behind the cancel at 200 ms. Ending within 3000 ms, well
        // before 5000, shows that the cancel did the work.
        http->idleTimeout = std::chrono::milliseconds(5000);
        AIRequestCancellation cancellation;
        // Fires inside the event loop of wait(). With the cancellation as its context object, the
        // timer is dropped if that object goes first.
        QTimer::singleShot(200, &cancellation, &AIRequestCancellation::cancel);
        clock.restart();
        const AIChatResult cancelled =
            wait(AIChatClient(http).complete(at(*server), {}, {}, {}, QStringLiteral("q"), &cancellation));
        QCOMPARE(failureOf(cancelled), AIChatFailure::of(ChatTransportError::cancelled));
        QVERIFY(failureOf(cancelled)->isCancellation());
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    }

    void theWholeExchangeIsCapped() {
        // Lowers the limit on the exchange as a whole and leaves the idle limit at its default, so
        // the same stalled reply now ends through the other limit.
        http->resourceTimeout = std::chrono::milliseconds(300);
        server->enqueue(Response::cutOff(Response::Ending::stall, 10));
        QCOMPARE(failureOf(wait(AIChatClient(http).complete(at(*server), {}, {}, {}, QStringLiteral("q")))),
                 AIChatFailure::of(ChatTransportError::timedOut));
    }

    void aCancelBeforeSendingSendsNothing() {
        AIRequestCancellation cancellation;
        // Cancelled before complete() is even called, so the client has to look at the state and
        // cannot rely on a signal still to come.
        cancellation.cancel();
        // A request that slipped through would be answered at once and fail the test with "late",
        // where a missing reply could leave it waiting.
        server->fallback = Response::json(200, answerBody(QStringLiteral("late")));
        QCOMPARE(
            failureOf(wait(AIChatClient(http).complete(at(*server), {}, {}, {}, QStringLiteral("q"), &cancellation))),
            AIChatFailure::of(ChatTransportError::cancelled));
        QCOMPARE(server->requests.size(), 0);
    }

    // However the body is framed and however fast it comes, the reading stops near the cap: the
    // server gets rid of no more than the cap, what the reply may read ahead and what the system's
    // socket buffers hold.
    void oversizedBodiesAreCutWhileReading_data() {
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<bool>("asFastAsRead");
        // Rows with false use the scripted server and a reply of fixed size; rows with true use
        // the endless writer, which goes on for as long as the client reads.
        QTest::newRow("length") << Framing::announcedLength << false;
        QTest::newRow("chunked") << Framing::chunked << false;
        QTest::newRow("chunked, as fast as read") << Framing::chunked << true;
        QTest::newRow("until close, as fast as read") << Framing::untilClose << true;
    }

    void oversizedBodiesAreCutWhileReading() {
        QFETCH(Framing, framing);
        QFETCH(bool, asFastAsRead);
        // The 16 MiB on top of the cap leave room for read-ahead and socket buffers, whose size
        // depends on the system.
        const qint64 bound = AIHttpSession::maximumResponseBytes + 16 * 1024 * 1024;
        ModelConfiguration configuration = at(*server);
        std::unique_ptr<LoopbackHttpEndlessWriter> writer;
        if (asFastAsRead) {
            // Gives up far past the bound, so a client that reads on fails here instead of for minutes.
            writer = std::make_unique<LoopbackHttpEndlessWriter>(framing, bound + 256 * 1024 * 1024);
            QVERIFY(writer->listening());
            configuration.baseURL = writer->url(QStringLiteral("/v1")).toString();
        } else {
            server->enqueue(Response::oversized(256LL * 1024 * 1024, framing == Framing::chunked));
        }
        QCOMPARE(failureOf(wait(AIChatClient(http).complete(configuration, {}, {}, {}, QStringLiteral("q")))),
                 AIChatFailure::of(ModelError::invalidResponse));
        // For the writer rows this count is replaced below, because their traffic never touches
        // the scripted server.
        qint64 sent = server->bodyBytesSent;
        if (writer) {
            // The writer ends once the client closes the connection; one left open stalls it instead.
            QVERIFY(QTest::qWaitFor([&] { return writer->finished(); }));
            QVERIFY2(writer->peerClosed(), "the connection was left open");
            sent = writer->sent();
        }
        QVERIFY2(sent < bound, qPrintable(QStringLiteral("%1 bytes sent").arg(sent)));
    }

    // No content coding is asked for, so none can grow past the cap: a compressed answer, small or a
    // bomb, is refused unread.
    void anAnswerInACodingNeverAskedForIsRefused() {
        // JSON allows trailing spaces, so the padded answer stays valid while its unpacked size
        // passes the cap by the length of the answer itself. Spaces pack so well that the bytes on
        // the wire stay few.
        const QByteArray padding(AIHttpSession::maximumResponseBytes, ' ');
        for (const QByteArray& answer :
             {answerBody(QStringLiteral("x")) + padding, answerBody(QStringLiteral("fits")) + QByteArray(1000, ' ')}) {
            Response compressed = Response::json(200, deflated(answer));
            compressed.headers.append(LoopbackHttpServer::Header("Content-Encoding", "deflate"));
            server->enqueue(compressed);
            QCOMPARE(failureOf(wait(AIChatClient(http).complete(at(*server), {}, {}, {}, QStringLiteral("q")))),
                     AIChatFailure::of(ChatTransportError::connection));
            // QNetworkAccessManager by default asks for compressed replies and unpacks them
            // unseen. The missing header shows that this default is off.
            QVERIFY(server->requests.last().header("accept-encoding").isEmpty());
        }
    }

    void connectionTestSendsOnlyTheFixedQuestion() {
        server->enqueue(Response::json(200, answerBody(QStringLiteral("OK"))));
        ModelConfiguration configuration = at(*server);
        // Both settings would change an ordinary request. The checks below show that the
        // connection test leaves the preferences out of the system message and adds no turns.
        configuration.systemPrompt = QStringLiteral("Answer in French.");
        configuration.historyTurns = 5;
        QCOMPARE(std::get<QString>(wait(AIChatClient(http).testConnection(configuration, QStringLiteral("k")))),
                 QStringLiteral("OK"));
        const QJsonArray messages =
            QJsonDocument::fromJson(server->requests.first().body).object().value(QLatin1String("messages")).toArray();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).toObject().value(QLatin1String("content")).toString(), AIChatRequest::systemText);
        QCOMPARE(messages.at(1).toObject().value(QLatin1String("content")).toString(),
                 QStringLiteral("\nQuestion:\nReply with OK."));
    }

    void cookiesAreNeverKept() {
        Response first = Response::json(200, answerBody(QStringLiteral("a")));
        // The path "/" covers the second request as well, so a session that stored the cookie
        // would have to send it back.
        first.headers.append(LoopbackHttpServer::Header("Set-Cookie", "session=abc; Path=/"));
        server->enqueue(first);
        server->enqueue(Response::json(200, answerBody(QStringLiteral("b"))));
        // The two clients are separate objects on one session, which is where a cookie could
        // survive between them. Their results are not looked at; the count of two shows that both
        // calls got through.
        wait(AIChatClient(http).complete(at(*server), {}, {}, {}, QStringLiteral("q")));
        wait(AIChatClient(http).complete(at(*server), {}, {}, {}, QStringLiteral("q")));
        QCOMPARE(server->requests.size(), 2);
        QVERIFY(server->requests.at(1).header("cookie").isEmpty());
    }
};

// Registers the class with the test runner. Since a Q_OBJECT class is defined in this source file,
// its moc output has to be included after it.
QUILLFEN_TEST(AIChatClientTest)
#include "AIChatClientTest.moc"
