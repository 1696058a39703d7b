/*
 * Checks that the compositing state follows a scripted compositor, first on an instance of its own
 * and then through the shared instance that a real BarView reads. The second test loads the bar
 * from QML, shows it in a magenta window and grabs one corner pixel: the theme's window colour
 * means square corners, magenta means a transparent corner. Since that test swaps the compositor
 * of a shared object, cleanup has to put the platform's one back.
 */
#include "UI/Theme/WindowCompositing.h"
#include "Platform/Offline/ScriptedCompositor.h"
#include "Platform/PlatformServices.h"
#include "Support/TestRegistry.h"
#include "UI/Theme/Theme.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

void useSoftwareQuick() {
    // Qt Quick picks its backend when the first scene is set up, so the variable is set during
    // static initialisation, before any test makes a window.
    qputenv("QT_QUICK_BACKEND", "software");
}
Q_CONSTRUCTOR_FUNCTION(useSoftwareQuick)

} // namespace

// Without a compositing manager a window's transparent pixels show black: the bar then draws
// square corners.
class WindowCompositingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function, also a failed one, so a scripted compositor never stays in
    // the shared instance.
    void cleanup() { WindowCompositing::shared().setCompositor(Platform::services().compositor); }

    void followsTheCompositor() {
        auto compositor = std::make_shared<ScriptedCompositor>(true);
        WindowCompositing compositing(compositor);
        QSignalSpy changes(&compositing, &WindowCompositing::activeChanged);
        QVERIFY(compositing.isActive());
        compositor->setActive(false);
        QVERIFY(!compositing.isActive());
        compositor->setActive(true);
        QVERIFY(compositing.isActive());
        // The spy was attached after construction, so only the two switches count.
        QCOMPARE(changes.count(), 2);
        // No compositor counts as inactive. The state was active before, so this is a third
        // change.
        compositing.setCompositor(nullptr);
        QVERIFY(!compositing.isActive());
        QCOMPARE(changes.count(), 3);
    }

    // The bar's window is transparent: its corners show what lies beneath, or black without a compositor.
    void barCornersFollowTheCompositor() {
        auto compositor = std::make_shared<ScriptedCompositor>(false);
        WindowCompositing::shared().setCompositor(compositor);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Quillfen/UI/Bar/BarView.qml")));
        std::unique_ptr<QQuickItem> bar(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(bar, qPrintable(component.errorString()));
        QQuickWindow window;
        // What lies beneath the bar's transparent window, in a colour of its own.
        window.setColor(Qt::magenta);
        window.resize(900, 320);
        bar->setParentItem(window.contentItem());
        bar->setSize(QSizeF(900, 320));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const auto corner = [&window] { return window.grabWindow().pixelColor(1, 1); };
        QCOMPARE(corner(), Theme::shared().window());
        compositor->setActive(true);
        // The repaint after a switch comes later, so the pixel is grabbed repeatedly until it
        // matches or the time runs out.
        QTRY_COMPARE(corner(), QColor(Qt::magenta));
        compositor->setActive(false);
        QTRY_COMPARE(corner(), Theme::shared().window());
        // The window is declared after the bar and would be destroyed first. Its content item is
        // only the visual parent, so the bar is deleted here while window and engine still exist.
        bar.reset();
    }
};

QUILLFEN_TEST(WindowCompositingTest)
#include "WindowCompositingTest.moc"
