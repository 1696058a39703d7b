#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>

// Pictures decoded to the page text recognition reads: 8 bits of grey a pixel, transparent areas as white paper,
// scaled down by area to the page size. A PNG is decoded row by row at 8 bits a channel straight into the page, so
// its decoding holds little more than the page, whatever its size and bit depth; other formats go through Qt's
// readers. Any thread.
namespace GreyPicture {

// The page size for a picture of `size`: scaled down, keeping its proportions, to at most `maxPixels` pixels and
// `maxSide` a side.
QSize pageSize(QSize size, qint64 maxPixels, int maxSide);

// The picture at `path`, decoded by content; a null image with the reason in `error` when it cannot be read, is
// not a regular file or declares more pixels than are decoded. A PNG's decoding ends early once `stop` is set.
QImage read(const QString& path, qint64 maxPixels, int maxSide, QString* error = nullptr,
            const std::atomic<bool>* stop = nullptr);

} // namespace GreyPicture
