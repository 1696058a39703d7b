#include "Platform/X11/SettingsUserDefaults.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Opening the settings file at start, as its size grows: a real one is a few KiB; a damaged or
// hostile one may be anything. Up to the 16 MiB limit the time grows with the size; past it the
// file is refused from its size alone, so 200 MiB must cost no more than a real file.

namespace {

// A valid first line, then bytes of every value, as a file cut by a disk fault or written by
// another program might hold. Sizes past the limit are sparse: only their length is looked at.
QString settingsFile(const QTemporaryDir& dir, qint64 size) {
    const QString path = dir.filePath(QStringLiteral("Quillfen.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return {};
    }
    file.write("[General]\nhistoryLimit=30\n");
    if (size <= SettingsUserDefaults::largestFileBytes) {
        QByteArray noise(size - file.size(), Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (char& byte : noise) {
            byte = char(generator.bounded(256));
        }
        file.write(noise);
    }
    file.resize(size);
    return path;
}

void BM_SettingsOpen(benchmark::State& state) {
    const QTemporaryDir dir;
    const QString path = settingsFile(dir, state.range(0));
    // The refusal is told on standard error once per opening.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QDateTime modified = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        // A new time each round: QSettings keeps a file it has read and reads it again only once changed.
        state.PauseTiming();
        modified = modified.addSecs(1);
        file.setFileTime(modified, QFileDevice::FileModificationTime);
        state.ResumeTiming();
        SettingsUserDefaults defaults(path);
        benchmark::DoNotOptimize(defaults.integer(QStringLiteral("historyLimit")));
    }
    qInstallMessageHandler(previous);
}

} // namespace

BENCHMARK(BM_SettingsOpen)
    ->ArgName("bytes")
    ->Arg(4 << 10)
    ->Arg(1 << 20)
    ->Arg(16 << 20)
    ->Arg(200 << 20)
    ->Unit(benchmark::kMillisecond);
