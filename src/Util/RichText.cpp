#include "Util/RichText.h"

#include "Util/HtmlImportLimits.h"
#include "Util/HtmlImportProcess.h"
#include "Util/RtfReader.h"
#include "Util/RtfWriter.h"

#include <QPromise>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <future>
#include <memory>

namespace {

// HTML from the clipboard names images, style sheets and frames by address; reading them would leak the user's
// activity and could block on a device or a slow mount, so no resource is ever loaded.
class ResourcelessDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

QStringDecoder htmlDecoder(QByteArrayView html) {
    QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
    if (!decoder.isValid()) {
        decoder = QStringDecoder(QStringConverter::Utf8);
    }
    // Without a byte-order mark UTF-16 still shows itself by the zero byte of its first ASCII character.
    if (decoder.name() == QByteArrayView("UTF-8") && html.size() >= 2 && (html[0] == '\0') != (html[1] == '\0')) {
        decoder = QStringDecoder(html[0] == '\0' ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    }
    return decoder;
}

UnderlineStyle underlineOf(QTextCharFormat::UnderlineStyle style) {
    switch (style) {
    case QTextCharFormat::SingleUnderline:
        return UnderlineStyle::single;
    case QTextCharFormat::DashUnderline:
    case QTextCharFormat::DashDotLine:
    case QTextCharFormat::DashDotDotLine:
        return UnderlineStyle::dashed;
    case QTextCharFormat::DotLine:
        return UnderlineStyle::dotted;
    case QTextCharFormat::WaveUnderline:
        return UnderlineStyle::wavy;
    default:
        return UnderlineStyle::none;
    }
}

QTextCharFormat::UnderlineStyle formatUnderline(UnderlineStyle style) {
    switch (style) {
    case UnderlineStyle::none:
        return QTextCharFormat::NoUnderline;
    case UnderlineStyle::dotted:
        return QTextCharFormat::DotLine;
    case UnderlineStyle::dashed:
        return QTextCharFormat::DashUnderline;
    case UnderlineStyle::wavy:
        return QTextCharFormat::WaveUnderline;
    default:
        return QTextCharFormat::SingleUnderline;
    }
}

ListStyle listStyleOf(QTextListFormat::Style style) {
    return style <= QTextListFormat::ListDisc && style >= QTextListFormat::ListUpperRoman ? ListStyle(-int(style))
                                                                                          : ListStyle::disc;
}

QTextListFormat::Style formatListStyle(ListStyle style) {
    return style == ListStyle::none ? QTextListFormat::ListDisc : QTextListFormat::Style(-int(style));
}

ParagraphAttributes paragraphOf(const QTextBlock& block) {
    ParagraphAttributes paragraph;
    paragraph.headingLevel = std::clamp(block.blockFormat().headingLevel(), 0, 6);
    if (const QTextList* list = block.textList()) {
        paragraph.list = listStyleOf(list->format().style());
        paragraph.listLevel = std::max(1, list->format().indent());
    }
    return paragraph;
}

// How much larger than body text a heading's text is drawn, in the steps of Qt's own HTML import.
int headingSizeAdjustment(int level) {
    return 4 - std::clamp(level, 1, 6);
}

TextAttributes attributesOf(const QTextCharFormat& format) {
    TextAttributes attributes;
    attributes.bold = format.fontWeight() >= QFont::DemiBold;
    attributes.italic = format.fontItalic();
    attributes.underline = underlineOf(format.underlineStyle());
    if (format.fontStrikeOut()) {
        attributes.strikethrough = StrikethroughStyle::single;
    }
    if (format.isAnchor() && !format.anchorHref().isEmpty()) {
        attributes.link = format.anchorHref();
    }
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty()) {
        attributes.fontFamily = families.first();
    } else if (const QString family = format.stringProperty(QTextFormat::FontFamily); !family.isEmpty()) {
        attributes.fontFamily = family;
    }
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0) {
        attributes.pointSize = format.fontPointSize();
    } else if (format.hasProperty(QTextFormat::FontPixelSize) && format.intProperty(QTextFormat::FontPixelSize) > 0) {
        attributes.pointSize = format.intProperty(QTextFormat::FontPixelSize) * 0.75;
    }
    return attributes;
}

// Qt tells formats apart by a hash in which a list of font families counts by its type alone, so formats that differ
// only in their family share one hash, and each new one is compared with all the others before it. The family as a
// string of its own gives each its own hash; nothing reads it.
constexpr int familyHashProperty = RichText::continuesLineProperty + 1;

QTextCharFormat formatOf(const TextAttributes& attributes) {
    QTextCharFormat format;
    if (attributes.bold) {
        format.setFontWeight(QFont::Bold);
    }
    if (attributes.italic) {
        format.setFontItalic(true);
    }
    if (attributes.underline != UnderlineStyle::none) {
        format.setUnderlineStyle(formatUnderline(attributes.underline));
    }
    if (attributes.strikethrough != StrikethroughStyle::none) {
        format.setFontStrikeOut(true);
    }
    if (attributes.link) {
        format.setAnchor(true);
        format.setAnchorHref(*attributes.link);
    }
    if (attributes.fontFamily) {
        format.setFontFamilies({*attributes.fontFamily});
        format.setProperty(familyHashProperty, *attributes.fontFamily);
    }
    if (attributes.pointSize && *attributes.pointSize > 0) {
        format.setFontPointSize(*attributes.pointSize);
    }
    return format;
}

// Text for markup: the special characters escaped. Markup collapses runs of white space, so with `keepSpaces` a space
// that follows another or starts a line (`afterSpace` on the way in; updated on the way out) is a no-break space.
QString escapedText(QStringView text, bool keepSpaces, bool& afterSpace) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u' ':
            out += keepSpaces && afterSpace ? QStringLiteral("&nbsp;") : QStringLiteral(" ");
            break;
        default:
            out += c;
        }
        afterSpace = c == u' ';
    }
    return out;
}

QString escapedText(QStringView text) {
    bool afterSpace = false;
    return escapedText(text, false, afterSpace);
}

// A font family for a style sheet. A generic family is a keyword and stays bare: quoted it would name a font of that
// name, which no system has, and the reader would fall back to its default font.
QString cssFontFamily(const QString& family) {
    static const QStringList generic = {
        QStringLiteral("serif"),      QStringLiteral("sans-serif"),    QStringLiteral("monospace"),
        QStringLiteral("cursive"),    QStringLiteral("fantasy"),       QStringLiteral("system-ui"),
        QStringLiteral("ui-serif"),   QStringLiteral("ui-sans-serif"), QStringLiteral("ui-monospace"),
        QStringLiteral("ui-rounded"), QStringLiteral("math"),          QStringLiteral("emoji"),
        QStringLiteral("fangsong"),
    };
    if (generic.contains(family, Qt::CaseInsensitive)) {
        return family;
    }
    return u'\'' + escapedText(family).remove(u'\'') + u'\'';
}

// One run as markup, added to the last of `paragraphs` (not empty): its tags around each piece between line breaks,
// so no tag spans a break. A paragraph break starts the next paragraph, a line break inside one is a <br>. With
// fonts, the markup is a document's whose paragraphs keep white space; without, spaces are kept as no-break spaces.
void appendRun(QStringList& paragraphs, const TextRun& run, bool withFonts, bool& afterSpace) {
    const TextAttributes& a = run.attributes;
    QString open;
    QString close;
    const auto wrap = [&](const QString& opening, const QString& closing) {
        open += opening;
        close.prepend(closing);
    };
    if (a.link) {
        wrap(QLatin1String("<a href=\"") + escapedText(*a.link) + QLatin1String("\">"), QStringLiteral("</a>"));
    }
    if (withFonts && (a.fontFamily || a.pointSize)) {
        QString style;
        if (a.fontFamily) {
            style += QLatin1String("font-family: ") + cssFontFamily(*a.fontFamily) + u';';
        }
        if (a.pointSize && *a.pointSize > 0) {
            style += QLatin1String(" font-size: ") + QString::number(*a.pointSize) + QLatin1String("pt;");
        }
        wrap(QLatin1String("<span style=\"") + style.trimmed() + QLatin1String("\">"), QStringLiteral("</span>"));
    }
    if (a.bold) {
        wrap(QStringLiteral("<b>"), QStringLiteral("</b>"));
    }
    if (a.italic) {
        wrap(QStringLiteral("<i>"), QStringLiteral("</i>"));
    }
    if (a.underline != UnderlineStyle::none) {
        wrap(QStringLiteral("<u>"), QStringLiteral("</u>"));
    }
    if (a.strikethrough != StrikethroughStyle::none) {
        wrap(QStringLiteral("<s>"), QStringLiteral("</s>"));
    }
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        if (end > start) {
            const QStringView piece = QStringView(run.text).sliced(start, end - start);
            paragraphs.last() += open + escapedText(piece, !withFonts, afterSpace) + close;
        }
    };
    for (qsizetype i = 0; i < run.text.size(); ++i) {
        const QChar c = run.text.at(i);
        if (c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            flush(i);
            if (c == QChar::LineSeparator) {
                paragraphs.last() += QLatin1String("<br>");
            } else {
                paragraphs.append(QString());
            }
            afterSpace = true;
            start = i + 1;
        }
    }
    flush(run.text.size());
}

} // namespace

namespace {

QString listTag(ListStyle style) {
    switch (style) {
    case ListStyle::circle:
        return QStringLiteral("<ul type=\"circle\">");
    case ListStyle::square:
        return QStringLiteral("<ul type=\"square\">");
    case ListStyle::decimal:
        return QStringLiteral("<ol>");
    case ListStyle::lowerAlpha:
        return QStringLiteral("<ol type=\"a\">");
    case ListStyle::upperAlpha:
        return QStringLiteral("<ol type=\"A\">");
    case ListStyle::lowerRoman:
        return QStringLiteral("<ol type=\"i\">");
    case ListStyle::upperRoman:
        return QStringLiteral("<ol type=\"I\">");
    default:
        return QStringLiteral("<ul>");
    }
}

// The paragraphs' markup in their blocks: a heading in its <hN>, a list item in an <li> of a list nested to its
// depth, each with `blockStyle`, and body text through `plain` (its markup and whether a body paragraph came just
// before).
QString blockMarkup(const QStringList& paragraphs, const AttributedText& text, const QString& blockStyle,
                    const std::function<QString(const QString&, bool)>& plain, bool compactHeadings = false) {
    QString out;
    QList<ListStyle> open;
    const auto closeTo = [&](qsizetype depth) {
        while (open.size() > depth) {
            out += open.takeLast() >= ListStyle::decimal ? QLatin1String("</ol>") : QLatin1String("</ul>");
        }
    };
    bool afterBody = false;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const ParagraphAttributes paragraph = text.paragraph(i);
        const QString& content = paragraphs.at(i);
        if (paragraph.list != ListStyle::none) {
            const qsizetype level = std::max(1, paragraph.listLevel);
            closeTo(level);
            if (open.size() == level && open.last() != paragraph.list) {
                closeTo(level - 1);
            }
            while (open.size() < level) {
                open.append(paragraph.list);
                out += listTag(paragraph.list);
            }
            out += QLatin1String("<li") + blockStyle + u'>' + content + QLatin1String("</li>");
            afterBody = false;
            continue;
        }
        closeTo(0);
        if (paragraph.headingLevel > 0) {
            const QString level =
                QString::number(compactHeadings ? std::min(paragraph.headingLevel + 2, 4) : paragraph.headingLevel);
            out += QLatin1String("<h") + level + blockStyle + u'>' + content + QLatin1String("</h") + level + u'>';
            afterBody = false;
            continue;
        }
        out += plain(content, afterBody);
        afterBody = true;
    }
    closeTo(0);
    return out;
}

} // namespace

QByteArray RichText::toHTML(const AttributedText& text) {
    const QLatin1String open("<p style=\"white-space: pre-wrap\">");
    // Qt's own mark of an empty paragraph, whose line break holds its height elsewhere and is dropped on reading.
    const QLatin1String empty("<p style=\"-qt-paragraph-type: empty; white-space: pre-wrap\"><br></p>");
    const QLatin1String close("</p>");
    QStringList paragraphs{QString()};
    bool afterSpace = true;
    for (const TextRun& run : text.runs) {
        appendRun(paragraphs, run, true, afterSpace);
    }
    // Nothing between the paragraphs: white space there would be read as part of them.
    const QString body = blockMarkup(paragraphs, text, QStringLiteral(" style=\"white-space: pre-wrap\""),
                                     [&](const QString& paragraph, bool) {
                                         return paragraph.isEmpty() ? QString(empty) : open + paragraph + close;
                                     });
    return QByteArrayLiteral("<html><head><meta charset=\"utf-8\"></head><body>") + body.toUtf8() +
           QByteArrayLiteral("</body></html>");
}

QString RichText::toStyledMarkup(const AttributedText& text, bool compactHeadings) {
    QStringList lines{QString()};
    bool afterSpace = true;
    for (const TextRun& run : text.runs) {
        appendRun(lines, run, false, afterSpace);
    }
    return blockMarkup(
        lines, text, QString(),
        [](const QString& line, bool afterBody) { return afterBody ? QLatin1String("<br>") + line : line; },
        compactHeadings);
}

std::optional<AttributedText> RichText::fromRTF(QByteArrayView rtf) {
    return RtfReader::read(rtf);
}

QByteArray RichText::toRTF(const AttributedText& text, const QString& defaultFamily) {
    return RtfWriter::write(text, defaultFamily);
}

namespace {

// How long a waiting caller gives the import past its time-out, for the helper to be ended and the answer handed over.
constexpr std::chrono::milliseconds handOver{250};

// The decoding and the checks, run off the caller's thread with the import.
void importHTML(QByteArray html, HtmlImportProcess::Clock::time_point deadline,
                std::function<void(std::optional<AttributedText>)> done) {
    const auto prepare = [html = std::move(html)]() -> std::optional<QString> {
        if (html.isEmpty()) {
            return std::nullopt;
        }
        QStringDecoder decoder = htmlDecoder(html);
        QString source = decoder.decode(html);
        if (decoder.hasError() || source.contains(QChar(u'\0')) || !HtmlImportLimits::withinLimits(source)) {
            return std::nullopt;
        }
        return source;
    };
    HtmlImportProcess::start(prepare, deadline, std::move(done));
}

} // namespace

std::optional<AttributedText> RichText::fromHTML(QByteArrayView html, std::chrono::milliseconds timeout) {
    if (html.isEmpty()) {
        return std::nullopt;
    }
    const auto deadline = HtmlImportProcess::Clock::now() + timeout;
    auto result = std::make_shared<std::promise<std::optional<AttributedText>>>();
    std::future<std::optional<AttributedText>> imported = result->get_future();
    importHTML(html.toByteArray(), deadline,
               [result](std::optional<AttributedText> text) { result->set_value(std::move(text)); });
    if (imported.wait_until(deadline + handOver) != std::future_status::ready) {
        return std::nullopt;
    }
    return imported.get();
}

QFuture<std::optional<AttributedText>> RichText::fromHTMLAsync(QByteArray html, std::chrono::milliseconds timeout) {
    auto result = std::make_shared<QPromise<std::optional<AttributedText>>>();
    QFuture<std::optional<AttributedText>> imported = result->future();
    result->start();
    importHTML(std::move(html), HtmlImportProcess::Clock::now() + timeout,
               [result](std::optional<AttributedText> text) {
                   result->addResult(std::move(text));
                   result->finish();
               });
    return imported;
}

AttributedText RichText::fromCheckedHTML(const QString& source) {
    ResourcelessDocument document;
    document.setHtml(source);
    return fromDocument(document);
}

AttributedText RichText::fromDocument(const QTextDocument& document, DocumentLines lines) {
    const bool grouped = lines == DocumentLines::grouped;
    AttributedText text;
    qsizetype paragraph = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        text.setParagraph(paragraph, paragraphOf(block));
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (part.isValid()) {
                QString piece = part.text().remove(QChar::ObjectReplacementCharacter);
                if (grouped) {
                    piece.replace(QChar::LineSeparator, QLatin1Char('\n'));
                }
                text.append(piece, attributesOf(part.charFormat()));
            }
        }
        // The separator before a block carries that block's character format; a link never ends a paragraph.
        if (const QTextBlock next = block.next();
            next.isValid() && !(grouped && next.blockFormat().boolProperty(continuesLineProperty))) {
            TextAttributes separator = attributesOf(next.charFormat());
            separator.link.reset();
            text.append(QStringLiteral("\n"), separator);
            ++paragraph;
        }
    }
    return text;
}

void RichText::toDocument(const AttributedText& text, QTextDocument& document) {
    document.clear();
    QTextCursor cursor(&document);
    // One edit: a view of the document lays it out once, not after each paragraph, and the cursor places nothing
    // while it builds.
    cursor.beginEditBlock();
    // The lists open at each depth, so that the items that follow one another join one list.
    QList<QTextList*> lists;
    qsizetype index = 0;
    ParagraphAttributes paragraph = text.paragraph(index);
    const auto blockFormat = [&] {
        QTextBlockFormat block;
        block.setHeadingLevel(paragraph.headingLevel);
        return block;
    };
    const auto joinList = [&] {
        if (paragraph.list == ListStyle::none) {
            lists.clear();
            return;
        }
        const int level = std::max(1, paragraph.listLevel);
        lists.resize(std::min<qsizetype>(lists.size(), level));
        if (lists.size() == level && lists.last()->format().style() == formatListStyle(paragraph.list)) {
            lists.last()->add(cursor.block());
            return;
        }
        QTextListFormat format;
        format.setStyle(formatListStyle(paragraph.list));
        format.setIndent(level);
        lists.resize(level);
        lists.last() = cursor.createList(format);
    };
    cursor.setBlockFormat(blockFormat());
    joinList();
    for (const TextRun& run : text.runs) {
        const QTextCharFormat runFormat = formatOf(run.attributes);
        // A heading's text is drawn larger, unless its run names a size.
        const auto format = [&] {
            if (paragraph.headingLevel == 0 || run.attributes.pointSize) {
                return runFormat;
            }
            QTextCharFormat heading = runFormat;
            heading.setProperty(QTextFormat::FontSizeAdjustment, headingSizeAdjustment(paragraph.headingLevel));
            return heading;
        };
        qsizetype start = 0;
        for (;;) {
            const qsizetype end = run.text.indexOf(u'\n', start);
            if (const qsizetype length = (end < 0 ? run.text.size() : end) - start; length > 0) {
                cursor.insertText(run.text.mid(start, length), format());
            }
            if (end < 0) {
                break;
            }
            paragraph = text.paragraph(++index);
            // The break takes the run's format, as the block it starts does.
            cursor.insertBlock(blockFormat(), format());
            joinList();
            start = end + 1;
        }
    }
    cursor.endEditBlock();
}

void RichText::insert(const AttributedText& text, QTextCursor& cursor) {
    QTextDocument made;
    made.setUndoRedoEnabled(false);
    toDocument(text, made);
    cursor.insertFragment(QTextDocumentFragment(&made));
}
