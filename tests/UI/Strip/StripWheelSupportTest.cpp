/*
 * Checks how vertical wheel motion becomes sideways scrolling of a Flickable strip, first as plain
 * arithmetic and then on a live strip. The table-driven tests call two static functions that
 * return an empty optional when the motion should be left alone. The scene tests build the strip
 * in QML, hand wheel events to the support object's event filter, and read contentX back. A
 * positive delta moves towards the start, so contentX falls as the delta grows.
 */
#include "UI/Strip/StripWheelSupport.h"
#include "Support/TestRegistry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <limits>

namespace {

// A strip of 300 points showing `contentWidth` points of content, with the wheel support inside.
struct WheelScene {
    // Members are destroyed in reverse order, so the strip goes first, while its window and the
    // engine that created it still exist.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> strip;
    // Belongs to the strip. Stays null if the QML fails to build or the child is not found, so
    // tests verify it before use.
    StripWheelSupport* support = nullptr;

    explicit WheelScene(int contentWidth) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The strip starts at x 50 so that window and strip coordinates differ: window x 100 is
        // strip x 50, and window x 20 lies to its left.
        component.setData(QByteArray("import QtQuick\nimport Quillfen\n"
                                     "Flickable { x: 50; width: 300; height: 100; contentHeight: 100; contentWidth: ") +
                              QByteArray::number(contentWidth) + " ; StripWheelSupport { objectName: \"wheel\" } }",
                          QUrl());
        strip.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!strip) {
            qWarning().noquote() << component.errorString();
            return;
        }
        // Sets the visual parent, which puts the strip into the window's scene; the unique_ptr
        // still owns it.
        strip->setParentItem(window.contentItem());
        support = strip->findChild<StripWheelSupport*>(QStringLiteral("wheel"));
    }

    double contentX() const { return strip->property("contentX").toDouble(); }

    // Returns whether the filter used up the event. The angle is in eighths of a degree, 120 for
    // an ordinary wheel notch.
    bool wheel(QPointF at, QPoint pixel, QPoint angle) {
        QWheelEvent event(at, at, pixel, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        event.setAccepted(false);
        // Straight to the window filter, as the window would call it.
        return static_cast<QObject*>(support)->eventFilter(&window, &event);
    }
};

} // namespace

class StripWheelSupportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verticalDelta_data() {
        QTest::addColumn<QPointF>("pixel");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("converted");
        QTest::addColumn<double>("delta");
        // Without a pixel delta the angle counts, at 16 points per 120: 120 gives 16, and -240
        // gives -32.
        QTest::newRow("wheel notch") << QPointF() << QPoint(0, 120) << true << 16.0;
        QTest::newRow("wheel notch down") << QPointF() << QPoint(0, -240) << true << -32.0;
        // A pixel delta wins over the angle: -7 is taken as it is, where the angle would give -56
        // * 16 / 120, about -7.5.
        QTest::newRow("trackpad") << QPointF(1, -7) << QPoint(8, -56) << true << -7.0;
        QTest::newRow("mainly horizontal") << QPointF(9, 3) << QPoint(72, 24) << false << 0.0;
        // Vertical motion must be strictly larger than horizontal, so a tie is not converted.
        QTest::newRow("equal magnitudes") << QPointF() << QPoint(-120, 120) << false << 0.0;
        QTest::newRow("no motion") << QPointF() << QPoint() << false << 0.0;
        QTest::newRow("not finite") << QPointF(0, std::numeric_limits<double>::infinity()) << QPoint() << false << 0.0;
    }

    void verticalDelta() {
        QFETCH(QPointF, pixel);
        QFETCH(QPoint, angle);
        QFETCH(bool, converted);
        QFETCH(double, delta);
        const auto result = StripWheelSupport::verticalDelta(pixel, angle);
        QCOMPARE(result.has_value(), converted);
        // An empty optional must not be dereferenced, so the value is compared just for rows that
        // expect one.
        if (converted)
            QCOMPARE(*result, delta);
    }

    void scrolledX_data() {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("contentWidth");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<double>("x");
        // The new position is current minus delta: 100 - (-16) = 116.
        QTest::newRow("towards the end") << 100.0 << -16.0 << 1000.0 << true << 116.0;
        QTest::newRow("towards the start") << 100.0 << 16.0 << 1000.0 << true << 84.0;
        QTest::newRow("clamped at start") << 4.0 << 16.0 << 1000.0 << true << 0.0;
        // The last position is 1000 - 300 = 700, so 695 + 16 = 711 is cut back to 700.
        QTest::newRow("clamped at end") << 695.0 << -16.0 << 1000.0 << true << 700.0;
        // No movement is left, yet a value still comes back; an empty result is kept for content
        // that cannot scroll.
        QTest::newRow("already at end") << 700.0 << -16.0 << 1000.0 << true << 700.0;
        QTest::newRow("content fits") << 0.0 << -16.0 << 300.0 << false << 0.0;
        QTest::newRow("content narrower") << 0.0 << -16.0 << 120.0 << false << 0.0;
    }

    void scrolledX() {
        QFETCH(double, current);
        QFETCH(double, delta);
        QFETCH(double, contentWidth);
        QFETCH(bool, scrolls);
        QFETCH(double, x);
        const auto result = StripWheelSupport::scrolledX(current, delta, 0, contentWidth, 300);
        QCOMPARE(result.has_value(), scrolls);
        if (scrolls)
            QCOMPARE(*result, x);
    }

    void wheelOverScrollableStrip() {
        // The steps share one scene, so each starts from the contentX that the step before it left
        // behind.
        WheelScene scene(1000);
        QVERIFY(scene.support);
        // A notch down moves 16 points towards the end and is used up.
        QVERIFY(scene.wheel(QPointF(100, 50), QPoint(), QPoint(0, -120)));
        QCOMPARE(scene.contentX(), 16.0);
        // Used up at the start too, so nothing else scrolls.
        QVERIFY(scene.wheel(QPointF(100, 50), QPoint(), QPoint(0, 360)));
        // Three notches up are worth 48 points; 16 - 48 would be -32, so the strip stops at 0.
        QCOMPARE(scene.contentX(), 0.0);
        // Horizontal motion is the Flickable's own.
        QVERIFY(!scene.wheel(QPointF(100, 50), QPoint(), QPoint(-120, 0)));
        QCOMPARE(scene.contentX(), 0.0);
        // Outside the strip nothing happens.
        QVERIFY(!scene.wheel(QPointF(20, 50), QPoint(), QPoint(0, -120)));
        QCOMPARE(scene.contentX(), 0.0);
        // The same event that scrolled the strip at first must pass once the strip is hidden.
        scene.strip->setVisible(false);
        QVERIFY(!scene.wheel(QPointF(100, 50), QPoint(), QPoint(0, -120)));
    }

    void wheelPassesWhenCardsFit() {
        // 280 points of content fit into the 300 of the strip, so the event is left for others.
        WheelScene scene(280);
        QVERIFY(scene.support);
        QVERIFY(!scene.wheel(QPointF(100, 50), QPoint(), QPoint(0, -120)));
        QCOMPARE(scene.contentX(), 0.0);
    }

    void followsItsWindow() {
        WheelScene scene(1000);
        QVERIFY(scene.support);
        QQuickWindow other;
        // The position fits the strip, but the window is not the strip's own, so the call is
        // refused.
        QVERIFY(!scene.support->scrollVertically(-16, QPointF(100, 50), &other));
        QVERIFY(scene.support->scrollVertically(-16, QPointF(100, 50), &scene.window));
        // Sent to the window, the event never reaches the items.
        QWheelEvent event(QPointF(100, 50), QPointF(100, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&scene.window, &event);
        // The direct call gave 16 and the event adds 16 more. Here sendEvent runs the window's
        // filters by itself, so this also shows that the support is installed on the window.
        QCOMPARE(scene.contentX(), 32.0);
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after it.
QUILLFEN_TEST(StripWheelSupportTest)
#include "StripWheelSupportTest.moc"
