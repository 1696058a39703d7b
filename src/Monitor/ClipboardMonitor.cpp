#include "Monitor/ClipboardMonitor.h"

#include "Models/HexColor.h"
#include "Models/WebLink.h"
#include "Platform/InfoDictionary.h"
#include "Platform/Pasteboard.h"
#include "Platform/PlatformServices.h"
#include "Platform/Workspace.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "Util/FileAccessStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QPointer>

ClipboardMonitor::Environment ClipboardMonitor::defaultEnvironment() {
    Platform::Services& services = Platform::services();
    Environment environment;
    environment.pasteboard = services.pasteboard.get();
    environment.workspace = services.workspace.get();
    environment.settings = &Settings::shared();
    environment.saveImage = [](const QByteArray& png) { return ClipboardStore::shared().storeImageData(png); };
    environment.rememberFiles = [](const QList<QUrl>& urls) { FileAccessStore::shared().remember(urls); };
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
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(pollIntervalMs);
    connect(&timer, &QTimer::timeout, this, &ClipboardMonitor::poll);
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
        if (auto item = self->makeItem(source); item && self->onCapture) {
            self->onCapture(*item);
        }
    });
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

std::optional<ClipItem> ClipboardMonitor::makeItem(const Source& source) {
    Pasteboard& pasteboard = *env.pasteboard;
    const QStringList types = pasteboard.types();
    const auto withSource = [&source](ClipItem item) {
        item.sourceBundleID = source.bundleID;
        item.sourceAppName = source.name;
        return item;
    };

    if (const QList<QUrl> files = pasteboard.fileURLs(); !files.isEmpty()) {
        if (env.rememberFiles) {
            env.rememberFiles(files);
        }
        ClipItem item;
        item.type = ClipType::file;
        QStringList names;
        for (const QUrl& url : files) {
            names.append(url.fileName());
            item.fileURLs.append(url.toString(QUrl::FullyEncoded));
        }
        item.text = names.join(QStringLiteral(", "));
        return withSource(item);
    }

    if (types.contains(Pasteboard::pngType) || types.contains(Pasteboard::tiffType)) {
        if (const auto png = pngData()) {
            const std::optional<QString> fileName = env.saveImage ? env.saveImage(*png) : std::nullopt;
            if (!fileName) {
                return std::nullopt;
            }
            ClipItem item;
            item.type = ClipType::image;
            item.imageFileName = fileName;
            item.imageHash = QString::fromLatin1(QCryptographicHash::hash(*png, QCryptographicHash::Sha256).toHex());
            return withSource(item);
        }
    }

    if (auto item = makeTextItem()) {
        return withSource(*item);
    }
    const bool offersColor = std::any_of(types.cbegin(), types.cend(), [](const QString& type) {
        return type.contains(QLatin1String("color"), Qt::CaseInsensitive);
    });
    if (offersColor) {
        if (auto item = makeColorItem()) {
            return withSource(*item);
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> ClipboardMonitor::pngData() const {
    // Only bytes that decode are kept as a picture.
    if (auto png = env.pasteboard->data(Pasteboard::pngType); png && !QImage::fromData(*png, "PNG").isNull()) {
        return png;
    }
    const auto tiff = env.pasteboard->data(Pasteboard::tiffType);
    if (!tiff) {
        return std::nullopt;
    }
    const QImage image = QImage::fromData(*tiff, "TIFF");
    if (image.isNull()) {
        return std::nullopt;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return png;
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
