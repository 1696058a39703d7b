#include "Util/FileAccessStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>

// file-access.json at start, as it grows: a bookmark for each copied file, a few hundred bytes each. The file is
// read and decoded on a worker; the interface thread only starts the reading and takes the result, so its time
// stays flat while the whole load grows with the file. 300,000 entries come near the 64 MiB limit.

namespace {

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Entries shaped as the store writes them: a path as the key, an inode bookmark in Base64 as the value.
FileAccessStore::Bookmarks bookmarks(int count) {
    FileAccessStore::Bookmarks made;
    made.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString path =
            QStringLiteral("/home/someone/Documents/Projects/Report %1/attachment-%2.pdf").arg(i / 100).arg(i);
        made.insert(
            path, QStringLiteral(R"({"device":"2049","inode":"%1","path":"%2"})").arg(1000000 + i).arg(path).toUtf8());
    }
    return made;
}

QByteArray fileOf(int count) {
    static QHash<int, QByteArray> made;
    if (!made.contains(count)) {
        made.insert(count, FileAccessStore::encode(bookmarks(count)));
    }
    return made.value(count);
}

void BM_FileAccessLoad(benchmark::State& state) {
    const int count = int(state.range(0));
    const QTemporaryDir dir;
    const QByteArray bytes = fileOf(count);
    QFile file(dir.filePath(QStringLiteral("file-access.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("the file could not be written");
        return;
    }
    file.close();
    double interface = 0;
    for (auto _ : state) {
        const double before = threadSeconds();
        FileAccessStore store(dir.path());
        // The loop sleeps while the worker reads: what this thread spends is the interface's share.
        QEventLoop loop;
        store.whenLoaded(&loop, [&loop] { loop.quit(); });
        if (!store.isLoaded()) {
            loop.exec();
        }
        interface += threadSeconds() - before;
        benchmark::DoNotOptimize(store.status(QStringLiteral("file:///nowhere")));
    }
    state.counters["interface_ms"] = benchmark::Counter(interface * 1000 / double(state.iterations()));
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["MiB"] = double(bytes.size()) / (1 << 20);
}

// The reading alone, on whatever thread: linear in the file's size (bytes per second stay flat).
void BM_FileAccessDecode(benchmark::State& state) {
    const QByteArray bytes = fileOf(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(FileAccessStore::decode(bytes));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The writing of the whole file, as each change saves it.
void BM_FileAccessEncode(benchmark::State& state) {
    const FileAccessStore::Bookmarks made = bookmarks(int(state.range(0)));
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray bytes = FileAccessStore::encode(made);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

} // namespace

BENCHMARK(BM_FileAccessLoad)
    ->ArgName("entries")
    ->Arg(3000)
    ->Arg(30000)
    ->Arg(300000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileAccessDecode)->ArgName("entries")->Arg(3000)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileAccessEncode)->ArgName("entries")->Arg(3000)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
