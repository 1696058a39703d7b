/*
 * Drives ConversationSession against a local HTTP server, covering the way of a question from
 * preparation over consent to an answer or a failure. prepareSend makes a request that holds the
 * question, credentials, history and generation; send checks consent and generation before
 * anything leaves the machine. The fixture rebuilds server, HTTP session and consent store for
 * each test, and the sessions report to the fixture's logs through callbacks. Coroutines are
 * waited for with a running event loop, so that client and server can work in the same process.
 */
#include "AI/ConversationSession.h"
#include "AI/AIHttpSession.h"
#include "AI/AIModelSettings.h"
#include "AI/AISharingConsentStore.h"
#include "Platform/Offline/MemorySecretStore.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TestRegistry.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

using Response = LoopbackHttpServer::Response;

// Has the shape of a chat completion reply: the text sits under choices, first element, message,
// content.
QByteArray answerBody(const QString& content) {
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                              {QStringLiteral("content"), content}};
    return QJsonDocument(
               QJsonObject{{QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}})
        .toJson(QJsonDocument::Compact);
}

// Wraps a finished value in a task, as the credentials callback must return one. The parameter is
// taken by value, so the coroutine owns what it returns.
QCoro::Task<CredentialsResult> ready(CredentialsResult result) {
    co_return result;
}

ConversationMaterial material(const QString& text) {
    ConversationMaterial m;
    m.id = QUuid::createUuid();
    m.title = QStringLiteral("Note");
    m.source = QStringLiteral("Editor");
    m.text = text;
    return m;
}

// waitFor runs a nested event loop until the task is done, which turns the asynchronous call into
// a plain one for the tests.
std::optional<ConversationSendRequest> prepare(ConversationSession& session, const QString& question) {
    return QCoro::waitFor(session.prepareSend(question));
}

bool send(ConversationSession& session, const ConversationSendRequest& request) {
    return QCoro::waitFor(session.send(request));
}

const QString connectionFailed =
    QStringLiteral("Connection failed. Check the service address and network, then retry.");

} // namespace

class ConversationSessionTest : public QObject {
    Q_OBJECT
private:
    // Sessions get a raw pointer to the consent store and share the HTTP session, so the fixture
    // must keep the store alive while a test uses its session.
    std::unique_ptr<LoopbackHttpServer> server;
    std::shared_ptr<AIHttpSession> http;
    std::unique_ptr<AISharingConsentStore> consent;
    // The credentials callback reads this and the key anew on each call. A test can change them
    // after make() and the next prepare sees the change.
    ModelConfiguration configuration;
    QString key;
    // One entry per callback, in call order: "begin", then the operation and its result, such as
    // "op-1:success".
    QStringList flows;
    QList<AIChatFailure> diagnostics;

    std::unique_ptr<ConversationSession> make(QList<ConversationMaterial> materials = {
                                                  material(QStringLiteral("body"))}) {
        auto session = std::make_unique<ConversationSession>(materials, AIChatClient(http), consent.get(), [this] {
            return ready(ModelCredentials{configuration, key});
        });
        // The id returned here must come back in finishFlow; a finish without an operation would
        // be logged as "none".
        session->beginFlow = [this] {
            flows.append(QStringLiteral("begin"));
            return std::optional(QStringLiteral("op-1"));
        };
        session->finishFlow = [this](const std::optional<QString>& operation, const QString& result) {
            flows.append(operation.value_or(QStringLiteral("none")) + QLatin1Char(':') + result);
        };
        session->recordDiagnostic = [this](const AIChatFailure& failure) { diagnostics.append(failure); };
        return session;
    }

    // Prepares the question and agrees to share it.
    ConversationSendRequest approved(ConversationSession& session, const QString& question) {
        const std::optional<ConversationSendRequest> request = prepare(session, question);
        if (!request) {
            // QVERIFY returns without a value and so cannot be used in a function that returns a
            // request; qFatal ends the run instead.
            qFatal("the question was not prepared");
        }
        // Consent is given to the scope, not to the single question, so other requests with the
        // same scope are covered as well.
        consent->approve(request->scope);
        return *request;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function, so approvals, logs and changed settings do not
    // carry over.
    void init() {
        server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(server->listen());
        http = std::make_shared<AIHttpSession>();
        consent = std::make_unique<AISharingConsentStore>(std::make_shared<MemoryUserDefaults>());
        configuration = ModelConfiguration{};
        // The address is asked from the server after listen(), because its port must be known by
        // then.
        configuration.baseURL = server->url(QStringLiteral("/v1")).toString();
        configuration.model = QStringLiteral("local-model");
        key = QStringLiteral("sk-session");
        flows.clear();
        diagnostics.clear();
    }

    void cleanup() {
        // Runs after failed tests too, so shared settings installed by one test cannot reach the
        // next.
        AIModelSettings::setShared(nullptr);
        server.reset();
        http.reset();
    }

    void preparesWhatTheConsentSheetShows() {
        const auto session = make({material(QStringLiteral("a")), material(QStringLiteral("b"))});
        // Changed after the session was made and still reflected in the scope below, because
        // settings are read during preparation.
        configuration.systemPrompt = QStringLiteral("short");
        configuration.historyTurns = 4;
        const std::optional<ConversationSendRequest> request = prepare(*session, QStringLiteral("  Why?\n"));
        QVERIFY(request);
        QCOMPARE(request->question, QStringLiteral("Why?"));
        QCOMPARE(request->model, QStringLiteral("local-model"));
        QCOMPARE(request->materialCount, 2);
        QCOMPARE(request->conversationID, session->conversationID());
        QCOMPARE(request->generation, 0);
        QCOMPARE(request->key, key);
        QVERIFY(request->history.isEmpty());
        // The scope names the full endpoint rather than the base address, and its 4 is the
        // historyTurns set above. A change in either gives another scope.
        QCOMPARE(request->scope, (AISharingScope{configuration.endpoint()->toString(), false, true, 4}));

        QVERIFY(!prepare(*session, QStringLiteral(" \n\t")));
        // Preparing alone, accepted or refused, must send nothing over the network.
        QCOMPARE(server->requests.size(), 0);
    }

    void sendsOnlyWithConsent() {
        server->fallback = Response::json(200, answerBody(QStringLiteral(" Because. ")));
        const auto session = make();
        const std::optional<ConversationSendRequest> request = prepare(*session, QStringLiteral("Why?"));
        // The refusal comes before beginFlow and before any HTTP request, and it leaves the
        // request usable: the same one succeeds after approval.
        QVERIFY(!send(*session, *request));
        QCOMPARE(session->errorMessage(),
                 QStringLiteral("Confirm AI sharing before sending. Your question is still here."));
        QVERIFY(!session->isSending());
        QVERIFY(flows.isEmpty());
        QCOMPARE(server->requests.size(), 0);

        consent->approve(request->scope);
        QSignalSpy turns(session.get(), &ConversationSession::turnsChanged);
        QVERIFY(send(*session, *request));
        QCOMPARE(turns.count(), 1);
        QCOMPARE(session->turns().size(), 1);
        QCOMPARE(session->turns().first().question, QStringLiteral("Why?"));
        // The question is trimmed when prepared, but the answer is kept with its outer blanks.
        QCOMPARE(session->turns().first().answer, QStringLiteral(" Because. "));
        QCOMPARE(session->errorMessage(), std::nullopt);
        QCOMPARE(flows, (QStringList{"begin", "op-1:success"}));
        QCOMPARE(server->requests.first().header("authorization"), QByteArray("Bearer sk-session"));

        // The next question carries the turn; the materials ride with it.
        const ConversationSendRequest next = approved(*session, QStringLiteral("And?"));
        QCOMPARE(next.history, session->turns());
        QVERIFY(send(*session, next));
        const QJsonArray messages =
            QJsonDocument::fromJson(server->requests.at(1).body).object().value(QLatin1String("messages")).toArray();
        QCOMPARE(messages.size(), 4);
        // The old question is matched by its end, as its message may carry other text in front.
        // The new question at index 3 must stand alone.
        QVERIFY(messages.at(1).toObject().value(QLatin1String("content")).toString().endsWith(QLatin1String("Why?")));
        QCOMPARE(messages.at(3).toObject().value(QLatin1String("content")).toString(), QStringLiteral("And?"));
    }

    void staleRequestsAreRefusedUntouched() {
        server->fallback = Response::json(200, answerBody(QStringLiteral("ok")));
        const auto session = make();
        const ConversationSendRequest first = approved(*session, QStringLiteral("one"));
        const ConversationSendRequest second = approved(*session, QStringLiteral("two"));
        // Preparing does not advance the generation, so both requests are valid until one of them
        // is sent.
        QCOMPARE(first.generation, second.generation);
        QVERIFY(send(*session, first));
        // Sending the first one outdated the second, whose history lacks the new turn.
        QVERIFY(!send(*session, second));

        const ConversationSendRequest beforeCancel = approved(*session, QStringLiteral("three"));
        QSignalSpy generation(session.get(), &ConversationSession::requestGenerationChanged);
        // Nothing is in flight here, yet cancel still moves the generation on and thereby
        // invalidates prepared requests.
        session->cancel();
        QCOMPARE(generation.count(), 1);
        // Emptied so that a "begin" from the refused send would stand out.
        flows.clear();
        QVERIFY(!send(*session, beforeCancel));
        QVERIFY(flows.isEmpty());
        // The single request is that of question "one"; the stale ones did not reach the server,
        // and their refusal shows no message.
        QCOMPARE(server->requests.size(), 1);
        QCOMPARE(session->errorMessage(), std::nullopt);
    }

    void cancellingARequestInFlightShowsNothing() {
        // The server takes the request and then stalls, which keeps send suspended until it is
        // cancelled.
        server->enqueue(Response::cutOff(Response::Ending::stall, -1));
        const auto session = make();
        const ConversationSendRequest request = approved(*session, QStringLiteral(" Wait? "));
        // Starts as true, so that the false expected at the end proves that send really returned
        // it.
        bool result = true;
        bool done = false;
        // Starts send without waiting for it. Everything is passed as a parameter because
        // coroutine parameters live in its frame, while captures would vanish with the temporary
        // lambda. The two references point to locals that must outlive the coroutine.
        [](ConversationSession* session, ConversationSendRequest request, bool& result,
           bool& done) -> QCoro::Task<void> {
            result = co_await session->send(request);
            done = true;
        }(session.get(), request, result, done);
        // Waits until the server has seen the request, so that cancel hits one in flight and not
        // one still to be sent.
        QVERIFY(QTest::qWaitFor([&] { return server->requests.size() == 1; }, 5000));
        QVERIFY(session->isSending());
        QCOMPARE(session->pendingQuestion(), QStringLiteral("Wait?"));
        // While a question is pending, no second one can be prepared.
        QVERIFY(!prepare(*session, QStringLiteral("another")));
        QVERIFY(!done);

        session->cancel();
        // The coroutine may resume only once the event loop runs again. "done" is set after
        // "result", so the result is final when the wait ends.
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
        QVERIFY(!result);
        QVERIFY(!session->isSending());
        QCOMPARE(session->pendingQuestion(), std::nullopt);
        QCOMPARE(session->errorMessage(), std::nullopt);
        QVERIFY(session->turns().isEmpty());
        // A cancellation is no failure: it is not recorded as a diagnostic, and the flow ends as
        // "cancelled".
        QVERIFY(diagnostics.isEmpty());
        QCOMPARE(flows, (QStringList{"begin", "op-1:cancelled"}));
    }

    void failuresShowTheirMessages() {
        const auto session = make();
        server->enqueue(Response::json(500, "{}"));
        QVERIFY(!send(*session, approved(*session, QStringLiteral("q"))));
        QCOMPARE(session->lastError(), ModelError::server);
        QVERIFY(!session->hasConnectionError());
        QCOMPARE(session->errorMessage(), errorDescription(ModelError::server));

        // Nothing listens there: the connection is refused.
        quint16 closedPort = 0;
        {
            // Takes a port and gives it up at the end of the block; the number is copied out while
            // the server still exists.
            LoopbackHttpServer gone;
            QVERIFY(gone.listen());
            closedPort = gone.port();
        }
        configuration.baseURL = QStringLiteral("http://127.0.0.1:%1/v1").arg(closedPort);
        // The new address gives a new scope, so the earlier approval does not cover it and
        // approved() has to agree again.
        QVERIFY(!send(*session, approved(*session, QStringLiteral("q"))));
        // The connection failure replaces the server error of the previous attempt; the two kinds
        // are not reported together.
        QCOMPARE(session->lastError(), std::nullopt);
        QVERIFY(session->hasConnectionError());
        QCOMPARE(session->errorMessage(), connectionFailed);
        QCOMPARE(diagnostics.size(), 2);
        QCOMPARE(diagnostics.first(), AIChatFailure::of(ModelError::server));
        QCOMPARE(flows, (QStringList{"begin", "op-1:failure", "begin", "op-1:failure"}));

        // A blank question leaves the message in place; preparing again clears it.
        QVERIFY(!prepare(*session, QStringLiteral("  ")));
        QCOMPARE(session->errorMessage(), connectionFailed);
        QVERIFY(prepare(*session, QStringLiteral("q")));
        QCOMPARE(session->errorMessage(), std::nullopt);
    }

    void aRequestKeepsTheModelItWasPreparedWith() {
        server->fallback = Response::json(200, answerBody(QStringLiteral("ok")));
        const auto session = make();
        const ConversationSendRequest request = approved(*session, QStringLiteral("q"));
        // The request already holds its model, so a later change of the settings must not alter
        // what was agreed to.
        configuration.model = QStringLiteral("chosen-later");
        QVERIFY(send(*session, request));
        QCOMPARE(
            QJsonDocument::fromJson(server->requests.first().body).object().value(QLatin1String("model")).toString(),
            QStringLiteral("local-model"));
    }

    void credentialFailuresAreShown() {
        const auto secrets = std::make_shared<MemorySecretStore>();
        const auto defaults = std::make_shared<MemoryUserDefaults>();
        AIModelSettings::setShared(
            std::make_unique<AIModelSettings>(defaults, ModelKeychain(secrets, QStringLiteral("s"))));
        // Without a credentials callback the session turns to the shared model settings, which is
        // why they are installed first. They hold no model yet, so preparing fails.
        ConversationSession session({}, AIChatClient(http), consent.get());
        QVERIFY(!prepare(session, QStringLiteral("q")));
        QCOMPARE(session.errorMessage(), errorDescription(ModelError::invalidConfiguration));

        ModelLibrary library;
        QCOMPARE(library.upsert(SavedModel{QUuid::createUuid(), configuration, true}), std::nullopt);
        AIModelSettings::shared().commit(library);
        // The secret is filed under the service name and the full endpoint, so the key must be
        // built from endpoint() and not from baseURL.
        secrets->items.insert({QStringLiteral("s"), configuration.endpoint()->toString()}, QStringLiteral("sk-shared"));
        const std::optional<ConversationSendRequest> request = prepare(session, QStringLiteral("q"));
        QVERIFY(request);
        QCOMPARE(request->key, QStringLiteral("sk-shared"));

        // The same preparation worked a moment ago, so this also shows that the secret is read
        // again each time and not remembered.
        secrets->failure = SecretStoreError::failed;
        QVERIFY(!prepare(session, QStringLiteral("q")));
        QCOMPARE(session.lastError(), ModelError::keychain);

        // A credentials callback may fail with a transport error too, and its message is then the
        // same as for a failed request.
        ConversationSession custom({}, AIChatClient(http), consent.get(),
                                   [] { return ready(AIChatFailure::of(ChatTransportError::connection)); });
        QVERIFY(!prepare(custom, QStringLiteral("q")));
        QCOMPARE(custom.errorMessage(), connectionFailed);
    }
};

QUILLFEN_TEST(ConversationSessionTest)
#include "ConversationSessionTest.moc"
