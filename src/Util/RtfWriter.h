#pragma once

#include "Util/AttributedText.h"

#include <QByteArray>

// Writes attributed text as an RTF document: a font table of the runs' families, runs as groups with their
// emphasis, underline, strikethrough, font and size, links as HYPERLINK fields, paragraphs as \par and every
// character outside ASCII as a \u escape, so the document is plain 7-bit text whatever the reader's code page.
namespace RtfWriter {

// Runs without a font family are set in `defaultFamily`, the document's default font; an empty one means the
// application font.
QByteArray write(const AttributedText& text, const QString& defaultFamily = {});

} // namespace RtfWriter
