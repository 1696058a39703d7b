#pragma once

#include "AI/ConversationResultAction.h"
#include "Models/TimePoint.h"
#include "Platform/RunningApplication.h"
#include "Store/BarSource.h"
#include "Util/KeyboardLossGrace.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppBarCommands;
class AppStoreNotices;
class BrowserLinkWindowController;
class SettingsWindowController;
class PrivacySupportWindowController;
namespace SettingsTabs {
enum class SettingsTab;
}
struct BrowserPage;
class AppBarKeyContext;
class AppMenuCommands;
class ClipCardMenu;
class ClipPreviewController;
class PasteQueueWindowController;
class ShortcutHelpController;
struct ClipItem;
class BarEventMonitor;
class ClipCommands;
class ConversationWindowController;
struct ConversationDraft;
class PasteQueue;
class QQuickItem;
class StatusItemMenu;
class TextClipEditorController;
class WindowsAboveBar;
class BarKeyHandler;
class BarWindowController;
class ClipboardMonitor;
class ClipboardStore;
class CopyToastController;
class PasteCommands;
class PastePermissionGuideController;
class QEvent;
class QKeyEvent;
class QMenu;

// Application-wide controller: start-up, shutdown, the clipboard monitor and the applications the
// program pastes into. One instance lives for the whole run.
class AppController : public QObject {
    Q_OBJECT
public:
    static AppController& shared();
    ~AppController() override;

    // The start-up sequence, run once the event loop is about to run.
    void start(const QStringList& arguments);
    // The normal shutdown path: called once when the application is about to quit.
    void shutdown();

    // The user's Quit (the tray, Ctrl+Q, the About pane): the open editor asks about an unsaved edit
    // first and may keep the program running. A termination signal quits without asking.
    void quit();
    // How a Quit that may go on ends the program (tests record it).
    std::function<void()> endProgram;
    // The text editor while one is open (it runs modally).
    QPointer<TextClipEditorController> openEditor;

    void setMenuBarIconVisible(bool visible);
    bool isMenuBarIconVisible() const { return statusItem != nullptr; }
    AppMenuCommands& menuCommands();
    PasteQueue& pasteQueue();
    ClipCommands& clipCommands();
    // Starts "Paste in Sequence" with the selected clips, in the order the bar shows them.
    void startSelectionPasteQueue();
    // Ask AI about the selected clips, in the order the bar shows them.
    void askAISelection();
    // What a conversation window does with an answer; `target` is the application the bar would have
    // pasted into when the conversation opened.
    void performConversationResultAction(ConversationResultAction action, const QString& answer,
                                         const std::optional<RunningApplication>& target,
                                         std::function<void(bool)> completion);
    // A conversation window over the chosen clips; the bar goes away first.
    void openConversation(const ConversationDraft& draft);
    // One activator per open conversation window, in the order they opened.
    QList<std::function<void()>> conversationActivators() const;
    // The bar's More menu, under its button.
    void presentMoreMenu(QQuickItem* anchor);

    bool isDemoMode() const { return demoMode; }
    // Demonstration mode: sample clips in a store of their own, no capture, no network.
    static bool isDemoLaunch(const QStringList& arguments);

    ClipboardMonitor& clipboardMonitor() { return *monitor; }
    CopyToastController& copyToast();
    // The paste and copy commands over the shared store, paste service and this controller.
    PasteCommands& pasteCommands();

    // The last application other than this program that became active.
    const std::optional<RunningApplication>& lastActiveApplication() const { return lastActiveApp; }
    // The application that was frontmost when the bar opened; target of browser-page pastes.
    const std::optional<RunningApplication>& browserBarTargetApplication() const { return browserBarTarget; }

    // Another application's window became the active one.
    void appActivated(const RunningApplication& application);
    // The machine woke: the bar is hidden at once and both global shortcuts are registered again.
    void systemDidWake();
    // Screens were added, removed or moved: the bar is hidden at once.
    void screenParametersChanged();
    // The program was launched again while it runs: opens the bar, or brings back the status item
    // when it was switched off.
    void reopen();

    // The Paste Bar shortcut was pressed.
    void handleClipboardHotkey();
    // The Browser Links shortcut was pressed (fromMenu false) or its menu command chosen.
    void showBrowserLinks(bool fromMenu);
    // Whether a running application is this program: the same process, or the same identifier
    // when the program has one.
    bool isQuillfen(const RunningApplication& application) const;

    // The settings window on `tab`, or on the pane it showed last; made on first use.
    void showSettings(std::optional<SettingsTabs::SettingsTab> tab = std::nullopt);
    // The General pane, scrolled to the browsers' block.
    void showBrowserSettings();
    // Closes the Browser Links panel when it is open; null until first shown.
    void cancelBrowserLinks();
    BrowserLinkWindowController* browserLinksController() const { return m_browserLinks.get(); }
    SettingsWindowController* settingsWindow() const { return settingsWindowController.get(); }
    // The Privacy & Support window on "privacy" or "support"; made on first use.
    void showPrivacySupport(const QString& page);

    // Paste Bar orchestration
    BarWindowController* barController() const { return m_barController.get(); }
    // The bar is up: it is sliding in or shown.
    bool isBarUp() const;
    void showBar();
    void toggleBar();
    // Ends the browser section, stops the key monitor and slides the bar out.
    void hideBar();
    void stopKeyMonitor();
    bool isKeyMonitorInstalled() const { return keyMonitor != nullptr; }
    void selectBarSource(const BarSource& source);
    void moveBarSection(int step);
    void focusBarFilters(bool backwards);
    void setBarSearchEditing(bool editing);
    void updateBarSearchText(const QString& text);
    // The clips shown catch up with the search text typed so far.
    void applyBarSearch();
    void clearBarSearch();
    void cancelBarSearchOrHide();
    void beginBarResize(QPointF screenPoint);
    void updateBarResize(QPointF screenPoint);
    void endBarResize(QPointF screenPoint);
    void cancelBarResize();
    void adjustBarHeight(double step);
    // Every key press and left mouse press while the bar's key monitor is installed; true consumes it.
    bool handleBarEvent(QObject* watched, QEvent* event);
    // Key equivalents the bar's window sees before its views do.
    bool handleBarCommandShortcut(const QKeyEvent& event);
    // Return in the bar: the selected clip, or the multi-selection joined into one text.
    void pasteSelected();
    // A plain click on a card: that clip alone, as copied, whatever else is selected.
    void pasteClip(const QUuid& id);
    // The given clips in the given order, joined into one text when there are several.
    void pasteItems(const QList<QUuid>& ids);
    // The addresses of pages of the bar's Browser section, pasted as plain text into the application
    // that was in front when the bar opened, or copied; never kept in the history.
    void pasteBrowserPages(const QList<BrowserPage>& pages);
    void copyBrowserPages(const QList<BrowserPage>& pages);
    // A page card's context menu: paste or copy that page, or the selection when it is selected.
    void showBrowserPageMenu(const QString& pageID, QPoint globalPosition);
    // Deletes the selected visible clips from the bar's current section.
    void deleteEffectiveSelection(bool permanently);
    const std::optional<RunningApplication>& previousApplication() const { return previousApp; }
    TimePoint barSearchClearedAt() const { return searchClearedAt; }
    void setBarSearchClearedAt(const TimePoint& time) { searchClearedAt = time; }
    // The modifiers of the last left mouse press in the bar window.
    Qt::KeyboardModifiers cardClickModifiers() const { return m_cardClickModifiers; }
    void setCardClickModifiers(Qt::KeyboardModifiers modifiers) { m_cardClickModifiers = modifiers; }
    bool manualAutoHideSuppression = false;
    bool barHelpPresented = false;
    // The guide closed with Escape or its button asked for the bar's keyboard back.
    bool barRefocusRequested = false;
    KeyboardLossGrace barKeyLossAfterHelp;

    // A card's context menu at a global position.
    void showCardMenu(const QUuid& id, const QPoint& globalPosition, const QRect& cardArea);
    // The preview window; the bar comes back when it closes if it was up when the preview opened.
    void showPreview(const ClipItem& item);
    bool isPreviewVisible() const;
    void closePreview();
    std::optional<QUuid> previewedItemID() const;
    // The shortcut guide above the footer's help button.
    void presentShortcutHelp(QQuickItem* anchor);
    // Follows the guide; once it closes, a bar that lost the keyboard meanwhile hides on the next turn.
    void setBarHelpPresented(bool presented);
    void presentPasteQueueWindow();
    void orderOutPasteQueueWindow();
    // Closes the guide and says so once direct paste works; else hides the bar and shows the guide.
    void showPastePermissionGuide();
    PastePermissionGuideController* permissionGuideController() const;

private:
    AppController();
    void applyAppearance(const QStringList& arguments);
    void listenForScreenChanges();
    void runFirstLaunchStep();
    // Ends the browser section, hides the bar without its slide and stops the key monitor.
    void hideBarAtOnce();
    std::unique_ptr<PasteCommands> makePasteCommands();
    BarKeyHandler& barKeys();

    ClipboardStore* store = nullptr;
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<CopyToastController> m_copyToast;
    std::unique_ptr<PasteCommands> m_pasteCommands;
    bool demoMode = false;
    bool didShutdown = false;
    bool started = false;
    void makeMenuCommands();
    void installSettingsEnvironment();
    void settingsWindowDidClose();
    void installKeyMonitor();
    std::unique_ptr<SettingsWindowController> settingsWindowController;
    bool returnToBarAfterSettings = false;
    std::unique_ptr<AppMenuCommands> m_menuCommands;
    std::unique_ptr<StatusItemMenu> statusItem;
    std::unique_ptr<PasteQueue> m_pasteQueue;
    std::unique_ptr<ClipCommands> m_clipCommands;
    std::optional<RunningApplication> browserBarTarget;
    std::optional<RunningApplication> previousApp;
    std::optional<RunningApplication> lastActiveApp;

    // Paste Bar orchestration
    std::unique_ptr<BarWindowController> m_barController;
    std::unique_ptr<BarEventMonitor> keyMonitor;
    TimePoint searchClearedAt{0};
    // Only the search of the latest key runs once its echo is drawn.
    quint64 barSearchGeneration = 0;
    Qt::KeyboardModifiers m_cardClickModifiers;
    // Every modal step over the bar (a question, an alert, the editor, a file panel) ends here.
    void barModalChanged();
    bool barKeyedWhenBlocked = false;
    std::unique_ptr<AppBarKeyContext> barKeyContext;
    std::unique_ptr<AppBarCommands> barCommands;
    std::unique_ptr<BarKeyHandler> m_barKeys;

    // The card menu and the windows of clips, the paste queue and the shortcut guide.
    ClipCardMenu& cardMenu();
    // Rebuilds the status item's menu when there is a status item.
    void rebuildStatusMenu();
    std::unique_ptr<ClipCardMenu> m_cardMenu;
    std::unique_ptr<ClipPreviewController> m_preview;
    std::unique_ptr<PasteQueueWindowController> m_queueWindow;
    std::unique_ptr<ShortcutHelpController> m_help;
    // Every window shown while the bar is up stays above it.
    void keepWindowsAboveBar();
    std::unique_ptr<WindowsAboveBar> windowsAboveBar;
    // Ask AI
    void setUpConversations();
    void removeClosedConversations();
    std::vector<std::unique_ptr<ConversationWindowController>> conversationWindows;
    // The paste-permission guide's action for the bar's hint.
    void startPermissionGuide();
    QPointer<PastePermissionGuideController> permissionGuide;
    // The Privacy & Support window, the catalogue's refreshes and the updater.
    void setUpPrivacyAndUpdates();
    void setUpUpdates();
    std::unique_ptr<PrivacySupportWindowController> m_privacySupport;
    // The Browser Links panel
    BrowserLinkWindowController& browserLinks();
    void closeBrowserLinksForActivation(const RunningApplication& application);
    std::unique_ptr<BrowserLinkWindowController> m_browserLinks;
    std::unique_ptr<AppStoreNotices> storeNotices;
};
