/*
 * Drives the shared application controller through a second launch, a wake and a screen change,
 * and reads the outcome from the bar, the key monitor, the status item and the two global
 * shortcuts. Controller, settings, store and hot keys are shared objects, so what one row leaves
 * behind is seen by the next; cleanup() therefore resets the bar and the icon after each row.
 * Counters are read before the call under test and compared afterwards, which shows whether
 * something was opened or registered anew.
 */
#include "AppController.h"
#include "BarWindowController.h"
#include "ClipboardStore.h"
#include "HotKeyCenter.h"
#include "Offline/ScriptedWorkspace.h"
#include "PlatformServices.h"
#include "Settings.h"
#include "TestRegistry.h"

#include <QQuickWindow>
#include <QTest>

// What the application controller does when the program is launched again, the machine wakes or
// the screens change.
class AppControllerLifecycleTest : public QObject {
    Q_OBJECT
private:
    static void closeBar() {
        AppController& controller = AppController::shared();
        if (controller.isBarUp()) {
            controller.hideBar();
        }
    }

private Q_SLOTS:
    // The offscreen platform gives the offline services. They are never replaced here: the shared
    // controller keeps the ones it was made with.
    void initTestCase() { QVERIFY(dynamic_cast<ScriptedWorkspace*>(Platform::services().workspace.get())); }
    void cleanup() {
        closeBar();
        Settings::shared().setShowMenuBarIcon(true);
        AppController::shared().setMenuBarIconVisible(false);
    }

    void launchAgainOpensTheBarOrBringsBackTheStatusItem_data() {
        QTest::addColumn<bool>("statusItemOn");
        QTest::addColumn<bool>("barOpen");
        QTest::addColumn<bool>("barOpenAfter");
        QTest::newRow("bar closed") << true << false << true;
        QTest::newRow("bar open") << true << true << true;
        QTest::newRow("status item switched off") << false << false << false;
    }
    void launchAgainOpensTheBarOrBringsBackTheStatusItem() {
        QFETCH(bool, statusItemOn);
        QFETCH(bool, barOpen);
        QFETCH(bool, barOpenAfter);
        AppController& controller = AppController::shared();
        Settings& settings = Settings::shared();
        settings.setShowMenuBarIcon(statusItemOn);
        controller.setMenuBarIconVisible(statusItemOn);
        ClipboardStore& store = ClipboardStore::shared();
        if (barOpen) {
            controller.showBar();
            // A mark on the running session, to be found unchanged after reopen().
            store.setSearchText(QStringLiteral("typed before"));
        }
        // Read after the setup, so that the opening done by showBar() above does not count. With
        // the bar closed the token has to change, in the other two rows it has to stay.
        const int presentations = store.barPresentationToken();

        controller.reopen();
        QCOMPARE(controller.isBarUp(), barOpenAfter);
        QCOMPARE(controller.isKeyMonitorInstalled(), barOpenAfter);
        // An open bar is left as it is, not opened afresh.
        QCOMPARE(store.barPresentationToken() != presentations, barOpenAfter && !barOpen);
        if (barOpen) {
            QCOMPARE(store.searchText(), QStringLiteral("typed before"));
        }
        // Holds in each row: where the status item was off, both the setting and the item itself
        // come back on.
        QVERIFY(settings.showMenuBarIcon());
        QVERIFY(controller.isMenuBarIconVisible());
    }

    void wakeAndScreenChangesHideTheBarAtOnce_data() {
        QTest::addColumn<bool>("wake");
        QTest::newRow("machine woke") << true;
        QTest::newRow("screens changed") << false;
    }
    void wakeAndScreenChangesHideTheBarAtOnce() {
        QFETCH(bool, wake);
        AppController& controller = AppController::shared();
        HotKeyCenter& hotKeys = HotKeyCenter::shared();
        const quint64 barShortcut = hotKeys.registration().generation();
        const quint64 browserShortcut = hotKeys.browserRegistration().generation();
        controller.showBar();
        QVERIFY(controller.isBarUp());
        QVERIFY(controller.isKeyMonitorInstalled());

        if (wake) {
            controller.systemDidWake();
        } else {
            controller.screenParametersChanged();
        }
        // Gone without its slide, and stays gone.
        QVERIFY(!controller.isBarUp());
        QVERIFY(!controller.barController()->window()->isVisible());
        QVERIFY(!controller.isKeyMonitorInstalled());
        // Runs the event loop for 600 ms, so a delayed show still pending would reveal itself.
        QTest::qWait(600);
        QVERIFY(!controller.isBarUp());
        // Waking registers both global shortcuts again.
        QCOMPARE(hotKeys.registration().generation() > barShortcut, wake);
        // For a screen change wake is false, so a new registration fails the row as much as a
        // missing one does after a wake.
        QCOMPARE(hotKeys.browserRegistration().generation() > browserShortcut, wake);
    }
};

QUILLFEN_TEST(AppControllerLifecycleTest)
#include "AppControllerLifecycleTest.moc"
