#include "Settings/x11/SettingsWindowDriver.h"
#include "Support/TestRegistry.h"
#include "UI/Theme/WindowCompositing.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>
#include <memory>
#include <vector>

using namespace SettingsWindowDriver;

namespace {

// The shown window of this program whose title matches `title`, the settings window aside; null
// when none is shown.
QQuickWindow* shownWindowTitled(const QString& title) {
    const QRegularExpression expression(title);
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick && quick != shownWindow() && quick->isVisible() && expression.match(quick->title()).hasMatch()) {
            return quick;
        }
    }
    return nullptr;
}

// Closes whatever the row opened over the settings window, then the settings window.
void closeEverything() {
    for (int press = 0; press < 4 && (shownWindow() || QGuiApplication::modalWindow()); ++press) {
        QWindow* front = QGuiApplication::modalWindow();
        if (!front) {
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                if (window->isVisible() && qobject_cast<QQuickWindow*>(window) && window != shownWindow()) {
                    front = window;
                }
            }
        }
        if (front && front != shownWindow()) {
            // Closed as a person closes it, with Escape, where it has the keyboard.
            if (!(front->isActive() && pressKeys(QStringLiteral("Escape")) &&
                  waitFor([front] { return !front->isVisible(); }, 5000))) {
                front->close();
            }
        } else {
            pressKeys(QStringLiteral("Escape"));
        }
        waitFor([front] { return !front || !front->isVisible(); }, 5000);
    }
}

// A desktop panel along the screen's top or bottom edge, `height` px high: a dock whose strut the
// window manager takes out of the work area while it is mapped. The window manager keeps at most
// half the screen for one panel.
class Panel {
public:
    Panel(bool top, int height) {
        xcb_connection_t* c = ScreenCapture::connection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const int width = screen->width_in_pixels;
        place = QRect(0, top ? 0 : screen->height_in_pixels - height, width, height);
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, qint16(place.x()), qint16(place.y()),
                          quint16(width), quint16(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0,
                          nullptr);
        // Placed by its owner, as a panel is: without the hint the window manager may place the dock
        // itself, over the middle of the screen, above the windows under test.
        quint32 hints[18] = {};
        hints[0] = 1 | 2 | 4 | 8; // USPosition, USSize, PPosition, PSize
        hints[1] = quint32(place.x());
        hints[2] = quint32(place.y());
        hints[3] = quint32(width);
        hints[4] = quint32(height);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        const xcb_atom_t dock = ScreenCapture::atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, ScreenCapture::atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                            32, 1, &dock);
        // left, right, top, bottom, then the start and end of each edge's stretch.
        quint32 strut[12] = {};
        strut[top ? 2 : 3] = quint32(height);
        strut[top ? 9 : 11] = quint32(width - 1);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, ScreenCapture::atom("_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, 12, strut);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, ScreenCapture::atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL,
                            32, 4, strut);
        xcb_map_window(c, window);
        xcb_flush(c);
    }
    ~Panel() {
        xcb_destroy_window(ScreenCapture::connection(), window);
        xcb_flush(ScreenCapture::connection());
    }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // The window manager has mapped the panel, and it stands along its edge of the screen; before
    // the window manager takes it, the panel stands where it was made whatever happens next.
    bool standsAtItsEdge() const {
        xcb_connection_t* c = ScreenCapture::connection();
        const xcb_atom_t stateAtom = ScreenCapture::atom("WM_STATE");
        xcb_get_property_reply_t* state =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, stateAtom, stateAtom, 0, 2), nullptr);
        const bool normal = state && state->format == 32 && xcb_get_property_value_length(state) >= 4 &&
                            *static_cast<const quint32*>(xcb_get_property_value(state)) == 1;
        std::free(state);
        if (!normal) {
            return false;
        }
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, ScreenCapture::rootWindow(), 0, 0), nullptr);
        const bool there = geometry && at && QRect(at->dst_x, at->dst_y, geometry->width, geometry->height) == place;
        std::free(geometry);
        std::free(at);
        return there;
    }

private:
    xcb_window_t window = 0;
    QRect place;
};

// Waits until the program sees a work area `height` px high.
bool workAreaIsHigh(int height) {
    return waitFor([height] { return QGuiApplication::primaryScreen()->availableGeometry().height() == height; });
}

} // namespace

// Every window and sheet of the settings reaches the screen: what the root window shows in the
// window's area is what the window drew, and the window lies inside the work area. The same table
// runs without and with a compositing manager.
class SettingsScreenX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(startProgram());
        // A run that asks for a compositing manager checks the windows while it composites.
        if (!qEnvironmentVariableIsEmpty("QUILLFEN_TEST_COMPOSITOR")) {
            QVERIFY2(waitFor([] { return WindowCompositing::shared().isActive(); }),
                     "no compositing manager on the display");
        }
    }

    void cleanup() { closeEverything(); }

    // Leaves the window as a fresh start finds it: it reopens on the pane shown last, and the classes
    // after this one start from General.
    void cleanupTestCase() {
        AppController::shared().showSettings(SettingsTab::general);
        QVERIFY(waitFor([] { return shownWindow() && shownWindow()->isActive(); }));
        closeEverything();
    }

    void windowsReachTheScreen_data() {
        QTest::addColumn<int>("pane");
        QTest::addColumn<QStringList>("clicks");
        // The window to compare: empty for the settings window, else a title of another window.
        QTest::addColumn<QString>("window");
        const auto row = [](const char* name, SettingsTab pane, const QStringList& clicks, const QString& window) {
            QTest::newRow(name) << int(pane) << clicks << window;
        };
        row("General pane", SettingsTab::general, {}, {});
        row("Model pane", SettingsTab::model, {}, {});
        row("Updates pane", SettingsTab::updates, {}, {});
        row("Privacy pane", SettingsTab::privacy, {}, {});
        row("About pane", SettingsTab::about, {}, {});
        row("Add Model sheet", SettingsTab::model, {QStringLiteral("addModel")}, QStringLiteral("^Add Model$"));
        row("Add Model sheet, More options", SettingsTab::model,
            {QStringLiteral("addModel"), QStringLiteral("sheet:moreOptions")}, QStringLiteral("^Add Model$"));
        row("Add App… chooser", SettingsTab::privacy, {QStringLiteral("addApp")}, QStringLiteral("^Exclude Apps"));
        row("licence sheet", SettingsTab::about, {QStringLiteral("thirdPartyLicenses")},
            QStringLiteral("^Third-Party Licenses$"));
        row("Privacy Policy window", SettingsTab::about, {QStringLiteral("privacyPolicy")}, QStringLiteral("Privacy"));
    }

    void windowsReachTheScreen() {
        QFETCH(int, pane);
        QFETCH(QStringList, clicks);
        QFETCH(QString, window);
        AppController::shared().showSettings(SettingsTab(pane));
        QVERIFY(waitFor([] { return shownWindow() && shownWindow()->isActive(); }));
        QQuickWindow* sheet = nullptr;
        for (const QString& click : clicks) {
            if (click.startsWith(QLatin1String("sheet:"))) {
                QVERIFY2(sheet && clickItem(click.mid(6), QStringLiteral("1"), sheet), qPrintable(click));
            } else {
                QVERIFY2(clickItem(click), qPrintable(click));
            }
            if (!window.isEmpty()) {
                QVERIFY2(waitFor([&] { return (sheet = shownWindowTitled(window)) != nullptr; }), qPrintable(click));
            }
        }
        QQuickWindow* checked = window.isEmpty() ? shownWindow() : sheet;
        QVERIFY(checked);
        QVERIFY(QTest::qWaitForWindowExposed(checked));
        const ScreenComparison seen = waitUntilScreenShows(quint32(checked->winId()));
        QVERIFY2(seen.shows(), qPrintable(seen.describe()));
    }

    // The licence sheet, wider than the settings window, opens inside the work area wherever the
    // settings window stands, and shorter than its 480 where the work area is.
    void licenceSheetStaysInTheWorkArea_data() {
        // A panel this high at the top and one at the bottom of the screen.
        QTest::addColumn<int>("panels");
        // Where the settings window's frame stands: at the "left" or "right" edge, else centred.
        QTest::addColumn<QString>("edge");
        // 440 px left between the panels.
        QTest::newRow("work area shorter than the sheet") << 320 << "";
        QTest::newRow("short work area, settings window at the left edge") << 320 << "left";
        QTest::newRow("short work area, settings window at the right edge") << 320 << "right";
    }

    void licenceSheetStaysInTheWorkArea() {
        QFETCH(int, panels);
        QFETCH(QString, edge);
        const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
        std::vector<std::unique_ptr<Panel>> shelf;
        shelf.push_back(std::make_unique<Panel>(true, panels));
        shelf.push_back(std::make_unique<Panel>(false, panels));
        QVERIFY2(workAreaIsHigh(screenHeight - 2 * panels), "the window manager kept the work area");
        // A panel the window manager placed elsewhere would cover the sheet where the work area is.
        QVERIFY2(waitFor([&] {
                     return std::all_of(shelf.begin(), shelf.end(), [](const auto& p) { return p->standsAtItsEdge(); });
                 }),
                 "a panel left its edge");
        AppController::shared().showSettings(SettingsTab::about);
        QVERIFY(waitFor([] { return shownWindow() && shownWindow()->isActive(); }));
        QQuickWindow* settings = shownWindow();
        const QRect area = settings->screen()->availableGeometry();
        // At the top of the work area, where the footer's links stay clear of the bottom panel.
        const int frameWidth = settings->frameGeometry().width();
        const int left = edge == QLatin1String("left")    ? area.left()
                         : edge == QLatin1String("right") ? area.right() + 1 - frameWidth
                                                          : area.center().x() - frameWidth / 2;
        settings->setFramePosition(QPoint(left, area.top()));
        QVERIFY(waitFor([&] { return settings->frameGeometry().topLeft() == QPoint(left, area.top()); }));
        QVERIFY(clickItem(QStringLiteral("thirdPartyLicenses")));
        QQuickWindow* sheet = nullptr;
        QVERIFY(waitFor([&] { return (sheet = shownWindowTitled(QStringLiteral("^Third-Party Licenses$"))); }));
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        const ScreenComparison seen = waitUntilScreenShows(quint32(sheet->winId()));
        QVERIFY2(seen.shows(), qPrintable(seen.describe()));
        // The notices keep their lines: the sheet keeps its width.
        QCOMPARE(sheet->width(), 620);
        // The whole screen is the work area again for what runs next.
        shelf.clear();
        QVERIFY(workAreaIsHigh(screenHeight));
    }
};

QUILLFEN_ALONE_TEST(SettingsScreenX11Test)
#include "SettingsScreenX11Test.moc"
