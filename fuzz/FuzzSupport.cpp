#include "FuzzSupport.h"

#include "Language/Localization.h"
#include "Platform/PlatformServices.h"
#include "Platform/ShortcutKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

void fuzzCheck(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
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
// the platform services and the settings: display texts keep their English key, no key code names a Qt key, and the
// targets pass every service they use themselves.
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
