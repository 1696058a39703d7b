#include "Support/TestRegistry.h"
#include "UI/x11/AccessibleTexts.h"
#include "UI/x11/FakeChromeProgram.h"

#include <QTest>

// The real application over a fake Chrome whose session file holds bytes no browser writes: the
// Browser Links shortcut opens the panel, which says Chrome's pages could not be read, and the
// program goes on answering afterwards.
class BrowserLinksUnreadableX11Test : public QObject {
    Q_OBJECT
private:
    FakeChromeProgram program;

    static inline const QString unreadable = QStringLiteral("Chrome · Some pages could not be read");

    // What the program's windows say, as a screen reader hears it.
    QStringList said() const { return AccessibleTexts::of(program.app.processId()); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        const QString started = program.start({.garbageSession = true, .accessible = true});
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }

    void cleanupTestCase() { QVERIFY2(program.stop(), "the program did not end cleanly"); }

    void thePanelSaysThePagesCouldNotBeRead() {
        QVERIFY2(!program.openOverTarget(openBrowserLinks, 1000).isEmpty(),
                 "the shortcut opened no panel with the keyboard");
        QStringList names;
        const bool told = waitFor([&] {
            names = said();
            return names.contains(unreadable);
        });
        QVERIFY2(told, qPrintable(names.join(QStringLiteral(" / "))));
        QVERIFY(names.contains(QStringLiteral("Chromium · Not running")));
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleBrowserLinks().isEmpty(); }));
        // Only what is on the screen is read.
        QVERIFY(waitFor([this] { return !said().contains(unreadable); }));
    }

    void theProgramGoesOnAnswering() {
        QVERIFY(program.app.state() == QProcess::Running);
        QVERIFY2(!openBar().isEmpty(), "the bar did not open after the unreadable file");
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleBar().isEmpty(); }));
        // The shortcut still opens the panel, which says the same again.
        QVERIFY(!program.openOverTarget(openBrowserLinks, 1000).isEmpty());
        QVERIFY(waitFor([this] { return said().contains(unreadable); }));
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleBrowserLinks().isEmpty(); }));
    }
};

QUILLFEN_TEST(BrowserLinksUnreadableX11Test)
#include "BrowserLinksUnreadableX11Test.moc"
