#include "Platform/x11/X11TestSupport.h"
#include "TestRegistry.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <memory>

namespace {

// Written by Chromium: Chrome's first window opens with this page.
const QString firstPage = QStringLiteral("http://127.0.0.1:8722/alpha.html#read");

QImage grab(const QRect& area) {
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

} // namespace

// The real application over a fake Chrome: a configuration folder whose session file came from
// Chromium and whose SingletonLock names a process the test runs. The bar's Browser section shows
// the pages, a click pastes the page's address into the window in front and keeps no clip, and
// once the lock's process is gone the section has no page left.
class BrowserSectionX11Test : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home;
    QProcess app;
    QProcess browser;
    QTextEdit target;

    // Opens the bar over the target and moves to its Browser section with Ctrl+Right.
    QString openBrowserSection() {
        if (!activateTestWindow(target)) {
            return {};
        }
        const QString bar = openBar();
        if (bar.isEmpty() || !pressKeys(QStringLiteral("ctrl+Right"))) {
            return {};
        }
        // The pages are read in the background.
        QTest::qWait(1500);
        return bar;
    }

    QRect firstCard(const QString& bar) const {
        const QPoint centre = cardCentre(windowGeometry(bar).topLeft(), 1);
        return QRect(centre - QPoint(60, 40), QSize(120, 80));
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
        if (browser.state() != QProcess::NotRunning) {
            browser.kill();
            browser.waitForFinished();
        }
        if (app.state() == QProcess::Running) {
            app.terminate();
            QVERIFY(app.waitForFinished(10000));
            QCOMPARE(app.exitCode(), 0);
        }
    }

    void clickingAPagePastesItsAddress() {
        const QString bar = openBrowserSection();
        QVERIFY2(!bar.isEmpty(), "the bar did not open on its Browser section");
        QVERIFY(clickAt(firstCard(bar).center()));
        QVERIFY2(waitFor([this] { return target.toPlainText() == firstPage; }, 5000),
                 qPrintable(QStringLiteral("pasted \"%1\"").arg(target.toPlainText())));
        QVERIFY(waitFor([] { return visibleBar().isEmpty(); }, 5000));
        // The paste was the program's own write: the history stays as it was.
        QTest::qWait(2500);
        QCOMPARE(storedClips(home), 1);
        QVERIFY(app.state() == QProcess::Running);
    }

    void aBrowserThatQuitShowsNoPages() {
        target.clear();
        QString bar = openBrowserSection();
        QVERIFY(!bar.isEmpty());
        const QImage withPages = grab(firstCard(bar));
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleBar().isEmpty(); }, 5000));

        browser.kill();
        QVERIFY(browser.waitForFinished());
        bar = openBrowserSection();
        QVERIFY(!bar.isEmpty());
        QVERIFY2(grab(firstCard(bar)) != withPages, "the first card is still shown");
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QTest::qWait(800);
        QCOMPARE(target.toPlainText(), QString());
        QVERIFY2(!visibleBar().isEmpty(), "Return without pages closed the bar");
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(app.state() == QProcess::Running);
    }
};

QUILLFEN_TEST(BrowserSectionX11Test)
#include "BrowserSectionX11Test.moc"
