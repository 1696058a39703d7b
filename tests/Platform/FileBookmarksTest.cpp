/*
 * Checks how file URLs turn into local paths and how a bookmark, a byte string, leads back to the
 * file it was made from. In the table-driven tests a slot ending in _data fills the rows, and the
 * slot of the same name without that ending runs once per row. The bookmark tests make real files
 * in a temporary folder, pass a URL to create and the bytes to resolve, then look at the returned
 * URL and its stale flag. Some change the files between the two calls, to separate a stale
 * bookmark from one that no longer resolves.
 */
#include "Platform/X11/InodeFileBookmarks.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

// Writes a new file beside the old one and renames it over: same path, new inode.
void replaceFile(const QString& path) {
    const QString fresh = path + QStringLiteral(".new");
    // The new file is written while the old one still exists, so both hold an inode at the same
    // moment. Removing first would let the file system give the old number to the replacement, and
    // the bookmark would look fresh.
    writeFile(fresh, "replacement");
    // QFile::rename does not overwrite an existing file, so the old one has to go first.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(fresh, path));
}

} // namespace

class FileBookmarksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void localPathAcceptsOnlyLocalAbsoluteFiles_data() {
        QTest::addColumn<QString>("url");
        // An empty path marks a URL that must be refused, since value_or in the test turns a
        // missing result into a null string.
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << QStringLiteral("file:///home/me/a.txt") << QStringLiteral("/home/me/a.txt");
        QTest::newRow("percent-encoded") << QStringLiteral("file:///home/me/a%20b%25.txt")
                                         << QStringLiteral("/home/me/a b%.txt");
        QTest::newRow("localhost") << QStringLiteral("file://localhost/tmp/x") << QStringLiteral("/tmp/x");
        QTest::newRow("trailing slash") << QStringLiteral("file:///tmp/folder/") << QStringLiteral("/tmp/folder");
        // The root keeps its slash: dropping it as in the row above would leave an empty path,
        // which means a refusal here.
        QTest::newRow("root") << QStringLiteral("file:///") << QStringLiteral("/");
        QTest::newRow("other host") << QStringLiteral("file://server/tmp/x") << QString();
        QTest::newRow("relative") << QStringLiteral("file:a.txt") << QString();
        QTest::newRow("no path") << QStringLiteral("file://") << QString();
        QTest::newRow("web") << QStringLiteral("https://example.com/a.txt") << QString();
        // %00 decodes to a NUL byte, where C file calls end the name: they would open /etc/passwd
        // although the URL ends in .txt.
        QTest::newRow("embedded NUL") << QStringLiteral("file:///etc/passwd%00.txt") << QString();
        QTest::newRow("not a URL") << QStringLiteral("not a url") << QString();
    }

    void localPathAcceptsOnlyLocalAbsoluteFiles() {
        QFETCH(QString, url);
        QFETCH(QString, path);
        const std::optional<QString> local = FileBookmarks::localPath(QUrl(url));
        QCOMPARE(local.value_or(QString()), path);
    }

    // The file system's bytes, whatever they decode to; a path it gave comes back as the same URL.
    void nativePathKeepsTheBytes_data() {
        QTest::addColumn<QByteArray>("url");
        // The column holds the optional itself, so a refused URL is compared as having no value
        // and not as an empty path.
        QTest::addColumn<std::optional<QByteArray>>("path");
        // FF and FE occur nowhere in valid UTF-8, so these bytes would be lost on the way through
        // a QString. In the literal, \xfe ends before the n of "name" because n is no hex digit; a
        // letter from a to f there would be read into the escape.
        QTest::newRow("not UTF-8") << QByteArray("file:///tmp/bad%FF%FEname.txt")
                                   << std::optional<QByteArray>("/tmp/bad\xff\xfename.txt");
        QTest::newRow("UTF-8") << QByteArray("file:///tmp/gr%C3%BC%C3%9F")
                               << std::optional<QByteArray>("/tmp/gr\xc3\xbc\xc3\x9f");
        QTest::newRow("percent-encoded") << QByteArray("file:///home/me/a%20b%25.txt")
                                         << std::optional<QByteArray>("/home/me/a b%.txt");
        QTest::newRow("embedded NUL") << QByteArray("file:///etc/passwd%00%FF") << std::optional<QByteArray>();
        QTest::newRow("other host") << QByteArray("file://server/tmp/%FF") << std::optional<QByteArray>();
    }

    void nativePathKeepsTheBytes() {
        QFETCH(QByteArray, url);
        QFETCH(std::optional<QByteArray>, path);
        const QUrl parsed = QUrl::fromEncoded(url, QUrl::StrictMode);
        QCOMPARE(FileBookmarks::nativePath(parsed), path);
        if (path) {
            // The round trip is compared byte for byte, so the accepted rows must spell their
            // escapes as Qt writes them, with upper-case hex digits.
            QCOMPARE(FileBookmarks::fileURL(*path).toEncoded(), url);
            QCOMPARE(FileBookmarks::localPath(parsed), QFile::decodeName(*path));
        }
    }

    // A name that is not UTF-8 is bookmarked and resolved by its bytes, to its own URL.
    void bookmarkOfANameThatIsNotUtf8() {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.path()) + "/bad\xff\xfename.txt";
        // QFile takes its name as a QString, which cannot carry FF FE, so the C library creates
        // the file from the raw bytes.
        std::fclose(std::fopen(path.constData(), "w"));
        const QUrl url = QUrl::fromEncoded("file://" + path.toPercentEncoding("/"), QUrl::StrictMode);
        InodeFileBookmarks bookmarks;
        const std::optional<QByteArray> bookmark = bookmarks.create(url);
        QVERIFY(bookmark);
        const auto resolved = bookmarks.resolve(*bookmark);
        QVERIFY(resolved);
        QCOMPARE(resolved->url.toEncoded(), url.toEncoded());
        QVERIFY(!resolved->stale);
    }

    void bookmarkResolvesToItsFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a b%.txt"));
        writeFile(path, "x");
        InodeFileBookmarks bookmarks;
        // The URL goes through its encoded text, where the name reads a%20b%25.txt, so the test
        // also covers a URL parsed from a string.
        const QUrl url(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
        const std::optional<QByteArray> bookmark = bookmarks.create(url);
        QVERIFY(bookmark);
        const auto resolved = bookmarks.resolve(*bookmark);
        QVERIFY(resolved);
        QCOMPARE(resolved->url.toLocalFile(), path);
        QVERIFY(!resolved->stale);
    }

    // A link is remembered as the file it leads to: pointing it elsewhere makes the bookmark stale.
    void linkIsRememberedByItsTarget() {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first"));
        const QString second = dir.filePath(QStringLiteral("second"));
        const QString link = dir.filePath(QStringLiteral("link"));
        writeFile(first, "1");
        writeFile(second, "2");
        QVERIFY(QFile::link(first, link));
        InodeFileBookmarks bookmarks;
        const QByteArray bookmark = bookmarks.create(QUrl::fromLocalFile(link)).value();
        const auto resolved = bookmarks.resolve(bookmark);
        QVERIFY(resolved);
        // The URL that comes back names the link and not its target, although staleness is judged
        // by the target.
        QCOMPARE(resolved->url.toLocalFile(), link);
        QVERIFY(!resolved->stale);

        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(second, link));
        QVERIFY(bookmarks.resolve(bookmark)->stale);
    }

    void replacedFileIsStaleAndMovedOrDeletedFileUnresolvable() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeFile(path, "x");
        InodeFileBookmarks bookmarks;
        const QByteArray bookmark = bookmarks.create(QUrl::fromLocalFile(path)).value();

        replaceFile(path);
        const auto replaced = bookmarks.resolve(bookmark);
        // Something still sits at the path, so resolve gives a URL and only marks it stale. That
        // URL is enough to make a new bookmark, as the next lines do.
        QVERIFY(replaced);
        QVERIFY(replaced->stale);
        QCOMPARE(replaced->url, QUrl::fromLocalFile(path));
        const QByteArray renewed = bookmarks.create(QUrl::fromLocalFile(path)).value();
        QVERIFY(!bookmarks.resolve(renewed)->stale);

        // The inode lives on under moved.txt, yet the bookmark gives nothing: a file is not
        // followed to a new name.
        QVERIFY(QFile::rename(path, dir.filePath(QStringLiteral("moved.txt"))));
        QVERIFY(!bookmarks.resolve(renewed));
    }

    void directoriesCanBeBookmarked() {
        QTemporaryDir dir;
        InodeFileBookmarks bookmarks;
        // The URL ends in a slash, but the resolved path must equal dir.path(), which has none.
        const auto bookmark = bookmarks.create(QUrl::fromLocalFile(dir.path() + QLatin1Char('/')));
        QVERIFY(bookmark);
        QCOMPARE(bookmarks.resolve(*bookmark)->url.toLocalFile(), dir.path());
    }

    void createFailsWithoutAFile() {
        QTemporaryDir dir;
        InodeFileBookmarks bookmarks;
        QVERIFY(!bookmarks.create(QUrl::fromLocalFile(dir.filePath(QStringLiteral("absent")))));
        QVERIFY(!bookmarks.create(QUrl(QStringLiteral("https://example.com/a"))));
    }

    void resolveRejectsBadBookmarks_data() {
        QTest::addColumn<QByteArray>("bookmark");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("\x01\x02garbage");
        QTest::newRow("array") << QByteArray("[]");
        // Path, device and inode are all needed, with the numbers written as strings. The folder /
        // exists, so this row and the next can only fail over the inode, while the last fails over
        // its path.
        QTest::newRow("no inode") << QByteArray(R"({"path":"/","device":"1"})");
        QTest::newRow("numeric inode") << QByteArray(R"({"path":"/","device":"1","inode":2})");
        QTest::newRow("relative path") << QByteArray(R"({"path":"tmp","device":"1","inode":"2"})");
    }

    void resolveRejectsBadBookmarks() {
        QFETCH(QByteArray, bookmark);
        QVERIFY(!InodeFileBookmarks().resolve(bookmark));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QUILLFEN_TEST(FileBookmarksTest)
#include "FileBookmarksTest.moc"
