/*
 * Drives the conversions between AttributedText and HTML, RTF, QTextDocument and card markup, and
 * compares the results as text, as runs or through the strings that describe and
 * describeParagraphs make of them. A second group asks HtmlImportLimits::withinLimits about markup
 * at and past its budgets without importing it, and holds its reading of colspan against Qt's own
 * parser. RichText::fromHTML gives no value for input that is not HTML text, breaks a limit or
 * runs out of time. Tests that expect a value from it pass the long patience, so that a slow
 * machine is not taken for a refusal.
 */
#include "Util/RichText.h"
#include "Support/TestRegistry.h"
#include "Util/AttributedTextDescription.h"
#include "Util/HtmlImportLimits.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

namespace {

// Long enough for a loaded CI machine; only the time-out test wants an import to miss its time.
constexpr std::chrono::milliseconds patience = std::chrono::seconds(30);

// Writes the low byte of each UTF-16 code unit first, so 日 (U+65E5) becomes E5 65. A character
// beyond U+FFFF comes out as its two surrogates, each in the same byte order.
QByteArray utf16le(const QString& text, bool byteOrderMark) {
    QByteArray bytes = byteOrderMark ? QByteArray("\xff\xfe", 2) : QByteArray();
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The runs both round trips carry: a bold run with a font, an underlined italic link and a struck run.
struct SampleStyles {
    TextAttributes bold;
    TextAttributes link;
    TextAttributes struck;
};

// A newsletter as mail programs send it: a style sheet of classes and element names, including media rules, over
// tables nested inside tables.
QString emailWithStyleSheet() {
    QString sheet;
    // Each turn adds three rules, 180 in all. The second class is seven further on and wraps at
    // 60: c0 is paired with c7, and c53 with c0.
    for (int i = 0; i < 60; ++i) {
        sheet +=
            QStringLiteral(".c%1 td, .c%1 p { margin: 0; color: #333; font-size: 14px } a.c%1:hover { color: red }\n"
                           "table.c%1 .c%2 span { font-weight: bold }\n")
                .arg(i)
                .arg((i + 7) % 60);
    }
    sheet += QStringLiteral("@media only screen and (max-width: 600px) { .c1 td { width: 100% !important } }\n");
    QString cell = QStringLiteral("<p class=\"c3\" style=\"margin:0;color:#333\">Text <a class=\"c4\" "
                                  "href=\"https://example.org/item\">link</a> and <span class=\"c5\">more</span></p>");
    // The cell goes into each new table twice, so every level doubles the content. Four levels
    // make 16 paragraphs in 15 tables, and the four copies in the body bring that to 64 paragraphs
    // in 60 tables.
    for (int level = 0; level < 4; ++level) {
        cell = QStringLiteral("<table class=\"c%1\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\"><tr>"
                              "<td class=\"c%2\" valign=\"top\">%3</td><td class=\"c%4\">%3</td></tr></table>")
                   .arg(level)
                   .arg(level + 10)
                   .arg(cell)
                   .arg(level + 20);
    }
    return QStringLiteral("<html><head><style>") + sheet + QStringLiteral("</style></head><body>") + cell.repeated(4) +
           QStringLiteral("</body></html>");
}

// Attributes not named here keep their defaults, so a test can add to one of the styles
// afterwards.
SampleStyles sampleStyles(const QString& fontFamily, double pointSize, const QString& link) {
    SampleStyles styles;
    styles.bold.bold = true;
    styles.bold.fontFamily = fontFamily;
    styles.bold.pointSize = pointSize;
    styles.link.link = link;
    styles.link.underline = UnderlineStyle::single;
    styles.link.italic = true;
    styles.struck.strikethrough = StrikethroughStyle::single;
    return styles;
}

} // namespace

class RichTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsHtmlStyles() {
        const QByteArray html =
            "<html><body><p>a <b>b</b> <i>c</i> <u>d</u> <s>e</s> <a href=\"https://x.example/p\">f</a> "
            "<span style=\"font-weight:600\">g</span><span style=\"font-weight:500\">h</span></p>"
            "<p><b>i<br>j</b></p></body></html>";
        const std::optional<AttributedText> text = RichText::fromHTML(html, patience);
        QVERIFY(text);
        // Each entry is a run's text, its style letters and its link, parted by bars. A plain
        // space between two styled runs is a run of its own. Weight 600 counts as bold and 500
        // does not, a link comes back underlined, and the paragraph separator after h belongs to
        // the run before it. The line break between i and j stays inside one bold run.
        const QStringList expected = {
            QStringLiteral("a ||"),   QStringLiteral("b|b|"),
            QStringLiteral(" ||"),    QStringLiteral("c|i|"),
            QStringLiteral(" ||"),    QStringLiteral("d|u|"),
            QStringLiteral(" ||"),    QStringLiteral("e|s|"),
            QStringLiteral(" ||"),    QStringLiteral("f|u|https://x.example/p"),
            QStringLiteral(" ||"),    QStringLiteral("g|b|"),
            QStringLiteral("h\\n||"), QStringLiteral("i\\lj|b|"),
        };
        QCOMPARE(describe(*text), expected);
    }

    void readsHtmlFonts() {
        const std::optional<AttributedText> text =
            RichText::fromHTML("<p><span style=\"font-family:'DejaVu Serif',serif; font-size:18pt\">a</span>"
                               "<span style=\"font-size:24px\">b</span></p>",
                               patience);
        QVERIFY(text);
        QCOMPARE(text->runs.size(), 2);
        // Of the family list only the first name is kept, without its quotes.
        QCOMPARE(text->runs.at(0).attributes.fontFamily, QStringLiteral("DejaVu Serif"));
        QCOMPARE(text->runs.at(0).attributes.pointSize, 18.0);
        // 24 CSS pixels are 18 points at 96 pixels to the inch: 24 × 72 / 96 = 18.
        QCOMPARE(text->runs.at(1).attributes.pointSize, 18.0);
    }

    void decodesHtmlEncodings_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utf-8 without declaration") << QByteArray("<p>caf\xc3\xa9</p>") << QStringLiteral("café");
        // The bytes CF F0 E8 are not valid UTF-8, so the expected letters appear only if the
        // declared charset is followed.
        QTest::newRow("meta charset")
            << QByteArray("<html><head><meta charset=\"windows-1251\"></head><body>\xcf\xf0\xe8</body></html>")
            << QStringLiteral("При");
        QTest::newRow("utf-16 with byte-order mark")
            << utf16le(QStringLiteral("<p>日本</p>"), true) << QStringLiteral("日本");
        // With no mark, the bytes themselves have to give the encoding away: each ASCII character
        // of the markup is followed by a zero byte.
        QTest::newRow("utf-16 without byte-order mark")
            << utf16le(QStringLiteral("<p>日本</p>"), false) << QStringLiteral("日本");
    }

    void decodesHtmlEncodings() {
        QFETCH(QByteArray, html);
        QFETCH(QString, expected);
        const std::optional<AttributedText> text = RichText::fromHTML(html, patience);
        QVERIFY(text);
        QCOMPARE(text->string(), expected);
    }

    void rejectsWhatIsNotHtmlText_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::newRow("empty") << QByteArray();
        // FF and FE cannot occur anywhere in UTF-8, and nothing here declares another encoding.
        QTest::newRow("invalid utf-8") << QByteArray("<p>a\xff\xfe\xfd b</p>");
        // The length is given because the literal holds zero bytes; without it the array would end
        // after the first eight.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        // None of the elements is closed, so each adds a level and the last one goes past the
        // maximum.
        QTest::newRow("nested beyond the limits")
            << QByteArray("<b>").repeated(HtmlImportLimits::maximumDepth + 1) + QByteArray("x");
    }

    void rejectsWhatIsNotHtmlText() {
        QFETCH(QByteArray, html);
        QCOMPARE(RichText::fromHTML(html, patience), std::nullopt);
    }

    // Copied HTML names style sheets and images by address; the import must not read them. The control document
    // shows that Qt on its own would.
    void htmlImportLoadsNoResources() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile sheet(dir.filePath(QStringLiteral("style.css")));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        sheet.write("p { font-weight: bold; }");
        sheet.close();
        const QString sheetUrl = QUrl::fromLocalFile(sheet.fileName()).toString();
        // Both addresses go in through one arg call, so a percent sequence in the first cannot be
        // taken for the second placeholder.
        const QString html = QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head>"
                                            "<body><p>text<img src=\"%2\"></p></body></html>")
                                 .arg(sheetUrl, QUrl::fromLocalFile(dir.filePath(QStringLiteral("i.png"))).toString());

        QTextDocument control;
        control.setHtml(html);
        // The control has to come out bold. That proves the style sheet can be reached and applies
        // to the paragraph, so the plain run expected below cannot be put down to a wrong path.
        QVERIFY(RichText::fromDocument(control).runs.at(0).attributes.bold);

        const std::optional<AttributedText> text = RichText::fromHTML(html.toUtf8(), patience);
        QVERIFY(text);
        // The image leaves nothing behind either, neither a run nor a placeholder character.
        QCOMPARE(describe(*text), QStringList{QStringLiteral("text||")});
    }

    void importTimesOut() {
        const QByteArray html = QByteArray("<p>paragraph</p>").repeated(30000);
        // The same bytes import below with more time, so it is the clock that refuses them here
        // and not one of the limits.
        QCOMPARE(RichText::fromHTML(html, std::chrono::milliseconds(1)), std::nullopt);
        const std::optional<AttributedText> text = RichText::fromHTML(html, patience);
        QVERIFY(text);
        // The separators stand between paragraphs, not after each: 30,000 paragraphs have 29,999
        // of them.
        QCOMPARE(text->string().count(u'\n'), 29999);
    }

    // Documents that cannot be imported in time must not keep the imports from others: right after two of them (as
    // many as run at once), an ordinary document still imports.
    void importAfterOthers_data() {
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<int>("timeout");
        QTest::newRow("imports that ran out of time") << QByteArray("<p>paragraph</p>").repeated(200000) << 300;
        QTest::newRow("style sheets past the budget")
            << QByteArray("<style>") + QByteArray("p{color:red}</x>").repeated(1000) + QByteArray("</style><p>x")
            << 2000;
    }

    void importAfterOthers() {
        QFETCH(QByteArray, other);
        QFETCH(int, timeout);
        for (int i = 0; i < 2; ++i) {
            // Both imports have to give no value; if one succeeded, the check after the loop would
            // no longer follow two failures.
            QCOMPARE(RichText::fromHTML(other, std::chrono::milliseconds(timeout)), std::nullopt);
        }
        // A delay is accepted here but a refusal is not, so the ordinary document gets the full
        // patience.
        const std::optional<AttributedText> text = RichText::fromHTML("<p>a <b>b</b></p>", patience);
        QVERIFY(text);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(describe(*text), (QStringList{QStringLiteral("a ||"), QStringLiteral("b|b|")}));
    }

    // Each row sits at a limit or just past it; the shapes past a limit are those that keep Qt's importer busy.
    void importLimits_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("within");
        const auto repeat = [](const char* part, int times) { return QString::fromLatin1(part).repeated(times); };
        const int depth = HtmlImportLimits::maximumDepth;
        QTest::newRow("ordinary page")
            << QStringLiteral("<html><head><style>p { margin: 0 } .x, .y { color: red }</style></head><body>"
                              "<div><p>a <b>b</b><br><img src=x.png></p><ul><li>one<li>two</ul>"
                              "<table><tr><td colspan=2>x</td></tr><tr><td>y<td>z</table></div></body></html>")
            << true;
        // No span is closed, so the number of spans is the depth. The limit itself passes and one
        // more does not, which pins the comparison to the exact value.
        QTest::newRow("nesting at the limit") << repeat("<span>", depth) << true;
        QTest::newRow("nesting past the limit") << repeat("<span>", depth + 1) << false;
        // 2,000 elements in all, but never more than two open at once: depth is what counts here,
        // not the number of elements.
        QTest::newRow("closed elements unwind") << repeat("<div><b>x</b></div>", 1000) << true;
        // Only the div has an end tag. If that tag closed the div alone, the b and i would stay
        // open and every repeat would add two levels.
        QTest::newRow("end tag closes those inside") << repeat("<div><b><i>x</div>", 1000) << true;
        // The depth is (limit − 10) + 20, ten past the limit. If each unmatched end tag took a
        // level off, the hundred in the middle would hide that.
        QTest::newRow("unmatched end tags close nothing")
            << repeat("<b>", depth - 10) + repeat("</i>", 100) + repeat("<b>", 20) << false;
        QTest::newRow("self-closing slash still nests") << repeat("<b/>", depth + 1) << false;
        // Neither the void elements nor the p, li, tr and td without end tags may leave a level
        // behind at each repeat. The 900 images and 900 list items also stay below their own
        // limits of 1,000 and 4,000.
        QTest::newRow("void and self-ending elements stay flat")
            << repeat("<br><img src=a><p>x<li>y<tr><td>z", 900) << true;
        QTest::newRow("comments hide tags")
            << QStringLiteral("<!--") + repeat("<b>", 1000) + QStringLiteral("-->") << true;
        // A comment hides its tags, a script element does not. The spans alone are one past the
        // limit, whether or not the script takes a level itself.
        QTest::newRow("tags in a script count")
            << QStringLiteral("<script>") + repeat("<span>", depth + 1) + QStringLiteral("</script>") << false;
        QTest::newRow("list at the limit") << QStringLiteral("<ul>") + repeat("<li>x", 4000) << true;
        QTest::newRow("list past the limit") << QStringLiteral("<ul>") + repeat("<li>x", 4001) << false;
        // Each list of 3,000 items would pass by itself. Closing a list does not reset the count,
        // so the document has 6,000 items against a limit of 4,000.
        QTest::newRow("lists add up") << QStringLiteral("<ol>") + repeat("<li>x", 3000) + QStringLiteral("</ol><ol>") +
                                             repeat("<li>x", 3000)
                                      << false;
        QTest::newRow("images at the limit") << repeat("<img src=a.png>", 1000) << true;
        QTest::newRow("images past the limit") << repeat("<img src=a.png>", 1001) << false;
        const QString row = QStringLiteral("<tr>") + repeat("<td>x</td>", 400) + QStringLiteral("</tr>");
        // 500 rows of 400 cells make 200,000 cells, which still pass; the 501st row in the next
        // case makes 200,400.
        QTest::newRow("table at the limit") << QStringLiteral("<table>") + row.repeated(500) << true;
        QTest::newRow("table past the limit") << QStringLiteral("<table>") + row.repeated(501) << false;
        // Only three cells are written, but the first sets the width for all rows: 3 × 99,999 =
        // 299,997 cells.
        QTest::newRow("wide colspan widens every row")
            << QStringLiteral("<table><tr><td colspan=\"99999\">x<tr><td>y<tr><td>z</table>") << false;
        // The > inside the quoted title must not end the tag. If it did, the colspan would go
        // unseen and the table would count as a single cell.
        QTest::newRow("colspan behind a quoted >")
            << QStringLiteral("<table><tr><td title=\"a>b\" colspan=300000>x</table>") << false;
        // Each cell that spans rows moves the cells below it right: rows of one cell make a square grid, and each
        // of those cells is merged over the whole of it.
        const QString spanningRow = QStringLiteral("<tr><td rowspan=9999>x");
        // The grid of 200 by 200 has 40,000 cells, well within the cell limit, so it is the
        // merging that is bounded here. 200 cells, each merged over the 40,000, make 8,000,000;
        // with 201 rows it is 201 × 201 × 201 = 8,120,601.
        QTest::newRow("rowspans at the limit") << QStringLiteral("<table>") + spanningRow.repeated(200) << true;
        QTest::newRow("rowspans past the limit") << QStringLiteral("<table>") + spanningRow.repeated(201) << false;
        QTest::newRow("rows without a table") << spanningRow.repeated(201) << false;
        // 150 rows on either side of the table tag are each within the limit; only their sum of
        // 300 is past it, so the tag must not start a new count.
        QTest::newRow("rows split by table tags add up")
            << spanningRow.repeated(150) + QStringLiteral("<table>") + spanningRow.repeated(150) << false;
        // The script is never closed, so the rows after it have to count with those before: 100 +
        // 101 = 201.
        QTest::newRow("rows after a script without its end")
            << spanningRow.repeated(100) + QStringLiteral("<script>") + spanningRow.repeated(101) << false;
        // The rows count whether the table tag is read as a tag or swallowed by the end tag in
        // front of it, which runs on to the next >.
        QTest::newRow("table behind an end tag cut short")
            << QStringLiteral("<b>q</b<table>") + spanningRow.repeated(201) << false;
        QTest::newRow("rowspans the importer reads past odd markup")
            << QStringLiteral("<table>") + spanningRow.repeated(150) + QStringLiteral("<ts") + spanningRow.repeated(150)
            << false;
        // 448 rows make a grid of 448 × 448 = 200,704 cells, just over 200,000; 447 rows would
        // make 199,809.
        QTest::newRow("rowspans past the cell limit") << QStringLiteral("<table>") + spanningRow.repeated(448) << false;
        // 224 rows in each section make the same 448, so going from head to body must not start
        // the count again.
        QTest::newRow("rowspans in head and body add up")
            << QStringLiteral("<table><thead>") + spanningRow.repeated(224) + QStringLiteral("</thead><tbody>") +
                   spanningRow.repeated(224) + QStringLiteral("</tbody></table>")
            << false;
        // The th covers its own row and the next, so each pair of rows is two columns wide and the
        // 1,000 rows hold 2,000 cells. If a span were kept after its last row, each pair would
        // push the next one further right and the width would keep growing.
        QTest::newRow("rowspans that end free their columns")
            << QStringLiteral("<table>") + repeat("<tr><th rowspan=2>a<td>b<tr><td>c", 500) << true;
        // The first cell covers 400 columns in all 500 rows, so each y lands in column 401: 500 ×
        // 401 = 200,500 cells. If the covered columns were not passed over, the table would stay
        // 400 wide, with exactly 200,000 cells, and would be let through.
        QTest::newRow("a spanned column is passed over with its width")
            << QStringLiteral("<table><tr><td colspan=400 rowspan=600>x") + repeat("<tr><td>y", 499) << false;
        QTest::newRow("rowspan with a plus sign")
            << QStringLiteral("<table>") + repeat("<tr><td rowspan=\"+9999\">x", 448) << false;
        QTest::newRow("colspan with a plus sign")
            << QStringLiteral("<table><tr><td colspan=\" +300000\">x</table>") << false;
        // Spellings the importer reads as a number, past the budget once ten rows are under the cell.
        const QString nineRows = repeat("<tr><td>y", 9);
        // Reference 52 is the digit 4 and 48 is 0, so the value is 40,000 and ten rows make
        // 400,000 cells. Read as no number, the cell would be one column wide and the table would
        // pass.
        QTest::newRow("colspan in decimal references")
            << QStringLiteral("<table><tr><td colspan=\"&#52;&#48;&#48;&#48;&#48;\">x") + nineRows << false;
        QTest::newRow("colspan in hexadecimal references")
            << QStringLiteral("<table><tr><td colspan=\"&#x34;&#x30;&#x30;&#x30;&#x30;\">x") + nineRows << false;
        QTest::newRow("rowspans in references")
            << QStringLiteral("<table>") + repeat("<tr><td rowspan=&#57;&#57;&#57;&#57;>x", 448) << false;
        // Reference 111 is the letter o. Attribute names have to be decoded before they are
        // compared, not only their values.
        QTest::newRow("rowspan named in references")
            << QStringLiteral("<table>") + repeat("<tr><td r&#111;wspan=9999>x", 448) << false;
        // Reference 97 is a and hexadecimal 64 is d, so element names need the same decoding.
        QTest::newRow("table and cells named in references")
            << QStringLiteral("<t&#97;ble><tr><t&#x64; colspan=40000>x") + nineRows << false;
        QTest::newRow("white space after <")
            << QStringLiteral("< table>< tr>< td colspan=40000>x") + repeat("< tr>< td>y", 9) << false;
        // The attribute's name ends in a quote and its value is the quoted >, so the tag goes on
        // to the colspan. A reader that took the first quote as the start of a string would pair
        // the quotes wrongly, end the tag at the > and miss the span.
        QTest::newRow("a quote inside an attribute name")
            << QStringLiteral("<table><tr><td a\"=\">\" colspan=40000>x") + nineRows << false;
        // The importer reads an end tag to its ">", over the "<" of what looks like the next tag.
        QTest::newRow("table after an end tag read to its >")
            << QStringLiteral("<b>q</b<i title=\"><table><tr><td colspan=1000>x") + repeat("<tr><td>y", 200) +
                   QStringLiteral("\">")
            << false;
        // 100 rules over 1,000 elements make 100,000 pairs and pass; the next case has 1,000 rules
        // over 2,000 elements, which is 2,000,000.
        QTest::newRow("style work within the budget") << QStringLiteral("<style>") + repeat("p{margin:0}", 100) +
                                                             QStringLiteral("</style>") + repeat("<p>x", 1000)
                                                      << true;
        QTest::newRow("style work past the budget")
            << QStringLiteral("<style>") + repeat("p{}", 1000) + QStringLiteral("</style>") + repeat("<p>x", 2000)
            << false;
        // Style sheets the importer spends far more on than rules times elements: each shape below keeps it busy for
        // seconds to minutes.
        const QString twentyAttributes = repeat(" a=v", 19) + QStringLiteral(" b=v");
        // The last part, span[b], matches each of the hundred spans, and finding b means passing
        // the nineteen attributes before it. Only then are the ancestors searched for zz, which no
        // element has.
        QTest::newRow("selector chains over nested elements with many attributes")
            << QStringLiteral("<style>") + repeat("[zz] [zz] [zz] [zz] [zz] [zz] [zz] [zz] span[b]{color:red}\n", 150) +
                   QStringLiteral("</style>") + (QStringLiteral("<div") + twentyAttributes + u'>').repeated(30) +
                   (QStringLiteral("<span") + twentyAttributes + u'>').repeated(100) + repeat("<b>x</b>", 40)
            << false;
        // The spans have the attribute b, so the ten tests for it hold on each ancestor span and
        // only the eleventh, for zz, fails.
        QTest::newRow("attribute parts over elements with many attributes")
            << QStringLiteral("<style>") + repeat("[b][b][b][b][b][b][b][b][b][b][zz] span{color:red}\n", 20) +
                   QStringLiteral("</style>") + (QStringLiteral("<span") + twentyAttributes + u'>').repeated(40) +
                   repeat("<b>x</b>", 40)
            << false;
        // 1,000 rules over ten paragraphs are only 10,000 pairs, a tenth of what passes above. The
        // refusal has to come from the 1,000 end tags inside the style text.
        QTest::newRow("one style text parsed at every unmatched end tag")
            << QStringLiteral("<style>") + repeat("p{color:red}</x>", 1000) + QStringLiteral("</style>") +
                   repeat("<p>x", 10)
            << false;
        // There is no i element, so each b may be compared with all the siblings before it. For
        // 2,000 of them that is about two million comparisons a rule, though rules times elements
        // is only 20,000.
        QTest::newRow("sibling selectors over many siblings")
            << QStringLiteral("<style>") + repeat("i ~ b{color:red}\n", 10) + QStringLiteral("</style><div>") +
                   repeat("<b>x</b>", 2000)
            << false;
        QTest::newRow("many style elements over nested elements")
            << repeat("<style>p{}</style>", 4000) + repeat("<span>", 100) + repeat("<b>x</b>", 200) << false;
        // The needle starts with b and the value holds nothing but a, so no search can end early
        // with a match.
        QTest::newRow("a long value searched for a long needle")
            << QStringLiteral("<style>") +
                   (QStringLiteral("[x*=\"b") + QString(200, u'a') + QStringLiteral("\"] span{color:red}\n"))
                       .repeated(5) +
                   QStringLiteral("</style>") +
                   (QStringLiteral("<span x=\"") + QString(2000, u'a') + u'"' + u'>').repeated(20) +
                   repeat("<b>x</b>", 20)
            << false;
        const QString longName(4000, u'q');
        // 20 rules over 60 elements are only 1,200 pairs. What has to weigh here is the length of
        // the names, 4,000 letters in both the selectors and the tags.
        QTest::newRow("long element names in selector chains")
            << QStringLiteral("<style>") +
                   (QStringLiteral("i i i ") + longName + QStringLiteral("{color:red}\n")).repeated(20) +
                   QStringLiteral("</style>") + (u'<' + longName + u'>').repeated(40) + repeat("<b>x</b>", 20)
            << false;
        // References 123 and 125 are the braces, so this is the style text of the unmatched end
        // tag case in another spelling and has to cost as much.
        QTest::newRow("style text spelled in character references")
            << QStringLiteral("<style>") + repeat("p&#123;color:red&#125;</x>", 1000) + QStringLiteral("</style>") +
                   repeat("<p>x", 10)
            << false;
        // There is no style element here, so the attribute's own text has to count: 300,000
        // escapes of three characters each.
        QTest::newRow("escapes in a style attribute")
            << QStringLiteral("<p style=\"") + repeat("\\41", 300000) + QStringLiteral("\">x</p>") << false;
        // HTML has no content in these, but the importer nests what follows inside them.
        QTest::newRow("empty elements the importer nests") << repeat("<wbr>", depth + 1) << false;
        QTest::newRow("options the importer nests") << repeat("<option>x", depth + 1) << false;
        // What the importer never reads, or reads cheaply, costs nothing.
        QTest::newRow("media rules for another device")
            << QStringLiteral("<style>") + repeat("@media (max-width: 600px) { .a > .b {color:red} }\n", 50) +
                   QStringLiteral("</style>") + repeat("<div class=\"a b\" x=1 y=2>", 10) +
                   repeat("<span class=b>x</span>", 2000)
            << true;
        // No span has the class, so the last part fails at once and the eight parts before it need
        // no look at the ancestors. That keeps 150 rules over 460 elements cheap.
        QTest::newRow("selectors whose last part no element has")
            << QStringLiteral("<style>") + repeat("q q q q q q q q span.missing{color:red}\n", 150) +
                   QStringLiteral("</style>") + repeat("<div>", 60) + repeat("<span>x</span>", 400)
            << true;
        // The counterpart to the refusals above: 180 rules and a media rule over 60 nested tables
        // are ordinary mail and have to stay within the budget.
        QTest::newRow("an e-mail's style sheet") << emailWithStyleSheet() << true;
        // Word writes its style sheet inside a comment, which the importer skips.
        QTest::newRow("a style sheet inside a comment")
            << QStringLiteral("<style><!--") + repeat("p.MsoNormal, li.MsoNormal {margin:0cm; font-size:11pt}\n", 300) +
                   QStringLiteral("--></style>") + repeat("<p class=MsoNormal>x</p>", 7000)
            << true;
        // Tags cut off by the end of the text.
        QTest::newRow("bare <style") << QStringLiteral("<style") << true;
        QTest::newRow("bare <script") << QStringLiteral("<script") << true;
        // The quote is never closed, so the search for the end of the tag has to stop at the end
        // of the text and still let the document through.
        QTest::newRow("<style with an open attribute") << QStringLiteral("<style media=\"screen") << true;
        QTest::newRow("<script ending in a name") << QStringLiteral("<p>x</p><script async") << true;
        QTest::newRow("cut-off end tag") << QStringLiteral("<b>x</") << true;
        // There is no value after the equals sign, so the cell must not count as a wide one.
        QTest::newRow("cut-off colspan") << QStringLiteral("<table><tr><td colspan=") << true;
        // The style element comes last and is never closed, yet its rules apply to the paragraphs
        // before it. 1,000 rules over 2,000 elements is the same work as in the case past the
        // budget above.
        QTest::newRow("style without its end still counts")
            << repeat("<p>x", 2000) + QStringLiteral("<style>") + repeat("p{}", 1000) << false;
    }

    void importLimits() {
        QFETCH(QString, html);
        QFETCH(bool, within);
        QCOMPARE(HtmlImportLimits::withinLimits(html), within);
    }

    // The guard reads a cell's colspan as the importer does: each row's premise is checked against Qt's own import,
    // then the guard must count the span it read over 201 rows, past the budget only where Qt reads 1000.
    void readsSpansAsTheImporter_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("span");
        QTest::newRow("plain") << QStringLiteral("<td colspan=1000>") << 1000;
        QTest::newRow("decimal references") << QStringLiteral("<td colspan=\"&#49;&#48;&#48;&#48;\">") << 1000;
        QTest::newRow("hexadecimal references") << QStringLiteral("<td colspan=&#x31;&#X30;&#x30;&#x30;>") << 1000;
        // The four digits come from four spellings: reference 49 with leading zeros is 1, the
        // hexadecimal one with a second prefix and the one with a plus sign are 0 each, and the
        // last 0 is written plainly.
        QTest::newRow("references with zeros and prefixes")
            << QStringLiteral("<td colspan=\"&#0000049;&#x0x30;&#+48;0\">") << 1000;
        // References 32, 43 and 10 are a space, a plus sign and a line feed, so after decoding
        // this is the sign and spaces case below.
        QTest::newRow("references to a sign and spaces")
            << QStringLiteral("<td colspan=\"&#32;&#43;1000&#10;\">") << 1000;
        QTest::newRow("sign and spaces") << QStringLiteral("<td colspan=\" +1000 \">") << 1000;
        QTest::newRow("single quotes") << QStringLiteral("<td colspan='1000'>") << 1000;
        QTest::newRow("spaces around =") << QStringLiteral("<td colspan = 1000>") << 1000;
        QTest::newRow("upper case") << QStringLiteral("<TD COLSPAN=1000>") << 1000;
        QTest::newRow("name in references") << QStringLiteral("<td colsp&#97;n=1000>") << 1000;
        QTest::newRow("quoted name") << QStringLiteral("<td \"colspan\"=1000>") << 1000;
        QTest::newRow("tag in references") << QStringLiteral("<t&#100; colspan=1000>") << 1000;
        QTest::newRow("space after <") << QStringLiteral("< td colspan=1000>") << 1000;
        QTest::newRow("quote inside an earlier name") << QStringLiteral("<td a\"=\">\" colspan=1000>") << 1000;
        QTest::newRow("self-closing") << QStringLiteral("<td colspan=1000/>") << 1000;
        // What the importer reads as no number, or not at all.
        QTest::newRow("references in single quotes") << QStringLiteral("<td colspan='&#49;&#48;&#48;&#48;'>") << 1;
        // The last reference has no semicolon and is not decoded, so the value is no number and
        // the cell falls back to one column.
        QTest::newRow("reference without ;") << QStringLiteral("<td colspan=\"&#49;&#48;&#48;&#48\">") << 1;
        // One leading zero more than in the accepted reference above, and the importer no longer
        // decodes it.
        QTest::newRow("reference over nine characters") << QStringLiteral("<td colspan=\"&#00000049;000\">") << 1;
        QTest::newRow("named space") << QStringLiteral("<td colspan=\"&nbsp;1000\">") << 1;
        // U+3000 is the ideographic space. Unlike the plain space and the line feed above, it is
        // not skipped in front of a number.
        QTest::newRow("wide space") << QStringLiteral("<td colspan=\"&#x3000;1000\">") << 1;
        QTest::newRow("trailing letter") << QStringLiteral("<td colspan=\"1000x\">") << 1;
        // A slash in front of the attribute hides it from the importer, while the one after it in
        // the self-closing case does no harm.
        QTest::newRow("after a slash") << QStringLiteral("<td / colspan=1000>") << 1;
        // Hexadecimal 2D is the minus sign, and a negative number gives the cell one column.
        QTest::newRow("minus sign reference") << QStringLiteral("<td colspan=\"&#x2D;1000\">") << 1;
        QTest::newRow("code point past UTF-16") << QStringLiteral("<td colspan=\"&#xA1D400;\">") << 1;
    }

    void readsSpansAsTheImporter() {
        QFETCH(QString, cell);
        QFETCH(int, span);
        QTextDocument document;
        document.setHtml(QStringLiteral("<table><tr>") + cell + QStringLiteral("x</table>"));
        const QList<QTextFrame*> frames = document.rootFrame()->childFrames();
        // Just one table has to come out. A cell that upsets the table's structure fails here,
        // before the guard is asked.
        QCOMPARE(frames.size(), 1);
        auto* table = qobject_cast<QTextTable*>(frames.first());
        QVERIFY(table);
        // This settles that the row's span is what Qt reads, so that a mismatch below is the
        // guard's.
        QCOMPARE(table->columns(), span);

        // The rows come first, so that nothing the cell leaves open can hide them.
        const QString rows = QStringLiteral("<table>") + QStringLiteral("<tr><td>y").repeated(200);
        // With the cell's own row there are 201. A span of 1,000 makes 201,000 cells and has to be
        // refused, while a span of 1 makes 201 and has to pass, so a guard that reads the span
        // differently from Qt fails in either direction.
        QCOMPARE(HtmlImportLimits::withinLimits(rows + QStringLiteral("<tr>") + cell + QStringLiteral("x")),
                 qint64(span) * 201 <= HtmlImportLimits::maximumTableCells);
    }

    void documentRoundTrip_data() {
        QTest::addColumn<int>("fonts");
        QTest::newRow("every style") << 0;
        // Each paragraph in a font of its own, as a document may name thousands: each comes back as its own.
        QTest::newRow("a font for each of 150,000 paragraphs") << 150000;
    }
    void documentRoundTrip() {
        QFETCH(int, fonts);
        SampleStyles styles = sampleStyles(QStringLiteral("DejaVu Sans"), 11, QStringLiteral("https://example.com"));
        // Here the struck run carries a wavy underline as well; the HTML round trip uses the style
        // without it.
        styles.struck.underline = UnderlineStyle::wavy;
        AttributedText text;
        text.append(QStringLiteral("one\ntwo"), styles.bold);
        text.append(QStringLiteral("link"), styles.link);
        text.append(QStringLiteral("\n"), TextAttributes{});
        text.append(QStringLiteral("x\u2028y"), styles.struck);
        for (int i = 0; i < fonts; ++i) {
            TextAttributes own;
            own.fontFamily = QStringLiteral("Family %1").arg(i);
            text.append(QStringLiteral("\nparagraph %1").arg(i), own);
        }

        QTextDocument document;
        RichText::toDocument(text, document);
        // The newline in the first run and the one after the link split the fixed text into three
        // blocks. U+2028 breaks a line inside a block and adds none, and each paragraph with its
        // own font brings one newline and so one block.
        QCOMPARE(document.blockCount(), 3 + fonts);
        QCOMPARE(RichText::fromDocument(document), text);
    }

    // What the editor hands back as HTML reads as the same text: runs of spaces, empty paragraphs, markup characters,
    // links and fonts survive.
    void htmlRoundTrip() {
        // The link holds an ampersand and double quotes, which would end the attribute early if
        // written unescaped. The half point would show up any rounding of the size.
        const SampleStyles styles =
            sampleStyles(QStringLiteral("DejaVu Serif"), 13.5, QStringLiteral("https://example.org/q?a=1&b=\"2\""));
        AttributedText text;
        // HTML folds runs of spaces and drops those at the start of a paragraph, and the two
        // newlines leave an empty paragraph between them. Each of these is lost unless the writer
        // takes care of it.
        text.append(QStringLiteral("  two  spaces & <tags>\n\n"), TextAttributes{});
        text.append(QStringLiteral("bold"), styles.bold);
        text.append(QStringLiteral(" "), TextAttributes{});
        text.append(QStringLiteral("link"), styles.link);
        // A line break is written bare, so it reads back without the decoration around it.
        text.append(QStringLiteral("\tx"), styles.struck);
        text.append(QStringLiteral("\u2028"), TextAttributes{});
        text.append(QStringLiteral("y"), styles.struck);

        const QByteArray html = RichText::toHTML(text);
        QVERIFY2(html.contains("<meta charset=\"utf-8\">"), html.constData());
        const std::optional<AttributedText> read = RichText::fromHTML(html, patience);
        QVERIFY(read);
        // The descriptions are compared first because a mismatch then prints the runs in readable
        // form; the line after it compares the texts themselves.
        QVERIFY2(describe(*read) == describe(text), qPrintable(describe(*read).join(QLatin1String(" / "))));
        QCOMPARE(*read, text);
    }

    // A generic family is written as the keyword it is: quoted, a browser looks for a font of that name and falls
    // back to its default. Either way the family reads back as it was.
    void htmlFontFamilies_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("written");
        QTest::newRow("sans-serif") << QStringLiteral("sans-serif") << QStringLiteral("font-family: sans-serif;");
        QTest::newRow("serif") << QStringLiteral("serif") << QStringLiteral("font-family: serif;");
        // The keyword is recognised in spite of its capital but written as it came, so that the
        // family reads back unchanged.
        QTest::newRow("monospace in capitals")
            << QStringLiteral("Monospace") << QStringLiteral("font-family: Monospace;");
        QTest::newRow("system-ui") << QStringLiteral("system-ui") << QStringLiteral("font-family: system-ui;");
        QTest::newRow("named font") << QStringLiteral("DejaVu Sans") << QStringLiteral("font-family: 'DejaVu Sans';");
        // The whole name decides: generic words within a longer name do not make it a keyword, and
        // in the next case neither does being a single word.
        QTest::newRow("named font with a generic word")
            << QStringLiteral("Noto Sans Mono") << QStringLiteral("font-family: 'Noto Sans Mono';");
        QTest::newRow("one-word named font") << QStringLiteral("Arial") << QStringLiteral("font-family: 'Arial';");
    }

    void htmlFontFamilies() {
        QFETCH(QString, family);
        QFETCH(QString, written);
        TextAttributes attributes;
        attributes.fontFamily = family;
        AttributedText text;
        text.append(QStringLiteral("text"), attributes);
        const QByteArray html = RichText::toHTML(text);
        QVERIFY2(html.contains(written.toUtf8()), html.constData());
        const std::optional<AttributedText> read = RichText::fromHTML(html, patience);
        QVERIFY(read);
        // If the import gave no runs, value(0) returns a default one, so the comparison fails
        // instead of reading past the end.
        QCOMPARE(read->runs.value(0).attributes.fontFamily, family);
    }

    // Headings and lists of a page copied in Chromium, and nested ordered lists, survive every form a clip's rich
    // text takes: HTML and RTF saved by the editor, the editor's document, and the markup of the card and preview.
    void structureSurvivesEveryForm_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("expected");
        QFile page(QStringLiteral(QUILLFEN_TEST_DATA "/chromium-page.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QByteArray chromium = page.readAll();
        // Each entry is a paragraph's text, a bar and its structure: a heading level, or a list
        // marker with its depth. Nothing after the bar means an ordinary paragraph.
        const QStringList chromiumParagraphs = {
            QStringLiteral("Quarterly notes|h1"),
            QStringLiteral("The budget is final and the plan is online.|"),
            QStringLiteral("Hire two engineers|disc1"),
            QStringLiteral("Ship the new build|disc1"),
            QStringLiteral("Close the old office|disc1"),
            QStringLiteral("Questions go to the team.|"),
        };
        const QByteArray nested = "<h3>Steps</h3><ol><li>one</li><li>two<ul type=\"square\"><li>inner</li></ul></li>"
                                  "<li>three</li></ol><ol type=\"a\"><li>alpha</li></ol><p>end</p>";
        // The inner list sits one level down, hence square2, and the item after it returns to
        // decimal1. The lettered list is not nested in the first one, so it is at level 1 again.
        const QStringList nestedParagraphs = {
            QStringLiteral("Steps|h3"),      QStringLiteral("one|decimal1"),   QStringLiteral("two|decimal1"),
            QStringLiteral("inner|square2"), QStringLiteral("three|decimal1"), QStringLiteral("alpha|lowerAlpha1"),
            QStringLiteral("end|"),
        };
        // These names are compared as text in the test, where the last one has no branch of its
        // own: a name that matches none of the others is treated as styled markup.
        for (const char* form : {"html", "rtf", "editor document", "styled markup"}) {
            QTest::addRow("Chromium page, %s", form) << chromium << QString::fromLatin1(form) << chromiumParagraphs;
            QTest::addRow("nested lists, %s", form) << nested << QString::fromLatin1(form) << nestedParagraphs;
        }
    }

    void structureSurvivesEveryForm() {
        QFETCH(QByteArray, html);
        QFETCH(QString, form);
        QFETCH(QStringList, expected);
        const std::optional<AttributedText> source = RichText::fromHTML(html, patience);
        QVERIFY(source);
        // Checked before any conversion, so that a structure lost in the first import is not
        // blamed on the form under test.
        QCOMPARE(describeParagraphs(*source), expected);
        std::optional<AttributedText> read;
        QTextDocument document;
        if (form == QLatin1String("html")) {
            read = RichText::fromHTML(RichText::toHTML(*source), patience);
        } else if (form == QLatin1String("rtf")) {
            read = RichText::fromRTF(RichText::toRTF(*source));
        } else if (form == QLatin1String("editor document")) {
            RichText::toDocument(*source, document);
            read = RichText::fromDocument(document);
        } else {
            // The card markup is read by Qt's own setHtml and not by fromHTML, so the import
            // limits and the time-out play no part in this form.
            document.setHtml(RichText::toStyledMarkup(*source));
            read = RichText::fromDocument(document);
        }
        QVERIFY(read);
        QCOMPARE(describeParagraphs(*read), expected);
        // List markers are structure and must not turn up as characters in the text, nor may any
        // text go missing on the way.
        QCOMPARE(read->string(), source->string());
    }

    // The cards' markup: emphasis, decoration and links only, runs of spaces kept, line breaks as <br>.
    void styledMarkup() {
        AttributedText text;
        TextAttributes bold;
        bold.bold = true;
        // The font is there to be left out: the expected markup has no trace of it.
        bold.fontFamily = QStringLiteral("DejaVu Serif");
        TextAttributes link;
        link.link = QStringLiteral("https://example.org/?a=1&b=2");
        link.underline = UnderlineStyle::single;
        TextAttributes both;
        both.italic = true;
        both.strikethrough = StrikethroughStyle::single;
        // Of the two spaces the first stays plain and the second becomes a non-breaking one, which
        // keeps HTML from folding them.
        text.append(QStringLiteral("a  "), TextAttributes{});
        text.append(QStringLiteral("b <c>"), bold);
        text.append(QStringLiteral(" "), TextAttributes{});
        text.append(QStringLiteral("link"), link);
        // The paragraph separator and the line separator both become a br element. The space
        // between them and the word starts a line, where HTML would drop a plain one, so it is
        // written as non-breaking.
        text.append(QStringLiteral("\n two\u2028"), TextAttributes{});
        text.append(QStringLiteral("gone"), both);
        // Tags nest in a fixed order, the link outside its underline and italic outside
        // strikethrough, and each run closes its own before the next one starts.
        QCOMPARE(
            RichText::toStyledMarkup(text),
            QStringLiteral("a &nbsp;<b>b &lt;c&gt;</b> <a href=\"https://example.org/?a=1&amp;b=2\"><u>link</u></a>"
                           "<br>&nbsp;two<br><i><s>gone</s></i>"));
    }
};

QUILLFEN_TEST(RichTextTest)
#include "RichTextTest.moc"
