#pragma once

#include "RunningApplication.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class ClipboardMonitor;
class ClipboardStore;
class CopyToastController;
class QSystemTrayIcon;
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

    void setMenuBarIconVisible(bool visible);
    bool isMenuBarIconVisible() const { return statusItem != nullptr; }

    bool isDemoMode() const { return demoMode; }

    ClipboardMonitor& clipboardMonitor() { return *monitor; }
    CopyToastController& copyToast();

    // The last application other than this program that became active.
    const std::optional<RunningApplication>& lastActiveApplication() const { return lastActiveApp; }
    // The application that was frontmost when the bar opened; target of browser-page pastes.
    const std::optional<RunningApplication>& browserBarTargetApplication() const { return browserBarTarget; }

    // Another application's window became the active one.
    void appActivated(const RunningApplication& application);
    // The machine woke: both global shortcuts are registered again.
    void systemDidWake();

    // The Paste Bar shortcut was pressed.
    void handleClipboardHotkey();
    // The Browser Links shortcut was pressed (fromMenu false) or its menu command chosen.
    void showBrowserLinks(bool fromMenu);
    // A paste was written but could not be posted for want of permission to send keys.
    void noteBlockedDirectPaste();

    // Whether a running application is this program: the same process, or the same identifier
    // when the program has one.
    bool isQuillfen(const RunningApplication& application) const;

private:
    AppController();
    void applyAppearance(const QStringList& arguments);

    ClipboardStore* store = nullptr;
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<CopyToastController> m_copyToast;
    bool demoMode = false;
    bool didShutdown = false;
    bool started = false;
    QSystemTrayIcon* statusItem = nullptr;
    std::unique_ptr<QMenu> statusMenu;
    std::optional<RunningApplication> browserBarTarget;
    std::optional<RunningApplication> previousApp;
    std::optional<RunningApplication> lastActiveApp;
};
