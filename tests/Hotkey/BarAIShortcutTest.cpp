/*
 * Covers the Ask AI shortcut from entry to storage: validation against the activation shortcut and
 * reserved keys, its display text, the conversion from Qt modifiers, and the JSON kept in user
 * defaults. Most tests are tables whose rows hold a virtual key code and a modifier mask, with -1
 * as the key code of a shortcut that is not set. The order of the validation rows follows the
 * order of the checks, so several rows break two rules at once to show which message wins. One
 * test replaces the process-wide Localization and must put an English one back for those after it.
 */
#include "Settings/Model/BarAIShortcut.h"
#include "Language/Localization.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/ShortcutKeys.h"
#include "Settings/Model/ShortcutNames.h"
#include "Support/TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Compared with the result word for word, so a changed message text must be changed here too.
const QString includeModifier = QStringLiteral("Include Command or Control in the shortcut.");
const QString opensQuillfen = QStringLiteral("This shortcut opens Quillfen. Choose another combination.");
const QString reserved = QStringLiteral("This shortcut is reserved for another action. Choose another combination.");
const QString chooseKey = QStringLiteral("Choose a letter, function key, or Return.");

// Each mask is a separate bit, so adding different masks equals combining them. Rows below show
// the values: cmd is 256, cmd + shift 768 and cmd + ctrl 4352, which makes shift 512 and ctrl
// 4096.
constexpr int cmd = BarAIShortcut::commandMask;
constexpr int shift = BarAIShortcut::shiftMask;
constexpr int opt = BarAIShortcut::optionMask;
constexpr int ctrl = BarAIShortcut::controlMask;

} // namespace

class BarAIShortcutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validation_data() {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("activationKey");
        QTest::addColumn<int>("activationModifiers");
        QTest::addColumn<QString>("message"); // empty: valid

        // 1: a shortcut that is not set is always valid.
        QTest::newRow("not set") << -1 << 0 << -1 << 0 << QString();
        // Key code and mask equal the activation shortcut's, but -1 means not set, so the check
        // for -1 must come before the comparison.
        QTest::newRow("not set, same as activation") << -1 << cmd << -1 << cmd << QString();
        // 2: Command or Control is required, whatever the key.
        QTest::newRow("Option-Return") << 36 << opt << 9 << 768 << includeModifier;
        QTest::newRow("no modifier") << 0 << 0 << 9 << 768 << includeModifier;
        // Key 18 is the digit 1 and would be reserved with Control or Command; the missing
        // modifier is reported first.
        QTest::newRow("Shift-1 (reserved key, but modifier first)") << 18 << shift << 9 << 768 << includeModifier;
        // 3: the activation shortcut, Return and keypad Enter as one key.
        QTest::newRow("same as activation") << 9 << shift + ctrl << 9 << shift + ctrl << opensQuillfen;
        // Codes 76 and 36 are folded into one key on both sides of the comparison, hence this row
        // and its mirror image.
        QTest::newRow("keypad Enter vs Return") << 76 << cmd << 36 << cmd << opensQuillfen;
        QTest::newRow("Return vs keypad Enter") << 36 << cmd << 76 << cmd << opensQuillfen;
        // Command-Q is reserved as well, but matching the activation shortcut is checked earlier
        // and gives its own message.
        QTest::newRow("activation before reserved") << 12 << cmd << 12 << cmd << opensQuillfen;
        // The key is the same but the masks differ, 4352 against 4608, so this is no match.
        QTest::newRow("other mask than activation") << 9 << cmd + ctrl << 9 << shift + ctrl << QString();
        // An activation shortcut that is not set can't collide with anything.
        QTest::newRow("activation not set") << 36 << cmd << -1 << cmd << QString();
        // 4: quick-paste digits and navigation keys with any modifiers.
        QTest::newRow("Control-1") << 18 << ctrl << 9 << 768 << reserved;
        QTest::newRow("Command-9") << 25 << cmd << 9 << 768 << reserved;
        // The keypad digit is reserved like the one in the top row, although describe() has no
        // name for keypad digits.
        QTest::newRow("Command-keypad-5") << 87 << cmd << 9 << 768 << reserved;
        QTest::newRow("Control-Option-Space") << 49 << ctrl + opt << 9 << 768 << reserved;
        QTest::newRow("Command-Escape") << 53 << cmd << 9 << 768 << reserved;
        QTest::newRow("Control-Tab") << 48 << ctrl << 9 << 768 << reserved;
        QTest::newRow("Control-Forward-Delete") << 117 << ctrl << 9 << 768 << reserved;
        QTest::newRow("Shift-Control-Up") << 126 << shift + ctrl << 9 << 768 << reserved;
        QTest::newRow("Control-Down") << 125 << ctrl << 9 << 768 << reserved;
        // 5: commands reserved with exactly Command.
        QTest::newRow("Command-Q") << 12 << cmd << 9 << 768 << reserved;
        QTest::newRow("Command-comma") << 43 << cmd << 9 << 768 << reserved;
        QTest::newRow("Command-V") << 9 << cmd << 9 << shift + ctrl << reserved;
        // Q is reserved only when Command is the sole modifier. This row and the next two pass
        // because the mask has to be equal, not merely contain Command.
        QTest::newRow("Control-Option-Q") << 12 << ctrl + opt << 9 << 768 << QString();
        QTest::newRow("Shift-Command-Q") << 12 << shift + cmd << 9 << 768 << QString();
        QTest::newRow("Control-comma") << 43 << ctrl << 9 << 768 << QString();
        // 6: commands reserved with exactly Shift and Command.
        QTest::newRow("Shift-Command-P") << 35 << shift + cmd << 9 << 768 << reserved;
        QTest::newRow("Shift-Command-F") << 3 << shift + cmd << 9 << 768 << reserved;
        QTest::newRow("Shift-Command-S") << 1 << shift + cmd << 9 << 768 << reserved;
        QTest::newRow("Command-P") << 35 << cmd << 9 << 768 << QString();
        // An added Option also makes the mask differ from Shift and Command, so P is free again.
        QTest::newRow("Option-Shift-Command-P") << 35 << opt + shift + cmd << 9 << 768 << QString();
        // 7: keys without a name.
        QTest::newRow("Command-backtick") << 50 << cmd << 9 << 768 << chooseKey;
        QTest::newRow("Command-keypad-0") << 82 << cmd << 9 << 768 << chooseKey;
        // A code far outside the table must be handled as a key without a name.
        QTest::newRow("huge key code") << 100000 << cmd << 9 << 768 << chooseKey;
        // 8: valid.
        QTest::newRow("Command-Return") << 36 << cmd << 9 << shift + ctrl << QString();
        QTest::newRow("Control-Option-Command-L") << 37 << ctrl + opt + cmd << 9 << shift + ctrl << QString();
        QTest::newRow("Command-F13") << 105 << cmd << 9 << 768 << QString();
        QTest::newRow("Control-slash") << 44 << ctrl << 9 << 768 << QString();
    }

    void validation() {
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        QFETCH(int, activationKey);
        QFETCH(int, activationModifiers);
        QFETCH(QString, message);
        const auto result = BarAIShortcut{keyCode, modifiers}.validationMessage({activationKey, activationModifiers});
        // A valid shortcut yields no message, which becomes the empty string the rows use for
        // "valid".
        QCOMPARE(result.value_or(QString()), message);
    }

    void describe_data() {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        // The display maps Control to Super, Command to Ctrl and Option to Alt. The mask shift +
        // ctrl therefore reads "Super+Shift", not "Ctrl+Shift".
        QTest::newRow("default activation") << 9 << shift + ctrl << QStringLiteral("Super+Shift+V");
        QTest::newRow("terminal paste chord") << 9 << shift + cmd << QStringLiteral("Ctrl+Shift+V");
        // However the mask was put together, the names come out as Super, Ctrl, Alt, Shift.
        QTest::newRow("all four, Qt's order")
            << 37 << ctrl + opt + shift + cmd << QStringLiteral("Super+Ctrl+Alt+Shift+L");
        QTest::newRow("browser links default") << 37 << ctrl + opt + cmd << QStringLiteral("Super+Ctrl+Alt+L");
        QTest::newRow("Ask AI default") << 36 << cmd << QStringLiteral("Ctrl+Return");
        // Validation treats Return and keypad Enter as one key, but the text keeps them apart.
        QTest::newRow("keypad Enter") << 76 << cmd << QStringLiteral("Ctrl+Enter");
        // A key without a name becomes "?" and the modifiers before it stay.
        QTest::newRow("unknown key keeps modifiers") << 50 << cmd + opt << QStringLiteral("Ctrl+Alt+?");
        QTest::newRow("keypad digit") << 83 << 0 << QStringLiteral("?");
        QTest::newRow("not set") << -1 << 0 << QStringLiteral("?");
        QTest::newRow("Space") << 49 << ctrl << QStringLiteral("Super+Space");
        QTest::newRow("digit") << 18 << cmd << QStringLiteral("Ctrl+1");
        QTest::newRow("zero") << 29 << 0 << QStringLiteral("0");
        QTest::newRow("F1") << 122 << 0 << QStringLiteral("F1");
        QTest::newRow("F20") << 90 << shift << QStringLiteral("Shift+F20");
        QTest::newRow("period") << 47 << cmd << QStringLiteral("Ctrl+.");
        QTest::newRow("comma") << 43 << 0 << QStringLiteral(",");
        QTest::newRow("slash") << 44 << 0 << QStringLiteral("/");
        // Key 51 is labelled Delete on a Mac keyboard but erases backwards, so it is named
        // Backspace here; 117 is the one named Del.
        QTest::newRow("Delete") << 51 << 0 << QStringLiteral("Backspace");
        QTest::newRow("Forward Delete") << 117 << 0 << QStringLiteral("Del");
        QTest::newRow("Escape") << 53 << 0 << QStringLiteral("Esc");
        QTest::newRow("Tab") << 48 << 0 << QStringLiteral("Tab");
        QTest::newRow("Left") << 123 << 0 << QStringLiteral("Left");
        QTest::newRow("Right") << 124 << 0 << QStringLiteral("Right");
        QTest::newRow("Up") << 126 << 0 << QStringLiteral("Up");
        QTest::newRow("Down") << 125 << 0 << QStringLiteral("Down");
        // The bit 0x10000 belongs to none of the four masks and is ignored. Key code 0 is the
        // letter A, which is why "not set" has to be -1 and not 0.
        QTest::newRow("bits outside the four masks") << 0 << 0x10000 + cmd << QStringLiteral("Ctrl+A");
    }

    void describe() {
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QCOMPARE(ShortcutNames::describe(keyCode, modifiers), text);
    }

    // The modifier names are the interface language's; one the table lacks is the English one.
    void describeNamesModifiersInTheInterfaceLanguage() {
        QTemporaryDir tables;
        // True only if every byte was written. The file closes when the lambda returns, so the
        // table is complete before a Localization reads it.
        const auto write = [&tables](const char* name, const QByteArray& json) {
            QFile file(tables.filePath(QString::fromLatin1(name)));
            return file.open(QIODevice::WriteOnly) && file.write(json) == json.size();
        };
        QVERIFY(write("en.json", R"({"⌃": "Super", "⌥": "Alt", "⇧": "Shift"})"));
        // The Option symbol is left out on purpose, so its name has to come from the English
        // table.
        QVERIFY(write("de.json", R"({"⌃": "Win", "⇧": "Umschalt"})"));
        // The language is captured by value, because the Localization may call the function after
        // this lambda's arguments are gone.
        const auto localization = [](const QString& language, const QString& folder) {
            return std::make_unique<Localization>(
                std::make_shared<MemoryUserDefaults>(), [language] { return QStringList{language}; }, folder);
        };
        Localization::setShared(localization(QStringLiteral("de-DE"), tables.path()));
        // The text is taken while the German table is active, and the comparison waits until
        // English is back: a failed QCOMPARE returns at once and would leave German in place for
        // later tests. The result joins "Win" and "Umschalt" from de.json with "Alt" from en.json.
        const QString text = ShortcutNames::describe(9, ctrl + shift + opt);
        Localization::setShared(localization(QStringLiteral("en-US"), QString(Localization::tableFolder)));
        QCOMPARE(text, QStringLiteral("Win+Alt+Umschalt+V"));
    }

    // Every key of the table has its own name; the letters are the upper-case letters.
    void keyNamesCoverTheTable() {
        // Listed in alphabetical order, not by code, so the position gives the expected letter:
        // index 2 holds code 8, which must be named C.
        const QList<int> letters{0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                 45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
        for (int i = 0; i < letters.size(); ++i) {
            QCOMPARE(ShortcutNames::keyName(letters[i]), QString(QChar(u'A' + i)));
        }
        const QList<int> others{29,  18,  19,  20,  21,  23,  22,  26,  28, 25,  49, 36, 76, 53,  48,
                                51,  117, 123, 124, 126, 125, 122, 120, 99, 118, 96, 97, 98, 100, 101,
                                109, 103, 111, 105, 107, 113, 106, 64,  79, 80,  90, 47, 43, 44};
        // Two keys with the same name would leave the set smaller than the list, which the size
        // comparison below catches.
        QSet<QString> names;
        for (const int code : others) {
            const QString name = ShortcutNames::keyName(code);
            QVERIFY2(name != QLatin1String("?"), qPrintable(QString::number(code)));
            names.insert(name);
        }
        // 26 letters and 44 other keys; the sum guards these two lists against a lost or added
        // entry.
        QCOMPARE(letters.size() + others.size(), 70);
        QCOMPARE(names.size(), others.size());
        // Uniqueness wouldn't notice two swapped names. Function key codes don't rise with their
        // numbers, 122 being F1 and 120 F2, so two are checked by value.
        QCOMPARE(ShortcutNames::keyName(120), QStringLiteral("F2"));
        QCOMPARE(ShortcutNames::keyName(64), QStringLiteral("F17"));
    }

    void carbonModifiers_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("flags");
        QTest::addColumn<int>("mask");
        QTest::newRow("none") << Qt::KeyboardModifiers() << 0;
        // Qt's Ctrl becomes Command and Meta becomes Control, matching the names that describe()
        // shows.
        QTest::newRow("Ctrl is Command") << Qt::KeyboardModifiers(Qt::ControlModifier) << cmd;
        QTest::newRow("Meta is Control") << Qt::KeyboardModifiers(Qt::MetaModifier) << ctrl;
        QTest::newRow("Alt is Option") << Qt::KeyboardModifiers(Qt::AltModifier) << opt;
        QTest::newRow("all four") << (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier)
                                  << cmd + ctrl + opt + shift;
        // Flags that say where a key sits or which layout group is active must not reach the
        // stored mask.
        QTest::newRow("keypad and group switch dropped")
            << (Qt::ControlModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier) << cmd;
    }

    void carbonModifiers() {
        QFETCH(Qt::KeyboardModifiers, flags);
        QFETCH(int, mask);
        QCOMPARE(BarAIShortcut::carbonModifiers(flags), mask);
        // The way back starts from the mask, not the flags: keypad and group switch are dropped by
        // the conversion and couldn't return.
        QCOMPARE(BarAIShortcut::carbonModifiers(ShortcutKeys::qtModifiers(mask)), mask);
    }

    void json_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("compact") << QByteArray(R"({"keyCode":36,"modifiers":256})") << true << 36 << 256;
        QTest::newRow("spaced, other order")
            << QByteArray(R"( { "modifiers" : 768, "keyCode" : 3 } )") << true << 3 << 768;
        QTest::newRow("not set") << QByteArray(R"({"keyCode":-1,"modifiers":0})") << true << -1 << 0;
        QTest::newRow("unknown member ignored")
            << QByteArray(R"({"keyCode":1,"modifiers":256,"x":"y"})") << true << 1 << 256;
        // 1.0 is a whole number and is accepted, while 1.5 further down is refused instead of
        // being cut to 1.
        QTest::newRow("whole number as float") << QByteArray(R"({"keyCode":1.0,"modifiers":256})") << true << 1 << 256;
        // Where decoding must fail, the two numbers are not compared.
        QTest::newRow("missing modifiers") << QByteArray(R"({"keyCode":1})") << false << 0 << 0;
        QTest::newRow("text member") << QByteArray(R"({"keyCode":"1","modifiers":256})") << false << 0 << 0;
        QTest::newRow("fraction") << QByteArray(R"({"keyCode":1.5,"modifiers":256})") << false << 0 << 0;
        // 1e12 is whole but exceeds the largest 32-bit int, 2147483647, so it must be refused, not
        // wrapped.
        QTest::newRow("beyond int") << QByteArray(R"({"keyCode":1e12,"modifiers":256})") << false << 0 << 0;
        QTest::newRow("null member") << QByteArray(R"({"keyCode":null,"modifiers":256})") << false << 0 << 0;
        QTest::newRow("array") << QByteArray("[36,256]") << false << 0 << 0;
        QTest::newRow("not JSON") << QByteArray("Command-Return") << false << 0 << 0;
        QTest::newRow("empty") << QByteArray() << false << 0 << 0;
    }

    void json() {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        const auto decoded = BarAIShortcut::fromJson(json);
        QCOMPARE(decoded.has_value(), decodes);
        // An empty optional must not be dereferenced. A wrong outcome has already ended the test
        // at the comparison above.
        if (decodes) {
            QCOMPARE(*decoded, (BarAIShortcut{keyCode, modifiers}));
        }
    }

    void encodesCompact() {
        // The exact bytes matter: keyCode first and no spaces. The outer parentheses keep the
        // comma inside the braces from splitting the macro's arguments.
        QCOMPARE((BarAIShortcut{36, 256}.toJson()), QByteArray(R"({"keyCode":36,"modifiers":256})"));
        QCOMPARE((BarAIShortcut{-1, 0}.toJson()), QByteArray(R"({"keyCode":-1,"modifiers":0})"));
    }

    void load_data() {
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("absent") << QVariant() << 36 << 256;
        QTest::newRow("not JSON") << QVariant(QByteArray("garbage")) << 36 << 256;
        // The JSON is good, but it is stored as a string and not as bytes, so the default
        // Command-Return (36, 256) is used.
        QTest::newRow("wrong kind") << QVariant(QStringLiteral(R"({"keyCode":1,"modifiers":256})")) << 36 << 256;
        // Shift-Command-F is reserved by the rules above, so a stored one gives way to the
        // default; the same key with Command alone is kept.
        QTest::newRow("old Shift-Command-F") << QVariant(QByteArray(R"({"keyCode":3,"modifiers":768})")) << 36 << 256;
        QTest::newRow("Command-F kept") << QVariant(QByteArray(R"({"keyCode":3,"modifiers":256})")) << 3 << 256;
        // A shortcut stored as not set stays so; only an absent or unusable value brings the
        // default.
        QTest::newRow("not set kept") << QVariant(QByteArray(R"({"keyCode":-1,"modifiers":0})")) << -1 << 0;
    }

    void load() {
        QFETCH(QVariant, stored);
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        MemoryUserDefaults defaults;
        defaults.setValue(BarAIShortcut::askAIKey, stored);
        QCOMPARE(BarAIShortcut::load(defaults), (BarAIShortcut{keyCode, modifiers}));
    }

    void saveThenLoad() {
        MemoryUserDefaults defaults;
        BarAIShortcut{14, cmd + ctrl}.save(defaults);
        // The key is spelled out instead of using askAIKey, so changing that constant fails here
        // before stored settings are lost. The mask is 256 + 4096 = 4352.
        QCOMPARE(defaults.data(QStringLiteral("askAIShortcut")), QByteArray(R"({"keyCode":14,"modifiers":4352})"));
        QCOMPARE(BarAIShortcut::load(defaults), (BarAIShortcut{14, cmd + ctrl}));
    }
};

QUILLFEN_TEST(BarAIShortcutTest)
#include "BarAIShortcutTest.moc"
