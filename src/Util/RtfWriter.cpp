/*
 * Writes attributed text as RTF in one pass over its runs. The font families are numbered first,
 * because the table precedes the text that refers to it. Text without paragraph attributes goes
 * out run by run; text with them is also cut at newlines, so that every paragraph can open with
 * its own properties. The paragraph index and list counters advance with the output, so the runs
 * have to be written once and in order.
 */
#include "Util/RtfWriter.h"

#include "Util/RtfControlWords.h"
#include "Util/RtfFieldInstruction.h"

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

void appendEscaped(QByteArray& out, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'\\':
            out += "\\\\";
            break;
        case u'{':
            out += "\\{";
            break;
        case u'}':
            out += "\\}";
            break;
        case u'\r':
            // A carriage return directly before a line feed writes nothing, so the pair gives one
            // \par.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') {
                break;
            }
            out += "\\par\n";
            break;
        case u'\n':
        case 0x2029:
            out += "\\par\n";
            break;
        case 0x2028:
            // The space ends the control word and is not text; without it a following letter would
            // be read as part of the word.
            out += "\\line ";
            break;
        case u'\t':
            out += "\\tab ";
            break;
        case 0x00A0:
            out += "\\~";
            break;
        case 0x00AD:
            out += "\\-";
            break;
        case 0x2011:
            out += "\\_";
            break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out += char(c);
            } else if (c >= 0x80) {
                // \u takes a signed 16-bit number; the "?" is the fallback a reader without Unicode shows.
                out += "\\u" + QByteArray::number(c > 0x7FFF ? int(c) - 0x10000 : int(c)) + '?';
            }
            break;
        }
    }
}

QByteArray underlineWord(UnderlineStyle style) {
    switch (style) {
    case UnderlineStyle::none:
        return {};
    case UnderlineStyle::single:
        return "\\ul";
    case UnderlineStyle::doubled:
        return "\\uldb";
    case UnderlineStyle::thick:
        return "\\ulth";
    case UnderlineStyle::dotted:
        return "\\uld";
    case UnderlineStyle::dashed:
        return "\\uldash";
    case UnderlineStyle::wavy:
        return "\\ulwave";
    case UnderlineStyle::byWord:
        return "\\ulw";
    }
    return {};
}

// A heading's size where its text names none, in half points: twice to two-thirds the 12 points of body text.
int headingHalfPoints(int level) {
    static constexpr int sizes[] = {48, 36, 28, 24, 20, 16};
    // Clamped so that a level outside 1 to 6 still falls inside the table: 9 is treated as 6 and
    // gives 16, which is 8 points.
    return sizes[std::clamp(level, 1, 6) - 1];
}

// The \pn words of a list's numbering, which readers without lists show through \pntext.
QByteArray numberingWords(ListStyle style) {
    switch (style) {
    case ListStyle::decimal:
        return "\\pnlvlbody\\pndec";
    case ListStyle::lowerAlpha:
        return "\\pnlvlbody\\pnlcltr";
    case ListStyle::upperAlpha:
        return "\\pnlvlbody\\pnucltr";
    case ListStyle::lowerRoman:
        return "\\pnlvlbody\\pnlcrm";
    case ListStyle::upperRoman:
        return "\\pnlvlbody\\pnucrm";
    default:
        // Every style without a case above is written as a bullet.
        return "\\pnlvlblt";
    }
}

// The application font can be asked for only when a GUI application exists; a process without one
// gets a fixed family.
QString applicationFamily() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        return QGuiApplication::font().family();
    }
    return QStringLiteral("Helvetica");
}

class Writer {
public:
    // The first family added gets number 0, which the header's \deff0 makes the document's
    // default. It is the default family as soon as one run names none, and otherwise the first
    // run's family. The test for no runs is needed because all_of is true for an empty list, which
    // would leave the font table empty.
    Writer(const AttributedText& text, const QString& defaultFamily) : text(text) {
        const bool allNamed = std::all_of(text.runs.cbegin(), text.runs.cend(),
                                          [](const TextRun& run) { return run.attributes.fontFamily.has_value(); });
        if (!allNamed || text.runs.isEmpty()) {
            addFamily(defaultFamily.isEmpty() ? applicationFamily() : defaultFamily);
        }
        for (const TextRun& run : text.runs) {
            if (run.attributes.fontFamily) {
                addFamily(*run.attributes.fontFamily);
            }
        }
    }

    QByteArray write() {
        out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
        for (qsizetype i = 0; i < families.size(); ++i) {
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
            appendEscaped(out, families.at(i));
            out += ";}";
        }
        out += "}\n";
        // The first paragraph has no newline before it, so its properties are written here;
        // writeRun starts the later ones.
        if (structured) {
            startParagraph();
        }
        for (qsizetype i = 0; i < text.runs.size();) {
            const std::optional<QString>& link = text.runs.at(i).attributes.link;
            if (!link) {
                writeRun(text.runs.at(i++));
                continue;
            }
            // Neighbouring runs with the same target share one field, so the link stays one link.
            out += "{\\field{\\*\\fldinst{";
            // The instruction is escaped like any text, so a backslash or brace in the target
            // cannot break the group structure.
            appendEscaped(out, RtfFieldInstruction::hyperlink(*link));
            out += "}}{\\fldrslt ";
            // The first run always matches its own link, so the loop moves `i` on by at least one.
            while (i < text.runs.size() && text.runs.at(i).attributes.link == link) {
                writeRun(text.runs.at(i++));
            }
            out += "}}";
        }
        out += "}";
        return out;
    }

private:
    void addFamily(const QString& family) {
        if (!familyNumbers.contains(family)) {
            // The size is read before the append, so the number equals the family's index in
            // `families`.
            familyNumbers.insert(family, families.size());
            families.append(family);
        }
    }

    void writeRun(const TextRun& run) {
        if (!structured) {
            writePiece(run.text, words(run.attributes, {}));
            return;
        }
        // Each paragraph starts with its own properties, outside any run's group.
        const QStringList pieces = run.text.split(u'\n');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            // Each piece after the first follows a newline: "a\nb" ends the paragraph after "a"
            // and starts the next before "b". The last piece leaves its paragraph open for the
            // next run.
            if (i > 0) {
                out += "\\par\n";
                ++paragraph;
                startParagraph();
            }
            if (!pieces.at(i).isEmpty()) {
                writePiece(pieces.at(i), words(run.attributes, text.paragraph(paragraph)));
            }
        }
    }

    void writePiece(const QString& piece, const QByteArray& words) {
        // The group confines the words to this piece, so nothing has to switch them off
        // afterwards.
        out += '{';
        if (!words.isEmpty()) {
            out += words + ' ';
        }
        appendEscaped(out, piece);
        out += '}';
    }

    QByteArray words(const TextAttributes& attributes, const ParagraphAttributes& paragraphAttributes) const {
        QByteArray words;
        if (attributes.fontFamily) {
            const qsizetype font = familyNumbers.value(*attributes.fontFamily, -1);
            // Font 0 is already in force through \deff0 and needs no word.
            if (font > 0) {
                words += "\\f" + QByteArray::number(font);
            }
        }
        if (attributes.pointSize && *attributes.pointSize > 0) {
            // Sizes are in half points, so 12.5 becomes 25. The cap keeps the number at 32000 or
            // less, within a signed 16-bit value. A size the run names wins over the heading's.
            words += "\\fs" + QByteArray::number(std::lround(std::min(*attributes.pointSize, 16000.0) * 2));
        } else if (paragraphAttributes.headingLevel > 0) {
            words += "\\fs" + QByteArray::number(headingHalfPoints(paragraphAttributes.headingLevel));
        }
        if (attributes.bold) {
            words += "\\b";
        }
        if (attributes.italic) {
            words += "\\i";
        }
        words += underlineWord(attributes.underline);
        if (attributes.strikethrough == StrikethroughStyle::single) {
            words += "\\strike";
        } else if (attributes.strikethrough == StrikethroughStyle::doubled) {
            words += "\\striked1";
        }
        return words;
    }

    // Headings by their outline level; list items with old-style numbering and the marker text beside it.
    void startParagraph() {
        const ParagraphAttributes attributes = text.paragraph(paragraph);
        // Clears the previous paragraph's properties, so only those that apply have to be written.
        out += "\\pard";
        if (attributes.headingLevel > 0) {
            out += "\\outlinelevel" + QByteArray::number(attributes.headingLevel - 1);
        }
        if (attributes.list == ListStyle::none) {
            // A paragraph outside any list closes all open lists, so the next one counts from 1
            // again.
            numbers.clear();
            out += ' ';
            return;
        }
        const int level = std::max(1, attributes.listLevel);
        // Going back to a shallower level drops the deeper counters, while a new level starts at
        // zero. Decimal items at levels 1, 2, 2, 1, 2 are numbered 1, 1, 2, 2, 1.
        numbers.resize(level);
        // A change of style at the same depth starts a new list.
        if (numbers.last().first != attributes.list) {
            numbers.last() = {attributes.list, 0};
        }
        const int number = ++numbers.last().second;
        // Level 2 gives \li1080 and \ilvl1; the negative first-line indent leaves room for the
        // marker to the left of the text.
        out += "\\fi-360\\li" + QByteArray::number(360 + 360 * level) + "\\ilvl" + QByteArray::number(level - 1);
        out += "{\\*\\pn" + numberingWords(attributes.list) + "\\pnindent360";
        if (attributes.isOrdered()) {
            out += "\\pnstart" + QByteArray::number(number) + "{\\pntxta .}}";
        } else {
            out += "{\\pntxtb ";
            appendEscaped(out, RtfControlWords::marker(attributes.list, 1));
            out += "}}";
        }
        out += "{\\pntext ";
        appendEscaped(out, RtfControlWords::marker(attributes.list, number));
        out += "\\tab}";
    }

    // Held by reference, so the text must outlive the writer. It is declared before `structured`,
    // whose initialiser reads it.
    const AttributedText& text;
    const bool structured = !text.paragraphs.isEmpty();
    qsizetype paragraph = 0;
    // The lists open at each depth and the number of their last item.
    QList<std::pair<ListStyle, int>> numbers;
    QStringList families;
    // Each family's number in the table: a document may name thousands.
    QHash<QString, qsizetype> familyNumbers;
    QByteArray out;
};

} // namespace

QByteArray RtfWriter::write(const AttributedText& text, const QString& defaultFamily) {
    return Writer(text, defaultFamily).write();
}
