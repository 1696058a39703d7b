#include "Hotkey/HotKeyCenter.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/Offline/RecordingGlobalHotKeys.h"
#include "Settings/Model/Settings.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Both callbacks answer true and both side effects do nothing, so the settings act on nothing
// outside the given defaults.
std::unique_ptr<Settings> makeSettings(const std::shared_ptr<MemoryUserDefaults>& defaults) {
    const auto ok = [] { return true; };
    return std::make_unique<Settings>(defaults, ok, ok, Settings::SideEffects{[](bool) {}, [](bool) {}});
}

} // namespace

class HotKeyCenterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startRegistersBothShortcutsFromTheSettings() {
        auto keys = std::make_shared<RecordingGlobalHotKeys>();
        HotKeyCenter center(keys);
        auto defaults = std::make_shared<MemoryUserDefaults>();
        const auto settings = makeSettings(defaults);
        center.start(*settings);
        // Checked first because a failed QCOMPARE leaves the test, which keeps at(0) and at(1)
        // below within range.
        QCOMPARE(keys->active.size(), 2);
        const auto& paste = keys->active.at(0);
        QCOMPARE(paste.identifier, HotKeyCenter::pasteBarIdentifier);
        QCOMPARE(paste.keyCode, 9);
        // By the masks in the coordinator's tests, 4608 is Control 4096 + Shift 512; the browser's
        // 6400 is Control 4096 + Option 2048 + Command 256.
        QCOMPARE(paste.modifiers, 4608);
        const auto& browser = keys->active.at(1);
        QCOMPARE(browser.identifier, HotKeyCenter::browserLinksIdentifier);
        QCOMPARE(browser.keyCode, 37);
        QCOMPARE(browser.modifiers, 6400);
    }

    // Actions run on the next turn of the event loop, never inside the press handler, and
    // a second start does not make one press run twice.
    void pressesRunTheirActionLater() {
        auto keys = std::make_shared<RecordingGlobalHotKeys>();
        HotKeyCenter center(keys);
        int triggers = 0;
        int browserLinks = 0;
        center.onTrigger = [&] { ++triggers; };
        center.onBrowserLinks = [&] { ++browserLinks; };
        const auto settings = makeSettings(std::make_shared<MemoryUserDefaults>());
        center.start(*settings);
        center.start(*settings);

        keys->fire(HotKeyCenter::pasteBarIdentifier);
        QCOMPARE(triggers, 0);
        QTRY_COMPARE(triggers, 1);
        keys->fire(HotKeyCenter::browserLinksIdentifier);
        QTRY_COMPARE(browserLinks, 1);
        // An identifier with no action must run neither; the wait also gives a doubled action from
        // the second start time to show up.
        Q_EMIT keys->pressed(3);
        QTest::qWait(20);
        QCOMPARE(triggers, 1);
        QCOMPARE(browserLinks, 1);
    }

    // A press whose action is unset runs nothing, not the other shortcut's action, and leaves both
    // shortcuts working.
    void pressWithoutActionIsHarmless() {
        auto keys = std::make_shared<RecordingGlobalHotKeys>();
        HotKeyCenter center(keys);
        int browserLinks = 0;
        center.onBrowserLinks = [&] { ++browserLinks; };
        const auto settings = makeSettings(std::make_shared<MemoryUserDefaults>());
        center.start(*settings);

        keys->fire(HotKeyCenter::pasteBarIdentifier);
        keys->fire(HotKeyCenter::browserLinksIdentifier);
        QTRY_COMPARE(browserLinks, 1);
        QTest::qWait(20);
        QCOMPARE(browserLinks, 1);

        // Setting the action now must not replay the earlier press, which was dropped.
        int triggers = 0;
        center.onTrigger = [&] { ++triggers; };
        QTest::qWait(20);
        QCOMPARE(triggers, 0);
        keys->fire(HotKeyCenter::pasteBarIdentifier);
        QTRY_COMPARE(triggers, 1);
        QCOMPARE(browserLinks, 1);
        QCOMPARE(keys->active.size(), 2);
    }

    void negativeMaskIsRefusedWithoutAskingTheSystem() {
        auto keys = std::make_shared<RecordingGlobalHotKeys>();
        // This schedule throws the work away, so no retry can add a register call.
        HotKeyCenter center(keys, [](double, std::function<void()>) {});
        QVERIFY(!center.registration().reload(BarAIShortcut{9, -1}));
        QCOMPARE(keys->registerCalls, 0);
    }

    // The real schedule: a refused shortcut is retried about a second later.
    void retryRunsOnTheEventLoop() {
        auto keys = std::make_shared<RecordingGlobalHotKeys>();
        HotKeyCenter center(keys);
        keys->refused.insert({37, 6400});
        QVERIFY(!center.browserRegistration().reload(BarAIShortcut{37, 6400}));
        keys->refused.clear();
        // Waiting keeps the event loop running, so a retry that came too early, before half a
        // second, would be caught here.
        QTest::qWait(500);
        QVERIFY(!keys->isRegistered(37, 6400));
        QTRY_VERIFY_WITH_TIMEOUT(keys->isRegistered(37, 6400), 2000);
        QCOMPARE(keys->active.at(0).identifier, HotKeyCenter::browserLinksIdentifier);
    }
};

QUILLFEN_TEST(HotKeyCenterTest)
#include "HotKeyCenterTest.moc"
