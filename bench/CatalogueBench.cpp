#include "Catalogue/PublicCloudClient.h"
#include "LoopbackServerThread.h"
#include "Support/LoopbackHttpServer.h"
#include "Util/CappedHttp.h"

#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A catalogue service on loopback that answers `pages` queries with an empty page and the same
// marker, then one without a marker. The argument is that number of pages; the time is one fetch,
// and the counter the queries it made. A fetch that asks on for every page the service offers grows
// with it, and a service that never stops paging would be asked for as long as the program runs.
void BM_CatalogueEndlessPaging(benchmark::State& state) {
    const int pages = int(state.range(0));
    qsizetype requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LoopbackHttpServer server;
        server.listen();
        for (int i = 0; i < pages; ++i) {
            server.enqueue(LoopbackHttpServer::Response::json(200, R"({"records":[],"continuationMarker":"m"})"));
        }
        server.enqueue(LoopbackHttpServer::Response::json(200, R"({"records":[]})"));
        const std::unique_ptr<CappedHttp::Network> network(CappedHttp::makeNetwork(nullptr));
        const PublicCloudClient client({QStringLiteral("iCloud.top.example.app"), QStringLiteral("Production"),
                                        QStringLiteral("token"), server.url(QStringLiteral("/ck"))});
        state.ResumeTiming();
        const PublicFetchResult result = QCoro::waitFor(client.fetch(network.get()));
        benchmark::DoNotOptimize(result.value.has_value());
        requests = server.requests.size();
    }
    state.counters["requests"] = double(requests);
}

// One page of tiny records, as many as fit in the argument's KiB (up to the 1 MiB a page may
// hold), without a marker: the time is the fetch, the CPU time the main thread's part of it.
void BM_CatalogueLargePage(benchmark::State& state) {
    const qsizetype size = qsizetype(state.range(0)) * 1024;
    QByteArray page = "{\"records\":[";
    const QByteArray record = R"({"a":[1,2,3,{"b":{}}]},)";
    while (page.size() + record.size() + 2 <= size) {
        page += record;
    }
    page.chop(1);
    page += "]}";
    for (auto _ : state) {
        state.PauseTiming();
        LoopbackServerThread server(LoopbackHttpServer::Response::json(200, page));
        const std::unique_ptr<CappedHttp::Network> network(CappedHttp::makeNetwork(nullptr));
        const PublicCloudClient client({QStringLiteral("iCloud.top.example.app"), QStringLiteral("Production"),
                                        QStringLiteral("token"), server.url(QStringLiteral("/ck"))});
        state.ResumeTiming();
        const PublicFetchResult result = QCoro::waitFor(client.fetch(network.get()));
        benchmark::DoNotOptimize(result.value.has_value());
    }
}

} // namespace

BENCHMARK(BM_CatalogueLargePage)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CatalogueEndlessPaging)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
