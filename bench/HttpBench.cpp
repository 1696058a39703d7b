#include "AI/AIChatClient.h"
#include "AI/AIHttpSession.h"
#include "LoopbackServerThread.h"
#include "Support/LoopbackHttpEndlessWriter.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <memory>
#include <thread>

namespace {

using Framing = LoopbackHttpEndlessWriter::Framing;

qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : 0;
}

// A configured chat service that answers with an endless body or an endless head, as fast as the
// client reads it. The argument is the framing (0 chunked, 1 until close, 2 header lines without
// end, 3 one header line without end). The counters: the body (or head) bytes the service got rid
// of before the client closed the connection, the most the resident memory grew meanwhile, and the
// longest the main thread went without turning to its events. The time is the whole exchange, ended
// by the 4 MiB response cap or the 64 KiB head cap.
void BM_ChatEndlessAnswer(benchmark::State& state) {
    constexpr Framing framings[] = {Framing::chunked, Framing::untilClose, Framing::headerLines, Framing::headerLine};
    const Framing framing = framings[state.range(0)];
    qint64 sent = 0;
    qint64 growth = 0;
    qint64 stall = 0;
    bool failed = true;
    for (auto _ : state) {
        // Gives up at 8 GiB, past what any client should take.
        LoopbackHttpEndlessWriter writer(framing, qint64(8) << 30);
        ModelConfiguration configuration;
        configuration.baseURL = writer.url(QStringLiteral("/v1")).toString();
        configuration.model = QStringLiteral("local-model");
        const auto session = std::make_shared<AIHttpSession>();
        const qint64 before = residentBytes();
        std::atomic<qint64> peak = before;
        std::atomic_bool sampling = true;
        std::thread sampler([&] {
            while (sampling.load()) {
                peak = std::max(peak.load(), residentBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        QElapsedTimer beat;
        beat.start();
        QTimer heart;
        QObject::connect(&heart, &QTimer::timeout, [&] { stall = std::max(stall, beat.restart()); });
        heart.start(10);
        const AIChatResult result =
            QCoro::waitFor(AIChatClient(session).complete(configuration, {}, {}, {}, QStringLiteral("q")));
        heart.stop();
        sampling = false;
        sampler.join();
        while (!writer.finished()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sent = writer.sent();
        growth = peak.load() - before;
        failed = std::holds_alternative<AIChatFailure>(result);
    }
    state.counters["sentMiB"] = double(sent) / (1024 * 1024);
    state.counters["rssGrowthMiB"] = double(growth) / (1024 * 1024);
    state.counters["longestStallMs"] = double(stall);
    state.counters["failed"] = failed ? 1 : 0;
}

// An answer that fits the 4 MiB cap, a short reply padded with as many empty lists as fit in the
// argument's KiB: the time is the exchange, the CPU time the main thread's part of it.
void BM_ChatLargeAnswer(benchmark::State& state) {
    const qsizetype size = qsizetype(state.range(0)) * 1024;
    QByteArray body = R"({"choices":[{"message":{"role":"assistant","content":"ok"}}],"pad":[)";
    while (body.size() + 5 <= size) {
        body += "[],";
    }
    body.chop(1);
    body += "]}";
    bool failed = true;
    for (auto _ : state) {
        state.PauseTiming();
        LoopbackServerThread server(LoopbackHttpServer::Response::json(200, body));
        ModelConfiguration configuration;
        configuration.baseURL = server.url(QStringLiteral("/v1")).toString();
        configuration.model = QStringLiteral("local-model");
        const auto session = std::make_shared<AIHttpSession>();
        state.ResumeTiming();
        const AIChatResult result =
            QCoro::waitFor(AIChatClient(session).complete(configuration, {}, {}, {}, QStringLiteral("q")));
        failed = std::holds_alternative<AIChatFailure>(result);
    }
    state.counters["failed"] = failed ? 1 : 0;
}

} // namespace

BENCHMARK(BM_ChatLargeAnswer)->Arg(40)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChatEndlessAnswer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
