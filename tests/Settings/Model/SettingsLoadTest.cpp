/*
 * Checks what Settings makes of stored values when it is constructed: which it takes as they
 * stand, which it replaces in memory only, and which it also writes back. Most tests put values
 * into a SettingsHarness, clear its write log, call make(), and compare the loaded value, the
 * stored value and the log. The later ones use a real settings file, with pipes and folders put in
 * its place or in place of its lock. Across them runs one rule: loading re-registers no shortcut
 * and rewrites stored values only in a few repairs.
 */
#include "Platform/PlatformServices.h"
#include "Platform/X11/SettingsUserDefaults.h"
#include "Settings/Model/SettingsFixture.h"
#include "Support/PipeWriter.h"
#include "Support/TestRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <climits>
#include <cmath>
#include <sys/stat.h>

namespace {

// Gives the stored form of a shortcut, used both to prepare the defaults and to compare what was
// written. A key code of -1 stands for a shortcut that is not set.
QByteArray json(int keyCode, int modifiers) {
    return BarAIShortcut{keyCode, modifiers}.toJson();
}

} // namespace

class SettingsLoadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyDefaultsGiveRegisteredDefaultsAndWriteNothing() {
        SettingsHarness h;
        const Settings& s = h.make();
        QCOMPARE(s.historyLimit(), 500);
        QCOMPARE(s.historyRetentionMode(), HistoryRetentionMode::itemCount);
        QCOMPARE(s.historyRetentionDays(), 30);
        QCOMPARE(s.hotkeyKeyCode(), 9);
        // 4608 is 4096 + 512, which hotkeyDisplay() below shows as Super+Shift; key code 9 is the
        // V.
        QCOMPARE(s.hotkeyModifiers(), 4608);
        QCOMPARE(s.askAIShortcut(), (BarAIShortcut{36, 256}));
        // 6400 is 4096 + 2048 + 256, three modifiers at once.
        QCOMPARE(s.browserLinksShortcut(), (BarAIShortcut{37, 6400}));
        QCOMPARE(s.quickPasteModifier(), 256);
        QCOMPARE(s.plainTextModifier(), 512);
        QVERIFY(!s.launchAtLogin());
        QVERIFY(s.hideOnClickOutside());
        QVERIFY(!s.playSound());
        QVERIFY(!s.playSoundOnCopy());
        QVERIFY(!s.promoteOnPaste());
        QVERIFY(s.ignoreConcealed());
        QVERIFY(!s.deletePermanently());
        QCOMPARE(s.ignoredSourceAppBundleIDs(), QStringList());
        QCOMPARE(s.barHeight(), 352.0);
        QVERIFY(!s.showBarResizeHandle());
        QVERIFY(s.showMenuBarIcon());
        QVERIFY(!s.onboarded());
        QVERIFY(!s.iCloudSync());
        QCOMPARE(s.clipColorTheme(), ClipColorTheme::default_);
        QCOMPARE(s.clipColorAccentHex(), QStringLiteral("#FF7D60"));
        QCOMPARE(s.hotkeyDisplay(), QStringLiteral("Super+Shift+V"));

        // The exact count makes a default that is added or dropped fail here. The Ask AI shortcut
        // is not among the registered ones, although its default loads above.
        QCOMPARE(h.defaults->registered.size(), 22);
        QVERIFY(!h.defaults->registered.contains(QStringLiteral("askAIShortcut")));
        QVERIFY(h.defaults->writes.isEmpty());
        // Neither counter can be negative, so a sum of zero means that neither shortcut was
        // registered again.
        QCOMPARE(h.hotkeyReloads + h.browserReloads, 0);
        QVERIFY(h.effects.isEmpty());
    }

    // Stored values that would have side effects once loaded have none while loading.
    void loadingHasNoSideEffects() {
        SettingsHarness h;
        h.defaults->setValue(QStringLiteral("launchAtLogin"), true);
        h.defaults->setValue(QStringLiteral("showMenuBarIcon"), false);
        h.defaults->setValue(QStringLiteral("hotkeyKeyCode"), 11);
        // The three preparing writes are in the log as well; without clearing it the check for no
        // writes could not pass.
        h.defaults->writes.clear();
        const Settings& s = h.make();
        QVERIFY(s.launchAtLogin());
        QVERIFY(!s.showMenuBarIcon());
        QCOMPARE(s.hotkeyKeyCode(), 11);
        QVERIFY(h.defaults->writes.isEmpty());
        QVERIFY(h.effects.isEmpty());
        QCOMPARE(h.hotkeyReloads, 0);
    }

    // Each row stores one value under a key, names the property that shows it, and gives the value
    // expected in memory and the one expected in the store afterwards. Where the last two differ,
    // the replacement lives in memory only and the user's stored value survives.
    void loadRepairs_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QVariant>("loaded");
        QTest::addColumn<QVariant>("storedAfter");

        // Enumerations are wrapped with their own type, because property() returns them so and a
        // bare int would be a different kind of variant.
        const auto mode = [](HistoryRetentionMode m) { return QVariant::fromValue(m); };
        const auto theme = [](ClipColorTheme t) { return QVariant::fromValue(t); };
        const QString limit = QStringLiteral("historyLimit");
        const QString days = QStringLiteral("historyRetentionDays");
        const QString modeKey = QStringLiteral("historyRetentionMode");
        const QString height = QStringLiteral("barHeight");
        const QString themeKey = QStringLiteral("clipColorTheme");

        // A whole number is the user's limit, below the minimum included: only assignments raise it.
        // Anything else leaves the limit unknown, and retention by count keeps every clip.
        const QVariant unlimited(Settings::noHistoryLimit);
        QTest::newRow("limit at the minimum kept")
            << limit << QVariant(20) << QByteArray("historyLimit") << QVariant(20) << QVariant(20);
        QTest::newRow("limit below the minimum loads as stored")
            << limit << QVariant(5) << QByteArray("historyLimit") << QVariant(5) << QVariant(5);
        QTest::newRow("limit one below the minimum")
            << limit << QVariant(19) << QByteArray("historyLimit") << QVariant(19) << QVariant(19);
        QTest::newRow("limit of zero") << limit << QVariant(0) << QByteArray("historyLimit") << QVariant(0)
                                       << QVariant(0);
        QTest::newRow("negative limit loads as stored")
            << limit << QVariant(-7) << QByteArray("historyLimit") << QVariant(-7) << QVariant(-7);
        QTest::newRow("smallest int") << limit << QVariant(INT_MIN) << QByteArray("historyLimit") << QVariant(INT_MIN)
                                      << QVariant(INT_MIN);
        // Too large for an int but still a whole number, so it stays a limit, held at INT_MIN. At
        // the positive end, in the rows for 1e12 and the 64-bit value, the result is
        // noHistoryLimit instead.
        QTest::newRow("limit beyond int's negative end saturates")
            << limit << QVariant(-1e12) << QByteArray("historyLimit") << QVariant(INT_MIN) << QVariant(-1e12);
        QTest::newRow("whole limit stored as a double")
            << limit << QVariant(600.0) << QByteArray("historyLimit") << QVariant(600) << QVariant(600.0);
        QTest::newRow("whole limit below the minimum stored as a double")
            << limit << QVariant(5.0) << QByteArray("historyLimit") << QVariant(5) << QVariant(5.0);
        QTest::newRow("limit beyond int saturates")
            << limit << QVariant(1e12) << QByteArray("historyLimit") << unlimited << QVariant(1e12);
        QTest::newRow("64-bit limit saturates")
            << limit << QVariant(qlonglong(99999999999)) << QByteArray("historyLimit") << unlimited
            << QVariant(qlonglong(99999999999));
        QTest::newRow("empty limit keeps everything")
            << limit << QVariant(QString()) << QByteArray("historyLimit") << unlimited << QVariant(QString());
        QTest::newRow("fractional limit keeps everything")
            << limit << QVariant(250.5) << QByteArray("historyLimit") << unlimited << QVariant(250.5);
        QTest::newRow("fraction below the minimum keeps everything")
            << limit << QVariant(5.5) << QByteArray("historyLimit") << unlimited << QVariant(5.5);
        // Unlike -1e12 this is not a whole number, so it does not end at INT_MIN: the limit counts
        // as unknown and nothing is dropped for it.
        QTest::newRow("infinite limit keeps everything")
            << limit << QVariant(-qInf()) << QByteArray("historyLimit") << unlimited << QVariant(-qInf());
        QTest::newRow("limit of the wrong kind keeps everything")
            << limit << QVariant(QStringLiteral("abc")) << QByteArray("historyLimit") << unlimited
            << QVariant(QStringLiteral("abc"));
        // Converted to an int, true would be 1 and would cut the history to a single clip.
        QTest::newRow("limit of true keeps everything")
            << limit << QVariant(true) << QByteArray("historyLimit") << unlimited << QVariant(true);
        // Even a list whose one entry reads as a number is not taken for that number.
        QTest::newRow("list limit keeps everything")
            << limit << QVariant(QStringList{QStringLiteral("5")}) << QByteArray("historyLimit") << unlimited
            << QVariant(QStringList{QStringLiteral("5")});
        // 0 days means no age limit, so a damaged age keeps clips instead of expiring them at the
        // default 30 days.
        QTest::newRow("days of the wrong kind mean no age limit")
            << days << QVariant(QStringLiteral("abc")) << QByteArray("historyRetentionDays") << QVariant(0)
            << QVariant(QStringLiteral("abc"));
        // Read as 0 they would grab a bare key, or Shift+Super+A, for the whole desktop.
        QTest::newRow("shortcut modifiers of the wrong kind read the default")
            << QStringLiteral("hotkeyModifiers") << QVariant(QStringLiteral("abc")) << QByteArray("hotkeyModifiers")
            << QVariant(4608) << QVariant(QStringLiteral("abc"));
        QTest::newRow("shortcut key of the wrong kind reads the default")
            << QStringLiteral("hotkeyKeyCode") << QVariant(QString()) << QByteArray("hotkeyKeyCode") << QVariant(9)
            << QVariant(QString());
        // A number of the right kind can still be unusable: with no modifier held, the default key
        // alone would be grabbed, so the default mask is read while the stored 0 stays.
        QTest::newRow("shortcut without a modifier reads the default")
            << QStringLiteral("hotkeyModifiers") << QVariant(0) << QByteArray("hotkeyModifiers") << QVariant(4608)
            << QVariant(0);
        QTest::newRow("quick-paste modifier of the wrong kind reads the default")
            << QStringLiteral("quickPasteModifier") << QVariant(QStringLiteral("x")) << QByteArray("quickPasteModifier")
            << QVariant(256) << QVariant(QStringLiteral("x"));
        QTest::newRow("negative days read 0, not written")
            << days << QVariant(-3) << QByteArray("historyRetentionDays") << QVariant(0) << QVariant(-3);
        QTest::newRow("days very negative")
            << days << QVariant(INT_MIN) << QByteArray("historyRetentionDays") << QVariant(0) << QVariant(INT_MIN);
        QTest::newRow("mode by age") << modeKey << QVariant(QStringLiteral("timeInterval"))
                                     << QByteArray("historyRetentionMode") << mode(HistoryRetentionMode::timeInterval)
                                     << QVariant(QStringLiteral("timeInterval"));
        // The mode's spelling is matched exactly; another case falls back to retention by count,
        // just as an unknown word does, and the text in the store is left alone.
        QTest::newRow("mode in other case")
            << modeKey << QVariant(QStringLiteral("TimeInterval")) << QByteArray("historyRetentionMode")
            << mode(HistoryRetentionMode::itemCount) << QVariant(QStringLiteral("TimeInterval"));
        QTest::newRow("unknown mode") << modeKey << QVariant(QStringLiteral("weekly"))
                                      << QByteArray("historyRetentionMode") << mode(HistoryRetentionMode::itemCount)
                                      << QVariant(QStringLiteral("weekly"));
        // The bar height is the one value here that is repaired in the store too: it is held
        // between 300 and 720, and the corrected number replaces the old one.
        QTest::newRow("height above range")
            << height << QVariant(1000.0) << QByteArray("barHeight") << QVariant(720.0) << QVariant(720.0);
        QTest::newRow("height below range")
            << height << QVariant(100.0) << QByteArray("barHeight") << QVariant(300.0) << QVariant(300.0);
        // NaN and infinity say nothing about the wanted size, so they give the default 352, not
        // the nearest bound: infinity does not become 720.
        QTest::newRow("height not a number")
            << height << QVariant(qQNaN()) << QByteArray("barHeight") << QVariant(352.0) << QVariant(352.0);
        QTest::newRow("height infinite") << height << QVariant(qInf()) << QByteArray("barHeight") << QVariant(352.0)
                                         << QVariant(352.0);
        // Text that is no number ends at the lower bound 300, not at the default 352 that NaN
        // gives.
        QTest::newRow("height of the wrong kind") << height << QVariant(QStringLiteral("tall"))
                                                  << QByteArray("barHeight") << QVariant(300.0) << QVariant(300.0);
        QTest::newRow("height in range") << height << QVariant(400.5) << QByteArray("barHeight") << QVariant(400.5)
                                         << QVariant(400.5);
        QTest::newRow("theme vibrant") << themeKey << QVariant(1) << QByteArray("clipColorTheme")
                                       << theme(ClipColorTheme::vibrant) << QVariant(1);
        QTest::newRow("theme accent shades") << themeKey << QVariant(2) << QByteArray("clipColorTheme")
                                             << theme(ClipColorTheme::accentShades) << QVariant(2);
        // A number outside the known themes shows the default one but stays in the store.
        QTest::newRow("unknown theme") << themeKey << QVariant(7) << QByteArray("clipColorTheme")
                                       << theme(ClipColorTheme::default_) << QVariant(7);
        QTest::newRow("negative theme") << themeKey << QVariant(-1) << QByteArray("clipColorTheme")
                                        << theme(ClipColorTheme::default_) << QVariant(-1);
        // The accent is not checked while loading; whoever uses it must expect text that is not a
        // colour.
        QTest::newRow("accent not a colour")
            << QStringLiteral("clipColorAccentHex") << QVariant(QStringLiteral("blue"))
            << QByteArray("clipColorAccentHex") << QVariant(QStringLiteral("blue")) << QVariant(QStringLiteral("blue"));
        // The result is false although the registered default is true, and although QVariant's own
        // conversion would take this text as true.
        QTest::newRow("boolean of the wrong kind reads false")
            << QStringLiteral("hideOnClickOutside") << QVariant(QStringLiteral("maybe"))
            << QByteArray("hideOnClickOutside") << QVariant(false) << QVariant(QStringLiteral("maybe"));
        // Read as false it would keep what password managers mark as concealed.
        QTest::newRow("concealed-copy switch of the wrong kind stays on")
            << QStringLiteral("ignoreConcealed") << QVariant(QStringLiteral("maybe")) << QByteArray("ignoreConcealed")
            << QVariant(true) << QVariant(QStringLiteral("maybe"));
    }

    void loadRepairs() {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QByteArray, name);
        QFETCH(QVariant, loaded);
        QFETCH(QVariant, storedAfter);
        SettingsHarness h;
        // Only this one key is stored, so every other setting loads from its default and cannot
        // add writes of its own.
        h.defaults->setValue(key, stored);
        h.defaults->writes.clear();
        const Settings& s = h.make();
        // The value is read by property name, so one test body serves every type; an unknown name
        // would give an invalid variant and fail the comparison.
        QCOMPARE(s.property(name.constData()), loaded);
        QCOMPARE(h.stored(key), storedAfter);
        // Only a repaired bar height is written back while loading.
        const bool writtenBack = storedAfter != stored;
        // The expected log follows from the row: a height of 1000 stored as 720 expects one write
        // of barHeight, while a limit of 5 that stays 5 expects none.
        QCOMPARE(h.defaults->writes, writtenBack ? QStringList{key} : QStringList{});
    }

    // A stored Paste Bar shortcut held without Command, Option or Control is damaged: registered as it
    // stands it would take its key from every application. It reads as the default, stays in the file
    // untouched, and is reported so that the user can be told. Any other stored value loads as it is and
    // silently, also one the recorder would not have given.
    void storedActivationShortcut_data() {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("bare A") << 0 << 0 << true;
        QTest::newRow("Shift+A") << 0 << 512 << true;
        QTest::newRow("bare key no key has") << 999 << 0 << true;
        // The mask is 257: the Command bit is enough to make the shortcut acceptable, and the
        // unknown bit 1 is kept instead of being masked out.
        QTest::newRow("unknown modifier bit with Command") << 9 << (256 | 1) << false;
        QTest::newRow("no such key with Command") << 999 << 256 << false;
        // A clash with another shortcut is not damage: this one and the keypad row below equal the
        // Ask AI default or its Enter twin, and both load as stored.
        QTest::newRow("the Ask AI shortcut") << 36 << 256 << false;
        QTest::newRow("the Ask AI shortcut's keypad Enter") << 76 << 256 << false;
        QTest::newRow("Option+A") << 0 << 2048 << false;
        QTest::newRow("Control+A") << 0 << 4096 << false;
        QTest::newRow("Command+Shift+A") << 0 << 768 << false;
        // Key code -1 is a shortcut the user has removed. It has no modifier either, so it must be
        // exempted from the rule, or removing the shortcut would bring the default back on the
        // next start.
        QTest::newRow("not set") << -1 << 0 << false;
        QTest::newRow("not set, Shift left in the mask") << -1 << 512 << false;
    }
    void storedActivationShortcut() {
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        QFETCH(bool, damaged);
        SettingsHarness h;
        h.defaults->setValue(QStringLiteral("hotkeyKeyCode"), keyCode);
        h.defaults->setValue(QStringLiteral("hotkeyModifiers"), modifiers);
        h.defaults->writes.clear();
        const Settings& s = h.make();
        QCOMPARE(s.activationShortcutDamaged(), damaged);
        const BarAIShortcut loaded{s.hotkeyKeyCode(), s.hotkeyModifiers()};
        // Key and modifiers are replaced as a pair: 0 with 512 loads as 9 with 4608, not as the
        // stored key with the default modifiers.
        QCOMPARE(loaded, damaged ? (BarAIShortcut{9, 4608}) : (BarAIShortcut{keyCode, modifiers}));
        QCOMPARE(h.stored(QStringLiteral("hotkeyKeyCode")), QVariant(keyCode));
        QCOMPARE(h.stored(QStringLiteral("hotkeyModifiers")), QVariant(modifiers));
        QCOMPARE(h.hotkeyReloads, 0);
        QVERIFY(!h.defaults->writes.contains(QStringLiteral("hotkeyKeyCode")));
    }

    void ignoredIdsLoseEmptyEntriesOnly() {
        SettingsHarness h;
        // Order and repeats matter here: of b, empty, a, b only the empty entry goes, leaving b,
        // a, b. The stored list keeps its four entries.
        const QStringList stored{QStringLiteral("b"), QString(), QStringLiteral("a"), QStringLiteral("b")};
        h.defaults->setValue(QStringLiteral("ignoredSourceAppBundleIDs"), stored);
        const Settings& s = h.make();
        QCOMPARE(s.ignoredSourceAppBundleIDs(),
                 (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(h.stored(QStringLiteral("ignoredSourceAppBundleIDs")).toStringList(), stored);

        SettingsHarness other;
        // A number in place of the list gives an empty list, so no application is ignored by
        // accident.
        other.defaults->setValue(QStringLiteral("ignoredSourceAppBundleIDs"), 5);
        QCOMPARE(other.make().ignoredSourceAppBundleIDs(), QStringList());
    }

    // A browser-links shortcut is checked against the activation and Ask AI shortcuts loaded with
    // it. In the cleared rows it is unusable or already taken; the other rows keep it or fall back
    // to the default without writing.
    void browserShortcutCheck_data() {
        QTest::addColumn<QVariant>("browser"); // the stored document; invalid: none
        QTest::addColumn<int>("activationKey");
        QTest::addColumn<int>("activationModifiers");
        QTest::addColumn<QByteArray>("askAI");
        QTest::addColumn<bool>("cleared");

        const QByteArray askDefault = json(36, 256);
        // The spaces in this document are deliberate: toJson() need not write them, so decoding
        // and rewriting the value would show in the comparison of the stored bytes.
        QTest::newRow("valid, kept") << QVariant(QByteArray(R"({ "keyCode": 40, "modifiers": 4352 })")) << 9 << 4608
                                     << askDefault << false;
        QTest::newRow("absent gives the default") << QVariant() << 9 << 4608 << askDefault << false;
        QTest::newRow("undecodable gives the default") << QVariant(QByteArray("{")) << 9 << 4608 << askDefault << false;
        QTest::newRow("same as activation") << QVariant(json(40, 4352)) << 40 << 4352 << askDefault << true;
        // Key codes 36 and 76, Return and the keypad's Enter, count as the same key, so equal
        // modifiers make a clash. The Ask AI row below tests the same pair.
        QTest::newRow("Return vs keypad Enter activation")
            << QVariant(json(36, 4352)) << 76 << 4352 << askDefault << true;
        // The default goes through the same check as a stored value: with nothing stored it would
        // be 37 with 6400, which the activation shortcut already holds, so it is cleared.
        QTest::newRow("default against an activation that took it") << QVariant() << 37 << 6400 << askDefault << true;
        QTest::newRow("same as Ask AI") << QVariant(json(40, 4352)) << 9 << 4608 << json(40, 4352) << true;
        QTest::newRow("Ask AI keypad Enter") << QVariant(json(36, 4352)) << 9 << 4608 << json(76, 4352) << true;
        // 2048 is Option alone. That is enough for the activation shortcut but not for this one,
        // which needs Command or Control.
        QTest::newRow("without Command or Control") << QVariant(json(37, 2048)) << 9 << 4608 << askDefault << true;
        QTest::newRow("reserved") << QVariant(json(12, 256)) << 9 << 4608 << askDefault << true;
        QTest::newRow("key without a name") << QVariant(json(50, 4352)) << 9 << 4608 << askDefault << true;
        // An unset shortcut has no modifier either, but it is not treated as invalid, so no
        // needless write follows.
        QTest::newRow("not set stays") << QVariant(json(-1, 0)) << 9 << 4608 << askDefault << false;
    }

    void browserShortcutCheck() {
        QFETCH(QVariant, browser);
        QFETCH(int, activationKey);
        QFETCH(int, activationModifiers);
        QFETCH(QByteArray, askAI);
        QFETCH(bool, cleared);
        SettingsHarness h;
        // For the rows without a document an invalid variant is stored, which must load like an
        // absent value.
        h.defaults->setValue(QStringLiteral("browserLinksShortcut"), browser);
        h.defaults->setValue(QStringLiteral("hotkeyKeyCode"), activationKey);
        h.defaults->setValue(QStringLiteral("hotkeyModifiers"), activationModifiers);
        h.defaults->setValue(QStringLiteral("askAIShortcut"), askAI);
        h.defaults->writes.clear();
        const Settings& s = h.make();
        if (cleared) {
            QCOMPARE(s.browserLinksShortcut(), BarAIShortcut{});
            // Exactly one write is expected: clearing is saved, so the clash does not have to be
            // settled again on the next start, and the other two shortcuts are not touched.
            QCOMPARE(h.defaults->writes, QStringList{QStringLiteral("browserLinksShortcut")});
            QCOMPARE(h.stored(QStringLiteral("browserLinksShortcut")).toByteArray(), json(-1, 0));
        } else {
            QVERIFY(h.defaults->writes.isEmpty());
            QCOMPARE(h.stored(QStringLiteral("browserLinksShortcut")), browser);
            // The expectation follows the loader: a document that decodes is taken as it is, while
            // an absent one or the lone "{" leaves the default 37 with 6400.
            const auto decoded = browser.isValid() ? BarAIShortcut::fromJson(browser.toByteArray()) : std::nullopt;
            QCOMPARE(s.browserLinksShortcut(), decoded.value_or(BarAIShortcut{37, 6400}));
        }
        // Clearing a shortcut during loading must not call the re-registration callback, not even
        // in the rows that write.
        QCOMPARE(h.browserReloads, 0);
    }

    // The INI file as the desktop build stores it: text values, a list written by hand.
    void loadRepairsFromIniFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quillfen.conf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\n"
                       "barHeight=nan\n"
                       "historyRetentionDays=-3\n"
                       "historyLimit=5\n"
                       "ignoredSourceAppBundleIDs=com.b, , com.a, com.b\n"
                       "playSound=true\n"
                       "hideOnClickOutside=false\n"
                       "historyRetentionMode=bogus\n"
                       "clipColorTheme=7\n"
                       "hotkeyKeyCode=99999999999\n"
                       "quickPasteModifier=512\n"
                       "plainTextModifier=512\n");
        }
        {
            // The inner scope ends the settings and their defaults before the file is opened again
            // below, so the second reader sees what reached the disk and not shared memory.
            auto defaults = std::make_shared<SettingsUserDefaults>(path);
            const auto ok = [] { return true; };
            Settings s(defaults, ok, ok, Settings::SideEffects{[](bool) {}, [](bool) {}});
            QCOMPARE(s.barHeight(), 352.0);
            QCOMPARE(s.historyRetentionDays(), 0);
            // Below anything an assignment stores, but a whole number: loaded as it is.
            QCOMPARE(s.historyLimit(), 5);
            // The blank between two commas in the hand-written list is an empty entry and is
            // dropped; the repeated com.b stays.
            QCOMPARE(s.ignoredSourceAppBundleIDs(),
                     (QStringList{QStringLiteral("com.b"), QStringLiteral("com.a"), QStringLiteral("com.b")}));
            QVERIFY(s.playSound());
            QVERIFY(!s.hideOnClickOutside());
            QCOMPARE(s.historyRetentionMode(), HistoryRetentionMode::itemCount);
            QCOMPARE(s.clipColorTheme(), ClipColorTheme::default_);
            // Beyond any key code, yet held with the default modifiers: loaded as it is, and never grabbed.
            QCOMPARE(s.hotkeyKeyCode(), INT_MAX);
            QCOMPARE(s.hotkeyModifiers(), 4608);
            QVERIFY(!s.activationShortcutDamaged());
            // Both modifiers are stored as 512; loading keeps the equal pair and does not move
            // either to its default.
            QCOMPARE(s.quickPasteModifier(), 512);
            QCOMPARE(s.plainTextModifier(), 512);
            defaults->synchronize();
        }
        // A new reader over the same path shows that only the bar height was corrected: nan became
        // 352, while -3, the unknown mode and all four list entries, the empty one included, are
        // still there.
        SettingsUserDefaults reread(path);
        QCOMPARE(reread.doubleValue(QStringLiteral("barHeight")), 352.0);
        QCOMPARE(reread.integer(QStringLiteral("historyRetentionDays")), -3);
        QCOMPARE(reread.string(QStringLiteral("historyRetentionMode")), QStringLiteral("bogus"));
        QCOMPARE(reread.stringList(QStringLiteral("ignoredSourceAppBundleIDs"))->size(), 4);
    }

    // A settings file that cannot be read (a pipe in its place) gives the defaults, but not the
    // default history limit: it is not the user's, so retention keeps every clip.
    void unreadableSettingsFileKeepsEveryClip() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quillfen.conf"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // The writer is set up before the defaults look at the path, because a plain open of a
        // pipe for reading waits for a writing end.
        const PipeWriter writer(path);
        auto defaults = std::make_shared<SettingsUserDefaults>(path);
        const auto ok = [] { return true; };
        Settings s(defaults, ok, ok, Settings::SideEffects{[](bool) {}, [](bool) {}});
        QVERIFY(!s.storedValuesReadable());
        // With readable storage and no stored limit this would be 500, and retention could delete
        // clips beyond a number the user did not choose.
        QCOMPARE(s.historyLimit(), Settings::noHistoryLimit);
        QCOMPARE(s.barHeight(), 352.0);
        // An assignment still takes effect for this run; only saving it fails, which synchronize()
        // reports below.
        s.setHistoryLimit(40);
        QCOMPARE(s.historyLimit(), 40);
        QVERIFY(!defaults->synchronize());
    }

    // Something that is not a regular file in place of the settings file or its lock is left alone;
    // the user is told in a window, once, not only on standard error and in the system log.
    void aFileLeftAloneIsToldInTheProgram_data() {
        // The place column says what stands where: "lock" rows put a pipe or folder at the lock's
        // path, "file" rows at that of the settings file, and "later" means only after the
        // settings have loaded.
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("named"); // the file the notice names, relative to the folder
        QTest::newRow("lock is a pipe at start") << "lock pipe"
                                                 << "Quillfen cannot save its settings."
                                                 << "Quillfen.conf.lock";
        QTest::newRow("lock is a folder at start") << "lock folder"
                                                   << "Quillfen cannot save its settings."
                                                   << "Quillfen.conf.lock";
        QTest::newRow("file becomes a folder in the run") << "file folder later"
                                                          << "Quillfen cannot save its settings."
                                                          << "Quillfen.conf";
        QTest::newRow("file is a pipe at start") << "file pipe"
                                                 << "Quillfen could not read its settings."
                                                 << "Quillfen.conf";
    }
    void aFileLeftAloneIsToldInTheProgram() {
        QFETCH(QString, place);
        QFETCH(QString, title);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quillfen.conf"));
        const QString lock = path + QStringLiteral(".lock");
        if (place == QLatin1String("file pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            // The other rows need a regular, readable settings file, so that a notice can only
            // come from the lock or from the later replacement.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nhistoryLimit=30\n");
        }
        if (place == QLatin1String("lock pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
        } else if (place == QLatin1String("lock folder")) {
            QVERIFY(QDir().mkpath(lock));
        }
        // Both paths get a writer whatever the row put there: a pipe, a regular file, a folder or,
        // for the lock, nothing at all.
        const PipeWriter fileWriter(path);
        const PipeWriter lockWriter(lock);

        Platform::Services& services = Platform::services();
        const std::shared_ptr<UserDefaults> before = services.userDefaults;
        // The guard also runs when a check fails and returns early. It removes the notices, then
        // drops the shared settings built over this folder, and puts the previous defaults back,
        // so that later tests do not work on a deleted directory.
        const auto restore = qScopeGuard([&services, before] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (qobject_cast<QMessageBox*>(widget)) {
                    delete widget;
                }
            }
            Settings::setShared(nullptr);
            services.userDefaults = before;
        });
        services.userDefaults = std::make_shared<SettingsUserDefaults>(path);
        // Any shared settings from earlier are dropped after the defaults are swapped, so that
        // shared() builds new ones over this row's file.
        Settings::setShared(nullptr);
        Settings& s = Settings::shared();
        // Two changes and two failed saves in one run: the second failure is what tests that the
        // notice is shown only once.
        if (place == QLatin1String("file folder later")) {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkpath(path));
            s.setHistoryLimit(40);
            QVERIFY(!services.userDefaults->synchronize());
            s.setHistoryLimit(60);
            QVERIFY(!services.userDefaults->synchronize());
        }
        // Message boxes are found among the program's top-level windows, and hidden ones do not
        // count as told.
        const auto notices = [] {
            QList<QMessageBox*> boxes;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    boxes.append(box);
                }
            }
            return boxes;
        };
        QTRY_COMPARE(notices().size(), 1);
        // The wait above succeeds as soon as one notice is up. Running the event loop for another
        // 50 ms gives a second one time to appear before the count is checked again.
        QTest::qWait(50);
        const QList<QMessageBox*> shown = notices();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->text(), title);
        // The path as a word of its own: the lock's path begins with the file's.
        const QRegularExpression word(
            QStringLiteral("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(dir.filePath(named))));
        QVERIFY2(shown.first()->informativeText().contains(word), qPrintable(shown.first()->informativeText()));
        // In the "file" rows the pipe or folder must still be there, not replaced by a regular
        // file; in the "lock" rows the settings file is regular from the start.
        QVERIFY(!QFileInfo(path).isFile() || place.startsWith(QLatin1String("lock")));
    }
};

QUILLFEN_TEST(SettingsLoadTest)
#include "SettingsLoadTest.moc"
