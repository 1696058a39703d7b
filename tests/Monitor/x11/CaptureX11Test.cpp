#include "Monitor/ClipboardMonitor.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Platform/X11/DesktopWorkspace.h"
#include "Platform/X11/EwmhWindows.h"
#include "Platform/X11/X11Pasteboard.h"
#include "Platform/x11/X11TestSupport.h"
#include "Settings/Model/Settings.h"
#include "Support/TestRegistry.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// The monitor over the real CLIPBOARD selection, with xclip as the other application.
class CaptureX11Test : public QObject {
    Q_OBJECT
private:
    X11Pasteboard* pasteboard = nullptr;
    ScriptedWorkspace* workspace = nullptr;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ClipboardMonitor> monitor;
    QList<ClipItem> captured;

    // Waits until the pasteboard has seen another change, then polls once.
    void pollAfterChange(int countBefore) {
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard->changeCount() != countBefore, stepDeadlineMs);
        monitor->poll();
    }

    // Polls again until `expected` clips are taken, as the program does on each change: a read that a
    // late change of the same copy overtook is left to the next poll.
    void waitForCaptures(int expected) {
        QTRY_COMPARE_WITH_TIMEOUT((monitor->poll(), int(captured.size())), expected, stepDeadlineMs);
    }

private Q_SLOTS:
    void init() {
        pasteboard = new X11Pasteboard(this);
        workspace = new ScriptedWorkspace(this);
        settings = std::make_unique<Settings>(
            std::make_shared<MemoryUserDefaults>(), [] { return true; }, [] { return true; },
            Settings::SideEffects{[](bool) {}, [](bool) {}});
        ClipboardMonitor::Environment environment;
        environment.pasteboard = pasteboard;
        environment.workspace = workspace;
        environment.settings = settings.get();
        captured.clear();
        monitor =
            std::make_unique<ClipboardMonitor>(environment, [this](const ClipItem& item) { captured.append(item); });
    }
    void cleanup() {
        monitor.reset();
        delete pasteboard;
        delete workspace;
    }

    // As PCManFM offers a copied file, and as `printf 'file:///tmp/a.txt\0' | xclip -t text/uri-list` does.
    void fileListEndedByNulIsAFileClip() {
        const int before = pasteboard->changeCount();
        QVERIFY(copyWithXclip(QByteArray("file:///tmp/a.txt\0", 18), QStringLiteral("text/uri-list")));
        pollAfterChange(before);
        waitForCaptures(1);
        QCOMPARE(captured.first().type, ClipType::file);
        QCOMPARE(captured.first().fileURLs, QStringList{QStringLiteral("file:///tmp/a.txt")});
    }

    // A command typed in a terminal copies for the terminal, while another window is in front. Plain xclip hands the
    // clipboard to a child of its own and ends, often before the copy is announced.
    void copyFromATerminalBehindIsTheTerminals_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("xclip keeping the clipboard itself")
            << "printf 'typed in a terminal' | xclip -quiet -selection clipboard & sleep 600";
        QTest::newRow("xclip leaving it to a child")
            << "printf 'typed in a terminal' | xclip -selection clipboard; sleep 600";
    }
    void copyFromATerminalBehindIsTheTerminals() {
        QFETCH(QString, command);
        QTemporaryDir data;
        const QString applications = data.filePath(QStringLiteral("applications"));
        QVERIFY(QDir().mkpath(applications));
        QFile entry(applications + QStringLiteral("/org.example.Terminal.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Example Terminal\nExec=xterm\nStartupWMClass=XTerm\n");
        entry.close();
        DesktopWorkspace desktop({applications});
        ClipboardMonitor::Environment environment;
        environment.pasteboard = pasteboard;
        environment.workspace = &desktop;
        environment.settings = settings.get();
        monitor =
            std::make_unique<ClipboardMonitor>(environment, [this](const ClipItem& item) { captured.append(item); });
        monitor->start();

        // The terminal copies once told to, after the test's window has come to the front.
        const QString go = data.filePath(QStringLiteral("go"));
        QProcess terminal;
        terminal.start(QStringLiteral("xterm"),
                       {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done; %2").arg(go, command)});
        QVERIFY(terminal.waitForStarted());
        const qint64 terminalPid = terminal.processId();
        QVERIFY(waitFor([terminalPid] {
            const auto windows = EwmhWindows::clientProcesses();
            return std::any_of(windows.cbegin(), windows.cend(),
                               [terminalPid](const auto& window) { return window.second == terminalPid; });
        }));
        QWidget front;
        front.setWindowTitle(QStringLiteral("In front"));
        front.resize(200, 100);
        front.show();
        front.activateWindow();
        QVERIFY(waitFor([&desktop] {
            const auto application = desktop.frontmostApplication();
            return application && application->pid == QCoreApplication::applicationPid();
        }));

        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
        QTRY_COMPARE_WITH_TIMEOUT(captured.size(), 1, stepDeadlineMs);
        terminal.kill();
        terminal.waitForFinished();
        QCOMPARE(captured.first().text, std::optional<QString>(QStringLiteral("typed in a terminal")));
        QCOMPARE(captured.first().sourceBundleID, std::optional<QString>(QStringLiteral("org.example.Terminal")));
        QCOMPARE(captured.first().sourceAppName, std::optional<QString>(QStringLiteral("Example Terminal")));
    }

    void copyWhilePausedIsNeverCaptured() {
        monitor->setPaused(true);
        int before = pasteboard->changeCount();
        QVERIFY(copyWithXclip("copied while paused"));
        pollAfterChange(before);
        monitor->setPaused(false);
        monitor->poll();
        QVERIFY(captured.isEmpty());
        before = pasteboard->changeCount();
        QVERIFY(copyWithXclip("copied after resuming"));
        pollAfterChange(before);
        waitForCaptures(1);
        QCOMPARE(captured.first().text, std::optional<QString>(QStringLiteral("copied after resuming")));
    }

    // The own write is skipped by its change count; the next copy elsewhere is taken.
    void ownWriteSkippedThenForeignCopyTaken() {
        int before = pasteboard->changeCount();
        QVERIFY(
            pasteboard->write({{Pasteboard::plainTextType, "own"}, {Pasteboard::sourceType, "org.example.Editor"}}));
        monitor->noteOwnWrite(before, pasteboard->changeCount());
        QTest::qWait(100);
        monitor->poll();
        QVERIFY(captured.isEmpty());
        before = pasteboard->changeCount();
        QVERIFY(copyWithXclip("from xclip"));
        pollAfterChange(before);
        waitForCaptures(1);
        QVERIFY(!captured.first().sourceBundleID.has_value());
    }

    // Started, the monitor takes every copy of a quick series as it is made, and passes over its own write in
    // between, with no poll running.
    void startedMonitorTakesEachCopyOnItsChange() {
        monitor->start();
        QVERIFY(!monitor->isPolling());
        QStringList expected;
        for (int i = 0; i < 5; ++i) {
            const QByteArray text = "quick copy " + QByteArray::number(i);
            QVERIFY(copyWithXclip(text));
            expected.append(QString::fromLatin1(text));
            QTRY_COMPARE_WITH_TIMEOUT(captured.size(), expected.size(), stepDeadlineMs);
            if (i == 2) {
                const int before = pasteboard->changeCount();
                QVERIFY(pasteboard->write({{Pasteboard::plainTextType, "own"}}));
                monitor->noteOwnWrite(before, pasteboard->changeCount());
            }
        }
        // The own write's ownership is announced by the reader as well, and changes nothing.
        QTest::qWait(200);
        QStringList texts;
        for (const ClipItem& clip : std::as_const(captured)) {
            texts.append(clip.text.value_or(QString()));
        }
        QCOMPARE(texts, expected);
        QCOMPARE(monitor->lastChangeCount(), pasteboard->changeCount());
    }
};

QUILLFEN_TEST(CaptureX11Test)
#include "CaptureX11Test.moc"
