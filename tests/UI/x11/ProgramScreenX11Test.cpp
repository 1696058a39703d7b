#include "Platform/X11/X11Compositor.h"
#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QProcess>
#include <QTemporaryDir>

// The real program's own windows reach the screen: what the root window shows in each window's
// area is what the window drew, and the framed window lies inside the work area. The same table
// runs without and with a compositing manager.
class ProgramScreenX11Test : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home;
    QProcess app;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        // A run that asks for a compositing manager checks the windows while it composites.
        if (!qEnvironmentVariableIsEmpty("QUILLFEN_TEST_COMPOSITOR")) {
            QVERIFY2(waitFor([] { return X11Compositor().isActive(); }), "no compositing manager on the display");
        }
        QVERIFY(home.isValid());
        QJsonArray history;
        for (int n = 0; n < 6; ++n) {
            history.append(historyClip(n, QStringLiteral("text"), QStringLiteral("clip %1").arg(n)));
        }
        QVERIFY(writeStore(home, history));
        QVERIFY(startApp(app, home));
        QVERIFY(waitUntilIdle(app.processId()));
    }

    void cleanupTestCase() {
        app.terminate();
        if (!app.waitForFinished(10000)) {
            app.kill();
            app.waitForFinished(2000);
        }
    }

    void windowsReachTheScreen_data() {
        QTest::addColumn<QString>("opened");
        // Where the pointer is when the window opens.
        QTest::addColumn<QPoint>("pointer");
        QTest::newRow("Paste Bar") << "bar" << QPoint(960, 540);
        QTest::newRow("Browser Links, pointer in the middle") << "browserLinks" << QPoint(960, 540);
        QTest::newRow("Browser Links, pointer in the bottom-right corner") << "browserLinks" << QPoint(1910, 1070);
        QTest::newRow("Browser Links, pointer in the top-left corner") << "browserLinks" << QPoint(2, 2);
    }

    void windowsReachTheScreen() {
        QFETCH(QString, opened);
        QFETCH(QPoint, pointer);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y())}));
        const QString window = opened == QLatin1String("bar") ? openBarOnceReady() : openBrowserLinks();
        QVERIFY2(!window.isEmpty(), "the window did not open with the keyboard");
        const ScreenComparison seen = waitUntilScreenShows(window.toUInt());
        pressKeys(QStringLiteral("Escape"));
        QVERIFY(waitFor([&] { return !visibleWindowsOfProcess(app.processId()).contains(window); }));
        QVERIFY2(seen.shows(), qPrintable(seen.describe()));
    }
};

QUILLFEN_TEST(ProgramScreenX11Test)
#include "ProgramScreenX11Test.moc"
