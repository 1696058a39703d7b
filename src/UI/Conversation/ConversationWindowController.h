#pragma once

#include "AI/ConversationDraft.h"
#include "AI/ConversationResultAction.h"
#include "UI/Conversation/ConversationViewModel.h"

#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AIHttpSession;
class ConversationSession;
class DraftQuestionEditorBridge;
class QQuickWindow;
class SecondaryWindowController;

// One conversation window: owns the window, the conversation's own HTTP session, the session with
// its turns and the link to the question editor, and runs the answers' actions through its owner.
// A paste back hides the window while it runs and brings it back when it fails.
class ConversationWindowController : public QObject {
    Q_OBJECT
public:
    using ResultAction =
        std::function<void(ConversationResultAction, const QString& answer, std::function<void(bool)> completion)>;

    static constexpr int width = 1100;
    static constexpr int height = 720;
    static constexpr int minimumWidth = 880;
    static constexpr int minimumHeight = 540;

    // What the window asks of the rest of the program; the view model's answer-action hook is
    // made by the controller itself.
    static ConversationViewModel::Hooks& environment();

    // Builds the window without showing it.
    ConversationWindowController(const ConversationDraft& draft, ResultAction onResultAction,
                                 QObject* parent = nullptr);
    ~ConversationWindowController() override;

    // Called once when the window has closed.
    std::function<void()> onClose;

    void present();
    // Runs one answer action; refused at once (false) once closed, while another runs, or for a
    // blank answer.
    void performResultAction(ConversationResultAction action, const QString& answer,
                             std::function<void(bool)> completion);

    bool isClosed() const { return closed; }
    ConversationSession& session() { return *m_session; }
    ConversationViewModel& viewModel() { return *m_viewModel; }
    DraftQuestionEditorBridge& editorBridge() { return *bridge; }
    // Null when the view did not load.
    QQuickWindow* window() const;

private:
    void windowWillClose();
    void windowDidBecomeKey();

    bool closed = false;
    std::shared_ptr<AIHttpSession> http;
    std::unique_ptr<ConversationSession> m_session;
    std::unique_ptr<DraftQuestionEditorBridge> bridge;
    ResultAction onResultAction;
    std::optional<QUuid> resultActionToken;
    std::unique_ptr<ConversationViewModel> m_viewModel;
    std::unique_ptr<SecondaryWindowController> m_window;
};
