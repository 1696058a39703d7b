/*
 * Writes and checks the text form of UUIDs; the check comes before Qt's parser, which signals
 * failure with a null UUID rather than an empty optional.
 */
#include "Models/UuidText.h"

namespace UuidText {

QString format(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parse(QStringView text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // The hyphens follow 8, 12, 16 and 20 digits.
        const bool hyphenPosition = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hexDigit = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPosition ? c != u'-' : !hexDigit) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

} // namespace UuidText
