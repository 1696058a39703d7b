/*
 * Turns captured pasteboard content into at most one clip. Local files win; only when there are
 * none is the picture converted to PNG, saved and hashed. The stop flag is read between the steps,
 * so a run can end with no item, which differs from dropped, set when a picture could not be
 * saved.
 */
#include "Monitor/CaptureWork.h"

#include "Platform/FileBookmarks.h"
#include "Platform/Pasteboard.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace CaptureWork {

namespace {

// Formats kept as pictures, by what the bytes are rather than by the type they were offered as.
bool isPictureFormat(const QByteArray& format) {
    static const QList<QByteArray> formats{"png", "tiff", "gif", "jpeg", "bmp", "webp"};
    return formats.contains(format);
}

} // namespace

std::optional<QByteArray> pngOf(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (!isPictureFormat(format)) {
        return std::nullopt;
    }
    // The header tells the size; nothing larger is decoded.
    const QSize size = reader.size();
    // Widening before the multiplication keeps a claimed 65536 by 65536, which is 2^32 pixels,
    // from overflowing int.
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > pixelLimit) {
        return std::nullopt;
    }
    // Only bytes that decode are kept as a picture.
    const QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    // PNG input is returned byte for byte; the other formats are re-encoded from the decoded
    // image.
    if (format == "png") {
        return bytes;
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG")) {
        return std::nullopt;
    }
    return png;
}

std::optional<ClipItem> fileClip(const QList<QUrl>& files) {
    if (files.isEmpty()) {
        return std::nullopt;
    }
    ClipItem item;
    item.type = ClipType::file;
    QStringList names;
    names.reserve(files.size());
    item.fileURLs.reserve(files.size());
    for (const QUrl& url : std::as_const(files)) {
        // The name's own bytes: Qt reads some percent-encoded names as replacement characters.
        const std::optional<QString> path = FileBookmarks::localPath(url);
        // Without a local path the name comes from the URL itself.
        names.append(path ? QFileInfo(*path).fileName() : url.fileName());
        item.fileURLs.append(url.toString(QUrl::FullyEncoded));
    }
    item.text = names.join(QStringLiteral(", "));
    return item;
}

Result run(const Input& input) {
    Result result;
    if (input.uriList) {
        const QList<QUrl> files = Pasteboard::localFiles(*input.uriList);
        if (auto item = fileClip(files)) {
            // Stopping skips only the remembering; the file clip is still returned, without finish
            // being assigned.
            if (input.rememberFiles && !*input.stop) {
                result.finish = input.rememberFiles(files);
            }
            result.item = std::move(item);
            return result;
        }
    }
    if (!input.picture || *input.stop) {
        return result;
    }
    const std::optional<QByteArray> png = pngOf(*input.picture);
    // Read again after the conversion, so a stop during it prevents the image from being saved.
    if (!png || *input.stop) {
        return result;
    }
    // Having no saveImage function counts the same as a failed save: the picture is dropped.
    const std::optional<QString> fileName = input.saveImage ? input.saveImage(*png) : std::nullopt;
    if (!fileName) {
        result.dropped = true;
        return result;
    }
    ClipItem item;
    item.type = ClipType::image;
    item.imageFileName = fileName;
    // The hash covers the PNG bytes passed to saveImage, not the bytes first offered.
    item.imageHash = QString::fromLatin1(QCryptographicHash::hash(*png, QCryptographicHash::Sha256).toHex());
    result.item = std::move(item);
    return result;
}

} // namespace CaptureWork
