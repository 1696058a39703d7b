#include "Platform/X11/X11Compositor.h"
#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// The real program's own windows reach the screen: what the root window shows in each window's
// area is what the window drew, and the framed window lies inside the work area. The same table
// runs without and with a compositing manager.
class ProgramScreenX11Test : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home;
    QProcess app;
    // The step open() stopped at, for the failure message.
    QString failedAt;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        // A run that asks for a compositing manager checks the windows while it composites.
        if (!qEnvironmentVariableIsEmpty("QUILLFEN_TEST_COMPOSITOR")) {
            QVERIFY2(waitFor([] { return X11Compositor().isActive(); }), "no compositing manager on the display");
        }
        QVERIFY(home.isValid());
        QJsonArray history;
        for (int n = 0; n < 6; ++n) {
            history.append(historyClip(n, QStringLiteral("text"), QStringLiteral("clip %1").arg(n)));
        }
        QVERIFY(writeStore(home, history));
        QVERIFY(startApp(app, home));
        QVERIFY(waitUntilIdle(app.processId()));
    }

    void cleanupTestCase() {
        app.terminate();
        if (!app.waitForFinished(10000)) {
            app.kill();
            app.waitForFinished(2000);
        }
    }

    // Opens `opened` and returns its window, or empty when it did not show:
    //   bar, browserLinks   the bar and the Browser Links panel, with their shortcuts
    //   preview             Space on the bar's first card
    //   cardMenu            the first card's menu, from a right-click
    //   editor              the first card's menu, More, Edit
    //   guide               the footer's help button
    //   queue               three cards selected, then Paste in Sequence from the second card's menu
    //   queueBesideSettings the same with the settings window moved to the top right first
    QString open(const QString& opened) {
        failedAt = QStringLiteral("waiting for its window");
        const auto fail = [&](const char* step) {
            failedAt = QLatin1String(step);
            return QString();
        };
        if (opened == QLatin1String("browserLinks")) {
            return openBrowserLinks();
        }
        if (opened == QLatin1String("queueBesideSettings")) {
            // Settings moved to the top right, where the queue window would stand.
            QString settings;
            const bool moved = !openBarOnceReady().isEmpty() && pressKeys(QStringLiteral("ctrl+comma")) && waitFor([&] {
                return !(settings = visibleWindowNamed(QStringLiteral("^General$"))).isEmpty();
            }) && xdotool({QStringLiteral("windowmove"), settings, QStringLiteral("1300"), QStringLiteral("0")}) &&
                               waitFor([&] { return windowGeometry(settings).x() >= 1300; }) &&
                               waitFor([] { return visibleBar().isEmpty(); });
            if (!moved) {
                return fail("moving the settings window");
            }
        }
        const QString bar = openBarOnceReady();
        if (bar.isEmpty()) {
            return fail("opening the bar");
        }
        if (opened == QLatin1String("bar")) {
            return bar;
        }
        const QRect frame = windowGeometry(bar);
        const QStringList before = visibleWindowsOfProcess(app.processId());
        const auto newWindow = [&] {
            QString found;
            waitFor([&] {
                for (const QString& window : visibleWindowsOfProcess(app.processId())) {
                    if (!before.contains(window)) {
                        found = window;
                    }
                }
                return !found.isEmpty();
            });
            // A menu takes keys once it has been drawn.
            if (!found.isEmpty()) {
                waitUntilScreenShows(found.toUInt());
            }
            return found;
        };
        const auto named = [](const QString& pattern) {
            QString window;
            waitFor([&] { return !(window = visibleWindowNamed(pattern)).isEmpty(); });
            return window;
        };
        if (opened == QLatin1String("preview")) {
            return pressKeys(QStringLiteral("space")) ? named(QStringLiteral("^Preview — ")) : QString();
        }
        if (opened == QLatin1String("guide")) {
            return clickAt(frame.bottomRight() + QPoint(-33, -21))
                       ? named(QStringLiteral("^Keyboard Shortcuts & Tips$"))
                       : QString();
        }
        if (opened.startsWith(QLatin1String("queue"))) {
            // The second card shows its selection once the shift-click has been taken; a menu opened
            // before that would offer one card.
            const QRect second(cardCentre(frame.topLeft(), 2) - QPoint(232 / 2, 208 / 2), QSize(232, 208));
            const QList<quint32> unselected = ScreenCapture::pixels(ScreenCapture::rootWindow(), second);
            if (!clickAt(cardCentre(frame.topLeft(), 3), QStringLiteral("1"), true) ||
                !waitFor([&] { return ScreenCapture::pixels(ScreenCapture::rootWindow(), second) != unselected; })) {
                return fail("selecting three cards");
            }
        }
        if (!clickAt(cardCentre(frame.topLeft(), opened.startsWith(QLatin1String("queue")) ? 2 : 1),
                     QStringLiteral("3"))) {
            return {};
        }
        const QString menu = newWindow();
        if (opened == QLatin1String("cardMenu") || menu.isEmpty()) {
            return menu;
        }
        // The card menu: Paste, Paste in Sequence, Ask AI, Pin to Group, Copy, Preview, More, Delete;
        // More starts with Paste as Plain Text, then Edit.
        const QString keys = opened.startsWith(QLatin1String("queue"))
                                 ? QStringLiteral("Down Down Return")
                                 : QStringLiteral("Down Down Down Down Down Down Down Right Down Return");
        const QRect menuArea(QPoint(), windowGeometry(menu).size());
        for (const QString& key : keys.split(QLatin1Char(' '))) {
            // In the queue's menu each Down moves the highlight: the next key waits until it has, so
            // none is sent before the menu takes keys.
            const QList<quint32> shown = ScreenCapture::pixels(menu.toUInt(), menuArea);
            if (!pressKeys(key) ||
                (opened.startsWith(QLatin1String("queue")) && key == QLatin1String("Down") &&
                 !waitFor([&] { return ScreenCapture::pixels(menu.toUInt(), menuArea) != shown; }))) {
                return fail("moving through the card menu");
            }
        }
        const QString window =
            named(opened.startsWith(QLatin1String("queue")) ? QStringLiteral("^Quillfen Paste Queue$")
                                                            : QStringLiteral("^Edit "));
        return window.isEmpty() ? fail("waiting for the window the menu opens") : window;
    }

    // Closes whatever the row left open, so the next row starts from the windows it started with.
    bool closeAll(const QString& opened, const QString& window, const QStringList& before) {
        if (opened.startsWith(QLatin1String("queue"))) {
            // The queue window takes no keys; its end button sits in its top-right corner.
            clickAt(windowGeometry(window).topRight() + QPoint(-27, 27));
        }
        return waitFor([&] {
            const QStringList now = visibleWindowsOfProcess(app.processId());
            if (std::all_of(now.cbegin(), now.cend(), [&](const QString& w) { return before.contains(w); })) {
                return true;
            }
            pressKeys(QStringLiteral("Escape"));
            QTest::qWait(300);
            return false;
        });
    }

    void windowsReachTheScreen_data() {
        QTest::addColumn<QString>("opened");
        // Where the pointer is when the window opens.
        QTest::addColumn<QPoint>("pointer");
        QTest::newRow("Paste Bar") << "bar" << QPoint(960, 540);
        QTest::newRow("Browser Links, pointer in the middle") << "browserLinks" << QPoint(960, 540);
        QTest::newRow("Browser Links, pointer in the bottom-right corner") << "browserLinks" << QPoint(1910, 1070);
        QTest::newRow("Browser Links, pointer in the top-left corner") << "browserLinks" << QPoint(2, 2);
        QTest::newRow("preview") << "preview" << QPoint(960, 540);
        QTest::newRow("card menu") << "cardMenu" << QPoint(960, 540);
        QTest::newRow("clip editor") << "editor" << QPoint(960, 540);
        QTest::newRow("shortcut guide") << "guide" << QPoint(960, 540);
        QTest::newRow("paste-queue window") << "queue" << QPoint(960, 540);
        QTest::newRow("paste-queue window, Settings at the top right") << "queueBesideSettings" << QPoint(960, 540);
    }

    void windowsReachTheScreen() {
        QFETCH(QString, opened);
        QFETCH(QPoint, pointer);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y())}));
        const QStringList before = visibleWindowsOfProcess(app.processId());
        const QString window = open(opened);
        if (window.isEmpty() && qEnvironmentVariableIsSet("QUILLFEN_TEST_SHOT")) {
            runTool(QStringLiteral("import"),
                    {QStringLiteral("-window"), QStringLiteral("root"), qEnvironmentVariable("QUILLFEN_TEST_SHOT")});
        }
        QVERIFY2(!window.isEmpty(), qPrintable(QStringLiteral("the window did not open: %1").arg(failedAt)));
        const ScreenComparison seen = waitUntilScreenShows(window.toUInt());
        // A window that stays up beside the others (not a menu over its card) covers none of them.
        QStringList covered;
        if (opened.startsWith(QLatin1String("queue"))) {
            const QRect area = windowGeometry(window);
            for (const QString& other : visibleWindowsOfProcess(app.processId())) {
                if (other != window && windowGeometry(other).intersects(area)) {
                    covered << windowName(other);
                }
            }
        }
        QVERIFY2(closeAll(opened, window, before), "the program's windows did not close");
        QVERIFY2(seen.shows(), qPrintable(seen.describe()));
        QVERIFY2(covered.isEmpty(), qPrintable(QStringLiteral("it covers %1").arg(covered.join(QStringLiteral(", ")))));
    }
};

QUILLFEN_TEST(ProgramScreenX11Test)
#include "ProgramScreenX11Test.moc"
