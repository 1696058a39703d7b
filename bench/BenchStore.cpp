/*
 * Generates the benchmarks' clips, saves them to disk as a store and opens stores on the result.
 * Opening asks for the size's data folder, which calls for clips only when that size is new, and
 * hands the store the one in-memory settings object. Folders and settings are function-local
 * statics, so stores of one size share a folder.
 */
#include "BenchStore.h"

#include "Platform/Offline/MemoryUserDefaults.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

Settings& BenchStore::settings() {
    static Settings settings(
        std::make_shared<MemoryUserDefaults>(), [] { return true; }, [] { return true; },
        Settings::SideEffects{[](bool) {}, [](bool) {}});
    // A static's initialiser runs once, so later calls leave the limit alone.
    static const bool configured = [] {
        settings.setHistoryLimit(100000);
        return true;
    }();
    Q_UNUSED(configured);
    return settings;
}

// Text clips of a few lines each; every tenth one is rich text carrying RTF and HTML data.
QList<ClipItem> BenchStore::makeClips(int count) {
    QList<ClipItem> clips;
    clips.reserve(count);
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\pard " + QByteArray(600, 'x') + "}";
    const QByteArray html = "<html><body><p><b>" + QByteArray(600, 'y') + "</b></p></body></html>";
    for (int i = 0; i < count; ++i) {
        ClipItem clip;
        // 7919 and 10007 share no factor, so item numbers look shuffled yet do not repeat within
        // 10007 clips: i = 1 gives 7919, i = 2 gives 15838 % 10007 = 5831.
        clip.text = QStringLiteral("Clip number %1\nsecond line with some words about item %2\nthird line")
                        .arg(i)
                        .arg(i * 7919 % 10007);
        clip.sourceBundleID = QStringLiteral("org.example.Editor%1").arg(i % 5);
        clip.sourceAppName = QStringLiteral("Editor %1").arg(i % 5);
        // Each clip is a second older than the one before, so the list runs newest first.
        clip.createdAt = TimePoint{800000000.0 - i};
        if (i % 10 == 0) {
            clip.type = ClipType::richText;
            clip.rtfData = rtf;
            clip.htmlData = html;
        }
        clips.append(clip);
    }
    return clips;
}

// One data folder per size, written once and kept for the run.
QString BenchStore::dataFolder(int count) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    // A size not seen before gets a null pointer here, which the test below takes as not yet
    // written.
    auto& dir = folders[count];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(dir->filePath(QStringLiteral("images")));
        QFile file(dir->filePath(QStringLiteral("store.json")));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(ClipboardStore::Snapshot{makeClips(count), {}, QSet<QString>(), QSet<QString>()}.toJson());
        }
    }
    return dir->path();
}

std::unique_ptr<ClipboardStore> BenchStore::open(int count) {
    return std::make_unique<ClipboardStore>(dataFolder(count), nullptr, false, nullptr, &settings());
}
