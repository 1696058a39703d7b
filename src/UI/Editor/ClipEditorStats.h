#pragma once

#include "Language/AppLanguage.h"

#include <QString>

// The clip editor's statistics line.
struct ClipEditorStats {
    // User-perceived characters.
    qsizetype characters = 0;
    // Runs of characters between white space and line breaks.
    qsizetype words = 0;
    // 0 for an empty text; otherwise each of U+000A…U+000D, U+0085, U+2028 and U+2029 starts a
    // new line on its own, so CR LF counts two and a final line break one more, empty, line.
    qsizetype lines = 0;

    static ClipEditorStats count(const QString& text);
    // "4 characters  ·  2 words  ·  2 lines"; words only in English.
    QString line(AppLanguage language) const;
};
