#include "Util/RtfWriter.h"

#include "Util/RtfFieldInstruction.h"

#include <QFont>
#include <QGuiApplication>
#include <QStringList>
#include <algorithm>
#include <cmath>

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

QString applicationFamily() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        return QGuiApplication::font().family();
    }
    return QStringLiteral("Helvetica");
}

class Writer {
public:
    Writer(const AttributedText& text, const QString& defaultFamily) : text(text) {
        const bool allNamed = std::all_of(text.runs.cbegin(), text.runs.cend(),
                                          [](const TextRun& run) { return run.attributes.fontFamily.has_value(); });
        if (!allNamed || text.runs.isEmpty()) {
            families.append(defaultFamily.isEmpty() ? applicationFamily() : defaultFamily);
        }
        for (const TextRun& run : text.runs) {
            if (run.attributes.fontFamily && !families.contains(*run.attributes.fontFamily)) {
                families.append(*run.attributes.fontFamily);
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
        for (qsizetype i = 0; i < text.runs.size();) {
            const std::optional<QString>& link = text.runs.at(i).attributes.link;
            if (!link) {
                writeRun(text.runs.at(i++));
                continue;
            }
            // Neighbouring runs with the same target share one field, so the link stays one link.
            out += "{\\field{\\*\\fldinst{";
            appendEscaped(out, RtfFieldInstruction::hyperlink(*link));
            out += "}}{\\fldrslt ";
            while (i < text.runs.size() && text.runs.at(i).attributes.link == link) {
                writeRun(text.runs.at(i++));
            }
            out += "}}";
        }
        out += "}";
        return out;
    }

private:
    void writeRun(const TextRun& run) {
        const TextAttributes& attributes = run.attributes;
        QByteArray words;
        if (attributes.fontFamily) {
            const qsizetype font = families.indexOf(*attributes.fontFamily);
            if (font > 0) {
                words += "\\f" + QByteArray::number(font);
            }
        }
        if (attributes.pointSize && *attributes.pointSize > 0) {
            words += "\\fs" + QByteArray::number(std::lround(std::min(*attributes.pointSize, 16000.0) * 2));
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
        out += '{';
        if (!words.isEmpty()) {
            out += words + ' ';
        }
        appendEscaped(out, run.text);
        out += '}';
    }

    const AttributedText& text;
    QStringList families;
    QByteArray out;
};

} // namespace

QByteArray RtfWriter::write(const AttributedText& text, const QString& defaultFamily) {
    return Writer(text, defaultFamily).write();
}
