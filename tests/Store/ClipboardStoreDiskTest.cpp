#include "Store/StoreHarness.h"
#include "Support/SmallDisk.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

namespace {

qsizetype savedClipCount(const QString& path) {
    const auto snapshot = ClipboardStore::Snapshot::fromJson(readBytes(path));
    return snapshot ? snapshot->history.size() : -1;
}

// A store's data folder on a small disk the test can run full. Mounting needs privileges: a test
// skips when `disk.mounted()` is false.
struct DiskStore {
    SmallDisk disk;
    StoreHarness h;
    QString folder = disk.filePath(QStringLiteral("data"));

    std::unique_ptr<ClipboardStore> make() {
        return std::make_unique<ClipboardStore>(folder, nullptr, false, nullptr, &h.makeSettings());
    }
};

} // namespace

// The store's files under conditions the disk imposes: full, or with something other than a plain
// file or folder where the store expects one.
class ClipboardStoreDiskTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A full disk fails the save and leaves the history that was written before; after a restart
    // with space again, nothing is lost.
    void fullDiskKeepsTheHistory() {
        DiskStore s;
        if (!s.disk.mounted()) {
            QSKIP("mounting a small tmpfs is not permitted here");
        }
        const QString storePath = s.folder + QStringLiteral("/store.json");
        auto store = s.make();
        for (const ClipItem& clip : textClips(10, 100)) {
            store->addCaptured(clip);
        }
        QVERIFY(store->saveNow());
        QCOMPARE(savedClipCount(storePath), 10);

        QVERIFY(s.disk.fill());
        QSignalSpy saved(store.get(), &ClipboardStore::storeDidSave);
        store->addCaptured(textClip(QString(3000, QLatin1Char('x')), 200));
        QVERIFY(!store->saveNow());
        QCOMPARE(saved.count(), 0);
        QCOMPARE(savedClipCount(storePath), 10);
        // No image file is kept half written either.
        QCOMPARE(store->storeImageData(pngBytes(0xff000000, QSize(64, 64))), std::nullopt);
        QCOMPARE(QDir(s.folder + QStringLiteral("/images")).entryList(QDir::Files | QDir::Hidden), QStringList());

        // A crash now, then a start with space again: the written history is all there.
        store.reset();
        s.disk.release();
        store = s.make();
        QVERIFY(store->hasTrustedSnapshot());
        QCOMPARE(store->history().size(), 10);
    }

    // Saves that fail are told once while they fail, and once when one works again; the debounced
    // saves on the worker tell it as the saves on quitting do.
    void failingSavesAreToldOnceAndTheirEnd() {
        DiskStore s;
        if (!s.disk.mounted()) {
            QSKIP("mounting a small tmpfs is not permitted here");
        }
        const std::unique_ptr<ClipboardStore> owned = s.make();
        ClipboardStore& store = *owned;
        QSignalSpy changes(&store, &ClipboardStore::savesFailingChanged);
        store.addCaptured(textClip(QStringLiteral("before"), 100));
        QVERIFY(store.saveNow());
        QCOMPARE(changes.count(), 0);

        QVERIFY(s.disk.fill());
        store.addCaptured(textClip(QString(3000, QLatin1Char('a')), 200));
        QVERIFY(changes.wait(5000));
        QVERIFY(store.savesFailing());
        store.addCaptured(textClip(QString(3000, QLatin1Char('b')), 300));
        QVERIFY(!store.saveNow());
        QCOMPARE(changes.count(), 1);

        s.disk.release();
        store.addCaptured(textClip(QStringLiteral("after"), 400));
        QVERIFY(changes.wait(5000));
        QVERIFY(!store.savesFailing());
        QCOMPARE(changes.count(), 2);
        QCOMPARE(savedClipCount(s.folder + QStringLiteral("/store.json")), 4);
    }

    // A store.json beyond the bound is refused as unreadable without reading a byte of it; the
    // clips go to the side file as for any file that cannot be read.
    void oversizedStoreFileIsNotRead() {
        StoreHarness h;
        QVERIFY(QDir().mkpath(h.folder()));
        {
            QFile file(h.storePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(ClipboardStore::largestStoreFileBytes + 1));
        }
        const FileOpenings reads(h.storePath(), IN_ACCESS);
        ClipboardStore& store = h.make();
        QVERIFY(store.storeFileUnreadable());
        store.addCaptured(textClip(QStringLiteral("kept aside"), 1));
        QVERIFY(!store.saveNow());
        QVERIFY2(!reads.sinceLastAsked(), "the oversized file was read");
        QCOMPARE(QFileInfo(h.storePath()).size(), ClipboardStore::largestStoreFileBytes + 1);
        QCOMPARE(savedClipCount(h.sidePath()), 1);
    }

    // A pipe where store.json belongs neither holds the start nor gets written over.
    void pipeInPlaceOfTheStoreFile() {
        StoreHarness h;
        QVERIFY(QDir().mkpath(h.folder()));
        QCOMPARE(::mkfifo(QFile::encodeName(h.storePath()).constData(), 0600), 0);
        ClipboardStore& store = h.make();
        QVERIFY(!store.hasTrustedSnapshot());
        store.addCaptured(textClip(QStringLiteral("kept aside"), 1));
        QVERIFY(!store.saveNow());
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(h.storePath()).constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
        QCOMPARE(savedClipCount(h.sidePath()), 1);
    }

    // The data folder's own parts are made owner-only, never what a link among them points to.
    void linkedImagesFolderIsNotChanged() {
        StoreHarness h;
        const QString shared = h.dir.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(QDir().mkpath(h.folder()));
        QFile::setPermissions(shared, QFileDevice::Permissions(0x7755));
        QVERIFY(QFile::link(shared, h.folder() + QStringLiteral("/images")));
        h.make();
        QCOMPARE(modeOf(shared), 0755);
        QCOMPARE(modeOf(h.folder()), 0700);
    }
};

QUILLFEN_TEST(ClipboardStoreDiskTest)
#include "ClipboardStoreDiskTest.moc"
