/*
 * Drives the paste-permission state through replaced operations, so no real permission is asked
 * for and no real settings place is opened. A test sets the two answers the lambdas give, builds a
 * state over them, calls openSystemSettings or refresh, and then compares the counters with what
 * the state says about itself. The lambdas capture the test object, so an answer changed after
 * construction is seen at the state's next check. QtTest runs init before each test function and
 * each data row, so no count carries over.
 */
#include "Settings/Window/PastePermissionSettingsState.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

// The paste-permission section's state: what its lower part shows for each combination of
// permission and failed opening, when it prompts and opens, and the Linux face without a place to
// open.
class PastePermissionSettingsStateTest : public QObject {
    Q_OBJECT
private:
    bool granted = false;
    bool opens = true;
    int requests = 0;
    int openings = 0;

    // Without a settings place, openSettings is left empty, and that emptiness is how the state
    // learns that there is nothing to open.
    PastePermissionSettingsState::Operations operations(bool withSettingsPlace = true) {
        PastePermissionSettingsState::Operations ops;
        ops.checkPermission = [this] { return granted; };
        ops.requestPermission = [this] { ++requests; };
        if (withSettingsPlace) {
            ops.openSettings = [this] {
                // Counted before the answer is given, so an opening that fails counts as well.
                ++openings;
                return opens;
            };
        }
        return ops;
    }

private Q_SLOTS:
    void init() {
        granted = false;
        opens = true;
        requests = 0;
        openings = 0;
    }

    // The lower part shows when the permission is missing or the opening failed, while steps and
    // disclosure follow the missing permission alone. That is why the second row, granted with a
    // failed opening, has the lower part without either of them.
    void lowerPartByState_data() {
        QTest::addColumn<bool>("isGranted");
        QTest::addColumn<bool>("openFails");
        QTest::addColumn<bool>("lowerPart");
        QTest::addColumn<bool>("steps");
        QTest::addColumn<bool>("disclosure");
        QTest::addColumn<int>("expectedRequests");
        QTest::newRow("granted, opened") << true << false << false << false << false << 0;
        QTest::newRow("granted, open failed") << true << true << true << false << false << 0;
        QTest::newRow("missing, opened") << false << false << true << true << true << 1;
        QTest::newRow("missing, open failed") << false << true << true << true << true << 1;
    }
    void lowerPartByState() {
        QFETCH(bool, isGranted);
        QFETCH(bool, openFails);
        QFETCH(bool, lowerPart);
        QFETCH(bool, steps);
        QFETCH(bool, disclosure);
        QFETCH(int, expectedRequests);
        granted = isGranted;
        opens = !openFails;
        PastePermissionSettingsState state(operations());
        state.openSystemSettings();
        // Opened whatever the permission; the prompt only while it is missing.
        QCOMPARE(openings, 1);
        QCOMPARE(requests, expectedRequests);
        QCOMPARE(state.settingsOpenFailed(), openFails);
        QCOMPARE(state.showsLowerPart(), lowerPart);
        QCOMPARE(state.showsSteps(), steps);
        QCOMPARE(state.showsDisclosure(), disclosure);
    }

    // The changed signal follows the failure flag, not the attempts: failing, failing again and
    // then succeeding gives the counts 1, 1 and 2.
    void aSuccessfulOpeningClearsTheFailure() {
        opens = false;
        PastePermissionSettingsState state(operations());
        QSignalSpy changed(&state, &PastePermissionSettingsState::changed);
        state.openSystemSettings();
        QVERIFY(state.settingsOpenFailed());
        QCOMPARE(changed.count(), 1);
        state.openSystemSettings();
        QCOMPARE(changed.count(), 1);
        opens = true;
        state.openSystemSettings();
        QVERIFY(!state.settingsOpenFailed());
        QCOMPARE(changed.count(), 2);
    }

    // The signal becameGranted marks the step from missing to granted. Losing the permission
    // brings the lower part back but leaves the count at 1.
    void followsTheGrantBothWays() {
        PastePermissionSettingsState state(operations());
        QSignalSpy became(&state, &PastePermissionSettingsState::becameGranted);
        QCOMPARE(state.statusLabel(), QStringLiteral("XTEST missing"));
        granted = true;
        state.refresh();
        QCOMPARE(became.count(), 1);
        QCOMPARE(state.statusLabel(), QStringLiteral("XTEST available"));
        QVERIFY(!state.showsLowerPart());
        granted = false;
        state.refresh();
        QCOMPARE(became.count(), 1);
        QVERIFY(state.showsLowerPart());
        QVERIFY(state.showsSteps());
    }

    // X11 keeps no list of programs allowed to post keys: the button checks again, nothing is
    // opened or asked, no failure is claimed and there is no "not listed" help.
    void withoutAPlaceToOpenTheButtonChecksAgain() {
        PastePermissionSettingsState state(operations(false));
        QCOMPARE(state.buttonTitle(), QStringLiteral("Check Again"));
        QVERIFY(!state.showsDisclosure());
        // Granted after the state was built, so isGranted can turn true below only if the button's
        // call reads the permission again.
        granted = true;
        state.openSystemSettings();
        QVERIFY(state.isGranted());
        QCOMPARE(requests, 0);
        QVERIFY(!state.settingsOpenFailed());
        QVERIFY(!state.showsLowerPart());
        // Asks the platform's own operations rather than the scripted ones, so the case above is
        // the one this platform really has.
        QVERIFY(!PastePermissionSettingsState::platformOperations().openSettings);
    }
};

QUILLFEN_TEST(PastePermissionSettingsStateTest)
#include "PastePermissionSettingsStateTest.moc"
