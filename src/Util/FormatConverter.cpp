#include "Util/FormatConverter.h"

#include "Util/RichText.h"

#include <QFont>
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

double pointSizeOf(const QFont& font) {
    if (font.pointSizeF() > 0) {
        return font.pointSizeF();
    }
    // A font sized in pixels, at the 96 pixels per inch the rest of rich text assumes.
    return font.pixelSize() > 0 ? font.pixelSize() * 0.75 : 0;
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

std::optional<QByteArray> FormatConverter::cleanedRTF(const ClipItem& clip) {
    const std::optional<AttributedText> source = attributed(clip);
    if (!source) {
        return std::nullopt;
    }
    const QFont base = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QString family = base.family();
    const double size = pointSizeOf(base);
    AttributedText cleaned;
    for (const TextRun& run : source->runs) {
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
    QByteArray rtf = RichText::toRTF(cleaned, family);
    if (rtf.isEmpty()) {
        return std::nullopt;
    }
    return rtf;
}

std::optional<QString> FormatConverter::markdown(const ClipItem& clip) {
    const std::optional<AttributedText> source = attributed(clip);
    if (!source) {
        return std::nullopt;
    }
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
