#include "Monitor/PasteService.h"

#include "Language/Localization.h"
#include "Monitor/ClipboardMonitor.h"
#include "Platform/AccessibilityTrust.h"
#include "Platform/InfoDictionary.h"
#include "Platform/KeyEventPoster.h"
#include "Platform/Pasteboard.h"
#include "Platform/PlatformServices.h"
#include "Platform/SoundPlayer.h"
#include "Platform/SystemSettings.h"
#include "Platform/Workspace.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "Util/FormatConverter.h"

#include <QTimer>

namespace {

quint64 generation = 0;

std::unique_ptr<PasteService>& sharedInstance() {
    static std::unique_ptr<PasteService> instance;
    return instance;
}

} // namespace

struct PasteService::PendingPaste {
    quint64 generation = 0;
    RunningApplication target;
    KeyEventPoster::Chord chord = KeyEventPoster::Chord::ControlV;
    int changeCount = 0;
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
    environment.loadImage = [](const ClipItem& item) { return ClipboardStore::shared().loadImage(item); };
    environment.beginFileAccess = [](const QStringList& urls) { return FileAccessStore::shared().beginAccess(urls); };
    const QString ownID = services.infoDictionary->value(QStringLiteral("CFBundleIdentifier")).toString();
    if (!ownID.isEmpty()) {
        environment.ownBundleID = ownID;
    }
    return environment;
}

PasteService::Converters& PasteService::converters() {
    static Converters set{&FormatConverter::cleanedRTF, &FormatConverter::markdown, &FormatConverter::cleanedHTML,
                          &FormatConverter::htmlOfRTF};
    return set;
}

PasteService::PasteService(Environment environment, QObject* parent) : QObject(parent), env(std::move(environment)) {}

quint64 PasteService::pasteGeneration() {
    return generation;
}

void PasteService::advancePasteGeneration() {
    ++generation;
}

void PasteService::showMissingContent() const {
    if (env.showToast) {
        env.showToast(localized(QStringLiteral("The original content is missing or empty. Copy it again.")),
                      QStringLiteral("exclamationmark.triangle"), 3.0);
    }
}

void PasteService::paste(const ClipItem& item, const std::optional<RunningApplication>& target,
                         ClipboardMonitor& monitor, PasteFormat format, std::function<void(bool)> completion) {
    advancePasteGeneration();
    auto pending = std::make_shared<PendingPaste>();
    pending->generation = generation;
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
        FileAccessStore::LeaseResult result =
            env.beginFileAccess ? env.beginFileAccess(item.fileURLs) : FileAccessStore::LeaseResult{};
        if (!result.lease) {
            showMissingContent();
            pending->finish(false);
            return;
        }
        pending->lease = result.lease;
        fileURLs = result.lease->urls();
    }

    Pasteboard& pasteboard = *env.pasteboard;
    const int oldCount = pasteboard.changeCount();
    const std::optional<QList<Pasteboard::Representation>> forms = preparedForms(item, format, fileURLs);
    if (forms) {
        pasteboard.write(*forms);
    }
    const int newCount = pasteboard.changeCount();
    if (newCount == oldCount) {
        showMissingContent();
        pending->finish(false);
        return;
    }
    monitor.noteOwnWrite(oldCount, newCount);
    pending->changeCount = newCount;
    if (env.settings && env.settings->playSound() && env.sounds) {
        env.sounds->play(QStringLiteral("Pop"));
    }
    if (!target) {
        pending->finish(false);
        return;
    }
    pending->target = *target;
    pending->chord = KeyEventPoster::pasteChord(*target);
    // These terminals paste PRIMARY with their key; CLIPBOARD stays the clip all the same.
    if (forms && KeyEventPoster::pastesPrimarySelection(pending->chord)) {
        pasteboard.writePrimarySelection(*forms);
    }
    if (targetGone(*pending)) {
        pending->finish(false);
        return;
    }
    if (!env.trust || !env.trust->isTrusted(false)) {
        env.workspace->activate(*target);
        if (env.noteBlockedDirectPaste) {
            env.noteBlockedDirectPaste();
        }
        pending->finish(false);
        return;
    }
    env.workspace->activate(*target);
    waitForFrontmost(pending, frontmostAttempts);
}

bool PasteService::targetGone(const PendingPaste& pending) const {
    // A window that does not tell its process cannot be watched for its end.
    return pending.target.pid != 0 && !env.workspace->isRunning(pending.target.pid);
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
    if (pending.target.pid != 0) {
        return front->pid == pending.target.pid;
    }
    return pending.target.windowId != 0 && front->windowId == pending.target.windowId;
}

void PasteService::waitForFrontmost(std::shared_ptr<PendingPaste> pending, int attempts) {
    if (attempts <= 0 || !stillCurrent(*pending)) {
        pending->finish(false);
        return;
    }
    if (targetIsFrontmost(*pending)) {
        QTimer::singleShot(frontmostCheckIntervalMs, Qt::PreciseTimer, this, [this, pending] {
            if (!targetIsFrontmost(*pending) || !stillCurrent(*pending)) {
                pending->finish(false);
                return;
            }
            pending->finish(env.keyEventPoster && env.keyEventPoster->postPaste(pending->chord));
        });
        return;
    }
    QTimer::singleShot(frontmostCheckIntervalMs, Qt::PreciseTimer, this,
                       [this, pending, attempts] { waitForFrontmost(pending, attempts - 1); });
}

bool PasteService::openAccessibilitySettings() {
    if (!env.trust || env.trust->isTrusted(false)) {
        return false;
    }
    env.trust->isTrusted(true);
    const auto& settings = Platform::services().systemSettings;
    return settings && settings->open(SystemSettings::Pane::accessibility);
}
