/*
 * Exercises the shelf of open pages from reading to selecting and copying. A fake supplies pages
 * and error codes per browser, counts the reads begun and finished, and can hold a read on a
 * semaphore. Reads run in the background, so tests wait for loading to end before they look at
 * pages, selection or the list model. The reading tests cover answers that come too late and a
 * shelf destroyed mid-read; the others start from the same five pages and check which are shown,
 * selected and announced.
 */
#include "BrowserLinks/BrowserShelfModel.h"
#include "BrowserLinks/FakeBrowsers.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Support/TestRegistry.h"

#include <QAbstractItemModelTester>
#include <QMutex>
#include <QPixmap>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

QStringList ids(const QList<BrowserPage>& list) {
    QStringList result;
    for (const BrowserPage& p : list) {
        result.append(p.id);
    }
    return result;
}

// A QSet has no fixed order, so its ids are sorted before being compared with a list.
QStringList sorted(const QSet<QString>& set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

} // namespace

// The Browser section's model: reads in the background, late answers dropped, filtering and the
// selection that clicks and keys change.
class BrowserShelfModelTest : public QObject {
    Q_OBJECT
private:
    // Declared before the shelf and so destroyed after it, since the shelf's reader draws on this
    // object.
    FakeBrowsers browsers;
    std::unique_ptr<BrowserShelfModel> shelf;

    // Chrome: s1 s2; Chromium: c1 c2 c3 (c2 about an apple); Edge not running.
    void readFivePages() {
        browsers.pages[LinkBrowser::chrome] = {page(LinkBrowser::chrome, 1, 1, "News", "https://news.example/"),
                                               page(LinkBrowser::chrome, 1, 2, "Mail", "https://mail.example/")};
        // The last page has no title, which lets a test see the card fall back to the host of its
        // address.
        browsers.pages[LinkBrowser::chromium] = {
            page(LinkBrowser::chromium, 1, 1, "Docs", "https://docs.example/"),
            page(LinkBrowser::chromium, 1, 2, "Apple pie", "https://food.example/"),
            page(LinkBrowser::chromium, 2, 1, "", "https://blank.example/path")};
        shelf->refresh();
        // Loading ends once all browsers have answered, including the one that is not running.
        QTRY_VERIFY(!shelf->isLoading());
    }

private Q_SLOTS:
    // The fake is shared between tests and emptied before each one. The gate pointer has to be
    // cleared too, because it points at a semaphore local to the test that set it.
    void init() {
        browsers.pages.clear();
        browsers.codes.clear();
        browsers.gate = nullptr;
        browsers.reads = 0;
        browsers.started = 0;
        shelf = std::make_unique<BrowserShelfModel>(browsers.reader());
    }

    void aReadFillsTheShelfAndSelectsTheFirstPage() {
        QSignalSpy loading(shelf.get(), &BrowserShelfModel::isLoadingChanged);
        readFivePages();
        QCOMPARE(loading.size(), 2);
        // A browser without pages still counts as a result, so there are three although pages come
        // from two.
        QCOMPARE(shelf->results().size(), size_t(3));
        QCOMPARE(ids(shelf->pages()),
                 (QStringList{"chrome:1:1", "chrome:1:2", "chromium:1:1", "chromium:1:2", "chromium:2:1"}));
        // Nobody clicked anything: finishing the read focuses and selects the first page by
        // itself.
        QCOMPARE(shelf->focusedID(), QStringLiteral("chrome:1:1"));
        QCOMPARE(sorted(shelf->selectedIDs()), QStringList{"chrome:1:1"});
        QCOMPARE(BrowserShelfModel::cardTitle(shelf->pages().last()), QStringLiteral("blank.example"));
    }

    void everyBrowserFailingEndsTheLoading() {
        // Chrome is the one browser with a refusal scripted, yet that is enough for the hint to
        // speak of access rather than of missing pages.
        browsers.codes[LinkBrowser::chrome] = -1743;
        shelf->refresh();
        QTRY_VERIFY(!shelf->isLoading());
        QCOMPARE(shelf->results().size(), size_t(3));
        QVERIFY(shelf->pages().isEmpty());
        QCOMPARE(shelf->emptyHint(), QStringLiteral("Allow browser access in Settings to show open pages."));
        // With nothing listed, selecting all must leave no selection and no focus.
        shelf->selectAll();
        QVERIFY(shelf->selectedIDs().isEmpty());
        QCOMPARE(shelf->focusedID(), std::nullopt);
    }

    void answersOfAnEndedOrReplacedReadAreDropped() {
        QSemaphore gate;
        browsers.gate = &gate;
        browsers.pages[LinkBrowser::chrome] = {page(LinkBrowser::chrome, 1, 1, "News", "https://news.example/")};
        shelf->refresh();
        // The read has to be under way before end() is called; otherwise it might not start at all
        // and the wait for one finished read would time out.
        QTRY_COMPARE(browsers.started.loadAcquire(), 1);
        shelf->end();
        // The read already under way finishes; the two not yet started never run.
        gate.release(1);
        QTRY_COMPARE(browsers.reads.loadAcquire(), 1);
        // Nothing signals that a read did not happen, so the test allows some time for a wrong one
        // to show up.
        QTest::qWait(200);
        QCOMPARE(browsers.started.loadAcquire(), 1);
        QVERIFY(shelf->results().empty());
        QVERIFY(!shelf->isLoading());
        QVERIFY(!shelf->isOpen());

        // Answers of a read replaced by a newer one are dropped on arrival.
        browsers.gate = nullptr;
        shelf->refresh();
        // Each refresh raises the generation, which is how the answers of the first can be told
        // from those of the second.
        const quint64 before = shelf->generation();
        {
            // The first read may be looking at the pages right now.
            const QMutexLocker lock(&browsers.mutex);
            browsers.pages[LinkBrowser::chromium] = {
                page(LinkBrowser::chromium, 1, 1, "Docs", "https://docs.example/")};
        }
        shelf->refresh();
        QVERIFY(shelf->generation() > before);
        QTRY_VERIFY(!shelf->isLoading());
        // Time for leftover answers of the first read to arrive and, if they were wrongly
        // accepted, to disturb the list checked next.
        QTest::qWait(100);
        QCOMPARE(ids(shelf->pages()), (QStringList{"chrome:1:1", "chromium:1:1"}));
    }

    // A read stuck on a session file (a stalled disk) must not hold up whoever drops the shelf, such
    // as a quit; its answer, when it comes, goes nowhere.
    void droppingTheShelfDoesNotWaitForAReadUnderWay() {
        QSemaphore gate;
        browsers.gate = &gate;
        shelf->refresh();
        QTRY_COMPARE(browsers.started.loadAcquire(), 1);
        std::atomic_bool released{false};
        // Opens the gate after three seconds, so that a shelf which does wait for its read is held
        // up visibly but the test does not hang. Ten permits are more than the three browsers can
        // use.
        std::thread releaser([&] {
            QThread::msleep(3000);
            released = true;
            gate.release(10);
        });
        shelf.reset();
        // Must be read before join(): once the thread has ended, the flag is true in any case.
        const bool waited = released;
        // Joined before any further check, since a failing check returns from the function and
        // destroying a thread that is still joinable ends the program.
        releaser.join();
        // The abandoned read still uses the semaphore on this stack, so it has to finish before
        // the function returns.
        QTRY_COMPARE(browsers.reads.loadAcquire(), 1);
        QTest::qWait(100);
        QVERIFY2(!waited, "dropping the shelf waited for the read under way");
        QCOMPARE(browsers.started.loadAcquire(), 1);
    }

    void queryAndBrowserFilter() {
        readFivePages();
        shelf->select(QStringLiteral("chromium:1:2"), false);
        // Setting the query it already has must not move the focus back to the first page.
        shelf->setQuery(shelf->query());
        QCOMPARE(shelf->focusedID(), QStringLiteral("chromium:1:2"));
        // "apple" matches the title "Apple pie" and "food" the address food.example. The focused
        // page stays visible, so it keeps the focus.
        shelf->setQuery(QStringLiteral("  APPLE  food "));
        QCOMPARE(ids(shelf->pages()), QStringList{"chromium:1:2"});
        QCOMPARE(shelf->focusedID(), QStringLiteral("chromium:1:2"));
        // Matches the two Chrome pages through their browser's name; "chromium" does not contain
        // "chrome". The focused Chromium page is now hidden, so the focus moves to the first page
        // shown.
        shelf->setQuery(QStringLiteral("chrome"));
        QCOMPARE(ids(shelf->pages()), (QStringList{"chrome:1:1", "chrome:1:2"}));
        QCOMPARE(shelf->focusedID(), QStringLiteral("chrome:1:1"));
        shelf->setQuery(QString());
        // The same happens with the browser filter: chrome:1:1 is hidden and the first Chromium
        // page takes the focus.
        shelf->setBrowser(LinkBrowser::chromium);
        QCOMPARE(ids(shelf->pages()), (QStringList{"chromium:1:1", "chromium:1:2", "chromium:2:1"}));
        QCOMPARE(shelf->focusedID(), QStringLiteral("chromium:1:1"));
        // Ending keeps the filters; the next read shows the pages through them.
        shelf->end();
        QCOMPARE(shelf->browser(), LinkBrowser::chromium);
        shelf->refresh();
        QTRY_VERIFY(!shelf->isLoading());
        QCOMPARE(shelf->pages().size(), 3);
    }

    // The browsers of Linux, each under its own name; a filter stored for a browser of another
    // system reads as every browser.
    void browsersAreNamedByTheirOwnNames_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("name");
        QTest::newRow("Chrome") << "chrome"
                                << "Chrome";
        QTest::newRow("Chromium") << "chromium"
                                  << "Chromium";
        QTest::newRow("Edge") << "edge"
                              << "Edge";
        // An unknown name gives no browser, which the empty expected name stands for.
        QTest::newRow("stored by an earlier version") << "safari"
                                                      << "";
    }
    void browsersAreNamedByTheirOwnNames() {
        QFETCH(QString, raw);
        QFETCH(QString, name);
        QCOMPARE(LinkBrowsers::all().size(), 3);
        const std::optional<LinkBrowser> browser = LinkBrowsers::fromRawValue(raw);
        QCOMPARE(browser ? LinkBrowsers::displayName(*browser) : QString(), name);
        readFivePages();
        shelf->setBrowserFilter(raw);
        // The unknown name is not kept: the filter reads back as empty.
        QCOMPARE(shelf->browserFilter(), name.isEmpty() ? QString() : raw);
        const BrowserPageList& cards = *shelf->pageModel();
        // The card's browser name must agree with the raw browser value on the same card,
        // whichever filter is set.
        for (int row = 0; row < cards.rowCount(); ++row) {
            const QModelIndex card = cards.index(row);
            QCOMPARE(card.data(BrowserPageList::BrowserNameRole).toString(),
                     LinkBrowsers::displayName(
                         *LinkBrowsers::fromRawValue(card.data(BrowserPageList::BrowserRole).toString())));
        }
        // Chrome has 2 pages, Chromium 3 and Edge none; without a valid filter all 5 are shown.
        QCOMPARE(shelf->pageCount(), name == QLatin1String("Chrome")     ? 2
                                     : name == QLatin1String("Chromium") ? 3
                                     : name.isEmpty()                    ? 5
                                                                         : 0);
    }

    // A card shows its browser's application icon when the browser is installed under any of its
    // desktop-file ids with an icon that can be found, else nothing (the card shows the initial).
    void theIconIsThatOfTheInstalledBrowser() {
        ScriptedWorkspace workspace;
        // Nothing is installed yet, so there is no icon to point to.
        QCOMPARE(BrowserShelfModel::iconSource(LinkBrowser::chromium, workspace), QString());
        QPixmap picture(16, 16);
        picture.fill(Qt::blue);
        const QIcon icon(picture);
        // Chromium is installed here under one of its other ids. The image address must carry the
        // id that was found, not the browser's own short name.
        workspace.addApplication(QStringLiteral("chromium-browser"),
                                 {QStringLiteral("/usr/share/applications/chromium-browser.desktop"), {}, icon});
        workspace.addApplication(
            QStringLiteral("com.microsoft.Edge"),
            {QStringLiteral("/var/lib/flatpak/exports/share/applications/com.microsoft.Edge.desktop"), {}, icon});
        // Installed, but its icon is nowhere to be found.
        workspace.addApplication(QStringLiteral("google-chrome"),
                                 {QStringLiteral("/usr/share/applications/google-chrome.desktop"), {}, {}});
        QCOMPARE(BrowserShelfModel::iconSource(LinkBrowser::chromium, workspace),
                 QStringLiteral("image://appicon/chromium-browser"));
        QCOMPARE(BrowserShelfModel::iconSource(LinkBrowser::edge, workspace),
                 QStringLiteral("image://appicon/com.microsoft.Edge"));
        QCOMPARE(BrowserShelfModel::iconSource(LinkBrowser::chrome, workspace), QString());
    }

    void selection_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("focused");
        // The read leaves chrome:1:1 selected. The select step replaces it and sets the anchor at
        // row 1; extending to row 3 then takes rows 1 to 3.
        QTest::newRow("range forwards") << QStringList{"select chrome:1:2", "extend chromium:1:2"}
                                        << QStringList{"chromium:1:1", "chromium:1:2", "chrome:1:2"} << "chromium:1:2";
        // The anchor is row 3. Extending to row 0 selects rows 0 to 3, and extending to row 2
        // shrinks that to rows 2 and 3, so each extension replaces the last one instead of adding
        // to it.
        QTest::newRow("range backwards, anchor kept")
            << QStringList{"select chromium:1:2", "extend chrome:1:1", "extend chromium:1:1"}
            << QStringList{"chromium:1:1", "chromium:1:2"} << "chromium:1:1";
        // Clearing removes the anchor too, so the extension acts like a plain selection of one
        // page.
        QTest::newRow("extending without an anchor")
            << QStringList{"clear", "extend chromium:1:2"} << QStringList{"chromium:1:2"} << "chromium:1:2";
        // The page loses its selection but keeps the focus: the two are separate.
        QTest::newRow("toggle the only page") << QStringList{"toggle chrome:1:1"} << QStringList{} << "chrome:1:1";
        QTest::newRow("toggle adds") << QStringList{"toggle chromium:2:1"} << QStringList{"chromium:2:1", "chrome:1:1"}
                                     << "chromium:2:1";
        // The query leaves just chrome:1:2, which becomes selected and focused. The two steps that
        // follow name hidden pages and are ignored.
        QTest::newRow("hidden page changes nothing")
            << QStringList{"query mail", "toggle chrome:1:1", "select chromium:1:1"} << QStringList{"chrome:1:2"}
            << "chrome:1:2";
        // Selecting all leaves the focus where it was, on the first page.
        QTest::newRow("all") << QStringList{"all"}
                             << QStringList{"chromium:1:1", "chromium:1:2", "chromium:2:1", "chrome:1:1", "chrome:1:2"}
                             << "chrome:1:1";
        QTest::newRow("cleared") << QStringList{"all", "clear"} << QStringList{} << "";
    }
    void selection() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, selected);
        QFETCH(QString, focused);
        // Sorted like the actual ids, so the order in which a row lists its pages does not matter.
        selected.sort();
        readFivePages();
        for (const QString& step : steps) {
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            // Everything after the first blank belongs to the argument, which is empty for "all"
            // and "clear".
            const QString arg = step.section(QLatin1Char(' '), 1);
            if (verb == QLatin1String("select")) {
                shelf->select(arg, false);
            } else if (verb == QLatin1String("extend")) {
                shelf->select(arg, true);
            } else if (verb == QLatin1String("toggle")) {
                shelf->toggle(arg);
            } else if (verb == QLatin1String("query")) {
                shelf->setQuery(arg);
            } else if (verb == QLatin1String("all")) {
                shelf->selectAll();
            } else if (verb == QLatin1String("clear")) {
                shelf->clearSelection();
            }
        }
        QCOMPARE(sorted(shelf->selectedIDs()), selected);
        QCOMPARE(shelf->focusedID().value_or(QString()), focused);
    }

    // A click or a key that changes the selection tells the strip only the cards it changed: the
    // list of pages stays as it is, however long it is.
    void aSelectionChangeTellsOnlyItsCards_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("changedRows");
        QTest::addColumn<int>("selectedCount");
        // Row 0 loses its selection and row 1 gains it, so both cards have changed.
        QTest::newRow("step to the next page") << QStringList{"select chrome:1:2"} << QList<int>{0, 1} << 1;
        QTest::newRow("jump") << QStringList{"select chromium:2:1"} << QList<int>{0, 4} << 1;
        QTest::newRow("add one") << QStringList{"toggle chromium:1:1"} << QList<int>{2} << 2;
        // The selection made by the read serves as anchor at row 0. Rows 1 and 2 are added, and
        // row 0 stays selected and is not announced: two changed rows, three selected.
        QTest::newRow("extend") << QStringList{"extend chromium:1:1"} << QList<int>{1, 2} << 3;
        QTest::newRow("all") << QStringList{"all"} << QList<int>{1, 2, 3, 4} << 5;
        // Selecting what is already the sole selection must send no signal at all.
        QTest::newRow("the same page again") << QStringList{"select chrome:1:1"} << QList<int>{} << 1;
    }
    void aSelectionChangeTellsOnlyItsCards() {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, changedRows);
        QFETCH(int, selectedCount);
        readFivePages();
        // Watches the model from here on and reports a test failure if its signals and its
        // contents contradict each other.
        QAbstractItemModelTester tester(shelf->pageModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies are created after the read, so the signals of filling the shelf are not
        // counted.
        QSignalSpy pages(shelf.get(), &BrowserShelfModel::pagesChanged);
        QSignalSpy selection(shelf.get(), &BrowserShelfModel::selectionChanged);
        QSignalSpy reset(shelf->pageModel(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(shelf->pageModel(), &QAbstractItemModel::dataChanged);
        for (const QString& step : steps) {
            const QString arg = step.section(QLatin1Char(' '), 1);
            if (step.startsWith(QLatin1String("select"))) {
                shelf->select(arg, false);
            } else if (step.startsWith(QLatin1String("extend"))) {
                shelf->select(arg, true);
            } else if (step.startsWith(QLatin1String("toggle"))) {
                shelf->toggle(arg);
            } else {
                shelf->selectAll();
            }
        }
        QCOMPARE(pages.size(), 0);
        QCOMPARE(reset.size(), 0);
        // Each row of the table has one step, which announces the selection once however many
        // cards it touches.
        QCOMPARE(selection.size(), changedRows.isEmpty() ? 0 : 1);
        QList<int> rows;
        for (const QList<QVariant>& signal : changed) {
            const QModelIndex top = signal.at(0).value<QModelIndex>();
            const QModelIndex bottom = signal.at(1).value<QModelIndex>();
            QCOMPARE(signal.at(2).value<QList<int>>(), QList<int>{BrowserPageList::SelectedRole});
            // Each signal covers a range of rows. Spreading the ranges out makes the result the
            // same whether neighbours are announced together or one by one, while a row announced
            // twice would still show up as an extra entry.
            for (int row = top.row(); row <= bottom.row(); ++row) {
                rows.append(row);
            }
        }
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, changedRows);
        QCOMPARE(shelf->selectedCount(), selectedCount);
        const BrowserPageList& cards = *shelf->pageModel();
        for (int row = 0; row < cards.rowCount(); ++row) {
            const QModelIndex card = cards.index(row);
            // The cards and the shelf must tell the same story: a card is marked exactly when its
            // id is in the selected set.
            QCOMPARE(card.data(BrowserPageList::SelectedRole).toBool(),
                     shelf->selectedIDs().contains(card.data(BrowserPageList::PageIDRole).toString()));
        }
        QCOMPARE(shelf->focusedRow(), int(shelf->pageModel()->row(shelf->focusedID().value_or(QString()))));
    }

    void textOfPages() {
        readFivePages();
        const QList<BrowserPage> visible = shelf->pages();
        // The pages are handed over as rows 3 and 0 but come out in shelf order, one address per
        // line.
        QCOMPARE(shelf->text({visible.at(3), visible.at(0)}),
                 QStringLiteral("https://news.example/\nhttps://food.example/"));
        QCOMPARE(shelf->text({}), std::nullopt);
        // Same id, different title: a page that no longer equals the one on the shelf gives no
        // text, so matching by id alone would be wrong here.
        BrowserPage renamed = visible.at(0);
        renamed.title = QStringLiteral("News, updated");
        QCOMPARE(shelf->text({renamed}), std::nullopt);
        // "docs" hides the News page, and a hidden page gives no text either.
        shelf->setQuery(QStringLiteral("docs"));
        QCOMPARE(shelf->text({visible.at(0)}), std::nullopt);
        shelf->setQuery(QString());
        // The card's menu acts on the card alone unless the card is selected.
        shelf->select(visible.at(0).id, false);
        // Rows 0 and 1 are now selected. Row 4 is outside the selection and is returned alone,
        // while asking for row 1 returns both selected pages.
        shelf->toggle(visible.at(1).id);
        QCOMPARE(ids(shelf->contextPages(visible.at(4).id)), QStringList{visible.at(4).id});
        QCOMPARE(ids(shelf->contextPages(visible.at(1).id)), (QStringList{visible.at(0).id, visible.at(1).id}));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
QUILLFEN_TEST(BrowserShelfModelTest)
#include "BrowserShelfModelTest.moc"
