/*
 * Checks DesktopWorkspace against real windows, its own and those of a second process. That
 * process is this same executable, started again with the name of the helper suite as its argument
 * and an environment variable that lets the helper run. The helper shows one window and waits to
 * be killed, while the parent follows the workspace's answers and signals. Window manager and
 * display server work asynchronously, so states are polled up to a deadline before exact values
 * are compared.
 */
#include "Platform/X11/DesktopWorkspace.h"
#include "Platform/X11/EwmhWindows.h"
#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// Serves twice: its presence lets the helper suite run, and its value becomes the helper's
// application name and so its window class.
const char* helperVariable = "QUILLFEN_WINDOW_HELPER";
// The same text goes into the desktop entry's StartupWMClass, which is what ties the helper's
// window to that entry.
const QString helperClass = QStringLiteral("QuillfenHelper");

qint64 ownPid() {
    return QCoreApplication::applicationPid();
}

// Gives -1 when no application is in front, so the polling comparisons can go on trying without
// reading an empty optional.
qint64 frontmostPid(const Workspace& workspace) {
    const auto app = workspace.frontmostApplication();
    return app ? app->pid : -1;
}

// Timers the object and its children hold: each wakes an otherwise idle program.
qsizetype runningTimers(const QObject& object) {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    qsizetype count = dispatcher->registeredTimers(const_cast<QObject*>(&object)).size();
    // findChildren() goes down through all descendants, so timers of nested objects count too. The
    // const_cast is there because registeredTimers() takes a non-const pointer.
    for (const QObject* child : object.findChildren<QObject*>()) {
        count += dispatcher->registeredTimers(const_cast<QObject*>(child)).size();
    }
    return count;
}

} // namespace

// Run in a child process of the workspace test: another application with a window of its own.
class X11WindowHelper : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showWindowUntilKilled() {
        // In an ordinary run of the suites the variable is unset; without the skip, the loop below
        // would never end.
        if (!qEnvironmentVariableIsSet(helperVariable)) {
            QSKIP("only runs as the workspace test's other application");
        }
        // Qt names the window class after the application.
        QCoreApplication::setApplicationName(qEnvironmentVariable(helperVariable));
        QWidget window;
        window.setWindowTitle(QStringLiteral("Helper"));
        window.resize(200, 100);
        window.show();
        QEventLoop().exec();
    }
};

// The frontmost application, activation and the activation and termination events on a real
// window manager.
class DesktopWorkspaceX11Test : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dataDir;

    QString applicationsDir() const { return dataDir.filePath(QStringLiteral("applications")); }

private Q_SLOTS:
    void initTestCase() {
        QDir().mkpath(applicationsDir());
        QFile entry(applicationsDir() + QStringLiteral("/org.example.Helper.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // The workspace is expected to take the bundle ID from the file name without its suffix,
        // "org.example.Helper", and the name from the Name key, "Helper Window".
        entry.write("[Desktop Entry]\nType=Application\nName=Helper Window\nExec=helper\nStartupWMClass=" +
                    helperClass.toUtf8() + "\n");
    }

    void ownWindowIsFrontmost() {
        DesktopWorkspace workspace({applicationsDir()});
        // Set up before the window is shown, so that the first activation is counted.
        QSignalSpy activated(&workspace, &Workspace::applicationActivated);
        QWidget window;
        window.setWindowTitle(QStringLiteral("Own"));
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, stepDeadlineMs));
        // Qt's view of the active window and the workspace's are separate, so the second is waited
        // for as well.
        QTRY_COMPARE_WITH_TIMEOUT(frontmostPid(workspace), ownPid(), stepDeadlineMs);
        const auto app = workspace.frontmostApplication();
        QCOMPARE(app->windowId, quint32(window.winId()));
        QCOMPARE(app->windowClass, QCoreApplication::applicationName());
        // No installed application matches this test program.
        QCOMPARE(app->bundleID, std::nullopt);
        QCOMPARE(app->name, QCoreApplication::applicationName());
        QVERIFY(workspace.isRunning(app->pid));

        // A second window of the same application is no new activation.
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, stepDeadlineMs);
        QWidget second;
        second.setWindowTitle(QStringLiteral("Second"));
        second.resize(200, 100);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second, stepDeadlineMs));
        // Keeps the process and changes only the window, so the activation has to go by window ID
        // to reach the second one.
        RunningApplication secondWindow = *app;
        secondWindow.windowId = quint32(second.winId());
        QTRY_VERIFY_WITH_TIMEOUT(EwmhWindows::clientList().contains(secondWindow.windowId), stepDeadlineMs);
        QVERIFY(workspace.activate(secondWindow));
        QTRY_COMPARE_WITH_TIMEOUT(workspace.frontmostApplication()->windowId, secondWindow.windowId, stepDeadlineMs);
        // Leaves time for a late signal: without the wait, a wrong second activation could arrive
        // after the count was checked.
        QTest::qWait(100);
        QCOMPARE(activated.count(), 1);
    }

    void anotherApplicationComesAndGoes() {
        DesktopWorkspace workspace({applicationsDir()});
        QSignalSpy activated(&workspace, &Workspace::applicationActivated);
        QSignalSpy terminated(&workspace, &Workspace::applicationTerminated);
        QWidget own;
        own.setWindowTitle(QStringLiteral("Own"));
        own.resize(200, 100);
        own.show();
        own.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&own, stepDeadlineMs));
        QTRY_COMPARE_WITH_TIMEOUT(frontmostPid(workspace), ownPid(), stepDeadlineMs);

        // If a check fails and returns early, the destructor of QProcess ends the helper, which
        // would not stop by itself.
        QProcess helper;
        // Starts from the inherited environment because the helper needs the same display settings
        // as this process.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(helperVariable), helperClass);
        helper.setProcessEnvironment(environment);
        helper.start(QCoreApplication::applicationFilePath(), {QStringLiteral("X11WindowHelper")});
        QVERIFY(helper.waitForStarted());
        const qint64 helperPid = helper.processId();
        // A started process need not have a window yet, so the window manager's list is searched
        // for one with the helper's process ID. The info is optional and is tested before use.
        auto helperHasWindow = [helperPid] {
            for (const xcb_window_t window : EwmhWindows::clientList()) {
                const auto info = EwmhWindows::info(window);
                if (info && info->pid == helperPid) {
                    return true;
                }
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(helperHasWindow(), stepDeadlineMs);

        // The window manager gives the new window the focus.
        QTRY_COMPARE_WITH_TIMEOUT(frontmostPid(workspace), helperPid, stepDeadlineMs);
        const auto other = workspace.frontmostApplication();
        QCOMPARE(other->windowClass, helperClass);
        QCOMPARE(other->bundleID, QStringLiteral("org.example.Helper"));
        QCOMPARE(other->name, QStringLiteral("Helper Window"));
        // The signal may come later than the changed answer of frontmostApplication(), hence a
        // wait of its own before the whole record is compared.
        QTRY_VERIFY_WITH_TIMEOUT(!activated.isEmpty() &&
                                     activated.last().first().value<RunningApplication>().pid == helperPid,
                                 stepDeadlineMs);
        QCOMPARE(activated.last().first().value<RunningApplication>(), *other);
        // Waiting for the application to end keeps no timer running.
        QCOMPARE(runningTimers(workspace), 0);

        // Back to our own window, named by its window.
        RunningApplication self;
        self.pid = ownPid();
        self.windowId = quint32(own.winId());
        QVERIFY(workspace.activate(self));
        QTRY_COMPARE_WITH_TIMEOUT(frontmostPid(workspace), ownPid(), stepDeadlineMs);
        QTRY_COMPARE_WITH_TIMEOUT(activated.last().first().value<RunningApplication>().pid, ownPid(), stepDeadlineMs);

        // Activation by process alone finds the process's window.
        RunningApplication byPid;
        // The window ID stays at its default, so only the process ID can lead to the window.
        byPid.pid = helperPid;
        QVERIFY(workspace.activate(byPid));
        QTRY_COMPARE_WITH_TIMEOUT(frontmostPid(workspace), helperPid, stepDeadlineMs);

        helper.kill();
        QVERIFY(helper.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!terminated.isEmpty(), stepDeadlineMs);
        QCOMPARE(terminated.first().first().toLongLong(), helperPid);
        QVERIFY(!workspace.isRunning(helperPid));
        // The ended application's window goes (the display server may learn of it after the exit is
        // reported): activating it then sends nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!workspace.activate(*other), stepDeadlineMs);
    }
};

// Both suites are registered in one executable, which is what lets the test start itself again as
// the helper.
QUILLFEN_TEST(X11WindowHelper)
QUILLFEN_TEST(DesktopWorkspaceX11Test)
#include "DesktopWorkspaceX11Test.moc"
