/*
 * Checks how shortcut changes on Settings are validated, stored, registered and rolled back. Most
 * cases use SettingsHarness, which scripts the result of each reload and counts them, so a refusal
 * before registration (no reload) can be told from a refusal by registration (two reloads). The
 * last two cases run Settings against a real HotKeyCenter with recorded keys, where the reload
 * callbacks read the new values back from Settings.
 */
#include "Hotkey/HotKeyCenter.h"
#include "Platform/Offline/RecordingGlobalHotKeys.h"
#include "Platform/PlatformServices.h"
#include "Settings/Model/SettingsFixture.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Uses the same toJson as the expected values' type, so comparisons made with it check which
// shortcut was stored, not how the JSON is spelled.
QByteArray json(int keyCode, int modifiers) {
    return BarAIShortcut{keyCode, modifiers}.toJson();
}

} // namespace

class SettingsShortcutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fresh settings already hold 9 with 4608, so the setter succeeds without a write or a
    // reload.
    void activationUnchangedNeedsNoRegistration() {
        SettingsHarness h;
        Settings& s = h.make();
        QVERIFY(s.setActivationShortcut(BarAIShortcut{9, 4608}));
        QCOMPARE(h.hotkeyReloads, 0);
        QVERIFY(h.defaults->writes.isEmpty());
    }

    void activationCollidingWithBrowserLinksIsRefused_data() {
        QTest::addColumn<int>("keyCode");
        QTest::newRow("same key") << 37;
        QTest::newRow("keypad Enter against Return") << 76;
    }

    void activationCollidingWithBrowserLinksIsRefused() {
        QFETCH(int, keyCode);
        SettingsHarness h;
        Settings& s = h.make();
        // The keypad row stores 36 and then tries 76, so the two codes must count as one key for
        // the clash to be found; the other row uses 37 on both sides. Assigning directly skips
        // validation but does write, hence the clearing that follows.
        s.assignBrowserLinksShortcut(BarAIShortcut{keyCode == 76 ? 36 : 37, 6400});
        h.defaults->writes.clear();
        QSignalSpy spy(&s, &Settings::hotkeyKeyCodeChanged);
        QVERIFY(!s.setActivationShortcut(BarAIShortcut{keyCode, 6400}));
        QCOMPARE(s.hotkeyKeyCode(), 9);
        // No signal at all means the clash is found before any field changes, not undone
        // afterwards.
        QCOMPARE(spy.count(), 0);
        QVERIFY(h.defaults->writes.isEmpty());
        QCOMPARE(h.hotkeyReloads, 0);
    }

    // Key code and mask are written, then registered once as a pair.
    void activationChangeRegistersOnce() {
        SettingsHarness h;
        Settings& s = h.make();
        QSignalSpy display(&s, &Settings::hotkeyDisplayChanged);
        QVERIFY(s.setActivationShortcut(BarAIShortcut{11, 256 + 4096}));
        QCOMPARE(h.hotkeyReloads, 1);
        QCOMPARE(h.stored(QStringLiteral("hotkeyKeyCode")), QVariant(11));
        QCOMPARE(h.stored(QStringLiteral("hotkeyModifiers")), QVariant(4352));
        QCOMPARE(s.hotkeyDisplay(), QStringLiteral("Super+Ctrl+B"));
        // Both fields change, 9 to 11 and 4608 to 4352, and each one announces the display text,
        // although registration ran only once.
        QCOMPARE(display.count(), 2);
    }

    void refusedActivationRestoresThePrevious() {
        SettingsHarness h;
        Settings& s = h.make();
        // Results are used up in order: the first reload refuses the new pair, the second accepts
        // the restored one.
        h.hotkeyResults = {false, true};
        QVERIFY(!s.setActivationShortcut(BarAIShortcut{11, 4352}));
        QCOMPARE(s.hotkeyKeyCode(), 9);
        QCOMPARE(s.hotkeyModifiers(), 4608);
        // The stored pair has to go back as well, or the next start would load the refused
        // shortcut.
        QCOMPARE(h.stored(QStringLiteral("hotkeyKeyCode")), QVariant(9));
        QCOMPARE(h.stored(QStringLiteral("hotkeyModifiers")), QVariant(4608));
        QCOMPARE(h.hotkeyReloads, 2);
    }

    void browserLinksValidationAndClashes_data() {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Option-L lacks Command or Control") << 37 << 2048;
        QTest::newRow("the activation shortcut") << 9 << 4608;
        QTest::newRow("reserved") << 18 << 4096;
        QTest::newRow("the Ask AI shortcut") << 40 << 4352;
        QTest::newRow("Ask AI by keypad Enter") << 76 << 4352;
    }

    void browserLinksValidationAndClashes() {
        QFETCH(int, keyCode);
        QFETCH(int, modifiers);
        SettingsHarness h;
        // Seeded before make() because stored values are read when Settings is built. The row with
        // 76 gets 36 stored, so it clashes only if both Enter codes are treated as equal.
        h.defaults->setValue(QStringLiteral("askAIShortcut"), keyCode == 76 ? json(36, 4352) : json(40, 4352));
        Settings& s = h.make();
        h.defaults->writes.clear();
        QVERIFY(!s.setBrowserLinksShortcut(BarAIShortcut{keyCode, modifiers}));
        QCOMPARE(s.browserLinksShortcut(), (BarAIShortcut{37, 6400}));
        QVERIFY(h.defaults->writes.isEmpty());
        QCOMPARE(h.browserReloads, 0);
    }

    void browserLinksChange() {
        SettingsHarness h;
        Settings& s = h.make();
        QSignalSpy spy(&s, &Settings::browserLinksShortcutChanged);
        // The same 40 with 4352 is refused above only because Ask AI was seeded with it; here
        // nothing else holds it.
        QVERIFY(s.setBrowserLinksShortcut(BarAIShortcut{40, 4352}));
        QCOMPARE(s.browserLinksShortcut(), (BarAIShortcut{40, 4352}));
        QCOMPARE(h.stored(QStringLiteral("browserLinksShortcut")).toByteArray(), json(40, 4352));
        QCOMPARE(h.browserReloads, 1);
        QCOMPARE(spy.count(), 1);
    }

    void refusedBrowserLinksRestoresThePrevious() {
        SettingsHarness h;
        Settings& s = h.make();
        h.browserResults = {false, true};
        QVERIFY(!s.setBrowserLinksShortcut(BarAIShortcut{40, 4352}));
        QCOMPARE(s.browserLinksShortcut(), (BarAIShortcut{37, 6400}));
        QCOMPARE(h.stored(QStringLiteral("browserLinksShortcut")).toByteArray(), json(37, 6400));
        QCOMPARE(h.browserReloads, 2);
    }

    void browserLinksCanBeCleared() {
        SettingsHarness h;
        Settings& s = h.make();
        // Key code -1 stands for no shortcut, so it passes although it has no modifier, and it is
        // stored as JSON like other values.
        QVERIFY(s.setBrowserLinksShortcut(BarAIShortcut{-1, 0}));
        QCOMPARE(h.stored(QStringLiteral("browserLinksShortcut")).toByteArray(), json(-1, 0));
    }

    // With a real coordinator: a combination another program holds leaves the previous one
    // registered, and the retries of the refused one are cancelled by the rollback.
    void takenActivationKeepsThePreviousRegistered() {
        auto keys = std::make_shared<RecordingGlobalHotKeys>();
        QList<std::function<void()>> retries;
        // Retries are collected instead of being run after their delay, so the test decides when
        // they fire.
        HotKeyCenter center(keys, [&](double, std::function<void()> work) { retries.append(std::move(work)); });
        auto defaults = std::make_shared<MemoryUserDefaults>();
        // The callbacks need the Settings object that is still being constructed, so they go
        // through this pointer; they must not run before it is set below.
        Settings* settings = nullptr;
        Settings s(
            defaults,
            [&] {
                return center.registration().reload({settings->hotkeyKeyCode(), settings->hotkeyModifiers()});
            },
            [&] { return center.browserRegistration().reload(settings->browserLinksShortcut()); },
            Settings::SideEffects{[](bool) {}, [](bool) {}});
        settings = &s;
        center.start(s);
        QVERIFY(keys->isRegistered(9, 4608));

        keys->refused.insert({11, 4352});
        QVERIFY(!s.setActivationShortcut(BarAIShortcut{11, 4352}));
        QVERIFY(keys->isRegistered(9, 4608));
        QCOMPARE(s.hotkeyKeyCode(), 9);
        // The combination is made free before the retries run, so a retry that was not cancelled
        // would now succeed and show up as 11 with 4352.
        keys->refused.clear();
        // Taking the list out first leaves retries empty, so work queued during the loop cannot
        // disturb the iteration and is caught by the final check.
        for (const auto& work : std::exchange(retries, {})) {
            work();
        }
        QVERIFY(keys->isRegistered(9, 4608));
        QVERIFY(!keys->isRegistered(11, 4352));
        QVERIFY(retries.isEmpty());
    }

    // Without callbacks the shared hot-key centre registers what the shared settings hold.
    void defaultCallbacksUseTheSharedCentre() {
        auto keys = std::dynamic_pointer_cast<RecordingGlobalHotKeys>(Platform::services().globalHotKeys);
        QVERIFY(keys);
        // Null callbacks select the shared centre, which reads the shared settings, so this object
        // has to be installed as the shared one before its setters are used.
        Settings::setShared(std::make_unique<Settings>(std::make_shared<MemoryUserDefaults>(), nullptr, nullptr,
                                                       Settings::SideEffects{[](bool) {}, [](bool) {}}));
        Settings& s = Settings::shared();
        QVERIFY(s.setActivationShortcut(BarAIShortcut{11, 4352}));
        QVERIFY(s.setBrowserLinksShortcut(BarAIShortcut{40, 4352}));
        QVERIFY(keys->isRegistered(11, 4352));
        QVERIFY(keys->isRegistered(40, 4352));
        QCOMPARE(HotKeyCenter::shared().registration().registeredShortcut(), (BarAIShortcut{11, 4352}));
        QCOMPARE(HotKeyCenter::shared().browserRegistration().registeredShortcut(), (BarAIShortcut{40, 4352}));
        // Clearing both shortcuts must release both registrations, and it leaves the shared key
        // recorder empty when the test ends.
        QVERIFY(s.setActivationShortcut(BarAIShortcut{-1, 0}));
        QVERIFY(s.setBrowserLinksShortcut(BarAIShortcut{-1, 0}));
        QVERIFY(keys->active.isEmpty());
    }
};

QUILLFEN_TEST(SettingsShortcutTest)
#include "SettingsShortcutTest.moc"
