#include "Monitor/ClipboardMonitor.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Platform/X11/X11Pasteboard.h"
#include "Platform/x11/X11TestSupport.h"
#include "Settings/Model/Settings.h"
#include "Support/TestRegistry.h"

#include <QTest>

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
        QTRY_COMPARE_WITH_TIMEOUT(captured.size(), 1, stepDeadlineMs);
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
        QTRY_COMPARE_WITH_TIMEOUT(captured.size(), 1, stepDeadlineMs);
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
