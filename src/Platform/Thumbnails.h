#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>

// Pictures of files: downsampled decodes of image files, content thumbnails and type icons.
class Thumbnails {
public:
    virtual ~Thumbnails() = default;

    // The image file decoded with its longer side at most maxPixels and its orientation applied;
    // none when it cannot be read. Blocking; safe on any thread.
    virtual std::optional<QImage> downsampled(const QString& path, int maxPixels) const = 0;
    // A picture of the file's content fitting maxPixels by maxPixels; none for a file without one
    // (never an icon). Blocking; safe on any thread.
    virtual std::optional<QImage> thumbnail(const QString& path, int maxPixels) const = 0;
    // Whether the extension of the file name names an image type.
    virtual bool isImageFileName(const QString& fileName) const = 0;
    // The icon of the file at the path, by its content and name. Main thread.
    virtual QIcon iconForFile(const QString& path) const = 0;
    // The icon of the type the file name's extension names, the generic file icon when none. Main thread.
    virtual QIcon iconForFileName(const QString& fileName) const = 0;

    // Decodes through QImageReader and icons from the desktop's icon theme; needs no display.
    static std::shared_ptr<Thumbnails> makeDefault();
};
