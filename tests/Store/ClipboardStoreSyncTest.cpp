#include "Models/UuidText.h"
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A machine: a store over its own local folder that can move to the shared sync folder.
struct Machine {
    StoreHarness h;

    ClipboardStore& start(const QList<ClipItem>& history = {}, std::optional<QSet<QString>> deleted = std::nullopt) {
        if (!history.isEmpty() || deleted) {
            h.writeData(h.storePath(), snapshotJson(history, {}, std::nullopt, deleted));
        }
        return h.make();
    }
    ClipboardStore& store() { return *h.store; }
    // Moves the clock past the window in which changes of store.json count as the store's own.
    void later() { h.now = TimePoint{h.now.secondsSinceReferenceDate + 10}; }
};

// The folder a file-sync service would keep in step, named by the environment for the test.
struct SyncFolder {
    QTemporaryDir dir;
    SyncFolder() { qputenv("QUILLFEN_SYNC_FOLDER", QFile::encodeName(dir.path())); }
    ~SyncFolder() { qunsetenv("QUILLFEN_SYNC_FOLDER"); }
    QString base() const { return QDir(dir.path()).filePath(QStringLiteral("Norvash")); }
    QString storePath() const { return QDir(base()).filePath(QStringLiteral("store.json")); }
    QString imagePath(const QString& name) const { return QDir(base()).filePath(QStringLiteral("images/") + name); }
    QString sidePath() const { return QDir(base()).filePath(QStringLiteral("store.unsaved.json")); }
    std::optional<ClipboardStore::Snapshot> read() const {
        return ClipboardStore::Snapshot::fromJson(readBytes(storePath()));
    }
    void write(const QByteArray& bytes) const {
        QDir().mkpath(QDir(base()).filePath(QStringLiteral("images")));
        QFile file(storePath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(bytes);
        }
    }
};

QString newImageName() {
    return UuidText::format(QUuid::createUuid()) + QStringLiteral(".png");
}

} // namespace

class ClipboardStoreSyncTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Turning sync on takes images and clips to the sync folder and watches it; off goes back to
    // the local folder without a watch.
    void switchOnAndOff() {
        SyncFolder sync;
        Machine m;
        ClipboardStore& store = m.start({textClip(QStringLiteral("mine"), 10)});
        const auto image = store.storeImageData(pngBytes());
        QVERIFY(image);
        store.addCaptured(imageClip(*image, QStringLiteral("ab12"), 20));
        store.setICloudSync(true);
        QCOMPARE(store.baseDir(), sync.base());
        QVERIFY(store.isWatchingStoreFile());
        QCOMPARE(readBytes(sync.imagePath(*image)), pngBytes());
        const auto written = sync.read();
        QVERIFY(written);
        QCOMPARE(idsOf(written->history), idsOf(store.history()));

        store.setICloudSync(false);
        QCOMPARE(store.baseDir(), QDir::cleanPath(ClipboardStore::localBase()));
        QVERIFY(!store.isWatchingStoreFile());
        QVERIFY(QFile::exists(store.storeURL()));
    }

    // The sync folder's store.json is merged: tombstones hold, recognised text carries over, a
    // clip edited elsewhere stays beside the local one under an identifier of its own, and the
    // file is rewritten because it lacked clips of this machine.
    void switchMergesTheFolder() {
        SyncFolder sync;
        const ClipItem deleted = textClip(QStringLiteral("deleted here"), 30);
        ClipItem mine = imageClip(newImageName(), QStringLiteral("cafe"), 40);
        ClipItem theirs = mine;
        theirs.id = QUuid::createUuid();
        theirs.createdAt = TimePoint{35};
        theirs.ocrText = QStringLiteral("recognised there");
        const ClipItem local = textClip(QStringLiteral("before edit"), 20);
        ClipItem edited = local;
        edited.text = QStringLiteral("after edit");
        sync.write(snapshotJson({theirs, deleted, edited}));

        Machine m;
        ClipboardStore& store = m.start({mine, local}, QSet<QString>{UuidText::format(deleted.id)});
        store.setICloudSync(true);
        QCOMPARE(store.history().size(), 3);
        QCOMPARE(store.history().at(0).id, mine.id);
        QCOMPARE(store.history().at(0).ocrText, theirs.ocrText);
        QCOMPARE(store.history().at(1).id, local.id);
        QCOMPARE(store.history().at(2).text, edited.text);
        QVERIFY(store.history().at(2).id != local.id);

        const auto written = sync.read();
        QVERIFY(written);
        QCOMPARE(idsOf(written->history), idsOf(store.history()));
        // Merging the same file again finds the same identifier: nothing doubles.
        const QUuid renamed = store.history().at(2).id;
        sync.write(snapshotJson({theirs, deleted, edited}));
        m.later();
        store.setICloudSync(true);
        QCOMPARE(store.history().size(), 3);
        QCOMPARE(store.history().at(2).id, renamed);
    }

    // An untrusted store writes nothing into the sync folder; an unreadable file there is kept
    // and makes the store untrusted.
    void untrustedWritesNothing() {
        SyncFolder sync;
        Machine m;
        m.h.writeData(m.h.storePath(), "damaged");
        ClipboardStore& store = m.h.make();
        store.addCaptured(textClip(QStringLiteral("kept aside"), 10));
        store.setICloudSync(true);
        QVERIFY(!QFile::exists(sync.storePath()));
        // The folder is watched until another machine's store.json arrives; it is then merged and
        // what was kept aside joins it.
        QVERIFY(store.isWatchingStoreFile());
        const ClipItem arriving = textClip(QStringLiteral("from elsewhere"), 20);
        sync.write(snapshotJson({arriving}));
        QTRY_VERIFY(idsOf(store.history()).contains(arriving.id));
        QVERIFY(store.hasTrustedSnapshot());
        QTRY_COMPARE(sync.read() ? sync.read()->history.size() : 0, 2);

        Machine other;
        ClipboardStore& trusted = other.start({textClip(QStringLiteral("x"), 1)});
        sync.write("not json");
        trusted.setICloudSync(true);
        QVERIFY(!trusted.hasTrustedSnapshot());
        QCOMPARE(readBytes(sync.storePath()), QByteArray("not json"));
    }

    // A store.json in the sync folder that stops decoding after it was merged (a sync service part way
    // through bringing it, a damaged file) is never written over, by a save or by the quit's save:
    // copies go to the side file; once the file decodes again it is merged with them and written.
    void damagedSyncStoreIsNeverWrittenOver_data() {
        QTest::addColumn<QByteArray>("damaged");
        QTest::addColumn<bool>("quitting");
        QTest::addColumn<bool>("readStarted");
        const QByteArray whole = snapshotJson(textClips(200, 500, QStringLiteral("from elsewhere ")));
        const QByteArray half = whole.left(whole.size() / 2);
        // Over the size read on the spot: a document that runs on and never closes.
        const QByteArray large = QByteArray("{\"history\":[") + QByteArray(3 * 1024 * 1024, ' ');
        QTest::newRow("first half, saved after a copy") << half << false << false;
        QTest::newRow("first half, quit") << half << true << false;
        QTest::newRow("large, saved after a copy") << large << false << false;
        QTest::newRow("large, quit") << large << true << false;
        QTest::newRow("large, quit while it is read") << large << true << true;
    }
    void damagedSyncStoreIsNeverWrittenOver() {
        QFETCH(QByteArray, damaged);
        QFETCH(bool, quitting);
        QFETCH(bool, readStarted);
        SyncFolder sync;
        Machine m;
        ClipboardStore& store = m.start({textClip(QStringLiteral("mine"), 10)});
        store.setICloudSync(true);
        QVERIFY(store.hasTrustedSnapshot());
        m.later();
        sync.write(damaged);
        if (readStarted) {
            store.storeFileChanged();
        }
        const ClipItem copied = textClip(QStringLiteral("copied after"), 20);
        store.addCaptured(copied);
        if (quitting) {
            QVERIFY(!store.saveNow());
        } else {
            QTRY_VERIFY(store.storeFileUnreadable());
            QTRY_VERIFY(QFile::exists(sync.sidePath()));
        }
        QCOMPARE(readBytes(sync.storePath()), damaged);
        const auto aside = ClipboardStore::Snapshot::fromJson(readBytes(sync.sidePath()));
        QVERIFY(aside);
        QVERIFY(idsOf(aside->history).contains(copied.id));

        // Whole again, with another machine's clip: merged with what was kept aside and written.
        const ClipItem theirs = textClip(QStringLiteral("from the other machine"), 15);
        sync.write(snapshotJson({theirs}));
        if (quitting) {
            store.addCaptured(textClip(QStringLiteral("after the file came back"), 30));
        }
        QTRY_VERIFY(sync.read() && idsOf(sync.read()->history).contains(copied.id) &&
                    idsOf(sync.read()->history).contains(theirs.id));
        QVERIFY(store.hasTrustedSnapshot());
        QTRY_VERIFY(!QFile::exists(sync.sidePath()));
    }

    // Another machine's store.json is read and merged off the main thread: the change returns at once,
    // its clips arrive later, and a copy made meanwhile is kept.
    void otherMachinesStoreIsMergedOffTheMainThread() {
        SyncFolder sync;
        Machine m;
        m.h.makeSettings().setHistoryLimit(1000000);
        ClipboardStore& store = m.start({textClip(QStringLiteral("mine"), 10)});
        store.setICloudSync(true);
        m.later();
        sync.write(snapshotJson(textClips(20000, 5000, QStringLiteral("theirs "))));
        store.storeFileChanged();
        QCOMPARE(store.history().size(), 1);
        const ClipItem copied = textClip(QStringLiteral("copied during the merge"), 9000);
        store.addCaptured(copied);
        QTRY_COMPARE_WITH_TIMEOUT(store.history().size(), 20002, 60000);
        QCOMPARE(store.history().first().id, copied.id);
        QTRY_VERIFY_WITH_TIMEOUT(sync.read() && sync.read()->history.size() == 20002, 60000);
    }

    // Only our own image files are copied, never through a link, and nothing is replaced.
    void copyImagesTakesOnlyOwnFiles() {
        SyncFolder sync;
        Machine m;
        ClipboardStore& store = m.start();
        const QString images = store.imagesDir();
        QTemporaryDir outside;
        const QString secret = outside.filePath(QStringLiteral("secret.png"));
        m.h.writeData(secret, "secret");
        const QString linked = newImageName();
        QVERIFY(QFile::link(secret, QDir(images).filePath(linked)));
        m.h.writeData(QDir(images).filePath(QStringLiteral("notes.png")), "not ours");
        const QString good = newImageName();
        m.h.writeData(QDir(images).filePath(good), "good");
        const QString present = newImageName();
        m.h.writeData(QDir(images).filePath(present), "new");
        m.h.writeData(sync.imagePath(present), "old");

        store.setICloudSync(true);
        QCOMPARE(readBytes(sync.imagePath(good)), QByteArray("good"));
        QCOMPARE(readBytes(sync.imagePath(present)), QByteArray("old"));
        QVERIFY(!QFileInfo::exists(sync.imagePath(linked)) && !QFileInfo(sync.imagePath(linked)).isSymLink());
        QVERIFY(!QFileInfo::exists(sync.imagePath(QStringLiteral("notes.png"))));
    }

    // Two machines on one folder: each change arrives on the other through the watch (which
    // follows every atomic replacement), own writes are not merged, and once both hold the same
    // clips nobody writes again.
    void twoMachinesConvergeWithoutWriteLoop() {
        SyncFolder sync;
        Machine a;
        Machine b;
        a.start({textClip(QStringLiteral("from a"), 10)});
        b.start({textClip(QStringLiteral("from b"), 11)});
        a.store().setICloudSync(true);
        b.store().setICloudSync(true);
        QCOMPARE(b.store().history().size(), 2);
        QSignalSpy savedA(&a.store(), &ClipboardStore::storeDidSave);
        QSignalSpy savedB(&b.store(), &ClipboardStore::storeDidSave);
        QSignalSpy historyA(&a.store(), &ClipboardStore::historyChanged);
        a.later();
        QTRY_COMPARE(a.store().history().size(), 2);
        // A gained a clip and wrote; B then merges a file that changes nothing for it and is quiet.
        b.later();
        QTest::qWait(300);
        QCOMPARE(savedA.count(), 1);
        QCOMPARE(savedB.count(), 0);

        for (int round = 0; round < 2; ++round) {
            const ClipItem change = textClip(QStringLiteral("round %1").arg(round), 20 + round);
            // Written by the debounced save the capture schedules.
            a.store().addCaptured(change);
            b.later();
            QTRY_VERIFY(idsOf(b.store().history()).contains(change.id));
            a.later();
        }
        QTest::qWait(300);
        const int quietA = int(savedA.count());
        const int quietB = int(savedB.count());
        historyA.clear();
        QTest::qWait(1000);
        QCOMPARE(savedA.count(), quietA);
        QCOMPARE(savedB.count(), quietB);
        QCOMPARE(historyA.count(), 0);
        QCOMPARE(idsOf(a.store().history()), idsOf(b.store().history()));
    }

    // Sample clips never move to, watch or write the sync folder.
    // Two machines writing within moments of each other, with no time to hear of the other's
    // write: each save reads and merges the file first, so no clip is lost; and a change that
    // comes right after our own save is still merged, since only our own content is ignored.
    void machinesWritingTogetherLoseNothing() {
        SyncFolder sync;
        Machine a;
        Machine b;
        a.start();
        b.start();
        a.store().setICloudSync(true);
        b.store().setICloudSync(true);
        QList<QUuid> written;
        for (int round = 0; round < 3; ++round) {
            for (Machine* m : {&a, &b}) {
                const ClipItem clip = textClip(QStringLiteral("round %1 on %2").arg(round).arg(m == &a), 10 + round);
                m->store().addCaptured(clip);
                QVERIFY(m->store().saveNow());
                written.append(clip.id);
            }
        }
        const auto file = sync.read();
        QVERIFY(file);
        for (const QUuid& id : std::as_const(written)) {
            QVERIFY(idsOf(file->history).contains(id));
        }
        // A saved last in each round before B: B's writes reach A through the watch.
        QTRY_COMPARE(a.store().history().size(), 6);

        // Debounced saves off the main thread on both machines at once.
        const ClipItem fromA = textClip(QStringLiteral("together a"), 30);
        const ClipItem fromB = textClip(QStringLiteral("together b"), 31);
        a.store().addCaptured(fromA);
        b.store().addCaptured(fromB);
        QTRY_VERIFY(sync.read() && idsOf(sync.read()->history).contains(fromA.id) &&
                    idsOf(sync.read()->history).contains(fromB.id));
        QTRY_COMPARE(a.store().history().size(), 8);
        QTRY_COMPARE(b.store().history().size(), 8);
    }

    // In a shared folder an image file goes only when no clip of the merged history or pinboards
    // names it: here another machine pinned the image just before our Clear History.
    void sharedImageStaysWhileNamedElsewhere() {
        SyncFolder sync;
        Machine a;
        ClipboardStore& store = a.start();
        const auto shared = store.storeImageData(pngBytes());
        const auto alone = store.storeImageData(pngBytes(0xff112233));
        QVERIFY(shared && alone);
        const ClipItem sharedClip = imageClip(*shared, QStringLiteral("aa"), 10);
        store.addCaptured(sharedClip);
        store.addCaptured(imageClip(*alone, QStringLiteral("bb"), 11));
        store.setICloudSync(true);

        Pinboard board;
        board.name = QStringLiteral("Theirs");
        ClipItem pinned = sharedClip;
        pinned.id = QUuid::createUuid();
        board.items = {pinned};
        sync.write(snapshotJson(store.history(), {board}));
        store.clearHistory();
        store.forgetDeletions();
        QVERIFY(store.saveNow());
        QCOMPARE(store.pinboards().size(), 1);
        QVERIFY(QFile::exists(sync.imagePath(*shared)));
        QVERIFY(!QFile::exists(sync.imagePath(*alone)));
        QVERIFY(store.history().isEmpty());
    }

    void demoStoreStaysLocal() {
        SyncFolder sync;
        Machine m;
        ClipboardStore& store = m.start();
        store.seedDemo();
        store.setICloudSync(true);
        QVERIFY(store.baseDir() != sync.base());
        QVERIFY(!QFile::exists(sync.storePath()));
        QVERIFY(!store.isWatchingStoreFile());
    }

    // Only identifiers no longer held anywhere become deletion marks.
    void explicitDeletionsMarkOnlyWhatIsGone() {
        Machine m;
        const ClipItem kept = textClip(QStringLiteral("kept"), 2);
        const ClipItem gone = textClip(QStringLiteral("gone"), 1);
        ClipboardStore& store = m.start({kept});
        Pinboard board;
        board.items = {textClip(QStringLiteral("pinned"), 3)};
        store.setPinboards({board});
        const QUuid goneBoard = QUuid::createUuid();
        store.markExplicitCloudDeletions({kept.id, gone.id, board.id, board.items.first().id, goneBoard});
        QCOMPARE(store.cloudDeletedRecordNames(),
                 (QSet<QString>{UuidText::format(gone.id), UuidText::format(goneBoard)}));
    }

    void webLinks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("link");
        QTest::newRow("https") << QStringLiteral("https://example.com/a?b=c") << true;
        QTest::newRow("http with white space around") << QStringLiteral("  http://example.com \n") << true;
        QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://example.com") << true;
        QTest::newRow("space inside") << QStringLiteral("https://example.com and more") << false;
        QTest::newRow("line break inside") << QStringLiteral("https://a.com\nhttps://b.com") << false;
        QTest::newRow("no host") << QStringLiteral("https:///path") << false;
        QTest::newRow("other scheme") << QStringLiteral("ftp://example.com") << false;
        QTest::newRow("plain text") << QStringLiteral("example") << false;
    }
    void webLinks() {
        QFETCH(QString, text);
        QFETCH(bool, link);
        QCOMPARE(ClipboardStore::isWebLink(text), link);
    }
};

QUILLFEN_TEST(ClipboardStoreSyncTest)
#include "ClipboardStoreSyncTest.moc"
