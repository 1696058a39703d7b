#pragma once

#include "Platform/PasteboardOwner.h"
#include "Platform/RunningApplication.h"

#include <QIcon>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <optional>

class QWindow;

// An application the desktop offers in its menus.
struct InstalledApplication {
    // The desktop-file id.
    QString id;
    // The display name for the locale asked for; empty when the entry has none.
    QString name;
    // The .desktop file.
    QString path;

    bool operator==(const InstalledApplication&) const = default;
};

// The running desktop: installed applications (identified by desktop-file id), the frontmost
// application and the events of applications becoming active or ending and of the machine waking.
class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Workspace() override = default;

    // Path of the application's .desktop file, when installed.
    virtual std::optional<QString> applicationPath(const QString& bundleID) const = 0;
    // The application's display name, when installed.
    virtual std::optional<QString> applicationName(const QString& bundleID) const = 0;
    // Icon of the application whose .desktop file is at path.
    virtual QIcon iconForFile(const QString& path) const = 0;
    // Every application the desktop lists in its menus, once per identifier, named for `locale`.
    // Reads the application folders, which can be slow: safe to call on any thread.
    virtual QList<InstalledApplication> installedApplications(const QLocale& locale) const = 0;

    // The application of the active window; absent when no window is active.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // The application of the program holding the pasteboard: the nearest of its processes with a window on the
    // desktop, else the installed application its process runs or its window class names, else its process under the
    // process's own name. Absent when the owner is unknown.
    virtual std::optional<RunningApplication> applicationOf(const PasteboardOwner& owner) const = 0;
    // False once the process has ended (also while it waits to be reaped).
    virtual bool isRunning(qint64 pid) const = 0;
    // Asks the window manager to bring the application's window to the front; true when the
    // request was sent. Whether the application becomes frontmost shows later.
    virtual bool activate(const RunningApplication& application) = 0;
    // Asks the window manager to show one of the program's own windows on every desktop, before
    // or after it is shown.
    virtual void showOnAllDesktops(QWindow* window) = 0;
    // Tells the window manager that one of the program's own windows, on the screen now, is transient
    // for `parent`, which it then keeps it above; null: for none, as the toolkit left it. The toolkit
    // itself tells it only as it maps a dialog.
    virtual void setTransientFor(QWindow* window, QWindow* parent) = 0;

Q_SIGNALS:
    // Another application's window became the active one (not for a second window of the same
    // application).
    void applicationActivated(const RunningApplication& application);
    // An application seen as frontmost has ended.
    void applicationTerminated(qint64 pid);
    // The machine woke from sleep.
    void didWake();
};
