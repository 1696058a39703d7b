/*
 * Checks how a clip's rich data becomes Markdown or a plainer RTF document. Small helpers build
 * RTF, HTML and clips; table rows feed one format at a time to the converter and compare the
 * Markdown exactly. Cleaned RTF is instead parsed again and compared run by run as
 * "text|flags|link", so its exact bytes matter only where certain control words must be absent.
 * Other tests fix the order of preference: HTML first, then RTF when the HTML is too large or
 * unreadable, then no result at all.
 */
#include "Util/FormatConverter.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"
#include "Util/AttributedTextDescription.h"
#include "Util/RichText.h"

#include <QFont>
#include <QFontDatabase>
#include <QTest>

namespace {

// The space after \ansi ends that control word and is not part of the text, so a body may start
// with a letter: "a" gives {\rtf1\ansi a}.
QByteArray rtf(const QByteArray& body) {
    return "{\\rtf1\\ansi " + body + "}";
}

// Builds an RTF field whose instruction holds the address and whose result holds the visible text.
// Both go in unescaped, so `shown` may carry control words, and `target` must not contain quotes
// or braces.
QByteArray hyperlink(const QByteArray& target, const QByteArray& shown) {
    return "{\\field{\\*\\fldinst HYPERLINK \"" + target + "\"}{\\fldrslt " + shown + "}}";
}

// Pass nullopt for a format the clip should lack. The plain text is a fixed word, so a result
// taken from it instead of the rich data would stand out.
ClipItem richClip(std::optional<QByteArray> html, std::optional<QByteArray> rtfData) {
    ClipItem clip;
    clip.type = ClipType::richText;
    clip.text = QStringLiteral("plain");
    clip.htmlData = std::move(html);
    clip.rtfData = std::move(rtfData);
    return clip;
}

// An HTML document of exactly `size` bytes whose text is `word` in bold; the rest is a comment.
QByteArray paddedHtml(qsizetype size, const QByteArray& word) {
    QByteArray html = "<p><b>" + word + "</b></p><!--";
    // The 3 is the length of the closing "-->". With the word "html" the opening takes 22 bytes,
    // so a size of 1,000,000 leaves 999,975 bytes of filler. `size` must be at least the opening
    // plus 3, or the count goes negative.
    html += QByteArray(size - html.size() - 3, 'x');
    html += "-->";
    return html;
}

} // namespace

class FormatConverterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void markdown_data() {
        QTest::addColumn<bool>("isHtml");
        QTest::addColumn<QByteArray>("data");
        // A null QString means that no Markdown is expected at all, which differs from an empty
        // result.
        QTest::addColumn<QString>("expected");
        const QByteArray link = hyperlink("https://x.example/p", "here");
        QTest::newRow("bold") << false << rtf("{\\b word}") << QStringLiteral("**word**");
        QTest::newRow("italic") << false << rtf("{\\i word}") << QStringLiteral("*word*");
        QTest::newRow("bold italic") << false << rtf("{\\b\\i word}") << QStringLiteral("***word***");
        // The first space after \b only ends the control word; the second is text. The bold run is
        // therefore " word ", and its outer spaces have to move out of the markers, since Markdown
        // does not take "** word **" as bold.
        QTest::newRow("spaces stay outside the markers")
            << false << rtf("a{\\b  word }b") << QStringLiteral("a **word** b");
        QTest::newRow("tabs stay outside the markers")
            << false << rtf("a{\\b\\tab word\\tab}b") << QStringLiteral("a\t**word**\tb");
        // When the visible text is the address itself, the bracket form would only repeat it, so
        // the bare address is expected.
        QTest::newRow("link shown as its address")
            << false << rtf(hyperlink("https://x.example/p", "https://x.example/p"))
            << QStringLiteral("https://x.example/p");
        QTest::newRow("link shown as other text")
            << false << rtf(link) << QStringLiteral("[here](https://x.example/p)");
        // \~ is a no-break space inside the link's text. It must be ignored when the text is
        // compared with the address, yet still appear in the output before it.
        QTest::newRow("address padded with no-break spaces")
            << false << rtf("see" + hyperlink("https://x.example/p", "\\~https://x.example/p") + " now")
            << QStringLiteral("see\u00A0https://x.example/p now");
        QTest::newRow("bold link") << false << rtf("{\\b " + link + "}")
                                   << QStringLiteral("**[here](https://x.example/p)**");
        // Emphasis is closed and reopened on each line, and the empty line between gets no
        // markers.
        QTest::newRow("bold lines around an empty line")
            << false << rtf("{\\b one\\par\\par two}") << QStringLiteral("**one**\n\n**two**");
        // Of the four spaces after \par, one ends the control word and three are text, so the
        // middle line holds three spaces and no markers.
        QTest::newRow("line of spaces inside bold")
            << false << rtf("{\\b one\\par    \\par two}") << QStringLiteral("**one**\n   \n**two**");
        // The runs differ only in underline, which Markdown output drops, but they are still
        // wrapped separately and not merged into **onetwo**.
        QTest::newRow("adjacent bold runs wrapped each")
            << false << rtf("{\\b one}{\\b\\ul two}") << QStringLiteral("**one****two**");
        // Characters that mean something in Markdown pass through as typed, so the output may read
        // as formatting the source did not have.
        QTest::newRow("nothing escaped") << false << rtf("1 * 2 _x_ [y](z) # h")
                                         << QStringLiteral("1 * 2 _x_ [y](z) # h");
        QTest::newRow("underline, strikethrough and colour dropped")
            << false << rtf("{\\colortbl;\\red255\\green0\\blue0;}{\\ul u} {\\strike s} {\\cf1 c}")
            << QStringLiteral("u s c");
        QTest::newRow("outer white space and breaks trimmed")
            << false << rtf("\\par  {\\b x} \\par\\par") << QStringLiteral("**x**");
        // Text that is empty once trimmed gives no Markdown, not an empty string.
        QTest::newRow("white space only") << false << rtf("  \\tab  \\par  ") << QString();
        QTest::newRow("empty document") << false << rtf("") << QString();
        QTest::newRow("html") << true << QByteArray("<p>a <b>b</b> <i>c</i> <a href=\"https://x.example/p\">d</a></p>")
                              << QStringLiteral("a **b** *c* [d](https://x.example/p)");
        // Paragraphs are separated by a single line break; a blank line appears only where the
        // source has an empty paragraph.
        QTest::newRow("html paragraphs one line each")
            << true << QByteArray("<p><b>one</b></p><p><i>two</i></p>") << QStringLiteral("**one**\n*two*");
        QTest::newRow("rtf paragraphs one line each") << false << rtf("a\\par b") << QStringLiteral("a\nb");
        QTest::newRow("empty line between paragraphs kept")
            << false << rtf("a\\par\\par b") << QStringLiteral("a\n\nb");
        // The heading has no bold tag of its own; the markers come from the bold that headings
        // carry by default.
        QTest::newRow("heading keeps its bold, gets no hashes")
            << true << QByteArray("<h1>Title</h1><p>body</p>") << QStringLiteral("**Title**\nbody");
        // The heading's bold and the explicit italic add up to three asterisks.
        QTest::newRow("italic heading") << true << QByteArray("<h2><i>Plan</i></h2>") << QStringLiteral("***Plan***");
        QTest::newRow("bold heading then bold paragraph")
            << true << QByteArray("<h3>Notes</h3><p><b>all</b></p>") << QStringLiteral("**Notes**\n**all**");
        QTest::newRow("rtf heading") << false << rtf("\\pard\\outlinelevel0 {\\b Title}\\par\\pard body")
                                     << QStringLiteral("**Title**\nbody");
        // Numbers, bullets and nesting are all dropped. The inner item becomes a line of its own
        // between "two" and "three".
        QTest::newRow("html lists give bare lines")
            << true
            << QByteArray("<p>Plan</p><ol><li>one</li><li><b>two</b><ul><li>inner</li></ul></li><li>three</li></ol>"
                          "<ul><li>a</li></ul><p>end</p>")
            << QStringLiteral("Plan\none\n**two**\ninner\nthree\na\nend");
        // \pntext and \listtext groups hold the marker as literal text for readers that do not
        // build lists themselves. They must be skipped, or "1." and a tab would end up in the
        // line.
        QTest::newRow("rtf lists give bare lines")
            << false
            << rtf("\\pard{\\pntext\\'95\\tab}dot\\par"
                   "\\pard{\\pntext 1.\\tab}first\\par{\\listtext 2.\\tab}second\\par\\pard body")
            << QStringLiteral("dot\nfirst\nsecond\nbody");
        QTest::newRow("quote and code give their text")
            << true << QByteArray("<blockquote>said</blockquote><pre>x = 1</pre>") << QStringLiteral("said\nx = 1");
        QTest::newRow("italic bold link")
            << false << rtf("{\\b\\i " + link + "}") << QStringLiteral("***[here](https://x.example/p)***");
        // A Markdown link is kept to one line here, so the link is split in two, each half with
        // the full address and its own bold markers.
        QTest::newRow("bold link over two lines wrapped on each")
            << false << rtf("{\\b " + hyperlink("https://x.example/p", "one\\par two") + "}")
            << QStringLiteral("**[one](https://x.example/p)**\n**[two](https://x.example/p)**");
    }

    void markdown() {
        QFETCH(bool, isHtml);
        QFETCH(QByteArray, data);
        QFETCH(QString, expected);
        const ClipItem clip = isHtml ? richClip(data, std::nullopt) : richClip(std::nullopt, data);
        const std::optional<QString> result = FormatConverter::markdown(clip);
        // isNull() rather than isEmpty(), so that an expected empty string would still be compared
        // as a value.
        if (expected.isNull()) {
            QCOMPARE(result, std::nullopt);
        } else {
            // The placeholder makes a missing result fail with a readable comparison instead of
            // reading an empty optional.
            QCOMPARE(result.value_or(QStringLiteral("<none>")), expected);
        }
    }

    void markdownOfLibreOfficeDocument() {
        const QByteArray document = readFile(QStringLiteral(QUILLFEN_TEST_DATA "/libreoffice-sample.rtf"));
        // Catches a sample that could not be read, which would otherwise look like a converter
        // failure.
        QVERIFY(!document.isEmpty());
        const std::optional<QString> result = FormatConverter::markdown(richClip(std::nullopt, document));
        QVERIFY(result);
        // Underlined and struck words come through as plain text, since the output has no markers
        // for them.
        QCOMPARE(*result, QStringLiteral("Plain **bold** *italic* underlined struck and ***both***.\n"
                                         "Café naïve Ünïcode — 日本語のテキスト, a "
                                         "[link here](https://example.com/path?q=1&r=2) end."));
    }

    void markdownOfChromiumPage() {
        const QByteArray page = readFile(QStringLiteral(QUILLFEN_TEST_DATA "/chromium-page.html"));
        QVERIFY(!page.isEmpty());
        // The heading turns into bold and the list items into bare lines, as in the small rows
        // above, but from a full browser page.
        QCOMPARE(FormatConverter::markdown(richClip(page, std::nullopt)).value_or(QString()),
                 QStringLiteral("**Quarterly notes**\n"
                                "The **budget** is *final* and the [plan](https://example.org/plan) is online.\n"
                                "Hire two engineers\nShip the **new build**\nClose the old office\n"
                                "Questions go to the team."));
    }

    // The accepted range is 1 to 1,000,000 bytes, both ends included; absent and empty data are
    // both refused.
    void withinLimit_data() {
        QTest::addColumn<std::optional<QByteArray>>("data");
        QTest::addColumn<bool>("expected");
        QTest::newRow("absent") << std::optional<QByteArray>() << false;
        QTest::newRow("empty") << std::optional<QByteArray>(QByteArray()) << false;
        QTest::newRow("one byte") << std::optional<QByteArray>(QByteArray(1, 'x')) << true;
        QTest::newRow("exactly the limit") << std::optional<QByteArray>(QByteArray(1'000'000, 'x')) << true;
        QTest::newRow("one past the limit") << std::optional<QByteArray>(QByteArray(1'000'001, 'x')) << false;
    }

    void withinLimit() {
        QFETCH(std::optional<QByteArray>, data);
        QFETCH(bool, expected);
        QCOMPARE(FormatConverter::withinLimit(data), expected);
    }

    void clipWithoutRichDataConvertsToNothing() {
        for (const ClipType type : {ClipType::text, ClipType::richText, ClipType::link}) {
            ClipItem clip;
            clip.type = type;
            // Looks like Markdown on purpose: the converter must return nothing rather than fall
            // back to the clip's plain text, even for the richText type.
            clip.text = QStringLiteral("**plain** text");
            QVERIFY(!FormatConverter::withinLimit(clip.htmlData));
            QVERIFY(!FormatConverter::withinLimit(clip.rtfData));
            QCOMPARE(FormatConverter::cleanedRTF(clip), std::nullopt);
            QCOMPARE(FormatConverter::markdown(clip), std::nullopt);
        }
        // Data that is neither HTML text nor an RTF document counts as absent.
        const ClipItem unreadable = richClip(QByteArray("<p>\xc3\x28</p>"), QByteArray("not rtf"));
        // 0xC3 starts a two-byte UTF-8 sequence, but 0x28 is "(" and not a continuation byte, so
        // the HTML fails to decode. The other data lacks the {\rtf opening.
        QCOMPARE(FormatConverter::cleanedRTF(unreadable), std::nullopt);
        QCOMPARE(FormatConverter::markdown(unreadable), std::nullopt);
    }

    void htmlPreferredOverRtf() {
        // The two formats differ in both word and style, so the result shows which one was read.
        const ClipItem clip = richClip(QByteArray("<p><b>html</b></p>"), rtf("{\\i rtf}"));
        QCOMPARE(FormatConverter::markdown(clip), QStringLiteral("**html**"));
    }

    void htmlOverTheLimitFallsBackToRtf() {
        const QByteArray small = rtf("{\\i rtf}");
        // At exactly the limit the HTML is still used; one byte more and the RTF takes over, as
        // the next line checks.
        QCOMPARE(FormatConverter::markdown(richClip(paddedHtml(1'000'000, "html"), small)), QStringLiteral("**html**"));
        QCOMPARE(FormatConverter::markdown(richClip(paddedHtml(1'000'001, "html"), small)), QStringLiteral("*rtf*"));
        // RTF over the limit is not read either.
        QByteArray large = rtf("{\\i rtf}");
        // The padding goes in before the closing brace so that the document stays well formed and
        // only its size can rule it out. The document starts at 21 bytes, so 999,980 spaces are
        // added.
        large.insert(large.size() - 1, QByteArray(1'000'001 - large.size(), ' '));
        QCOMPARE(large.size(), 1'000'001);
        QCOMPARE(FormatConverter::markdown(richClip(std::nullopt, large)), std::nullopt);
        QCOMPARE(FormatConverter::cleanedRTF(richClip(std::nullopt, large)), std::nullopt);
    }

    void unreadableHtmlFallsBackToRtf() {
        // Not UTF-8: the second byte of a two-byte sequence is missing.
        const ClipItem clip = richClip(QByteArray("<p><b>caf\xc3(</b></p>"), rtf("{\\i rtf}"));
        // Markdown and cleaned RTF must make the same fallback choice, so both are checked on the
        // same clip.
        QCOMPARE(FormatConverter::markdown(clip), QStringLiteral("*rtf*"));
        const std::optional<QByteArray> cleaned = FormatConverter::cleanedRTF(clip);
        QVERIFY(cleaned);
        const std::optional<AttributedText> read = RichText::fromRTF(*cleaned);
        QVERIFY(read);
        QCOMPARE(describe(*read), QStringList{QStringLiteral("rtf|i|")});
    }

    // Both rows describe the same styled sentence, so one set of expectations serves them. RTF
    // counts font size in half-points, so \fs72 matches the 36pt in the HTML.
    void cleanedRtfUsesTheSystemFont_data() {
        QTest::addColumn<bool>("isHtml");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("html") << true
                              << QByteArray(
                                     "<p><span style=\"font-family:'DejaVu Serif',serif; font-size:36pt; "
                                     "color:#c00000; background-color:#ffff00\">Large <b>bold</b> text</span></p>");
        QTest::newRow("rtf") << false
                             << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\froman DejaVu Serif;}}"
                                           "{\\colortbl;\\red192\\green0\\blue0;}\\f0\\fs72\\cf1\\highlight1 "
                                           "Large {\\b bold} text}");
    }

    void cleanedRtfUsesTheSystemFont() {
        QFETCH(bool, isHtml);
        QFETCH(QByteArray, data);
        const ClipItem clip = isHtml ? richClip(data, std::nullopt) : richClip(std::nullopt, data);
        const std::optional<QByteArray> cleaned = FormatConverter::cleanedRTF(clip);
        QVERIFY(cleaned);
        // The raw bytes are searched because a leftover font or colour table entry could go
        // unnoticed in the runs read back below.
        QVERIFY(!cleaned->contains("DejaVu"));
        QVERIFY(!cleaned->contains("\\colortbl"));
        QVERIFY(!cleaned->contains("\\cf"));
        QVERIFY(!cleaned->contains("\\highlight"));
        const std::optional<AttributedText> read = RichText::fromRTF(*cleaned);
        QVERIFY(read);
        // Bold survives the cleaning while font, size and colours go, so the sentence still splits
        // into three runs.
        const QStringList expected = {QStringLiteral("Large ||"), QStringLiteral("bold|b|"), QStringLiteral(" text||")};
        QCOMPARE(describe(*read), expected);
        // The family is looked up when the test runs, since it differs between desktops.
        const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        for (const TextRun& run : read->runs) {
            QCOMPARE(run.attributes.fontFamily, family);
            // The reader's own default size, not the toolkit's screen size.
            QCOMPARE(run.attributes.pointSize, std::nullopt);
        }
    }

    void cleanedRtfKeepsDecorationAndLinks() {
        const ClipItem clip =
            richClip(std::nullopt, rtf("{\\uldb double} {\\ulwave wavy} {\\strike struck} {\\b\\i both} " +
                                       hyperlink("https://x.example/p?a=1&b=2", "{\\ul here}")));
        const std::optional<QByteArray> cleaned = FormatConverter::cleanedRTF(clip);
        QVERIFY(cleaned);
        const std::optional<AttributedText> read = RichText::fromRTF(*cleaned);
        QVERIFY(read);
        // The flags tell the underline styles apart: U is double, w wavy and u single. The
        // undecorated spaces between groups form runs of their own, and the link keeps its "&"
        // unchanged.
        const QStringList expected = {
            QStringLiteral("double|U|"),
            QStringLiteral(" ||"),
            QStringLiteral("wavy|w|"),
            QStringLiteral(" ||"),
            QStringLiteral("struck|s|"),
            QStringLiteral(" ||"),
            QStringLiteral("both|bi|"),
            QStringLiteral(" ||"),
            QStringLiteral("here|u|https://x.example/p?a=1&b=2"),
        };
        QCOMPARE(describe(*read), expected);
    }
};

QUILLFEN_TEST(FormatConverterTest)
#include "FormatConverterTest.moc"
