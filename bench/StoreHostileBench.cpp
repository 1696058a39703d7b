#include "BenchStore.h"
#include "Store/ClipboardStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

Pinboard boardOf(const QUuid& id, const QList<ClipItem>& items) {
    Pinboard pinboard;
    pinboard.id = id;
    pinboard.name = QStringLiteral("Shared");
    pinboard.colorHex = QStringLiteral("#00FF00");
    pinboard.items = items;
    return pinboard;
}

// A store.json that was unreadable comes back holding another machine's pinboard: `count` clips in
// memory and `count` in the file, half of them the same content under other identifiers. Measured:
// the save that merges the file (read, merge, write).
void BM_StoreMergePinboard(benchmark::State& state) {
    const int count = int(state.range(0));
    const QUuid boardID = QUuid::createUuid();
    const QList<ClipItem> own = BenchStore::makeClips(count);
    QList<ClipItem> theirs = BenchStore::makeClips(count + count / 2).mid(count / 2);
    for (ClipItem& clip : theirs) {
        clip.id = QUuid::createUuid();
    }
    const QByteArray incoming =
        ClipboardStore::Snapshot{{}, {boardOf(boardID, theirs)}, QSet<QString>(), QSet<QString>()}.toJson();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString storePath = dir.filePath(QStringLiteral("store.json"));
        writeFile(storePath, "damaged");
        auto store = std::make_unique<ClipboardStore>(dir.path(), nullptr, false, nullptr, &BenchStore::settings());
        store->setPinboards({boardOf(boardID, own)});
        writeFile(storePath, incoming);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->saveNow());
        state.PauseTiming();
        if (store->pinboards().value(0).items.size() != count + count / 2) {
            state.SkipWithError("the merge lost or doubled clips");
        }
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count * 2);
}

// A store.json of the given number of MiB that does not parse (one byte of garbage after a whole
// history), read ahead as at start-up. Measured: opening the store, what start-up waits for; the
// counter `toldSeconds` is how long until the store knows the file cannot be read (off the main thread).
void BM_StoreOpenUnparsable(benchmark::State& state) {
    const qint64 bytes = state.range(0) * 1024 * 1024;
    QTemporaryDir dir;
    const QString storePath = dir.filePath(QStringLiteral("store.json"));
    {
        // One document: a history of clips that keeps on until the size is reached.
        QByteArray clips;
        const QList<ClipItem> made = BenchStore::makeClips(1000);
        const QJsonArray history =
            QJsonDocument::fromJson(ClipboardStore::Snapshot{made, {}, std::nullopt, std::nullopt}.toJson())
                .object()
                .value(QStringLiteral("history"))
                .toArray();
        for (const QJsonValue& clip : history) {
            clips += QJsonDocument(clip.toObject()).toJson(QJsonDocument::Compact) + ',';
        }
        QByteArray data = "{\"history\":[";
        while (data.size() + clips.size() < bytes) {
            data += clips;
        }
        data.chop(1);
        data += "],\"pinboards\":[]}x";
        writeFile(storePath, data);
    }
    double told = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ClipboardStore::readAhead(dir.path());
        auto store = std::make_unique<ClipboardStore>(dir.path(), nullptr, false, nullptr, &BenchStore::settings());
        benchmark::DoNotOptimize(store->history().size());
        state.PauseTiming();
        while (!store->storeFileUnreadable()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        told += double(timer.nsecsElapsed()) / 1e9;
        store.reset();
        state.ResumeTiming();
    }
    state.counters["toldSeconds"] = told / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * bytes);
}

// Runs the main thread's events until `done`, in slices; the longest slice is what a user would feel
// as a frozen program. Gives it in seconds, or a negative number when `done` never came.
template <typename Done> double longestSliceUntil(Done done) {
    QElapsedTimer total;
    total.start();
    qint64 longest = 0;
    while (!done()) {
        if (total.elapsed() > 120000) {
            return -1;
        }
        const qint64 before = total.nsecsElapsed();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, total.nsecsElapsed() - before);
        QThread::usleep(500);
    }
    return double(longest) / 1e9;
}

// Another machine's store.json arrives in the sync folder: `count` clips there and `count` in memory,
// half of them the same content. Measured (manual time): the longest the main thread is held at once
// from the change until the merge is in memory.
void BM_StoreSyncMergeMainThread(benchmark::State& state) {
    const int count = int(state.range(0));
    const QList<ClipItem> own = BenchStore::makeClips(count);
    QList<ClipItem> theirs = BenchStore::makeClips(count + count / 2).mid(count / 2);
    for (ClipItem& clip : theirs) {
        clip.id = QUuid::createUuid();
    }
    const QByteArray incoming = ClipboardStore::Snapshot{theirs, {}, QSet<QString>(), QSet<QString>()}.toJson();
    for (auto _ : state) {
        QTemporaryDir local;
        QTemporaryDir shared;
        qputenv("QUILLFEN_SYNC_FOLDER", QFile::encodeName(shared.path()));
        auto store = std::make_unique<ClipboardStore>(local.path(), nullptr, false, nullptr, &BenchStore::settings());
        store->setHistory(own);
        store->setICloudSync(true);
        // Replaced whole, as a sync service does.
        const QString arriving = store->storeURL() + QStringLiteral(".arriving");
        writeFile(arriving, incoming);
        QFile::remove(store->storeURL());
        QFile::rename(arriving, store->storeURL());
        const double longest = longestSliceUntil([&] { return store->history().size() == count + count / 2; });
        if (longest < 0) {
            state.SkipWithError("the other machine's clips never arrived");
            break;
        }
        state.SetIterationTime(longest);
        store.reset();
        qunsetenv("QUILLFEN_SYNC_FOLDER");
    }
    state.SetItemsProcessed(state.iterations() * count * 2);
}

// A store opens beside a side file an earlier run left: `count` clips in store.json and `count` in the
// side file, half of them the same content. Measured (manual time): the longest the main thread is
// held at once, opening included, until both are in memory.
void BM_StoreOpenWithSideFile(benchmark::State& state) {
    const int count = int(state.range(0));
    QList<ClipItem> aside = BenchStore::makeClips(count + count / 2).mid(count / 2);
    for (ClipItem& clip : aside) {
        clip.id = QUuid::createUuid();
    }
    const QByteArray stored =
        ClipboardStore::Snapshot{BenchStore::makeClips(count), {}, QSet<QString>(), QSet<QString>()}.toJson();
    const QByteArray side = ClipboardStore::Snapshot{aside, {}, QSet<QString>(), QSet<QString>()}.toJson();
    double openedMax = 0;
    double sliceMax = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("store.json")), stored);
        writeFile(dir.filePath(QLatin1String(ClipboardStore::unsavedSnapshotFileName)), side);
        QElapsedTimer opening;
        opening.start();
        auto store = std::make_unique<ClipboardStore>(dir.path(), nullptr, false, nullptr, &BenchStore::settings());
        const double opened = double(opening.nsecsElapsed()) / 1e9;
        const double longest = longestSliceUntil([&] { return !store->isLoading(); });
        if (longest < 0 || store->history().size() != count + count / 2) {
            state.SkipWithError("the side file was not merged");
            break;
        }
        state.SetIterationTime(std::max(opened, longest));
        openedMax = std::max(openedMax, opened);
        sliceMax = std::max(sliceMax, longest);
        store.reset();
    }
    state.counters["constructorMs"] = openedMax * 1e3;
    state.counters["longestSliceMs"] = sliceMax * 1e3;
    state.SetItemsProcessed(state.iterations() * count * 2);
}

} // namespace

BENCHMARK(BM_StoreSyncMergeMainThread)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_StoreOpenWithSideFile)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_StoreOpenUnparsable)->Arg(16)->Arg(64)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StoreMergePinboard)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
