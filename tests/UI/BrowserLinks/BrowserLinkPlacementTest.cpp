/*
 * Checks the arithmetic that turns a pointer position into the panel's top-left corner, without
 * opening a window. Each test takes its rows from the _data function of the same name and calls
 * the static origin(), first with pointer and area alone, then with a panel size and frame margins
 * too. The expected points are literals worked out for a 620 × 500 panel, so a new panelSize means
 * reworking the rows where a far edge decides.
 */
#include "Support/TestRegistry.h"
#include "UI/BrowserLinks/BrowserLinkWindowController.h"

#include <QTest>

// Where the Browser Links panel opens: beside the pointer, inside the screen's available area.
class BrowserLinkPlacementTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thePanelLiesInsideTheScreenNearThePointer_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("origin");
        const QRect screen(0, 30, 1920, 1050);
        // With room to spare the panel opens 12 right of the pointer and 10 below it.
        QTest::newRow("room below right") << QPoint(100, 100) << screen << QPoint(112, 110);
        // The far edges win over the pointer: 1920 − 620 = 1300 and 30 + 1050 − 500 = 580.
        QTest::newRow("bottom-right corner") << QPoint(1910, 1070) << screen << QPoint(1300, 580);
        QTest::newRow("above the top edge") << QPoint(100, 0) << screen << QPoint(112, 30);
        QTest::newRow("second screen") << QPoint(2000, 200) << QRect(1920, 0, 1280, 1024) << QPoint(2012, 210);
        // An empty area still gives a usable point, the one that fits the panel into the corner of
        // a 1200 × 800 area at zero.
        QTest::newRow("no screen") << QPoint(5000, 5000) << QRect() << QPoint(580, 300);
        // Nothing fits here: x stays at the left edge, while y is 400 − 500 = −100, so the top
        // sticks out.
        QTest::newRow("screen smaller than the panel") << QPoint(50, 50) << QRect(0, 0, 500, 400) << QPoint(0, -100);
    }

    void thePanelLiesInsideTheScreenNearThePointer() {
        QFETCH(QPoint, pointer);
        QFETCH(QRect, available);
        QFETCH(QPoint, origin);
        QCOMPARE(BrowserLinkWindowController::origin(pointer, available), origin);
    }

    // With the window manager's frame around it (a title bar above, borders elsewhere), the framed
    // panel lies inside the available area.
    void theFramedPanelLiesInsideTheScreen_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QPoint>("origin");
        // QMargins takes left, top, right, bottom, so the bottom-right row loses 1 and 5 more:
        // 1300 − 1 = 1299 and 580 − 5 = 575.
        const QMargins openbox(1, 20, 1, 5);
        QTest::newRow("bottom-right corner") << QPoint(1910, 1070) << openbox << QPoint(1299, 575);
        // The point is the panel's own corner, so the frame's left and top go in front of it: 0 +
        // 1 and 30 + 20.
        QTest::newRow("top-left corner") << QPoint(-20, 0) << openbox << QPoint(1, 50);
        QTest::newRow("room below right") << QPoint(100, 100) << openbox << QPoint(112, 110);
        QTest::newRow("no frame") << QPoint(1910, 1070) << QMargins() << QPoint(1300, 580);
    }
    void theFramedPanelLiesInsideTheScreen() {
        QFETCH(QPoint, pointer);
        QFETCH(QMargins, frame);
        QFETCH(QPoint, origin);
        const QRect screen(0, 30, 1920, 1050);
        const QSize panel = BrowserLinkWindowController::panelSize;
        const QPoint at = BrowserLinkWindowController::origin(pointer, screen, panel, frame);
        QCOMPARE(at, origin);
        QVERIFY(screen.contains(QRect(at, panel).marginsAdded(frame)));
    }
};

QUILLFEN_TEST(BrowserLinkPlacementTest)
#include "BrowserLinkPlacementTest.moc"
