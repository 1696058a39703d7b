/*
 * Checks when the paste permission guide shows itself, what it stores as progress and what its
 * window says. A test flips the `granted` flag, which the state object reads through its probe,
 * then calls refresh(), finish() or a controller action and looks at the in-memory defaults, the
 * signals and the close counter. The controller works on a state it does not own, so the state is
 * built first in each test that uses both. One test leaves these out and loads the bar's hint from
 * QML to watch its timer follow the window's visibility.
 */
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Support/TestRegistry.h"
#include "UI/Guides/PastePermissionGuideController.h"
#include "UI/Guides/PastePermissionGuideState.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// The guide's progress value and state machine, and the guide window's choices: what is written
// under the progress key, when the window closes by itself and what its texts say.
class PastePermissionGuideTest : public QObject {
    Q_OBJECT
private:
    // Shared with the state under test, so a test can plant a stored value beforehand and read
    // what was written afterwards.
    std::shared_ptr<MemoryUserDefaults> defaults;
    bool granted = false;
    int checks = 0;

    // The probe captures `this` and reads `granted` when it is called, not when the state is
    // built. That is what lets a test grant or revoke the permission halfway through.
    std::unique_ptr<PastePermissionGuideState> makeState() {
        return std::make_unique<PastePermissionGuideState>(defaults, [this] {
            ++checks;
            return granted;
        });
    }

    // Gives an invalid QVariant while the key has never been written, which keeps "nothing stored"
    // apart from a stored 0.
    QVariant progress() const { return defaults->stored.value(PastePermissionGuideState::progressKey); }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so a 1 written by one row
    // cannot decide the next.
    void init() {
        defaults = std::make_shared<MemoryUserDefaults>();
        granted = false;
        checks = 0;
    }

    void launchDecision_data() {
        QTest::addColumn<bool>("grantedAtLaunch");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("presents");
        QTest::addColumn<QVariant>("storedAfter");
        // A permission that is already there counts as done: no guide, yet 1 is written. The last
        // row shows the effect of that 1, since the guide then stays away even when the permission
        // is missing.
        QTest::newRow("granted, nothing stored") << true << QVariant() << false << QVariant(1);
        QTest::newRow("missing, nothing stored") << false << QVariant() << true << QVariant();
        // A stored 0 means the same as no value: the guide is shown and the 0 is left untouched.
        QTest::newRow("missing, stored 0") << false << QVariant(0) << true << QVariant(0);
        QTest::newRow("missing, done") << false << QVariant(1) << false << QVariant(1);
    }
    void launchDecision() {
        QFETCH(bool, grantedAtLaunch);
        QFETCH(QVariant, stored);
        QFETCH(bool, presents);
        QFETCH(QVariant, storedAfter);
        // The invalid rows must leave the key absent. Writing an invalid value would test a
        // different case from a first launch.
        if (stored.isValid()) {
            defaults->setValue(PastePermissionGuideState::progressKey, stored);
        }
        // Set before the state is built, so the row's value holds whether the probe is asked in
        // the constructor or later.
        granted = grantedAtLaunch;
        const auto state = makeState();
        QCOMPARE(state->shouldPresentOnLaunch(), presents);
        // Deciding to present must not write anything by itself; progress changes here just in the
        // granted row.
        QCOMPARE(progress(), storedAfter);
    }

    void refreshTellsOnlyOfChanges() {
        const auto state = makeState();
        QSignalSpy spy(state.get(), &PastePermissionGuideState::isGrantedChanged);
        state->refresh();
        // The permission was missing before and still is, so a refresh stays silent.
        QCOMPARE(spy.count(), 0);
        granted = true;
        state->refresh();
        state->refresh();
        // Two refreshes after one change give one signal, because the second finds the value it
        // already knows.
        QCOMPARE(spy.count(), 1);
        QVERIFY(state->isGranted());
        // Revoked again: followed in both directions.
        granted = false;
        state->refresh();
        QCOMPARE(spy.count(), 2);
        QVERIFY(!state->isGranted());
    }

    void finishMarksDoneOnlyWhenGranted() {
        const auto state = makeState();
        // While the permission is missing, finish() reports false and leaves the key unwritten, so
        // the guide can come back at the next launch.
        QVERIFY(!state->finish());
        QVERIFY(!progress().isValid());
        granted = true;
        QVERIFY(state->finish());
        QCOMPARE(progress(), QVariant(1));
    }

    // How the window closes decides what is written; the owner hears of every close once.
    void closingPaths_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("resolved");
        // "Not Now" counts as resolved although the permission is still missing, while the close
        // button does not. All three rows still store 1.
        QTest::newRow("Not Now") << "notNow" << true;
        QTest::newRow("close button") << "close" << false;
        QTest::newRow("granted while open") << "grant" << true;
    }
    void closingPaths() {
        QFETCH(QString, how);
        QFETCH(bool, resolved);
        const auto state = makeState();
        int closes = 0;
        PastePermissionGuideController::Options options;
        options.onClose = [&closes] { ++closes; };
        // The state is a QObject and cannot be copied, so the controller refers to this one.
        // Locals are destroyed in reverse order, which lets the guide go before the state and the
        // counter it uses.
        PastePermissionGuideController guide(*state, options);
        QVERIFY(guide.window() && guide.window()->window());
        guide.present();
        QVERIFY(guide.window()->isOpen());
        if (how == QLatin1String("notNow")) {
            guide.notNow();
        } else if (how == QLatin1String("close")) {
            // As the window manager's close button does.
            QVERIFY(guide.window()->window()->close() || !guide.window()->isOpen());
        } else {
            granted = true;
            // Seen at the next tick of the one-second check, without any click.
            QTRY_VERIFY_WITH_TIMEOUT(!guide.window()->isOpen(), 2500);
        }
        QVERIFY(!guide.window()->isOpen());
        QCOMPARE(guide.isResolved(), resolved);
        QCOMPARE(progress(), QVariant(1));
        QCOMPARE(closes, 1);
        // Closing a guide that is already closed must not call the owner a second time.
        guide.close();
        QCOMPARE(closes, 1);
    }

    void primaryButtonWithoutASettingsPlaceChecksAgain() {
        const auto state = makeState();
        int closes = 0;
        PastePermissionGuideController::Options options;
        options.onClose = [&closes] { ++closes; };
        options.makeWindow = false;
        PastePermissionGuideController guide(*state, options);
        // With no openSettings hook the button has nowhere to lead, so it offers another check
        // instead.
        QCOMPARE(guide.primaryTitle(), QStringLiteral("Check Again"));
        guide.primaryAction();
        // The permission is still missing, so the press neither closes the guide nor stores
        // progress, and no settings request is noted.
        QCOMPARE(closes, 0);
        QVERIFY(!state->requestedSettings());
        QVERIFY(!guide.showsHint());
        QVERIFY(!progress().isValid());

        granted = true;
        // The same button now finds the permission, finishes the guide and stores 1, without a
        // refresh() from the test.
        guide.primaryAction();
        QCOMPARE(closes, 1);
        QCOMPARE(progress(), QVariant(1));
    }

    void primaryButtonOpensSettingsWhereThereAreSome() {
        const auto state = makeState();
        int opened = 0;
        PastePermissionGuideController::Options options;
        options.openSettings = [&opened] { ++opened; };
        options.makeWindow = false;
        PastePermissionGuideController guide(*state, options);
        // The Linux wording of the key "Open System Settings".
        QCOMPARE(guide.primaryTitle(), QStringLiteral("Open Settings"));
        QSignalSpy requested(state.get(), &PastePermissionGuideState::requestedSettingsChanged);
        guide.primaryAction();
        guide.primaryAction();
        // Each press opens the settings again, but the request flag flips just once, hence two
        // openings and one signal.
        QCOMPARE(opened, 2);
        QVERIFY(state->requestedSettings());
        QCOMPARE(requested.count(), 1);
        QVERIFY(guide.showsHint());
        // Sending the user to the settings is not an answer yet: the guide stays unresolved until
        // the permission arrives or the user declines.
        QVERIFY(!guide.isResolved());
    }

    // The bar's hint looks at the permission again every two seconds, only while the bar is on
    // screen: a timer left running after it closed woke the program for nothing.
    void theBarHintChecksOnlyWhileItsWindowIsShown() {
        QQmlEngine engine;
        // Lets the engine find the Quillfen module among the resources built into the program.
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Quillfen\nWindow { width: 240; height: 40; PastePermissionBarHint {} }", QUrl());
        // create() hands the object to its caller, so the unique_ptr deletes the window, and does
        // so before the engine declared above it.
        std::unique_ptr<QObject> object(component.create());
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        QVERIFY2(window, qPrintable(component.errorString()));
        // The timer is a QML object without a C++ type to use here, so it is found by its object
        // name and read through its property.
        QObject* recheck = window->findChild<QObject*>(QStringLiteral("permissionRecheck"));
        QVERIFY(recheck);
        QVERIFY(!recheck->property("running").toBool());
        window->show();
        QTRY_VERIFY(recheck->property("running").toBool());
        window->hide();
        QTRY_VERIFY(!recheck->property("running").toBool());
        // Shown a second time, to prove that hiding pauses the check and does not end it for good.
        window->show();
        QTRY_VERIFY(recheck->property("running").toBool());
    }

    void textsFollowThePermission() {
        const auto state = makeState();
        PastePermissionGuideController::Options options;
        options.makeWindow = false;
        PastePermissionGuideController guide(*state, options);
        // The Linux wording: what is missing is the X server's extension.
        QCOMPARE(guide.title(), QStringLiteral("Enable Direct Paste"));
        QCOMPARE(guide.statusLabel(), QStringLiteral("XTEST Extension Missing"));
        QCOMPARE(guide.pathLine(), QStringLiteral("X server → XTEST extension"));
        QVERIFY(guide.stepLine().contains(QStringLiteral("XTEST")));
        QVERIFY(guide.notNowHelp().contains(QStringLiteral("Ctrl+V")));

        QSignalSpy changed(&guide, &PastePermissionGuideController::changed);
        granted = true;
        state->refresh();
        // How many notifications one change causes is left open; what counts is that the texts are
        // announced as changed.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(guide.title(), QStringLiteral("Direct Paste is Ready"));
        QCOMPARE(guide.primaryTitle(), QStringLiteral("Get Started"));
        QVERIFY(guide.statusText().startsWith(QStringLiteral("Return to the target app and press ")));
    }
};

QUILLFEN_TEST(PastePermissionGuideTest)
#include "PastePermissionGuideTest.moc"
