#pragma once

#include "AI/AIChatFailure.h"
#include "AI/AIChatRequest.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>
#include <variant>

class AIHttpSession;
class AIRequestCancellation;

// The answer text, or why there is none.
using AIChatResult = std::variant<QString, AIChatFailure>;

// Turns one question into one non-streaming chat-completions request and the service's answer into
// text or a failure. Keeps no state between calls; the caller owns the history.
class AIChatClient {
public:
    static const QString testQuestion;

    explicit AIChatClient(std::shared_ptr<AIHttpSession> session);

    // The request is built off the main thread; everything else runs on it.
    QCoro::Task<AIChatResult> complete(ModelConfiguration configuration, QString key,
                                       QList<ConversationMaterial> materials, QList<ChatTurn> history, QString question,
                                       QPointer<AIRequestCancellation> cancellation = {}) const;
    // The fixed test question with the configuration's checks, no response instructions and no history.
    // It ends within the configuration's time-out as a whole, however the service keeps it alive.
    QCoro::Task<AIChatResult> testConnection(ModelConfiguration configuration, QString key,
                                             QPointer<AIRequestCancellation> cancellation = {}) const;

    // What a status outside 2xx means; 3xx included, since redirects are never followed.
    static ModelError errorForStatus(int status);
    // The answer of a 2xx body: the first choice's content as received.
    static AIChatResult answerFrom(const QByteArray& body);

private:
    QCoro::Task<AIChatResult> send(ModelConfiguration configuration, QString key, QList<ConversationMaterial> materials,
                                   QList<ChatTurn> history, QString question,
                                   QPointer<AIRequestCancellation> cancellation,
                                   std::optional<std::chrono::milliseconds> deadline) const;

    std::shared_ptr<AIHttpSession> session;
};
