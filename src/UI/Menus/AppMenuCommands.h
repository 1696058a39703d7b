#pragma once

#include "UI/Theme/QuillfenAppearance.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QUuid>
#include <functional>

class ClipboardStore;
class InfoDictionary;
class QAction;
class QKeyEvent;
class Settings;

// The program's menu commands, one QAction each. The status menu, the bar's More menu and the
// key equivalents of the program's windows all use these actions, so every command has one
// implementation. Store commands act on the store directly; everything else goes through a hook
// the application controller sets. A command whose hook is unset stays in its menus, disabled.
// Main thread only.
class AppMenuCommands : public QObject {
    Q_OBJECT
public:
    enum class Command {
        open,
        browserLinks,
        about,
        settings,
        checkForUpdates,
        hide,
        quit,
        closeWindow,
        minimize,
        pasteNext,
        endQueue,
        togglePause,
        clearHistory,
        askAI,
        pasteSelectedText,
        pasteInSequence,
        clearSelection,
        undoLastDeletion,
        iCloudSync,
    };
    Q_ENUM(Command)

    struct PasteQueueState {
        int count = 0;
        int index = 0;
        bool pasteInFlight = false;
    };

    struct Hooks {
        std::function<void()> showBar;
        std::function<void()> showBrowserLinks;
        // The settings window on the pane shown last / on the About pane.
        std::function<void()> showSettings;
        std::function<void()> showAbout;
        std::function<void()> checkForUpdates;
        std::function<bool()> canCheckForUpdates;
        std::function<void()> hideApplication;
        std::function<void()> quit;
        std::function<void()> pasteNextInQueue;
        std::function<void()> endPasteQueue;
        std::function<PasteQueueState()> pasteQueue;
        // The capture pause.
        std::function<bool()> isCapturePaused;
        std::function<void(bool)> setCapturePaused;
        std::function<void()> askAISelection;
        // Asks, then empties the history.
        std::function<void()> clearHistory;
        std::function<bool(const QList<QUuid>&)> canPasteItems;
        std::function<void(const QList<QUuid>&)> pasteItems;
        std::function<void()> startSelectionPasteQueue;
        // One activator per open conversation window, in window order.
        std::function<QList<std::function<void()>>()> conversations;
        // Defaults: the stored appearance, and storing and applying a choice.
        std::function<QuillfenAppearance()> currentAppearance;
        std::function<void(QuillfenAppearance)> applyAppearance;
        // Defaults: whether a sync folder exists, and a modal message box.
        std::function<bool()> iCloudAvailable;
        std::function<void(const QString& message, const QString& informative)> showAlert;
        // Defaults: close or minimise the focused window when it has a title bar.
        std::function<void()> closeWindow;
        std::function<void()> minimizeWindow;
    };

    // Without a store or settings the shared ones are used.
    explicit AppMenuCommands(Hooks hooks = {}, ClipboardStore* store = nullptr, Settings* settings = nullptr,
                             QObject* parent = nullptr);
    ~AppMenuCommands() override;

    Hooks& hooks() { return m_hooks; }
    ClipboardStore& store() const { return *m_store; }
    Settings& settings() const { return *m_settings; }

    QAction* action(Command command) const { return actions.value(command); }
    QAction* appearanceAction(QuillfenAppearance appearance) const { return appearanceActions.value(appearance); }
    // The commands with key equivalents that act while one of the program's windows has the keyboard.
    QList<QAction*> keyEquivalentActions() const;

    // Re-reads titles in the interface language and enabling, check marks and titles from state.
    void update();
    // Refreshes only what the status menu re-reads as it opens: the open title and updates enabling.
    void updateBeforeStatusMenuOpens();

    // Triggers the enabled key-equivalent command matching the key press; true when one ran.
    bool handleKeyEquivalent(const QKeyEvent& event);

    // The clips of the effective selection among the visible ones, in the bar's order.
    QList<QUuid> selectedVisibleIDs() const;

    void togglePause();
    // Switching on needs a sync folder; otherwise an alert tells so and nothing changes.
    void toggleICloudSync();

    // "Open Quillfen", or with the bar's shortcut after three spaces when one is set.
    QString statusOpenTitle() const;
    // "<short version> (<build>) · Beta".
    static QString appVersion(const InfoDictionary& info);

Q_SIGNALS:
    void capturePausedChanged(bool paused);

private:
    void addAction(Command command, const QKeySequence& shortcut, const QString& symbol = {});
    void run(Command command);
    bool available(Command command) const;
    bool capturePaused() const;

    Hooks m_hooks;
    ClipboardStore* m_store;
    Settings* m_settings;
    QHash<Command, QAction*> actions;
    QHash<QuillfenAppearance, QAction*> appearanceActions;
};
