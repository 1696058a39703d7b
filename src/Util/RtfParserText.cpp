/*
 * Collects decoded characters into whatever the current group's destination asks for. Single bytes
 * wait in pendingBytes until flushBytes decodes them together, and appendText sends the result to
 * the document, a list marker, a font name or a field instruction. Paragraph attributes are stored
 * beside the runs, under an index that moves on at each newline. Decoding depends on the state, so
 * pending bytes have to be flushed before the font or destination changes.
 */
#include "Util/RtfParser.h"

namespace {

QString withoutControlCharacters(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 || c == u'\n' || c == u'\t') {
            clean.append(c);
        }
    }
    return clean;
}

} // namespace

// Bytes still pending must be flushed before this call, or they would land after the character.
// Negative parameters are wrapped: -3913 becomes 61623. A value outside 16 bits gives the
// replacement character.
void RtfParser::unicodeEscape(int parameter) {
    char16_t unit = QChar::ReplacementCharacter;
    if (parameter >= -32768 && parameter < 0) {
        unit = char16_t(parameter + 65536);
    } else if (parameter >= 0 && parameter <= 0xFFFF) {
        unit = char16_t(parameter);
    }
    appendText(QString(QChar(unit)));
    fallbackToSkip = state.unicodeSkip;
}

bool RtfParser::skipFallback() {
    if (fallbackToSkip <= 0) {
        return false;
    }
    --fallbackToSkip;
    return true;
}

void RtfParser::textByte(char byte) {
    if (skipFallback()) {
        return;
    }
    // Fallback is tested first, so a skipped semicolon does not end the font's name; a real one
    // flushes the name's last bytes before finishing it.
    if (state.destination == Destination::fontTable && byte == ';') {
        flushBytes();
        fonts.finishName();
        return;
    }
    pendingBytes.append(byte);
}

void RtfParser::specialText(QChar c) {
    flushBytes();
    if (!skipFallback()) {
        appendText(QString(c));
    }
}

void RtfParser::endRow() {
    if (cellEnded && !result.runs.isEmpty() && result.runs.last().text.endsWith(u'\t')) {
        TextRun& last = result.runs.last();
        last.text.chop(1);
        // Copied before removeLast(), which would leave `last` dangling. A row read as "a\tb\t"
        // ends as "a\tb\n".
        const TextAttributes attributes = last.attributes;
        if (last.text.isEmpty()) {
            result.runs.removeLast();
        }
        noteParagraph();
        result.append(QStringLiteral("\n"), attributes);
        ++paragraphIndex;
        paragraphList = ListStyle::none;
    } else {
        appendText(QStringLiteral("\n"));
    }
    cellEnded = false;
}

int RtfParser::codePage() const {
    // A font's name is decoded with the code page of the font being defined, not the one selected
    // for text.
    const int font = state.destination == Destination::fontTable ? fonts.defining()
                     : state.font >= 0                           ? state.font
                                                                 : defaultFont;
    return fonts.codePage(font, documentCodePage);
}

void RtfParser::flushBytes() {
    if (pendingBytes.isEmpty()) {
        return;
    }
    const QString text = codePages.decode(codePage(), pendingBytes);
    pendingBytes.clear();
    appendText(text);
}

void RtfParser::appendText(const QString& text) {
    switch (state.destination) {
    case Destination::text: {
        const QString clean = withoutControlCharacters(text);
        for (qsizetype start = 0; start < clean.size();) {
            const qsizetype end = clean.indexOf(u'\n', start);
            const qsizetype next = end < 0 ? clean.size() : end + 1;
            // The newline belongs to the paragraph it ends: "a\nb" marks "a\n" first, then counts
            // on and marks "b".
            noteParagraph();
            result.append(clean.sliced(start, next - start), attributes());
            if (end >= 0) {
                ++paragraphIndex;
                paragraphList = ListStyle::none;
            }
            start = next;
        }
        cellEnded = false;
        return;
    }
    case Destination::listMarker:
        listMarker += text;
        return;
    case Destination::fontTable:
        fonts.appendName(text);
        return;
    case Destination::fieldInstruction:
        if (!fields.empty() && !fields.back().target) {
            fields.back().instruction += text;
        }
        return;
    }
}

void RtfParser::noteParagraph() {
    ParagraphAttributes paragraph;
    // Outline levels 0 to 5 become headings 1 to 6; deeper ones stay body text.
    if (state.outline >= 0 && state.outline < 6) {
        paragraph.headingLevel = state.outline + 1;
    }
    if (paragraphList != ListStyle::none) {
        paragraph.list = paragraphList;
        paragraph.listLevel = state.listDepth + 1;
    }
    // Plain attributes are not stored, so an earlier mark on the same paragraph stands.
    if (!paragraph.isPlain()) {
        result.setParagraph(paragraphIndex, paragraph);
    }
}

TextAttributes RtfParser::attributes() const {
    TextAttributes attributes;
    attributes.bold = state.bold;
    attributes.italic = state.italic;
    attributes.underline = state.underline;
    attributes.strikethrough = state.strikethrough;
    attributes.link = state.link;
    attributes.pointSize = state.pointSize;
    if (const QString family = fonts.family(state.font >= 0 ? state.font : defaultFont); !family.isEmpty()) {
        attributes.fontFamily = family;
    }
    return attributes;
}
