/*
 * Checks what the Settings setters keep, store and announce. An assigned value is first
 * normalised, for example raised to a minimum, and the result is what the getter returns and the
 * defaults receive; change signals depend on whether that result differs from the former value,
 * while writes and side effects also happen for equal values. The harness records writes, effects
 * and reloads, and the last case replaces it with a real settings file that is opened twice.
 */
#include "Platform/X11/SettingsUserDefaults.h"
#include "Settings/Model/SettingsFixture.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class SettingsWriteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void historyLimitKeepsItsMinimum_data() {
        QTest::addColumn<int>("assigned");
        QTest::addColumn<int>("expected");
        QTest::newRow("above") << 21 << 21;
        QTest::newRow("minimum") << 20 << 20;
        QTest::newRow("just below") << 19 << 20;
        QTest::newRow("negative") << -5 << 20;
        // The extreme value would expose arithmetic that overflows before the minimum is applied.
        QTest::newRow("smallest int") << INT_MIN << 20;
    }

    void historyLimitKeepsItsMinimum() {
        QFETCH(int, assigned);
        QFETCH(int, expected);
        SettingsHarness h;
        Settings& s = h.make();
        QSignalSpy spy(&s, &Settings::historyLimitChanged);
        s.setHistoryLimit(assigned);
        QCOMPARE(s.historyLimit(), expected);
        QCOMPARE(h.stored(QStringLiteral("historyLimit")), QVariant(expected));
        // One signal per row shows that raising 19 to 20 is not announced in two steps. It also
        // relies on the initial limit being neither 20 nor 21.
        QCOMPARE(spy.count(), 1);
    }

    // A stored 5 loads as 5; assigning it afterwards settles on the minimum.
    void storedLimitBelowMinimumIsRepairedOnAssignment() {
        SettingsHarness h;
        h.defaults->setValue(QStringLiteral("historyLimit"), 5);
        // Seeding counts as a write, so it is cleared to let the later check show that loading
        // alone leaves the stored 5 untouched.
        h.defaults->writes.clear();
        Settings& s = h.make();
        QCOMPARE(s.historyLimit(), 5);
        QVERIFY(h.defaults->writes.isEmpty());
        QSignalSpy spy(&s, &Settings::historyLimitChanged);
        // The assigned 5 equals the current 5, yet the limit becomes 20 and is announced, so the
        // setter must not return early on an equal argument.
        s.setHistoryLimit(5);
        QCOMPARE(s.historyLimit(), 20);
        QCOMPARE(h.stored(QStringLiteral("historyLimit")), QVariant(20));
        QCOMPARE(spy.count(), 1);
        s.setHistoryLimit(20);
        QCOMPARE(h.stored(QStringLiteral("historyLimit")), QVariant(20));
        // 19 is raised to 20, which equals the current limit, so the signal count stays at 1.
        s.setHistoryLimit(19);
        QCOMPARE(s.historyLimit(), 20);
        QCOMPARE(spy.count(), 1);
    }

    void negativeDaysBecomeZero() {
        SettingsHarness h;
        Settings& s = h.make();
        // The correction reaches the store too, so a negative number of days is not loaded at the
        // next start.
        s.setHistoryRetentionDays(-1);
        QCOMPARE(s.historyRetentionDays(), 0);
        QCOMPARE(h.stored(QStringLiteral("historyRetentionDays")), QVariant(0));
    }

    void barHeightIsClamped_data() {
        QTest::addColumn<double>("assigned");
        QTest::addColumn<double>("expected");
        QTest::newRow("in range") << 500.0 << 500.0;
        QTest::newRow("above") << 1000.0 << 720.0;
        QTest::newRow("below") << 299.5 << 300.0;
        QTest::newRow("zero") << 0.0 << 300.0;
        // Non-finite input falls back to 352 instead of the nearest bound: a plain clamp would
        // turn minus infinity into 300.
        QTest::newRow("not a number") << qQNaN() << 352.0;
        QTest::newRow("infinite") << -qInf() << 352.0;
    }

    void barHeightIsClamped() {
        QFETCH(double, assigned);
        QFETCH(double, expected);
        SettingsHarness h;
        Settings& s = h.make();
        s.setBarHeight(assigned);
        QCOMPARE(s.barHeight(), expected);
        QCOMPARE(h.stored(QStringLiteral("barHeight")), QVariant(expected));
    }

    // An equal assignment notifies nobody but still writes and still runs the property's effect.
    void equalAssignmentWritesWithoutNotifying() {
        SettingsHarness h;
        Settings& s = h.make();
        QSignalSpy playSound(&s, &Settings::playSoundChanged);
        QSignalSpy login(&s, &Settings::launchAtLoginChanged);
        s.setPlaySound(false);
        s.setLaunchAtLogin(false);
        QCOMPARE(playSound.count(), 0);
        QCOMPARE(login.count(), 0);
        QCOMPARE(h.stored(QStringLiteral("playSound")), QVariant(false));
        // Only the login entry appears: assigning playSound wrote its value but ran no recorded
        // effect.
        QCOMPARE(h.effects, (QList<QPair<QString, bool>>{{QStringLiteral("login"), false}}));
    }

    void writesTheStoredKinds() {
        SettingsHarness h;
        Settings& s = h.make();
        QSignalSpy mode(&s, &Settings::historyRetentionModeChanged);
        s.setHistoryRetentionMode(HistoryRetentionMode::timeInterval);
        s.setClipColorTheme(ClipColorTheme::accentShades);
        s.setClipColorAccentHex(QStringLiteral("#123456"));
        s.setOnboarded(true);
        QCOMPARE(mode.count(), 1);
        // The retention mode is stored by name and the colour theme by number, so renaming the one
        // or renumbering the other would change what existing settings files mean.
        QCOMPARE(h.stored(QStringLiteral("historyRetentionMode")), QVariant(QStringLiteral("timeInterval")));
        QCOMPARE(h.stored(QStringLiteral("clipColorTheme")), QVariant(2));
        QCOMPARE(h.stored(QStringLiteral("clipColorAccentHex")), QVariant(QStringLiteral("#123456")));
        QCOMPARE(h.stored(QStringLiteral("onboarded")), QVariant(true));
    }

    void sideEffectsFollowTheirSettings() {
        SettingsHarness h;
        Settings& s = h.make();
        QSignalSpy icon(&s, &Settings::showMenuBarIconChanged);
        s.setShowMenuBarIcon(false);
        s.setLaunchAtLogin(true);
        QCOMPARE(icon.count(), 1);
        QCOMPARE(h.stored(QStringLiteral("showMenuBarIcon")), QVariant(false));
        QCOMPARE(h.stored(QStringLiteral("launchAtLogin")), QVariant(true));
        // The effects receive the new values and appear in the order of the assignments.
        QCOMPARE(h.effects,
                 (QList<QPair<QString, bool>>{{QStringLiteral("statusItem"), false}, {QStringLiteral("login"), true}}));
    }

    // Taking the other mask hands it the old one; the other key is written first.
    void quickPasteAndPlainTextSwap() {
        SettingsHarness h;
        Settings& s = h.make();
        QSignalSpy quick(&s, &Settings::quickPasteModifierChanged);
        QSignalSpy plain(&s, &Settings::plainTextModifierChanged);
        // The list of writes is compared exactly below, so it must hold nothing from the setup.
        h.defaults->writes.clear();
        s.setQuickPasteModifier(512);
        QCOMPARE(s.quickPasteModifier(), 512);
        QCOMPARE(s.plainTextModifier(), 256);
        QCOMPARE(quick.count(), 1);
        QCOMPARE(plain.count(), 1);
        QCOMPARE(h.defaults->writes,
                 (QStringList{QStringLiteral("plainTextModifier"), QStringLiteral("quickPasteModifier")}));
        QCOMPARE(h.stored(QStringLiteral("plainTextModifier")), QVariant(256));
        QCOMPARE(h.stored(QStringLiteral("quickPasteModifier")), QVariant(512));

        h.defaults->writes.clear();
        // The second swap starts from 512 and 256 and runs through the other setter, so the order
        // of the two writes is reversed as well.
        s.setPlainTextModifier(512);
        QCOMPARE(s.quickPasteModifier(), 256);
        QCOMPARE(s.plainTextModifier(), 512);
        QCOMPARE(h.defaults->writes,
                 (QStringList{QStringLiteral("quickPasteModifier"), QStringLiteral("plainTextModifier")}));
    }

    void equalStoredMasksSwapNothingOnEqualAssignment() {
        SettingsHarness h;
        // Two equal masks in the store are loaded as they are; the rule that they differ is
        // applied on assignment, not on loading.
        h.defaults->setValue(QStringLiteral("quickPasteModifier"), 2048);
        h.defaults->setValue(QStringLiteral("plainTextModifier"), 2048);
        Settings& s = h.make();
        s.setQuickPasteModifier(2048);
        QCOMPARE(s.plainTextModifier(), 2048);
        // No other setting holds 256, so nothing is handed over: plain text keeps 2048 and the two
        // masks differ again.
        s.setQuickPasteModifier(256);
        QCOMPARE(s.quickPasteModifier(), 256);
        QCOMPARE(s.plainTextModifier(), 2048);
    }

    void ignoredAppsStaySortedAndUnique() {
        SettingsHarness h;
        Settings& s = h.make();
        QSignalSpy spy(&s, &Settings::ignoredSourceAppBundleIDsChanged);
        s.addIgnoredSourceApp(QStringLiteral("com.b"));
        s.addIgnoredSourceApp(QStringLiteral("com.a"));
        QCOMPARE(s.ignoredSourceAppBundleIDs(), (QStringList{QStringLiteral("com.a"), QStringLiteral("com.b")}));
        QCOMPARE(spy.count(), 2);
        // A duplicate and an empty identifier are both ignored, so the signal count stays at 2.
        s.addIgnoredSourceApp(QStringLiteral("com.a"));
        s.addIgnoredSourceApp(QString());
        QCOMPARE(spy.count(), 2);
        // Comparison is case-sensitive: Com.a is a new entry, and it sorts first because capital C
        // comes before small c by character code.
        s.addIgnoredSourceApp(QStringLiteral("Com.a"));
        const QStringList expected{QStringLiteral("Com.a"), QStringLiteral("com.a"), QStringLiteral("com.b")};
        QCOMPARE(s.ignoredSourceAppBundleIDs(), expected);
        QCOMPARE(h.stored(QStringLiteral("ignoredSourceAppBundleIDs")).toStringList(), expected);
        s.removeIgnoredSourceApp(QStringLiteral("org.missing"));
        QCOMPARE(s.ignoredSourceAppBundleIDs(), expected);
    }

    void removeTakesEveryCopyAndDirectAssignmentKeepsOrder() {
        SettingsHarness h;
        Settings& s = h.make();
        // Sorting and removing duplicates belong to addIgnoredSourceApp; a direct assignment
        // stores z, a, z as given, so removal has to cope with repeated entries and takes both
        // z's.
        s.setIgnoredSourceAppBundleIDs({QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("z")});
        QCOMPARE(h.stored(QStringLiteral("ignoredSourceAppBundleIDs")).toStringList(),
                 (QStringList{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("z")}));
        s.removeIgnoredSourceApp(QStringLiteral("z"));
        QCOMPARE(s.ignoredSourceAppBundleIDs(), QStringList{QStringLiteral("a")});
        QCOMPARE(h.stored(QStringLiteral("ignoredSourceAppBundleIDs")).toStringList(),
                 QStringList{QStringLiteral("a")});
    }

    // Direct assignments of the shortcut fields: the activation fields re-register, the two
    // JSON shortcuts are only written.
    void directShortcutAssignments() {
        SettingsHarness h;
        Settings& s = h.make();
        QSignalSpy display(&s, &Settings::hotkeyDisplayChanged);
        s.setHotkeyKeyCode(11);
        QCOMPARE(h.hotkeyReloads, 1);
        QCOMPARE(display.count(), 1);
        QCOMPARE(s.hotkeyDisplay(), QStringLiteral("Super+Shift+B"));
        // The mask is already 4608, so the display is not announced again, but registration still
        // runs. This differs from setActivationShortcut, which does nothing for an unchanged pair.
        s.setHotkeyModifiers(4608);
        QCOMPARE(h.hotkeyReloads, 2);
        QCOMPARE(display.count(), 1);

        s.setAskAIShortcut(BarAIShortcut{14, 256});
        s.assignBrowserLinksShortcut(BarAIShortcut{12, 256});
        // The literals fix the stored JSON exactly: field names, their order and no spaces. A
        // helper built on toJson would not notice a change of format.
        QCOMPARE(h.stored(QStringLiteral("askAIShortcut")).toByteArray(),
                 QByteArray(R"({"keyCode":14,"modifiers":256})"));
        QCOMPARE(h.stored(QStringLiteral("browserLinksShortcut")).toByteArray(),
                 QByteArray(R"({"keyCode":12,"modifiers":256})"));
        QCOMPARE(h.browserReloads, 0);
        QCOMPARE(h.hotkeyReloads, 2);

        // The modifiers are still 4608 here, so the key code alone decides that the shortcut
        // counts as not set.
        s.setHotkeyKeyCode(-1);
        QCOMPARE(s.hotkeyDisplay(), QStringLiteral("Not Set"));
    }

    // Every kind survives the INI file and a new start.
    void valuesSurviveARestart() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quillfen.conf"));
        // Every registration is reported as accepted; a false result would make the two shortcut
        // setters roll back and return false.
        const auto ok = [] { return true; };
        const Settings::SideEffects none{[](bool) {}, [](bool) {}};
        {
            // The inner scope destroys the first Settings and its store before the file is opened
            // again, so the values checked below cannot come from shared memory.
            auto defaults = std::make_shared<SettingsUserDefaults>(path);
            Settings s(defaults, ok, ok, none);
            s.setHistoryLimit(42);
            s.setHistoryRetentionMode(HistoryRetentionMode::timeInterval);
            // 456.5 lies between 300 and 720, so clamping leaves it alone, and its fraction shows
            // that the height is not stored as a whole number.
            s.setBarHeight(456.5);
            s.setPlaySound(true);
            s.setIgnoredSourceAppBundleIDs({QStringLiteral("org.gnome.Terminal")});
            s.setAskAIShortcut(BarAIShortcut{14, 4352});
            // The three shortcuts must differ from one another, because these two setters refuse
            // clashes: 14 and 40 share the mask 4352, and 11 uses 4608.
            QVERIFY(s.setBrowserLinksShortcut(BarAIShortcut{40, 4352}));
            QVERIFY(s.setActivationShortcut(BarAIShortcut{11, 4608}));
            s.setClipColorTheme(ClipColorTheme::vibrant);
            // Pending values are flushed explicitly, so the file is complete before the second
            // store reads it.
            defaults->synchronize();
        }
        // Reading goes through a new store on the same path, so numbers, flags, lists, enums and
        // JSON shortcuts must each convert back from their text in the file.
        Settings s(std::make_shared<SettingsUserDefaults>(path), ok, ok, none);
        QCOMPARE(s.historyLimit(), 42);
        QCOMPARE(s.historyRetentionMode(), HistoryRetentionMode::timeInterval);
        QCOMPARE(s.barHeight(), 456.5);
        QVERIFY(s.playSound());
        QCOMPARE(s.ignoredSourceAppBundleIDs(), QStringList{QStringLiteral("org.gnome.Terminal")});
        QCOMPARE(s.askAIShortcut(), (BarAIShortcut{14, 4352}));
        QCOMPARE(s.browserLinksShortcut(), (BarAIShortcut{40, 4352}));
        QCOMPARE(s.hotkeyKeyCode(), 11);
        QCOMPARE(s.hotkeyModifiers(), 4608);
        QCOMPARE(s.clipColorTheme(), ClipColorTheme::vibrant);
    }
};

QUILLFEN_TEST(SettingsWriteTest)
#include "SettingsWriteTest.moc"
