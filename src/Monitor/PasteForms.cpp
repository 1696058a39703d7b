/*
 * Turns a clip and a paste format into the list of clipboard representations to write, or none
 * when there is nothing to write. make() first asks canWrite(), then builds the list for the
 * format; a rich-text conversion that yields nothing falls back to the plain text, or to the
 * clip's own representations when there is no plain text. Each list ends with the source marker.
 * takesWork() looks only at the clip's type, its HTML and the format, so a caller can ask it
 * before choosing where make() runs.
 */
#include "Monitor/PasteForms.h"

#include "Models/HexColor.h"
#include "Monitor/CaptureWork.h"
#include "Platform/FileBookmarks.h"

#include <QBuffer>
#include <QImageReader>

namespace {

bool present(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

} // namespace

bool PasteForms::takesWork(const ClipItem& item, PasteFormat format) {
    switch (item.type) {
    case ClipType::text:
    case ClipType::link:
    case ClipType::color:
        return false;
    case ClipType::richText:
        // As copied, HTML is made from RTF only when the clip has none of its own.
        return format == PasteFormat::markdown || format == PasteFormat::cleanFormatting ||
               (format == PasteFormat::asCopied && !(item.htmlData && !item.htmlData->isEmpty()));
    case ClipType::image:
    case ClipType::file:
        return true;
    }
    // A type value outside the enum counts as work, so in doubt the forms belong on a worker.
    return true;
}

std::optional<QByteArray> PasteForms::pngOfStored(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Pictures are stored as PNG: their bytes go out as they are, without decoding tens of megapixels.
    if (reader.format() == "png" && reader.size().isValid() && !reader.size().isEmpty()) {
        return bytes;
    }
    // Also reached by PNG data whose header gives no usable size; none from the converter becomes
    // none here.
    return CaptureWork::pngOf(bytes);
}

bool PasteForms::canWrite(const std::optional<QString>& text) const {
    switch (item.type) {
    case ClipType::text:
    case ClipType::link:
        return present(item.text);
    case ClipType::richText:
        return (item.rtfData && !item.rtfData->isEmpty()) || present(item.text);
    case ClipType::image:
        return true;
    case ClipType::file:
        if (format == PasteFormat::asCopied) {
            // The lease may cover only the first files, but not more than the clip names: 2
            // addresses for 5 files pass, 3 for 2 are refused.
            return fileURLs && !fileURLs->isEmpty() && fileURLs->size() <= item.fileURLs.size();
        }
        return present(text);
    case ClipType::color:
        return item.colorHex && colorFromHex(*item.colorHex).has_value();
    }
    return false;
}

std::optional<PasteForms::Forms> PasteForms::make() const {
    // Made once: a file clip's text is every one of its paths.
    const std::optional<QString> text = format == PasteFormat::asCopied ? std::nullopt : item.plainText();
    if (!canWrite(text)) {
        return std::nullopt;
    }
    // An empty but present text still counts as text here; only a missing one leads to asCopied(),
    // which may itself give none.
    const auto fallBack = [&] { return text ? textForms(*text) : asCopied(); };
    switch (format) {
    case PasteFormat::markdown:
        // This inner text is the Markdown and hides the plain text of the same name; fallBack()
        // still uses the outer one.
        if (const auto text = converters.markdown ? converters.markdown(item) : std::nullopt) {
            return Forms{{Pasteboard::plainTextType, text->toUtf8()}, {Pasteboard::sourceType, marker}};
        }
        return fallBack();
    case PasteFormat::cleanFormatting:
        // The cleaned RTF decides the outcome: without it no HTML is tried and the paste falls
        // back, while missing HTML or plain text merely leaves that one form out.
        if (const auto rtf = converters.cleanedRTF ? converters.cleanedRTF(item, fontFamily) : std::nullopt) {
            Forms forms{{Pasteboard::rtfType, *rtf}};
            if (const auto html = converters.cleanedHTML ? converters.cleanedHTML(item) : std::nullopt) {
                forms.append({Pasteboard::htmlType, *html});
            }
            if (text) {
                forms.append({Pasteboard::plainTextType, text->toUtf8()});
            }
            forms.append({Pasteboard::sourceType, marker});
            return forms;
        }
        return fallBack();
    case PasteFormat::plainText:
        return fallBack();
    case PasteFormat::asCopied:
        return asCopied();
    }
    return std::nullopt;
}

PasteForms::Forms PasteForms::textForms(const QString& text) const {
    return Forms{{Pasteboard::plainTextType, text.toUtf8()}, {Pasteboard::sourceType, marker}};
}

std::optional<PasteForms::Forms> PasteForms::asCopied() const {
    Forms forms;
    switch (item.type) {
    case ClipType::image: {
        const std::optional<QByteArray> stored = readImage ? readImage() : std::nullopt;
        const std::optional<QByteArray> png = stored ? pngOfStored(*stored) : std::nullopt;
        if (!png) {
            return std::nullopt;
        }
        forms.append({Pasteboard::pngType, *png});
        break;
    }
    case ClipType::text:
    case ClipType::link:
        // canWrite() has already refused a missing or empty text, so the empty default is not
        // reached through make().
        forms.append({Pasteboard::plainTextType, item.text.value_or(QString()).toUtf8()});
        break;
    case ClipType::richText:
        if (item.rtfData) {
            forms.append({Pasteboard::rtfType, *item.rtfData});
        }
        if (item.htmlData && !item.htmlData->isEmpty()) {
            forms.append({Pasteboard::htmlType, *item.htmlData});
        } else if (const auto made = converters.htmlOfRTF ? converters.htmlOfRTF(item) : std::nullopt) {
            forms.append({Pasteboard::htmlType, *made});
        }
        if (item.text) {
            forms.append({Pasteboard::plainTextType, item.text->toUtf8()});
        }
        break;
    case ClipType::file: {
        const std::optional<QList<QUrl>> urls = allFileURLs();
        if (!urls) {
            return std::nullopt;
        }
        forms.append(Pasteboard::fileForms(*urls));
        break;
    }
    case ClipType::color: {
        const std::optional<QColor> color = item.colorHex ? colorFromHex(*item.colorHex) : std::nullopt;
        if (!color) {
            return std::nullopt;
        }
        forms.append({Pasteboard::colorType, Pasteboard::encodeColor(*color)});
        forms.append({Pasteboard::plainTextType, item.colorHex->toUtf8()});
        break;
    }
    }
    forms.append({Pasteboard::sourceType, marker});
    return forms;
}

std::optional<QList<QUrl>> PasteForms::allFileURLs() const {
    QList<QUrl> urls = fileURLs.value_or(QList<QUrl>());
    urls.reserve(item.fileURLs.size());
    // Starts at the index where the lease's addresses stop: with 2 of 5 resolved, the files at 2,
    // 3 and 4 are added by name. One without a local path voids the whole list, so no shortened
    // file list is written.
    for (qsizetype i = urls.size(); i < item.fileURLs.size(); ++i) {
        const QUrl url(item.fileURLs.at(i));
        if (!FileBookmarks::localPath(url)) {
            return std::nullopt;
        }
        urls.append(url);
    }
    return urls;
}
