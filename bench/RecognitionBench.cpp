#include "Platform/X11/TesseractTextRecognitionEngine.h"
#include "Support/TextSamples.h"
#include "Util/ClipTextRecognizer.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <thread>

namespace {

// CPU time of the whole process (the engine's own threads too) in milliseconds.
double processCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The samples as PNG files, written once for the run.
const QStringList& samplePaths() {
    static QTemporaryDir dir;
    static const QStringList paths = [] {
        QStringList written;
        for (const TextSample& sample : TextSamples::all()) {
            const QString path = dir.filePath(sample.name + QStringLiteral(".png"));
            TextSamples::render(sample).save(path);
            written.append(path);
        }
        return written;
    }();
    return paths;
}

// A 1200×700 page of text in one of four languages, read with every preferred language installed,
// as the store does. Cold: each read runs on a new thread, so it also loads the models.
void BM_RecognizeText(benchmark::State& state) {
    const auto index = static_cast<qsizetype>(state.range(0));
    const bool cold = state.range(1) != 0;
    const TextSample& sample = TextSamples::all().at(index);
    const QString path = samplePaths().at(index);
    TesseractTextRecognitionEngine engine;
    const QStringList languages = ClipTextRecognizer::recognitionLanguages(engine.supportedLanguages());
    TextRecognitionResult<QStringList> result;
    const auto read = [&] { result = engine.recognize(path, languages); };
    if (!cold) {
        read();
    }
    const double cpuStart = processCpuMilliseconds();
    for (auto _ : state) {
        if (cold) {
            std::thread(read).join();
        } else {
            read();
        }
    }
    if (!result) {
        state.SkipWithError(qPrintable(result.error()));
        return;
    }
    state.counters["cpu_ms"] = (processCpuMilliseconds() - cpuStart) / static_cast<double>(state.iterations());
    state.SetLabel(qPrintable(sample.name));
    state.counters["cer"] = TextSamples::characterErrorRate(result.value(), sample.lines);
    state.counters["lines"] = static_cast<double>(result.value().size());
    state.counters["drawn"] = static_cast<double>(sample.lines.size());
}

} // namespace

BENCHMARK(BM_RecognizeText)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"sample", "cold"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
