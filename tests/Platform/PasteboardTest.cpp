/*
 * Feeds an in-memory pasteboard through write() and copyFromElsewhere() and checks what its
 * readers then return. Content is an ordered list of pairs, a type name and its bytes, and
 * string(), color(), fileURLs() and isConcealed() are worked out from those pairs. Every test
 * makes its own pasteboard, so no content or change count carries over. The static encoders and
 * decoders for URI lists and colours are also checked without a pasteboard.
 */
#include "Offline/MemoryPasteboard.h"
#include "TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using Form = Pasteboard::Representation;

// The pasteboard contract on the in-memory pasteboard, and the shared readings (text, file URLs,
// colour, concealment) every pasteboard offers.
class PasteboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesMoveTheChangeCountAndReplaceTheContent() {
        MemoryPasteboard pasteboard;
        QSignalSpy changed(&pasteboard, &Pasteboard::changed);
        pasteboard.copyFromElsewhere({{Pasteboard::htmlType, "<b>old</b>"}, {Pasteboard::plainTextType, "old"}});
        // Later counts are compared with this value, so the test does not depend on where counting
        // starts.
        const int before = pasteboard.changeCount();

        QVERIFY(pasteboard.write({{Pasteboard::rtfType, "{\\rtf1 new}"}, {Pasteboard::plainTextType, "new"}}));
        QCOMPARE(pasteboard.changeCount(), before + 1);
        // The spy was attached before the first copy, so it has seen one signal from
        // copyFromElsewhere() and one from write().
        QCOMPARE(changed.count(), 2);
        // Nothing of the earlier content survives a write.
        QCOMPARE(pasteboard.types(), (QStringList{Pasteboard::rtfType, Pasteboard::plainTextType}));
        // A type that is not offered gives no value at all, which differs from an offered type
        // with empty data.
        QCOMPARE(pasteboard.data(Pasteboard::htmlType), std::nullopt);
        QCOMPARE(pasteboard.string(), QStringLiteral("new"));

        // Writing the same content again is still a change.
        QVERIFY(pasteboard.write({{Pasteboard::rtfType, "{\\rtf1 new}"}, {Pasteboard::plainTextType, "new"}}));
        QCOMPARE(pasteboard.changeCount(), before + 2);
    }

    void aRefusedWriteLeavesEverythingAsItWas() {
        MemoryPasteboard pasteboard;
        pasteboard.copyFromElsewhere({{Pasteboard::plainTextType, "kept"}});
        const int before = pasteboard.changeCount();
        pasteboard.refuseWrites = true;
        // The spy starts after the first copy, so any signal it counts would come from the refused
        // write.
        QSignalSpy changed(&pasteboard, &Pasteboard::changed);

        QVERIFY(!pasteboard.write({{Pasteboard::plainTextType, "lost"}}));
        QCOMPARE(pasteboard.changeCount(), before);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(pasteboard.string(), QStringLiteral("kept"));
    }

    // Another program's plain text under any of its usual names reads as the one plain-text type.
    void plainTextAliases_data() {
        QTest::addColumn<QString>("offered");
        QTest::newRow("utf-8 type") << Pasteboard::plainTextType;
        QTest::newRow("text/plain") << "text/plain";
        QTest::newRow("UTF8_STRING") << "UTF8_STRING";
    }

    void plainTextAliases() {
        QFETCH(QString, offered);
        MemoryPasteboard pasteboard;
        // The escaped bytes are UTF-8: c3 bc is ü and c3 9f is ß. They must be decoded as UTF-8
        // under each of the offered names.
        pasteboard.copyFromElsewhere({{offered, "gr\xc3\xbc\xc3\x9f"}, {Pasteboard::sourceType, "org.example.App"}});
        // The alias is listed under the plain-text type and not under the name it was offered by;
        // the order of the types is kept.
        QCOMPARE(pasteboard.types(), (QStringList{Pasteboard::plainTextType, Pasteboard::sourceType}));
        QVERIFY(pasteboard.hasType(Pasteboard::plainTextType));
        QCOMPARE(pasteboard.string(), QStringLiteral("grüß"));
        QCOMPARE(pasteboard.string(Pasteboard::sourceType), QStringLiteral("org.example.App"));
        QCOMPARE(pasteboard.string(Pasteboard::htmlType), std::nullopt);
    }

    void concealment_data() {
        QTest::addColumn<QList<Form>>("forms");
        QTest::addColumn<bool>("concealed");
        const Form text{Pasteboard::plainTextType, "hunter2"};
        QTest::newRow("plain text") << QList<Form>{text} << false;
        // The marker works by being present, since its data is empty.
        QTest::newRow("concealed marker") << QList<Form>{text, {Pasteboard::concealedType, ""}} << true;
        QTest::newRow("password manager hint")
            << QList<Form>{text, {Pasteboard::passwordManagerHintType, "secret"}} << true;
        // A line break after the value is ignored, so "secret\n" counts the same as "secret".
        QTest::newRow("hint with line break")
            << QList<Form>{text, {Pasteboard::passwordManagerHintType, "secret\n"}} << true;
        // For the hint it is the value that decides; having the type alone does not conceal the
        // text.
        QTest::newRow("hint of another kind")
            << QList<Form>{text, {Pasteboard::passwordManagerHintType, "public"}} << false;
        QTest::newRow("transient only") << QList<Form>{text, {Pasteboard::transientType, ""}} << false;
    }

    void concealment() {
        QFETCH(QList<Form>, forms);
        QFETCH(bool, concealed);
        MemoryPasteboard pasteboard;
        pasteboard.copyFromElsewhere(forms);
        QCOMPARE(pasteboard.isConcealed(), concealed);
    }

    void fileURLsAreTheLocalFilesOfTheList() {
        MemoryPasteboard pasteboard;
        // Of the five lines only two name local files. The comment, the web address and the blank
        // line are dropped, %20 becomes a space, and both CRLF and a bare LF end a line.
        pasteboard.copyFromElsewhere({{Pasteboard::uriListType, "# copied by a file manager\r\n"
                                                                "file:///home/user/a%20b.txt\r\n"
                                                                "https://example.org/page\r\n"
                                                                "\r\n"
                                                                "file:///tmp/second\n"}});
        QCOMPARE(pasteboard.fileURLs(), (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/user/a b.txt")),
                                                     QUrl::fromLocalFile(QStringLiteral("/tmp/second"))}));
    }

    void uriListRoundTrip() {
        // The first name holds a non-ASCII letter, a space and a #. Left unescaped, the # would
        // start a URL fragment and cut the path off at "/tmp/naïve file".
        const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/tmp/naïve file#1.txt")),
                               QUrl::fromLocalFile(QStringLiteral("/srv/x"))};
        const QByteArray encoded = Pasteboard::encodeURIList(urls);
        QVERIFY(encoded.endsWith("\r\n"));
        QVERIFY(!encoded.contains(' '));
        QCOMPARE(Pasteboard::decodeURIList(encoded), urls);
    }

    void colourRoundTripAndBadData() {
        const QColor colour = QColor::fromRgb(0x12, 0x34, 0x56, 0x78);
        const QByteArray encoded = Pasteboard::encodeColor(colour);
        // Eight bytes carry all four channels; the alpha of 0x78 must survive as well, since
        // rgba() includes it.
        QCOMPARE(encoded.size(), 8);
        QCOMPARE(Pasteboard::decodeColor(encoded)->rgba(), colour.rgba());
        QCOMPARE(Pasteboard::decodeColor(encoded.left(6)), std::nullopt);
        // Colour text is not accepted in place of the binary form: "#123456" is seven bytes, and
        // the six-byte cut above is refused too.
        QCOMPARE(Pasteboard::decodeColor(QByteArray("#123456")), std::nullopt);

        MemoryPasteboard pasteboard;
        pasteboard.copyFromElsewhere({{Pasteboard::colorType, encoded}});
        QCOMPARE(pasteboard.color()->rgba(), colour.rgba());
    }
};

QUILLFEN_TEST(PasteboardTest)
#include "PasteboardTest.moc"
