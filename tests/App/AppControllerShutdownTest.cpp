#include "App/AppController.h"
#include "BrowserLinks/BrowserShelfModel.h"
#include "Platform/Offline/ScriptedBrowserSessions.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Platform/PlatformServices.h"
#include "Store/ClipboardStore.h"
#include "Support/TestRegistry.h"

#include <QTest>

// What the controller ends when the program quits. Shutdown runs once per process: this class is
// the only one that asks for it.
class AppControllerShutdownTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Quitting with the bar on its browser section ends the section's model: its reads are
    // cancelled and its pages and selection forgotten, as when the bar leaves the section.
    void endsTheBarsBrowserSection() {
        BrowserSessionRead chrome;
        chrome.running = true;
        chrome.windows = {{{{QStringLiteral("https://a.example/"), QStringLiteral("A")},
                            {QStringLiteral("https://b.example/"), QStringLiteral("B")}}}};
        static_cast<ScriptedBrowserSessions&>(*Platform::services().browserSessions)
            .set(QStringLiteral("chrome"), chrome);
        static_cast<ScriptedWorkspace&>(*Platform::services().workspace)
            .bringToFront({QStringLiteral("editor"), QStringLiteral("editor"), 4343, QStringLiteral("editor"), 0});
        AppController& controller = AppController::shared();
        BrowserShelfModel& shelf = BrowserShelfModel::shared();
        controller.showBar();
        controller.selectBarSource(BarSource::browser());
        QTRY_COMPARE_WITH_TIMEOUT(shelf.pages().size(), 2, 30000);
        shelf.selectAll();
        QVERIFY(shelf.isOpen());

        controller.shutdown();
        QVERIFY(!shelf.isOpen());
        QVERIFY(shelf.pages().isEmpty());
        QVERIFY(shelf.selectedIDs().isEmpty());
        QVERIFY(!shelf.isLoading());
    }

    void cleanupTestCase() {
        if (AppController::shared().isBarUp()) {
            AppController::shared().hideBar();
        }
        static_cast<ScriptedWorkspace&>(*Platform::services().workspace).clearFrontmost();
        ClipboardStore::shared().setSource(BarSource::history());
    }
};

QUILLFEN_TEST(AppControllerShutdownTest)
#include "AppControllerShutdownTest.moc"
