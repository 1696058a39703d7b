/*
 * Checks that a later launch on the same display and scope hands over to the copy that claimed
 * first, and that a claim copes with what dead, frozen or silent peers leave behind. The running
 * copy lives on the test's own thread and answers from its event loop, so that loop has to keep
 * turning while claimElsewhere runs a later launch on a pool thread. A QSignalSpy on
 * reopenRequested counts the requests that reached the running copy. The socket helpers use system
 * calls directly to create states that a well-behaved channel would not leave.
 */
#include "Platform/X11/LocalSocketInstanceChannel.h"
#include "Support/TestRegistry.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Makes the enum known to Qt's meta-type system for use as a test data column. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(InstanceChannel::Claim)

namespace {

using Claim = InstanceChannel::Claim;

// A later launch claims from its own thread (it blocks while it waits for the answer), so that
// this thread's event loop can answer it as the running copy's would.
Claim claimElsewhere(const QString& directory, const QString& display, const QString& scope,
                     int answerTimeoutMs = 3000) {
    QFuture<Claim> later = QtConcurrent::run([=] {
        // The channel is destroyed when the lambda returns, so a claim won here does not outlast
        // the call, and a second call with the same arguments can win again.
        LocalSocketInstanceChannel channel(directory, display, answerTimeoutMs);
        return channel.claim(scope);
    });
    const QDeadlineTimer deadline(15000);
    while (!later.isFinished() && !deadline.hasExpired()) {
        // qWait runs this thread's event loop, which lets the running copy accept and answer. A
        // plain sleep would leave the later launch waiting until its timeout.
        QTest::qWait(10);
    }
    // No test expects unavailable, so a launch still stuck after 15 seconds shows up as a failed
    // comparison.
    return later.isFinished() ? later.result() : Claim::unavailable;
}

// What a copy killed while running leaves: a socket file nobody listens on.
bool leaveDeadSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::strncpy(address.sun_path, name.constData(), sizeof(address.sun_path) - 1);
    // bind creates the socket file, and closing the descriptor does not remove it. As listen is
    // not called, a connection to it is refused.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    // A path too long for sun_path is cut by strncpy and the file appears under the shorter name;
    // looking for the full path turns that case into false.
    return bound && QFile::exists(path);
}

// A lock file as a launch that died while claiming leaves it: a real one, naming a process that
// has ended.
bool leaveDeadLock(const QString& path) {
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    if (!gone.waitForStarted(5000)) {
        return false;
    }
    // Read before waitForFinished, because QProcess reports 0 once the process has ended.
    const qint64 pid = gone.processId();
    // Waiting also reaps the child. Until then its number would still belong to a process, and the
    // lock would seem to have a living owner.
    gone.waitForFinished(5000);
    QByteArray contents;
    {
        // A real QLockFile writes the contents, which are copied while it is held. Leaving this
        // block unlocks it and deletes its file, so the altered copy must be written afterwards.
        QLockFile lock(path);
        if (!lock.tryLock(0)) {
            return false;
        }
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        contents = file.readAll();
    }
    // The first line of a QLockFile holds the process number. Only the text before the first line
    // break is exchanged: with 900 as this process and 4321 as the ended one, 900 becomes 4321 and
    // the remaining lines stay.
    contents = QByteArray::number(pid) + contents.mid(contents.indexOf('\n'));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// A connection that never says anything, as a stuck or hostile client leaves it; -1 on failure.
int connectIdle(const QString& path) {
    // The socket must not block: with a full backlog, connect would wait for the running copy to
    // accept, and that copy lives on this same thread.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::strncpy(address.sun_path, name.constData(), sizeof(address.sun_path) - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

// How many of the connections the other end has closed.
int closedByPeer(const QList<int>& connections) {
    int closed = 0;
    for (const int fd : connections) {
        char byte = 0;
        // Peeking leaves any data in place, so the same connections can be polled again and again.
        const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        // A result of 0 means the peer closed the connection, and EAGAIN or EWOULDBLOCK means it
        // is open but silent. Other errors, such as a reset, count as closed.
        closed += got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ? 1 : 0;
    }
    return closed;
}

} // namespace

// One running copy per user and display: later launches hand over to it through a socket in the
// runtime folder.
class InstanceChannelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void laterLaunchMeetsTheRunningCopyOnlyOnItsDisplayAndScope_data() {
        QTest::addColumn<QString>("runningDisplay");
        QTest::addColumn<QString>("runningScope");
        QTest::addColumn<QString>("laterDisplay");
        QTest::addColumn<QString>("laterScope");
        QTest::addColumn<Claim>("expected");
        QTest::newRow("same display") << ":5"
                                      << ""
                                      << ":5"
                                      << "" << Claim::handedOver;
        // Display and screen are told apart by the suffix: :5, :5.0 and :5.1 all meet on display
        // :5. A host name in front, as in remote:5 below, makes it another display.
        QTest::newRow("other screen of the display") << ":5"
                                                     << ""
                                                     << ":5.1"
                                                     << "" << Claim::handedOver;
        QTest::newRow("demonstration beside the real one") << ":5"
                                                           << ""
                                                           << ":5"
                                                           << "demo" << Claim::claimed;
        QTest::newRow("two demonstrations") << ":5"
                                            << "demo"
                                            << ":5.0"
                                            << "demo" << Claim::handedOver;
        QTest::newRow("other display") << ":5"
                                       << ""
                                       << ":6"
                                       << "" << Claim::claimed;
        QTest::newRow("remote display of the same number") << "remote:5"
                                                           << ""
                                                           << ":5"
                                                           << "" << Claim::claimed;
    }
    void laterLaunchMeetsTheRunningCopyOnlyOnItsDisplayAndScope() {
        QFETCH(QString, runningDisplay);
        QFETCH(QString, runningScope);
        QFETCH(QString, laterDisplay);
        QFETCH(QString, laterScope);
        QFETCH(Claim, expected);
        QTemporaryDir runtime;
        LocalSocketInstanceChannel running(runtime.path(), runningDisplay);
        QCOMPARE(running.claim(runningScope), Claim::claimed);
        QSignalSpy reopened(&running, &InstanceChannel::reopenRequested);

        QCOMPARE(claimElsewhere(runtime.path(), laterDisplay, laterScope), expected);
        // Each successful hand-over must raise exactly one signal, so the counts are 1 and then 2;
        // where the later launch claims for itself, both stay 0.
        const int handOvers = expected == Claim::handedOver ? 1 : 0;
        QTRY_COMPARE(reopened.count(), handOvers);
        // The running copy keeps listening: every later launch reaches it.
        QCOMPARE(claimElsewhere(runtime.path(), laterDisplay, laterScope), expected);
        QTRY_COMPARE(reopened.count(), 2 * handOvers);
    }

    void releasedChannelGoesToTheNextLaunch() {
        QTemporaryDir runtime;
        LocalSocketInstanceChannel running(runtime.path(), QStringLiteral(":5"));
        QCOMPARE(running.claim(QString()), Claim::claimed);
        running.release();
        QVERIFY(!QFile::exists(running.socketPath(QString())));
        // The first channel object still exists here, so the next launch succeeds because of
        // release and not because of its destructor.
        QCOMPARE(claimElsewhere(runtime.path(), QStringLiteral(":5"), QString()), Claim::claimed);
    }

    void takesOverWhatACrashedCopyLeft_data() {
        QTest::addColumn<bool>("socketLeft");
        QTest::addColumn<bool>("lockLeft");
        QTest::newRow("socket") << true << false;
        QTest::newRow("lock of a claim cut short") << false << true;
        QTest::newRow("socket and lock") << true << true;
    }
    void takesOverWhatACrashedCopyLeft() {
        QFETCH(bool, socketLeft);
        QFETCH(bool, lockLeft);
        QTemporaryDir runtime;
        LocalSocketInstanceChannel channel(runtime.path(), QStringLiteral(":5"));
        const QString path = channel.socketPath(QString());
        QVERIFY(!socketLeft || leaveDeadSocket(path));
        // The lock file sits beside the socket, under the same name with .lock added.
        QVERIFY(!lockLeft || leaveDeadLock(path + QStringLiteral(".lock")));

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(channel.claim(QString()), Claim::claimed);
        // Leftovers have to be recognised at once: a launch that waited for an answer or for the
        // lock to grow old could still claim in the end, but too late for this limit.
        QVERIFY2(clock.elapsed() < 2000, "claiming waited on what the crashed copy left");
        QSignalSpy reopened(&channel, &InstanceChannel::reopenRequested);
        // Taking over has to leave a working listener, not just a successful result, so a further
        // launch is sent to it.
        QCOMPARE(claimElsewhere(runtime.path(), QStringLiteral(":5"), QString()), Claim::handedOver);
        QTRY_COMPARE(reopened.count(), 1);
    }

    void silentHolderIsNotWaitedForForever() {
        QTemporaryDir runtime;
        // This temporary channel claims nothing; it only works out the path where the frozen
        // server has to listen.
        const QString path = LocalSocketInstanceChannel(runtime.path(), QStringLiteral(":5")).socketPath(QString());
        // A copy that is frozen: its socket takes connections, nothing answers.
        QLocalServer frozen;
        QVERIFY(frozen.listen(path));
        QElapsedTimer clock;
        clock.start();
        // The holder is silent but alive, so the launch must report it as unanswered after 300 ms
        // and not take over its place.
        QCOMPARE(claimElsewhere(runtime.path(), QStringLiteral(":5"), QString(), 300), Claim::unanswered);
        QVERIFY(clock.elapsed() < 5000);
    }

    // Connections that say nothing are dropped after a second, and only a few are held at once, the
    // oldest giving way: idle clients cannot use up the running copy's descriptors, and a launch
    // among them is still heard.
    void idleConnectionsAreDroppedAndFewAreHeld() {
        QTemporaryDir runtime;
        LocalSocketInstanceChannel running(runtime.path(), QStringLiteral(":5"));
        QCOMPARE(running.claim(QString()), Claim::claimed);
        QSignalSpy reopened(&running, &InstanceChannel::reopenRequested);
        QList<int> idle;
        // Declared after the list, so it runs before the list is destroyed, also when a failed
        // check returns early.
        const auto closeAll = qScopeGuard([&idle] {
            for (const int fd : idle) {
                ::close(fd);
            }
        });
        while (idle.size() < 100) {
            // A full backlog refuses for a moment; the running copy takes them as its loop turns.
            const int fd = connectIdle(running.socketPath(QString()));
            if (fd >= 0) {
                idle.append(fd);
            } else {
                // EAGAIN is the full backlog, which the wait below clears by letting the running
                // copy accept. Another error would not pass with time, so it ends the test.
                QVERIFY(errno == EAGAIN);
                QTest::qWait(10);
            }
        }
        // With up to 16 connections still held, at least 84 of the 100 must have been closed.
        QTRY_VERIFY_WITH_TIMEOUT(closedByPeer(idle) >= 100 - 16, 5000);
        QCOMPARE(claimElsewhere(runtime.path(), QStringLiteral(":5"), QString()), Claim::handedOver);
        QTRY_COMPARE(reopened.count(), 1);
        // The ones that were still held have to go as well, so in the end all 100 are closed
        // although no newer client pushes them out.
        QTRY_COMPARE_WITH_TIMEOUT(closedByPeer(idle), 100, 5000);
    }

    void otherMessagesDoNotReopen() {
        QTemporaryDir runtime;
        LocalSocketInstanceChannel running(runtime.path(), QStringLiteral(":5"));
        QCOMPARE(running.claim(QString()), Claim::claimed);
        QSignalSpy reopened(&running, &InstanceChannel::reopenRequested);
        QLocalSocket stranger;
        stranger.connectToServer(running.socketPath(QString()));
        // The system completes the connection from the listen backlog, so this blocking wait
        // succeeds before the running copy's event loop has accepted it.
        QVERIFY(stranger.waitForConnected(2000));
        stranger.write("open the door\n");
        // Both ends live on this thread, and the retry loop turns the events for both. Once the
        // socket is disconnected, the running copy has dealt with the message, so the checks for
        // no reply and no signal are not made too early.
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(stranger.readAll(), QByteArray());
        QCOMPARE(reopened.count(), 0);
    }
};

QUILLFEN_TEST(InstanceChannelTest)
#include "InstanceChannelTest.moc"
