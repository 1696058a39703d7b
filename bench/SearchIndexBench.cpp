#include "BenchStore.h"
#include "Store/ClipSearchIndex.h"

#include <benchmark/benchmark.h>

namespace {

// The search computation alone over a history whose search texts are made: a query matching about
// one clip in a hundred, per clip of the history.
void BM_SearchIndex(benchmark::State& state) {
    const int count = int(state.range(0));
    const QList<ClipItem> clips = BenchStore::makeClips(count);
    ClipSearchIndex index;
    index.adopt(ClipSearchIndex::prepare(clips));
    ClipVisibilityRule rules[2];
    rules[0].query = ClipVisibilityRule::preparedQuery(QStringLiteral("item 12"));
    rules[1].query = ClipVisibilityRule::preparedQuery(QStringLiteral("item 13"));
    // Two queries that do not extend each other, so every one is a search of the whole list.
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.visible(clips, rules[n++ % 2]).size());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_clip"] = benchmark::Counter(double(state.iterations()) * count,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_SearchIndex)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMicrosecond);
