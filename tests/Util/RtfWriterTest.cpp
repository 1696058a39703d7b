/*
 * Writes attributed text as RTF, reads it back with RtfReader and compares the two, so a failure
 * can come from either side. The text from sample() goes through that loop and through checks on
 * the raw bytes, and it is also the expected content of a file that LibreOffice saved again.
 * Smaller texts cover link targets, the default family, line ends and the empty document. Each
 * test builds its own text, so none relies on another having run.
 */
#include "Util/RtfWriter.h"
#include "Support/TestRegistry.h"
#include "Util/AttributedTextDescription.h"
#include "Util/RtfReader.h"

#include <QFile>
#include <QTest>

namespace {

// Every styled run starts from the same family and size, so runs differ only in what change sets.
// The parameter is a plain function pointer, which means the lambdas passed in cannot capture
// anything.
TextAttributes styled(void (*change)(TextAttributes&)) {
    TextAttributes attributes;
    attributes.fontFamily = QStringLiteral("DejaVu Sans");
    attributes.pointSize = 13;
    change(attributes);
    return attributes;
}

// Every attribute the writer keeps, characters it must escape, and links that meet.
AttributedText sample() {
    AttributedText text;
    text.append(QStringLiteral("Plain {braces} \\ back\tslash "), styled([](TextAttributes&) {}));
    text.append(QStringLiteral("bold"), styled([](TextAttributes& a) { a.bold = true; }));
    text.append(QStringLiteral(" "), styled([](TextAttributes&) {}));
    text.append(QStringLiteral("italic"), styled([](TextAttributes& a) { a.italic = true; }));
    text.append(QStringLiteral("both"), styled([](TextAttributes& a) { a.bold = a.italic = true; }));
    text.append(QStringLiteral(" under"), styled([](TextAttributes& a) { a.underline = UnderlineStyle::single; }));
    text.append(QStringLiteral(" double"), styled([](TextAttributes& a) { a.underline = UnderlineStyle::doubled; }));
    text.append(QStringLiteral(" wavy"), styled([](TextAttributes& a) { a.underline = UnderlineStyle::wavy; }));
    text.append(QStringLiteral(" dotted"), styled([](TextAttributes& a) { a.underline = UnderlineStyle::dotted; }));
    text.append(QStringLiteral(" struck"),
                styled([](TextAttributes& a) { a.strikethrough = StrikethroughStyle::single; }));
    text.append(QStringLiteral(" twice"),
                styled([](TextAttributes& a) { a.strikethrough = StrikethroughStyle::doubled; }));
    // This run and the next share a target but differ in style, and the one after has another
    // target with no text between them. The link must survive the style change and still end
    // exactly where the next begins.
    text.append(QStringLiteral(" a link"), styled([](TextAttributes& a) {
                    a.link = QStringLiteral("https://example.com/a?b=1&c=2");
                    a.underline = UnderlineStyle::single;
                }));
    text.append(QStringLiteral(" in bold"), styled([](TextAttributes& a) {
                    a.link = QStringLiteral("https://example.com/a?b=1&c=2");
                    a.bold = true;
                }));
    text.append(QStringLiteral(" next"),
                styled([](TextAttributes& a) { a.link = QStringLiteral("https://example.org/caf\u00E9#x"); }));
    text.append(QStringLiteral("\nCaf\u00E9 \u65E5\u672C\u8A9E \U0001F600 nb\u00A0sp soft\u00ADhy nb\u2011hy "
                               "line\u2028break\n\n"),
                styled([](TextAttributes&) {}));
    text.append(QStringLiteral("Other font"), styled([](TextAttributes& a) {
                    a.fontFamily = QStringLiteral("DejaVu Serif");
                    // RTF counts font sizes in half points, so 9.5 is stored as 19 and comes back
                    // exactly.
                    a.pointSize = 9.5;
                }));
    return text;
}

AttributedText withoutFonts(const AttributedText& text) {
    AttributedText result;
    // The run is taken by value, so clearing its font leaves the caller's text untouched.
    for (TextRun run : text.runs) {
        run.attributes.fontFamily.reset();
        run.attributes.pointSize.reset();
        result.append(run.text, run.attributes);
    }
    return result;
}

} // namespace

class RtfWriterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripGivesTheSameRuns_data() {
        QTest::addColumn<int>("fonts");
        QTest::newRow("every attribute") << 0;
        // A document may name a font for each run; each comes back as its own.
        QTest::newRow("a font for each of 150,000 runs") << 150000;
    }
    void roundTripGivesTheSameRuns() {
        QFETCH(int, fonts);
        AttributedText original = sample();
        // Each added run has its own family and no size, and italic alternates between neighbours.
        // With 150,000 entries in the font table, any search through the whole table per run would
        // be very slow.
        for (int i = 0; i < fonts; ++i) {
            TextAttributes attributes;
            attributes.fontFamily = QStringLiteral("Family %1").arg(i);
            attributes.italic = i % 2 == 0;
            original.append(QStringLiteral(" run %1").arg(i), attributes);
        }
        const std::optional<AttributedText> read = RtfReader::read(RtfWriter::write(original));
        QVERIFY(read);
        // Compared first because differing run strings are easier to read in a failure. The full
        // comparison after it also covers family and size, which those strings leave out.
        QCOMPARE(describe(*read), describe(original));
        QVERIFY(*read == original);
    }

    void writesSevenBitDocument() {
        const QByteArray rtf = RtfWriter::write(sample());
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
        // The table lists each family once, in order of first use, however many runs name it.
        QVERIFY(rtf.contains("{\\fonttbl{\\f0\\fnil\\fcharset0 DejaVu Sans;}{\\f1\\fnil\\fcharset0 DejaVu Serif;}}"));
        QVERIFY(rtf.contains("{\\field{\\*\\fldinst{HYPERLINK \"https://example.com/a?b=1&c=2\"}}{\\fldrslt "));
        QVERIFY(rtf.endsWith('}'));
        // Characters beyond ASCII must leave the writer as escapes. The cast matters because char
        // may be signed: a byte such as E9 would then be negative and pass the comparison.
        for (const char byte : rtf) {
            QVERIFY2(uchar(byte) < 0x80, "non-ASCII byte in RTF output");
        }
    }

    // LibreOffice opened the writer's output of sample() and saved it again as RTF (its own font table, style
    // sheet, field syntax and surrogate escapes); reading that gives the same text, styles and links back.
    void libreOfficeUnderstandsOurDocuments() {
        QFile file(QStringLiteral(QUILLFEN_TEST_DATA "/libreoffice-resaved.rtf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<AttributedText> read = RtfReader::read(file.readAll());
        QVERIFY(read);
        // Fonts and sizes are removed from both sides, so only text, styles and links are
        // compared.
        AttributedText expected = withoutFonts(sample());
        // LibreOffice ends every paragraph, the last one too.
        expected.append(QStringLiteral("\n"), TextAttributes{});
        QCOMPARE(describe(withoutFonts(*read)), describe(expected));
    }

    void linkTargetsKeepQuotesAndBackslashes() {
        TextAttributes link;
        // The target holds characters with meaning on two levels: backslashes and braces are RTF
        // syntax, while quotes delimit the address and a backslash starts a switch inside the
        // field instruction. Both levels of escaping must be undone in the right order.
        link.link = QStringLiteral("file:///C:\\dir\\a \"quoted\" name{}.txt");
        AttributedText text;
        text.append(QStringLiteral("x"), link);
        const std::optional<AttributedText> read = RtfReader::read(RtfWriter::write(text));
        QVERIFY(read);
        QCOMPARE(read->runs.size(), 1);
        QCOMPARE(read->runs.at(0).attributes.link, link.link);
    }

    void runsWithoutFontTakeTheDefaultFamily() {
        AttributedText text;
        text.append(QStringLiteral("x"), TextAttributes{});
        const std::optional<AttributedText> read = RtfReader::read(RtfWriter::write(text, QStringLiteral("Cantarell")));
        QVERIFY(read);
        QCOMPARE(read->runs.at(0).attributes.fontFamily, QStringLiteral("Cantarell"));
        // The default covers only the family. A run without a size comes back without one, so no
        // size is made up for it.
        QCOMPARE(read->runs.at(0).attributes.pointSize, std::nullopt);
    }

    void normalisesLineEnds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The pair counts as one line end; treating CR and LF separately would give two newlines.
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\nb");
        QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringLiteral("a\nb");
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << QStringLiteral("a\nb");
        QTest::newRow("other control characters") << QStringLiteral("a\u0001\u001Fb") << QStringLiteral("ab");
    }

    void normalisesLineEnds() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        AttributedText attributed;
        attributed.append(text, TextAttributes{});
        const std::optional<AttributedText> read = RtfReader::read(RtfWriter::write(attributed));
        QVERIFY(read);
        QCOMPARE(read->string(), expected);
    }

    void emptyTextIsAnEmptyDocument() {
        const QByteArray rtf = RtfWriter::write(AttributedText{});
        const std::optional<AttributedText> read = RtfReader::read(rtf);
        // An empty text must still produce a valid document: the reader returns a value without
        // content, not a refusal.
        QVERIFY(read);
        QVERIFY(read->isEmpty());
    }
};

QUILLFEN_TEST(RtfWriterTest)
#include "RtfWriterTest.moc"
