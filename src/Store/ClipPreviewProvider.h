#pragma once

#include "Models/ClipItem.h"
#include "Util/FileAccessStatus.h"

#include <QCoro/QCoroTask>
#include <QIcon>
#include <QImage>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class FileAccessStore;
class Thumbnails;

// The pictures that stand for clips: downsampled images of image clips, thumbnails of single image
// files, and file icons with their access status. What it makes is kept in two process-wide caches
// that may drop entries at any time. Main thread only; decoding runs on a pool of its own.
namespace ClipPreviewProvider {

struct FileInfo {
    // The icon of the clip's first file.
    QIcon icon;
    FileAccessStatus accessStatus = FileAccessStatus::accessible;
};

// Where the provider reads from. Tests replace it; members left empty keep their defaults
// (Thumbnails::makeDefault(), FileAccessStore::shared(), the shared store's images folder).
struct Environment {
    std::shared_ptr<const Thumbnails> thumbnails;
    std::function<FileAccessStore&()> fileAccess;
    std::function<QString()> imagesDir;
};
void setEnvironment(Environment environment);

constexpr int maxPixels = 1024;
constexpr int imageCountLimit = 200;
constexpr qsizetype imageCostLimit = 64 * 1024 * 1024;
constexpr int iconCountLimit = 256;

// The URL of a file clip holding exactly one file, whose extension names an image type.
std::optional<QUrl> imageFileURL(const ClipItem& item);
// True for image clips and for file clips that imageFileURL accepts.
bool showsImage(const ClipItem& item);
// The icon already cached for the clip's first file; loads nothing.
std::optional<QIcon> cachedIcon(const ClipItem& item);
// The clip's picture, at most 1024 pixels on its longer side; scale is the display's backing factor.
QCoro::Task<std::optional<QImage>> image(ClipItem item, qreal scale);
// The icon and access status of the clip's first file.
QCoro::Task<std::optional<FileInfo>> fileInfo(ClipItem item);
// Empties both caches; pictures still being made are not cached when they arrive.
void clearCaches();

// The cache key of the clip's picture: the image file's path and hash, or the image file's path.
std::optional<QString> imageKey(const ClipItem& item);
// Estimated bytes of a cached picture: four per pixel.
qsizetype cost(const QImage& image);
int cachedImageCount();
int cachedIconCount();

} // namespace ClipPreviewProvider
