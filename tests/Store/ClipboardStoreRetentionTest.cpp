/*
 * Checks which clips leave the history when its limit by count or by age is applied, and what
 * leaves with them: record names, image files, the selection and saved file access. Each test
 * builds a fresh harness, puts settings or files in place before it makes the store, and fills the
 * history newest first, so that the clips to go are those at the end of the list. Trimming is then
 * set off by a capture or by trimHistory, and the survivors are compared by identifier. The
 * preview, retentionRemovalCount, has to be asked before that, because it counts against the
 * history as it stands.
 */
#include "Models/UuidText.h"
#include "Platform/X11/SettingsUserDefaults.h"
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"
#include "Util/FileAccessStore.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Gives clips in the form retentionPrunedRecordNames uses, formatted identifiers in a set, so that
// a comparison does not depend on order.
QSet<QString> recordNames(const QList<ClipItem>& clips) {
    QSet<QString> names;
    for (const ClipItem& clip : clips) {
        names.insert(UuidText::format(clip.id));
    }
    return names;
}

} // namespace

class ClipboardStoreRetentionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The limit read from Quillfen.conf is the one the first copy after a start keeps, a whole number
    // below 20 too (the preview, which assumes at least 20, then counts fewer). One of 0 or less would
    // empty the history, and a value that is no whole number (no number, empty, a fraction, not
    // finite) leaves the user's limit unknown: nothing is removed for either. The count mode has no
    // cap of 5000.
    void countMode_data() {
        QTest::addColumn<QByteArray>("confLine"); // empty: no historyLimit in the file
        QTest::addColumn<int>("clips");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("previewed");
        // The preview counts the 25 stored clips, 25 - 20 = 5. The capture makes them 26, so 6 go
        // and 20 stay.
        QTest::newRow("limit 20, 25 clips") << QByteArray("historyLimit=20") << 25 << 20 << 5;
        QTest::newRow("limit 2000") << QByteArray("historyLimit=2000") << 2500 << 2000 << 500;
        QTest::newRow("under the limit") << QByteArray("historyLimit=500") << 30 << 31 << 0;
        QTest::newRow("no cap by count") << QByteArray("historyLimit=6000") << 5003 << 5004 << 0;
        // The number does not fit a 32-bit int. It has to act as a very high limit: all 600 clips
        // and the new one stay, where a wrapped value could trim them.
        QTest::newRow("beyond int") << QByteArray("historyLimit=99999999999") << 600 << 601 << 0;
        QTest::newRow("nothing stored: the default 500") << QByteArray() << 600 << 500 << 100;
        // Here preview and trimming differ: the preview gives 30 - 20 = 10, while the capture
        // makes 31 clips and keeps 19, so 12 go.
        QTest::newRow("stored 19, 30 clips") << QByteArray("historyLimit=19") << 30 << 19 << 10;
        QTest::newRow("stored 5, 30 clips") << QByteArray("historyLimit=5") << 30 << 5 << 10;
        QTest::newRow("stored 1, 30 clips") << QByteArray("historyLimit=1") << 30 << 1 << 10;
        // The last value is also below the range of int, so a conversion that wrapped could turn
        // it into a positive limit. Nothing goes, 30 + 1 = 31, though the preview still counts 30
        // - 20 = 10.
        for (const char* below : {"0", "-5", "-99999999999"}) {
            QTest::addRow("stored %s, 30 clips", below) << QByteArray("historyLimit=") + below << 30 << 31 << 10;
        }
        // With 1500 clips each wrong reading would show: falling back to the default would leave
        // 500, and taking the leading digits of "2000 extra", "250.5" or "5.5" would give a limit
        // of 2000, 250 or 5. The preview has to be 0 as well.
        for (const char* damaged : {"abc", "", "1e999", "nan", "inf", "2000 extra", "250.5", "5.5"}) {
            QTest::addRow("stored \"%s\"", damaged) << QByteArray("historyLimit=") + damaged << 1500 << 1501 << 0;
        }
    }
    void countMode() {
        QFETCH(QByteArray, confLine);
        QFETCH(int, clips);
        QFETCH(int, kept);
        QFETCH(int, previewed);
        StoreHarness h;
        const QString conf = h.dir.filePath(QStringLiteral("Quillfen.conf"));
        h.writeData(conf, "[General]\n" + confLine + "\n");
        // Built after the file is written, so that the limit comes from the file and not from a
        // setter. The side effects are empty functions.
        h.settings = std::make_unique<Settings>(
            std::make_shared<SettingsUserDefaults>(conf), [] { return true; }, [] { return true; },
            Settings::SideEffects{[](bool) {}, [](bool) {}});
        ClipboardStore& store = h.make();
        const QList<ClipItem> all = textClips(clips, 1000);
        // Setting the history does not trim it. The preview below relies on that, as it needs the
        // full list to count from.
        store.setHistory(all);
        QCOMPARE(store.retentionRemovalCount(HistoryRetentionMode::itemCount, h.settings->historyLimit(), 0),
                 previewed);

        store.addCaptured(textClip(QStringLiteral("copied after the start"), 2000));
        // The new clip is taken from the store and the rest from the original list, one fewer than
        // the limit. With a limit of 1, first(0) is empty and the new clip stands alone.
        const QList<ClipItem> expected = QList<ClipItem>{store.history().constFirst()} + all.first(kept - 1);
        QCOMPARE(store.history().size(), kept);
        QCOMPARE(idsOf(store.history()), idsOf(expected));
        // Names of removed clips are recorded: with a limit of 20 these are indexes 19 to 24, six
        // names. When nothing goes, mid starts at the end of the list and gives an empty set.
        QCOMPARE(store.retentionPrunedRecordNames(), recordNames(all.mid(kept - 1)));
    }

    // Strictly older than the cut-off goes; then the first 5000 stay, also with "Forever".
    void ageMode_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("recent");
        QTest::addColumn<QList<double>>("ages");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("notifications");
        QTest::newRow("forever keeps old clips") << 0 << 3 << QList<double>{400 * 86400.0} << 4 << 0;
        QTest::newRow("forever caps at 5000") << 0 << 5003 << QList<double>{} << 5000 << 1;
        QTest::newRow("exactly at the cut-off stays") << 1 << 2 << QList<double>{86400.0} << 3 << 0;
        // A millisecond past one day is enough to go. Both old clips leave in one step, hence a
        // single notification.
        QTest::newRow("just before the cut-off goes") << 1 << 2 << QList<double>{86400.001, 90000.0} << 2 << 1;
        // 5002 recent clips and one old one make 5003. Age removes one and the cap two more, and
        // each step notifies, so there are 2 signals for 3 removed clips.
        QTest::newRow("age then cap") << 30 << 5002 << QList<double>{31 * 86400.0} << 5000 << 2;
    }
    void ageMode() {
        QFETCH(int, days);
        QFETCH(int, recent);
        QFETCH(QList<double>, ages);
        QFETCH(int, kept);
        QFETCH(int, notifications);
        StoreHarness h;
        h.makeSettings().setHistoryRetentionMode(HistoryRetentionMode::timeInterval);
        h.settings->setHistoryRetentionDays(days);
        ClipboardStore& store = h.make();
        // Ages are taken off the harness's own time, because the row exactly at the cut-off would
        // fail if even a little real time passed in between.
        const double now = h.now.secondsSinceReferenceDate;
        QList<ClipItem> all = textClips(recent, now);
        // Aged clips are appended behind the recent ones, which keeps the list newest first and
        // makes the survivors a plain prefix, all.first(kept).
        for (double age : ages) {
            all.append(textClip(QStringLiteral("aged %1").arg(age), now - age));
        }
        store.setHistory(all);
        const int predicted = store.retentionRemovalCount(HistoryRetentionMode::timeInterval, 0, days);
        QCOMPARE(predicted, all.size() - kept);

        // Attached after setHistory, so that the count holds just the signals of trimHistory.
        QSignalSpy changes(&store, &ClipboardStore::historyChanged);
        store.trimHistory();
        QCOMPARE(idsOf(store.history()), idsOf(all.first(kept)));
        QCOMPARE(store.retentionPrunedRecordNames(), recordNames(all.mid(kept)));
        QCOMPARE(changes.count(), notifications);
    }

    void removalCountIsNeverNegativeAndReadsNoSettings() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        store.setHistory(textClips(30, h.now.secondsSinceReferenceDate));
        QCOMPARE(store.retentionRemovalCount(HistoryRetentionMode::itemCount, 10, 0), 10);
        QCOMPARE(store.retentionRemovalCount(HistoryRetentionMode::itemCount, 100, 0), 0);
        QCOMPARE(store.retentionRemovalCount(HistoryRetentionMode::timeInterval, 0, 0), 0);
        QCOMPARE(store.retentionRemovalCount(HistoryRetentionMode::timeInterval, 0, 365), 0);
        // Counting must leave the history as it was.
        QCOMPARE(store.history().size(), 30);
    }

    // Files of trimmed clips go unless a pinboard clip still names them.
    void trimmedImageFiles() {
        StoreHarness h;
        h.makeSettings().setHistoryLimit(20);
        ClipboardStore& store = h.make();
        // The same bytes are stored twice and have to get two file names, or the checks at the end
        // could not tell one file from the other.
        const auto kept = store.storeImageData(pngBytes());
        const auto dropped = store.storeImageData(pngBytes());
        QVERIFY(kept && dropped);
        // 18 texts and two pictures fill the limit of 20 exactly, so the one capture below pushes
        // out the last clip, the picture named by dropped.
        QList<ClipItem> clips = textClips(18, 1000);
        clips.append(imageClip(*kept, QStringLiteral("01"), 10));
        clips.append(imageClip(*dropped, QStringLiteral("02"), 9));
        store.setHistory(clips);
        Pinboard board;
        board.items = {imageClip(*kept, QStringLiteral("01"), 5)};
        store.setPinboards({board});

        store.addCaptured(textClip(QStringLiteral("newest"), 2000));
        QCOMPARE(store.history().size(), 20);
        QVERIFY(QFile::exists(h.imagePath(*kept)));
        QVERIFY(!QFile::exists(h.imagePath(*dropped)));
    }

    // Trimming the selected clip selects the first visible one; any other selection stays.
    void trimmedSelection_data() {
        QTest::addColumn<int>("selectedIndex");
        QTest::addColumn<int>("expectedIndex");
        // Index 22 lies beyond the 20 clips that stay, so the selection falls back to index 0.
        // Index 5 is among them and keeps its selection.
        QTest::newRow("selected clip trimmed") << 22 << 0;
        QTest::newRow("selected clip kept") << 5 << 5;
    }
    void trimmedSelection() {
        QFETCH(int, selectedIndex);
        QFETCH(int, expectedIndex);
        StoreHarness h;
        h.makeSettings().setHistoryLimit(20);
        ClipboardStore& store = h.make();
        const QList<ClipItem> clips = textClips(25, 1000);
        store.setHistory(clips);
        store.setSelectedID(clips.at(selectedIndex).id);
        // Trimmed directly and not through a capture, which would put a new clip on top and shift
        // the expected indexes.
        store.trimHistory();
        QCOMPARE(store.history().size(), 20);
        QCOMPARE(store.selectedID(), std::optional(clips.at(expectedIndex).id));
    }

    // A running paste queue keeps the image files of clips deleted meanwhile.
    void leasesKeepImageFiles() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const auto first = store.storeImageData(pngBytes());
        const auto second = store.storeImageData(pngBytes());
        QVERIFY(first && second);
        const ClipItem a = imageClip(*first, QStringLiteral("a"), 1);
        const ClipItem b = imageClip(*second, QStringLiteral("b"), 2);
        store.setHistory({b, a});
        // The first lease covers both pictures and the second just b, so b's file has to outlast
        // the release of the first.
        const QUuid lease = store.retainQueueImages({a, b});
        const QUuid other = store.retainQueueImages({b});

        // With the history empty, the leases are all that still holds the two files when their
        // deletion is asked for.
        store.setHistory({});
        store.deleteImageFile(a);
        store.deleteImageFile(b);
        QVERIFY(QFile::exists(h.imagePath(*first)));
        QVERIFY(QFile::exists(h.imagePath(*second)));

        // An identifier that belongs to no lease must release nothing.
        store.releaseQueueImages(QUuid::createUuid());
        QVERIFY(QFile::exists(h.imagePath(*first)));
        // The deletion refused earlier is made up for here: a's file goes with its last lease,
        // while b's waits for the other one.
        store.releaseQueueImages(lease);
        QVERIFY(!QFile::exists(h.imagePath(*first)));
        QVERIFY(QFile::exists(h.imagePath(*second)));
        store.releaseQueueImages(lease);
        store.releaseQueueImages(other);
        QVERIFY(!QFile::exists(h.imagePath(*second)));
    }

    // Only a bare "<UUID>.png" is ever joined to the images folder.
    void deleteImageFileRefusesOtherNames() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        // Saved first, so that store.json exists and its survival below means something.
        QVERIFY(store.saveNow());
        const QString victim = QDir(h.folder()).filePath(QStringLiteral("images/notes.png"));
        h.writeData(victim, "keep");
        // A path that climbs out of the folder, a plain name inside it that is no UUID, and an
        // absolute path.
        for (const QString& name : {QStringLiteral("../store.json"), QStringLiteral("notes.png"), h.storePath()}) {
            store.deleteImageFile(imageClip(name, QString(), 1));
        }
        QVERIFY(QFile::exists(h.storePath()));
        QVERIFY(QFile::exists(victim));
    }

    // Saved file access is pruned to what clips and leases need, and only once store.json was read.
    void pruneFilePermissions() {
        StoreHarness h;
        QTemporaryDir documents;
        const QString kept = documents.filePath(QStringLiteral("kept.txt"));
        const QString leased = documents.filePath(QStringLiteral("leased.txt"));
        const QString loose = documents.filePath(QStringLiteral("loose.txt"));
        for (const QString& path : {kept, leased, loose}) {
            h.writeData(path, "x");
        }
        FileAccessStore access(documents.filePath(QStringLiteral("access")));
        access.remember({QUrl::fromLocalFile(kept), QUrl::fromLocalFile(leased), QUrl::fromLocalFile(loose)});
        // Read from the access file at each call, so that it shows what was really written.
        const auto bookmarked = [&access] { return readObject(access.storagePath()).keys().size(); };
        QCOMPARE(bookmarked(), 3);

        ClipItem fileClip;
        fileClip.type = ClipType::file;
        fileClip.fileURLs = {QUrl::fromLocalFile(kept).toString()};
        // The copy carries the identifier along, so the leased clip needs a new one to be a clip
        // of its own.
        ClipItem leasedClip = fileClip;
        leasedClip.id = QUuid::createUuid();
        leasedClip.fileURLs = {QUrl::fromLocalFile(leased).toString()};

        // Cut-off JSON, so this store cannot read its file. Its history names one path of three,
        // and still no access may be dropped.
        h.writeData(h.storePath(), "{");
        ClipboardStore& untrusted = h.make(&access);
        untrusted.setHistory({fileClip});
        untrusted.pruneFilePermissions();
        QCOMPARE(bookmarked(), 3);

        h.writeData(h.storePath(), snapshotJson({fileClip, leasedClip}));
        // Making the store on a readable file already prunes: loose.txt is named by no clip, so 3
        // become 2 without a call.
        ClipboardStore& store = h.make(&access);
        QCOMPARE(bookmarked(), 2);
        // Leased before the clip leaves the history, so that there is no moment in which nothing
        // needs its access.
        const QUuid lease = store.retainQueueImages({leasedClip});
        store.setHistory({fileClip});
        store.pruneFilePermissions();
        QCOMPARE(bookmarked(), 2);
        // Releasing the lease prunes by itself, and just the access to kept.txt is left.
        store.releaseQueueImages(lease);
        QCOMPARE(bookmarked(), 1);
    }
};

QUILLFEN_TEST(ClipboardStoreRetentionTest)
#include "ClipboardStoreRetentionTest.moc"
