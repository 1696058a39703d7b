#include "Models/UuidText.h"
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QByteArray clipJson(const QString& text) {
    return QJsonDocument(textClip(text, 5).toJson()).toJson(QJsonDocument::Compact);
}

// Restores the process umask when the test ends.
struct UmaskGuard {
    explicit UmaskGuard(mode_t mask) : previous(::umask(mask)) {}
    ~UmaskGuard() { ::umask(previous); }
    mode_t previous;
};

} // namespace

class ClipboardStoreFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingStoreIsTrusted() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        QVERIFY(store.hasTrustedSnapshot());
        QVERIFY(store.history().isEmpty());
        QVERIFY(!QFile::exists(h.storePath()));
        QSignalSpy saved(&store, &ClipboardStore::storeDidSave);
        QVERIFY(store.saveNow());
        QCOMPARE(saved.count(), 1);
        const QJsonObject object = readObject(h.storePath());
        QCOMPARE(object.keys().size(), 4);
        for (const char* key : {"history", "pinboards", "retentionPrunedRecordNames", "cloudDeletedRecordNames"}) {
            QVERIFY2(object.value(QLatin1String(key)) == QJsonArray(), key);
        }
        QCOMPARE(store.ignoreWatchUntil().secondsSinceReferenceDate, h.now.secondsSinceReferenceDate + 1.5);
    }

    void loading_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<int>("clips");
        QTest::addColumn<int>("pruned");
        const QByteArray clip = clipJson(QStringLiteral("a"));
        QTest::newRow("additional keys") << "{\"history\":[" + clip + "],\"pinboards\":[],\"extra\":{\"x\":1}}" << true
                                         << 1 << 0;
        QTest::newRow("no name sets") << "{\"history\":[" + clip + "," + clipJson(QStringLiteral("b")) +
                                             "],\"pinboards\":[]}"
                                      << true << 2 << 0;
        QTest::newRow("null name set") << QByteArray("{\"history\":[],\"pinboards\":[],"
                                                     "\"retentionPrunedRecordNames\":null}")
                                       << true << 0 << 0;
        QTest::newRow("name sets") << QByteArray("{\"history\":[],\"pinboards\":[],"
                                                 "\"retentionPrunedRecordNames\":[\"A\",\"B\",\"A\"],"
                                                 "\"cloudDeletedRecordNames\":[]}")
                                   << true << 0 << 2;
        QTest::newRow("without pinboards") << "{\"history\":[" + clip + "]}" << false << 0 << 0;
        QTest::newRow("without history") << QByteArray("{\"pinboards\":[]}") << false << 0 << 0;
        QTest::newRow("not JSON") << QByteArray("{\"history\":[") << false << 0 << 0;
        QTest::newRow("array root") << QByteArray("[]") << false << 0 << 0;
        QTest::newRow("bad clip") << QByteArray("{\"history\":[{\"id\":\"x\"}],\"pinboards\":[]}") << false << 0 << 0;
        QTest::newRow("names not strings") << QByteArray("{\"history\":[],\"pinboards\":[],"
                                                         "\"cloudDeletedRecordNames\":[1]}")
                                           << false << 0 << 0;
        QTest::newRow("names not an array") << QByteArray("{\"history\":[],\"pinboards\":[],"
                                                          "\"retentionPrunedRecordNames\":\"A\"}")
                                            << false << 0 << 0;
        QTest::newRow("empty file") << QByteArray() << false << 0 << 0;
    }
    void loading() {
        QFETCH(QByteArray, document);
        QFETCH(bool, trusted);
        QFETCH(int, clips);
        QFETCH(int, pruned);
        StoreHarness h;
        h.writeData(h.storePath(), document);
        ClipboardStore& store = h.make();
        QCOMPARE(store.hasTrustedSnapshot(), trusted);
        QCOMPARE(store.history().size(), clips);
        QCOMPARE(store.retentionPrunedRecordNames().size(), pruned);
        QVERIFY(store.cloudDeletedRecordNames().isEmpty());
        if (clips > 0) {
            QCOMPARE(store.selectedID(), std::optional(store.history().first().id));
        }
    }

    // The file read ahead while the program starts is what the store opens with, unless it was
    // written after that read, or the store opens another folder.
    void readAhead_data() {
        QTest::addColumn<bool>("rewritten");
        QTest::addColumn<bool>("replacedAlike");
        QTest::addColumn<bool>("otherFolder");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("unchanged") << false << false << false << QStringList{QStringLiteral("read")};
        QTest::newRow("written after the read")
            << true << false << false << QStringList{QStringLiteral("newer"), QStringLiteral("read")};
        // A save renames a new file over the old; size and time alone could not tell.
        QTest::newRow("replaced with the same size and time")
            << false << true << false << QStringList{QStringLiteral("reaD")};
        QTest::newRow("another folder") << false << false << true << QStringList{QStringLiteral("read")};
    }
    void readAhead() {
        QFETCH(bool, rewritten);
        QFETCH(bool, replacedAlike);
        QFETCH(bool, otherFolder);
        QFETCH(QStringList, expected);
        StoreHarness h;
        StoreHarness other;
        const ClipItem read = textClip(QStringLiteral("read"), 100);
        h.writeData(h.storePath(), snapshotJson({read}));
        other.writeData(other.storePath(), snapshotJson({textClip(QStringLiteral("elsewhere"), 100)}));
        ClipboardStore::readAhead(otherFolder ? other.folder() : h.folder());
        // Lets the read finish first, which a missed change would need to go unnoticed.
        QTest::qWait(100);
        if (rewritten) {
            h.writeData(h.storePath(), snapshotJson({textClip(QStringLiteral("newer"), 200), read}));
        }
        if (replacedAlike) {
            const QByteArray path = QFile::encodeName(h.storePath());
            struct stat before {};
            QVERIFY(::stat(path.constData(), &before) == 0);
            QFile original(h.storePath());
            QVERIFY(original.open(QIODevice::ReadOnly));
            QByteArray bytes = original.readAll();
            const qsizetype at = bytes.indexOf("\"read\"");
            QVERIFY(at >= 0);
            bytes[at + 4] = 'D';
            const QByteArray replacement = path + ".new";
            h.writeData(QFile::decodeName(replacement), bytes);
            const timespec times[2] = {before.st_atim, before.st_mtim};
            QVERIFY(::utimensat(AT_FDCWD, replacement.constData(), times, 0) == 0);
            QVERIFY(std::rename(replacement.constData(), path.constData()) == 0);
        }
        ClipboardStore& store = h.make();
        QStringList texts;
        for (const ClipItem& clip : store.history()) {
            texts.append(clip.text.value_or(QString()));
        }
        QCOMPARE(texts, expected);
    }

    // A store.json that takes long to parse does not hold the start: the store opens at once, keeps
    // what is copied meanwhile, and takes the file in once the read ahead ends (merged with those
    // copies), or tells then that it could not be read and keeps the copies aside. A file nobody read
    // ahead (the sync folder's) is read on a worker all the same.
    void readAheadStillRunning_data() {
        QTest::addColumn<bool>("parses");
        QTest::addColumn<bool>("readAhead");
        QTest::newRow("file that parses") << true << true;
        QTest::newRow("file that does not parse") << false << true;
        QTest::newRow("file that parses, not read ahead") << true << false;
        QTest::newRow("file that does not parse, not read ahead") << false << false;
    }
    void readAheadStillRunning() {
        QFETCH(bool, parses);
        QFETCH(bool, readAhead);
        StoreHarness h;
        h.makeSettings().setHistoryLimit(1000000);
        // Tens of megabytes: the parse takes far longer than opening the store.
        const QList<ClipItem> stored = textClips(60000, 100);
        const QByteArray file = snapshotJson(stored) + (parses ? "" : "x");
        h.writeData(h.storePath(), file);
        if (readAhead) {
            ClipboardStore::readAhead(h.folder());
        }
        ClipboardStore& store = h.make();
        QVERIFY(store.history().isEmpty());
        QVERIFY(!store.storeFileUnreadable());
        QSignalSpy unreadable(&store, &ClipboardStore::storeFileUnreadableChanged);
        const ClipItem copied = textClip(QStringLiteral("copied while the file was read"), 200);
        store.addCaptured(copied);

        QTRY_VERIFY_WITH_TIMEOUT(parses ? store.history().size() > 1 : store.storeFileUnreadable(), 60000);
        QCOMPARE(store.history().first(), copied);
        QCOMPARE(store.history().size(), parses ? stored.size() + 1 : 1);
        QCOMPARE(store.storeFileUnreadable(), !parses);
        // Nothing of the merge holds on to the history (the search's preparation lets go once done):
        // the next copy would otherwise leave a whole copy of it behind.
        QTRY_VERIFY_WITH_TIMEOUT(store.history().isDetached(), 30000);
        // Nor does anything hold the search texts made after loading: the first search would copy them.
        QTRY_VERIFY_WITH_TIMEOUT(!store.preparingSearch(), 30000);
        QVERIFY(!parses || !store.searchTextsShared());
        // Observers (the notice) hear of a file that could not be read once that is known.
        QVERIFY(parses || !unreadable.isEmpty());
        // Nothing is written over the file that could not be read; the copy is kept beside it.
        QCOMPARE(store.saveNow(), parses);
        if (parses) {
            QCOMPARE(ClipboardStore::Snapshot::fromJson(readBytes(h.storePath()))->history.size(), stored.size() + 1);
        } else {
            QCOMPARE(readBytes(h.storePath()), file);
            QCOMPARE(ClipboardStore::Snapshot::fromJson(readBytes(h.sidePath()))->history, QList<ClipItem>{copied});
        }
    }

    // A large side file left by an earlier run is read and merged off the main thread: the store opens
    // at once, saves nothing to store.json until the side file is in, then writes both together.
    void largeSideFileIsMergedOffTheMainThread() {
        StoreHarness h;
        h.makeSettings().setHistoryLimit(1000000);
        const ClipItem stored = textClip(QStringLiteral("in store.json"), 9000);
        h.writeData(h.storePath(), snapshotJson({stored}));
        h.writeData(h.sidePath(), snapshotJson(textClips(20000, 5000, QStringLiteral("kept aside "))));
        ClipboardStore& store = h.make();
        QVERIFY(store.isLoading());
        QCOMPARE(idsOf(store.history()), QList<QUuid>{stored.id});
        const ClipItem copied = textClip(QStringLiteral("copied meanwhile"), 9500);
        store.addCaptured(copied);
        QTRY_VERIFY_WITH_TIMEOUT(!store.isLoading(), 60000);
        QCOMPARE(store.history().size(), 20002);
        QCOMPARE(store.history().first().id, copied.id);
        QVERIFY(!store.storeFileUnreadable());
        QTRY_VERIFY_WITH_TIMEOUT(store.history().isDetached(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(h.sidePath()), 60000);
        QCOMPARE(ClipboardStore::Snapshot::fromJson(readBytes(h.storePath()))->history.size(), 20002);
    }

    // A store.json that does not decode is never written over. Saves refuse and keep what was
    // captured in the side file; once the file decodes both are merged and written together.
    void untrustedStoreKeepsCapturesAside() {
        StoreHarness h;
        const QByteArray damaged = "{\"history\":[{\"broken\":true}],\"pinboards\":[]}";
        h.writeData(h.storePath(), damaged);
        ClipboardStore& store = h.make();
        QVERIFY(!store.hasTrustedSnapshot());
        QSignalSpy saved(&store, &ClipboardStore::storeDidSave);
        const ClipItem captured = textClip(QStringLiteral("captured meanwhile"), 900);
        store.addCaptured(captured);

        QVERIFY(!store.saveNow());
        QCOMPARE(readBytes(h.storePath()), damaged);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(modeOf(h.sidePath()), 0600);
        const auto aside = ClipboardStore::Snapshot::fromJson(readBytes(h.sidePath()));
        QVERIFY(aside);
        QCOMPARE(idsOf(aside->history), QList<QUuid>{captured.id});

        const ClipItem older = textClip(QStringLiteral("from the file"), 100);
        h.writeData(h.storePath(), snapshotJson({older}));
        QVERIFY(store.saveNow());
        QVERIFY(store.hasTrustedSnapshot());
        QCOMPARE(saved.count(), 1);
        const auto written = ClipboardStore::Snapshot::fromJson(readBytes(h.storePath()));
        QVERIFY(written);
        QCOMPARE(idsOf(written->history), (QList<QUuid>{captured.id, older.id}));
        QVERIFY(!QFile::exists(h.sidePath()));
    }

    // A store.json that failed to read is read again only once it changed, and never by a save on the
    // main thread; the saves in between keep the clips in the side file.
    void unreadableStoreIsReadAgainOnlyWhenChanged() {
        StoreHarness h;
        h.writeData(h.storePath(), "{\"history\":[{\"broken\":true}],\"pinboards\":[]}");
        FileOpenings openings(h.storePath());
        ClipboardStore& store = h.make();
        QVERIFY(store.storeFileUnreadable());
        QVERIFY(openings.sinceLastAsked());
        QSignalSpy unreadable(&store, &ClipboardStore::storeFileUnreadableChanged);

        for (const QString& text : {QStringLiteral("first"), QStringLiteral("second")}) {
            store.addCaptured(textClip(text, 900));
            QTRY_VERIFY_WITH_TIMEOUT(ClipboardStore::Snapshot::fromJson(readBytes(h.sidePath())) &&
                                         ClipboardStore::Snapshot::fromJson(readBytes(h.sidePath()))->history.size() ==
                                             store.history().size(),
                                     5000);
            QVERIFY2(!openings.sinceLastAsked(), "the unchanged file was read again");
        }
        QVERIFY(!store.saveNow());
        QVERIFY2(!openings.sinceLastAsked(), "the unchanged file was read again on quitting");

        // Repaired by replacing it: the next save reads, merges and writes it.
        const ClipItem older = textClip(QStringLiteral("from the repaired file"), 100);
        const QString repaired = h.storePath() + QStringLiteral(".new");
        h.writeData(repaired, snapshotJson({older}));
        QVERIFY(QFile::rename(h.storePath(), h.storePath() + QStringLiteral(".old")));
        QVERIFY(QFile::rename(repaired, h.storePath()));
        QSignalSpy saved(&store, &ClipboardStore::storeDidSave);
        store.addCaptured(textClip(QStringLiteral("third"), 950));
        QVERIFY(saved.wait(5000));
        QVERIFY(!store.storeFileUnreadable());
        QCOMPARE(unreadable.count(), 1);
        QCOMPARE(ClipboardStore::Snapshot::fromJson(readBytes(h.storePath()))->history.size(), 4);
        QVERIFY(!QFile::exists(h.sidePath()));
    }

    // Every later operation finds a clip by its identifier: one that an earlier clip (history first,
    // then the pinboards) already carries gets a fresh one at load, and the file is written so.
    void duplicateIdentifiersGetFreshOnesAtLoad() {
        StoreHarness h;
        const QUuid shared = QUuid::createUuid();
        QList<ClipItem> history = textClips(3, 500);
        history[0].id = shared;
        history[2].id = shared;
        Pinboard first;
        first.name = QStringLiteral("One");
        first.items = textClips(2, 400, QStringLiteral("pinned "));
        first.items[1].id = shared;
        Pinboard second;
        second.name = QStringLiteral("Two");
        second.items = {textClip(QStringLiteral("elsewhere"), 300)};
        second.items[0].id = first.items[0].id;
        h.writeData(h.storePath(), snapshotJson(history, {first, second}));

        ClipboardStore& store = h.make();
        QSignalSpy saved(&store, &ClipboardStore::storeDidSave);
        QCOMPARE(store.history().first().id, shared);
        QCOMPARE(store.pinboards().first().items.first().id, first.items[0].id);
        QSet<QUuid> ids;
        for (const ClipItem& clip : store.allItems()) {
            ids.insert(clip.id);
        }
        QCOMPARE(ids.size(), 6);

        // Deleting the later duplicate leaves the first clip of that identifier alone.
        const ClipItem later = store.history().at(2);
        QCOMPARE(store.item(later.id)->text, history[2].text);
        store.deleteItems({later}, BarSource::history(), true);
        QCOMPARE(idsOf(store.history()), (QList<QUuid>{shared, history[1].id}));
        QCOMPARE(store.pinboards().first().items.size(), 2);

        QVERIFY(saved.wait(5000));
        const auto written = ClipboardStore::Snapshot::fromJson(readBytes(h.storePath()));
        QVERIFY(written);
        QCOMPARE(idsOf(written->history), idsOf(store.history()));
        QCOMPARE(idsOf(written->pinboards.at(0).items), idsOf(store.pinboards().at(0).items));
        QCOMPARE(idsOf(written->pinboards.at(1).items), idsOf(store.pinboards().at(1).items));
    }

    void untrustedStoreRemovedWritesNothing() {
        StoreHarness h;
        h.writeData(h.storePath(), "not json");
        ClipboardStore& store = h.make();
        QFile::remove(h.storePath());
        store.addCaptured(textClip(QStringLiteral("x"), 1));
        QSignalSpy saved(&store, &ClipboardStore::storeDidSave);
        QVERIFY(!store.saveNow());
        QVERIFY(!QFile::exists(h.storePath()));
        QVERIFY(!store.hasTrustedSnapshot());
        QCOMPARE(saved.count(), 0);
        QVERIFY(QFile::exists(h.sidePath()));
    }

    void nothingGatheredWritesNoSideFile() {
        StoreHarness h;
        h.writeData(h.storePath(), "not json");
        ClipboardStore& store = h.make();
        QVERIFY(!store.saveNow());
        QVERIFY(!QFile::exists(h.sidePath()));
    }

    // A side file left by an earlier run is carried on while store.json still fails to decode, and
    // merged (then removed) by the first run that can read store.json.
    void sideFileSurvivesRestarts() {
        StoreHarness h;
        h.writeData(h.storePath(), "not json");
        const ClipItem first = textClip(QStringLiteral("first run"), 100);
        const ClipItem second = textClip(QStringLiteral("second run"), 200);
        h.make().addCaptured(first);
        QVERIFY(!h.store->saveNow());

        ClipboardStore& again = h.make();
        QVERIFY(!again.hasTrustedSnapshot());
        QCOMPARE(idsOf(again.history()), QList<QUuid>{first.id});
        again.addCaptured(second);
        QVERIFY(!again.saveNow());
        QCOMPARE(idsOf(ClipboardStore::Snapshot::fromJson(readBytes(h.sidePath()))->history),
                 (QList<QUuid>{second.id, first.id}));

        const ClipItem repaired = textClip(QStringLiteral("in the repaired file"), 150);
        h.writeData(h.storePath(), snapshotJson({repaired}));
        ClipboardStore& third = h.make();
        QVERIFY(third.hasTrustedSnapshot());
        QCOMPARE(idsOf(third.history()), (QList<QUuid>{second.id, repaired.id, first.id}));
        QSignalSpy saved(&third, &ClipboardStore::storeDidSave);
        QVERIFY(saved.wait(2000));
        QVERIFY(!QFile::exists(h.sidePath()));
        QCOMPARE(idsOf(ClipboardStore::Snapshot::fromJson(readBytes(h.storePath()))->history),
                 (QList<QUuid>{second.id, repaired.id, first.id}));
    }

    // Two changes 0.3 s apart give one write, 0.4 s after the second.
    void debouncedSave() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        QSignalSpy saved(&store, &ClipboardStore::storeDidSave);
        QElapsedTimer clock;
        clock.start();
        store.addCaptured(textClip(QStringLiteral("one"), 1));
        QTest::qWait(300);
        if (clock.elapsed() >= 390) {
            QSKIP("the event loop was too slow to time the debounce");
        }
        clock.restart();
        store.addCaptured(textClip(QStringLiteral("two"), 2));
        QTest::qWait(250);
        if (clock.elapsed() < 390) {
            QCOMPARE(saved.count(), 0);
            QVERIFY(!QFile::exists(h.storePath()));
        }
        QVERIFY(saved.count() == 1 || saved.wait(1000));
        QVERIFY(clock.elapsed() >= 400);
        QTest::qWait(500);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(ClipboardStore::Snapshot::fromJson(readBytes(h.storePath()))->history.size(), 2);
    }

    // A copy every 0.1 s never leaves 0.4 s of quiet, yet the store is written while they go on.
    void steadyChangesStillSave() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        QSignalSpy saved(&store, &ClipboardStore::storeDidSave);
        QElapsedTimer gap;
        const int changes = 30;
        for (int i = 0; i < changes; ++i) {
            gap.start();
            store.addCaptured(textClip(QStringLiteral("copy %1").arg(i), i));
            QTest::qWait(100);
            if (gap.elapsed() >= 390) {
                QSKIP("the event loop was too slow to keep the changes close together");
            }
        }
        const qsizetype duringBurst = saved.count();
        QVERIFY(duringBurst >= 1);
        // Still debounced: far fewer writes than changes.
        QVERIFY(duringBurst < changes / 2);
        const auto savedClips = [&h] {
            const auto snapshot = ClipboardStore::Snapshot::fromJson(readBytes(h.storePath()));
            return snapshot ? snapshot->history.size() : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(savedClips(), qsizetype(changes), 2000);
    }

    // The debounced save is written by a worker; a save on the calling thread (quit) waits for a
    // running one and writes last, so the file ends with the newest history, owner-only.
    void workerSaveThenQuitSave() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        QSignalSpy saved(&store, &ClipboardStore::storeDidSave);
        const auto savedClips = [&h] {
            const auto snapshot = ClipboardStore::Snapshot::fromJson(readBytes(h.storePath()));
            return snapshot ? snapshot->history.size() : -1;
        };
        store.addCaptured(textClip(QStringLiteral("one"), 1));
        QVERIFY(saved.wait(3000));
        QCOMPARE(savedClips(), 1);
        QVERIFY(!(QFileInfo(h.storePath()).permissions() & QFileDevice::Permissions(0x0077)));
        for (int round = 0; round < 5; ++round) {
            store.addCaptured(textClip(QStringLiteral("burst %1").arg(round), 10 + round));
            // Around the moment the debounce hands the snapshot to the worker.
            QTest::qWait(380 + 10 * round);
            store.addCaptured(textClip(QStringLiteral("at quit %1").arg(round), 20 + round));
            QVERIFY(store.saveNow());
            QCOMPARE(savedClips(), 3 + 2 * round);
        }
        QTest::qWait(600);
        QCOMPARE(savedClips(), 11);
    }

    void exportHasOnlyHistoryAndPinboards() {
        StoreHarness h;
        Pinboard board;
        board.name = QStringLiteral("Board");
        board.items = {textClip(QStringLiteral("pinned"), 3)};
        const QSet<QString> names{UuidText::format(QUuid::createUuid())};
        h.writeData(h.storePath(), snapshotJson({textClip(QStringLiteral("a"), 1)}, {board}, names, names));
        ClipboardStore& store = h.make();
        QVERIFY(!store.retentionPrunedRecordNames().isEmpty());
        const QJsonObject object = QJsonDocument::fromJson(store.exportHistoryJSON()).object();
        QCOMPARE(object.keys(), (QStringList{QStringLiteral("history"), QStringLiteral("pinboards")}));
        const auto decoded = ClipboardStore::Snapshot::fromJson(store.exportHistoryJSON());
        QVERIFY(decoded);
        QCOMPARE(decoded->history, store.history());
        QCOMPARE(decoded->pinboards, store.pinboards());
        QVERIFY(!store.exportHistoryJSON().contains('\n'));
    }

    // Everything written is owner-only whatever the umask and whatever the files had before.
    void permissions() {
        UmaskGuard guard(0);
        StoreHarness h;
        const QString nested = h.dir.filePath(QStringLiteral("a/b/data"));
        QVERIFY(QDir().mkpath(h.folder() + QStringLiteral("/images")));
        QFile::setPermissions(h.folder(), QFileDevice::Permissions(0x7755));
        QFile::setPermissions(h.folder() + QStringLiteral("/images"), QFileDevice::Permissions(0x7755));
        h.writeData(h.storePath(), snapshotJson({}));
        QFile::setPermissions(h.storePath(), QFileDevice::Permissions(0x6644));
        QCOMPARE(modeOf(h.storePath()), 0644);

        ClipboardStore& store = h.make();
        QCOMPARE(modeOf(h.folder()), 0700);
        QCOMPARE(modeOf(h.folder() + QStringLiteral("/images")), 0700);
        store.addCaptured(textClip(QStringLiteral("x"), 1));
        QVERIFY(store.saveNow());
        QCOMPARE(modeOf(h.storePath()), 0600);
        const auto image = store.storeImageData(pngBytes());
        QVERIFY(image);
        QCOMPARE(modeOf(h.imagePath(*image)), 0600);
        const ClipItem copy = store.independentCopy(imageClip(*image, QString(), 1), TimePoint{2});
        QVERIFY(copy.imageFileName != image);
        QCOMPARE(modeOf(h.imagePath(*copy.imageFileName)), 0600);

        ClipboardStore fresh(nested, nullptr, false, nullptr, h.settings.get());
        for (const QString& folder : {h.dir.filePath(QStringLiteral("a")), h.dir.filePath(QStringLiteral("a/b")),
                                      nested, nested + QStringLiteral("/images")}) {
            QCOMPARE(modeOf(folder), 0700);
        }
        QVERIFY(fresh.saveNow());
        QCOMPARE(modeOf(nested + QStringLiteral("/store.json")), 0600);

        h.writeData(h.storePath(), "damaged");
        QFile::setPermissions(h.storePath(), QFileDevice::Permissions(0x6644));
        h.make().addCaptured(textClip(QStringLiteral("aside"), 1));
        QVERIFY(!h.store->saveNow());
        QCOMPARE(modeOf(h.sidePath()), 0600);
        QCOMPARE(modeOf(h.storePath()), 0644);
    }

    void storeImageDataFailsWithoutFolder() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        QVERIFY(QDir(h.folder() + QStringLiteral("/images")).removeRecursively());
        QVERIFY(!store.storeImageData(pngBytes()));
    }
};

QUILLFEN_TEST(ClipboardStoreFilesTest)
#include "ClipboardStoreFilesTest.moc"
