/*
 * Tests selecting clips by dragging a band over the strip, from the inside out. The static hit
 * test is checked alone with plain rectangles, then a MarqueeSelection is driven by press, drag
 * and release calls against a store, and last the QML view gets real mouse events in a window.
 * Results are read from the store's selection and dragging state, the band's geometry and the
 * spied menu signal. A gesture starts with press(); drag() and release() without it do nothing.
 */
#include "UI/Strip/MarqueeSelection.h"
#include "Models/UuidText.h"
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

void useSoftwareQuick() {
    qputenv("QT_QUICK_BACKEND", "software");
}
// Set before main() for the window in viewOverStrip, since the backend is read once, when Qt Quick
// first needs it.
Q_CONSTRUCTOR_FUNCTION(useSoftwareQuick)

// Three cards of 100 × 100 in a row, 20 apart, in a strip of 400 × 140; the history holds them
// and one more clip that has no frame (not laid out).
struct StripFixture {
    // The order of these members matters: the store comes from the harness and the marquee points
    // at the store, so each must be built after, and destroyed before, the one it uses.
    StoreHarness harness;
    ClipboardStore& store = harness.make();
    QList<ClipItem> clips = textClips(4, 800000000.0);
    MarqueeSelection marquee{&store};

    StripFixture() {
        store.setHistory(clips);
        QHash<QUuid, QRectF> frames;
        // The cards cover x 20 to 120, 140 to 240 and 260 to 360, all at y 20 to 120. The clip at
        // position 3 gets no frame, so no band can hit it.
        for (int i = 0; i < 3; ++i)
            frames.insert(clips[i].id, QRectF(20 + 120 * i, 20, 100, 100));
        marquee.setCardFrames(frames);
        marquee.setBounds(QSizeF(400, 140));
    }

    // Turns positions in the history into the ids the store works with.
    QSet<QUuid> ids(const QList<int>& positions) const {
        QSet<QUuid> set;
        for (const int at : positions)
            set.insert(clips[at].id);
        return set;
    }
};

// Two squares of 10 × 10, at x 0 to 10 and 20 to 30, with a gap of 10 between them.
const QHash<QUuid, QRectF>& sampleFrames() {
    static const QHash<QUuid, QRectF> frames{
        {QUuid(QStringLiteral("{00000000-0000-0000-0000-000000000001}")), QRectF(0, 0, 10, 10)},
        {QUuid(QStringLiteral("{00000000-0000-0000-0000-000000000002}")), QRectF(20, 0, 10, 10)},
    };
    return frames;
}

} // namespace

class MarqueeSelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hits_data() {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        // Bit 0 stands for the first square and bit 1 for the second, so 3 expects both and 0
        // neither.
        QTest::addColumn<int>("hitMask");
        QTest::newRow("inside first") << QPointF(2, 2) << QPointF(4, 4) << 1;
        // The corners may come in any order: this spans x 5 to 25 and y 2 to 8, which overlaps
        // both squares.
        QTest::newRow("reversed corners") << QPointF(25, 8) << QPointF(5, 2) << 3;
        // The band fills the gap exactly and shares an edge with each square; a shared edge is no
        // hit.
        QTest::newRow("only touching an edge") << QPointF(10, 0) << QPointF(20, 10) << 0;
        // Half a point further it overlaps the second square, so only bit 1 is expected.
        QTest::newRow("touching then overlapping") << QPointF(10, 0) << QPointF(20.5, 10) << 2;
        // A band without area hits nothing, even where its line runs through the inside of a
        // square, as in this row and the next.
        QTest::newRow("zero width") << QPointF(5, 0) << QPointF(5, 10) << 0;
        QTest::newRow("zero height") << QPointF(0, 5) << QPointF(30, 5) << 0;
        QTest::newRow("below everything") << QPointF(0, 11) << QPointF(30, 20) << 0;
    }

    void hits() {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(int, hitMask);
        QSet<QUuid> expected;
        const QList<QUuid> keys{QUuid(QStringLiteral("{00000000-0000-0000-0000-000000000001}")),
                                QUuid(QStringLiteral("{00000000-0000-0000-0000-000000000002}"))};
        for (int i = 0; i < 2; ++i) {
            if (hitMask & (1 << i))
                expected.insert(keys[i]);
        }
        QCOMPARE(MarqueeSelection::hits(from, to, sampleFrames()), expected);
    }

    // The marquee claims a point only if it lies within the bounds and on no card. (130, 70) is in
    // the gap between the first two cards, (60, 60) is on the first, and the last two points are
    // just outside the 400 × 140 strip.
    void emptySpaceOnly() {
        StripFixture fixture;
        QVERIFY(fixture.marquee.contains(QPointF(10, 10)));
        QVERIFY(fixture.marquee.contains(QPointF(130, 70)));
        QVERIFY(!fixture.marquee.contains(QPointF(60, 60)));
        QVERIFY(!fixture.marquee.contains(QPointF(-1, 10)));
        QVERIFY(!fixture.marquee.contains(QPointF(10, 141)));
    }

    // A press on empty space that moves less than 4 points: a plain click clears the selection,
    // Shift or Ctrl keeps it, and no menu opens.
    void clickRules_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPointF>("releaseAt");
        QTest::addColumn<bool>("kept");
        QTest::newRow("plain") << 0 << QPointF(10, 10) << false;
        QTest::newRow("plain, moved 3.9") << 0 << QPointF(13.9, 10) << false;
        QTest::newRow("shift") << int(Qt::ShiftModifier) << QPointF(10, 10) << true;
        // A diagonal move of 2 and 2 is about 2.8 points, still a click.
        QTest::newRow("ctrl") << int(Qt::ControlModifier) << QPointF(12, 12) << true;
        // Alt counts as no modifier here, so the selection is cleared as by a plain click.
        QTest::newRow("alt is no rule") << int(Qt::AltModifier) << QPointF(10, 10) << false;
    }

    void clickRules() {
        QFETCH(int, modifiers);
        QFETCH(QPointF, releaseAt);
        QFETCH(bool, kept);
        StripFixture fixture;
        // Starts from two selected clips, so that keeping and clearing give different results.
        fixture.store.replaceSelection(fixture.ids({1, 2}));
        QSignalSpy menu(&fixture.marquee, &MarqueeSelection::showSelectionMenuRequested);
        fixture.marquee.press(QPointF(10, 10), modifiers);
        fixture.marquee.drag(releaseAt);
        // Below the threshold the move must leave no trace of a drag, neither in the marquee nor
        // in the store.
        QVERIFY(!fixture.marquee.dragged());
        QVERIFY(!fixture.store.selectionIsDragging());
        fixture.marquee.release(releaseAt);
        QCOMPARE(fixture.store.effectiveSelectionIDs(), kept ? fixture.ids({1, 2}) : QSet<QUuid>());
        // A kept selection also keeps its selectedID, the earlier of the two clips.
        if (kept)
            QCOMPARE(fixture.store.selectedID(), std::optional<QUuid>(fixture.clips[1].id));
        QVERIFY(menu.isEmpty());
    }

    void dragSelectsOverlappedCardsAndAsksForMenu() {
        StripFixture fixture;
        QSignalSpy menu(&fixture.marquee, &MarqueeSelection::showSelectionMenuRequested);
        QSignalSpy dragging(&fixture.store, &ClipboardStore::selectionIsDraggingChanged);
        fixture.marquee.press(QPointF(10, 130), 0);
        fixture.marquee.drag(QPointF(150, 60));
        QVERIFY(fixture.marquee.showsBand());
        // From (10, 130) to (150, 60) the band is 140 wide and 70 high with its top left at (10,
        // 60). It reaches 10 points into the second card, which starts at 140.
        QCOMPARE(fixture.marquee.band(), QRectF(10, 60, 140, 70));
        QVERIFY(fixture.store.selectionIsDragging());
        // The selection follows the band during the drag, before the button is released.
        QCOMPARE(fixture.store.effectiveSelectionIDs(), fixture.ids({0, 1}));
        fixture.marquee.release(QPointF(150, 60));
        QVERIFY(!fixture.store.selectionIsDragging());
        // One change when the drag begins and one when it ends.
        QCOMPARE(dragging.count(), 2);
        QVERIFY(!fixture.marquee.showsBand());
        QCOMPARE(fixture.store.effectiveSelectionIDs(), fixture.ids({0, 1}));
        QCOMPARE(menu.count(), 1);
        QCOMPARE(menu[0][0].toPointF(), QPointF(150, 60));
    }

    void dragThatSelectsNothingOpensNoMenu() {
        StripFixture fixture;
        QSignalSpy menu(&fixture.marquee, &MarqueeSelection::showSelectionMenuRequested);
        fixture.marquee.press(QPointF(5, 5), 0);
        // Far enough to be a drag, but the band ends at x 15 and the first card starts at 20.
        fixture.marquee.drag(QPointF(15, 130));
        QVERIFY(fixture.marquee.dragged());
        fixture.marquee.release(QPointF(15, 130));
        QVERIFY(fixture.store.effectiveSelectionIDs().isEmpty());
        QVERIFY(menu.isEmpty());
    }

    void additiveDragNeverDropsEarlierSelection() {
        StripFixture fixture;
        // This clip has no frame, so it can appear in the results below only by being carried over
        // from the press.
        fixture.store.replaceSelection(fixture.ids({3}));
        fixture.marquee.press(QPointF(390, 130), int(Qt::ControlModifier));
        // The band spans x 100 to 390 and so overlaps the last 20 points of the first card and
        // both others.
        fixture.marquee.drag(QPointF(100, 60));
        QCOMPARE(fixture.store.effectiveSelectionIDs(), fixture.ids({0, 1, 2, 3}));
        // Shrinking drops the cards no longer touched, but keeps the selection from the press.
        fixture.marquee.drag(QPointF(330, 60));
        // The band now starts at x 330, which leaves only the third card, ending at 360, under it.
        QCOMPARE(fixture.store.effectiveSelectionIDs(), fixture.ids({2, 3}));
        // Back within 4 points of the press, with the drag already begun: the band covers no card,
        // and only the earlier selection remains.
        fixture.marquee.drag(QPointF(389, 129));
        QCOMPARE(fixture.store.effectiveSelectionIDs(), fixture.ids({3}));
        fixture.marquee.release(QPointF(389, 129));
        QCOMPARE(fixture.store.effectiveSelectionIDs(), fixture.ids({3}));
    }

    void dragIsClampedToBounds() {
        StripFixture fixture;
        fixture.marquee.press(QPointF(390, 10), 0);
        fixture.marquee.drag(QPointF(-50, 500));
        // The pointer at (-50, 500) counts as (0, 140), so the band runs from x 0 to 390 and from
        // y 10 to 140.
        QCOMPARE(fixture.marquee.band(), QRectF(0, 10, 390, 130));
        QCOMPARE(fixture.store.effectiveSelectionIDs(), fixture.ids({0, 1, 2}));
    }

    void dragWithoutPressIsIgnored() {
        StripFixture fixture;
        fixture.store.replaceSelection(fixture.ids({0}));
        // With no press before them, neither call may act; a release taken for a plain click would
        // clear the selection.
        fixture.marquee.drag(QPointF(300, 100));
        fixture.marquee.release(QPointF(300, 100));
        QCOMPARE(fixture.store.effectiveSelectionIDs(), fixture.ids({0}));
        QVERIFY(!fixture.store.selectionIsDragging());
    }

    void cancelEndsDragWithoutMenu() {
        StripFixture fixture;
        QSignalSpy menu(&fixture.marquee, &MarqueeSelection::showSelectionMenuRequested);
        fixture.marquee.press(QPointF(5, 5), 0);
        // This band overlaps the first two cards, so a release here would ask for the menu;
        // cancel() must not.
        fixture.marquee.drag(QPointF(200, 130));
        fixture.marquee.cancel();
        QVERIFY(!fixture.store.selectionIsDragging());
        QVERIFY(!fixture.marquee.showsBand());
        QVERIFY(menu.isEmpty());
    }

    void rightClickAlwaysAsksForMenu() {
        StripFixture fixture;
        QSignalSpy menu(&fixture.marquee, &MarqueeSelection::showSelectionMenuRequested);
        // Nothing is selected and no release follows: the press alone asks for the menu, at its
        // own position.
        fixture.marquee.secondaryPress(QPointF(7, 8));
        QCOMPARE(menu.count(), 1);
        QCOMPARE(menu[0][0].toPointF(), QPointF(7, 8));
    }

    void framesFromQml() {
        StripFixture fixture;
        const QString id = UuidText::format(fixture.clips[0].id);
        // Frames arrive from QML keyed by the id as text. A key that does not parse as an id is
        // dropped, and the rest can be read back under the same text.
        fixture.marquee.setCardFramesMap({{id, QRectF(1, 2, 3, 4)}, {QStringLiteral("not an id"), QRectF(0, 0, 9, 9)}});
        QCOMPARE(fixture.marquee.cardFrames().size(), 1);
        QCOMPARE(fixture.marquee.cardFramesMap().value(id).toRectF(), QRectF(1, 2, 3, 4));
    }

    // Over a strip with one card: clicks on the card reach it, the band works on the space around.
    void viewOverStrip() {
        StoreHarness harness;
        harness.make().setHistory(textClips(2, 800000000.0));
        const QList<ClipItem> clips = harness.store->history();
        ClipboardStore::setShared(std::move(harness.store));
        // A failed QVERIFY returns from the function at once, so the shared store is reset by a
        // guard. It is declared before the engine, window and strip and therefore runs after they
        // are destroyed, while the QML could still use the store.
        const auto restore = qScopeGuard([] { ClipboardStore::setShared(nullptr); });
        ClipboardStore& store = ClipboardStore::shared();

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQuickWindow window;
        window.resize(400, 140);
        QQmlComponent component(&engine);
        // The marquee is declared after the MouseArea and fills the item, so it lies on top and
        // sees each press first; cardClicks counts the clicks it lets through.
        component.setData("import QtQuick\nimport Quillfen\n"
                          "Item { width: 400; height: 140; property int cardClicks: 0\n"
                          "  MouseArea { x: 20; y: 20; width: 100; height: 100; onClicked: parent.cardClicks++ }\n"
                          "  MarqueeSelectionView { objectName: \"marquee\"; anchors.fill: parent } }",
                          QUrl());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QQuickItem> strip(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY(strip);
        strip->setParentItem(window.contentItem());
        auto* view = strip->findChild<QQuickItem*>(QStringLiteral("marquee"));
        QVERIFY(view);
        // The same rectangle as the MouseArea: the view knows a card only by its frame. The second
        // clip has none.
        view->setProperty("cardFrames", QVariantMap{{UuidText::format(clips[0].id), QRectF(20, 20, 100, 100)}});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The view is known here only as a QQuickItem, so its signal has to be named by text.
        QSignalSpy menu(view, SIGNAL(showSelectionMenuRequested(QPointF)));

        // Selecting the clip without a card shows whether the click below disturbs the selection;
        // a click taken as empty space would clear it.
        store.replaceSelection({clips[1].id});
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(70, 70));
        QCOMPARE(strip->property("cardClicks").toInt(), 1);
        QCOMPARE(store.selectedID(), std::optional<QUuid>(clips[1].id));

        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(200, 130));
        // The first move is long enough to begin the drag but stays right of the card, which ends
        // at x 120; the second brings the band over it.
        QTest::mouseMove(&window, QPoint(150, 100));
        QTest::mouseMove(&window, QPoint(60, 60));
        QVERIFY(store.selectionIsDragging());
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
        QVERIFY(!store.selectionIsDragging());
        // Without a modifier the drag replaces the earlier selection, so the second clip is gone.
        QCOMPARE(store.effectiveSelectionIDs(), QSet<QUuid>{clips[0].id});
        QCOMPARE(menu.count(), 1);
        // The view reports the menu position in screen coordinates, whereas MarqueeSelection
        // itself reports the point it was given.
        QCOMPARE(menu[0][0].toPointF(), QPointF(window.mapToGlobal(QPoint(60, 60))));

        // A right click on empty space adds one menu request and leaves the card's click count as
        // it was.
        QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, QPoint(300, 10));
        QCOMPARE(menu.count(), 2);
        QCOMPARE(strip->property("cardClicks").toInt(), 1);
    }
};

QUILLFEN_TEST(MarqueeSelectionTest)
#include "MarqueeSelectionTest.moc"
