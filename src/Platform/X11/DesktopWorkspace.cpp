#include "Platform/X11/DesktopWorkspace.h"

#include "Platform/ThemeIcons.h"
#include "Platform/X11/ActiveWindowWatcher.h"
#include "Platform/X11/ApplicationIndex.h"
#include "Platform/X11/DesktopEntry.h"
#include "Platform/X11/EwmhWindows.h"
#include "Platform/X11/ProcessInfo.h"

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A descriptor that becomes readable when the process exits; -1 where the kernel has none.
int openProcessDescriptor(qint64 pid) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

} // namespace

DesktopWorkspace::DesktopWorkspace(QStringList applicationDirs, QObject* parent)
    : Workspace(parent), applicationDirs(applicationDirs),
      index(std::make_unique<ApplicationIndex>(std::move(applicationDirs))) {
    terminationPoll.setInterval(1000);
    terminationPoll.setTimerType(Qt::PreciseTimer);
    connect(&terminationPoll, &QTimer::timeout, this, &DesktopWorkspace::checkTerminated);

    watcher = new ActiveWindowWatcher(this);
    if (watcher->isWatching()) {
        // The watcher reports from inside the event dispatch: read the window on the next turn.
        connect(watcher, &ActiveWindowWatcher::activeWindowChanged, this, &DesktopWorkspace::activeWindowChanged,
                Qt::QueuedConnection);
        lastActive = frontmostApplication();
        if (lastActive) {
            watch(lastActive->pid);
        }
    }
    listenForWake(QDBusConnection::systemBus());
}

void DesktopWorkspace::listenForWake(const QDBusConnection& bus) {
    // Without the bus or logind the machine simply never reports waking.
    QDBusConnection(bus).connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                 QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                 this, SLOT(prepareForSleep(bool)));
}

DesktopWorkspace::~DesktopWorkspace() {
    for (QSocketNotifier* notifier : std::as_const(exitNotifiers)) {
        const int fd = int(notifier->socket());
        delete notifier;
        ::close(fd);
    }
}

QStringList DesktopWorkspace::defaultApplicationDirs() {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(dataHome)) {
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    }
    QStringList dataDirs;
    const QStringList listed = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& dir : listed) {
        if (QDir::isAbsolutePath(dir)) {
            dataDirs << dir;
        }
    }
    if (dataDirs.isEmpty()) {
        dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    }
    QStringList dirs{dataHome + QStringLiteral("/applications")};
    for (const QString& dir : dataDirs) {
        dirs << dir + QStringLiteral("/applications");
    }
    dirs.removeDuplicates();
    return dirs;
}

// Ids come from other programs (a copy's source marker): answered from the index, which reads the folders off
// this thread; only before its first reading does a lookup look at the folders, a bounded number of times.
std::optional<QString> DesktopWorkspace::applicationPath(const QString& bundleID) const {
    const auto found = index->find(bundleID);
    return found ? std::optional(found->path) : std::nullopt;
}

std::optional<QString> DesktopWorkspace::applicationName(const QString& bundleID) const {
    const auto found = index->find(bundleID);
    return found && !found->name.isEmpty() ? std::optional(found->name) : std::nullopt;
}

QIcon DesktopWorkspace::iconForFile(const QString& path) const {
    // As for any application, a generic icon when the entry names none that can be found.
    const QIcon generic = ThemeIcons::icon(QStringLiteral("application-x-executable"));
    const auto entry = DesktopEntry::read(path);
    const auto icon = entry ? entry->localizedValue(QStringLiteral("Icon"), QLocale()) : std::nullopt;
    if (!icon || icon->isEmpty()) {
        return generic;
    }
    if (QDir::isAbsolutePath(*icon)) {
        return QFileInfo(*icon).isFile() ? QIcon(*icon) : generic;
    }
    const QIcon themed = ThemeIcons::icon(*icon);
    return themed.isNull() ? generic : themed;
}

QList<InstalledApplication> DesktopWorkspace::installedApplications(const QLocale& locale) const {
    // A fresh read rather than the index, which belongs to the main thread.
    QList<InstalledApplication> listed;
    for (const ApplicationIndex::Entry& entry : ApplicationIndex::scan(applicationDirs, locale)) {
        if (entry.isApplication && !entry.hiddenFromMenus) {
            listed.append({entry.id, entry.name, entry.path});
        }
    }
    return listed;
}

std::optional<RunningApplication> DesktopWorkspace::frontmostApplication() const {
    return applicationOfWindow(EwmhWindows::activeWindow());
}

std::optional<RunningApplication> DesktopWorkspace::applicationOfWindow(quint32 window) const {
    const auto info = EwmhWindows::info(window);
    if (!info) {
        return std::nullopt;
    }
    RunningApplication application;
    application.pid = info->pid;
    application.windowClass = info->windowClass;
    application.windowId = info->window;
    const QStringList names = ProcessInfo::executableNames(info->pid);
    if (const auto entry = index->match(info->instance, info->windowClass, names)) {
        application.bundleID = entry->id;
        application.name = entry->name;
    }
    if (application.name.isEmpty()) {
        application.name = !info->windowClass.isEmpty() ? info->windowClass : names.value(0);
    }
    return application;
}

std::optional<RunningApplication> DesktopWorkspace::applicationOf(const PasteboardOwner& owner) const {
    const QList<std::pair<xcb_window_t, qint64>> windows =
        owner.processes.isEmpty() ? QList<std::pair<xcb_window_t, qint64>>() : EwmhWindows::clientProcesses();
    const xcb_window_t active = EwmhWindows::activeWindow();
    // The process's window, the active one where it has several.
    const auto applicationOfProcess = [&](qint64 pid) -> std::optional<RunningApplication> {
        std::optional<xcb_window_t> found;
        for (const auto& [window, windowPid] : windows) {
            if (windowPid == pid && (!found || window == active)) {
                found = window;
            }
        }
        return found ? applicationOfWindow(*found) : std::nullopt;
    };
    const qint64 pid = owner.processes.value(0);
    if (auto application = pid > 0 ? applicationOfProcess(pid) : std::nullopt) {
        return application;
    }
    // A program without a window of its own: one installed to run in a terminal, else whatever started it.
    RunningApplication application;
    application.pid = pid;
    application.windowClass = owner.windowClass;
    if (const auto entry = index->match(owner.instance, owner.windowClass, owner.names)) {
        application.bundleID = entry->id;
        application.name = entry->name;
        return application;
    }
    for (const qint64 ancestor : owner.processes.mid(1)) {
        if (auto started = applicationOfProcess(ancestor)) {
            return started;
        }
    }
    for (const QString& name : {owner.names.value(0), owner.windowClass, owner.instance}) {
        if (!name.isEmpty()) {
            application.name = name;
            return application;
        }
    }
    return std::nullopt;
}

bool DesktopWorkspace::isRunning(qint64 pid) const {
    return ProcessInfo::isRunning(pid);
}

bool DesktopWorkspace::activate(const RunningApplication& application) {
    const QList<xcb_window_t> clients = EwmhWindows::clientList();
    xcb_window_t window = XCB_WINDOW_NONE;
    if (application.windowId != 0 && clients.contains(application.windowId)) {
        window = application.windowId;
    } else if (application.pid > 0) {
        // The remembered window has closed: take another window of the same process.
        for (const xcb_window_t client : clients) {
            const auto info = EwmhWindows::info(client);
            if (info && info->pid == application.pid) {
                window = client;
            }
        }
    }
    return EwmhWindows::requestActivation(window);
}

void DesktopWorkspace::showOnAllDesktops(QWindow* window) {
    // The window's id names an X window only on the xcb platform.
    if (window && QGuiApplication::platformName() == QLatin1String("xcb")) {
        EwmhWindows::showOnAllDesktops(xcb_window_t(window->winId()));
    }
}

void DesktopWorkspace::setTransientFor(QWindow* window, QWindow* parent) {
    if (!window || !window->handle() || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    const auto id = xcb_window_t(window->winId());
    if (parent) {
        EwmhWindows::setTransientFor(id, xcb_window_t(parent->winId()));
        return;
    }
    // As the toolkit leaves a dialog or tool window of no window: one of the program's group.
    switch (window->type()) {
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        EwmhWindows::setTransientFor(id, EwmhWindows::clientLeader(id));
        break;
    default:
        EwmhWindows::setTransientFor(id, XCB_WINDOW_NONE);
    }
}

void DesktopWorkspace::activeWindowChanged() {
    // No active window is no application: window managers pass through none while focus moves,
    // and coming back from the bare desktop to the same application is no change of application.
    const auto application = frontmostApplication();
    if (!application) {
        return;
    }
    // A window of the same process (or, without a process, the same window) is no new activation.
    const bool same = lastActive && (application->pid != 0 ? lastActive->pid == application->pid
                                                           : lastActive->windowId == application->windowId);
    lastActive = application;
    if (same) {
        return;
    }
    watch(application->pid);
    Q_EMIT applicationActivated(*application);
}

void DesktopWorkspace::watch(qint64 pid) {
    if (pid <= 0 || exitNotifiers.contains(pid) || polledPids.contains(pid)) {
        return;
    }
    const int fd = openProcessDescriptor(pid);
    if (fd < 0) {
        // Also a process already gone: the next look reports it.
        polledPids.insert(pid);
        if (!terminationPoll.isActive()) {
            terminationPoll.start();
        }
        return;
    }
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    exitNotifiers.insert(pid, notifier);
    connect(notifier, &QSocketNotifier::activated, this, [this, pid] { ended(pid); });
}

void DesktopWorkspace::ended(qint64 pid) {
    QSocketNotifier* notifier = exitNotifiers.take(pid);
    if (!notifier) {
        return;
    }
    const int fd = int(notifier->socket());
    notifier->setEnabled(false);
    notifier->deleteLater();
    // The notifier is disabled, so the descriptor may go now.
    ::close(fd);
    Q_EMIT applicationTerminated(pid);
}

void DesktopWorkspace::checkTerminated() {
    const QSet<qint64> pids = polledPids;
    for (const qint64 pid : pids) {
        if (!ProcessInfo::isRunning(pid)) {
            polledPids.remove(pid);
            Q_EMIT applicationTerminated(pid);
        }
    }
    if (polledPids.isEmpty()) {
        terminationPoll.stop();
    }
}

void DesktopWorkspace::prepareForSleep(bool starting) {
    if (!starting) {
        Q_EMIT didWake();
    }
}
