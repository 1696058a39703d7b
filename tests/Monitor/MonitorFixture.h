#pragma once

#include "Support/TestFiles.h"

#include "Monitor/ClipboardMonitor.h"
#include "Monitor/PasteService.h"
#include "Platform/Offline/MemoryPasteboard.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/Offline/ScriptedTextRecognitionEngine.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "Util/ClipTextRecognizer.h"
#include "Util/FileAccessStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>

using Forms = QList<Pasteboard::Representation>;

// A file of tests/Monitor/data, such as what a program really put on the clipboard.
inline QByteArray monitorFixture(const QString& name) {
    QFile file(QStringLiteral(QUILLFEN_TEST_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture %s", qPrintable(name));
    }
    return file.readAll();
}
Q_DECLARE_METATYPE(Pasteboard::Representation)
Q_DECLARE_METATYPE(RunningApplication)
Q_DECLARE_METATYPE(PasteboardOwner)
Q_DECLARE_METATYPE(ClipItem)
Q_DECLARE_METATYPE(ClipType)

inline const QString ownBundleID = QStringLiteral("top.tavrine.quillfen");
constexpr qint64 ownPid = 4242;

inline RunningApplication application(const QString& bundleID, qint64 pid, const QString& name = QString()) {
    return RunningApplication{bundleID, name.isEmpty() ? bundleID : name, pid, QStringLiteral("Class") + bundleID,
                              quint32(pid)};
}

// A lease over the given file addresses that ends without effect, or the refusal a stale
// permission gives.
inline FileAccessStore::LeaseResult fakeFileLease(const QStringList& urls, bool refused) {
    FileAccessStore::LeaseResult result;
    if (refused) {
        result.error = FileAccessError::invalidURL();
        return result;
    }
    QList<QUrl> resolved;
    for (const QString& url : urls) {
        resolved.append(QUrl(url));
    }
    result.lease = std::make_shared<FileAccessLease>(resolved, [] {});
    return result;
}

inline ClipItem textClip(const QString& text, ClipType type = ClipType::text) {
    ClipItem clip;
    clip.type = type;
    clip.text = text;
    return clip;
}

// "clip 0", "clip 1", …
inline QList<ClipItem> textClips(int count) {
    QList<ClipItem> clips;
    for (int i = 0; i < count; ++i) {
        clips.append(textClip(QStringLiteral("clip %1").arg(i)));
    }
    return clips;
}

inline QStringList textsOf(const QList<ClipItem>& clips) {
    QStringList texts;
    for (const ClipItem& clip : clips) {
        texts.append(clip.text.value_or(QString()));
    }
    return texts;
}

inline ClipItem fileClip(const QStringList& urls) {
    ClipItem clip;
    clip.type = ClipType::file;
    clip.fileURLs = urls;
    return clip;
}

inline QByteArray pngOf(QRgb color = 0xff336699) {
    return pngBytes(color, QSize(3, 2));
}

inline Forms plain(const QString& text) {
    return {{Pasteboard::plainTextType, text.toUtf8()}};
}

// A monitor over an in-memory pasteboard and scripted workspace; it records what it captures.
struct MonitorFixture {
    MemoryPasteboard pasteboard;
    ScriptedWorkspace workspace;
    std::unique_ptr<Settings> settings = std::make_unique<Settings>(
        std::make_shared<MemoryUserDefaults>(), [] { return true; }, [] { return true; },
        Settings::SideEffects{[](bool) {}, [](bool) {}});
    std::optional<RunningApplication> lastActive;
    QList<ClipItem> captured;
    QList<QByteArray> savedImages;
    QList<QList<QUrl>> rememberedFiles;
    // The threads that saved pictures and read files.
    QList<QThread*> workThreads;
    // When set, each picture save waits for it on its worker.
    QSemaphore* saveGate = nullptr;
    bool imageSaveFails = false;
    std::unique_ptr<ClipboardMonitor> monitor;

    ClipboardMonitor& make() {
        ClipboardMonitor::Environment environment;
        environment.pasteboard = &pasteboard;
        environment.workspace = &workspace;
        environment.settings = settings.get();
        // The saver runs on the capture worker; the test reads what it saved once the capture is handed over.
        environment.imageSaver = [this] {
            return [this](const QByteArray& png) -> std::optional<QString> {
                if (saveGate) {
                    saveGate->acquire();
                }
                workThreads.append(QThread::currentThread());
                if (imageSaveFails) {
                    return std::nullopt;
                }
                savedImages.append(png);
                return QStringLiteral("IMAGE-%1.png").arg(savedImages.size());
            };
        };
        environment.rememberFiles = [this](const QList<QUrl>& urls) -> std::function<void()> {
            workThreads.append(QThread::currentThread());
            return [this, urls] { rememberedFiles.append(urls); };
        };
        environment.lastActiveApp = [this] { return lastActive; };
        environment.ownBundleID = ownBundleID;
        environment.ownPid = ownPid;
        monitor =
            std::make_unique<ClipboardMonitor>(environment, [this](const ClipItem& item) { captured.append(item); });
        return *monitor;
    }

    // A paste service's surroundings over this fixture's pasteboard, workspace and settings.
    PasteService::Environment pasteEnvironment(KeyEventPoster& poster, AccessibilityTrust& trust, SoundPlayer& sounds) {
        PasteService::Environment environment;
        environment.pasteboard = &pasteboard;
        environment.workspace = &workspace;
        environment.keyEventPoster = &poster;
        environment.trust = &trust;
        environment.settings = settings.get();
        environment.sounds = &sounds;
        environment.ownBundleID = ownBundleID;
        return environment;
    }

    // Another application copies; the monitor polls once, and its workers finish.
    void copyAndPoll(const Forms& forms) {
        pasteboard.copyFromElsewhere(forms);
        monitor->poll();
        waitForCaptures();
    }

    void waitForCaptures() {
        QDeadlineTimer deadline(10000);
        while (monitor->pendingCaptures() > 0 && !deadline.hasExpired()) {
            QTest::qWait(1);
        }
    }
};

// The monitor fixture with a clip store in a throw-away folder; text recognition is scripted.
struct StoreFixture : MonitorFixture {
    QTemporaryDir dir;
    std::shared_ptr<ScriptedTextRecognitionEngine> engine = std::make_shared<ScriptedTextRecognitionEngine>();
    // The store's time when it runs on a fixed clock.
    TimePoint now{800000000.0};
    std::unique_ptr<ClipboardStore> store;

    explicit StoreFixture(bool fixedClock = false)
        : store(std::make_unique<ClipboardStore>(
              dir.filePath(QStringLiteral("data")), std::make_shared<ClipTextRecognizer>(engine), false, nullptr,
              settings.get(), fixedClock ? ClipboardStore::Clock([this] { return now; }) : ClipboardStore::Clock())) {}
};
