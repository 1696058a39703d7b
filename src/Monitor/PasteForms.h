#pragma once

#include "Models/ClipItem.h"
#include "Monitor/PasteFormat.h"
#include "Platform/Pasteboard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// What a clip is written to the clipboard as, in one paste format. The main thread takes what belongs to it (the
// lease's file addresses, the source marker, the font, where the picture lies); making the forms touches no shared
// state, so the forms of a picture, a file list or a rich-text conversion are made on a worker.
struct PasteForms {
    using Forms = QList<Pasteboard::Representation>;

    // The format conversions of rich text; a converter that is unset or gives nothing makes the paste fall back to
    // plain text. Called on the worker.
    struct Converters {
        // Set in the given font family.
        std::function<std::optional<QByteArray>(const ClipItem&, const QString& family)> cleanedRTF;
        std::function<std::optional<QString>(const ClipItem&)> markdown;
        // HTML beside the cleaned RTF, and of a rich clip that holds RTF alone: most Linux programs read only HTML.
        std::function<std::optional<QByteArray>(const ClipItem&)> cleanedHTML;
        std::function<std::optional<QByteArray>(const ClipItem&)> htmlOfRTF;
    };

    ClipItem item;
    PasteFormat format = PasteFormat::asCopied;
    // The resolved addresses of a file clip's lease, needed for it as copied: of its first files, or of all of
    // them. The files past them go as they are named, read as file addresses here.
    std::optional<QList<QUrl>> fileURLs;
    // The source marker's bytes.
    QByteArray marker;
    // The desktop's font family, for cleaned formatting.
    QString fontFamily;
    Converters converters;
    // Reads the stored picture's bytes; runs where make() runs.
    std::function<std::optional<QByteArray>()> readImage;

    // Whether making the forms takes work that grows with the clip (a picture, a file list, a rich-text
    // conversion), and so belongs on a worker; the other forms are the clip's own text.
    static bool takesWork(const ClipItem& item, PasteFormat format);

    // The forms; none when there is nothing to write. Any thread.
    std::optional<Forms> make() const;

    // A stored picture as PNG: PNG bytes as they are, with only their header read; another picture format
    // decoded and encoded. None for bytes that are no picture. Any thread.
    static std::optional<QByteArray> pngOfStored(const QByteArray& bytes);

private:
    // `text` is the clip's plain text, made only for the formats other than as copied.
    bool canWrite(const std::optional<QString>& text) const;
    std::optional<Forms> asCopied() const;
    // The lease's addresses and the clip's files past them; none when one of those is no file address.
    std::optional<QList<QUrl>> allFileURLs() const;
    Forms textForms(const QString& text) const;
};
