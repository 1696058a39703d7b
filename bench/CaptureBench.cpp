#include "Monitor/CaptureWork.h"
#include "Monitor/ClipboardMonitor.h"
#include "Platform/Offline/MemoryPasteboard.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Platform/X11/TesseractTextRecognitionEngine.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "Util/FileAccessStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>
#include <map>

namespace {

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A picture of `megapixels` million pixels in the given format, with rows that vary so it compresses like a
// screenshot rather than a blank; made once per size and format for the run.
const QByteArray& picture(int megapixels, const char* format) {
    static std::map<std::pair<int, QByteArray>, QByteArray> made;
    QByteArray& bytes = made[{megapixels, QByteArray(format)}];
    if (bytes.isEmpty()) {
        const int side = int(std::sqrt(double(megapixels) * 1e6));
        QImage image(side, side, QImage::Format_RGB888);
        for (int y = 0; y < side; ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < side * 3; ++x) {
                row[x] = uchar((x + y * 7) & 0xFF);
            }
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setCompression(1);
        writer.write(image);
    }
    return bytes;
}

// A folder of `count` empty files, made once for the run, so that bookmarks and access checks meet real files.
const QList<QUrl>& scratchFiles(int count) {
    static QTemporaryDir dir;
    static QList<QUrl> made;
    for (int i = int(made.size()); i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("file-%1.txt").arg(i));
        QFile(path).open(QIODevice::WriteOnly);
        made.append(QUrl::fromLocalFile(path));
    }
    return made;
}

QByteArray uriList(int count) {
    return Pasteboard::encodeURIList(scratchFiles(count).first(count));
}

// A monitor over an in-memory pasteboard that saves pictures into a throw-away folder and reads files
// through the file-access store's own bookmark code.
struct CaptureRig {
    QTemporaryDir dir;
    MemoryPasteboard pasteboard;
    ScriptedWorkspace workspace;
    Settings settings{std::make_shared<MemoryUserDefaults>(), [] { return true; }, [] { return true; },
                      Settings::SideEffects{[](bool) {}, [](bool) {}}};
    FileAccessStore files{dir.filePath(QStringLiteral("access"))};
    int captured = 0;
    std::unique_ptr<ClipboardMonitor> monitor;

    CaptureRig() {
        ClipboardMonitor::Environment environment;
        environment.pasteboard = &pasteboard;
        environment.workspace = &workspace;
        environment.settings = &settings;
        environment.imageSaver = [folder = dir.path()] {
            return [folder](const QByteArray& png) { return ClipboardStore::writeImageFile(folder, png); };
        };
        environment.rememberFiles = [store = &files](const QList<QUrl>& urls) -> std::function<void()> {
            return [store, made = store->bookmarksOf(urls)] { store->keep(made); };
        };
        monitor = std::make_unique<ClipboardMonitor>(environment, [this](const ClipItem&) { ++captured; });
    }

    void waitForCaptures() {
        // Sleeps between events (processEvents with a time limit would spin), so the main thread's CPU time
        // is what the capture costs it; the tick only bounds the wait.
        QDeadlineTimer deadline(120000);
        QTimer tick;
        tick.start(20);
        while (monitor->pendingCaptures() > 0 && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
};

// What one hostile copy costs the main thread: its CPU time from the poll that reads the copy until the clip is
// handed over (the worker's part and the waiting do not count), and the wall time until then. Pictures of 1 to 40
// megapixels (over the limit of 33.5 nothing is decoded), file lists of 1,000 to 100,000 real files.
void captureCopy(benchmark::State& state, const QList<Pasteboard::Representation>& forms) {
    CaptureRig rig;
    double mainThread = 0;
    double handedOver = 0;
    for (auto _ : state) {
        rig.pasteboard.copyFromElsewhere(forms);
        QElapsedTimer wall;
        wall.start();
        const double before = threadCpuSeconds();
        rig.monitor->poll();
        rig.waitForCaptures();
        const double spent = threadCpuSeconds() - before;
        handedOver += double(wall.nsecsElapsed()) / 1e6;
        mainThread += spent * 1e3;
        state.SetIterationTime(spent);
    }
    state.counters["main_ms"] = mainThread / double(state.iterations());
    state.counters["handed_over_ms"] = handedOver / double(state.iterations());
    state.counters["clips"] = double(rig.captured) / double(state.iterations());
}

void BM_CapturePicture(benchmark::State& state) {
    const bool tiff = state.range(1) != 0;
    const QByteArray& bytes = picture(int(state.range(0)), tiff ? "TIFF" : "PNG");
    captureCopy(state, {{tiff ? Pasteboard::tiffType : Pasteboard::pngType, bytes}});
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

void BM_CaptureFileList(benchmark::State& state) {
    captureCopy(state, {{Pasteboard::uriListType, uriList(int(state.range(0)))}});
}

// Pasting a file clip of n files back, as the main thread does it: the access lease over the clip's addresses
// (only the first files are checked) and the forms written for them.
void BM_PasteBackFileList(benchmark::State& state) {
    const int count = int(state.range(0));
    QTemporaryDir dir;
    FileAccessStore files{dir.path()};
    const QList<QUrl>& urls = scratchFiles(count);
    QStringList strings;
    for (const QUrl& url : urls.first(count)) {
        strings.append(url.toString(QUrl::FullyEncoded));
    }
    files.remember(urls.first(count));
    for (auto _ : state) {
        const FileAccessStore::LeaseResult lease = files.beginAccess(strings);
        if (!lease.lease) {
            state.SkipWithError("no lease");
            break;
        }
        benchmark::DoNotOptimize(Pasteboard::fileForms(lease.lease->urls()));
        lease.lease->end();
    }
    state.SetComplexityN(count);
}

// The picture the recognition engine reads: what it decodes and scales, and the pixels it hands on.
void BM_RecognitionInput(benchmark::State& state) {
    const int megapixels = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.png"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(picture(megapixels, "PNG"));
    file.close();
    QImage read;
    for (auto _ : state) {
        read = TesseractTextRecognitionEngine::readPicture(path);
    }
    state.counters["pixels_read_M"] = double(read.width()) * read.height() / 1e6;
}

} // namespace

BENCHMARK(BM_CapturePicture)
    ->ArgsProduct({{1, 10, 31, 40}, {0}})
    ->Args({31, 1})
    ->ArgNames({"megapixels", "tiff"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_CaptureFileList)
    ->Arg(1000)
    ->Arg(1500)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("entries")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PasteBackFileList)
    ->Arg(1000)
    ->Arg(1500)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("entries")
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_RecognitionInput)
    ->Arg(8)
    ->Arg(31)
    ->Arg(50)
    ->ArgName("megapixels")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
