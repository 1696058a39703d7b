#include "Monitor/PasteService.h"

#include "Models/HexColor.h"
#include "Platform/Pasteboard.h"

#include <QBuffer>

namespace {

bool present(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

} // namespace

QString PasteService::sourceMarker(const ClipItem& item) const {
    if (item.sourceBundleID && !item.sourceBundleID->isEmpty()) {
        return *item.sourceBundleID;
    }
    return env.ownBundleID.value_or(fallbackBundleID);
}

bool PasteService::canWrite(const ClipItem& item, PasteFormat format,
                            const std::optional<QList<QUrl>>& fileURLs) const {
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
            return fileURLs && !fileURLs->isEmpty() && fileURLs->size() == item.fileURLs.size();
        }
        return present(item.plainText());
    case ClipType::color:
        return item.colorHex && colorFromHex(*item.colorHex).has_value();
    }
    return false;
}

int PasteService::copyPrepared(const ClipItem& item, PasteFormat format, Pasteboard& pasteboard,
                               const std::optional<QList<QUrl>>& fileURLs) const {
    if (const auto forms = preparedForms(item, format, fileURLs)) {
        pasteboard.write(*forms);
    }
    return pasteboard.changeCount();
}

std::optional<QList<Pasteboard::Representation>>
PasteService::preparedForms(const ClipItem& item, PasteFormat format,
                            const std::optional<QList<QUrl>>& fileURLs) const {
    if (!canWrite(item, format, fileURLs)) {
        return std::nullopt;
    }
    const QByteArray marker = sourceMarker(item).toUtf8();
    const auto fallBack = [&] { return item.plainText() ? plainTextForms(item) : asCopiedForms(item, fileURLs); };
    switch (format) {
    case PasteFormat::markdown: {
        const auto& convert = converters().markdown;
        if (const auto text = convert ? convert(item) : std::nullopt) {
            return QList<Pasteboard::Representation>{{Pasteboard::plainTextType, text->toUtf8()}, {sourceType, marker}};
        }
        return fallBack();
    }
    case PasteFormat::cleanFormatting: {
        const auto& convert = converters().cleanedRTF;
        if (const auto rtf = convert ? convert(item) : std::nullopt) {
            QList<Pasteboard::Representation> forms{{Pasteboard::rtfType, *rtf}};
            const auto& html = converters().cleanedHTML;
            if (const auto cleanedHtml = html ? html(item) : std::nullopt) {
                forms.append({Pasteboard::htmlType, *cleanedHtml});
            }
            if (const auto text = item.plainText()) {
                forms.append({Pasteboard::plainTextType, text->toUtf8()});
            }
            forms.append({sourceType, marker});
            return forms;
        }
        return fallBack();
    }
    case PasteFormat::plainText:
        return fallBack();
    case PasteFormat::asCopied:
        return asCopiedForms(item, fileURLs);
    }
    return std::nullopt;
}

std::optional<QList<Pasteboard::Representation>> PasteService::plainTextForms(const ClipItem& item) const {
    const auto text = item.plainText();
    if (!text) {
        return std::nullopt;
    }
    return QList<Pasteboard::Representation>{{Pasteboard::plainTextType, text->toUtf8()},
                                             {sourceType, sourceMarker(item).toUtf8()}};
}

std::optional<QList<Pasteboard::Representation>>
PasteService::asCopiedForms(const ClipItem& item, const std::optional<QList<QUrl>>& fileURLs) const {
    QList<Pasteboard::Representation> forms;
    switch (item.type) {
    case ClipType::image: {
        const std::optional<QImage> image = env.loadImage ? env.loadImage(item) : std::nullopt;
        if (!image || image->isNull()) {
            return std::nullopt;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image->save(&buffer, "PNG")) {
            return std::nullopt;
        }
        forms.append({Pasteboard::pngType, png});
        break;
    }
    case ClipType::text:
    case ClipType::link:
        forms.append({Pasteboard::plainTextType, item.text.value_or(QString()).toUtf8()});
        break;
    case ClipType::richText:
        if (item.rtfData) {
            forms.append({Pasteboard::rtfType, *item.rtfData});
        }
        if (item.htmlData && !item.htmlData->isEmpty()) {
            forms.append({Pasteboard::htmlType, *item.htmlData});
        } else if (const auto& html = converters().htmlOfRTF) {
            if (const auto made = html(item)) {
                forms.append({Pasteboard::htmlType, *made});
            }
        }
        if (item.text) {
            forms.append({Pasteboard::plainTextType, item.text->toUtf8()});
        }
        break;
    case ClipType::file:
        forms.append(Pasteboard::fileForms(fileURLs.value_or(QList<QUrl>())));
        break;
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
    forms.append({sourceType, sourceMarker(item).toUtf8()});
    return forms;
}
