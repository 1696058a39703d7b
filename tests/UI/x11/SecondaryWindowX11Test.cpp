#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"
#include "UI/Windows/SecondaryWindowController.h"

#include <QProcess>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString windowTitle = QStringLiteral("Quillfen Secondary Window Test");

} // namespace

// A program window under a real window manager: found by its title, and given the keyboard when
// presented although another program's window is active.
class SecondaryWindowX11Test : public QObject {
    Q_OBJECT
private:
    QProcess other;

    // Another program's window takes the keyboard, as when the user works elsewhere.
    bool activateOtherProgram() {
        if (other.state() == QProcess::NotRunning) {
            other.start(QStringLiteral("xmessage"),
                        {QStringLiteral("-title"), QStringLiteral("otherprogram"), QStringLiteral("another program")});
            if (!other.waitForStarted(5000)) {
                return false;
            }
        }
        QString window;
        if (!waitFor([&] { return !(window = visibleWindowTitled(QStringLiteral("otherprogram"))).isEmpty(); })) {
            return false;
        }
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        return waitFor([&] { return activeWindow() == window; });
    }

private Q_SLOTS:
    void cleanupTestCase() {
        other.kill();
        other.waitForFinished(2000);
    }

    void presentedWindowIsFoundByTitleAndActiveFromTheBackground() {
        SecondaryWindowController::Options options;
        options.source = QUrl::fromLocalFile(QStringLiteral(QUILLFEN_TEST_DATA "/secondary-test-window.qml"));
        options.title = windowTitle;
        SecondaryWindowController controller(options);
        QVERIFY(controller.window());
        QVERIFY(activateOtherProgram());

        controller.present();
        QString window;
        QVERIFY(waitFor([&] { return !(window = visibleWindowTitled(windowTitle)).isEmpty(); }));
        QCOMPARE(window, QString::number(controller.window()->winId()));
        QVERIFY2(waitFor([&] { return activeWindow() == window; }), qPrintable(activeWindow()));
        QVERIFY(QTest::qWaitForWindowActive(controller.window()));

        // Presenting the open window again while another program is active brings it back.
        QVERIFY(activateOtherProgram());
        controller.present();
        QVERIFY2(waitFor([&] { return activeWindow() == window; }), qPrintable(activeWindow()));

        // Closed from the window manager (Alt+F4), the same window comes back when presented.
        QSignalSpy closed(&controller, &SecondaryWindowController::closed);
        QVERIFY(pressKeys(QStringLiteral("alt+F4")));
        QVERIFY(waitFor([&] { return visibleWindowTitled(windowTitle).isEmpty(); }));
        QCOMPARE(closed.size(), 1);
        QVERIFY(activateOtherProgram());
        controller.present();
        QVERIFY(waitFor([&] { return visibleWindowTitled(windowTitle) == window; }));
        QVERIFY2(waitFor([&] { return activeWindow() == window; }), qPrintable(activeWindow()));
    }
};

QUILLFEN_TEST(SecondaryWindowX11Test)
#include "SecondaryWindowX11Test.moc"
