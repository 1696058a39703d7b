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

} // namespace

BENCHMARK(BM_StoreOpenUnparsable)->Arg(16)->Arg(64)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StoreMergePinboard)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
