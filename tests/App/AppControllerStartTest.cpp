#include "App/AppController.h"
#include "Platform/Offline/ScriptedAccessibilityTrust.h"
#include "Platform/PlatformServices.h"
#include "Platform/UserDefaults.h"
#include "Settings/Model/Settings.h"
#include "Support/TestRegistry.h"
#include "UI/Guides/PastePermissionGuideState.h"

#include <QTest>

// The launch's last step: a due paste-permission guide is shown (0.6 s after launch) and the program
// counts as onboarded at once; only when it is not due does the demonstration open the bar (0.5 s).
// The controller starts once per process, so each row runs in a test entry of its own (tests/CMakeLists.txt).
class AppControllerStartTest : public QObject {
    Q_OBJECT
private:
    enum class Shown { guide, bar, nothing };

private Q_SLOTS:
    void launchStep_data() {
        QTest::addColumn<bool>("demo");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("guideDone");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("onboarded");
        QTest::newRow("demo, guide due") << true << false << false << int(Shown::guide) << true;
        QTest::newRow("demo, keys may be posted") << true << true << false << int(Shown::bar) << false;
        QTest::newRow("demo, guide done") << true << false << true << int(Shown::bar) << false;
        QTest::newRow("launch, guide due") << false << false << false << int(Shown::guide) << true;
        QTest::newRow("launch, keys may be posted") << false << true << false << int(Shown::nothing) << true;
    }
    void launchStep() {
        QFETCH(bool, demo);
        QFETCH(bool, trusted);
        QFETCH(bool, guideDone);
        QFETCH(int, shown);
        QFETCH(bool, onboarded);
        static bool startedBefore = false;
        if (std::exchange(startedBefore, true)) {
            QSKIP("the controller starts once per process: run each row on its own");
        }
        Platform::Services& services = Platform::services();
        auto* trust = dynamic_cast<ScriptedAccessibilityTrust*>(services.accessibilityTrust.get());
        QVERIFY(trust);
        trust->trusted = trusted;
        if (guideDone) {
            services.userDefaults->setValue(QString(PastePermissionGuideState::progressKey), 1);
        }
        QVERIFY(!Settings::shared().onboarded());

        AppController& controller = AppController::shared();
        controller.start(demo ? QStringList{QStringLiteral("quillfen"), QStringLiteral("--demo")}
                              : QStringList{QStringLiteral("quillfen")});
        // Set before anything is shown, or left as it was.
        QCOMPARE(Settings::shared().onboarded(), onboarded);
        switch (Shown(shown)) {
        case Shown::guide:
            QTRY_VERIFY(controller.permissionGuideController());
            // The bar's turn (0.5 s) has passed by the guide's (0.6 s).
            QVERIFY(!controller.isBarUp());
            break;
        case Shown::bar:
            QTRY_VERIFY(controller.isBarUp());
            QVERIFY(!controller.permissionGuideController());
            break;
        case Shown::nothing:
            QVERIFY(!controller.isBarUp());
            QVERIFY(!controller.permissionGuideController());
            break;
        }
        QCOMPARE(Settings::shared().onboarded(), onboarded);
    }
};

QUILLFEN_ALONE_TEST(AppControllerStartTest)
#include "AppControllerStartTest.moc"
