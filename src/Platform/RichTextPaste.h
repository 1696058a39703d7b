#pragma once

#include <QByteArray>
#include <functional>

class QTextCursor;

// How the program's rich-text fields take HTML pasted into them: the platform reads it from the other program, and the
// program, which alone knows how to import HTML safely, turns it into what goes in.
namespace RichTextPaste {

// Puts imported rich text in at a cursor, in place of its selection.
using Insertion = std::function<void(QTextCursor&)>;
// Turns HTML into an insertion, or none when the HTML is refused. Runs on a worker thread.
using Import = std::function<Insertion(const QByteArray& html)>;

// Set and read on the interface thread. Without an import, rich-text fields take the plain text of a paste only.
void setImport(Import import);
Import import();

} // namespace RichTextPaste
