/*
 * Drives the shared AppController directly and reads the outcome back from the objects it works
 * on: the clipboard store, the browser shelf, the shortcut registrations and the bar's own window.
 * These are shared instances, so what one test leaves behind is there for the next, and cleanup()
 * runs in between to take down the bar and the Browser Links panel. Which application is in front
 * is scripted through the workspace, and a test that depends on it sets it before opening the bar.
 * Where an effect must be there when the call returns, the check is immediate; where it may arrive
 * through the event loop, a QTRY_ macro waits for it.
 */
#include "App/AppController.h"
#include "BrowserLinks/BrowserShelfModel.h"
#include "Hotkey/HotKeyCenter.h"
#include "Monitor/ClipCommands.h"
#include "Platform/Offline/RecordingSharePicker.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Platform/PlatformServices.h"
#include "Settings/Model/Settings.h"
#include "Settings/Window/SettingsWindowController.h"
#include "Store/ClipboardStore.h"
#include "Support/TestRegistry.h"
#include "UI/Bar/BarWindowController.h"
#include "UI/BrowserLinks/BrowserLinkWindowController.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Opening, toggling and steering the Paste Bar from the application controller, also when the
// program is launched again, the machine wakes or the screens change.
class AppControllerBarTest : public QObject {
    Q_OBJECT
private:
    // The id fills the first two fields and the pid also serves as the last one, so two
    // applications made with different arguments differ in several fields.
    static RunningApplication app(const QString& id, qint64 pid) {
        return RunningApplication{id, id, pid, QStringLiteral("Window"), quint32(pid)};
    }
    // The cast is unchecked. It relies on initTestCase() having confirmed the type: when that
    // check fails, Qt Test runs none of the test functions.
    static ScriptedWorkspace& workspace() { return static_cast<ScriptedWorkspace&>(*Platform::services().workspace); }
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
    // Qt Test calls this after each test function and each data row, also when a check failed and
    // returned early, so an open bar doesn't reach the next test. The store's history and search
    // filter are not reset here; a test that changes them puts them back itself.
    void cleanup() {
        closeBar();
        AppController::shared().cancelBrowserLinks();
        // The stored setting and the icon on show are two separate states, and
        // launchAgainOpensTheBarOrBringsBackTheStatusItem() changes both. The setting goes back to
        // on, while the icon itself is taken down.
        Settings::shared().setShowMenuBarIcon(true);
        AppController::shared().setMenuBarIconVisible(false);
    }

    // Follows three remembered applications through three openings: over another application, over
    // this program and over nothing. The editor must be in front before the first showBar(),
    // because the later openings check that it is still remembered.
    void remembersTheApplicationToPasteInto() {
        AppController& controller = AppController::shared();
        const RunningApplication editor = app(QStringLiteral("editor"), 41);
        workspace().bringToFront(editor);
        controller.showBar();
        QCOMPARE(controller.browserBarTargetApplication(), std::optional(editor));
        QCOMPARE(controller.previousApplication(), std::optional(editor));
        QCOMPARE(controller.lastActiveApplication(), std::optional(editor));
        controller.hideBar();

        // Opened while this program is in front: the browser target goes, the paste target stays.
        workspace().bringToFront(app(QStringLiteral("quillfen"), QCoreApplication::applicationPid()));
        // The application now in front carries this process's real pid. The editor has to survive
        // as paste target, or a paste would have nowhere to go but this program.
        controller.showBar();
        QCOMPARE(controller.browserBarTargetApplication(), std::nullopt);
        QCOMPARE(controller.previousApplication(), std::optional(editor));
        QCOMPARE(controller.lastActiveApplication(), std::optional(editor));
        controller.hideBar();

        // With nothing in front, the opening has no new application to remember, so the result
        // matches the one over this program: no browser target, and the editor kept for pasting.
        workspace().clearFrontmost();
        controller.showBar();
        QCOMPARE(controller.browserBarTargetApplication(), std::nullopt);
        QCOMPARE(controller.previousApplication(), std::optional(editor));
    }

    // A card's Share shows the picker at the centre of the card it was chosen on; asked from no card,
    // at the centre of the bar.
    void sharePickerStandsOnItsCard_data() {
        QTest::addColumn<QRect>("card");
        // Where the picker's anchor is in the bar's window; null: its centre.
        QTest::addColumn<QPoint>("anchor");
        // The expected point is the left edge plus half the width and the top plus half the
        // height: 264 + 232 / 2 = 380 and 77 + 208 / 2 = 181. QRect::center() would give (379,
        // 180), since it works from the inclusive right and bottom edges.
        QTest::newRow("second card") << QRect(264, 77, 232, 208) << QPoint(380, 181);
        // A default QPoint is (0, 0) and counts as null, so this table can't express an anchor
        // expected at the window's top left corner.
        QTest::newRow("no card") << QRect() << QPoint();
    }
    void sharePickerStandsOnItsCard() {
        QFETCH(QRect, card);
        QFETCH(QPoint, anchor);
        AppController& controller = AppController::shared();
        // The factory hands ownership of the picker to its caller. This pointer merely observes it
        // and turns null should the picker be destroyed, so the QVERIFY below also proves that the
        // picker is still alive after the call.
        QPointer<RecordingSharePicker> picker;
        // The factory captures a local variable by reference, so it must not outlive this
        // function. It is reset right after the one call that needs it and before the first check,
        // because a failing check returns at once and would skip a later reset.
        SharePicker::setFactory([&picker](const QVariantList& items) {
            auto made = std::make_unique<RecordingSharePicker>(items);
            picker = made.get();
            return made;
        });
        controller.showBar();
        QQuickWindow* bar = controller.barController()->window();
        ClipItem clip;
        clip.type = ClipType::text;
        clip.text = QStringLiteral("shared words");
        // The card's area on the screen, as the bar's view hands it over.
        controller.clipCommands().showSharePicker(clip, card.translated(bar->position()));
        SharePicker::setFactory({});

        QVERIFY(picker);
        QCOMPARE(picker->items(), QVariantList{QStringLiteral("shared words")});
        QCOMPARE(picker->showCount(), 1);
        QCOMPARE(picker->window(), bar);
        // Half the bar's size is worked out from the live window, so the row without a card holds
        // for whatever width the bar has on the test screen.
        const QPoint expected = anchor.isNull() ? QPoint(bar->width() / 2, bar->height() / 2) : anchor;
        // The anchor is a single pixel in the bar window's coordinates. The card went in as screen
        // coordinates, moved by the bar's position, so this fails if that offset is not taken off
        // again.
        QCOMPARE(picker->anchor(), QRect(expected, QSize(1, 1)));
        // The session stays open for as long as the picker is up, and dismissing it must end the
        // session before dismiss() returns.
        QCOMPARE(controller.clipCommands().openShareSessions(), 1);
        picker->dismiss();
        QCOMPARE(controller.clipCommands().openShareSessions(), 0);
    }

    // While a modal window holds the program the bar ignores clicks: it is washed out meanwhile.
    void barLooksHeldWhileAModalWindowIsOpen() {
        AppController& controller = AppController::shared();
        controller.showBar();
        // The lookup goes by object name, so renaming the item in the bar's view makes this return
        // null and the next check fail.
        QQuickItem* scrim = controller.barController()->barView()->findChild<QQuickItem*>(QStringLiteral("modalScrim"));
        QVERIFY(scrim);
        QVERIFY(!scrim->isVisible());
        {
            // The window lives in its own block so that its destructor runs while it is still
            // showing. The second show() is there for that: after hide() alone, leaving the block
            // would test nothing new.
            QWindow editor;
            editor.setModality(Qt::ApplicationModal);
            editor.setGeometry(100, 100, 300, 200);
            editor.show();
            QTRY_VERIFY(scrim->isVisible());
            editor.hide();
            QTRY_VERIFY(!scrim->isVisible());
            editor.show();
            QTRY_VERIFY(scrim->isVisible());
        }
        // A modal window that goes away without being hidden first releases the bar too.
        QTRY_VERIFY(!scrim->isVisible());
    }

    // Space, Right, Space: the bar comes back on the clip last previewed, not on the first.
    void closingThePreviewKeepsTheClipLastPreviewed() {
        // The bar selects the first clip when it opens, so the selection checked at the end can't
        // be a leftover default: it has to come from the step made inside the preview.
        AppController& controller = AppController::shared();
        ClipboardStore& store = ClipboardStore::shared();
        QList<ClipItem> clips;
        for (const char* text : {"first", "second", "third"}) {
            ClipItem clip;
            clip.type = ClipType::text;
            clip.text = QString::fromLatin1(text);
            clips.append(clip);
        }
        store.setHistory(clips);
        controller.showBar();
        QCOMPARE(store.selectedID(), std::optional(clips[0].id));

        controller.showPreview(clips[0]);
        QVERIFY(controller.isPreviewVisible());
        // One step forward from clips[0] leads to clips[1], the clip "second". This is what Right
        // does in the preview.
        controller.clipCommands().movePreview(1);
        QCOMPARE(controller.previewedItemID(), std::optional(clips[1].id));
        controller.closePreview();
        // Both the preview's going and the bar's return are awaited before the selection is read,
        // as the bar's coming back is the moment at which the selection could jump to the first
        // clip.
        QTRY_VERIFY(!controller.isPreviewVisible());
        QTRY_VERIFY(controller.isBarUp());
        QCOMPARE(store.selectedID(), std::optional(clips[1].id));
        store.setHistory({});
    }

    // Moves the source, search text and input mode away from their defaults first, so that the
    // opening has something to reset in each of them.
    void everyOpeningStartsFresh() {
        AppController& controller = AppController::shared();
        ClipboardStore& store = ClipboardStore::shared();
        const Pinboard board = store.addPinboard(QStringLiteral("Work"), QStringLiteral("#FF9500"));
        ClipSearchFilter filter;
        filter.type = ClipType::link;
        store.setSearchFilter(filter);
        store.setSource(BarSource::pinboard(board.id));
        store.setSearchText(QStringLiteral("invoice"));
        store.setBarInputMode(BarInputMode::search);
        // Read after the store has been prepared and right before the opening, so a changed token
        // can be put down to showBar() alone.
        const int token = store.barPresentationToken();

        controller.showBar();
        QCOMPARE(store.source(), BarSource::history());
        QCOMPARE(store.searchText(), QString());
        QCOMPARE(store.barInputMode(), BarInputMode::cards);
        QVERIFY(store.barPresentationToken() != token);
        // The filter survives from one opening to the next.
        QCOMPARE(store.searchFilter(), filter);
        // Since an opening doesn't clear the filter, it would go on hiding clips in the tests that
        // follow.
        store.setSearchFilter({});
        store.deletePinboard(board.id);
    }

    // The key monitor has to come and go with the bar: left installed after the bar is gone, it
    // would still be there to handle keys meant for something else.
    void shortcutTogglesTheBarAndItsKeyMonitor() {
        AppController& controller = AppController::shared();
        controller.handleClipboardHotkey();
        QVERIFY(controller.isBarUp());
        QVERIFY(controller.isKeyMonitorInstalled());
        controller.handleClipboardHotkey();
        QVERIFY(!controller.isBarUp());
        QVERIFY(!controller.isKeyMonitorInstalled());
        // The controller is made once and kept.
        BarWindowController* first = controller.barController();
        controller.handleClipboardHotkey();
        QCOMPARE(controller.barController(), first);
    }

    // Three identical calls undo one layer each: the first clears "abc" and keeps the image
    // filter, the second clears the filter, and the third finds nothing left to clear and hides
    // the bar.
    void escapeClearsSearchThenFilterThenHides() {
        AppController& controller = AppController::shared();
        ClipboardStore& store = ClipboardStore::shared();
        controller.showBar();
        controller.updateBarSearchText(QStringLiteral("abc"));
        ClipSearchFilter filter;
        filter.type = ClipType::image;
        store.setSearchFilter(filter);

        // Taken before the call and compared with >=, so the check also holds when both readings
        // fall on the same clock tick.
        const TimePoint before = TimePoint::now();
        controller.cancelBarSearchOrHide();
        QCOMPARE(store.searchText(), QString());
        QCOMPARE(store.searchFilter(), filter);
        QVERIFY(controller.barSearchClearedAt() >= before);
        QVERIFY(controller.isBarUp());

        controller.cancelBarSearchOrHide();
        QCOMPARE(store.searchFilter(), ClipSearchFilter{});
        QVERIFY(controller.isBarUp());

        controller.cancelBarSearchOrHide();
        QVERIFY(!controller.isBarUp());
    }

    // A typed key is shown before the clips follow it, so a long search never holds back the echo;
    // a key that acts on the clips first brings them up to the text typed so far.
    void typedKeyEchoesBeforeTheClipsFollow() {
        AppController& controller = AppController::shared();
        ClipboardStore& store = ClipboardStore::shared();
        ClipItem apple;
        apple.text = QStringLiteral("apple");
        ClipItem banana;
        banana.text = QStringLiteral("banana");
        store.setHistory({apple, banana});
        controller.showBar();
        QCOMPARE(store.selectedID(), std::optional(apple.id));

        controller.updateBarSearchText(QStringLiteral("ban"));
        QCOMPARE(store.searchText(), QStringLiteral("ban"));
        // The search text is already "ban", yet both clips are still listed, because no event loop
        // has run since the call. The QTRY_ check below runs it until banana alone is left.
        QCOMPARE(store.visibleClips().size(), 2);
        QTRY_COMPARE(store.visibleClips().size(), 1);
        QCOMPARE(store.selectedID(), std::optional(banana.id));

        controller.updateBarSearchText(QStringLiteral("app"));
        // The text says "app" while the selection is still on banana. A key acting on the clips at
        // this point would hit the wrong one unless the search is brought up to date first.
        QCOMPARE(store.selectedID(), std::optional(banana.id));
        // Shift alone adds no text, so any change after it comes from the bar applying the pending
        // search. The event is handed straight to the handler and checked without waiting, which
        // shows that the query is applied within the call.
        QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        controller.handleBarEvent(controller.barController()->window(), &shift);
        QCOMPARE(store.searchQuery(), QStringLiteral("app"));
        QCOMPARE(store.selectedID(), std::optional(apple.id));

        controller.clearBarSearch();
        store.setHistory({});
    }

    // The counterpart of escapeClearsSearchThenFilterThenHides(): with the browser section chosen,
    // the filter takes no step of its own, so a single call hides the bar and the filter is still
    // set afterwards.
    void browserSectionIgnoresTheFilterOnEscape() {
        AppController& controller = AppController::shared();
        ClipboardStore& store = ClipboardStore::shared();
        controller.showBar();
        ClipSearchFilter filter;
        filter.type = ClipType::text;
        store.setSearchFilter(filter);
        controller.selectBarSource(BarSource::browser());
        controller.cancelBarSearchOrHide();
        QVERIFY(!controller.isBarUp());
        QCOMPARE(store.searchFilter(), filter);
        store.setSearchFilter({});
    }

    void clearingAnEmptySearchKeepsTheClearTime() {
        AppController& controller = AppController::shared();
        ClipboardStore& store = ClipboardStore::shared();
        controller.showBar();
        controller.updateBarSearchText(QStringLiteral("x"));
        controller.clearBarSearch();
        const TimePoint cleared = controller.barSearchClearedAt();
        // Puts the bar back into search mode with empty text, so the second clear still has the
        // mode to reset although there is no text to remove.
        store.setBarInputMode(BarInputMode::search);
        // Lets the clock move on. Without the pause a newly taken time could equal the old one,
        // and the comparison below would pass by accident.
        QTest::qWait(5);
        controller.clearBarSearch();
        QCOMPARE(controller.barSearchClearedAt(), cleared);
        QCOMPARE(store.barInputMode(), BarInputMode::cards);
    }

    // Text typed before the switch is carried into the shelf as its query. The generation number
    // stands in for the reading of pages: if it is unchanged after the second selection, they were
    // not read again.
    void browserSectionReadsPagesOnceAndEndsWhenLeft() {
        AppController& controller = AppController::shared();
        ClipboardStore& store = ClipboardStore::shared();
        BrowserShelfModel& shelf = BrowserShelfModel::shared();
        controller.showBar();
        controller.updateBarSearchText(QStringLiteral("docs"));
        controller.selectBarSource(BarSource::browser());
        QVERIFY(shelf.isOpen());
        QCOMPARE(shelf.query(), QStringLiteral("docs"));
        const quint64 generation = shelf.generation();
        // Already open: the pages are kept, only the first is selected.
        controller.selectBarSource(BarSource::browser());
        QCOMPARE(shelf.generation(), generation);
        // Typing in the browser section goes to the browser model.
        controller.updateBarSearchText(QStringLiteral("docs2"));
        QCOMPARE(shelf.query(), QStringLiteral("docs2"));

        // One step back from the browser section lands on the history, and leaving has to close
        // the shelf as well as change the source.
        controller.moveBarSection(-1);
        QCOMPARE(store.source(), BarSource::history());
        QVERIFY(!shelf.isOpen());
    }

    void launchAgainOpensTheBarOrBringsBackTheStatusItem_data() {
        QTest::addColumn<bool>("statusItemOn");
        QTest::addColumn<bool>("barOpen");
        QTest::addColumn<bool>("panelOpen");
        QTest::addColumn<bool>("barOpenAfter");
        QTest::newRow("bar closed") << true << false << false << true;
        QTest::newRow("bar open") << true << true << false << true;
        // The Browser Links panel is left as it is, and nothing else opens.
        QTest::newRow("Browser Links panel open") << true << false << true << false;
        QTest::newRow("Browser Links panel open, status item switched off") << false << false << true << false;
        QTest::newRow("status item switched off") << false << false << false << false;
    }
    // Sets up the state a row describes, calls reopen() once and compares the bar, the panel, the
    // status item and the settings window with what the row implies.
    void launchAgainOpensTheBarOrBringsBackTheStatusItem() {
        QFETCH(bool, statusItemOn);
        QFETCH(bool, barOpen);
        QFETCH(bool, panelOpen);
        QFETCH(bool, barOpenAfter);
        AppController& controller = AppController::shared();
        Settings& settings = Settings::shared();
        settings.setShowMenuBarIcon(statusItemOn);
        controller.setMenuBarIconVisible(statusItemOn);
        ClipboardStore& store = ClipboardStore::shared();
        if (barOpen) {
            controller.showBar();
            // Has to come after showBar(), which empties the search text. The text then serves as
            // a marker: it survives only if reopen() doesn't open the bar afresh.
            store.setSearchText(QStringLiteral("typed before"));
        }
        if (panelOpen) {
            controller.showBrowserLinks(false);
        }
        // The settings window may still be open from an earlier test or row, as cleanup() doesn't
        // close it, so its state beforehand is part of the expected result.
        const bool settingsOpen = controller.settingsWindow() && controller.settingsWindow()->isOpen();
        const int presentations = store.barPresentationToken();

        controller.reopen();
        QCOMPARE(controller.isBarUp(), barOpenAfter);
        QCOMPARE(controller.isKeyMonitorInstalled(), barOpenAfter);
        // An open bar is left as it is, not opened afresh.
        QCOMPARE(store.barPresentationToken() != presentations, barOpenAfter && !barOpen);
        if (barOpen) {
            QCOMPARE(store.searchText(), QStringLiteral("typed before"));
        }
        // The controller is null until a panel has been made, which counts as not presented.
        BrowserLinkWindowController* panel = controller.browserLinksController();
        QCOMPARE(panel && panel->model().isPresented(), panelOpen);
        // A status item that was on stays on. One that was off comes back unless the panel is
        // open: off with the panel gives false, off without it gives true.
        const bool statusItemAfter = statusItemOn || !panelOpen;
        QCOMPARE(settings.showMenuBarIcon(), statusItemAfter);
        QCOMPARE(controller.isMenuBarIconVisible(), statusItemAfter);
        // reopen() itself opens the settings window in one case, the last row, where the status
        // item is off and no panel is open.
        QCOMPARE(controller.settingsWindow() && controller.settingsWindow()->isOpen(),
                 settingsOpen || (!statusItemOn && !panelOpen));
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
        // Both generations are read before anything happens, so the checks at the end compare
        // against the registrations as they stood at the start.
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
        // No event loop runs between the call and this check, so a bar still sliding out would be
        // caught as visible.
        QVERIFY(!controller.barController()->window()->isVisible());
        QVERIFY(!controller.isKeyMonitorInstalled());
        // Keeps the event loop running for a while, so that a delayed step which brought the bar
        // back would show up in the next check.
        QTest::qWait(600);
        QVERIFY(!controller.isBarUp());
        // Waking registers both global shortcuts again.
        QCOMPARE(hotKeys.registration().generation() > barShortcut, wake);
        // Comparing with the row's flag tests both directions: after waking the generation must
        // have grown, and after a screen change it must not have.
        QCOMPARE(hotKeys.browserRegistration().generation() > browserShortcut, wake);
    }
};

// The include below has to stay: a Q_OBJECT class defined in a .cpp file gets its meta-object code
// from it, and Qt Test finds the test slots through that.
QUILLFEN_TEST(AppControllerBarTest)
#include "AppControllerBarTest.moc"
