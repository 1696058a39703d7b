#include "X11/X11Pasteboard.h"
#include "TestRegistry.h"
#include "X11TestSupport.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QByteArray readWithXclip(const QString& target, const QString& selection = QStringLiteral("clipboard")) {
    return runTool(QStringLiteral("xclip"),
                   {QStringLiteral("-selection"), selection, QStringLiteral("-t"), target, QStringLiteral("-o")});
}

} // namespace

// The CLIPBOARD selection shared with other X clients (xclip stands in for them).
class X11PasteboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anotherClientsCopyIsCountedAndRead() {
        X11Pasteboard pasteboard;
        QSignalSpy changed(&pasteboard, &Pasteboard::changed);
        const int before = pasteboard.changeCount();
        const QByteArray text = "copied elsewhere \xe2\x9c\x93";
        QVERIFY(copyWithXclip(text));
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() > before, 5000);
        QVERIFY(changed.count() >= 1);
        QVERIFY2(pasteboard.types().contains(Pasteboard::plainTextType), qPrintable(pasteboard.types().join(u' ')));
        QVERIFY(!pasteboard.types().contains(QStringLiteral("TARGETS")));
        QCOMPARE(pasteboard.string(), QString::fromUtf8(text));
        QVERIFY(!pasteboard.isConcealed());
    }

    void otherTypesReadBack_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("html") << Pasteboard::htmlType << QByteArray("<p>Hello <b>there</b></p>");
        QTest::newRow("rtf") << Pasteboard::rtfType << QByteArray("{\\rtf1\\ansi Hello}");
        QTest::newRow("png bytes") << Pasteboard::pngType << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QTest::newRow("source marker") << Pasteboard::sourceType << QByteArray("org.example.Editor");
    }

    void otherTypesReadBack() {
        QFETCH(QString, type);
        QFETCH(QByteArray, content);
        X11Pasteboard pasteboard;
        const int before = pasteboard.changeCount();
        QVERIFY(copyWithXclip(content, type));
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() > before, 5000);
        QVERIFY(pasteboard.hasType(type));
        QCOMPARE(pasteboard.data(type), content);
    }

    // A password manager's copy carries the hint; the caller must be able to see it.
    void passwordManagerHintIsConcealed() {
        X11Pasteboard pasteboard;
        const int before = pasteboard.changeCount();
        QVERIFY(copyWithXclip("secret", Pasteboard::passwordManagerHintType));
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() > before, 5000);
        QVERIFY(pasteboard.hasType(Pasteboard::passwordManagerHintType));
        QVERIFY(pasteboard.isConcealed());
    }

    // PRIMARY serves the clip to the terminals that paste it, and leaves CLIPBOARD and its count alone.
    void primarySelectionIsServedApart() {
        X11Pasteboard pasteboard;
        QVERIFY(pasteboard.write({{Pasteboard::plainTextType, "on the clipboard"}}));
        const int count = pasteboard.changeCount();
        QVERIFY(pasteboard.writePrimarySelection({{Pasteboard::plainTextType, "echo primary \xe2\x9c\x93"}}));
        QCOMPARE(readWithXclip(QStringLiteral("UTF8_STRING"), QStringLiteral("primary")),
                 QByteArray("echo primary \xe2\x9c\x93"));
        QCOMPARE(readWithXclip(QStringLiteral("UTF8_STRING")), QByteArray("on the clipboard"));
        QCOMPARE(pasteboard.changeCount(), count);
        QCOMPARE(pasteboard.string(), QStringLiteral("on the clipboard"));
    }

    void ownWriteIsCountedAndServedToOthers() {
        X11Pasteboard pasteboard;
        const int before = pasteboard.changeCount();
        const QByteArray html = "<i>styled</i>";
        QVERIFY(pasteboard.write({{Pasteboard::htmlType, html},
                                  {Pasteboard::plainTextType, "styled \xc3\xa9"},
                                  {Pasteboard::sourceType, "org.example.Editor"}}));
        // The count moved before write() returned, so a caller can store it as its own write.
        QCOMPARE(pasteboard.changeCount(), before + 1);

        QCOMPARE(readWithXclip(Pasteboard::htmlType), html);
        QCOMPARE(readWithXclip(QStringLiteral("UTF8_STRING")), QByteArray("styled \xc3\xa9"));
        QCOMPARE(readWithXclip(Pasteboard::plainTextType), QByteArray("styled \xc3\xa9"));
        QCOMPARE(readWithXclip(Pasteboard::sourceType), QByteArray("org.example.Editor"));
        const QList<QByteArray> targets = readWithXclip(QStringLiteral("TARGETS")).split('\n');
        QVERIFY(targets.contains("text/html"));
        QVERIFY(targets.contains("org.nspasteboard.source"));

        // Reading our own write back goes through the same interface.
        QCOMPARE(pasteboard.string(), QStringLiteral("styled é"));
        QCOMPARE(pasteboard.types(),
                 (QStringList{Pasteboard::htmlType, Pasteboard::plainTextType, Pasteboard::sourceType}));

        // A copy elsewhere right after our write moves the count again.
        QVERIFY(copyWithXclip("later"));
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() > before + 1, 5000);
        QCOMPARE(pasteboard.string(), QStringLiteral("later"));
    }

    void colourAndFilesReachOtherClients() {
        X11Pasteboard pasteboard;
        const QColor colour = QColor::fromRgb(0xff, 0x80, 0x00);
        const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/tmp/a file.txt"))};
        QVERIFY(pasteboard.write({{Pasteboard::uriListType, Pasteboard::encodeURIList(files)},
                                  {Pasteboard::colorType, Pasteboard::encodeColor(colour)}}));
        QCOMPARE(readWithXclip(Pasteboard::colorType), Pasteboard::encodeColor(colour));
        QCOMPARE(readWithXclip(Pasteboard::uriListType), Pasteboard::encodeURIList(files));
        QCOMPARE(pasteboard.fileURLs(), files);
        QCOMPARE(pasteboard.color()->rgba(), colour.rgba());
    }
};

QUILLFEN_TEST(X11PasteboardTest)
#include "X11PasteboardTest.moc"
