/*
 * Checks how a clipboard store keeps its selection state consistent: the focused clip, the
 * multi-selection, and the anchor from which a range grows. Tests build a fresh Fixture, put
 * numbered clips into its history, usually narrow the bar with a search, then drive the selection
 * and read it back. The anchor is never read directly; a test learns where it is by calling
 * extendSelection and looking at the resulting range. Multi-selections are compared as sets, while
 * the focused clip depends on the order in the bar. Removing clips and repairing the selection are
 * separate steps, so a test can look at the state between them.
 */
#include "Store/PasteBarFixture.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>
#include <climits>

using namespace PasteBar;

namespace {

// Drops order and repeats. Rows can therefore list identifiers in any order, and a store given the
// set has to take the order from the bar.
QSet<QUuid> toSet(const QList<QUuid>& ids) {
    return QSet<QUuid>(ids.cbegin(), ids.cend());
}

// Apples 1..4 are shown under the search "apple"; the banana 5 is hidden by it.
void showApples(Fixture& f) {
    f.setApples(4, {textClip(5, QStringLiteral("banana"))});
    f.store->setSearchText(QStringLiteral("apple"));
}

// Passes the remaining clips, in their old order, to setHistory. The helper does not repair the
// selection, so a caller that needs it valid must call reconcileMultiSelection afterwards.
void removeFromHistory(Fixture& f, const QList<QUuid>& removed) {
    QList<ClipItem> kept;
    for (const ClipItem& clip : f.store->history()) {
        if (!removed.contains(clip.id)) {
            kept.append(clip);
        }
    }
    f.store->setHistory(kept);
}

} // namespace

// Qt Test runs the private slots as test functions. A slot ending in _data only supplies rows, and
// the slot of the same name without the suffix runs once for each row with a new Fixture.
class ClipboardStoreSelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settersNotifyOnlyOnChange() {
        Fixture f;
        QSignalSpy selectedSpy(f.store.get(), &ClipboardStore::selectedIDChanged);
        QSignalSpy multiSpy(f.store.get(), &ClipboardStore::multiSelectedIDsChanged);
        QSignalSpy draggingSpy(f.store.get(), &ClipboardStore::selectionIsDraggingChanged);

        // These are the values a new store is expected to hold already, so setting them must stay
        // silent.
        f.store->setSelectedID(std::nullopt);
        f.store->setMultiSelectedIDs({});
        f.store->setSelectionIsDragging(false);
        // Counts cannot be negative, so a sum of 0 proves that none of the three signals was sent.
        QCOMPARE(selectedSpy.count() + multiSpy.count() + draggingSpy.count(), 0);

        f.store->setSelectedID(id(1));
        f.store->setSelectedID(id(1));
        f.store->setMultiSelectedIDs(idSet({1, 2}));
        // The same set written in another order is equal, so this call must not add a second
        // signal.
        f.store->setMultiSelectedIDs(idSet({2, 1}));
        f.store->setSelectionIsDragging(true);
        f.store->setSelectionIsDragging(true);
        QCOMPARE(selectedSpy.count(), 1);
        QCOMPARE(multiSpy.count(), 1);
        QCOMPARE(draggingSpy.count(), 1);
    }

    void effectiveSelectionAndIsSelected() {
        Fixture f;
        f.setApples(3);
        QVERIFY(f.store->effectiveSelectionIDs().isEmpty());
        QVERIFY(!f.store->isSelected(id(1)));

        f.store->setSelectedID(id(1));
        QCOMPARE(f.store->effectiveSelectionIDs(), idSet({1}));
        QVERIFY(f.store->isSelected(id(1)));

        // A multi-selection wins over the focused clip.
        f.store->setMultiSelectedIDs(idSet({2, 3}));
        QCOMPARE(f.store->effectiveSelectionIDs(), idSet({2, 3}));
        QVERIFY(!f.store->isSelected(id(1)));
        QVERIFY(f.store->isSelected(id(3)));
    }

    void selectedItemOnlyWhenVisible() {
        Fixture f;
        showApples(f);
        f.store->setSelectedID(id(2));
        QCOMPARE(f.store->selectedItem()->text, QStringLiteral("apple 2"));
        // Clip 5 is in the history but hidden by the search, while 42 below belongs to no clip;
        // both must give no item.
        f.store->setSelectedID(id(5));
        QVERIFY(!f.store->selectedItem());
        f.store->setSelectedID(id(42));
        QVERIFY(!f.store->selectedItem());
    }

    // In "selected", 0 means that no clip is focused. In "multi", an empty list also covers a
    // single selected clip, since a multi-selection starts at two.
    void replaceSelection_data() {
        QTest::addColumn<QList<QUuid>>("ids");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QList<QUuid>>("multi");

        QTest::newRow("one visible clip") << idList({2}) << 2 << idList({});
        QTest::newRow("hidden clips only") << idList({5}) << 0 << idList({});
        QTest::newRow("unknown identifiers") << idList({42, 43}) << 0 << idList({});
        QTest::newRow("empty") << idList({}) << 0 << idList({});
        // The request names 4 first, but 2 stands higher in the bar and so takes the focus.
        QTest::newRow("focus is first in bar order") << idList({4, 2}) << 2 << idList({2, 4});
        // Hidden clip 5 drops out before the clips are counted. Only 3 remains, which is a plain
        // selection with no multi-selection.
        QTest::newRow("hidden ones ignored") << idList({5, 3}) << 3 << idList({});
        QTest::newRow("three") << idList({3, 1, 5, 4}) << 1 << idList({1, 3, 4});
    }

    void replaceSelection() {
        QFETCH(QList<QUuid>, ids);
        QFETCH(int, selected);
        QFETCH(QList<QUuid>, multi);
        Fixture f;
        showApples(f);
        // Start from a focus and a multi-selection that the rows must replace or clear, so state
        // left over from before would show up as a failure.
        f.store->setSelectedID(id(4));
        f.store->setMultiSelectedIDs(idSet({3, 4}));

        f.store->replaceSelection(toSet(ids));
        QCOMPARE(f.store->selectedID(), optionalID(selected));
        QCOMPARE(f.store->multiSelectedIDs(), toSet(multi));
    }

    void repeatedIdentifierIsOneClip() {
        // A list may hold two clips with one identifier; selecting it is not a multi-selection.
        Fixture f;
        // Two history entries share identifier 1. Counting matching entries would give 2 and
        // wrongly make a multi-selection; counting distinct identifiers gives 1.
        f.store->setHistory({textClip(1, QStringLiteral("a")), textClip(2, QStringLiteral("b")),
                             textClip(1, QStringLiteral("a again"))});
        f.store->replaceSelection(idSet({1}));
        QCOMPARE(f.store->selectedID(), id(1));
        QVERIFY(f.store->multiSelectedIDs().isEmpty());
    }

    void toggleSelection() {
        Fixture f;
        showApples(f);
        f.store->replaceSelection(idSet({1}));

        // Toggling a second clip in turns the plain selection of 1 into {1, 3}, and the clip just
        // toggled takes the focus.
        f.store->toggleSelection(id(3));
        QCOMPARE(f.store->multiSelectedIDs(), idSet({1, 3}));
        QCOMPARE(f.store->selectedID(), id(3));

        // Back to one clip: the multi-selection is cleared and the other clip is focused.
        f.store->toggleSelection(id(3));
        QVERIFY(f.store->multiSelectedIDs().isEmpty());
        QCOMPARE(f.store->selectedID(), id(1));

        // Removing the last selected clip leaves nothing selected.
        f.store->toggleSelection(id(1));
        QVERIFY(f.store->multiSelectedIDs().isEmpty());
        QCOMPARE(f.store->selectedID(), std::nullopt);

        // A hidden clip is never toggled in.
        f.store->replaceSelection(idSet({2}));
        // The spies are created after the selection is set up, so they count only what the toggle
        // sends.
        QSignalSpy selectedSpy(f.store.get(), &ClipboardStore::selectedIDChanged);
        QSignalSpy multiSpy(f.store.get(), &ClipboardStore::multiSelectedIDsChanged);
        f.store->toggleSelection(id(5));
        QCOMPARE(selectedSpy.count() + multiSpy.count(), 0);
    }

    void toggleSelectionRemovesTheFocusedOne() {
        Fixture f;
        showApples(f);
        f.store->replaceSelection(idSet({1, 2}));
        QCOMPARE(f.store->selectedID(), id(1));
        // Clip 1 holds the focus here, so removing it has to hand the focus to 2, the one clip
        // left.
        f.store->toggleSelection(id(1));
        QCOMPARE(f.store->selectedID(), id(2));
        QVERIFY(f.store->multiSelectedIDs().isEmpty());
    }

    void toggleSelectionKeepsTheAnchor() {
        Fixture f;
        showApples(f);
        f.store->replaceSelection(idSet({3}));
        // Toggling moves the focus to 1 but leaves the anchor on 3. The range to 2 is therefore
        // {2, 3}; an anchor that followed the focus would give {1, 2}.
        f.store->toggleSelection(id(1));
        QCOMPARE(f.store->selectedID(), id(1));
        // A Shift-click now ranges from the clip selected first, not from the top of the selection.
        f.store->extendSelection(id(2));
        QCOMPARE(f.store->multiSelectedIDs(), idSet({2, 3}));
        QCOMPARE(f.store->selectedID(), id(2));
    }

    void extendSelection_data() {
        QTest::addColumn<int>("initial"); // selected before the search "apple" is typed; 0: nothing
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QList<QUuid>>("multi");

        QTest::newRow("downward") << 2 << 4 << 4 << idList({2, 3, 4});
        QTest::newRow("upward") << 3 << 1 << 1 << idList({1, 2, 3});
        QTest::newRow("neighbour") << 1 << 2 << 2 << idList({1, 2});
        QTest::newRow("the anchor itself") << 2 << 2 << 2 << idList({});
        QTest::newRow("nothing selected") << 0 << 3 << 3 << idList({});
        // A hidden anchor has no place in the bar to measure from, so the target is selected
        // alone, as if nothing had been selected.
        QTest::newRow("anchor hidden by the search") << 5 << 2 << 2 << idList({});
        QTest::newRow("hidden target changes nothing") << 2 << 5 << 2 << idList({});
    }

    void extendSelection() {
        QFETCH(int, initial);
        QFETCH(int, target);
        QFETCH(int, selected);
        QFETCH(QList<QUuid>, multi);
        Fixture f;
        f.setApples(4, {textClip(5, QStringLiteral("banana"))});
        // The selection is made before the search is typed because replaceSelection ignores hidden
        // clips; under the search, clip 5 could not become the anchor.
        f.store->replaceSelection(initial == 0 ? QSet<QUuid>() : idSet({initial}));
        f.store->setSearchText(QStringLiteral("apple"));

        f.store->extendSelection(id(target));
        QCOMPARE(f.store->selectedID(), optionalID(selected));
        QCOMPARE(f.store->multiSelectedIDs(), toSet(multi));
    }

    void extendSelectionKeepsTheAnchor() {
        Fixture f;
        showApples(f);
        f.store->replaceSelection(idSet({3}));
        f.store->extendSelection(id(1));
        // Each range is rebuilt from anchor 3 and replaces the one before: extending to 1 covers 1
        // to 3, then extending to 4 leaves only {3, 4}.
        f.store->extendSelection(id(4));
        QCOMPARE(f.store->multiSelectedIDs(), idSet({3, 4}));
        QCOMPARE(f.store->selectedID(), id(4));

        // With nothing selected the clicked clip becomes the anchor.
        f.store->replaceSelection({});
        f.store->extendSelection(id(2));
        // The previous call selected 2 alone and made it the anchor, so this range runs from 2 to
        // 4.
        f.store->extendSelection(id(4));
        QCOMPARE(f.store->multiSelectedIDs(), idSet({2, 3, 4}));
    }

    void moveSelection_data() {
        QTest::addColumn<int>("initial"); // 0: nothing, 5: a hidden clip
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("selected");

        QTest::newRow("up from the first") << 1 << -1 << 1;
        QTest::newRow("down from the last") << 4 << 1 << 4;
        QTest::newRow("one down") << 2 << 1 << 3;
        QTest::newRow("two up") << 3 << -2 << 1;
        // Third place plus five would pass the end, so the move stops at the last clip, 4. Moves
        // are clamped and do not wrap around.
        QTest::newRow("five from the third of four") << 3 << 5 << 4;
        // Without a visible starting clip the step size is not applied: a step of 3 lands on the
        // first clip, not the third. The hidden clip 5 below behaves the same way.
        QTest::newRow("nothing selected, down") << 0 << 3 << 1;
        QTest::newRow("nothing selected, up") << 0 << -1 << 1;
        QTest::newRow("selected clip hidden") << 5 << 2 << 1;
        QTest::newRow("largest step") << 1 << INT_MAX << 4;
        // INT_MIN has no positive counterpart in int, so code that negates the step to get its
        // size would overflow on this row.
        QTest::newRow("smallest step") << 4 << INT_MIN << 1;
    }

    void moveSelection() {
        QFETCH(int, initial);
        QFETCH(int, step);
        QFETCH(int, selected);
        Fixture f;
        showApples(f);
        // Sets the focus directly because replaceSelection would drop the hidden clip 5.
        f.store->setSelectedID(optionalID(initial));
        // Every row starts with a multi-selection, so the last check shows that a move clears it
        // even when the focus stays where it was.
        f.store->setMultiSelectedIDs(idSet({1, 2}));

        f.store->moveSelection(step);
        QCOMPARE(f.store->selectedID(), optionalID(selected));
        QVERIFY(f.store->multiSelectedIDs().isEmpty());
    }

    void moveSelectionMovesTheAnchor() {
        Fixture f;
        showApples(f);
        f.store->replaceSelection(idSet({1}));
        f.store->moveSelection(1);
        // The move went from 1 to 2 and took the anchor along. Had the anchor stayed on 1, this
        // range would also contain 1.
        f.store->extendSelection(id(4));
        QCOMPARE(f.store->multiSelectedIDs(), idSet({2, 3, 4}));
    }

    void moveSelectionWithNothingVisible() {
        Fixture f;
        f.setApples(3);
        f.store->setSelectedID(id(2));
        f.store->setSearchText(QStringLiteral("no such clip"));
        f.store->setMultiSelectedIDs(idSet({1, 2}));

        // There is no clip to move to, so the focus keeps its identifier, yet the multi-selection
        // is still cleared.
        f.store->moveSelection(1);
        QVERIFY(f.store->multiSelectedIDs().isEmpty());
        QCOMPARE(f.store->selectedID(), id(2));
    }

    void reconcileMultiSelection_data() {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("focus");
        QTest::addColumn<QList<QUuid>>("removed");
        QTest::addColumn<QList<QUuid>>("multi");
        QTest::addColumn<QList<QUuid>>("selectedAmong"); // empty: nothing selected

        QTest::newRow("nothing removed") << 1 << 3 << idList({}) << idList({1, 2, 3}) << idList({3});
        QTest::newRow("two left") << 1 << 3 << idList({1}) << idList({2, 3}) << idList({3});
        // The range {1, 2, 3} shrinks to clip 3. One clip is no multi-selection, so the set
        // becomes empty while 3 stays focused.
        QTest::newRow("focused one left") << 1 << 3 << idList({1, 2}) << idList({}) << idList({3});
        QTest::newRow("focus removed, one left") << 3 << 2 << idList({2}) << idList({}) << idList({1});
        // The range from 4 up to 2 is {2, 3, 4}. Once the focused 2 is gone, either remaining clip
        // may take the focus, so both are accepted.
        QTest::newRow("focus removed, two left") << 4 << 2 << idList({2}) << idList({3, 4}) << idList({3, 4});
        QTest::newRow("everything removed") << 1 << 4 << idList({1, 2, 3, 4}) << idList({}) << idList({});
    }

    void reconcileMultiSelection() {
        QFETCH(int, anchor);
        QFETCH(int, focus);
        QFETCH(QList<QUuid>, removed);
        QFETCH(QList<QUuid>, multi);
        QFETCH(QList<QUuid>, selectedAmong);
        Fixture f;
        f.setApples(4);
        f.store->replaceSelection(idSet({anchor}));
        f.store->extendSelection(id(focus));
        removeFromHistory(f, removed);
        // Created after the range and the removal, so that only signals from the reconciling call
        // are counted.
        QSignalSpy multiSpy(f.store.get(), &ClipboardStore::multiSelectedIDsChanged);

        f.store->reconcileMultiSelection();
        QCOMPARE(f.store->multiSelectedIDs(), toSet(multi));
        // Observers never see a one-clip multi-selection on the way.
        QVERIFY(multiSpy.count() <= 1);
        if (selectedAmong.isEmpty()) {
            QCOMPARE(f.store->selectedID(), std::nullopt);
        } else {
            // A failed QVERIFY returns from the test, so the dereference on the next line runs
            // only when there is a value.
            QVERIFY(f.store->selectedID());
            QVERIFY(selectedAmong.contains(*f.store->selectedID()));
        }
    }

    void reconcileRepairsTheAnchor() {
        Fixture f;
        f.setApples(4);
        f.store->replaceSelection(idSet({1}));
        f.store->extendSelection(id(3));
        removeFromHistory(f, idList({1}));
        f.store->reconcileMultiSelection();
        // The anchor moved to the focused clip, so the range starts there.
        f.store->extendSelection(id(4));
        QCOMPARE(f.store->multiSelectedIDs(), idSet({3, 4}));
    }

    void reconcileWithoutMultiSelectionChangesNothing() {
        Fixture f;
        f.setApples(3);
        f.store->replaceSelection(idSet({2}));
        removeFromHistory(f, idList({2}));
        QSignalSpy selectedSpy(f.store.get(), &ClipboardStore::selectedIDChanged);
        // With no multi-selection the call leaves the focus alone, even though clip 2 has left the
        // history: its identifier stays selected and no signal is sent.
        f.store->reconcileMultiSelection();
        QCOMPARE(selectedSpy.count(), 0);
        QCOMPARE(f.store->selectedID(), id(2));
    }

    void selectCapturedItem_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("textOnlyFilter"); // hides the captured link
        QTest::addColumn<bool>("pinboardShown");
        QTest::addColumn<QList<QUuid>>("multi");
        QTest::addColumn<int>("selected");

        // The only row in which the captured clip 9 takes the focus; the others each change one
        // condition and expect it not to.
        QTest::newRow("history without a search") << QString() << false << false << idList({}) << 9;
        // The captured text "apple new" matches this search and is visible, but a typed search
        // still keeps the focus on 2.
        QTest::newRow("search typed") << QStringLiteral("apple") << false << false << idList({}) << 2;
        QTest::newRow("spaces count as a search") << QStringLiteral("  ") << false << false << idList({}) << 2;
        // Clip 2 does not match "apple 3", so the focus is expected to move to the clip that does,
        // not to the captured one.
        QTest::newRow("search hides the selected clip")
            << QStringLiteral("apple 3") << false << false << idList({}) << 3;
        QTest::newRow("filter hides the captured clip") << QString() << true << false << idList({}) << 2;
        // The board shows only clip 8, yet the focus stays on history clip 2.
        QTest::newRow("pinboard shown") << QString() << false << true << idList({}) << 2;
        QTest::newRow("multi-selection untouched") << QString() << false << false << idList({1, 2}) << 2;
    }

    void selectCapturedItem() {
        QFETCH(QString, search);
        QFETCH(bool, textOnlyFilter);
        QFETCH(bool, pinboardShown);
        QFETCH(QList<QUuid>, multi);
        QFETCH(int, selected);
        Fixture f;
        f.setApples(3);
        Pinboard board;
        board.id = id(50);
        board.items = {textClip(8, QStringLiteral("pinned apple"))};
        f.store->setPinboards({board});
        f.store->setSearchText(search);
        if (textOnlyFilter) {
            f.store->setSearchFilter(ClipSearchFilter{ClipType::text, std::nullopt, ClipDateFilter::anyTime});
        }
        if (pinboardShown) {
            f.store->setSource(BarSource::pinboard(id(50)));
        }
        // Set after the search, filter and source, so that changing those cannot disturb the
        // starting selection.
        f.store->setSelectedID(id(2));
        f.store->setMultiSelectedIDs(toSet(multi));

        ClipItem captured = textClip(9, QStringLiteral("apple new"));
        // Being a link is what hides this clip from the text-only filter; its text alone would
        // not.
        captured.type = ClipType::link;
        QList<ClipItem> history = f.store->history();
        history.prepend(captured);
        // The captured clip must be in the history before the next call, which depends on whether
        // the bar shows it.
        f.store->setHistory(history);
        f.store->selectCapturedItemIfVisible(captured);

        QCOMPARE(f.store->selectedID(), optionalID(selected));
        QCOMPARE(f.store->multiSelectedIDs(), toSet(multi));
    }

    void capturedItemBecomesTheAnchor() {
        Fixture f;
        f.setApples(3);
        f.store->replaceSelection(idSet({3}));
        ClipItem captured = textClip(9, QStringLiteral("apple new"));
        f.store->setHistory(QList<ClipItem>{captured} + f.store->history());
        f.store->selectCapturedItemIfVisible(captured);
        // The bar now reads 9, 1, 2, 3. A range from the new anchor 9 to 2 covers {9, 1, 2}; the
        // old anchor 3 would have given {2, 3}.
        f.store->extendSelection(id(2));
        QCOMPARE(f.store->multiSelectedIDs(), idSet({9, 1, 2}));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it;
// without that include its meta-object code would be undefined when linking.
QUILLFEN_TEST(ClipboardStoreSelectionTest)
#include "ClipboardStoreSelectionTest.moc"
