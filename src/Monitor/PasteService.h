#pragma once

#include "Models/ClipItem.h"
#include "Monitor/PasteFormat.h"
#include "Platform/Pasteboard.h"
#include "Platform/RunningApplication.h"
#include "Util/FileAccessStore.h"

#include <QImage>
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
// Main thread only.
class PasteService : public QObject {
    Q_OBJECT
public:
    static inline const QString sourceType = QStringLiteral("org.nspasteboard.source");
    // The source marker when neither the clip nor the information dictionary names one.
    static inline const QString fallbackBundleID = QStringLiteral("local.norvash.app");
    static constexpr int frontmostAttempts = 20;
    static constexpr int frontmostCheckIntervalMs = 30;

    struct Environment {
        Pasteboard* pasteboard = nullptr;
        Workspace* workspace = nullptr;
        KeyEventPoster* keyEventPoster = nullptr;
        AccessibilityTrust* trust = nullptr;
        Settings* settings = nullptr;
        SoundPlayer* sounds = nullptr;
        std::function<std::optional<QImage>(const ClipItem&)> loadImage;
        std::function<FileAccessStore::LeaseResult(const QStringList&)> beginFileAccess;
        // This program's identifier from its information dictionary.
        std::optional<QString> ownBundleID;
        // A short message for the user (the copy toast): text, symbol name, seconds shown.
        std::function<void(const QString&, const QString&, double)> showToast;
        // Told when a paste was left on the clipboard for want of permission to post keys.
        std::function<void()> noteBlockedDirectPaste;
        // Called as each paste starts; the function it returns is told whether the paste was carried out.
        std::function<std::function<void(bool)>()> trackPaste;
    };

    // The format conversions of rich text; a converter that is unset or gives nothing makes the
    // paste fall back to plain text.
    struct Converters {
        std::function<std::optional<QByteArray>(const ClipItem&)> cleanedRTF;
        std::function<std::optional<QString>(const ClipItem&)> markdown;
        // HTML beside the cleaned RTF, and of a rich clip that holds RTF alone: most Linux programs read only HTML.
        std::function<std::optional<QByteArray>(const ClipItem&)> cleanedHTML;
        std::function<std::optional<QByteArray>(const ClipItem&)> htmlOfRTF;
    };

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

    // Writes and pastes. The completion runs exactly once, on the main thread, with true only when
    // the paste keystroke was posted to the target.
    void paste(const ClipItem& item, const std::optional<RunningApplication>& target, ClipboardMonitor& monitor,
               PasteFormat format, std::function<void(bool)> completion = {});

    // Writes the clip and returns the change count afterwards; the count before means nothing was
    // written. `fileURLs` are the lease's resolved URLs, needed for a file clip as copied.
    int copyPrepared(const ClipItem& item, PasteFormat format, Pasteboard& pasteboard,
                     const std::optional<QList<QUrl>>& fileURLs = std::nullopt) const;

    // Asks for permission to post keys; opens the desktop's settings only when not yet trusted.
    // True when a settings pane opened; otherwise the caller shows its own guidance.
    bool openAccessibilitySettings();

private:
    struct PendingPaste;

    void waitForFrontmost(std::shared_ptr<PendingPaste> pending, int attempts);
    bool targetGone(const PendingPaste& pending) const;
    bool stillCurrent(const PendingPaste& pending) const;
    bool targetIsFrontmost(const PendingPaste& pending) const;
    void showMissingContent() const;

    bool canWrite(const ClipItem& item, PasteFormat format, const std::optional<QList<QUrl>>& fileURLs) const;
    // What copyPrepared writes; none when there is nothing to write.
    std::optional<QList<Pasteboard::Representation>> preparedForms(const ClipItem& item, PasteFormat format,
                                                                   const std::optional<QList<QUrl>>& fileURLs) const;
    std::optional<QList<Pasteboard::Representation>> asCopiedForms(const ClipItem& item,
                                                                   const std::optional<QList<QUrl>>& fileURLs) const;
    std::optional<QList<Pasteboard::Representation>> plainTextForms(const ClipItem& item) const;
    QString sourceMarker(const ClipItem& item) const;

    Environment env;
};
