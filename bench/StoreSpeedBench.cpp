#include "BenchStore.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "UI/Strip/ClipStripModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

namespace {

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// What a save after one capture costs the main thread, from the capture to the store's signal that
// the file is written (the debounce's waiting is not counted, only work).
void BM_StoreSaveMainThread(benchmark::State& state) {
    const int count = int(state.range(0));
    auto store = BenchStore::open(count);
    int n = 0;
    for (auto _ : state) {
        ClipItem clip;
        clip.text = QStringLiteral("captured while saving %1").arg(n++);
        store->addCaptured(clip);
        const double before = threadCpuSeconds();
        QEventLoop loop;
        const auto connection = QObject::connect(store.get(), &ClipboardStore::storeDidSave, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(connection);
        state.SetIterationTime(threadCpuSeconds() - before);
    }
}

// What saving costs after one capture: the work the save worker does (serialise, write, fsync), done
// here on the calling thread and counted as its CPU time, so waiting for the disk does not count.
void BM_StoreSaveAfterCapture(benchmark::State& state) {
    const int count = int(state.range(0));
    auto store = BenchStore::open(count);
    store->saveNow();
    int n = 0;
    for (auto _ : state) {
        ClipItem clip;
        clip.text = QStringLiteral("captured before saving %1").arg(n++);
        store->addCaptured(clip);
        const double before = threadCpuSeconds();
        benchmark::DoNotOptimize(store->saveNow());
        state.SetIterationTime(threadCpuSeconds() - before);
    }
}

// The main thread's time for one capture of new content into a long history.
void BM_StoreCapture(benchmark::State& state) {
    const int count = int(state.range(0));
    auto store = BenchStore::open(count);
    int n = 0;
    for (auto _ : state) {
        ClipItem clip;
        clip.text = QStringLiteral("new capture %1").arg(n++);
        const double before = threadCpuSeconds();
        store->addCaptured(clip);
        state.SetIterationTime(threadCpuSeconds() - before);
    }
}

// Until the search texts the store makes on a worker after loading are in; its wall time in ms.
double waitForSearchPreparation(ClipboardStore& store) {
    QElapsedTimer timer;
    timer.start();
    while (store.preparingSearch()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// Typing "item 12" into the bar's search, one key at a time, with the strip following the store;
// the time is per key, the worst key (the first after loading among them) a counter.
void BM_StoreTyping(benchmark::State& state) {
    const int count = int(state.range(0));
    auto store = BenchStore::open(count);
    state.counters["prepare_ms"] = waitForSearchPreparation(*store);
    ClipStripModel strip(*store, BenchStore::settings());
    const QString query = QStringLiteral("item 12");
    double worst = 0;
    for (auto _ : state) {
        double total = 0;
        for (qsizetype length = 1; length <= query.size(); ++length) {
            QElapsedTimer timer;
            timer.start();
            store->setSearchText(query.first(length));
            store->selectFirst();
            benchmark::DoNotOptimize(strip.count());
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            total += seconds;
            worst = std::max(worst, seconds);
        }
        state.SetIterationTime(total / double(query.size()));
        state.PauseTiming();
        store->setSearchText(QString());
        store->selectFirst();
        state.ResumeTiming();
    }
    state.counters["worst_key_ms"] = worst * 1000;
}

// Heap in use after loading a store, search texts made, and what each clip costs of it; with
// `firstCopy`, once the store also took its first copy and saved it: the history grown by one and
// the content index, what the program holds from then on. Blocks mapped on their own (the history's
// list) count too.
void storeHeap(benchmark::State& state, bool firstCopy) {
    const int count = int(state.range(0));
    BenchStore::dataFolder(count);
    const auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    double heap = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = inUse();
        auto store = BenchStore::open(count);
        waitForSearchPreparation(*store);
        if (firstCopy) {
            ClipItem clip;
            clip.text = QStringLiteral("first copy after loading");
            store->addCaptured(clip);
            store->saveNow();
            malloc_trim(0);
        }
        heap = double(inUse() - before);
        benchmark::DoNotOptimize(store->history().size());
    }
    state.counters["heap_MB"] = heap / 1e6;
    state.counters["bytes_per_clip"] = heap / count;
}

void BM_StoreHeapAfterLoad(benchmark::State& state) {
    storeHeap(state, false);
}

void BM_StoreHeapAfterCaptureAndSave(benchmark::State& state) {
    storeHeap(state, true);
}

} // namespace

BENCHMARK(BM_StoreSaveMainThread)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK(BM_StoreSaveAfterCapture)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK(BM_StoreCapture)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StoreTyping)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StoreHeapAfterLoad)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StoreHeapAfterCaptureAndSave)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
