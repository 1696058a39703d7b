/*
 * Drives the panel model through hooks that record instead of act: pastes, copies and openings of
 * Settings land in fields of the test, and the pages come from FakeBrowsers. Most tests begin with
 * openOver, which shows the panel over a target and waits for the reads to finish, and go on with
 * clicks, keys or a paste. init clears the records and builds a new model before each test
 * function and each data row. A paste stays pending until the test itself calls pasteDone, so both
 * outcomes and whatever happens in between can be tried.
 */
#include "BrowserLinks/BrowserLinkPanelModel.h"
#include "BrowserLinks/FakeBrowsers.h"
#include "Support/TestRegistry.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// The pid that the isSelf hook takes for this program. The targets in these tests use 7.
constexpr qint64 ownPid = 1;
const QString placeCursor = QStringLiteral("Place the cursor in an input field and press the shortcut again to paste.");

} // namespace

// The Browser Links panel's model: one showing's reads, the status lines, the selection and what a
// paste or a copy does with the target and the window.
class BrowserLinkPanelModelTest : public QObject {
    Q_OBJECT
private:
    FakeBrowsers browsers;
    std::unique_ptr<BrowserLinkPanelModel> panel;
    // The answer of the frontmost hook. A test changes it between showing the panel and pasting.
    std::optional<RunningApplication> front;
    // Pids that the isRunning hook reports as gone; any other pid counts as running.
    QList<qint64> ended;
    QStringList pasted;
    QStringList copied;
    // The completion of the latest paste, kept so that the test decides when and how the paste
    // ends. It is empty until a paste was asked for, and calling it then would throw.
    std::function<void(bool)> pasteDone;
    int generationMoves = 0;
    int settingsOpened = 0;
    QList<BrowserLinkPanelModel::Window> requests;

    // The lambdas capture this and not the values, so a change to front or ended reaches a model
    // that was built earlier.
    BrowserLinkPanelModel::Hooks hooks() {
        BrowserLinkPanelModel::Hooks h;
        h.reader = browsers.reader();
        h.frontmost = [this] { return front; };
        h.isSelf = [](const RunningApplication& a) { return a.pid == ownPid; };
        h.isRunning = [this](qint64 pid) { return !ended.contains(pid); };
        h.paste = [this](const QString& text, const RunningApplication&, std::function<void(bool)> done) {
            pasted.append(text);
            pasteDone = std::move(done);
        };
        h.copy = [this](const QString& text) { copied.append(text); };
        h.advancePasteGeneration = [this] { ++generationMoves; };
        h.openSettings = [this] { ++settingsOpened; };
        return h;
    }

    // Chromium: three pages, one about apples; Edge: one page; Chrome is not running.
    void openOver(const std::optional<RunningApplication>& target) {
        // Without a search the rows are 0 chromium:1:1, 1 chromium:1:2, 2 chromium:2:1 and 3
        // edge:1:1. An id joins the browser with the two numbers given to page(). The row numbers
        // in the tests below rest on this order.
        browsers.pages[LinkBrowser::chromium] = {
            page(LinkBrowser::chromium, 1, 1, "Docs", "https://docs.example/"),
            page(LinkBrowser::chromium, 1, 2, "Apple pie", "https://food.example/"),
            page(LinkBrowser::chromium, 2, 1, "", "https://blank.example/")};
        browsers.pages[LinkBrowser::edge] = {page(LinkBrowser::edge, 1, 1, "Apples", "https://apples.example/")};
        front = target;
        // show() on an open panel closes it, so openOver needs a panel that is closed.
        panel->show(target);
        QTRY_VERIFY(!panel->isReading());
    }

    // Clicks and keys as the view passes them on: "click 2", "ctrl 3", "shift 1", "down", "up",
    // "all", "type <text>".
    void play(const QStringList& steps) {
        for (const QString& step : steps) {
            // The step is cut at its first space: "type apple" gives the verb "type" and the
            // argument "apple", and "down" gives an empty argument.
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const QString arg = step.section(QLatin1Char(' '), 1);
            if (verb == QLatin1String("click")) {
                panel->clickRow(arg.toInt(), 0);
            } else if (verb == QLatin1String("ctrl")) {
                panel->clickRow(arg.toInt(), Qt::ControlModifier);
            } else if (verb == QLatin1String("shift")) {
                panel->clickRow(arg.toInt(), Qt::ShiftModifier);
            } else if (verb == QLatin1String("down") || verb == QLatin1String("up")) {
                panel->moveSelection(verb == QLatin1String("down") ? 1 : -1);
            } else if (verb == QLatin1String("all")) {
                panel->selectAll();
            } else {
                panel->setSearchText(arg);
            }
        }
    }

private Q_SLOTS:
    void init() {
        browsers.pages.clear();
        browsers.codes.clear();
        // The gate is a local semaphore of one test, so the pointer must not outlive that test.
        browsers.gate = nullptr;
        browsers.started = 0;
        ended.clear();
        pasted.clear();
        copied.clear();
        pasteDone = {};
        generationMoves = 0;
        settingsOpened = 0;
        requests.clear();
        panel = std::make_unique<BrowserLinkPanelModel>(hooks());
        // The connection goes away with the model it belongs to, so each new model is connected
        // again.
        connect(panel.get(), &BrowserLinkPanelModel::windowRequested, this,
                [this](BrowserLinkPanelModel::Window w) { requests.append(w); });
    }

    void browserLines_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("withMessage");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("settingsButton");
        // The first three rows take their line from the code, though a message is set as well.
        // Another code, or a message without a code, gives the general line, and the page count is
        // left for a read with neither. Only the two permission lines come with the settings
        // button.
        QTest::newRow("not asked") << -1744 << true << "Chromium · Permission needed" << true;
        QTest::newRow("refused") << -1743 << true << "Chromium · Permission denied" << true;
        QTest::newRow("not running") << -600 << true << "Chromium · Not running" << false;
        // Code 0 makes the reader return its two pages here too, yet the label reports the trouble
        // and not the count.
        QTest::newRow("a session file unreadable") << 0 << true << "Chromium · Some pages could not be read" << false;
        QTest::newRow("another code") << -1728 << false << "Chromium · Some pages could not be read" << false;
        QTest::newRow("read") << 0 << false << "Chromium · 2 pages" << false;
    }

    void browserLines() {
        QFETCH(int, code);
        QFETCH(bool, withMessage);
        QFETCH(QString, line);
        QFETCH(bool, settingsButton);
        BrowserLinkPanelModel::Hooks h = hooks();
        h.reader = [code, withMessage](LinkBrowser browser) {
            BrowserPageResult r;
            r.browser = browser;
            if (code == 0 && browser == LinkBrowser::chromium) {
                r.tabs = {page(browser, 1, 1, "A", "https://a.example/"),
                          page(browser, 1, 2, "B", "https://b.example/")};
            }
            // With code 0 the field is left untouched, as in a result that carries no error code.
            if (code != 0) {
                r.errorCode = code;
            }
            if (withMessage) {
                r.errorMessage = QStringLiteral("failed");
            }
            return r;
        };
        // Takes the place of the model from init, because the reader hook has to answer with this
        // row's code and message. It is not connected to requests, which this test does not look
        // at.
        panel = std::make_unique<BrowserLinkPanelModel>(h);
        panel->show(app(7, "Editor"));
        QCOMPARE(panel->browserLabel(LinkBrowser::chromium), QStringLiteral("Chromium · Reading…"));
        QVERIFY(!panel->showsSettings(LinkBrowser::chromium));
        QTRY_VERIFY(!panel->isReading());
        QCOMPARE(panel->browserLabel(LinkBrowser::chromium), line);
        QCOMPARE(panel->showsSettings(LinkBrowser::chromium), settingsButton);
    }

    void theShortcutTogglesAndEachShowingReadsAnew() {
        openOver(app(7, "Editor"));
        QCOMPARE(panel->browserLabel(LinkBrowser::chrome), QStringLiteral("Chrome · Not running"));
        QCOMPARE(panel->browserLabel(LinkBrowser::edge), QStringLiteral("Edge · 1 pages"));
        // Chromium's three pages and Edge's one; Chrome has no entry in browsers.pages and adds
        // none.
        QCOMPARE(panel->pages().size(), 4);
        panel->setSearchText(QStringLiteral("apple"));
        // "Apple pie" and "Apples" are left, so the search ignores case.
        QCOMPARE(panel->pages().size(), 2);
        // The panel is open, so this call closes it. Of the three show() calls in this test only
        // two open the panel, which is why generationMoves ends at 2.
        panel->show(app(7, "Editor"));
        QVERIFY(!panel->isPresented());
        QCOMPARE(requests.last(), BrowserLinkPanelModel::Window::orderOut);
        QVERIFY(!panel->session().isOpen());
        const int readsBefore = browsers.started.loadAcquire();
        openOver(app(7, "Editor"));
        QCOMPARE(panel->searchText(), QString());
        QCOMPARE(panel->pages().size(), 4);
        // One read for each of the three browsers: the pages of the first showing are not used
        // again.
        QCOMPARE(browsers.started.loadAcquire(), readsBefore + 3);
        // Opening abandons a paste waiting anywhere.
        QCOMPARE(generationMoves, 2);
    }

    void aReadOfAnEarlierShowingIsDropped() {
        QSemaphore gate;
        // Holds the fake reads back until the test releases them, so that one can finish after its
        // showing has ended.
        browsers.gate = &gate;
        browsers.pages[LinkBrowser::chrome] = {page(LinkBrowser::chrome, 1, 1, "Old", "https://old.example/")};
        panel->show(app(7, "Editor"));
        // The first showing's read must have begun before the cancel, or there would be no old
        // read left to drop.
        QTRY_COMPARE(browsers.started.loadAcquire(), 1);
        panel->cancel();
        panel->show(app(7, "Editor"));
        // One permit lets the held read of the first showing finish while those of the second
        // still wait.
        gate.release(1);
        // The absence of a page cannot be waited for, so the late result gets 100 ms to arrive
        // before the list is checked.
        QTest::qWait(100);
        QVERIFY(panel->pages().isEmpty());
        QCOMPARE(panel->browserLabel(LinkBrowser::chrome), QStringLiteral("Chrome · Reading…"));
        // Three browsers in two showings make six reads at most and one is released already, so
        // ten permits leave none of them blocked.
        gate.release(10);
        QTRY_VERIFY(!panel->isReading());
        QCOMPARE(panel->pages().size(), 1);
    }

    void typingSelectsTheFirstVisiblePageAndArrowsStopAtTheEnds() {
        openOver(app(7, "Editor"));
        QCOMPARE(panel->selectedPageIDs(), QSet<QString>{"chromium:1:1"});
        // Ctrl adds row 2 to the page chosen on opening, which makes two. Typing then drops both
        // and takes the first match.
        panel->clickRow(2, Qt::ControlModifier);
        QCOMPARE(panel->selectedPageIDs().size(), 2);
        panel->setSearchText(QStringLiteral("apple"));
        QCOMPARE(panel->selectedPageIDs(), QSet<QString>{"chromium:1:2"});
        // The first match is the top row, so a step up leaves the choice where it is.
        panel->moveSelection(-1);
        QCOMPARE(panel->selectedPageIDs(), QSet<QString>{"chromium:1:2"});
        // Two steps down in a list of two rows: the first reaches the last row and the second must
        // stay there.
        panel->moveSelection(1);
        panel->moveSelection(1);
        QCOMPARE(panel->selectedPageIDs(), QSet<QString>{"edge:1:1"});
        // The range starts at row 1, where the keys left off, and reaches back to row 0, so both
        // pages are chosen.
        panel->clickRow(0, Qt::ShiftModifier);
        QCOMPARE(panel->selectedPageIDs().size(), 2);
        panel->setSearchText(QStringLiteral("nothing like it"));
        QVERIFY(panel->selectedPageIDs().isEmpty());
        QVERIFY(!panel->canCopy());
        QCOMPARE(panel->message(), QStringLiteral("No matching web pages. Open a page or manage access in Settings."));
        // With no rows left a key must not choose anything.
        panel->moveSelection(1);
        QVERIFY(panel->selectedPageIDs().isEmpty());
    }

    // A refresh (the Refresh button, a browser starting or quitting) reads every browser anew and
    // its ids name new places: whatever was chosen before is let go and the first page is taken,
    // also where the chosen pages are still open.
    void aRefreshLetsTheChosenPagesGo_data() {
        QTest::addColumn<QStringList>("steps");
        // These are the pages Chromium has after the refresh; Chrome stays without any.
        QTest::addColumn<QList<BrowserPage>>("chromeAfter");
        const QList<BrowserPage> same{page(LinkBrowser::chromium, 1, 1, "Docs", "https://docs.example/"),
                                      page(LinkBrowser::chromium, 1, 2, "Apple pie", "https://food.example/"),
                                      page(LinkBrowser::chromium, 2, 1, "", "https://blank.example/")};
        // The new tab takes the first place and moves the others on: "Docs" goes from chromium:1:1
        // to chromium:1:2, the id that "Apple pie" had before. An id kept over the refresh would
        // therefore name another page.
        const QList<BrowserPage> opened{page(LinkBrowser::chromium, 1, 1, "New", "https://new.example/"),
                                        page(LinkBrowser::chromium, 1, 2, "Docs", "https://docs.example/"),
                                        page(LinkBrowser::chromium, 1, 3, "Apple pie", "https://food.example/")};
        QTest::newRow("one chosen, nothing changed") << QStringList{"click 1"} << same;
        QTest::newRow("one chosen, a tab opened before it") << QStringList{"click 1"} << opened;
        // Row 3 is Edge's page. Edge's pages stay the same, and the choice is let go all the same.
        QTest::newRow("another browser's page, read last") << QStringList{"click 3"} << opened;
        QTest::newRow("two chosen") << QStringList{"click 2", "ctrl 3"} << same;
        QTest::newRow("a range from an anchor") << QStringList{"click 3", "shift 2"} << same;
        QTest::newRow("all") << QStringList{"all"} << opened;
        QTest::newRow("moved to with the keys") << QStringList{"down", "down"} << same;
    }
    void aRefreshLetsTheChosenPagesGo() {
        QFETCH(QStringList, steps);
        QFETCH(QList<BrowserPage>, chromeAfter);
        openOver(app(7, "Editor"));
        play(steps);
        // Guards the row itself: if the steps left just the first page chosen, the comparison
        // after the refresh would prove nothing.
        QVERIFY(panel->selectedPageIDs() != QSet<QString>{"chromium:1:1"});
        browsers.pages[LinkBrowser::chromium] = chromeAfter;
        panel->refresh();
        // The choice is gone as soon as refresh() returns, before the reads are waited for, so no
        // id of the earlier read can be acted on meanwhile.
        QVERIFY(panel->selectedPageIDs().isEmpty());
        QTRY_VERIFY(!panel->isReading());
        QCOMPARE(panel->selectedPageIDs(), QSet<QString>{"chromium:1:1"});
        QCOMPARE(panel->currentRow(), 0);
    }

    // The view is told only the rows that a click or a key changed; typing filters the list once
    // and hands the view one new list. However many pages are open, a step costs what it changes.
    void theListIsToldOnlyWhatChanged_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("resets");
        // The rows named by the dataChanged signals, in the order they were told; a row told twice
        // stands here twice.
        QTest::addColumn<QList<int>>("changedRows");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("current");
        // Row 0 is chosen on opening, so this click changes two rows: 0 is let go and 2 is taken.
        QTest::newRow("click") << QStringList{"click 2"} << 0 << QList<int>{0, 2} << QStringList{"chromium:2:1"} << 2;
        QTest::newRow("the same row again")
            << QStringList{"click 0"} << 0 << QList<int>{} << QStringList{"chromium:1:1"} << 0;
        QTest::newRow("Ctrl-click") << QStringList{"ctrl 3"} << 0 << QList<int>{3}
                                    << QStringList{"chromium:1:1", "edge:1:1"} << 3;
        // The click tells rows 0 and 1. Shift then extends the choice from 1 to 3 and tells only 2
        // and 3, as row 1 is chosen already. The current row stays at 1, where the range began.
        QTest::newRow("Shift-click from the clicked row")
            << QStringList{"click 1", "shift 3"} << 0 << QList<int>{0, 1, 2, 3}
            << QStringList{"chromium:1:2", "chromium:2:1", "edge:1:1"} << 1;
        QTest::newRow("Down") << QStringList{"down"} << 0 << QList<int>{0, 1} << QStringList{"chromium:1:2"} << 1;
        QTest::newRow("Up from the first row")
            << QStringList{"up"} << 0 << QList<int>{} << QStringList{"chromium:1:1"} << 0;
        // Row 0 is chosen already, so only the other three rows are told.
        QTest::newRow("select all") << QStringList{"all"} << 0 << QList<int>{1, 2, 3}
                                    << QStringList{"chromium:1:1", "chromium:1:2", "chromium:2:1", "edge:1:1"} << 0;
        // The click tells rows 0 and 3. Typing resets the list once, and the last 0 is the first
        // match, told as chosen in the new list.
        QTest::newRow("typing") << QStringList{"click 3", "type apple"} << 1 << QList<int>{0, 3, 0}
                                << QStringList{"chromium:1:2"} << 0;
        QTest::newRow("typing a character more")
            << QStringList{"type a", "type ap"} << 2 << QList<int>{0, 0} << QStringList{"chromium:1:2"} << 0;
    }
    void theListIsToldOnlyWhatChanged() {
        QFETCH(QStringList, steps);
        QFETCH(int, resets);
        QFETCH(QList<int>, changedRows);
        QFETCH(QStringList, selected);
        QFETCH(int, current);
        openOver(app(7, "Editor"));
        BrowserPageList* rows = panel->pageModel();
        // Checks the model's signals and indexes against Qt's rules while the steps run, and
        // reports a breach as a test failure.
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies start after openOver, so filling the list for the first time is not counted.
        QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
        play(steps);
        QCOMPARE(reset.size(), resets);
        QList<int> told;
        for (const QList<QVariant>& signal : changed) {
            // The third argument lists the changed roles. Naming only SelectedRole spares the view
            // from asking for titles and addresses again.
            QCOMPARE(signal.at(2).value<QList<int>>(), QList<int>{BrowserPageList::SelectedRole});
            // One signal may cover several rows. They are written out one by one, so it does not
            // matter how the model groups them.
            for (int row = signal.at(0).value<QModelIndex>().row(); row <= signal.at(1).value<QModelIndex>().row();
                 ++row) {
                told.append(row);
            }
        }
        QCOMPARE(told, changedRows);
        QStringList ids = panel->selectedPageIDs().values();
        // A QSet has no fixed order, so the ids are sorted to match the expected lists, which are
        // written in sorted order.
        ids.sort();
        QCOMPARE(ids, selected);
        QCOMPARE(panel->currentRow(), current);
        // The signals alone do not show that the data is right, so each row's SelectedRole is
        // compared with the set of chosen ids.
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row);
            QCOMPARE(index.data(BrowserPageList::SelectedRole).toBool(),
                     panel->selectedPageIDs().contains(index.data(BrowserPageList::PageIDRole).toString()));
        }
    }

    void copyingTwoPagesWritesTwoLinesAndCloses() {
        openOver(app(7, "Editor"));
        // The second page is clicked first, yet the copied lines follow the order of the list and
        // not that of the clicks.
        panel->clickRow(1, 0);
        panel->clickRow(0, Qt::ControlModifier);
        panel->copySelection();
        QCOMPARE(copied, QStringList{"https://docs.example/\nhttps://food.example/"});
        QVERIFY(!panel->isPresented());
        QVERIFY(pasted.isEmpty());
    }

    void aPasteNeedsTheTargetInFront_data() {
        QTest::addColumn<bool>("hasTarget");
        QTest::addColumn<qint64>("frontPid");
        QTest::addColumn<bool>("targetEnded");
        QTest::addColumn<bool>("pastes");
        QTest::newRow("target in front") << true << qint64(7) << false << true;
        // The panel's own program in front does not count as a third application, so the paste
        // goes ahead as long as the target still runs.
        QTest::newRow("this program in front") << true << ownPid << false << true;
        QTest::newRow("a third application in front") << true << qint64(9) << false << false;
        QTest::newRow("target ended") << true << qint64(7) << true << false;
        QTest::newRow("no target") << false << qint64(7) << false << false;
    }

    void aPasteNeedsTheTargetInFront() {
        QFETCH(bool, hasTarget);
        QFETCH(qint64, frontPid);
        QFETCH(bool, targetEnded);
        QFETCH(bool, pastes);
        // Wrapping the first branch in std::optional gives the conditional a type that
        // std::nullopt converts to.
        openOver(hasTarget ? std::optional(app(7, "Editor")) : std::nullopt);
        // Set after openOver, which puts the target itself in front.
        front = app(frontPid, "front");
        if (targetEnded) {
            ended.append(7);
        }
        panel->insertSelection();
        QCOMPARE(pasted.size(), pastes ? 1 : 0);
        QCOMPARE(panel->isPasting(), pastes);
        if (!pastes) {
            // A refused paste leaves the panel open but lets the target go, so copying is all that
            // remains until the panel is shown anew.
            QVERIFY(panel->isPresented());
            QVERIFY(!panel->target());
            QVERIFY(!panel->canPaste());
            QVERIFY(panel->canCopy());
            QCOMPARE(panel->message(), placeCursor);
        }
    }

    void aPasteThatFailsBringsThePanelBackWithoutATarget() {
        openOver(app(7, "Editor"));
        panel->insertSelection();
        QCOMPARE(pasted, QStringList{"https://docs.example/"});
        QCOMPARE(requests.last(), BrowserLinkPanelModel::Window::orderOut);
        // Losing the keyboard to the target is part of the paste.
        panel->resignedKey();
        // While the paste waits the panel still counts as presented, although its window has been
        // ordered out. Copying is held back for that time.
        QVERIFY(panel->isPresented());
        QVERIFY(!panel->canCopy());
        pasteDone(false);
        QVERIFY(panel->isPresented());
        QCOMPARE(requests.last(), BrowserLinkPanelModel::Window::front);
        QCOMPARE(panel->message(), placeCursor);
        QCOMPARE(panel->selectedPageIDs(), QSet<QString>{"chromium:1:1"});
        panel->insertSelection();
        // The failed paste took the target away, so the second attempt does not reach the paste
        // hook and the count stays at 1.
        QCOMPARE(pasted.size(), 1);
    }

    void aPasteThatWorksClosesAndOneAfterCancelIsIgnored() {
        openOver(app(7, "Editor"));
        panel->insertSelection();
        pasteDone(true);
        QVERIFY(!panel->isPresented());

        openOver(app(7, "Editor"));
        panel->insertSelection();
        // Taken after openOver, because opening moves the generation as well; the difference below
        // is then the work of the closing show() alone.
        const int moves = generationMoves;
        // The shortcut while the paste waits closes the panel and abandons the paste.
        panel->show(app(7, "Editor"));
        QVERIFY(!panel->isPresented());
        QCOMPARE(generationMoves, moves + 1);
        // The late answer of the abandoned paste must not bring the panel back, as a failure does
        // while the paste still counts.
        pasteDone(false);
        QVERIFY(!panel->isPresented());
        QCOMPARE(requests.last(), BrowserLinkPanelModel::Window::orderOut);
    }

    void losingTheKeyboardClosesOnceTheLossLasts() {
        openOver(app(7, "Editor"));
        // While the panel maps, the window manager may pass the keyboard elsewhere and back.
        panel->resignedKey();
        QVERIFY(panel->isPresented());
        panel->tookKey();
        // Waits past the grace time, so a closing that tookKey() had not called off would show by
        // now.
        QTest::qWait(KeyboardLossGrace::defaultMilliseconds + 200);
        QVERIFY(panel->isPresented());
        panel->resignedKey();
        QTRY_VERIFY(!panel->isPresented());

        // A loss from a showing that has ended does not close the next one.
        openOver(app(7, "Editor"));
        panel->resignedKey();
        panel->cancel();
        openOver(app(7, "Editor"));
        // If the loss before cancel() were still pending, it would run out within this wait and
        // close the new showing.
        QTest::qWait(KeyboardLossGrace::defaultMilliseconds + 200);
        QVERIFY(panel->isPresented());
    }

    void theSettingsButtonCloses() {
        openOver(app(7, "Editor"));
        panel->openSettings();
        QVERIFY(!panel->isPresented());
        QCOMPARE(settingsOpened, 1);
    }
};

QUILLFEN_TEST(BrowserLinkPanelModelTest)
#include "BrowserLinkPanelModelTest.moc"
