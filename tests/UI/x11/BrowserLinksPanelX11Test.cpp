#include "Platform/x11/X11TestSupport.h"
#include "TestRegistry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {

const QString gammaPage = QStringLiteral("http://127.0.0.1:8722/gamma.html#read");
const QString betaAndDelta =
    QStringLiteral("http://127.0.0.1:8722/beta.html#read\nhttp://127.0.0.1:8722/delta.html#read");

} // namespace

// The real application over a fake Chrome (a configuration folder with a session file written by
// Chromium and a lock naming a process the test runs): the Browser Links shortcut opens the panel
// over the window in front, typing filters it, Return pastes the chosen page into that window,
// Copy Links copies two chosen pages, and neither keeps a clip.
class BrowserLinksPanelX11Test : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home;
    QProcess app;
    QProcess browser;
    QTextEdit target;

    // The panel over the target, its pages read.
    QString openPanel() {
        if (!activateTestWindow(target)) {
            return {};
        }
        const QString panel = openBrowserLinks();
        QTest::qWait(1000);
        return panel;
    }

    bool typeText(const QString& text) {
        return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        browser.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(browser.waitForStarted());
        const QString started = startAppOverFakeChrome(app, home, browser);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        target.setWindowTitle(QStringLiteral("paste target"));
        target.resize(480, 160);
        target.show();
    }

    void cleanupTestCase() {
        browser.kill();
        browser.waitForFinished();
        if (app.state() == QProcess::Running) {
            app.terminate();
            QVERIFY(app.waitForFinished(10000));
            QCOMPARE(app.exitCode(), 0);
        }
    }

    void theShortcutTogglesThePanel() {
        QVERIFY2(!openPanel().isEmpty(), "the shortcut opened no panel with the keyboard");
        QVERIFY(pressKeys(QStringLiteral("ctrl+super+alt+l")));
        QVERIFY2(waitFor([] { return visibleBrowserLinks().isEmpty(); }, 5000), "the shortcut did not close it");
    }

    void typingFiltersAndReturnPastesIntoTheWindowInFront() {
        target.clear();
        QVERIFY(!openPanel().isEmpty());
        QVERIFY(typeText(QStringLiteral("gamma")));
        QTest::qWait(300);
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QVERIFY2(waitFor([this] { return target.toPlainText() == gammaPage; }, 5000),
                 qPrintable(QStringLiteral("pasted \"%1\"").arg(target.toPlainText())));
        QVERIFY(waitFor([] { return visibleBrowserLinks().isEmpty(); }, 5000));
        QTest::qWait(2500);
        QCOMPARE(storedClips(home), 1);
    }

    // "ta" is in two of the five addresses; Ctrl+A in the list takes both, and Copy Links is the
    // second button after the list.
    void copyLinksPutsTwoLinesOnTheClipboard() {
        QVERIFY(!openPanel().isEmpty());
        QVERIFY(typeText(QStringLiteral("ta")));
        QTest::qWait(300);
        QVERIFY(pressKeys(QStringLiteral("Tab")));
        QVERIFY(pressKeys(QStringLiteral("ctrl+a")));
        QVERIFY(pressKeys(QStringLiteral("Tab")));
        QVERIFY(pressKeys(QStringLiteral("Tab")));
        QVERIFY(pressKeys(QStringLiteral("space")));
        QVERIFY2(waitFor(
                     [] {
                         return runTool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                                  QStringLiteral("clipboard")}) ==
                                betaAndDelta.toUtf8();
                     },
                     5000),
                 "the two addresses are not on the clipboard");
        QVERIFY(waitFor([] { return visibleBrowserLinks().isEmpty(); }, 5000));
        QTest::qWait(2500);
        QCOMPARE(storedClips(home), 1);
    }

    void aBrowserThatQuitLeavesNothingToPaste() {
        browser.kill();
        QVERIFY(browser.waitForFinished());
        target.clear();
        QVERIFY(!openPanel().isEmpty());
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QTest::qWait(800);
        QCOMPARE(target.toPlainText(), QString());
        QVERIFY2(!visibleBrowserLinks().isEmpty(), "Return without pages closed the panel");
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleBrowserLinks().isEmpty(); }, 5000));
        QVERIFY(app.state() == QProcess::Running);
    }
};

QUILLFEN_TEST(BrowserLinksPanelX11Test)
#include "BrowserLinksPanelX11Test.moc"
