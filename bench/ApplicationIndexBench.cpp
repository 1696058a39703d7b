#include "Platform/X11/ApplicationIndex.h"
#include "Platform/X11/DesktopEntry.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <optional>

// The installed applications with N entries in one applications folder. A window switch after the
// folder changed makes one lookup on the interface thread, which must stay under a millisecond at
// 20,000 entries: the folder is read again on another thread (BM_ReadApplicationFolder, its cost there).
// An entry's reading stays linear in its size, however its lines are made.

namespace {

void writeEntry(const QString& path, const QString& name, const QString& windowClass) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return;
    }
    file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nName[de]=%1 (de)\nExec=%2 %U\n"
                              "StartupWMClass=%3\nIcon=%2\nCategories=Utility;\n")
                   .arg(name, name.toLower(), windowClass)
                   .toUtf8());
}

// A folder of `count` entries, the n-th with window class "Appn".
QString makeFolder(const QTemporaryDir& dir, int count) {
    const QString apps = dir.filePath(QStringLiteral("applications"));
    QDir().mkpath(apps);
    for (int n = 0; n < count; ++n) {
        writeEntry(apps + QStringLiteral("/org.example.App%1.desktop").arg(n), QStringLiteral("App %1").arg(n),
                   QStringLiteral("App%1").arg(n));
    }
    return apps;
}

// Runs the event loop until `done` holds; false after a minute.
template <typename Done> bool spinUntil(Done done) {
    const QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void BM_WindowSwitchAfterChange(benchmark::State& state) {
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString apps = makeFolder(dir, count);
    ApplicationIndex index({apps});
    if (!spinUntil([&index] { return index.isComplete(); })) {
        state.SkipWithError("the folder was not read within a minute");
        return;
    }
    const QString lastClass = QStringLiteral("App%1").arg(count - 1);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString arrived = QStringLiteral("Arrived%1").arg(round++);
        writeEntry(apps + QStringLiteral("/org.example.%1.desktop").arg(arrived), arrived, arrived);
        state.ResumeTiming();
        benchmark::DoNotOptimize(index.match(lastClass.toLower(), lastClass, {lastClass.toLower()}));
        state.PauseTiming();
        // The next switch comes once the change has been read.
        if (!spinUntil([&] { return index.match(QString(), arrived, {}).has_value(); })) {
            state.SkipWithError("the change was not read within a minute");
            return;
        }
        state.ResumeTiming();
    }
}

void BM_WindowSwitch(benchmark::State& state) {
    const int count = int(state.range(0));
    QTemporaryDir dir;
    ApplicationIndex index({makeFolder(dir, count)});
    if (!spinUntil([&index] { return index.isComplete(); })) {
        state.SkipWithError("the folder was not read within a minute");
        return;
    }
    const QString lastClass = QStringLiteral("App%1").arg(count - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.match(lastClass.toLower(), lastClass, {lastClass.toLower()}));
    }
}

void BM_ReadApplicationFolder(benchmark::State& state) {
    QTemporaryDir dir;
    const QStringList dirs{makeFolder(dir, int(state.range(0)))};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ApplicationIndex::scan(dirs, QLocale()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A copy's source marker of N dashed parts ("a-a-…-a.x") looked up while the applications folder holds the links
// a → . and a-a → ., before the folders have been read (the lookup looks at the folder itself, on the
// interface thread) and after (it answers from what was read). Linear in the parts up to the longest id (120
// parts); 300 parts are refused by their length alone.
void BM_LookUpDashedId(benchmark::State& state) {
    const int parts = int(state.range(0));
    const bool read = state.range(1) != 0;
    QTemporaryDir dir;
    const QString apps = makeFolder(dir, 100);
    QFile::link(QStringLiteral("."), apps + QStringLiteral("/a"));
    QFile::link(QStringLiteral("."), apps + QStringLiteral("/a-a"));
    const QString id = QStringList(parts, QStringLiteral("a")).join(QLatin1Char('-')) + QStringLiteral(".x");
    std::optional<ApplicationIndex> index;
    if (read) {
        index.emplace(QStringList{apps});
        if (!spinUntil([&index] { return index->isComplete(); })) {
            state.SkipWithError("the folder was not read within a minute");
            return;
        }
    }
    for (auto _ : state) {
        if (index) {
            benchmark::DoNotOptimize(index->find(id));
        } else {
            benchmark::DoNotOptimize(ApplicationIndex::locate({apps}, id));
        }
    }
}

// A value after N blanks, and N lines of one blank each.
void BM_ParseDesktopEntry(benchmark::State& state) {
    const int count = int(state.range(1));
    const QByteArray contents = state.range(0) == 0
                                    ? "[Desktop Entry]\nName=" + QByteArray(count, ' ') + "Spaced\n"
                                    : "[Desktop Entry]\n" + QByteArray(count, ' ').replace(" ", " \n") + "Name=Lines\n";
    for (auto _ : state) {
        benchmark::DoNotOptimize(DesktopEntry::parse(contents));
    }
    state.SetBytesProcessed(state.iterations() * contents.size());
}

} // namespace

BENCHMARK(BM_WindowSwitchAfterChange)->Arg(20000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowSwitch)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadApplicationFolder)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpDashedId)
    ->ArgNames({"parts", "read"})
    ->ArgsProduct({{3, 30, 120, 300}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseDesktopEntry)
    ->ArgNames({"lines", "blanks"})
    ->ArgsProduct({{0, 1}, {100000, 1000000}})
    ->Unit(benchmark::kMillisecond);
