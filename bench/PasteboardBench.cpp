#include "Platform/FileBookmarks.h"
#include "Platform/Pasteboard.h"
#include "Platform/X11/X11Pasteboard.h"
#include "Platform/X11/X11SelectionConnection.h"

#include <benchmark/benchmark.h>
#include <cstring>

// What another client's clipboard offer costs as it grows: a target list of n distinct names (real programs offer
// fewer than a hundred), a password-manager hint and a file address of n bytes. Each grows no faster than n: the
// target list is named up to the reader's cap and searched for markers to its end.

namespace {

QStringList targetNames(qsizetype count) {
    QStringList names{QStringLiteral("UTF8_STRING"), QStringLiteral("TARGETS"), QStringLiteral("text/plain")};
    for (qsizetype i = 0; i < count; ++i) {
        names.append(QStringLiteral("application/x-made-up-") + QString::number(i));
    }
    return names;
}

// The types listed from n targets, as the main thread lists them once per copy.
void BM_TypesOffered(benchmark::State& state) {
    const QStringList names = targetNames(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(X11Pasteboard::typesOffered(names));
    }
    state.SetComplexityN(state.range(0));
}

// The atoms of a TARGETS answer of n atoms, half of them repeats, taken to be named on the reader thread, with the
// eight markers looked for among all of them (the last entry is one).
void BM_TargetAtoms(benchmark::State& state) {
    QByteArray list(state.range(0) * qsizetype(sizeof(xcb_atom_t)), Qt::Uninitialized);
    for (qsizetype i = 0; i < state.range(0); ++i) {
        const xcb_atom_t atom = xcb_atom_t(1000 + i / 2);
        std::memcpy(list.data() + i * qsizetype(sizeof(atom)), &atom, sizeof(atom));
    }
    QSet<xcb_atom_t> markers;
    for (xcb_atom_t marker = 1; marker <= 8; ++marker) {
        markers.insert(marker);
    }
    if (!list.isEmpty()) {
        const xcb_atom_t last = 8;
        std::memcpy(list.data() + list.size() - qsizetype(sizeof(last)), &last, sizeof(last));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(X11SelectionConnection::distinctAtoms(list, markers));
    }
    state.SetComplexityN(state.range(0));
}

// A hint of n bytes in UTF-16, a NUL at its end.
void BM_HintSaysSecret(benchmark::State& state) {
    QByteArray hint("\xff\xfe");
    for (qsizetype i = 0; i < state.range(0); ++i) {
        hint.append("x\0", 2);
    }
    hint.append('\0');
    for (auto _ : state) {
        benchmark::DoNotOptimize(Pasteboard::hintSaysSecret(hint));
    }
    state.SetComplexityN(state.range(0));
}

// The path of a file address whose n name bytes are not UTF-8, there and back.
void BM_FileAddressBytes(benchmark::State& state) {
    const QUrl url = QUrl::fromEncoded("file:///tmp/" + QByteArray("%FF%FE").repeated(state.range(0) / 2));
    for (auto _ : state) {
        const std::optional<QByteArray> path = FileBookmarks::nativePath(url);
        benchmark::DoNotOptimize(FileBookmarks::fileURL(path.value_or(QByteArray())));
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_TypesOffered)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK(BM_TargetAtoms)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK(BM_HintSaysSecret)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_FileAddressBytes)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
