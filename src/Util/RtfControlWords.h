#pragma once

#include "Util/AttributedText.h"

#include <QByteArray>
#include <QChar>
#include <optional>

// What RTF control words mean, for the words whose meaning is a fixed table.
namespace RtfControlWords {

// The character a word stands for: \par "\n", \line U+2028, \tab and \cell "\t", \emdash, \bullet, quotes, marks.
std::optional<QChar> character(const QByteArray& word);

// The underline style a word switches to (\ul, \uldb, \ulwave, \ulnone …).
std::optional<UnderlineStyle> underline(const QByteArray& word);

// Destinations whose content is never text of the document: tables, pictures, headers, notes, metadata.
bool isSkippedDestination(const QByteArray& word);

// The list a list item's marker text (\listtext, \pntext: "•", "3.", "b)", "iv." …) stands for.
ListStyle listStyleOfMarker(const QString& marker);

// The marker of item `number` (from 1) of a list in `style`, as \listtext writes it.
QString marker(ListStyle style, int number);

} // namespace RtfControlWords
