#include "Util/FormatConverter.h"

#include "Util/RichText.h"

#include <QFontDatabase>
#include <algorithm>

namespace {

bool isSpaceOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

// Spaces, tabs and the other horizontal white space (the space separators), but no line breaks.
bool isHorizontalSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmedHorizontally(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text.at(start))) {
        ++start;
    }
    while (end > start && isHorizontalSpace(text.at(end - 1))) {
        --end;
    }
    return text.sliced(start, end - start);
}

// One line of a run: the markers and the link go around the words only, so white space at either end stays
// outside them where Markdown expects it.
QString markdownLine(QStringView line, const QString& marker, const std::optional<QString>& target) {
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isSpaceOrTab(line.at(start))) {
        ++start;
    }
    while (end > start && isSpaceOrTab(line.at(end - 1))) {
        --end;
    }
    if (start == end) {
        return line.toString();
    }
    QString core = line.sliced(start, end - start).toString();
    if (target && trimmedHorizontally(core) != *target) {
        core = u'[' + core + QLatin1String("](") + *target + u')';
    }
    if (!marker.isEmpty()) {
        QString closing = marker;
        std::reverse(closing.begin(), closing.end());
        core = marker + core + closing;
    }
    return line.first(start).toString() + core + line.sliced(end).toString();
}

} // namespace

bool FormatConverter::withinLimit(const std::optional<QByteArray>& data) {
    return data && !data->isEmpty() && data->size() <= sizeLimit;
}

std::optional<AttributedText> FormatConverter::attributed(const ClipItem& clip) {
    if (withinLimit(clip.htmlData)) {
        if (std::optional<AttributedText> text = RichText::fromHTML(*clip.htmlData, htmlLoadTimeout)) {
            return text;
        }
    }
    if (withinLimit(clip.rtfData)) {
        return RichText::fromRTF(*clip.rtfData);
    }
    return std::nullopt;
}

namespace {

// The source's characters with only emphasis, decoration and links, each run in `family` at `size` when given.
AttributedText cleaned(const AttributedText& source, const QString& family, double size) {
    AttributedText cleaned;
    for (const TextRun& run : source.runs) {
        TextAttributes kept;
        kept.bold = run.attributes.bold;
        kept.italic = run.attributes.italic;
        kept.underline = run.attributes.underline;
        kept.strikethrough = run.attributes.strikethrough;
        kept.link = run.attributes.link;
        if (!family.isEmpty()) {
            kept.fontFamily = family;
        }
        if (size > 0) {
            kept.pointSize = size;
        }
        cleaned.append(run.text, kept);
    }
    return cleaned;
}

} // namespace

QString FormatConverter::systemFamily() {
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

std::optional<QByteArray> FormatConverter::cleanedRTF(const ClipItem& clip) {
    return cleanedRTF(clip, systemFamily());
}

std::optional<QByteArray> FormatConverter::cleanedRTF(const ClipItem& clip, const QString& family) {
    const std::optional<AttributedText> source = attributed(clip);
    if (!source) {
        return std::nullopt;
    }
    // The desktop's own font family, but no size: the toolkit's default size (often 9 pt) is a screen
    // size, and a word processor should set the text at its own default size, as it does for the HTML.
    QByteArray rtf = RichText::toRTF(cleaned(*source, family, 0), family);
    if (rtf.isEmpty()) {
        return std::nullopt;
    }
    return rtf;
}

std::optional<QByteArray> FormatConverter::cleanedHTML(const ClipItem& clip) {
    const std::optional<AttributedText> source = attributed(clip);
    if (!source) {
        return std::nullopt;
    }
    return RichText::toHTML(cleaned(*source, QString(), 0));
}

std::optional<QByteArray> FormatConverter::htmlOfRTF(const ClipItem& clip) {
    if (!withinLimit(clip.rtfData)) {
        return std::nullopt;
    }
    const std::optional<AttributedText> text = RichText::fromRTF(*clip.rtfData);
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    return RichText::toHTML(*text);
}

std::optional<QString> FormatConverter::markdown(const ClipItem& clip) {
    const std::optional<AttributedText> source = attributed(clip);
    if (!source) {
        return std::nullopt;
    }
    // Each run on its own and each of its lines on its own, one line of output per line of text: only emphasis and
    // links are marked, every other structure (headings, lists, quotes) passes as its bare lines.
    QString output;
    for (const TextRun& run : source->runs) {
        if (run.text.isEmpty()) {
            continue;
        }
        QString marker;
        if (run.attributes.bold) {
            marker += QLatin1String("**");
        }
        if (run.attributes.italic) {
            marker += u'*';
        }
        const QStringList lines = run.text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                output += u'\n';
            }
            if (!lines.at(i).isEmpty()) {
                output += markdownLine(lines.at(i), marker, run.attributes.link);
            }
        }
    }
    output = output.trimmed();
    if (output.isEmpty()) {
        return std::nullopt;
    }
    return output;
}
