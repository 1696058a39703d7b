#include "UI/Strip/ClipDragProvider.h"

#include "Language/Localization.h"
#include "Models/HexColor.h"
#include "Models/UuidText.h"
#include "Platform/FileBookmarks.h"
#include "Platform/LocalFiles.h"
#include "Platform/UnwaitedPool.h"
#include "Store/ClipboardStore.h"
#include "Util/FileAccessStore.h"

#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

namespace ClipDragProvider {
namespace {

void registerText(const QString& text, QMimeData& data) {
    const QByteArray bytes = text.toUtf8();
    data.setData(QString::fromLatin1(plainTextType), bytes);
    data.setData(QString::fromLatin1(legacyTextType), bytes);
}

QByteArray uriList(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded).toUtf8() + "\r\n";
}

// A link is dragged as a URL only when its text is an absolute URL.
std::optional<QUrl> linkURL(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    const QUrl url(text->trimmed(), QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() ? std::optional(url) : std::nullopt;
}

std::optional<QByteArray> readImage(const ClipItem& item, const QString& imagesDir) {
    if (!item.imageFileName || !ClipItem::isValidImageFileName(*item.imageFileName)) {
        return std::nullopt;
    }
    return LocalFiles::readRegularFile(QDir(imagesDir).filePath(*item.imageFileName)).data;
}

// Writes the image under its suggested name, owner-only, in a folder of the clip's own inside the
// private folder; a file a drop target is still reading keeps its content when it is replaced.
std::optional<QUrl> writeImageFile(const ClipItem& item, const QString& root, const QString& name,
                                   const QByteArray& bytes) {
    if (root.isEmpty() || name.contains(QLatin1Char('/'))) {
        return std::nullopt;
    }
    const QString folder = QDir(root).filePath(UuidText::format(item.id));
    if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 0700) != 0) {
        return std::nullopt;
    }
    const QString path = QDir(folder).filePath(name);
    if (LocalFiles::writeAtomically(path, bytes, 0600)) {
        return std::nullopt;
    }
    return QUrl::fromLocalFile(path);
}

// A picture's part of a drag: its bytes, and the file offered beside them to file managers.
struct PreparedImage {
    QByteArray bytes;
    QString name;
    std::optional<QUrl> file;
};

QString imageName(const ClipItem& item) {
    const QString prefix = UuidText::format(item.id).left(8);
    return localized(QStringLiteral("Quillfen Image %@.png")).replace(QStringLiteral("%@"), prefix);
}

// Reads the picture and writes its file: tens of megabytes each way for a photo. Any thread; the name and the
// private folder are taken on the main thread.
std::optional<PreparedImage> prepareImage(const ClipItem& item, const QString& imagesDir, const QString& name,
                                          const QString& root) {
    std::optional<QByteArray> bytes = readImage(item, imagesDir);
    if (!bytes) {
        return std::nullopt;
    }
    std::optional<QUrl> file = writeImageFile(item, root, name, *bytes);
    return PreparedImage{std::move(*bytes), name, std::move(file)};
}

void addImage(const std::optional<PreparedImage>& image, ClipDragMimeData& data) {
    if (!image) {
        return;
    }
    data.setData(QString::fromLatin1(pngType), image->bytes);
    data.setSuggestedName(image->name);
    // File managers take a dropped image as a file.
    if (image->file) {
        data.setData(QString::fromLatin1(uriListType), uriList(*image->file));
    }
}

void addFile(const ClipItem& item, FileAccessStore& files, ClipDragMimeData& data) {
    if (item.fileURLs.size() == 1) {
        FileAccessStore::LeaseResult result = files.beginAccess(item.fileURLs);
        if (result.lease && !result.lease->urls().isEmpty()) {
            const QUrl url = result.lease->urls().first();
            data.setData(QString::fromLatin1(uriListType), uriList(url));
            data.setSuggestedName(QFileInfo(FileBookmarks::localPath(url).value_or(url.path())).fileName());
            data.attachLease(std::move(result.lease));
            return;
        }
        if (result.lease) {
            result.lease->end();
        }
    }
    registerText(item.text.value_or(item.displayTitle()), data);
}

void addColor(const ClipItem& item, ClipDragMimeData& data) {
    if (item.colorHex) {
        if (const std::optional<QColor> color = colorFromHex(*item.colorHex)) {
            data.setColorData(*color);
        }
    }
    registerText(item.colorHex.value_or(QString()), data);
}

void nameIfUnnamed(const ClipItem& item, ClipDragMimeData& data) {
    if (data.suggestedName().isEmpty()) {
        data.setSuggestedName(item.displayTitle());
    }
}

// Qt deletes the drag, and with it the data and any lease, once the drop is over.
void exec(std::unique_ptr<ClipDragMimeData> data, QObject* source) {
    auto* drag = new QDrag(source);
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace

std::unique_ptr<ClipDragMimeData> make(const ClipItem& item, const QString& imagesDir, FileAccessStore& files) {
    auto data = std::make_unique<ClipDragMimeData>();
    switch (item.type) {
    case ClipType::text:
        registerText(item.text.value_or(QString()), *data);
        break;
    case ClipType::richText:
        if (item.rtfData) {
            data->setData(QString::fromLatin1(rtfType), *item.rtfData);
        }
        if (item.htmlData && !item.htmlData->isEmpty()) {
            data->setData(QStringLiteral("text/html"), *item.htmlData);
        }
        registerText(item.text.value_or(QString()), *data);
        break;
    case ClipType::link:
        if (const std::optional<QUrl> url = linkURL(item.text)) {
            data->setData(QString::fromLatin1(uriListType), uriList(*url));
        }
        registerText(item.text.value_or(QString()), *data);
        break;
    case ClipType::image:
        addImage(prepareImage(item, imagesDir, imageName(item), temporaryFolder()), *data);
        break;
    case ClipType::file:
        addFile(item, files, *data);
        break;
    case ClipType::color:
        addColor(item, *data);
        break;
    }
    nameIfUnnamed(item, *data);
    return data;
}

QString temporaryFolder() {
    static QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("quillfen-drag-XXXXXX")));
    return folder.isValid() ? folder.path() : QString();
}

void startDrag(const ClipItem& item, QObject* source) {
    // The images folder of the shared store is asked for only when an image is dragged.
    startDrag(item, source, item.type == ClipType::image ? ClipboardStore::shared().imagesDir() : QString(),
              &UnwaitedPool::named(QStringLiteral("Picture drags")));
}

void startDrag(const ClipItem& item, QObject* source, const QString& imagesDir, QThreadPool* pool) {
    if (!source) {
        return;
    }
    if (item.type != ClipType::image) {
        exec(make(item, imagesDir, FileAccessStore::shared()), source);
        return;
    }
    // A picture's bytes are read and its file written on a worker; the drag begins once they are ready, while the
    // button is still held, unless a newer drag began meanwhile.
    static quint64 generation = 0;
    const quint64 mine = ++generation;
    auto* watcher = new QFutureWatcher<std::optional<PreparedImage>>(source);
    QObject::connect(watcher, &QFutureWatcherBase::finished, source, [watcher, source, item, mine] {
        watcher->deleteLater();
        if (mine != generation || QGuiApplication::mouseButtons() == Qt::NoButton) {
            return;
        }
        auto data = std::make_unique<ClipDragMimeData>();
        addImage(watcher->result(), *data);
        nameIfUnnamed(item, *data);
        exec(std::move(data), source);
    });
    watcher->setFuture(QtConcurrent::run(pool, prepareImage, item, imagesDir, imageName(item), temporaryFolder()));
}

} // namespace ClipDragProvider
