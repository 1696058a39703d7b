/*
 * Tests the copy toast on two levels: the placement arithmetic as static functions with tables of
 * rectangles, and the controller with its real panel and timers. A toast goes from fadingIn to
 * shown, then fadingOut and hidden. The timing tests follow those states on a real clock and call
 * show again at awkward moments, while the first message is still up and during its fade-out. They
 * therefore allow some slack in milliseconds.
 */
#include "Support/TestRegistry.h"
#include "UI/Theme/CopyToastController.h"
#include "UI/Theme/CopyToastPlacement.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using State = CopyToastController::State;

class CopyToastTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void screenChoice_data() {
        QTest::addColumn<QList<QRect>>("frames");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("primary");  // -1: none
        QTest::addColumn<int>("expected"); // -1: nothing shown
        const QRect left(0, 0, 1920, 1080);
        const QRect right(1920, 0, 1280, 1024);
        // The right screen spans x 1920 to 3199, so x 2000 picks index 1 although the primary is
        // 0.
        QTest::newRow("pointer on the second screen") << QList<QRect>{left, right} << QPoint(2000, 10) << 0 << 1;
        QTest::newRow("pointer on the first screen") << QList<QRect>{left, right} << QPoint(5, 5) << 1 << 0;
        QTest::newRow("pointer off every screen: primary") << QList<QRect>{left, right} << QPoint(-50, 5) << 1 << 1;
        QTest::newRow("no primary: first") << QList<QRect>{left, right} << QPoint(9999, 9999) << -1 << 0;
        // The left screen is 1920 wide and its last column is 1919, so x 1920 already lies on the
        // right one.
        QTest::newRow("right edge belongs to the next") << QList<QRect>{left, right} << QPoint(1920, 0) << 0 << 1;
        // The point lies in both frames. The lower index wins, even though the primary is the
        // other one.
        QTest::newRow("overlap: first in order")
            << QList<QRect>{left, left.translated(100, 0)} << QPoint(500, 5) << 1 << 0;
        QTest::newRow("no screens") << QList<QRect>{} << QPoint(0, 0) << -1 << -1;
    }

    void screenChoice() {
        QFETCH(QList<QRect>, frames);
        QFETCH(QPoint, pointer);
        QFETCH(int, primary);
        QFETCH(int, expected);
        // The table uses -1 for no primary screen; the function takes an empty optional for that.
        const auto index =
            CopyToastPlacement::screenIndex(frames, pointer, primary < 0 ? std::nullopt : std::optional<int>(primary));
        QCOMPARE(index.value_or(-1), expected);
    }

    void capsuleSitsCentredAboveTheBottom_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("capsule");
        QTest::addColumn<QRect>("expected");
        // The bottom edge is 34 above the bottom of the available area (panel and docks excluded).
        QTest::newRow("full screen") << QRect(0, 0, 1920, 1080) << QSize(236, 48) << QRect(842, 998, 236, 48);
        // x is (1920 - 200) / 2 = 860 and y is 1040 - 34 - 45 = 961.
        QTest::newRow("bottom panel") << QRect(0, 0, 1920, 1040) << QSize(200, 45) << QRect(860, 961, 200, 45);
        // The area's own origin counts: x is 1920 + (1280 - 301) / 2 = 2409.5, rounded up to 2410,
        // and y is 32 + 992 - 34 - 45 = 945.
        QTest::newRow("second screen, top panel")
            << QRect(1920, 32, 1280, 992) << QSize(301, 45) << QRect(2410, 945, 301, 45);
        // A capsule that is too wide is neither shrunk nor pushed inside: (800 - 1000) / 2 = -100,
        // so it sticks out equally on both sides.
        QTest::newRow("wider than the screen")
            << QRect(0, 0, 800, 600) << QSize(1000, 45) << QRect(-100, 521, 1000, 45);
    }

    void capsuleSitsCentredAboveTheBottom() {
        QFETCH(QRect, available);
        QFETCH(QSize, capsule);
        QFETCH(QRect, expected);
        QCOMPARE(CopyToastPlacement::capsuleFrame(available, capsule), expected);
        // The window is the capsule grown by the margin on all four sides.
        QCOMPARE(CopyToastPlacement::windowFrame(available, capsule, 12), expected.adjusted(-12, -12, 12, 12));
    }

    void lingerMilliseconds() {
        QCOMPARE(CopyToastPlacement::lingerMilliseconds(1.25), 1250);
        QCOMPARE(CopyToastPlacement::lingerMilliseconds(0), 0);
        // Negative and NaN durations both become 0, so a timer is not given a senseless interval.
        QCOMPARE(CopyToastPlacement::lingerMilliseconds(-3), 0);
        QCOMPARE(CopyToastPlacement::lingerMilliseconds(qQNaN()), 0);
        // 1e12 seconds is 1e15 milliseconds, more than an int holds, so the result stops at the
        // largest int.
        QCOMPARE(CopyToastPlacement::lingerMilliseconds(1e12), std::numeric_limits<int>::max());
    }

    void panelNeverTakesFocusOrClicks() {
        CopyToastController toast;
        // The panel exists before the first show call, so its flags can be checked while it is
        // hidden.
        QQuickView* panel = toast.panel();
        QVERIFY(panel);
        QVERIFY(!panel->isVisible());
        const Qt::WindowFlags flags = panel->flags();
        QVERIFY(flags.testFlag(Qt::WindowTransparentForInput));
        QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        // Window types share bits with one another, so the type is masked out and compared whole
        // instead of being tested as a flag.
        QCOMPARE(panel->flags() & Qt::WindowType_Mask, Qt::ToolTip);
        QCOMPARE(panel->color(), QColor(Qt::transparent));
        QVERIFY(panel->rootObject());
    }

    void showsOnTheScreenUnderThePointerAtTheCapsuleSize() {
        CopyToastController toast;
        // Set before show, because the toast goes to the screen under the pointer. The 5 s linger
        // keeps it up during the checks.
        QCursor::setPos(QPoint(10, 10));
        toast.show(QStringLiteral("Copied to Clipboard"), QStringLiteral("checkmark.circle.fill"), 5);
        QQuickView* panel = toast.panel();
        QVERIFY(panel->isVisible());
        QVERIFY(!panel->isActive());
        QCOMPARE(toast.message(), QStringLiteral("Copied to Clipboard"));
        QCOMPARE(toast.symbol(), QStringLiteral("checkmark.circle.fill"));

        QScreen* screen = QGuiApplication::screenAt(QPoint(10, 10));
        QVERIFY(screen);
        // The panel is larger than the capsule by this margin, so the margin is taken off before
        // measuring. It is read from the QML root so that the two cannot drift apart.
        const int margin = panel->rootObject()->property("shadowMargin").toInt();
        const QRect capsule = panel->geometry().adjusted(margin, margin, -margin, -margin);
        const QRect available = screen->availableGeometry();
        // QRect::bottom() is top + height - 1; adding 1 gives the true edge.
        QCOMPARE(capsule.bottom() + 1, available.bottom() + 1 - 34);
        // An odd difference in width cannot be halved exactly, so one point of deviation is
        // allowed.
        QVERIFY(qAbs(capsule.center().x() - available.center().x()) <= 1);
        QVERIFY2(capsule.height() > 30 && capsule.height() < 70,
                 qPrintable(QStringLiteral("%1x%2").arg(capsule.width()).arg(capsule.height())));

        // A long message widens the panel; it stays one line high.
        const int shortWidth = capsule.width();
        toast.show(QString(200, QLatin1Char('x')), QStringLiteral("checkmark"), 5);
        const QRect wide = panel->geometry().adjusted(margin, margin, -margin, -margin);
        QVERIFY(wide.width() > shortWidth + 500);
        QCOMPARE(wide.height(), capsule.height());
    }

    void laterMessageReplacesAndRestartsTheDelay() {
        CopyToastController toast;
        QElapsedTimer clock;
        QList<QPair<State, qint64>> changes;
        // Notes each state with the time it was entered, so short states are not missed between
        // polls.
        connect(&toast, &CopyToastController::stateChanged, this, [&] {
            changes.append({toast.state(), clock.elapsed()});
        });
        // Gives the first time a state was entered, or -1 if it was not. For shown that is the
        // first message's; fadingOut is expected just once, for the second.
        const auto when = [&changes](State state) {
            for (const auto& [s, at] : std::as_const(changes)) {
                if (s == state) {
                    return at;
                }
            }
            return qint64(-1);
        };
        // Started before the first show, since the handler reads the clock at every state change.
        clock.start();
        toast.show(QStringLiteral("first"), QStringLiteral("checkmark"), 0.6);
        QCOMPARE(toast.state(), State::fadingIn);
        QTRY_COMPARE(toast.state(), State::shown);
        QVERIFY(when(State::shown) >= 150);

        // Waits out the rest of the first 300 ms, however long the fade-in took, so the second
        // call falls well before the first message would end at 600.
        QTest::qWait(300 - int(clock.elapsed()));
        toast.show(QStringLiteral("second"), QStringLiteral("checkmark"), 0.6);
        const qint64 second = clock.elapsed();
        QCOMPARE(toast.message(), QStringLiteral("second"));
        QCOMPARE(toast.panel()->rootObject()->opacity(), 0.0); // the fade-in starts again

        // The first message's dismissal (at 0.6 s) was cancelled; the second's comes 0.6 s after
        // its own call, followed by the 0.18 s fade-out.
        QTRY_COMPARE_WITH_TIMEOUT(toast.state(), State::hidden, 3000);
        const qint64 fadeStart = when(State::fadingOut);
        // Had the first timer survived, the fade would start near 600 on the clock, only about 300
        // after the second call. The bound of 595 leaves 5 ms for timer rounding.
        QVERIFY2(fadeStart - second >= 595 && fadeStart - second < 800, qPrintable(QString::number(fadeStart)));
        QVERIFY(when(State::hidden) - fadeStart >= 175);
        QVERIFY(!toast.panel()->isVisible());
    }

    void showDuringTheFadeOutStaysUp() {
        CopyToastController toast;
        // A linger of 50 ms brings the fade-out on quickly, and the second show is then called
        // while it is still running.
        toast.show(QStringLiteral("first"), QStringLiteral("checkmark"), 0.05);
        QTRY_COMPARE_WITH_TIMEOUT(toast.state(), State::fadingOut, 2000);
        toast.show(QStringLiteral("second"), QStringLiteral("checkmark"), 5);
        // The old fade-out's end must not hide the new message.
        QTest::qWait(400);
        // 400 ms is longer than what was left of the old fade-out and than the new fade-in, so the
        // state has settled by now.
        QCOMPARE(toast.state(), State::shown);
        QVERIFY(toast.panel()->isVisible());
        QCOMPARE(toast.panel()->rootObject()->opacity(), 1.0);
    }
};

QUILLFEN_TEST(CopyToastTest)
#include "CopyToastTest.moc"
