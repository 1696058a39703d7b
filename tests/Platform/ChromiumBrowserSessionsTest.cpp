/*
 * Builds fake Chromium-family installs in a temporary folder and checks which of them count as
 * running, which session files are read and where tab titles come from. An install looks alive
 * through a SingletonLock link whose target is a host name and a process id, so most cases lock
 * with the test's own process. Session files are either made with SnssWriter or copied from a
 * recorded profile. Reads that might hang on a named pipe go through readsWithoutWaiting(), which
 * turns a hang into a failed check.
 */
#include "Platform/X11/ChromiumBrowserSessions.h"
#include "Platform/SnssWriter.h"
#include "Platform/X11/ChromiumHistoryTitles.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Handed to the code under test as this machine's name, so lock owners can be written without
// knowing the real one.
const QString host = QStringLiteral("testhost");
// A Chromium 156 profile with two tabs open: its session file names their addresses only, its
// History keeps their titles.
const QString chromium156 = QStringLiteral(QUILLFEN_TEST_DATA "/chromium-sessions/chromium-156/");
const QString chromium156Session = QStringLiteral("Session_13442006127313897");
// In tab order: alpha.html first, then beta.html.
const QStringList chromium156Titles{QStringLiteral("Alpha Project Overview"), QStringLiteral("Beta Release Checklist")};

// The smallest useful session: window 1 holds tab 2, which has a single navigation at index 0.
QByteArray session(const QByteArray& url) {
    return SnssWriter().tabWindow(1, 2).navigation(2, 0, url, QStringLiteral("Page")).data;
}

// The owner is stored as the link's target, which is plain text and need not exist as a file. Any
// earlier lock is removed first, since QFile::link does not overwrite.
void lock(const QString& folder, const QString& owner) {
    QDir().mkpath(folder);
    QFile::remove(folder + QStringLiteral("/SingletonLock"));
    QVERIFY(QFile::link(owner, folder + QStringLiteral("/SingletonLock")));
}

// Names a process that is certain to be alive while the test runs, such as testhost-4321.
QString ownLock() {
    return host + QStringLiteral("-") + QString::number(QCoreApplication::applicationPid());
}

// Runs the read on a thread of its own; false when it was still waiting after a while, which a
// pipe at `path` would make it do (the pipe is then let go, so that the thread ends).
bool readsWithoutWaiting(const QString& path, const std::function<void()>& read) {
    // Atomic because the reading thread sets it while this one polls it.
    std::atomic_bool done{false};
    std::thread reader([&] {
        read();
        done = true;
    });
    // qWaitFor keeps processing events and returns true as soon as the flag is set, so a quick
    // read does not cost the full three seconds.
    const bool blocked = !QTest::qWaitFor([&] { return done.load(); }, 3000);
    if (blocked) {
        // A writer that opens and closes the pipe ends a read stuck on it.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK the open fails at once if no reader holds the pipe, and then there is
        // nothing to close.
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // `read` writes into variables of the caller, so the thread must have ended before this
    // returns. After the join the caller can look at them without a lock.
    reader.join();
    return !blocked;
}

// One field of every tab read, in order.
QStringList tabs(const BrowserSessionRead& read, QString BrowserSessionTab::*field) {
    // The member pointer picks the field, so addresses and titles are gathered in the same window
    // and tab order and can be compared by position.
    QStringList list;
    for (const BrowserSessionWindow& window : read.windows) {
        for (const BrowserSessionTab& tab : window.tabs) {
            list.append(tab.*field);
        }
    }
    return list;
}

QStringList urls(const BrowserSessionRead& read) {
    return tabs(read, &BrowserSessionTab::url);
}

QStringList titles(const BrowserSessionRead& read) {
    return tabs(read, &BrowserSessionTab::title);
}

} // namespace

// Which Chromium-family installs count as running and which of their files are read, over a fake
// configuration folder and a fake home.
class ChromiumBrowserSessionsTest : public QObject {
    Q_OBJECT
private:
    // Held by pointer so that init() can replace it; letting go of the old folder deletes it with
    // everything in it.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ChromiumBrowserSessions> sessions;

    QString config(const QString& path) const { return dir->filePath(QStringLiteral("config/") + path); }

private Q_SLOTS:
    // Runs before every case and data row, so no lock, profile or session file carries over from
    // one to the next.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        sessions = std::make_unique<ChromiumBrowserSessions>(ChromiumBrowserSessions::Locations{
            dir->filePath(QStringLiteral("config")), dir->filePath(QStringLiteral("home")), host});
    }

    void runningFollowsTheLock_data() {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("running");
        QTest::newRow("this process") << ownLock() << true;
        // The process id is a live one here, so only the host name can rule the lock out.
        QTest::newRow("another host") << QStringLiteral("elsewhere-%1").arg(QCoreApplication::applicationPid())
                                      << false;
        // Above the highest process id that Linux gives out, so no process can have it.
        QTest::newRow("no such process") << host + QStringLiteral("-999999999") << false;
        QTest::newRow("not a lock") << QStringLiteral("garbage") << false;
    }
    void runningFollowsTheLock() {
        QFETCH(QString, owner);
        QFETCH(bool, running);
        lock(config(QStringLiteral("chromium")), owner);
        // Written in every row, so an empty read below comes from the lock and not from a missing
        // session file.
        writeFile(config(QStringLiteral("chromium/Default/Sessions/Session_5")), session("https://a.example/"));
        QCOMPARE(sessions->isRunning(QStringLiteral("chromium")), running);
        // A lock speaks only for the browser whose folder it lies in.
        QCOMPARE(sessions->isRunning(QStringLiteral("chrome")), false);
        QCOMPARE(sessions->isRunning(QStringLiteral("edge")), false);
        const BrowserSessionRead read = sessions->read(QStringLiteral("chromium"));
        QCOMPARE(read.running, running);
        QCOMPARE(urls(read), running ? QStringList{QStringLiteral("https://a.example/")} : QStringList{});
    }

    void aProcessThatEndedNoLongerRuns() {
        // A process whose end the test controls; its 30 seconds outlast the checks before it is
        // killed.
        QProcess sleeper;
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(sleeper.waitForStarted());
        lock(config(QStringLiteral("google-chrome")),
             host + QStringLiteral("-") + QString::number(sleeper.processId()));
        QVERIFY(sessions->isRunning(QStringLiteral("chrome")));
        sleeper.kill();
        // Also collects the ended child. Until then its process id would still exist and could
        // pass for a running process.
        QVERIFY(sleeper.waitForFinished());
        QVERIFY(!sessions->isRunning(QStringLiteral("chrome")));
    }

    // Every install of a browser adds its windows: the plain folders first, then the Flatpak ones;
    // in each, the last active profiles in their order, each from its newest session file.
    void installsProfilesAndFiles() {
        lock(config(QStringLiteral("microsoft-edge")), ownLock());
        // The order here sets the order of the windows below. The entry that climbs out of the
        // folder must add nothing and must not mark the read as incomplete.
        writeFile(config(QStringLiteral("microsoft-edge/Local State")),
                  R"({"profile":{"last_active_profiles":["Profile 2","../escape","Default"]}})");
        writeFile(config(QStringLiteral("microsoft-edge/Profile 2/Sessions/Session_900")),
                  session("https://new.example/"));
        // Written after Session_900, so picking the file written last would give the wrong
        // address.
        writeFile(config(QStringLiteral("microsoft-edge/Profile 2/Sessions/Session_80")),
                  session("https://old.example/"));
        // Passed over because this profile has files under Sessions. Default below has only a
        // Current Session, so there it is the one read.
        writeFile(config(QStringLiteral("microsoft-edge/Profile 2/Current Session")),
                  session("https://older.example/"));
        writeFile(config(QStringLiteral("microsoft-edge/Default/Current Session")),
                  session("https://default.example/"));
        // Profile 3 has a session file but is not among the last active profiles, so its address
        // must not appear.
        writeFile(config(QStringLiteral("microsoft-edge/Profile 3/Sessions/Session_1")),
                  session("https://gone.example/"));
        // A different release channel in a Flatpak folder, still counted under the one name
        // "edge".
        const QString flatpak =
            dir->filePath(QStringLiteral("home/.var/app/com.microsoft.EdgeDev/config/microsoft-edge-dev"));
        lock(flatpak, ownLock());
        // This install has no Local State, so its Default profile is read.
        writeFile(flatpak + QStringLiteral("/Default/Sessions/Session_3"), session("https://flatpak.example/"));

        const BrowserSessionRead read = sessions->read(QStringLiteral("edge"));
        QVERIFY(read.running);
        QVERIFY(!read.incomplete);
        // Profile 2 gives its newest file, Default its Current Session, and the Flatpak install
        // comes last.
        QCOMPARE(urls(read),
                 (QStringList{QStringLiteral("https://new.example/"), QStringLiteral("https://default.example/"),
                              QStringLiteral("https://flatpak.example/")}));
        QVERIFY(!sessions->isRunning(QStringLiteral("chrome")));
        // A browser outside the Chromium family is simply not running.
        QVERIFY(!sessions->isRunning(QStringLiteral("safari")));
    }

    // The profiles named in "Local State", each once, in order. What is not a regular file of a
    // sensible size names none, and a pipe in its place must not hold the reading thread.
    void localStateNamesTheProfiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("profiles");
        QTest::newRow("repeated names count once")
            << "file" << QStringList{QStringLiteral("Work"), QStringLiteral("Default"), QStringLiteral("Home")};
        // Default is what remains whenever Local State names no profile.
        QTest::newRow("a pipe") << "pipe" << QStringList{QStringLiteral("Default")};
        QTest::newRow("larger than the bound") << "large" << QStringList{QStringLiteral("Default")};
        QTest::newRow("missing") << "missing" << QStringList{QStringLiteral("Default")};
    }
    void localStateNamesTheProfiles() {
        QFETCH(QString, kind);
        QFETCH(QStringList, profiles);
        const QString folder = config(QStringLiteral("chromium"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Local State");
        // Five names with two repeats: Work, Default and Home remain, each at its first position.
        const QByteArray names = R"({"profile":{"last_active_profiles":["Work","Default","Work","Home","Default"]}})";
        if (kind == QLatin1String("file")) {
            writeFile(path, names);
        } else if (kind == QLatin1String("large")) {
            // Trailing spaces leave the JSON valid, so only the size can get it refused: it
            // exceeds the bound by the length of `names`.
            writeFile(path, names + QByteArray(ChromiumBrowserSessions::maximumLocalStateSize, ' '));
        } else if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        QStringList found;
        // The path is passed along so that a reader stuck on the pipe can be released and joined
        // before the check fails.
        QVERIFY2(readsWithoutWaiting(path, [&] { found = ChromiumBrowserSessions::profiles(folder); }),
                 "reading the profiles waited on a pipe");
        QCOMPARE(found, profiles);
    }

    // Where History cannot be read as it stands, the tabs keep empty titles (their addresses are
    // shown instead); a pipe in its place must not hold the reading thread.
    void titlesComeFromHistoryWhereTheSessionHasNone_data() {
        QTest::addColumn<QString>("history");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("the profile's History") << "fixture" << chromium156Titles;
        // One empty title for each of the two tabs; the tabs themselves are not dropped.
        QTest::newRow("no History") << "missing" << QStringList{QString(), QString()};
        QTest::newRow("a pipe") << "pipe" << QStringList{QString(), QString()};
        QTest::newRow("larger than the bound") << "large" << QStringList{QString(), QString()};
        QTest::newRow("not a database") << "garbage" << QStringList{QString(), QString()};
    }
    void titlesComeFromHistoryWhereTheSessionHasNone() {
        QFETCH(QString, history);
        QFETCH(QStringList, expected);
        const QString profile = config(QStringLiteral("chromium/Default"));
        lock(config(QStringLiteral("chromium")), ownLock());
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/Sessions")));
        QVERIFY(
            QFile::copy(chromium156 + chromium156Session, profile + QStringLiteral("/Sessions/") + chromium156Session));
        const QString path = profile + QStringLiteral("/History");
        // The "missing" row matches no branch and leaves the profile without a History.
        if (history == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (history == QLatin1String("garbage")) {
            writeFile(path, QByteArray("SQLite format 3\0") + QByteArray(8192, '\x5a'));
        } else if (history != QLatin1String("missing")) {
            // Serves both the plain row and the "large" one, which is then grown.
            QVERIFY(QFile::copy(chromium156 + QStringLiteral("History"), path));
        }
        if (history == QLatin1String("large")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // One byte past the bound. The file still begins with the real database, so the titles
            // stay empty because of its size and not because they are absent.
            QVERIFY(file.resize(ChromiumHistoryTitles::maximumFileSize + 1));
        }
        BrowserSessionRead read;
        QVERIFY2(readsWithoutWaiting(path, [&] { read = sessions->read(QStringLiteral("chromium")); }),
                 "reading the titles waited on a pipe");
        // Titles are an extra: failing to get them does not make the read incomplete, unlike an
        // unreadable session file.
        QVERIFY(!read.incomplete);
        QCOMPARE(urls(read), (QStringList{QStringLiteral("http://127.0.0.1:8766/alpha.html"),
                                          QStringLiteral("http://127.0.0.1:8766/beta.html")}));
        QCOMPARE(titles(read), expected);
    }

    // A title that the session holds (older versions write them) is the tab's own and stands;
    // every title, from either place, is cut to the bound without splitting a character.
    void aSessionTitleStandsAndEveryTitleIsCut() {
        const QString profile = config(QStringLiteral("chromium/Default"));
        lock(config(QStringLiteral("chromium")), ownLock());
        QVERIFY(QDir().mkpath(profile));
        QVERIFY(QFile::copy(chromium156 + QStringLiteral("History"), profile + QStringLiteral("/History")));
        const qsizetype bound = ChromiumBrowserSessions::maximumTitleLength;
        // The character after the run of a's takes two UTF-16 units, at positions bound - 1 and
        // bound. Cutting exactly at the bound would keep half of it, so the expected title stops
        // one unit earlier, at bound - 1.
        const QString longTitle =
            QString(bound - 1, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x93\x8E") + QStringLiteral("tail");
        // One window with three tabs: tab 2 has a title of its own although History knows the
        // address, tab 3 has an empty one and takes it from History, and tab 4 carries the
        // overlong one. The tab indexes keep them in this order.
        writeFile(profile + QStringLiteral("/Sessions/Session_1"),
                  SnssWriter()
                      .tabWindow(1, 2)
                      .navigation(2, 0, "http://127.0.0.1:8766/alpha.html", QStringLiteral("Alpha, as the tab says"))
                      .tabWindow(1, 3)
                      .tabIndex(3, 1)
                      .navigation(3, 0, "http://127.0.0.1:8766/beta.html", QString())
                      .tabWindow(1, 4)
                      .tabIndex(4, 2)
                      .navigation(4, 0, "https://long.example/", longTitle)
                      .data);
        const QStringList found = titles(sessions->read(QStringLiteral("chromium")));
        QCOMPARE(found, (QStringList{QStringLiteral("Alpha, as the tab says"), QStringLiteral("Beta Release Checklist"),
                                     QString(bound - 1, QLatin1Char('a'))}));
    }

    void anUnreadableProfileLeavesTheOthers() {
        lock(config(QStringLiteral("google-chrome")), ownLock());
        // The broken profile is named first, so the read has to go on past it to reach Work.
        writeFile(config(QStringLiteral("google-chrome/Local State")),
                  R"({"profile":{"last_active_profiles":["Default","Work"]}})");
        // The explicit length keeps the zero bytes, which a plain C string would lose from the
        // first one on.
        writeFile(config(QStringLiteral("google-chrome/Default/Sessions/Session_1")), QByteArray("SNSS\x02\0\0\0", 8));
        writeFile(config(QStringLiteral("google-chrome/Work/Sessions/Session_1")), session("https://work.example/"));
        const BrowserSessionRead read = sessions->read(QStringLiteral("chrome"));
        QVERIFY(read.running);
        // Set together with the windows that could be read, so a caller can tell a partial list
        // from a full one.
        QVERIFY(read.incomplete);
        QCOMPARE(urls(read), QStringList{QStringLiteral("https://work.example/")});
    }
};

QUILLFEN_TEST(ChromiumBrowserSessionsTest)
#include "ChromiumBrowserSessionsTest.moc"
