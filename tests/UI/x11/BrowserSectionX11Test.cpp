#include "Support/TestRegistry.h"
#include "UI/x11/AccessibleTexts.h"
#include "UI/x11/FakeChromeProgram.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Written by Chromium: Chrome's first window opens with this page.
const QString firstPage = QStringLiteral("http://127.0.0.1:8722/alpha.html#read");

const QString noPages = QStringLiteral("No Open Web Pages");

// The page cards on the screen, as a screen reader names them.
QStringList pageCards(const QStringList& said) {
    return said.filter(QRegularExpression(QStringLiteral("^Open Web Page, ")));
}

} // namespace

// The real application over a fake Chrome: a configuration folder whose session file came from
// Chromium and whose SingletonLock names a process the test runs. The bar's Browser section shows
// the pages, a click pastes the page's address into the window in front and keeps no clip, and
// once the lock's process is gone the section has no page left.
class BrowserSectionX11Test : public QObject {
    Q_OBJECT
private:
    FakeChromeProgram program;

    // Opens the bar over the target and moves to its Browser section with Ctrl+Right; the pages
    // are read in the background, and the section is ready once `ready` has seen what it waits for.
    QString openBrowserSection(const std::function<bool(const QString& bar)>& ready) {
        if (!activateTestWindow(program.target)) {
            return {};
        }
        const QString bar = openBar();
        return !bar.isEmpty() && pressKeys(QStringLiteral("ctrl+Right")) && ready(bar) ? bar : QString();
    }

    bool pagesShown(const QString& bar) const {
        // The pages' cards sit centred in the strip: the area a click aims at is what must be reached.
        return AccessibleTexts::waitUntilCardCovers(program.app.processId(), QStringLiteral("Open Web Page"),
                                                    firstCard(bar));
    }

    bool noPagesShown(const QString&) const {
        return waitFor([this] {
            return AccessibleTexts::placesOf(program.app.processId(), QStringLiteral("Open Web Page")).isEmpty();
        });
    }

    QRect firstCard(const QString& bar) const {
        const QPoint centre = cardCentre(windowGeometry(bar).topLeft(), 1);
        return QRect(centre - QPoint(60, 40), QSize(120, 80));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        // The pages are read as a screen reader reads them.
        const QString started = program.start({.accessible = true});
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }

    void cleanupTestCase() { QVERIFY2(program.stop(), "the program did not end cleanly"); }

    void clickingAPagePastesItsAddress() {
        const QString bar = openBrowserSection([this](const QString& opened) { return pagesShown(opened); });
        QVERIFY2(!bar.isEmpty(), "the bar did not show the pages in its Browser section");
        QVERIFY(clickAt(firstCard(bar).center()));
        QVERIFY2(waitFor([this] { return program.target.toPlainText() == firstPage; }),
                 qPrintable(QStringLiteral("pasted \"%1\"").arg(program.target.toPlainText())));
        QVERIFY(waitFor([] { return visibleBar().isEmpty(); }));
        // The paste was the program's own write: the history stays as it was.
        QTest::qWait(2500);
        QCOMPARE(storedClips(program.home), 1);
        QVERIFY(program.app.state() == QProcess::Running);
    }

    void aBrowserThatQuitShowsNoPages() {
        program.target.clear();
        QString bar = openBrowserSection([this](const QString& opened) { return pagesShown(opened); });
        QVERIFY(!bar.isEmpty());
        QStringList said;
        QVERIFY2(
            waitFor([&] { return !pageCards(said = AccessibleTexts::of(program.app.processId())).isEmpty(); }, 30000),
            qPrintable(said.join(QStringLiteral(" / "))));
        QVERIFY(!said.contains(noPages));
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleBar().isEmpty(); }));

        QVERIFY(program.quitBrowser());
        bar = openBrowserSection([this](const QString& opened) { return noPagesShown(opened); });
        QVERIFY(!bar.isEmpty());
        QVERIFY2(waitFor([&] { return (said = AccessibleTexts::of(program.app.processId())).contains(noPages); }),
                 qPrintable(said.join(QStringLiteral(" / "))));
        QVERIFY2(pageCards(said).isEmpty(), qPrintable(pageCards(said).join(QStringLiteral(" / "))));
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QTest::qWait(800);
        QCOMPARE(program.target.toPlainText(), QString());
        QVERIFY2(!visibleBar().isEmpty(), "Return without pages closed the bar");
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(program.app.state() == QProcess::Running);
    }
};

QUILLFEN_TEST(BrowserSectionX11Test)
#include "BrowserSectionX11Test.moc"
