#pragma once

#include "Util/AttributedText.h"

#include <QByteArrayView>
#include <optional>

// Reads RTF documents into attributed text: bold, italic, underline and strikethrough styles, fonts and sizes from
// the font table, hyperlink fields, and text in the document's code pages or as Unicode escapes. Pictures, headers,
// style sheets and other destinations are skipped. Work is linear in the input, whatever it holds.
namespace RtfReader {

// Documents nested deeper than this are rejected rather than read with an unbounded stack.
inline constexpr int maximumDepth = 512;

// None when `rtf` does not begin with "{\rtf" or nests too deeply. A document cut short keeps what was read.
std::optional<AttributedText> read(QByteArrayView rtf);

} // namespace RtfReader
