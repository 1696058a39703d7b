/*
 * Sets up one conversation window and carries its answer actions to the owner and back. The
 * constructor builds the session, the editor bridge and the view model, then the window that shows
 * them; present() makes it visible. An action travels from the view model's hook to
 * performResultAction(), on to the owner's callback, and returns through a completion matched by a
 * token. Closing cancels the session and marks the controller closed, after which present() does
 * nothing and actions are refused.
 */
#include "UI/Conversation/ConversationWindowController.h"

#include "AI/AIChatClient.h"
#include "AI/AIHttpSession.h"
#include "AI/AIModelSettings.h"
#include "AI/AISharingConsentStore.h"
#include "AI/ConversationSession.h"
#include "Language/Localization.h"
#include "UI/Conversation/DraftQuestionEditorBridge.h"
#include "UI/Windows/SecondaryWindowController.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

// One set of hooks shared by the whole program. Each constructor copies it, so a change made here
// reaches only the windows built afterwards.
ConversationViewModel::Hooks& ConversationWindowController::environment() {
    static ConversationViewModel::Hooks hooks;
    return hooks;
}

// Members are initialised in the header's order, not the order written here: http has to stay
// declared before m_session, whose client is made from it.
ConversationWindowController::ConversationWindowController(const ConversationDraft& draft, ResultAction onResultAction,
                                                           QObject* parent)
    : QObject(parent), http(std::make_shared<AIHttpSession>()),
      m_session(
          std::make_unique<ConversationSession>(draft.materials, AIChatClient(http), &AISharingConsentStore::shared())),
      bridge(std::make_unique<DraftQuestionEditorBridge>()), onResultAction(std::move(onResultAction)) {
    // A copy, so that the resultAction set below belongs to this window alone.
    ConversationViewModel::Hooks hooks = environment();
    // The view's actions reach this controller only while it exists.
    hooks.resultAction = [weak = QPointer<ConversationWindowController>(this)](ConversationResultAction action,
                                                                               const QString& answer,
                                                                               std::function<void(bool)> completion) {
        if (!weak) {
            completion(false);
            return;
        }
        weak->performResultAction(action, answer, std::move(completion));
    };
    // Comes after the session and the bridge, which it is handed; being declared after them, it is
    // also destroyed before them.
    m_viewModel = std::make_unique<ConversationViewModel>(draft, *m_session, AISharingConsentStore::shared(),
                                                          AIModelSettings::shared(), *bridge, std::move(hooks));

    SecondaryWindowController::Options options;
    options.source = SecondaryWindowController::moduleUrl(QStringLiteral("UI/Conversation/ConversationWindow.qml"));
    // Looked up once: the title stays in the language the window opened in.
    options.title = localized(QStringLiteral("Quillfen · New Conversation"));
    // The view gets plain pointers; ownership stays with this controller.
    options.properties = {{QStringLiteral("viewModel"), QVariant::fromValue(m_viewModel.get())},
                          {QStringLiteral("editorBridge"), QVariant::fromValue(bridge.get())}};
    m_window = std::make_unique<SecondaryWindowController>(std::move(options));
    connect(m_window.get(), &SecondaryWindowController::closed, this, [this] { windowWillClose(); });
    if (QQuickWindow* shown = window()) {
        shown->setMinimumSize(QSize(minimumWidth, minimumHeight));
        shown->resize(width, height);
        // The window opens on the screen the pointer is on; a pointer outside every screen gives
        // null, and the primary screen serves instead.
        const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) {
            screen = QGuiApplication::primaryScreen();
        }
        if (screen) {
            // With an available area of 1920 x 1040 at (0, 0), the 1100 x 720 frame lands at (410,
            // 160).
            QRect frame(QPoint(), QSize(width, height));
            frame.moveCenter(screen->availableGeometry().center());
            shown->setPosition(frame.topLeft());
        }
        // The signal comes for losing activation too, so the state is checked before the focus is
        // asked for.
        connect(shown, &QQuickWindow::activeChanged, this, [this] {
            if (QQuickWindow* w = window(); w && w->isActive()) {
                windowDidBecomeKey();
            }
        });
    }
}

ConversationWindowController::~ConversationWindowController() {
    // The view goes before the objects it shows.
    m_window.reset();
}

QQuickWindow* ConversationWindowController::window() const {
    return m_window ? m_window->window() : nullptr;
}

void ConversationWindowController::present() {
    if (!closed) {
        m_window->present();
    }
}

void ConversationWindowController::performResultAction(ConversationResultAction action, const QString& answer,
                                                       std::function<void(bool)> completion) {
    if (closed || resultActionToken || answer.trimmed().isEmpty() || !onResultAction) {
        completion(false);
        return;
    }
    // Marks this run. While it is set, further actions are refused, and the owner's answer counts
    // only if it carries the same token.
    const QUuid token = QUuid::createUuid();
    resultActionToken = token;
    if (action == ConversationResultAction::paste && window()) {
        // Out of the way of the application the answer goes to; not closed.
        window()->hide();
    }
    onResultAction(action, answer,
                   [weak = QPointer<ConversationWindowController>(this), token, action,
                    completion = std::move(completion)](bool succeeded) {
                       // A second answer to the same run finds the token cleared or replaced and
                       // is dropped, so the completion runs at most once.
                       if (!weak || weak->resultActionToken != token) {
                           return;
                       }
                       // Cleared before the completion runs, so that the completion can start
                       // another action.
                       weak->resultActionToken.reset();
                       // The conversation and the answer are still there to retry or copy.
                       if (action == ConversationResultAction::paste && !succeeded && !weak->closed) {
                           weak->m_window->present();
                       }
                       completion(succeeded);
                   });
}

void ConversationWindowController::windowWillClose() {
    if (closed) {
        return;
    }
    m_session->cancel();
    // Set before onClose runs, so the owner already sees isClosed() as true, and a repeated close
    // signal ends at the check above.
    closed = true;
    if (onClose) {
        onClose();
    }
}

void ConversationWindowController::windowDidBecomeKey() {
    if (!bridge->initialFocusPending()) {
        return;
    }
    // The bridge is the timer's context, so the call lapses if the bridge is destroyed first.
    QTimer::singleShot(0, bridge.get(), [b = QPointer<DraftQuestionEditorBridge>(bridge.get())] {
        if (b) {
            b->requestInitialFocus();
        }
    });
}
