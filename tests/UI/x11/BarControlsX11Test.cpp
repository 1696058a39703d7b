#include "Language/Localization.h"
#include "Platform/X11/X11Compositor.h"
#include "Platform/x11/ScriptedOwner.h"
#include "Platform/x11/X11TestSupport.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"
#include "UI/Bar/BarLayout.h"
#include "UI/Theme/QuillfenTypography.h"
#include "UI/Toolbar/BarFilterGroups.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <cmath>
#include <memory>
#include <signal.h>

namespace {

// History, Browser and a pinboard of this name fit the tabs' allotment in the widest bar whole.
const QString pinboardName = QStringLiteral("Work");
// The top bar is 61 px high; its controls are centred in it.
constexpr int controlsY = 30;

// Where each top-bar control is in a bar `barWidth` wide, from the same layout arithmetic the
// bar's row binds to: the pinboard tabs after the brand and the divider, the filter group and More
// at the right end. Only the horizontal extent counts.
QHash<QString, QRect> controlRects(int barWidth) {
    const QFontMetricsF metrics(QuillfenTypography::system(12, QFont::Medium));
    const auto textWidth = [&metrics](const QString& text) { return std::ceil(metrics.horizontalAdvance(text)); };
    const BarLayoutMeasures m =
        BarLayout::measure(barWidth, false, false, false, BarLayout::tabsContentWidth({pinboardName}));

    QHash<QString, QRect> at;
    // The brand at the left end, where a click does nothing.
    at.insert(QStringLiteral("brand"), QRect(int(m.padding), controlsY, int(m.brandWidth), 1));
    qreal x = 0;
    const auto place = [&](const QString& name, qreal width, qreal gap) {
        at.insert(name, QRect(int(x), controlsY, int(width), 1));
        x += width + gap;
    };
    // The pills sit 3 px into the tabs' background, 2 px apart.
    x = m.padding + m.brandWidth + m.spacing + 1 + m.spacing + 3;
    place(QStringLiteral("history"), textWidth(localized(QStringLiteral("History"))) + 24, 2);
    place(QStringLiteral("browser"), textWidth(localized(QStringLiteral("Browser"))) + 24 + 11 + 6, 2);
    place(QStringLiteral("pinboard"), textWidth(pinboardName) + 24 + 7 + 6, 2);
    place(QStringLiteral("newPinboard"), 26, 0);
    // The search box's leading end, right after the tabs.
    x = m.padding + m.brandWidth + m.spacing + 1 + m.spacing + m.pinboardTabsWidth + m.spacing;
    place(QStringLiteral("search"), 40, 0);
    // Where its text goes, past the magnifier.
    place(QStringLiteral("searchText"), 60, 0);

    const qreal more = barWidth - m.padding - BarLayout::buttonSize;
    x = more - m.spacing - m.filterGroupWidth;
    for (const BarFilterField field : BarFilterFields::allCases())
        place(BarFilterFields::name(field), BarFilterGroups::buttonSize(field, m.filtersCompact).width(),
              BarFilterGroups::spacing());
    x = more;
    place(QStringLiteral("more"), BarLayout::buttonSize, 0);
    return at;
}

// The pixels of a control's row across its extent, 21 px high: what a user sees of it.
QImage controlImage(const QPoint& barOrigin, const QRect& control) {
    const QPoint at = barOrigin + QPoint(control.left(), control.top() - 10);
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), control.width(), 21).toImage();
}

// The colour of a pill's own background, just inside its left edge: the shown source's pill is
// filled differently from the others.
QRgb pillColour(const QPoint& barOrigin, const QRect& pill) {
    const QPoint at = barOrigin + QPoint(pill.left() + 5, pill.top());
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixel(0, 0);
}

QString conversationWindow() {
    return visibleWindowNamed(QStringLiteral("New Conversation"));
}

// Seconds since 2001-01-01 UTC, as the store keeps dates.
double storeNow() {
    return double(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).secsTo(QDateTime::currentDateTimeUtc()));
}

} // namespace

// The real application on an X display, driven the way a user drives the bar: every control of
// the top bar clicked, every menu closed with a choice and with Escape, the keyboard walk along
// the toolbar. After each step the program must still run, the bar must be open or closed as
// expected, and a reopened bar must start on the clip strip so that Right and Return paste the
// second clip into the window in front.
class BarControlsX11Test : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<QProcess> app;
    QTextEdit target;

    // Three text clips copied in the last minutes from one application, and the pinboards (one
    // empty one unless given).
    bool startFreshApp(const QJsonArray& pinboards = QJsonArray{pinboardJson(pinboardName)}) {
        if (app && app->state() != QProcess::NotRunning) {
            app->terminate();
            if (!app->waitForFinished(5000)) {
                app->kill();
                app->waitForFinished(5000);
            }
        }
        home = std::make_unique<QTemporaryDir>();
        QJsonArray history;
        const QStringList texts{QStringLiteral("first clip"), QStringLiteral("second clip"),
                                QStringLiteral("third clip")};
        for (int n = 0; n < texts.size(); ++n) {
            QJsonObject clip = historyClip(n, QStringLiteral("text"), texts[n]);
            clip.insert(QStringLiteral("createdAt"), storeNow() - 60 * (n + 1));
            clip.insert(QStringLiteral("sourceBundleID"), QStringLiteral("org.example.Editor"));
            history.append(clip);
        }
        if (!writeStore(*home, history, pinboards)) {
            return false;
        }
        appShowsResizeHandle = resizeHandleWanted;
        if (appShowsResizeHandle) {
            // As Settings, General, "Show resize handle on the Paste Bar" leaves it.
            const QString conf = home->filePath(QStringLiteral("config/Quillfen/Quillfen.conf"));
            QFile file(conf);
            if (!QDir().mkpath(QFileInfo(conf).path()) || !file.open(QIODevice::WriteOnly) ||
                file.write("[General]\nshowBarResizeHandle=true\n") <= 0) {
                return false;
            }
        }
        app = std::make_unique<QProcess>();
        if (!startApp(*app, *home)) {
            return false;
        }
        // Time for the application to load its history and take the shortcut.
        QTest::qWait(2500);
        // The first opening of a new process may drop a click on a loaded machine; users never
        // click that fast after starting it, so the bar opens and closes once before the steps.
        if (!focusTarget() || openBar().isEmpty()) {
            return false;
        }
        QTest::qWait(1000);
        return pressKeys(QStringLiteral("super+shift+v")) && waitFor([] { return visibleBar().isEmpty(); }) &&
               isRunning();
    }

    bool isRunning() const { return app && app->state() == QProcess::Running; }

    // The grabber at the bar's top edge is off unless a user switches it on; the steps that resize the
    // bar run in a program that shows it.
    bool resizeHandleWanted = false;
    bool appShowsResizeHandle = false;

    // A step changed the history (its order or a title) or left a filter in force; the next one starts
    // afresh.
    bool startAfresh = false;

    // Another client holding the clipboard, for the steps that paste from it.
    std::unique_ptr<ScriptedOwner> owner;
    // How often it had been asked for its targets once its copy was kept.
    int targetsAskedAtCopy = 0;

    // One field of each clip of the saved history.
    QStringList savedClips(const QString& field) const {
        QFile file(storeFolder(*home) + QStringLiteral("/store.json"));
        QStringList values;
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonArray history =
                QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("history")).toArray();
            for (const QJsonValue& clip : history) {
                values << clip[field].toString();
            }
        }
        return values;
    }

    // The custom titles of the saved history.
    QStringList savedTitles() const { return savedClips(QStringLiteral("customTitle")); }

    // The steps of the windows a card or the footer opens; false when the token is none of them.
    //   card:<n>        right-clicks card n and waits for its menu
    //   shift:<n>       Shift-clicks card n
    //   clipboard:<t>   waits until the clipboard holds t
    //   title:<t>       waits until a saved clip has the custom title t
    //   active:<t>      waits until the window in front is the program's window titled t
    //   bar             the bar is up
    //   queue           waits for the paste-queue window, with the test window still in front
    //   queue:<button>  clicks "pasteNext" or "end" in the paste-queue window
    //   pasted:<t>      waits until the test window holds t, then empties it
    //   help            clicks the footer's help button
    //   untouched       nothing typed reached the test window
    //   underPointer    the window manager gives the keyboard to the window under the pointer when the
    //                   one with it closes, and the test window lies under the screen's middle, where
    //                   questions open; the next step puts both back
    //   pointerMiddle   moves the pointer to the screen's middle
    //   changed         the step changed the history (its order or a title)
    //   filtered        the step left a filter in force: it outlasts the bar's closing and the next Escape
    //                   in the bar resets it instead of closing the bar
    //   owner:<t>:<n>   another client copies t and lists n more targets after it; waits until the copy is kept
    //   ownerNotAskedAgain  that client was not asked for its targets again after its copy was kept: no paste
    //                       read them
    //   shareAt:<n>     waits for the share picker (a menu shorter than the card's) to open on card n
    //   primary:<t>:<n> another client selects t (PRIMARY) and lists n more targets after it
    //   primarySilent   another client selects text and never hands it over
    //   ownerWaiting    waits until that client has left a request for its content unanswered
    //   htmlOwner:<f>   another client copies the HTML of file f (from the source folder), with the plain text
    //                   "plain words"; waits until the copy is kept
    //   responsive      the window in front answers the window manager's ping in time
    //   savedText:<t>   waits until a saved clip's text ends with t
    //   peak:<n>        the program never held more than n MiB
    //   onScreen        a window of the program other than the bar, and other than the one the last onScreen
    //                   saw, has the keyboard, lies above the bar in the window manager's stacking order, and
    //                   the screen shows it as it drew itself: no other window covers it
    //   trayQuit        chooses Quit from the program's menu in a tray (started on first use)
    // In texts, "_" stands for a space.
    bool performWindowStep(const QString& token, const QRect& frame) {
        const QString kind = token.section(QLatin1Char(':'), 0, 0);
        const QString text = token.section(QLatin1Char(':'), 1).replace(QLatin1Char('_'), QLatin1Char(' '));
        const QStringList before = appWindows();
        const QString testWindow = QString::number(target.winId());
        if (kind == QLatin1String("card") || kind == QLatin1String("shift")) {
            const bool menu = kind == QLatin1String("card");
            [&] {
                QVERIFY(
                    clickAt(cardCentre(frame, text.toInt()), menu ? QStringLiteral("3") : QStringLiteral("1"), !menu));
            }();
            if (menu) {
                [&] { QVERIFY2(waitForNewWindow(before), "the card menu did not open"); }();
                QTest::qWait(300);
            }
        } else if (kind == QLatin1String("clipboard")) {
            [&] {
                QVERIFY2(waitFor([&] {
                             return runTool(QStringLiteral("xclip"),
                                            {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                             QStringLiteral("-o")}) == text.toUtf8();
                         }),
                         qPrintable(QStringLiteral("the clipboard does not hold \"%1\"").arg(text)));
            }();
        } else if (kind == QLatin1String("title")) {
            [&] {
                QVERIFY2(waitFor([&] { return savedTitles().contains(text); }),
                         qPrintable(QStringLiteral("no clip titled \"%1\" was saved").arg(text)));
            }();
        } else if (kind == QLatin1String("active")) {
            [&] {
                QVERIFY2(waitFor([&] {
                             // Titles are UTF-8.
                             return QString::fromUtf8(
                                        runTool(QStringLiteral("xdotool"),
                                                {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}))
                                        .trimmed() == text;
                         }),
                         qPrintable(QStringLiteral("\"%1\" is not in front").arg(text)));
            }();
            QTest::qWait(300);
        } else if (kind == QLatin1String("shareAt")) {
            const QPoint centre = cardCentre(frame, text.toInt());
            const QRect card(centre - QPoint(232 / 2, 208 / 2), QSize(232, 208));
            [&] {
                QRect seen;
                QVERIFY2(waitFor([&] {
                             for (const QString& window : appWindows()) {
                                 const QRect area = windowGeometry(window);
                                 if (area.height() < 120 && !area.contains(frame)) {
                                     seen = area;
                                     if (card.contains(area.topLeft())) {
                                         return true;
                                     }
                                 }
                             }
                             return false;
                         }),
                         qPrintable(QStringLiteral("the share picker is at %1,%2, card %3 spans %4,%5 to %6,%7")
                                        .arg(seen.x())
                                        .arg(seen.y())
                                        .arg(text)
                                        .arg(card.left())
                                        .arg(card.top())
                                        .arg(card.right())
                                        .arg(card.bottom())));
            }();
            QTest::qWait(300);
        } else if (token == QLatin1String("bar")) {
            [&] { QVERIFY2(!visibleBar().isEmpty(), "the bar went away"); }();
        } else if (token == QLatin1String("queue")) {
            [&] {
                QVERIFY2(waitFor([] { return !queueWindow().isEmpty(); }), "the paste-queue window did not show");
                QVERIFY2(waitFor([&] { return activeWindow() == testWindow; }),
                         "the paste-queue window took the keyboard");
            }();
            QTest::qWait(300);
        } else if (kind == QLatin1String("queue")) {
            const QRect queue = windowGeometry(queueWindow());
            const QPoint at =
                text == QLatin1String("end") ? queue.topRight() + QPoint(-27, 27) : queue.topRight() + QPoint(-50, 108);
            [&] {
                QVERIFY(clickAt(at));
                QTest::qWait(300);
                QVERIFY2(activeWindow() == testWindow, "a click in the paste-queue window took the keyboard");
            }();
            if (text == QLatin1String("end")) {
                [&] { QVERIFY2(waitFor([] { return queueWindow().isEmpty(); }), "the queue window stayed"); }();
            }
        } else if (kind == QLatin1String("pasted")) {
            [&] { QTRY_COMPARE_WITH_TIMEOUT(target.toPlainText(), text, stepDeadlineMs); }();
            target.clear();
        } else if (token == QLatin1String("help")) {
            [&] { QVERIFY(clickAt(frame.bottomRight() + QPoint(-33, -21))); }();
        } else if (token == QLatin1String("untouched")) {
            [&] {
                QTest::qWait(300);
                QVERIFY2(
                    target.toPlainText().isEmpty(),
                    qPrintable(
                        QStringLiteral("keys reached the window behind the bar: \"%1\"").arg(target.toPlainText())));
            }();
        } else if (token == QLatin1String("underPointer")) {
            [&] {
                QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(frame.center().x()),
                                 QString::number(frame.center().y())}));
                QVERIFY(setPointerFocus(true));
                targetPlace = target.geometry();
                const QRect screen = QGuiApplication::primaryScreen()->geometry();
                target.move(screen.center() - QPoint(target.width() / 2, target.height() / 2));
                QVERIFY(waitFor([&] { return windowGeometry(testWindowId()).contains(screen.center()); }));
            }();
        } else if (token == QLatin1String("pointerMiddle")) {
            [&] {
                const QPoint middle = QGuiApplication::primaryScreen()->geometry().center();
                QVERIFY(
                    xdotool({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y())}));
                QTest::qWait(300);
            }();
        } else if (token == QLatin1String("changed") || token == QLatin1String("filtered")) {
            startAfresh = true;
        } else if (kind == QLatin1String("owner")) {
            const QString copied = text.section(QLatin1Char(':'), 0, 0);
            owner = std::make_unique<ScriptedOwner>(ScriptedOwner::Forms{{"UTF8_STRING", copied.toUtf8()}}, 0,
                                                    text.section(QLatin1Char(':'), 1).toInt());
            [&] {
                QVERIFY(owner->take());
                owner->serveInBackground();
                QVERIFY2(waitFor([&] { return savedClips(QStringLiteral("text")).contains(copied); }),
                         "the other client's copy was not kept");
                targetsAskedAtCopy = owner->targetsAsked.load();
            }();
            startAfresh = true;
        } else if (kind == QLatin1String("primary") || token == QLatin1String("primarySilent")) {
            const bool silent = token == QLatin1String("primarySilent");
            const QByteArray selected = silent ? QByteArray("never handed over") : text.section(u':', 0, 0).toUtf8();
            owner = silent ? std::make_unique<ScriptedOwner>(ScriptedOwner::Forms{{"UTF8_STRING", selected}}, true)
                           : std::make_unique<ScriptedOwner>(ScriptedOwner::Forms{{"UTF8_STRING", selected}}, 0,
                                                             text.section(u':', 1).toInt());
            owner->selection = "PRIMARY";
            [&] {
                QVERIFY(owner->take());
                owner->serveInBackground();
            }();
        } else if (token == QLatin1String("ownerWaiting")) {
            [&] {
                QVERIFY(owner);
                QVERIFY2(waitFor([&] { return owner->unanswered.load() > 0; }), "the other client was never asked");
            }();
        } else if (kind == QLatin1String("htmlOwner")) {
            const QByteArray html = readFile(QStringLiteral(QUILLFEN_TEST_DATA "/../../../") + text);
            owner = std::make_unique<ScriptedOwner>(
                ScriptedOwner::Forms{{"text/html", html}, {"UTF8_STRING", QByteArray("plain words")}});
            [&] {
                QVERIFY(!html.isEmpty());
                QVERIFY(owner->take());
                owner->serveInBackground();
                QVERIFY2(
                    waitFor([&] { return savedClips(QStringLiteral("text")).contains(QStringLiteral("plain words")); }),
                    "the other client's copy was not kept");
            }();
            startAfresh = true;
        } else if (token == QLatin1String("responsive")) {
            [&] {
                QVERIFY2(answersPing(activeWindow()), qPrintable(QStringLiteral("\"%1\" did not answer within %2 ms")
                                                                     .arg(windowName(activeWindow()))
                                                                     .arg(pingDeadlineMs)));
            }();
        } else if (kind == QLatin1String("savedText")) {
            [&] {
                QVERIFY2(waitFor([&] {
                             const QStringList texts = savedClips(QStringLiteral("text"));
                             return std::any_of(texts.cbegin(), texts.cend(),
                                                [&](const QString& saved) { return saved.endsWith(text); });
                         }),
                         qPrintable(QStringLiteral("no clip ending in \"%1\" was saved").arg(text)));
            }();
        } else if (kind == QLatin1String("peak")) {
            [&] {
                const int peak = peakMemoryMiB(app->processId());
                QVERIFY2(peak > 0 && peak <= text.toInt(), qPrintable(QStringLiteral("%1 MiB held").arg(peak)));
            }();
        } else if (token == QLatin1String("onScreen")) {
            [&] {
                const QString bar = visibleBar();
                QString keyed;
                QVERIFY2(waitFor([&] {
                             keyed = activeWindow();
                             return !keyed.isEmpty() && keyed != bar && keyed != lastOnScreen &&
                                    appWindows().contains(keyed);
                         }),
                         qPrintable(QStringLiteral("no window of the program but the bar has the keyboard (\"%1\" has)")
                                        .arg(windowName(activeWindow()))));
                lastOnScreen = keyed;
                QVERIFY2(bar.isEmpty() || waitFor([&] {
                             const QList<long> stacking = ScreenCapture::stackingOrder();
                             return stacking.indexOf(keyed.toLong()) > stacking.indexOf(bar.toLong());
                         }),
                         qPrintable(QStringLiteral("\"%1\" lies under the bar").arg(windowName(keyed))));
                const ScreenComparison seen = waitUntilScreenShows(keyed.toUInt());
                QVERIFY2(seen.shows(),
                         qPrintable(QStringLiteral("\"%1\": %2").arg(windowName(keyed), seen.describe())));
            }();
        } else if (token == QLatin1String("trayQuit")) {
            [&] {
                QVERIFY2(startTray(), "trayer did not start (scripts/setup installs it)");
                // The program's icon: the small window of its own that the tray embeds.
                QString icon;
                QVERIFY2(waitFor([&] {
                             for (const QString& window : appWindows()) {
                                 if (windowGeometry(window).height() <= 64) {
                                     icon = window;
                                 }
                             }
                             return !icon.isEmpty();
                         }),
                         "the program's icon did not show in the tray");
                const QStringList shown = appWindows();
                QVERIFY(clickAt(windowGeometry(icon).center()));
                QVERIFY2(waitForNewWindow(shown), "the tray's menu did not open");
                // Quit is its last entry.
                QTest::qWait(300);
                QVERIFY(pressKeys(QStringLiteral("Up")) && pressKeys(QStringLiteral("Return")));
            }();
        } else if (token == QLatin1String("ownerNotAskedAgain")) {
            [&] {
                QVERIFY(owner);
                QCOMPARE(owner->targetsAsked.load(), targetsAskedAtCopy);
            }();
        } else {
            return false;
        }
        return true;
    }

    static QString queueWindow() { return visibleWindowNamed(QStringLiteral("Quillfen Paste Queue")); }

    // The window the last onScreen step of the row saw.
    QString lastOnScreen;

    // A tray for the steps that use the program's menu there; it stays until the end.
    QProcess tray;

    bool startTray() {
        if (tray.state() == QProcess::NotRunning) {
            tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom"),
                                                  QStringLiteral("--align"), QStringLiteral("right")});
        }
        return tray.waitForStarted(5000) && waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    }

    // Drags the grabber at the top edge of the bar until the bar is `height` high, as a user grows it.
    void resizeBar(const QString& bar, int height) {
        const QRect frame = windowGeometry(bar);
        const QPoint grab(frame.center().x(), frame.top() + 7);
        const int to = grab.y() - (height - frame.height());
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(grab.x()), QString::number(grab.y())}));
        QTest::qWait(200);
        QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        for (int step = 1; step <= 8; ++step) {
            const int y = grab.y() + (to - grab.y()) * step / 8;
            QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(grab.x()), QString::number(y)}));
            QTest::qWait(30);
        }
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QVERIFY2(waitFor([&] { return windowGeometry(bar).height() == height; }),
                 qPrintable(QStringLiteral("the bar is %1 px high").arg(windowGeometry(bar).height())));
    }

    QStringList appWindows() const { return visibleWindowsOfProcess(app->processId()); }

    bool focusTarget() { return activateTestWindow(target); }

    QString testWindowId() const { return QString::number(target.winId()); }

    // Where the test window was before a step moved it; empty while it stays put.
    QRect targetPlace;

    // The window manager's own settings, or focus that follows the pointer: when a window closes, the
    // keyboard goes to the window under the pointer.
    static bool setPointerFocus(bool on) {
        const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/openbox");
        const QString rc = folder + QStringLiteral("/rc.xml");
        if (on) {
            QFile defaults(QStringLiteral("/etc/xdg/openbox/rc.xml"));
            if (!defaults.open(QIODevice::ReadOnly) || !QDir().mkpath(folder)) {
                return false;
            }
            QByteArray text = defaults.readAll();
            text.replace("<followMouse>no</followMouse>", "<followMouse>yes</followMouse>")
                .replace("<underMouse>no</underMouse>", "<underMouse>yes</underMouse>");
            QFile file(rc);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
                return false;
            }
        } else if (QFile::exists(rc) && !QFile::remove(rc)) {
            return false;
        }
        return QProcess::execute(QStringLiteral("openbox"), {QStringLiteral("--reconfigure")}) == 0;
    }

    // Waits until the application maps a window that `before` did not have (a menu or a dialog).
    bool waitForNewWindow(const QStringList& before) {
        return waitFor([&] {
            const QStringList now = appWindows();
            return std::any_of(now.cbegin(), now.cend(), [&](const QString& w) { return !before.contains(w); });
        });
    }

    // Runs one step of the table, token by token:
    //   click:<control>      clicks a top-bar control
    //   middle:<control>     clicks it with the middle button
    //   menu:<control>       clicks it and waits for the menu it opens
    //   context:<control>    right-clicks it and waits for the menu it opens
    //   keyMenu:<key>        presses the key and waits for the menu it opens
    //   prompt:<control>     double-clicks it and waits for the prompt it opens
    //   shown:<tab>          waits until that pill is filled as the shown source
    //   searchStays          the search box's leading end looks as when the step began
    //   searchChanged        waits until the search box's text looks other than when the step began
    //   left:<tab>           waits until that pill is no longer filled
    //   submenu              Down until Right opens a submenu, whichever entries are enabled
    //   type:<text>          types text
    //   question             waits for the confirmation a menu entry asks
    //   conversation         waits for the conversation window Ask AI opens, with the keyboard
    //   toggle               clicks the conversation window's clipboard toggle
    //   closeConversation    closes the conversation window
    //   panel                opens the Browser Links panel with its shortcut, with the keyboard
    //   panelClosed          waits until the Browser Links panel is gone
    //   launchAgain          starts the program a second time and waits until that copy hands over and ends
    //   panelStays           the Browser Links panel is still up with the keyboard, and the bar is not
    //   height:<px>          drags the grabber at the bar's top edge until the bar is that high
    // and anything else is a key for xdotool.
    void perform(const QString& action, const QString& bar) {
        QRect frame = windowGeometry(bar);
        const QHash<QString, QRect> controls = controlRects(frame.width());
        // Every opening shows the history.
        const QRgb shownColour = pillColour(frame.topLeft(), controls.value(QStringLiteral("history")));
        const QImage searchBefore = controlImage(frame.topLeft(), controls.value(QStringLiteral("search")));
        const QImage searchTextBefore = controlImage(frame.topLeft(), controls.value(QStringLiteral("searchText")));
        for (const QString& token : action.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (token.startsWith(QLatin1String("height:"))) {
                resizeBar(bar, token.section(QLatin1Char(':'), 1).toInt());
                if (QTest::currentTestFailed()) {
                    return;
                }
                // The controls keep their places along the top edge, which moved.
                frame = windowGeometry(bar);
                continue;
            }
            if (performWindowStep(token, frame)) {
                if (QTest::currentTestFailed()) {
                    return;
                }
                continue;
            }
            const QString kind = token.section(QLatin1Char(':'), 0, 0);
            const QString name = token.section(QLatin1Char(':'), 1);
            const bool namesControl =
                token.contains(QLatin1Char(':')) && kind != QLatin1String("type") && kind != QLatin1String("keyMenu");
            QVERIFY2(!namesControl || controls.contains(name), qPrintable(token));
            const QRect control = controls.value(name);
            const QStringList before = appWindows();
            if (kind == QLatin1String("click") || kind == QLatin1String("menu")) {
                QVERIFY(clickAt(frame.topLeft() + control.center()));
            } else if (kind == QLatin1String("context")) {
                QVERIFY(clickAt(frame.topLeft() + control.center(), QStringLiteral("3")));
            } else if (kind == QLatin1String("middle")) {
                QVERIFY(clickAt(frame.topLeft() + control.center(), QStringLiteral("2")));
            } else if (kind == QLatin1String("prompt")) {
                const QPoint at = frame.topLeft() + control.center();
                QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
                QTest::qWait(300);
                QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                 QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}));
            } else if (kind == QLatin1String("shown") || kind == QLatin1String("left")) {
                const bool shown = kind == QLatin1String("shown");
                QVERIFY2(waitFor([&] {
                             return isRunning() && (pillColour(frame.topLeft(), control) == shownColour) == shown;
                         }),
                         qPrintable(isRunning() ? token + QStringLiteral(" did not hold")
                                                : QStringLiteral("the program ended")));
            } else if (token == QLatin1String("searchStays")) {
                QVERIFY2(waitFor([&] {
                             return controlImage(frame.topLeft(), controls.value(QStringLiteral("search"))) ==
                                    searchBefore;
                         }),
                         "the search box moved");
            } else if (token == QLatin1String("searchChanged")) {
                QVERIFY2(waitFor([&] {
                             return controlImage(frame.topLeft(), controls.value(QStringLiteral("searchText"))) !=
                                    searchTextBefore;
                         }),
                         "nothing came into the search box");
            } else if (token == QLatin1String("submenu")) {
                bool opened = false;
                for (int tries = 0; tries < 10 && !opened; ++tries) {
                    QVERIFY(pressKeys(QStringLiteral("Down")) && pressKeys(QStringLiteral("Right")));
                    opened = waitFor([&] { return appWindows().size() > before.size(); }, 300);
                }
                QVERIFY2(opened, "no entry opened a submenu");
                QTest::qWait(200);
            } else if (token == QLatin1String("question")) {
                // A confirmation asked after the menu closed: it takes keys once drawn.
                QTest::qWait(500);
                QVERIFY2(waitFor([&] { return !appWindows().isEmpty(); }), "no question was asked");
                QTest::qWait(300);
            } else if (token == QLatin1String("conversation")) {
                QVERIFY2(waitFor([] {
                             const QString window = conversationWindow();
                             return !window.isEmpty() && activeWindow() == window;
                         }),
                         "no conversation window took the keyboard");
                QTest::qWait(500);
            } else if (token == QLatin1String("toggle")) {
                const QString window = conversationWindow();
                QVERIFY(!window.isEmpty());
                // In the header's right end, 16 px in, 32 px square, in a 52 px header.
                QVERIFY(clickAt(clientOrigin(window) + QPoint(windowGeometry(window).width() - 32, 26)));
            } else if (token == QLatin1String("closeConversation")) {
                QVERIFY(pressKeys(QStringLiteral("alt+F4")));
                QVERIFY2(waitFor([] { return conversationWindow().isEmpty(); }), "the conversation stayed open");
            } else if (token == QLatin1String("panel")) {
                QVERIFY2(
                    !openBrowserLinks().isEmpty(),
                    qPrintable(QStringLiteral("the Browser Links panel did not take the keyboard (%1; \"%2\" in front)")
                                   .arg(visibleBrowserLinks().isEmpty() ? QStringLiteral("not shown")
                                                                        : QStringLiteral("shown"),
                                        windowName(activeWindow()))));
            } else if (token == QLatin1String("panelClosed")) {
                QVERIFY2(waitFor([] { return visibleBrowserLinks().isEmpty(); }),
                         "the Browser Links panel stayed open");
            } else if (token == QLatin1String("launchAgain")) {
                QProcess again;
                QVERIFY(startApp(again, *home));
                QVERIFY2(again.waitForFinished(stepDeadlineMs), "the second launch did not end");
                QCOMPARE(again.exitCode(), 0);
            } else if (token == QLatin1String("panelStays")) {
                // The running copy took the request before the second one ended; what it does shows by now.
                QTest::qWait(300);
                const QString panel = visibleBrowserLinks();
                QVERIFY2(!panel.isEmpty(), "the Browser Links panel closed");
                QVERIFY2(activeWindow() == panel, "the Browser Links panel lost the keyboard");
                QVERIFY2(visibleBar().isEmpty(), "the bar opened");
            } else if (kind == QLatin1String("type")) {
                QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), name}));
            } else if (kind == QLatin1String("keyMenu")) {
                QVERIFY(pressKeys(name));
            } else {
                QVERIFY(pressKeys(token));
                QTest::qWait(150);
            }
            if (kind == QLatin1String("menu") || kind == QLatin1String("context") || kind == QLatin1String("prompt") ||
                kind == QLatin1String("keyMenu")) {
                QVERIFY2(waitForNewWindow(before), qPrintable(isRunning() ? token + QStringLiteral(" opened nothing")
                                                                          : QStringLiteral("the program ended")));
                // The menu or prompt takes keys once it has been drawn.
                QTest::qWait(300);
            }
        }
    }

    static void addStepColumns() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("barOpen");
        QTest::addColumn<bool>("returnPastes");
    }

    // One row of a control table: the step, then the bar closed, opened again, Right and Return.
    void runStep() {
        QFETCH(QString, action);
        QFETCH(bool, barOpen);
        QFETCH(bool, returnPastes);

        const QString bar = openBar();
        QVERIFY2(!bar.isEmpty(), "the bar did not open with the keyboard");
        lastOnScreen.clear();
        perform(action, bar);
        if (QTest::currentTestFailed()) {
            return;
        }

        // Settled: a bar that closes after a menu does so within this time. A wrong state is noted
        // and the step goes on, so that one run shows whether the next opening is usable as well.
        QTest::qWait(800);
        QVERIFY2(isRunning(), "the program ended");
        QStringList faults;
        const bool open = !visibleBar().isEmpty();
        if (open != barOpen) {
            faults << (barOpen ? QStringLiteral("the bar closed") : QStringLiteral("the bar stayed open"));
        }
        if (open) {
            QVERIFY(pressKeys(QStringLiteral("super+shift+v")));
            QVERIFY2(waitFor([] { return visibleBar().isEmpty(); }), "the shortcut did not close the bar");
        }
        QVERIFY(focusTarget());

        QVERIFY2(!openBar().isEmpty(), "the bar did not open again with the keyboard");
        QVERIFY(pressKeys(QStringLiteral("Right")));
        QTest::qWait(150);
        QVERIFY(pressKeys(QStringLiteral("Return")));
        const bool pasted = waitFor([this] { return target.toPlainText() == QLatin1String("second clip"); },
                                    returnPastes ? 5000 : 1000);
        if (pasted != returnPastes) {
            faults << QStringLiteral("Right and Return on the reopened bar gave \"%1\"").arg(target.toPlainText());
        } else if (pasted && !waitFor([] { return visibleBar().isEmpty(); })) {
            faults << QStringLiteral("the bar stayed open after pasting");
        }
        QVERIFY2(isRunning(), "the program ended");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QFile::exists(QStringLiteral(QUILLFEN_APP_PATH)));
        // A run that asks for a compositing manager drives the program while it composites.
        if (!qEnvironmentVariableIsEmpty("QUILLFEN_TEST_COMPOSITOR")) {
            QVERIFY2(waitFor([] { return X11Compositor().isActive(); }), "no compositing manager on the display");
        }
        target.setWindowTitle(QStringLiteral("paste target"));
        // A copied page pasted into it stays text: its HTML would be imported on the test's own interface thread.
        target.setAcceptRichText(false);
        target.resize(480, 160);
        target.show();
        QVERIFY(startFreshApp());
    }

    // Each step starts with the program running and none of its windows up; a step that failed and
    // left something behind, or ended the program, gets a fresh start.
    void init() {
        owner.reset();
        if (targetPlace.isValid()) {
            QVERIFY(setPointerFocus(false));
            target.setGeometry(std::exchange(targetPlace, QRect()));
        }
        resizeHandleWanted = QByteArrayView(QTest::currentTestFunction()) == "windowsOverATallBarShow";
        if (!isRunning() || !appWindows().isEmpty() || startAfresh || appShowsResizeHandle != resizeHandleWanted) {
            startAfresh = false;
            QVERIFY(startFreshApp());
        }
        target.clear();
        QVERIFY(focusTarget());
    }

    void cleanupTestCase() {
        if (tray.state() != QProcess::NotRunning) {
            tray.terminate();
            tray.waitForFinished(5000);
        }
        if (isRunning()) {
            app->terminate();
            QVERIFY(app->waitForFinished(stepDeadlineMs));
            QCOMPARE(app->exitCode(), 0);
        }
    }

    // The table is cut into groups: QtTest's watchdog times a test function with all its rows, and the
    // whole table, a program start every few rows, outlasts it on a loaded machine.
    void tabsAndPromptsLeaveTheBarUsable_data() {
        addStepColumns();
        QTest::newRow("Browser tab") << "click:browser shown:browser left:history" << true << true;
        QTest::newRow("Browser tab, Ctrl+R and Ctrl+A") << "click:browser shown:browser ctrl+r ctrl+a" << true << true;
        QTest::newRow("Browser tab, Return and Ctrl+C without pages")
            << "click:browser shown:browser Return ctrl+c Left Right" << true << true;
        QTest::newRow("Browser tab, search typed and cleared")
            << "click:browser shown:browser type:docs Escape" << true << true;
        QTest::newRow("Browser tab, Escape") << "click:browser shown:browser Escape" << false << true;
        QTest::newRow("Browser tab, Ctrl+Left")
            << "click:browser shown:browser ctrl+Left shown:history" << true << true;
        QTest::newRow("pinboard tab") << "click:pinboard shown:pinboard left:history" << true << true;
        QTest::newRow("History tab") << "click:pinboard shown:pinboard click:history shown:history" << true << true;
        QTest::newRow("New Pinboard") << "click:newPinboard left:history" << true << true;
        // The tabs grow with a new pinboard up to their allotment and the search box moves on behind
        // them; switching to the browser's narrower filters leaves tabs that fit where they were, and
        // so the search box.
        QTest::newRow("New Pinboard, tabs grow") << "click:newPinboard changed" << true << true;
        QTest::newRow("Browser tab, search box in place") << "click:browser shown:browser searchStays" << true << true;
        QTest::newRow("rename prompt, cancelled") << "prompt:pinboard Escape" << true << true;
        QTest::newRow("rename prompt, answered") << "prompt:pinboard ctrl+a type:Ideas Return" << true << true;
    }
    void tabsAndPromptsLeaveTheBarUsable() { runStep(); }

    void menusLeaveTheBarUsable_data() {
        addStepColumns();
        // The choices keep the clips in view (text, their application, the last 7 days), so the next
        // Return still has the second clip to paste.
        QTest::newRow("Type menu, choice") << "menu:type Down Down Return filtered" << true << true;
        QTest::newRow("Type menu, Escape") << "menu:type Escape" << true << true;
        QTest::newRow("Source menu, choice") << "menu:source Down Down Return filtered" << true << true;
        QTest::newRow("Source menu, Escape") << "menu:source Escape" << true << true;
        QTest::newRow("Time menu, choice") << "menu:date Down Down Down Return filtered" << true << true;
        QTest::newRow("Time menu, Escape") << "menu:date Escape" << true << true;
        QTest::newRow("More, Escape") << "menu:more Escape" << true << true;
        QTest::newRow("More, Appearance Dark") << "menu:more submenu Down Down Return" << true << true;
        QTest::newRow("More, Appearance Light") << "menu:more submenu Down Return" << true << true;
        QTest::newRow("More, Appearance Follow System") << "menu:more submenu Return" << true << true;
        QTest::newRow("More, submenu closed, Escape") << "menu:more submenu Left Escape" << true << true;
        QTest::newRow("keyboard walk, Escape") << "Tab Tab Tab Tab Tab Tab Tab Escape" << true << true;
        // The settings window takes the keyboard; closing it gives the keyboard back to the bar.
        QTest::newRow("Ctrl+, settings, Escape")
            << "ctrl+comma active:General Escape active:Quillfen_Paste_Bar" << true << true;
        QTest::newRow("More, Settings, Escape")
            << "menu:more Down Return active:General Escape active:Quillfen_Paste_Bar" << true << true;
        // Clear History stands just above Appearance; it asks first, and Return takes the default, Cancel.
        QTest::newRow("More, Clear History, cancelled")
            << "menu:more submenu Left Up Return question Return" << true << true;
    }
    void menusLeaveTheBarUsable() { runStep(); }

    void typingAfterAControlReachesTheSearch_data() {
        addStepColumns();
        // A pinboard pill's menu: Rename…, Delete Pinboard. Cancelled, the question hands the keyboard
        // back to the bar, not to the window the bar was opened over: Escape then closes the bar, and
        // typed words go into its search.
        QTest::newRow("pinboard menu, Delete Pinboard cancelled, Escape")
            << "context:pinboard Down Down Return question Escape active:Quillfen_Paste_Bar Escape" << false << true;
        QTest::newRow("pinboard menu, Delete Pinboard cancelled, typed")
            << "context:pinboard Down Down Return question Return type:notes untouched bar" << true << true;
        // Cancelled with the pointer over the window behind, where the window manager sends the keyboard
        // and keeps it: the bar closes rather than stay up without it, and the shortcut opens it again.
        QTest::newRow("pinboard menu, Delete Pinboard cancelled, pointer over the window behind")
            << "underPointer context:pinboard Down Down Return question pointerMiddle Return" << false << true;
        // A menu closed or a question cancelled leaves the keyboard on the control that opened it, and
        // so does the keyboard walk; typing still searches, and Return pastes what it found. The control
        // keeps its own keys: Space on More opens its menu.
        QTest::newRow("More, Escape, typed") << "menu:more Escape type:sec Return pasted:second_clip" << false << true;
        QTest::newRow("More, closed by a click beside it, typed")
            << "menu:more click:brand type:sec Return pasted:second_clip" << false << true;
        QTest::newRow("More, Clear History, cancelled, typed")
            << "menu:more submenu Left Up Return question Return type:sec Return pasted:second_clip" << false << true;
        QTest::newRow("Type menu, Escape, typed")
            << "menu:type Escape type:sec Return pasted:second_clip" << false << true;
        QTest::newRow("Source menu, Escape, typed")
            << "menu:source Escape type:sec Return pasted:second_clip" << false << true;
        QTest::newRow("Time menu, closed by a click beside it, typed")
            << "menu:date click:brand type:sec Return pasted:second_clip" << false << true;
        QTest::newRow("keyboard walk to the pinboard tabs, typed")
            << "Tab type:sec Return pasted:second_clip" << false << true;
        QTest::newRow("keyboard walk to New Pinboard, typed")
            << "Tab Tab type:sec Return pasted:second_clip" << false << true;
        QTest::newRow("keyboard walk to More, Space, Escape, typed")
            << "shift+Tab keyMenu:space Escape type:sec Return pasted:second_clip" << false << true;
    }
    void typingAfterAControlReachesTheSearch() { runStep(); }

    void cardsLeaveTheBarUsable_data() {
        addStepColumns();
        // The card menu: Paste, Paste in Sequence, Ask AI, Pin to Group, Copy, Preview, More, Delete; in
        // More the disabled conversions are passed over: Paste as Plain Text, Edit, Rename…, Share.
        // Copying makes the clip the newest, so the reopened bar's second clip is another one.
        QTest::newRow("card menu, Copy") << "card:2 Down Down Down Down Down Return clipboard:second_clip changed"
                                         << false << false;
        QTest::newRow("card menu, Rename")
            << "card:2 Down Down Down Down Down Down Down Right Down Down Return question ctrl+a type:Renamed Return "
               "title:Renamed bar changed"
            << true << true;
        QTest::newRow("card menu, Escape") << "card:2 Escape bar" << true << true;
        QTest::newRow("card menu, Share, Escape")
            << "card:2 Down Down Down Down Down Down Down Right Down Down Down Return shareAt:2 Escape bar" << true
            << true;
        QTest::newRow("preview, arrows, Escape")
            << "space active:Preview_—_first_clip Right active:Preview_—_second_clip Escape active:Quillfen_Paste_Bar"
            << true << true;
        // Space closes the preview on the clip last previewed, and the bar comes back on that clip.
        QTest::newRow("preview, Right, Space, Return")
            << "space active:Preview_—_first_clip Right active:Preview_—_second_clip space active:Quillfen_Paste_Bar "
               "Return pasted:second_clip"
            << false << true;
        QTest::newRow("card menu, Paste in Sequence")
            << "shift:3 card:2 Down Down Return queue queue:pasteNext pasted:first_clip queue:end" << false << true;
        QTest::newRow("help, Escape") << "help active:Keyboard_Shortcuts_&_Tips bar Escape active:Quillfen_Paste_Bar"
                                      << true << true;
    }
    void cardsLeaveTheBarUsable() { runStep(); }

    void otherWindowsLeaveTheBarUsable_data() {
        addStepColumns();
        // Ask AI hides the bar; its window's toggle brings the bar back.
        QTest::newRow("Ask AI, conversation closed") << "ctrl+Return conversation closeConversation" << false << true;
        QTest::newRow("Ask AI, clipboard toggle") << "ctrl+Return conversation toggle" << true << true;
        // Pressed while the bar is up: the bar counts as shown at the press, though losing the
        // keyboard to the click already started its hiding, and stays hidden.
        QTest::newRow("Ask AI, clipboard toggle twice") << "ctrl+Return conversation toggle toggle" << false << true;
        // The Browser Links shortcut closes the bar and opens the panel; its shortcut closes it again.
        QTest::newRow("Browser Links, Escape") << "panel Escape panelClosed" << false << true;
        QTest::newRow("Browser Links, shortcut again") << "panel ctrl+super+alt+l panelClosed" << false << true;
        QTest::newRow("Browser Links, search typed, Down, Up, Return")
            << "panel type:docs Down Up Return ctrl+a BackSpace Escape panelClosed" << false << true;
        // Launching the program again while the panel is up changes nothing.
        QTest::newRow("Browser Links, program launched again")
            << "panel launchAgain panelStays Escape panelClosed" << false << true;
        QTest::newRow("Browser Links, Refresh and Cancel by keyboard")
            << "panel Tab Tab space Tab space panelClosed" << false << true;
    }
    void otherWindowsLeaveTheBarUsable() { runStep(); }

    void outsideTextLeavesTheBarUsable_data() {
        addStepColumns();
        // Another program offers its text among 30,000 targets. Pasted into the search field, the text finds its
        // own copy and "third clip"; the owner is not asked for its list again, as the toolkit's own paste does on
        // the interface thread, one round trip a target. The history grew, so the reopened bar's second clip is the
        // first one.
        // A middle click pastes another program's selection (PRIMARY). The bar answers at once while that program
        // does not hand it over, or lists 100,000 targets; the toolkit's own read held it for 5 s and a minute.
        QTest::newRow("search field, middle click, selection never handed over")
            << "primarySilent middle:searchText responsive ownerWaiting responsive" << true << true;
        QTest::newRow("search field, middle click from a program offering 100,000 targets")
            << "primary:third:100000 middle:searchText responsive searchChanged Down Return pasted:third_clip" << false
            << true;
        // The clip editor (the card's More, Edit): another program's HTML pasted with Ctrl+V goes in only through
        // the import's limits, and the plain text instead when they turn it away; the toolkit's own import held the
        // program for minutes and took gigabytes.
        QTest::newRow("editor, Ctrl+V of a colspan of 20,000 in character references")
            << "htmlOwner:tests/Platform/data/colspan-in-references.html card:2 Down Down Down Down Down Down Down "
               "Right "
               "Down Return active:Edit_Text ctrl+End ctrl+v responsive ctrl+Return savedText:plain_words peak:400"
            << true << false;
        QTest::newRow("editor, Ctrl+V of a 57 KB rowspan staircase")
            << "htmlOwner:fuzz/corpus/html/rowspan-staircase.html card:2 Down Down Down Down Down Down Down Right Down "
               "Return active:Edit_Text ctrl+End ctrl+v responsive ctrl+Return savedText:plain_words peak:400"
            << true << false;
        QTest::newRow("search field, Ctrl+V from a program offering 30,000 targets")
            << "owner:third:30000 click:searchText ctrl+v searchChanged Down Right Return pasted:third_clip "
               "ownerNotAskedAgain"
            << false << false;
    }
    void outsideTextLeavesTheBarUsable() { runStep(); }

    void windowsOverATallBarShow_data() {
        addStepColumns();
        // The bar stands above other windows. Grown past the screen's middle, where questions open, it
        // stays under every window the program opens from it: the window has the keyboard and the screen
        // shows it, and once answered the keyboard is back where it came from. Each row leaves the bar
        // grown, so the next one starts afresh.
        QTest::newRow("More, Clear History, bar 648 px high, Return")
            << "changed height:648 menu:more submenu Left Up Return question onScreen Return "
               "active:Quillfen_Paste_Bar"
            << true << true;
        QTest::newRow("More, Clear History, default height, Escape")
            << "menu:more submenu Left Up Return question onScreen Escape active:Quillfen_Paste_Bar" << true << true;
        QTest::newRow("pinboard renamed, bar 648 px high")
            << "changed height:648 prompt:pinboard onScreen ctrl+a type:Ideas Return active:Quillfen_Paste_Bar" << true
            << true;
        QTest::newRow("pinboard menu, Delete Pinboard, bar 720 px high, Escape")
            << "changed height:720 context:pinboard Down Down Return question onScreen Escape active:Quillfen_Paste_Bar"
            << true << true;
        // The editor (the card's More, Edit) over the bar, and the question the tray's Quit asks over the
        // editor: Escape cancels the quitting and the editor has the keyboard again.
        QTest::newRow("editor, quit from the tray, bar 648 px high, Escape")
            << "changed height:648 card:2 Down Down Down Down Down Down Down Right Down Return active:Edit_Text "
               "onScreen type:more trayQuit question onScreen Escape active:Edit_Text Escape active:Quillfen_Paste_Bar"
            << true << true;
    }
    void windowsOverATallBarShow() { runStep(); }

    // Closing the shortcut guide leaves a check that closes the bar unless it has the keyboard back.
    // The bar closed and opened again before that check runs is a new showing: a window manager that
    // hands it the keyboard late (stopped here for a moment) does not get it closed.
    void aBarOpenedAgainRightAfterTheGuideStays() {
        const qint64 windowManager = qEnvironmentVariableIntValue("QUILLFEN_TEST_WM_PID");
        QVERIFY2(windowManager > 0, "the test runs without the window manager's process id");
        const QString bar = openBar();
        QVERIFY2(!bar.isEmpty(), "the bar did not open with the keyboard");
        perform(QStringLiteral("help active:Keyboard_Shortcuts_&_Tips Escape"), bar);
        if (QTest::currentTestFailed()) {
            return;
        }
        // Closed with the shortcut, the keyboard back with the test's window, and opened again with
        // the shortcut, well within the check's second.
        QVERIFY(pressKeys(QStringLiteral("super+shift+v")));
        QVERIFY(waitFor([] { return visibleBar().isEmpty(); }));
        QVERIFY(focusTarget());
        QVERIFY(::kill(pid_t(windowManager), SIGSTOP) == 0);
        const bool pressed = pressKeys(QStringLiteral("super+shift+v"));
        QTest::qWait(1500);
        QVERIFY(::kill(pid_t(windowManager), SIGCONT) == 0);
        QVERIFY(pressed);
        QVERIFY2(!waitUntilKeyed(visibleBar).isEmpty(), "the bar did not open");
        // A bar the check closes slides away at once.
        QTest::qWait(800);
        QVERIFY2(!visibleBar().isEmpty(), "the bar closed");
        QVERIFY(pressKeys(QStringLiteral("super+shift+v")));
        QVERIFY(waitFor([] { return visibleBar().isEmpty(); }));
    }

    // More pinboards than the tabs show at once: the wheel over the tabs brings the last one into
    // view, and clicking it shows its clip.
    void theWheelReachesEveryTab() {
        const QStringList names{QStringLiteral("Work Snippets"), QStringLiteral("Recipes & Notes"),
                                QStringLiteral("Travel Plans"), QStringLiteral("Reading List"),
                                QStringLiteral("Last Board")};
        QJsonArray pinboards;
        for (const QString& name : names)
            pinboards.append(pinboardJson(name));
        QJsonObject last = pinboards.last().toObject();
        last.insert(QStringLiteral("items"),
                    QJsonArray{historyClip(0, QStringLiteral("text"), QStringLiteral("from the last board"))});
        pinboards.replace(pinboards.size() - 1, last);
        startAfresh = true;
        QVERIFY(startFreshApp(pinboards));
        QVERIFY(focusTarget());
        const QString bar = openBar();
        QVERIFY2(!bar.isEmpty(), "the bar did not open with the keyboard");
        const QRect frame = windowGeometry(bar);
        const BarLayoutMeasures m =
            BarLayout::measure(frame.width(), false, false, false, BarLayout::tabsContentWidth(names));
        QVERIFY2(m.pinboardTabsWidth < BarLayout::tabsContentWidth(names), "all tabs fit: nothing to scroll");
        const qreal tabsLeft = m.padding + m.brandWidth + m.spacing + 1 + m.spacing;
        const QPoint over = frame.topLeft() + QPoint(int(tabsLeft + m.pinboardTabsWidth / 2), controlsY);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())}));
        QTest::qWait(200);
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("60"),
                         QStringLiteral("--delay"), QStringLiteral("10"), QStringLiteral("5")}));
        QTest::qWait(300);
        // Scrolled to its end, the last pill ends where the scrolling row does, before New Pinboard.
        const qreal rowEnd = tabsLeft + 3 + m.pinboardTabsWidth - 26 - 8;
        QVERIFY(clickAt(frame.topLeft() + QPoint(int(rowEnd - 20), controlsY)));
        QTest::qWait(300);
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(target.toPlainText(), QStringLiteral("from the last board"), stepDeadlineMs);
        QVERIFY2(isRunning(), "the program ended");
    }
};

QUILLFEN_TEST(BarControlsX11Test)
#include "BarControlsX11Test.moc"
