#include "BenchWindows.h"
#include "Platform/PlatformServices.h"
#include "Store/ClipboardStore.h"
#include "UI/Preview/ClipPreviewController.h"
#include "UI/Windows/SecondaryWindowController.h"

#include <QQuickWindow>
#include <benchmark/benchmark.h>

namespace {

ClipItem fileClip(int count) {
    ClipItem clip;
    clip.id = QUuid::createUuid();
    clip.type = ClipType::file;
    clip.fileURLs.reserve(count);
    for (int i = 0; i < count; ++i) {
        clip.fileURLs.append(
            QStringLiteral("file:///home/me/Pictures/Holiday/IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
    }
    return clip;
}

// The preview of a file clip of the argument's number of files, opened over the preview of a text
// clip in the window already made: main-thread CPU time from the request to the drawn frame (waiting
// for the frame is not counted), and the worst opening. The access of each listed file is looked up
// as the program does.
void BM_PreviewOfManyFiles(benchmark::State& state) {
    Platform::setServices(Platform::makeOfflineServices());
    const ClipItem files = fileClip(int(state.range(0)));
    ClipItem text;
    text.id = QUuid::createUuid();
    text.type = ClipType::text;
    text.text = QStringLiteral("a few words");
    ClipPreviewController preview(ClipboardStore::shared(), {});
    preview.show(text);
    QQuickWindow* window = preview.window() ? preview.window()->window() : nullptr;
    if (!window || !BenchWindows::waitForFrame(window)) {
        state.SkipWithError("the preview did not open");
        return;
    }
    BenchWindows::FrameCosts costs;
    for (auto _ : state) {
        preview.show(text);
        BenchWindows::waitForFrame(window);
        const BenchWindows::FrameCost cost =
            BenchWindows::costToNextFrame(window, [&preview, &files] { preview.show(files); });
        if (!costs.record(state, cost)) {
            return;
        }
        state.counters["show_call_ms"] = cost.changeCpuSeconds * 1000;
    }
    state.counters["worst_ms"] = costs.worstCpuSeconds * 1000;
    state.counters["worst_wall_ms"] = costs.worstWallMilliseconds;
    preview.close();
}

} // namespace

BENCHMARK(BM_PreviewOfManyFiles)
    ->Arg(3)
    ->Arg(1000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
