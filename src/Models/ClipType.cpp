/*
 * Holds the tables that turn a clip kind into its stored text, its translated label and its accent
 * colour. Reading stored text goes back through the writing table, so the two directions cannot
 * drift apart.
 */
#include "Models/ClipType.h"

#include "Language/Localization.h"

const QList<ClipType>& allClipTypes() {
    // Built on first use and shared by later calls, so callers may keep the returned reference.
    static const QList<ClipType> all{ClipType::text,  ClipType::richText, ClipType::link,
                                     ClipType::image, ClipType::file,     ClipType::color};
    return all;
}

QString rawValue(ClipType type) {
    switch (type) {
    case ClipType::text:
        return QStringLiteral("text");
    case ClipType::richText:
        return QStringLiteral("richText");
    case ClipType::link:
        return QStringLiteral("link");
    case ClipType::image:
        return QStringLiteral("image");
    case ClipType::file:
        return QStringLiteral("file");
    case ClipType::color:
        return QStringLiteral("color");
    }
    // Reached only by a value outside the enumerators, which is written as plain text.
    return QStringLiteral("text");
}

std::optional<ClipType> clipTypeFromRawValue(QStringView raw) {
    for (const ClipType type : allClipTypes()) {
        // A kind left out of allClipTypes() could be written but would never be read back.
        if (raw == rawValue(type)) {
            return type;
        }
    }
    return std::nullopt;
}

QString label(ClipType type) {
    switch (type) {
    case ClipType::text:
        return localized(QStringLiteral("Text"));
    case ClipType::richText:
        return localized(QStringLiteral("Rich Text"));
    case ClipType::link:
        return localized(QStringLiteral("Link"));
    case ClipType::image:
        return localized(QStringLiteral("Image"));
    case ClipType::file:
        return localized(QStringLiteral("File"));
    case ClipType::color:
        return localized(QStringLiteral("Color"));
    }
    return {};
}

QColor accent(ClipType type) {
    switch (type) {
    case ClipType::text:
        return QColor::fromRgbF(0.39f, 0.55f, 0.98f);
    case ClipType::richText:
        return QColor::fromRgbF(0.6f, 0.46f, 0.98f);
    case ClipType::link:
        return QColor::fromRgbF(0.2f, 0.74f, 0.62f);
    case ClipType::image:
        return QColor::fromRgbF(0.96f, 0.62f, 0.26f);
    case ClipType::file:
        return QColor::fromRgbF(0.91f, 0.44f, 0.47f);
    case ClipType::color:
        return QColor::fromRgbF(0.55f, 0.78f, 0.34f);
    }
    // An invalid QColor, which callers can tell from a real accent with isValid().
    return {};
}
