/*
 * Compares, hashes, searches and cuts text by Unicode rules. Equality and hashing both go through
 * NFC, with a shortcut for text below U+0300, so equal texts get equal hashes for the same seed.
 * Searching uses ICU with a collator cached per thread, and graphemesEnd walks the text with
 * Graphemes.
 */
#include "Models/UnicodeText.h"

#include <QHash>
#include <unicode/ubrk.h>
#include <unicode/ucol.h>
#include <unicode/usearch.h>

#include <memory>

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

// One primary-strength collator per thread, kept while the locale stays the same.
UCollator* primaryCollator(const QString& locale) {
    struct Cache {
        QString locale;
        std::unique_ptr<UCollator, decltype(&ucol_close)> collator{nullptr, &ucol_close};
    };
    thread_local Cache cache;
    if (!cache.collator || cache.locale != locale) {
        UErrorCode status = U_ZERO_ERROR;
        cache.collator.reset(ucol_open(locale.toUtf8().constData(), &status));
        // A failed open leaves the cache without a collator, so the next call tries again; the
        // locale is stored only on success.
        if (U_FAILURE(status)) {
            cache.collator.reset();
            return nullptr;
        }
        ucol_setStrength(cache.collator.get(), UCOL_PRIMARY);
        cache.locale = locale;
    }
    return cache.collator.get();
}

} // namespace

namespace UnicodeText {

bool localizedContains(QStringView text, QStringView word, const QString& locale) {
    // ICU refuses an empty pattern or an empty text, so both cases are settled before the search
    // is opened; an empty word counts as found, even in empty text.
    if (word.isEmpty()) {
        return true;
    }
    UCollator* collator = primaryCollator(locale);
    if (text.isEmpty() || !collator) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    UStringSearch* search = usearch_openFromCollator(reinterpret_cast<const UChar*>(word.utf16()), int32_t(word.size()),
                                                     reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                                                     collator, nullptr, &status);
    if (U_FAILURE(status)) {
        return false;
    }
    const int32_t found = usearch_first(search, &status);
    // The search only borrows the cached collator, which stays open for the next call.
    usearch_close(search);
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

bool equal(QStringView a, QStringView b) {
    if (a == b) {
        return true;
    }
    // Both are in NFC already, so differing code units settle it. "é" as U+00E9 and as "e" with
    // U+0301 fails this test and is compared after normalisation.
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

size_t canonicalHash(QStringView text, size_t seed) {
    if (isTriviallyNormalized(text)) {
        return qHash(text, seed);
    }
    return qHash(text.toString().normalized(QString::NormalizationForm_C), seed);
}

// The iterator and the view refer to the caller's characters without copying them, so that text
// must outlive this object.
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
        // Gives the first boundary after position, so each call moves forward; without one, the
        // rest is a single cluster.
        const int32_t boundary = ubrk_following(iterator, static_cast<int32_t>(position));
        if (boundary != UBRK_DONE) {
            end = boundary;
        }
    } else {
        // Without an iterator, clusters shrink to single code points; a surrogate pair stays
        // whole.
        end = position + ((text.at(position).isHighSurrogate() && position + 1 < text.size()) ? 2 : 1);
    }
    const QStringView cluster = text.sliced(position, end - position);
    position = end;
    return cluster;
}

qsizetype graphemesEnd(QStringView text, qsizetype count) {
    Graphemes graphemes(text);
    qsizetype end = 0;
    // For "e", U+0301, "x" and a count of 1 the result is 2. A count of zero or less gives 0.
    for (qsizetype taken = 0; taken < count; ++taken) {
        const QStringView cluster = graphemes.next();
        if (cluster.isEmpty()) {
            break;
        }
        end += cluster.size();
    }
    return end;
}

} // namespace UnicodeText
