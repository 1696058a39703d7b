#include "App/AppController.h"
#include "Monitor/PasteQueue.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Platform/PlatformServices.h"
#include "Store/ClipboardStore.h"
#include "Support/TestRegistry.h"
#include "UI/BrowserLinks/BrowserLinkWindowController.h"

#include <QCoreApplication>
#include <QTest>

// Which application the Browser Links panel pastes into: the one in front, or, when this program is
// in front, the one the bar opened over while it is up, or the one before it only if the panel came
// from the menu; a shortcut pressed over this program's own window has no target. Opening the panel ends a running
// "Paste in Sequence".
class AppControllerBrowserLinksTest : public QObject {
    Q_OBJECT
private:
    static ScriptedWorkspace& workspace() { return static_cast<ScriptedWorkspace&>(*Platform::services().workspace); }
    static RunningApplication app(const QString& id, qint64 pid) { return {id, id, pid, id, 0}; }
    static RunningApplication self() { return app(QStringLiteral("quillfen"), QCoreApplication::applicationPid()); }

    static BrowserLinkPanelModel* panel() {
        BrowserLinkWindowController* controller = AppController::shared().browserLinksController();
        return controller ? &controller->model() : nullptr;
    }

    static ClipItem textClip(const QString& text, double createdAt) {
        ClipItem clip;
        clip.type = ClipType::text;
        clip.text = text;
        clip.createdAt = TimePoint{createdAt};
        return clip;
    }

private Q_SLOTS:
    void cleanup() {
        AppController::shared().cancelBrowserLinks();
        AppController::shared().pasteQueue().endPasteQueue();
        workspace().clearFrontmost();
    }

    void targetByWhereItWasOpenedFrom_data() {
        QTest::addColumn<QString>("front");
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<QString>("target");
        QTest::newRow("shortcut over another application") << "terminal" << false << "terminal";
        QTest::newRow("menu over another application") << "terminal" << true << "terminal";
        QTest::newRow("menu over this program: the application before") << "self" << true << "editor";
        QTest::newRow("shortcut over this program: none") << "self" << false << "";
        QTest::newRow("menu with nothing in front: the application before") << "" << true << "editor";
        QTest::newRow("shortcut with nothing in front: none") << "" << false << "";
    }
    void targetByWhereItWasOpenedFrom() {
        QFETCH(QString, front);
        QFETCH(bool, fromMenu);
        QFETCH(QString, target);
        // The editor was the last application in front before this program.
        workspace().bringToFront(app(QStringLiteral("editor"), 4242));
        AppController::shared().appActivated(app(QStringLiteral("editor"), 4242));
        if (front == QLatin1String("self")) {
            workspace().bringToFront(self());
        } else if (front.isEmpty()) {
            workspace().clearFrontmost();
        } else {
            workspace().bringToFront(app(front, 4343));
        }
        AppController::shared().showBrowserLinks(fromMenu);
        QVERIFY(panel());
        QVERIFY(panel()->isPresented());
        const std::optional<RunningApplication>& chosen = panel()->target();
        QCOMPARE(chosen ? chosen->bundleID.value_or(QString()) : QString(), target);
    }

    // The bar takes the keyboard, so while it is up this program is in front: a panel opened from it
    // pastes where the bar would, and stays when the window manager hands the keyboard back to that
    // application as the bar goes.
    void aShortcutOverTheBarTargetsTheApplicationItOpenedOver() {
        const RunningApplication editor = app(QStringLiteral("editor"), 4242);
        workspace().bringToFront(editor);
        AppController::shared().appActivated(editor);
        AppController::shared().showBar();
        QVERIFY(AppController::shared().isBarUp());
        workspace().bringToFront(self());

        AppController::shared().showBrowserLinks(false);
        QVERIFY(panel() && panel()->isPresented());
        QCOMPARE(panel()->target() ? panel()->target()->bundleID.value_or(QString()) : QString(),
                 QStringLiteral("editor"));
        workspace().bringToFront(editor);
        AppController::shared().appActivated(editor);
        QVERIFY(panel()->isPresented());
        // Another application still closes it.
        AppController::shared().appActivated(app(QStringLiteral("terminal"), 4343));
        QVERIFY(!panel()->isPresented());
    }

    void openingItEndsAPasteQueue_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("shortcut") << false;
        QTest::newRow("menu") << true;
    }
    void openingItEndsAPasteQueue() {
        QFETCH(bool, fromMenu);
        workspace().bringToFront(app(QStringLiteral("editor"), 4242));
        PasteQueue& queue = AppController::shared().pasteQueue();
        queue.startPasteQueue({textClip(QStringLiteral("first"), 2), textClip(QStringLiteral("second"), 1)});
        QCOMPARE(queue.session().count(), 2);
        AppController::shared().showBrowserLinks(fromMenu);
        QVERIFY(panel() && panel()->isPresented());
        QCOMPARE(queue.session().count(), 0);
    }
};

QUILLFEN_TEST(AppControllerBrowserLinksTest)
#include "AppControllerBrowserLinksTest.moc"
