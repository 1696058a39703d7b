/*
 * Checks the rows of the shortcut guide: their order, the Linux names of their keys and the way
 * the quick-paste rows are built from the stored modifiers. The tests call the static keyboard()
 * and mouse() lists directly, with no window and no shared state. Keyboard rows arrive ready to
 * show, while mouse gestures are looked up with localized() before their Linux wording is
 * compared.
 */
#include "UI/Guides/ShortcutGuide.h"
#include "Language/Localization.h"
#include "Support/TestRegistry.h"

#include <QTest>

// Carbon masks, as the settings store the quick-paste modifiers.
namespace {
// The tests below expect command to become Ctrl, shift Shift, option Alt and control Super.
// Control is therefore not the Ctrl key here.
constexpr int command = 0x100;
constexpr int shift = 0x200;
constexpr int option = 0x800;
constexpr int control = 0x1000;
} // namespace

class ShortcutGuideTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyboardRowsInOrderWithTheLinuxKeys() {
        // The first two arguments come back unchanged as the "activate" and "askAI" rows; the two
        // masks shape the "quickPaste" and "plainPaste" rows.
        const QList<ShortcutGuide::Entry> rows =
            ShortcutGuide::keyboard(QStringLiteral("Super+Shift+V"), QStringLiteral("Ctrl+Return"), command, shift);
        QStringList ids;
        QStringList keys;
        for (const ShortcutGuide::Entry& row : rows) {
            ids << row.id;
            keys << row.shortcut;
        }
        QCOMPARE(ids, (QStringList{"activate", "navigate", "paste", "askAI", "preview", "search", "filter", "toolbar",
                                   "pinboards", "settings", "quickPaste", "plainPaste", "undo", "delete", "dismiss"}));
        // No macOS key sign reaches the guide; the arrows are the keys' own names.
        QCOMPARE(keys, (QStringList{"Super+Shift+V", "←  →", "Return", "Ctrl+Return", "Space", "Ctrl+F", "Ctrl+Shift+F",
                                    "↑  ← →  ↓", "← →", "Return / Esc", "Ctrl+1–9", "Ctrl+Shift+1–9", "Ctrl+Z",
                                    "Ctrl+Backspace", "Esc"}));
        QCOMPARE(rows.at(9).title, QStringLiteral("Settings…"));
    }

    void quickPasteRowsFollowTheModifiers_data() {
        QTest::addColumn<int>("quickPaste");
        QTest::addColumn<int>("plainText");
        QTest::addColumn<QString>("quick");
        QTest::addColumn<QString>("plain");
        QTest::newRow("defaults") << command << shift << "Ctrl+1–9"
                                  << "Ctrl+Shift+1–9";
        QTest::newRow("Option and Shift") << option << shift << "Alt+1–9"
                                          << "Alt+Shift+1–9";
        // The plain-text row adds its modifier to the quick-paste one: 0x1000 gives "Super+1–9",
        // and with 0x800 added the other row reads "Super+Alt+1–9".
        QTest::newRow("Control and Option") << control << option << "Super+1–9"
                                            << "Super+Alt+1–9";
    }
    void quickPasteRowsFollowTheModifiers() {
        QFETCH(int, quickPaste);
        QFETCH(int, plainText);
        QFETCH(QString, quick);
        QFETCH(QString, plain);
        const QList<ShortcutGuide::Entry> rows =
            ShortcutGuide::keyboard(QStringLiteral("x"), QStringLiteral("y"), quickPaste, plainText);
        // Positions 10 and 11 are "quickPaste" and "plainPaste" in the order fixed by the first
        // test, so a new row above them shifts these numbers.
        QCOMPARE(rows.at(10).shortcut, quick);
        QCOMPARE(rows.at(11).shortcut, plain);
    }

    void mouseGesturesUseTheLinuxClicks() {
        QStringList lines;
        for (const auto& [action, gesture] : ShortcutGuide::mouse()) {
            lines << action + QStringLiteral(": ") + gesture;
        }
        QCOMPARE(lines.size(), 6);
        // mouse() returns the gesture as a text key that still carries the ⌘ sign; localized()
        // turns that key into "Ctrl+Click".
        QCOMPARE(lines.at(2), QStringLiteral("Toggle Multiple Selection: ⌘ Click"));
        QCOMPARE(localized(ShortcutGuide::mouse().at(2).second), QStringLiteral("Ctrl+Click"));
        QCOMPARE(localized(ShortcutGuide::mouse().at(3).second), QStringLiteral("Shift+Click"));
    }
};

QUILLFEN_TEST(ShortcutGuideTest)
#include "ShortcutGuideTest.moc"
