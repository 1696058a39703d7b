#pragma once

#include "Models/ClipItem.h"
#include "Monitor/PasteFormat.h"
#include "Monitor/PasteForms.h"
#include "Platform/Pasteboard.h"
#include "Platform/RunningApplication.h"
#include "Util/FileAccessStore.h"

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class AccessibilityTrust;
class ClipboardMonitor;
class KeyEventPoster;
class Settings;
class SoundPlayer;
class Workspace;

// Writes a clip to a pasteboard in one of the paste formats and pastes it into another
// application: writes the general pasteboard, tells the monitor to ignore that write, brings the
// target to the front and, when trusted, posts the paste keystroke once the target is frontmost.
// Forms that take work (a picture, a file list, a rich-text conversion) are made on a worker first;
// a newer paste or copy makes an older one still being prepared write nothing. Main thread only.
class PasteService : public QObject {
    Q_OBJECT
public:
    static inline const QString sourceType = QStringLiteral("org.nspasteboard.source");
    // The source marker when neither the clip nor the information dictionary names one.
    static inline const QString fallbackBundleID = QStringLiteral("local.norvash.app");
    static constexpr int frontmostAttempts = 20;
    static constexpr int frontmostCheckIntervalMs = 30;

    // Told once, on the main thread, whether the clipboard took the clip; false when there was nothing to write.
    using Written = std::function<void(bool)>;

    struct Environment {
        Pasteboard* pasteboard = nullptr;
        Workspace* workspace = nullptr;
        KeyEventPoster* keyEventPoster = nullptr;
        AccessibilityTrust* trust = nullptr;
        Settings* settings = nullptr;
        SoundPlayer* sounds = nullptr;
        // Where the clip's stored picture is read: taken on the main thread, the reader it gives runs on the worker.
        std::function<std::function<std::optional<QByteArray>()>(const ClipItem&)> imageReader;
        std::function<FileAccessStore::LeaseResult(const QStringList&)> beginFileAccess;
        // This program's identifier from its information dictionary.
        std::optional<QString> ownBundleID;
        // A short message for the user (the copy toast): text, symbol name, seconds shown.
        std::function<void(const QString&, const QString&, double)> showToast;
        // Told when a paste was left on the clipboard for want of permission to post keys.
        std::function<void()> noteBlockedDirectPaste;
        // Called as each paste starts; the function it returns is told whether the paste was carried out.
        std::function<std::function<void(bool)>()> trackPaste;
        // Milliseconds on a steady clock; unset: the process's own.
        std::function<qint64()> clockMs;
    };

    using Converters = PasteForms::Converters;

    // Over the platform services, the shared settings, store and file access; made on first use.
    static PasteService& shared();
    static void setShared(std::unique_ptr<PasteService> service);
    static Environment defaultEnvironment();
    static Converters& converters();

    explicit PasteService(Environment environment, QObject* parent = nullptr);

    // Moved on by every paste, by the start and end of a paste queue, by shutdown and by the
    // Browser Links panel; a waiting paste gives up when it has moved on.
    static quint64 pasteGeneration();
    static void advancePasteGeneration();

    // Writes and pastes. `written` runs once the clipboard holds the clip, or nothing could be written;
    // not at all when a newer paste or copy took over while the clip was being prepared. The completion
    // runs exactly once, on the main thread, with true only when the paste keystroke was posted to the target.
    void paste(const ClipItem& item, const std::optional<RunningApplication>& target, ClipboardMonitor& monitor,
               PasteFormat format, std::function<void(bool)> completion = {}, Written written = {});

    // Writes the clip without pasting it, made as for a paste, and has the monitor skip that write;
    // `written` runs as for paste(). The lease (a file clip's, whose addresses are written) ends once
    // the write is done or dropped.
    void copy(const ClipItem& item, PasteFormat format, ClipboardMonitor& monitor, Written written,
              std::shared_ptr<FileAccessLease> lease = {});

    // Writes the clip at once, on this turn, and returns the change count afterwards; the count before
    // means nothing was written. For clips whose forms take no work; `fileURLs` are the lease's
    // resolved URLs, needed for a file clip as copied.
    int copyPrepared(const ClipItem& item, PasteFormat format, Pasteboard& pasteboard,
                     const std::optional<QList<QUrl>>& fileURLs = std::nullopt);

    // Asks for permission to post keys; opens the desktop's settings only when not yet trusted.
    // True when a settings pane opened; otherwise the caller shows its own guidance.
    bool openAccessibilitySettings();

private:
    struct PendingPaste;
    using Forms = PasteForms::Forms;

    void writeAndPaste(const std::shared_ptr<PendingPaste>& pending, const std::optional<Forms>& forms);
    void waitForFrontmost(std::shared_ptr<PendingPaste> pending, int attempts);
    void waitOutTypeList(std::shared_ptr<PendingPaste> pending);
    void postPaste(PendingPaste& pending);
    bool targetGone(const PendingPaste& pending) const;
    bool stillCurrent(const PendingPaste& pending) const;
    bool targetIsFrontmost(const PendingPaste& pending) const;
    void showMissingContent() const;
    qint64 now() const;

    // What the main thread takes for making the clip's forms.
    PasteForms formsOf(const ClipItem& item, PasteFormat format, const std::optional<QList<QUrl>>& fileURLs) const;
    // Makes the forms, on a worker where that takes work, and hands them to `land` on the main thread;
    // drops them when a newer paste or copy began meanwhile.
    void prepare(PasteForms forms, quint64 preparedFor, std::function<void(std::optional<Forms>)> land,
                 std::function<void()> dropped);
    QString sourceMarker(const ClipItem& item) const;

    Environment env;
    // When a paste key last went to a program that reuses the clipboard's list of types, and when the
    // clipboard's owner or content last changed, on the clock.
    std::optional<qint64> lastKeyIntoTypeListReuser;
    std::optional<qint64> lastClipboardChange;
};
