/*
 * Turns the state of a conversation session, the model settings and a fixed draft into properties
 * for QML, and carries out the user's choices on them. A question goes from sendOrStop() to
 * prepareAndSend(), which either sends it at once or parks it in m_sharingRequest until
 * approveSharing() or cancelSharing() settles it. Both routes to sending end in runSend(), which
 * empties the editor after an answer. Answer actions follow a begin and finish pair on a shared
 * state object. The collaborators are held through QPointer and not owned, so the methods check
 * them before use.
 */
#include "UI/Conversation/ConversationViewModel.h"

#include "AI/AIModelSettings.h"
#include "AI/AISharingConsentStore.h"
#include "AI/ConversationSession.h"
#include "Language/Localization.h"
#include "UI/Conversation/AISharingConsentText.h"
#include "UI/Conversation/DraftQuestionEditorBridge.h"
#include "UI/Theme/QuillfenTypography.h"

#include <QMenu>
#include <QQuickItem>
#include <QQuickWindow>
#include <array>

namespace {

// The text form that QML gets for an id; perform() and chooseModel() parse it back with QUuid,
// which accepts it without braces.
QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

// A QSet has no defined order, so callers may test for membership but must not rely on positions.
QStringList idTexts(const QSet<QUuid>& ids) {
    QStringList texts;
    for (const QUuid& id : ids) {
        texts.append(idText(id));
    }
    return texts;
}

// Holds source texts, not translations: presets() and choosePreset() pass them through localized()
// on each call, so they follow the language in use at that moment.
struct Preset {
    QString title;
    QString tooltip;
    const char* icon;
    QString prompt;
};

const std::array<Preset, 4> presetTable{{
    {LOCALIZABLE("Explain"), LOCALIZABLE("Explain these materials"), "text.alignleft",
     LOCALIZABLE("Explain the issue using these materials and suggest the smallest fix.")},
    {LOCALIZABLE("Translate"), LOCALIZABLE("Translate these materials"), "character.bubble",
     LOCALIZABLE("Translate these materials into Simplified Chinese, preserving technical terms.")},
    {LOCALIZABLE("Summarize"), LOCALIZABLE("Summarize key points"), "doc.text",
     LOCALIZABLE("Summarize these materials, listing key findings and next steps.")},
    {LOCALIZABLE("Reply"), LOCALIZABLE("Draft a reply"), "arrowshape.turn.up.left",
     LOCALIZABLE("Draft a concise, friendly reply based on these materials.")},
}};
} // namespace

// In the body, names such as session and modelSettings mean the reference parameters, which hide
// the QPointer members of the same name; hence the & in the connects.
ConversationViewModel::ConversationViewModel(ConversationDraft draft, ConversationSession& session,
                                             AISharingConsentStore& consentStore, AIModelSettings& modelSettings,
                                             DraftQuestionEditorBridge& bridge, Hooks hooks, QObject* parent)
    : QObject(parent), draft(std::move(draft)), session(&session), consentStore(&consentStore),
      modelSettings(&modelSettings), bridge(&bridge), hooks(std::move(hooks)) {
    // showsTranscript() is computed from both the turns and the sending state, so a change in
    // either has to announce it.
    connect(&session, &ConversationSession::turnsChanged, this, [this] {
        Q_EMIT turnsChanged();
        Q_EMIT showsTranscriptChanged();
    });
    connect(&session, &ConversationSession::isSendingChanged, this, [this] {
        Q_EMIT sendingChanged();
        Q_EMIT showsTranscriptChanged();
        Q_EMIT canPressSendChanged();
    });
    // The pendingQuestion property shares its notify signal with isSending, so there is no
    // separate signal to emit.
    connect(&session, &ConversationSession::pendingQuestionChanged, this, &ConversationViewModel::sendingChanged);
    connect(&session, &ConversationSession::errorMessageChanged, this, &ConversationViewModel::errorMessageChanged);
    // The consent lines and the error line are worded at read time.
    connect(&Localization::shared(), &Localization::languageDidChange, this, [this] {
        Q_EMIT sharingRequestChanged();
        Q_EMIT errorMessageChanged();
    });
    connect(&modelSettings, &AIModelSettings::libraryChanged, this, [this] {
        Q_EMIT modelChanged();
        Q_EMIT canPressSendChanged();
    });
}

ConversationViewModel::~ConversationViewModel() = default;

// The new text is stored before the signals go out, so a binding that reads back sees it. The
// equality check stops a two-way binding from looping.
void ConversationViewModel::setQuestion(const QString& question) {
    if (m_question == question) {
        return;
    }
    m_question = question;
    Q_EMIT questionChanged();
    Q_EMIT canPressSendChanged();
}

void ConversationViewModel::setInputFocused(bool focused) {
    if (m_inputFocused != focused) {
        m_inputFocused = focused;
        Q_EMIT inputFocusedChanged();
    }
}

// The property is declared CONSTANT, which holds because the draft is a const member. A missing
// text and an empty one both give an empty "text"; "hasText" tells them apart.
QVariantList ConversationViewModel::materials() const {
    QVariantList list;
    for (const ConversationMaterial& material : draft.materials) {
        const QString text = material.text.value_or(QString());
        list.append(QVariantMap{{QStringLiteral("id"), idText(material.id)},
                                {QStringLiteral("title"), material.title},
                                {QStringLiteral("source"), material.source},
                                {QStringLiteral("sourceBundleID"), material.sourceBundleID.value_or(QString())},
                                {QStringLiteral("hasImage"), material.imageData.has_value()},
                                {QStringLiteral("imageData"), material.imageData.value_or(QByteArray())},
                                {QStringLiteral("hasText"), material.text.has_value()},
                                {QStringLiteral("text"), text},
                                {QStringLiteral("isCode"), QuillfenTypography::isCode(text)}});
    }
    return list;
}

// An index outside the list becomes -1, meaning no preview: with three materials, 2 is kept and 3
// turns into -1.
void ConversationViewModel::setPreviewIndex(int index) {
    const int valid = index >= 0 && index < draft.materials.size() ? index : -1;
    if (m_previewIndex != valid) {
        m_previewIndex = valid;
        Q_EMIT previewIndexChanged();
    }
}

QVariantMap ConversationViewModel::sharingRequestView() const {
    if (!m_sharingRequest) {
        return {};
    }
    return {{QStringLiteral("model"), m_sharingRequest->model},
            {QStringLiteral("endpoint"), m_sharingRequest->scope.endpoint},
            {QStringLiteral("lines"), AISharingConsentText::sharedLines(m_sharingRequest->scope)}};
}

// An answer of nothing but whitespace gets showsActions false.
QVariantList ConversationViewModel::turns() const {
    QVariantList list;
    if (!session) {
        return list;
    }
    for (const ChatTurn& turn : session->turns()) {
        list.append(QVariantMap{{QStringLiteral("id"), idText(turn.id)},
                                {QStringLiteral("question"), turn.question},
                                {QStringLiteral("answer"), turn.answer},
                                {QStringLiteral("showsActions"), !turn.answer.trimmed().isEmpty()}});
    }
    return list;
}

QStringList ConversationViewModel::pendingAnswerIDs() const {
    return idTexts(m_resultActions.pendingAnswerIDs);
}

QStringList ConversationViewModel::savedAnswerIDs() const {
    return idTexts(m_resultActions.savedAnswerIDs);
}

bool ConversationViewModel::isSending() const {
    return session && session->isSending();
}

QString ConversationViewModel::pendingQuestion() const {
    return session ? session->pendingQuestionText() : QString();
}

QString ConversationViewModel::errorMessage() const {
    return session ? session->errorMessageText() : QString();
}

// True during the first exchange too, when there are no turns yet but a question is under way.
bool ConversationViewModel::showsTranscript() const {
    return session && (!session->turns().isEmpty() || session->isSending());
}

bool ConversationViewModel::canPressSend() const {
    // Stopping is always possible.
    if (isSending()) {
        return true;
    }
    return modelConfigured() && !m_question.trimmed().isEmpty();
}

bool ConversationViewModel::modelConfigured() const {
    return modelSettings && modelSettings->isConfigured();
}

QString ConversationViewModel::modelName() const {
    return modelConfigured() ? modelSettings->configuration().model : QString();
}

// One entry point for both meanings of the button. Sending is tested first, because canPressSend()
// is also true while an answer is awaited and would not tell the two apart.
void ConversationViewModel::sendOrStop() {
    if (!session) {
        return;
    }
    if (session->isSending()) {
        session->cancel();
        return;
    }
    if (!canPressSend()) {
        return;
    }
    // The returned task is dropped on purpose: the coroutine starts at once and carries on by
    // itself, which is why it gets a guarded pointer instead of relying on this.
    prepareAndSend(QPointer<ConversationViewModel>(this), m_question);
}

// Static, with its arguments by value, so that they live in the coroutine's frame. The view model
// must exist at the call, but it or the session may be gone after the await, so both are checked
// again before use.
QCoro::Task<> ConversationViewModel::prepareAndSend(QPointer<ConversationViewModel> self, QString question) {
    QPointer<ConversationSession> session = self->session;
    std::optional<ConversationSendRequest> request = co_await session->prepareSend(question);
    if (!self || !session || !request) {
        co_return;
    }
    // A missing consent store counts as no agreement. The request is then parked and nothing is
    // sent until approveSharing() takes it up.
    if (!self->consentStore || !self->consentStore->isAllowed(request->scope)) {
        self->setSharingRequest(std::move(request));
        co_return;
    }
    self->send(std::move(*request));
}

void ConversationViewModel::send(ConversationSendRequest request) {
    runSend(QPointer<ConversationViewModel>(this), std::move(request));
}

// Follows the same lifetime rule as prepareAndSend(): after the await, self may be null. When no
// answer came, the question stays in the editor.
QCoro::Task<> ConversationViewModel::runSend(QPointer<ConversationViewModel> self, ConversationSendRequest request) {
    QPointer<ConversationSession> session = self->session;
    if (!session) {
        co_return;
    }
    const bool answered = co_await session->send(request);
    // Text typed or a preset chosen while the answer was awaited stays.
    if (self && answered && self->m_question.trimmed() == request.question) {
        self->setQuestion(QString());
    }
}

// Notifies without comparing, and the one signal serves both sharingRequest and awaitingConsent.
void ConversationViewModel::setSharingRequest(std::optional<ConversationSendRequest> request) {
    m_sharingRequest = std::move(request);
    Q_EMIT sharingRequestChanged();
}

void ConversationViewModel::cancelSharing() {
    if (m_sharingRequest) {
        setSharingRequest(std::nullopt);
    }
}

void ConversationViewModel::approveSharing() {
    if (!m_sharingRequest) {
        return;
    }
    // Copied first, since clearing m_sharingRequest below would destroy the original before it is
    // sent.
    ConversationSendRequest request = *m_sharingRequest;
    // An outdated request records nothing; the session then refuses it as stale.
    if (session && consentStore && request.conversationID == session->conversationID() &&
        request.generation == session->requestGeneration()) {
        consentStore->approve(request.scope);
    }
    // Cleared before sending, so awaitingConsent is already false when the exchange starts.
    setSharingRequest(std::nullopt);
    send(std::move(request));
}

void ConversationViewModel::showPrivacyPolicy() {
    if (hooks.showPrivacyPolicy) {
        hooks.showPrivacyPolicy();
    }
}

void ConversationViewModel::setResultActions(const ConversationResultActionState& state) {
    if (m_resultActions != state) {
        m_resultActions = state;
        Q_EMIT resultActionsChanged();
    }
}

// The index is range checked before the cast to the enum, and an id that matches no turn ends the
// call without touching the state.
void ConversationViewModel::perform(int actionIndex, const QString& answerID) {
    if (!session || actionIndex < 0 || actionIndex > 2) {
        return;
    }
    const auto action = ConversationResultAction(actionIndex);
    const QUuid id(answerID);
    const QList<ChatTurn>& turns = session->turns();
    const auto turn = std::find_if(turns.cbegin(), turns.cend(), [&id](const ChatTurn& t) { return t.id == id; });
    if (turn == turns.cend()) {
        return;
    }
    // The change is made on a copy so that setResultActions() can compare it with the current
    // state and notify on a real difference. The copy is stored even when begin() refuses.
    ConversationResultActionState state = m_resultActions;
    const bool started = state.begin(action, id, turn->answer);
    setResultActions(state);
    if (!started) {
        return;
    }
    const auto completion = [self = QPointer<ConversationViewModel>(this), action, id](bool succeeded) {
        if (self) {
            // Starts from the state at completion time, not the one from the start, because other
            // actions may have begun or finished in between. The guarded pointer lets a late
            // report arrive after the view model is gone.
            ConversationResultActionState next = self->m_resultActions;
            next.finish(action, id, succeeded);
            self->setResultActions(next);
        }
    };
    // With no hook to run the action, it is finished as failed straight away, so each successful
    // begin() still gets its finish().
    if (!hooks.resultAction) {
        completion(false);
        return;
    }
    hooks.resultAction(action, turn->answer, completion);
}

QVariantList ConversationViewModel::presets() const {
    QVariantList list;
    for (const Preset& preset : presetTable) {
        list.append(QVariantMap{{QStringLiteral("title"), localized(preset.title)},
                                {QStringLiteral("tooltip"), localized(preset.tooltip)},
                                {QStringLiteral("icon"), QString::fromLatin1(preset.icon)},
                                {QStringLiteral("prompt"), localized(preset.prompt)}});
    }
    return list;
}

// Replaces whatever was typed with the localized prompt and moves the focus to the editor; sending
// remains a separate step.
void ConversationViewModel::choosePreset(int index) {
    if (index < 0 || index >= int(presetTable.size())) {
        return;
    }
    setQuestion(localized(presetTable.at(index).prompt));
    if (bridge) {
        bridge->focusEditor();
    }
}

QList<ConversationViewModel::ModelChoice> ConversationViewModel::modelChoices() const {
    QList<ModelChoice> choices;
    if (!modelSettings) {
        return choices;
    }
    const ModelLibrary& library = modelSettings->library();
    const std::optional<SavedModel> active = library.activeModel();
    for (const SavedModel& model : library.enabledModels()) {
        // With no active model, no entry is marked.
        choices.append({model.id, model.configuration.model, active && active->id == model.id});
    }
    return choices;
}

void ConversationViewModel::chooseModel(const QString& id) {
    if (!modelSettings) {
        return;
    }
    // The selection is tried on a copy, so the settings stay as they are unless the copy is
    // committed.
    ModelLibrary library = modelSettings->library();
    // A model that is no longer enabled is quietly ignored.
    if (!library.select(QUuid(id))) {
        modelSettings->commit(library);
    }
}

void ConversationViewModel::openModelSettings() {
    if (hooks.showModelSettings) {
        hooks.showModelSettings();
    }
}

// Does nothing while an answer is awaited, so the model cannot be changed from this menu during an
// exchange.
void ConversationViewModel::presentModelMenu(QQuickItem* anchor) {
    if (!anchor || !anchor->window() || isSending()) {
        return;
    }
    QMenu menu;
    for (const ModelChoice& choice : modelChoices()) {
        QAction* item = menu.addAction(choice.title);
        // Just the active entry is checkable, so the others carry no empty check box.
        item->setCheckable(choice.active);
        item->setChecked(choice.active);
        connect(item, &QAction::triggered, this, [this, id = idText(choice.id)] { chooseModel(id); });
    }
    menu.addSeparator();
    connect(menu.addAction(localized(QStringLiteral("Model Settings"))), &QAction::triggered, this,
            &ConversationViewModel::openModelSettings);
    // The lower left corner of the anchor in global coordinates, so the menu opens directly
    // beneath it.
    const QPointF corner = anchor->mapToGlobal(QPointF(0, anchor->height()));
    // Blocks in its own event loop until the menu closes, which is why the menu can live on the
    // stack.
    menu.exec(corner.toPoint());
}

// An undefined value clears an earlier record: a key press, or a left press elsewhere, means the
// next toggle has to ask for the live state.
void ConversationViewModel::recordClipboardPress(const QVariant& presented) {
    m_clipboardPresentedOnMouseDown =
        presented.isValid() && !presented.isNull() ? std::optional(presented.toBool()) : std::nullopt;
}

void ConversationViewModel::toggleClipboard() {
    // Reading the record also empties it, so one press decides at most one toggle.
    const std::optional<bool> recorded = std::exchange(m_clipboardPresentedOnMouseDown, std::nullopt);
    // The recorded state wins over the live one. If the press recorded true and the bar has since
    // begun to hide, barUp() may say false, yet the toggle still picks hideBar instead of bringing
    // the bar back. The live state is queried even when a record exists, because value_or()
    // evaluates its argument first.
    const bool visible = recorded.value_or(hooks.barUp && hooks.barUp());
    const std::function<void()>& act = visible ? hooks.hideBar : hooks.showBar;
    if (act) {
        act();
    }
}
