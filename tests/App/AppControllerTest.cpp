#include "App/AppController.h"
#include "Monitor/ClipboardMonitor.h"
#include "Platform/Offline/MemoryPasteboard.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Platform/PlatformServices.h"
#include "Store/ClipboardStore.h"
#include "Support/TestRegistry.h"

#include <QCoreApplication>
#include <QTest>

// The controller's tracking of the application the user was last in, which the monitor uses as
// the source of copies made while this program is in front.
class AppControllerTest : public QObject {
    Q_OBJECT
private:
    static RunningApplication app(const QString& id, qint64 pid) {
        return RunningApplication{id, id, pid, QStringLiteral("Window"), quint32(pid)};
    }

private Q_SLOTS:
    // The offscreen platform gives the offline services. They are never replaced here: the shared
    // controller keeps the ones it was made with.
    void initTestCase() { QVERIFY(dynamic_cast<ScriptedWorkspace*>(Platform::services().workspace.get())); }

    void recognisesItself_data() {
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<bool>("ownProcess");
        QTest::addColumn<bool>("expected");
        QTest::newRow("own process, no identifier") << QString() << true << true;
        QTest::newRow("own identifier, other process") << "top.tavrine.quillfen" << false << true;
        QTest::newRow("another application") << "firefox" << false << false;
        QTest::newRow("no identifier, other process") << QString() << false << false;
    }
    void recognisesItself() {
        QFETCH(QString, bundleID);
        QFETCH(bool, ownProcess);
        QFETCH(bool, expected);
        RunningApplication application{bundleID.isEmpty() ? std::nullopt : std::optional(bundleID), QStringLiteral("A"),
                                       ownProcess ? QCoreApplication::applicationPid() : 1, QString(), 0};
        QCOMPARE(AppController::shared().isQuillfen(application), expected);
    }

    void tracksLastOtherActiveApplication() {
        AppController& controller = AppController::shared();
        controller.appActivated(app(QStringLiteral("firefox"), 11));
        controller.appActivated(app(QStringLiteral("quillfen"), QCoreApplication::applicationPid()));
        QCOMPARE(controller.lastActiveApplication(), std::optional(app(QStringLiteral("firefox"), 11)));

        // A copy made while this program is in front is credited to that application.
        auto& workspace = static_cast<ScriptedWorkspace&>(*Platform::services().workspace);
        auto& pasteboard = static_cast<MemoryPasteboard&>(*Platform::services().pasteboard);
        workspace.bringToFront(app(QStringLiteral("quillfen"), QCoreApplication::applicationPid()));
        pasteboard.copyFromElsewhere({{Pasteboard::plainTextType, "from the editor window"}});
        controller.clipboardMonitor().poll();
        const QList<ClipItem>& history = ClipboardStore::shared().history();
        QVERIFY(!history.isEmpty());
        QCOMPARE(history.first().text, std::optional<QString>(QStringLiteral("from the editor window")));
        QCOMPARE(history.first().sourceBundleID, std::optional<QString>(QStringLiteral("firefox")));
    }
};

QUILLFEN_TEST(AppControllerTest)
#include "AppControllerTest.moc"
