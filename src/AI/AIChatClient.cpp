/*
 * Carries one chat question from configuration to answer: the request is built on a pool thread,
 * posted through the shared HTTP session, and the body of a 2xx answer is parsed on a pool thread
 * again. Both public calls go through send, which gets a deadline only from the connection test.
 * After each of its three waits, send looks at the cancellation before the result, so a cancel
 * outranks any other outcome. Failures are returned as AIChatFailure values.
 */
#include "AI/AIChatClient.h"

#include "AI/AIHttpSession.h"
#include "AI/AIRequestCancellation.h"

#include <QCoro/QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>

const QString AIChatClient::testQuestion = QStringLiteral("Reply with OK.");

namespace {

// Made outside the coroutine: GCC 12 destroys coroutine parameters twice when a lambda in a
// co_await expression copies them.
QFuture<ModelResult<AIChatRequest>> buildOffThread(const ModelConfiguration& configuration, const QString& key,
                                                   const QList<ConversationMaterial>& materials,
                                                   const QList<ChatTurn>& history, const QString& question) {
    // Captures copies, so the pool thread doesn't depend on the caller's references once this
    // function has returned.
    return QtConcurrent::run([=] { return AIChatRequest::build(configuration, key, materials, history, question); });
}

// A service may answer with megabytes of JSON: it is read, and freed, off the interface thread.
QFuture<AIChatResult> answerOffThread(const QByteArray& body) {
    return QtConcurrent::run([body] { return AIChatClient::answerFrom(body); });
}

} // namespace

AIChatClient::AIChatClient(std::shared_ptr<AIHttpSession> session) : session(std::move(session)) {}

ModelError AIChatClient::errorForStatus(int status) {
    switch (status) {
    case 429:
        return ModelError::rateLimited;
    case 400:
    case 422:
        return ModelError::unsupportedParameters;
    case 401:
    case 403:
        return ModelError::unauthorized;
    // Every other status lands here, so a 302 and a 404 count as server errors just like a 500.
    default:
        return ModelError::server;
    }
}

AIChatResult AIChatClient::answerFrom(const QByteArray& body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // An empty body is a parse error too, so it gives malformed JSON, while valid JSON of the
    // wrong shape gives an invalid response below.
    if (parseError.error != QJsonParseError::NoError) {
        return AIChatFailure::of(ChatTransportError::malformedJson);
    }
    const QJsonValue choices = document.object().value(QLatin1String("choices"));
    if (!document.isObject() || !choices.isArray() || choices.toArray().isEmpty()) {
        return AIChatFailure::of(ModelError::invalidResponse);
    }
    // One choice that is not an object refuses the whole answer, although only the first choice is
    // read.
    for (const QJsonValue& choice : choices.toArray()) {
        if (!choice.isObject()) {
            return AIChatFailure::of(ModelError::invalidResponse);
        }
    }
    const QJsonObject first = choices.toArray().first().toObject();
    const QJsonValue message = first.value(QLatin1String("message"));
    if (first.isEmpty() || !message.isObject()) {
        return AIChatFailure::of(ModelError::invalidResponse);
    }
    const QJsonValue content = message.toObject().value(QLatin1String("content"));
    // Only the blank test trims: the text returned keeps its outer spaces. Content that is null,
    // missing, blank or a list of parts falls through to the finish reason.
    if (content.isString() && !content.toString().trimmed().isEmpty()) {
        return content.toString();
    }
    // With no usable text, this reason means the output limit was spent before any text came. Text
    // that was merely cut short by the limit has already been returned above.
    if (first.value(QLatin1String("finish_reason")).toString() == QLatin1String("length")) {
        return AIChatFailure::of(ModelError::outputBudgetExhausted);
    }
    return AIChatFailure::of(ModelError::invalidResponse);
}

QCoro::Task<AIChatResult> AIChatClient::complete(ModelConfiguration configuration, QString key,
                                                 QList<ConversationMaterial> materials, QList<ChatTurn> history,
                                                 QString question, QPointer<AIRequestCancellation> cancellation) const {
    return send(std::move(configuration), std::move(key), std::move(materials), std::move(history), std::move(question),
                std::move(cancellation), std::nullopt);
}

QCoro::Task<AIChatResult> AIChatClient::send(ModelConfiguration configuration, QString key,
                                             QList<ConversationMaterial> materials, QList<ChatTurn> history,
                                             QString question, QPointer<AIRequestCancellation> cancellation,
                                             std::optional<std::chrono::milliseconds> deadline) const {
    // The coroutine's own shared pointer keeps the session alive across the waits, even if this
    // client is destroyed meanwhile. No member is used after this line.
    const std::shared_ptr<AIHttpSession> http = session;
    QFuture<ModelResult<AIChatRequest>> building = buildOffThread(configuration, key, materials, history, question);
    const ModelResult<AIChatRequest> built = co_await building;
    // The QPointer turns null when its object is deleted; that counts as not cancelled, as does
    // passing none.
    if (cancellation && cancellation->isCancelled()) {
        co_return AIChatFailure::of(ChatTransportError::cancelled);
    }
    if (!built) {
        co_return AIChatFailure::of(*built.error());
    }
    // The configured time-out goes in as the idle limit, so an answer that keeps arriving may take
    // longer than that. Only the deadline can shorten the session's cap on the whole exchange.
    const AIHttpResponse response = co_await http->post(
        built->networkRequest(), built->body, std::chrono::seconds(built->timeoutSeconds), cancellation, deadline);
    // A cancel wins even over an answer that has already arrived.
    if (cancellation && cancellation->isCancelled()) {
        co_return AIChatFailure::of(ChatTransportError::cancelled);
    }
    // Looked at before the status, because a 2xx answer that broke off midway carries both.
    if (response.failure) {
        co_return AIChatFailure::of(*response.failure);
    }
    if (!response.status) {
        co_return AIChatFailure::of(ModelError::invalidResponse);
    }
    if (*response.status < 200 || *response.status > 299) {
        co_return AIChatFailure::of(errorForStatus(*response.status));
    }
    // An oversized answer comes with an empty body, which the parser would wrongly report as
    // malformed JSON.
    if (response.bodyTooLarge) {
        co_return AIChatFailure::of(ModelError::invalidResponse);
    }
    QFuture<AIChatResult> reading = answerOffThread(response.body);
    AIChatResult answer = co_await reading;
    if (cancellation && cancellation->isCancelled()) {
        co_return AIChatFailure::of(ChatTransportError::cancelled);
    }
    co_return answer;
}

QCoro::Task<AIChatResult> AIChatClient::testConnection(ModelConfiguration configuration, QString key,
                                                       QPointer<AIRequestCancellation> cancellation) const {
    // The configuration is this call's own copy, so clearing the prompt and history leaves the
    // caller's settings as they were.
    configuration.systemPrompt.clear();
    configuration.historyTurns = 0;
    // The user waits on the spinner: a service that keeps the exchange alive a byte at a time must
    // not hold it for the session's quarter of an hour.
    const std::chrono::seconds deadline(configuration.timeoutSeconds);
    // The deadline was read before the configuration is moved from. The same number now bounds
    // both silence and the whole exchange: at 30 seconds, a service that trickles bytes is still
    // stopped after 30.
    return send(std::move(configuration), std::move(key), {}, {}, testQuestion, std::move(cancellation), deadline);
}
