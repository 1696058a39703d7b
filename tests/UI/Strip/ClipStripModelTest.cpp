/*
 * Checks that the strip's model turns changes of the store into the smallest fitting row signals,
 * and that it asks the view to scroll at the right moments. The pattern is the same throughout:
 * fill a store, build a model on it, attach spies, change the store and compare both the signals
 * and the final rows. Exact signals matter because views keep their cards through inserts,
 * removals and moves but rebuild them all on a reset. Card frames travel the other way, from the
 * view to the model, and together with the viewport's width decide whether a selection needs
 * scrolling.
 */
#include "Store/StoreHarness.h"

#include "Models/UuidText.h"
#include "Support/TestRegistry.h"
#include "UI/Strip/ClipStripModel.h"
#include "UI/Strip/ClipStripScroll.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <functional>

namespace {

using Change = std::function<void(ClipboardStore&)>;

// Every structural signal the model sends during one change of the store.
struct RowSignals {
    // Made after the model has its first rows, so that only signals from the change under test are
    // counted.
    explicit RowSignals(ClipStripModel& model)
        : inserted(&model, &QAbstractItemModel::rowsInserted), removed(&model, &QAbstractItemModel::rowsRemoved),
          moved(&model, &QAbstractItemModel::rowsMoved), reset(&model, &QAbstractItemModel::modelReset),
          changed(&model, &QAbstractItemModel::dataChanged) {}

    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy moved;
    QSignalSpy reset;
    QSignalSpy changed;

    // The roles named by every dataChanged.
    QSet<int> changedRoles() const {
        QSet<int> roles;
        for (const QList<QVariant>& arguments : changed) {
            for (const int role : arguments.at(2).value<QList<int>>()) {
                roles.insert(role);
            }
        }
        return roles;
    }
};

// Builds the map in the form the view sends it: the keys of a QVariantMap are strings, so each
// identifier goes in as text.
QVariantMap framesOf(const QList<std::pair<QUuid, QRectF>>& frames) {
    QVariantMap map;
    for (const auto& [id, rect] : frames) {
        map.insert(UuidText::format(id), rect);
    }
    return map;
}

} // namespace

// Lets test data hold these types as columns. The macro specialises a Qt template and so has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(ClipStripScroll::Action)

class ClipStripModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The numbers count signals, not rows: one signal can cover a run of neighbouring rows.
    void rowsFollowTheStore_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("resets");

        // Its time is later than that of every clip in the history, so it sorts to the front.
        QTest::newRow("captured clip") << Change([](ClipboardStore& store) {
            store.addCaptured(textClip(QStringLiteral("fresh"), 900000000));
        }) << 1 << 0 << 0 << 0;
        QTest::newRow("deleted clip") << Change([](ClipboardStore& store) {
            store.deleteItems({store.history().at(2)}, BarSource{}, false);
        }) << 0 << 1 << 0 << 0;
        // The copy keeps its identity and gets a newer time. One move is expected, because a
        // removal with an insertion would cost the view its card.
        QTest::newRow("copied again moves to the front") << Change([](ClipboardStore& store) {
            ClipItem again = store.history().at(3);
            again.createdAt = TimePoint{900000000};
            store.addCaptured(again);
        }) << 0 << 0 << 1 << 0;
        // One of the four clips matches and has others on both sides, so the three that go leave
        // in two runs.
        QTest::newRow("search narrows") << Change([](ClipboardStore& store) {
            store.setSearchText(QStringLiteral("clip 1"));
        }) << 0 << 2 << 0 << 0;
        // All four rows are neighbours here, so they leave with one signal.
        QTest::newRow("search matching nothing")
            << Change([](ClipboardStore& store) { store.setSearchText(QStringLiteral("nothing like it")); }) << 0 << 1
            << 0 << 0;
        // No clip is left from the old history, so there is no card to keep and a reset is the
        // right answer.
        QTest::newRow("another history altogether") << Change([](ClipboardStore& store) {
            store.setHistory(textClips(3, 850000000, QStringLiteral("other ")));
        }) << 0 << 0 << 0 << 1;
        // A title changes what a card shows but not where it stands, so no structural signal may
        // come.
        QTest::newRow("retitled clip keeps its row")
            << Change([](ClipboardStore& store) { store.setTitle(QStringLiteral("Named"), store.history().at(1)); })
            << 0 << 0 << 0 << 0;
    }
    void rowsFollowTheStore() {
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        store.setHistory(textClips(4, 800000000));
        ClipStripModel model(store, *harness.settings);
        // Follows each signal and fails the test when the model breaks Qt's rules, for example
        // when the row count does not fit an announced insertion.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        RowSignals spies(model);

        QFETCH(Change, change);
        change(store);

        QFETCH(int, inserted);
        QCOMPARE(spies.inserted.size(), inserted);
        QFETCH(int, removed);
        QCOMPARE(spies.removed.size(), removed);
        QFETCH(int, moved);
        QCOMPARE(spies.moved.size(), moved);
        QFETCH(int, resets);
        QCOMPARE(spies.reset.size(), resets);
        QCOMPARE(model.ids(), idsOf(store.visibleItems()));
        // A change near the front shifts the rows behind it. Each row must then report its new
        // position, and its selection must still agree with the store.
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            QCOMPARE(index.data(ClipStripModel::IndexRole).toInt(), row);
            const QUuid id(index.data(ClipStripModel::ClipIDRole).toString());
            QCOMPARE(index.data(ClipStripModel::SelectedRole).toBool(), store.isSelected(id));
        }
    }

    // A search over a long history changes rows all over the strip: the first rows, where cards are
    // seen, follow one by one and keep their cards; the rest goes out and comes back in one piece.
    void scatteredChangesKeepTheFirstRows_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Every third clip is "even"; the history is 300 clips long.
        QTest::newRow("narrowing") << QString() << QStringLiteral("even");
        QTest::newRow("widening") << QStringLiteral("even") << QString();
        QTest::newRow("another word") << QStringLiteral("even") << QStringLiteral("clip 1");
    }
    void scatteredChangesKeepTheFirstRows() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        QList<ClipItem> clips = textClips(300, 800000000);
        for (qsizetype i = 0; i < clips.size(); ++i) {
            // Clips 0, 3, 6 and so on become "even", which makes 100 of the 300. The matches are
            // spread evenly, so a search leaves or fills gaps all along the strip.
            clips[i].text = *clips[i].text + (i % 3 == 0 ? QStringLiteral(" even") : QStringLiteral(" odd"));
        }
        store.setHistory(clips);
        store.setSearchText(from);
        ClipStripModel model(store, *harness.settings);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<QUuid> before = model.ids();
        QList<QPersistentModelIndex> heads;
        for (int row = 0; row < ClipStripModel::headRows / 2; ++row) {
            heads.append(model.index(row));
        }
        RowSignals spies(model);

        store.setSearchText(to);

        const QList<QUuid> after = idsOf(store.visibleItems());
        QCOMPARE(model.ids(), after);
        QCOMPARE(spies.reset.size(), 0);
        // There is room for a removal and an insertion for each head row, and one of each for the
        // rest. The number of signals thus depends on headRows and not on the length of the
        // history.
        QVERIFY(spies.removed.size() + spies.inserted.size() <= 2 * ClipStripModel::headRows + 2);
        for (int row = 0; row < model.rowCount(); ++row) {
            QCOMPARE(model.index(row).data(ClipStripModel::IndexRole).toInt(), row);
        }
        // A clip seen before and among the first rows after kept its row, so its card.
        int kept = 0;
        for (qsizetype i = 0; i < heads.size(); ++i) {
            const QPersistentModelIndex& head = heads.at(i);
            const qsizetype now = after.indexOf(before.at(i));
            // A row survives exactly when its clip is still shown and lies within the first
            // headRows. When the search widens, a clip moves about three times as far down, from
            // row 5 to about row 15, so those from further down can leave the head and lose their
            // row.
            QCOMPARE(head.isValid(), now >= 0 && now < ClipStripModel::headRows);
            if (head.isValid()) {
                QCOMPARE(head.row(), int(now));
                ++kept;
            }
        }
        // Without this the loop would also pass if every row had been given up.
        QVERIFY(kept > 0);
    }

    void capturedClipIsOneInsertAtTheFront() {
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        store.setHistory(textClips(3, 800000000));
        ClipStripModel model(store, *harness.settings);
        RowSignals spies(model);
        QSignalSpy counts(&model, &ClipStripModel::countChanged);

        store.addCaptured(textClip(QStringLiteral("fresh"), 900000000));

        QCOMPARE(spies.inserted.size(), 1);
        // The arguments of rowsInserted are the parent, the first and the last row; 0 and 0 mean a
        // single row at the front.
        QCOMPARE(spies.inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(spies.inserted.at(0).at(2).toInt(), 0);
        QCOMPARE(counts.size(), 1);
        QCOMPARE(model.count(), 4);
    }

    void selectionChangesOnlyTheSelectedRole() {
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        store.setHistory(textClips(5, 800000000));
        ClipStripModel model(store, *harness.settings);
        RowSignals spies(model);
        QSignalSpy selected(&model, &ClipStripModel::selectedIDChanged);

        // Selecting row 3 replaces the selection of row 1, and the toggle then adds row 0, so two
        // rows are selected at the end.
        store.setSelectedID(store.history().at(1).id);
        store.setSelectedID(store.history().at(3).id);
        store.toggleSelection(store.history().at(0).id);

        QCOMPARE(spies.inserted.size() + spies.removed.size() + spies.moved.size() + spies.reset.size(), 0);
        QVERIFY(!spies.changed.isEmpty());
        QCOMPARE(spies.changedRoles(), QSet<int>{ClipStripModel::SelectedRole});
        // The two plain selections must each be announced. Whether the toggle adds a third signal
        // is left open.
        QVERIFY(selected.size() >= 2);
        QCOMPARE(model.selectedID(), UuidText::format(store.selectedID().value_or(QUuid())));
        int selectedRows = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            const bool flagged = model.index(row).data(ClipStripModel::SelectedRole).toBool();
            QCOMPARE(flagged, store.isSelected(store.history().at(row).id));
            selectedRows += flagged ? 1 : 0;
        }
        QCOMPARE(selectedRows, 2);
    }

    // The revision tells a card to read its clip again. It starts at 0 and rises only for the row
    // whose clip changed, so the neighbouring cards are left alone.
    void retitledClipRaisesItsRevision() {
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        store.setHistory(textClips(3, 800000000));
        ClipStripModel model(store, *harness.settings);
        RowSignals spies(model);

        store.setTitle(QStringLiteral("Named"), store.history().at(1));

        QCOMPARE(spies.changed.size(), 1);
        QCOMPARE(spies.changed.at(0).at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(spies.changedRoles(), QSet<int>{ClipStripModel::RevisionRole});
        QCOMPARE(model.index(1).data(ClipStripModel::RevisionRole).toInt(), 1);
        QCOMPARE(model.index(0).data(ClipStripModel::RevisionRole).toInt(), 0);
    }

    // Out of sight the strip shares nothing with the store (each new copy would otherwise make the
    // store copy its whole history) and sends nothing; presented or shown again, it catches up.
    void aStripOutOfSightCatchesUpWhenBack_data() {
        QTest::addColumn<bool>("presented");
        QTest::newRow("presented") << true;
        QTest::newRow("shown again") << false;
    }
    void aStripOutOfSightCatchesUpWhenBack() {
        QFETCH(bool, presented);
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        store.setHistory(textClips(4, 800000000));
        ClipStripModel model(store, *harness.settings);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setFollowing(false);
        // A QList is detached while no other list shares its data, so this would fail if the model
        // still held a copy of the history.
        QVERIFY(store.history().isDetached());
        RowSignals spies(model);

        store.addCaptured(textClip(QStringLiteral("fresh"), 900000000));
        const QUuid retitled = store.history().at(2).id;
        store.setTitle(QStringLiteral("Named"), store.history().at(2));
        // The new clip made five, so row 4 is the oldest one. Something has now been added,
        // changed and deleted while the strip was away.
        store.deleteItems({store.history().at(4)}, BarSource{}, false);
        QVERIFY(store.history().isDetached());
        QCOMPARE(spies.inserted.size() + spies.removed.size() + spies.changed.size() + spies.reset.size(), 0);

        if (presented) {
            store.prepareForBarPresentation();
        } else {
            model.setFollowing(true);
        }
        // Being presented switches following on by itself, without a call to setFollowing.
        QVERIFY(model.isFollowing());
        QCOMPARE(model.ids(), idsOf(store.visibleItems()));
        // The strip catches up with single row changes and not with a reset, so the cards it had
        // are kept.
        QCOMPARE(spies.reset.size(), 0);
        // The row is looked up by identifier because the rows shifted meanwhile. A revision above
        // 0 shows that the new title was not missed while the strip was hidden.
        const int row = int(model.ids().indexOf(retitled));
        QVERIFY(model.index(row).data(ClipStripModel::RevisionRole).toInt() > 0);
    }

    void scrollRule_data() {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("position");
        QTest::addColumn<double>("width");
        QTest::addColumn<ClipStripScroll::Action>("action");
        using A = ClipStripScroll::Action;
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The visible part runs from 0 to the width. This card ends at 264 + 232 = 496 and so fits
        // into 800.
        const QRectF inside(264, 16, 232, 208);
        QTest::newRow("wholly visible") << inside << true << "middle" << 800.0 << A::none;
        // Both edges are inclusive: a card from 0 to 800 is still wholly visible.
        QTest::newRow("touching both edges") << QRectF(0, 16, 800, 208) << true << "middle" << 800.0 << A::none;
        QTest::newRow("cut at the left") << QRectF(-40, 16, 232, 208) << true << "middle" << 800.0 << A::toCard;
        // The right edge lies at 700 + 232 = 932, beyond 800. One edge outside is enough to
        // scroll.
        QTest::newRow("cut at the right") << QRectF(700, 16, 232, 208) << true << "middle" << 800.0 << A::toCard;
        QTest::newRow("far off screen") << QRectF(4000, 16, 232, 208) << true << "middle" << 800.0 << A::toCard;
        // A card without a known frame counts as not visible.
        QTest::newRow("not laid out") << QRectF() << false << "middle" << 800.0 << A::toCard;
        QTest::newRow("first, cut") << QRectF(-100, 16, 232, 208) << true << "first" << 800.0 << A::toStart;
        QTest::newRow("first, not laid out") << QRectF() << false << "first" << 800.0 << A::toStart;
        QTest::newRow("first, visible") << QRectF(20, 16, 232, 208) << true << "first" << 800.0 << A::none;
        QTest::newRow("last, cut") << QRectF(700, 16, 232, 208) << true << "last" << 800.0 << A::toEnd;
        // The only clip is both first and last, and the start wins.
        QTest::newRow("only clip is first") << QRectF() << false << "only" << 800.0 << A::toStart;
        // A width that is zero, negative or not finite means the view has no usable size yet. It
        // is judged before the card, so even a first card without a frame asks for nothing.
        QTest::newRow("zero width") << QRectF() << false << "middle" << 0.0 << A::none;
        QTest::newRow("negative width") << QRectF() << false << "first" << -10.0 << A::none;
        QTest::newRow("infinite width") << inside << true << "last" << inf << A::none;
        // Comparisons with NaN are false, so a test for "zero or less" alone would let this width
        // through.
        QTest::newRow("width not a number") << QRectF() << false << "middle" << nan << A::none;
    }
    void scrollRule() {
        const QUuid first = QUuid::createUuid();
        const QUuid middle = QUuid::createUuid();
        const QUuid last = QUuid::createUuid();
        QFETCH(QString, position);
        const QUuid id = position == QStringLiteral("first") || position == QStringLiteral("only") ? first
                         : position == QStringLiteral("last")                                      ? last
                                                                                                   : middle;
        const std::optional<QUuid> lastID = position == QStringLiteral("only") ? first : last;
        // A card of some other clip is always present, so a row marked as not laid out tests a
        // missing entry and not an empty map.
        QHash<QUuid, QRectF> frames{{QUuid::createUuid(), QRectF(20, 16, 232, 208)}};
        QFETCH(QRectF, frame);
        QFETCH(bool, known);
        if (known) {
            frames.insert(id, frame);
        }
        QFETCH(double, width);
        QFETCH(ClipStripScroll::Action, action);
        QCOMPARE(ClipStripScroll::scrollToSelected(id, frames, width, first, lastID), action);
    }

    void selectionAsksTheViewToScroll() {
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        store.setHistory(textClips(6, 800000000));
        const QList<ClipItem> clips = store.history();
        ClipStripModel model(store, *harness.settings);
        model.setViewportWidth(600);
        // With a viewport of 600 the first card ends at 252 and the second at 496, both in view;
        // the third reaches from 508 to 740 and is cut. The other three clips have no frame.
        model.setCardFrames(framesOf({{clips.at(0).id, QRectF(20, 16, 232, 208)},
                                      {clips.at(1).id, QRectF(264, 16, 232, 208)},
                                      {clips.at(2).id, QRectF(508, 16, 232, 208)}}));
        QSignalSpy toStart(&model, &ClipStripModel::scrollToStartRequested);
        QSignalSpy toEnd(&model, &ClipStripModel::scrollToEndRequested);
        QSignalSpy toCard(&model, &ClipStripModel::scrollToCardRequested);

        store.setSelectedID(clips.at(1).id); // wholly visible
        QCOMPARE(toStart.size() + toEnd.size() + toCard.size(), 0);
        store.setSelectedID(clips.at(2).id); // cut at the right edge
        QCOMPARE(toCard.size(), 1);
        // The signal names the row to scroll to.
        QCOMPARE(toCard.at(0).at(0).toInt(), 2);
        // This clip has no frame either, but as the last one it sends the strip to its end instead
        // of to a card.
        store.setSelectedID(clips.at(5).id);
        QCOMPARE(toEnd.size(), 1);
        store.setSelectedID(std::nullopt);
        // While a selection is being dragged the strip must not move under the pointer. Clip 4 has
        // no frame and would otherwise ask for a scroll, so the count staying at one shows that
        // dragging holds it back.
        store.setSelectionIsDragging(true);
        store.setSelectedID(clips.at(4).id);
        QCOMPARE(toCard.size(), 1);
        store.setSelectionIsDragging(false);
        // New frames replace the old ones altogether. The first card is no longer known, so
        // selecting it has to scroll; with its earlier frame, from 20 to 252, it would have
        // counted as visible.
        model.setCardFrames(framesOf({{clips.at(3).id, QRectF(20, 16, 232, 208)}}));
        store.setSelectedID(clips.at(0).id);
        QCOMPARE(toStart.size(), 1);
        // The argument says whether to animate: a change of selection does, a presentation of the
        // bar does not.
        QCOMPARE(toStart.at(0).at(0).toBool(), true);
        QCOMPARE(toEnd.size(), 1);
    }

    void presentationReturnsToTheStartWithoutAnimation() {
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        store.setHistory(textClips(6, 800000000));
        ClipStripModel model(store, *harness.settings);
        model.setViewportWidth(600);
        // The first card is in view, so selecting it on presentation asks for nothing more.
        model.setCardFrames(framesOf({{store.history().at(0).id, QRectF(20, 16, 232, 208)}}));
        QSignalSpy toStart(&model, &ClipStripModel::scrollToStartRequested);
        QSignalSpy tokens(&model, &ClipStripModel::barPresentationTokenChanged);

        store.prepareForBarPresentation();
        // The second call changes nothing in the store's clips or selection, yet it must announce
        // a new token and return to the start again, because the user may have scrolled in
        // between.
        store.prepareForBarPresentation();

        QCOMPARE(tokens.size(), 2);
        QCOMPARE(model.barPresentationToken(), store.barPresentationToken());
        QCOMPARE(toStart.size(), 2);
        QCOMPARE(toStart.at(0).at(0).toBool(), false);
        QCOMPARE(toStart.at(1).at(0).toBool(), false);
    }

    void framesFromTheViewAreKeptByIdentifier() {
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        ClipStripModel model(store, *harness.settings);
        // The store is empty, so this identifier belongs to no clip. Frames are kept as the view
        // reports them, without asking the store.
        const QUuid id = QUuid::createUuid();
        QVariantMap frames = framesOf({{id, QRectF(1, 2, 3, 4)}});
        frames.insert(QStringLiteral("not an identifier"), QRectF(0, 0, 1, 1));
        model.setCardFrames(frames);
        // The key that is not an identifier is dropped, and the valid entry beside it is kept.
        QCOMPARE(model.frames().size(), 1);
        QCOMPARE(model.frames().value(id), QRectF(1, 2, 3, 4));
    }
};

QUILLFEN_TEST(ClipStripModelTest)
#include "ClipStripModelTest.moc"
