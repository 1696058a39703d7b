#include "Monitor/ClipboardMonitor.h"

#include "Models/HexColor.h"
#include "Models/WebLink.h"
#include "Platform/InfoDictionary.h"
#include "Platform/Pasteboard.h"
#include "Platform/PlatformServices.h"
#include "Platform/UnwaitedPool.h"
#include "Platform/Workspace.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "Util/FileAccessStore.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Not the global pool, which the program waits for when it ends: a stat can hang on a stalled mount. Two
// threads, so that a burst of large pictures does not hold every core and their memory at once.
QThreadPool& capturePool() {
    static QThreadPool* const pool = [] {
        QThreadPool* made = &UnwaitedPool::named(QStringLiteral("Capture work"));
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

} // namespace

ClipboardMonitor::Environment ClipboardMonitor::defaultEnvironment() {
    Platform::Services& services = Platform::services();
    Environment environment;
    environment.pasteboard = services.pasteboard.get();
    environment.workspace = services.workspace.get();
    environment.settings = &Settings::shared();
    // The folder is taken on the main thread; the worker only writes into it.
    environment.imageSaver = [] {
        return [folder = ClipboardStore::shared().imagesDir()](const QByteArray& png) {
            return ClipboardStore::writeImageFile(folder, png);
        };
    };
    environment.rememberFiles = [files = &FileAccessStore::shared()](const QList<QUrl>& urls) {
        return [files, made = files->bookmarksOf(urls)] { files->keep(made); };
    };
    const QString ownID = services.infoDictionary->value(QStringLiteral("CFBundleIdentifier")).toString();
    if (!ownID.isEmpty()) {
        environment.ownBundleID = ownID;
    }
    environment.ownPid = QCoreApplication::applicationPid();
    return environment;
}

ClipboardMonitor::ClipboardMonitor(Environment environment, CaptureAction capture, QObject* parent)
    : QObject(parent), env(std::move(environment)), onCapture(std::move(capture)),
      m_lastChangeCount(env.pasteboard->changeCount()) {
    // Without the settings file the applications the user excluded are not known, and capture would
    // keep their copies: it starts paused, and only the user resumes it.
    m_isPaused = env.settings && !env.settings->storedValuesReadable();
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(pollIntervalMs);
    connect(&timer, &QTimer::timeout, this, &ClipboardMonitor::poll);
    deadline.setSingleShot(true);
    deadline.setInterval(workDeadlineMs);
    connect(&deadline, &QTimer::timeout, this, &ClipboardMonitor::giveUpOldest);
}

void ClipboardMonitor::start() {
    // Queued, so that a writer has recorded its own write's count before the monitor looks at it.
    connect(env.pasteboard, &Pasteboard::changed, this, &ClipboardMonitor::poll,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    started = true;
    if (env.pasteboard->notifiesChanges()) {
        timer.stop();
    } else {
        timer.start();
    }
}

void ClipboardMonitor::noteOwnWrite(int countBefore, int countAfter) {
    if (countAfter != countBefore) {
        m_suppressUntilChangeCount = countAfter;
    }
}

void ClipboardMonitor::poll() {
    const int count = env.pasteboard->changeCount();
    if (count == m_lastChangeCount) {
        return;
    }
    m_lastChangeCount = count;
    if (m_isPaused || count == m_suppressUntilChangeCount) {
        return;
    }
    const std::optional<Source> source = admit();
    if (!source) {
        return;
    }
    // Only an admitted copy's content is read; an image is read as TIFF only when there is no PNG.
    const QStringList types = env.pasteboard->types();
    const QStringList content{
        Pasteboard::uriListType,   types.contains(Pasteboard::pngType) ? Pasteboard::pngType : Pasteboard::tiffType,
        Pasteboard::rtfType,       Pasteboard::htmlType,
        Pasteboard::plainTextType, Pasteboard::colorType};
    env.pasteboard->load(content, [self = QPointer<ClipboardMonitor>(this), count, source = *source] {
        // A later change replaced the content while it was being read; that change is taken on its own.
        if (!self || self->env.pasteboard->changeCount() != count) {
            return;
        }
        self->take(source);
    });
}

// Reads the content now, while it is there; what grows with it is prepared on a worker.
void ClipboardMonitor::take(const Source& source) {
    Pasteboard& pasteboard = *env.pasteboard;
    const QStringList types = pasteboard.types();
    CaptureWork::Input input;
    input.uriList = pasteboard.data(Pasteboard::uriListType);
    if (types.contains(Pasteboard::pngType) || types.contains(Pasteboard::tiffType)) {
        input.picture = pasteboard.data(Pasteboard::pngType);
        if (!input.picture) {
            input.picture = pasteboard.data(Pasteboard::tiffType);
        }
    }
    // The clip when the copy holds no files and no picture that can be kept.
    std::optional<ClipItem> other = makeOtherItem();
    const quint64 sequence = ++lastSequence;
    pending.push_back(Pending{sequence, source, false, std::nullopt, input.stop});
    if (!input.uriList && !input.picture) {
        finish(sequence, std::move(other));
        return;
    }
    if (input.picture && env.imageSaver) {
        input.saveImage = env.imageSaver();
    }
    input.rememberFiles = env.rememberFiles;
    if (pending.size() == 1) {
        deadline.start();
    }
    QtConcurrent::run(&capturePool(), [input = std::move(input)] {
        return CaptureWork::run(input);
    }).then(this, [this, sequence, other = std::move(other)](const CaptureWork::Result& result) {
        const auto held = std::find_if(pending.begin(), pending.end(),
                                       [sequence](const Pending& entry) { return entry.sequence == sequence; });
        // Given up meanwhile: the files it read are not kept either.
        if (held == pending.end()) {
            return;
        }
        if (result.finish) {
            result.finish();
        }
        finish(sequence, result.item ? result.item : result.dropped ? std::nullopt : other);
    });
}

void ClipboardMonitor::finish(quint64 sequence, std::optional<ClipItem> item) {
    for (Pending& entry : pending) {
        if (entry.sequence == sequence) {
            entry.ready = true;
            entry.item = std::move(item);
            break;
        }
    }
    handOverReady();
}

void ClipboardMonitor::handOverReady() {
    while (!pending.empty() && pending.front().ready) {
        Pending done = std::move(pending.front());
        pending.pop_front();
        if (done.item && onCapture) {
            done.item->sourceBundleID = done.source.bundleID;
            done.item->sourceAppName = done.source.name;
            onCapture(*done.item);
        }
        // The next one waiting gets its own time.
        if (!pending.empty() && !pending.front().ready) {
            deadline.start();
        }
    }
    if (pending.empty()) {
        deadline.stop();
    }
}

// The oldest capture's work is stuck (a stat on a stalled mount): it is told to stop and dropped, so that the
// copies after it are not held up for good.
void ClipboardMonitor::giveUpOldest() {
    if (pending.empty()) {
        return;
    }
    *pending.front().stop = true;
    pending.pop_front();
    if (!pending.empty() && !pending.front().ready) {
        deadline.start();
    }
    handOverReady();
}

bool ClipboardMonitor::isValidSourceMarker(const QString& marker) {
    if (marker.isEmpty() || marker.size() >= 256 || !marker.contains(QLatin1Char('.'))) {
        return false;
    }
    return std::all_of(marker.cbegin(), marker.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
               u == u'-';
    });
}

bool ClipboardMonitor::isLink(const QString& trimmed) {
    return isWebLink(trimmed);
}

bool ClipboardMonitor::isOwnApplication(const RunningApplication& application) const {
    if (env.ownPid != 0 && application.pid == env.ownPid) {
        return true;
    }
    return application.bundleID == env.ownBundleID;
}

// The program holding the pasteboard copied. Only where the display cannot tell it is the copy credited to the
// application the user was in, which need not be the one that copied (a command run from a terminal behind it).
std::optional<RunningApplication>
ClipboardMonitor::copyingApplication(const std::optional<RunningApplication>& lastActive) const {
    if (const PasteboardOwner owner = env.pasteboard->owner(); owner.isKnown()) {
        if (auto application = env.workspace->applicationOf(owner); application && !isOwnApplication(*application)) {
            return application;
        }
    }
    std::optional<RunningApplication> active = env.workspace->frontmostApplication();
    if (active && isOwnApplication(*active)) {
        active.reset();
    }
    return active ? active : lastActive;
}

// The copy's source application; none when the copy is to be dropped for an exclusion.
std::optional<ClipboardMonitor::Source> ClipboardMonitor::resolveSource() {
    std::optional<QString> marker = env.pasteboard->string(Pasteboard::sourceType);
    if (marker && !isValidSourceMarker(*marker)) {
        marker.reset();
    }
    const std::optional<RunningApplication> lastActive = env.lastActiveApp ? env.lastActiveApp() : std::nullopt;
    const std::optional<RunningApplication> active = copyingApplication(lastActive);
    const QStringList excluded = env.settings->ignoredSourceAppBundleIDs();
    const auto isExcluded = [&excluded](const std::optional<QString>& id) { return id && excluded.contains(*id); };

    Source source;
    if (marker) {
        source.bundleID = marker;
        source.name = env.workspace->applicationName(*marker);
        if (isExcluded(marker) || (active && isExcluded(active->bundleID))) {
            return std::nullopt;
        }
    } else if (active) {
        source.bundleID = active->bundleID;
        source.name = active->name.isEmpty() ? std::nullopt : std::optional<QString>(active->name);
        if (isExcluded(active->bundleID)) {
            return std::nullopt;
        }
    }
    if (lastActive && isExcluded(lastActive->bundleID)) {
        return std::nullopt;
    }
    return source;
}

// The copy's source, or none when the markers or the exclusion list drop it. Reads no content.
std::optional<ClipboardMonitor::Source> ClipboardMonitor::admit() {
    Pasteboard& pasteboard = *env.pasteboard;
    const QStringList types = pasteboard.types();
    if (pasteboard.isConcealed() || pasteboard.isTransient()) {
        return std::nullopt;
    }
    if (env.settings->ignoreConcealed() && pasteboard.isAutoGenerated()) {
        return std::nullopt;
    }
    return resolveSource();
}

std::optional<ClipItem> ClipboardMonitor::makeOtherItem() const {
    if (auto item = makeTextItem()) {
        return item;
    }
    const QStringList types = env.pasteboard->types();
    const bool offersColor = std::any_of(types.cbegin(), types.cend(), [](const QString& type) {
        return type.contains(QLatin1String("color"), Qt::CaseInsensitive);
    });
    return offersColor ? makeColorItem() : std::nullopt;
}

std::optional<ClipItem> ClipboardMonitor::makeTextItem() const {
    if (const auto plain = env.pasteboard->data(Pasteboard::plainTextType); plain && plain->size() > textByteLimit) {
        return std::nullopt;
    }
    std::optional<QByteArray> rtf = env.pasteboard->data(Pasteboard::rtfType);
    if (rtf && rtf->size() > rtfByteLimit) {
        rtf.reset();
    }
    std::optional<QByteArray> html;
    if (!rtf) {
        html = env.pasteboard->data(Pasteboard::htmlType);
        if (html && html->size() > htmlByteLimit) {
            html.reset();
        }
    }
    const std::optional<QString> text = env.pasteboard->string();
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    ClipItem item;
    item.text = text;
    if (rtf) {
        item.type = ClipType::richText;
        item.rtfData = rtf;
        return item;
    }
    // Linux programs offer formatted copies as HTML beside the text, hardly ever as RTF. A web address stays a link,
    // and blank text stays plain: formatting of white space shows nothing.
    const QString trimmed = text->trimmed();
    if (isLink(trimmed)) {
        item.type = ClipType::link;
    } else {
        item.type = html && !html->isEmpty() && !trimmed.isEmpty() ? ClipType::richText : ClipType::text;
    }
    item.htmlData = html;
    return item;
}

std::optional<ClipItem> ClipboardMonitor::makeColorItem() const {
    const std::optional<QColor> color = env.pasteboard->color();
    if (!color || !color->isValid()) {
        return std::nullopt;
    }
    ClipItem item;
    item.type = ClipType::color;
    item.colorHex = hexString(*color);
    return item;
}
