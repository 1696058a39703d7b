/*
 * Checks how the shortcut registration behaves while a second X client holds the wanted key
 * combination, and that it recovers once that client lets go. The second client grabs or releases
 * the keys on its own connection, xdotool then presses them, and a counter in the trigger callback
 * shows whether the program received them. In both tests the grab must be in place before the
 * program asks for the same combination.
 */
#include "Hotkey/HotKeyCenter.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11GlobalHotKeys.h"
#include "Platform/X11/X11KeyTable.h"
#include "Platform/x11/X11TestSupport.h"
#include "Settings/Model/Settings.h"
#include "Support/TestRegistry.h"

#include <QTest>
#include <X11/keysym.h>
#include <cstdlib>

namespace {

// Key codes in the form the settings store, not X keycodes; the X side of the tests names the same
// keys as XK_v and XK_l.
constexpr int keyV = 9;
constexpr int keyL = 37;
// Shift+Control in stored (Carbon) terms is Shift+Super on Linux.
constexpr int shiftSuper = 0x200 | 0x1000;
// The combination of shiftSuper as an X modifier mask. The two must describe the same keys, or the
// grabs would not collide.
constexpr quint16 shiftSuperMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;

// Another X client holding a grab of its own, as a desktop shortcut of another program does.
class GrabbingClient {
public:
    // The server refuses a grab when a different client holds it, so a separate connection is
    // needed to cause the conflict.
    GrabbingClient() : c(xcb_connect(nullptr, nullptr)) {
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~GrabbingClient() { xcb_disconnect(c); }
    // A copy would disconnect the same connection a second time.
    GrabbingClient(const GrabbingClient&) = delete;
    GrabbingClient& operator=(const GrabbingClient&) = delete;

    bool grab(xcb_keysym_t symbol) {
        // The checked request waits for the server's verdict: a null error means the grab is held
        // when this returns, and a combination taken by someone else gives an error and false.
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_grab_key_checked(c, 0, root, shiftSuperMask, code(symbol), XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    void ungrab(xcb_keysym_t symbol) {
        xcb_ungrab_key(c, code(symbol), root, shiftSuperMask);
        // An ungrab has no reply. Asking for the input focus and waiting for the answer makes sure
        // the server has handled the ungrab before this returns.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

private:
    static xcb_keycode_t code(xcb_keysym_t symbol) { return X11KeyTable::keycodes(symbol).value(0); }

    xcb_connection_t* c;
    xcb_window_t root;
};

std::unique_ptr<Settings> makeSettings() {
    return std::make_unique<Settings>(
        std::make_shared<MemoryUserDefaults>(), [] { return true; }, [] { return true; },
        Settings::SideEffects{[](bool) {}, [](bool) {}});
}

} // namespace

// The Paste Bar shortcut on a real X server when another client holds the combination.
class HotKeyFallbackX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(X11Connection::connection()); }

    void refusedChangeKeepsPreviousShortcutWorking() {
        auto settings = makeSettings();
        HotKeyCenter center(std::make_shared<X11GlobalHotKeys>());
        int triggers = 0;
        center.onTrigger = [&triggers] { ++triggers; };
        center.start(*settings);
        QCOMPARE(center.registration().registeredShortcut(), std::optional(BarAIShortcut{keyV, shiftSuper}));

        GrabbingClient other;
        // Only L is taken, so V, registered by start(), stays with the program.
        QVERIFY(other.grab(XK_l));
        QVERIFY(!center.registration().reload(BarAIShortcut{keyL, shiftSuper}));
        QCOMPARE(center.registration().registeredShortcut(), std::optional(BarAIShortcut{keyV, shiftSuper}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("super+shift+v")}));
        QTRY_COMPARE_WITH_TIMEOUT(triggers, 1, stepDeadlineMs);

        // Once the other client lets go, a retry takes the new combination.
        other.ungrab(XK_l);
        // No second reload() is made here: the shortcut changes from V to L by itself while this
        // wait runs the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(center.registration().registeredShortcut(),
                                  std::optional(BarAIShortcut{keyL, shiftSuper}), stepDeadlineMs);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("super+shift+l")}));
        // The counter carries on from the first press, so 2 means exactly one trigger for the new
        // combination.
        QTRY_COMPARE_WITH_TIMEOUT(triggers, 2, stepDeadlineMs);
        center.registration().reload(BarAIShortcut{});
    }

    void shortcutHeldAtLaunchIsRetried() {
        GrabbingClient other;
        QVERIFY(other.grab(XK_v));
        auto settings = makeSettings();
        HotKeyCenter center(std::make_shared<X11GlobalHotKeys>());
        int triggers = 0;
        center.onTrigger = [&triggers] { ++triggers; };
        center.start(*settings);
        QCOMPARE(center.registration().registeredShortcut(), std::nullopt);
        // The wait runs the event loop with the grab still held, so a retry made in this time must
        // fail and leave nothing registered.
        QTest::qWait(1200);
        QCOMPARE(center.registration().registeredShortcut(), std::nullopt);

        other.ungrab(XK_v);
        QTRY_COMPARE_WITH_TIMEOUT(center.registration().registeredShortcut(),
                                  std::optional(BarAIShortcut{keyV, shiftSuper}), stepDeadlineMs);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("super+shift+v")}));
        QTRY_COMPARE_WITH_TIMEOUT(triggers, 1, stepDeadlineMs);
        center.registration().reload(BarAIShortcut{});
    }
};

QUILLFEN_TEST(HotKeyFallbackX11Test)
#include "HotKeyFallbackX11Test.moc"
