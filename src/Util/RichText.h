#pragma once

#include "Util/AttributedText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QTextFormat>
#include <chrono>
#include <optional>

class QTextCursor;
class QTextDocument;

// Attributed strings to and from their exchange forms: RTF through our own reader and writer, HTML through
// QTextDocument. Neither import loads anything: no network, no local files, no style sheets or images the HTML
// refers to.
namespace RichText {

// None when `rtf` is not an RTF document (see RtfReader::read).
std::optional<AttributedText> fromRTF(QByteArrayView rtf);

// The RTF document of `text`; runs without a font family are set in `defaultFamily` (the application font when
// empty).
QByteArray toRTF(const AttributedText& text, const QString& defaultFamily = {});

// An HTML document of `text` in UTF-8 for other programs: one paragraph a line, with its emphasis, decoration, links
// and fonts.
QByteArray toHTML(const AttributedText& text);

// Markup of `text` for Qt's styled (and rich) text views: emphasis, decoration and links, line breaks as <br> and
// runs of spaces kept; fonts are left to the view.
// Headings are drawn as what they are, or, with `compactHeadings` (a card's small room), a first-level heading a
// little larger than the text and the others at its size.
QString toStyledMarkup(const AttributedText& text, bool compactHeadings = false);

// The text of an HTML document, its encoding taken from a byte-order mark or a <meta> charset, else UTF-8. None
// when the data is empty or is not text in that encoding, when it is beyond what the import can read in bounded
// time (HtmlImportLimits), or when the import has not finished within `timeout`. The import runs in a helper process
// (HtmlImportProcess), which is ended at the time-out. The calling thread waits: never call it on the interface
// thread, use fromHTMLAsync there.
std::optional<AttributedText> fromHTML(QByteArrayView html, std::chrono::milliseconds timeout);

// fromHTML without waiting: the checks, the decoding and the import all run off the calling thread. The future holds
// the result once the import is done or `timeout` has passed; attach a continuation with a context object
// (QFuture::then(context, ...)) to receive it on that object's thread.
QFuture<std::optional<AttributedText>> fromHTMLAsync(QByteArray html, std::chrono::milliseconds timeout);

// Qt's import of `source` in this thread, with no limit and no time-out: for the import helper, once the checks
// have let `source` through.
AttributedText fromCheckedHTML(const QString& source);

// How a document's blocks map to lines. A long plain text may be laid out in blocks that each hold
// several lines, joined by U+2028, and a long line may be cut into several blocks, each piece after
// the first marked with `continuesLineProperty`.
enum class DocumentLines { oneBlockPerLine, grouped };
// A block property: the block continues the line of the block before it.
constexpr int continuesLineProperty = QTextFormat::UserProperty + 1;

// Blocks end with "\n" except the last (and, when grouped, those the next block continues); images
// and other objects are left out.
AttributedText fromDocument(const QTextDocument& document, DocumentLines lines = DocumentLines::oneBlockPerLine);

// Replaces the content of `document` with `text`, in one edit.
void toDocument(const AttributedText& text, QTextDocument& document);

// Puts `text` in at the cursor, in place of its selection, as a paste does: its first and last paragraphs join those
// they land in. No HTML is read.
void insert(const AttributedText& text, QTextCursor& cursor);

} // namespace RichText
