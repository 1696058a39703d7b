#include "Platform/X11/ChromiumBrowserSessions.h"
#include "Settings/x11/SettingsWindowDriver.h"
#include "Support/TestRegistry.h"
#include "UI/x11/FakeChromeProgram.h"

using namespace SettingsWindowDriver;

namespace {

QString textOf(const QString& name) {
    QQuickItem* at = item(name);
    return at ? at->property("text").toString() : QStringLiteral("<no %1>").arg(name);
}

// A browser row as the window shows it: "<state> | <button>", the button marked when it is disabled.
QString shownRow(int row) {
    const QString button = QStringLiteral("browserButton%1").arg(row);
    QQuickItem* at = item(button);
    return QStringLiteral("%1 | %2%3")
        .arg(textOf(QStringLiteral("browserState%1").arg(row)), textOf(button),
             at && !at->isEnabled() ? QStringLiteral(" (disabled)") : QString());
}

} // namespace

// The browser-access block of the General pane in the running program, over a fake Chrome whose
// configuration folder holds a lock naming a process of the test: the block shows each browser's
// state and follows Chrome as it quits, starts and dies, while Chromium and Edge do not run.
class BrowserPermissionsBlockX11Test : public QObject {
    Q_OBJECT
private:
    QProcess browser;
    // Chrome's user-data folder where the program looks for it.
    QString chrome;

    bool startBrowser() {
        browser.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QFile::remove(chrome + QStringLiteral("/SingletonLock"));
        return browser.waitForStarted() && lockChromeFolder(chrome, browser.processId());
    }

    bool endBrowser() {
        browser.kill();
        return browser.waitForFinished();
    }

    static void showGeneral() {
        AppController::shared().showSettings(SettingsTab::general);
        QVERIFY(waitFor([] { return shownTitle() == QLatin1String("General") && shownWindow()->isActive(); }));
        QVERIFY(scrollIntoView(QStringLiteral("browserButton1")));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        chrome = ChromiumBrowserSessions::fromEnvironment().configHome + QStringLiteral("/google-chrome");
        QVERIFY(QDir().mkpath(chrome + QStringLiteral("/Default")));
        QVERIFY(startBrowser());
        QVERIFY(startProgram());
    }

    void cleanupTestCase() {
        endBrowser();
        // The classes after this one see no Chrome.
        QDir(chrome).removeRecursively();
        if (QQuickWindow* window = shownWindow()) {
            window->close();
            QVERIFY(waitFor([] { return !shownWindow(); }));
        }
    }

    // Each step runs with the window up: the rows follow without a click of Refresh Permissions.
    void eachBrowserShowsItsState_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("chromeRow");
        const QString running = QStringLiteral("Pages can be read | Pages can be read (disabled)");
        const QString notRunning = QStringLiteral("Not running | Check Chrome");
        QTest::newRow("Chrome runs") << "open" << running;
        // As Chrome quits it takes its lock away.
        QTest::newRow("Chrome quits") << "quit" << notRunning;
        QTest::newRow("Chrome starts") << "start" << running;
        // A browser that died leaves its lock behind, naming a process that is gone.
        QTest::newRow("Chrome dies, the window reopened") << "die" << notRunning;
    }
    void eachBrowserShowsItsState() {
        QFETCH(QString, step);
        QFETCH(QString, chromeRow);
        if (step == QLatin1String("quit")) {
            QVERIFY(endBrowser());
            QVERIFY(QFile::remove(chrome + QStringLiteral("/SingletonLock")));
        } else if (step == QLatin1String("start")) {
            QVERIFY(startBrowser());
        } else if (step == QLatin1String("die")) {
            QVERIFY(endBrowser());
            QVERIFY(QFileInfo(chrome + QStringLiteral("/SingletonLock")).isSymLink());
            shownWindow()->close();
            QVERIFY(waitFor([] { return !shownWindow(); }));
            QTest::qWait(500);
        }
        showGeneral();
        if (QTest::currentTestFailed()) {
            return;
        }
        const bool shown = waitFor([&] { return shownRow(0) == chromeRow; });
        QTest::qWait(300);
        screenshot(QStringLiteral("browser-block-") + step);
        QVERIFY2(shown, qPrintable(shownRow(0)));
        QCOMPARE(shownRow(1), QStringLiteral("Not running | Check Chromium"));
        QCOMPARE(shownRow(2), QStringLiteral("Not running | Check Edge"));
        // Xvfb has the XTEST extension that pasting links needs.
        QCOMPARE(textOf(QStringLiteral("pasteState")), QStringLiteral("XTEST available"));
        QVERIFY(!item(QStringLiteral("settingsOpenFailed")));
    }
};

QUILLFEN_TEST(BrowserPermissionsBlockX11Test)
#include "BrowserPermissionsBlockX11Test.moc"
