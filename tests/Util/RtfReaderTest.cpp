/*
 * Feeds the RTF reader small documents held as byte strings, and one document from disk, and
 * compares what comes back. Text-only cases go through readString, which turns a refused document
 * into a marker string, while formatting and link cases compare the list from describe, one string
 * per run in the form text|flags|link. Fonts and sizes are checked on the runs themselves, since
 * those strings do not carry them. Further cases cover damaged input, nesting on both sides of
 * RtfReader::maximumDepth, and repetition large enough to expose growth worse than linear. The
 * tests share no state, so their order does not matter.
 */
#include "Util/RtfReader.h"
#include "Support/TestRegistry.h"
#include "Util/AttributedTextDescription.h"

#include <QFile>
#include <QSet>
#include <QTest>

namespace {

// Ends the whole test process through qFatal when the file cannot be opened, so a missing file
// cannot pass for an empty document and show up later as a puzzling mismatch.
QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(QUILLFEN_TEST_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture");
    }
    return file.readAll();
}

QString readString(const QByteArray& rtf) {
    const std::optional<AttributedText> text = RtfReader::read(rtf);
    return text ? text->string() : QStringLiteral("<none>");
}

// The memory the runs' links hold: each distinct buffer counted once.
qsizetype linkBufferUnits(const AttributedText& text, qsizetype* linkedRuns) {
    // Copies of a QString share one buffer until one of them is changed, so equal data pointers
    // mean shared storage. Two links with equal text in separate buffers count twice, which is
    // what exposes a copy per run.
    QSet<const QChar*> buffers;
    qsizetype units = 0;
    *linkedRuns = 0;
    for (const TextRun& run : text.runs) {
        if (!run.attributes.link) {
            continue;
        }
        ++*linkedRuns;
        if (!buffers.contains(run.attributes.link->constData())) {
            buffers.insert(run.attributes.link->constData());
            // Counts UTF-16 code units, not bytes or reserved capacity, so the total can be
            // compared directly with the size() of the link.
            units += run.attributes.link->size();
        }
    }
    return units;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name without that ending, which is then called once per row and picks up
// its columns with QFETCH. The names in addColumn and QFETCH must therefore match, and so must
// their types.
class RtfReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Written by LibreOffice from HTML: style sheet, info, user properties and page styles around the text, a
    // hyperlink field, Unicode escapes with code-page fallbacks.
    void readsLibreOfficeDocument() {
        const std::optional<AttributedText> text = RtfReader::read(fixture(QStringLiteral("libreoffice-sample.rtf")));
        QVERIFY(text);
        // Runs must come back in this exact split. A newline inside a run is shown as a backslash
        // and an n, and the flags are b, i, u and s. The link run carries u next to its address
        // because underline and link are separate attributes.
        const QStringList expected = {
            QStringLiteral("Plain ||"),
            QStringLiteral("bold|b|"),
            QStringLiteral(" ||"),
            QStringLiteral("italic|i|"),
            QStringLiteral(" ||"),
            QStringLiteral("underlined|u|"),
            QStringLiteral(" ||"),
            QStringLiteral("struck|s|"),
            QStringLiteral(" and ||"),
            QStringLiteral("both|bi|"),
            QStringLiteral(".\\nCafé naïve Ünïcode — 日本語のテキスト, a ||"),
            QStringLiteral("link here|u|https://example.com/path?q=1&r=2"),
            QStringLiteral(" end.\\n||"),
        };
        QCOMPARE(describe(*text), expected);
        for (const TextRun& run : text->runs) {
            QCOMPARE(run.attributes.fontFamily, QStringLiteral("DejaVu Serif"));
        }
    }

    void readsText_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unicode with one fallback") << QByteArray("{\\rtf1 caf\\u233?s}") << QStringLiteral("cafés");
        QTest::newRow("uc2 skips two escaped bytes")
            << QByteArray("{\\rtf1\\uc2 \\u26085\\'93\\'fa x}") << QStringLiteral("日 x");
        QTest::newRow("uc0 has no fallback")
            << QByteArray("{\\rtf1\\uc0\\u26085\\u26412 x}") << QStringLiteral("日本x");
        // The number is a signed 16-bit value, so units above 32767 are written as negatives:
        // -21504 + 65536 = 44032, which is U+AC00.
        QTest::newRow("negative N") << QByteArray("{\\rtf1\\u-21504?}") << QStringLiteral("가");
        QTest::newRow("surrogate pair") << QByteArray("{\\rtf1\\u-10179?\\u-8704?}") << QStringLiteral("😀");
        QTest::newRow("lone surrogate") << QByteArray("{\\rtf1 a\\u-10179?b}") << QStringLiteral("a\uFFFDb");
        QTest::newRow("uc belongs to its group")
            << QByteArray("{\\rtf1{\\uc2\\u233\\'e9\\'e9}\\u233?}") << QStringLiteral("éé");
        // The group's opening brace ends the fallback although none of the three characters has
        // been skipped yet, so both x and y stay in the text.
        QTest::newRow("fallback ends at a brace") << QByteArray("{\\rtf1\\uc3\\u233{x}y}") << QStringLiteral("éxy");
        // The hex escape uses up the single fallback character, so the \par behind it is still
        // obeyed and gives the newline.
        QTest::newRow("control word counts as fallback")
            << QByteArray("{\\rtf1\\u8364\\'80\\par x}") << QStringLiteral("€\nx");
        QTest::newRow("cp1252 by default") << QByteArray("{\\rtf1 \\'80 \\'e9\\'9c}") << QStringLiteral("€ éœ");
        QTest::newRow("cp1251") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}")
                                << QStringLiteral("Привет");
        QTest::newRow("cp1250") << QByteArray("{\\rtf1\\ansicpg1250 \\'9e\\'b9}") << QStringLiteral("žą");
        // Character set 204 makes bytes under \f1 decode as cp1251. Going back to \f0, which names
        // no character set, returns to the document's code page: E9 is é in cp1252 but would be й
        // in cp1251.
        QTest::newRow("font charset overrides code page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}"
                          "\\f1 \\'cf\\'f0\\'e8\\f0 \\'e9}")
            << QStringLiteral("Приé");
        // One character is spread over two escapes, so bytes have to be gathered before decoding.
        // The last trail byte, 7B, is the code of an opening brace, but as an escaped byte it must
        // not open a group.
        QTest::newRow("cp932 double bytes, brace trail byte")
            << QByteArray("{\\rtf1\\ansicpg932 \\'93\\'fa\\'96\\'7b}") << QStringLiteral("日本");
        // The lead byte is escaped and its trail byte is the plain letter l (6C). Decoding the
        // escape alone would lose 人 and leave a stray l.
        QTest::newRow("cp932 literal trail byte") << QByteArray("{\\rtf1\\ansicpg932 \\'90l}") << QStringLiteral("人");
        QTest::newRow("cp936") << QByteArray("{\\rtf1\\ansicpg936 \\'d6\\'d0\\'ce\\'c4}") << QStringLiteral("中文");
        QTest::newRow("cp949") << QByteArray("{\\rtf1\\ansicpg949 \\'c7\\'d1}") << QStringLiteral("한");
        QTest::newRow("cp950") << QByteArray("{\\rtf1\\ansicpg950 \\'a4\\'a4}") << QStringLiteral("中");
        QTest::newRow("mac roman") << QByteArray("{\\rtf1\\mac \\'8e}") << QStringLiteral("é");
        QTest::newRow("escaped braces and backslash")
            << QByteArray("{\\rtf1 a\\\\b\\{c\\}}") << QStringLiteral("a\\b{c}");
        QTest::newRow("control symbols") << QByteArray("{\\rtf1 a\\~b\\-c\\_d}")
                                         << QStringLiteral("a\u00A0b\u00ADc\u2011d");
        // \line becomes U+2028 and so stays distinct from the \n of a paragraph end. A backslash
        // right before a line end in the file counts as \par.
        QTest::newRow("breaks and tabs") << QByteArray("{\\rtf1 a\\par b\\line c\\tab d\\\ne}")
                                         << QStringLiteral("a\nb\u2028c\td\ne");
        QTest::newRow("line ends in the file are not text")
            << QByteArray("{\\rtf1 a\r\nb\nc}") << QStringLiteral("abc");
        QTest::newRow("typographic words")
            << QByteArray("{\\rtf1\\ldblquote a\\rdblquote\\emdash\\bullet}") << QStringLiteral("“a”—•");
        QTest::newRow("skipped destinations")
            << QByteArray(
                   "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}"
                   "{\\info{\\title Title}}{\\*\\generator Gen;}{\\header Head}{\\footer Foot}"
                   "{\\pict\\pngblip 89504e47}text}")
            << QStringLiteral("text");
        // The star marks a destination that a reader may skip when it does not know it, so the
        // whole group goes. In the next row an unknown word without a star drops only itself.
        QTest::newRow("unknown starred destination")
            << QByteArray("{\\rtf1{\\*\\unknown hidden}shown}") << QStringLiteral("shown");
        QTest::newRow("unknown plain word is ignored") << QByteArray("{\\rtf1\\madeup5 a}") << QStringLiteral("a");
        // The four bytes after the delimiting space are }{}{ and are raw data. Were they read as
        // syntax, the braces would close the picture early; skipped by count, the next brace
        // closes it and B is text.
        QTest::newRow("bin data in a skipped picture")
            << QByteArray("{\\rtf1 A{\\pict\\bin4 }{}{}B}") << QStringLiteral("AB");
        QTest::newRow("bin data in text") << QByteArray("{\\rtf1 A\\bin3 xyzB}") << QStringLiteral("AB");
        // A cell end gives a tab only between cells. At the end of a row the newline takes the
        // place of the last tab, so a row reads "a\tb\n" and not "a\tb\t\n".
        QTest::newRow("table cells and rows")
            << QByteArray("{\\rtf1\\trowd\\cellx100\\cellx200 a\\cell b\\cell\\row c\\cell d\\cell\\row}")
            << QStringLiteral("a\tb\nc\td\n");
        QTest::newRow("leading white space") << QByteArray(" \r\n{\\rtf1 a}") << QStringLiteral("a");
        QTest::newRow("empty document") << QByteArray("{\\rtf1}") << QString();
    }

    void readsText() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, expected);
        QCOMPARE(readString(rtf), expected);
    }

    void readsCharacterFormatting_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("groups push and pop")
            << QByteArray("{\\rtf1 a{\\b b{\\i c}d}e}")
            << QStringList{QStringLiteral("a||"), QStringLiteral("b|b|"), QStringLiteral("c|bi|"),
                           QStringLiteral("d|b|"), QStringLiteral("e||")};
        QTest::newRow("switches off with 0")
            << QByteArray("{\\rtf1\\b a\\b0\\i b\\i0\\ul c\\ul0\\strike d\\strike0 e\\ul f\\ulnone g}")
            << QStringList{QStringLiteral("a|b|"), QStringLiteral("b|i|"), QStringLiteral("c|u|"),
                           QStringLiteral("d|s|"), QStringLiteral("e||"),  QStringLiteral("f|u|"),
                           QStringLiteral("g||")};
        QTest::newRow("plain resets") << QByteArray("{\\rtf1\\b\\i\\ul\\strike a\\plain b}")
                                      << QStringList{QStringLiteral("a|bius|"), QStringLiteral("b||")};
        QTest::newRow("underline and strikethrough styles")
            << QByteArray("{\\rtf1\\uldb a\\ulth b\\uld c\\uldash d\\ulwave e\\ulw f\\ulnone\\striked1 g\\striked0 h}")
            << QStringList{QStringLiteral("a|U|"), QStringLiteral("b|t|"), QStringLiteral("c|d|"),
                           QStringLiteral("d|-|"), QStringLiteral("e|w|"), QStringLiteral("f|W|"),
                           QStringLiteral("g|S|"), QStringLiteral("h||")};
        // Paragraph ends are characters with formatting of their own. The two inside the bold
        // group join the bold run, while the one after the group forms a plain run.
        QTest::newRow("paragraph marks take the current style")
            << QByteArray("{\\rtf1{\\b a\\par\\par b}\\par}")
            << QStringList{QStringLiteral("a\\n\\nb|b|"), QStringLiteral("\\n||")};
    }

    void readsCharacterFormatting() {
        QFETCH(QByteArray, rtf);
        QFETCH(QStringList, expected);
        const std::optional<AttributedText> text = RtfReader::read(rtf);
        // QVERIFY returns from the slot on failure, so the optional is not dereferenced when the
        // reader has refused the document.
        QVERIFY(text);
        QCOMPARE(describe(*text), expected);
    }

    void readsLinks_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("quoted address")
            << QByteArray("{\\rtf1 a {\\field{\\*\\fldinst{HYPERLINK \"https://a.example/x\"}}{\\fldrslt link}} b}")
            << QStringList{QStringLiteral("a ||"), QStringLiteral("link||https://a.example/x"), QStringLiteral(" b||")};
        QTest::newRow("bare address, lower case")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst hyperlink https://b.example }{\\fldrslt x}}}")
            << QStringList{QStringLiteral("x||https://b.example")};
        // Four backslashes in the source are two in the RTF, an escaped backslash, so the field
        // instruction itself contains \l. Its argument is appended to the address after a #.
        QTest::newRow("bookmark switch")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"https://c.example/\" \\\\l \"sec\"}{\\fldrslt x}}}")
            << QStringList{QStringLiteral("x||https://c.example/#sec")};
        QTest::newRow("bookmark only") << QByteArray(
                                              "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \\\\l \"top\"}{\\fldrslt x}}}")
                                       << QStringList{QStringLiteral("x||#top")};
        // The \o switch takes the quoted string that follows it. Unless that argument is consumed
        // together with the switch, "tip" would be the first quoted string and pass for the
        // address.
        QTest::newRow("tooltip is not the address")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \\\\o \"tip\" \"https://d.example\"}{\\fldrslt x}}}")
            << QStringList{QStringLiteral("x||https://d.example")};
        QTest::newRow("escaped address characters")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"https://e.example/caf\\u233?\"}{\\fldrslt x}}}")
            << QStringList{QStringLiteral("x||https://e.example/café")};
        // The link covers every run of the result whatever its formatting, and ends with the
        // field, so c has none.
        QTest::newRow("formatting inside the result")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"https://f.example\"}{\\fldrslt {\\b a}{\\i b}}}c}")
            << QStringList{QStringLiteral("a|b|https://f.example"), QStringLiteral("b|i|https://f.example"),
                           QStringLiteral("c||")};
        QTest::newRow("other fields are plain text")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}}") << QStringList{QStringLiteral("3||")};
        // Without a result there is nothing to carry the link. The instruction must not leak into
        // the text, and a and b end up in one run.
        QTest::newRow("field without result")
            << QByteArray("{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"https://g.example\"}}b}")
            << QStringList{QStringLiteral("ab||")};
    }

    void readsLinks() {
        QFETCH(QByteArray, rtf);
        QFETCH(QStringList, expected);
        const std::optional<AttributedText> text = RtfReader::read(rtf);
        QVERIFY(text);
        QCOMPARE(describe(*text), expected);
    }

    // Repeated fields and results, about a megabyte each: the instruction is read once per field and runs linking to
    // one target share its text, so time and memory stay linear (this size took minutes and tens of gigabytes when
    // every result read the grown instruction again and every run held its own copy of the link).
    void repeatedFieldsStayLinear_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("link");
        QTest::addColumn<qsizetype>("resultUnits");
        QTest::addColumn<qsizetype>("linkedRuns");
        const int count = 50000;
        // The quote is never closed, so the address is what has been collected when the first
        // result starts, ending in x. The later repeats add result text but leave the link alone,
        // and all 50,000 letters form one run.
        QTest::newRow("instruction and result repeated in one field")
            << "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"https://a.example/" +
                   QByteArray("\\fldinst x\\fldrslt y").repeated(count) + "}}}"
            << QStringLiteral("https://a.example/x") << qsizetype(count) << qsizetype(1);
        QTest::newRow("instruction text between results")
            << "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"https://b.example/" +
                   QByteArray("{\\fldrslt y} more instruction").repeated(count) + "}}}"
            << QStringLiteral("https://b.example/") << qsizetype(count) << qsizetype(1);
        // The bold b carries no link and stands between the fields, so neighbouring results cannot
        // merge. That gives two characters per repeat but only one linked run, and the 50,000
        // linked runs must all share one link buffer.
        QTest::newRow("many fields to one target")
            << "{\\rtf1 " +
                   QByteArray("{\\field{\\*\\fldinst HYPERLINK \"https://c.example/\"}{\\fldrslt y}}{\\b b}")
                       .repeated(count) +
                   "}"
            << QStringLiteral("https://c.example/") << qsizetype(2 * count) << qsizetype(count);
    }

    void repeatedFieldsStayLinear() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, link);
        QFETCH(qsizetype, resultUnits);
        QFETCH(qsizetype, linkedRuns);
        const std::optional<AttributedText> text = RtfReader::read(rtf);
        QVERIFY(text);
        QCOMPARE(text->string().size(), resultUnits);
        qsizetype runs = 0;
        // The buffers together must hold just one copy of the link. A copy per run would give
        // 50,000 times its length in the last row.
        QCOMPARE(linkBufferUnits(*text, &runs), link.size());
        QCOMPARE(runs, linkedRuns);
        QCOMPARE(*text->runs.first().attributes.link, link);
    }

    void readsFontsAndSizes() {
        // \deff0 gives the first run its family before any \f appears. Font sizes are in half
        // points, so \fs36 is 18 and \fs21 is 10.5. The starred groups inside the second entry
        // must stay out of its name, and the third name is itself decoded by its character set,
        // 128. Font 9 is not in the table.
        const QByteArray rtf = "{\\rtf1\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\froman{\\*\\panose 0202}"
                               "{\\*\\falt Times}Times New Roman;}{\\f2\\fcharset128 \\'82\\'6c\\'82\\'72 Mincho;}}"
                               "default\\f1\\fs36 times\\f0\\fs21 helvetica{\\f2 mincho}\\f9 unknown}";
        const std::optional<AttributedText> text = RtfReader::read(rtf);
        QVERIFY(text);
        QCOMPARE(text->runs.size(), 5);
        QCOMPARE(text->runs.at(0).attributes.fontFamily, QStringLiteral("Helvetica"));
        QCOMPARE(text->runs.at(0).attributes.pointSize, std::nullopt);
        QCOMPARE(text->runs.at(1).attributes.fontFamily, QStringLiteral("Times New Roman"));
        QCOMPARE(text->runs.at(1).attributes.pointSize, 18.0);
        QCOMPARE(text->runs.at(2).attributes.fontFamily, QStringLiteral("Helvetica"));
        QCOMPARE(text->runs.at(2).attributes.pointSize, 10.5);
        QCOMPARE(text->runs.at(3).attributes.fontFamily, QStringLiteral("ＭＳ Mincho"));
        QCOMPARE(text->runs.at(4).text, QStringLiteral("unknown"));
        // An index that is missing from the table leaves the family unset; it does not fall back
        // to \deff0 or keep the previous font.
        QCOMPARE(text->runs.at(4).attributes.fontFamily, std::nullopt);
    }

    // Here the entries are not in groups of their own, so only the semicolon separates one font
    // name from the next.
    void fontTableWithoutGroups() {
        const std::optional<AttributedText> text =
            RtfReader::read("{\\rtf1{\\fonttbl\\f0 Arial;\\f1 Courier New;}\\f1 x}");
        QVERIFY(text);
        QCOMPARE(text->runs.size(), 1);
        QCOMPARE(text->runs.at(0).attributes.fontFamily, QStringLiteral("Courier New"));
    }

    void rejectsWhatIsNotRtf_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("plain text") << QByteArray("hello");
        QTest::newRow("cut header") << QByteArray("{\\rt");
        QTest::newRow("no backslash") << QByteArray("{rtf1 x}");
        QTest::newRow("html") << QByteArray("<html><body>{\\rtf1}</body></html>");
        // The document's own brace adds one level to the maximumDepth inner ones, so this is one
        // level too deep and the whole document is refused.
        QTest::newRow("nesting beyond the cap") << QByteArray("{\\rtf1 ") + QByteArray(RtfReader::maximumDepth, '{') +
                                                       "x" + QByteArray(RtfReader::maximumDepth, '}') + "}";
    }

    void rejectsWhatIsNotRtf() {
        QFETCH(QByteArray, data);
        QCOMPARE(RtfReader::read(data), std::nullopt);
    }

    void acceptsNestingUpToTheCap() {
        // One less than the cap, because the outer brace of the document counts too: the innermost
        // group sits at exactly maximumDepth. The \b set there must be gone again when y is read.
        const int inner = RtfReader::maximumDepth - 1;
        const QByteArray rtf = "{\\rtf1 " + QByteArray(inner, '{') + "\\b x" + QByteArray(inner, '}') + "y}";
        const std::optional<AttributedText> text = RtfReader::read(rtf);
        QVERIFY(text);
        QCOMPARE(describe(*text), (QStringList{QStringLiteral("x|b|"), QStringLiteral("y||")}));
    }

    // Damaged or hostile documents read what they can and end; none may crash, hang or grow without bound.
    void survivesHostileInput_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("expected");
        // The first closing brace ends the document, and whatever follows is ignored, even when it
        // looks like a group.
        QTest::newRow("text after the closing brace") << QByteArray("{\\rtf1 a}}}b{c}") << QStringLiteral("a");
        QTest::newRow("missing closing braces") << QByteArray("{\\rtf1{\\b a") << QStringLiteral("a");
        QTest::newRow("cut hex escape") << QByteArray("{\\rtf1 a\\'4") << QStringLiteral("a");
        // When the two digits are not hexadecimal only the escape mark is dropped, and both
        // characters stay as text.
        QTest::newRow("hex escape with bad digits") << QByteArray("{\\rtf1 a\\'zzb}") << QStringLiteral("azzb");
        QTest::newRow("cut after backslash") << QByteArray("{\\rtf1 a\\") << QStringLiteral("a");
        QTest::newRow("u without number") << QByteArray("{\\rtf1 a\\u b\\u-}") << QStringLiteral("ab-");
        // Numbers that do not fit 16 bits become U+FFFD instead of wrapping round: 70000 would
        // otherwise turn into 4464. Their fallback character is still skipped.
        QTest::newRow("u beyond 16 bits")
            << QByteArray("{\\rtf1\\u99999999999999999999?x\\u70000?y}") << QStringLiteral("\uFFFDx\uFFFDy");
        // The huge count skips only as far as the closing brace, and it ends with its group, so d
        // is kept.
        QTest::newRow("huge uc") << QByteArray("{\\rtf1{\\uc99999999\\u233 abc}d}") << QStringLiteral("éd");
        // A count larger than what is left uses up the rest of the input, including the closing
        // brace, and the text read so far is still returned.
        QTest::newRow("huge bin") << QByteArray("{\\rtf1 a\\bin99999999999 bcd}") << QStringLiteral("a");
        QTest::newRow("negative bin") << QByteArray("{\\rtf1 a\\bin-5 b}") << QStringLiteral("ab");
        QTest::newRow("huge font size") << QByteArray("{\\rtf1\\fs999999999 a\\f-99999999999 b}")
                                        << QStringLiteral("ab");
        QTest::newRow("very long control word")
            << QByteArray("{\\rtf1\\") + QByteArray(100000, 'a') + " x}" << QStringLiteral("x");
        QTest::newRow("very long number")
            << QByteArray("{\\rtf1\\fs") + QByteArray(100000, '9') + " x}" << QStringLiteral("x");
        // All 200,000 inner braces have to be matched before the outer one ends the skipped group;
        // losing count would swallow "ok" or end the document early.
        QTest::newRow("deep nesting inside a skipped destination")
            << QByteArray("{\\rtf1{\\*\\x ") + QByteArray(200000, '{') + QByteArray(200000, '}') + "}ok}"
            << QStringLiteral("ok");
        QTest::newRow("skipped destination never closed")
            << QByteArray("{\\rtf1 a{\\pict ") + QByteArray(1000, '{') << QStringLiteral("a");
        QTest::newRow("field never closed")
            << QByteArray("{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"x") << QStringLiteral("a");
        QTest::newRow("control characters") << QByteArray("{\\rtf1 a\x01\x1f\\u0?b\\'00c}") << QStringLiteral("abc");
        // The length is passed explicitly because QByteArray would otherwise measure the literal
        // up to the zero byte. The 11 bytes include that zero but not the terminator.
        QTest::newRow("zero bytes") << QByteArray("{\\rtf1 a\0b}", 11) << QStringLiteral("ab");
        QTest::newRow("raw 8-bit bytes") << QByteArray("{\\rtf1\\ansicpg1251 \xcf\xf0}") << QStringLiteral("Пр");
        QTest::newRow("star before a symbol") << QByteArray("{\\rtf1\\*\\~a}") << QStringLiteral("\u00A0a");
        QTest::newRow("many groups in sequence")
            << QByteArray("{\\rtf1 ") + QByteArray("{\\b}").repeated(100000) + "x}" << QStringLiteral("x");
    }

    void survivesHostileInput() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, expected);
        QCOMPARE(readString(rtf), expected);
    }
};

// The include below brings in the code moc generates for the class. As the class is defined in a
// source file and not in a header, that include has to come after its definition.
QUILLFEN_TEST(RtfReaderTest)
#include "RtfReaderTest.moc"
