/*
 * Reads an RTF document in one forward pass over `data`, with `pos` as the cursor shared by the
 * methods. parse() looks at each byte: braces save and restore `state` on `stack`, a backslash
 * goes through control() to a symbol or a word, and the rest is text. Words change `state`, whose
 * destination marks a group as document text, font table, list marker or field instruction.
 * flushBytes() runs ahead of such changes so that bytes already read keep the state they were read
 * under. A field's instruction must come before its result, because \fldrslt resolves the link.
 */
#include "Util/RtfParser.h"

#include "Util/RtfControlWords.h"
#include "Util/RtfFieldInstruction.h"
#include "Util/RtfReader.h"

#include <algorithm>
#include <limits>

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Unpaired surrogates (from \u escapes written alone) become U+FFFD.
void repairSurrogates(QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
        }
    }
}

} // namespace

std::optional<AttributedText> RtfParser::parse() {
    while (pos < data.size() && (data[pos] == ' ' || data[pos] == '\t' || data[pos] == '\r' || data[pos] == '\n')) {
        ++pos;
    }
    // The prefix is checked but not consumed, so the loop opens the outermost group itself. When
    // that group closes, `finished` ends the loop and bytes after it are ignored.
    if (!data.sliced(pos).startsWith("{\\rtf")) {
        return std::nullopt;
    }
    while (pos < data.size() && !finished) {
        const char c = data[pos++];
        if (c == '{') {
            if (!openGroup()) {
                return std::nullopt;
            }
        } else if (c == '}') {
            closeGroup();
        } else if (c == '\\') {
            control();
        } else if (c != '\r' && c != '\n') {
            textByte(c);
        }
    }
    // Also reached with groups still open when the data is cut short; what was read so far is then
    // the result.
    flushBytes();
    for (TextRun& run : result.runs) {
        repairSurrogates(run.text);
    }
    return result;
}

bool RtfParser::openGroup() {
    flushBytes();
    if (stack.size() >= RtfReader::maximumDepth) {
        return false;
    }
    stack.append(state);
    fallbackToSkip = 0;
    starred = false;
    return true;
}

void RtfParser::closeGroup() {
    flushBytes();
    // Ends a name that lacks its ";". A group nested in the table, such as {\*\falt ...}, also
    // passes here; finishName() later keeps the stored name if nothing more is pending.
    if (state.destination == Destination::fontTable) {
        fonts.finishName();
    }
    // Groups nested in the marker inherit its destination and come here too. The marker's own
    // brace comes last, so the style found then is the one that stands.
    if (state.destination == Destination::listMarker) {
        paragraphList = RtfControlWords::listStyleOfMarker(listMarker);
    }
    fallbackToSkip = 0;
    starred = false;
    if (stack.isEmpty()) {
        finished = true;
        return;
    }
    state = stack.takeLast();
    // \field records the stack size inside its group, say 3. Closing its instruction group brings
    // the stack back to 3 and keeps the field; closing the field's own group leaves 2 and drops
    // it.
    while (!fields.empty() && fields.back().depth > stack.size()) {
        fields.pop_back();
    }
    finished = stack.isEmpty();
}

RtfParser::Word RtfParser::readWord() {
    const qsizetype start = pos;
    while (pos < data.size() && isLetter(data[pos])) {
        ++pos;
    }
    Word word{data.sliced(start, pos - start).toByteArray(), std::nullopt};
    bool negative = false;
    // A hyphen belongs to the word only before a digit; in "\b-x" it stays behind as text.
    if (pos + 1 < data.size() && data[pos] == '-' && isDigit(data[pos + 1])) {
        negative = true;
        ++pos;
    }
    if (pos < data.size() && isDigit(data[pos])) {
        qint64 value = 0;
        int digits = 0;
        while (pos < data.size() && isDigit(data[pos])) {
            // Digits after the tenth are consumed but not added, so `value` stays below 10^10 and
            // cannot overflow before it is clamped to int.
            if (digits++ < 10) {
                value = value * 10 + (data[pos] - '0');
            }
            ++pos;
        }
        value = negative ? -value : value;
        value = std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        word.parameter = int(value);
    }
    // One space ends the word and is not text; a second one is.
    if (pos < data.size() && data[pos] == ' ') {
        ++pos;
    }
    return word;
}

void RtfParser::control() {
    if (pos >= data.size()) {
        return;
    }
    if (isLetter(data[pos])) {
        controlWord(readWord());
    } else {
        controlSymbol(data[pos++]);
    }
}

void RtfParser::controlSymbol(char symbol) {
    if (symbol != '*') {
        starred = false;
    }
    switch (symbol) {
    case '\'': {
        int value = 0;
        int digits = 0;
        while (digits < 2 && pos < data.size() && hexValue(data[pos]) >= 0) {
            value = value * 16 + hexValue(data[pos++]);
            ++digits;
        }
        if (digits == 2) {
            textByte(char(value));
        }
        return;
    }
    case '\\':
    case '{':
    case '}':
        textByte(symbol);
        return;
    case '*':
        starred = true;
        return;
    case '~':
        specialText(QChar(0x00A0));
        return;
    case '-':
        specialText(QChar(0x00AD));
        return;
    case '_':
        specialText(QChar(0x2011));
        return;
    case '\r':
    case '\n':
        specialText(u'\n');
        return;
    default:
        flushBytes();
        skipFallback();
        return;
    }
}

void RtfParser::controlWord(const Word& word) {
    flushBytes();
    const QByteArray& name = word.name;
    const int parameter = word.parameter.value_or(0);
    const bool on = !word.parameter || *word.parameter != 0;
    if (starred) {
        starred = false;
        if ((name == "fldinst") && !fields.empty()) {
            state.destination = Destination::fieldInstruction;
        } else {
            skipGroup();
        }
        return;
    }
    if (name == "u" && word.parameter) {
        unicodeEscape(parameter);
        return;
    }
    if (skipFallback()) {
        return;
    }
    if (name == "bin") {
        // What follows is raw data that may hold braces and backslashes. The clamp keeps `pos`
        // inside `data` for a negative or too large count.
        pos += std::clamp<qsizetype>(parameter, 0, data.size() - pos);
    } else if (const std::optional<QChar> character = RtfControlWords::character(name)) {
        specialText(*character);
        cellEnded = name.endsWith("cell");
    } else if (name == "row" || name == "nestrow") {
        endRow();
    } else if (const std::optional<UnderlineStyle> underline = RtfControlWords::underline(name)) {
        state.underline = (name == "ul" && !on) ? UnderlineStyle::none : *underline;
    } else if (name == "b") {
        state.bold = on;
    } else if (name == "i") {
        state.italic = on;
    } else if (name == "strike") {
        state.strikethrough = on ? StrikethroughStyle::single : StrikethroughStyle::none;
    } else if (name == "striked") {
        state.strikethrough = on ? StrikethroughStyle::doubled : StrikethroughStyle::none;
    } else if (name == "plain") {
        state.bold = state.italic = false;
        state.underline = UnderlineStyle::none;
        state.strikethrough = StrikethroughStyle::none;
        state.font = -1;
        state.pointSize.reset();
    } else if (name == "f") {
        selectFont(parameter);
    } else if (name == "fs") {
        if (parameter > 0) {
            // \fs counts half points: \fs23 gives 11.5.
            state.pointSize = std::min(parameter, 0xFFFF) / 2.0;
        }
    } else if (name == "fcharset" || name == "cpg") {
        if (state.destination == Destination::fontTable) {
            // setCodePage() ignores 0, so \fcharset0 after \cpg1251 leaves 1251 in place.
            fonts.setCodePage(name == "cpg" ? parameter : RtfCodePages::forCharset(parameter));
        }
    } else if (name == "deff") {
        defaultFont = parameter;
    } else if (name == "ansi") {
        documentCodePage = 1252;
    } else if (name == "mac") {
        documentCodePage = 10000;
    } else if (name == "pc") {
        documentCodePage = 437;
    } else if (name == "pca") {
        documentCodePage = 850;
    } else if (name == "ansicpg") {
        if (parameter > 0) {
            // Overrides the general words before it: \ansi\ansicpg1251 sets 1252, then 1251.
            documentCodePage = parameter;
        }
    } else if (name == "uc") {
        state.unicodeSkip = std::clamp(parameter, 0, 16);
    } else if (name == "pard") {
        state.outline = -1;
        state.listDepth = 0;
        // `paragraphList` is not part of `state`, so closing the marker group would not bring it
        // back; a \pard inside {\listtext ...} must leave it alone.
        if (state.destination != Destination::listMarker) {
            paragraphList = ListStyle::none;
        }
    } else if (name == "outlinelevel") {
        state.outline = parameter;
    } else if (name == "ilvl") {
        state.listDepth = std::clamp(parameter, 0, 8);
    } else if (name.startsWith("pnlvl") && word.parameter) {
        // \pnlvl counts levels from 1 and \ilvl from 0, so \pnlvl1 is depth 0.
        state.listDepth = std::clamp(parameter - 1, 0, 8);
    } else if (name == "listtext" || name == "pntext") {
        state.destination = Destination::listMarker;
        listMarker.clear();
    } else if (name == "fonttbl") {
        state.destination = Destination::fontTable;
    } else if (name == "field") {
        fields.push_back({stack.size(), {}});
    } else if (name == "fldinst") {
        if (fields.empty()) {
            skipGroup();
        } else {
            state.destination = Destination::fieldInstruction;
        }
    } else if (name == "fldrslt") {
        state.destination = Destination::text;
        if (!fields.empty()) {
            Field& field = fields.back();
            // The outcome is kept even when there is no link, so a second \fldrslt in the same
            // field does not try to resolve the instruction cleared below.
            if (!field.target) {
                const std::optional<QString> target = RtfFieldInstruction::hyperlinkTarget(field.instruction);
                field.target = target ? std::optional<QString>(sharedLink(*target)) : std::nullopt;
                field.instruction.clear();
            }
            if (*field.target) {
                state.link = *field.target;
            }
        }
    } else if (RtfControlWords::isSkippedDestination(name)) {
        skipGroup();
    }
}

// Equal targets come back as copies of one stored QString, which share its buffer through Qt's
// implicit sharing.
QString RtfParser::sharedLink(const QString& target) {
    if (const auto known = links.constFind(target); known != links.cend()) {
        return *known;
    }
    return *links.insert(target);
}

void RtfParser::selectFont(int number) {
    if (state.destination == Destination::fontTable) {
        fonts.define(number);
    } else {
        state.font = number;
    }
}

void RtfParser::skipGroup() {
    int depth = 1;
    while (pos < data.size()) {
        const char c = data[pos++];
        if (c == '\\') {
            if (pos < data.size() && isLetter(data[pos])) {
                const Word word = readWord();
                // \bin data is jumped over here as well, since a brace byte inside it would upset
                // the depth count.
                if (word.name == "bin" && word.parameter) {
                    pos += std::clamp<qsizetype>(*word.parameter, 0, data.size() - pos);
                }
            } else if (pos < data.size()) {
                ++pos;
            }
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            // The group's brace has been consumed here, so the main loop will not see it;
            // closeGroup() must restore the parent's state in its place. If the data ends first,
            // the group stays open and parse() stops.
            closeGroup();
            return;
        }
    }
}
