#include "Analytics/DeviceAnalyticsRequests.h"
#include "BenchStore.h"
#include "Store/ClipboardStore.h"
#include "UI/Strip/ClipCardModel.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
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
