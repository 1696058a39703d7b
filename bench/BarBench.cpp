#include "App/AppController.h"
#include "BenchStore.h"
#include "BenchWindows.h"
#include "Platform/PlatformServices.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "UI/Bar/BarWindowController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickWindow>
#include <atomic>
#include <benchmark/benchmark.h>

namespace {

// Resident memory of this process in kB.
double residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble();
        }
    }
    return 0;
}

// The shared store with the benchmarks' history of N clips, whose texts "item 12" matches here and
// there; the same store serves every size, because the bar's views keep it for the whole run.
void fillHistory(int count) {
    Settings::shared().setHistoryLimit(100000);
    ClipboardStore::shared().setHistory(BenchStore::makeClips(count));
}

// From the Paste Bar shortcut to the bar's first drawn frame, with a history of N clips.
void BM_BarOpenToFirstFrame(benchmark::State& state) {
    Platform::setServices(Platform::makeOfflineServices());
    fillHistory(int(state.range(0)));
    AppController& controller = AppController::shared();
    const double before = residentKilobytes();
    double openAdds = 0;
    double firstOpen = -1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        controller.handleClipboardHotkey();
        if (!BenchWindows::waitForFrame(controller.barController()->window())) {
            state.SkipWithError("no frame");
            break;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        if (firstOpen < 0) {
            // The first open of the run builds the window and the bar's views.
            firstOpen = seconds * 1000;
        }
        openAdds = residentKilobytes() - before;
        controller.barController()->forceHide();
        controller.stopKeyMonitor();
    }
    state.counters["open_bar_adds_kB"] = openAdds;
    state.counters["first_open_ms"] = firstOpen;
}

// From a key typed into the open bar's search to the next drawn frame (its echo), with a history of
// N clips; the time is per key of "item 12", the worst key and the mean time until the clips follow
// counters.
void BM_BarTypeCharacter(benchmark::State& state) {
    Platform::setServices(Platform::makeOfflineServices());
    fillHistory(int(state.range(0)));
    AppController& controller = AppController::shared();
    controller.handleClipboardHotkey();
    QQuickWindow* window = controller.barController()->window();
    if (!BenchWindows::waitForFrame(window)) {
        state.SkipWithError("no frame");
        return;
    }
    const QString query = QStringLiteral("item 12");
    double worst = 0;
    double followTotal = 0;
    int followCount = 0;
    for (auto _ : state) {
        double total = 0;
        for (qsizetype length = 1; length <= query.size(); ++length) {
            QElapsedTimer timer;
            timer.start();
            const double seconds =
                BenchWindows::secondsToFrame(window, [&] { controller.updateBarSearchText(query.first(length)); });
            if (seconds < 0) {
                state.SkipWithError("no frame");
                return;
            }
            total += seconds;
            worst = std::max(worst, seconds);
            // The clips follow the echo: the first frame that shows them.
            while (ClipboardStore::shared().searchQuery() != query.first(length) && timer.elapsed() < 5000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            window->requestUpdate();
            BenchWindows::waitForFrame(window);
            followTotal += double(timer.nsecsElapsed()) / 1e9;
            ++followCount;
        }
        state.SetIterationTime(total / double(query.size()));
        controller.updateBarSearchText(QString());
        window->requestUpdate();
        BenchWindows::waitForFrame(window);
    }
    state.counters["worst_key_ms"] = worst * 1000;
    state.counters["list_follows_ms"] = followCount ? followTotal / followCount * 1000 : 0;
    controller.barController()->forceHide();
    controller.stopKeyMonitor();
}

// From a later opening of the bar to its last frame before it stands still (no frame for a second,
// at most eight seconds watched), with a history of N clips whose newest were copied seconds ago,
// so their ages still count seconds.
void BM_BarSettle(benchmark::State& state) {
    Platform::setServices(Platform::makeOfflineServices());
    Settings::shared().setHistoryLimit(100000);
    QList<ClipItem> clips = BenchStore::makeClips(int(state.range(0)));
    const TimePoint now = TimePoint::now();
    for (int i = 0; i < 30 && i < clips.size(); ++i) {
        clips[i].createdAt = TimePoint{now.secondsSinceReferenceDate - 3.7 * i};
    }
    ClipboardStore::shared().setHistory(clips);
    AppController& controller = AppController::shared();
    // The first opening builds the bar; this row is about the ones after it.
    controller.handleClipboardHotkey();
    BenchWindows::waitForFrame(controller.barController()->window());
    controller.barController()->forceHide();
    controller.stopKeyMonitor();
    QQuickWindow* window = controller.barController()->window();
    double frames = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        std::atomic<qint64> lastFrame{0};
        std::atomic<int> count{0};
        const auto connection = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [&] {
                lastFrame = timer.nsecsElapsed();
                ++count;
            },
            Qt::DirectConnection);
        timer.start();
        controller.handleClipboardHotkey();
        while (timer.nsecsElapsed() - lastFrame < 1'000'000'000 && timer.elapsed() < 8000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QObject::disconnect(connection);
        state.SetIterationTime(double(lastFrame) / 1e9);
        frames = count;
        controller.barController()->forceHide();
        controller.stopKeyMonitor();
    }
    state.counters["frames"] = frames;
}

} // namespace

BENCHMARK(BM_BarSettle)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BarTypeCharacter)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BarOpenToFirstFrame)->Arg(500)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
