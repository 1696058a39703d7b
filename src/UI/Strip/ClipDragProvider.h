#pragma once

#include "Models/ClipItem.h"
#include "Util/ClipDragMimeData.h"

#include <Qt>
#include <memory>

class FileAccessStore;
class QThreadPool;

// Turns a clip into the data of a drag out of the Paste Bar: its content under standard MIME types,
// the typed form before the plain text, with a suggested name. Main thread only.
namespace ClipDragProvider {

inline constexpr const char* plainTextType = "text/plain;charset=utf-8";
inline constexpr const char* legacyTextType = "text/plain";
inline constexpr const char* rtfType = "text/rtf";
inline constexpr const char* pngType = "image/png";
inline constexpr const char* uriListType = "text/uri-list";
inline constexpr const char* colorType = "application/x-color";

// Reads the image from the images folder and leases files from the file-access store. Every byte is
// prepared before it returns.
std::unique_ptr<ClipDragMimeData> make(const ClipItem& item, const QString& imagesDir, FileAccessStore& files);

// The private folder, owner-only and removed when the process ends, that holds the files image
// drags offer.
QString temporaryFolder();

// Runs a copy drag of the clip from the source. A picture's returns at once: its bytes are read and its
// file written on a worker, and the drag begins once they are ready, while the button is still held and
// no newer drag began. Other clips' return when the drop is over.
void startDrag(const ClipItem& item, QObject* source);
// The same with the pictures of `imagesDir`, read on a thread of `pool`.
void startDrag(const ClipItem& item, QObject* source, const QString& imagesDir, QThreadPool* pool);

} // namespace ClipDragProvider
