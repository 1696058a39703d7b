/*
 * Feeds clips into a ClipboardStore as captures or copies back and compares the history,
 * pinboards, record names and image files that result. Each test builds its own StoreHarness;
 * prior state is either written as a JSON snapshot to the store path before make(), or set on the
 * finished store. Identifiers tell the outcomes apart: a known one at the front means a clip was
 * moved, a new one means a clip was inserted. Dates are plain seconds chosen by the test, so each
 * expected order and date can be worked out by hand.
 */
#include "Models/UuidText.h"
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>

// Qt Test runs each private slot as a test. A slot ending in _data runs first and supplies the
// rows; the slot of the same name then runs once per row, with a fresh harness each time.
class ClipboardStoreCaptureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Copying again moves the clip (identifier, title kept) and runs no retention pass; a new
    // content is inserted and then trimmed.
    void promotionKeepsClipAndSkipsRetention() {
        StoreHarness h;
        // The one-day limit is set before the store is made, so it already holds for the first
        // capture.
        h.makeSettings().setHistoryRetentionMode(HistoryRetentionMode::timeInterval);
        h.settings->setHistoryRetentionDays(1);
        const double now = h.now.secondsSinceReferenceDate;
        ClipItem newest = textClip(QStringLiteral("caf\u00e9"), now - 10);
        newest.customTitle = QStringLiteral("Menu");
        const ClipItem middle = textClip(QStringLiteral("middle"), now - 20);
        // Three days are 259200 seconds, well past the limit of 86400, so a retention pass would
        // drop this clip. That it is still listed after the two promotions shows that none ran.
        const ClipItem stale = textClip(QStringLiteral("stale"), now - 3 * 86400);
        h.writeData(h.storePath(), snapshotJson({newest, middle, stale}));
        ClipboardStore& store = h.make();
        QSignalSpy changes(&store, &ClipboardStore::historyChanged);

        // Canonically equivalent text is the same content.
        store.addCaptured(textClip(QStringLiteral("cafe\u0301"), now));
        // The clip was already first, so the order alone cannot show the promotion. The date
        // checked next can: it goes from now - 10 to now.
        QCOMPARE(idsOf(store.history()), (QList<QUuid>{newest.id, middle.id, stale.id}));
        QCOMPARE(store.history().first().createdAt.secondsSinceReferenceDate, now);
        QCOMPARE(store.history().first().customTitle, std::optional<QString>(QStringLiteral("Menu")));
        // The stored text keeps its single-character é. QString compares code units, so taking
        // over the incoming spelling with a combining accent would fail here.
        QCOMPARE(store.history().first().text, newest.text);
        QCOMPARE(changes.count(), 1);

        // This time the match sits second, so the promotion has to change the order: middle goes
        // ahead of newest, and stale stays last.
        store.addCaptured(textClip(QStringLiteral("middle"), now + 1));
        QCOMPARE(idsOf(store.history()), (QList<QUuid>{middle.id, newest.id, stale.id}));

        const ClipItem fresh = textClip(QStringLiteral("fresh"), now + 2);
        store.addCaptured(fresh);
        // No clip holds "fresh", so it goes in under its own identifier. The trim that follows
        // removes stale but spares middle and newest, which are only seconds old.
        QCOMPARE(idsOf(store.history()), (QList<QUuid>{fresh.id, middle.id, newest.id}));
        // A clip removed by retention leaves its identifier, as formatted text, in this set.
        QVERIFY(store.retentionPrunedRecordNames().contains(UuidText::format(stale.id)));
    }

    // The PNG just stored for the copy goes; the older clip's file stays.
    void imagePromotionDeletesNewFile() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        // The same picture is stored twice in this test and gets a different name each time. What
        // makes the two clips equal is the hash "ab12" they both carry, not the file name.
        const auto oldName = store.storeImageData(pngBytes());
        QVERIFY(oldName);
        const ClipItem old = imageClip(*oldName, QStringLiteral("ab12"), 100);
        store.addCaptured(old);
        // This clip pushes the picture to second place, so the later capture has to move it and
        // not just re-date it.
        store.addCaptured(textClip(QStringLiteral("later"), 200));

        const auto newName = store.storeImageData(pngBytes());
        QVERIFY(newName && *newName != *oldName);
        store.addCaptured(imageClip(*newName, QStringLiteral("ab12"), 300));

        QCOMPARE(store.history().size(), 2);
        QCOMPARE(store.history().first().id, old.id);
        // The promoted clip takes only the new date, 300. Its identifier and file name stay, which
        // is why the file just stored is left without a clip.
        QCOMPARE(store.history().first().imageFileName, oldName);
        QCOMPARE(store.history().first().createdAt.secondsSinceReferenceDate, 300.0);
        QVERIFY(QFile::exists(h.imagePath(*oldName)));
        QVERIFY(!QFile::exists(h.imagePath(*newName)));

        // Handing in the very file the clip already names deletes nothing.
        store.addCaptured(imageClip(*oldName, QStringLiteral("ab12"), 400));
        QVERIFY(QFile::exists(h.imagePath(*oldName)));
    }

    // A capture looks for its duplicate in the history alone. Equal text on a pinboard neither
    // stops the insertion nor is touched by it.
    void captureOfPinboardContentInsertsIntoHistory() {
        StoreHarness h;
        Pinboard board;
        board.name = QStringLiteral("Work");
        board.colorHex = QStringLiteral("#FF0000");
        board.items = {textClip(QStringLiteral("pinned"), 50)};
        h.writeData(h.storePath(), snapshotJson({}, {board}));
        ClipboardStore& store = h.make();

        const ClipItem copy = textClip(QStringLiteral("pinned"), 60);
        store.addCaptured(copy);
        QCOMPARE(idsOf(store.history()), QList<QUuid>{copy.id});
        // The board is compared with the one written to the file, so a pin that was re-dated or
        // moved by the capture would be noticed.
        QCOMPARE(store.pinboards(), QList<Pinboard>{board});
    }

    // A capture ends in one of two ways, and each has a different record name to lift from the
    // cloud deletions.
    void captureClearsCloudDeletion_data() {
        QTest::addColumn<bool>("promote");
        QTest::newRow("insertion") << false;
        QTest::newRow("promotion") << true;
    }
    void captureClearsCloudDeletion() {
        QFETCH(bool, promote);
        StoreHarness h;
        const ClipItem held = textClip(QStringLiteral("held"), 10);
        ClipItem incoming = textClip(promote ? QStringLiteral("held") : QStringLiteral("new"), 20);
        // A promotion keeps the held clip's identifier and discards the incoming one, so the held
        // name is the one that must go. An insertion keeps the incoming identifier.
        const QString name = UuidText::format(promote ? held.id : incoming.id);
        // This name belongs to no clip. It must remain, which shows that one name is lifted and
        // the set is not simply cleared.
        const QString other = UuidText::format(QUuid::createUuid());
        h.writeData(h.storePath(), snapshotJson({held}, {}, std::nullopt, QSet<QString>{name, other}));
        ClipboardStore& store = h.make();

        store.addCaptured(incoming);
        QCOMPARE(store.cloudDeletedRecordNames(), QSet<QString>{other});
    }

    // Copying a pinboard clip whose content the history lacks makes an independent clip with its
    // own image file; with the content in the history that clip moves up unchanged.
    void promoteCopiedItem() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const auto name = store.storeImageData(pngBytes(0xffaa0000));
        QVERIFY(name);
        Pinboard board;
        // The picture is only on the board; the history will hold just the titled text. The first
        // copy below therefore finds no match and has to insert.
        board.items = {imageClip(*name, QStringLiteral("cafe"), 10)};
        store.setPinboards({board});
        ClipItem titled = textClip(QStringLiteral("titled"), 20);
        titled.customTitle = QStringLiteral("Mine");
        store.addCaptured(titled);

        store.promoteCopiedItem(board.items.first(), TimePoint{30});
        QCOMPARE(store.history().size(), 2);
        const ClipItem copy = store.history().first();
        QVERIFY(copy.id != board.items.first().id);
        QCOMPARE(copy.createdAt.secondsSinceReferenceDate, 30.0);
        QCOMPARE(copy.imageHash, board.items.first().imageHash);
        // With a file of its own, the history clip does not depend on the pinned clip's file being
        // kept, and the other way round.
        QVERIFY(copy.imageFileName && *copy.imageFileName != *name);
        QVERIFY(ClipItem::isValidImageFileName(*copy.imageFileName));
        QCOMPARE(readBytes(h.imagePath(*copy.imageFileName)), readBytes(h.imagePath(*name)));
        QCOMPARE(store.pinboards(), QList<Pinboard>{board});

        // Same text as the history clip, but another identifier and no title. The checks below
        // show that the history clip's own identifier and title win and only the date, 40, is
        // taken over.
        ClipItem again = titled;
        again.id = QUuid::createUuid();
        again.customTitle.reset();
        store.promoteCopiedItem(again, TimePoint{40});
        QCOMPARE(store.history().first().id, titled.id);
        QCOMPARE(store.history().first().customTitle, titled.customTitle);
        QCOMPARE(store.history().first().createdAt.secondsSinceReferenceDate, 40.0);
        // Still two clips: the match was moved, not inserted a second time.
        QCOMPARE(store.history().size(), 2);
    }

    // Pinning a picture or pasting a pinned one back gives the clip an image file of its own, made without reading
    // or writing the picture (a photo is tens of megabytes): a second name of the same file, which outlives the first.
    void independentImageCopyIsASecondName_data() {
        QTest::addColumn<bool>("pin");
        QTest::newRow("pin to a board") << true;
        QTest::newRow("paste a pinned clip back") << false;
    }
    void independentImageCopyIsASecondName() {
        QFETCH(bool, pin);
        StoreHarness h;
        ClipboardStore& store = h.make();
        const auto name = store.storeImageData(pngBytes(0xff00aa00));
        QVERIFY(name);
        const ClipItem source = imageClip(*name, QStringLiteral("beef"), 10);
        std::optional<QString> copied;
        // The source clip is in neither the history nor a board beforehand, so both branches must
        // create a copy; they differ only in where it is found afterwards.
        if (pin) {
            const QUuid board = store.addPinboard(QStringLiteral("Board"), QStringLiteral("#FF0000")).id;
            store.saveToPinboard(source, board);
            copied = store.pinboards().first().items.first().imageFileName;
        } else {
            store.promoteCopiedItem(source, TimePoint{30});
            copied = store.history().first().imageFileName;
        }
        QVERIFY(copied && *copied != *name);
        // The struct keyword is needed because stat is also the name of the function called below.
        struct stat original {};
        struct stat copy {};
        QCOMPARE(::stat(QFile::encodeName(h.imagePath(*name)).constData(), &original), 0);
        QCOMPARE(::stat(QFile::encodeName(h.imagePath(*copied)).constData(), &copy), 0);
        // Two names with one inode number on the same file system are hard links to one file. A
        // byte-for-byte copy would have an inode of its own.
        QCOMPARE(copy.st_ino, original.st_ino);
        // The mask removes the file type bits that st_mode also holds, leaving the permissions:
        // read and write for the owner only.
        QCOMPARE(copy.st_mode & 0777, mode_t(0600));
        // The bytes are read before the first name is removed. The data lives on as long as one
        // name is left, so the second must still give the same bytes.
        const QByteArray bytes = readBytes(h.imagePath(*name));
        QVERIFY(QFile::remove(h.imagePath(*name)));
        QCOMPARE(readBytes(h.imagePath(*copied)), bytes);
    }

    // With no file to link to, the copy keeps the source's file name instead of losing it. It
    // still gets a new identifier and the given date.
    void independentCopySharesMissingFile() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const QString absent = UuidText::format(QUuid::createUuid()) + QStringLiteral(".png");
        const ClipItem source = imageClip(absent, QStringLiteral("00"), 1);
        const ClipItem copy = store.independentCopy(source, TimePoint{5});
        QVERIFY(copy.id != source.id);
        QCOMPARE(copy.imageFileName, source.imageFileName);
        QCOMPARE(copy.createdAt.secondsSinceReferenceDate, 5.0);
    }

    void lookups() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const ClipItem shared = textClip(QStringLiteral("history copy"), 1);
        ClipItem sameID = textClip(QStringLiteral("pinboard copy"), 2);
        // Clips share identifiers on purpose but differ in text, so the text shows which one a
        // lookup found. The history comes before the boards.
        sameID.id = shared.id;
        const ClipItem onlyFirst = textClip(QStringLiteral("first board"), 3);
        ClipItem onlySecond = textClip(QStringLiteral("second board"), 4);
        ClipItem laterDuplicate = textClip(QStringLiteral("later board"), 5);
        // The same trick between two boards: the clip on the earlier board has to win.
        laterDuplicate.id = onlyFirst.id;
        Pinboard first;
        first.items = {sameID, onlyFirst};
        Pinboard second;
        second.items = {laterDuplicate, onlySecond};
        store.setHistory({shared});
        store.setPinboards({first, second});

        QCOMPARE(store.item(shared.id)->text, shared.text);
        QCOMPARE(store.item(onlyFirst.id)->text, onlyFirst.text);
        QCOMPARE(store.item(onlySecond.id)->text, onlySecond.text);
        QVERIFY(!store.item(QUuid::createUuid()));
        // The full list is the history followed by the boards in order, with duplicates kept: five
        // entries for three distinct identifiers.
        QCOMPARE(idsOf(store.allItems()),
                 (QList<QUuid>{shared.id, sameID.id, onlyFirst.id, laterDuplicate.id, onlySecond.id}));
    }

    void contextItemsFollowBarOrder() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const QList<ClipItem> clips = textClips(4, 100);
        store.setHistory(clips);
        store.setSelectedID(clips.at(0).id);
        // Clip 0 is selected but the menu is asked for clip 2, so clip 2 stands alone and the
        // selection is ignored.
        QCOMPARE(idsOf(store.contextItems(clips.at(2))), QList<QUuid>{clips.at(2).id});

        // The identifiers are given as 3, then 1, and come back as 1, then 3, the order of the
        // history. Asking for clip 0, outside this selection, gives clip 0 alone.
        store.setMultiSelectedIDs({clips.at(3).id, clips.at(1).id});
        QCOMPARE(idsOf(store.contextItems(clips.at(3))), (QList<QUuid>{clips.at(1).id, clips.at(3).id}));
        QCOMPARE(idsOf(store.contextItems(clips.at(0))), QList<QUuid>{clips.at(0).id});
    }

    void contextItemsOfHiddenClip() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const QList<ClipItem> clips = {textClip(QStringLiteral("apple"), 2), textClip(QStringLiteral("pear"), 1)};
        store.setHistory(clips);
        store.setSelectedID(clips.at(1).id);
        store.setSearchText(QStringLiteral("apple"));
        QCOMPARE(idsOf(store.visibleItems()), QList<QUuid>{clips.at(0).id});
        // Being selected is not enough: the search hides "pear", so it yields no items, not even
        // itself.
        QVERIFY(store.contextItems(clips.at(1)).isEmpty());
        QCOMPARE(idsOf(store.contextItems(clips.at(0))), QList<QUuid>{clips.at(0).id});
    }

    void loadImage() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const auto name = store.storeImageData(pngBytes());
        QVERIFY(name);
        const auto image = store.loadImage(imageClip(*name, QString(), 1));
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(4, 3));

        const QString absent = UuidText::format(QUuid::createUuid()) + QStringLiteral(".png");
        // The name is well formed but no such file exists, so the result is empty. A clip without
        // an image gives the same.
        QVERIFY(!store.loadImage(imageClip(absent, QString(), 1)));
        QVERIFY(!store.loadImage(textClip(QStringLiteral("text"), 1)));
        // A name that leaves the images folder is never read, even when it names an image.
        h.writeData(QDir(h.folder()).filePath(QStringLiteral("outside.png")), pngBytes());
        // From the images folder this path leads to a real PNG written just above, so the refusal
        // cannot be put down to a missing or undecodable file.
        QVERIFY(!store.loadImage(imageClip(QStringLiteral("../outside.png"), QString(), 1)));
        // Storing does not check that the bytes are a picture: a name comes back even for plain
        // text. Decoding fails only on loading.
        const auto notImage = store.storeImageData("not a png");
        QVERIFY(notImage);
        QVERIFY(!store.loadImage(imageClip(*notImage, QString(), 1)));
    }
};

// The .moc file included below holds the meta-object code for the Q_OBJECT class. It has to be
// included here because the class is declared in a .cpp file and not in a header.
QUILLFEN_TEST(ClipboardStoreCaptureTest)
#include "ClipboardStoreCaptureTest.moc"
