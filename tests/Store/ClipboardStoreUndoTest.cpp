/*
 * Exercises deletion in ClipboardStore and what depends on it: undo, expiry after 300 s, image
 * files, remembered file access, selection, tombstones and clearing. Many tests build the history
 * from one-letter clips, so that a whole list can be compared as a string such as "ABC". Time is
 * the harness's clock `h.now`, which the tests move by hand; the store acts on a new time when
 * refreshUndoState() is called or its expiry timer fires. Image tests follow a deletion down to
 * the file on disk, which must stay as long as a list or a pending deletion names it.
 */
#include "Models/UuidText.h"
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"
#include "Util/FileAccessStore.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// One text clip per letter, newest first.
QList<ClipItem> lettered(const QString& letters, double newest) {
    // Each clip is one second older than the one before: "ABC" with `newest` 1000 gives A at 1000,
    // B at 999 and C at 998.
    QList<ClipItem> clips;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        clips.append(textClip(letters.mid(i, 1), newest - double(i)));
    }
    return clips;
}

QString lettersOf(const QList<ClipItem>& clips) {
    QString letters;
    for (const ClipItem& clip : clips) {
        // A clip without text shows up as "?", so it breaks a comparison instead of dropping out
        // of it unseen.
        letters += clip.text.value_or(QStringLiteral("?"));
    }
    return letters;
}

// Keeps the order of `clips`, not that of `letters`: from A to E, "DB" picks B and then D. Empty
// `letters` pick none of the lettered clips, which the table rows with an empty column rely on.
QList<ClipItem> pick(const QList<ClipItem>& clips, const QString& letters) {
    QList<ClipItem> picked;
    for (const ClipItem& clip : clips) {
        if (clip.text && letters.contains(*clip.text)) {
            picked.append(clip);
        }
    }
    return picked;
}

// An image clip whose PNG is on disk in the store's images folder.
ClipItem storedImage(ClipboardStore& store, QRgb color, double createdAt) {
    const QByteArray png = pngBytes(color);
    // value() throws when the picture could not be stored, so a test never goes on with a clip
    // that has no file.
    const QString name = store.storeImageData(png).value();
    // The colour in hex stands in as the content hash, for example "ff112233". Two clips of the
    // same colour therefore count as the same content, and different colours as different content.
    return imageClip(name, QString::number(color, 16), createdAt);
}

// Looks the timer up by its object name and returns null while the store has none. Tests use that
// null to tell that no undoable deletion has been queued yet.
QTimer* expiryTimer(ClipboardStore& store) {
    return store.findChild<QTimer*>(QStringLiteral("undoExpiration"));
}

} // namespace

// Each test builds its own StoreHarness, so no clip, file or clock value carries over from one to
// the next. A slot whose name ends in `_data` fills the table for the slot of the same name, which
// then runs once per row.
class ClipboardStoreUndoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The window is 300 s from the delete command: 299.9 s is still inside, 300.0 s is not, both
    // for undo and for the expiry check.
    void undoWindowEdges_data() {
        QTest::addColumn<double>("age");
        QTest::addColumn<bool>("undoable");
        QTest::newRow("at once") << 0.0 << true;
        QTest::newRow("299.9 s") << 299.9 << true;
        QTest::newRow("300.0 s") << 300.0 << false;
        QTest::newRow("an hour") << 3600.0 << false;
    }
    void undoWindowEdges() {
        QFETCH(double, age);
        QFETCH(bool, undoable);
        StoreHarness h;
        ClipboardStore& store = h.make();
        const QList<ClipItem> clips = lettered(QStringLiteral("ABC"), 1000);
        store.setHistory(clips);
        QSignalSpy undoSpy(&store, &ClipboardStore::hasUndoableDeletionChanged);

        store.deleteItems(pick(clips, QStringLiteral("B")), BarSource::history(), false);
        QVERIFY(store.hasUndoableDeletion());
        QCOMPARE(undoSpy.count(), 1);

        // Only the harness's clock moves, so even the row of an hour takes no real time.
        h.now.secondsSinceReferenceDate += age;
        store.refreshUndoState();
        QCOMPARE(store.hasUndoableDeletion(), undoable);
        QCOMPARE(store.undoLastDelete(), undoable);
        QCOMPARE(lettersOf(store.history()), undoable ? QStringLiteral("ABC") : QStringLiteral("AC"));
        QVERIFY(!store.hasUndoableDeletion());
        // Both paths end at two changes. At 299.9 s the refresh keeps the deletion and the undo
        // uses it up; at 300.0 s the refresh has already dropped it and the undo finds nothing.
        QCOMPARE(undoSpy.count(), 2);
        QVERIFY(!store.undoLastDelete());
    }

    // Undo takes the newest command first; each command comes back as a whole.
    void undoIsNewestFirst() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const QList<ClipItem> clips = lettered(QStringLiteral("ABCDE"), 1000);
        store.setHistory(clips);
        store.deleteItems(pick(clips, QStringLiteral("AB")), BarSource::history(), false);
        // Ten seconds apart, both commands stay well inside the window, so expiry plays no part in
        // the result.
        h.now.secondsSinceReferenceDate += 10;
        store.deleteItems(pick(clips, QStringLiteral("D")), BarSource::history(), false);
        QCOMPARE(lettersOf(store.history()), QStringLiteral("CE"));

        // The first undo brings back D alone and turns "CE" into "CDE"; the second brings back A
        // and B together, as they were deleted by one command.
        QVERIFY(store.undoLastDelete());
        QCOMPARE(lettersOf(store.history()), QStringLiteral("CDE"));
        QVERIFY(store.hasUndoableDeletion());
        QVERIFY(store.undoLastDelete());
        QCOMPARE(lettersOf(store.history()), QStringLiteral("ABCDE"));
        QVERIFY(!store.hasUndoableDeletion());
    }

    // A restored clip goes back next to its old neighbours wherever they stand now.
    void restoreByNeighbours_data() {
        // `undoable` is deleted first, then `permanent` for good, then `captured` arrives;
        // `expected` is the history after the undo.
        QTest::addColumn<QString>("history");
        QTest::addColumn<QString>("undoable");
        QTest::addColumn<QString>("permanent");
        QTest::addColumn<QString>("captured");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a run of two") << "ABCD"
                                      << "BC"
                                      << ""
                                      << ""
                                      << "ABCD";
        QTest::newRow("first and last") << "ABCD"
                                        << "AD"
                                        << ""
                                        << ""
                                        << "ABCD";
        // With A gone for good, B has only its successor C to go by and lands in front of it.
        QTest::newRow("predecessor gone") << "ABC"
                                          << "B"
                                          << "A"
                                          << ""
                                          << "BC";
        QTest::newRow("both neighbours gone") << "ABC"
                                              << "B"
                                              << "AC"
                                              << ""
                                              << "B";
        // C stood at index 2, but with B and D gone only A is left. The index is cut to the length
        // of the list, 1, and C goes after A.
        QTest::newRow("recorded index clamped") << "ABCD"
                                                << "C"
                                                << "BD"
                                                << ""
                                                << "AC";
        // The history is N, A, C when B returns. Its recorded index 1 would give "NBAC"; following
        // its neighbour A gives "NABC".
        QTest::newRow("new clip on top") << "ABC"
                                         << "B"
                                         << ""
                                         << "N"
                                         << "NABC";
        // A had no predecessor, so its place is in front of B. Its recorded index 0 would put it
        // above N.
        QTest::newRow("first clip, new clip on top") << "ABC"
                                                     << "A"
                                                     << ""
                                                     << "N"
                                                     << "NABC";
    }
    void restoreByNeighbours() {
        QFETCH(QString, history);
        QFETCH(QString, undoable);
        QFETCH(QString, permanent);
        QFETCH(QString, captured);
        QFETCH(QString, expected);
        StoreHarness h;
        ClipboardStore& store = h.make();
        const QList<ClipItem> clips = lettered(history, 1000);
        store.setHistory(clips);
        store.deleteItems(pick(clips, undoable), BarSource::history(), false);
        // Comes after the undoable deletion, so the neighbours vanish while that one is pending.
        // The undo below must still reach the earlier command, since a permanent deletion leaves
        // nothing to undo.
        store.deleteItems(pick(clips, permanent), BarSource::history(), true);
        // Dated from 2000 on, these clips are newer than the whole history, which starts at 1000
        // and goes down.
        for (const ClipItem& clip : lettered(captured, 2000)) {
            store.addCaptured(clip);
        }
        QVERIFY(store.undoLastDelete());
        QCOMPARE(lettersOf(store.history()), expected);
        // The restored clips are the very clips that were deleted.
        for (const ClipItem& clip : pick(clips, undoable)) {
            // Compares the whole clip, not just its identifier, so a field lost on the way through
            // undo is noticed.
            QCOMPARE(store.item(clip.id), std::optional<ClipItem>(clip));
        }
    }

    // Undo after the same content came back adds no second copy; the deleted clip's file survives
    // only when the new clip names it.
    void undoAfterSameContentCameBack() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const ClipItem old = storedImage(store, 0xff112233, 1000);
        const ClipItem other = textClip(QStringLiteral("other"), 999);
        store.setHistory({old, other});
        store.deleteItems({old}, BarSource::history(), false);

        // The same picture stored a second time has to get a file name of its own; otherwise the
        // two file checks at the end would contradict each other.
        ClipItem again = storedImage(store, 0xff112233, 2000);
        QCOMPARE(again.imageHash, old.imageHash);
        store.addCaptured(again);
        // Undo reports success although it adds no clip: the pending deletion is used up, and with
        // it goes the last hold on the old file.
        QVERIFY(store.undoLastDelete());
        QCOMPARE(idsOf(store.history()), (QList<QUuid>{again.id, other.id}));
        QVERIFY(!QFile::exists(h.imagePath(*old.imageFileName)));
        QVERIFY(QFile::exists(h.imagePath(*again.imageFileName)));
    }

    // A pending deletion keeps its image file; the expiry check, run by its timer, removes it at 300 s.
    void imageFileKeptUntilExpiry() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const ClipItem image = storedImage(store, 0xff445566, 1000);
        const ClipItem later = storedImage(store, 0xff778899, 999);
        const QString path = h.imagePath(*image.imageFileName);
        store.setHistory({image, later, textClip(QStringLiteral("text"), 998)});
        // The timer does not exist before the first undoable deletion.
        QVERIFY(!expiryTimer(store));

        // Later clock values are set from this fixed start, so the remaining times below can be
        // worked out from it directly.
        const double start = h.now.secondsSinceReferenceDate;
        store.deleteItems({image}, BarSource::history(), false);
        QVERIFY(QFile::exists(path));
        QTimer* timer = expiryTimer(store);
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 300000);

        // The check stays armed for the oldest deletion.
        h.now.secondsSinceReferenceDate = start + 100;
        store.deleteItems({later}, BarSource::history(), false);
        // At 100 s the first deletion has 200 s left and the new one 300 s. The shorter time wins,
        // or the first file would stay too long.
        QCOMPARE(timer->interval(), 200000);

        h.now.secondsSinceReferenceDate = start + 299.9;
        store.refreshUndoState();
        QVERIFY(QFile::exists(path));
        // 300 - 299.9 s leaves 100 ms; the tolerance of 1 ms takes up rounding in the
        // floating-point seconds.
        QVERIFY(qAbs(timer->interval() - 100) <= 1);

        // Let the timer fire on its own once the clock has passed the window.
        h.now.secondsSinceReferenceDate = start + 300;
        QTRY_VERIFY(!QFile::exists(path));
        QVERIFY(QFile::exists(h.imagePath(*later.imageFileName)));
        QVERIFY(store.hasUndoableDeletion());
        QVERIFY(timer->isActive());
        // The second deletion was made at 100 s and so expires at 400 s; at 300 s the timer is
        // armed again for the remaining 100 s.
        QCOMPARE(timer->interval(), 100000);

        // Drops what is still pending without waiting for its expiry: the file goes, and the timer
        // stops as it has nothing left to watch.
        store.forgetDeletions();
        QVERIFY(!QFile::exists(h.imagePath(*later.imageFileName)));
        QVERIFY(!store.hasUndoableDeletion());
        QVERIFY(!timer->isActive());
    }

    // A file named by a pending deletion survives the permanent deletion of another clip naming it.
    void pendingDeletionHoldsSharedFile() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const ClipItem image = storedImage(store, 0xff0f0f0f, 1000);
        // A copy with a new identifier: two separate clips, one in the history and one on the
        // pinboard, that name the same image file.
        ClipItem sharer = image;
        sharer.id = QUuid::createUuid();
        Pinboard board;
        board.items = {sharer};
        store.setHistory({image});
        store.setPinboards({board});

        store.deleteItems({image}, BarSource::history(), false);
        // From here on no list names the file any more; only the pending deletion from the history
        // does. Removing it now would let undo bring back a clip without its picture.
        store.deleteItems({sharer}, BarSource::pinboard(board.id), true);
        QVERIFY(QFile::exists(h.imagePath(*image.imageFileName)));
        QVERIFY(store.undoLastDelete());
        QCOMPARE(store.history(), QList<ClipItem>{image});
        QVERIFY(QFile::exists(h.imagePath(*image.imageFileName)));
    }

    // Saved access to a file clip's documents stays while its deletion can be undone.
    void filePermissionKeptWhilePending() {
        StoreHarness h;
        QTemporaryDir documents;
        const QString document = documents.filePath(QStringLiteral("kept.txt"));
        h.writeData(document, "x");
        FileAccessStore access(documents.filePath(QStringLiteral("access")));
        ClipboardStore& store = h.make(&access);
        ClipItem fileClip;
        fileClip.type = ClipType::file;
        // The clip holds its document as URL text, while the access store is given a QUrl for the
        // same path.
        fileClip.fileURLs = {QUrl::fromLocalFile(document).toString()};
        store.setHistory({fileClip});
        access.remember({QUrl::fromLocalFile(document)});

        store.deleteItems({fileClip}, BarSource::history(), false);
        // The size is the number of entries in the access store's file: one while undo is
        // possible, none once the refresh at 300 s has expired the deletion.
        QCOMPARE(readObject(access.storagePath()).size(), 1);
        h.now.secondsSinceReferenceDate += 300;
        store.refreshUndoState();
        QCOMPARE(readObject(access.storagePath()).size(), 0);
    }

    // With the argument or the setting, nothing is kept for undo and unreferenced files go at once.
    void permanentDelete_data() {
        // Each row turns on just one of the two switches, so each must be enough by itself.
        QTest::addColumn<bool>("argument");
        QTest::addColumn<bool>("setting");
        QTest::newRow("argument") << true << false;
        QTest::newRow("setting") << false << true;
    }
    void permanentDelete() {
        QFETCH(bool, argument);
        QFETCH(bool, setting);
        StoreHarness h;
        h.makeSettings().setDeletePermanently(setting);
        ClipboardStore& store = h.make();
        const ClipItem image = storedImage(store, 0xff010203, 1000);
        Pinboard board;
        board.items = {image};
        store.setHistory({image, storedImage(store, 0xff040506, 999)});
        store.setPinboards({board});
        // Copied before the deletion empties the history. It is the second image, which no
        // pinboard holds.
        const ClipItem alone = store.history().at(1);

        store.deleteItems(store.history(), BarSource::history(), argument);
        QVERIFY(store.history().isEmpty());
        QVERIFY(!store.hasUndoableDeletion());
        QVERIFY(!expiryTimer(store));
        QVERIFY(!store.undoLastDelete());
        // The pinboard still names the first image, so its file has to stay even in a permanent
        // deletion; the other file has no holder left.
        QVERIFY(QFile::exists(h.imagePath(*image.imageFileName)));
        QVERIFY(!QFile::exists(h.imagePath(*alone.imageFileName)));
    }

    // The clip that takes the place of the first deleted one is selected, or the new last one; the
    // anchor follows, so a range selection starts there.
    void selectionAfterDelete_data() {
        // `selected` is an index into A to E, and an empty `expected` means that no clip is
        // selected afterwards.
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("expected");
        // C leaves index 2, and in the remaining A, B, D, E that index belongs to D.
        QTest::newRow("third of five") << 2 << "C"
                                       << "D";
        // The first deleted clip counts, not the selected one: B was at index 1, and in A, C, E
        // that is C.
        QTest::newRow("second and fourth, fourth selected") << 3 << "BD"
                                                            << "C";
        // Index 3 lies past the end of A, B, C, so the last clip is taken.
        QTest::newRow("last two") << 4 << "DE"
                                  << "C";
        QTest::newRow("all") << 0 << "ABCDE"
                             << "";
        // C moves from index 2 to 1 but stays selected, as the selection goes by identifier.
        QTest::newRow("selection not deleted") << 2 << "A"
                                               << "C";
    }
    void selectionAfterDelete() {
        QFETCH(int, selected);
        QFETCH(QString, deleted);
        QFETCH(QString, expected);
        StoreHarness h;
        ClipboardStore& store = h.make();
        const QList<ClipItem> clips = lettered(QStringLiteral("ABCDE"), 1000);
        store.setHistory(clips);
        store.setSelectedID(clips.at(selected).id);

        store.deleteItems(pick(clips, deleted), BarSource::history(), false);
        const std::optional<ClipItem> now = store.selectedItem();
        QCOMPARE(now ? *now->text : QString(), expected);
        // Extending to the top must cover everything from the first clip down to the selected one.
        // With D at index 2 of A, B, D, E that is three clips; an anchor left elsewhere would give
        // another number. The row that deletes everything has no clip to extend from.
        if (now && store.history().first().id != now->id) {
            store.extendSelection(store.history().first().id);
            const qsizetype position = store.history().indexOf(*now);
            QCOMPARE(store.multiSelectedIDs().size(), position + 1);
        }
    }

    // With A and B gone, only C is left of the three. One clip is no multiple selection, so the
    // set becomes empty instead of keeping C.
    void multiSelectionOfOneLeftIsCleared() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const QList<ClipItem> clips = lettered(QStringLiteral("ABCD"), 1000);
        store.setHistory(clips);
        store.replaceSelection({clips.at(0).id, clips.at(1).id, clips.at(2).id});
        QCOMPARE(store.multiSelectedIDs().size(), 3);
        store.deleteItems(pick(clips, QStringLiteral("AB")), BarSource::history(), false);
        QVERIFY(store.multiSelectedIDs().isEmpty());
    }

    // Deleted clips are tombstoned unless something in memory still carries the identifier; undo
    // lifts the tombstones of everything that is back.
    void tombstones() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const QList<ClipItem> clips = lettered(QStringLiteral("ABC"), 1000);
        Pinboard board;
        board.items = {clips.at(2)};
        store.setHistory(clips);
        store.setPinboards({board});

        store.deleteItems(pick(clips, QStringLiteral("BC")), BarSource::history(), false);
        // C is gone from the history too, but the pinboard still carries its identifier, so only B
        // is tombstoned.
        QCOMPARE(store.cloudDeletedRecordNames(), QSet<QString>{UuidText::format(clips.at(1).id)});
        QVERIFY(store.undoLastDelete());
        QVERIFY(store.cloudDeletedRecordNames().isEmpty());
    }

    // Lists that do not exist, and the browser, are left alone entirely.
    void deleteFromMissingListDoesNothing() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const QList<ClipItem> clips = lettered(QStringLiteral("AB"), 1000);
        store.setHistory(clips);
        store.setSelectedID(clips.at(0).id);
        QSignalSpy saved(&store, &ClipboardStore::storeDidSave);
        // A fresh identifier matches no pinboard.
        store.deleteItems(clips, BarSource::pinboard(QUuid::createUuid()), false);
        store.deleteItems(clips, BarSource::browser(), false);
        QCOMPARE(lettersOf(store.history()), QStringLiteral("AB"));
        QVERIFY(!store.hasUndoableDeletion());
        QVERIFY(store.cloudDeletedRecordNames().isEmpty());
        QCOMPARE(store.selectedID(), std::optional<QUuid>(clips.at(0).id));
        // Saves arrive with a delay, so a count of zero means something only after events have
        // been processed for a while.
        QTest::qWait(600);
        QCOMPARE(saved.count(), 0);
    }

    // Clearing drops every pending deletion (of pinboards too) but keeps the pinboards and their files.
    void clearHistory() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        // Three cases of ownership: `pinned` is in the history and on the pinboard, `historyImage`
        // only in the history, and `removedPin` ends up held by nothing but a pending deletion.
        const ClipItem pinned = storedImage(store, 0xff0a0b0c, 1000);
        const ClipItem historyImage = storedImage(store, 0xff0d0e0f, 999);
        const ClipItem removedPin = storedImage(store, 0xff101112, 998);
        Pinboard board;
        board.items = {pinned, removedPin};
        store.setPinboards({board});
        store.setHistory({historyImage, pinned});
        store.setSelectedID(historyImage.id);
        store.deleteItems({removedPin}, BarSource::pinboard(board.id), false);
        QVERIFY(store.hasUndoableDeletion());
        QSignalSpy saved(&store, &ClipboardStore::storeDidSave);

        store.clearHistory();
        QVERIFY(store.history().isEmpty());
        QVERIFY(!store.selectedID());
        QVERIFY(!store.hasUndoableDeletion());
        QVERIFY(!store.undoLastDelete());
        QCOMPARE(store.pinboards().first().items, QList<ClipItem>{pinned});
        QVERIFY(QFile::exists(h.imagePath(*pinned.imageFileName)));
        QVERIFY(!QFile::exists(h.imagePath(*historyImage.imageFileName)));
        QVERIFY(!QFile::exists(h.imagePath(*removedPin.imageFileName)));
        // The tombstones follow the same split: the clip that was only in the history gets one,
        // while the pinned clip is still in use and must not.
        QVERIFY(store.cloudDeletedRecordNames().contains(UuidText::format(historyImage.id)));
        QVERIFY(!store.cloudDeletedRecordNames().contains(UuidText::format(pinned.id)));
        // The first save is awaited before clearing again, so that the second one can be told
        // apart from it.
        QTRY_COMPARE(saved.count(), 1);

        // An empty history still schedules a save.
        store.clearHistory();
        QTRY_COMPARE(saved.count(), 2);
    }
};

QUILLFEN_TEST(ClipboardStoreUndoTest)
#include "ClipboardStoreUndoTest.moc"
