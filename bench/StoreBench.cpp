#include "BenchStore.h"
#include "Store/ClipboardStore.h"

#include <benchmark/benchmark.h>

namespace {

void BM_StoreLoad(benchmark::State& state) {
    const int count = int(state.range(0));
    BenchStore::dataFolder(count);
    for (auto _ : state) {
        auto store = BenchStore::open(count);
        benchmark::DoNotOptimize(store->history().size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_StoreSave(benchmark::State& state) {
    const int count = int(state.range(0));
    auto store = BenchStore::open(count);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->saveNow());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The first save after loading, before the store has written anything.
void BM_StoreFirstSave(benchmark::State& state) {
    const int count = int(state.range(0));
    BenchStore::dataFolder(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto store = BenchStore::open(count);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->saveNow());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The bar's search over the history: a query matching about one clip in a hundred.
void BM_StoreSearch(benchmark::State& state) {
    const int count = int(state.range(0));
    auto store = BenchStore::open(count);
    // Two queries that do not extend each other, so every one is a search of the whole history.
    const QString queries[] = {QStringLiteral("item 12"), QStringLiteral("item 13")};
    int n = 0;
    for (auto _ : state) {
        store->setSearchText(queries[n++ % 2]);
        benchmark::DoNotOptimize(store->visibleItems().size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(BM_StoreLoad)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreSave)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreFirstSave)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreSearch)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
