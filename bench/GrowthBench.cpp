#include "Analytics/DeviceAnalyticsRequests.h"
#include "BenchStore.h"
#include "Settings/Window/HistoryExport.h"
#include "Store/ClipboardStore.h"
#include "UI/Conversation/MaterialPicture.h"
#include "UI/Strip/ClipCardModel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <cmath>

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

// A PNG of about `tenths` tenths of a megapixel, rows varying so that it compresses like a photo's screenshot.
QByteArray picture(int tenths) {
    const int width = int(std::sqrt(double(tenths) * 1e5 * 2));
    QImage image(width, width / 2, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width * 3; ++x) {
            row[x] = uchar((x * 13 + y * 7) & 0xFF);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(1);
    writer.write(image);
    return bytes;
}

// Pinning a picture clip of `tenths` tenths of a megapixel: its own image file is made on the interface thread.
void PinPicture(benchmark::State& state) {
    const auto store = BenchStore::open(1);
    const QByteArray bytes = picture(int(state.range(0)));
    ClipItem item;
    item.id = QUuid::createUuid();
    item.type = ClipType::image;
    item.imageFileName = store->storeImageData(bytes);
    const QUuid board = store->addPinboard(QStringLiteral("Bench"), QStringLiteral("#FF0000")).id;
    for (auto _ : state) {
        item.imageHash = QUuid::createUuid().toString();
        store->saveToPinboard(item, board);
    }
    state.counters["bytes"] = double(bytes.size());
}

// A conversation's picture of `tenths` tenths of a megapixel decoded whole: what the interface thread
// spent on it before the decode moved to a worker.
void ConversationPicture_Decode(benchmark::State& state) {
    const QByteArray bytes = picture(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MaterialPicture::decode(bytes, 0));
    }
    state.counters["bytes"] = double(bytes.size());
}

// What the interface thread spends on a conversation's picture now: reading its header, handing the
// decode to the worker and taking the picture, fitted to a card 122 pixels high.
void ConversationPicture_InterfaceThread(benchmark::State& state) {
    const QByteArray bytes = picture(int(state.range(0)));
    MaterialPicture item;
    item.setSize({300, 122});
    for (auto _ : state) {
        item.setImageData({});
        QElapsedTimer interface;
        interface.start();
        item.setImageData(bytes);
        qint64 spent = interface.nsecsElapsed();
        while (item.pictureSize().isEmpty()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        state.SetIterationTime(double(spent) / 1e9);
    }
}

// A store with its history read: a large store.json is read in the background after opening.
std::unique_ptr<ClipboardStore> loadedStore(int count) {
    auto store = BenchStore::open(count);
    while (store->isLoading()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return store;
}

// Exporting a history of `count` clips built and written at once: what the interface thread spent
// on the Export command before it moved to a worker.
void HistoryExport_Whole(benchmark::State& state) {
    const auto store = loadedStore(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.json"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(HistoryExport::write(path, store->exportHistoryJSON()));
    }
}

// What the interface thread spends on the Export command now: taking the snapshot and handing it on.
void HistoryExport_InterfaceThread(benchmark::State& state) {
    const auto store = loadedStore(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.json"));
    for (auto _ : state) {
        QElapsedTimer interface;
        interface.start();
        QFuture<bool> written = store->exportHistoryJSONInBackground().then(
            [path](const QByteArray& data) { return HistoryExport::write(path, data); });
        const qint64 spent = interface.nsecsElapsed();
        written.waitForFinished();
        benchmark::DoNotOptimize(written.result());
        state.SetIterationTime(double(spent) / 1e9);
    }
}

} // namespace

BENCHMARK(PinPicture)->Arg(3)->Arg(33)->Arg(335)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(AnalyticsAnswer_Judge)->Arg(40)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(AnalyticsAnswer_InterfaceThread)
    ->Arg(40)
    ->Arg(400)
    ->Arg(4000)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CardPreviewText)->Arg(40)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(ConversationPicture_Decode)->Arg(3)->Arg(33)->Arg(335)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ConversationPicture_InterfaceThread)
    ->Arg(3)
    ->Arg(33)
    ->Arg(335)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryExport_Whole)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(HistoryExport_InterfaceThread)
    ->Arg(50)
    ->Arg(500)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
