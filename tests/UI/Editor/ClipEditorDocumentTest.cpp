/*
 * Checks the rules of the text clip editor, mostly without a view: a test loads a clip, edits
 * through selections, toggles or a cursor on the QTextDocument, and compares the editor's state
 * with what saving hands back. Plain text is there as soon as load returns, while rich text is
 * read in the background, so those tests wait for loading to end. Statistics are counted after the
 * edit and are awaited too. Long plain texts are laid out in extra blocks, whose breaks must not
 * show up in the plain text, a copy or the saved result. Search, the colour dialog and the message
 * for unsupported clips follow at the end.
 */
#include "UI/Editor/ClipEditorDocument.h"
#include "Language/Localization.h"
#include "Support/TestRegistry.h"
#include "UI/Editor/ClipEditorDialogs.h"
#include "UI/Editor/ClipEditorStats.h"
#include "UI/Editor/TextClipEditorController.h"
#include "Util/AttributedTextDescription.h"
#include "Util/RichText.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMetaProperty>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

// Lets a whole ClipItem be a column of a test table and be read back with QFETCH.
Q_DECLARE_METATYPE(ClipItem)

namespace {

ClipItem textClip(const QString& text, ClipType type = ClipType::text) {
    ClipItem clip;
    clip.type = type;
    clip.text = text;
    return clip;
}

// Types at the caret the way the text view does: the characters take the format before them.
void typeAt(ClipEditorDocument& editor, int position, const QString& text) {
    // The caret is reported to the editor first, as a view would do, so that its typing format
    // belongs to this place.
    editor.setSelection(position, position);
    QTextCursor cursor(&editor.document());
    cursor.setPosition(position);
    // The text goes into the document directly. The editor has to notice the change itself and put
    // a format toggled at the caret onto the new characters.
    cursor.insertText(text);
    editor.setSelection(position + int(text.size()), position + int(text.size()));
}

// A spy on what tells a view that the property changed.
std::unique_ptr<QSignalSpy> spyOnProperty(const QObject& object, const char* name) {
    // The name must be a property with a notify signal. For an unknown name the index is -1 and
    // there is no signal to watch.
    const QMetaProperty property = object.metaObject()->property(object.metaObject()->indexOfProperty(name));
    return std::make_unique<QSignalSpy>(&object, property.notifySignal());
}

bool boldAt(const QTextDocument& document, int position) {
    // A cursor reports the format of the character before it, so it is placed one position behind
    // the character asked about. The cast is needed because a cursor takes a document that is not
    // const, and nothing is written through it.
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(position + 1);
    return cursor.charFormat().fontWeight() >= QFont::DemiBold;
}

} // namespace

// The editor's document rules: statistics, the toggles' states for a selection or a caret, what a
// toggle changes, what the editor opens with and what Save hands back.
class ClipEditorDocumentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stats_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("characters");
        QTest::addColumn<qsizetype>("words");
        QTest::addColumn<qsizetype>("lines");
        QTest::addColumn<QString>("english");
        // Empty text has no line at all, whereas a text without a line break has one.
        QTest::newRow("empty") << QString() << qsizetype(0) << qsizetype(0) << qsizetype(0)
                               << "0 characters  ·  0 words  ·  0 lines";
        QTest::newRow("one character") << "x" << qsizetype(1) << qsizetype(1) << qsizetype(1)
                                       << "1 character  ·  1 word  ·  1 line";
        // The line feed counts as a character and opens a second, empty line: a, blank, b and the
        // line feed make four.
        QTest::newRow("trailing line feed")
            << "a b\n"
            << qsizetype(4) << qsizetype(2) << qsizetype(2) << "4 characters  ·  2 words  ·  2 lines";
        // CR LF is one grapheme but two line cuts.
        QTest::newRow("CR LF") << "a\r\nb" << qsizetype(3) << qsizetype(2) << qsizetype(3)
                               << "3 characters  ·  2 words  ·  3 lines";
        // The e and its accent are one character, so the five are that letter, the blank, x, the
        // separator and y. The separator ends both a word and a line.
        QTest::newRow("combining mark, paragraph separator")
            << QStringLiteral("e\u0301 x\u2029y") << qsizetype(5) << qsizetype(3) << qsizetype(2)
            << "5 characters  ·  3 words  ·  2 lines";
    }
    void stats() {
        QFETCH(QString, text);
        QFETCH(qsizetype, characters);
        QFETCH(qsizetype, words);
        QFETCH(qsizetype, lines);
        QFETCH(QString, english);
        const ClipEditorStats stats = ClipEditorStats::count(text);
        QCOMPARE(stats.characters, characters);
        QCOMPARE(stats.words, words);
        QCOMPARE(stats.lines, lines);
        QCOMPARE(stats.line(AppLanguage::English), english);
        // Other languages leave the words out.
        QVERIFY(!stats.line(AppLanguage::German).contains(QStringLiteral("word")));
    }

    // Save's state and the statistics line follow every edit, but a view is told only when Save's
    // state changes, and the statistics are counted once for a burst of keys, not per key.
    void editsKeepSaveAndStatisticsCurrent_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("saveEnabled");
        QTest::addColumn<int>("saveNotifications");
        QTest::newRow("typing into text") << "abc\ndef"
                                          << "type xyz at 5" << true << 0;
        QTest::newRow("blanks typed before the text") << "abc"
                                                      << "type blanks at 0" << true << 0;
        // White space alone keeps Save off. The x turns it on, and y and z change nothing more,
        // hence one notification for three edits.
        QTest::newRow("text typed into blanks") << " \n\t "
                                                << "type xyz at 2" << true << 1;
        // Position 2 is the a. Blanks and a line feed remain, so Save goes off.
        QTest::newRow("the only visible character deleted") << "  a \n"
                                                            << "delete 2" << false << 1;
        QTest::newRow("the first of two deleted") << "a b"
                                                  << "delete 0" << true << 0;
        // The deletion turns Save off and the undo turns it on again: two notifications, although
        // the end state equals the start.
        QTest::newRow("deletion undone") << " a "
                                         << "delete 1, undo" << true << 2;
        // An image takes up a place in the document but gives no text to save.
        QTest::newRow("an image alone") << ""
                                        << "insert image" << false << 0;
        QTest::newRow("a line separator and an image beside text") << "ab"
                                                                   << "insert image and separator" << true << 0;
    }
    void editsKeepSaveAndStatisticsCurrent() {
        QFETCH(QString, start);
        QFETCH(QString, edit);
        QFETCH(bool, saveEnabled);
        QFETCH(int, saveNotifications);
        ClipEditorDocument editor;
        editor.load(textClip(start));
        // The count that load started must be finished, or its result would be taken for one
        // caused by the edit.
        QTRY_VERIFY(!editor.isCounting());
        const auto saveSpy = spyOnProperty(editor, "saveEnabled");
        const auto statsSpy = spyOnProperty(editor, "statsText");
        QTextDocument& document = editor.document();
        QTextCursor cursor(&document);
        if (edit.startsWith(QLatin1String("type "))) {
            // The row reads type, what, at, position, so the parts at 1 and 3 matter. The word
            // blanks stands for two spaces and a tab, which the split at spaces could not carry.
            const QStringList words = edit.split(QLatin1Char(' '));
            const QString typed = words.at(1) == QLatin1String("blanks") ? QStringLiteral("  \t") : words.at(1);
            int position = words.at(3).toInt();
            // One insertion per character makes a burst of edits with no return to the event loop
            // between them, which is what the limit on statistics changes below is about.
            for (const QChar c : typed) {
                typeAt(editor, position++, QString(c));
            }
        } else if (edit.startsWith(QLatin1String("delete "))) {
            // Takes the single digit behind the word delete, so positions in these rows must be
            // below ten.
            cursor.setPosition(edit.mid(7, 1).toInt());
            cursor.deleteChar();
            if (edit.endsWith(QLatin1String("undo"))) {
                document.undo();
            }
        } else {
            cursor.movePosition(QTextCursor::End);
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            cursor.insertImage(image);
            if (edit.endsWith(QLatin1String("separator"))) {
                // A line separator stays inside its block, and a no-break space is easily turned
                // into an ordinary one. Both must come out the same in the editor's plain text and
                // in what RichText reads from the document.
                cursor.insertText(QStringLiteral("\u2028c\u00A0d"));
                cursor.insertBlock();
                cursor.insertText(QStringLiteral("e"));
            }
        }
        // Save's state is compared without waiting, because it has to be right as soon as the edit
        // is made.
        QCOMPARE(editor.saveEnabled(), saveEnabled);
        QCOMPARE(saveSpy->size(), saveNotifications);
        QCOMPARE(editor.saveResult().has_value(), saveEnabled);
        // The text the statistics count is the one Save hands back.
        const QString saved = RichText::fromDocument(document).string();
        QCOMPARE(editor.plainText(), saved);
        const QString expected = ClipEditorStats::count(saved).line(Localization::shared().resolvedLanguage());
        QTRY_COMPARE(editor.statsText(), expected);
        QTRY_VERIFY(!editor.isCounting());
        // Counting per key would change the text once for each typed character. At most two
        // changes are accepted, however many edits the row makes.
        QVERIFY2(statsSpy->size() <= 2, qPrintable(QString::number(statsSpy->size())));
    }

    void caretToggleFormatsWhatIsTypedNext() {
        ClipEditorDocument editor;
        editor.load(textClip(QStringLiteral("plain")));
        // Position 5 is the end of the word, with nothing selected, so the toggle has no text to
        // change and sets the format for what comes next.
        editor.setSelection(5, 5);
        QCOMPARE(editor.formatState(ClipEditorFormat::bold), ClipEditorFormatState::off);
        editor.toggle(ClipEditorFormat::bold);
        QCOMPARE(editor.formatState(ClipEditorFormat::bold), ClipEditorFormatState::on);
        typeAt(editor, 5, QStringLiteral(" more"));
        // Position 4 is the last letter of the old word, 5 the typed blank and 9 the last letter
        // typed. The toggle must not reach back to 4.
        QVERIFY(!boldAt(editor.document(), 4));
        QVERIFY(boldAt(editor.document(), 5));
        QVERIFY(boldAt(editor.document(), 9));
        QCOMPARE(editor.formatState(ClipEditorFormat::bold), ClipEditorFormatState::on);
        // Moving the caret back into plain text reads the plain format again.
        editor.setSelection(2, 2);
        QCOMPARE(editor.formatState(ClipEditorFormat::bold), ClipEditorFormatState::off);

        const auto edit = editor.saveResult();
        // Formatting turns a plain clip's result into rich text, so RTF comes along with the text.
        QVERIFY(edit && edit->richTextData);
        QCOMPARE(edit->text, QStringLiteral("plain more"));
        const auto rich = RichText::fromRTF(*edit->richTextData);
        QVERIFY(rich);
        // One run for the old word and one for the typed text: characters typed one after another
        // in the same format are not split further.
        QCOMPARE(rich->runs.size(), 2);
        QVERIFY(!rich->runs[0].attributes.bold);
        QVERIFY(rich->runs[1].attributes.bold);
    }

    // The typing format is read from the text's runs without placing a cursor; it must be what a
    // cursor at the caret reports, at line starts, empty lines, run edges and the end.
    void typingFormatIsTheCaretsFormat() {
        ClipEditorDocument editor;
        editor.load(textClip(QStringLiteral("plain bold\n\nitalic\nend")));
        // Positions 6 to 10 are the word bold and 12 to 18 the word italic. Position 11 is the
        // empty line between them.
        editor.setSelection(6, 10);
        editor.toggle(ClipEditorFormat::bold);
        editor.setSelection(12, 18);
        editor.toggle(ClipEditorFormat::italic);
        const QTextDocument& document = editor.document();
        // The character count includes the separator that ends the last block. For these 22
        // characters it is 23, so the loop also visits position 22, the end of the text.
        for (int position = 0; position < document.characterCount(); ++position) {
            editor.setSelection(position, position);
            QTextCursor cursor(const_cast<QTextDocument*>(&document));
            cursor.setPosition(position);
            QVERIFY2(editor.typingFormat() == cursor.charFormat(), qPrintable(QString::number(position)));
        }
    }

    void longTextsComeBackWhole_data() {
        QTest::addColumn<QString>("text");
        QString lines;
        for (int i = 0; i < 4000; ++i) {
            lines += QStringLiteral("line %1 of a copied log\n").arg(i);
        }
        const QString words = QStringLiteral("word ").repeated(3000);
        QTest::newRow("many short lines") << lines;
        // There is no space to cut at, so the pieces have to end in the middle of a word.
        QTest::newRow("one line without spaces") << QStringLiteral("x").repeated(20000);
        QTest::newRow("one line of words") << words;
        QTest::newRow("long line among short ones, blank lines, no final newline")
            << QStringLiteral("\nfirst\n\n") + words + QStringLiteral("\n\nlast");
        // An emoji takes two UTF-16 units. The single a in front shifts the pairs to odd offsets,
        // so a cut at an even offset would tear one apart.
        QTest::newRow("pairs across every cut") << QStringLiteral("a") + QStringLiteral("😀").repeated(9000);
        QTest::newRow("CRLF lines") << QStringLiteral("row\r\n").repeated(15000);
    }
    void longTextsComeBackWhole() {
        QFETCH(QString, text);
        // "\r\n" comes back as it does from a short text.
        ClipEditorDocument shortText;
        shortText.load(textClip(QStringLiteral("a\r\nb")));
        // Finds out which line end the editor gives back for a CR LF: the first and last unit are
        // a and b, and what is left between them is the line end.
        const QString lineEnd = shortText.plainText().mid(1, shortText.plainText().size() - 2);
        const QString expected = QString(text).replace(QStringLiteral("\r\n"), lineEnd);
        ClipEditorDocument editor;
        editor.load(textClip(text));
        QVERIFY(editor.isGrouped());
        QCOMPARE(editor.plainText(), expected);
        const auto edit = editor.saveResult();
        // The layout breaks are the editor's own business and must not make a plain clip come back
        // as rich text.
        QVERIFY(edit && !edit->richTextData);
        QCOMPARE(edit->text, expected);
        // Each block stays short enough to lay out on a keystroke.
        for (QTextBlock block = editor.document().begin(); block.isValid(); block = block.next()) {
            QVERIFY2(block.length() <= 9000, qPrintable(QString::number(block.length())));
        }
    }

    // In a long text laid out in pieces, Return, a paste and undo change the clip's lines as they
    // would in any text; copying leaves the layout breaks out.
    void editsInALongTextKeepItsLines() {
        const QString words = QStringLiteral("word ").repeated(3000);
        ClipEditorDocument editor;
        editor.load(textClip(words));
        QVERIFY(editor.isGrouped());
        QTextDocument& document = editor.document();
        const QTextBlock second = document.begin().next();
        // The property marks a block that goes on with the line of the block before it. The break
        // between the two takes a document position but stands for no character of the clip.
        QVERIFY(second.isValid() && second.blockFormat().boolProperty(RichText::continuesLineProperty));
        const int inSecond = second.position() + 10;
        // Where the caret is in the clip's text: one layout break before it.
        const int clipPosition = inSecond - 1;

        QTextCursor cursor(&document);
        cursor.setPosition(inSecond);
        // A new block takes over the format of the block it is split from, including the mark for
        // a continued line. If the mark stayed on it, this line break would be missing from the
        // clip's text.
        cursor.insertBlock();
        QString expected = words;
        expected.insert(clipPosition, QLatin1Char('\n'));
        QCOMPARE(editor.plainText(), expected);
        // A single undo must bring the whole text back, so whatever the editor adjusts after an
        // edit has to belong to the same step.
        editor.undo();
        QCOMPARE(editor.plainText(), words);

        cursor.setPosition(inSecond);
        // Inserting text with a line feed makes a new block as well, this time through a paste
        // rather than Return.
        cursor.insertText(QStringLiteral("one\ntwo"));
        expected = words;
        expected.insert(clipPosition, QStringLiteral("one\ntwo"));
        QCOMPARE(editor.plainText(), expected);
        editor.undo();
        QCOMPARE(editor.plainText(), words);

        // A selection over the layout break copies the clip's characters only.
        editor.setSelection(second.position() - 3, second.position() + 3);
        editor.copySelection(false);
        QCOMPARE(QGuiApplication::clipboard()->text(), words.mid(second.position() - 3, 5));
        // With true the selection is cut as well as copied. The same five characters go, so the
        // rest starts two places behind the second block's document position.
        editor.copySelection(true);
        QCOMPARE(editor.plainText(), words.left(second.position() - 3) + words.mid(second.position() + 2));
        editor.undo();
        QCOMPARE(editor.plainText(), words);

        // Formatting a long text keeps its characters.
        editor.setSelection(0, 4);
        editor.toggle(ClipEditorFormat::bold);
        const auto edit = editor.saveResult();
        // Now there is formatting to keep, so rich text is handed back, still without the layout
        // breaks in the text.
        QVERIFY(edit && edit->richTextData);
        QCOMPARE(edit->text, words);
    }

    // The 4,000 lines here are as many as in the log above that is grouped, but they hold 24,000
    // characters against about 100,000. The number of lines alone does not cause grouping, and
    // neither does the total length, since a single line of 15,000 characters is grouped.
    void everydayTextsAreOneBlockPerLine() {
        ClipEditorDocument editor;
        editor.load(textClip(QStringLiteral("short\nlines\n").repeated(2000)));
        QVERIFY(!editor.isGrouped());
        // The final line feed is followed by an empty block, which makes 4,001.
        QCOMPARE(editor.document().blockCount(), 4001);
    }

    void selectionToggles_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("preformatFrom");
        QTest::addColumn<int>("preformatTo");
        QTest::addColumn<int>("stateBefore");
        QTest::addColumn<int>("stateAfter");
        const int bold = int(ClipEditorFormat::bold);
        const int underline = int(ClipEditorFormat::underline);
        const int strike = int(ClipEditorFormat::strikethrough);
        const int off = int(ClipEditorFormatState::off);
        const int on = int(ClipEditorFormatState::on);
        const int mixed = int(ClipEditorFormatState::mixed);
        // The first selected character decides the direction for the whole selection.
        QTest::newRow("first bold, rest plain") << bold << 0 << 2 << mixed << off;
        QTest::newRow("first plain, rest bold") << bold << 2 << 6 << mixed << on;
        QTest::newRow("all underlined") << underline << 0 << 6 << on << off;
        // A start of -1 means that nothing is formatted beforehand.
        QTest::newRow("plain, strikethrough") << strike << -1 << -1 << off << on;
    }
    void selectionToggles() {
        QFETCH(int, format);
        QFETCH(int, preformatFrom);
        QFETCH(int, preformatTo);
        QFETCH(int, stateBefore);
        QFETCH(int, stateAfter);
        const ClipEditorFormat which = ClipEditorFormat(format);
        ClipEditorDocument editor;
        editor.load(textClip(QStringLiteral("abcdef")));
        // The starting format is made with the same toggle, on text that is still plain, so this
        // first toggle turns the format on.
        if (preformatFrom >= 0) {
            editor.setSelection(preformatFrom, preformatTo);
            editor.toggle(which);
        }
        editor.setSelection(0, 6);
        QCOMPARE(int(editor.formatState(which)), stateBefore);
        // From a mixed state the result depends on the first character: with it bold the six
        // letters become plain, with it plain they become bold.
        editor.toggle(which);
        QCOMPARE(int(editor.formatState(which)), stateAfter);
        // Every character went the same way.
        for (int position = 0; position < 6; ++position) {
            editor.setSelection(position, position + 1);
            QCOMPARE(int(editor.formatState(which)), stateAfter);
        }
        // Holds for the rows that end with the format off as well: what counts is that a toggle
        // was made, not that formatting is left.
        QVERIFY(editor.appliedRichFormatting());
    }

    void aToggleIsOneUndoStep() {
        ClipEditorDocument editor;
        editor.load(textClip(QStringLiteral("abcdef")));
        // Loading must not leave an undo step, or the first undo would take the clip's text away.
        QVERIFY(!editor.document().isUndoAvailable());
        editor.setSelection(0, 6);
        editor.toggle(ClipEditorFormat::italic);
        QCOMPARE(editor.formatState(ClipEditorFormat::italic), ClipEditorFormatState::on);
        editor.document().undo();
        QCOMPARE(editor.formatState(ClipEditorFormat::italic), ClipEditorFormatState::off);
        // Nothing is left to undo after one step, so the toggle did not record a step per
        // character and loading did not add one.
        QVERIFY(!editor.document().isUndoAvailable());
    }

    void saveOutcomes_data() {
        QTest::addColumn<ClipItem>("clip");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("saved");
        // What the rich text is saved as: "rtf", "html" or nothing.
        QTest::addColumn<QString>("rich");
        QTest::addColumn<bool>("startsBold");
        ClipItem rtf = textClip(QStringLiteral("bold plain"), ClipType::richText);
        rtf.rtfData = QByteArray("{\\rtf1\\ansi {\\b bold} plain}");
        ClipItem html = textClip(QStringLiteral("bold plain"), ClipType::richText);
        html.htmlData = QByteArray("<p><b>bold</b> plain</p>");
        ClipItem unreadable = textClip(QStringLiteral("bold plain"), ClipType::richText);
        unreadable.rtfData = QByteArray("not rtf");
        QTest::newRow("plain text unchanged")
            << textClip(QStringLiteral("  keep  ")) << QString() << true << QString() << false;
        QTest::newRow("link") << textClip(QStringLiteral("https://example.org"), ClipType::link) << QString() << true
                              << QString() << false;
        QTest::newRow("blank") << textClip(QStringLiteral("x")) << QStringLiteral(" \n\t ") << false << QString()
                               << false;
        QTest::newRow("rich text from RTF") << rtf << QString() << true << "rtf" << true;
        QTest::newRow("rich text from HTML alone") << html << QString() << true << "html" << true;
        // The clip's text is shown in place of the RTF that cannot be read. The clip remains rich
        // text, so the result is still written as RTF, only without bold.
        QTest::newRow("unreadable RTF opens plain") << unreadable << QString() << true << "rtf" << false;
        // With HTML beside the broken RTF, the editor falls back on the HTML. It then opens bold
        // and saves as HTML, not as RTF.
        ClipItem htmlBeside = unreadable;
        htmlBeside.htmlData = html.htmlData;
        QTest::newRow("unreadable RTF, HTML beside it") << htmlBeside << QString() << true << "html" << true;
    }
    void saveOutcomes() {
        QFETCH(ClipItem, clip);
        QFETCH(QString, replacement);
        QFETCH(bool, saved);
        QFETCH(QString, rich);
        QFETCH(bool, startsBold);
        ClipEditorDocument editor;
        editor.load(clip);
        // Plain clips pass at once. Rich ones are still being read here, and the checks below
        // would see an empty document.
        QTRY_VERIFY(!editor.isLoading());
        QCOMPARE(editor.selectionStart(), 0);
        QCOMPARE(editor.selectionEnd(), 0);
        QCOMPARE(boldAt(editor.document(), 0), startsBold);
        // A null string means that the text is left alone, which is different from a replacement
        // that is merely blank.
        if (!replacement.isNull()) {
            editor.document().setPlainText(replacement);
        }
        QCOMPARE(editor.saveEnabled(), saved);
        const auto edit = editor.saveResult();
        QCOMPARE(bool(edit), saved);
        if (!edit) {
            return;
        }
        // The text as typed, untrimmed.
        QCOMPARE(edit->text, clip.text.value());
        // One rich format comes back at most: a clip read from HTML must not gain RTF beside it,
        // nor the other way round.
        QCOMPARE(bool(edit->richTextData), rich == QLatin1String("rtf"));
        QCOMPARE(bool(edit->htmlData), rich == QLatin1String("html"));
        if (!rich.isEmpty() && startsBold) {
            // The bytes need not match the clip's, so the result is read back and its first run
            // checked. The ten seconds limit the reading of the HTML.
            const auto read = edit->htmlData ? RichText::fromHTML(*edit->htmlData, std::chrono::seconds(10))
                                             : RichText::fromRTF(*edit->richTextData);
            QVERIFY(read && read->runs.first().attributes.bold);
        }
    }

    // A formatted copy from a browser is edited and saved as HTML again, its emphasis and link kept.
    void editedHtmlKeepsItsFormattingAndLinks() {
        // The macro has to be a string literal, because it is joined with the path at compile
        // time.
        QFile fixture(QStringLiteral(QUILLFEN_TEST_DATA "/../../Monitor/data/chromium-copy.html"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        ClipItem clip =
            textClip(QStringLiteral("Release notes\n\nThe new build is ready: see the notes."), ClipType::richText);
        clip.htmlData = fixture.readAll();
        ClipEditorDocument editor;
        editor.load(clip);
        QTRY_VERIFY(!editor.isLoading());
        // The count includes the separator that ends the last block, so one less is the position
        // behind the last character.
        const int end = editor.document().characterCount() - 1;
        typeAt(editor, end, QStringLiteral(" Thanks!"));

        const auto edit = editor.saveResult();
        QVERIFY(edit && edit->htmlData);
        QVERIFY(!edit->richTextData);
        QVERIFY2(edit->text.endsWith(QLatin1String("see the notes. Thanks!")), qPrintable(edit->text));
        const auto saved = RichText::fromHTML(*edit->htmlData, std::chrono::seconds(10));
        QVERIFY(saved);
        // Text and HTML are saved side by side and have to say the same, including the words just
        // typed.
        QCOMPARE(saved->string(), edit->text);
        // Looks for a run with exactly this text. If there is none, plain attributes are returned,
        // so a lost or differently split run fails the checks instead of reading past the end.
        const auto run = [&saved](const QString& text) {
            const auto found = std::find_if(saved->runs.cbegin(), saved->runs.cend(),
                                            [&text](const TextRun& r) { return r.text == text; });
            return found == saved->runs.cend() ? TextAttributes{} : found->attributes;
        };
        QVERIFY(run(QStringLiteral("new build")).bold);
        QVERIFY(run(QStringLiteral("ready")).italic);
        // The link holds an ampersand, which has to be escaped in the written HTML and come back
        // as it was.
        QCOMPARE(run(QStringLiteral("the notes")).link, QStringLiteral("https://example.org/notes?v=2&lang=en"));
    }

    // A page copied in Chromium opens with its heading and list, and an edit elsewhere keeps them in what Save hands
    // back, whether the clip holds the page's HTML or RTF.
    void editKeepsHeadingsAndLists_data() {
        QTest::addColumn<bool>("asRtf");
        QTest::newRow("HTML") << false;
        QTest::newRow("RTF") << true;
    }

    void editKeepsHeadingsAndLists() {
        QFETCH(bool, asRtf);
        QFile fixture(QStringLiteral(QUILLFEN_TEST_DATA "/../../Util/data/chromium-page.html"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray page = fixture.readAll();
        // The clip's text and, in the RTF row, its RTF are made from this reading of the page, so
        // both rows can expect the same paragraphs.
        const auto source = RichText::fromHTML(page, std::chrono::seconds(10));
        QVERIFY(source);
        ClipItem clip = textClip(source->string(), ClipType::richText);
        if (asRtf) {
            clip.rtfData = RichText::toRTF(*source);
        } else {
            clip.htmlData = page;
        }
        ClipEditorDocument editor;
        editor.load(clip);
        QTRY_VERIFY(!editor.isLoading());

        // What the editor shows: a heading larger than the text below it, and the items in one list.
        const QTextDocument& shown = editor.document();
        // The heading, one paragraph, three list items and a closing paragraph.
        QCOMPARE(shown.blockCount(), 6);
        const QTextBlock heading = shown.firstBlock();
        QCOMPARE(heading.blockFormat().headingLevel(), 1);
        const QFont body = QTextCursor(heading.next()).charFormat().font();
        QTextCursor inHeading(heading);
        inHeading.movePosition(QTextCursor::NextCharacter);
        // A heading can be larger in two ways: by its point size or by a size adjustment, which
        // leaves the font's point size unchanged. Either one will do.
        QVERIFY2(inHeading.charFormat().font().pointSizeF() > body.pointSizeF() ||
                     inHeading.charFormat().intProperty(QTextFormat::FontSizeAdjustment) > 0,
                 "the heading is drawn at the body's size");
        const QTextList* list = shown.findBlockByNumber(2).textList();
        QVERIFY(list);
        // Three items in the list of the first one, rather than three lists with one item each.
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->format().style(), QTextListFormat::ListDisc);
        QVERIFY(!shown.findBlockByNumber(5).textList());

        const QTextBlock paragraph = shown.findBlockByNumber(1);
        // A block's length includes its separator, so one less leads to the end of the paragraph
        // and not into the first list item.
        typeAt(editor, paragraph.position() + paragraph.length() - 1, QStringLiteral(" Read it today"));
        const auto edit = editor.saveResult();
        QVERIFY(edit);
        QCOMPARE(bool(edit->htmlData), !asRtf);
        QCOMPARE(bool(edit->richTextData), asRtf);
        const auto saved = asRtf ? RichText::fromRTF(*edit->richTextData)
                                 : RichText::fromHTML(*edit->htmlData, std::chrono::seconds(10));
        QVERIFY(saved);
        // Behind the bar stands the paragraph's kind, which is empty for an ordinary one. The
        // typed words show up in the second paragraph alone, and the kinds around it are
        // unchanged.
        const QStringList expected = {
            QStringLiteral("Quarterly notes|h1"),
            QStringLiteral("The budget is final and the plan is online. Read it today|"),
            QStringLiteral("Hire two engineers|disc1"),
            QStringLiteral("Ship the new build|disc1"),
            QStringLiteral("Close the old office|disc1"),
            QStringLiteral("Questions go to the team.|"),
        };
        QCOMPARE(describeParagraphs(*saved), expected);
    }

    // A rich text goes into the editor's view in one change, however long it is: the view lays the text out again
    // after every change, so a change for each paragraph held the interface for minutes. What comes in is whole, a
    // list at the very start keeps it, and Save's state and the statistics are those of the text.
    void richTextsOpenInOneChange_data() {
        QTest::addColumn<ClipItem>("clip");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("startsList");
        ClipItem paragraphs = textClip(QString(20000, u'\n'), ClipType::richText);
        // Each paragraph mark gives one line feed, so 20,000 marks match the text above.
        paragraphs.rtfData = "{\\rtf1 " + QByteArray("\\par ").repeated(20000) + "}";
        QTest::newRow("RTF, 20,000 empty paragraphs") << paragraphs << QString(20000, u'\n') << false;
        // The clip's own text is a single x, so the expected text can only come from the HTML. Its
        // 8,000 paragraphs have 7,999 breaks between them.
        ClipItem page = textClip(QStringLiteral("x"), ClipType::richText);
        page.htmlData = QByteArray("<p>x</p>").repeated(8000);
        QTest::newRow("HTML, 8,000 paragraphs") << page << QStringLiteral("x\n").repeated(7999) + u'x' << false;
        AttributedText list;
        list.append(QStringLiteral("one\ntwo\nafter"), TextAttributes{});
        // The first two paragraphs are list items and the third is not, so the list that opens the
        // text has a count of two.
        list.setParagraph(0, ParagraphAttributes{0, ListStyle::disc, 1});
        list.setParagraph(1, ParagraphAttributes{0, ListStyle::disc, 1});
        ClipItem listed = textClip(list.string(), ClipType::richText);
        listed.rtfData = RichText::toRTF(list);
        QTest::newRow("RTF opening with a list") << listed << list.string() << true;
    }
    void richTextsOpenInOneChange() {
        QFETCH(ClipItem, clip);
        QFETCH(QString, text);
        QFETCH(bool, startsList);
        // The editor with its window and text view, as Edit opens it.
        TextClipEditorController editor(textClip(QString()));
        ClipEditorDocument& document = editor.document();
        QVERIFY(document.textDocument());
        // The spy and the checks below keep hold of this document across the load, which therefore
        // has to fill it in place and not swap it for another.
        QTextDocument& shown = document.document();
        QSignalSpy changes(&shown, &QTextDocument::contentsChange);
        document.load(clip);
        // The limit is generous because this is no measure of speed. The number of changes checked
        // next is.
        QTRY_VERIFY_WITH_TIMEOUT(!document.isLoading(), 60000);
        // Clearing what was there, then the whole text in one edit.
        QVERIFY2(changes.size() <= 3, qPrintable(QString::number(changes.size())));
        QCOMPARE(document.plainText(), text);
        const QTextList* list = shown.firstBlock().textList();
        QCOMPARE(list != nullptr, startsList);
        if (list) {
            QCOMPARE(list->count(), 2);
        }
        // The 20,000 empty paragraphs are white space only, so Save must stay off for them,
        // however long the text is.
        QCOMPARE(document.saveEnabled(), !text.trimmed().isEmpty());
        QTRY_COMPARE(document.statsText(),
                     ClipEditorStats::count(text).line(Localization::shared().resolvedLanguage()));
    }

    // While a rich text is read nothing can be changed or saved and no count is shown; a plain text loaded meanwhile
    // shows at once and stays.
    void nothingIsEditedWhileLoading() {
        ClipItem clip = textClip(QStringLiteral("bold plain"), ClipType::richText);
        clip.rtfData = QByteArray("{\\rtf1\\ansi {\\b bold} plain}");
        ClipEditorDocument editor;
        // Watching starts before load, so that both changes are seen: one when reading starts and
        // one when it ends.
        const auto loading = spyOnProperty(editor, "loading");
        editor.load(clip);
        // The event loop has not run since load, so the result of the reading cannot have been put
        // into the document yet.
        QVERIFY(editor.isLoading());
        QCOMPARE(loading->size(), 1);
        editor.setSelection(0, 0);
        editor.toggle(ClipEditorFormat::italic);
        // The toggle was ignored, not put off: otherwise the text would come in already marked as
        // formatted by the user.
        QVERIFY(!editor.appliedRichFormatting());
        QVERIFY(!editor.saveEnabled());
        QVERIFY(!editor.saveResult());
        QVERIFY(editor.statsText().isEmpty());
        QTRY_VERIFY(!editor.isLoading());
        QCOMPARE(loading->size(), 2);
        QVERIFY(boldAt(editor.document(), 0));
        QVERIFY(editor.saveEnabled());
        // The text arrived after load had returned, yet its insertion must not be something the
        // user can undo.
        QVERIFY(!editor.document().isUndoAvailable());

        editor.load(clip);
        QVERIFY(editor.isLoading());
        // The text of the previous load is cleared when the new reading starts, not when it ends.
        QVERIFY(editor.document().isEmpty());
        // A plain text ends the loading state by itself, without waiting for the reading it
        // replaces.
        editor.load(textClip(QStringLiteral("plain words")));
        QVERIFY(!editor.isLoading());
        QCOMPARE(editor.plainText(), QStringLiteral("plain words"));
        // Nothing of the rich clip may remain: the plain text is saved without RTF.
        QVERIFY(!editor.saveResult()->richTextData);

        // Another rich text opened before the first is read: the second is what comes in.
        ClipItem longText = textClip(QString(20000, u'\n'), ClipType::richText);
        longText.rtfData = "{\\rtf1 " + QByteArray("\\par ").repeated(20000) + "}";
        // Much longer than the clip loaded next, so its result can come in after the other one was
        // asked for and must then be dropped.
        editor.load(longText);
        ClipItem other = textClip(QStringLiteral("other"), ClipType::richText);
        other.htmlData = QByteArray("<p><i>other</i></p>");
        editor.load(other);
        QTRY_VERIFY(!editor.isLoading());
        QCOMPARE(editor.plainText(), QStringLiteral("other"));
    }

    void findWrapsAround() {
        ClipEditorDocument editor;
        editor.load(textClip(QStringLiteral("one two one")));
        // A match is returned as its start and end. The caret is still at 0, and a match that
        // begins right there counts.
        QCOMPARE(editor.find(QStringLiteral("one"), false), (QVariantList{0, 3}));
        editor.setSelection(0, 3);
        // With the first match selected the search goes on behind it. The test sets the selection
        // itself, as find just reports the place.
        QCOMPARE(editor.find(QStringLiteral("one"), false), (QVariantList{8, 11}));
        editor.setSelection(8, 11);
        // Nothing follows the match at 8 to 11, so the search starts over from the top.
        QCOMPARE(editor.find(QStringLiteral("one"), false), (QVariantList{0, 3}));
        // Backwards from the same selection the first match is reached without wrapping. Had the
        // call before moved the selection to it, this one would have wrapped round to 8.
        QCOMPARE(editor.find(QStringLiteral("one"), true), (QVariantList{0, 3}));
        QVERIFY(editor.find(QStringLiteral("three"), false).isEmpty());
    }

    // Save hands back a colour only when it changed, so an unchanged one keeps its opacity.
    void colorEditorResult_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("result");
        QTest::newRow("changed") << "#12ab34"
                                 << "#1a2b3c" << true << "#1A2B3C";
        // An empty choice means that the colour is left as the dialog opened it.
        QTest::newRow("unchanged with opacity") << "#12AB3480"
                                                << "" << true << "";
        // Neither the opacity digits nor the case of the letters make this a different colour, so
        // there is nothing to save and the stored opacity stays.
        QTest::newRow("same colour picked again") << "#12AB3480"
                                                  << "#12ab34" << true << "";
        QTest::newRow("cancelled") << "#12AB34"
                                   << "#000000" << false << "";
        // A choice that does differ is handed back in capitals, here as in the first row.
        QTest::newRow("no value starts black") << ""
                                               << "#FFFFFF" << true << "#FFFFFF";
    }
    void colorEditorResult() {
        QFETCH(QString, stored);
        QFETCH(QString, chosen);
        QFETCH(bool, accepted);
        QFETCH(QString, result);
        ClipItem clip;
        clip.type = ClipType::color;
        // Without a stored value the field is left unset rather than given an empty string.
        if (!stored.isEmpty()) {
            clip.colorHex = stored;
        }
        ColorClipEditorDialog dialog(clip);
        if (stored.isEmpty()) {
            QCOMPARE(dialog.color(), QColor(Qt::black));
        }
        if (!chosen.isEmpty()) {
            dialog.setColor(QColor(chosen));
        }
        // The dialog is ended by a direct call and is not shown, so no event loop has to run.
        accepted ? dialog.accept() : dialog.reject();
        // An absent result is read as an empty string, which is how the table writes that nothing
        // is to be saved.
        QCOMPARE(dialog.result().value_or(QString()), result);
    }

    void unsupportedClipsNameTheirKind() {
        // The blank in front makes sure that the kind starts a word of its own in the sentence.
        QVERIFY(ClipEditorDialogs::unsupportedText(ClipType::image).contains(QStringLiteral(" Image clips")));
        QVERIFY(ClipEditorDialogs::unsupportedText(ClipType::file).contains(QStringLiteral(" File clips")));
    }
};

QUILLFEN_TEST(ClipEditorDocumentTest)
#include "ClipEditorDocumentTest.moc"
