#include "Platform/X11/X11Compositor.h"
#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <xcb/xtest.h>

namespace {

// The desktop behind the bar: anything black in the bar's area is the window's, not the desktop's.
constexpr quint32 desktopColour = 0x3a7ca5;

// The mapped window titled `title`, a top-level one or the one a window manager framed; 0 for none.
xcb_window_t mappedWindowTitled(const QByteArray& title) {
    xcb_connection_t* c = ScreenCapture::connection();
    const auto titleOf = [c](xcb_window_t window) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        QByteArray name;
        if (property) {
            name = QByteArray(static_cast<const char*>(xcb_get_property_value(property)),
                              xcb_get_property_value_length(property));
        }
        std::free(property);
        return name;
    };
    const auto viewable = [c](xcb_window_t window) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return shown;
    };
    const auto children = [c](xcb_window_t window) {
        QList<xcb_window_t> found;
        if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)) {
            const xcb_window_t* first = xcb_query_tree_children(tree);
            found = QList<xcb_window_t>(first, first + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        return found;
    };
    for (const xcb_window_t top : children(ScreenCapture::rootWindow())) {
        QList<xcb_window_t> candidates = children(top);
        candidates.prepend(top);
        for (const xcb_window_t window : candidates) {
            if (titleOf(window) == title && viewable(window)) {
                return window;
            }
        }
    }
    return 0;
}

// A window's area on the screen.
QRect screenArea(xcb_window_t window) {
    xcb_connection_t* c = ScreenCapture::connection();
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, ScreenCapture::rootWindow(), 0, 0), nullptr);
    QRect area;
    if (geometry && at) {
        area = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
    }
    std::free(geometry);
    std::free(at);
    return area;
}

bool isBlack(quint32 pixel) {
    return (pixel & 0xffffff) == 0;
}

bool isDesktop(quint32 pixel) {
    return (pixel & 0xffffff) == desktopColour;
}

// Three columns of the screen, read from `top` down `height` rows; empty when one could not be read.
QList<QList<quint32>> readColumns(const QRect& area, int top, int height) {
    QList<QList<quint32>> columns;
    for (const int x : {area.left() + 40, area.center().x(), area.right() - 40}) {
        columns.append(ScreenCapture::pixels(ScreenCapture::rootWindow(), QRect(x, top, 1, height)));
        if (columns.last().size() != height) {
            return {};
        }
    }
    return columns;
}

// Rows black in all three columns: the window's transparent part reaching the screen. Three rows
// make a band, so antialiased edges do not. Described with its rows counted from `top`; empty for none.
QString blackBandIn(const QList<QList<quint32>>& columns, int top) {
    const qsizetype height = columns.isEmpty() ? 0 : columns.first().size();
    const auto black = [&columns](qsizetype y) {
        return std::all_of(columns.cbegin(), columns.cend(), [y](const QList<quint32>& c) { return isBlack(c.at(y)); });
    };
    int run = 0;
    for (qsizetype y = 0; y < height; ++y) {
        run = black(y) ? run + 1 : 0;
        if (run == 3) {
            qsizetype end = y;
            while (end + 1 < height && black(end + 1)) {
                ++end;
            }
            return QStringLiteral("screen rows %1 to %2 were black").arg(top + y - 2).arg(top + end);
        }
    }
    return {};
}

// The bar keeps its bottom edge where it is while it grows or shrinks, so the rows along it show the
// same as before the drag. Describes the lowest of those rows that does not (counted from `top`, the
// columns' first row); empty when all do.
QString changedBottomIn(const QList<QList<quint32>>& columns, const QList<QList<quint32>>& bottom, int top) {
    const qsizetype height = columns.isEmpty() ? 0 : columns.first().size();
    const qsizetype rows = bottom.isEmpty() ? 0 : bottom.first().size();
    for (qsizetype y = height - 1; y >= height - rows; --y) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const quint32 seen = columns.at(i).at(y) & 0xffffff;
            const quint32 wanted = bottom.at(i).at(y - (height - rows)) & 0xffffff;
            if (seen != wanted) {
                return QStringLiteral("screen row %1, %2 above the bar's bottom edge, showed %3 instead of %4")
                    .arg(top + y)
                    .arg(height - y)
                    .arg(seen, 6, 16, QLatin1Char('0'))
                    .arg(wanted, 6, 16, QLatin1Char('0'));
            }
        }
    }
    return {};
}

// What the screen showed while the bar moved: read as often as the server answers, so every frame
// drawn in between is seen.
struct Watched {
    int reads = 0;
    // The first band seen in the bar's area, described; empty when none was.
    QString band;
    bool done = false;
};

// Starts the bar coming up with `start`, then reads three columns of the bar's area until the bar's
// top row shows the bar.
Watched watchSlide(const std::function<void()>& start) {
    Watched slide;
    start();
    const QDeadlineTimer deadline(stepDeadlineMs);
    const QByteArray title("Quillfen Paste Bar");
    xcb_window_t bar = 0;
    QRect area;
    while (!deadline.hasExpired() && !slide.done) {
        if (!bar) {
            bar = mappedWindowTitled(title);
            if (!bar) {
                // Nothing of the bar is on the screen yet: the program gets the processor meanwhile.
                QThread::msleep(2);
                continue;
            }
            area = screenArea(bar);
            if (area.isEmpty()) {
                return slide;
            }
        }
        ++slide.reads;
        const QList<QList<quint32>> columns = readColumns(area, area.top(), area.height());
        if (columns.isEmpty()) {
            continue;
        }
        if (slide.band.isEmpty()) {
            const QString band = blackBandIn(columns, area.top());
            if (!band.isEmpty()) {
                slide.band = band + QStringLiteral(" in read %1").arg(slide.reads);
            }
        }
        slide.done = std::all_of(columns.cbegin(), columns.cend(), [](const QList<quint32>& column) {
            return !isBlack(column.first()) && !isDesktop(column.first());
        });
    }
    return slide;
}

// The window a window manager framed `window` in; `window` itself when it has no frame.
xcb_window_t frameOf(xcb_window_t window) {
    xcb_connection_t* c = ScreenCapture::connection();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
    std::free(tree);
    return parent == XCB_WINDOW_NONE || parent == ScreenCapture::rootWindow() ? window : parent;
}

int heightOf(xcb_window_t window) {
    xcb_connection_t* c = ScreenCapture::connection();
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const int height = geometry ? geometry->height : -1;
    std::free(geometry);
    return height;
}

// Rows along the bar's bottom edge that a resize leaves as they were: its footer.
constexpr int bottomRows = 30;

// Drags the resize grabber of the shown bar `bar` by `steps` moves of `step` pixels (up for a
// negative step), one every 16 ms as a hand moves a mouse, whether or not the bar has caught up, and
// reads the bar's area all along, until the bar stands at its new height with its top row drawn.
// Only reads made while the window manager's frame and the bar's window had the same height count:
// in between, the window manager shows its own frame, which no program can prevent. Growing, the
// bar's bottom rows must show what they showed at rest; shrinking, the window manager moves its
// frame down before the window shrinks and the bar's drawing moves down with it for a frame, but
// nothing black may show.
Watched watchResize(xcb_window_t bar, int steps, int step) {
    Watched drag;
    xcb_connection_t* c = ScreenCapture::connection();
    const xcb_window_t frame = frameOf(bar);
    const QRect start = screenArea(bar);
    const QPoint grabber(start.center().x(), start.top() + 7);
    const int top = std::min(start.top(), start.top() + steps * step);
    const int height = start.bottom() + 1 - top;
    const auto move = [c](const QPoint& to) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, ScreenCapture::rootWindow(), qint16(to.x()),
                            qint16(to.y()), 0);
        xcb_flush(c);
    };
    const auto button = [c](bool down) {
        xcb_test_fake_input(c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    };
    // The bar at rest: what its bottom rows show all along.
    const QList<QList<quint32>> bottom = readColumns(start, start.bottom() + 1 - bottomRows, bottomRows);
    if (bottom.isEmpty()) {
        return drag;
    }
    const auto settledHeight = [bar, frame] {
        const int own = heightOf(bar);
        return own == heightOf(frame) ? own : -1;
    };
    move(grabber);
    button(true);
    const auto release = qScopeGuard([&button] { button(false); });
    QElapsedTimer clock;
    clock.start();
    int moved = 0;
    const int wanted = start.top() + steps * step;
    const QDeadlineTimer deadline(stepDeadlineMs);
    while (!deadline.hasExpired() && !drag.done) {
        if (moved < steps && clock.elapsed() >= (moved + 1) * 16) {
            ++moved;
            move(grabber + QPoint(0, moved * step));
        }
        ++drag.reads;
        const int before = settledHeight();
        const QList<QList<quint32>> columns = readColumns(start, top, height);
        if (columns.isEmpty() || before < 0 || settledHeight() != before) {
            continue;
        }
        if (drag.band.isEmpty()) {
            QString band = blackBandIn(columns, top);
            if (band.isEmpty() && step < 0) {
                band = changedBottomIn(columns, bottom, top);
            }
            if (!band.isEmpty()) {
                drag.band = band + QStringLiteral(" after move %1 of %2").arg(moved).arg(steps);
            }
        }
        const int row = wanted - top;
        drag.done = moved == steps && screenArea(bar).top() == wanted &&
                    std::none_of(columns.cbegin(), columns.cend(), [row](const QList<quint32>& column) {
                        return isBlack(column.at(row)) || isDesktop(column.at(row));
                    });
    }
    return drag;
}

} // namespace

// The bar slides up from the bottom edge of its window. Nothing above the content may show while it
// does: without a compositing manager the window's transparent part would be drawn black. Checked
// for each way the bar opens and for the lowest and highest bar, without and with a compositor; and
// while the bar is resized with its grabber, when the window manager moves and resizes its window
// before the program draws it again.
class BarSlideX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        if (!qEnvironmentVariableIsEmpty("QUILLFEN_TEST_COMPOSITOR")) {
            QVERIFY2(waitFor([] { return X11Compositor().isActive(); }), "no compositing manager on the display");
        }
        xcb_connection_t* c = ScreenCapture::connection();
        const quint32 background = desktopColour;
        xcb_change_window_attributes(c, ScreenCapture::rootWindow(), XCB_CW_BACK_PIXEL, &background);
        xcb_clear_area(c, 0, ScreenCapture::rootWindow(), 0, 0, 0, 0);
        xcb_flush(c);
    }

    void noBandWhileTheBarMoves_data() {
        // How the bar comes up, or how its grabber is dragged once it is up.
        QTest::addColumn<QString>("opening");
        // The bar's height in the settings; 0: the default.
        QTest::addColumn<int>("height");
        QTest::newRow("shortcut") << "shortcut" << 0;
        QTest::newRow("shortcut, lowest bar") << "shortcut" << 300;
        QTest::newRow("shortcut, highest bar") << "shortcut" << 720;
        QTest::newRow("second launch") << "launchAgain" << 0;
        QTest::newRow("back from the preview") << "preview" << 0;
        QTest::newRow("demo start, first show") << "demo" << 0;
        QTest::newRow("resize drag, growing") << "grow" << 0;
        QTest::newRow("resize drag, shrinking") << "shrink" << 600;
    }

    void noBandWhileTheBarMoves() {
        QFETCH(QString, opening);
        QFETCH(int, height);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QJsonArray history;
        for (int n = 0; n < 6; ++n) {
            history.append(historyClip(n, QStringLiteral("text"), QStringLiteral("clip %1").arg(n)));
        }
        QVERIFY(writeStore(home, history));
        const bool resize = opening == QLatin1String("grow") || opening == QLatin1String("shrink");
        const QString conf = home.filePath(QStringLiteral("config/Quillfen/Quillfen.conf"));
        QVERIFY(QDir().mkpath(QFileInfo(conf).path()));
        QFile file(conf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\n");
        if (height > 0) {
            file.write("barHeight=" + QByteArray::number(height) + "\n");
        }
        if (resize) {
            file.write("showBarResizeHandle=true\n");
        }
        file.close();
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")}));

        QProcess app;
        const auto stop = qScopeGuard([&app] {
            app.terminate();
            if (!app.waitForFinished(10000)) {
                app.kill();
                app.waitForFinished(2000);
            }
        });
        std::unique_ptr<QProcess> started;
        const auto run = [&started](const QString& program, const QStringList& arguments) {
            started = std::make_unique<QProcess>();
            started->start(program, arguments);
        };
        std::function<void()> start;
        if (opening == QLatin1String("demo")) {
            start = [&] { QVERIFY(startApp(app, home, {QStringLiteral("--demo")})); };
        } else {
            QVERIFY(startApp(app, home));
            QVERIFY(waitUntilIdle(app.processId()));
            // Opened once, so the program has taken its shortcut, then closed again.
            QVERIFY(!openBarOnceReady().isEmpty());
            if (resize) {
                // A compositing manager draws the rows a window gains from its own copy of the window, which the
                // program cannot colour before its next frame; the band this row looks for is the one without.
                if (opening == QLatin1String("grow") && !qEnvironmentVariableIsEmpty("QUILLFEN_TEST_COMPOSITOR")) {
                    QSKIP("growing is checked without a compositing manager");
                }
                const xcb_window_t bar = mappedWindowTitled("Quillfen Paste Bar");
                QVERIFY(bar);
                // 200 pixels in moves of ten, as a quick hand drags.
                const Watched drag = watchResize(bar, 20, opening == QLatin1String("grow") ? -10 : 10);
                QVERIFY2(drag.band.isEmpty(), qPrintable(drag.band));
                QVERIFY2(drag.done, qPrintable(QStringLiteral("the bar did not follow the grabber to %1 px (%2 reads)")
                                                   .arg(screenArea(bar).height())
                                                   .arg(drag.reads)));
                return;
            }
            if (opening == QLatin1String("preview")) {
                QVERIFY(pressKeys(QStringLiteral("space")));
                QVERIFY2(waitFor([] { return !visibleWindowNamed(QStringLiteral("^Preview — ")).isEmpty(); }),
                         "the preview did not open");
                start = [&] { run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")}); };
            } else {
                QVERIFY(pressKeys(QStringLiteral("Escape")));
                if (opening == QLatin1String("launchAgain")) {
                    start = [&] {
                        started = std::make_unique<QProcess>();
                        QVERIFY(startApp(*started, home));
                    };
                } else {
                    start = [&] {
                        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("super+shift+v")});
                    };
                }
            }
            QVERIFY2(waitFor([] { return visibleBar().isEmpty(); }), "the bar stayed up");
        }

        const Watched slide = watchSlide(start);
        if (started) {
            started->waitForFinished(stepDeadlineMs);
        }
        QVERIFY2(slide.done, qPrintable(QStringLiteral("the bar did not come up (%1 reads)").arg(slide.reads)));
        QVERIFY2(slide.band.isEmpty(), qPrintable(slide.band));
    }
};

QUILLFEN_TEST(BarSlideX11Test)
#include "BarSlideX11Test.moc"
