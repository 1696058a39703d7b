#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <poll.h>
#include <xcb/xcb.h>

// How long a real-window test lets one step take to show its effect before it calls the step
// failed. A cut-off for a loaded machine, never a pause: every wait ends as soon as the effect shows.
constexpr int stepDeadlineMs = 30000;

// Runs a helper program to its end while this program's event loop keeps running, so the
// helper may ask this program for the clipboard. The standard output, or a null array when the
// program did not start or did not finish in time.
inline QByteArray runTool(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                          int timeoutMs = 10000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    QByteArray output;
    const QDeadlineTimer deadline(timeoutMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QTest::qWait(10);
        output += process.readAllStandardOutput();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    output += process.readAllStandardOutput();
    if (output.isNull()) {
        output = QByteArray("");
    }
    return output;
}

// Copies to the CLIPBOARD selection from another client, as the user's copy elsewhere would.
inline bool copyWithXclip(const QByteArray& content, const QString& target = QStringLiteral("UTF8_STRING")) {
    return !runTool(QStringLiteral("xclip"),
                    {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), target,
                     QStringLiteral("-i")},
                    content)
                .isNull();
}

// Key presses through xdotool (XTest), as if typed.
inline bool xdotool(const QStringList& arguments) {
    return !runTool(QStringLiteral("xdotool"), arguments).isNull();
}

// The environment of the real application started by a test: its own home and XDG folders inside
// `home`, on the X display. Copies started with the same `home` meet as one running program.
inline QProcessEnvironment appEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("HOME"), home.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

// Starts the real application in `env` (appEnvironment() and what the test adds); its output goes
// to the test's.
inline bool startApp(QProcess& app, const QProcessEnvironment& env, const QStringList& arguments = {}) {
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(QUILLFEN_APP_PATH), arguments);
    return app.waitForStarted(5000);
}

// Starts the real application with its own folders inside `home`.
inline bool startApp(QProcess& app, const QTemporaryDir& home, const QStringList& arguments = {}) {
    return startApp(app, appEnvironment(home), arguments);
}

// Polls `condition` while the event loop runs; its last answer once the time is up.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = stepDeadlineMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition()) {
            return true;
        }
        QTest::qWait(50);
    }
    return condition();
}

// Waits until a process has used no processor time for a moment: a program still starting on a
// loaded machine can hold its event loop for seconds, longer than a later launch waits for an answer.
inline bool waitUntilIdle(qint64 pid, int timeoutMs = stepDeadlineMs) {
    const auto used = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            return QByteArray();
        }
        // utime and stime, after the command name in parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 12 ? fields[11] + ' ' + fields[12] : QByteArray();
    };
    QByteArray last = used();
    return waitFor(
        [&] {
            QTest::qWait(150);
            const QByteArray now = used();
            const bool still = !now.isEmpty() && now == last;
            last = now;
            return still;
        },
        timeoutMs);
}

// A tool's output as lines, blank ones left out.
inline QStringList outputLines(const QByteArray& out) {
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The first window xdotool names, or empty when it names none.
inline QString firstWindow(const QStringList& arguments) {
    return outputLines(runTool(QStringLiteral("xdotool"), arguments)).value(0).trimmed();
}

inline bool pressKeys(const QString& keys) {
    return xdotool({QStringLiteral("key"), keys});
}

// Presses `keys` and holds them a moment as a person does, where xdotool's key lets go at once.
inline bool holdKeys(const QString& keys) {
    return xdotool({QStringLiteral("keydown"), keys, QStringLiteral("sleep"), QStringLiteral("0.3"),
                    QStringLiteral("keyup"), keys});
}

inline QString activeWindow() {
    return firstWindow({QStringLiteral("getactivewindow")});
}

inline QRect windowGeometry(const QString& window) {
    QRect geometry;
    for (const QString& line : outputLines(runTool(
             QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}))) {
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (line.startsWith(QLatin1String("X="))) {
            geometry.moveLeft(value);
        } else if (line.startsWith(QLatin1String("Y="))) {
            geometry.moveTop(value);
        } else if (line.startsWith(QLatin1String("WIDTH="))) {
            geometry.setWidth(value);
        } else if (line.startsWith(QLatin1String("HEIGHT="))) {
            geometry.setHeight(value);
        }
    }
    return geometry;
}

// Moves the pointer to `at` and clicks `button` there, with Shift held when asked.
inline bool clickAt(const QPoint& at, const QString& button = QStringLiteral("1"), bool withShift = false) {
    if (!xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())})) {
        return false;
    }
    // The item takes a press once the pointer's arrival over it has been handled.
    QTest::qWait(300);
    const QStringList click{QStringLiteral("click"), button};
    if (!withShift) {
        return xdotool(click);
    }
    // Shift is held well before and after the click, so a busy machine cannot reorder them.
    const bool down = xdotool({QStringLiteral("keydown"), QStringLiteral("shift")});
    QTest::qWait(150);
    const bool clicked = xdotool(click);
    QTest::qWait(150);
    return xdotool({QStringLiteral("keyup"), QStringLiteral("shift")}) && down && clicked;
}

// The Paste Bar's window while it is mapped, else empty.
// The first mapped window whose title matches `pattern` (a regular expression), else empty. The
// title is read as window managers show it (_NET_WM_NAME): the toolkit sends the older WM_NAME,
// which a search by name reads, a moment later, so such a search can miss a window that is already
// up or has just been renamed.
// A window's title as window managers show it (_NET_WM_NAME, UTF-8).
inline QString windowName(const QString& window) {
    return QString::fromUtf8(runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window})).trimmed();
}

inline QString visibleWindowNamed(const QString& pattern) {
    const QRegularExpression expression(pattern);
    const QStringList windows =
        outputLines(runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                        QStringLiteral("--class"), QStringLiteral(".")}));
    for (const QString& line : windows) {
        const QString window = line.trimmed();
        if (expression.match(windowName(window)).hasMatch()) {
            return window;
        }
    }
    return {};
}

inline QString visibleBar() {
    return visibleWindowNamed(QStringLiteral("Quillfen Paste Bar"));
}

// Waits until the window `visible` names is mapped and has the keyboard; that window, or empty.
inline QString waitUntilKeyed(const std::function<QString()>& visible, int timeoutMs = stepDeadlineMs) {
    QString window;
    const bool keyed = waitFor(
        [&] {
            window = visible();
            return !window.isEmpty() && activeWindow() == window;
        },
        timeoutMs);
    return keyed ? window : QString();
}

// While it lives, notes and swallows the presses of keys other than modifiers that reach this
// program: a shortcut that the program under test has not taken reaches the window in front, which
// may be the test's own.
class KeyPressCatcher : public QObject {
public:
    bool caught = false;

    KeyPressCatcher() { QCoreApplication::instance()->installEventFilter(this); }
    ~KeyPressCatcher() override { QCoreApplication::instance()->removeEventFilter(this); }
    KeyPressCatcher(const KeyPressCatcher&) = delete;
    KeyPressCatcher& operator=(const KeyPressCatcher&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) {
            return false;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt ||
            key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr) {
            return false;
        }
        caught = caught || type == QEvent::KeyPress;
        return true;
    }
};

// Opens the bar with its shortcut and waits until it has the keyboard and has stopped sliding. A
// program that has just started takes its shortcut only once it has loaded: until then the press
// reaches the test's window, and is made again. The bar's window, or empty when it did not take the
// keyboard.
inline QString openBar() {
    const QDeadlineTimer deadline(stepDeadlineMs);
    KeyPressCatcher catcher;
    for (;;) {
        catcher.caught = false;
        if (!pressKeys(QStringLiteral("super+shift+v"))) {
            return {};
        }
        QString bar;
        const bool answered = waitFor(
            [&] {
                bar = visibleBar();
                return catcher.caught || (!bar.isEmpty() && activeWindow() == bar);
            },
            int(std::max<qint64>(0, deadline.remainingTime())));
        if (answered && !catcher.caught) {
            QTest::qWait(600);
            return bar;
        }
        if (!catcher.caught || deadline.hasExpired()) {
            // Which window had the keyboard tells a press the program lost from a bar that did not open.
            qWarning("the bar did not open (shortcut seen by the test: %d, bar window: '%s', keyboard with '%s')",
                     catcher.caught, qPrintable(bar), qPrintable(windowName(activeWindow())));
            return {};
        }
        QTest::qWait(100);
    }
}

// The centre of the strip's card `card` (from 1) of a bar at `barOrigin`: the cards sit below the
// 61 px top bar and the strip's 16 px inset, 232 x 208 px, 12 apart, the first 20 px in from the
// bar's edge.
inline QPoint cardCentre(const QPoint& barOrigin, int card) {
    return barOrigin + QPoint(20 + 232 / 2 + (card - 1) * (232 + 12), 61 + 16 + 208 / 2);
}

// The same in a bar of any height: a strip taller than a card (between the top bar and the 42 px footer,
// 16 px in from its top and 24 from its bottom) holds its cards in its middle.
inline QPoint cardCentre(const QRect& barFrame, int card) {
    const int strip = barFrame.height() - 61 - 42;
    const int below = std::max(0, (strip - 16 - 24 - 208) / 2);
    return cardCentre(barFrame.topLeft(), card) + QPoint(0, below);
}

// The folder the application keeps store.json in.
inline QString storeFolder(const QTemporaryDir& home) {
    return home.filePath(QStringLiteral("data/Norvash"));
}

// History clip `n` of a written store: the larger `n`, the older.
inline QJsonObject historyClip(int n, const QString& type, const QString& text) {
    return {{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("type"), type},
            {QStringLiteral("text"), text},
            {QStringLiteral("fileURLs"), QJsonArray()},
            {QStringLiteral("sourceAppName"), QStringLiteral("Editor")},
            {QStringLiteral("createdAt"), 800000000.0 - n * 60}};
}

// Writes the store the application loads at start: this history and no pinboards.
inline bool writeStore(const QTemporaryDir& home, const QJsonArray& history) {
    const QJsonObject store{{QStringLiteral("history"), history}, {QStringLiteral("pinboards"), QJsonArray()}};
    QFile file(storeFolder(home) + QStringLiteral("/store.json"));
    return QDir().mkpath(storeFolder(home)) && file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(store).toJson(QJsonDocument::Compact)) > 0;
}

// Writes the store the application loads at start: this history and these pinboards.
inline bool writeStore(const QTemporaryDir& home, const QJsonArray& history, const QJsonArray& pinboards) {
    const QJsonObject store{{QStringLiteral("history"), history}, {QStringLiteral("pinboards"), pinboards}};
    QFile file(storeFolder(home) + QStringLiteral("/store.json"));
    return QDir().mkpath(storeFolder(home)) && file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(store).toJson(QJsonDocument::Compact)) > 0;
}

// An empty pinboard of a written store.
inline QJsonObject pinboardJson(const QString& name, const QString& colorHex = QStringLiteral("#34C759")) {
    return {{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("name"), name},
            {QStringLiteral("colorHex"), colorHex},
            {QStringLiteral("items"), QJsonArray()}};
}

// The application's windows that are mapped now (the bar, menus, dialogs), by X window id.
inline QStringList visibleWindowsOfProcess(qint64 pid) {
    return outputLines(runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--pid"), QString::number(pid)}));
}

// Brings a window of the test itself to the front with the keyboard, as the window the user works in.
inline bool activateTestWindow(QWidget& window) {
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window, stepDeadlineMs)) {
        return false;
    }
    window.setFocus();
    return waitFor([&window] { return activeWindow() == QString::number(window.winId()); });
}

// Opens the bar of a program that may still be starting: a window of the test's own is in front
// meanwhile, so that openBar() catches a press the program has not taken yet and makes it again.
inline QString openBarOnceReady() {
    QWidget front;
    front.setWindowTitle(QStringLiteral("in front"));
    front.resize(240, 80);
    front.show();
    if (!activateTestWindow(front)) {
        qWarning("the test's window did not get the keyboard (it is with '%s')",
                 qPrintable(windowName(activeWindow())));
        return {};
    }
    return openBar();
}

// Where a window's own area starts on the screen; for a window the window manager framed, xdotool's
// geometry counts the frame differently.
inline QPoint clientOrigin(const QString& window) {
    QPoint origin(-1, -1);
    for (const QString& line : outputLines(runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}))) {
        const QString value = line.section(QLatin1Char(':'), 1).trimmed();
        if (line.contains(QLatin1String("Absolute upper-left X"))) {
            origin.setX(value.toInt());
        } else if (line.contains(QLatin1String("Absolute upper-left Y"))) {
            origin.setY(value.toInt());
        }
    }
    return origin;
}

// The Browser Links panel while it is mapped, else empty.
inline QString visibleBrowserLinks() {
    return visibleWindowNamed(QStringLiteral("^Browser Links$"));
}

// Opens the Browser Links panel with its default shortcut and waits until it has the keyboard; the
// panel's window, or empty.
inline QString openBrowserLinks() {
    if (!pressKeys(QStringLiteral("ctrl+super+alt+l"))) {
        return {};
    }
    const QString panel = waitUntilKeyed(visibleBrowserLinks);
    QTest::qWait(300);
    return panel;
}

// How many clips the program's store under `home` holds; -1 when it cannot be read.
inline int storedClips(const QTemporaryDir& home) {
    QFile file(storeFolder(home) + QStringLiteral("/store.json"));
    return file.open(QIODevice::ReadOnly)
               ? int(QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("history")).toArray().size())
               : -1;
}

// A mapped window whose whole title matches `title` (a regular expression), else empty.
inline QString visibleWindowTitled(const QString& title) {
    return visibleWindowNamed(QStringLiteral("^%1$").arg(title));
}

// Moves the open settings window to `pane` with `keys` (Ctrl+Tab or Ctrl+Shift+Tab). The window is
// named after its pane: each press is made once the one before has moved on. The window, or
// empty when it did not reach the pane.
inline QString stepSettingsTo(const QString& pane, const QString& keys) {
    const QString window =
        waitUntilKeyed([] { return visibleWindowTitled(QStringLiteral("(General|Model|Updates|Privacy|About)")); });
    const auto paneName = [&window] { return windowName(window); };
    for (int step = 0; !window.isEmpty() && step < 5 && paneName() != pane; ++step) {
        const QString before = paneName();
        pressKeys(keys);
        waitFor([&] { return paneName() != before; });
    }
    // The name read above is _NET_WM_NAME; the search reads WM_NAME, which the toolkit sends a
    // moment later.
    QString reached;
    waitFor([&] { return !(reached = visibleWindowTitled(pane)).isEmpty(); });
    return reached;
}

// What the screen shows in a window's area against what the window drew into itself. A window can
// draw into its own pixels and never reach the screen (covered by another, placed past an edge,
// drawn transparent under a compositing manager): only a capture of the root window shows that.
struct ScreenComparison {
    // The window's own area on the root window, and with the window manager's frame around it.
    QRect area;
    QRect frame;
    // Where windows may lie: the work area the window manager announces, else the whole screen.
    QRect workArea;
    // Of the window's opaque pixels, the share the screen shows as the window drew them.
    double matching = 0;
    // The window's own pixels hold more than one colour: there is something to compare.
    bool drawn = false;

    bool inside() const { return workArea.contains(frame); }
    bool shows() const { return drawn && inside() && matching >= 0.9; }
    QString describe() const {
        const auto rect = [](const QRect& r) {
            return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
        };
        return QStringLiteral("window %1 (frame %2, work area %3): %4% of its pixels on the screen%5")
            .arg(rect(area), rect(frame), rect(workArea))
            .arg(int(matching * 100))
            .arg(drawn ? QString() : QStringLiteral(", nothing drawn in the window itself"));
    }
};

namespace ScreenCapture {

inline xcb_connection_t* connection() {
    static xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    return c;
}

// The Z-pixmap pixels of `area` of `drawable` as 0xAARRGGBB, or empty when they cannot be read. The
// screen is read from the root window in one request: `xwd -root` on a server with several visuals
// reads each window's area on its own, through the lowest window that shares its colormap, and
// shows a dialog over another of the program's windows black, or that window through it.
inline QList<quint32> pixels(xcb_window_t drawable, const QRect& area) {
    xcb_connection_t* c = connection();
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, qint16(area.x()), qint16(area.y()),
                                          quint16(area.width()), quint16(area.height()), ~0u),
                            nullptr);
    QList<quint32> out;
    if (reply && xcb_get_image_data_length(reply) == area.width() * area.height() * 4) {
        const auto* data = reinterpret_cast<const quint32*>(xcb_get_image_data(reply));
        out = QList<quint32>(data, data + area.width() * area.height());
    }
    std::free(reply);
    return out;
}

inline xcb_window_t rootWindow() {
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

// The atom of `name`; XCB_ATOM_NONE when `onlyIfExists` and no one has made it yet.
inline xcb_atom_t atom(const char* name, bool onlyIfExists = false) {
    xcb_connection_t* c = connection();
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, onlyIfExists ? 1 : 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// The 32-bit items of a property of `type` (CARDINAL numbers, WINDOW ids), at most 1024.
inline QList<long> cardinals(xcb_window_t window, const char* name, xcb_atom_t type = XCB_ATOM_CARDINAL) {
    xcb_connection_t* c = connection();
    const xcb_atom_t named = atom(name, true);
    QList<long> values;
    if (named != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* property =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, named, type, 0, 1024), nullptr);
        if (property && property->format == 32) {
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(property));
            for (int i = 0; i < xcb_get_property_value_length(property) / 4; ++i) {
                values.append(long(data[i]));
            }
        }
        std::free(property);
    }
    return values;
}

// The windows the window manager manages, from the bottom of its stacking order to the top.
inline QList<long> stackingOrder() {
    return cardinals(rootWindow(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
}

} // namespace ScreenCapture

// Compares the root window's pixels in the window's area with the window's own. Pixels the window
// left transparent (a window with an alpha channel) are not compared; a colour counts as the same
// within a small step per channel, and a majority must match, so text smoothing, a caret or the
// pointer over the window cannot fail it.
inline ScreenComparison compareScreenWithWindow(quint32 window) {
    ScreenComparison result;
    xcb_connection_t* c = ScreenCapture::connection();
    const xcb_window_t root = ScreenCapture::rootWindow();
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_get_geometry_reply_t* screen = xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr);
    xcb_translate_coordinates_reply_t* at =
        geometry ? xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr)
                 : nullptr;
    const bool known = geometry && screen && at;
    const int depth = geometry ? geometry->depth : 0;
    QRect whole;
    if (known) {
        result.area = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
        whole = QRect(0, 0, screen->width, screen->height);
        const QList<long> work = ScreenCapture::cardinals(root, "_NET_WORKAREA");
        result.workArea = work.size() >= 4 ? QRect(int(work[0]), int(work[1]), int(work[2]), int(work[3])) : whole;
        const QList<long> extents = ScreenCapture::cardinals(window, "_NET_FRAME_EXTENTS");
        result.frame = extents.size() == 4
                           ? result.area.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]))
                           : result.area;
    }
    std::free(geometry);
    std::free(screen);
    std::free(at);
    if (!known || result.area.isEmpty()) {
        return result;
    }
    const QList<quint32> own = ScreenCapture::pixels(window, QRect(QPoint(0, 0), result.area.size()));
    // Only the part on the screen can be read from the root; the rest counts as not shown.
    const QRect onScreen = result.area.intersected(whole);
    const QList<quint32> shown = ScreenCapture::pixels(root, onScreen);
    if (own.isEmpty() || shown.isEmpty()) {
        return result;
    }
    const auto near = [](quint32 a, quint32 b) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 16) {
                return false;
            }
        }
        return true;
    };
    qint64 compared = 0;
    qint64 same = 0;
    quint32 first = 0;
    bool seen = false;
    for (int y = 0; y < result.area.height(); ++y) {
        for (int x = 0; x < result.area.width(); ++x) {
            const quint32 pixel = own[y * result.area.width() + x];
            if (depth == 32 && (pixel >> 24) != 0xff) {
                continue;
            }
            if (!seen) {
                first = pixel;
                seen = true;
            }
            result.drawn = result.drawn || (pixel & 0xffffff) != (first & 0xffffff);
            ++compared;
            const QPoint point = result.area.topLeft() + QPoint(x, y);
            if (onScreen.contains(point)) {
                const QPoint in = point - onScreen.topLeft();
                same += near(pixel, shown[in.y() * onScreen.width() + in.x()]) ? 1 : 0;
            }
        }
    }
    result.matching = compared > 0 ? double(same) / double(compared) : 0;
    return result;
}

// Waits until the screen shows the window as the window drew itself, inside the work area; the last
// comparison, for the failure message.
inline ScreenComparison waitUntilScreenShows(quint32 window, int timeoutMs = stepDeadlineMs) {
    ScreenComparison last;
    waitFor([&] { return (last = compareScreenWithWindow(window)).shows(); }, timeoutMs);
    return last;
}

// How long a program may take to answer the window manager's ping: far above what its event loop takes, and below the
// 5 s Qt waits on the interface thread for another program's selection.
constexpr int pingDeadlineMs = 3000;

// Sends the window manager's ping (_NET_WM_PING) to `window` and waits for the answer, which a Qt program gives from
// its interface thread's event loop: false when none came within `deadlineMs`.
inline bool answersPing(const QString& window, int deadlineMs = pingDeadlineMs) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const auto intern = [c](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    };
    const xcb_atom_t protocols = intern("WM_PROTOCOLS");
    const xcb_atom_t ping = intern("_NET_WM_PING");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The answer goes to the root window, to those who listen for its structure.
    const uint32_t listen = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &listen);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window.toUInt();
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = 0x5117;
    message.data.data32[2] = message.window;
    xcb_send_event(c, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    bool answered = false;
    const QDeadlineTimer deadline(deadlineMs);
    while (!answered && !deadline.hasExpired() && !xcb_connection_has_error(c)) {
        pollfd socket{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&socket, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
            answered = answered || ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && reply->type == protocols &&
                                    reply->data.data32[0] == ping && reply->data.data32[1] == 0x5117);
            std::free(event);
        }
    }
    xcb_disconnect(c);
    return answered;
}

// The most resident memory the process has held, in MiB (VmHWM); -1 when it cannot be read.
inline int peakMemoryMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return int(line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024);
        }
    }
    return -1;
}
