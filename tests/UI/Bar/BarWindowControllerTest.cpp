#include "Support/TestRegistry.h"
#include "UI/Bar/BarWindowControllerHarness.h"

#include <QRegularExpression>
#include <QTest>

Q_DECLARE_METATYPE(BarTextRange)

namespace {

// The phases the controller went through, in order, as phaseChanged reported them.
struct PhaseLog {
    QList<BarPhase> phases;
    QMetaObject::Connection connection;
    explicit PhaseLog(BarWindowController& controller) {
        connection = QObject::connect(&controller, &BarWindowController::phaseChanged, &controller,
                                      [&] { phases.append(controller.phase()); });
    }
    ~PhaseLog() { QObject::disconnect(connection); }
};

// Long enough for both deliveries of every finishing step to have arrived.
constexpr int settleMilliseconds = 400;

} // namespace

class BarWindowControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelWindow() {
        BarHarness bar;
        QQuickWindow* window = bar.window();
        QVERIFY(window);
        QVERIFY(bar.view());
        QVERIFY(!window->isVisible());
        const Qt::WindowFlags flags = window->flags();
        QVERIFY(flags.testFlag(Qt::Tool));
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        QCOMPARE(window->color(), QColor(Qt::transparent));
        // The view got the controller and its three bridges.
        QCOMPARE(bar.view()->property("controller").value<QObject*>(), bar.controller.get());
        QCOMPARE(bar.view()->property("searchBridge").value<QObject*>(), &bar.controller->searchBridge());
        QCOMPARE(bar.view()->property("filterBridge").value<QObject*>(), &bar.controller->filterBridge());
        QCOMPARE(bar.view()->property("toolbarFocus").value<QObject*>(), &bar.controller->toolbarFocus());
    }

    // A view compiled ahead serves the first controller made for it, and only that one: a controller
    // for another view and the controllers after it compile their own, and none leaves it behind.
    void viewCompiledAhead_data() {
        QTest::addColumn<QString>("compiled");
        QTest::newRow("another view") << "secondary-test-window.qml";
        QTest::newRow("the bar's view") << "bar-test-view.qml";
    }
    void viewCompiledAhead() {
        QFETCH(QString, compiled);
        BarWindowController::prepareContent(QUrl::fromLocalFile(QStringLiteral(QUILLFEN_TEST_DATA "/") + compiled));
        for (int made = 0; made < 2; ++made) {
            BarHarness bar;
            QVERIFY(bar.view());
            QVERIFY(bar.item("search"));
            QCOMPARE(bar.view()->property("controller").value<QObject*>(), bar.controller.get());
            QVERIFY(bar.showAndSettle());
            QVERIFY(!BarWindowController::hasPreparedContent());
        }
    }

    // A bar opened before the view is compiled ahead has its own engine already: compiling it then
    // would keep a second one for the rest of the run.
    void noViewCompiledAheadWhileABarExists() {
        const QUrl view = QUrl::fromLocalFile(QStringLiteral(QUILLFEN_TEST_DATA "/bar-test-view.qml"));
        {
            BarHarness bar;
            BarWindowController::prepareContent(view);
            QVERIFY(!BarWindowController::hasPreparedContent());
        }
        BarWindowController::prepareContent(view);
        QVERIFY(BarWindowController::hasPreparedContent());
        BarHarness bar;
        QVERIFY(bar.view());
        QVERIFY(!BarWindowController::hasPreparedContent());
    }

    // The offscreen screen is 800 × 800: 744 wide, 28 from the left, 12 above the bottom.
    void showPlacesAndSlidesIn() {
        BarHarness bar;
        PhaseLog log(*bar.controller);
        bar.store->setBarInputMode(BarInputMode::search);
        bar.controller->toolbarFocus().didFocus(BarFocusTarget::more);

        bar.controller->show();
        QCOMPARE(bar.controller->phase(), BarPhase::showing(1));
        QCOMPARE(bar.controller->epoch(), 1);
        QCOMPARE(bar.window()->geometry(), QRect(28, 436, 744, 352));
        QCOMPARE(bar.controller->targetVisibleFrame(), std::optional<QRect>(QRect(0, 0, 800, 800)));
        QVERIFY(bar.window()->isVisible());
        QVERIFY(bar.view()->y() > 0);
        QCOMPARE(bar.view()->size(), QSizeF(744, 352));
        QCOMPARE(bar.focusedTargetName(), QString());
        QCOMPARE(bar.store->barInputMode(), BarInputMode::cards);

        QVERIFY(bar.waitForPhase(BarPhaseKind::shown));
        QCOMPARE(bar.view()->y(), 0.0);
        // The animation's end and the fallback both arrive; only the first finishes the step.
        QTest::qWait(settleMilliseconds);
        QCOMPARE(bar.controller->epoch(), 2);
        QCOMPARE(log.phases, (QList<BarPhase>{BarPhase::showing(1), BarPhase::shown()}));
    }

    void barHeightSettingSetsTheHeight_data() {
        QTest::addColumn<double>("barHeight");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("taller") << 500.0 << QRect(28, 288, 744, 500);
        QTest::newRow("tallest") << 720.0 << QRect(28, 68, 744, 720);
    }

    void barHeightSettingSetsTheHeight() {
        QFETCH(double, barHeight);
        QFETCH(QRect, expected);
        BarHarness bar;
        bar.settings->setBarHeight(barHeight);
        bar.controller->show();
        QCOMPARE(bar.window()->geometry(), expected);
    }

    void hideSlidesOutAndOrdersOut() {
        BarHarness bar;
        QVERIFY(bar.showAndSettle());
        PhaseLog log(*bar.controller);
        bar.controller->hide();
        QCOMPARE(bar.controller->phase(), BarPhase::hiding(3));
        QVERIFY(bar.controller->isUp() == false);
        QVERIFY(bar.window()->isVisible());
        QVERIFY(bar.waitForPhase(BarPhaseKind::hidden));
        QVERIFY(!bar.window()->isVisible());
        QCOMPARE(bar.view()->y(), 352.0);
        QTest::qWait(settleMilliseconds);
        QCOMPARE(bar.controller->epoch(), 4);
        QCOMPARE(log.phases, (QList<BarPhase>{BarPhase::hiding(3), BarPhase::hidden()}));
        // Hiding never ends the browser strip or the key monitor itself.
        QVERIFY(bar.calls.isEmpty());
    }

    // A hidden or hiding bar is left alone, apart from the keyboard focus.
    void hideWhenNotUpOnlyClearsTheFocus() {
        BarHarness bar;
        bar.controller->toolbarFocus().didFocus(BarFocusTarget::more);
        bar.controller->hide();
        QCOMPARE(bar.controller->phase(), BarPhase::hidden());
        QCOMPARE(bar.controller->epoch(), 0);
        QCOMPARE(bar.focusedTargetName(), QString());

        QVERIFY(bar.showAndSettle());
        bar.controller->hide();
        const BarPhase hiding = bar.controller->phase();
        bar.controller->toolbarFocus().didFocus(BarFocusTarget::more);
        bar.controller->hide();
        QCOMPARE(bar.controller->phase(), hiding);
        QCOMPARE(bar.controller->epoch(), hiding.epoch);
        QCOMPARE(bar.focusedTargetName(), QString());
    }

    void hideDuringShowingWins() {
        BarHarness bar;
        PhaseLog log(*bar.controller);
        bar.controller->show();
        bar.controller->hide();
        QCOMPARE(bar.controller->phase(), BarPhase::hiding(2));
        QVERIFY(bar.waitForPhase(BarPhaseKind::hidden));
        QTest::qWait(settleMilliseconds);
        // The show's pending finishing steps did nothing.
        QCOMPARE(log.phases, (QList<BarPhase>{BarPhase::showing(1), BarPhase::hiding(2), BarPhase::hidden()}));
        QCOMPARE(bar.controller->epoch(), 3);
        QVERIFY(!bar.window()->isVisible());
    }

    void forceHideDuringShowing() {
        BarHarness bar;
        bar.controller->show();
        bar.controller->toolbarFocus().didFocus(BarFocusTarget::more);
        bar.controller->forceHide();
        QCOMPARE(bar.controller->phase(), BarPhase::hidden());
        QCOMPARE(bar.controller->epoch(), 2);
        QVERIFY(!bar.window()->isVisible());
        QCOMPARE(bar.focusedTargetName(), QString());
        QTest::qWait(settleMilliseconds);
        QCOMPARE(bar.controller->phase(), BarPhase::hidden());
        QCOMPARE(bar.controller->epoch(), 2);
        QVERIFY(!bar.window()->isVisible());
    }

    void showAgainWhileShownSlidesInAgain() {
        BarHarness bar;
        QVERIFY(bar.showAndSettle());
        bar.controller->show();
        QCOMPARE(bar.controller->phase(), BarPhase::showing(3));
        QVERIFY(bar.view()->y() > 0);
        QVERIFY(bar.waitForPhase(BarPhaseKind::shown));
        QCOMPARE(bar.controller->epoch(), 4);
    }

    // Losing the keyboard while shown: hidden only with hideOnClickOutside and no suppression.
    void autoHide_data() {
        QTest::addColumn<bool>("hideOnClickOutside");
        QTest::addColumn<bool>("suppressed");
        QTest::addColumn<bool>("hides");
        QTest::newRow("on") << true << false << true;
        QTest::newRow("on, suppressed") << true << true << false;
        QTest::newRow("off") << false << false << false;
        QTest::newRow("off, suppressed") << false << true << false;
    }

    void autoHide() {
        QFETCH(bool, hideOnClickOutside);
        QFETCH(bool, suppressed);
        QFETCH(bool, hides);
        BarHarness bar;
        bar.settings->setHideOnClickOutside(hideOnClickOutside);
        bar.suppressed = suppressed;
        QVERIFY(bar.showAndSettle());
        OtherWindow other;
        QTRY_VERIFY(!bar.window()->isActive());
        if (hides) {
            QVERIFY(bar.waitForPhase(BarPhaseKind::hiding));
            QCOMPARE(bar.calls, (QStringList{QStringLiteral("endBrowserShelf"), QStringLiteral("stopKeyMonitor")}));
            QVERIFY(bar.waitForPhase(BarPhaseKind::hidden));
        } else {
            QTest::qWait(KeyboardLossGrace::defaultMilliseconds + 100);
            QCOMPARE(bar.controller->phase(), BarPhase::shown());
            QVERIFY(bar.calls.isEmpty());
        }
    }

    // Window managers pass the keyboard away and back while windows map: only a loss that lasts is
    // a click elsewhere.
    void aMomentaryLossOfTheKeyboardKeepsTheBar() {
        BarHarness bar;
        bar.settings->setHideOnClickOutside(true);
        QVERIFY(bar.showAndSettle());
        {
            OtherWindow other;
            QTRY_VERIFY(!bar.window()->isActive());
        }
        bar.window()->requestActivate();
        QTRY_VERIFY(bar.window()->isActive());
        QTest::qWait(KeyboardLossGrace::defaultMilliseconds + 100);
        QCOMPARE(bar.controller->phase(), BarPhase::shown());
        QVERIFY(bar.calls.isEmpty());
    }

    // The user clicks elsewhere while the bar slides in: the end of the slide hides it.
    void keyboardLostWhileSlidingIn() {
        BarHarness bar;
        bar.controller->show();
        QTRY_VERIFY(bar.window()->isActive());
        QCOMPARE(bar.controller->phase().kind, BarPhaseKind::showing);
        OtherWindow other;
        QTRY_VERIFY(!bar.window()->isActive());
        QCOMPARE(bar.controller->phase().kind, BarPhaseKind::showing);
        QVERIFY(bar.calls.isEmpty());
        QVERIFY(bar.waitForPhase(BarPhaseKind::hidden));
        QCOMPARE(bar.calls, (QStringList{QStringLiteral("endBrowserShelf"), QStringLiteral("stopKeyMonitor")}));
    }

    // A window manager that never gives the bar the keyboard must not make it vanish.
    void neverActiveNeverAutoHides() {
        BarHarness bar;
        bar.settings->setHideOnClickOutside(true);
        OtherWindow other;
        QTRY_VERIFY(other.window.isActive());
        // The offscreen platform activates every shown window but a tooltip.
        bar.window()->setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("requestActivate\\(\\) called for")));
        bar.controller->show();
        QVERIFY(bar.waitForPhase(BarPhaseKind::shown));
        QTest::qWait(settleMilliseconds);
        QVERIFY(!bar.window()->isActive());
        QCOMPARE(bar.controller->phase(), BarPhase::shown());
        QVERIFY(bar.calls.isEmpty());
    }

    // Ctrl and Super chords reach the application's command shortcuts before the focused item.
    void commandShortcutsGoFirst_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<BarTextRange>("selection");
        const BarTextRange caret{11, 0};
        const BarTextRange all{0, 11};
        QTest::newRow("ctrl, handled") << int(Qt::ControlModifier) << true << caret;
        QTest::newRow("ctrl, not handled") << int(Qt::ControlModifier) << false << all;
        QTest::newRow("super, handled") << int(Qt::MetaModifier) << true << caret;
    }

    void commandShortcutsGoFirst() {
        QFETCH(int, modifiers);
        QFETCH(bool, handled);
        QFETCH(BarTextRange, selection);
        BarHarness bar;
        bar.shortcutResult = handled;
        QVERIFY(bar.showAndSettle());
        QVERIFY(bar.controller->focusSearchAtEnd());
        const auto mods = Qt::KeyboardModifiers(modifiers);
        QTest::keyClick(bar.window(), Qt::Key_A, mods);
        QCOMPARE(bar.shortcuts, QList<QKeyCombination>{QKeyCombination(mods, Qt::Key_A)});
        if (mods == Qt::ControlModifier)
            QCOMPARE(bar.controller->searchBridge().field()->selectedRange(), selection);
    }

    void plainKeysSkipTheCommandShortcuts() {
        BarHarness bar;
        bar.shortcutResult = true;
        QVERIFY(bar.showAndSettle());
        QVERIFY(bar.controller->focusSearchAtEnd());
        QTest::keyClick(bar.window(), 'x');
        QTest::keyClick(bar.window(), 'X', Qt::ShiftModifier);
        QVERIFY(bar.shortcuts.isEmpty());
        QCOMPARE(bar.view()->property("searchText").toString(), QStringLiteral("hello worldxX"));
    }

    // A typed character is on screen when the key has been handled, not a few milliseconds later
    // when the platform's held frame request comes due; a key that changes nothing draws nothing.
    void aTypedCharacterIsDrawnAtOnce() {
        BarHarness bar;
        QVERIFY(bar.showAndSettle());
        QVERIFY(bar.controller->focusSearchAtEnd());
        QTest::qWait(100);
        int frames = 0;
        connect(bar.window(), &QQuickWindow::frameSwapped, bar.window(), [&frames] { ++frames; });
        QTest::keyClick(bar.window(), 'x');
        QCOMPARE(bar.view()->property("searchText").toString(), QStringLiteral("hello worldx"));
        QCOMPARE(frames, 1);
        QTest::qWait(100);
        frames = 0;
        // Shift alone types nothing.
        QTest::keyPress(bar.window(), Qt::Key_Shift);
        QCOMPARE(frames, 0);
        QTest::keyRelease(bar.window(), Qt::Key_Shift);
    }
};

QUILLFEN_TEST(BarWindowControllerTest)
#include "BarWindowControllerTest.moc"
