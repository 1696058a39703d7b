/*
 * Checks the drag data that ClipDragProvider builds for a clip: which formats it offers and in
 * what order, their bytes, the suggested file name, and the file lease it may hold. Most tests
 * fill in a ClipItem, pass it to make with the images folder and a FileAccessStore, and inspect
 * the result; one goes through startDrag and a thread pool instead. The images folder and the
 * store's path sit in a temporary directory that init replaces before each run, while offered
 * pictures land in the provider's own temporary folder.
 */
#include "UI/Strip/ClipDragProvider.h"
#include "Support/TestRegistry.h"
#include "Util/FileAccessLease.h"
#include "Util/FileAccessStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <sys/stat.h>

namespace {

ClipItem clipOf(ClipType type, std::optional<QString> text) {
    ClipItem clip;
    clip.type = type;
    clip.text = std::move(text);
    return clip;
}

// The mask drops the file type and keeps the permission bits, so a regular file's 0100600 becomes
// 0600. A failed stat gives -1, which equals no real mode, so a missing file fails the comparison.
int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QString fileURL(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

const QString text = QString::fromLatin1(ClipDragProvider::plainTextType);
const QString legacy = QString::fromLatin1(ClipDragProvider::legacyTextType);
const QString rtf = QString::fromLatin1(ClipDragProvider::rtfType);
const QString uris = QString::fromLatin1(ClipDragProvider::uriListType);
const QString png = QString::fromLatin1(ClipDragProvider::pngType);
const QString color = QString::fromLatin1(ClipDragProvider::colorType);

} // namespace

// Needed so a ClipItem can travel through a test data column and QFETCH. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(ClipItem)

class ClipDragProviderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Declared after dir, so on destruction the store goes before the directory its path lies in.
    std::unique_ptr<FileAccessStore> files;

    QString imagesDir() const { return dir->filePath(QStringLiteral("images")); }

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so no row sees files left
    // in the directory by another.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(imagesDir()));
        files = std::make_unique<FileAccessStore>(dir->filePath(QStringLiteral("data")));
    }

    void textKinds_data() {
        QTest::addColumn<ClipItem>("clip");
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QString>("suggestedName");
        // QStringList comparison respects order, so each row's list fixes the order of the formats
        // as well as their presence.
        const QStringList plainOnly{text, legacy};

        QTest::newRow("text") << clipOf(ClipType::text, QStringLiteral("héllo")) << plainOnly
                              << QStringLiteral("héllo").toUtf8() << QStringLiteral("héllo");
        // A clip with no text still offers both text formats, with empty bytes, and takes its name
        // from the custom title.
        ClipItem titled = clipOf(ClipType::text, std::nullopt);
        titled.customTitle = QStringLiteral("Empty one");
        QTest::newRow("text without text") << titled << plainOnly << QByteArray() << QStringLiteral("Empty one");

        // The richer format is expected ahead of the plain ones.
        ClipItem rich = clipOf(ClipType::richText, QStringLiteral("bold"));
        rich.rtfData = QByteArray("{\\rtf1 \\b bold}");
        QTest::newRow("rich text") << rich << QStringList{rtf, text, legacy} << QByteArray("bold")
                                   << QStringLiteral("bold");
        ClipItem html = clipOf(ClipType::richText, QStringLiteral("bold"));
        html.htmlData = QByteArray("<meta charset='utf-8'><b>bold</b>");
        QTest::newRow("rich text from HTML") << html << QStringList{QStringLiteral("text/html"), text, legacy}
                                             << QByteArray("bold") << QStringLiteral("bold");
        QTest::newRow("rich text without RTF") << clipOf(ClipType::richText, QStringLiteral("plain")) << plainOnly
                                               << QByteArray("plain") << QStringLiteral("plain");

        // The plain text keeps the whole address, while the suggested name is the host alone.
        QTest::newRow("link") << clipOf(ClipType::link, QStringLiteral("https://example.com/a?b=1"))
                              << QStringList{uris, text, legacy} << QByteArray("https://example.com/a?b=1")
                              << QStringLiteral("example.com");
        QTest::newRow("link that is not a URL") << clipOf(ClipType::link, QStringLiteral("not a link")) << plainOnly
                                                << QByteArray("not a link") << QStringLiteral("not a link");

        // With two files no URI list is expected; the plain text and the name both come from the
        // first URL, giving one.txt.
        ClipItem twoFiles = clipOf(ClipType::file, std::nullopt);
        twoFiles.fileURLs = {QStringLiteral("file:///tmp/one.txt"), QStringLiteral("file:///tmp/two.txt")};
        QTest::newRow("two files") << twoFiles << plainOnly << QByteArray("one.txt") << QStringLiteral("one.txt");
        // The file does not exist, so the clip falls back to its text, and the name is the last
        // part of the path.
        ClipItem gone = clipOf(ClipType::file, QStringLiteral("/nowhere/gone.txt"));
        gone.fileURLs = {QStringLiteral("file:///nowhere/gone.txt")};
        QTest::newRow("file without access")
            << gone << plainOnly << QByteArray("/nowhere/gone.txt") << QStringLiteral("gone.txt");

        ClipItem hex = clipOf(ClipType::color, std::nullopt);
        hex.colorHex = QStringLiteral("#3366CC");
        QTest::newRow("colour") << hex << QStringList{color, text, legacy} << QByteArray("#3366CC")
                                << QStringLiteral("#3366CC");
        ClipItem notHex = clipOf(ClipType::color, std::nullopt);
        notHex.colorHex = QStringLiteral("teal-ish");
        QTest::newRow("colour that is not hex")
            << notHex << plainOnly << QByteArray("teal-ish") << QStringLiteral("teal-ish");
    }

    void textKinds() {
        QFETCH(ClipItem, clip);
        QFETCH(QStringList, formats);
        QFETCH(QByteArray, plain);
        QFETCH(QString, suggestedName);
        const auto data = ClipDragProvider::make(clip, imagesDir(), *files);
        QCOMPARE(data->formats(), formats);
        QCOMPARE(data->data(text), plain);
        QCOMPARE(data->data(legacy), plain);
        QCOMPARE(data->suggestedName(), suggestedName);
        // Holds for every row, including the two file rows: none of them ends up offering a file.
        QVERIFY(!data->lease());
        // The dereference is valid because only the row that sets rtfData expects this format.
        if (formats.contains(rtf)) {
            QCOMPARE(data->data(rtf), *clip.rtfData);
        }
        // Only the link row expects a URI list, so its address can be written out here. The entry
        // ends in CRLF.
        if (formats.contains(uris)) {
            QCOMPARE(data->data(uris), QByteArray("https://example.com/a?b=1\r\n"));
        }
        if (formats.contains(color)) {
            QCOMPARE(qvariant_cast<QColor>(data->colorData()), QColor(0x33, 0x66, 0xCC));
        }
    }

    void imageOffersPngAndAnOwnerOnlyFile() {
        ClipItem clip = clipOf(ClipType::image, std::nullopt);
        clip.id = QUuid(QStringLiteral("3F2A9C1D-0000-4000-8000-000000000001"));
        clip.imageFileName = QStringLiteral("0B5E7F52-1C1E-4F21-9D2E-5F0A7E9B6C11.png");
        // Not a decodable picture, so the PNG data can only match if the stored bytes are passed
        // on unchanged.
        const QByteArray bytes("\x89PNG fake image bytes");
        QFile stored(QDir(imagesDir()).filePath(*clip.imageFileName));
        QVERIFY(stored.open(QIODevice::WriteOnly));
        stored.write(bytes);
        stored.close();

        const auto data = ClipDragProvider::make(clip, imagesDir(), *files);
        QCOMPARE(data->formats(), (QStringList{png, uris}));
        QCOMPARE(data->data(png), bytes);
        QCOMPARE(data->suggestedName(), QStringLiteral("Quillfen Image 3F2A9C1D.png"));

        // Splitting at the newline leaves a carriage return on the first entry, which trimmed()
        // removes before the URL is parsed.
        const QList<QByteArray> lines = data->data(uris).split('\n');
        QVERIFY(data->data(uris).endsWith("\r\n"));
        const QString path = QUrl(QString::fromUtf8(lines.first().trimmed())).toLocalFile();
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Quillfen Image 3F2A9C1D.png"));
        // The added slash keeps a sibling folder whose name merely starts the same from passing.
        QVERIFY(path.startsWith(ClipDragProvider::temporaryFolder() + QLatin1Char('/')));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(QFileInfo(path).path()), 0700);
        QCOMPARE(modeOf(ClipDragProvider::temporaryFolder()), 0700);
        QFile offered(path);
        QVERIFY(offered.open(QIODevice::ReadOnly));
        QCOMPARE(offered.readAll(), bytes);

        // The file of a second drag of the same clip replaces the first.
        const auto again = ClipDragProvider::make(clip, imagesDir(), *files);
        QCOMPARE(again->data(uris), data->data(uris));
    }

    // A picture's drag reads its bytes and writes its file on a worker: the interface thread returns before either
    // is done. With no button held once they are ready, no drag begins.
    void pictureDragPreparesItsFileOnAWorker() {
        ClipItem clip = clipOf(ClipType::image, std::nullopt);
        // Shares its first eight digits with the id in the previous test, so both files have the
        // same name; only the folder, named after the full id, keeps that test's file from being
        // found here.
        clip.id = QUuid(QStringLiteral("3F2A9C1D-0000-4000-8000-000000000002"));
        clip.imageFileName = QStringLiteral("0B5E7F52-1C1E-4F21-9D2E-5F0A7E9B6C13.png");
        QFile stored(QDir(imagesDir()).filePath(*clip.imageFileName));
        QVERIFY(stored.open(QIODevice::WriteOnly));
        stored.write("\x89PNG picture bytes");
        stored.close();

        // The pool's one thread is busy, so the drag's work waits its turn.
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        // Starts with no permits, so the task below blocks the pool's thread until release is
        // called.
        QSemaphore busy;
        pool.start([&busy] { busy.acquire(); });
        // A failing QVERIFY returns early, and the pool's destructor would then wait forever for
        // the blocked task. The guard is declared after the pool and the semaphore, so it runs
        // before either is destroyed.
        auto release = qScopeGuard([&busy] { busy.release(); });
        QObject source;
        ClipDragProvider::startDrag(clip, &source, imagesDir(), &pool);
        const QString offered = QDir(ClipDragProvider::temporaryFolder())
                                    .filePath(QStringLiteral("3F2A9C1D-0000-4000-8000-000000000002/Quillfen Image "
                                                             "3F2A9C1D.png"));
        // The worker is still blocked, so a file here would mean startDrag had written it on the
        // calling thread.
        QVERIFY(!QFile::exists(offered));
        release.dismiss();
        busy.release();
        // Retries while running the event loop, so anything queued back to this thread is handled
        // too.
        QTRY_VERIFY(QFile::exists(offered));
        // source is destroyed before the pool, so the worker has to be finished before this scope
        // ends.
        pool.waitForDone();
    }

    void imageWithoutItsFileOffersOnlyAName_data() {
        QTest::addColumn<std::optional<QString>>("fileName");
        QTest::newRow("vanished") << std::optional<QString>(QStringLiteral("0B5E7F52-1C1E-4F21-9D2E-5F0A7E9B6C12.png"));
        QTest::newRow("no file name") << std::optional<QString>();
        QTest::newRow("name leaving the folder") << std::optional<QString>(QStringLiteral("../data/secret.png"));
    }

    void imageWithoutItsFileOffersOnlyAName() {
        QFETCH(std::optional<QString>, fileName);
        // This file really exists where "../data/secret.png" leads from the images folder, so
        // empty formats in that row mean the name was refused, not that the file was absent.
        QFile outside(dir->filePath(QStringLiteral("data/secret.png")));
        QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("data"))));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("secret");
        outside.close();
        ClipItem clip = clipOf(ClipType::image, std::nullopt);
        clip.imageFileName = fileName;
        const auto data = ClipDragProvider::make(clip, imagesDir(), *files);
        QVERIFY(data->formats().isEmpty());
        QCOMPARE(data->suggestedName(), QStringLiteral("Image"));
    }

    void singleFileIsLeasedForTheLifeOfTheData() {
        // The space shows the two forms apart: %20 in the URI list, a plain space in the suggested
        // name.
        const QString path = dir->filePath(QStringLiteral("report 2024.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ClipItem clip = clipOf(ClipType::file, std::nullopt);
        clip.fileURLs = {fileURL(path)};

        auto data = ClipDragProvider::make(clip, imagesDir(), *files);
        QCOMPARE(data->formats(), QStringList{uris});
        QCOMPARE(data->data(uris), fileURL(path).toUtf8() + "\r\n");
        QCOMPARE(data->suggestedName(), QStringLiteral("report 2024.pdf"));
        QVERIFY(data->lease());
        // A weak pointer watches the lease without prolonging it; a shared one would keep it alive
        // past the reset.
        const std::weak_ptr<FileAccessLease> lease = data->lease();
        data.reset();
        QVERIFY(lease.expired());
    }

    void movedFileIsDraggedFromItsNewPlace() {
        const QString moved = dir->filePath(QStringLiteral("moved here.txt"));
        QFile file(moved);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The replaced operations make every bookmark resolve to the moved file, so the outcome
        // does not depend on the platform's bookmarks. The original path is never created.
        FileBookmarkOperations operations = FileBookmarkOperations::defaults();
        operations.create = [](const QUrl&) { return std::optional(QByteArray("bookmark")); };
        operations.resolve = [moved](const QByteArray&) {
            return std::optional(FileBookmarks::Resolution{QUrl::fromLocalFile(moved), false});
        };
        operations.start = [](const QUrl&) { return true; };
        // Captured by reference below, so it is declared before the store and outlives it.
        int stops = 0;
        operations.stop = [&stops](const QUrl&) { ++stops; };
        FileAccessStore store(dir->filePath(QStringLiteral("data")), operations);
        const QString original = dir->filePath(QStringLiteral("original.txt"));
        store.remember({QUrl::fromLocalFile(original)});
        // Discards any stops made while remembering the file, so the counts below belong to the
        // drag alone.
        stops = 0;

        ClipItem clip = clipOf(ClipType::file, std::nullopt);
        clip.fileURLs = {fileURL(original)};
        auto data = ClipDragProvider::make(clip, imagesDir(), store);
        QCOMPARE(data->data(uris), fileURL(moved).toUtf8() + "\r\n");
        QCOMPARE(data->suggestedName(), QStringLiteral("moved here.txt"));
        // Access must last as long as the data does: no stop while it lives, exactly one once it
        // is reset.
        QCOMPARE(stops, 0);
        data.reset();
        QCOMPARE(stops, 1);
    }
};

// The moc include that follows is required because the Q_OBJECT class is defined in a .cpp file.
QUILLFEN_TEST(ClipDragProviderTest)
#include "ClipDragProviderTest.moc"
