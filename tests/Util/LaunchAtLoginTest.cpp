/*
 * Checks that LaunchAtLogin::set turns the wish to start at login into at most one register or
 * unregister call, chosen by the status the login item reports. The three-argument form runs
 * against an in-memory item and a recording log, so calls and messages can be counted. The
 * one-argument form finds its item through the platform services, which are shared by the process;
 * the last test replaces them and then sets a fresh offline set.
 */
#include "Util/LaunchAtLogin.h"
#include "Platform/Offline/MemoryLoginItem.h"
#include "Platform/Offline/RecordingSystemLog.h"
#include "Platform/PlatformServices.h"
#include "Support/TestRegistry.h"

#include <QTest>

// QFETCH and the data columns carry the status through Qt's meta-type system, which has to know
// the type first.
Q_DECLARE_METATYPE(LoginItem::Status)

class LaunchAtLoginTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changesOnlyWhatTheStatusCallsFor_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<LoginItem::Status>("status");
        QTest::addColumn<int>("registers");
        QTest::addColumn<int>("unregisters");
        using S = LoginItem::Status;
        QTest::newRow("on, not registered") << true << S::NotRegistered << 1 << 0;
        QTest::newRow("on, enabled") << true << S::Enabled << 0 << 0;
        // Switching on registers for each status but Enabled, so a pending approval still gives
        // one call.
        QTest::newRow("on, requires approval") << true << S::RequiresApproval << 1 << 0;
        QTest::newRow("on, not found") << true << S::NotFound << 1 << 0;
        QTest::newRow("off, enabled") << false << S::Enabled << 0 << 1;
        QTest::newRow("off, not registered") << false << S::NotRegistered << 0 << 0;
        // Switching off acts on Enabled alone.
        QTest::newRow("off, requires approval") << false << S::RequiresApproval << 0 << 0;
        QTest::newRow("off, not found") << false << S::NotFound << 0 << 0;
    }

    void changesOnlyWhatTheStatusCallsFor() {
        QFETCH(bool, enabled);
        QFETCH(LoginItem::Status, status);
        QFETCH(int, registers);
        QFETCH(int, unregisters);
        MemoryLoginItem item;
        item.current = status;
        RecordingSystemLog log;
        LaunchAtLogin::set(enabled, item, log);
        QCOMPARE(item.registerCalls, registers);
        QCOMPARE(item.unregisterCalls, unregisters);
        QVERIFY(log.lines.isEmpty());
    }

    void failureIsLoggedOnce_data() {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("switching on") << true;
        QTest::newRow("switching off") << false;
    }

    void failureIsLoggedOnce() {
        QFETCH(bool, enabled);
        MemoryLoginItem item;
        // Starts from the opposite state, so that set has a call to make and a failure to report.
        item.current = enabled ? LoginItem::Status::NotRegistered : LoginItem::Status::Enabled;
        item.registerFailure = QStringLiteral("Operation not permitted");
        item.unregisterFailure = QStringLiteral("Operation not permitted");
        RecordingSystemLog log;
        LaunchAtLogin::set(enabled, item, log);
        QCOMPARE(log.lines,
                 QStringList{QStringLiteral("Quillfen: LaunchAtLogin toggle failed: Operation not permitted")});
    }

    void usesThePlatformServicesInUse() {
        Platform::Services offline = Platform::makeOfflineServices();
        auto item = std::make_shared<MemoryLoginItem>();
        // The test shares the item with the services, so it can read the status that set leaves
        // behind.
        offline.loginItem = item;
        Platform::setServices(offline);
        LaunchAtLogin::set(true);
        QCOMPARE(item->current, LoginItem::Status::Enabled);
        LaunchAtLogin::set(false);
        QCOMPARE(item->current, LoginItem::Status::NotRegistered);
        Platform::setServices(Platform::makeOfflineServices());
    }
};

QUILLFEN_TEST(LaunchAtLoginTest)
#include "LaunchAtLoginTest.moc"
