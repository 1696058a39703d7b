#include "Analytics/DeviceAnalyticsRequests.h"
#include "UI/Strip/ClipCardModel.h"

#include <QElapsedTimer>
#include <QThreadPool>
#include <benchmark/benchmark.h>

// Work that grows with what comes from outside, at 1×, 10× and 100× its size (the last the bound).
namespace {

// An accepting capture answer of about `kibibytes` KiB: {"status":1,"pad":[[],[],…]}.
QByteArray captureAnswer(qint64 kibibytes) {
    const qint64 pieces = kibibytes * 1024 / 3;
    return R"({"status":1,"pad":[)" + QByteArray("[],").repeated(pieces) + "[]]}";
}

// The whole judgement of an analytics answer: what the interface thread spent on it before it moved to a pool.
void AnalyticsAnswer_Judge(benchmark::State& state) {
    const QByteArray body = captureAnswer(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(DeviceAnalyticsRequests::accepted(AnalyticsRequest::Kind::capture, 200, body));
    }
    state.counters["bytes"] = double(body.size());
}

// What the interface thread spends on an analytics answer now: handing it to the pool and taking the result.
void AnalyticsAnswer_InterfaceThread(benchmark::State& state) {
    const QByteArray answer = captureAnswer(state.range(0));
    QThreadPool pool;
    for (auto _ : state) {
        QByteArray body = answer;
        QElapsedTimer interface;
        interface.start();
        QFuture<bool> judged =
            DeviceAnalyticsRequests::judge(pool, AnalyticsRequest::Kind::capture, 200, std::move(body));
        qint64 spent = interface.nsecsElapsed();
        judged.waitForFinished();
        interface.restart();
        benchmark::DoNotOptimize(judged.result());
        spent += interface.nsecsElapsed();
        state.SetIterationTime(double(spent) / 1e9);
    }
}

// A card's text cut for the strip, from a clip's text of `kibibytes` KiB.
void CardPreviewText(benchmark::State& state) {
    const QString text = QStringLiteral("word ").repeated(state.range(0) * 1024 / 5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ClipCardModel::previewText(text));
    }
}

} // namespace

BENCHMARK(AnalyticsAnswer_Judge)->Arg(40)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(AnalyticsAnswer_InterfaceThread)
    ->Arg(40)
    ->Arg(400)
    ->Arg(4000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CardPreviewText)->Arg(40)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);
