#include "Platform/X11/X11Compositor.h"
#include "Platform/PlatformServices.h"
#include "Platform/X11/X11Connection.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>
#include <cstdlib>

namespace {

// Another client that owns the compositing-manager selection of the default screen while it
// lives, as a compositing manager does.
struct StandInCompositor {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_window_t window = XCB_WINDOW_NONE;

    bool start() {
        if (xcb_connection_has_error(connection)) {
            return false;
        }
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(X11Connection::screenNumber());
        auto* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr);
        if (!atom) {
            return false;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection, window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        return xcb_flush(connection) > 0;
    }
    // Its window goes, as when a compositing manager quits.
    void stop() {
        xcb_destroy_window(connection, window);
        xcb_flush(connection);
    }
    ~StandInCompositor() { xcb_disconnect(connection); }
};

} // namespace

class X11CompositorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void desktopSetWatchesTheSelection() {
        const Platform::Services services = Platform::makeDesktopServices();
        QVERIFY(dynamic_cast<X11Compositor*>(services.compositor.get()));
    }

    // The test display runs a window manager but no compositing manager.
    void followsACompositorStartingAndStopping() {
        X11Compositor compositor;
        QVERIFY(compositor.isFollowing());
        QVERIFY(!compositor.isActive());
        QSignalSpy changes(&compositor, &Compositor::activeChanged);

        {
            StandInCompositor standIn;
            QVERIFY(standIn.start());
            QTRY_VERIFY(compositor.isActive());
            standIn.stop();
            QTRY_VERIFY(!compositor.isActive());
        }
        QCOMPARE(changes.count(), 2);

        // A client that simply goes away loses the selection too.
        {
            StandInCompositor standIn;
            QVERIFY(standIn.start());
            QTRY_VERIFY(compositor.isActive());
        }
        QTRY_VERIFY(!compositor.isActive());
        // Made while one runs: active from the start.
        StandInCompositor running;
        QVERIFY(running.start());
        QTRY_VERIFY(X11Compositor().isActive());
    }
};

QUILLFEN_TEST(X11CompositorTest)
#include "X11CompositorTest.moc"
