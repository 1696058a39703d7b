/*
 * Runs a conversation with a model in two steps, so that consent can be obtained in between.
 * prepareSend() reads the credentials and fixes a request with its scope, history and generation;
 * send() accepts it only if the conversation has not moved on and the consent store allows the
 * scope. A cancel raises the generation, which makes prepared requests stale and causes a late
 * answer to be dropped. After each wait the session checks that it still exists before touching
 * its members.
 */
#include "AI/ConversationSession.h"

#include "AI/AIModelSettings.h"
#include "AI/AIRequestCancellation.h"
#include "AI/AISharingConsentStore.h"
#include "Language/Localization.h"

#include <algorithm>

// An empty credentials function falls back to the shared model settings, and a null consent store
// to the shared store.
ConversationSession::ConversationSession(QList<ConversationMaterial> materials, AIChatClient client,
                                         AISharingConsentStore* consentStore, Credentials credentials, QObject* parent)
    : QObject(parent), m_materials(std::move(materials)), client(std::move(client)),
      credentials(credentials ? std::move(credentials) : Credentials(&ConversationSession::defaultCredentials)),
      consentStore(consentStore ? consentStore : &AISharingConsentStore::shared()) {}

ConversationSession::~ConversationSession() = default;

QCoro::Task<CredentialsResult> ConversationSession::defaultCredentials() {
    AIModelSettings& settings = AIModelSettings::shared();
    const ModelConfiguration configuration = settings.configuration();
    // The address is checked first, so an unusable configuration fails without asking the keyring.
    if (const auto error = configuration.endpoint().error()) {
        co_return AIChatFailure::of(*error);
    }
    const ModelResult<QString> key = co_await settings.readKey(configuration);
    if (!key) {
        co_return AIChatFailure::of(*key.error());
    }
    co_return ModelCredentials{configuration, key.value()};
}

std::optional<QString> ConversationSession::errorMessage() const {
    // A model error takes precedence over the general connection message.
    if (m_lastError) {
        return errorDescription(*m_lastError);
    }
    if (m_hasConnectionError) {
        return localized(QStringLiteral("Connection failed. Check the service address and network, then retry."));
    }
    return std::nullopt;
}

void ConversationSession::setError(std::optional<ModelError> error, bool connectionError) {
    // Setting the same state again sends no signal, so clearing an error that is not there stays
    // silent.
    if (m_lastError == error && m_hasConnectionError == connectionError) {
        return;
    }
    m_lastError = error;
    m_hasConnectionError = connectionError;
    Q_EMIT errorMessageChanged();
}

void ConversationSession::setFailure(const AIChatFailure& failure) {
    // A failure that carries no model error is shown as a connection error.
    setError(failure.model, !failure.model);
}

// Each of the two signals is sent only when its own value changes.
void ConversationSession::setSending(bool sending, std::optional<QString> question) {
    if (m_isSending != sending) {
        m_isSending = sending;
        Q_EMIT isSendingChanged();
    }
    if (m_pendingQuestion != question) {
        m_pendingQuestion = std::move(question);
        Q_EMIT pendingQuestionChanged();
    }
}

void ConversationSession::finish(const std::optional<QString>& operationID, const QString& result) {
    if (finishFlow) {
        finishFlow(operationID, result);
    }
}

QCoro::Task<std::optional<ConversationSendRequest>> ConversationSession::prepareSend(QString question) {
    const QString trimmed = question.trimmed();
    // A blank question or a request already running ends here and leaves any shown error in place.
    if (trimmed.isEmpty() || m_isSending) {
        co_return std::nullopt;
    }
    setError(std::nullopt, false);
    // What the user saw when asking: a cancel or an answer while the key is read makes the request stale.
    const qint64 generation = m_requestGeneration;
    const QList<ChatTurn> history = m_turns;
    const QPointer<ConversationSession> self(this);
    // A coroutine made from a lambda reads its captures from the function object, so this local
    // copy keeps them alive if the session is destroyed during the read.
    const Credentials read = credentials;
    QCoro::Task<CredentialsResult> reading = read();
    const CredentialsResult result = co_await std::move(reading);
    if (!self) {
        co_return std::nullopt;
    }
    if (const auto* failure = std::get_if<AIChatFailure>(&result)) {
        setFailure(*failure);
        co_return std::nullopt;
    }
    const ModelCredentials& set = std::get<ModelCredentials>(result);
    // One material with image bytes is enough to make the whole request count as sharing images.
    const bool images = std::any_of(m_materials.cbegin(), m_materials.cend(), [](const ConversationMaterial& material) {
        return material.imageData.has_value();
    });
    const ModelResult<AISharingScope> scope = AISharingScope::make(set.configuration, images);
    if (!scope) {
        setFailure(AIChatFailure::of(*scope.error()));
        co_return std::nullopt;
    }
    // The generation and history come from before the key was read, not from now, so isCurrent()
    // can detect a change that happened during the wait.
    co_return ConversationSendRequest{QUuid::createUuid(),
                                      *scope,
                                      set.configuration.model,
                                      m_materials.size(),
                                      m_conversationID,
                                      generation,
                                      set.configuration,
                                      set.key,
                                      trimmed,
                                      history};
}

// Turns are compared by id and in order, since the prepared history must be the one still shown. A
// request prepared at generation 3 is refused after a cancel has raised it to 4.
bool ConversationSession::isCurrent(const ConversationSendRequest& request) const {
    if (m_isSending || request.conversationID != m_conversationID || request.generation != m_requestGeneration ||
        request.history.size() != m_turns.size()) {
        return false;
    }
    return std::equal(request.history.cbegin(), request.history.cend(), m_turns.cbegin(),
                      [](const ChatTurn& a, const ChatTurn& b) { return a.id == b.id; });
}

QCoro::Task<bool> ConversationSession::send(ConversationSendRequest request) {
    if (!isCurrent(request)) {
        co_return false;
    }
    // Consent is checked again at sending, because agreements can be withdrawn after the request
    // was prepared. Nothing has been marked as sending yet, so returning needs no cleanup.
    if (!consentStore || !consentStore->isAllowed(request.scope)) {
        setError(ModelError::sharingConsentRequired, false);
        co_return false;
    }
    const std::optional<QString> operationID = beginFlow ? beginFlow() : std::nullopt;
    // Set before the first wait, so that isCurrent() refuses a second send while this one runs.
    setSending(true, request.question);
    setError(std::nullopt, false);

    const QPointer<ConversationSession> self(this);
    auto* cancellation = new AIRequestCancellation(this);
    // Lets cancel() reach the running request.
    task = cancellation;
    QCoro::Task<AIChatResult> completing = client.complete(request.configuration, request.key, m_materials,
                                                           request.history, request.question, cancellation);
    const AIChatResult result = co_await std::move(completing);
    if (!self) {
        co_return false;
    }
    // Cleared before the object is scheduled for deletion, so a later cancel() does not address a
    // finished request.
    task.clear();
    cancellation->deleteLater();

    // The turn is added before the sending state ends, so listeners already find the answer when
    // the pending question disappears.
    if (const auto* answer = std::get_if<QString>(&result)) {
        // An answer to a request cancelled meanwhile is dropped.
        const bool current = request.generation == m_requestGeneration;
        if (current) {
            m_turns.append(ChatTurn{QUuid::createUuid(), request.question, *answer});
            Q_EMIT turnsChanged();
        }
        setSending(false, std::nullopt);
        finish(operationID, current ? QStringLiteral("success") : QStringLiteral("cancelled"));
        co_return current;
    }
    const AIChatFailure failure = std::get<AIChatFailure>(result);
    setSending(false, std::nullopt);
    // A cancellation is what the user asked for, so it is neither recorded as a diagnostic nor
    // shown as an error.
    if (failure.isCancellation()) {
        finish(operationID, QStringLiteral("cancelled"));
        co_return false;
    }
    if (recordDiagnostic) {
        recordDiagnostic(failure);
    }
    setFailure(failure);
    finish(operationID, QStringLiteral("failure"));
    co_return false;
}

void ConversationSession::cancel() {
    // Raised even when nothing is being sent, which also invalidates a request still waiting for
    // its key or for consent. It comes before the stop, so the generation has already changed when
    // send() continues. The sending state is cleared there, not here.
    ++m_requestGeneration;
    Q_EMIT requestGenerationChanged();
    if (task) {
        task->cancel();
    }
}
