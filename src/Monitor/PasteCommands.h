#pragma once

#include "AI/ConversationResultAction.h"
#include "Models/ClipItem.h"
#include "Models/TimePoint.h"
#include "Monitor/PasteFormat.h"
#include "Platform/RunningApplication.h"
#include "Util/FileAccessStore.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class ClipboardMonitor;
class ClipboardStore;
class PasteService;
class Pasteboard;
class Settings;
class SoundPlayer;
class Workspace;

// The commands that put clips back into use: paste the bar's selection, paste several clips as one
// joined text, paste one clip in a chosen format, copy a clip, copy the text found in an image, and
// tell the user when a direct paste was blocked. Decides what is pasted, where to and what the user
// is told; the paste service does the writing. Main thread only.
class PasteCommands : public QObject {
    Q_OBJECT
public:
    // The objects the commands work on; all required.
    struct Services {
        ClipboardStore* store = nullptr;
        PasteService* pasteService = nullptr;
        ClipboardMonitor* monitor = nullptr;
        // The general pasteboard, the one the paste service writes.
        Pasteboard* pasteboard = nullptr;
        Workspace* workspace = nullptr;
        const Settings* settings = nullptr;
        SoundPlayer* sounds = nullptr;
        // This program's identifier: the source of a joined clip.
        std::optional<QString> ownBundleID;
    };

    // What the commands need of the application controller and its neighbours. An unset hook does
    // nothing and answers false or none.
    struct Hooks {
        // The paste-target candidates remembered by the controller.
        std::function<std::optional<RunningApplication>()> previousApp;
        std::function<std::optional<RunningApplication>()> lastActiveApp;
        std::function<bool(const RunningApplication&)> isQuillfen;
        // Set only for a demonstration run that pastes into its text editor: its answer is the
        // target and the usual choice is skipped.
        std::function<std::optional<RunningApplication>()> demoPasteTarget;

        // Ends the browser strip, stops the key monitor and hides the bar.
        std::function<void()> hideBar;
        // manualAutoHideSuppression alone (not the help overlay): the value a modal step restores.
        std::function<bool()> isAutoHideSuppressed;
        std::function<void(bool)> setManualAutoHideSuppression;

        // Asks the user to point at a file clip's files again when needed (modal); false when the
        // clip cannot be used.
        std::function<bool(const ClipItem&)> ensureFileAccess;
        std::function<FileAccessStore::LeaseResult(const QStringList&)> beginFileAccess;

        // The browser section's selected pages.
        std::function<void()> pasteSelectedBrowserPages;
        std::function<void()> copySelectedBrowserPages;

        // The copy toast: message, symbol name, seconds shown.
        std::function<void(const QString&, const QString&, double)> showToast;
        // Checks the permission to post keys without asking, and records the answer.
        std::function<bool()> checkAccessibility;
        std::function<void(bool)> setAccessibilityGranted;
        std::function<void()> showPastePermissionGuide;

        std::function<std::optional<QString>(const QString& flow)> beginFlow;
        std::function<void(const QString& flow, const std::optional<QString>& operationID, const QString& result)>
            finishFlow;
        std::function<void(const QString& area, const QString& code)> recordDiagnostic;
        std::function<void()> recordActiveDay;

        // Without a clock the system clock.
        std::function<TimePoint()> now;
    };

    static inline const QString joinedSourceName = QStringLiteral("Quillfen");

    PasteCommands(Services services, Hooks hooks, QObject* parent = nullptr);

    // Return in the bar: the selected clip, or the multi-selection joined into one text. A paste returns
    // at once; the bar hides once the clipboard holds the clip.
    void pasteSelected();
    // One clip as copied, or several joined into one text; nothing when one has no paste text.
    void pasteItems(const QList<ClipItem>& items);
    void pasteItem(const ClipItem& item, PasteFormat format);
    // The application a paste goes to now; none when no candidate can take it.
    std::optional<RunningApplication> pasteTarget() const;
    // Whether the clips can be pasted together: one clip always, several when each has paste text.
    static bool canPasteItems(const QList<ClipItem>& items);

    // Returns at once; the toast, the sound and the bar's hiding follow the write.
    void copyItem(const ClipItem& item);
    // Command-C in the bar: only the clip with the selection focus, also in a multi-selection.
    void copySelected();
    // Recognises the text of an image clip and copies it as a text clip; returns at once.
    void copyImageText(const ClipItem& image);

    // The paste service wrote the clip but could not post the keystroke.
    void noteBlockedDirectPaste();

    // Copies an answer of a conversation, pastes it back into the application the conversation was
    // opened over, or keeps it as a history clip. The completion runs exactly once, on the main
    // thread, with whether the action succeeded; a blank answer fails without a message.
    void performConversationResultAction(ConversationResultAction action, const QString& answer,
                                         const std::optional<RunningApplication>& target,
                                         std::function<void(bool)> completion);

    // The text a clip contributes to a joined paste; none for images and empty clips.
    static std::optional<QString> pasteText(const ClipItem& item);
    // A transient text clip of the paste texts joined by line breaks, in order.
    ClipItem joinedClip(const QList<ClipItem>& items) const;
    // A new text clip of the text as it is, with this program as its source.
    ClipItem ownTextClip(const QString& text) const;

private:
    static QCoro::Task<> recognizeAndCopy(QPointer<PasteCommands> self, ClipItem image,
                                          std::optional<QString> operationID);
    void finishImageText(const ClipItem& image, const std::optional<QString>& text,
                         const std::optional<QString>& operationID);
    void finishCopy(const ClipItem& item, bool written);
    bool ensureFileAccess(const ClipItem& item, PasteFormat format);
    bool canReceive(const RunningApplication& application) const;
    void hideBar();
    void showToast(const QString& message, const QString& symbol, double seconds);
    TimePoint now() const { return hooks.now ? hooks.now() : TimePoint::now(); }

    Services services;
    Hooks hooks;
};
