/*
 * Checks where the bar goes: its frame within a screen's available area, the rounding of that
 * frame to whole pixels, and the choice of screen for a pointer position. All three are static
 * functions of their arguments, so the tables need no real screens. The frame is computed first
 * and rounded second, in that order, and its bottom edge has to survive the rounding.
 */
#include "UI/Bar/BarPlacement.h"
#include "Support/TestRegistry.h"

#include <QTest>
#include <limits>

class BarPlacementTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The width is the area less 28 on each side, at most 1224, and centred. The height is held
    // between 300 and 720, then cut to the area less 12 above and below. On 1920 × 1040 that gives
    // x = (1920 - 1224) / 2 = 348 and y = 1040 - 12 - 352 = 676.
    void frameOnAvailableArea_data() {
        QTest::addColumn<QRectF>("available");
        QTest::addColumn<double>("barHeight");
        QTest::addColumn<QRectF>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("wide screen: 1224 wide, centred, 12 above the bottom panel")
            << QRectF(0, 0, 1920, 1040) << 352.0 << QRectF(348, 676, 1224, 352);
        QTest::newRow("small screen: 28 clear of each side")
            << QRectF(0, 0, 800, 600) << 352.0 << QRectF(28, 236, 744, 352);
        QTest::newRow("second screen with a top panel")
            << QRectF(1920, 32, 1280, 992) << 400.0 << QRectF(1948, 612, 1224, 400);
        QTest::newRow("screen left of and above the primary")
            << QRectF(-1280, -200, 1280, 1024) << 352.0 << QRectF(-1252, 460, 1224, 352);
        QTest::newRow("narrower than 56: zero wide on the midpoint")
            << QRectF(100, 0, 50, 800) << 352.0 << QRectF(125, 436, 0, 352);
        QTest::newRow("lower than 324: H - 24 high") << QRectF(0, 0, 800, 300) << 352.0 << QRectF(28, 12, 744, 276);
        // The setting of 100 is first raised to 300, which just fits into 324 - 24. On a lower
        // screen the area wins over the minimum, as in the row above.
        QTest::newRow("exactly 324: the minimum fits") << QRectF(0, 0, 800, 324) << 100.0 << QRectF(28, 12, 744, 300);
        QTest::newRow("too tall a setting is held at 720")
            << QRectF(0, 0, 1600, 1000) << 5000.0 << QRectF(188, 268, 1224, 720);
        QTest::newRow("not a number: 352") << QRectF(0, 0, 1000, 1000) << nan << QRectF(28, 636, 944, 352);
        // Infinity is replaced like a value that is not a number. It is not held at 720, as a
        // merely large setting is.
        QTest::newRow("infinite: 352") << QRectF(0, 0, 1000, 1000) << inf << QRectF(28, 636, 944, 352);
        QTest::newRow("not a number on a low screen: H - 24")
            << QRectF(0, 0, 1000, 350) << nan << QRectF(28, 12, 944, 326);
        // The height stops at zero and does not turn negative; the bottom edge still lies 12 above
        // the area's, hence y = -12.
        QTest::newRow("no height at all") << QRectF(0, 0, 800, 0) << 352.0 << QRectF(28, -12, 744, 0);
    }

    void frameOnAvailableArea() {
        QFETCH(QRectF, available);
        QFETCH(double, barHeight);
        QFETCH(QRectF, expected);
        QCOMPARE(BarPlacement::frame(available, barHeight), expected);
    }

    // Rounding to pixels keeps the bar's bottom edge 12 above the area's bottom.
    void pixelFrameKeepsTheBottomEdge_data() {
        QTest::addColumn<QRectF>("available");
        QTest::addColumn<double>("barHeight");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("fractional height") << QRectF(0, 0, 800, 600) << 400.4 << QRect(28, 188, 744, 400);
        QTest::newRow("odd width") << QRectF(0, 0, 1281, 1000) << 352.0 << QRect(29, 636, 1224, 352);
        // Rounding y by itself would give 235.5 → 236, and with a height of 353 the bottom edge
        // would land on 589. Taking y from the rounded bottom edge, 588 - 353 = 235, avoids that.
        QTest::newRow("half-point height rounds up") << QRectF(0, 0, 800, 600) << 352.5 << QRect(28, 235, 744, 353);
    }

    void pixelFrameKeepsTheBottomEdge() {
        QFETCH(QRectF, available);
        QFETCH(double, barHeight);
        QFETCH(QRect, expected);
        const QRect frame = BarPlacement::pixelFrame(BarPlacement::frame(available, barHeight));
        QCOMPARE(frame, expected);
        // Uses y + height because QRect::bottom() is one less than that, while QRectF::bottom() is
        // the true edge.
        QCOMPARE(frame.y() + frame.height(), qRound(available.bottom()) - 12);
    }

    void targetScreen_data() {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("expected"); // -1: none
        const QRect left(0, 0, 1920, 1080);
        const QRect right(1920, 0, 1280, 1024);
        QTest::newRow("on the second screen") << QList<QRect>{left, right} << QPoint(2000, 500) << 1;
        QTest::newRow("right edge belongs to the next screen") << QList<QRect>{left, right} << QPoint(1920, 0) << 1;
        QTest::newRow("overlapping screens: the first listed")
            << QList<QRect>{left, left.translated(100, 0)} << QPoint(500, 5) << 0;
        // The pointer is 27 below the last row of the second screen but 581 right of the first
        // one's last column.
        QTest::newRow("below the shorter screen: the nearest") << QList<QRect>{left, right} << QPoint(2500, 1050) << 1;
        QTest::newRow("in the gap, nearer the second")
            << QList<QRect>{QRect(0, 0, 100, 100), QRect(200, 0, 100, 100)} << QPoint(160, 50) << 1;
        QTest::newRow("equally near: the first listed")
            << QList<QRect>{QRect(0, 0, 100, 100), QRect(201, 0, 100, 100)} << QPoint(150, 50) << 0;
        // Distances run to a screen's last pixel: 150 - 99 and 201 - 150 are both 51. Measured to
        // the edge at 100 the first would be 50, and this row would give 1.
        QTest::newRow("equally near, listed the other way")
            << QList<QRect>{QRect(201, 0, 100, 100), QRect(0, 0, 100, 100)} << QPoint(150, 50) << 0;
        // 30² + 40² = 2500 beats 0² + 51² = 2601, though 70 > 51 when the distances are added.
        QTest::newRow("squared distance, not the sum of the distances")
            << QList<QRect>{QRect(0, 0, 100, 100), QRect(100, 190, 100, 100)} << QPoint(129, 139) << 0;
        QTest::newRow("screen with a negative origin")
            << QList<QRect>{left, QRect(-1280, -200, 1280, 1024)} << QPoint(-5, -100) << 1;
        QTest::newRow("no screens") << QList<QRect>{} << QPoint(0, 0) << -1;
    }

    void targetScreen() {
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, pointer);
        QFETCH(int, expected);
        // No screen is an empty optional, which the table writes as -1 because that can be no
        // index.
        QCOMPARE(BarPlacement::targetScreen(pointer, screens).value_or(-1), expected);
    }
};

QUILLFEN_TEST(BarPlacementTest)
#include "BarPlacementTest.moc"
