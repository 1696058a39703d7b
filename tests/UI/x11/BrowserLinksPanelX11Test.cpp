#include "Support/TestRegistry.h"
#include "UI/x11/FakeChromeProgram.h"

#include <QTest>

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
    FakeChromeProgram program;

    // The panel over the target, its pages read.
    QString openPanel() { return program.openOverTarget(openBrowserLinks, 1000); }

    bool typeText(const QString& text) {
        return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        const QString started = program.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }

    void cleanupTestCase() { QVERIFY2(program.stop(), "the program did not end cleanly"); }

    void theShortcutTogglesThePanel() {
        QVERIFY2(!openPanel().isEmpty(), "the shortcut opened no panel with the keyboard");
        QVERIFY(pressKeys(QStringLiteral("ctrl+super+alt+l")));
        QVERIFY2(waitFor([] { return visibleBrowserLinks().isEmpty(); }), "the shortcut did not close it");
    }

    void typingFiltersAndReturnPastesIntoTheWindowInFront() {
        program.target.clear();
        QVERIFY(!openPanel().isEmpty());
        QVERIFY(typeText(QStringLiteral("gamma")));
        QTest::qWait(300);
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QVERIFY2(waitFor([this] { return program.target.toPlainText() == gammaPage; }),
                 qPrintable(QStringLiteral("pasted \"%1\"").arg(program.target.toPlainText())));
        QVERIFY(waitFor([] { return visibleBrowserLinks().isEmpty(); }));
        QTest::qWait(2500);
        QCOMPARE(storedClips(program.home), 1);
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
        QVERIFY2(waitFor([] {
                     return runTool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                              QStringLiteral("clipboard")}) == betaAndDelta.toUtf8();
                 }),
                 "the two addresses are not on the clipboard");
        QVERIFY(waitFor([] { return visibleBrowserLinks().isEmpty(); }));
        QTest::qWait(2500);
        QCOMPARE(storedClips(program.home), 1);
    }

    void aBrowserThatQuitLeavesNothingToPaste() {
        QVERIFY(program.quitBrowser());
        program.target.clear();
        QVERIFY(!openPanel().isEmpty());
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QTest::qWait(800);
        QCOMPARE(program.target.toPlainText(), QString());
        QVERIFY2(!visibleBrowserLinks().isEmpty(), "Return without pages closed the panel");
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleBrowserLinks().isEmpty(); }));
        QVERIFY(program.app.state() == QProcess::Running);
    }
};

QUILLFEN_TEST(BrowserLinksPanelX11Test)
#include "BrowserLinksPanelX11Test.moc"
