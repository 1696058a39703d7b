/*
 * Runs the shared controller against an in-memory pasteboard, a scripted workspace and scripted
 * browser sessions. Before each case init() empties the history and opens the bar on three known
 * pages, with "elsewhere" on the pasteboard to show whether anything was written. Keys go straight
 * to the controller's event handler, and the outcome is read back from the pasteboard, the toast
 * and the bar's state. Polling the clipboard monitor afterwards shows whether the program took its
 * own write for a new clip.
 */
#include "App/AppController.h"
#include "BrowserLinks/BrowserShelfModel.h"
#include "Monitor/ClipboardMonitor.h"
#include "Platform/Offline/MemoryPasteboard.h"
#include "Platform/Offline/ScriptedBrowserSessions.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Platform/PlatformServices.h"
#include "Store/ClipboardStore.h"
#include "Support/TestRegistry.h"
#include "UI/Bar/BarWindowController.h"
#include "UI/Theme/CopyToastController.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>

// The controller's paste and copy of the bar's browser pages: into the application the bar was
// opened over and nowhere else, as plain text, and never into the history.
class AppControllerBrowserTest : public QObject {
    Q_OBJECT
private:
    // The casts here and below are unchecked, so they hold only while the platform's services are
    // the offline ones.
    static MemoryPasteboard& pasteboard() { return static_cast<MemoryPasteboard&>(*Platform::services().pasteboard); }
    static ScriptedWorkspace& workspace() { return static_cast<ScriptedWorkspace&>(*Platform::services().workspace); }
    static RunningApplication app(const QString& id, qint64 pid) { return {id, id, pid, id, 0}; }

    // Hands the event to the handler directly, so no keyboard focus or event loop is involved; the
    // result is the handler's own answer, true when it took the key.
    static bool pressInBar(int key, Qt::KeyboardModifiers modifiers = {}) {
        AppController& controller = AppController::shared();
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return controller.handleBarEvent(controller.barController()->window(), &event);
    }

    // The bar opened over the editor, on its Browser section with Chrome's three pages read.
    static void openBrowserSection() {
        // Must come before showBar(): the application in front at that moment is the one a later
        // paste is meant for.
        workspace().bringToFront(app(QStringLiteral("editor"), 4242));
        AppController& controller = AppController::shared();
        controller.showBar();
        controller.selectBarSource(BarSource::browser());
        // The section starts reading once its strip shows, which a loaded machine may take a while to do.
        QTRY_COMPARE_WITH_TIMEOUT(BrowserShelfModel::shared().pages().size(), 3, 30000);
        // Pages can be there while a read is still running. A wait that fails returns from this
        // helper alone, but init() does nothing after it and Qt Test then skips the test function.
        QTRY_VERIFY(!BrowserShelfModel::shared().isLoading());
    }

private Q_SLOTS:
    // Two windows, holding a and b, then c. The strip runs on across them, so the pages have
    // indexes 0, 1 and 2.
    void initTestCase() {
        BrowserSessionRead chrome;
        chrome.running = true;
        chrome.windows = {{{{QStringLiteral("https://a.example/"), QStringLiteral("A")},
                            {QStringLiteral("https://b.example/"), QStringLiteral("B")}}},
                          {{{QStringLiteral("https://c.example/"), QStringLiteral("C")}}}};
        static_cast<ScriptedBrowserSessions&>(*Platform::services().browserSessions)
            .set(QStringLiteral("chrome"), chrome);
    }
    void init() {
        ClipboardStore::shared().setHistory({});
        pasteboard().refuseWrites = false;
        pasteboard().copyFromElsewhere({{Pasteboard::plainTextType, "elsewhere"}});
        // Lets the monitor take in "elsewhere" now, so that a later poll in a test can only find
        // what the test itself wrote. The history is emptied again afterwards in case this poll
        // made a clip.
        AppController::shared().clipboardMonitor().poll();
        ClipboardStore::shared().setHistory({});
        openBrowserSection();
    }
    // Also runs after a failed check, which leaves its test early with the bar still up or writes
    // still refused.
    void cleanup() {
        if (AppController::shared().isBarUp()) {
            AppController::shared().hideBar();
        }
        pasteboard().refuseWrites = false;
    }
    // The shared store and workspace outlive this class, so the section and the front application
    // are put back for whatever runs next.
    void cleanupTestCase() {
        workspace().clearFrontmost();
        ClipboardStore::shared().setSource(BarSource::history());
    }

    void returnPastesTheSelectedAddresses() {
        QVERIFY(pressInBar(Qt::Key_A, Qt::ControlModifier));
        QVERIFY(pressInBar(Qt::Key_Return));
        QCOMPARE(pasteboard().string(),
                 std::optional<QString>(QStringLiteral("https://a.example/\nhttps://b.example/\nhttps://c.example/")));
        QVERIFY(!AppController::shared().isBarUp());
        // Without a poll the history would be empty whatever the paste had done.
        AppController::shared().clipboardMonitor().poll();
        QVERIFY(ClipboardStore::shared().history().isEmpty());
    }

    // Digits count from 1, so Ctrl+2 takes index 1, page b, whatever is selected.
    void quickPasteDigitPastesThatPage() {
        QVERIFY(pressInBar(Qt::Key_2, Qt::ControlModifier));
        QCOMPARE(pasteboard().string(), std::optional<QString>(QStringLiteral("https://b.example/")));
    }

    void anotherApplicationInFrontBlocksThePaste() {
        // The bar was opened over the editor, process 4242; with process 4343 in front the paste
        // no longer has its target. It is refused before the pasteboard is touched, and the bar
        // stays up to show the hint.
        workspace().bringToFront(app(QStringLiteral("terminal"), 4343));
        const QList<BrowserPage> pages = BrowserShelfModel::shared().pages();
        AppController::shared().pasteBrowserPages({pages.at(0)});
        QCOMPARE(pasteboard().string(), std::optional<QString>(QStringLiteral("elsewhere")));
        QVERIFY(AppController::shared().isBarUp());
        QCOMPARE(AppController::shared().copyToast().message(),
                 QStringLiteral("Place the cursor in an input field and press the shortcut again to paste."));
    }

    void copyWritesTheAddressesAndKeepsNoClip_data() {
        QTest::addColumn<bool>("refuseWrites");
        QTest::addColumn<QString>("toast");
        QTest::newRow("written") << false << "Copied to Clipboard";
        QTest::newRow("nothing written, nothing said") << true << "";
    }
    void copyWritesTheAddressesAndKeepsNoClip() {
        QFETCH(bool, refuseWrites);
        QFETCH(QString, toast);
        AppController& controller = AppController::shared();
        // The toast belongs to the shared controller and may still hold an earlier test's message,
        // which would spoil the row that expects none.
        controller.copyToast().show(QString(), QString(), 0);
        // The first page is already selected when the section opens, so toggling index 2 adds c to
        // a. The copy then gives a and c in strip order, without b.
        BrowserShelfModel::shared().toggle(BrowserShelfModel::shared().pages().at(2).id);
        pasteboard().refuseWrites = refuseWrites;
        QVERIFY(pressInBar(Qt::Key_C, Qt::ControlModifier));
        QCOMPARE(pasteboard().string(),
                 std::optional<QString>(refuseWrites ? QStringLiteral("elsewhere")
                                                     : QStringLiteral("https://a.example/\nhttps://c.example/")));
        QCOMPARE(controller.copyToast().message(), toast);
        // Holds for both rows: the bar closes even when the pasteboard refused the write.
        QVERIFY(!controller.isBarUp());
        controller.clipboardMonitor().poll();
        QVERIFY(ClipboardStore::shared().history().isEmpty());
    }
};

QUILLFEN_TEST(AppControllerBrowserTest)
#include "AppControllerBrowserTest.moc"
