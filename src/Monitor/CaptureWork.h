#pragma once

#include "Models/ClipItem.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The part of a capture that grows with the copy: a file list's per-file work and a picture's decode and
// re-encode. It runs on a worker over bytes the main thread has already read, touches no shared state,
// and hands back what the main thread finishes.
namespace CaptureWork {

// Larger pictures are not kept: decoding one takes seconds and hundreds of megabytes. Read from the header
// before anything is decoded; as many pixels as 128 MB holds at 32 bits, where Qt's readers stop by default.
constexpr qint64 pixelLimit = qint64(8192) * 4096;
// Saves PNG data as an image file; the file name, or none when it could not be written. Runs on the worker.
using ImageSaver = std::function<std::optional<QString>(const QByteArray&)>;
// Does the slow part of keeping access to files on the worker; what it gives runs on the main thread.
using FileRememberer = std::function<std::function<void()>(const QList<QUrl>&)>;

struct Input {
    std::optional<QByteArray> uriList;
    std::optional<QByteArray> picture;
    ImageSaver saveImage;
    FileRememberer rememberFiles;
    // Set by the main thread when it no longer waits; the work stops at its next step.
    std::shared_ptr<std::atomic_bool> stop = std::make_shared<std::atomic_bool>(false);
};

struct Result {
    // The clip of the files or the picture, without its source.
    std::optional<ClipItem> item;
    // The picture could not be saved: the copy is dropped, not taken as its text.
    bool dropped = false;
    // Runs on the main thread before the clip is handed over.
    std::function<void()> finish;
};

Result run(const Input& input);

// The bytes as PNG: PNG bytes as they are, another picture format converted; none for bytes that are no
// picture, or one over pixelLimit. Any thread.
std::optional<QByteArray> pngOf(const QByteArray& bytes);

// The file clip of the local files, every one of them in order. None without files.
std::optional<ClipItem> fileClip(const QList<QUrl>& files);

} // namespace CaptureWork
