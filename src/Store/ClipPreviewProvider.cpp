/*
 * Turns a clip into something to look at, a picture or a file icon, and keeps both kinds in caches
 * held by one State. A picture request goes from clip to cache key, then to the cache, and on a
 * miss to a worker thread that decodes the file. The result is stored only if no clearCaches()
 * came in between, but the caller gets it either way. A clip's own files are read under a lease,
 * and each return after a granted lease ends it first. The caches carry no lock, so everything but
 * the decoding has to stay on one thread.
 */
#include "Store/ClipPreviewProvider.h"

#include "Platform/FileBookmarks.h"
#include "Platform/Thumbnails.h"
#include "Platform/UnwaitedPool.h"
#include "Store/ClipboardStore.h"
#include "Util/FileAccessPresentationState.h"
#include "Util/FileAccessStore.h"

#include <QCache>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

namespace ClipPreviewProvider {
namespace {

// QCache bounds the total cost only; the count bound is kept by dropping the oldest insertions.
class ImageCache {
public:
    std::optional<QImage> find(const QString& key) const {
        const QImage* found = cache.object(key);
        return found ? std::optional(*found) : std::nullopt;
    }

    // Inserting a key again moves it to the end of the order, so age here means the last insertion
    // and not the last use.
    void insert(const QString& key, const QImage& image) {
        order.removeAll(key);
        // QCache owns the new image from here on. It deletes the image at once and returns false
        // when the cost alone exceeds the limit, so no name may be added to the order. A 1024 x
        // 1024 picture costs 4 MiB, so at most sixteen of that size fit into the 64 MiB.
        if (!cache.insert(key, new QImage(image), cost(image))) {
            return;
        }
        order.append(key);
        // QCache may have dropped pictures for their cost while their names stayed in the order.
        // Removing such a name does nothing, so the loop goes on until the count itself has come
        // down.
        while (cache.count() > imageCountLimit && !order.isEmpty()) {
            cache.remove(order.takeFirst());
        }
    }

    void clear() {
        cache.clear();
        order.clear();
    }

    int count() const { return int(cache.count()); }

private:
    QCache<QString, QImage> cache{imageCostLimit};
    QStringList order;
};

struct State {
    // Caches made under the old file access go when it changes. Before the first use there is
    // nothing to empty.
    State() { FileAccessPresentationState::shared().setRefreshAction(&clearCaches); }

    Environment environment;
    ImageCache images;
    // An icon is inserted at the default cost of one, so this limit is a plain count and needs no
    // order list beside it.
    QCache<QString, QIcon> icons{iconCountLimit};
    // Advances with every clearCaches(); a picture made under an older value is not cached.
    quint64 generation = 0;
};

// Built on the first call, whichever function makes it; that is also when the refresh action is
// registered.
State& state() {
    static State shared;
    return shared;
}

// The default is stored in the environment, so later requests share it until setEnvironment() puts
// another in its place. An environment set without one gets a new default at the next use.
std::shared_ptr<const Thumbnails> thumbnails() {
    auto& environment = state().environment;
    if (!environment.thumbnails) {
        environment.thumbnails = Thumbnails::makeDefault();
    }
    return environment.thumbnails;
}

FileAccessStore& fileAccess() {
    const auto& environment = state().environment;
    return environment.fileAccess ? environment.fileAccess() : FileAccessStore::shared();
}

QString imagesDir() {
    const auto& environment = state().environment;
    return environment.imagesDir ? environment.imagesDir() : ClipboardStore::shared().imagesDir();
}

std::optional<QString> imagePath(const ClipItem& item) {
    // Only a bare "<UUID>.png" name stays inside the images folder.
    if (!item.imageFileName || !ClipItem::isValidImageFileName(*item.imageFileName)) {
        return std::nullopt;
    }
    return QDir(imagesDir()).filePath(*item.imageFileName);
}

// A returned URL is known to have a local path; cachedIcon() relies on that when it dereferences
// the path without a check.
std::optional<QUrl> firstFileURL(const ClipItem& item) {
    if (item.type != ClipType::file || item.fileURLs.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(item.fileURLs.first());
    return FileBookmarks::localPath(url) ? std::optional(url) : std::nullopt;
}

// Not the global pool, which the application waits for when it ends: a read can hang for good on a
// stalled mount or a device.
QThreadPool& picturePool() {
    return UnwaitedPool::named(QStringLiteral("Picture reads"));
}

QCoro::Task<std::optional<QImage>> offMainThread(std::function<std::optional<QImage>()> work) {
    QFuture<std::optional<QImage>> future = QtConcurrent::run(&picturePool(), std::move(work));
    // Waiting on a QFuture<void> of the same work tells only that it has ended. A future that
    // ended without a result then gives none below, instead of being asked for a value it does not
    // have.
    co_await QFuture<void>(future);
    co_return future.resultCount() > 0 ? future.result() : std::nullopt;
}

// The capture is evaluated before the work is queued, so thumbnails() and the State behind it are
// touched by the calling thread alone. The same holds for thumbnail().
QCoro::Task<std::optional<QImage>> downsampled(QString path) {
    // The work keeps its own reference, so replacing the environment cannot pull it away.
    return offMainThread([decoder = thumbnails(), path] { return decoder->downsampled(path, maxPixels); });
}

QCoro::Task<std::optional<QImage>> thumbnail(QString path) {
    return offMainThread([maker = thumbnails(), path] { return maker->thumbnail(path, maxPixels); });
}

} // namespace

void setEnvironment(Environment environment) {
    state().environment = std::move(environment);
}

// The check gets the bare file name only, so nothing is read from disk here and a file that is
// gone can still be accepted.
std::optional<QUrl> imageFileURL(const ClipItem& item) {
    if (item.type != ClipType::file || item.fileURLs.size() != 1) {
        return std::nullopt;
    }
    const QUrl url(item.fileURLs.first());
    const std::optional<QString> path = FileBookmarks::localPath(url);
    if (!path || !thumbnails()->isImageFileName(QFileInfo(*path).fileName())) {
        return std::nullopt;
    }
    return url;
}

bool showsImage(const ClipItem& item) {
    return item.type == ClipType::image || imageFileURL(item).has_value();
}

std::optional<QIcon> cachedIcon(const ClipItem& item) {
    const std::optional<QUrl> url = firstFileURL(item);
    if (!url) {
        return std::nullopt;
    }
    const QIcon* icon = state().icons.object(*FileBookmarks::localPath(*url));
    return icon ? std::optional(*icon) : std::nullopt;
}

// An image clip at /p/A.png with hash h1 has the key "/p/A.png|h1", and without a hash
// "/p/A.png|". A new hash under the same name is therefore a different picture to the cache.
std::optional<QString> imageKey(const ClipItem& item) {
    if (item.type == ClipType::image) {
        const std::optional<QString> path = imagePath(item);
        if (!path) {
            return std::nullopt;
        }
        return *path + QLatin1Char('|') + item.imageHash.value_or(QString());
    }
    if (const std::optional<QUrl> url = imageFileURL(item)) {
        return FileBookmarks::localPath(*url);
    }
    return std::nullopt;
}

// Two requests for one clip that overlap both miss the cache and both decode; the later result
// simply replaces the earlier one.
QCoro::Task<std::optional<QImage>> image(ClipItem item, qreal scale) {
    Q_UNUSED(scale)
    const std::optional<QString> key = imageKey(item);
    if (!key) {
        co_return std::nullopt;
    }
    if (std::optional<QImage> cached = state().images.find(*key)) {
        co_return cached;
    }
    // Read before the first suspension, as clearCaches() can run while the worker decodes. With 3
    // here and 4 afterwards, the picture is still returned but not cached.
    const quint64 generation = state().generation;
    std::optional<QImage> picture;
    // An image clip has a key only when imagePath() gave a path, so the dereference below holds.
    if (item.type == ClipType::image) {
        // The images folder is the program's own: no lease needed.
        picture = co_await downsampled(*imagePath(item));
    } else {
        const std::optional<QUrl> url = imageFileURL(item);
        if (!url) {
            co_return std::nullopt;
        }
        const FileAccessStore::LeaseResult result = fileAccess().beginAccess({url->toString(QUrl::FullyEncoded)});
        if (!result.lease) {
            co_return std::nullopt;
        }
        // Held across the wait below: the worker reads the file while this function is suspended,
        // and access has to last until it is done.
        const std::shared_ptr<FileAccessLease> lease = result.lease;
        const std::optional<QString> resolved =
            lease->urls().isEmpty() ? std::nullopt : FileBookmarks::localPath(lease->urls().first());
        if (!resolved) {
            lease->end();
            co_return std::nullopt;
        }
        // 1024 / scale points at the given scale: 1024 pixels at any scale.
        picture = co_await thumbnail(*resolved);
        lease->end();
    }
    if (picture && generation == state().generation) {
        state().images.insert(*key, *picture);
    }
    co_return picture;
}

QCoro::Task<std::optional<FileInfo>> fileInfo(ClipItem item) {
    const std::optional<QUrl> url = firstFileURL(item);
    if (!url) {
        co_return std::nullopt;
    }
    const FileAccessStore::LeaseResult result = fileAccess().beginAccess({url->toString(QUrl::FullyEncoded)});
    if (!result.lease) {
        // An error of another kind, or none at all, counts as missing authorization. The icon made
        // from the name alone is not cached, so it cannot stand in for the file's own icon once
        // access is given.
        const FileAccessStatus status = result.error && result.error->kind == FileAccessError::Kind::unavailable
                                            ? result.error->status
                                            : FileAccessStatus::requiresAuthorization;
        co_return FileInfo{thumbnails()->iconForFileName(url->fileName()), status};
    }
    const std::shared_ptr<FileAccessLease> lease = result.lease;
    const std::optional<QString> path =
        lease->urls().isEmpty() ? std::nullopt : FileBookmarks::localPath(lease->urls().first());
    if (!path) {
        lease->end();
        co_return std::nullopt;
    }
    QIcon icon;
    if (const QIcon* cached = state().icons.object(*path)) {
        // Copied at once, since the cache owns the object behind the pointer and a later insertion
        // may delete it.
        icon = *cached;
    } else {
        icon = thumbnails()->iconForFile(*path);
        state().icons.insert(*path, new QIcon(icon));
    }
    lease->end();
    co_return FileInfo{icon, FileAccessStatus::accessible};
}

void clearCaches() {
    State& shared = state();
    shared.images.clear();
    shared.icons.clear();
    // This is what reaches pictures still being decoded. Icons need no such guard, because
    // fileInfo() makes and stores them without suspending.
    ++shared.generation;
}

// The width is widened first, so the whole product is computed in qsizetype. A 1024 x 512 picture
// costs 2,097,152 bytes and a null image nothing.
qsizetype cost(const QImage& image) {
    return qsizetype(image.width()) * image.height() * 4;
}

int cachedImageCount() {
    return state().images.count();
}

int cachedIconCount() {
    return int(state().icons.count());
}

} // namespace ClipPreviewProvider
