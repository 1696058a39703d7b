#include "Hotkey/HotKeyRegistrationCoordinator.h"
#include "Platform/Offline/RecordingGlobalHotKeys.h"
#include "Support/TestRegistry.h"

#include <QTest>

namespace {

const BarAIShortcut oldShortcut{9, 768};
const BarAIShortcut newShortcut{37, 6400};

// A coordinator over the recording fake whose retries wait in a list until the test runs them.
struct Fixture {
    RecordingGlobalHotKeys keys;
    QList<std::function<void()>> pending;
    QList<double> delays;
    std::unique_ptr<HotKeyRegistrationCoordinator> coordinator = std::make_unique<HotKeyRegistrationCoordinator>(
        [this](const BarAIShortcut& s) { return keys.registerHotKey(1, s.keyCode, s.modifiers); },
        [this](GlobalHotKeys::Handle h) { keys.unregisterHotKey(h); },
        [this](double seconds, std::function<void()> work) {
            delays.append(seconds);
            pending.append(std::move(work));
        });

    // Runs the retries that are due now; those they schedule wait for the next call.
    int runPending() {
        const auto due = std::exchange(pending, {});
        for (const auto& work : due) {
            work();
        }
        return int(due.size());
    }

    bool onlyRegistered(const BarAIShortcut& s) const {
        return keys.active.size() == 1 && keys.isRegistered(s.keyCode, s.modifiers);
    }
};

} // namespace

class HotKeyRegistrationCoordinatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registersAndReplaces() {
        Fixture f;
        QVERIFY(f.coordinator->reload(oldShortcut));
        QVERIFY(f.onlyRegistered(oldShortcut));
        QVERIFY(f.coordinator->reload(newShortcut));
        QVERIFY(f.onlyRegistered(newShortcut));
        QCOMPARE(f.coordinator->registeredShortcut(), newShortcut);
        QVERIFY(f.pending.isEmpty());
    }

    void sameCombinationTouchesNothing() {
        Fixture f;
        QVERIFY(f.coordinator->reload(oldShortcut));
        const quint64 generation = f.coordinator->generation();
        QVERIFY(f.coordinator->reload(oldShortcut));
        QCOMPARE(f.keys.registerCalls, 1);
        QCOMPARE(f.keys.unregisterCalls, 0);
        QCOMPARE(f.coordinator->generation(), generation + 1);
    }

    void notSetUnregisters() {
        Fixture f;
        QVERIFY(f.coordinator->reload(oldShortcut));
        QVERIFY(f.coordinator->reload(BarAIShortcut{-1, 256}));
        QVERIFY(f.keys.active.isEmpty());
        QCOMPARE(f.coordinator->registeredShortcut(), std::nullopt);
        QCOMPARE(f.keys.registerCalls, 1);
    }

    // The settings' rollback reloads the previous shortcut at once: it finds it registered as the
    // fallback and the retries of the refused one come to nothing.
    void refusedChangeKeepsPreviousAndRollbackCancelsRetries() {
        Fixture f;
        QVERIFY(f.coordinator->reload(oldShortcut));
        f.keys.refused.insert({newShortcut.keyCode, newShortcut.modifiers});
        QVERIFY(!f.coordinator->reload(newShortcut));
        QVERIFY(f.onlyRegistered(oldShortcut));
        QCOMPARE(f.coordinator->registeredShortcut(), oldShortcut);
        QCOMPARE(f.delays, QList<double>{1.0});

        const int registersBefore = f.keys.registerCalls;
        QVERIFY(f.coordinator->reload(oldShortcut));
        QCOMPARE(f.keys.registerCalls, registersBefore);
        f.keys.refused.clear();
        QCOMPARE(f.runPending(), 1);
        QVERIFY(f.onlyRegistered(oldShortcut));
        QCOMPARE(f.keys.registerCalls, registersBefore);
        QVERIFY(f.pending.isEmpty());
    }

    // At launch a taken shortcut is tried once and then five more times, one second apart.
    // Grabbed for the whole desktop, a key held without Command, Option or Control would reach no
    // application any more, and a mask with bits no modifier has could only be grabbed without them (as
    // Command+A for Command and bit 1); whatever path asks for one, it is never tried and what is there stays.
    void shortcutThatCannotBeGrabbedAsItIsIsNeverTried_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("grabbed");
        QTest::newRow("bare key") << 0 << false;
        QTest::newRow("Shift only") << 512 << false;
        QTest::newRow("Option") << 2048 << true;
        QTest::newRow("Control") << 4096 << true;
        QTest::newRow("Command and a bit no modifier has") << (256 | 1) << false;
        QTest::newRow("Control and a high bit") << (4096 | 0x10000) << false;
    }
    void shortcutThatCannotBeGrabbedAsItIsIsNeverTried() {
        QFETCH(int, modifiers);
        QFETCH(bool, grabbed);
        const BarAIShortcut shortcut{0, modifiers};
        for (const bool atLaunch : {true, false}) {
            Fixture f;
            if (!atLaunch) {
                QVERIFY(f.coordinator->reload(oldShortcut));
            }
            QCOMPARE(f.coordinator->reload(shortcut), grabbed);
            QCOMPARE(f.keys.isRegistered(0, modifiers), grabbed);
            if (!grabbed) {
                QCOMPARE(f.keys.registerCalls, atLaunch ? 0 : 1);
                QCOMPARE(f.coordinator->registeredShortcut(),
                         atLaunch ? std::nullopt : std::optional<BarAIShortcut>(oldShortcut));
                QCOMPARE(f.runPending(), 0);
            }
        }
    }

    void refusedAtLaunchRetriesFiveTimes() {
        Fixture f;
        f.keys.refused.insert({newShortcut.keyCode, newShortcut.modifiers});
        QVERIFY(!f.coordinator->reload(newShortcut));
        int retries = 0;
        while (f.runPending() > 0) {
            ++retries;
        }
        QCOMPARE(retries, 5);
        QCOMPARE(f.keys.registerCalls, 6);
        QCOMPARE(f.delays, QList<double>(5, 1.0));
        QVERIFY(f.keys.active.isEmpty());
    }

    void retryTakesTheShortcutOnceItIsFree() {
        Fixture f;
        QVERIFY(f.coordinator->reload(oldShortcut));
        f.keys.refused.insert({newShortcut.keyCode, newShortcut.modifiers});
        QVERIFY(!f.coordinator->reload(newShortcut));
        QCOMPARE(f.runPending(), 1);
        // Between the tries the fallback stays in force.
        QVERIFY(f.onlyRegistered(oldShortcut));
        f.keys.refused.clear();
        QCOMPARE(f.runPending(), 1);
        QVERIFY(f.onlyRegistered(newShortcut));
        QCOMPARE(f.coordinator->registeredShortcut(), newShortcut);
        QVERIFY(f.pending.isEmpty());
    }

    void laterReloadCancelsRetries() {
        Fixture f;
        f.keys.refused.insert({newShortcut.keyCode, newShortcut.modifiers});
        QVERIFY(!f.coordinator->reload(newShortcut));
        QVERIFY(f.coordinator->reload(BarAIShortcut{14, 256}));
        f.keys.refused.clear();
        f.runPending();
        QVERIFY(f.onlyRegistered(BarAIShortcut{14, 256}));
    }

    void retryAfterCoordinatorIsGoneDoesNothing() {
        Fixture f;
        f.keys.refused.insert({newShortcut.keyCode, newShortcut.modifiers});
        QVERIFY(!f.coordinator->reload(newShortcut));
        f.coordinator.reset();
        f.keys.refused.clear();
        f.runPending();
        QVERIFY(f.keys.active.isEmpty());
    }
};

QUILLFEN_TEST(HotKeyRegistrationCoordinatorTest)
#include "HotKeyRegistrationCoordinatorTest.moc"
