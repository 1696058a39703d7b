#include "ClipboardMonitor.h"
#include "Offline/MemoryUserDefaults.h"
#include "Offline/ScriptedWorkspace.h"
#include "Platform/x11/X11TestSupport.h"
#include "Settings.h"
#include "TestRegistry.h"
#include "X11/X11Pasteboard.h"

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>

// Time from another client's copy to the clip in memory, with the monitor polling as in the
// application. Runs only when QUILLFEN_BENCH is set (bench/capture-latency.sh); prints figures
// and asserts no absolute time.
class CaptureLatencyBench : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copyToCapture() {
        if (qEnvironmentVariableIsEmpty("QUILLFEN_BENCH")) {
            QSKIP("set QUILLFEN_BENCH=1 to measure");
        }
        const int copies = qEnvironmentVariableIntValue("QUILLFEN_BENCH_COPIES") > 0
                               ? qEnvironmentVariableIntValue("QUILLFEN_BENCH_COPIES")
                               : 30;
        X11Pasteboard pasteboard;
        ScriptedWorkspace workspace;
        Settings settings(
            std::make_shared<MemoryUserDefaults>(), [] { return true; }, [] { return true; },
            Settings::SideEffects{[](bool) {}, [](bool) {}});
        QElapsedTimer clock;
        clock.start();
        qint64 capturedAt = -1;
        int capturedCount = 0;
        ClipboardMonitor::Environment environment;
        environment.pasteboard = &pasteboard;
        environment.workspace = &workspace;
        environment.settings = &settings;
        ClipboardMonitor monitor(environment, [&](const ClipItem&) {
            capturedAt = clock.nsecsElapsed();
            ++capturedCount;
        });
        monitor.start();

        QList<double> latencies;
        QList<double> reads;
        for (int i = 0; i < copies; ++i) {
            // Copies land at every phase of the poll.
            QTest::qWait(37 * (i % 11));
            capturedAt = -1;
            QVERIFY(copyWithXclip("bench copy " + QByteArray::number(i)));
            const qint64 owned = clock.nsecsElapsed();
            QTRY_VERIFY_WITH_TIMEOUT(capturedAt >= 0, 3000);
            latencies.append(double(capturedAt - owned) / 1e6);

            // The cost of one poll that reads a change (the X round trips for the content).
            QVERIFY(copyWithXclip("bench read " + QByteArray::number(i)));
            QTest::qWait(50);
            const int before = capturedCount;
            QElapsedTimer read;
            read.start();
            monitor.poll();
            reads.append(double(read.nsecsElapsed()) / 1e6);
            QCOMPARE(capturedCount, before + 1);
        }
        const auto report = [](const char* what, QList<double> values) {
            std::sort(values.begin(), values.end());
            double sum = 0;
            for (double v : values) {
                sum += v;
            }
            qInfo("%s over %d copies: mean %.1f ms, median %.1f ms, p90 %.1f ms, max %.1f ms", what, int(values.size()),
                  sum / values.size(), values.at(values.size() / 2), values.at(int(values.size() * 0.9)),
                  values.last());
        };
        report("copy to clip in memory", latencies);
        report("one poll reading a change", reads);
    }
};

QUILLFEN_TEST(CaptureLatencyBench)
#include "CaptureLatencyBench.moc"
