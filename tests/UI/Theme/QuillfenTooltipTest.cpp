/*
 * Exercises the tooltip from its parts up to the whole: the hover delay, the bubble's position,
 * the region that watches the pointer, the button's fill, and last a QML window in which they work
 * together. The state and position tests are driven by direct calls, without a window. The others
 * that follow the pointer move the system cursor over real windows, so they first park it outside
 * the target, then show and activate the window, and skip if activation fails. Results that arrive
 * through the event loop are polled with the QTRY macros, while fixed waits prove that something
 * did not happen.
 */
#include "Support/TestRegistry.h"
#include "UI/Theme/QuillfenHoverRegion.h"
#include "UI/Theme/QuillfenIconButtonStyle.h"
#include "UI/Theme/QuillfenTooltipState.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// A window with a 200 x 100 region at (50, 50), optionally inside a clipping parent.
struct RegionWindow {
    // Owns the items below through its content item, so the raw pointers are valid just as long as
    // this struct lives.
    QQuickWindow window;
    QQuickItem* clipper = nullptr;
    QuillfenHoverRegion* region = nullptr;

    // Both layouts put the region's corner at window (50, 50): either 50 + 0 through the moved
    // clipper, or 0 + 50 directly. Tests can therefore use the same window coordinates; when
    // clipped, window x 50 to 150 shows and 150 to 250 is cut off.
    explicit RegionWindow(bool clipped = false) {
        window.setGeometry(100, 100, 400, 300);
        clipper = new QQuickItem(window.contentItem());
        clipper->setSize(QSizeF(400, 300));
        if (clipped) {
            // A scroll view of which only the left 100 points of the region show.
            clipper->setPosition(QPointF(50, 50));
            clipper->setSize(QSizeF(100, 100));
            clipper->setClip(true);
        }
        region = new QuillfenHoverRegion(clipper);
        region->setPosition(clipped ? QPointF(0, 0) : QPointF(50, 50));
        region->setSize(QSizeF(200, 100));
    }

    // Returns false when the window does not become active before the wait times out. Callers turn
    // that into a skip, since hover is reported just for an active window.
    bool showActive() {
        window.show();
        window.requestActivate();
        return QTest::qWaitForWindowActive(&window);
    }

    // Window coordinates to screen coordinates.
    QPoint global(int x, int y) const { return window.mapToGlobal(QPoint(x, y)); }
};

} // namespace

// Qt Test runs each private slot as a test; a slot with a matching _data slot runs once per row,
// and QFETCH reads the columns by name.
class QuillfenTooltipTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shownOnlyAfterUninterruptedHover() {
        QuillfenTooltipState state;
        QSignalSpy shown(&state, &QuillfenTooltipState::visibleChanged);
        // In and out three times within 0.4 s: never shown.
        for (int i = 0; i < 3; ++i) {
            state.hoverChanged(true);
            QTest::qWait(100);
            state.hoverChanged(false);
            QTest::qWait(20);
        }
        // Longer than the 0.4 s delay, so a wait left running by one of the three short hovers
        // would have ended and shown the tooltip by now.
        QTest::qWait(500);
        QVERIFY(!state.isVisible());
        QCOMPARE(shown.count(), 0);
        // The revision counts both directions: three times in and three times out make 6, even
        // though nothing was shown.
        QCOMPARE(state.hoverRevision(), 6);

        // Resting 0.4 s shows it, once.
        QElapsedTimer clock;
        // Started before the hover, so the elapsed time covers the whole delay.
        clock.start();
        state.hoverChanged(true);
        QTest::qWait(300);
        QVERIFY(!state.isVisible());
        QTRY_VERIFY(state.isVisible());
        // The 5 ms below 400 allow for a timer that fires slightly early.
        QVERIFY(clock.elapsed() >= 395);
        QTest::qWait(500);
        QCOMPARE(shown.count(), 1);

        // Leaving hides at once.
        state.hoverChanged(false);
        // No event loop runs between the call and this check, so hiding has to happen inside
        // hoverChanged itself and not through a timer.
        QVERIFY(!state.isVisible());
    }

    void tapAndDisappearanceHide() {
        QuillfenTooltipState state;
        state.hoverChanged(true);
        QTRY_VERIFY(state.isVisible());
        state.tapped();
        QVERIFY(!state.isVisible());
        QVERIFY(state.isHovered()); // still over the view; the next hover change may show it again

        // Hovered is still true from before the tap, so a repeated true must start a new wait. If
        // the state ignored equal values, the tooltip would stay hidden here.
        state.hoverChanged(true);
        QTRY_VERIFY(state.isVisible());
        // Unlike a tap, this also clears hovered, because a view that is gone gets no leave report
        // to do it.
        state.disappeared();
        QVERIFY(!state.isVisible());
        QVERIFY(!state.isHovered());

        // Going away while waiting cancels the wait.
        state.hoverChanged(true);
        state.disappeared();
        QTest::qWait(550);
        QVERIFY(!state.isVisible());
    }

    // The bubble (100 x 24) for a 30 x 30 button, in a 400 x 300 window: wholly inside, whichever edge
    // the button sits on.
    void bubbleStaysInsideTheWindow_data() {
        // Centring gives x = 150 + 15 - 50 = 115, and 34 up leaves a gap of 10 over a bubble 24
        // high. At the top edge 8 - 34 is negative, so the bubble goes 10 below instead: 8 + 30 +
        // 10 = 48. In the corners x is held 4 from the side: 17 - 50 becomes 4, and 383 - 50 = 333
        // becomes 400 - 100 - 4 = 296.
        QTest::addColumn<QRectF>("button");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("room above: centred, 34 up") << QRectF(150, 100, 30, 30) << QPointF(115, 66);
        QTest::newRow("top edge: below the button") << QRectF(150, 8, 30, 30) << QPointF(115, 48);
        QTest::newRow("top-left corner") << QRectF(2, 2, 30, 30) << QPointF(4, 42);
        QTest::newRow("top-right corner") << QRectF(368, 2, 30, 30) << QPointF(296, 42);
        QTest::newRow("bottom edge, room above") << QRectF(150, 268, 30, 30) << QPointF(115, 234);
    }
    void bubbleStaysInsideTheWindow() {
        QFETCH(QRectF, button);
        QFETCH(QPointF, expected);
        const QSizeF bubble(100, 24);
        const QSizeF window(400, 300);
        const QPointF at = QuillfenTooltipState::bubblePosition(button, bubble, window);
        QCOMPARE(at, expected);
        // Checks the rule independently of the table, so a row with a wrong expected point outside
        // the window fails too.
        QVERIFY(QRectF(QPointF(0, 0), window).contains(QRectF(at, bubble)));
    }

    void regionFollowsThePointerInAnActiveWindow() {
        RegionWindow w;
        // Connected before the window shows, so a false report during start-up would also be
        // counted.
        QSignalSpy reports(w.region, &QuillfenHoverRegion::hoverChanged);
        QCursor::setPos(w.global(10, 10));
        if (!w.showActive()) {
            QSKIP("the platform cannot activate windows");
        }
        QCursor::setPos(w.global(60, 60));
        QTRY_VERIFY(w.region->isHovered());
        QTRY_COMPARE(reports.count(), 1);
        QCOMPARE(reports.last().first().toBool(), true);

        // Moving inside reports nothing new; two equal states make one report.
        QCursor::setPos(w.global(100, 80));
        // Called directly on top of whatever the move itself triggers; neither may add a report
        // while the pointer stays inside.
        w.region->synchronizePointer();
        QTest::qWait(20);
        QCOMPARE(reports.count(), 1);

        // The far edges are outside.
        QCursor::setPos(w.global(250, 80));
        // Window x 250 is region x 200, exactly the width, so the region covers x from 0 up to but
        // not including 200.
        QTRY_COMPARE(reports.count(), 2);
        QCOMPARE(reports.last().first().toBool(), false);
    }

    void windowLosingActivationReportsOutside() {
        RegionWindow w;
        QCursor::setPos(w.global(10, 10));
        if (!w.showActive()) {
            QSKIP("the platform cannot activate windows");
        }
        QCursor::setPos(w.global(60, 60));
        QTRY_VERIFY(w.region->isHovered());

        // Another window becomes active; the pointer has not moved.
        QQuickWindow other;
        // The first window ends at screen x 500, so this one does not cover the pointer at x 160.
        // Activation is the one thing that changes.
        other.setGeometry(700, 100, 100, 100);
        other.show();
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!w.region->isHovered());

        // Active again with the pointer still inside.
        w.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // No pointer movement brings this about, so the region must look at the pointer again on
        // activation and not wait for a move.
        QTRY_VERIFY(w.region->isHovered());
    }

    void onlyTheVisiblePartCounts() {
        RegionWindow w(true);
        QCursor::setPos(w.global(10, 10));
        if (!w.showActive()) {
            QSKIP("the platform cannot activate windows");
        }
        // Given in the region's own coordinates: 200 wide, cut to the 100 that the clipper leaves.
        QCOMPARE(w.region->visibleRect(), QRectF(0, 0, 100, 100));
        QCursor::setPos(w.global(120, 60)); // region x 70: shown
        QTRY_VERIFY(w.region->isHovered());
        QCursor::setPos(w.global(180, 60)); // region x 130: scrolled out of sight
        QTRY_VERIFY(!w.region->isHovered());

        // Scrolling moves the region under the resting pointer.
        QCursor::setPos(w.global(120, 60));
        QTRY_VERIFY(w.region->isHovered());
        w.region->setX(-150); // the pointer is now at region x 220, past its end
        QTRY_VERIFY(!w.region->isHovered());
        // The pointer is back at region x 70 without having moved, so a change of the item's
        // position has to trigger a new check as well.
        w.region->setX(0);
        QTRY_VERIFY(w.region->isHovered());
    }

    void iconButtonFill_data() {
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("bordered");
        // The expected fill is stored as int, which a failed comparison can print.
        QTest::addColumn<int>("fill");
        using F = QuillfenIconButtonStyle::Fill;
        QTest::newRow("flat at rest") << false << false << false << int(F::clear);
        QTest::newRow("flat hovered") << true << false << false << int(F::hover);
        QTest::newRow("flat pressed") << false << true << false << int(F::hover);
        QTest::newRow("bordered at rest") << false << false << true << int(F::body);
        QTest::newRow("bordered hovered") << true << false << true << int(F::hover);
        QTest::newRow("bordered pressed and hovered") << true << true << true << int(F::hover);
    }

    // Hovered or pressed gives the hover fill with or without a border; the border matters just at
    // rest. The opacity checks do not use the row and simply repeat.
    void iconButtonFill() {
        QFETCH(bool, hovered);
        QFETCH(bool, pressed);
        QFETCH(bool, bordered);
        QFETCH(int, fill);
        QCOMPARE(int(QuillfenIconButtonStyle::fill(hovered, pressed, bordered)), fill);
        QCOMPARE(QuillfenIconButtonStyle::opacity(false), 0.4);
        QCOMPARE(QuillfenIconButtonStyle::opacity(true), 1.0);
    }

    void clickOnAButtonWithATooltipReachesTheButtonAndHidesTheBubble() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "import Quillfen\n"
                          "Window {\n"
                          "  width: 300; height: 200\n"
                          "  property int clicks: 0\n"
                          "  property alias tip: tip\n"
                          "  QuillfenIconButton {\n"
                          "    objectName: 'button'; x: 100; y: 100; size: 32; symbol: 'arrow.uturn.backward'\n"
                          "    onClicked: clicks += 1\n"
                          "    QuillfenTooltip { id: tip; text: 'Undo last deletion' }\n"
                          "  }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/Quillfen/UI/Theme/TooltipTestWindow.qml")));
        // Declared after the engine, so the window is destroyed first; QML objects must not
        // outlive their engine.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        QVERIFY(window);
        window->setPosition(200, 200);
        QCursor::setPos(window->mapToGlobal(QPoint(5, 5)));
        window->show();
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window)) {
            QSKIP("the platform cannot activate windows");
        }
        auto* button = window->findChild<QQuickItem*>(QStringLiteral("button"));
        auto* tip = window->property("tip").value<QQuickItem*>();
        QVERIFY(button && tip);
        // Looks the bubble up afresh on each call, because it is created when shown and destroyed
        // when hidden.
        const auto bubbleOf = [tip] { return tip->findChild<QQuickItem*>(QStringLiteral("tooltipBubble")); };
        // A bar holds many tooltips: one not shown keeps no bubble.
        QVERIFY(!bubbleOf());

        QCursor::setPos(window->mapToGlobal(QPoint(116, 116)));
        QTRY_VERIFY(bubbleOf() && bubbleOf()->isVisible());
        // A QPointer turns null when the bubble is deleted, which the check after the click relies
        // on; a raw pointer would dangle.
        QPointer<QQuickItem> bubble = bubbleOf();
        // While the bubble shows, the raised z draws the button and its children above sibling
        // items; it must fall back to 0 afterwards.
        QCOMPARE(button->z(), 1.0);
        // Centred on the button, 34 above its top edge.
        const QPointF bubbleTop = bubble->mapToItem(button, QPointF(bubble->width() / 2, 0));
        // In button coordinates the centre of a 32 wide button is 16; half a point is allowed for
        // rounding.
        QVERIFY(qAbs(bubbleTop.x() - 16) <= 0.5);
        QCOMPARE(bubbleTop.y(), -34.0);

        // The point is the button's centre, 100 + 16, where the tooltip's hover area lies too. One
        // click must both count on the button and hide the bubble.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(116, 116));
        QTRY_COMPARE(window->property("clicks").toInt(), 1);
        QTRY_VERIFY(!bubble && !bubbleOf());
        QCOMPARE(button->z(), 0.0);
        // The attached property is resolved through the button's QML context, which knows the
        // imports that define Accessible.
        QCOMPARE(QQmlProperty::read(button, QStringLiteral("Accessible.description"), qmlContext(button)).toString(),
                 QStringLiteral("Undo last deletion"));

        // The same button in the window's top-right corner, as the bar's More button sits: the
        // bubble shows whole below it, inside the window.
        button->setPosition(QPointF(264, 4));
        // The click hid the bubble without the pointer leaving, so it must first go out, with time
        // for that to be noticed, before entering can start a new wait.
        QCursor::setPos(window->mapToGlobal(QPoint(10, 150)));
        QTest::qWait(50);
        QCursor::setPos(window->mapToGlobal(QPoint(280, 20)));
        QTRY_VERIFY(bubbleOf() && bubbleOf()->isVisible());
        bubble = bubbleOf();
        // Scene coordinates equal window coordinates here, so the rectangle can be held against
        // the window's 300 x 200.
        const QRectF shown = bubble->mapRectToScene(QRectF(0, 0, bubble->width(), bubble->height()));
        QVERIFY2(
            QRectF(0, 0, window->width(), window->height()).contains(shown),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
        // The button's lower edge is at 4 + 32 = 36.
        QVERIFY(shown.top() >= 36);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it.
QUILLFEN_TEST(QuillfenTooltipTest)
#include "QuillfenTooltipTest.moc"
