#pragma once

#include "Language/Localization.h"
#include "Models/ClipItem.h"
#include "Monitor/PasteQueueSession.h"
#include "Platform/RunningApplication.h"

#include <QObject>
#include <QUuid>
#include <functional>
#include <optional>

class ClipboardStore;
class Workspace;

// "Paste in Sequence": starts a queue of clips, pastes its current clip into the application in
// front at the time and ends it. Holds the store's lease on the queued clips' files for exactly as
// long as the queue runs. Main thread only.
class PasteQueue : public QObject {
    Q_OBJECT
public:
    // What the Paste Bar shortcut does, given the queue and whether the bar is up.
    enum class HotkeyAction { pasteNext, endQueueThenToggleBar, toggleBar };
    Q_ENUM(HotkeyAction)

    // Writes and pastes the clip as copied into the target; the completion runs exactly once, on
    // the main thread, with true only when the paste was posted.
    using Paste =
        std::function<void(const ClipItem&, const RunningApplication& target, std::function<void(bool)> completion)>;

    // All required.
    struct Services {
        ClipboardStore* store = nullptr;
        Workspace* workspace = nullptr;
        Paste paste;
    };

    // What the queue needs of the application controller and the queue window. An unset hook does
    // nothing and answers false or none.
    struct Hooks {
        // The controller's paste target when the queue starts.
        std::function<std::optional<RunningApplication>()> pasteTarget;
        std::function<std::optional<RunningApplication>()> lastActiveApp;
        std::function<bool(const RunningApplication&)> isQuillfen;
        // Asks the user to point at a file clip's files again when needed (modal); false when the
        // clip cannot be used.
        std::function<bool(const ClipItem&)> ensureFileAccess;
        // manualAutoHideSuppression alone (not the help overlay): the value a modal step restores.
        std::function<bool()> isAutoHideSuppressed;
        std::function<void(bool)> setManualAutoHideSuppression;
        // Ends the browser section, stops the key monitor and hides the bar.
        std::function<void()> hideBar;
        // The queue window: shown when a queue starts, ordered out when it ends.
        std::function<void()> presentWindow;
        std::function<void()> orderOutWindow;
        // Rebuilds the status menu when the status item exists.
        std::function<void()> rebuildStatusMenu;
        // The copy toast: message, symbol name, seconds shown.
        std::function<void(const QString&, const QString&, double)> showToast;
    };

    static inline const QString noTargetMessage =
        LOCALIZABLE("Choose a destination app, then paste the queue item again.");
    static inline const QString keptMessage =
        LOCALIZABLE("Queue item kept. Check the destination and paste permission, then retry.");
    static inline const QString warningSymbol = QStringLiteral("exclamationmark.triangle");
    static constexpr double toastSeconds = 3.0;

    PasteQueue(Services services, Hooks hooks, QObject* parent = nullptr);
    ~PasteQueue() override;

    PasteQueueSession& session() { return m_session; }
    const PasteQueueSession& session() const { return m_session; }
    // The application the queue last pasted into or was started for.
    const std::optional<RunningApplication>& queueTarget() const { return m_queueTarget; }
    // The store's lease on the queued clips' files; none while no queue runs.
    const std::optional<QUuid>& queueImageLease() const { return m_queueImageLease; }

    void startPasteQueue(const QList<ClipItem>& items);
    // The clips the bar shows that are selected, in the order shown.
    void startSelectionPasteQueue();
    void pasteNextInQueue();
    void endPasteQueue();

    static HotkeyAction hotkeyAction(const PasteQueueSession& session, bool barIsUp);

private:
    void finishDispatch(const PasteQueueSession::Ticket& ticket, bool submitted);
    bool ensureFileAccess(const ClipItem& item);
    bool canReceive(const RunningApplication& application) const;
    void releaseLease();
    static void call(const std::function<void()>& hook);
    void showToast(const QString& message);

    Services services;
    Hooks hooks;
    PasteQueueSession m_session;
    std::optional<RunningApplication> m_queueTarget;
    std::optional<QUuid> m_queueImageLease;
};
