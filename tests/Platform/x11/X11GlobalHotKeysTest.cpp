#include "Platform/X11/X11GlobalHotKeys.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11KeyTable.h"
#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>
#include <X11/keysym.h>
#include <cstdlib>

namespace {

constexpr int keyV = 9;
// Shift+Control in Carbon terms: Shift+Super on Linux, the default Paste Bar shortcut.
constexpr int shiftSuper = 0x200 | 0x1000;
constexpr quint16 shiftSuperMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;

// Another X client, to hold grabs of its own.
class OtherClient {
public:
    OtherClient() : c(xcb_connect(nullptr, nullptr)) { root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
    ~OtherClient() { xcb_disconnect(c); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    // True when the server granted the grab.
    bool grab(xcb_keycode_t code, quint16 modifiers) {
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_grab_key_checked(c, 0, root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    void ungrab(xcb_keycode_t code, quint16 modifiers) {
        xcb_ungrab_key(c, code, root, modifiers);
        xcb_aux_sync();
    }

private:
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    xcb_connection_t* c;
    xcb_window_t root;
};

xcb_keycode_t keycodeOfV() {
    return X11KeyTable::keycodes(XK_v).value(0);
}

} // namespace

// Passive grabs on the root window, tried with xdotool's synthetic keys.
class X11GlobalHotKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(X11Connection::connection());
        QVERIFY(keycodeOfV() != 0);
    }

    // Caps Lock and Num Lock must not stop the shortcut from working.
    void pressFiresOnce_data() {
        QTest::addColumn<QString>("lock");
        QTest::newRow("no lock") << QString();
        QTest::newRow("Caps Lock on") << "Caps_Lock";
        QTest::newRow("Num Lock on") << "Num_Lock";
    }

    void pressFiresOnce() {
        QFETCH(QString, lock);
        X11GlobalHotKeys hotKeys;
        const auto handle = hotKeys.registerHotKey(1, keyV, shiftSuper);
        QVERIFY(handle);
        QSignalSpy pressed(&hotKeys, &GlobalHotKeys::pressed);
        if (!lock.isEmpty()) {
            QVERIFY(xdotool({QStringLiteral("key"), lock}));
        }
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("super+shift+v")}));
        if (!lock.isEmpty()) {
            QVERIFY(xdotool({QStringLiteral("key"), lock}));
        }
        QTRY_COMPARE_WITH_TIMEOUT(pressed.count(), 1, stepDeadlineMs);
        QCOMPARE(pressed.first().first().toUInt(), 1u);
        QTest::qWait(200);
        QCOMPARE(pressed.count(), 1);
        hotKeys.unregisterHotKey(*handle);
    }

    void otherChordsDoNotFire() {
        X11GlobalHotKeys hotKeys;
        QVERIFY(hotKeys.registerHotKey(2, keyV, shiftSuper));
        QSignalSpy pressed(&hotKeys, &GlobalHotKeys::pressed);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("super+v")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+v")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("super+shift+v")}));
        QTRY_COMPARE_WITH_TIMEOUT(pressed.count(), 1, stepDeadlineMs);
        QTest::qWait(200);
        QCOMPARE(pressed.count(), 1);
    }

    // Holding the keys past the auto-repeat delay is one press.
    void heldKeyFiresOnce() {
        X11GlobalHotKeys hotKeys;
        QVERIFY(hotKeys.registerHotKey(1, keyV, shiftSuper));
        QSignalSpy pressed(&hotKeys, &GlobalHotKeys::pressed);
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("super+shift+v")}));
        QTest::qWait(1500);
        QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("super+shift+v")}));
        QTRY_COMPARE_WITH_TIMEOUT(pressed.count(), 1, stepDeadlineMs);
        QTest::qWait(300);
        QCOMPARE(pressed.count(), 1);

        // The next press after the release fires again.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("super+shift+v")}));
        QTRY_COMPARE_WITH_TIMEOUT(pressed.count(), 2, stepDeadlineMs);
    }

    // A combination held by another client is refused, and none of its lock variants stay taken.
    void heldByAnotherClientIsRefused() {
        OtherClient other;
        // The other client holds only the Caps Lock variant: the plain one is granted to us
        // first and must be given back.
        QVERIFY(other.grab(keycodeOfV(), shiftSuperMask | XCB_MOD_MASK_LOCK));
        X11GlobalHotKeys hotKeys;
        QCOMPARE(hotKeys.registerHotKey(1, keyV, shiftSuper), std::nullopt);
        QVERIFY(other.grab(keycodeOfV(), shiftSuperMask));
        other.ungrab(keycodeOfV(), shiftSuperMask);
        other.ungrab(keycodeOfV(), shiftSuperMask | XCB_MOD_MASK_LOCK);

        // Once the other client lets go, the combination can be registered.
        QVERIFY(hotKeys.registerHotKey(1, keyV, shiftSuper));
    }

    void unregisterReleasesTheGrab() {
        X11GlobalHotKeys hotKeys;
        const auto handle = hotKeys.registerHotKey(1, keyV, shiftSuper);
        QVERIFY(handle);
        OtherClient other;
        QVERIFY(!other.grab(keycodeOfV(), shiftSuperMask));
        hotKeys.unregisterHotKey(*handle);
        QVERIFY(other.grab(keycodeOfV(), shiftSuperMask));
    }

    void sameCombinationTwiceIsRefused() {
        X11GlobalHotKeys hotKeys;
        QVERIFY(hotKeys.registerHotKey(1, keyV, shiftSuper));
        QCOMPARE(hotKeys.registerHotKey(2, keyV, shiftSuper), std::nullopt);
        // A key without a table entry cannot be grabbed either.
        QCOMPARE(hotKeys.registerHotKey(2, 50, 0x100), std::nullopt);
        // Another modifier set on the same key is a different combination.
        QVERIFY(hotKeys.registerHotKey(2, keyV, 0x100 | 0x800));
    }
};

QUILLFEN_TEST(X11GlobalHotKeysTest)
#include "X11GlobalHotKeysTest.moc"
