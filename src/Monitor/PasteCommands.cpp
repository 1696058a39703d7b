/*
 * Carries out the paste and copy commands on clips: it picks the clip, checks file access, chooses
 * the receiving application and hands the writing to the paste service. Copying and pasting a clip
 * both finish in a callback, which hides the bar and can move the clip up in the history. Text
 * found in an image becomes a new text clip and goes through the same copy path, while a
 * conversation answer has its own path for copy, paste and save. The class keeps no state beyond
 * its services and hooks. Callbacks that run later hold a guarded pointer, because this object may
 * be gone by then.
 */
#include "Monitor/PasteCommands.h"

#include "Util/AutoHideSuppression.h"

#include "Language/Localization.h"
#include "Monitor/ClipboardMonitor.h"
#include "Monitor/PasteService.h"
#include "Monitor/PasteTargetPolicy.h"
#include "Platform/Pasteboard.h"
#include "Platform/SoundPlayer.h"
#include "Platform/Workspace.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"

#include <QStringList>
#include <algorithm>

// The services are plain pointers that are not owned here and are used without a null test, so
// they must be set and stay valid as long as commands can run. Hooks may be left empty.
PasteCommands::PasteCommands(Services services, Hooks hooks, QObject* parent)
    : QObject(parent), services(std::move(services)), hooks(std::move(hooks)) {}

void PasteCommands::pasteSelected() {
    ClipboardStore& store = *services.store;
    // Browser pages are not clips, so the whole command goes to the hook and the clip selection is
    // not looked at.
    if (store.source().kind == BarSource::Kind::browser) {
        if (hooks.pasteSelectedBrowserPages) {
            hooks.pasteSelectedBrowserPages();
        }
        return;
    }
    // With none or one multi-selected, the clip with the selection focus is pasted in its own
    // format. Joining starts at two.
    if (store.multiSelectedIDs().size() < 2) {
        if (const std::optional<ClipItem> selected = store.selectedItem()) {
            pasteItem(*selected, PasteFormat::asCopied);
        }
        return;
    }
    const QList<ClipItem> items = store.selectedVisibleItems();
    if (canPasteItems(items)) {
        pasteItems(items);
    } else {
        // The bar stays open so the user can turn to Paste in Sequence.
        showToast(localized(QStringLiteral("For images or mixed clips, use Paste in Sequence.")),
                  QStringLiteral("text.line.first.and.arrowtriangle.forward"), 3.0);
    }
}

// A single clip skips the join and keeps its type, so one image can be pasted here. With several,
// one clip without paste text stops the whole paste, silently; pasteSelected makes the same check
// first in order to show its message.
void PasteCommands::pasteItems(const QList<ClipItem>& items) {
    if (items.isEmpty()) {
        return;
    }
    if (items.size() == 1) {
        pasteItem(items.first(), PasteFormat::asCopied);
        return;
    }
    if (!canPasteItems(items)) {
        return;
    }
    pasteItem(joinedClip(items), PasteFormat::asCopied);
}

void PasteCommands::pasteItem(const ClipItem& item, PasteFormat format) {
    // This comes before the target is chosen because the prompt may stay open for a while, and the
    // target should be the one that fits when the paste starts.
    if (!ensureFileAccess(item, format)) {
        return;
    }
    const std::optional<RunningApplication> target = pasteTarget();
    // Without a target the service still writes the clip, so it ends up copied. The bar stays up while a
    // picture or a long list is prepared, and goes once the clipboard holds it.
    QPointer<PasteCommands> weak(this);
    services.pasteService->paste(item, target, *services.monitor, format, {}, [weak, item](bool written) {
        if (!weak) {
            return;
        }
        // The bar hides after a failed write too; only the move in the history depends on success.
        // That move also needs the user's setting, unlike in finishCopy, where a written clip is
        // always promoted.
        weak->hideBar();
        if (written && weak->services.settings->promoteOnPaste()) {
            weak->services.store->promoteCopiedItem(item, weak->now());
        }
    });
}

std::optional<RunningApplication> PasteCommands::pasteTarget() const {
    // The demonstration's answer is final: none stays none, and canReceive is not asked.
    if (hooks.demoPasteTarget) {
        return hooks.demoPasteTarget();
    }
    // Calling an empty std::function throws, so an unset hook is turned into "no candidate" here.
    const auto candidate = [](const std::function<std::optional<RunningApplication>()>& source) {
        return source ? source() : std::nullopt;
    };
    // The candidates are passed in the order previous application, last active one, frontmost one,
    // and the policy tests them with canReceive.
    return PasteTargetPolicy::preferred<RunningApplication>(
        candidate(hooks.previousApp), candidate(hooks.lastActiveApp), services.workspace->frontmostApplication(),
        [this](const RunningApplication& application) { return canReceive(application); });
}

bool PasteCommands::canReceive(const RunningApplication& application) const {
    // A window that does not tell its process cannot be seen to end; it counts as running.
    const bool running = application.pid == 0 || services.workspace->isRunning(application.pid);
    // This program is excluded as a target, since a paste would otherwise land in its own window.
    // Without the hook, any running application passes.
    return running && !(hooks.isQuillfen && hooks.isQuillfen(application));
}

bool PasteCommands::canPasteItems(const QList<ClipItem>& items) {
    if (items.isEmpty()) {
        return false;
    }
    // One clip needs no join, so its type does not matter: a lone image passes, while an image
    // together with a text fails below.
    if (items.size() == 1) {
        return true;
    }
    // Without making the texts: a file clip's is every one of its paths.
    return std::all_of(items.cbegin(), items.cend(), [](const ClipItem& item) {
        return item.type == ClipType::file ? !item.fileURLs.isEmpty() : pasteText(item).has_value();
    });
}

std::optional<QString> PasteCommands::pasteText(const ClipItem& item) {
    // Texts (also empty ones), file paths one per line, colour hex; nothing for images.
    return item.plainText();
}

// Empty texts keep their line: "a", "" and "b" give "a", an empty line, then "b". Clips without
// paste text are left out, so callers check canPasteItems first if nothing may go missing.
ClipItem PasteCommands::joinedClip(const QList<ClipItem>& items) const {
    QStringList texts;
    for (const ClipItem& item : items) {
        if (const std::optional<QString> text = pasteText(item)) {
            texts.append(*text);
        }
    }
    return ownTextClip(texts.join(QLatin1Char('\n')));
}

ClipItem PasteCommands::ownTextClip(const QString& text) const {
    ClipItem clip;
    clip.type = ClipType::text;
    clip.text = text;
    clip.sourceBundleID = services.ownBundleID;
    clip.sourceAppName = joinedSourceName;
    clip.createdAt = now();
    return clip;
}

bool PasteCommands::ensureFileAccess(const ClipItem& item, PasteFormat format) {
    // Paths pasted as plain text need no access to the files themselves.
    if (item.type != ClipType::file || format == PasteFormat::plainText) {
        return true;
    }
    // Without a prompt the clip counts as usable, so a paste goes ahead. Copying a file clip still
    // needs a lease from beginFileAccess.
    if (!hooks.ensureFileAccess) {
        return true;
    }
    // The prompt is modal: the bar must not hide itself while it is up.
    return AutoHideSuppression::during(hooks.isAutoHideSuppressed, hooks.setManualAutoHideSuppression,
                                       [&] { return hooks.ensureFileAccess(item); });
}

void PasteCommands::copyItem(const ClipItem& item) {
    if (!ensureFileAccess(item, PasteFormat::asCopied)) {
        return;
    }
    std::shared_ptr<FileAccessLease> lease;
    if (item.type == ClipType::file) {
        // Only the first files are opened here; the paste service's worker reads the others' addresses.
        const FileAccessStore::LeaseResult access =
            hooks.beginFileAccess ? hooks.beginFileAccess(FileAccessStore::checkedPart(item.fileURLs))
                                  : FileAccessStore::LeaseResult{};
        // No lease, or no hook to give one, ends the copy as not written: no toast and no
        // promotion, but the sound may play and the bar hides.
        if (!access.lease) {
            finishCopy(item, false);
            return;
        }
        lease = access.lease;
    }
    QPointer<PasteCommands> weak(this);
    services.pasteService->copy(
        item, PasteFormat::asCopied, *services.monitor,
        [weak, item](bool written) {
            if (weak) {
                weak->finishCopy(item, written);
            }
        },
        lease);
}

// Both ends of copyItem meet here: the refused lease at once, and the service's callback later.
void PasteCommands::finishCopy(const ClipItem& item, bool written) {
    if (written) {
        if (hooks.recordActiveDay) {
            hooks.recordActiveDay();
        }
        services.store->promoteCopiedItem(item, now());
        showToast(localized(QStringLiteral("Copied to Clipboard")), QStringLiteral("checkmark.circle.fill"), 1.25);
    }
    // The sound answers the command, also when nothing could be written; the toast tells the two apart.
    if (services.settings->playSoundOnCopy()) {
        services.sounds->play(QStringLiteral("Tink"));
    }
    hideBar();
}

void PasteCommands::copySelected() {
    ClipboardStore& store = *services.store;
    if (store.source().kind == BarSource::Kind::browser) {
        if (hooks.copySelectedBrowserPages) {
            hooks.copySelectedBrowserPages();
        }
        return;
    }
    // Without a focused clip nothing happens, and the bar stays open.
    if (const std::optional<ClipItem> selected = store.selectedItem()) {
        copyItem(*selected);
    }
}

void PasteCommands::copyImageText(const ClipItem& image) {
    std::optional<QString> operationID = hooks.beginFlow ? hooks.beginFlow(QStringLiteral("ocr")) : std::nullopt;
    // Runs until its first suspension and returns; the task finishes on a later turn.
    recognizeAndCopy(QPointer<PasteCommands>(this), image, std::move(operationID));
}

// Static and with its parameters by value, because the coroutine outlives the call that started
// it: references to the caller's image or to this object could dangle after the wait. The first
// lines run before any suspension, while the object is still there; after the wait it must be
// tested again.
QCoro::Task<> PasteCommands::recognizeAndCopy(QPointer<PasteCommands> self, ClipItem image,
                                              std::optional<QString> operationID) {
    QPointer<ClipboardStore> store(self->services.store);
    // A failed recognition is run again; any other state may reuse a finished result.
    const bool force = store->ocrStatus(image) == ClipOCRStatus::failed;
    const std::optional<QString> text = co_await store->recognizeText(image, force);
    if (self) {
        self->finishImageText(image, text, operationID);
    }
}

void PasteCommands::finishImageText(const ClipItem& image, const std::optional<QString>& text,
                                    const std::optional<QString>& operationID) {
    // No result and an empty result are the same failure. The clipboard is left as it was and the
    // bar stays open, so the user can retry.
    if (!text || text->isEmpty()) {
        if (hooks.finishFlow) {
            hooks.finishFlow(QStringLiteral("ocr"), operationID, QStringLiteral("failure"));
        }
        if (hooks.recordDiagnostic) {
            hooks.recordDiagnostic(QStringLiteral("ocr"), QStringLiteral("failed"));
        }
        showToast(localized(QStringLiteral("No text was found. Try another image or retry recognition.")),
                  QStringLiteral("text.magnifyingglass"), 3.0);
        return;
    }
    // The flow is closed before the copy starts, so its success speaks for the recognition and not
    // for the clipboard write.
    if (hooks.finishFlow) {
        hooks.finishFlow(QStringLiteral("ocr"), operationID, QStringLiteral("success"));
    }
    ClipItem clip;
    clip.type = ClipType::text;
    clip.text = *text;
    // The text keeps the image's source, unlike ownTextClip, which names this program.
    clip.sourceBundleID = image.sourceBundleID;
    clip.sourceAppName = image.sourceAppName;
    clip.createdAt = now();
    copyItem(clip);
}

// An unset check counts as not granted. The answer picks the message, but the guide is shown in
// both cases.
void PasteCommands::noteBlockedDirectPaste() {
    const bool granted = hooks.checkAccessibility && hooks.checkAccessibility();
    if (hooks.setAccessibilityGranted) {
        hooks.setAccessibilityGranted(granted);
    }
    showToast(granted ? localized(QStringLiteral("Copied. Access is enabled; try pasting again."))
                      : localized(QStringLiteral("Copied. Enable Accessibility to paste directly.")),
              QStringLiteral("lock.shield"), 4.0);
    if (hooks.showPastePermissionGuide) {
        hooks.showPastePermissionGuide();
    }
}

void PasteCommands::performConversationResultAction(ConversationResultAction action, const QString& answer,
                                                    const std::optional<RunningApplication>& target,
                                                    std::function<void(bool)> completion) {
    // Holds the completion by reference, so it serves only the branches that end within this call.
    // The paste branch moves the completion into its callback and must not use this afterwards.
    const auto finish = [&completion](bool succeeded) {
        if (completion) {
            completion(succeeded);
        }
    };
    if (answer.trimmed().isEmpty()) {
        finish(false);
        return;
    }
    // The answer as written: leading and trailing spaces may matter where it goes.
    const ClipItem clip = ownTextClip(answer);
    switch (action) {
    case ConversationResultAction::copy: {
        Pasteboard& pasteboard = *services.pasteboard;
        // The count has to be read before the write: if it goes from 41 to 42, the monitor is told
        // that 42 is this program's own and its next poll does not capture the answer. If it stays
        // at 41, nothing was copied, and the result is false without a toast.
        const int before = pasteboard.changeCount();
        const int after = services.pasteService->copyPrepared(clip, PasteFormat::asCopied, pasteboard);
        services.monitor->noteOwnWrite(before, after);
        const bool copied = pasteboard.changeCount() != before;
        if (copied) {
            showToast(localized(QStringLiteral("Copied to Clipboard")), QStringLiteral("checkmark.circle.fill"), 1.25);
        }
        finish(copied);
        return;
    }
    case ConversationResultAction::paste: {
        // The target was fixed when the conversation was opened and may have quit since. No other
        // application is chosen in its place, and the bar stays open.
        if (!target || !canReceive(*target)) {
            showToast(
                localized(QStringLiteral("The original app is closed. Copy the answer and choose a destination.")),
                QStringLiteral("exclamationmark.triangle"), 3.0);
            finish(false);
            return;
        }
        hideBar();
        QPointer<PasteCommands> weak(this);
        // The completion is called even if this object is gone by then; only the toast needs it.
        services.pasteService->paste(clip, target, *services.monitor, PasteFormat::asCopied,
                                     [weak, completion = std::move(completion)](bool pasted) {
                                         if (!pasted && weak) {
                                             weak->showToast(
                                                 localized(QStringLiteral("Paste Back failed. Your answer is still "
                                                                          "here; check permission or copy it "
                                                                          "manually.")),
                                                 QStringLiteral("exclamationmark.triangle"), 4.0);
                                         }
                                         if (completion) {
                                             completion(pasted);
                                         }
                                     });
        return;
    }
    case ConversationResultAction::save:
        // An equal clip already in the history moves to the front instead of doubling.
        services.store->addCaptured(clip);
        services.store->saveNow();
        showToast(localized(QStringLiteral("Saved as Card")), QStringLiteral("checkmark"), 2.0);
        finish(true);
        return;
    }
}

// Hides the bar through the hook, with the test for an unset one kept in one place, as showToast
// does for messages.
void PasteCommands::hideBar() {
    if (hooks.hideBar) {
        hooks.hideBar();
    }
}

void PasteCommands::showToast(const QString& message, const QString& symbol, double seconds) {
    if (hooks.showToast) {
        hooks.showToast(message, symbol, seconds);
    }
}
