/*
 * Tests the part of ClipboardStore that the bar shows: the source, the search text and filter, the
 * selection and the presentation token. A test fills a Fixture's store with numbered clips,
 * changes one of these through a setter and compares the visible identifiers, the selection and
 * the signals counted by QSignalSpy. The selection has three parts that have to move together: the
 * selected clip, the multi-selection and the anchor that ranges start from. The anchor is checked
 * through the range that the next extendSelection() gives. The date tests need the time zone set
 * in initTestCase().
 */
#include "Store/PasteBarFixture.h"
#include "Support/TestRegistry.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <climits>
#include <ctime>

using namespace PasteBar;

namespace {

// Bundle identifier and name can be absent independently of each other, which the filter and
// application list tests rely on. The text is "clip n", so it does not contain an application name
// that a search could match by accident.
ClipItem appClip(int n, const std::optional<QString>& bundleID, const std::optional<QString>& name) {
    ClipItem clip = textClip(n, QStringLiteral("clip %1").arg(n));
    clip.sourceBundleID = bundleID;
    clip.sourceAppName = name;
    return clip;
}

// Boards and clips take their identifiers from the same id() numbers, so the tests number boards
// from 50 up to keep them apart from the clips.
Pinboard pinboard(int n, const QList<ClipItem>& items) {
    Pinboard board;
    board.id = id(n);
    board.name = QStringLiteral("Board %1").arg(n);
    board.items = items;
    return board;
}

} // namespace

class ClipboardStoreBarTest : public QObject {
    Q_OBJECT
    QByteArray savedTimeZone;
    // Kept beside the saved value because qgetenv gives an empty array both for an unset variable
    // and for an empty one, and cleanupTestCase() has to restore the right one of the two.
    bool hadTimeZone = false;

private Q_SLOTS:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Days start away from midnight UTC, so a filter that ignores the local calendar fails.
        savedTimeZone = qgetenv("TZ");
        hadTimeZone = qEnvironmentVariableIsSet("TZ");
        // This zone is UTC+5:30, so a local day starts at 18:30 UTC on the day before.
        qputenv("TZ", "Asia/Kolkata");
        // The C library keeps the zone it read earlier; tzset makes it read TZ again. The same is
        // needed after restoring the variable.
        tzset();
    }

    void cleanupTestCase() {
        if (hadTimeZone) {
            qputenv("TZ", savedTimeZone);
        } else {
            qunsetenv("TZ");
        }
        tzset();
        QLocale::setDefault(QLocale::system());
    }

    void sources_data() {
        QTest::addColumn<int>("kind"); // 0 history, 1 browser, 2 pinboard
        QTest::addColumn<int>("board");
        QTest::addColumn<QList<QUuid>>("expected");

        QTest::newRow("history") << 0 << 0 << idList({1, 2});
        QTest::newRow("browser") << 1 << 0 << idList({});
        QTest::newRow("pinboard") << 2 << 50 << idList({3, 4});
        // Two boards carry identifier 51, with clip 5 in the first and clip 6 in the second. The
        // lookup stops at the first, so clip 6 is not shown.
        QTest::newRow("first pinboard of a repeated identifier") << 2 << 51 << idList({5});
        // No board has identifier 59. The bar is then empty instead of falling back to the
        // history.
        QTest::newRow("missing pinboard") << 2 << 59 << idList({});
    }

    void sources() {
        QFETCH(int, kind);
        QFETCH(int, board);
        QFETCH(QList<QUuid>, expected);
        Fixture f;
        f.store->setHistory({appClip(1, QStringLiteral("org.a"), QStringLiteral("A")), appClip(2, {}, {})});
        f.store->setPinboards({pinboard(50, {appClip(3, QStringLiteral("org.b"), {}), appClip(4, {}, {})}),
                               pinboard(51, {appClip(5, {}, {})}), pinboard(51, {appClip(6, {}, {})})});
        f.store->setSource(kind == 0   ? BarSource::history()
                           : kind == 1 ? BarSource::browser()
                                       : BarSource::pinboard(id(board)));

        QCOMPARE(idsOf(f.store->sourceItems()), expected);
        // With no search or filter set, the visible clips are the source's clips in the same
        // order.
        QCOMPARE(idsOf(f.store->visibleItems()), expected);
        if (expected.isEmpty()) {
            // The application list is built from the source's clips, so an empty source offers no
            // application to filter by.
            QVERIFY(f.store->searchSourceApps().isEmpty());
        }
    }

    void textQuery_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<QUuid>>("expected");

        QTest::newRow("empty") << QString() << idList({1, 2, 3, 4});
        QTest::newRow("spaces only") << QStringLiteral("    ") << idList({1, 2, 3, 4});
        // Line breaks and tabs are trimmed like spaces, which leaves an empty query, and that
        // shows everything.
        QTest::newRow("line breaks and tabs only") << QStringLiteral(" \n\t\r\n") << idList({1, 2, 3, 4});
        QTest::newRow("capitals") << QStringLiteral("HELLO") << idList({1});
        QTest::newRow("trimmed at both ends") << QStringLiteral("\n  World \t") << idList({1});
        QTest::newRow("inner space kept") << QStringLiteral("o w") << idList({1});
        // "ow" would match "Hello World" if the inner space were dropped, so this row and the one
        // before it fix that trimming touches the ends alone.
        QTest::newRow("inner space must match") << QStringLiteral("ow") << idList({});
        QTest::newRow("custom title") << QStringLiteral("Meeting") << idList({3});
        QTest::newRow("source application name") << QStringLiteral("editor") << idList({2});
        // Needs both case folding and Unicode equivalence: the query has one capital code point
        // for the accented letter, the clip has a small e followed by a combining accent.
        QTest::newRow("precomposed against decomposed") << QStringLiteral("CAF\u00c9") << idList({4});
        QTest::newRow("decomposed against decomposed") << QStringLiteral("cafe\u0301") << idList({4});
        QTest::newRow("no match") << QStringLiteral("zzz") << idList({});
    }

    void textQuery() {
        QFETCH(QString, query);
        QFETCH(QList<QUuid>, expected);
        Fixture f;
        // The text is just "x", so a match for "Meeting" can come from the custom title and from
        // nothing else.
        ClipItem titled = textClip(3, QStringLiteral("x"));
        titled.customTitle = QStringLiteral("Meeting notes");
        f.store->setHistory({textClip(1, QStringLiteral("Hello World")),
                             appClip(2, QStringLiteral("org.e"), QStringLiteral("Text Editor")), titled,
                             textClip(4, QStringLiteral("Cafe\u0301 au lait"))});
        f.store->setSearchText(query);
        // The trimming and folding happen to the query used for matching, not to the stored text,
        // so a search field showing it does not change under the user's typing.
        QCOMPARE(f.store->searchText(), query); // kept as typed
        QCOMPARE(idsOf(f.store->visibleItems()), expected);
    }

    void dateFilter_data() {
        QTest::addColumn<ClipDateFilter>("filter");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("created");
        QTest::addColumn<bool>("shown");

        // A fixed date, so the rows do not depend on the day the tests run. The data function runs
        // after initTestCase(), so startOfDay() already gives midnight in the zone set there.
        const QDate today(2024, 6, 15);
        const QDateTime noon(today, QTime(12, 0));
        const QDateTime midnight = today.startOfDay();
        const QDateTime tomorrow = today.addDays(1).startOfDay();

        QTest::newRow("today: 23:59 yesterday")
            << ClipDateFilter::today << noon << QDateTime(today.addDays(-1), QTime(23, 59)) << false;
        QTest::newRow("today: 00:00 today") << ClipDateFilter::today << noon << midnight << true;
        // The window is the whole calendar day and does not end at now: at 12:00, a clip dated
        // 23:59:59 the same day is shown.
        QTest::newRow("today: later today than now") << ClipDateFilter::today << noon << tomorrow.addSecs(-1) << true;
        QTest::newRow("today: start of tomorrow") << ClipDateFilter::today << noon << tomorrow << false;
        // The clip is two seconds old and still hidden, because it belongs to the day before.
        // Counting back 24 hours from now would show it.
        QTest::newRow("today: just after midnight, clip a second before")
            << ClipDateFilter::today << midnight.addSecs(1) << midnight.addSecs(-1) << false;
        // Today counts as one of the seven days, so the window goes back six: from 15 June to 9
        // June at 00:00. One second earlier is out.
        QTest::newRow("7 days: start of the day six days ago")
            << ClipDateFilter::last7Days << noon << today.addDays(-6).startOfDay() << true;
        QTest::newRow("7 days: a second before that")
            << ClipDateFilter::last7Days << noon << today.addDays(-6).startOfDay().addSecs(-1) << false;
        QTest::newRow("7 days: start of tomorrow") << ClipDateFilter::last7Days << noon << tomorrow << false;
        // Likewise 29 days back from 15 June, which is 17 May at 00:00.
        QTest::newRow("30 days: start of the day 29 days ago")
            << ClipDateFilter::last30Days << noon << today.addDays(-29).startOfDay() << true;
        QTest::newRow("30 days: a second before that")
            << ClipDateFilter::last30Days << noon << today.addDays(-29).startOfDay().addSecs(-1) << false;
        QTest::newRow("any time: long ago")
            << ClipDateFilter::anyTime << noon << QDateTime(QDate(2001, 1, 1), QTime(0, 0)) << true;
        // Without a date filter there is no upper limit either, so a clip dated more than a year
        // ahead is shown.
        QTest::newRow("any time: in the future") << ClipDateFilter::anyTime << noon << tomorrow.addDays(400) << true;
    }

    void dateFilter() {
        QFETCH(ClipDateFilter, filter);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, created);
        QFETCH(bool, shown);
        Fixture f;
        // The row's now goes into the fixture's clock before the filter is set, since the date
        // windows are worked out from that clock and not from the real time.
        f.clockNow = TimePoint::fromDateTime(now);
        f.store->setHistory({textClip(1, QStringLiteral("a"), created)});
        f.store->setSearchFilter(ClipSearchFilter{std::nullopt, std::nullopt, filter});
        QCOMPARE(f.store->visibleItems().size(), shown ? 1 : 0);
    }

    void typeAndApplicationFilters_data() {
        QTest::addColumn<int>("type");    // -1: none
        QTest::addColumn<QString>("app"); // empty: none
        QTest::addColumn<QList<QUuid>>("expected");

        QTest::newRow("no filter") << -1 << QString() << idList({1, 2, 3, 4});
        // Clips 2 and 4 have no bundle identifier. An application filter hides them; an absent
        // identifier does not count as a match.
        QTest::newRow("application hides clips without one") << -1 << QStringLiteral("org.a") << idList({1, 3});
        QTest::newRow("unknown application") << -1 << QStringLiteral("org.z") << idList({});
        QTest::newRow("type") << int(ClipType::link) << QString() << idList({3, 4});
        // Both conditions have to hold: clips 3 and 4 are links, and of these clip 3 alone comes
        // from org.a.
        QTest::newRow("type and application") << int(ClipType::link) << QStringLiteral("org.a") << idList({3});
    }

    void typeAndApplicationFilters() {
        QFETCH(int, type);
        QFETCH(QString, app);
        QFETCH(QList<QUuid>, expected);
        Fixture f;
        ClipItem link = appClip(3, QStringLiteral("org.a"), {});
        link.type = ClipType::link;
        ClipItem bareLink = appClip(4, {}, {});
        bareLink.type = ClipType::link;
        f.store->setHistory({appClip(1, QStringLiteral("org.a"), {}), appClip(2, {}, {}), link, bareLink});
        ClipSearchFilter filter;
        // The -1 in the table leaves the type unset, and an empty application name below leaves
        // that part unset too. A filter holding an empty identifier would not be the same as no
        // filter.
        if (type >= 0) {
            filter.type = ClipType(type);
        }
        if (!app.isEmpty()) {
            filter.sourceBundleID = app;
        }
        f.store->setSearchFilter(filter);
        QCOMPARE(idsOf(f.store->visibleItems()), expected);
    }

    void searchTextChangeClearsMultiSelectionAndMovesAnchor() {
        Fixture f;
        f.setApples(4);
        // The search text is set before the selection is made, because changing it afterwards
        // would clear the multi-selection under test.
        f.store->setSearchText(QStringLiteral("apple"));
        f.store->replaceSelection(idSet({1}));
        f.store->extendSelection(id(3)); // anchor 1, focus 3
        QSignalSpy textSpy(f.store.get(), &ClipboardStore::searchTextChanged);
        QSignalSpy multiSpy(f.store.get(), &ClipboardStore::multiSelectedIDsChanged);
        QSignalSpy selectedSpy(f.store.get(), &ClipboardStore::selectedIDChanged);

        f.store->setSearchText(QStringLiteral("apple"));
        QCOMPARE(textSpy.count(), 0);
        QCOMPARE(f.store->multiSelectedIDs(), idSet({1, 2, 3}));

        // The trailing space is trimmed for matching, so the same clips stay visible, but the
        // stored text differs, and that alone counts as a change: one signal, and the
        // multi-selection goes.
        f.store->setSearchText(QStringLiteral("apple "));
        QCOMPARE(textSpy.count(), 1);
        QCOMPARE(multiSpy.count(), 1);
        QVERIFY(f.store->multiSelectedIDs().isEmpty());
        // The selected clip is still visible, so it stays at 3 and sends no signal.
        QCOMPARE(selectedSpy.count(), 0);
        QCOMPARE(f.store->selectedID(), id(3));

        // The anchor followed the focus: a range to 2 now starts at 3.
        f.store->extendSelection(id(2));
        QCOMPARE(f.store->multiSelectedIDs(), idSet({2, 3}));
    }

    void sourceChangeClearsMultiSelection() {
        Fixture f;
        f.setApples(3);
        f.store->setPinboards({pinboard(50, {textClip(9, QStringLiteral("pinned"))})});
        f.store->replaceSelection(idSet({1, 2}));
        QSignalSpy sourceSpy(f.store.get(), &ClipboardStore::sourceChanged);
        QSignalSpy multiSpy(f.store.get(), &ClipboardStore::multiSelectedIDsChanged);

        // History is already the source, so this sends no signal and leaves the multi-selection as
        // it was.
        f.store->setSource(BarSource::history());
        QCOMPARE(sourceSpy.count(), 0);
        QCOMPARE(f.store->multiSelectedIDs(), idSet({1, 2}));

        f.store->setSource(BarSource::pinboard(id(50)));
        QCOMPARE(sourceSpy.count(), 1);
        QCOMPARE(multiSpy.count(), 1);
        QVERIFY(f.store->multiSelectedIDs().isEmpty());
        // Clip 1 is not on board 50, so the selection points outside the visible clips until the
        // caller moves it, as prepareForBarPresentation() does.
        QCOMPARE(f.store->selectedID(), id(1)); // left for the caller to move

        // No board 51 exists, but the source still changes and signals: the setter does not check
        // that the board is there.
        f.store->setSource(BarSource::pinboard(id(51)));
        QCOMPARE(sourceSpy.count(), 2);
    }

    void filterChangeRepairsSelection_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("app");
        QTest::addColumn<int>("expected");

        // Clips 1 and 3 come from org.a, 2 from org.b.
        QTest::newRow("selected clip stays visible") << 3 << QStringLiteral("org.a") << 3;
        // Filtering on org.a hides clip 2, and the selection moves to the first clip still
        // visible, clip 1.
        QTest::newRow("selected clip hidden") << 2 << QStringLiteral("org.a") << 1;
        // In the selected and expected columns, 0 stands for no clip. With nothing selected, the
        // filter picks the first visible clip, here 2.
        QTest::newRow("nothing selected") << 0 << QStringLiteral("org.b") << 2;
        QTest::newRow("nothing left visible") << 2 << QStringLiteral("org.z") << 0;
    }

    void filterChangeRepairsSelection() {
        QFETCH(int, selected);
        QFETCH(QString, app);
        QFETCH(int, expected);
        Fixture f;
        f.store->setHistory({appClip(1, QStringLiteral("org.a"), {}), appClip(2, QStringLiteral("org.b"), {}),
                             appClip(3, QStringLiteral("org.a"), {})});
        f.store->setSelectedID(optionalID(selected));
        f.store->setMultiSelectedIDs(idSet({1, 2}));
        QSignalSpy filterSpy(f.store.get(), &ClipboardStore::searchFilterChanged);

        // An empty filter equals the one a new store has, so nothing is signalled and the
        // multi-selection survives.
        f.store->setSearchFilter(ClipSearchFilter{});
        QCOMPARE(filterSpy.count(), 0);
        QCOMPARE(f.store->multiSelectedIDs(), idSet({1, 2}));

        ClipSearchFilter filter;
        filter.sourceBundleID = app;
        f.store->setSearchFilter(filter);
        QCOMPARE(filterSpy.count(), 1);
        // The multi-selection is cleared in every row, even the one where the selected clip stays
        // visible.
        QVERIFY(f.store->multiSelectedIDs().isEmpty());
        QCOMPARE(f.store->selectedID(), optionalID(expected));
    }

    void searchSourceApps() {
        Fixture f;
        f.store->setHistory({
            appClip(1, QStringLiteral("org.a"), QStringLiteral("   ")),
            appClip(2, QStringLiteral("org.a"), QStringLiteral(" Alpha Editor\n")),
            appClip(3, QStringLiteral("org.a"), QStringLiteral("Older Name")),
            appClip(4, QStringLiteral("org.b"), std::nullopt),
            appClip(5, QStringLiteral("org.c"), QStringLiteral("app 10")),
            appClip(6, QStringLiteral("org.d"), QStringLiteral("App 9")),
            appClip(7, QStringLiteral("org.e"), QStringLiteral("beta")),
            appClip(8, std::nullopt, QStringLiteral("Nameless")),
        });
        // One entry per bundle identifier. For org.a the blank name of clip 1 is passed over, clip
        // 2's name is taken trimmed, and clip 3's comes too late. org.b has no name and shows its
        // identifier. Clip 8 has no identifier and is left out. The order goes by shown name
        // without regard to case, with numbers by value, so "App 9" precedes "app 10", and "org.b"
        // sorts under o.
        const QList<ClipSourceApp> expected{
            {QStringLiteral("org.a"), QStringLiteral("Alpha Editor")},
            {QStringLiteral("org.d"), QStringLiteral("App 9")},
            {QStringLiteral("org.c"), QStringLiteral("app 10")},
            {QStringLiteral("org.e"), QStringLiteral("beta")},
            {QStringLiteral("org.b"), QStringLiteral("org.b")},
        };
        QCOMPARE(f.store->searchSourceApps(), expected);

        // Independent of the search and the filter.
        f.store->setSearchText(QStringLiteral("nothing matches this"));
        // This filter and the search text above hide the whole history. The list stays the same,
        // so an application filter can still be switched to another one.
        f.store->setSearchFilter(ClipSearchFilter{ClipType::color, QStringLiteral("org.z"), ClipDateFilter::today});
        QCOMPARE(f.store->searchSourceApps(), expected);

        f.store->setPinboards({pinboard(50, {appClip(9, QStringLiteral("org.p"), QStringLiteral("Pinned App"))})});
        // The list does follow the source: the applications of the history are gone and the
        // pinboard's one is there.
        f.store->setSource(BarSource::pinboard(id(50)));
        QCOMPARE(f.store->searchSourceApps(),
                 QList<ClipSourceApp>({{QStringLiteral("org.p"), QStringLiteral("Pinned App")}}));
    }

    void prepareForBarPresentation() {
        Fixture f;
        f.setApples(3);
        f.store->replaceSelection(idSet({2, 3}));
        QSignalSpy tokenSpy(f.store.get(), &ClipboardStore::barPresentationTokenChanged);

        f.store->prepareForBarPresentation();
        QCOMPARE(tokenSpy.count(), 1);
        // The token starts at 0 and goes up by one per presentation, so a listener notices a new
        // opening even when the selection ends up where it was.
        QCOMPARE(f.store->barPresentationToken(), 1);
        QVERIFY(f.store->multiSelectedIDs().isEmpty());
        QCOMPARE(f.store->selectedID(), id(1));
    }

    // Opening the bar as the controller does, after a selection left by the previous opening: the
    // first clip is selected and a Shift-click ranges from it.
    void openingMakesTheFirstClipTheAnchor_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("shiftClicked"); // 0: none
        QTest::addColumn<QString>("search");
        // Selecting 2 and extending to 4 leaves the anchor at 2. If it survived the opening, the
        // later range to 3 would be {2, 3} instead of {1, 2, 3}.
        QTest::newRow("after a range") << 2 << 4 << QString();
        QTest::newRow("after one clip") << 4 << 0 << QString();
        QTest::newRow("after a search") << 4 << 0 << QStringLiteral("apple 4");
        // The opening does not change the selected clip here, so the anchor has to be right
        // without a change of selection to trigger it.
        QTest::newRow("first clip already selected") << 1 << 0 << QString();
    }
    void openingMakesTheFirstClipTheAnchor() {
        QFETCH(int, selected);
        QFETCH(int, shiftClicked);
        QFETCH(QString, search);
        Fixture f;
        f.setApples(4);
        // Set before the selection, so that in the search row clip 4 is picked while the search is
        // active.
        f.store->setSearchText(search);
        f.store->replaceSelection(idSet({selected}));
        if (shiftClicked != 0) {
            f.store->extendSelection(id(shiftClicked));
        }

        // The search and source are reset first because prepareForBarPresentation() selects the
        // first visible clip. With "apple 4" still in place, that would not be clip 1.
        f.store->setSearchText(QString());
        f.store->setSource(BarSource::history());
        f.store->prepareForBarPresentation();
        QCOMPARE(f.store->selectedID(), id(1));
        f.store->extendSelection(id(3));
        QCOMPARE(f.store->multiSelectedIDs(), idSet({1, 2, 3}));
    }

    void filterHidingTheSelectionMovesTheAnchor() {
        Fixture f;
        f.store->setHistory({appClip(1, QStringLiteral("org.a"), std::nullopt),
                             appClip(2, QStringLiteral("org.b"), std::nullopt),
                             appClip(3, QStringLiteral("org.a"), std::nullopt)});
        f.store->replaceSelection(idSet({2}));
        f.store->setSearchFilter(ClipSearchFilter{std::nullopt, QStringLiteral("org.a"), ClipDateFilter::anyTime});
        QCOMPARE(f.store->selectedID(), id(1));
        f.store->extendSelection(id(3));
        // Clip 2 is hidden by the filter, so the range from 1 to 3 skips it: ranges run over
        // visible clips, not over the whole history. The anchor moved to 1 along with the
        // selection.
        QCOMPARE(f.store->multiSelectedIDs(), idSet({1, 3}));
    }

    void prepareForBarPresentationWithNothingVisible() {
        Fixture f;
        f.setApples(2);
        f.store->setSelectedID(id(2));
        // The filter matches no clip, so the selection is already dropped here, and the
        // presentation below finds no first clip to select.
        f.store->setSearchFilter(ClipSearchFilter{std::nullopt, QStringLiteral("org.none"), ClipDateFilter::anyTime});
        QSignalSpy tokenSpy(f.store.get(), &ClipboardStore::barPresentationTokenChanged);

        f.store->prepareForBarPresentation();
        // The token goes up even with nothing to show, so the opening itself is still announced.
        QCOMPARE(tokenSpy.count(), 1);
        QCOMPARE(f.store->barPresentationToken(), 1);
        QCOMPARE(f.store->selectedID(), std::nullopt);
        // The filter survives a presentation.
        QCOMPARE(f.store->searchFilter().sourceBundleID, QStringLiteral("org.none"));
    }

    // Opening the bar writes the store only when it changed it, by trimming the history to the limit.
    void barOpeningSavesOnlyWhatItChanged_data() {
        QTest::addColumn<int>("clips");
        QTest::addColumn<int>("saves");
        QTest::newRow("nothing to trim") << 20 << 0;
        // 23 clips against a limit of 20 means that three are trimmed, which takes a single save.
        QTest::newRow("history over the limit") << 23 << 1;
    }
    void barOpeningSavesOnlyWhatItChanged() {
        QFETCH(int, clips);
        QFETCH(int, saves);
        Fixture f;
        f.settings->setHistoryLimit(20);
        f.setApples(clips);
        // Attached once the clips are in place, so that the count is about the opening and not
        // about the setup.
        QSignalSpy saved(f.store.get(), &ClipboardStore::storeDidSave);
        f.store->prepareForBarPresentation();
        QCOMPARE(f.store->history().size(), 20);
        // The save arrives some time after the call, so the test polls for it for up to three
        // seconds. Where 0 saves are expected, this passes at once and proves little; the fixed
        // wait further down is what would catch a late one.
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), saves, 3000);
        // Opening it again changes nothing more.
        f.store->prepareForBarPresentation();
        // Long enough for an unwanted save to show up, whether from this second opening or, in the
        // first row, from the one before.
        QTest::qWait(1000);
        QCOMPARE(saved.count(), saves);
    }

    void presentationTokenWraps() {
        Fixture f;
        f.store->setBarPresentationToken(INT_MAX);
        f.store->prepareForBarPresentation();
        // The token wraps from INT_MAX to INT_MIN and then goes on counting up. Adding 1 to a
        // signed INT_MAX is undefined in C++, so the store's increment must not be a plain one.
        QCOMPARE(f.store->barPresentationToken(), INT_MIN);
        f.store->prepareForBarPresentation();
        QCOMPARE(f.store->barPresentationToken(), INT_MIN + 1);
    }

    void plainSettersNotifyOnlyOnChange() {
        Fixture f;
        QSignalSpy modeSpy(f.store.get(), &ClipboardStore::barInputModeChanged);
        QSignalSpy tokenSpy(f.store.get(), &ClipboardStore::barPresentationTokenChanged);
        // Cards and 0 are the values a new store starts with, so setting them again is silent; the
        // two checks below would fail if either default changed.
        f.store->setBarInputMode(BarInputMode::cards);
        f.store->setBarPresentationToken(0);
        QCOMPARE(modeSpy.count(), 0);
        QCOMPARE(tokenSpy.count(), 0);
        f.store->setBarInputMode(BarInputMode::search);
        f.store->setBarPresentationToken(7);
        QCOMPARE(modeSpy.count(), 1);
        QCOMPARE(tokenSpy.count(), 1);
        QCOMPARE(f.store->barInputMode(), BarInputMode::search);
        QCOMPARE(f.store->barPresentationToken(), 7);
    }
};

QUILLFEN_TEST(ClipboardStoreBarTest)
#include "ClipboardStoreBarTest.moc"
