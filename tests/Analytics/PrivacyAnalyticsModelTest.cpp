/*
 * Puts a PrivacyAnalyticsModel over a real DeviceAnalytics and checks that what the model shows
 * follows the analytics under it. Calls on the model pass down to the analytics, and changes come
 * back through the model's changed signal. A replaced send function or a missing project key or
 * host keeps the tests off the network. Delivery must have ended before a test returns, since the
 * analytics, its defaults and its folder are locals.
 */
#include "Analytics/PrivacyAnalyticsModel.h"
#include "Analytics/DeviceAnalytics.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The lines of the Privacy pane's analytics card as the analytics changes under it.
class PrivacyAnalyticsModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linesFollowTheAnalytics() {
        QTemporaryDir dir;
        MemoryUserDefaults defaults;
        auto answer = std::make_shared<bool>(false);
        DeviceAnalytics::Options options;
        options.storageURL = dir.filePath(QStringLiteral("device-analytics.json"));
        options.endpoints.captureHost = QStringLiteral("collect.example");
        // Stands in for the network. The short sleep makes the answer arrive after the caller has
        // returned, and the flag is read only then, so changing it affects later passes. The
        // shared pointer keeps it alive for a send still running.
        options.send = [answer](AnalyticsRequest, QPointer<AIRequestCancellation>) -> QCoro::Task<bool> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            co_return *answer;
        };
        DeviceAnalytics analytics(defaults, options);
        PrivacyAnalyticsModel model(analytics);
        analytics.start();
        QVERIFY(model.available());
        QVERIFY(model.enabled());
        QCOMPARE(model.identifier(), analytics.identifier());
        QVERIFY(!model.identifier().isEmpty());

        // Off while the service refuses: the notice, no identifier, no receipt.
        QSignalSpy changed(&model, &PrivacyAnalyticsModel::changed);
        model.setEnabled(false);
        QVERIFY(!changed.isEmpty());
        QVERIFY(!model.enabled());
        QVERIFY(model.identifier().isEmpty());
        QVERIFY(model.withdrawalPending());
        QTRY_VERIFY(!analytics.isDelivering());
        QVERIFY(model.receiptID().isEmpty());

        // Accepted at the next pass: the receipt replaces the notice.
        *answer = true;
        // Analytics is already off, so the choice stays the same. The repeated call starts another
        // pass for the withdrawal that was refused.
        model.setEnabled(false);
        QTRY_VERIFY(!model.withdrawalPending());
        QVERIFY(!model.receiptID().isEmpty());
        QCOMPARE(model.receiptID(), analytics.receiptID());
        QTRY_VERIFY(!analytics.isDelivering());
        QTest::qWait(30);
    }

    void refusedSwitchShowsOffAgain() {
        QTemporaryDir dir;
        MemoryUserDefaults defaults;
        const QString path = dir.filePath(QStringLiteral("device-analytics.json"));
        // Written before the analytics is built, because the stored state is read during
        // construction.
        writeFile(path, "not json");
        DeviceAnalytics::Options options;
        options.storageURL = path;
        options.endpoints.captureHost = QStringLiteral("collect.example");
        DeviceAnalytics analytics(defaults, options);
        PrivacyAnalyticsModel model(analytics);
        QVERIFY(model.storageFailed());
        QSignalSpy changed(&model, &PrivacyAnalyticsModel::changed);
        model.setEnabled(true);
        // The value stays off, yet changed must be emitted: a switch the user has just flipped
        // needs the signal to read the value again and go back.
        QCOMPARE(changed.size(), 1);
        QVERIFY(!model.enabled());
        // Replaces the unreadable state with a declined choice, which clears the failure once the
        // write has finished.
        model.keepAnalyticsOff();
        QTRY_VERIFY(!model.storageFailed());
        QTRY_VERIFY(!analytics.isDelivering());
        QTest::qWait(30);
    }

    // A build that names no analytics service: the switch is off and stays off when flipped.
    void withoutAServiceTheSwitchStaysOff() {
        QTemporaryDir dir;
        MemoryUserDefaults defaults;
        DeviceAnalytics::Options options;
        options.storageURL = dir.filePath(QStringLiteral("device-analytics.json"));
        // No endpoint is set in the options, which is what makes analytics unavailable here.
        DeviceAnalytics analytics(defaults, options);
        PrivacyAnalyticsModel model(analytics);
        analytics.start();
        QVERIFY(!model.available());
        QVERIFY(!model.enabled());
        model.setEnabled(true);
        QVERIFY(!model.enabled());
        QVERIFY(model.identifier().isEmpty());
        QVERIFY(!model.withdrawalPending());
        QTRY_VERIFY(!analytics.isDelivering());
    }
};

QUILLFEN_TEST(PrivacyAnalyticsModelTest)
#include "PrivacyAnalyticsModelTest.moc"
