/*
 * Serves clip pictures and icons to QML through URLs that name the clip in the path and the wanted
 * image in the `part` query item. A request creates a response, moves it to the main thread and
 * queues load(), which looks up the clip and passes a result, at once or later, to deliver().
 * Started responses stay in one main-thread set until they finish; leaving that set is what lets a
 * response finish only once. The URL builders add values that change with the content or the file
 * access, so that QML asks again instead of reusing an image cached under the old URL.
 */
#include "UI/Strip/ClipImageProvider.h"

#include "Models/UuidText.h"
#include "Store/ClipPreviewProvider.h"
#include "Store/ClipboardStore.h"
#include "UI/Strip/ClipCardModel.h"
#include "Util/AppIconProvider.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QMutex>
#include <QQmlEngine>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QUrlQuery>
#include <atomic>

namespace {

// The URL builders write these names and load() compares against them, so both sides have to use
// the same constants.
const QString previewPart = QStringLiteral("preview");
const QString fileIconPart = QStringLiteral("fileIcon");
const QString sourceIconPart = QStringLiteral("sourceIcon");
// Icons are drawn at 40 points; this covers a backing scale of 2.
constexpr int defaultIconPixels = 80;

// Lives on the main thread from its first moment; the loader thread only reads the result after
// `finished`, which is emitted once the result is in place.
class ClipImageResponse : public QQuickImageResponse {
public:
    // Keeps a deleted response out of the set that finishAll() walks; after a normal finish there
    // is nothing left to remove.
    ~ClipImageResponse() override { unfinished().remove(this); }

    QQuickTextureFactory* textureFactory() const override {
        const QMutexLocker lock(&mutex);
        return image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(image);
    }

    QString errorString() const override {
        const QMutexLocker lock(&mutex);
        return error;
    }

    // Called on the loader's thread. The loader forgets a cancelled response but deletes it only once
    // it has finished, and a picture may never come (a read stuck on a stalled mount): it finishes now.
    void cancel() override {
        // The flag is set at once, so a load() that has not begun yet can skip its work. In that
        // case load() delivers the cancellation and the call queued below finds the response
        // already finished.
        cancelled = true;
        QMetaObject::invokeMethod(
            this, [this] { deliver({}, QStringLiteral("Cancelled")); }, Qt::QueuedConnection);
    }
    bool isCancelled() const { return cancelled; }

    // Main thread only.
    void start() { unfinished().insert(this); }

    // Main thread only; only the first result counts.
    void deliver(const QImage& picture, const QString& failure = {}) {
        // The removal is also the test: it fails for a response that was never started or has
        // already finished, such as one whose picture arrives after a cancel.
        if (!unfinished().remove(this)) {
            return;
        }
        {
            const QMutexLocker lock(&mutex);
            image = picture;
            // A null picture without a reason gets a general message, so that an empty error
            // string always goes with a picture.
            error = picture.isNull() && failure.isEmpty() ? QStringLiteral("No picture") : failure;
        }
        // Emitted after the lock is released: a directly connected receiver may call
        // textureFactory(), which takes the same non-recursive mutex.
        Q_EMIT finished();
    }

    // The responses started and not yet finished. Main thread only.
    static QSet<ClipImageResponse*>& unfinished() {
        static QSet<ClipImageResponse*> responses;
        return responses;
    }

private:
    mutable QMutex mutex;
    QImage image;
    QString error;
    std::atomic_bool cancelled{false};
};

// A requested side of zero or less sets no limit, and a picture is never enlarged. For a 4000x3000
// picture and a request of 400x0 the box is 400x3000, which gives 400x300; a 200x100 picture is
// returned as it is.
QImage fitted(const QImage& image, const QSize& requested) {
    const int width = requested.width() > 0 ? requested.width() : image.width();
    const int height = requested.height() > 0 ? requested.height() : image.height();
    if (image.width() <= width && image.height() <= height) {
        return image;
    }
    return image.scaled(QSize(width, height), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Icons are square: the requested width decides, then the height, then the default. The result is
// null for a null icon and also for one that yields no pixels.
QImage iconImage(const QIcon& icon, const QSize& requested) {
    const int side = requested.width() > 0    ? requested.width()
                     : requested.height() > 0 ? requested.height()
                                              : defaultIconPixels;
    return icon.isNull() ? QImage() : icon.pixmap(QSize(side, side)).toImage();
}

qreal backingScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 2.0;
}

QUrl url(const ClipItem& item, const QString& part, const QList<std::pair<QString, QString>>& extra) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("part"), part);
    for (const auto& [key, value] : extra) {
        // Encoded beforehand so that a value cannot break up the query: an "&" becomes "%26"
        // instead of starting another item.
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    QUrl result;
    result.setScheme(QStringLiteral("image"));
    result.setHost(QString(ClipImageProvider::providerID));
    result.setPath(QLatin1Char('/') + UuidText::format(item.id));
    result.setQuery(query);
    return result;
}

void load(ClipImageResponse* response, const QString& id, const QSize& requested) {
    // Has to come first, since deliver() ignores a response that is not in the set, and even the
    // early failures below must finish it.
    response->start();
    if (response->isCancelled()) {
        return response->deliver({}, QStringLiteral("Cancelled"));
    }
    // The id is the part of the URL after the provider's name, query included: what precedes the
    // "?" is the clip and what follows holds `part`. Without a "?" the whole id is the clip, and
    // the empty part is served as a preview.
    const qsizetype mark = id.indexOf(QLatin1Char('?'));
    const QUuid clipID(mark < 0 ? id : id.left(mark));
    const QString part = QUrlQuery(mark < 0 ? QString() : id.mid(mark + 1)).queryItemValue(QStringLiteral("part"));
    const std::optional<ClipItem> item = clipID.isNull() ? std::nullopt : ClipboardStore::shared().item(clipID);
    if (!item) {
        return response->deliver({}, QStringLiteral("No such clip"));
    }
    if (part == sourceIconPart) {
        // Without even a generic icon the badge stays empty rather than failing.
        const QIcon icon = AppIconProvider::icon(ClipCardModel::trimmed(item->sourceBundleID));
        QImage image = iconImage(icon, requested);
        if (image.isNull()) {
            // One transparent pixel stands in because deliver() turns a null image into an error.
            image = QImage(QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
        }
        return response->deliver(image);
    }
    if (part == fileIconPart) {
        // The response is the context object, so the continuation does not run once the response
        // has been deleted.
        return QCoro::connect(ClipPreviewProvider::fileInfo(*item), response,
                              [response, requested](const std::optional<ClipPreviewProvider::FileInfo>& info) {
                                  response->deliver(info ? iconImage(info->icon, requested) : QImage());
                              });
    }
    if (part == previewPart || part.isEmpty()) {
        return QCoro::connect(ClipPreviewProvider::image(*item, backingScale()), response,
                              [response, requested](const std::optional<QImage>& image) {
                                  response->deliver(image ? fitted(*image, requested) : QImage());
                              });
    }
    response->deliver({}, QStringLiteral("Unknown part"));
}

} // namespace

// Draws the icon at the default size to find out, because an icon that is not null can still
// produce no pixels.
bool ClipImageProvider::drawsIcon(const QIcon& icon) {
    return !iconImage(icon, QSize()).isNull();
}

void ClipImageProvider::install(QQmlEngine& engine) {
    // The engine takes ownership of the provider.
    engine.addImageProvider(QString(providerID), new ClipImageProvider);
}

void ClipImageProvider::finishAll() {
    // Works on a copy, since each deliver() removes its response from the set and would upset a
    // loop over the set itself.
    const QSet<ClipImageResponse*> pending = ClipImageResponse::unfinished();
    for (ClipImageResponse* response : pending) {
        response->deliver({}, QStringLiteral("Cancelled"));
    }
}

QUrl ClipImageProvider::previewURL(const ClipItem& item, int accessRevision) {
    // The key names the image file and its hash: another picture, another URL.
    const QByteArray key = ClipPreviewProvider::imageKey(item).value_or(QString()).toUtf8();
    // Of the 40 hex digits of the SHA-1 the first 16 are kept; they only tell URLs apart, and
    // load() does not read them.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
    return url(item, previewPart,
               {{QStringLiteral("key"), digest}, {QStringLiteral("r"), QString::number(accessRevision)}});
}

QUrl ClipImageProvider::fileIconURL(const ClipItem& item, int accessRevision) {
    // Only the first file counts, and value() returns an empty string rather than failing when the
    // clip has no files.
    const QString first = item.fileURLs.value(0);
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(first.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    return url(item, fileIconPart,
               {{QStringLiteral("key"), digest}, {QStringLiteral("r"), QString::number(accessRevision)}});
}

QUrl ClipImageProvider::sourceIconURL(const ClipItem& item) {
    // load() takes the application from the clip, not from this item, which is there to make the
    // URL differ when the source application does.
    return url(item, sourceIconPart,
               {{QStringLiteral("app"), ClipCardModel::trimmed(item.sourceBundleID).value_or(QString())}});
}

QQuickImageResponse* ClipImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize) {
    auto* response = new ClipImageResponse;
    // A new QObject belongs to the thread that creates it, and only that thread may hand it on, so
    // the move happens here before anything is queued. The queued call then runs on the main
    // thread, where the set of unfinished responses may be used.
    QThread* mainThread = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    if (mainThread && response->thread() != mainThread) {
        response->moveToThread(mainThread);
    }
    // Queued even on the main thread: the caller connects to `finished` after this returns.
    QMetaObject::invokeMethod(
        response, [response, id, requestedSize] { load(response, id, requestedSize); }, Qt::QueuedConnection);
    return response;
}
