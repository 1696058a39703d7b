#include "Util/HtmlImportLimits.h"
#include "Util/RichText.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// `html` read as a rich-text clip is: the check, then the import where the check lets it through.
void readAsClip(benchmark::State& state, const QByteArray& html) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(RichText::fromHTML(html, std::chrono::minutes(5)));
    }
    state.counters["bytes"] = double(html.size());
    state.counters["imported"] = HtmlImportLimits::withinLimits(QString::fromLatin1(html)) ? 1 : 0;
}

// The check alone over `html`.
void checkOnly(benchmark::State& state, const QByteArray& html) {
    const QString text = QString::fromLatin1(html);
    for (auto _ : state) {
        benchmark::DoNotOptimize(HtmlImportLimits::withinLimits(text));
    }
    state.SetBytesProcessed(qint64(state.iterations()) * text.size());
}

// A table whose every row holds one cell spanning the rows below: each row's cell moves one column right of the
// one above, so the grid the importer builds is the rows squared.
QByteArray rowspanStaircase(int rows) {
    return QByteArray("<table>") + QByteArray("<tr><td rowspan=9999>x").repeated(rows);
}

// A copied table of that shape, read as a rich-text clip is. The argument is the rows: up to 200 each cell merged
// over the grid stays within the budget and the copy is imported; past it the check turns the copy away, so the
// cost stops growing with the square of the rows (2,600 rows is a 57 KB copy).
void BM_HtmlImportRowspanStaircase(benchmark::State& state) {
    readAsClip(state, rowspanStaircase(int(state.range(0))));
}

// The check alone over the same copies: linear in their size.
void BM_HtmlImportCheckRowspanStaircase(benchmark::State& state) {
    checkOnly(state, rowspanStaircase(int(state.range(0))));
}

// A table whose first cell spans 40,000 columns, spelled in hexadecimal character references, over `rows` rows: the
// importer reads the number, and every row below is laid out that wide.
QByteArray referencedColspan(int rows) {
    return QByteArray("<table><tr><td colspan=\"&#x34;&#x30;&#x30;&#x30;&#x30;\">x") +
           QByteArray("<tr><td>y").repeated(rows - 1);
}

// Such a copy read as a rich-text clip is. The argument is the rows: up to 5 the grid is within the budget and the
// copy is imported; past it the check turns it away, and 3,000 rows (a 30 KB copy) cost no more than 6.
void BM_HtmlImportReferencedColspan(benchmark::State& state) {
    readAsClip(state, referencedColspan(int(state.range(0))));
}

// The check alone, decoding the references in every tag: linear in the copy's size.
void BM_HtmlImportCheckReferencedColspan(benchmark::State& state) {
    checkOnly(state, referencedColspan(int(state.range(0))));
}

} // namespace

BENCHMARK(BM_HtmlImportReferencedColspan)
    ->Arg(1)
    ->Arg(5)
    ->Arg(6)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_HtmlImportCheckReferencedColspan)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HtmlImportRowspanStaircase)
    ->Arg(100)
    ->Arg(200)
    ->Arg(201)
    ->Arg(447)
    ->Arg(2600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_HtmlImportCheckRowspanStaircase)->Arg(447)->Arg(2600)->Arg(20000)->Unit(benchmark::kMicrosecond);
