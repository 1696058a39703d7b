#include "Platform/SnssWriter.h"
#include "Platform/X11/SnssSessionReader.h"

#include <benchmark/benchmark.h>

// Reading a browser's session file that holds a long run of one kind of record, as a forged file
// may: every tab in a window of its own, many tabs in one window, a history pruned one entry at a
// time, tabs opened and closed again. Each must stay well within a fifth of a second at 100,000.

namespace {

enum Shape { windowPerTab, tabsInOneWindow, prunes, closedTabs };

QByteArray sessionFile(Shape shape, int count) {
    SnssWriter w;
    switch (shape) {
    case windowPerTab:
        for (int n = 0; n < count; ++n) {
            w.tabWindow(n, n).navigation(n, 0, "https://a.example/", {});
        }
        break;
    case tabsInOneWindow:
        for (int n = 0; n < count; ++n) {
            w.tabWindow(1, n).tabIndex(n, count - n).navigation(n, 0, "https://a.example/", {});
        }
        break;
    case prunes:
        w.tabWindow(1, 1);
        for (int n = 0; n < count; ++n) {
            w.navigation(1, n, "https://a.example/", {});
        }
        for (int n = 0; n < count; ++n) {
            w.pruned(1, 1, 1);
        }
        break;
    case closedTabs:
        for (int n = 0; n < count; ++n) {
            w.tabWindow(n % 16, n).navigation(n, 0, "https://a.example/", {}).tabClosed(n);
        }
        break;
    }
    return w.data;
}

void BM_SessionRead(benchmark::State& state) {
    const QByteArray data = sessionFile(Shape(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SnssSessionReader::parse(data));
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
    state.SetBytesProcessed(state.iterations() * data.size());
}

} // namespace

BENCHMARK(BM_SessionRead)
    ->ArgNames({"shape", "records"})
    ->ArgsProduct({{windowPerTab, tabsInOneWindow, prunes, closedTabs}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond);
