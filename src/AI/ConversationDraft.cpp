/*
 * Turns chosen clips into the materials of a conversation, or into one error that explains why a
 * clip cannot be used. Each clip is checked by its type: images and files need bytes from the
 * supplied reader, the other types need text that is not blank. Only when every clip has passed
 * are the materials returned together under a new draft id.
 */
#include "AI/ConversationDraft.h"

#include "Language/Localization.h"

namespace {

// Fills the first "%@" only, so a title containing "%@" shows as it is.
QString filled(QString format, const QString& title) {
    // With the title "%@.txt" the first placeholder is filled and the "%@" that came with the
    // title is left alone. A translation without a placeholder is returned unchanged.
    const qsizetype at = format.indexOf(QLatin1String("%@"));
    return at < 0 ? format : format.replace(at, 2, title);
}

} // namespace

QString ConversationDraft::MaterialError::localizedDescription() const {
    switch (m_kind) {
    case Kind::missingImage:
        return filled(
            localized(QStringLiteral("The original image for “%@” is missing. Copy the image again and retry.")),
            m_title);
    case Kind::unsupported:
        return filled(
            localized(QStringLiteral(
                "“%@” is a file path. This draft supports text and images. Copy the file contents and retry.")),
            m_title);
    // This kind has no title to name, so it leaves the switch for the general message below.
    case Kind::empty:
        break;
    }
    return localized(QStringLiteral("Select a text or image card with content first."));
}

ConversationDraft::CaptureResult ConversationDraft::capture(const QList<ClipItem>& items,
                                                            const ImageReader& readImage) {
    // An empty selection gives the same error as a clip with blank text.
    if (items.isEmpty()) {
        return MaterialError::empty();
    }
    // Treats a missing reader, a reader without a result and an empty result alike, so the
    // branches below need to test only for presence.
    const auto read = [&readImage](const ClipItem& item) -> std::optional<QByteArray> {
        std::optional<QByteArray> bytes = readImage ? readImage(item) : std::nullopt;
        // No bytes count as no image.
        if (bytes && bytes->isEmpty()) {
            return std::nullopt;
        }
        return bytes;
    };
    QList<ConversationMaterial> materials;
    materials.reserve(items.size());
    for (const ClipItem& item : items) {
        ConversationMaterial material;
        switch (item.type) {
        case ClipType::image:
            material.imageData = read(item);
            // Returning here discards the materials gathered so far, which keeps a partial draft
            // from reaching the caller.
            if (!material.imageData) {
                return MaterialError::missingImage(item.displayTitle());
            }
            break;
        case ClipType::file:
            // A file clip is usable only as the one image file it points to, never as its paths.
            material.imageData = read(item);
            if (!material.imageData) {
                return MaterialError::unsupported(item.displayTitle());
            }
            break;
        case ClipType::text:
        case ClipType::richText:
        case ClipType::link:
        case ClipType::color:
            material.text = item.plainText();
            // Trimming is used only for the blank check; the material keeps the text with its
            // original spacing.
            if (!material.text || material.text->trimmed().isEmpty()) {
                return MaterialError::empty();
            }
            break;
        }
        // The material gets an id of its own, so capturing the same clip twice gives distinct
        // materials that still share sourceClipID.
        material.id = QUuid::createUuid();
        material.sourceClipID = item.id;
        material.title = item.displayTitle();
        // A clip without a recorded source application is labelled with the localized word for the
        // clipboard.
        material.source = item.sourceAppName.value_or(localized(QStringLiteral("Clipboard")));
        material.sourceBundleID = item.sourceBundleID;
        materials.append(std::move(material));
    }
    return ConversationDraft{QUuid::createUuid(), std::move(materials)};
}
