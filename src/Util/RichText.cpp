#include "RichText.h"

#include "HtmlImportLimits.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <QUrl>
#include <QVariant>
#include <atomic>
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

// Imports run here rather than in the global pool so that other work never delays them into a time-out. The pool is
// drained when the event loop ends, so no import is left running while Qt's text system is torn down.
constexpr int importThreads = 2;

QThreadPool* importPool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(importThreads);
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QObject::connect(application, &QCoreApplication::aboutToQuit, made, [made] { made->waitForDone(); });
        }
        return made;
    }();
    return pool;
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
    }
    if (attributes.pointSize && *attributes.pointSize > 0) {
        format.setFontPointSize(*attributes.pointSize);
    }
    return format;
}

} // namespace

std::optional<AttributedText> RichText::fromRTF(QByteArrayView rtf) {
    return RtfReader::read(rtf);
}

QByteArray RichText::toRTF(const AttributedText& text, const QString& defaultFamily) {
    return RtfWriter::write(text, defaultFamily);
}

std::optional<AttributedText> RichText::fromHTML(QByteArrayView html, std::chrono::milliseconds timeout) {
    if (html.isEmpty()) {
        return std::nullopt;
    }
    QStringDecoder decoder = htmlDecoder(html);
    QString source = decoder.decode(html);
    if (decoder.hasError() || source.contains(QChar(u'\0')) || !HtmlImportLimits::withinLimits(source)) {
        return std::nullopt;
    }
    // Imports that timed out keep running; with both threads taken by them, a new one could not finish in time.
    static std::atomic<int> running{0};
    if (running.load() >= importThreads) {
        return std::nullopt;
    }
    // Shared with the worker, which may outlive this call.
    auto result = std::make_shared<std::promise<AttributedText>>();
    std::future<AttributedText> imported = result->get_future();
    ++running;
    auto import = [result, source = std::move(source)] {
        AttributedText text;
        {
            ResourcelessDocument document;
            document.setHtml(source);
            text = fromDocument(document);
        }
        // Counted down before the caller can see the result, so a call right after never finds it taken.
        --running;
        result->set_value(std::move(text));
    };
    importPool()->start(std::move(import));
    if (imported.wait_for(timeout) != std::future_status::ready) {
        return std::nullopt;
    }
    return imported.get();
}

AttributedText RichText::fromDocument(const QTextDocument& document) {
    AttributedText text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (part.isValid()) {
                text.append(QString(part.text()).remove(QChar::ObjectReplacementCharacter),
                            attributesOf(part.charFormat()));
            }
        }
        // The separator before a block carries that block's character format; a link never ends a paragraph.
        if (const QTextBlock next = block.next(); next.isValid()) {
            TextAttributes separator = attributesOf(next.charFormat());
            separator.link.reset();
            text.append(QStringLiteral("\n"), separator);
        }
    }
    return text;
}

void RichText::toDocument(const AttributedText& text, QTextDocument& document) {
    document.clear();
    QTextCursor cursor(&document);
    for (const TextRun& run : text.runs) {
        cursor.insertText(run.text, formatOf(run.attributes));
    }
}
