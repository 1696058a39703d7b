#include "UnicodeText.h"

#include <unicode/ubrk.h>

namespace {

// Code points below U+0300 have no combining marks and compose to themselves, so such text is
// already in NFC and compares as it stands.
bool isTriviallyNormalized(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x300) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace UnicodeText {

bool equal(QStringView a, QStringView b) {
    if (a == b) {
        return true;
    }
    if (isTriviallyNormalized(a) && isTriviallyNormalized(b)) {
        return false;
    }
    return a.toString().normalized(QString::NormalizationForm_C) ==
           b.toString().normalized(QString::NormalizationForm_C);
}

bool equal(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a.has_value() || equal(QStringView(*a), QStringView(*b));
}

Graphemes::Graphemes(QStringView text) : text(text) {
    UErrorCode status = U_ZERO_ERROR;
    iterator = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.utf16()),
                         static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        iterator = nullptr;
    }
}

Graphemes::~Graphemes() {
    if (iterator) {
        ubrk_close(iterator);
    }
}

QStringView Graphemes::next() {
    if (position >= text.size()) {
        return {};
    }
    qsizetype end = text.size();
    if (iterator) {
        const int32_t boundary = ubrk_following(iterator, static_cast<int32_t>(position));
        if (boundary != UBRK_DONE) {
            end = boundary;
        }
    } else {
        end = position + ((text.at(position).isHighSurrogate() && position + 1 < text.size()) ? 2 : 1);
    }
    const QStringView cluster = text.sliced(position, end - position);
    position = end;
    return cluster;
}

} // namespace UnicodeText
