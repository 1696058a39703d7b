/*
 * Decodes pictures bounded to a square of `maxPixels` a side and picks MIME-type icons for files.
 * The thumbnail path checks the type first and then goes through the same decode as a direct
 * downsample. Methods that take a path may look at the file's content, while those that take a
 * file name judge by its extension alone. No state is kept between calls.
 */
#include "Platform/X11/ImageReaderThumbnails.h"

#include <QImageReader>
#include <QMimeDatabase>

#include <algorithm>

namespace {

bool isImageType(const QMimeType& type) {
    if (!type.isValid() || type.isDefault()) {
        return false;
    }
    if (type.name().startsWith(QLatin1String("image/"))) {
        return true;
    }
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(),
                       [](const QString& name) { return name.startsWith(QLatin1String("image/")); });
}

} // namespace

std::optional<QImage> ImageReaderThumbnails::downsampled(const QString& path, int maxPixels) const {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The size is the one before the EXIF rotation, but the bound is square, so swapped sides
    // still fit. Smaller pictures are never enlarged. With a bound of 256, 4000x10 scales to 256x0
    // in whole numbers, and `expandedTo` makes that 256x1, since an empty size would yield no
    // picture.
    if (size.isValid() && (size.width() > maxPixels || size.height() > maxPixels)) {
        // Handlers that can decode at a smaller size do so; the others scale after decoding.
        reader.setScaledSize(size.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    // A reader that could not tell the size up front is bounded here.
    if (image.width() > maxPixels || image.height() > maxPixels) {
        image = image.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Qt gives a file named "@2x" a ratio of 2, which would halve its logical size.
    image.setDevicePixelRatio(1.0);
    return image;
}

std::optional<QImage> ImageReaderThumbnails::thumbnail(const QString& path, int maxPixels) const {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (!isImageType(type)) {
        return std::nullopt;
    }
    return downsampled(path, maxPixels);
}

bool ImageReaderThumbnails::isImageFileName(const QString& fileName) const {
    // Matching by extension never opens the file, so it need not exist.
    return isImageType(QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension));
}

QIcon ImageReaderThumbnails::iconForFile(const QString& path) const {
    return iconFor(QMimeDatabase().mimeTypeForFile(path));
}

QIcon ImageReaderThumbnails::iconForFileName(const QString& fileName) const {
    return iconFor(QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension));
}

QIcon ImageReaderThumbnails::iconFor(const QMimeType& type) {
    // The lookup goes from the type's own icon to its generic one and then to a plain text page.
    const QIcon generic = QIcon::fromTheme(type.genericIconName(), QIcon::fromTheme(QStringLiteral("text-x-generic")));
    return QIcon::fromTheme(type.iconName(), generic);
}
