/*
 * Exercises ClipPreviewProvider's pictures, cache keys and file icons against real files in a
 * temporary folder. init() hands the provider a recording thumbnail source, a file access store
 * and the images folder. The tests build clips with fileClip or imageClip, wait for the coroutine,
 * then compare the result with the cache counts and with what RecordingThumbnails noted. The
 * provider is reached through static calls, so its caches and environment outlast a test; init()
 * and cleanup() reset both around each one.
 */
#include "Store/ClipPreviewProvider.h"
#include "Platform/X11/ImageReaderThumbnails.h"
#include "Support/TestRegistry.h"
#include "Util/FileAccessStore.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// Lets the data table of showsImage carry whole clips in a column.
Q_DECLARE_METATYPE(ClipItem)

namespace {

// The real decoder, recording the thread each decode ran on and the icons asked for; a decode can be
// held until the test lets it go.
class RecordingThumbnails : public ImageReaderThumbnails {
public:
    std::optional<QImage> downsampled(const QString& path, int maxPixels) const override {
        if (holdDecodes) {
            gate.acquire();
        }
        {
            // Decodes run away from the test's thread, which reads the same list through
            // threads(), so both sides take the lock. It is released before the decode itself,
            // which may take long.
            QMutexLocker locker(&lock);
            decodeThreads.append(QThread::currentThread());
        }
        return ImageReaderThumbnails::downsampled(path, maxPixels);
    }

    QIcon iconForFile(const QString& path) const override {
        fileIconRequests.append(path);
        return ImageReaderThumbnails::iconForFile(path);
    }

    QIcon iconForFileName(const QString& fileName) const override {
        typeIconRequests.append(fileName);
        return ImageReaderThumbnails::iconForFileName(fileName);
    }

    QList<QThread*> threads() const {
        // The list is returned by value while the lock is held, so the caller can look through it
        // while another decode appends.
        QMutexLocker locker(&lock);
        return decodeThreads;
    }

    // Set this before the decode starts: it is a plain bool that the decoding thread reads without
    // the lock.
    bool holdDecodes = false;
    // Starts without permits, so a held decode blocks in acquire() until the test calls release();
    // one release lets one decode through.
    mutable QSemaphore gate;
    mutable QStringList fileIconRequests;
    mutable QStringList typeIconRequests;

private:
    mutable QMutex lock;
    mutable QList<QThread*> decodeThreads;
};

QString fileURL(const QString& path) {
    // Gives the percent-encoded form, in which a space in the path becomes %20, so the provider
    // has to decode it to get back to the file.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

bool writePng(const QString& path, QSize size) {
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(128);
    return image.save(path, "PNG");
}

ClipItem fileClip(const QStringList& urls) {
    ClipItem clip;
    clip.type = ClipType::file;
    clip.fileURLs = urls;
    return clip;
}

ClipItem imageClip(const QString& fileName, const std::optional<QString>& hash) {
    ClipItem clip;
    clip.type = ClipType::image;
    clip.imageFileName = fileName;
    clip.imageHash = hash;
    return clip;
}

QString pngName() {
    // A new identifier per call keeps the files and cache keys of different pictures apart, which
    // the tests that count cache entries depend on.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
}

} // namespace

class ClipPreviewProviderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<FileAccessStore> files;
    // Shared with the provider's environment, so a test can set the gate and read the recorded
    // calls of the very object the provider uses.
    std::shared_ptr<RecordingThumbnails> thumbnails;

    QString imagesDir() const { return dir->filePath(QStringLiteral("images")); }
    QString storedImage(const QString& name) const { return QDir(imagesDir()).filePath(name); }

private Q_SLOTS:
    void init() {
        // The folder comes first, since imagesDir() and the store's path are both derived from it.
        // A new one per test means that no file is left from the test before.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(imagesDir()));
        files = std::make_unique<FileAccessStore>(dir->filePath(QStringLiteral("data")));
        thumbnails = std::make_shared<RecordingThumbnails>();
        // The lambdas capture this and look up the store and folder when called, so they follow
        // whatever the fields hold at that moment.
        ClipPreviewProvider::setEnvironment(
            {thumbnails, [this]() -> FileAccessStore& { return *files; }, [this] { return imagesDir(); }});
        ClipPreviewProvider::clearCaches();
    }

    void cleanup() {
        ClipPreviewProvider::clearCaches();
        // Replaces the environment that holds lambdas capturing this object, so the provider keeps
        // nothing that would dangle once the test object is gone.
        ClipPreviewProvider::setEnvironment({});
    }

    void largeImageIsDownsampledOffTheMainThreadAndCached() {
        const QString name = pngName();
        QVERIFY(writePng(storedImage(name), QSize(4096, 3072)));
        const ClipItem clip = imageClip(name, QStringLiteral("abc"));

        const std::optional<QImage> picture = QCoro::waitFor(ClipPreviewProvider::image(clip, 2.0));
        QVERIFY(picture);
        // The longer side is brought down to 1024: 4096 / 4 = 1024 and 3072 / 4 = 768, which keeps
        // the proportions.
        QCOMPARE(picture->size(), QSize(1024, 768));
        // The cost is counted at four bytes a pixel, 1024 * 768 * 4 = 3145728, although the PNG
        // was written in greyscale.
        QCOMPARE(ClipPreviewProvider::cost(*picture), qsizetype(3145728));
        QCOMPARE(thumbnails->threads().size(), 1);
        QVERIFY(thumbnails->threads().first() != QThread::currentThread());
        QCOMPARE(ClipPreviewProvider::cachedImageCount(), 1);

        // A hit neither reads the file nor decodes.
        QVERIFY(QFile::remove(storedImage(name)));
        // The scale is 1.0 here and was 2.0 before, yet the same 1024 by 768 picture comes back:
        // the scale is not part of what identifies a cached picture.
        const std::optional<QImage> again = QCoro::waitFor(ClipPreviewProvider::image(clip, 1.0));
        QVERIFY(again);
        QCOMPARE(again->size(), QSize(1024, 768));
        QCOMPARE(thumbnails->threads().size(), 1);
    }

    void smallImageKeepsItsSizeAndUnreadableOneIsNotRemembered() {
        const QString name = pngName();
        QVERIFY(writePng(storedImage(name), QSize(30, 500)));
        const auto picture = QCoro::waitFor(ClipPreviewProvider::image(imageClip(name, std::nullopt), 2.0));
        QVERIFY(picture);
        // The longer side, 500, is already below 1024, and a small picture is not enlarged.
        QCOMPARE(picture->size(), QSize(30, 500));

        const QString broken = pngName();
        QFile file(storedImage(broken));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a png");
        file.close();
        // A file that does not decode gives an empty result, and the count stays at the one entry
        // made by the good picture above. Remembering the failure would make the retry below fail
        // too.
        QVERIFY(!QCoro::waitFor(ClipPreviewProvider::image(imageClip(broken, std::nullopt), 2.0)));
        QCOMPARE(ClipPreviewProvider::cachedImageCount(), 1);
        // Tried again on the next call once the file is readable.
        QVERIFY(writePng(storedImage(broken), QSize(8, 8)));
        QVERIFY(QCoro::waitFor(ClipPreviewProvider::image(imageClip(broken, std::nullopt), 2.0)));
        QCOMPARE(ClipPreviewProvider::cachedImageCount(), 2);
    }

    void resultArrivingAfterClearCachesIsNotCached() {
        const QString name = pngName();
        QVERIFY(writePng(storedImage(name), QSize(16, 16)));
        // The hold has to be in place before image() is called, because a QCoro task starts
        // running at once and the decode could otherwise finish before the caches are cleared.
        thumbnails->holdDecodes = true;
        QCoro::Task<std::optional<QImage>> task = ClipPreviewProvider::image(imageClip(name, std::nullopt), 2.0);
        ClipPreviewProvider::clearCaches();
        // The release must come before waitFor, which would otherwise wait for a decode that is
        // still blocked at the gate.
        thumbnails->gate.release();
        const std::optional<QImage> picture = QCoro::waitFor(std::move(task));
        // The caller still gets its picture; it is just not stored, so a clear is not undone by
        // work that began before it.
        QVERIFY(picture);
        QCOMPARE(ClipPreviewProvider::cachedImageCount(), 0);
    }

    void imageCacheHoldsAtMostTwoHundredPictures() {
        // Five pictures more than the limit, each under its own name and so its own key. At 2 by 2
        // pixels they are tiny, which leaves their number as the thing under test.
        for (int i = 0; i < ClipPreviewProvider::imageCountLimit + 5; ++i) {
            const QString name = pngName();
            QVERIFY(writePng(storedImage(name), QSize(2, 2)));
            QVERIFY(QCoro::waitFor(ClipPreviewProvider::image(imageClip(name, std::nullopt), 1.0)));
        }
        QCOMPARE(ClipPreviewProvider::cachedImageCount(), ClipPreviewProvider::imageCountLimit);
    }

    void keys() {
        const QString name = pngName();
        const auto first = ClipPreviewProvider::imageKey(imageClip(name, QStringLiteral("aa")));
        const auto second = ClipPreviewProvider::imageKey(imageClip(name, QStringLiteral("bb")));
        // The key is the stored path, a bar and the hash. A new hash for the same file name
        // therefore gives a new key, and an older picture is not returned for it. Without a hash
        // the bar stays at the end.
        QCOMPARE(first, storedImage(name) + QStringLiteral("|aa"));
        QVERIFY(first != second);
        QCOMPARE(ClipPreviewProvider::imageKey(imageClip(name, std::nullopt)), storedImage(name) + QStringLiteral("|"));

        ClipItem withoutFile;
        withoutFile.type = ClipType::image;
        QVERIFY(!ClipPreviewProvider::imageKey(withoutFile));
        // Without a key there is nothing to look up or decode, so image() answers with an empty
        // result as well.
        QVERIFY(!QCoro::waitFor(ClipPreviewProvider::image(withoutFile, 2.0)));
        // A name that would lead out of the images folder names nothing.
        QVERIFY(!ClipPreviewProvider::imageKey(imageClip(QStringLiteral("../secret.png"), std::nullopt)));

        // A file clip's key is its decoded local path, %20 turned back into a space, with no bar
        // or hash after it.
        QCOMPARE(ClipPreviewProvider::imageKey(fileClip({QStringLiteral("file:///tmp/a%20b.png")})),
                 QStringLiteral("/tmp/a b.png"));
        ClipItem text;
        text.text = QStringLiteral("hello");
        QVERIFY(!ClipPreviewProvider::imageKey(text));
    }

    // The paths are made up, so the answer has to come from the clip's type, the number of URLs,
    // their scheme and the extension, not from reading a file. The extension is compared without
    // regard to case.
    void showsImage_data() {
        QTest::addColumn<ClipItem>("clip");
        QTest::addColumn<bool>("shows");
        QTest::newRow("image clip") << imageClip(pngName(), std::nullopt) << true;
        QTest::newRow("one png file") << fileClip({QStringLiteral("file:///x/photo.png")}) << true;
        QTest::newRow("one jpeg, upper case") << fileClip({QStringLiteral("file:///x/photo.JPG")}) << true;
        QTest::newRow("two png files") << fileClip(
                                              {QStringLiteral("file:///x/a.png"), QStringLiteral("file:///x/b.png")})
                                       << false;
        QTest::newRow("text file") << fileClip({QStringLiteral("file:///x/notes.txt")}) << false;
        QTest::newRow("unknown extension") << fileClip({QStringLiteral("file:///x/data.zzqq")}) << false;
        QTest::newRow("no extension") << fileClip({QStringLiteral("file:///x/README")}) << false;
        QTest::newRow("not a file URL") << fileClip({QStringLiteral("https://example.com/a.png")}) << false;
        QTest::newRow("no file") << fileClip({}) << false;
        ClipItem text;
        // A text that looks like a file name is still text: the clip's type decides before its
        // content does.
        text.text = QStringLiteral("a.png");
        QTest::newRow("text") << text << false;
    }

    void showsImage() {
        QFETCH(ClipItem, clip);
        QFETCH(bool, shows);
        QCOMPARE(ClipPreviewProvider::showsImage(clip), shows);
    }

    void singleImageFileGetsAThumbnailUnderItsLease() {
        const QString path = dir->filePath(QStringLiteral("photo.png"));
        QVERIFY(writePng(path, QSize(2000, 500)));
        const ClipItem clip = fileClip({fileURL(path)});
        const auto picture = QCoro::waitFor(ClipPreviewProvider::image(clip, 2.0));
        QVERIFY(picture);
        // 1024 / 2000 = 0.512, and 500 * 0.512 = 256.
        QCOMPARE(picture->size(), QSize(1024, 256));
        QVERIFY(thumbnails->threads().first() != QThread::currentThread());
        QCOMPARE(ClipPreviewProvider::cachedImageCount(), 1);

        // This file was never written. The result is empty and the count stays at 1, so the
        // failure leaves no entry.
        const ClipItem gone = fileClip({fileURL(dir->filePath(QStringLiteral("gone.png")))});
        QVERIFY(!QCoro::waitFor(ClipPreviewProvider::image(gone, 2.0)));
        QCOMPARE(ClipPreviewProvider::cachedImageCount(), 1);
    }

    void fileInfoOfReadableFileCachesItsIcon() {
        const QString first = dir->filePath(QStringLiteral("first.txt"));
        const QString second = dir->filePath(QStringLiteral("second.png"));
        QVERIFY(writePng(second, QSize(4, 4)));
        QFile file(first);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Two files, so showsImage() is false even though the second is a PNG, and the clip is
        // shown by an icon instead.
        const ClipItem clip = fileClip({fileURL(first), fileURL(second)});

        QVERIFY(!ClipPreviewProvider::showsImage(clip));
        QVERIFY(!ClipPreviewProvider::cachedIcon(clip));
        const auto info = QCoro::waitFor(ClipPreviewProvider::fileInfo(clip));
        QVERIFY(info);
        QCOMPARE(info->accessStatus, FileAccessStatus::accessible);
        // The icon is asked for the first file alone; the second adds no request.
        QCOMPARE(thumbnails->fileIconRequests, QStringList{first});
        QVERIFY(ClipPreviewProvider::cachedIcon(clip));

        // A second look uses the cache.
        QVERIFY(QCoro::waitFor(ClipPreviewProvider::fileInfo(clip)));
        QCOMPARE(thumbnails->fileIconRequests.size(), 1);

        ClipPreviewProvider::clearCaches();
        QVERIFY(!ClipPreviewProvider::cachedIcon(clip));
        // Clearing drops icons as well as pictures, and the next fileInfo() call fills the icon
        // cache again.
        QVERIFY(QCoro::waitFor(ClipPreviewProvider::fileInfo(clip)));
        QVERIFY(ClipPreviewProvider::cachedIcon(clip));
    }

    void fileInfoOfMissingFileGivesTypeIconAndCachesNothing() {
        const QString path = dir->filePath(QStringLiteral("deleted.pdf"));
        const ClipItem clip = fileClip({fileURL(path)});
        const auto info = QCoro::waitFor(ClipPreviewProvider::fileInfo(clip));
        QVERIFY(info);
        QCOMPARE(info->accessStatus, FileAccessStatus::missing);
        // A missing file has nothing on disk to take an icon from, so the request goes by file
        // name, without the folder, and iconForFile is not called. The type icon is not cached
        // either, so it cannot stand in for the real one if the file comes back.
        QCOMPARE(thumbnails->typeIconRequests, QStringList{QStringLiteral("deleted.pdf")});
        QVERIFY(thumbnails->fileIconRequests.isEmpty());
        QVERIFY(!ClipPreviewProvider::cachedIcon(clip));
        QCOMPARE(ClipPreviewProvider::cachedIconCount(), 0);

        // A web URL and an empty list name no local file, so there is no info at all, which
        // differs from the missing status above.
        QVERIFY(!QCoro::waitFor(ClipPreviewProvider::fileInfo(fileClip({QStringLiteral("https://example.com/a")}))));
        QVERIFY(!QCoro::waitFor(ClipPreviewProvider::fileInfo(fileClip({}))));
    }
};

QUILLFEN_TEST(ClipPreviewProviderTest)
#include "ClipPreviewProviderTest.moc"
