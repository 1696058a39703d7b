#include "FuzzSupport.h"

#include "HotKeyCenter.h"
#include "Localization.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

void fuzzCheck(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

void fuzzMakeGuiApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(argc, argv);
}

// Stand-ins for what the decoders' objects refer to but never reach from the fuzz targets, which would otherwise bring
// the platform services and the settings: display texts keep their English key, and no key code names a Qt key.
QString localized(const QString& key) {
    return key;
}

std::optional<Qt::Key> HotKeyCenter::qtKey(int) {
    return std::nullopt;
}
