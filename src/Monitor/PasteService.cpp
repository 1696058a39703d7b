#include "Monitor/PasteService.h"

#include "Language/Localization.h"
#include "Monitor/ClipboardMonitor.h"
#include "Platform/AccessibilityTrust.h"
#include "Platform/InfoDictionary.h"
#include "Platform/KeyEventPoster.h"
#include "Platform/LocalFiles.h"
#include "Platform/Pasteboard.h"
#include "Platform/PlatformServices.h"
#include "Platform/SoundPlayer.h"
#include "Platform/SystemSettings.h"
#include "Platform/UnwaitedPool.h"
#include "Platform/Workspace.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "Util/FormatConverter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>

namespace {

// Read by the workers, which skip a preparation that a newer paste or copy made pointless.
std::atomic<quint64> generation = 0;

// Two threads: a paste that waits for an HTML import does not hold up the next one. Not the global pool: a
// picture's read can hang on a stalled mount, and quitting must not wait for it.
QThreadPool& preparationPool() {
    static QThreadPool* const pool = [] {
        QThreadPool* made = &UnwaitedPool::named(QStringLiteral("Paste preparation"));
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

std::unique_ptr<PasteService>& sharedInstance() {
    static std::unique_ptr<PasteService> instance;
    return instance;
}

} // namespace

struct PasteService::PendingPaste {
    quint64 generation = 0;
    QPointer<ClipboardMonitor> monitor;
    std::optional<RunningApplication> target;
    Written written;
    KeyEventPoster::Chord chord = KeyEventPoster::Chord::ControlV;
    int changeCount = 0;
    // When the clipboard last changed before this paste wrote it, on the service's clock.
    std::optional<qint64> changeBefore;
    std::shared_ptr<FileAccessLease> lease;
    std::function<void(bool)> completion;
    bool finished = false;

    void finish(bool success) {
        if (finished) {
            return;
        }
        finished = true;
        if (lease) {
            lease->end();
        }
        if (completion) {
            completion(success);
        }
    }
};

PasteService& PasteService::shared() {
    auto& instance = sharedInstance();
    if (!instance) {
        instance = std::make_unique<PasteService>(defaultEnvironment());
    }
    return *instance;
}

void PasteService::setShared(std::unique_ptr<PasteService> service) {
    sharedInstance() = std::move(service);
}

PasteService::Environment PasteService::defaultEnvironment() {
    Platform::Services& services = Platform::services();
    Environment environment;
    environment.pasteboard = services.pasteboard.get();
    environment.workspace = services.workspace.get();
    environment.keyEventPoster = services.keyEventPoster.get();
    environment.trust = services.accessibilityTrust.get();
    environment.settings = &Settings::shared();
    environment.sounds = &SoundPlayer::shared();
    // The folder is taken on the main thread; the worker only reads from it.
    environment.imageReader = [](const ClipItem& item) -> std::function<std::optional<QByteArray>()> {
        if (!item.imageFileName || !ClipItem::isValidImageFileName(*item.imageFileName)) {
            return {};
        }
        return [path = QDir(ClipboardStore::shared().imagesDir()).filePath(*item.imageFileName)] {
            return LocalFiles::readRegularFile(path).data;
        };
    };
    environment.beginFileAccess = [](const QStringList& urls) { return FileAccessStore::shared().beginAccess(urls); };
    const QString ownID = services.infoDictionary->value(QStringLiteral("CFBundleIdentifier")).toString();
    if (!ownID.isEmpty()) {
        environment.ownBundleID = ownID;
    }
    return environment;
}

PasteService::Converters& PasteService::converters() {
    static Converters set{qOverload<const ClipItem&, const QString&>(&FormatConverter::cleanedRTF),
                          &FormatConverter::markdown, &FormatConverter::cleanedHTML, &FormatConverter::htmlOfRTF};
    return set;
}

PasteService::PasteService(Environment environment, QObject* parent) : QObject(parent), env(std::move(environment)) {
    if (env.pasteboard) {
        connect(env.pasteboard, &Pasteboard::changed, this, [this] { lastClipboardChange = now(); });
    }
}

quint64 PasteService::pasteGeneration() {
    return generation;
}

void PasteService::advancePasteGeneration() {
    ++generation;
}

qint64 PasteService::now() const {
    if (env.clockMs) {
        return env.clockMs();
    }
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

void PasteService::showMissingContent() const {
    if (env.showToast) {
        env.showToast(localized(QStringLiteral("The original content is missing or empty. Copy it again.")),
                      QStringLiteral("exclamationmark.triangle"), 3.0);
    }
}

void PasteService::paste(const ClipItem& item, const std::optional<RunningApplication>& target,
                         ClipboardMonitor& monitor, PasteFormat format, std::function<void(bool)> completion,
                         Written written) {
    advancePasteGeneration();
    auto pending = std::make_shared<PendingPaste>();
    pending->generation = generation;
    pending->monitor = &monitor;
    pending->target = target;
    pending->written = std::move(written);
    pending->completion = std::move(completion);
    if (env.trackPaste) {
        pending->completion = [outcome = env.trackPaste(), done = std::move(pending->completion)](bool success) {
            outcome(success);
            if (done) {
                done(success);
            }
        };
    }

    std::optional<QList<QUrl>> fileURLs;
    if (item.type == ClipType::file && format == PasteFormat::asCopied) {
        // Only the first files are opened here; the worker reads the others' addresses.
        FileAccessStore::LeaseResult result = env.beginFileAccess
                                                  ? env.beginFileAccess(FileAccessStore::checkedPart(item.fileURLs))
                                                  : FileAccessStore::LeaseResult{};
        if (!result.lease) {
            showMissingContent();
            pending->finish(false);
            return;
        }
        pending->lease = result.lease;
        fileURLs = result.lease->urls();
    }
    prepare(
        formsOf(item, format, fileURLs), pending->generation,
        [this, pending](const std::optional<Forms>& forms) { writeAndPaste(pending, forms); },
        [pending] { pending->finish(false); });
}

void PasteService::copy(const ClipItem& item, PasteFormat format, ClipboardMonitor& monitor, Written written,
                        std::shared_ptr<FileAccessLease> lease) {
    // A paste still waiting for its target would find the clipboard changed and give up all the same.
    advancePasteGeneration();
    const auto end = [lease] {
        if (lease) {
            lease->end();
        }
    };
    const std::optional<QList<QUrl>> fileURLs = lease ? std::optional(lease->urls()) : std::nullopt;
    prepare(
        formsOf(item, format, fileURLs), generation,
        [this, monitor = QPointer<ClipboardMonitor>(&monitor), written = std::move(written),
         end](const std::optional<Forms>& forms) {
            Pasteboard& pasteboard = *env.pasteboard;
            const int before = pasteboard.changeCount();
            if (forms) {
                pasteboard.write(*forms);
            }
            const int after = pasteboard.changeCount();
            end();
            // Only a write that moved the count is ours; an unchanged count may be another program's copy
            // that the monitor has not seen yet.
            if (monitor) {
                monitor->noteOwnWrite(before, after);
            }
            if (written) {
                written(after != before);
            }
        },
        end);
}

void PasteService::prepare(PasteForms forms, quint64 preparedFor, std::function<void(std::optional<Forms>)> land,
                           std::function<void()> dropped) {
    if (!PasteForms::takesWork(forms.item, forms.format)) {
        land(forms.make());
        return;
    }
    auto* watcher = new QFutureWatcher<std::optional<Forms>>(this);
    // The watcher hands the result back on a later turn, never inside this call, however fast the worker is.
    connect(watcher, &QFutureWatcherBase::finished, this,
            [watcher, preparedFor, land = std::move(land), dropped = std::move(dropped)] {
                watcher->deleteLater();
                if (preparedFor == generation && watcher->future().resultCount() > 0) {
                    land(watcher->result());
                } else {
                    dropped();
                }
            });
    watcher->setFuture(QtConcurrent::run(&preparationPool(), [forms = std::move(forms), preparedFor] {
        // One queued behind a newer paste is never begun.
        return preparedFor == generation ? forms.make() : std::nullopt;
    }));
}

PasteForms PasteService::formsOf(const ClipItem& item, PasteFormat format,
                                 const std::optional<QList<QUrl>>& fileURLs) const {
    PasteForms forms;
    forms.item = item;
    forms.format = format;
    forms.fileURLs = fileURLs;
    forms.marker = sourceMarker(item).toUtf8();
    forms.converters = converters();
    if (format == PasteFormat::cleanFormatting) {
        forms.fontFamily = FormatConverter::systemFamily();
    }
    if (item.type == ClipType::image && env.imageReader) {
        forms.readImage = env.imageReader(item);
    }
    return forms;
}

void PasteService::writeAndPaste(const std::shared_ptr<PendingPaste>& pending, const std::optional<Forms>& forms) {
    const auto written = [&pending](bool done) {
        if (pending->written) {
            pending->written(done);
        }
    };
    // Quitting: nothing is written any more.
    if (!pending->monitor) {
        pending->finish(false);
        return;
    }
    Pasteboard& pasteboard = *env.pasteboard;
    pending->changeBefore = lastClipboardChange;
    const int oldCount = pasteboard.changeCount();
    if (forms) {
        pasteboard.write(*forms);
    }
    const int newCount = pasteboard.changeCount();
    if (newCount == oldCount) {
        showMissingContent();
        written(false);
        pending->finish(false);
        return;
    }
    pending->monitor->noteOwnWrite(oldCount, newCount);
    pending->changeCount = newCount;
    written(true);
    if (env.settings && env.settings->playSound() && env.sounds) {
        env.sounds->play(QStringLiteral("Pop"));
    }
    if (!pending->target) {
        pending->finish(false);
        return;
    }
    const RunningApplication& target = *pending->target;
    pending->chord = KeyEventPoster::pasteChord(target);
    // These terminals paste PRIMARY with their key; CLIPBOARD stays the clip all the same.
    if (KeyEventPoster::pastesPrimarySelection(pending->chord)) {
        pasteboard.writePrimarySelection(*forms);
    }
    if (targetGone(*pending)) {
        pending->finish(false);
        return;
    }
    if (!env.trust || !env.trust->isTrusted(false)) {
        env.workspace->activate(target);
        if (env.noteBlockedDirectPaste) {
            env.noteBlockedDirectPaste();
        }
        pending->finish(false);
        return;
    }
    env.workspace->activate(target);
    waitForFrontmost(pending, frontmostAttempts);
}

bool PasteService::targetGone(const PendingPaste& pending) const {
    // A window that does not tell its process cannot be watched for its end.
    return pending.target->pid != 0 && !env.workspace->isRunning(pending.target->pid);
}

bool PasteService::stillCurrent(const PendingPaste& pending) const {
    return !targetGone(pending) && pending.generation == generation &&
           env.pasteboard->changeCount() == pending.changeCount;
}

bool PasteService::targetIsFrontmost(const PendingPaste& pending) const {
    const std::optional<RunningApplication> front = env.workspace->frontmostApplication();
    if (!front) {
        return false;
    }
    if (pending.target->pid != 0) {
        return front->pid == pending.target->pid;
    }
    return pending.target->windowId != 0 && front->windowId == pending.target->windowId;
}

void PasteService::waitForFrontmost(std::shared_ptr<PendingPaste> pending, int attempts) {
    if (attempts <= 0 || !stillCurrent(*pending)) {
        pending->finish(false);
        return;
    }
    if (targetIsFrontmost(*pending)) {
        QTimer::singleShot(frontmostCheckIntervalMs, Qt::PreciseTimer, this,
                           [this, pending] { waitOutTypeList(pending); });
        return;
    }
    QTimer::singleShot(frontmostCheckIntervalMs, Qt::PreciseTimer, this,
                       [this, pending, attempts] { waitForFrontmost(pending, attempts - 1); });
}

void PasteService::waitOutTypeList(std::shared_ptr<PendingPaste> pending) {
    if (!targetIsFrontmost(*pending) || !stillCurrent(*pending)) {
        pending->finish(false);
        return;
    }
    // A target that goes on using the types it read before this clip was written would ask this clip for one of
    // those; the key waits until it reads them again. It last read them at the latest when the clipboard changed
    // before this write, or when the last key went to it. The checks go on meanwhile, so a newer paste, a copy
    // elsewhere or another window in front ends the wait.
    const qint64 reuse = KeyEventPoster::typeListReuse(*pending->target).count();
    const std::optional<qint64> lastRead = std::max(pending->changeBefore, lastKeyIntoTypeListReuser);
    if (reuse > 0 && lastRead && now() - *lastRead < reuse) {
        QTimer::singleShot(frontmostCheckIntervalMs, Qt::PreciseTimer, this,
                           [this, pending] { waitOutTypeList(pending); });
        return;
    }
    postPaste(*pending);
}

void PasteService::postPaste(PendingPaste& pending) {
    const bool posted = env.keyEventPoster && env.keyEventPoster->postPaste(pending.chord);
    if (posted && KeyEventPoster::typeListReuse(*pending.target).count() > 0) {
        lastKeyIntoTypeListReuser = now();
    }
    pending.finish(posted);
}

bool PasteService::openAccessibilitySettings() {
    if (!env.trust || env.trust->isTrusted(false)) {
        return false;
    }
    env.trust->isTrusted(true);
    const auto& settings = Platform::services().systemSettings;
    return settings && settings->open(SystemSettings::Pane::accessibility);
}
