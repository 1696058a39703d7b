#pragma once

#include "AI/AIChatClient.h"
#include "AI/ConversationSendRequest.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <variant>

class AIRequestCancellation;
class AISharingConsentStore;

// The model set-up read when a question is prepared.
struct ModelCredentials {
    ModelConfiguration configuration;
    QString key;
};
using CredentialsResult = std::variant<ModelCredentials, AIChatFailure>;

// One AI conversation: its fixed materials, the answered turns, the question in flight and the
// error to show. Late or cancelled answers are dropped through the request generation. Lives on
// the main thread.
class ConversationSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    Q_PROPERTY(QString pendingQuestion READ pendingQuestionText NOTIFY pendingQuestionChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(qint64 requestGeneration READ requestGeneration NOTIFY requestGenerationChanged)
public:
    using Credentials = std::function<QCoro::Task<CredentialsResult>()>;

    // Without a consent store the shared one is used; without credentials, the shared model
    // settings' active configuration and its key.
    ConversationSession(QList<ConversationMaterial> materials, AIChatClient client,
                        AISharingConsentStore* consentStore = nullptr, Credentials credentials = {},
                        QObject* parent = nullptr);
    ~ConversationSession() override;

    static QCoro::Task<CredentialsResult> defaultCredentials();

    // Nothing for a blank question or while a request is in flight; nothing, with the error set,
    // when the model set-up or its key cannot be read.
    QCoro::Task<std::optional<ConversationSendRequest>> prepareSend(QString question);
    // True only when the answer was appended as a new turn. Completes when the request has ended.
    QCoro::Task<bool> send(ConversationSendRequest request);
    // Makes the request in flight and every one prepared before stale, and stops the request.
    void cancel();

    const QList<ChatTurn>& turns() const { return m_turns; }
    const std::optional<QString>& pendingQuestion() const { return m_pendingQuestion; }
    QString pendingQuestionText() const { return m_pendingQuestion.value_or(QString()); }
    bool isSending() const { return m_isSending; }
    std::optional<ModelError> lastError() const { return m_lastError; }
    bool hasConnectionError() const { return m_hasConnectionError; }
    std::optional<QString> errorMessage() const;
    QString errorMessageText() const { return errorMessage().value_or(QString()); }
    qint64 requestGeneration() const { return m_requestGeneration; }
    const QUuid& conversationID() const { return m_conversationID; }
    const QList<ConversationMaterial>& materials() const { return m_materials; }

    // Product analytics of the "ai" flow and diagnostics of failed requests; unset, nothing is reported.
    std::function<std::optional<QString>()> beginFlow;
    std::function<void(const std::optional<QString>& operationID, const QString& result)> finishFlow;
    std::function<void(const AIChatFailure& failure)> recordDiagnostic;

Q_SIGNALS:
    void turnsChanged();
    void pendingQuestionChanged();
    void isSendingChanged();
    void errorMessageChanged();
    void requestGenerationChanged();

private:
    bool isCurrent(const ConversationSendRequest& request) const;
    void setError(std::optional<ModelError> error, bool connectionError);
    void setFailure(const AIChatFailure& failure);
    void setSending(bool sending, std::optional<QString> question);
    void finish(const std::optional<QString>& operationID, const QString& result);

    QList<ChatTurn> m_turns;
    std::optional<QString> m_pendingQuestion;
    bool m_isSending = false;
    std::optional<ModelError> m_lastError;
    bool m_hasConnectionError = false;
    QPointer<AIRequestCancellation> task;
    const QList<ConversationMaterial> m_materials;
    const AIChatClient client;
    Credentials credentials;
    QPointer<AISharingConsentStore> consentStore;
    const QUuid m_conversationID = QUuid::createUuid();
    qint64 m_requestGeneration = 0;
};
