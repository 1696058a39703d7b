/*
 * Checks the translation of a stored shortcut into X terms, which takes two steps. ShortcutKeys
 * turns the stored key code and Carbon mask into a Qt key and Qt modifiers, and X11KeyTable turns
 * those into a keysym and an X modifier mask. The tests run both steps in a row, so a mistake in
 * either table shows up as a wrong final value.
 */
#include "Platform/X11/X11KeyTable.h"
#include "Platform/ShortcutKeys.h"
#include "Support/TestRegistry.h"

#include <QTest>
#include <X11/keysym.h>

// Stored key codes and Carbon masks reach X as key symbols and modifier masks.
class X11KeyTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Key codes number positions on the keyboard, not characters: A is 0, Z is 6 and V is 9. No
    // row can be worked out from its neighbour, so the samples are spread over letters, digits,
    // editing keys, arrows and function keys.
    void keysymOfStoredKeyCode_data() {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<uint>("keysym");
        QTest::newRow("V (letters are lower case)") << 9 << uint(XK_v);
        QTest::newRow("A") << 0 << uint(XK_a);
        QTest::newRow("L") << 37 << uint(XK_l);
        QTest::newRow("Z") << 6 << uint(XK_z);
        QTest::newRow("digit 0") << 29 << uint(XK_0);
        QTest::newRow("digit 7") << 26 << uint(XK_7);
        QTest::newRow("Return") << 36 << uint(XK_Return);
        QTest::newRow("keypad Enter") << 76 << uint(XK_KP_Enter);
        QTest::newRow("Tab") << 48 << uint(XK_Tab);
        QTest::newRow("Space") << 49 << uint(XK_space);
        // Code 51 erases backwards and 117 forwards, so the key named Delete must not become
        // XK_Delete.
        QTest::newRow("Delete is BackSpace") << 51 << uint(XK_BackSpace);
        QTest::newRow("Forward Delete") << 117 << uint(XK_Delete);
        QTest::newRow("Escape") << 53 << uint(XK_Escape);
        QTest::newRow("Left") << 123 << uint(XK_Left);
        QTest::newRow("Right") << 124 << uint(XK_Right);
        QTest::newRow("Down") << 125 << uint(XK_Down);
        QTest::newRow("Up") << 126 << uint(XK_Up);
        QTest::newRow("F1") << 122 << uint(XK_F1);
        QTest::newRow("F12") << 111 << uint(XK_F12);
        QTest::newRow("F20") << 90 << uint(XK_F20);
        QTest::newRow("period") << 47 << uint(XK_period);
        QTest::newRow("comma") << 43 << uint(XK_comma);
        QTest::newRow("slash") << 44 << uint(XK_slash);
    }

    void keysymOfStoredKeyCode() {
        QFETCH(int, keyCode);
        QFETCH(uint, keysym);
        const auto key = ShortcutKeys::qtKey(keyCode);
        // qtKey gives nothing for a code it does not know, so this has to hold before the value is
        // used below.
        QVERIFY(key);
        QCOMPARE(X11KeyTable::keysym(*key), std::optional<xcb_keysym_t>(keysym));
    }

    // A shortcut the settings accept must never fail to register for want of a table entry.
    void everyNamedKeyHasAKeysym() {
        // Walks codes 0 to 127 and skips those without a Qt key. Each code that has one must also
        // have a keysym, so extending the first table without the second fails here.
        for (int keyCode = 0; keyCode < 128; ++keyCode) {
            if (const auto key = ShortcutKeys::qtKey(keyCode)) {
                QVERIFY2(X11KeyTable::keysym(*key), qPrintable(QStringLiteral("key code %1").arg(keyCode)));
            }
        }
        // The counter-check: a key outside the table gives no value rather than some default
        // keysym.
        QCOMPARE(X11KeyTable::keysym(Qt::Key_Launch0), std::nullopt);
    }

    void modifierMaskOfCarbonMask_data() {
        QTest::addColumn<int>("carbon");
        QTest::addColumn<uint>("mask");
        QTest::newRow("Command is Control") << 0x100 << uint(XCB_MOD_MASK_CONTROL);
        QTest::newRow("Shift") << 0x200 << uint(XCB_MOD_MASK_SHIFT);
        QTest::newRow("Option is Alt (Mod1)") << 0x800 << uint(XCB_MOD_MASK_1);
        QTest::newRow("Control is Super (Mod4)") << 0x1000 << uint(XCB_MOD_MASK_4);
        // 4608 is 0x1200, that is 0x1000 for Control plus 0x200 for Shift, hence Mod4 with Shift.
        // In the next row 0x1900 is 0x1000 + 0x800 + 0x100.
        QTest::newRow("default Paste Bar shortcut") << 4608 << uint(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4);
        QTest::newRow("Browser Links default")
            << 0x1900 << uint(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
        // 0x400 has no counterpart in the result: 0x500 gives the same mask as 0x100 alone.
        QTest::newRow("Caps Lock bit ignored") << (0x100 | 0x400) << uint(XCB_MOD_MASK_CONTROL);
    }

    void modifierMaskOfCarbonMask() {
        QFETCH(int, carbon);
        QFETCH(uint, mask);
        QCOMPARE(uint(X11KeyTable::modifierMask(ShortcutKeys::qtModifiers(carbon))), mask);
    }
};

QUILLFEN_TEST(X11KeyTableTest)
#include "X11KeyTableTest.moc"
