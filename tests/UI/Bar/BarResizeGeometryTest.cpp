/*
 * Pins down the arithmetic that sizes the bar: the limits on a wanted height for a given screen,
 * then a whole resize drag. A BarResizeSession is built from the start height, the start y and the
 * visible rectangle, then asked about single pointer positions, so no window or mouse is needed.
 * Its two answers can differ: the frame obeys the screen, while the stored height stays within 300
 * to 720. Qt Test fills the table from each _data function, then runs the test of the same name
 * once per row.
 */
#include "UI/Bar/BarResizeGeometry.h"
#include "Support/TestRegistry.h"
#include "UI/Bar/BarPlacement.h"
#include "UI/Bar/BarResizeSession.h"

#include <QTest>
#include <limits>

namespace {
// NaN fails every ordered comparison, so a clamp built on < and > alone cannot be relied on to
// catch it; the rows using it expect a fallback.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
} // namespace

class BarResizeGeometryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void effectiveHeight_data() {
        QTest::addColumn<double>("wanted");
        QTest::addColumn<double>("screenHeight");
        QTest::addColumn<double>("expected");
        QTest::newRow("within range") << 352.0 << 1000.0 << 352.0;
        QTest::newRow("below 300") << 100.0 << 1000.0 << 300.0;
        QTest::newRow("above 720") << 1000.0 << 1000.0 << 720.0;
        QTest::newRow("not a number") << notANumber << 1000.0 << 352.0;
        QTest::newRow("infinite") << infinity << 1000.0 << 352.0;
        QTest::newRow("minus infinity") << -infinity << 1000.0 << 352.0;
        // The screen limit beats the lower bound: 300 - 2 * 12 = 276, although 276 is below 300.
        QTest::newRow("low screen leaves 12 above and below") << 352.0 << 300.0 << 276.0;
        QTest::newRow("not a number on a low screen") << notANumber << 300.0 << 276.0;
        // 20 - 24 would be -4; the result stops at 0, so no frame gets a negative height.
        QTest::newRow("screen lower than the margins") << 352.0 << 20.0 << 0.0;
        QTest::newRow("screen without height") << 352.0 << 0.0 << 0.0;
        QTest::newRow("screen with a negative height") << 352.0 << -50.0 << 0.0;
        QTest::newRow("screen height not a number") << 352.0 << notANumber << 0.0;
        QTest::newRow("screen height infinite") << 352.0 << infinity << 0.0;
    }

    void effectiveHeight() {
        QFETCH(double, wanted);
        QFETCH(double, screenHeight);
        QFETCH(double, expected);
        QCOMPARE(BarResizeGeometry::effectiveHeight(wanted, QRectF(0, 0, 1000, screenHeight)), expected);
    }

    // Qt's y grows downwards: a pointer that moves up makes the bar taller.
    void dragHeights_data() {
        QTest::addColumn<double>("screenHeight");
        QTest::addColumn<double>("startHeight");
        QTest::addColumn<double>("startY");
        QTest::addColumn<double>("pointerY");
        QTest::addColumn<double>("shown");
        QTest::addColumn<double>("stored");
        QTest::newRow("up 100") << 1000.0 << 352.0 << 500.0 << 400.0 << 452.0 << 452.0;
        QTest::newRow("up 500 stops at 720") << 1000.0 << 352.0 << 500.0 << 0.0 << 720.0 << 720.0;
        QTest::newRow("down 100 stops at 300") << 1000.0 << 352.0 << 500.0 << 600.0 << 300.0 << 300.0;
        QTest::newRow("no movement") << 1000.0 << 352.0 << 500.0 << 500.0 << 352.0 << 352.0;
        // The pointer rises by 100, yet the screen allows only 276. The stored value is 300, the
        // bottom of the range, so a low screen does not push the setting below it.
        QTest::newRow("low screen: shown 276, stored 300") << 300.0 << 352.0 << 150.0 << 50.0 << 276.0 << 300.0;
        QTest::newRow("low screen, dragged down") << 300.0 << 352.0 << 150.0 << 250.0 << 276.0 << 300.0;
        QTest::newRow("pointer not a number keeps the start")
            << 1000.0 << 400.0 << 500.0 << notANumber << 400.0 << 400.0;
        QTest::newRow("start not a number keeps the start") << 1000.0 << 400.0 << notANumber << 300.0 << 400.0 << 400.0;
        QTest::newRow("pointer infinite keeps the start") << 1000.0 << 400.0 << 500.0 << -infinity << 400.0 << 400.0;
        // 900 becomes 720 before the movement counts: 720 + (500 - 550) = 670. Clamping only at
        // the end would give 850, cut to 720.
        QTest::newRow("start height outside the range is clamped first")
            << 1000.0 << 900.0 << 500.0 << 550.0 << 670.0 << 670.0;
    }

    void dragHeights() {
        QFETCH(double, screenHeight);
        QFETCH(double, startHeight);
        QFETCH(double, startY);
        QFETCH(double, pointerY);
        QFETCH(double, shown);
        QFETCH(double, stored);
        // The origin is away from 0,0, so a frame that ignores the screen's position fails.
        const QRectF visible(100, 40, 1400, screenHeight);
        const BarResizeSession session(startHeight, startY, visible);
        const QRectF frame = session.frame(pointerY);
        QCOMPARE(frame.height(), shown);
        QCOMPARE(frame, BarPlacement::frame(visible, shown));
        QCOMPARE(frame.bottom(), visible.bottom() - 12);
        QCOMPARE(session.finalPersistedHeight(pointerY), stored);
    }

    void sessionEquality() {
        const QRectF visible(0, 0, 1000, 800);
        const BarResizeSession session(352, 10, visible);
        QCOMPARE(session, BarResizeSession(352, 10, visible));
        QVERIFY(session != BarResizeSession(352, 11, visible));
        QVERIFY(session != BarResizeSession(360, 10, visible));
        QVERIFY(session != BarResizeSession(352, 10, visible.adjusted(0, 0, 1, 0)));
        // The start height is stored as the bar shows it.
        QCOMPARE(BarResizeSession(1000, 10, visible), BarResizeSession(720, 10, visible));
    }
};

QUILLFEN_TEST(BarResizeGeometryTest)
#include "BarResizeGeometryTest.moc"
