/*
 * Maps the clip editor's four formatting toggles to their symbols and tooltip keys, and to Qt
 * character formats in both directions. One direction reads whether a format is on in given
 * attributes, and builds on that to sum up a whole selection; the other produces the change that
 * switches it. Nothing here edits the document or remembers a selection, so callers pass in both
 * the positions and the typing format.
 */
#include "UI/Editor/ClipEditorFormat.h"

#include "Language/Localization.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <algorithm>

namespace ClipEditorFormats {

const QList<ClipEditorFormat>& allCases() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<ClipEditorFormat> cases{ClipEditorFormat::bold, ClipEditorFormat::italic,
                                               ClipEditorFormat::underline, ClipEditorFormat::strikethrough};
    return cases;
}

QString symbol(ClipEditorFormat format) {
    switch (format) {
    case ClipEditorFormat::bold:
        return QStringLiteral("bold");
    case ClipEditorFormat::italic:
        return QStringLiteral("italic");
    case ClipEditorFormat::underline:
        return QStringLiteral("underline");
    case ClipEditorFormat::strikethrough:
        return QStringLiteral("strikethrough");
    }
    // Reached only by a value outside the enum, such as one cast from an int.
    return {};
}

QString tooltipKey(ClipEditorFormat format) {
    switch (format) {
    case ClipEditorFormat::bold:
        return LOCALIZABLE("Bold");
    case ClipEditorFormat::italic:
        return LOCALIZABLE("Italic");
    case ClipEditorFormat::underline:
        return LOCALIZABLE("Underline");
    case ClipEditorFormat::strikethrough:
        return LOCALIZABLE("Strikethrough");
    }
    return {};
}

bool isEnabled(ClipEditorFormat format, const QTextCharFormat& attributes) {
    switch (format) {
    case ClipEditorFormat::bold:
        // Semi-bold and heavier weights count as bold; a medium weight does not.
        return attributes.hasProperty(QTextFormat::FontWeight) && attributes.fontWeight() >= QFont::DemiBold;
    case ClipEditorFormat::italic:
        return attributes.fontItalic();
    case ClipEditorFormat::underline:
        return attributes.fontUnderline();
    case ClipEditorFormat::strikethrough:
        return attributes.fontStrikeOut();
    }
    return false;
}

ClipEditorFormatState state(ClipEditorFormat format, const QTextDocument& document, int selectionStart,
                            int selectionEnd, const QTextCharFormat& typing) {
    // The ends may come in either order. The last position is held below the final paragraph
    // separator, which characterCount() includes, so an empty document gives an end of 0.
    const int start = std::max(0, std::min(selectionStart, selectionEnd));
    const int end = std::min(std::max(selectionStart, selectionEnd), document.characterCount() - 1);
    // Compares the positions as passed: a selection that clamping empties must read as off, not as
    // the typing format.
    if (selectionStart == selectionEnd) {
        return isEnabled(format, typing) ? ClipEditorFormatState::on : ClipEditorFormatState::off;
    }
    if (end <= start) {
        return ClipEditorFormatState::off;
    }
    bool sawEnabled = false;
    bool sawOther = false;
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Keeps runs that overlap the half-open range. With bold at 0–5 and plain at 5–12,
            // selecting 3–8 meets both and is mixed, while 5–8 skips the bold run and is off.
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end) {
                continue;
            }
            (isEnabled(format, fragment.charFormat()) ? sawEnabled : sawOther) = true;
            if (sawEnabled && sawOther) {
                return ClipEditorFormatState::mixed;
            }
        }
    }
    // A selection of nothing but a paragraph break meets no run and ends up off.
    return sawEnabled ? ClipEditorFormatState::on : ClipEditorFormatState::off;
}

QTextCharFormat toggled(ClipEditorFormat format, bool on) {
    // Holds just the one property, so merging it leaves other formatting alone. Off is stored
    // explicitly, since a missing property would not override an existing one in a merge.
    QTextCharFormat change;
    switch (format) {
    case ClipEditorFormat::bold:
        change.setFontWeight(on ? QFont::Bold : QFont::Normal);
        break;
    case ClipEditorFormat::italic:
        change.setFontItalic(on);
        break;
    case ClipEditorFormat::underline:
        change.setFontUnderline(on);
        break;
    case ClipEditorFormat::strikethrough:
        change.setFontStrikeOut(on);
        break;
    }
    return change;
}

} // namespace ClipEditorFormats
