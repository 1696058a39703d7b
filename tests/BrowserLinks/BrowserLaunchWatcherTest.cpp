/*
 * Drives a BrowserLaunchWatcher with scripted browser sessions and a scripted workspace, and
 * counts its changed signal. Each row sets Chrome's state before the watcher is built, sets it
 * again afterwards and then sends a single workspace event. This shows that the watcher goes by
 * the browsers' state and does not just pass the event on.
 */
#include "BrowserLinks/BrowserLaunchWatcher.h"
#include "BrowserLinks/FakeBrowsers.h"
#include "Platform/Offline/ScriptedBrowserSessions.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Support/TestRegistry.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

BrowserSessionRead running(bool on) {
    BrowserSessionRead read;
    read.running = on;
    return read;
}

} // namespace

// What makes the launch watcher speak: a browser starting or quitting, told by another application
// coming to the front or ending; never this program's own windows, nor applications that come and
// go while every browser stays as it was.
class BrowserLaunchWatcherTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyABrowserStartingOrQuittingCounts_data() {
        QTest::addColumn<bool>("chromeBefore");
        QTest::addColumn<bool>("chromeAfter");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("changes");
        QTest::newRow("this program comes to the front") << true << true << "own" << false;
        QTest::newRow("another application comes to the front") << true << true << "other" << false;
        // The application that ends is pid 41 here too, but Chrome reads as not running before and
        // after, so its end must not count.
        QTest::newRow("another application ends") << false << false << "end" << false;
        QTest::newRow("a browser started and came to the front") << false << true << "other" << true;
        QTest::newRow("a browser quit") << true << false << "end" << true;
    }
    void onlyABrowserStartingOrQuittingCounts() {
        QFETCH(bool, chromeBefore);
        QFETCH(bool, chromeAfter);
        QFETCH(QString, event);
        QFETCH(bool, changes);
        ScriptedBrowserSessions sessions;
        ScriptedWorkspace workspace;
        // The starting state is in place before the watcher is built, so the second set() is the
        // only change of a browser it can meet.
        sessions.set(QStringLiteral("chrome"), running(chromeBefore));
        workspace.bringToFront(app(40, QStringLiteral("Editor")));
        workspace.bringToFront(app(41, QStringLiteral("Chrome")));
        BrowserLaunchWatcher watcher(nullptr, &sessions, &workspace);
        QSignalSpy changed(&watcher, &BrowserLaunchWatcher::changed);
        sessions.set(QStringLiteral("chrome"), running(chromeAfter));
        if (event == QLatin1String("own")) {
            // The pid of the test process itself marks the event as one of this program's own.
            workspace.bringToFront(app(QCoreApplication::applicationPid(), QStringLiteral("Quillfen")));
        } else if (event == QLatin1String("other")) {
            workspace.bringToFront(app(42, QStringLiteral("Other")));
        } else {
            workspace.terminate(41);
        }
        if (changes) {
            // wait() returns as soon as the signal comes, so the long limit costs nothing when the
            // test passes. The waits for silence below run their full length.
            QVERIFY(changed.wait(10 * BrowserLaunchWatcher::settleMs));
        } else {
            QVERIFY(!changed.wait(4 * BrowserLaunchWatcher::settleMs));
        }
        // Once told, the same state is not told again.
        workspace.bringToFront(app(43, QStringLiteral("Another")));
        QVERIFY(!changed.wait(4 * BrowserLaunchWatcher::settleMs));
        QCOMPARE(changed.size(), changes ? 1 : 0);
    }
};

QUILLFEN_TEST(BrowserLaunchWatcherTest)
#include "BrowserLaunchWatcherTest.moc"
