#pragma once

#include <QList>
#include <QString>

class QTextCharFormat;
class QTextDocument;

// The four formatting toggles of the clip editor, in toolbar order.
enum class ClipEditorFormat { bold, italic, underline, strikethrough };

// What a toggle shows for the selection, or for the typing format at a caret.
enum class ClipEditorFormatState { off, on, mixed };

namespace ClipEditorFormats {

const QList<ClipEditorFormat>& allCases();
// The symbol name and the English tooltip key.
QString symbol(ClipEditorFormat format);
QString tooltipKey(ClipEditorFormat format);

bool isEnabled(ClipEditorFormat format, const QTextCharFormat& attributes);

// A caret (start == end) reads the typing format; a selection the character runs within the
// document, mixed as soon as one enabled and one other run were seen.
ClipEditorFormatState state(ClipEditorFormat format, const QTextDocument& document, int selectionStart,
                            int selectionEnd, const QTextCharFormat& typing);

// The typing format with the format turned on or off.
QTextCharFormat toggled(ClipEditorFormat format, bool on);

} // namespace ClipEditorFormats
