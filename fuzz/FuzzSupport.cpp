#include "FuzzSupport.h"

#include "Language/Localization.h"
#include "Platform/PlatformServices.h"
#include "Platform/ShortcutKeys.h"
#include "Util/FileNotice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

void fuzzCheck(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

namespace {

// One watcher for the whole run: a thread per input would slow the fuzzer.
struct DeadlineWatch {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::chrono::steady_clock::time_point> end;
    const char* what = "";

    DeadlineWatch() {
        std::thread([this] {
            std::unique_lock lock(mutex);
            for (;;) {
                if (!end) {
                    changed.wait(lock);
                } else if (changed.wait_until(lock, *end) == std::cv_status::timeout && end &&
                           std::chrono::steady_clock::now() >= *end) {
                    std::fprintf(stderr, "fuzz deadline passed: %s did not return in time\n", what);
                    std::abort();
                }
            }
        }).detach();
    }

    static DeadlineWatch& shared() {
        static DeadlineWatch* const watch = new DeadlineWatch;
        return *watch;
    }
};

} // namespace

FuzzDeadline::FuzzDeadline(std::chrono::milliseconds deadline, const char* what)
    : end(std::chrono::steady_clock::now() + deadline), what(what) {
    DeadlineWatch& watch = DeadlineWatch::shared();
    // A little past the deadline: a call that returns at it is caught below, with its own name.
    const std::lock_guard lock(watch.mutex);
    watch.end = end + deadline / 2;
    watch.what = what;
    watch.changed.notify_all();
}

FuzzDeadline::~FuzzDeadline() {
    DeadlineWatch& watch = DeadlineWatch::shared();
    {
        const std::lock_guard lock(watch.mutex);
        watch.end.reset();
        watch.changed.notify_all();
    }
    if (std::chrono::steady_clock::now() >= end) {
        std::fprintf(stderr, "fuzz deadline passed: %s ran until its deadline\n", what);
        std::abort();
    }
}

QString fuzzFile(const char* name, const QByteArray& bytes) {
    // In memory where the system has it: a file written to disk for every input slows the fuzzer tenfold.
    static QTemporaryDir folder(
        (QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/quillfen-fuzz-XXXXXX"));
    const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name));
    QFile file(path);
    fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
              "the scratch file is written");
    return path;
}

void fuzzMakeGuiApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(argc, argv);
}

// Stand-ins for what the decoders' objects refer to but never reach from the fuzz targets, which would otherwise bring
// the platform services and the settings: display texts keep their English key, no key code names a Qt key, a file
// that cannot be read is told to no one, and the targets pass every service they use themselves.
QString localized(const QString& key) {
    return key;
}

std::optional<Qt::Key> ShortcutKeys::qtKey(int) {
    return std::nullopt;
}

Platform::Services& Platform::services() {
    fuzzCheck(false, "no target reaches the platform services");
    std::abort();
}

void FileNotice::tell(const QString&, const QString&, const QString&) {}
