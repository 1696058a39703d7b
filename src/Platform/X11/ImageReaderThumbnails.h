#pragma once

#include "Platform/Thumbnails.h"

class QMimeType;

// Scaled decodes through QImageReader, types through the shared MIME database and icons from the
// desktop's icon theme. Needs no display, so the offline set uses it as well.
class ImageReaderThumbnails : public Thumbnails {
public:
    std::optional<QImage> downsampled(const QString& path, int maxPixels) const override;
    std::optional<QImage> thumbnail(const QString& path, int maxPixels) const override;
    bool isImageFileName(const QString& fileName) const override;
    QIcon iconForFile(const QString& path) const override;
    QIcon iconForFileName(const QString& fileName) const override;

    static QIcon iconFor(const QMimeType& type);
};
