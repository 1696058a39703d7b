#include "Util/HtmlImportLimits.h"
#include "Util/HtmlImportProcess.h"
#include "Util/RichText.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>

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

// Style-sheet selector chains over nested elements with many attributes, `units` times over: the rules, the nesting
// and the elements below all grow with it, so the importer's work grows with the cube of the size.
QByteArray selectorChains(int units) {
    const QByteArray attributes = QByteArray(" a=v").repeated(19) + " b=v";
    return "<style>" + QByteArray("[zz] [zz] [zz] [zz] [zz] [zz] [zz] [zz] span[b]{color:red}\n").repeated(15 * units) +
           "</style>" + ("<div" + attributes + '>').repeated(3 * units) +
           ("<span" + attributes + '>').repeated(10 * units) + QByteArray("<b>x</b>").repeated(4 * units);
}

// Such a copy read as a rich-text clip is, through the import helper, at 1, 10 and 100 units (2 KB, 20 KB, 200 KB):
// the first is imported; the check turns the others away, so the time no longer grows with the cube (10 units kept
// Qt's importer busy for seconds, 100 for hours).
void BM_HtmlImportSelectorChains(benchmark::State& state) {
    readAsClip(state, selectorChains(int(state.range(0))));
}

// The check alone over the same copies: linear in their size.
void BM_HtmlImportCheckSelectorChains(benchmark::State& state) {
    checkOnly(state, selectorChains(int(state.range(0))));
}

// Shapes of style sheets and markup that cost the importer more than their size, each growing with its argument.
QByteArray descendantChains(int depth) {
    return "<style>" + QByteArray("i i i i i span{color:red}\n").repeated(50) + "</style>" +
           QByteArray("<span>").repeated(depth) + QByteArray("<b>x</b>").repeated(40);
}

QByteArray attributeParts(int rules) {
    const QByteArray attributes = QByteArray(" a=v").repeated(19) + " b=v";
    return "<style>" + QByteArray("[b][b][b][b][b][b][b][b][b][b][zz] span{color:red}\n").repeated(rules) + "</style>" +
           ("<span" + attributes + '>').repeated(40) + QByteArray("<b>x</b>").repeated(40);
}

QByteArray styleTextAtEndTags(int tags) {
    return "<style>" + QByteArray("p{color:red}</x>").repeated(tags) + "</style>" + QByteArray("<p>x").repeated(10);
}

QByteArray siblingSelectors(int siblings) {
    return "<style>" + QByteArray("i ~ b{color:red}\n").repeated(10) + "</style><div>" +
           QByteArray("<b>x</b>").repeated(siblings);
}

QByteArray styleElements(int sheets) {
    return QByteArray("<style>p{}</style>").repeated(sheets) + QByteArray("<span>").repeated(100) +
           QByteArray("<b>x</b>").repeated(200);
}

QByteArray searchedValues(int elements) {
    return "<style>" + ("[x*=\"b" + QByteArray(200, 'a') + "\"] span{color:red}\n").repeated(5) + "</style>" +
           ("<span x=\"" + QByteArray(2000, 'a') + "\">").repeated(elements) + QByteArray("<b>x</b>").repeated(20);
}

QByteArray longNames(int length) {
    const QByteArray name(length, 'q');
    return "<style>" + ("i i i " + name + "{color:red}\n").repeated(20) + "</style>" + ('<' + name + '>').repeated(40) +
           QByteArray("<b>x</b>").repeated(20);
}

QByteArray elementsUnderNesting(int elements) {
    return QByteArray("<span>").repeated(250) + QByteArray("<b>x</b>").repeated(elements);
}

QByteArray styleAttributeEscapes(int escapes) {
    return "<p style=\"" + QByteArray("\\41").repeated(escapes) + "\">x</p>";
}

QByteArray paragraphs(int count) {
    return QByteArray("<p>paragraph</p>").repeated(count);
}

// The largest document of `shape` the check lets through, up to the 1,000,000 bytes a paste into the editor may
// bring: the slowest import the shape can make.
QByteArray largestWithin(const std::function<QByteArray(int)>& shape) {
    const auto within = [&](int n) {
        const QByteArray html = shape(n);
        return html.size() <= 1'000'000 && HtmlImportLimits::withinLimits(QString::fromLatin1(html));
    };
    int low = 1;
    int high = 2;
    while (within(high)) {
        low = high;
        high *= 2;
    }
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (within(middle) ? low : high) = middle;
    }
    return shape(low);
}

// Qt's import, in this process, of the largest document of a shape the check lets through: what the helper spends on
// the worst the check admits. Every shape stays well within the 2 s the program gives an import.
void BM_HtmlImportLargestWithinBudget(benchmark::State& state, QByteArray (*shape)(int)) {
    const QByteArray html = largestWithin(shape);
    const QString text = QString::fromLatin1(html);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RichText::fromCheckedHTML(text));
    }
    state.counters["bytes"] = double(html.size());
}

// A helper started for the import: the program starting, Qt's fonts and the import of a short document.
void BM_HtmlImportHelperStart(benchmark::State& state) {
    for (auto _ : state) {
        // Choosing the program again ends the helpers started before.
        HtmlImportProcess::setProgram(HtmlImportProcess::program());
        benchmark::DoNotOptimize(RichText::fromHTML("<p>a <b>b</b></p>", std::chrono::seconds(10)));
    }
}

} // namespace

BENCHMARK(BM_HtmlImportSelectorChains)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HtmlImportCheckSelectorChains)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HtmlImportLargestWithinBudget, descendant_chains, &descendantChains)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_HtmlImportLargestWithinBudget, selector_chains, &selectorChains)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_HtmlImportLargestWithinBudget, attribute_parts, &attributeParts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_HtmlImportLargestWithinBudget, style_text_at_end_tags, &styleTextAtEndTags)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_HtmlImportLargestWithinBudget, sibling_selectors, &siblingSelectors)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_HtmlImportLargestWithinBudget, style_elements, &styleElements)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_HtmlImportLargestWithinBudget, searched_values, &searchedValues)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_HtmlImportLargestWithinBudget, long_names, &longNames)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_HtmlImportLargestWithinBudget, elements_under_nesting, &elementsUnderNesting)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_HtmlImportLargestWithinBudget, style_attribute_escapes, &styleAttributeEscapes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_HtmlImportLargestWithinBudget, paragraphs, &paragraphs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_HtmlImportHelperStart)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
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
