#pragma once

#include "AI/ConversationDraft.h"
#include "AI/ConversationResultAction.h"
#include "AI/ConversationResultActionState.h"
#include "AI/ConversationSendRequest.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class AIModelSettings;
class AISharingConsentStore;
class ConversationSession;
class DraftQuestionEditorBridge;
class QQuickItem;

// The state and the decisions of one conversation window's view: the question being written, the
// request waiting for the user's agreement, the material in preview, the answers' actions, the
// model menu and the clipboard toggle. The QML only lays these out.
class ConversationViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the conversation window")
    Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY questionChanged)
    Q_PROPERTY(bool inputFocused READ inputFocused WRITE setInputFocused NOTIFY inputFocusedChanged)
    Q_PROPERTY(QVariantList materials READ materials CONSTANT)
    Q_PROPERTY(int previewIndex READ previewIndex WRITE setPreviewIndex NOTIFY previewIndexChanged)
    Q_PROPERTY(QVariantMap sharingRequest READ sharingRequestView NOTIFY sharingRequestChanged)
    Q_PROPERTY(bool awaitingConsent READ awaitingConsent NOTIFY sharingRequestChanged)
    Q_PROPERTY(QVariantList turns READ turns NOTIFY turnsChanged)
    Q_PROPERTY(QStringList pendingAnswerIDs READ pendingAnswerIDs NOTIFY resultActionsChanged)
    Q_PROPERTY(QStringList savedAnswerIDs READ savedAnswerIDs NOTIFY resultActionsChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY sendingChanged)
    Q_PROPERTY(QString pendingQuestion READ pendingQuestion NOTIFY sendingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool showsTranscript READ showsTranscript NOTIFY showsTranscriptChanged)
    Q_PROPERTY(bool canPressSend READ canPressSend NOTIFY canPressSendChanged)
    Q_PROPERTY(bool modelConfigured READ modelConfigured NOTIFY modelChanged)
    Q_PROPERTY(QString modelName READ modelName NOTIFY modelChanged)
public:
    struct Hooks {
        // Runs one answer action and reports once whether it worked.
        std::function<void(ConversationResultAction, const QString& answer, std::function<void(bool)>)> resultAction;
        std::function<void()> showModelSettings;
        std::function<void()> showPrivacyPolicy;
        // The Paste Bar: whether it is sliding in or shown, and the two directions of the toggle.
        std::function<bool()> barUp;
        std::function<void()> hideBar;
        std::function<void()> showBar;
    };

    // One entry of the model menu.
    struct ModelChoice {
        QUuid id;
        QString title;
        bool active = false;
    };

    ConversationViewModel(ConversationDraft draft, ConversationSession& session, AISharingConsentStore& consentStore,
                          AIModelSettings& modelSettings, DraftQuestionEditorBridge& bridge, Hooks hooks,
                          QObject* parent = nullptr);
    ~ConversationViewModel() override;

    QString question() const { return m_question; }
    void setQuestion(const QString& question);
    bool inputFocused() const { return m_inputFocused; }
    void setInputFocused(bool focused);
    QVariantList materials() const;
    int previewIndex() const { return m_previewIndex; }
    void setPreviewIndex(int index);
    const std::optional<ConversationSendRequest>& sharingRequest() const { return m_sharingRequest; }
    QVariantMap sharingRequestView() const;
    bool awaitingConsent() const { return m_sharingRequest.has_value(); }
    QVariantList turns() const;
    QStringList pendingAnswerIDs() const;
    QStringList savedAnswerIDs() const;
    const ConversationResultActionState& resultActions() const { return m_resultActions; }
    bool isSending() const;
    QString pendingQuestion() const;
    QString errorMessage() const;
    bool showsTranscript() const;
    bool canPressSend() const;
    bool modelConfigured() const;
    QString modelName() const;
    const std::optional<bool>& clipboardPresentedOnMouseDown() const { return m_clipboardPresentedOnMouseDown; }

    // The send button: asks for agreement first when the service has not been approved for this
    // much; while an answer is awaited, stops it.
    Q_INVOKABLE void sendOrStop();
    Q_INVOKABLE void cancelSharing();
    Q_INVOKABLE void approveSharing();
    Q_INVOKABLE void showPrivacyPolicy();
    // 0 copy, 1 paste back, 2 save; `answerID` names the turn.
    Q_INVOKABLE void perform(int action, const QString& answerID);
    // The preset buttons, left to right: title, tooltip, symbol and prompt, in the interface language.
    Q_INVOKABLE QVariantList presets() const;
    Q_INVOKABLE void choosePreset(int index);
    QList<ModelChoice> modelChoices() const;
    Q_INVOKABLE void chooseModel(const QString& id);
    Q_INVOKABLE void openModelSettings();
    Q_INVOKABLE void presentModelMenu(QQuickItem* anchor);
    // What the mouse-down capture under the clipboard toggle saw.
    Q_INVOKABLE void recordClipboardPress(const QVariant& presented);
    Q_INVOKABLE void toggleClipboard();

    // Starts the exchange; the editor is emptied afterwards when it still holds the question sent.
    void send(ConversationSendRequest request);

Q_SIGNALS:
    void questionChanged();
    void inputFocusedChanged();
    void previewIndexChanged();
    void sharingRequestChanged();
    void turnsChanged();
    void resultActionsChanged();
    void sendingChanged();
    void errorMessageChanged();
    void showsTranscriptChanged();
    void canPressSendChanged();
    void modelChanged();

private:
    static QCoro::Task<> prepareAndSend(QPointer<ConversationViewModel> self, QString question);
    static QCoro::Task<> runSend(QPointer<ConversationViewModel> self, ConversationSendRequest request);
    void setSharingRequest(std::optional<ConversationSendRequest> request);
    void setResultActions(const ConversationResultActionState& state);

    const ConversationDraft draft;
    QPointer<ConversationSession> session;
    QPointer<AISharingConsentStore> consentStore;
    QPointer<AIModelSettings> modelSettings;
    QPointer<DraftQuestionEditorBridge> bridge;
    Hooks hooks;
    QString m_question;
    bool m_inputFocused = false;
    int m_previewIndex = -1;
    std::optional<ConversationSendRequest> m_sharingRequest;
    ConversationResultActionState m_resultActions;
    std::optional<bool> m_clipboardPresentedOnMouseDown;
};
