#include "Platform/X11/X11Compositor.h"
#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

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

// What the screen showed while the bar came up: read as often as the server answers, so every frame
// drawn in between is seen.
struct Slide {
    int reads = 0;
    // The first black band seen in the bar's area, described; empty when none was.
    QString blackBand;
    bool inPlace = false;
};

// Starts the bar coming up with `start`, then reads three columns of the bar's area until the bar's
// top row shows the bar.
Slide watchSlide(const std::function<void()>& start) {
    Slide slide;
    start();
    const QDeadlineTimer deadline(stepDeadlineMs);
    const QByteArray title("Quillfen Paste Bar");
    xcb_window_t bar = 0;
    QRect area;
    while (!deadline.hasExpired() && !slide.inPlace) {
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
        QList<QList<quint32>> columns;
        for (const int x : {area.left() + 40, area.center().x(), area.right() - 40}) {
            columns.append(ScreenCapture::pixels(ScreenCapture::rootWindow(), QRect(x, area.top(), 1, area.height())));
        }
        int run = 0;
        for (int y = 0; y < area.height() && slide.blackBand.isEmpty(); ++y) {
            const bool black = std::all_of(columns.cbegin(), columns.cend(), [y](const QList<quint32>& column) {
                return y < column.size() && isBlack(column.at(y));
            });
            run = black ? run + 1 : 0;
            if (run == 3) {
                int end = y;
                while (end + 1 < area.height() && isBlack(columns.at(1).value(end + 1))) {
                    ++end;
                }
                slide.blackBand = QStringLiteral("rows %1 to %2 of the bar's %3 were black in read %4")
                                      .arg(y - 2)
                                      .arg(end)
                                      .arg(area.height())
                                      .arg(slide.reads);
            }
        }
        slide.inPlace = std::all_of(columns.cbegin(), columns.cend(), [](const QList<quint32>& column) {
            return !column.isEmpty() && !isBlack(column.first()) && (column.first() & 0xffffff) != desktopColour;
        });
    }
    return slide;
}

} // namespace

// The bar slides up from the bottom edge of its window. Nothing above the content may show while it
// does: without a compositing manager the window's transparent part would be drawn black. Checked
// for each way the bar opens and for the lowest and highest bar, without and with a compositor.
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

    void nothingShowsAboveTheSlidingBar_data() {
        QTest::addColumn<QString>("opening");
        // The bar's height in the settings; 0: the default.
        QTest::addColumn<int>("height");
        QTest::newRow("shortcut") << "shortcut" << 0;
        QTest::newRow("shortcut, lowest bar") << "shortcut" << 300;
        QTest::newRow("shortcut, highest bar") << "shortcut" << 720;
        QTest::newRow("second launch") << "launchAgain" << 0;
        QTest::newRow("back from the preview") << "preview" << 0;
        QTest::newRow("demo start, first show") << "demo" << 0;
    }

    void nothingShowsAboveTheSlidingBar() {
        QFETCH(QString, opening);
        QFETCH(int, height);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QJsonArray history;
        for (int n = 0; n < 6; ++n) {
            history.append(historyClip(n, QStringLiteral("text"), QStringLiteral("clip %1").arg(n)));
        }
        QVERIFY(writeStore(home, history));
        if (height > 0) {
            const QString conf = home.filePath(QStringLiteral("config/Quillfen/Quillfen.conf"));
            QVERIFY(QDir().mkpath(QFileInfo(conf).path()));
            QFile file(conf);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nbarHeight=" + QByteArray::number(height) + "\n");
        }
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

        const Slide slide = watchSlide(start);
        if (started) {
            started->waitForFinished(stepDeadlineMs);
        }
        QVERIFY2(slide.inPlace, qPrintable(QStringLiteral("the bar did not come up (%1 reads)").arg(slide.reads)));
        QVERIFY2(slide.blackBand.isEmpty(), qPrintable(slide.blackBand));
    }
};

QUILLFEN_TEST(BarSlideX11Test)
#include "BarSlideX11Test.moc"
