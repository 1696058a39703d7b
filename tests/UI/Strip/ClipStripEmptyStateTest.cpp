/*
 * Checks what the strip says when it has no clips to show: first the choice of symbol, message and
 * button from a search text and a filter alone, then the same state as the strip's model reports
 * it for a real store. The model is checked right after each store call, with no event loop in
 * between, so it has to follow the store during the call itself.
 */
#include "Store/StoreHarness.h"

#include "Models/ClipStripEmptyState.h"
#include "Support/TestRegistry.h"
#include "UI/Strip/ClipStripModel.h"

#include <QSignalSpy>
#include <QTest>

class ClipStripEmptyStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sayWhyNothingIsShown_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<ClipSearchFilter>("filter");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("clearButton");

        const ClipSearchFilter none;
        // Each of these filters sets a single field, which shows that any one of the three is
        // enough to count as filtering.
        ClipSearchFilter byType;
        byType.type = ClipType::image;
        ClipSearchFilter bySource;
        bySource.sourceBundleID = QStringLiteral("org.example.Editor");
        ClipSearchFilter byDate;
        byDate.date = ClipDateFilter::today;

        // Without a search or a filter there is nothing to blame, so this is the one row with the
        // clipboard symbol.
        QTest::newRow("nothing copied") << QString() << none << "doc.on.clipboard"
                                        << "Nothing copied yet" << false;
        QTest::newRow("search without match") << QStringLiteral("invoice") << none << "magnifyingglass"
                                              << "No matches for “invoice”" << false;
        // The search text contains what looks like a placeholder of a format string; it must
        // appear in the message unchanged.
        QTest::newRow("placeholder in the search stays") << QStringLiteral("50%@ off") << none << "magnifyingglass"
                                                         << "No matches for “50%@ off”" << false;
        // With both set, the message quotes the search while the button follows the filter. A
        // search alone brings no button, since the button leaves the search as it is.
        QTest::newRow("search and filter") << QStringLiteral("invoice") << byType << "magnifyingglass"
                                           << "No matches for “invoice”" << true;
        QTest::newRow("type filter") << QString() << byType << "magnifyingglass"
                                     << "No clips match these filters." << true;
        QTest::newRow("source filter") << QString() << bySource << "magnifyingglass"
                                       << "No clips match these filters." << true;
        QTest::newRow("date filter") << QString() << byDate << "magnifyingglass"
                                     << "No clips match these filters." << true;
    }
    void sayWhyNothingIsShown() {
        QFETCH(QString, search);
        QFETCH(ClipSearchFilter, filter);
        const ClipStripEmptyState state = ClipStripEmptyState::make(search, filter);
        QFETCH(QString, symbol);
        QCOMPARE(state.symbol, symbol);
        QFETCH(QString, message);
        QCOMPARE(state.message, message);
        QFETCH(bool, clearButton);
        QCOMPARE(state.showsClearFilters, clearButton);
    }

    void emptyPinboardLooksLikeAnEmptyHistory() {
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        const Pinboard board = store.addPinboard(QStringLiteral("Work"), QStringLiteral("#FF8800"));
        // The clip goes to the history and not to the pinboard, so the model starts with one row
        // and the change of source empties it.
        store.addCaptured(textClip(QStringLiteral("kept in history"), 800000000));
        ClipStripModel model(store, *harness.settings);
        QVERIFY(!model.emptyStateVisible());

        QSignalSpy counts(&model, &ClipStripModel::countChanged);
        store.setSource(BarSource::pinboard(board.id));

        // The count goes from one to none in a single step, so a view hears of it once.
        QCOMPARE(counts.size(), 1);
        QVERIFY(model.emptyStateVisible());
        QCOMPARE(model.emptySymbol(), QStringLiteral("doc.on.clipboard"));
        QCOMPARE(model.emptyMessage(), QStringLiteral("Nothing copied yet"));
        QVERIFY(!model.showsClearFilters());
    }

    void clearFiltersKeepsTheSearch() {
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        store.addCaptured(textClip(QStringLiteral("hello"), 800000000));
        ClipStripModel model(store, *harness.settings);
        // Type and date are both set, so clearing has to reset more than one field. The clip is
        // text, and the colour filter alone is enough to hide it.
        ClipSearchFilter filter;
        filter.type = ClipType::color;
        filter.date = ClipDateFilter::last7Days;
        store.setSearchFilter(filter);
        store.setSearchText(QStringLiteral("hel"));
        QVERIFY(model.emptyStateVisible());
        QVERIFY(model.showsClearFilters());

        model.clearFilters();

        QCOMPARE(store.searchFilter(), ClipSearchFilter{});
        QCOMPARE(store.searchText(), QStringLiteral("hel"));
        QVERIFY(!model.emptyStateVisible());
        // "hel" matches "hello", so the clip returns once the filter is gone, with the search
        // still active.
        QCOMPARE(model.count(), 1);
        QVERIFY(!model.showsClearFilters());
    }
};

QUILLFEN_TEST(ClipStripEmptyStateTest)
#include "ClipStripEmptyStateTest.moc"
