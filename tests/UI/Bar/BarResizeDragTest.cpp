/*
 * Checks how the shown bar changes its height: by a drag reported to the controller, by fixed
 * steps, and by real mouse, key and accessibility events on the grabber. A drag is a session that
 * begins, takes updates and then ends or is cancelled; updates move the window at once, but the
 * setting is written at the end. Cancelling, hiding or losing the keyboard puts back the height
 * the drag began with, and later calls for that drag have no effect. Each test builds its own
 * harness and mostly waits until the bar has settled, because a session can't begin before.
 */
#include "Support/TestRegistry.h"
#include "UI/Bar/BarWindowControllerHarness.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

// Resizing the shown bar on the 800 × 800 offscreen screen: the bar starts 352 high at y 436 and
// keeps its bottom edge at 788.
class BarResizeDragTest : public QObject {
    Q_OBJECT
private:
    // The bar on this screen for a given height: 28 clear of each side leaves 744, and the bottom
    // edge stays at 800 - 12 = 788, so a taller bar has a smaller y.
    static QRect barFrame(int height) { return QRect(28, 788 - height, 744, height); }

    // Sends a mouse event on the grabber at a global position, as the pointer would be there.
    static void mouse(BarHarness& bar, QEvent::Type type, QPoint global) {
        // Worked out anew for each event, because the window's top moves up as the bar grows. A
        // local point kept from before the move would stand for a different global position.
        const QPoint local = global - bar.window()->position();
        if (type == QEvent::MouseButtonPress)
            QTest::mousePress(bar.window(), Qt::LeftButton, Qt::NoModifier, local);
        else if (type == QEvent::MouseButtonRelease)
            QTest::mouseRelease(bar.window(), Qt::LeftButton, Qt::NoModifier, local);
        else
            QTest::mouseMove(bar.window(), local);
    }

    // Read this once, before the press. The grabber moves with the top edge, so asking again
    // during the drag would give another point.
    static QPoint grabberCentre(BarHarness& bar) {
        QQuickItem* handle = bar.item("handle");
        return handle->mapToGlobal(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    }

private Q_SLOTS:
    // The height is the starting 352 minus dy, held between 300 and 720: up 400 would be 752 and
    // stops at 720, down 100 would be 252 and stops at 300. The stored height is the held one too.
    void dragResizesAndStoresAtTheEnd_data() {
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("shown");
        QTest::addColumn<double>("stored");
        QTest::newRow("up 100") << -100 << 452 << 452.0;
        QTest::newRow("up 400 stops at 720") << -400 << 720 << 720.0;
        QTest::newRow("down 100 stops at 300") << 100 << 300 << 300.0;
    }

    void dragResizesAndStoresAtTheEnd() {
        QFETCH(int, dy);
        QFETCH(int, shown);
        QFETCH(double, stored);
        BarHarness bar;
        QVERIFY(bar.showAndSettle());
        // The starting point need not lie on the grabber; what counts is how far later points are
        // from it.
        bar.controller->beginBarResize(QPointF(400, 240));
        QVERIFY(bar.controller->resizeSession());
        bar.controller->updateBarResize(QPointF(400, 240 + dy));
        QCOMPARE(bar.window()->geometry(), barFrame(shown));
        // The view takes the new size once the window system reports it.
        QTRY_COMPARE(bar.view()->size(), QSizeF(744, shown));
        QCOMPARE(bar.view()->y(), 0.0);
        // Still the old setting: nothing is stored while the drag goes on, so a cancelled drag has
        // nothing to undo there.
        QCOMPARE(bar.settings->barHeight(), 352.0);
        bar.controller->endBarResize(QPointF(400, 240 + dy));
        QVERIFY(!bar.controller->resizeSession());
        QCOMPARE(bar.window()->geometry(), barFrame(shown));
        QCOMPARE(bar.settings->barHeight(), stored);
    }

    void cancelRestoresTheHeight() {
        BarHarness bar;
        // A height other than the initial 352 shows that cancelling returns to where the drag
        // began and not to a default.
        bar.settings->setBarHeight(400);
        QVERIFY(bar.showAndSettle());
        bar.controller->beginBarResize(QPointF(400, 300));
        bar.controller->updateBarResize(QPointF(400, 150));
        QCOMPARE(bar.window()->geometry(), barFrame(550));
        bar.controller->cancelBarResize();
        QVERIFY(!bar.controller->resizeSession());
        QTRY_COMPARE(bar.window()->geometry(), barFrame(400));
        QCOMPARE(bar.settings->barHeight(), 400.0);
        // Further steps of the cancelled drag change nothing.
        bar.controller->updateBarResize(QPointF(400, 100));
        bar.controller->endBarResize(QPointF(400, 100));
        QCOMPARE(bar.window()->geometry(), barFrame(400));
        QCOMPARE(bar.settings->barHeight(), 400.0);
    }

    void hideDuringDragRestoresTheHeightFirst() {
        BarHarness bar;
        QVERIFY(bar.showAndSettle());
        bar.controller->beginBarResize(QPointF(400, 300));
        bar.controller->updateBarResize(QPointF(400, 200));
        QCOMPARE(bar.window()->height(), 452);
        bar.controller->hide();
        // The session is over as soon as hide() returns, before the slide out has finished. The
        // height is back before the bar is hidden, so the next show does not start from a
        // half-dragged bar.
        QVERIFY(!bar.controller->resizeSession());
        QTRY_COMPARE(bar.window()->geometry(), barFrame(352));
        QTRY_COMPARE(bar.view()->height(), 352.0);
        // The release after the hide began changes nothing more.
        bar.controller->endBarResize(QPointF(400, 200));
        QCOMPARE(bar.window()->geometry(), barFrame(352));
        QCOMPARE(bar.settings->barHeight(), 352.0);
        QVERIFY(bar.waitForPhase(BarPhaseKind::hidden));
    }

    void dragBegunWhileSlidingInChangesNothing() {
        BarHarness bar;
        bar.controller->show();
        // There is no wait after show() on purpose: the bar is still sliding in, and a drag begun
        // now is refused, not postponed until the bar is shown.
        bar.controller->beginBarResize(QPointF(400, 300));
        QVERIFY(!bar.controller->resizeSession());
        QVERIFY(bar.waitForPhase(BarPhaseKind::shown));
        bar.controller->updateBarResize(QPointF(400, 200));
        bar.controller->endBarResize(QPointF(400, 200));
        QCOMPARE(bar.window()->geometry(), barFrame(352));
        QCOMPARE(bar.settings->barHeight(), 352.0);
        // The refused drag must leave nothing behind that blocks later changes, so a plain step
        // works: 352 + 10.
        bar.controller->adjustBarHeight(10);
        QCOMPARE(bar.window()->geometry(), barFrame(362));
    }

    // A step has no session to end, so it resizes the window and stores the height in one go. At
    // either limit both stay as they are.
    void adjustBarHeight_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("shown");
        QTest::addColumn<double>("stored");
        QTest::newRow("increment") << 352.0 << 10.0 << 362 << 362.0;
        QTest::newRow("decrement") << 352.0 << -10.0 << 342 << 342.0;
        QTest::newRow("decrement at 300 stays") << 300.0 << -10.0 << 300 << 300.0;
        QTest::newRow("increment at 720 stays") << 720.0 << 10.0 << 720 << 720.0;
    }

    void adjustBarHeight() {
        QFETCH(double, start);
        QFETCH(double, step);
        QFETCH(int, shown);
        QFETCH(double, stored);
        BarHarness bar;
        bar.settings->setBarHeight(start);
        QVERIFY(bar.showAndSettle());
        bar.controller->adjustBarHeight(step);
        QCOMPARE(bar.window()->geometry(), barFrame(shown));
        QCOMPARE(bar.settings->barHeight(), stored);
    }

    void adjustDuringDragOrWhileHiddenDoesNothing() {
        BarHarness bar;
        // Before the first show there is no shown bar to resize, and the setting must not change
        // behind it either.
        bar.controller->adjustBarHeight(10);
        QCOMPARE(bar.settings->barHeight(), 352.0);
        QVERIFY(bar.showAndSettle());
        bar.controller->beginBarResize(QPointF(400, 300));
        // The open session owns the height. A step here would shift the bar away from the height
        // the drag measures from.
        bar.controller->adjustBarHeight(10);
        QCOMPARE(bar.window()->geometry(), barFrame(352));
        QCOMPARE(bar.settings->barHeight(), 352.0);
    }

    // The grabber reports global points, so dragging it up by 100 makes the bar 100 taller even
    // though the window moves under the pointer; afterwards the keyboard goes back where it was.
    void grabberDrag() {
        BarHarness bar;
        QVERIFY(bar.showAndSettle());
        // Gives the keyboard a known owner first, so that the last check can tell whether the
        // release returned it there.
        QVERIFY(bar.controller->focusSearchAtEnd());
        const QPoint start = grabberCentre(bar);
        mouse(bar, QEvent::MouseButtonPress, start);
        QVERIFY(bar.controller->resizeHandleOwnsKeyboard());
        QVERIFY(bar.controller->resizeSession());
        mouse(bar, QEvent::MouseMove, start - QPoint(0, 60));
        QCOMPARE(bar.window()->height(), 412);
        // Measured from the press and not from the previous move: 352 + 100 = 452. Adding the two
        // moves up would give 512.
        mouse(bar, QEvent::MouseMove, start - QPoint(0, 100));
        QCOMPARE(bar.window()->height(), 452);
        mouse(bar, QEvent::MouseButtonRelease, start - QPoint(0, 100));
        QCOMPARE(bar.window()->geometry(), barFrame(452));
        QCOMPARE(bar.settings->barHeight(), 452.0);
        QVERIFY(!bar.controller->resizeHandleOwnsKeyboard());
        QVERIFY(bar.controller->searchOwnsFirstResponder());
    }

    void escapeDuringGrabberDragCancels() {
        BarHarness bar;
        QVERIFY(bar.showAndSettle());
        const QPoint start = grabberCentre(bar);
        mouse(bar, QEvent::MouseButtonPress, start);
        mouse(bar, QEvent::MouseMove, start - QPoint(0, 100));
        QCOMPARE(bar.window()->height(), 452);
        // The button is still down here, so the key must reach the grabber, which took the
        // keyboard at the press.
        QTest::keyClick(bar.window(), Qt::Key_Escape);
        QCOMPARE(bar.window()->geometry(), barFrame(352));
        QVERIFY(!bar.controller->resizeSession());
        QVERIFY(!bar.controller->resizeHandleOwnsKeyboard());
        // The release still arrives after the cancel. It must not store the dragged height of 452.
        mouse(bar, QEvent::MouseButtonRelease, start - QPoint(0, 100));
        QCOMPARE(bar.window()->geometry(), barFrame(352));
        QCOMPARE(bar.settings->barHeight(), 352.0);
    }

    // Losing the keyboard mid-drag cancels it (with hideOnClickOutside off, the bar stays).
    void keyboardLostDuringGrabberDragCancels() {
        BarHarness bar;
        bar.settings->setHideOnClickOutside(false);
        QVERIFY(bar.showAndSettle());
        const QPoint start = grabberCentre(bar);
        mouse(bar, QEvent::MouseButtonPress, start);
        mouse(bar, QEvent::MouseMove, start - QPoint(0, 100));
        // Takes the keyboard while the button is still down. The loss arrives as an event, so the
        // end of the session is waited for.
        OtherWindow other;
        QTRY_VERIFY(!bar.controller->resizeSession());
        QCOMPARE(bar.window()->geometry(), barFrame(352));
        QCOMPARE(bar.settings->barHeight(), 352.0);
        // Tells this cancel from the one that hiding causes: the height is back, but the bar has
        // not begun to leave.
        QCOMPARE(bar.controller->phase(), BarPhase::shown());
    }

    void grabberAccessibilityActions() {
        BarHarness bar;
        QVERIFY(bar.showAndSettle());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bar.item("handle"));
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Slider);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Resize Paste Bar"));
        QAccessibleActionInterface* actions = accessible->actionInterface();
        QVERIFY(actions);
        // The actions take the same steps of 10 as adjustBarHeight and store at once. Each starts
        // from the current height: 352 to 362, then twice down to 342.
        actions->doAction(QAccessibleActionInterface::increaseAction());
        QCOMPARE(bar.settings->barHeight(), 362.0);
        actions->doAction(QAccessibleActionInterface::decreaseAction());
        actions->doAction(QAccessibleActionInterface::decreaseAction());
        QTRY_COMPARE(bar.window()->geometry(), barFrame(342));
        QCOMPARE(bar.settings->barHeight(), 342.0);
    }
};

QUILLFEN_TEST(BarResizeDragTest)
#include "BarResizeDragTest.moc"
