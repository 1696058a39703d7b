/*
 * Exercises LocalFiles against real temporary folders: atomic writes, reads, setting files aside,
 * cleaning up leftovers and securing folders. Failures come from two sources: a SystemCalls table
 * with one call swapped for a failing one, and a small disk that is really full. After an
 * operation the tests look at the folder as well as the result, comparing contents, modes and
 * often the full listing, so a stray temporary or a touched link target shows up. Each test builds
 * its own folder or disk, so they can run in any order.
 */
#include "Platform/LocalFiles.h"
#include "Support/SmallDisk.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How an injected write goes wrong.
enum class Fault { none, interruptedOnce, noSpaceAtOnce, noSpaceAfterSomeBytes, writesNothing, syncFails, renameFails };

// Starts from the real system calls and changes what the fault needs, so the rest of the save runs
// against the real file system.
LocalFiles::SystemCalls failing(Fault fault) {
    LocalFiles::SystemCalls calls = LocalFiles::SystemCalls::real();
    // The closure holds its state through shared pointers, so copies of it count together and the
    // lambda can change the state without being mutable.
    auto written = std::make_shared<size_t>(0);
    auto interrupted = std::make_shared<bool>(false);
    calls.write = [fault, written, interrupted](int fd, const void* bytes, size_t size) -> ssize_t {
        switch (fault) {
        case Fault::interruptedOnce:
            // The flag lets the interruption happen once. The retry then falls through to the real
            // write, so a writer that repeats the call after EINTR succeeds.
            if (!*interrupted) {
                *interrupted = true;
                errno = EINTR;
                return -1;
            }
            break;
        case Fault::noSpaceAtOnce:
            errno = ENOSPC;
            return -1;
        case Fault::noSpaceAfterSomeBytes:
            // Short writes, then the disk is full: only the first few bytes ever arrive.
            if (*written >= 5) {
                errno = ENOSPC;
                return -1;
            }
            // Two bytes at most per call: the tally goes 0, 2, 4, 6, and the fourth call finds 6
            // >= 5 and fails. Six bytes are in the file by then.
            size = std::min<size_t>(size, 2);
            break;
        case Fault::writesNothing:
            // Zero is neither progress nor an error, and errno is not set. A writer that simply
            // loops until all bytes are gone would spin forever here.
            return 0;
        default:
            break;
        }
        // A real failure returns -1 and is counted as 0 below, since adding it as a size_t would
        // wrap the tally.
        const ssize_t done = ::write(fd, bytes, size);
        *written += size_t(std::max<ssize_t>(done, 0));
        return done;
    };
    // Here all bytes were written but the sync reports an error, so the save must count as failed
    // before the old file is given up.
    if (fault == Fault::syncFails) {
        calls.fsync = [](int) {
            errno = EIO;
            return -1;
        };
    }
    // The rename is what puts the new content in place. When it fails, a complete temporary exists
    // and has to be removed again.
    if (fault == Fault::renameFails) {
        calls.rename = [](const char*, const char*) {
            errno = EXDEV;
            return -1;
        };
    }
    return calls;
}

// Permission bits of the path itself, or -1 if it can't be examined. lstat keeps a link from being
// answered with its target's mode, and the mask drops the file type: 0100600 becomes 0600.
int modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Hidden brings in dot-named temporaries, System brings in pipes and dangling links, which a plain
// listing would leave out. Sorting by name gives the fixed order the comparisons rely on.
QStringList everythingIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

Q_DECLARE_METATYPE(Fault)

// The program's files are replaced whole or not at all, and reading or securing them never follows
// a link or waits on a pipe.
class LocalFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first two rows must end with the new content. The others break the save at different
    // points, and all of them must leave the old content.
    void writeThatDoesNotReachTheDiskKeepsThePreviousFile_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("no fault") << Fault::none << true;
        QTest::newRow("interrupted, then written") << Fault::interruptedOnce << true;
        QTest::newRow("disk full at the first byte") << Fault::noSpaceAtOnce << false;
        QTest::newRow("disk full after a few bytes") << Fault::noSpaceAfterSomeBytes << false;
        QTest::newRow("write takes nothing") << Fault::writesNothing << false;
        QTest::newRow("sync fails") << Fault::syncFails << false;
        QTest::newRow("rename fails") << Fault::renameFails << false;
    }
    void writeThatDoesNotReachTheDiskKeepsThePreviousFile() {
        QFETCH(Fault, fault);
        QFETCH(bool, succeeds);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.json"));
        writeFile(path, "previous content");
        // Far longer than the old content and made of one letter, so a partly written or mixed
        // file can't pass for either version. It also leaves plenty to write after a short write.
        const QByteArray replacement(100000, 'n');

        // An empty optional means success; otherwise it holds the error text.
        const std::optional<QString> error = LocalFiles::writeAtomically(path, replacement, 0600, failing(fault));
        QCOMPARE(!error, succeeds);
        QCOMPARE(readFile(path), succeeds ? replacement : QByteArray("previous content"));
        // Nothing of a failed attempt stays behind.
        QCOMPARE(everythingIn(dir.path()), QStringList{QStringLiteral("store.json")});
        // The message has to name the file the caller asked for.
        if (error) {
            QVERIFY2(error->contains(QStringLiteral("store.json")), qPrintable(*error));
        }
    }

    // The mode is exact from the first byte on, whatever the umask and the previous file had.
    void modeIsExactAndLinksAreReplaced() {
        QTemporaryDir dir;
        // With a umask of 0 nothing is filtered from the requested mode, so a file created too
        // open would show. The mask belongs to the whole process, so the old value is kept and put
        // back.
        const mode_t mask = ::umask(0);
        const QString path = dir.filePath(QStringLiteral("file-access.json"));
        writeFile(path, "old");
        // Qt's permission flags use one hex digit each for owner, user, group and other, so 0x6666
        // is mode 0666. The new file must not inherit it.
        QFile::setPermissions(path, QFileDevice::Permissions(0x6666));
        // No mode is given here, and the check below expects the default to be 0600.
        QCOMPARE(LocalFiles::writeAtomically(path, "new"), std::nullopt);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(LocalFiles::writeAtomically(path, "entry", 0644), std::nullopt);
        QCOMPARE(modeOf(path), 0644);
        ::umask(mask);

        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        writeFile(elsewhere, "not ours");
        const QString link = dir.filePath(QStringLiteral("linked.json"));
        QVERIFY(QFile::link(elsewhere, link));
        // The write must replace the link itself: the file it pointed at keeps its content, and
        // the path becomes a regular file.
        QCOMPARE(LocalFiles::writeAtomically(link, "ours"), std::nullopt);
        QCOMPARE(readFile(elsewhere), QByteArray("not ours"));
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(readFile(link), QByteArray("ours"));
    }

    // A write takes the place of nothing, a regular file or a link to either (the link itself is
    // replaced); a pipe, a folder or a link to one stays as it is and the write is refused.
    void writeReplacesOnlyRegularFilesOrNothing_data() {
        // The test builds its fixture from this text. What follows "link to " is the name of one
        // of the targets it creates.
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("written");
        QTest::newRow("nothing") << QStringLiteral("nothing") << true;
        QTest::newRow("regular file") << QStringLiteral("regular") << true;
        QTest::newRow("link to a regular file") << QStringLiteral("link to regular") << true;
        QTest::newRow("dangling link") << QStringLiteral("dangling link") << true;
        QTest::newRow("pipe") << QStringLiteral("pipe") << false;
        QTest::newRow("link to a pipe") << QStringLiteral("link to pipe") << false;
        QTest::newRow("folder") << QStringLiteral("folder") << false;
        QTest::newRow("link to a folder") << QStringLiteral("link to folder") << false;
    }
    void writeReplacesOnlyRegularFilesOrNothing() {
        QFETCH(QString, place);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quillfen.conf"));
        // The three possible link targets are made for every row, so the end of the test can check
        // that they were left alone.
        const QString regular = dir.filePath(QStringLiteral("regular"));
        writeFile(regular, "theirs");
        const QString pipe = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString folder = dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(folder));
        if (place == QLatin1String("regular")) {
            writeFile(path, "old");
        } else if (place == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (place == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (place.startsWith(QLatin1String("link to ")) || place == QLatin1String("dangling link")) {
            // "link to " is 8 characters long, so "link to pipe" gives "pipe". The name "gone" is
            // never created, which makes that link dangle.
            const QString target = place == QLatin1String("dangling link") ? dir.filePath(QStringLiteral("gone"))
                                                                           : dir.filePath(place.mid(8));
            QVERIFY(QFile::link(target, path));
        }
        // Asked before the write, while the fixture is still in place: mayReplace must give the
        // same answer that writeAtomically then acts on.
        QCOMPARE(LocalFiles::mayReplace(path), written);

        const std::optional<QString> error = LocalFiles::writeAtomically(path, "ours");
        QCOMPARE(!error, written);
        const QFileInfo after(path);
        if (written) {
            QVERIFY(after.isFile() && !after.isSymLink());
            QCOMPARE(readFile(path), QByteArray("ours"));
        } else {
            QVERIFY2(error->contains(QStringLiteral("not a regular file")), qPrintable(*error));
            // A refused link must still be a link. isFile follows links, so the next check also
            // covers what the link leads to.
            QCOMPARE(after.isSymLink(), place.startsWith(QLatin1String("link to ")));
            QVERIFY(!after.isFile());
        }
        // What a link pointed at is never written through.
        QCOMPARE(readFile(regular), QByteArray("theirs"));
        QCOMPARE(QFileInfo(pipe).isFile(), false);
        QVERIFY(QFileInfo(folder).isDir());
        // A write that followed the link to the folder might have left a file inside it.
        QVERIFY(QDir(folder).isEmpty());
    }

    // On a real full disk the bytes go missing at write time; the old file must survive that.
    void fullDiskKeepsThePreviousFile() {
        // Mounting needs rights that a test machine may not grant, so the test is skipped there
        // instead of failing.
        SmallDisk disk;
        if (!disk.mounted()) {
            QSKIP("mounting a small tmpfs is not permitted here");
        }
        const QString path = disk.filePath(QStringLiteral("store.json"));
        const QByteArray first(10000, 'a');
        QCOMPARE(LocalFiles::writeAtomically(path, first), std::nullopt);
        // The 10000 bytes are already stored when the space is used up, so the next save of 20000
        // has no room.
        QVERIFY(disk.fill());
        const std::optional<QString> error = LocalFiles::writeAtomically(path, QByteArray(20000, 'b'));
        QVERIFY(error);
        // The system's own text for ENOSPC must reach the message, so the reason for the failure
        // isn't lost on the way.
        QVERIFY2(error->contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(*error));
        QCOMPARE(readFile(path), first);
        // The filler takes up the space and the store is the old one; a third name would be an
        // abandoned temporary.
        QCOMPARE(everythingIn(disk.path()), (QStringList{QStringLiteral(".filler"), QStringLiteral("store.json")}));

        // With space again the same write goes through, so the failed attempt left nothing that
        // blocks a later one.
        disk.release();
        QCOMPARE(LocalFiles::writeAtomically(path, QByteArray(20000, 'b')), std::nullopt);
        QCOMPARE(readFile(path).size(), 20000);
    }

    // What a crash in the middle of a save leaves is removed once it is old; a fresh one may be a write still going, a
    // link or another file's temporary is not ours to remove.
    void leftoverTemporariesGoOnceOld() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.json"));
        writeFile(path, "{}");
        // Two hours back, against the one-hour limit passed below.
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-7200);
        // The time is set after the content is written, because writing would move the
        // modification time back to now. setFileTime works on an open file.
        const auto make = [&dir, &old](const QString& name, bool aged) {
            const QString made = dir.filePath(name);
            writeFile(made, "partial");
            QFile file(made);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(aged ? old : QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime));
        };
        // Of these four, the first alone is to go. The second is too fresh, the third belongs to
        // images.json, and the fourth is old and shares the prefix but has a suffix of another
        // form.
        make(QStringLiteral(".store.json.a1B2c3"), true);
        make(QStringLiteral(".store.json.Zz9Yy8"), false);
        make(QStringLiteral(".images.json.a1B2c3"), true);
        make(QStringLiteral(".store.json.backup-old"), true);
        const QString target = dir.filePath(QStringLiteral("elsewhere"));
        make(QStringLiteral("elsewhere"), true);
        // The target is old, so code that took the age through the link would find it ready for
        // removal.
        QVERIFY(QFile::link(target, dir.filePath(QStringLiteral(".store.json.q0q0q0"))));

        LocalFiles::removeLeftoverTemporaries(path, std::chrono::hours(1));
        QCOMPARE(everythingIn(dir.path()),
                 (QStringList{QStringLiteral(".images.json.a1B2c3"), QStringLiteral(".store.json.Zz9Yy8"),
                              QStringLiteral(".store.json.backup-old"), QStringLiteral(".store.json.q0q0q0"),
                              QStringLiteral("elsewhere"), QStringLiteral("store.json")}));
        QCOMPARE(readFile(path), QByteArray("{}"));
    }

    // A result has three outcomes: data, missing, or neither, which means something is there that
    // can't be read as a regular file.
    void readsOnlyRegularFiles() {
        QTemporaryDir dir;
        const QString regular = dir.filePath(QStringLiteral("store.json"));
        writeFile(regular, "{}");
        const QString pipe = dir.filePath(QStringLiteral("pipe.json"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString linked = dir.filePath(QStringLiteral("linked.json"));
        QVERIFY(QFile::link(regular, linked));
        const QString dangling = dir.filePath(QStringLiteral("dangling.json"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), dangling));

        // Directly or through a link, the regular file's bytes come back.
        QCOMPARE(LocalFiles::readRegularFile(regular).data, std::optional<QByteArray>("{}"));
        QCOMPARE(LocalFiles::readRegularFile(linked).data, std::optional<QByteArray>("{}"));
        QElapsedTimer waited;
        waited.start();
        // A plain read-only open of a pipe waits until somebody opens it for writing, and nobody
        // does here.
        const LocalFiles::ReadResult fromPipe = LocalFiles::readRegularFile(pipe);
        QVERIFY(!fromPipe.data && !fromPipe.missing);
        // A blocking open would hang here for good; anything near a second means it waited.
        QVERIFY(waited.elapsed() < 1000);
        const LocalFiles::ReadResult fromFolder = LocalFiles::readRegularFile(dir.path());
        QVERIFY(!fromFolder.data && !fromFolder.missing);
        const LocalFiles::ReadResult fromDangling = LocalFiles::readRegularFile(dangling);
        // The link exists although its target doesn't, so this is not reported as missing.
        QVERIFY(!fromDangling.data && !fromDangling.missing);
        QVERIFY(LocalFiles::readRegularFile(dir.filePath(QStringLiteral("absent"))).missing);
        // A path below a regular file can't exist, so it counts as missing just like an absent
        // name.
        QVERIFY(LocalFiles::readRegularFile(regular + QStringLiteral("/below")).missing);
    }

    // Setting a file aside never writes over another set aside before, also within the same second,
    // and moves a link as a link.
    void keptAsideFilesNeverReplaceEachOther() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state.json"));
        const QString target = dir.filePath(QStringLiteral("target"));
        writeFile(target, "target");
        QStringList aside;
        // The rounds follow each other at once, so names built from the time alone could collide.
        // The last round puts a link at the path instead of a file.
        for (const QByteArray& contents : {QByteArray("first"), QByteArray("second"), QByteArray("link")}) {
            if (contents == "link") {
                QVERIFY(QFile::link(target, path));
            } else {
                writeFile(path, contents);
            }
            const std::optional<QString> moved = LocalFiles::keepAside(path, QStringLiteral("unreadable"));
            QVERIFY(moved);
            // exists follows links and is false for a dangling one, so isSymLink is asked too.
            QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
            // The reason goes between base name and extension: state.json becomes
            // state.unreadable-, something unique, then .json.
            QVERIFY(QFileInfo(*moved).fileName().startsWith(QLatin1String("state.unreadable-")));
            QVERIFY(moved->endsWith(QLatin1String(".json")));
            QVERIFY(!aside.contains(*moved));
            aside.append(*moved);
        }
        QCOMPARE(readFile(aside.at(0)), QByteArray("first"));
        QCOMPARE(readFile(aside.at(1)), QByteArray("second"));
        // The link still points at the same target, so it was moved and not turned into a copy.
        QCOMPARE(QFileInfo(aside.at(2)).symLinkTarget(), target);
        // The last round moved the path away, so there is nothing left to set aside and the result
        // is empty.
        QCOMPARE(LocalFiles::keepAside(path, QStringLiteral("unreadable")), std::nullopt);
    }

    // A copy of something about to be replaced goes beside it under keepAside's naming, owner-only,
    // never over anything; the same bytes found again use the copy made before.
    void copiesAsideAreKeptOncePerContent() {
        // copyAside is given the bytes, not a file to read: nothing exists at this path before or
        // after. The path supplies just the folder and the name.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("norvash.modelLibrary.v1.json"));
        const std::optional<QString> first =
            LocalFiles::copyAside(path, QStringLiteral("unreadable"), "{\"models\":[x");
        QVERIFY(first);
        // The name has several dots, and the reason goes before the last extension only.
        QVERIFY(QFileInfo(*first).fileName().startsWith(QLatin1String("norvash.modelLibrary.v1.unreadable-")));
        QVERIFY(first->endsWith(QLatin1String(".json")));
        QCOMPARE(readFile(*first), QByteArray("{\"models\":[x"));
        QCOMPARE(modeOf(*first), 0600);
        QVERIFY(!QFileInfo::exists(path));

        QCOMPARE(LocalFiles::copyAside(path, QStringLiteral("unreadable"), "{\"models\":[x"), first);
        // One byte differs, so the content is new and gets its own file, with the first copy
        // untouched.
        const std::optional<QString> other =
            LocalFiles::copyAside(path, QStringLiteral("unreadable"), "{\"models\":[y");
        QVERIFY(other && *other != *first);
        QCOMPARE(readFile(*first), QByteArray("{\"models\":[x"));
        QCOMPARE(readFile(*other), QByteArray("{\"models\":[y"));
        // Nothing is left behind but the two copies.
        QCOMPARE(everythingIn(dir.path()).size(), 2);

        // A link of that naming is not taken for an earlier copy.
        const QString target = dir.filePath(QStringLiteral("target"));
        writeFile(target, "same");
        // Read through the link, the content would equal the bytes passed next. Accepting it would
        // leave the caller relying on a file that lives elsewhere.
        QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("norvash.modelLibrary.v1.unreadable-1.json"))));
        const std::optional<QString> third = LocalFiles::copyAside(path, QStringLiteral("unreadable"), "same");
        QVERIFY(third && !QFileInfo(*third).isSymLink());
        QCOMPARE(readFile(*third), QByteArray("same"));
        // The folder "gone" doesn't exist, so no copy can be made and the result is empty.
        QCOMPARE(LocalFiles::copyAside(dir.filePath(QStringLiteral("gone/x.json")), QStringLiteral("unreadable"), "x"),
                 std::nullopt);
    }

    void securingAFolderNeverFollowsALink() {
        QTemporaryDir dir;
        const QString shared = dir.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        // 0x7755 in Qt's flags is mode 0755, the value that must survive below.
        QFile::setPermissions(shared, QFileDevice::Permissions(0x7755));
        const QString images = dir.filePath(QStringLiteral("data/images"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
        QVERIFY(QFile::link(shared, images));

        // A link to a folder is accepted as the place for images, but the mode of the folder
        // behind it stays 0755. Asking for the mode change directly on the link is refused.
        QVERIFY(LocalFiles::makeOwnerOnlyFolder(images));
        QVERIFY(!LocalFiles::setModeWithoutFollowing(images, 0700));
        QCOMPARE(modeOf(shared), 0755);

        const QString made = dir.filePath(QStringLiteral("new/nested"));
        QVERIFY(LocalFiles::makeOwnerOnlyFolder(made));
        // The parent created on the way is owner-only as well, not just the last folder.
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("new"))), 0700);
        QCOMPARE(modeOf(made), 0700);
        QFile::setPermissions(made, QFileDevice::Permissions(0x7755));
        // For a real folder that already exists, the call tightens the mode from 0755 back to
        // 0700.
        QVERIFY(LocalFiles::makeOwnerOnlyFolder(made));
        QCOMPARE(modeOf(made), 0700);
    }
};

QUILLFEN_TEST(LocalFilesTest)
#include "LocalFilesTest.moc"
