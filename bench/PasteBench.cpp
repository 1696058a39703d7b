#include "Monitor/ClipboardMonitor.h"
#include "Monitor/PasteService.h"
#include "Platform/LocalFiles.h"
#include "Platform/Offline/MemoryPasteboard.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Settings/Model/Settings.h"
#include "Util/FileAccessLease.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>
#include <map>

namespace {

double mainThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A stored picture of about `tenths` tenths of a megapixel: a square of grain, so that it compresses as a photo
// does rather than as a blank; written once per size and run.
QString storedPicture(int tenths) {
    static QTemporaryDir folder;
    static std::map<int, QString> made;
    QString& path = made[tenths];
    if (path.isEmpty()) {
        const int side = int(std::sqrt(double(tenths) * 1e5));
        QImage image(side, side, QImage::Format_RGB32);
        quint32 seed = 12345;
        for (int y = 0; y < side; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < side; ++x) {
                seed = seed * 1664525u + 1013904223u;
                row[x] = 0xff000000u | ((seed >> 8) & 0x3f3f3fu) | (quint32(x * 255 / side) << 16);
            }
        }
        path = folder.filePath(QStringLiteral("picture-%1.png").arg(tenths));
        image.save(path, "PNG");
    }
    return path;
}

// A paste service over an in-memory clipboard; pictures are read from the given files, file leases are handed
// out without touching the files.
struct PasteRig {
    MemoryPasteboard pasteboard;
    ScriptedWorkspace workspace;
    Settings settings{std::make_shared<MemoryUserDefaults>(), [] { return true; }, [] { return true; },
                      Settings::SideEffects{[](bool) {}, [](bool) {}}};
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<PasteService> service;
    QHash<QString, QString> pictures;

    PasteRig() {
        ClipboardMonitor::Environment watched;
        watched.pasteboard = &pasteboard;
        watched.workspace = &workspace;
        watched.settings = &settings;
        monitor = std::make_unique<ClipboardMonitor>(watched, [](const ClipItem&) {});
        PasteService::Environment environment;
        environment.pasteboard = &pasteboard;
        environment.workspace = &workspace;
        environment.settings = &settings;
        environment.imageReader = [this](const ClipItem& item) {
            return [path = pictures.value(item.imageFileName.value_or(QString()))] {
                return LocalFiles::readRegularFile(path).data;
            };
        };
        environment.beginFileAccess = [](const QStringList& urls) {
            QList<QUrl> resolved;
            for (const QString& url : urls) {
                resolved.append(QUrl(url));
            }
            return FileAccessStore::LeaseResult{std::make_shared<FileAccessLease>(resolved, [] {}), std::nullopt};
        };
        service = std::make_unique<PasteService>(environment);
    }

    // The main thread's CPU time and the wall time of one paste, until the clipboard holds the clip.
    std::pair<double, double> paste(const ClipItem& clip, PasteFormat format) {
        bool written = false;
        QTimer tick;
        tick.start(20);
        QElapsedTimer wall;
        wall.start();
        const double before = mainThreadSeconds();
        service->paste(clip, std::nullopt, *monitor, format, {}, [&written](bool) { written = true; });
        while (!written) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return {mainThreadSeconds() - before, double(wall.nsecsElapsed()) / 1e9};
    }
};

// Pastes the clip once an iteration; the iteration's time is the main thread's.
void measurePastes(benchmark::State& state, PasteRig& rig, const ClipItem& clip, PasteFormat format) {
    double mainThread = 0;
    double toClipboard = 0;
    for (auto _ : state) {
        const auto [spent, wall] = rig.paste(clip, format);
        mainThread += spent;
        toClipboard += wall;
        state.SetIterationTime(spent);
    }
    state.counters["main_ms"] = mainThread * 1e3 / double(state.iterations());
    state.counters["to_clipboard_ms"] = toClipboard * 1e3 / double(state.iterations());
}

// A picture clip pasted as copied, of 0.5, 5 and 32 megapixels.
void BM_PastePicture(benchmark::State& state) {
    PasteRig rig;
    const QString path = storedPicture(int(state.range(0)));
    rig.pictures.insert(QStringLiteral("picture.png"), path);
    ClipItem clip;
    clip.type = ClipType::image;
    clip.imageFileName = QStringLiteral("picture.png");
    measurePastes(state, rig, clip, PasteFormat::asCopied);
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
}

// What a picture's paste did on the interface thread before it was prepared on a worker: decode and encode again.
void BM_PastePictureDecoded(benchmark::State& state) {
    QFile file(storedPicture(int(state.range(0))));
    file.open(QIODevice::ReadOnly);
    const QByteArray stored = file.readAll();
    for (auto _ : state) {
        const double before = mainThreadSeconds();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage::fromData(stored).save(&buffer, "PNG");
        state.SetIterationTime(mainThreadSeconds() - before);
    }
}

// A file clip of 1,000 to 100,000 files pasted as copied, through the paste service (the clipboard's own hand-over
// of the list is the platform's).
void BM_PasteFileList(benchmark::State& state) {
    PasteRig rig;
    ClipItem clip;
    clip.type = ClipType::file;
    for (int i = 0; i < state.range(0); ++i) {
        clip.fileURLs.append(QStringLiteral("file:///home/user/Pictures/holiday/IMG_%1.jpg").arg(i));
    }
    measurePastes(state, rig, clip, PasteFormat::asCopied);
}

// An HTML clip of 0.6, 6 and 60 KB (the capture keeps up to 64 KiB) pasted as Markdown: its import and conversion.
void BM_PasteMarkdown(benchmark::State& state) {
    PasteRig rig;
    ClipItem clip;
    clip.type = ClipType::richText;
    QByteArray html = "<html><body>";
    QString text;
    for (int i = 0; html.size() < state.range(0); ++i) {
        html += "<p>Paragraph <b>" + QByteArray::number(i) + "</b> with <a href=\"https://example.com/" +
                QByteArray::number(i) + "\">a link</a>.</p>";
        text += QStringLiteral("Paragraph %1 with a link.\n").arg(i);
    }
    clip.htmlData = html + "</body></html>";
    clip.text = text;
    measurePastes(state, rig, clip, PasteFormat::markdown);
}

// 0.5, 5 and 32 megapixels.
void pictureSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(5)
        ->Arg(50)
        ->Arg(320)
        ->ArgName("tenths_of_megapixels")
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_PastePicture)->Apply(pictureSizes)->Iterations(3);
BENCHMARK(BM_PastePictureDecoded)->Apply(pictureSizes)->Iterations(2);
BENCHMARK(BM_PasteFileList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("files")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PasteMarkdown)
    ->Arg(640)
    ->Arg(6400)
    ->Arg(64000)
    ->ArgName("html_bytes")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
