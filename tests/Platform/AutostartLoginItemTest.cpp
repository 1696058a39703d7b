/*
 * Checks the login autostart entry against real files in a temporary folder: what gets written,
 * how entries already in place are judged, and what a switch-on logs. The cases share one entry
 * path, so each must leave it free for the next. AutostartLoginItem is driven directly for status,
 * registering and unregistering, while LaunchAtLogin::set is used where the outcome has to show in
 * the log.
 */
#include "Platform/X11/AutostartLoginItem.h"
#include "Platform/Offline/RecordingSystemLog.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"
#include "Util/LaunchAtLogin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// QTest stores data columns as meta types, so the status needs this before addColumn and QFETCH
// can carry it.
Q_DECLARE_METATYPE(LoginItem::Status)

namespace {} // namespace

// The autostart entry is what the desktop session reads at login: its path and content matter.
class AutostartLoginItemTest : public QObject {
    Q_OBJECT
private:
    // Made once for the whole test object, so whatever a case leaves here is still there for the
    // next one.
    QTemporaryDir config;
    const QString binary = QStringLiteral("/opt/Quillfen/quillfen");

    QString entryPath() const { return config.filePath(QStringLiteral("autostart/quillfen.desktop")); }

private Q_SLOTS:
    // Runs after every case and data row. It takes away a file, pipe or link, but QFile::remove
    // does not delete a folder.
    void cleanup() { QFile::remove(entryPath()); }

    void entryLivesInTheConfigHome() {
        // An unset variable reads as empty and is put back as set but empty, which the XDG base
        // directory rules treat alike.
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QCOMPARE(AutostartLoginItem::defaultEntryPath(), entryPath());
        qputenv("XDG_CONFIG_HOME", saved);
    }

    void registerWritesTheEntryAndUnregisterRemovesIt() {
        AutostartLoginItem item(entryPath(), binary);
        QCOMPARE(item.status(), LoginItem::Status::NotRegistered);

        // An empty optional means success; a failure would carry a value.
        QCOMPARE(item.registerItem(), std::nullopt);
        // Compared byte for byte, so a change in key order, in the quotes around the program or in
        // the last newline fails here.
        QCOMPARE(readFile(entryPath()), QByteArray("[Desktop Entry]\n"
                                                   "Type=Application\n"
                                                   "Name=Quillfen\n"
                                                   "Exec=\"/opt/Quillfen/quillfen\"\n"
                                                   "Terminal=false\n"));
        QCOMPARE(item.status(), LoginItem::Status::Enabled);

        QCOMPARE(item.unregisterItem(), std::nullopt);
        QVERIFY(!QFile::exists(entryPath()));
        QCOMPARE(item.status(), LoginItem::Status::NotRegistered);
    }

    void awkwardBinaryPathStillMatches() {
        // Space, quote, dollar, backslash and percent each have a meaning in an Exec line. This is
        // a round trip: status() has to undo whatever escaping registerItem() applied and arrive
        // at the same path.
        AutostartLoginItem item(entryPath(), QStringLiteral("/home/a b/\"odd\" $dir\\100%/quillfen"));
        QCOMPARE(item.registerItem(), std::nullopt);
        QCOMPARE(item.status(), LoginItem::Status::Enabled);
    }

    void statusOfExistingEntries_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<LoginItem::Status>("status");
        // Ends in a newline, so the keys a row appends still belong to the [Desktop Entry] group.
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=Quillfen\n";
        QTest::newRow("ours") << head + "Exec=/opt/Quillfen/quillfen\n" << LoginItem::Status::Enabled;
        // Only the program decides; arguments after it do not make the entry someone else's.
        QTest::newRow("ours with arguments") << head + "Exec=\"/opt/Quillfen/quillfen\" --hidden\n"
                                             << LoginItem::Status::Enabled;
        QTest::newRow("hidden") << head + "Exec=/opt/Quillfen/quillfen\nHidden=true\n"
                                << LoginItem::Status::NotRegistered;
        QTest::newRow("switched off in the session settings")
            << head + "Exec=/opt/Quillfen/quillfen\nX-GNOME-Autostart-enabled=false\n"
            << LoginItem::Status::NotRegistered;
        // The same file name in another folder is not enough: the whole path has to equal
        // `binary`.
        QTest::newRow("another copy of the program") << head + "Exec=/usr/bin/quillfen\n"
                                                     << LoginItem::Status::NotRegistered;
        QTest::newRow("no Exec") << head << LoginItem::Status::NotRegistered;
        // Keys count only in the [Desktop Entry] group, so this Hidden=true switches nothing off.
        QTest::newRow("hidden only in another group")
            << head + "Exec=/opt/Quillfen/quillfen\n[Desktop Action x]\nHidden=true\n"
            << LoginItem::Status::Enabled;
    }

    void statusOfExistingEntries() {
        QFETCH(QByteArray, contents);
        QFETCH(LoginItem::Status, status);
        writeFile(entryPath(), contents);
        AutostartLoginItem item(entryPath(), binary);
        QCOMPARE(item.status(), status);
    }

    // What stands in the entry's place and is no file is never waited on: a pipe (opened by a writer
    // only after a while, which a blocking read would wait for) or a folder. Switching on leaves
    // each as it is and is logged as failed.
    void somethingElseInTheEntrysPlaceIsNotWaitedOn_data() {
        QTest::addColumn<QString>("place");
        QTest::newRow("pipe") << QStringLiteral("pipe");
        QTest::newRow("link to a pipe") << QStringLiteral("link to pipe");
        QTest::newRow("folder") << QStringLiteral("folder");
    }
    void somethingElseInTheEntrysPlaceIsNotWaitedOn() {
        QFETCH(QString, place);
        // Neither mkfifo nor a link creates missing parent folders.
        QVERIFY(QDir().mkpath(QFileInfo(entryPath()).path()));
        const QString pipe = config.filePath(QStringLiteral("pipe"));
        if (place == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(entryPath()).constData(), 0600), 0);
        } else if (place == QLatin1String("link to pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            QVERIFY(QFile::link(pipe, entryPath()));
        } else {
            QVERIFY(QDir().mkpath(entryPath()));
        }
        std::atomic<bool> done{false};
        // Lets code that wrongly waits on the pipe go after two seconds, so that it fails below.
        std::thread late([&] {
            // 100 steps of 20 ms make the two seconds; a finished test ends the wait early.
            for (int step = 0; step < 100 && !done; ++step) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // Repeats because the code under test may open the pipe more than once, and each
            // blocked open needs a writer of its own.
            while (!done) {
                // Without O_NONBLOCK this thread would itself hang on a pipe that nobody reads.
                // With it, the open fails at once and is tried again.
                const int fd = ::open(QFile::encodeName(entryPath()).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        AutostartLoginItem item(entryPath(), binary);
        RecordingSystemLog log;
        QElapsedTimer waited;
        waited.start();
        QCOMPARE(item.status(), LoginItem::Status::NotRegistered);
        LaunchAtLogin::set(true, item, log);
        const qint64 elapsed = waited.elapsed();
        // Must be set before the join, as the thread's second loop ends on nothing else.
        done = true;
        late.join();
        // A blocked read is let go after two seconds at the earliest, so staying under one second
        // shows that nothing waited.
        QVERIFY2(elapsed < 1000, qPrintable(QStringLiteral("waited %1 ms").arg(elapsed)));
        QCOMPARE(log.lines.size(), 1);
        // isSymLink looks at the link itself, so these two checks show that the link or folder was
        // not replaced by a written file.
        QCOMPARE(QFileInfo(entryPath()).isSymLink(), place == QLatin1String("link to pipe"));
        QCOMPARE(QFileInfo(entryPath()).isDir(), place == QLatin1String("folder"));
        // A pipe left behind would make a later mkfifo at this path fail.
        QFile::remove(pipe);
        // Clears the folder row, which cleanup() cannot.
        QDir(entryPath()).removeRecursively();
    }

    // Switching on over an entry the session switched off writes ours in its place.
    void switchingOnReplacesADisabledEntry() {
        writeFile(entryPath(), "[Desktop Entry]\nExec=/opt/Quillfen/quillfen\nHidden=true\n");
        AutostartLoginItem item(entryPath(), binary);
        RecordingSystemLog log;
        LaunchAtLogin::set(true, item, log);
        QCOMPARE(item.status(), LoginItem::Status::Enabled);
        // The old entry is replaced as a whole; a kept Hidden line would leave it switched off.
        QVERIFY(!readFile(entryPath()).contains("Hidden"));
        QVERIFY(log.lines.isEmpty());
    }

    void failureToWriteIsLogged() {
        // A file where the autostart folder should be: nothing can be written under it.
        writeFile(config.filePath(QStringLiteral("blocked")), "not a folder");
        // The parent of this path is a regular file, so the folder can be neither created nor
        // entered.
        AutostartLoginItem item(config.filePath(QStringLiteral("blocked/quillfen.desktop")), binary);
        RecordingSystemLog log;
        LaunchAtLogin::set(true, item, log);
        QCOMPARE(log.lines.size(), 1);
        QVERIFY(log.lines.first().startsWith(QStringLiteral("Quillfen: LaunchAtLogin toggle failed: ")));
        // Longer than the bare prefix, so some reason follows it.
        QVERIFY(log.lines.first().size() > QStringLiteral("Quillfen: LaunchAtLogin toggle failed: ").size());
        QCOMPARE(item.status(), LoginItem::Status::NotRegistered);
    }
};

QUILLFEN_TEST(AutostartLoginItemTest)
#include "AutostartLoginItemTest.moc"
