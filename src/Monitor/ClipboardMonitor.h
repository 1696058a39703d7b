#pragma once

#include "Models/ClipItem.h"
#include "Monitor/CaptureWork.h"
#include "Platform/RunningApplication.h"
#include "Util/FormatConverter.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>

class Pasteboard;
class Settings;
class Workspace;

// Watches the general pasteboard and turns every new content that the program did not write
// itself into one clip. It looks at the change count whenever the pasteboard signals a change, or
// every 0.4 s on a pasteboard that signals none; content is read only when the count moved.
// Main thread only.
class ClipboardMonitor : public QObject {
    Q_OBJECT
public:
    using CaptureAction = std::function<void(const ClipItem&)>;

    // What the monitor reads and where it hands its results.
    struct Environment {
        Pasteboard* pasteboard = nullptr;
        Workspace* workspace = nullptr;
        Settings* settings = nullptr;
        // Asked on the main thread as a picture is captured: what saves its PNG data as an image file on the
        // worker.
        std::function<CaptureWork::ImageSaver()> imageSaver;
        // Keeps access to the files of a captured file clip: the slow part on the worker, the rest after it.
        CaptureWork::FileRememberer rememberFiles;
        // The last application other than this program that became active.
        std::function<std::optional<RunningApplication>()> lastActiveApp;
        // This program's identifier and process: its own windows are never a copy's source.
        std::optional<QString> ownBundleID;
        qint64 ownPid = 0;
    };

    static constexpr int pollIntervalMs = 400;
    // HTML larger than this is not kept with a text clip.
    static constexpr qsizetype htmlByteLimit = 65536;
    // Plain text larger than this (in UTF-8) is not captured at all: a cut copy would paste as something the user never
    // copied, and every save would rewrite the whole of it.
    static constexpr qsizetype textByteLimit = 4 * 1024 * 1024;
    // RTF larger than this is never read, so a clip keeps only its plain text.
    static constexpr qsizetype rtfByteLimit = FormatConverter::sizeLimit;

    // The platform's pasteboard and workspace, the shared settings, store and file access.
    static Environment defaultEnvironment();

    // Content already on the pasteboard now is never captured.
    ClipboardMonitor(Environment environment, CaptureAction onCapture, QObject* parent = nullptr);

    // Starts watching. There is no stop: it watches for the whole process.
    void start();
    bool isRunning() const { return started; }
    // Watching by the repeating poll, for want of change signals.
    bool isPolling() const { return timer.isActive(); }

    // Looks at the change count once and takes a new content. Where the pasteboard reads another
    // process's content in the background, the clip is handed over once it has been read; a picture or a
    // file list once a worker has prepared it. Clips are handed over in the order of their copies.
    void poll();

    // Copies whose clips are still being prepared or wait for an earlier one.
    qsizetype pendingCaptures() const { return static_cast<qsizetype>(pending.size()); }
    // How long the oldest capture may take on its worker before it is given up and the later ones go on.
    static constexpr int workDeadlineMs = 30000;

    int lastChangeCount() const { return m_lastChangeCount; }

    // While paused, changes are consumed but not captured. A monitor over settings that could not be
    // read starts paused.
    bool isPaused() const { return m_isPaused; }
    void setPaused(bool paused) { m_isPaused = paused; }

    // The change count of the program's own last write; a poll that sees exactly it captures nothing.
    int suppressUntilChangeCount() const { return m_suppressUntilChangeCount; }
    void setSuppressUntilChangeCount(int count) { m_suppressUntilChangeCount = count; }
    // Records an own write given the change counts before and after it. A write that did not move
    // the count records nothing: the current count may belong to another application's copy.
    void noteOwnWrite(int countBefore, int countAfter);

    // The rule for an "org.nspasteboard.source" value: 1 to 255 characters of letters, digits,
    // "." and "-", with at least one ".".
    static bool isValidSourceMarker(const QString& marker);
    // A single http or https address with a host; `trimmed` has no surrounding white space.
    static bool isLink(const QString& trimmed);

private:
    struct Source {
        std::optional<QString> bundleID;
        std::optional<QString> name;
    };

    // A capture in order: its clip, once known, or none when the copy made no clip.
    struct Pending {
        quint64 sequence = 0;
        Source source;
        bool ready = false;
        std::optional<ClipItem> item;
        std::shared_ptr<std::atomic_bool> stop;
    };

    std::optional<Source> admit();
    void take(const Source& source);
    void finish(quint64 sequence, std::optional<ClipItem> item);
    void handOverReady();
    void giveUpOldest();
    std::optional<ClipItem> makeOtherItem() const;
    std::optional<Source> resolveSource();
    std::optional<RunningApplication> copyingApplication(const std::optional<RunningApplication>& lastActive) const;
    bool isOwnApplication(const RunningApplication& application) const;
    std::optional<ClipItem> makeTextItem() const;
    std::optional<ClipItem> makeColorItem() const;

    Environment env;
    CaptureAction onCapture;
    int m_lastChangeCount = 0;
    QTimer timer;
    bool started = false;
    int m_suppressUntilChangeCount = -1;
    bool m_isPaused = false;
    std::deque<Pending> pending;
    quint64 lastSequence = 0;
    QTimer deadline;
};
