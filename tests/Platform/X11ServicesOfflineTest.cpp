/*
 * Checks the desktop services where no X display is available. The X classes must answer with a
 * plain refusal, and the factory must fall back to the in-memory services. What does not need X is
 * tested for real: waking is announced over the session bus, and process facts are read for this
 * process and for a forked child.
 */
#include "Platform/Offline/MemoryPasteboard.h"
#include "Platform/Offline/RecordingGlobalHotKeys.h"
#include "Platform/Offline/RecordingKeyEventPoster.h"
#include "Platform/Offline/ScriptedAccessibilityTrust.h"
#include "Platform/PlatformServices.h"
#include "Platform/X11/DesktopWorkspace.h"
#include "Platform/X11/ProcessInfo.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11GlobalHotKeys.h"
#include "Platform/X11/XTestAccessibilityTrust.h"
#include "Platform/X11/XTestKeyEventPoster.h"
#include "Support/TestRegistry.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// Without a display (offscreen, as in these tests) the X services refuse politely, and the
// process facts they rely on come from /proc.
class X11ServicesOfflineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void servicesRefuseWithoutAConnection() {
        QCOMPARE(X11Connection::connection(), nullptr);
        QCOMPARE(X11Connection::rootWindow(), xcb_window_t(XCB_WINDOW_NONE));

        X11GlobalHotKeys hotKeys;
        // Key code 9 with mask 4608 is a valid shortcut, so the refusal comes from the missing
        // connection and not from the arguments.
        QCOMPARE(hotKeys.registerHotKey(1, 9, 4608), std::nullopt);
        // Nothing was registered under this id, and the call still has to return normally.
        hotKeys.unregisterHotKey(1);

        QVERIFY(!XTestKeyEventPoster().postPaste(KeyEventPoster::Chord::ShiftInsert));
        QVERIFY(!XTestAccessibilityTrust().isTrusted(false));

        DesktopWorkspace workspace(QStringList{});
        QCOMPARE(workspace.frontmostApplication(), std::nullopt);
        RunningApplication self;
        self.pid = QCoreApplication::applicationPid();
        QVERIFY(!workspace.activate(self));
        // Unlike activate, this needs no display and works for the same process.
        QVERIFY(workspace.isRunning(QCoreApplication::applicationPid()));
    }

    void offlineSetHasEveryService() {
        const Platform::Services services = Platform::makeOfflineServices();
        QVERIFY(services.pasteboard);
        QVERIFY(services.keyEventPoster);
        QVERIFY(services.accessibilityTrust);
        // Asked for off the display, the desktop set keeps the fakes for the X services.
        const Platform::Services desktop = Platform::makeDesktopServices();
        // The casts look behind the interfaces at the concrete classes. A missing service fails
        // too, as casting a null pointer gives null.
        QVERIFY(dynamic_cast<MemoryPasteboard*>(desktop.pasteboard.get()));
        QVERIFY(dynamic_cast<RecordingKeyEventPoster*>(desktop.keyEventPoster.get()));
        QVERIFY(dynamic_cast<ScriptedAccessibilityTrust*>(desktop.accessibilityTrust.get()));
        QVERIFY(dynamic_cast<RecordingGlobalHotKeys*>(desktop.globalHotKeys.get()));
    }

    // logind announces sleep with true and waking with false; only waking is reported.
    void wakeFromLogind() {
        // A separate named connection plays logind, so its signals travel over the bus to the
        // workspace, which listens on the default session connection.
        QDBusConnection logind =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-logind"));
        if (!logind.isConnected()) {
            QSKIP("no session bus to stand in for the system bus");
        }
        QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));
        DesktopWorkspace workspace(QStringList{});
        workspace.listenForWake(QDBusConnection::sessionBus());
        // The spy has to be in place before the announcements, as it records only what is emitted
        // after its creation.
        QSignalSpy woke(&workspace, &Workspace::didWake);
        auto announce = [&logind](bool sleeping) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                                             QStringLiteral("PrepareForSleep"));
            signal << sleeping;
            QVERIFY(logind.send(signal));
        };
        announce(true);
        announce(false);
        QTRY_COMPARE_WITH_TIMEOUT(woke.count(), 1, 5000);
        // The count could still rise after reaching 1 if both announcements were reported. This
        // short wait lets a second one arrive before the final check.
        QTest::qWait(100);
        QCOMPARE(woke.count(), 1);
        logind.unregisterService(QStringLiteral("org.freedesktop.login1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    }

    void endedProcessesAreNotRunning() {
        QVERIFY(ProcessInfo::isRunning(QCoreApplication::applicationPid()));
        // 0 and -1 name no single process. To kill() they mean a process group and all reachable
        // processes, so a check built on it could wrongly succeed.
        QVERIFY(!ProcessInfo::isRunning(0));
        QVERIFY(!ProcessInfo::isRunning(-1));

        // A child that has exited but is not yet reaped still has /proc entries.
        const pid_t child = fork();
        // The child leaves through _exit, so it runs none of the exit handlers and flushes none of
        // the buffers it copied from the test program.
        if (child == 0) {
            _exit(0);
        }
        QVERIFY(child > 0);
        // Retried because the child may not have exited yet.
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessInfo::isRunning(child), 5000);
        // The entry remains until waitpid below collects the child, which proves that the check
        // above met an exited process and not a vanished one.
        QVERIFY(QFile::exists(QStringLiteral("/proc/%1").arg(child)));
        QCOMPARE(waitpid(child, nullptr, 0), child);
        QVERIFY(!ProcessInfo::isRunning(child));
    }

    void processNames() {
        const QStringList names = ProcessInfo::executableNames(QCoreApplication::applicationPid());
        QVERIFY(!names.isEmpty());
        // The first name must be the file name of the executable; further names may follow it.
        QCOMPARE(names.first(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QVERIFY(ProcessInfo::executableNames(0).isEmpty());
    }
};

QUILLFEN_TEST(X11ServicesOfflineTest)
#include "X11ServicesOfflineTest.moc"
