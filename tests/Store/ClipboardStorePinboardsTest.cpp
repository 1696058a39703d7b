/*
 * Exercises how a clipboard store adds, fills, renames and deletes pinboards, along with the image
 * files, deletion marks, undo state and delayed saves tied to them. A test builds its own harness,
 * makes a store from it, seeds history and pinboards, performs the operation and then checks the
 * store's lists and, for images, the files on disk. Seeding through the setters keeps the seeded
 * clips' identifiers, which matters because removal behaves differently for a clip that is in the
 * pinboard and one that merely has the same content. Saves happen later, so tests about saving
 * watch the save signal and keep the event loop running.
 */
#include "Models/UuidText.h"
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Writes a real PNG through the store, so file checks have something on disk. The hash is the
// colour in hexadecimal, not a digest of the bytes: 0xff203040 gives "ff203040". Different colours
// therefore count as different images.
ClipItem storedImage(ClipboardStore& store, QRgb color, double createdAt) {
    const QString name = store.storeImageData(pngBytes(color)).value();
    return imageClip(name, QString::number(color, 16), createdAt);
}

// Finds the image directory by asking for the path of a made-up name; no file "x" has to exist. A
// directory that was never created also yields an empty list.
QStringList imageFiles(const StoreHarness& h) {
    return QDir(QFileInfo(h.imagePath(QStringLiteral("x"))).path()).entryList(QDir::Files);
}

// Returns a reference rather than a copy, so look the pinboard up again after changing the store.
const Pinboard& board(const ClipboardStore& store, const QUuid& id) {
    for (const Pinboard& pinboard : store.pinboards()) {
        if (pinboard.id == id) {
            return pinboard;
        }
    }
    // Ends the whole test process, so an absent pinboard is never reported as an ordinary failed
    // comparison.
    qFatal("no such pinboard");
}

} // namespace

// Qt Test runs the private slots as tests; one with a matching _data slot runs once per row. The
// harness is local to the slot, so no store state carries over between rows.
class ClipboardStorePinboardsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addAppendsAndSaves() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        QSignalSpy saved(&store, &ClipboardStore::storeDidSave);
        const Pinboard first = store.addPinboard(QStringLiteral("Work"), QStringLiteral("#FF0000"));
        // An empty name and an invalid colour are accepted and kept as given; the store does not
        // validate them.
        const Pinboard second = store.addPinboard(QString(), QStringLiteral("not a colour"));
        QCOMPARE(store.pinboards().size(), 2);
        QCOMPARE(store.pinboards().at(0), first);
        QCOMPARE(store.pinboards().at(1), second);
        QVERIFY(second.items.isEmpty());
        QVERIFY(!second.isCloudPlaceholder);
        QCOMPARE(second.colorHex, QStringLiteral("not a colour"));
        // Both additions fall into one delayed save, hence a count of 1 rather than 2.
        QTRY_COMPARE(saved.count(), 1);
    }

    // Each pinboard gets one copy of a content, with an identifier of its own, first in the
    // pinboard and dated like the clip it came from.
    void saveMakesOneIndependentCopyPerPinboard() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const ClipItem older = textClip(QStringLiteral("older"), 900);
        const ClipItem clip = textClip(QStringLiteral("note"), 1000);
        store.setHistory({clip, older});
        const QUuid one = store.addPinboard(QStringLiteral("one"), QStringLiteral("#112233")).id;
        const QUuid two = store.addPinboard(QStringLiteral("two"), QStringLiteral("#445566")).id;

        store.saveToPinboard(older, one);
        store.saveToPinboard(clip, one);
        // Same text as the clip already saved but dated 50. The pinboard stays at two clips and
        // the first keeps the date 1000, so the earlier copy is neither doubled nor replaced.
        ClipItem sameText = textClip(QStringLiteral("note"), 50);
        store.saveToPinboard(sameText, one);
        store.saveToPinboard(clip, two);
        // This identifier matches no pinboard, and the call must leave the history and the two
        // pinboards as they are.
        store.saveToPinboard(clip, QUuid::createUuid());

        const QList<ClipItem>& first = board(store, one).items;
        QCOMPARE(first.size(), 2);
        QCOMPARE(first.at(0).text, clip.text);
        QCOMPARE(first.at(0).createdAt, clip.createdAt);
        QCOMPARE(first.at(1).text, older.text);
        // value(0) gives a default clip when the list is empty, so a missing copy shows up as a
        // failed comparison instead of an out-of-range access.
        const ClipItem copy = board(store, two).items.value(0);
        QCOMPARE(copy.text, clip.text);
        const QSet<QUuid> ids{clip.id, first.at(0).id, copy.id};
        QCOMPARE(ids.size(), 3);
        QCOMPARE(store.history(), (QList<ClipItem>{clip, older}));
    }

    // A saved image gets its own PNG, so deleting the history clip (even permanently) keeps it.
    void savedImageHasItsOwnFile() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const ClipItem image = storedImage(store, 0xff203040, 1000);
        store.setHistory({image});
        const QUuid id = store.addPinboard(QStringLiteral("images"), QStringLiteral("#000000")).id;
        store.saveToPinboard(image, id);

        const ClipItem copy = board(store, id).items.value(0);
        // Checks that a name is present before the lines below dereference it.
        QVERIFY(copy.imageFileName && copy.imageFileName != image.imageFileName);
        QVERIFY(ClipItem::isValidImageFileName(*copy.imageFileName));
        QCOMPARE(copy.imageHash, image.imageHash);
        QCOMPARE(readBytes(h.imagePath(*copy.imageFileName)), readBytes(h.imagePath(*image.imageFileName)));

        // The last argument makes the deletion permanent, so the history clip's file goes at once
        // instead of being held for undo.
        store.deleteItems({image}, BarSource::history(), true);
        QVERIFY(!QFile::exists(h.imagePath(*image.imageFileName)));
        QVERIFY(QFile::exists(h.imagePath(*copy.imageFileName)));
    }

    // Without a source file there is nothing to copy: the copy shares the name and no file appears.
    void missingSourceImageIsShared() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        // A well-formed image name for which no file was ever written.
        const ClipItem image =
            imageClip(UuidText::format(QUuid::createUuid()) + QStringLiteral(".png"), QStringLiteral("abc"), 1000);
        const QUuid id = store.addPinboard(QStringLiteral("images"), QStringLiteral("#000000")).id;
        store.saveToPinboard(image, id);
        const ClipItem copy = board(store, id).items.value(0);
        QCOMPARE(copy.imageFileName, image.imageFileName);
        QVERIFY(copy.id != image.id);
        QVERIFY(imageFiles(h).isEmpty());
    }

    // From a history card, every pinboard clip of that content goes, undoably unless the setting
    // says otherwise.
    void removeByContentIsUndoable_data() {
        QTest::addColumn<bool>("deletePermanently");
        QTest::newRow("undoable") << false;
        QTest::newRow("permanently") << true;
    }
    void removeByContentIsUndoable() {
        QFETCH(bool, deletePermanently);
        StoreHarness h;
        h.makeSettings().setDeletePermanently(deletePermanently);
        ClipboardStore& store = h.make();
        const ClipItem historyClip = textClip(QStringLiteral("note"), 1000);
        Pinboard pinboard;
        pinboard.items = {textClip(QStringLiteral("note"), 10), textClip(QStringLiteral("keep"), 9),
                          textClip(QStringLiteral("note"), 8)};
        store.setHistory({historyClip});
        store.setPinboards({pinboard});

        // The history clip's identifier is not in the pinboard, so matching goes by content:
        // positions 0 and 2 ("note") go and "keep" stays.
        store.removeFromPinboard(historyClip, pinboard.id);
        QCOMPARE(board(store, pinboard.id).items, QList<ClipItem>{pinboard.items.at(1)});
        QCOMPARE(store.history(), QList<ClipItem>{historyClip});
        // The result tells whether a deletion was pending; a permanent one leaves nothing to undo.
        QCOMPARE(store.undoLastDelete(), !deletePermanently);
        QCOMPARE(board(store, pinboard.id).items.size(), deletePermanently ? 1 : 3);
        if (!deletePermanently) {
            // Comparing whole lists also proves that the clips return to their old positions,
            // around "keep".
            QCOMPARE(board(store, pinboard.id).items, pinboard.items);
        }
    }

    // A pinboard card removes itself only, even when another clip there holds the same content.
    void removeOwnCardTouchesNoOtherClip() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        Pinboard pinboard;
        pinboard.items = {textClip(QStringLiteral("note"), 10), textClip(QStringLiteral("note"), 9)};
        store.setPinboards({pinboard});
        // This clip's own identifier is in the pinboard, which limits the removal to it despite
        // the equal text beside it.
        store.removeFromPinboard(pinboard.items.at(1), pinboard.id);
        QCOMPARE(board(store, pinboard.id).items, QList<ClipItem>{pinboard.items.at(0)});
        QCOMPARE(store.cloudDeletedRecordNames(), QSet<QString>{UuidText::format(pinboard.items.at(1).id)});
    }

    void renameClearsPlaceholder() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        Pinboard pinboard;
        pinboard.name = QStringLiteral("Shared");
        pinboard.isCloudPlaceholder = true;
        store.setPinboards({pinboard});
        QSignalSpy saved(&store, &ClipboardStore::storeDidSave);

        // An unknown identifier must change nothing and schedule no save.
        store.renamePinboard(QUuid::createUuid(), QStringLiteral("Other"));
        // The absence of a save cannot be polled for, so this waits a fixed time. It proves
        // something only while the store's save delay is shorter than 600 ms. A save scheduled by
        // the seeding above would be counted here too.
        QTest::qWait(600);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(store.pinboards().first(), pinboard);

        // The name is unchanged, yet the rename still clears the placeholder flag and saves.
        store.renamePinboard(pinboard.id, QStringLiteral("Shared"));
        QCOMPARE(store.pinboards().first().name, QStringLiteral("Shared"));
        QVERIFY(!store.pinboards().first().isCloudPlaceholder);
        // Wait for this save before renaming again; otherwise both renames could share one save
        // and the count would never reach 2.
        QTRY_COMPARE(saved.count(), 1);

        store.renamePinboard(pinboard.id, QString());
        QCOMPARE(store.pinboards().first().name, QString());
        QTRY_COMPARE(saved.count(), 2);
    }

    // Deleting a pinboard tombstones it and its clips, drops every pending deletion (history ones
    // too) and releases its files; the bar leaves it only when it was showing it.
    void deletePinboard_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown by the bar") << true;
        QTest::newRow("another one") << false;
    }
    void deletePinboard() {
        QFETCH(bool, shown);
        StoreHarness h;
        ClipboardStore& store = h.make();
        const ClipItem pinned = storedImage(store, 0xff556677, 1000);
        const ClipItem historyImage = storedImage(store, 0xff8899aa, 999);
        const QList<ClipItem> history{historyImage, textClip(QStringLiteral("text"), 998)};
        Pinboard doomed;
        doomed.items = {pinned};
        Pinboard other;
        store.setHistory(history);
        // The default-made pinboards need different identifiers, or deleting one would match both.
        store.setPinboards({doomed, other});
        store.setSource(BarSource::pinboard(shown ? doomed.id : other.id));
        // An undoable deletion from the history, left pending so that deleting the pinboard has
        // something unrelated to drop.
        store.deleteItems({historyImage}, BarSource::history(), false);
        QVERIFY(store.hasUndoableDeletion());

        store.deletePinboard(doomed.id);
        QCOMPARE(store.pinboards(), QList<Pinboard>{other});
        QCOMPARE(store.source(), shown ? BarSource::history() : BarSource::pinboard(other.id));
        QVERIFY(!store.hasUndoableDeletion());
        QVERIFY(!store.undoLastDelete());
        QVERIFY(!QFile::exists(h.imagePath(*pinned.imageFileName)));
        QVERIFY(!QFile::exists(h.imagePath(*historyImage.imageFileName)));
        // The pinboard, its clip and the history image are marked; the text clip still in the
        // history is not.
        const QSet<QString> expected{UuidText::format(doomed.id), UuidText::format(pinned.id),
                                     UuidText::format(historyImage.id)};
        QCOMPARE(store.cloudDeletedRecordNames(), expected);

        // Deleting the same pinboard again finds nothing and leaves the other one alone.
        store.deletePinboard(doomed.id);
        QCOMPARE(store.pinboards(), QList<Pinboard>{other});
    }

    // Undoing a removal from a pinboard that was deleted since restores nothing; the file is released.
    void undoIntoDeletedPinboard() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const ClipItem image = storedImage(store, 0xff123456, 1000);
        Pinboard pinboard;
        pinboard.items = {image};
        store.setPinboards({pinboard});
        store.removeFromPinboard(image, pinboard.id);
        // Drop the pinboard behind the store's back, as a merge would.
        store.setPinboards({});
        // Undo reports true because a deletion was pending, even though its pinboard is gone and
        // no clip comes back. Handling it also ends the hold on the image file.
        QVERIFY(store.undoLastDelete());
        QVERIFY(store.pinboards().isEmpty());
        QVERIFY(!QFile::exists(h.imagePath(*image.imageFileName)));
    }
};

// The class uses Q_OBJECT inside a source file, so the moc include below has to come after its
// definition.
QUILLFEN_TEST(ClipboardStorePinboardsTest)
#include "ClipboardStorePinboardsTest.moc"
