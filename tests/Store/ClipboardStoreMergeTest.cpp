#include "Models/UuidText.h"
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The merge runs when an untrusted store saves and finds store.json readable again: the store
// starts over a damaged file, gathers `memory`, then the file is replaced by `incoming`.
struct MergeRun {
    StoreHarness h;

    ClipboardStore& start(const QList<ClipItem>& history, const QList<Pinboard>& pinboards = {}) {
        h.writeData(h.storePath(), "damaged");
        ClipboardStore& store = h.make();
        store.setHistory(history);
        store.setPinboards(pinboards);
        return store;
    }

    bool merge(const QByteArray& incoming) {
        h.writeData(h.storePath(), incoming);
        QSignalSpy saved(h.store.get(), &ClipboardStore::storeDidSave);
        const bool written = h.store->saveNow();
        // The merge inside the save never writes by itself.
        return written && saved.count() == 1;
    }
};

Pinboard board(const QString& name, const QList<ClipItem>& items, QUuid id = QUuid::createUuid()) {
    Pinboard pinboard;
    pinboard.id = id;
    pinboard.name = name;
    pinboard.colorHex = QStringLiteral("#00FF00");
    pinboard.items = items;
    return pinboard;
}

} // namespace

class ClipboardStoreMergeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Among clips of one content key the newest stays; with equal times the one in memory.
    void historyByContentKey_data() {
        QTest::addColumn<double>("memoryTime");
        QTest::addColumn<double>("incomingTime");
        QTest::addColumn<ClipType>("incomingType");
        QTest::addColumn<bool>("memoryStays");
        QTest::newRow("memory newer") << 20.0 << 10.0 << ClipType::text << true;
        QTest::newRow("incoming newer") << 10.0 << 20.0 << ClipType::text << false;
        QTest::newRow("equal times") << 10.0 << 10.0 << ClipType::text << true;
        QTest::newRow("rich text newer shares the key") << 10.0 << 20.0 << ClipType::richText << false;
        QTest::newRow("link older shares the key") << 20.0 << 10.0 << ClipType::link << true;
    }
    void historyByContentKey() {
        QFETCH(double, memoryTime);
        QFETCH(double, incomingTime);
        QFETCH(ClipType, incomingType);
        QFETCH(bool, memoryStays);
        MergeRun run;
        const ClipItem mine = textClip(QStringLiteral("same"), memoryTime);
        const ClipItem theirs = textClip(QStringLiteral("same"), incomingTime, incomingType);
        const ClipItem other = textClip(QStringLiteral("other"), 15);
        ClipboardStore& store = run.start({mine});
        QVERIFY(run.merge(snapshotJson({theirs, other})));
        QCOMPARE(store.history().size(), 2);
        const ClipItem kept = memoryStays ? mine : theirs;
        QVERIFY(store.history().contains(kept));
        QCOMPARE(store.history().first().createdAt >= store.history().last().createdAt, true);
    }

    // A clip edited elsewhere keeps its identifier but not its content: both versions stay.
    void sameIdentifierDifferentContent() {
        MergeRun run;
        const ClipItem mine = textClip(QStringLiteral("before edit"), 10);
        ClipItem edited = textClip(QStringLiteral("after edit"), 10);
        edited.id = mine.id;
        ClipboardStore& store = run.start({mine});
        QVERIFY(run.merge(snapshotJson({edited})));
        QCOMPARE(store.history().size(), 2);
        QCOMPARE(store.history().at(0).text, mine.text);
        QCOMPARE(store.history().at(1).text, edited.text);
    }

    void deletionMarks() {
        MergeRun run;
        const ClipItem stillHere = textClip(QStringLiteral("still here"), 30);
        const ClipItem deletedHere = textClip(QStringLiteral("deleted"), 20);
        const ClipItem plain = textClip(QStringLiteral("plain"), 10);
        const Pinboard goneBoard = board(QStringLiteral("Gone"), {textClip(QStringLiteral("in gone"), 5)});
        const ClipItem deletedPinned = textClip(QStringLiteral("unpinned"), 4);
        const Pinboard newBoard = board(QStringLiteral("New"), {deletedPinned, textClip(QStringLiteral("kept"), 3)});
        ClipboardStore& store = run.start({stillHere});
        const QSet<QString> marks{UuidText::format(stillHere.id), UuidText::format(deletedHere.id),
                                  UuidText::format(goneBoard.id), UuidText::format(deletedPinned.id)};
        QVERIFY(run.merge(snapshotJson({stillHere, deletedHere, plain}, {goneBoard, newBoard}, std::nullopt, marks)));

        QCOMPARE(idsOf(store.history()), (QList<QUuid>{stillHere.id, plain.id}));
        QCOMPARE(store.pinboards().size(), 1);
        QCOMPARE(store.pinboards().first().id, newBoard.id);
        QCOMPARE(store.pinboards().first().items.size(), 1);
        QCOMPARE(store.cloudDeletedRecordNames(), marks - QSet<QString>{UuidText::format(stillHere.id)});
        const auto written = ClipboardStore::Snapshot::fromJson(readBytes(run.h.storePath()));
        QCOMPARE(written->cloudDeletedRecordNames, std::optional(store.cloudDeletedRecordNames()));
    }

    // Clips that stay take recognised text of their image from anywhere, the file's text first;
    // clips of an in-memory pinboard are left as they were.
    void recognisedTextIsShared() {
        MergeRun run;
        const QString fileName = UuidText::format(QUuid::createUuid()) + QStringLiteral(".png");
        const ClipItem mine = imageClip(fileName, QStringLiteral("feed"), 20);
        const ClipItem pinnedWithout = imageClip(fileName, QStringLiteral("feed"), 5);
        ClipItem pinnedWith = imageClip(fileName, QStringLiteral("feed"), 4);
        pinnedWith.ocrText = QStringLiteral("memory text");
        ClipItem theirs = imageClip(fileName, QStringLiteral("feed"), 10);
        theirs.ocrText = QStringLiteral("file text");
        ClipItem textSource = imageClip(fileName, QStringLiteral("cafe"), 8);
        textSource.ocrText = QStringLiteral("cafe text");
        const ClipItem added = imageClip(fileName, QStringLiteral("cafe"), 2);
        const ClipItem unknown = imageClip(fileName, QStringLiteral("beef"), 1);
        const QUuid boardID = QUuid::createUuid();
        ClipboardStore& store = run.start({mine}, {board(QStringLiteral("Mine"), {pinnedWithout}, boardID),
                                                   board(QStringLiteral("Other"), {pinnedWith})});
        QVERIFY(run.merge(
            snapshotJson({theirs, textSource}, {board(QStringLiteral("Theirs"), {added, unknown}, boardID)})));

        QCOMPARE(idsOf(store.history()), (QList<QUuid>{mine.id, textSource.id}));
        QCOMPARE(store.history().first().ocrText, theirs.ocrText);
        const QList<ClipItem> items = store.pinboards().first().items;
        QCOMPARE(idsOf(items), (QList<QUuid>{pinnedWithout.id, added.id, unknown.id}));
        // The merge leaves it alone; the recognition queue afterwards copies the text known for its
        // image, where a later clip's text wins (pinboards come after the history).
        QCOMPARE(items.at(0).ocrText, pinnedWith.ocrText);
        QCOMPARE(items.at(1).ocrText, textSource.ocrText);
        QVERIFY(!items.at(2).ocrText);
    }

    // A known pinboard keeps its name and gains the new clips at its end; one only the file has is
    // appended after the pinboards in memory. A clip that lands in two pinboards under one identifier
    // gets one of its own in the later, so an edit or deletion by identifier reaches only one.
    void pinboards() {
        MergeRun run;
        const QUuid sharedID = QUuid::createUuid();
        const ClipItem a = textClip(QStringLiteral("a"), 3);
        const ClipItem b = textClip(QStringLiteral("b"), 2);
        const Pinboard mineFirst = board(QStringLiteral("Mine"), {a}, sharedID);
        const Pinboard mineSecond = board(QStringLiteral("Second"), {});
        ClipboardStore& store = run.start({}, {mineFirst, mineSecond});
        ClipItem aAgain = a;
        aAgain.id = QUuid::createUuid();
        const ClipItem c = textClip(QStringLiteral("c"), 1);
        const Pinboard renamed = board(QStringLiteral("Renamed"), {aAgain, b, c, b}, sharedID);
        const Pinboard onlyThere = board(QStringLiteral("Only there"), {c});
        QVERIFY(run.merge(snapshotJson({}, {onlyThere, renamed})));

        QCOMPARE(store.pinboards().size(), 3);
        const Pinboard merged = store.pinboards().at(0);
        QCOMPARE(merged.name, QStringLiteral("Mine"));
        QCOMPARE(idsOf(merged.items), (QList<QUuid>{a.id, b.id, c.id}));
        QCOMPARE(store.pinboards().at(1), mineSecond);
        const Pinboard appended = store.pinboards().at(2);
        QCOMPARE(appended.id, onlyThere.id);
        QCOMPARE(appended.name, onlyThere.name);
        QCOMPARE(appended.items.size(), 1);
        QVERIFY(appended.items.first().sameContent(c));
        QVERIFY(appended.items.first().id != c.id);
    }

    // An incoming clip joins a known pinboard unless a clip of the pinboard has its content, by the
    // duplicate rule of captures; one that reuses an identifier there gets its own.
    void pinboardClipsByContent_data() {
        QTest::addColumn<ClipItem>("held");
        QTest::addColumn<ClipItem>("incoming");
        QTest::addColumn<bool>("same");
        addSameContentRows();
    }
    void pinboardClipsByContent() {
        QFETCH(ClipItem, held);
        QFETCH(ClipItem, incoming);
        QFETCH(bool, same);
        MergeRun run;
        const QUuid boardID = QUuid::createUuid();
        const ClipItem other = textClip(QStringLiteral("other"), 5);
        ClipboardStore& store = run.start({}, {board(QStringLiteral("Mine"), {other, held}, boardID)});
        // Reuses the identifier of a clip of other content.
        incoming.id = other.id;
        QVERIFY(run.merge(snapshotJson({}, {board(QStringLiteral("Mine"), {incoming, incoming}, boardID)})));

        const QList<ClipItem> items = store.pinboards().at(0).items;
        QCOMPARE(items.size(), same ? 2 : 3);
        QCOMPARE(items.at(1), held);
        if (!same) {
            QVERIFY(items.at(2).sameContent(incoming));
            QVERIFY(items.at(2).id != other.id);
        }
    }

    // Retention runs after the pinboards are merged: an image file shared by a trimmed history
    // clip and an incoming pinboard clip stays.
    void retentionAfterMergeKeepsSharedImage() {
        MergeRun run;
        run.h.makeSettings().setHistoryLimit(20);
        ClipboardStore& store = run.start(textClips(20, 1000));
        const auto name = store.storeImageData(pngBytes());
        QVERIFY(name);
        const ClipItem old = imageClip(*name, QStringLiteral("01"), 1);
        ClipItem pinned = old;
        pinned.id = QUuid::createUuid();
        const QSet<QString> prunedElsewhere{UuidText::format(QUuid::createUuid())};
        QVERIFY(
            run.merge(snapshotJson({old}, {board(QStringLiteral("Kept"), {pinned})}, prunedElsewhere, std::nullopt)));

        QCOMPARE(store.history().size(), 20);
        QVERIFY(!idsOf(store.history()).contains(old.id));
        QVERIFY(QFile::exists(run.h.imagePath(*name)));
        QCOMPARE(store.retentionPrunedRecordNames(), prunedElsewhere + QSet<QString>{UuidText::format(old.id)});
    }

    // A record name of a clip that is back in the store leaves the retention marks.
    void retentionMarksOfPresentClips() {
        MergeRun run;
        const ClipItem back = textClip(QStringLiteral("back"), 5);
        ClipboardStore& store = run.start({});
        QVERIFY(run.merge(snapshotJson({back}, {}, QSet<QString>{UuidText::format(back.id)})));
        QVERIFY(store.retentionPrunedRecordNames().isEmpty());
        QCOMPARE(idsOf(store.history()), QList<QUuid>{back.id});
    }
};

QUILLFEN_TEST(ClipboardStoreMergeTest)
#include "ClipboardStoreMergeTest.moc"
