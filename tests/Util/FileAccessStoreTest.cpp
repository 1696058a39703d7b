/*
 * Exercises the store that keeps one bookmark per file path in file-access.json and gives out
 * leases on the files, against real files, modes, links and pipes in temporary folders. A recorder
 * wrapped around the default operations logs each started and stopped access, and comparing the
 * two lists shows whether any access was left open or closed twice. Where a test asks whether a
 * save took place, it overwrites the stored file with a sentinel and looks whether that survives.
 * The stored file is loaded in the background, so tests about its earlier contents wait for
 * isLoaded() before they judge the outcome.
 */
#include "Util/FileAccessStore.h"
#include "Platform/X11/InodeFileBookmarks.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Default operations, except that every start reports an access to stop, and both are recorded.
struct Recorder {
    // Both lists keep the order of the calls, so comparing them checks the sequence as well as the
    // number. The struct is held by shared pointer because the operations copied into a store or
    // lease also use it.
    QList<QUrl> started;
    QList<QUrl> stopped;
    // Can be switched on in the middle of a test, so that a first bookmark is made normally and a
    // later renewal fails.
    bool createFails = false;
};

FileBookmarkOperations recording(const std::shared_ptr<Recorder>& recorder) {
    FileBookmarkOperations operations = FileBookmarkOperations::defaults();
    // The default function is copied into the capture before the member is replaced; calling
    // through operations.create instead would lead back into this wrapper.
    operations.create = [recorder, create = operations.create](const QUrl& url) {
        return recorder->createFails ? std::nullopt : create(url);
    };
    // Returning true tells the store that a stop is owed for this URL, so a forgotten or repeated
    // stop shows up as a difference between the two lists.
    operations.start = [recorder](const QUrl& url) {
        recorder->started.append(url);
        return true;
    };
    operations.stop = [recorder](const QUrl& url) { recorder->stopped.append(url); };
    return operations;
}

QString fileURL(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// The key under which the store files a path, computed by the store's own rule, so the tests do
// not repeat that rule by hand.
QString key(const QString& path) {
    return FileAccessStore::standardizedPath(QUrl::fromLocalFile(path));
}

QJsonObject storedObject(const FileAccessStore& store) {
    return QJsonDocument::fromJson(readFile(store.storagePath())).object();
}

int modeOf(const QString& path) {
    struct stat info {};
    // The mask drops the file type and keeps the permission bits, with set-id and sticky: 0100600
    // becomes 0600. A failed stat gives -1, which equals no mode.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Root is not bound by permission bits, so tests that take permissions away to provoke a refusal
// have to be skipped for it.
bool runningAsRoot() {
    return ::geteuid() == 0;
}

// Not valid JSON and not something the store would write, so finding it again proves that no save
// happened in between.
const QByteArray sentinel = "sentinel: not written since";

} // namespace

class FileAccessStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void standardizedPath_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("file:///a/b.txt") << QStringLiteral("/a/b.txt");
        QTest::newRow("dot and trailing slash") << QStringLiteral("file:///a/./b/") << QStringLiteral("/a/b");
        QTest::newRow("dot-dot") << QStringLiteral("file:///a/x/../b") << QStringLiteral("/a/b");
        // Steps that would climb above the root are swallowed: "/../../a" comes out as "/a".
        QTest::newRow("dot-dot above root") << QStringLiteral("file:///../../a") << QStringLiteral("/a");
        QTest::newRow("empty pieces") << QStringLiteral("file:////a//b") << QStringLiteral("/a/b");
        QTest::newRow("root") << QStringLiteral("file:///") << QStringLiteral("/");
        QTest::newRow("case kept") << QStringLiteral("file:///A/b.TXT") << QStringLiteral("/A/b.TXT");
        // Decoding happens exactly once: "%25" becomes "%", and the "%d" that results is left as
        // it is.
        QTest::newRow("percent-decoded") << QStringLiteral("file:///a%20b/c%25d") << QStringLiteral("/a b/c%d");
        // The bytes FF FE are not UTF-8 and would be lost in a decoded path. The key is then the
        // whole encoded URL, which keeps such names apart and cannot be mistaken for a path, since
        // it starts with "file:".
        QTest::newRow("not UTF-8") << QStringLiteral("file:///a/bad%FF%FEname.txt")
                                   << QStringLiteral("file:///a/bad%FF%FEname.txt");
        // The encoded form is tidied as well: "x/.." and the last slash go, while "%20" stays
        // encoded because nothing in this kind of key is decoded.
        QTest::newRow("not UTF-8, dot-dot")
            << QStringLiteral("file:///a/x/../b%20%FF/") << QStringLiteral("file:///a/b%20%FF");
    }

    void standardizedPath() {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(FileAccessStore::standardizedPath(QUrl(url)), expected);
    }

    void rememberWritesOwnerOnlyFileInOwnerOnlyFolders() {
        QTemporaryDir tmp;
        // QTemporaryDir makes its folder private. Opening it up to 0755 first lets the last mode
        // check show that a folder which already existed keeps its mode.
        QCOMPARE(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
        // Two levels that do not exist yet, so the checks below cover the parent that is created
        // on the way as well as the folder itself.
        const QString folder = tmp.filePath(QStringLiteral("data/Norvash"));
        const QString lower = tmp.filePath(QStringLiteral("a b.txt"));
        const QString upper = tmp.filePath(QStringLiteral("A b.txt"));
        writeFile(lower, "a");
        writeFile(upper, "A");
        FileAccessStore store(folder);
        // Four URLs lead to two entries: the web address is ignored, and the third URL is the
        // first file again, since "/./x/../a%20b.txt/" reduces to "a b.txt". The last differs from
        // the first only in case and gets its own entry.
        store.remember({QUrl(fileURL(lower)), QUrl(QStringLiteral("https://example.com/a.txt")),
                        QUrl(QStringLiteral("file://") + tmp.path() + QStringLiteral("/./x/../a%20b.txt/")),
                        QUrl(fileURL(upper))});

        QCOMPARE(store.storagePath(), folder + QStringLiteral("/file-access.json"));
        QCOMPARE(modeOf(store.storagePath()), 0600);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(tmp.filePath(QStringLiteral("data"))), 0700);
        QCOMPARE(modeOf(tmp.path()), 0755);

        const QJsonObject object = storedObject(store);
        const QStringList keys = object.keys();
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()), (QSet<QString>{key(lower), key(upper)}));
        // Bookmarks are bytes and JSON strings are text, so the file holds them in Base64, which
        // has to be undone before resolving.
        const QByteArray bookmark = QByteArray::fromBase64(object.value(key(lower)).toString().toLatin1());
        QCOMPARE(InodeFileBookmarks().resolve(bookmark).value().url.toLocalFile(), lower);
    }

    // A file name that is not UTF-8 keeps its bytes from the URL to the file: the file is found, remembered apart
    // from a name that decodes the same, and leased under its own URL, so that pasting hands back that very file.
    void fileNameThatIsNotUtf8IsFoundByItsBytes() {
        QTemporaryDir tmp;
        const QByteArray folder = QFile::encodeName(tmp.path());
        // The two names hold the same invalid bytes in opposite order. Decoded as text, both turn
        // into the same replacement characters, so a store that worked on decoded names would
        // merge them.
        const QByteArray names[] = {"/bad\xff\xfename.txt", "/bad\xfe\xffname.txt"};
        QList<QUrl> urls;
        for (const QByteArray& name : names) {
            QFile file;
            // fopen takes the name as raw bytes, which a QString could not carry unchanged. The
            // flag makes QFile close the handle it was given.
            QVERIFY(
                file.open(std::fopen((folder + name).constData(), "w"), QIODevice::WriteOnly, QFile::AutoCloseHandle));
            // Encodes each byte of the path except the slashes, so FF FE arrives in the URL as
            // "%FF%FE" with no text decoding on the way.
            urls.append(QUrl::fromEncoded("file://" + (folder + name).toPercentEncoding("/"), QUrl::StrictMode));
        }
        QVERIFY(urls[0].toEncoded().endsWith("/bad%FF%FEname.txt"));
        FileAccessStore store(tmp.filePath(QStringLiteral("data")));
        QCOMPARE(store.status(urls[0].toString(QUrl::FullyEncoded)), FileAccessStatus::accessible);

        store.remember(urls);
        // Two entries show that the names were not merged into one key.
        QCOMPARE(storedObject(store).size(), 2);
        for (const QUrl& url : std::as_const(urls)) {
            const FileAccessStore::LeaseResult leased = store.beginAccess({url.toString(QUrl::FullyEncoded)});
            QVERIFY(leased.lease);
            QCOMPARE(leased.lease->urls(), QList<QUrl>{url});
            // Compares the encoded bytes too, since these are what a paste passes on to name the
            // file.
            QCOMPARE(leased.lease->urls().first().toEncoded(), url.toEncoded());
            leased.lease->end();
        }
    }

    void rememberWritesOnlyWhatChanged() {
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("a.txt"));
        writeFile(file, "a");
        FileAccessStore store(tmp.path());
        // A web address and a file that is not there give nothing to bookmark, and with nothing to
        // save not even an empty file is created.
        store.remember({QUrl(QStringLiteral("https://example.com/")), QUrl::fromLocalFile(tmp.filePath("gone"))});
        QVERIFY(!QFile::exists(store.storagePath()));

        store.remember({QUrl::fromLocalFile(file)});
        writeFile(store.storagePath(), sentinel);
        // Remembering an unchanged file again produces the bookmark already held, so the second
        // call must not touch the disk.
        store.remember({QUrl::fromLocalFile(file)});
        QCOMPARE(readFile(store.storagePath()), sentinel);
    }

    void leaseStopsEachAccessOnce_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("end twice") << "end end";
        QTest::newRow("end then release") << "end";
        QTest::newRow("release only") << "";
    }

    void leaseStopsEachAccessOnce() {
        QFETCH(QString, ending);
        QTemporaryDir tmp;
        const QString first = tmp.filePath(QStringLiteral("1.txt"));
        const QString second = tmp.filePath(QStringLiteral("2 two.txt"));
        writeFile(first, "1");
        writeFile(second, "2");
        const auto recorder = std::make_shared<Recorder>();
        {
            FileAccessStore store(tmp.path(), recording(recorder));
            FileAccessStore::LeaseResult result = store.beginAccess({fileURL(first), fileURL(second)});
            QVERIFY(result.lease);
            QVERIFY(!result.error);
            QCOMPARE(result.lease->urls(), (QList<QUrl>{QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
            QVERIFY(recorder->stopped.isEmpty());
            for (const QString& step : ending.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                // Only the number of words matters, not what they say: "end end" calls end()
                // twice, and the empty string leaves the ending to the lease's destructor.
                Q_UNUSED(step);
                result.lease->end();
            }
        } // the store goes first; the lease is released after it
        // The expectation is the same for all three rows: one stop per start, in the order of the
        // starts. An explicit end() must therefore leave nothing for a second end() or for the
        // destructor to do.
        QCOMPARE(recorder->stopped, recorder->started);
        QCOMPARE(recorder->stopped.size(), 2);
    }

    // A copy may name any number of files: every one is handed on, but only the first ones are bookmarked and
    // checked, so the work stays bounded whatever the copy holds. Files past them are used as they are named.
    void manyFilesAreHandedOnButOnlyTheFirstAreChecked_data() {
        QTest::addColumn<int>("count");
        // The boundary case: with the count exactly at the limit every file is checked, so all of
        // them have to exist.
        QTest::newRow("as many as are checked") << int(FileAccessStore::checkedFiles);
        QTest::newRow("1,500") << 1500;
    }
    void manyFilesAreHandedOnButOnlyTheFirstAreChecked() {
        QFETCH(int, count);
        QTemporaryDir tmp;
        QStringList strings;
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i) {
            const QString path = tmp.filePath(QStringLiteral("f%1").arg(i));
            // The last file is gone: past the checked part that stops nothing.
            if (i + 1 < count || count <= FileAccessStore::checkedFiles) {
                // With 1,500 files and a smaller limit, f0 to f1498 are written and f1499 is not;
                // at the limit or below it every file is written.
                writeFile(path, "");
            }
            strings.append(fileURL(path));
            urls.append(QUrl::fromLocalFile(path));
        }
        const qsizetype checked = std::min(qsizetype(count), FileAccessStore::checkedFiles);
        const auto recorder = std::make_shared<Recorder>();
        FileAccessStore store(tmp.path(), recording(recorder));
        QCOMPARE(store.bookmarksOf(urls).size(), checked);
        QCOMPARE(recorder->started.size(), checked);
        // Making bookmarks starts accesses too. Both lists are emptied so that what follows counts
        // the lease alone.
        recorder->started.clear();
        recorder->stopped.clear();
        const FileAccessStore::LeaseResult result = store.beginAccess(strings);
        QVERIFY(result.lease);
        // The lease carries the full list in its original order, including the last file that does
        // not exist, while the recorder shows accesses only for the first part.
        QCOMPARE(result.lease->urls(), urls);
        QCOMPARE(recorder->started, urls.first(checked));
    }

    void racingEndsStopOnce() {
        // One round may well miss the moment when both calls overlap; many rounds make it likely
        // that some of them do.
        for (int round = 0; round < 200; ++round) {
            std::atomic<int> stops = 0;
            // Built directly, without a store and with no URLs, so the counter shows nothing but
            // how often the stop callback runs.
            FileAccessLease lease({}, [&stops] { ++stops; });
            std::thread other([&lease] { lease.end(); });
            lease.end();
            // Joining before the count is read makes sure both calls to end() have returned, and
            // it keeps the lease alive for as long as the other thread uses it.
            other.join();
            QCOMPARE(stops.load(), 1);
        }
    }

    void beginAccessRejectsInvalidRequests_data() {
        QTest::addColumn<QStringList>("strings");
        QTest::addColumn<int>("startsBeforeFailure");
        QTest::newRow("empty list") << QStringList{} << 0;
        QTest::newRow("web address") << QStringList{"https://example.com/a.txt"} << 0;
        QTest::newRow("not a URL") << QStringList{"not a url"} << 0;
        // A file URL that names another host does not mean a file on this machine, so it is turned
        // down like a web address.
        QTest::newRow("other host") << QStringList{"file://server/a.txt"} << 0;
        // The first entry is good and has been started by the time the second is found invalid, so
        // one access is open and must be closed again before the error is returned.
        QTest::newRow("valid then web address") << QStringList{"FILE", "https://example.com/"} << 1;
    }

    void beginAccessRejectsInvalidRequests() {
        QFETCH(QStringList, strings);
        QFETCH(int, startsBeforeFailure);
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("a.txt"));
        writeFile(file, "a");
        strings.replaceInStrings(QStringLiteral("FILE"), fileURL(file));
        const auto recorder = std::make_shared<Recorder>();
        FileAccessStore store(tmp.path(), recording(recorder));
        const FileAccessStore::LeaseResult result = store.beginAccess(strings);
        QVERIFY(!result.lease);
        QCOMPARE(result.error, FileAccessError::invalidURL());
        QCOMPARE(recorder->started.size(), startsBeforeFailure);
        QCOMPARE(recorder->stopped, recorder->started);
        QCOMPARE(result.error->description(), QStringLiteral("This clip does not contain a valid file location."));
    }

    void missingSecondPathStopsEveryStartedAccess() {
        QTemporaryDir tmp;
        const QString present = tmp.filePath(QStringLiteral("a.txt"));
        const QString gone = tmp.filePath(QStringLiteral("gone.txt"));
        writeFile(present, "a");
        const auto recorder = std::make_shared<Recorder>();
        FileAccessStore store(tmp.path(), recording(recorder));
        const FileAccessStore::LeaseResult result = store.beginAccess({fileURL(present), fileURL(gone)});
        QVERIFY(!result.lease);
        QCOMPARE(result.error, FileAccessError::unavailable(FileAccessStatus::missing));
        // The recorder reports a start for the missing file as well, so a stop is owed for both
        // files, the one that failed included.
        QCOMPARE(recorder->stopped, (QList<QUrl>{QUrl::fromLocalFile(present), QUrl::fromLocalFile(gone)}));
        QCOMPARE(result.error->description(), QStringLiteral("The file is missing. Copy it again after locating it."));
    }

    void staleBookmarkIsRenewed_data() {
        QTest::addColumn<bool>("renewalFails");
        QTest::newRow("renewed") << false;
        QTest::newRow("renewal fails") << true;
    }

    void staleBookmarkIsRenewed() {
        QFETCH(bool, renewalFails);
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("a.txt"));
        writeFile(file, "old");
        const auto recorder = std::make_shared<Recorder>();
        FileAccessStore store(tmp.path(), recording(recorder));
        store.remember({QUrl::fromLocalFile(file)});
        // The stored bytes before the file is replaced, against which both outcomes are measured.
        const QByteArray before = readFile(store.storagePath());

        // Saved over by an editor: same path, another inode.
        const QString fresh = tmp.filePath(QStringLiteral("a.txt.new"));
        // Written while the old file still exists, so the two cannot share an inode number and the
        // old bookmark is sure to be out of date.
        writeFile(fresh, "new");
        // QFile::rename does not replace an existing target, so the old file has to go first.
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(fresh, file));
        recorder->createFails = renewalFails;

        const FileAccessStore::LeaseResult result = store.beginAccess({fileURL(file)});
        QVERIFY(result.lease);
        QCOMPARE(result.lease->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});
        if (renewalFails) {
            // A bookmark that cannot be renewed is no reason to refuse the file: the lease was
            // granted above, and the old entry stays in the file unchanged.
            QCOMPARE(readFile(store.storagePath()), before);
            return;
        }
        QVERIFY(readFile(store.storagePath()) != before);
        const QByteArray renewed = QByteArray::fromBase64(storedObject(store).value(key(file)).toString().toLatin1());
        // The new entry must match the replaced file. If it were still stale, each later lease
        // would have to renew it again.
        QVERIFY(!InodeFileBookmarks().resolve(renewed).value().stale);
    }

    void statusOfStrings_data() {
        QTest::addColumn<QString>("string");
        QTest::addColumn<FileAccessStatus>("expected");
        QTest::newRow("file") << "FOLDER/a.txt" << FileAccessStatus::accessible;
        QTest::newRow("folder with trailing slash") << "FOLDER/" << FileAccessStatus::accessible;
        QTest::newRow("deleted") << "FOLDER/gone.txt" << FileAccessStatus::missing;
        // A string that does not name a local file asks for authorization instead of counting as
        // missing, because nothing on disk was looked at that could be absent.
        QTest::newRow("web address") << "https://example.com/a.txt" << FileAccessStatus::requiresAuthorization;
        QTest::newRow("not a URL") << "not a url" << FileAccessStatus::requiresAuthorization;
    }

    void statusOfStrings() {
        QFETCH(QString, string);
        QFETCH(FileAccessStatus, expected);
        QTemporaryDir tmp;
        writeFile(tmp.filePath(QStringLiteral("a.txt")), "a");
        string.replace(QStringLiteral("FOLDER"), fileURL(tmp.path()));
        const auto recorder = std::make_shared<Recorder>();
        FileAccessStore store(tmp.path(), recording(recorder));
        QCOMPARE(store.status(string), expected);
        // A status query opens an access only for the length of the check, so after each row
        // nothing may be left open.
        QCOMPARE(recorder->stopped, recorder->started);
    }

    void statusRule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sandboxed");
        QTest::addColumn<bool>("started");
        QTest::addColumn<FileAccessStatus>("expected");
        // Marks the rows whose outcome depends on a permission refusing something, which does not
        // happen for root.
        QTest::addColumn<bool>("blockedForRoot");
        const auto missing = FileAccessStatus::missing;
        const auto denied = FileAccessStatus::requiresAuthorization;
        QTest::newRow("unreadable file") << "unreadable.txt" << false << false << denied << true;
        QTest::newRow("deleted") << "gone.txt" << false << false << missing << false;
        // In a sandbox, a readable folder is enough to believe that the file is really gone.
        QTest::newRow("deleted, sandboxed, folder readable") << "gone.txt" << true << false << missing << false;
        QTest::newRow("deleted in hidden folder") << "hidden/gone.txt" << false << false << missing << false;
        // Sandboxed and with a folder that cannot be read, the absence may only mean a lack of
        // access, so the user is asked for authorization. The next row differs in one point: the
        // access was started, and the absence is believed again.
        QTest::newRow("deleted in hidden folder, sandboxed") << "hidden/gone.txt" << true << false << denied << true;
        QTest::newRow("deleted in hidden folder, sandboxed, started")
            << "hidden/gone.txt" << true << true << missing << false;
        // Here a parent of the path is a regular file, so the system answers ENOTDIR and not
        // ENOENT. That does not count as missing.
        QTest::newRow("below a file") << "a.txt/inner" << false << false << denied << false;
    }

    void statusRule() {
        QFETCH(QString, name);
        QFETCH(bool, sandboxed);
        QFETCH(bool, started);
        QFETCH(FileAccessStatus, expected);
        QFETCH(bool, blockedForRoot);
        if (blockedForRoot && runningAsRoot()) {
            QSKIP("root reads files and folders whatever their permissions");
        }
        QTemporaryDir tmp;
        writeFile(tmp.filePath(QStringLiteral("a.txt")), "a");
        writeFile(tmp.filePath(QStringLiteral("unreadable.txt")), "u");
        // An empty set of permissions is mode 0: the file exists, but its owner cannot open it
        // either.
        QVERIFY(QFile::setPermissions(tmp.filePath(QStringLiteral("unreadable.txt")), {}));
        // Searchable but not listable: a missing file inside is found missing, the folder is unreadable.
        QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("hidden")));
        // Mode 0100 is the execute bit alone, which on a folder allows going through it but not
        // listing it.
        QVERIFY(::chmod(QFile::encodeName(tmp.filePath(QStringLiteral("hidden"))).constData(), 0100) == 0);
        if (sandboxed) {
            // The default status rule learns of a sandbox from the environment, so setting the
            // variable is enough to test that side without one.
            qputenv("APP_SANDBOX_CONTAINER_ID", "org.quillfen.test");
        }
        const FileAccessStatus status =
            FileBookmarkOperations::defaultStatus(QUrl::fromLocalFile(tmp.filePath(name)), started);
        // Environment and permissions are put back before the comparison, because a failing
        // QCOMPARE returns at once. Otherwise the variable would leak into later rows, and the
        // temporary folder would be harder to remove.
        qunsetenv("APP_SANDBOX_CONTAINER_ID");
        ::chmod(QFile::encodeName(tmp.filePath(QStringLiteral("hidden"))).constData(), 0700);
        QCOMPARE(status, expected);
    }

    void retainOnlyPrunesAndWritesOnlyChanges() {
        QTemporaryDir tmp;
        QStringList paths;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            paths.append(tmp.filePath(QString::fromLatin1(name)));
            writeFile(paths.last(), name);
        }
        FileAccessStore store(tmp.filePath(QStringLiteral("data")));
        store.remember({QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1]), QUrl::fromLocalFile(paths[2])});

        // Keeps a.txt, and b.txt through another spelling of its path. The web address ends in
        // c.txt but names no local file, so c.txt is dropped, and the string that is no URL is
        // ignored.
        store.retainOnly({fileURL(paths[0]), QStringLiteral("file://") + tmp.path() + QStringLiteral("/./b.txt"),
                          QStringLiteral("https://example.com/c.txt"), QStringLiteral("not a url")});
        const QStringList kept = storedObject(store).keys();
        QCOMPARE(QSet<QString>(kept.begin(), kept.end()), (QSet<QString>{key(paths[0]), key(paths[1])}));

        writeFile(store.storagePath(), sentinel);
        // c.txt was dropped above. Naming it again does not bring it back, and since no entry goes
        // away nothing is written.
        store.retainOnly({fileURL(paths[0]), fileURL(paths[1]), fileURL(paths[2])});
        QCOMPARE(readFile(store.storagePath()), sentinel);

        store.retainOnly({});
        // An emptied store is saved as an empty object; the file is not deleted.
        QCOMPARE(readFile(store.storagePath()), QByteArray("{}"));
        writeFile(store.storagePath(), sentinel);
        store.retainOnly({});
        QCOMPARE(readFile(store.storagePath()), sentinel);
    }

    void removeAllForgetsEveryBookmark() {
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("a.txt"));
        writeFile(file, "a");
        FileAccessStore store(tmp.path());
        store.remember({QUrl::fromLocalFile(file)});
        QCOMPARE(store.removeAll(), std::nullopt);
        QCOMPARE(readFile(store.storagePath()), QByteArray("{}"));
        // A new store on the same folder starts without bookmarks, and the file is still
        // accessible: a readable file does not depend on having one.
        QCOMPARE(FileAccessStore(tmp.path()).status(fileURL(file)), FileAccessStatus::accessible);
    }

    // A failed save reports persistence where the caller asks for it and keeps the bookmarks in memory.
    void failedSaveKeepsBookmarksInMemory() {
        QTemporaryDir tmp;
        const QString folder = tmp.filePath(QStringLiteral("data"));
        const QString aside = tmp.filePath(QStringLiteral("aside"));
        const QString first = tmp.filePath(QStringLiteral("a.txt"));
        const QString second = tmp.filePath(QStringLiteral("b.txt"));
        writeFile(first, "a");
        writeFile(second, "b");
        FileAccessStore store(folder);
        store.remember({QUrl::fromLocalFile(first)});

        // Moves the good folder away and puts a plain file in its place, so each save fails until
        // the two are swapped back.
        QVERIFY(QDir().rename(folder, aside));
        writeFile(folder, "a file where the folder belongs");
        const std::optional<FileAccessError> error = store.removeAll();
        QCOMPARE(error, FileAccessError::persistence());
        QCOMPARE(error->description(),
                 QStringLiteral("File access could not be saved. Check available disk space and try again."));
        // remember() returns nothing, so this failure is not reported here. The checks at the end
        // show that b.txt was not kept in memory either.
        store.remember({QUrl::fromLocalFile(second)});
        QCOMPARE(store.restoreAccess(QUrl::fromLocalFile(second), QUrl::fromLocalFile(second)),
                 FileAccessError::persistence());

        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(aside, folder));
        writeFile(store.storagePath(), sentinel);
        // Only the first file's bookmark is held, so keeping just the second one empties the store.
        store.retainOnly({fileURL(second)});
        // The result proves two things. Had removeAll() emptied the memory despite its error,
        // nothing would have changed now and the sentinel would still be there; had b.txt been
        // added, its key would appear here.
        QCOMPARE(readFile(store.storagePath()), QByteArray("{}"));
    }

    void restoreAccess_data() {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<std::optional<FileAccessError>>("expected");
        const std::optional<FileAccessError> success;
        const std::optional<FileAccessError> different = FileAccessError::differentFile();
        // Two different paths count as the same file when the link leads to the chosen one.
        QTest::newRow("through a link") << QStringLiteral("link-to-a") << QStringLiteral("a.txt") << success;
        // The folder "sub" does not exist, so this works only because the path is tidied as text,
        // to "a.txt", before the file is looked up.
        QTest::newRow("dot-dot pieces") << QStringLiteral("sub/../a.txt") << QStringLiteral("a.txt") << success;
        QTest::newRow("other file") << QStringLiteral("a.txt") << QStringLiteral("b.txt") << different;
        // A clip whose file is gone cannot be shown to be the chosen file under another name, so
        // choosing any other path is refused.
        QTest::newRow("clip's file gone") << QStringLiteral("gone.txt") << QStringLiteral("a.txt") << different;
        QTest::newRow("link to another file") << QStringLiteral("link-to-a") << QStringLiteral("b.txt") << different;
        QTest::newRow("web address") << QStringLiteral("a.txt") << QStringLiteral("https://example.com/a.txt")
                                     << different;
        // Here both paths are equal, so the choice is not called a different file; what is
        // reported is that the file is missing.
        QTest::newRow("chosen file missing") << QStringLiteral("gone.txt") << QStringLiteral("gone.txt")
                                             << std::optional(FileAccessError::unavailable(FileAccessStatus::missing));
    }

    void restoreAccess() {
        QFETCH(QString, clip);
        QFETCH(QString, chosen);
        QFETCH(std::optional<FileAccessError>, expected);
        QTemporaryDir tmp;
        writeFile(tmp.filePath(QStringLiteral("a.txt")), "a");
        writeFile(tmp.filePath(QStringLiteral("b.txt")), "b");
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("a.txt")), tmp.filePath(QStringLiteral("link-to-a"))));
        const QUrl clipURL(QStringLiteral("file://") + tmp.path() + QLatin1Char('/') + clip);
        // A colon marks the one complete URL in the table; the other entries are names inside the
        // temporary folder.
        const QUrl chosenURL =
            chosen.contains(QLatin1Char(':')) ? QUrl(chosen) : QUrl::fromLocalFile(tmp.filePath(chosen));
        const auto recorder = std::make_shared<Recorder>();
        FileAccessStore store(tmp.filePath(QStringLiteral("data")), recording(recorder));

        QCOMPARE(store.restoreAccess(clipURL, chosenURL), expected);
        QCOMPARE(recorder->stopped, recorder->started);
        if (expected) {
            // A refused choice leaves no trace: nothing had been saved before, so the file must
            // not exist at all.
            QVERIFY(!QFile::exists(store.storagePath()));
            return;
        }
        QCOMPARE(recorder->started, QList<QUrl>{chosenURL});
        // The entry is filed under the clip's own path, for example "link-to-a", while its
        // bookmark leads to the chosen a.txt.
        QCOMPARE(storedObject(store).keys(), QStringList{FileAccessStore::standardizedPath(clipURL)});
        // The clip keeps its string; its leases now reach the chosen file.
        FileAccessStore reloaded(tmp.filePath(QStringLiteral("data")));
        // A second store can know the grant only from the file, so the test waits until that has
        // been read before asking for a lease.
        QTRY_VERIFY(reloaded.isLoaded());
        const FileAccessStore::LeaseResult lease = reloaded.beginAccess({clipURL.toString(QUrl::FullyEncoded)});
        QVERIFY(lease.lease);
        QCOMPARE(lease.lease->urls(), QList<QUrl>{chosenURL});
    }

    void restoreAccessRefusesUnreadableChoice() {
        if (runningAsRoot()) {
            QSKIP("root reads files whatever their permissions");
        }
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("a.txt"));
        writeFile(file, "a");
        QVERIFY(QFile::setPermissions(file, {}));
        FileAccessStore store(tmp.path());
        // Clip and choice are the same path, so the test for a different file passes and the
        // refusal can come only from the file being unreadable.
        const std::optional<FileAccessError> error =
            store.restoreAccess(QUrl::fromLocalFile(file), QUrl::fromLocalFile(file));
        QCOMPARE(error, FileAccessError::unavailable(FileAccessStatus::requiresAuthorization));
        QCOMPARE(error->description(), QStringLiteral("Choose the original file to restore access."));
    }

    // A file-access.json that is there but does not decode holds the user's grants: it is moved aside
    // whole, beside it, the store starts empty and saves go to a fresh file, and it is told once.
    void unreadableStorageIsKeptAsideAndTold_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("empty") << QByteArray();
        // Breaks off before the closing brace, like a file that was only partly written.
        QTest::newRow("not JSON") << QByteArray("{\"/a\": \"YQ==\"");
        // The length is given because the third byte is zero and would otherwise end the string
        // early.
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00\x01", 4);
        QTest::newRow("array") << QByteArray("[\"YQ==\"]");
        QTest::newRow("number value") << QByteArray("{\"/a\":5}");
        // One good entry beside a bad one does not save the file. It is treated as unreadable as a
        // whole, so the good part is not taken over while the rest is silently lost.
        QTest::newRow("bad Base64") << QByteArray("{\"/a\":\"YQ==\",\"/b\":\"!!not base64!!\"}");
    }

    void unreadableStorageIsKeptAsideAndTold() {
        QFETCH(QByteArray, contents);
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("a.txt"));
        writeFile(file, "a");
        writeFile(tmp.filePath(QStringLiteral("file-access.json")), contents);
        QList<QPair<QString, FileAccessStore::Kept>> told;
        FileAccessStore store(tmp.path(), FileBookmarkOperations::defaults(),
                              [&told](const QString& path, FileAccessStore::Kept kept) {
                                  told.append({path, kept});
                              });
        QTRY_VERIFY(store.isLoaded());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().second, FileAccessStore::Kept::movedAside);
        const QString aside = told.first().first;
        QCOMPARE(QFileInfo(aside).path(), tmp.path());
        // The name keeps the "file-access" beginning and the ".json" ending, so the copy is easy
        // to find beside the original.
        QVERIFY(QFileInfo(aside).fileName().startsWith(QLatin1String("file-access.unreadable-")));
        QVERIFY(aside.endsWith(QLatin1String(".json")));
        QCOMPARE(readFile(aside), contents);
        QVERIFY(!QFileInfo::exists(store.storagePath()));

        // The store goes on working without its old contents: a file that is readable anyway needs
        // no bookmark.
        QCOMPARE(store.status(fileURL(file)), FileAccessStatus::accessible);
        store.remember({QUrl::fromLocalFile(file)});
        QCOMPARE(storedObject(store).keys(), QStringList{key(file)});
        // The new save went to a fresh file and did not touch the contents set aside.
        QCOMPARE(readFile(aside), contents);

        // The next start finds a good file and tells nothing; what was set aside stays.
        FileAccessStore again(tmp.path(), FileBookmarkOperations::defaults(),
                              [&told](const QString& path, FileAccessStore::Kept kept) {
                                  told.append({path, kept});
                              });
        QTRY_VERIFY(again.isLoaded());
        // Both stores report into the same list, so a size of 1 means that the second one added
        // nothing.
        QCOMPARE(told.size(), 1);
        QCOMPARE(QDir(tmp.path()).entryList({QStringLiteral("file-access.unreadable-*")}, QDir::Files).size(), 1);
    }

    // A pipe or a folder in the file's place is not moved and never waited on or written over: it is
    // told, and saves fail for the run.
    void storageThatIsNotAFileIsLeftAlone_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("pipe") << false;
        QTest::newRow("folder") << true;
    }

    void storageThatIsNotAFileIsLeftAlone() {
        QFETCH(bool, folder);
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("file-access.json"));
        if (folder) {
            QVERIFY(QDir().mkpath(path));
        } else {
            // Opening a pipe for reading normally blocks until somebody writes to it. Nobody does
            // here, so a store that opened it that way would not get as far as being loaded.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        const QString file = tmp.filePath(QStringLiteral("a.txt"));
        writeFile(file, "a");
        QList<QPair<QString, FileAccessStore::Kept>> told;
        FileAccessStore store(tmp.path(), FileBookmarkOperations::defaults(),
                              [&told](const QString& where, FileAccessStore::Kept kept) {
                                  told.append({where, kept});
                              });
        QTRY_VERIFY(store.isLoaded());
        // The path told is that of the storage file itself, since nothing was moved anywhere.
        QCOMPARE(told, (QList<QPair<QString, FileAccessStore::Kept>>{{path, FileAccessStore::Kept::leftInPlace}}));
        QCOMPARE(store.removeAll(), FileAccessError::persistence());
        // A save that replaced the entry would have turned the pipe or folder into a regular file,
        // so its kind is checked after the failed save.
        QCOMPARE(QFileInfo(path).isDir(), folder);
        QCOMPARE(QFileInfo(path).isFile(), false);
        // QDir::System is needed for a pipe to be listed at all. One entry means there is neither
        // a copy set aside nor a leftover from the failed save.
        QCOMPARE(QDir(tmp.path()).entryList({QStringLiteral("file-access.*")}, QDir::AllEntries | QDir::System).size(),
                 1);
    }

    // A folder that cannot be written keeps the damaged file where it is: no later save replaces it.
    void unreadableStorageThatCannotBeMovedIsNeverReplaced() {
        if (::geteuid() == 0) {
            QSKIP("The owner of every file writes in any folder.");
        }
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("file-access.json"));
        writeFile(path, "{damaged");
        // Renaming a file takes write permission on its folder. Taking that away leaves the file
        // readable, so it is found to be damaged but cannot be moved.
        QVERIFY(QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::ExeOwner));
        QList<QPair<QString, FileAccessStore::Kept>> told;
        FileAccessStore store(tmp.path(), FileBookmarkOperations::defaults(),
                              [&told](const QString& where, FileAccessStore::Kept kept) {
                                  told.append({where, kept});
                              });
        QTRY_VERIFY(store.isLoaded());
        // The folder is writable again before the save is tried. If removeAll() still fails, it is
        // because the store decided not to write, not because the system refused. It also allows
        // the folder to be removed at the end.
        QVERIFY(QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(told, (QList<QPair<QString, FileAccessStore::Kept>>{{path, FileAccessStore::Kept::leftInPlace}}));
        QCOMPARE(store.removeAll(), FileAccessError::persistence());
        QCOMPARE(readFile(path), QByteArray("{damaged"));
    }

    // The file is written without a JSON object (which grows in time with the square of its keys); whatever a
    // path holds reads back as itself.
    void writtenKeysReadBack_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("quotes and backslashes") << QStringLiteral("/a \"b\" \\c\\");
        QTest::newRow("control characters") << QString::fromUtf16(u"/a\b\f\n\r\t\u0001\u001f\u007f");
        QTest::newRow("two and three bytes") << QString::fromUtf16(u"/caf\u00e9/\u65e5\u672c");
        // Lies beyond 16 bits, so the QString holds it as a surrogate pair, which the writer has
        // to put together into one four-byte character.
        QTest::newRow("four bytes") << QString::fromUtf16(u"/\U0001F600.txt");
        // A lone surrogate has no UTF-8 form, so it must be written as an escape to survive. The
        // literal is split because "b" is a hex digit and would otherwise be read as part of the
        // escape before it.
        QTest::newRow("surrogate without its pair") << QString::fromUtf16(u"/a\xd800"
                                                                          u"b\xdc00");
        QTest::newRow("surrogates the wrong way round") << QString::fromUtf16(u"/\xdc00\xd800");
        QTest::newRow("empty") << QString();
    }
    void writtenKeysReadBack() {
        QFETCH(QString, key);
        // The value starts with a zero byte, hence the explicit length: 2 bytes, a space and the 8
        // letters of "bookmark" make 11.
        const FileAccessStore::Bookmarks bookmarks{{key, QByteArray("\x00\xff bookmark", 11)},
                                                   {QStringLiteral("/b"), "b"}};
        const QByteArray json = FileAccessStore::encode(bookmarks);
        QCOMPARE(FileAccessStore::decode(json), std::optional(bookmarks));
        // Reads the output with Qt's own parser as well, so that a mistake shared by encode and
        // decode cannot hide behind their agreement.
        QCOMPARE(QJsonDocument::fromJson(json).object().value(key).toString(),
                 QString::fromLatin1(QByteArray("\x00\xff bookmark", 11).toBase64()));
    }

    // Slashes escaped by other JSON writers read back the same.
    void escapedSlashesLoad() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath(QStringLiteral("file-access.json")), R"({"\/a\/b.txt":"YQ=="})");
        FileAccessStore store(tmp.path());
        QTRY_VERIFY(store.isLoaded());
        store.retainOnly({QStringLiteral("file:///a/b.txt")});
        // If the key had not been read as "/a/b.txt" it would have been dropped and the file
        // rewritten as "{}". Unchanged text shows that it matched; emptying the store next shows
        // that the entry was really held.
        QCOMPARE(readFile(store.storagePath()), QByteArray(R"({"\/a\/b.txt":"YQ=="})"));
        store.retainOnly({});
        QCOMPARE(readFile(store.storagePath()), QByteArray("{}"));
    }

    // The file is read on a worker, so a large one never holds the interface; until it has been read nothing is
    // written over it, and what changed meanwhile applies over what it holds.
    void changesDuringTheLoadApplyOverTheFile_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("written");
        QTest::newRow("nothing") << QStringList() << QStringList{"a"} << false;
        QTest::newRow("remember") << QStringList{"remember b"} << QStringList{"a", "b"} << true;
        // The entry equals what the file already holds and the retained set removes nothing, so
        // once the file is read there is no difference and nothing to write.
        QTest::newRow("remember what it holds") << QStringList{"remember a", "retain a"} << QStringList{"a"} << false;
        // retainOnly is called before the store knows of the entry for a.txt. It still has to
        // apply to it, so a.txt is gone when the load is done.
        QTest::newRow("retain only a later copy") << QStringList{"remember b", "retain b"} << QStringList{"b"} << true;
        QTest::newRow("remove all") << QStringList{"remove all"} << QStringList() << true;
        // The order of the steps counts: the removal covers what the file holds, and b.txt,
        // remembered after it, stays.
        QTest::newRow("remove all, then remember")
            << QStringList{"remove all", "remember b"} << QStringList{"b"} << true;
    }
    void changesDuringTheLoadApplyOverTheFile() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, kept);
        QFETCH(bool, written);
        QTemporaryDir tmp;
        const auto pathOf = [&tmp](const QString& name) { return tmp.filePath(name + QStringLiteral(".txt")); };
        writeFile(pathOf(QStringLiteral("a")), "a");
        writeFile(pathOf(QStringLiteral("b")), "b");
        const QString data = tmp.filePath(QStringLiteral("data"));
        {
            // Writes the stored file with a store of its own, which is gone before the second one
            // starts to read.
            FileAccessStore first(data);
            first.remember({QUrl::fromLocalFile(pathOf(QStringLiteral("a")))});
        }
        const QByteArray stored = readFile(data + QStringLiteral("/file-access.json"));
        QVERIFY(!stored.isEmpty());

        QThread* readOn = nullptr;
        FileAccessStore store(data, FileBookmarkOperations::defaults(), {},
                              [&readOn](const QString& path, qint64 limit) {
                                  // Set on the thread that does the reading and looked at only
                                  // after isLoaded() has turned true, when the reading is over.
                                  readOn = QThread::currentThread();
                                  return LocalFiles::readRegularFile(path, limit);
                              });
        // The constructor must return before the file has been taken in. The steps below rely on
        // this, since they are meant to come in ahead of the contents.
        QVERIFY(!store.isLoaded());
        for (const QString& step : std::as_const(steps)) {
            // The last word of a step is the file's short name: "remember b" gives "b". "remove
            // all" gives "all", which its branch does not use.
            const QString name = step.section(QLatin1Char(' '), -1);
            if (step.startsWith(QLatin1String("remember"))) {
                store.remember({QUrl::fromLocalFile(pathOf(name))});
            } else if (step.startsWith(QLatin1String("retain"))) {
                store.retainOnly({fileURL(pathOf(name))});
            } else {
                // During the load this reports no error, although the removal reaches the file
                // only later.
                QCOMPARE(store.removeAll(), std::nullopt);
            }
        }
        // Whatever the steps were, the file still holds its old bytes at this point: a save made
        // now would lose entries that have not been read yet.
        QCOMPARE(readFile(store.storagePath()), stored);
        QTRY_VERIFY(store.isLoaded());
        QVERIFY(readOn);
        QVERIFY(readOn != QThread::currentThread());

        QStringList keys;
        for (const QString& name : std::as_const(kept)) {
            keys.append(key(pathOf(name)));
        }
        QStringList saved = storedObject(store).keys();
        saved.sort();
        keys.sort();
        QCOMPARE(saved, keys);
        // Compares bytes and not just keys, which also catches a needless rewrite that changes the
        // text but not the entries.
        QCOMPARE(readFile(store.storagePath()) != stored, written);
    }

    // A file past the size limit is never read: it stays byte for byte, no save replaces it, and it is told.
    void fileOverTheLimitIsKeptUnreadAndTold() {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("file-access.json"));
        const QString file = tmp.filePath(QStringLiteral("a.txt"));
        writeFile(file, "a");
        // The text lacks its closing brace, so a store that read it would find it damaged and move
        // it aside. Being told tooLarge instead shows that the size is checked first.
        writeFile(path, R"({"\/a":"YQ==")");
        {
            // Sparse: the test writes no 64 MiB.
            QFile grown(path);
            // One byte past the limit is the smallest size that has to be refused.
            QVERIFY(grown.resize(FileAccessStore::largestFileBytes + 1));
        }
        const QByteArray before = readFile(path);
        QList<QPair<QString, FileAccessStore::Kept>> told;
        qint64 readBytes = 0;
        FileAccessStore store(
            tmp.path(), FileBookmarkOperations::defaults(),
            [&told](const QString& where, FileAccessStore::Kept kept) {
                told.append({where, kept});
            },
            [&readBytes](const QString& where, qint64 limit) {
                LocalFiles::ReadResult read = LocalFiles::readRegularFile(where, limit);
                // Records how much data the reader handed over; a refusal carries no data and
                // counts as 0.
                readBytes = read.data ? read.data->size() : 0;
                return read;
            });
        QTRY_VERIFY(store.isLoaded());
        QCOMPARE(told, (QList<QPair<QString, FileAccessStore::Kept>>{{path, FileAccessStore::Kept::tooLarge}}));
        QCOMPARE(readBytes, 0);

        QCOMPARE(store.status(fileURL(file)), FileAccessStatus::accessible);
        store.remember({QUrl::fromLocalFile(file)});
        // The save fails although the folder is writable and the disk has room, because saving
        // would replace contents that nobody has read.
        QCOMPARE(store.removeAll(), FileAccessError::persistence());
        QCOMPARE(readFile(path), before);
        // The pattern also matches a copy set aside or a temporary file beside the original, so a
        // single name means that none was made.
        QCOMPARE(QDir(tmp.path()).entryList({QStringLiteral("file-access*")}, QDir::AllEntries | QDir::System),
                 QStringList{QStringLiteral("file-access.json")});
    }
};

QUILLFEN_TEST(FileAccessStoreTest)
#include "FileAccessStoreTest.moc"
