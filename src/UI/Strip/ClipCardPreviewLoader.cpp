/*
 * Keeps what a card shows of one clip, three image URLs and three flags, and fills it in stages. A
 * new clip, a new item revision or a change of the shared access revision leads to reload(), which
 * publishes what is known at once and then waits for a picture or file information. Each
 * continuation carries the number of its run and gives up when the counter has moved on. Only URLs
 * are published here; ClipImageProvider draws the pixels when they are requested.
 */
#include "UI/Strip/ClipCardPreviewLoader.h"

#include "Store/ClipPreviewProvider.h"
#include "Store/ClipboardStore.h"
#include "UI/Strip/ClipImageProvider.h"
#include "Util/FileAccessPresentationState.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

int accessRevision() {
    return FileAccessPresentationState::shared().revision();
}

} // namespace

ClipCardPreviewLoader::ClipCardPreviewLoader(QObject* parent) : QObject(parent) {
    connect(&FileAccessPresentationState::shared(), &FileAccessPresentationState::revisionChanged, this,
            &ClipCardPreviewLoader::reload);
}

void ClipCardPreviewLoader::setClipID(const QString& id) {
    if (m_clipID == id) {
        return;
    }
    // Stored before the signal and the reload, since reload() reads the clip from this member.
    m_clipID = id;
    Q_EMIT clipIDChanged();
    reload();
}

void ClipCardPreviewLoader::setItemRevision(int revision) {
    if (m_itemRevision == revision) {
        return;
    }
    m_itemRevision = revision;
    Q_EMIT itemRevisionChanged();
    reload();
}

// The five values change together under one signal, and all are stored before it is emitted, so a
// handler never reads a mix of old and new.
bool ClipCardPreviewLoader::publish(const QUrl& image, bool failed, bool missing, const QUrl& fileIcon, bool loading) {
    if (m_imageSource == image && m_previewFailed == failed && m_fileMissing == missing &&
        m_fileIconSource == fileIcon && m_loading == loading) {
        return false;
    }
    m_imageSource = image;
    m_previewFailed = failed;
    m_fileMissing = missing;
    m_fileIconSource = fileIcon;
    m_loading = loading;
    Q_EMIT changed();
    return true;
}

void ClipCardPreviewLoader::reload() {
    // Counted before any early return, so that even a run that ends at once makes the results
    // still on their way stale.
    const quint64 run = ++runs;
    const QUuid uuid(m_clipID);
    // An identifier that does not parse gives a null QUuid and is treated like a clip that is
    // gone: everything is cleared.
    const std::optional<ClipItem> item = uuid.isNull() ? std::nullopt : ClipboardStore::shared().item(uuid);
    const QUrl sourceIcon = item ? ClipImageProvider::sourceIconURL(*item) : QUrl();
    // The source icon is not among the values publish() compares. When it alone differs, publish()
    // stays silent and start() emits the shared signal itself; when both differ, the signal still
    // goes out once.
    const bool sourceChanged = sourceIcon != m_sourceIconSource;
    m_sourceIconSource = sourceIcon;
    const auto start = [&](const QUrl& image, const QUrl& fileIcon, bool loading) {
        if (!publish(image, false, false, fileIcon, loading) && sourceChanged) {
            Q_EMIT changed();
        }
    };
    if (!item) {
        start({}, {}, false);
        return;
    }
    // Until the file information arrives the card shows the icon cached for the file, if any.
    const std::optional<QIcon> cached = ClipPreviewProvider::cachedIcon(*item);
    const QUrl cachedIcon = cached && ClipImageProvider::drawsIcon(*cached)
                                ? ClipImageProvider::fileIconURL(*item, accessRevision())
                                : QUrl();
    const bool isFile = item->type == ClipType::file;
    if (!ClipPreviewProvider::showsImage(*item)) {
        // Only a file clip has something left to wait for here; for the others this first publish
        // is also the last.
        start({}, cachedIcon, isFile);
        if (isFile) {
            loadFileInfo(*item, run);
        }
        return;
    }
    // The picture already shown for this very image stays while the run checks it again.
    const QUrl expected = ClipImageProvider::previewURL(*item, accessRevision());
    // The URL holds the access revision: when that goes from 3 to 4 the URLs differ and the old
    // picture is cleared, while a reload at the same revision with the same image keeps it.
    start(m_imageSource == expected ? expected : QUrl(), cachedIcon, true);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal scale = screen ? screen->devicePixelRatio() : 2.0;
    // A cached picture completes at once, before the card is first drawn.
    QCoro::connect(ClipPreviewProvider::image(*item, scale), this,
                   [this, run, item = *item, cachedIcon](const std::optional<QImage>& image) {
                       if (run != runs) {
                           return;
                       }
                       if (image) {
                           publish(ClipImageProvider::previewURL(item, accessRevision()), false, false, cachedIcon,
                                   false);
                       } else if (item.type == ClipType::file) {
                           // Loading stays true because the run goes on: loadFileInfo() gets the
                           // same run number and ends the wait.
                           publish({}, true, false, cachedIcon, true);
                           loadFileInfo(item, run);
                       } else {
                           // An image clip without a picture keeps its placeholder.
                           publish({}, false, false, cachedIcon, false);
                       }
                   });
}

// Ends a run that needs file information, either for a plain file or after an image file gave no
// picture.
void ClipCardPreviewLoader::loadFileInfo(const ClipItem& item, quint64 run) {
    QCoro::connect(ClipPreviewProvider::fileInfo(item), this,
                   [this, run, item](const std::optional<ClipPreviewProvider::FileInfo>& info) {
                       if (run != runs) {
                           return;
                       }
                       // Without any information the file does not count as missing; only an
                       // explicit status says so.
                       const bool missing = info && info->accessStatus == FileAccessStatus::missing;
                       const QUrl icon = info && ClipImageProvider::drawsIcon(info->icon)
                                             ? ClipImageProvider::fileIconURL(item, accessRevision())
                                             : m_fileIconSource;
                       // The picture and the failed flag are those this same run published, as the
                       // check above rules out a newer one. A failed image file therefore keeps
                       // its failed flag beside the icon.
                       publish(m_imageSource, m_previewFailed, missing, icon, false);
                   });
}
