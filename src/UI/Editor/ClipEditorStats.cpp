/*
 * Tallies a text in two passes, one over grapheme boundaries and one over its UTF-16 units, then
 * words the totals as one localized line joined by middle dots.
 */
#include "UI/Editor/ClipEditorStats.h"

#include "Language/Localization.h"
#include "UI/Footer/BarFooterModel.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

bool isNewline(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

QString counted(qsizetype count, const QString& singular, const QString& plural) {
    return BarFooterModel::withCount(localized(count == 1 ? singular : plural), count);
}

} // namespace

ClipEditorStats ClipEditorStats::count(const QString& text) {
    ClipEditorStats stats;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // The finder starts at 0 and returns -1 past the end, so each positive result closes one
    // grapheme; an empty text gives none.
    while (graphemes.toNextBoundary() > 0) {
        ++stats.characters;
    }
    bool inWord = false;
    for (const QChar c : text) {
        const bool separator = c.isSpace() || isNewline(c);
        // A word is counted at its first unit, so "a  b" gives 2 however wide the gap.
        if (!separator && !inWord) {
            ++stats.words;
        }
        inWord = !separator;
        if (isNewline(c)) {
            ++stats.lines;
        }
    }
    // Breaks were counted above; the text's first line is added here, so "a\nb" gives 1 + 1 = 2.
    if (!text.isEmpty()) {
        ++stats.lines;
    }
    return stats;
}

QString ClipEditorStats::line(AppLanguage language) const {
    QStringList pieces{counted(characters, LOCALIZABLE("%d character"), LOCALIZABLE("%d characters"))};
    if (language == AppLanguage::English) {
        pieces << counted(words, LOCALIZABLE("%d word"), LOCALIZABLE("%d words"));
    }
    pieces << counted(lines, LOCALIZABLE("%d line"), LOCALIZABLE("%d lines"));
    return pieces.join(QStringLiteral("  \u00B7  "));
}
