#include "BrowserLinks/BrowserLaunchWatcher.h"
#include "BrowserLinks/BrowserPageReader.h"
#include "Platform/X11/ChromiumBrowserSessions.h"
#include "Support/QuickItems.h"
#include "Support/TestRegistry.h"
#include "UI/BrowserLinks/BrowserLinkWindowController.h"
#include "UI/Windows/SecondaryWindowController.h"
#include "UI/x11/FakeChromeProgram.h"

#include <QAtomicInt>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

// The Browser Links panel's own window on a real X server, over Chrome's files: it opens beside the
// pointer with the keyboard in its search field, tells which browsers run and which could not be
// read, follows a browser starting or quitting while it is open, and goes away when another window
// takes the keyboard.
class BrowserLinksWindowX11Test : public QObject {
    Q_OBJECT
private:
    QTemporaryDir config;
    QProcess browser;
    QProcess edge;
    QAtomicInt reads = 0;
    // Which step of the last opening failed.
    QString openFailure;
    std::unique_ptr<ChromiumBrowserSessions> sessions;
    std::unique_ptr<BrowserLinkWindowController> controller;
    QTextEdit other;

    QQuickWindow* window() const { return controller->window() ? controller->window()->window() : nullptr; }

    QString text(const QString& name) const {
        QQuickItem* item = window() ? findItem(window()->contentItem(), name) : nullptr;
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }

    BrowserLinkPanelModel& panel() { return controller->model(); }

    QString chosenPages() { return panel().session().selectedURLs(panel().selectedPageIDs()); }

    // Opens the panel beside the pointer and waits, each step with a deadline a loaded machine
    // meets, until it has the keyboard and has read every browser.
    QString openAt(QPoint pointer) {
        openFailure.clear();
        if (!xdotool({QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y())}) ||
            !waitFor([pointer] { return QCursor::pos() == pointer; })) {
            openFailure = QStringLiteral("the pointer did not move");
            return {};
        }
        controller->show(std::nullopt);
        const QString panel = waitUntilKeyed(visibleBrowserLinks, 30000);
        if (panel.isEmpty()) {
            openFailure = QStringLiteral("the panel did not take the keyboard");
            return {};
        }
        if (!waitFor([this] { return !controller->model().isReading(); })) {
            openFailure = QStringLiteral("the browsers were not read");
            return {};
        }
        return panel;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        browser.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(browser.waitForStarted());
        const QString chrome = config.filePath(QStringLiteral("google-chrome"));
        QVERIFY(QDir().mkpath(chrome + QStringLiteral("/Default/Sessions")));
        QFile garbage(chrome + QStringLiteral("/Default/Sessions/Session_13441756129959193"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(900, '\x17'));
        garbage.close();
        QVERIFY(lockChromeFolder(chrome, browser.processId()));
        // Edge has five pages in two windows and starts while the panel is open.
        const QString edgeSessions = config.filePath(QStringLiteral("microsoft-edge/Default/Sessions"));
        QVERIFY(QDir().mkpath(edgeSessions));
        QVERIFY(QFile::copy(QDir::cleanPath(QStringLiteral(QUILLFEN_TEST_DATA
                                                           "/../../Platform/data/chromium-sessions/two-windows.snss")),
                            edgeSessions + QStringLiteral("/Session_13441756129959193")));
        edge.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(edge.waitForStarted());
        sessions = std::make_unique<ChromiumBrowserSessions>(
            ChromiumBrowserSessions::Locations{config.path(), config.path(), QSysInfo::machineHostName()});
        BrowserLinkPanelModel::Hooks hooks;
        hooks.reader = [this](LinkBrowser b) {
            ++reads;
            return BrowserPageReader::read(b, *sessions);
        };
        hooks.advancePasteGeneration = [] {};
        controller = std::make_unique<BrowserLinkWindowController>(hooks);
        controller->followLaunches(new BrowserLaunchWatcher(nullptr, sessions.get()));
        other.setWindowTitle(QStringLiteral("other window"));
        other.resize(300, 120);
        other.move(900, 700);
        other.show();
        // Mapped and given the keyboard before the panel first opens, so a late map of this window
        // cannot take the keyboard from the panel.
        QVERIFY(activateTestWindow(other));
    }

    void cleanupTestCase() {
        controller.reset();
        browser.kill();
        browser.waitForFinished();
        edge.kill();
        edge.waitForFinished();
    }

    void itOpensBesideThePointerAndSaysWhatItCouldRead() {
        const QString panel = openAt(QPoint(300, 200));
        QVERIFY2(!panel.isEmpty(), qPrintable(openFailure));
        const QPoint origin = clientOrigin(panel);
        QVERIFY2(qAbs(origin.x() - 312) <= 2 && qAbs(origin.y() - 210) <= 2,
                 qPrintable(QStringLiteral("placed at %1,%2").arg(origin.x()).arg(origin.y())));
        QCOMPARE(text(QStringLiteral("browserStatus0")), QStringLiteral("Chrome · Some pages could not be read"));
        QCOMPARE(text(QStringLiteral("browserStatus1")), QStringLiteral("Chromium · Not running"));
        QCOMPARE(text(QStringLiteral("browserStatus2")), QStringLiteral("Edge · Not running"));
        QCOMPARE(text(QStringLiteral("message")),
                 QStringLiteral("Place the cursor in an input field and press the shortcut again to paste."));
        // The search field has the keyboard.
        QVERIFY(
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("abc")}));
        QTRY_COMPARE(controller->model().searchText(), QStringLiteral("abc"));
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleBrowserLinks().isEmpty(); }));
        QVERIFY(!controller->model().isPresented());
    }

    // The panel coming to the front reads nothing again; Edge starting shows its pages, and Chrome
    // quitting reads every browser anew: the page chosen before is let go for the first one.
    void aBrowserStartingOrQuittingReadsAnew() {
        reads = 0;
        QVERIFY2(!openAt(QPoint(300, 200)).isEmpty(), qPrintable(openFailure));
        const QString edgeFolder = config.filePath(QStringLiteral("microsoft-edge"));
        QVERIFY(lockChromeFolder(edgeFolder, edge.processId()));
        QVERIFY2(waitFor([this] {
                     return text(QStringLiteral("browserStatus2")) == QStringLiteral("Edge · 5 pages") &&
                            !panel().isReading();
                 }),
                 qPrintable(text(QStringLiteral("browserStatus2"))));
        QVERIFY(pressKeys(QStringLiteral("Down")));
        QVERIFY(pressKeys(QStringLiteral("Down")));
        QVERIFY2(waitFor([this] { return panel().currentRow() == 2; }),
                 qPrintable(QStringLiteral("row %1").arg(panel().currentRow())));
        const QString chosen = chosenPages();
        QCOMPARE(chosen.count(QLatin1Char('\n')), 0);

        const QString chromeLock = config.filePath(QStringLiteral("google-chrome/SingletonLock"));
        QVERIFY(QFile::remove(chromeLock));
        QVERIFY2(waitFor([this] {
                     return text(QStringLiteral("browserStatus0")) == QStringLiteral("Chrome · Not running") &&
                            !panel().isReading();
                 }),
                 qPrintable(text(QStringLiteral("browserStatus1"))));
        QCOMPARE(panel().currentRow(), 0);
        QCOMPARE(chosenPages(), panel().pages().first().url);
        QVERIFY(chosenPages() != chosen);
        // The opening, Edge starting and Chrome quitting: each read every browser once.
        QCOMPARE(reads.loadAcquire(), 9);

        QVERIFY(QFile::remove(edgeFolder + QStringLiteral("/SingletonLock")));
        QVERIFY(lockChromeFolder(config.filePath(QStringLiteral("google-chrome")), browser.processId()));
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleBrowserLinks().isEmpty(); }));
    }

    void aBrowserWhoseLockProcessEndedIsNotRunning() {
        browser.kill();
        QVERIFY(browser.waitForFinished());
        QVERIFY2(!openAt(QPoint(1800, 1000)).isEmpty(), qPrintable(openFailure));
        QCOMPARE(text(QStringLiteral("browserStatus0")), QStringLiteral("Chrome · Not running"));
        QCOMPARE(text(QStringLiteral("message")),
                 QStringLiteral("Place the cursor in an input field and press the shortcut again to paste."));
        // Near the bottom-right corner the whole panel stays on the screen.
        const QRect frame(clientOrigin(visibleBrowserLinks()), BrowserLinkWindowController::panelSize);
        QVERIFY2(QRect(0, 0, 1920, 1080).contains(frame),
                 qPrintable(QStringLiteral("at %1,%2").arg(frame.x()).arg(frame.y())));
    }

    void anotherWindowTakingTheKeyboardClosesIt() {
        QVERIFY(controller->model().isPresented());
        QVERIFY(activateTestWindow(other));
        QVERIFY(waitFor([] { return visibleBrowserLinks().isEmpty(); }));
        QVERIFY(!controller->model().isPresented());
    }
};

QUILLFEN_TEST(BrowserLinksWindowX11Test)
#include "BrowserLinksWindowX11Test.moc"
