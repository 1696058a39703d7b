/*
 * Tests the three strings a clip derives from its fields: displayTitle for a short label,
 * plainText for its content as text, and searchableText for matching. Each has a table of clips
 * and expected results, and a slot that calls the one method and compares. The tables fix the
 * fallbacks between fields, where text is cut, and how file references become names or paths.
 */
#include "Models/ClipItem.h"
#include "Support/TestRegistry.h"

#include <QTest>

namespace {

using OptionalText = std::optional<QString>;

// Without a second argument the text is absent, which some rows need to tell apart from an empty
// string.
ClipItem clip(ClipType type, OptionalText text = std::nullopt) {
    ClipItem item;
    item.type = type;
    item.text = std::move(text);
    return item;
}

ClipItem fileClip(QStringList urls) {
    ClipItem item = clip(ClipType::file);
    item.fileURLs = std::move(urls);
    return item;
}

// The count is in units, and one unit may be several UTF-16 code units, such as an emoji with a
// skin tone. A count of zero gives an empty string.
QString repeated(const QString& unit, int count) {
    QString result;
    for (int i = 0; i < count; ++i) {
        result += unit;
    }
    return result;
}

} // namespace

class ClipItemTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void displayTitle_data() {
        QTest::addColumn<ClipItem>("item");
        QTest::addColumn<QString>("title");

        const QString thumbsUp = QString::fromUtf8("\U0001F44D\U0001F3FD"); // with skin tone: one character
        const QString flag = QString::fromUtf8("\U0001F1EB\U0001F1F7");     // regional-indicator pair
        const QString decomposed = QString::fromUtf8("e\u0301");            // e + combining acute
        // There is no line with content, so the title falls back to the label of the type.
        QTest::newRow("three line feeds") << clip(ClipType::text, "\n\n\n") << "Text";
        QTest::newRow("rich text without text") << clip(ClipType::richText) << "Rich Text";
        QTest::newRow("leading empty lines") << clip(ClipType::text, "\n\nthird\nfourth") << "third";
        // CR LF, U+2028 and U+0085 all end a line, so the first line that is not empty is "one".
        QTest::newRow("CR LF and other breaks") << clip(ClipType::text, "\r\n\u2028\u0085one\r\ntwo") << "one";
        // A line of blanks is not empty: it is chosen before "next" and is not trimmed.
        QTest::newRow("line of blanks") << clip(ClipType::text, "\n   \nnext") << "   ";
        QTest::newRow("100 characters") << clip(ClipType::text, repeated("a", 100)) << repeated("a", 60);
        // The limit of 60 counts characters as a reader sees them. One thumbs-up is four UTF-16
        // units, so this title is 240 units long; a limit of 60 units would keep just 15 of them.
        QTest::newRow("60 emoji kept whole")
            << clip(ClipType::text, repeated(thumbsUp, 60) + "\nx") << repeated(thumbsUp, 60);
        QTest::newRow("70 emoji cut at 60") << clip(ClipType::text, repeated(thumbsUp, 70)) << repeated(thumbsUp, 60);
        // The letter takes one of the 60 places and leaves 59 for flags. Each flag is a pair of
        // regional indicators, and the cut must not split a pair.
        QTest::newRow("flags after a letter")
            << clip(ClipType::text, "x" + repeated(flag, 70)) << "x" + repeated(flag, 59);
        // Letter and accent count as one, so 60 of the 61 pairs remain, 120 UTF-16 units in all.
        QTest::newRow("combining marks") << clip(ClipType::text, repeated(decomposed, 61)) << repeated(decomposed, 60);

        ClipItem titled = clip(ClipType::text, "body");
        titled.customTitle = QStringLiteral(" ");
        // A custom title wins as soon as it is not empty, even if it is a single blank. The row
        // stores a copy of the clip, so the change below does not affect it.
        QTest::newRow("custom title of one blank") << titled << " ";
        titled.customTitle = QString();
        QTest::newRow("empty custom title") << titled << "body";

        // Blanks around the address do not stop it from being parsed, and the title is the host
        // alone. The next row shows that user and port are dropped as well.
        QTest::newRow("link with blanks around")
            << clip(ClipType::link, "  https://www.example.org/a?b=1 \n") << "www.example.org";
        QTest::newRow("link with port and user")
            << clip(ClipType::link, "http://me@example.org:8080/x") << "example.org";
        QTest::newRow("link text with blanks, no scheme")
            << clip(ClipType::link, "see example dot org") << "see example dot org";
        // An address without a host gives the stored text unchanged, including its leading blank.
        QTest::newRow("link without host")
            << clip(ClipType::link, " mailto:ana@example.org") << " mailto:ana@example.org";
        QTest::newRow("link scheme only") << clip(ClipType::link, "https://") << "https://";
        QTest::newRow("link without scheme") << clip(ClipType::link, "example.org/page") << "example.org/page";
        // An empty link stays empty, whereas an absent one takes the label "Link".
        QTest::newRow("link empty") << clip(ClipType::link, "") << "";
        QTest::newRow("link absent") << clip(ClipType::link) << "Link";

        QTest::newRow("image") << clip(ClipType::image, "ignored") << "Image";
        QTest::newRow("file without references") << fileClip({}) << "File";
        // The first file names the clip, and its percent escapes are decoded.
        QTest::newRow("two files") << fileClip({"file:///home/ana/My%20Notes.txt", "file:///home/ana/b.txt"})
                                   << "My Notes.txt";
        // The slash at the end must not lead to an empty name.
        QTest::newRow("folder") << fileClip({"file:///home/ana/Photos/"}) << "Photos";
        // Qt's own decoding reads a percent-encoded noncharacter as replacement characters.
        QTest::newRow("name with a noncharacter") << fileClip({"file:///tmp/shot%EF%BF%BF.png"}) << "shot\uFFFF.png";
        // A reference that gives no file name falls back to the label; plainText keeps the same
        // reference as it stands.
        QTest::newRow("unparsable reference") << fileClip({"not a url"}) << "File";

        ClipItem color = clip(ClipType::color);
        QTest::newRow("colour without hex") << color << "Color";
        color.colorHex = QStringLiteral("#A1B2C3");
        QTest::newRow("colour") << color << "#A1B2C3";
    }

    void displayTitle() {
        QFETCH(ClipItem, item);
        QFETCH(QString, title);
        QCOMPARE(item.displayTitle(), title);
    }

    void plainText_data() {
        QTest::addColumn<ClipItem>("item");
        QTest::addColumn<OptionalText>("expected");
        QTest::newRow("text") << clip(ClipType::text, " a\nb ") << OptionalText(" a\nb ");
        QTest::newRow("rich text without text") << clip(ClipType::richText) << OptionalText();
        QTest::newRow("link") << clip(ClipType::link, "https://example.org") << OptionalText("https://example.org");
        // An image has no plain text, even when its text field is set.
        QTest::newRow("image") << clip(ClipType::image, "x") << OptionalText();
        // An empty list gives no value at all, not an empty string.
        QTest::newRow("file without references") << fileClip({}) << OptionalText();
        // Paths are decoded and joined by a line feed, with none after the last.
        QTest::newRow("two files") << fileClip({"file:///home/ana/My%20Notes.txt", "file:///tmp/b%C3%A9.txt"})
                                   << OptionalText(QString::fromUtf8("/home/ana/My Notes.txt\n/tmp/b\u00e9.txt"));
        QTest::newRow("unparsable kept") << fileClip({"not a url", "file:///x"}) << OptionalText("not a url\n/x");
        QTest::newRow("name with a noncharacter")
            << fileClip({"file:///tmp/shot%EF%BF%BF.png"}) << OptionalText("/tmp/shot\uFFFF.png");
        ClipItem color = clip(ClipType::color);
        color.colorHex = QStringLiteral("#00FF00");
        QTest::newRow("colour") << color << OptionalText("#00FF00");
    }

    void plainText() {
        QFETCH(ClipItem, item);
        QFETCH(OptionalText, expected);
        QCOMPARE(item.plainText(), expected);
    }

    void searchableText_data() {
        QTest::addColumn<ClipItem>("item");
        QTest::addColumn<QString>("expected");

        ClipItem notes = clip(ClipType::text, "Buy MILK");
        notes.sourceAppName = QStringLiteral("Notes");
        notes.sourceBundleID = QStringLiteral("org.example.Notes");
        notes.rtfData = QByteArray("{\\rtf1 hidden}");
        // Parts are joined by one blank. Absent fields are skipped, but the file part is always
        // there, so an empty list leaves the blank at the end. Bundle identifier and RTF are not
        // searched.
        QTest::newRow("empty file part stays") << notes << "buy milk notes ";

        ClipItem full = fileClip({"file:///A.txt", "file:///B.txt"});
        full.customTitle = QStringLiteral("Title");
        full.text = QStringLiteral("Text");
        full.ocrText = QStringLiteral("OCR");
        full.sourceAppName = QStringLiteral("App");
        full.colorHex = QStringLiteral("#ABCDEF");
        full.imageFileName = QStringLiteral("8C1B7E2A-95D4-4F0E-B6A3-2D9C4E7F1A05.png");
        // The order is title, text, OCR text, app name, files and colour, all in lower case. Files
        // appear as their references, not as paths, and the image file name is left out.
        QTest::newRow("every part in order") << full << "title text ocr app file:///a.txt file:///b.txt #abcdef";

        QTest::newRow("nothing but the file part") << clip(ClipType::image) << "";
        // Decomposed input is searchable like its composed form.
        QTest::newRow("normalised") << clip(ClipType::text, QString::fromUtf8("CAFE\u0301"))
                                    << QString::fromUtf8("caf\u00e9 ");
    }

    void searchableText() {
        QFETCH(ClipItem, item);
        QFETCH(QString, expected);
        QCOMPARE(item.searchableText(), expected);
    }
};

QUILLFEN_TEST(ClipItemTextTest)
#include "ClipItemTextTest.moc"
