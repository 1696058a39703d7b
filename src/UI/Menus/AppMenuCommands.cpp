/*
 * Holds one action for each menu command and keeps its text, enabled state and effect in one
 * place. A menu click and a matched key both trigger the action, which leads to run(); run() asks
 * available() again and then calls a hook, the store or the settings. Hooks that have a default
 * are filled in by the constructor and called without a check; the others may stay empty, and
 * available() then switches their command off. Texts and states are snapshots, so update() has to
 * run after something they depend on has changed.
 */
#include "UI/Menus/AppMenuCommands.h"

#include "Language/Localization.h"
#include "Platform/InfoDictionary.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "UI/Theme/SymbolIcons.h"
#include "Util/PlainTextAlert.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QWindow>

namespace {

// Gives the English key, not the shown text. There is no default case, so a compiler can warn when
// a new command lacks a title; a value outside the list gives an empty string. update() replaces
// the title of the open command, and that of the pause command while capture is paused.
QString titleKey(AppMenuCommands::Command command) {
    using Command = AppMenuCommands::Command;
    switch (command) {
    case Command::open:
        return LOCALIZABLE("Open Quillfen");
    case Command::browserLinks:
        return LOCALIZABLE("Browser Links");
    case Command::about:
        return LOCALIZABLE("About Quillfen");
    case Command::settings:
        return LOCALIZABLE("Settings…");
    case Command::checkForUpdates:
        return LOCALIZABLE("Check for Updates");
    case Command::hide:
        return LOCALIZABLE("Hide Quillfen");
    case Command::quit:
        return LOCALIZABLE("Quit Quillfen");
    case Command::closeWindow:
        return LOCALIZABLE("Close Window");
    case Command::minimize:
        return LOCALIZABLE("Minimize");
    case Command::pasteNext:
        return LOCALIZABLE("Paste Next");
    case Command::endQueue:
        return LOCALIZABLE("End Queue");
    case Command::togglePause:
        return LOCALIZABLE("Pause Quillfen");
    case Command::clearHistory:
        return LOCALIZABLE("Clear History");
    case Command::askAI:
        return LOCALIZABLE("Ask AI");
    case Command::pasteSelectedText:
        return LOCALIZABLE("Paste Selected Text");
    case Command::pasteInSequence:
        return LOCALIZABLE("Paste in Sequence");
    case Command::clearSelection:
        return LOCALIZABLE("Clear Selection");
    case Command::undoLastDeletion:
        return LOCALIZABLE("Undo last deletion");
    case Command::iCloudSync:
        return LOCALIZABLE("iCloud sync on");
    }
    return {};
}

// Menu titles are shown as written: an ampersand is no mnemonic.
QString menuText(const QString& text) {
    // Qt takes a single ampersand as the mark of a mnemonic and does not show it, so "Cut & Paste"
    // has to be passed as "Cut && Paste".
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

// A window without a title bar (the bar's panel) can be neither closed nor minimised by a command.
QWindow* titledFocusWindow() {
    QWindow* window = QGuiApplication::focusWindow();
    // Null also stands for no focused window at all; the close and minimise defaults then do
    // nothing.
    if (!window || window->flags().testFlag(Qt::FramelessWindowHint) || window->type() == Qt::Popup)
        return nullptr;
    return window;
}

} // namespace

// A null store or settings pointer selects the shared object. Only the pointers are kept, so
// objects passed in must live as long as the commands are used.
AppMenuCommands::AppMenuCommands(Hooks hooks, ClipboardStore* store, Settings* settings, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_store(store ? store : &ClipboardStore::shared()),
      m_settings(settings ? settings : &Settings::shared()) {
    // The hooks given a default from here on are called elsewhere without a test for being empty,
    // so these assignments must come before the update() at the end of the constructor, which
    // already calls currentAppearance.
    if (!m_hooks.currentAppearance)
        m_hooks.currentAppearance = [] { return QuillfenAppearances::current(); };
    if (!m_hooks.applyAppearance)
        m_hooks.applyAppearance = [](QuillfenAppearance appearance) { QuillfenAppearances::apply(appearance, true); };
    if (!m_hooks.iCloudAvailable)
        m_hooks.iCloudAvailable = [] { return ClipboardStore::iCloudAvailable(); };
    if (!m_hooks.showAlert) {
        m_hooks.showAlert = [](const QString& message, const QString& informative) {
            QMessageBox box;
            PlainTextAlert::setTexts(box, message, informative);
            // exec() blocks until the user answers, so toggleICloudSync() goes on only after the
            // message is gone.
            box.exec();
        };
    }
    if (!m_hooks.closeWindow) {
        m_hooks.closeWindow = [] {
            if (QWindow* window = titledFocusWindow())
                window->close();
        };
    }
    if (!m_hooks.minimizeWindow) {
        m_hooks.minimizeWindow = [] {
            if (QWindow* window = titledFocusWindow())
                window->showMinimized();
        };
    }

    // Each command needs an entry here, because update() and the key handling work on the actions
    // made by these calls.
    addAction(Command::open, {});
    addAction(Command::browserLinks, {});
    addAction(Command::about, {}, QStringLiteral("info.circle"));
    addAction(Command::settings, QKeySequence(Qt::CTRL | Qt::Key_Comma), QStringLiteral("gearshape"));
    addAction(Command::checkForUpdates, {});
    addAction(Command::hide, QKeySequence(Qt::CTRL | Qt::Key_H));
    addAction(Command::quit, QKeySequence(Qt::CTRL | Qt::Key_Q), QStringLiteral("power"));
    addAction(Command::closeWindow, QKeySequence(Qt::CTRL | Qt::Key_W));
    addAction(Command::minimize, QKeySequence(Qt::CTRL | Qt::Key_M));
    addAction(Command::pasteNext, {});
    addAction(Command::endQueue, {});
    addAction(Command::togglePause, {});
    addAction(Command::clearHistory, {}, QStringLiteral("trash"));
    addAction(Command::askAI, {}, QStringLiteral("sparkles"));
    addAction(Command::pasteSelectedText, {}, QStringLiteral("doc.on.clipboard"));
    addAction(Command::pasteInSequence, {}, QStringLiteral("text.line.first.and.arrowtriangle.forward"));
    addAction(Command::clearSelection, {});
    // This shortcut is shown with the action but is not in keyEquivalentActions(), so
    // handleKeyEquivalent() does not act on it.
    addAction(Command::undoLastDeletion, QKeySequence(Qt::CTRL | Qt::Key_Z));
    addAction(Command::iCloudSync, {});

    // These actions bypass run() and available(). Their titles and check marks come from update(),
    // which compares each one with the current appearance.
    for (const QuillfenAppearance appearance : QuillfenAppearances::allCases()) {
        auto* item = new QAction(this);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, appearance] { m_hooks.applyAppearance(appearance); });
        appearanceActions.insert(appearance, item);
    }
    // The actions have no text until this call.
    update();
}

AppMenuCommands::~AppMenuCommands() = default;

void AppMenuCommands::addAction(Command command, const QKeySequence& shortcut, const QString& symbol) {
    auto* item = new QAction(this);
    item->setShortcut(shortcut);
    // Key equivalents are matched by handleKeyEquivalent; the widget shortcut map must not claim them too.
    item->setShortcutContext(Qt::WidgetShortcut);
    // A symbol the icon set does not contain leaves the action without an icon.
    if (!symbol.isEmpty() && SymbolIcons::contains(symbol))
        item->setIcon(SymbolIcons::menuIcon(symbol));
    connect(item, &QAction::triggered, this, [this, command] { run(command); });
    actions.insert(command, item);
}

// Only the shortcuts listed here are matched by handleKeyEquivalent(). Giving a command a shortcut
// in the constructor is not enough to make the key work.
QList<QAction*> AppMenuCommands::keyEquivalentActions() const {
    return {action(Command::settings), action(Command::hide), action(Command::quit), action(Command::closeWindow),
            action(Command::minimize)};
}

bool AppMenuCommands::capturePaused() const {
    // Without the hook, capture counts as running.
    return m_hooks.isCapturePaused && m_hooks.isCapturePaused();
}

// Decides both whether an action is enabled and whether run() may go ahead. run() calls the hooks
// without testing them, so a command that uses an optional hook must have that hook tested here
// first.
bool AppMenuCommands::available(Command command) const {
    switch (command) {
    case Command::open:
        return bool(m_hooks.showBar);
    case Command::browserLinks:
        return bool(m_hooks.showBrowserLinks);
    case Command::about:
        return bool(m_hooks.showAbout);
    case Command::settings:
        return bool(m_hooks.showSettings);
    case Command::checkForUpdates:
        return m_hooks.checkForUpdates && m_hooks.canCheckForUpdates && m_hooks.canCheckForUpdates();
    case Command::hide:
        return bool(m_hooks.hideApplication);
    case Command::quit:
        return bool(m_hooks.quit);
    case Command::clearHistory:
        return bool(m_hooks.clearHistory);
    case Command::closeWindow:
    case Command::minimize:
    case Command::clearSelection:
    case Command::undoLastDeletion:
        // These need no hook from the caller: the window commands have defaults and the other two
        // go to the store.
        return true;
    case Command::pasteNext: {
        if (!m_hooks.pasteNextInQueue || !m_hooks.pasteQueue)
            return false;
        const PasteQueueState queue = m_hooks.pasteQueue();
        // With a count of 3, index 2 still has an item to paste and index 3 is past the end. A
        // paste still in flight also blocks the next one.
        return queue.index < queue.count && !queue.pasteInFlight;
    }
    case Command::endQueue:
        return bool(m_hooks.endPasteQueue);
    case Command::togglePause:
        // Both hooks are needed, since the toggle reads the old state before it writes the new
        // one.
        return m_hooks.isCapturePaused && m_hooks.setCapturePaused;
    case Command::askAI:
        return bool(m_hooks.askAISelection);
    case Command::pasteSelectedText:
        // The hook is asked about the selection as it is now, which may be an empty list.
        return m_hooks.pasteItems && m_hooks.canPasteItems && m_hooks.canPasteItems(selectedVisibleIDs());
    case Command::pasteInSequence:
        return bool(m_hooks.startSelectionPasteQueue);
    case Command::iCloudSync:
        // Stays enabled even when iCloud is unavailable, so that choosing it can show the alert
        // that explains why.
        return true;
    }
    return false;
}

// The loop first gives every action its standard title, and the special titles are written over it
// afterwards. In the opposite order the loop would wipe out the hotkey and the "Resume" text.
void AppMenuCommands::update() {
    for (auto it = actions.cbegin(); it != actions.cend(); ++it) {
        it.value()->setText(menuText(localized(titleKey(it.key()))));
        it.value()->setEnabled(available(it.key()));
    }
    action(Command::open)->setText(menuText(statusOpenTitle()));
    if (capturePaused())
        action(Command::togglePause)->setText(menuText(localized(QStringLiteral("Resume Quillfen"))));
    const QuillfenAppearance current = m_hooks.currentAppearance();
    for (auto it = appearanceActions.cbegin(); it != appearanceActions.cend(); ++it) {
        it.value()->setText(menuText(QuillfenAppearances::title(it.key())));
        // Sets the mark on every item, not just the new one, so the mark of the previous
        // appearance is removed too.
        it.value()->setChecked(it.key() == current);
    }
}

// A smaller update for the moment the status menu opens: it renews only the hotkey in the open
// title and whether an update check is possible. Everything else keeps what the last update() or
// togglePause() wrote.
void AppMenuCommands::updateBeforeStatusMenuOpens() {
    action(Command::open)->setText(menuText(statusOpenTitle()));
    action(Command::checkForUpdates)->setEnabled(available(Command::checkForUpdates));
}

bool AppMenuCommands::handleKeyEquivalent(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress)
        return false;
    // A key on the keypad is the same key.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // The comparison is exact apart from the keypad flag: Ctrl+W matches the close command, while
    // Ctrl+Shift+W matches nothing.
    const QKeySequence pressed(QKeyCombination(modifiers, Qt::Key(event.key())));
    for (QAction* item : keyEquivalentActions()) {
        if (item->shortcut() == pressed) {
            // Answers false for a disabled command, so the caller learns that the key was not
            // used.
            if (!item->isEnabled())
                return false;
            // True means the key was matched and triggered. run() still checks available() afresh,
            // as the enabled flag may date from an earlier update().
            item->trigger();
            return true;
        }
    }
    return false;
}

QList<QUuid> AppMenuCommands::selectedVisibleIDs() const {
    QList<QUuid> ids;
    for (const ClipItem& item : m_store->selectedVisibleItems())
        ids.append(item.id);
    return ids;
}

void AppMenuCommands::run(Command command) {
    // The state may have changed since the action was last enabled. Passing this check also means
    // that the optional hook called below is set.
    if (!available(command))
        return;
    switch (command) {
    case Command::open:
        m_hooks.showBar();
        break;
    case Command::browserLinks:
        m_hooks.showBrowserLinks();
        break;
    case Command::about:
        m_hooks.showAbout();
        break;
    case Command::settings:
        m_hooks.showSettings();
        break;
    case Command::checkForUpdates:
        m_hooks.checkForUpdates();
        break;
    case Command::hide:
        m_hooks.hideApplication();
        break;
    case Command::quit:
        m_hooks.quit();
        break;
    case Command::closeWindow:
        m_hooks.closeWindow();
        break;
    case Command::minimize:
        m_hooks.minimizeWindow();
        break;
    case Command::pasteNext:
        m_hooks.pasteNextInQueue();
        break;
    case Command::endQueue:
        m_hooks.endPasteQueue();
        break;
    case Command::togglePause:
        togglePause();
        break;
    case Command::clearHistory:
        m_hooks.clearHistory();
        break;
    case Command::askAI:
        m_hooks.askAISelection();
        break;
    case Command::pasteSelectedText:
        // The selection may have changed since the menu was built.
        m_hooks.pasteItems(selectedVisibleIDs());
        break;
    case Command::pasteInSequence:
        m_hooks.startSelectionPasteQueue();
        break;
    case Command::clearSelection:
        // Replacing the selection with an empty one clears it.
        m_store->replaceSelection({});
        break;
    case Command::undoLastDeletion:
        m_store->undoLastDelete();
        break;
    case Command::iCloudSync:
        toggleICloudSync();
        break;
    }
}

void AppMenuCommands::togglePause() {
    // Repeats the check of run(), so the two hook calls below are also covered when the toggle is
    // called directly.
    if (!available(Command::togglePause))
        return;
    // Holds the new state: if capture is running, paused becomes true, the hook receives true and
    // the title changes to "Resume Quillfen".
    const bool paused = !m_hooks.isCapturePaused();
    m_hooks.setCapturePaused(paused);
    action(Command::togglePause)
        ->setText(menuText(localized(paused ? QStringLiteral("Resume Quillfen") : QStringLiteral("Pause Quillfen"))));
    // Sent last, after the hook has been given the new state and the title has changed, so
    // listeners do not run in the middle of the switch.
    Q_EMIT capturePausedChanged(paused);
}

void AppMenuCommands::toggleICloudSync() {
    const bool enabled = m_settings->iCloudSync();
    // Only switching on needs iCloud; switching off goes through without asking. When it is
    // unavailable the early return leaves both the setting and the store untouched.
    if (!enabled && !m_hooks.iCloudAvailable()) {
        m_hooks.showAlert(localized(QStringLiteral("iCloud Drive Unavailable")),
                          localized(QStringLiteral("Sign in to iCloud and enable iCloud Drive in System Settings to "
                                                   "sync your clipboard across your Macs.")));
        return;
    }
    // The variable holds the old value, so both calls pass its opposite. The setting and the store
    // are told together, which keeps the saved choice and the store's sync in step.
    m_settings->setICloudSync(!enabled);
    m_store->setICloudSync(!enabled);
}

QString AppMenuCommands::statusOpenTitle() const {
    // With no hotkey set there is nothing to show after the title, so the plain one is used.
    if (m_settings->hotkeyKeyCode() < 0)
        return localized(QStringLiteral("Open Quillfen"));
    QString title = localized(QStringLiteral("Open Quillfen   %@"));
    // The placeholder is filled after the lookup, which lets a translation put the hotkey where it
    // belongs. A hotkey shown as "Ctrl+B" gives "Open Quillfen   Ctrl+B" in English.
    return title.replace(QLatin1String("%@"), m_settings->hotkeyDisplay());
}

QString AppMenuCommands::appVersion(const InfoDictionary& info) {
    const QVariant shortVersion = info.value(QStringLiteral("CFBundleShortVersionString"));
    const QVariant build = info.value(QStringLiteral("CFBundleVersion"));
    const auto text = [](const QVariant& value, const QString& fallback) {
        // Only a value stored as a string is used; a missing one, or one of another type such as a
        // number, gives the fallback. "1.2" with build "34" becomes "1.2 (34) · Beta" in English,
        // and with neither value the result is "0.0 (0) · Beta".
        return value.typeId() == QMetaType::QString ? value.toString() : fallback;
    };
    return text(shortVersion, QStringLiteral("0.0")) + QStringLiteral(" (") + text(build, QStringLiteral("0")) +
           QStringLiteral(") · ") + localized(QStringLiteral("Beta"));
}
