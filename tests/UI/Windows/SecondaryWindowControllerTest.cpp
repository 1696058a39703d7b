/*
 * Drives SecondaryWindowController against a QML file from the test data folder and a scripted
 * workspace that records activation requests. Each test builds its options from one helper,
 * creates a controller, then checks the window's state and the recorded activations after calls
 * such as present and close. The recorder is shared by the tests, so it is emptied before each one
 * and the counts start from zero.
 */
#include "UI/Windows/SecondaryWindowController.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Support/TestRegistry.h"
#include "UI/Windows/QmlEngineSetup.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString testTitle = QStringLiteral("Quillfen · Test Window");

QUrl testWindowUrl() {
    return QUrl::fromLocalFile(QStringLiteral(QUILLFEN_TEST_DATA "/secondary-test-window.qml"));
}

} // namespace

// Program windows other than the bar: made from QML in one engine, found by title, brought to the
// front through the workspace, closed and reopened.
class SecondaryWindowControllerTest : public QObject {
    Q_OBJECT
private:
    // Controllers receive a pointer to this member, so it has to outlive them; those on the stack
    // end with their test function.
    ScriptedWorkspace workspace;

    SecondaryWindowController::Options options(bool deleteOnClose = false) {
        SecondaryWindowController::Options o;
        o.source = testWindowUrl();
        o.title = testTitle;
        o.properties = {{QStringLiteral("greeting"), QStringLiteral("hello")}};
        o.deleteOnClose = deleteOnClose;
        o.workspace = &workspace;
        return o;
    }

private Q_SLOTS:
    void init() { workspace.activations.clear(); }

    void presentShowsTheTitledWindowAndAsksForTheFront() {
        SecondaryWindowController controller(options());
        QQuickWindow* window = controller.window();
        QVERIFY(window);
        // The controller's title wins over the file's, so tests and users find one fixed name.
        QCOMPARE(window->title(), testTitle);
        QCOMPARE(window->property("greeting").toString(), QStringLiteral("hello"));
        QCOMPARE(window->property("controller").value<QObject*>(), &controller);
        QVERIFY(!window->isVisible());
        QVERIFY(workspace.activations.isEmpty());

        controller.present();
        QVERIFY(window->isVisible());
        QVERIFY(controller.isOpen());
        QCOMPARE(workspace.activations.size(), 1);
        // winId() is pointer-sized while the activation record is compared as a 32-bit id, hence
        // the cast.
        QCOMPARE(workspace.activations.first().windowId, quint32(window->winId()));

        controller.setTitle(QStringLiteral("Quillfen · Renamed"));
        QCOMPARE(window->title(), QStringLiteral("Quillfen · Renamed"));
    }

    void closingFromItsOwnHandlerDeletesLater() {
        // With deleteOnClose the controller deletes itself, so it lives on the heap; the QPointers
        // turn null once their objects are gone.
        QPointer<SecondaryWindowController> controller = new SecondaryWindowController(options(true));
        QPointer<QQuickWindow> window = controller->window();
        QSignalSpy closed(controller.data(), &SecondaryWindowController::closed);
        // The string form of the signal is looked up at run time, so no C++ declaration of it is
        // needed.
        QSignalSpy handlerFinished(window.data(), SIGNAL(clicksAfterCloseChanged()));
        controller->present();
        // The window must be exposed before the click is sent to it.
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        // The handler ran on after closing (nothing was deleted under it); the deletion came later.
        QCOMPARE(closed.size(), 1);
        QCOMPARE(handlerFinished.size(), 1);
        // QTRY_VERIFY keeps the event loop turning, which a deferred deletion needs in order to
        // run.
        QTRY_VERIFY(controller.isNull());
        QVERIFY(window.isNull());
    }

    void reopeningBringsTheSameWindowBack() {
        SecondaryWindowController controller(options());
        QQuickWindow* window = controller.window();
        QSignalSpy closed(&controller, &SecondaryWindowController::closed);
        controller.present();
        // A position set by hand shows later whether reopening kept the window's place.
        window->setPosition(240, 160);

        // The close button hides the window instead of destroying it.
        window->close();
        QVERIFY(!window->isVisible());
        QVERIFY(!controller.isOpen());
        QCOMPARE(closed.size(), 1);

        controller.present();
        QCOMPARE(controller.window(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->position(), QPoint(240, 160));
        // Presenting an open window brings it forward again.
        controller.present();
        // One activation for the first present, one for the reopening and one for presenting while
        // open make 3.
        QCOMPARE(workspace.activations.size(), 3);
        for (const RunningApplication& activation : std::as_const(workspace.activations)) {
            QCOMPARE(activation.windowId, quint32(window->winId()));
        }
        // Still 1 from the single close: neither later present may emit closed.
        QCOMPARE(closed.size(), 1);
    }

    void windowsShareOnePreparedEngine() {
        SecondaryWindowController first(options());
        SecondaryWindowController second(options());
        QVERIFY(first.window() != second.window());
        QCOMPARE(qmlEngine(first.window()), &QmlEngineSetup::shared());
        QCOMPARE(qmlEngine(second.window()), &QmlEngineSetup::shared());
        QVERIFY(QmlEngineSetup::shared().imageProvider(QStringLiteral("clip")));
    }

    void aMissingViewLeavesNoWindow() {
        SecondaryWindowController::Options o = options();
        o.source = QUrl::fromLocalFile(QStringLiteral(QUILLFEN_TEST_DATA "/no-such-window.qml"));
        // Must be registered before the constructor runs, since loading happens there; the test
        // also fails if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not load")));
        SecondaryWindowController controller(o);
        QVERIFY(!controller.window());
        // With no window, both calls must return quietly and record no activation.
        controller.present();
        controller.close();
        QVERIFY(!controller.isOpen());
        QVERIFY(workspace.activations.isEmpty());
    }
};

QUILLFEN_TEST(SecondaryWindowControllerTest)
#include "SecondaryWindowControllerTest.moc"
