#include "Platform/X11/X11Pasteboard.h"
#include "Platform/x11/ScriptedOwner.h"
#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace {

// Reads the forms into the pasteboard; false when it never said it was done.
bool loadForms(Pasteboard& pasteboard, const QStringList& types, const std::function<void()>& whileWaiting = {}) {
    bool done = false;
    pasteboard.load(types, [&done] { done = true; });
    return QTest::qWaitFor(
        [&] {
            if (whileWaiting) {
                whileWaiting();
            }
            return done;
        },
        10000);
}

// What a paste into a field read (Pasteboard::loadForPaste), as "type=text" lines; "(no answer)" when none came in
// time.
struct PasteRead {
    QStringList forms;
    // The answer came before loadForPaste() returned.
    bool atOnce = false;
};
PasteRead readForPaste(Pasteboard& pasteboard, Pasteboard::Selection selection,
                       const QStringList& types = {Pasteboard::plainTextType, Pasteboard::htmlType}) {
    // Shared with the answer, which may come after a failed wait.
    const auto answer = std::make_shared<std::optional<QStringList>>();
    pasteboard.loadForPaste(selection, types, [answer](const QList<Pasteboard::Representation>& forms) {
        QStringList lines;
        for (const Pasteboard::Representation& form : forms) {
            lines << form.mimeType + QLatin1Char('=') + QString::fromUtf8(form.data);
        }
        *answer = lines;
    });
    PasteRead read;
    read.atOnce = answer->has_value();
    const bool answered = QTest::qWaitFor([&] { return answer->has_value(); }, stepDeadlineMs);
    read.forms = answered ? **answer : QStringList{QStringLiteral("(no answer)")};
    return read;
}

// An owner that froze right after copying plain text.
ScriptedOwner frozenOwner() {
    return ScriptedOwner({{"UTF8_STRING", QByteArray("never sent")}}, true);
}

QByteArray readWithXclip(const QString& target, const QString& selection = QStringLiteral("clipboard")) {
    return runTool(QStringLiteral("xclip"),
                   {QStringLiteral("-selection"), selection, QStringLiteral("-t"), target, QStringLiteral("-o")});
}

} // namespace

Q_DECLARE_METATYPE(ScriptedOwner::Forms)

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
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() > before, stepDeadlineMs);
        QVERIFY(changed.count() >= 1);
        QVERIFY2(pasteboard.types().contains(Pasteboard::plainTextType), qPrintable(pasteboard.types().join(u' ')));
        QVERIFY(!pasteboard.types().contains(QStringLiteral("TARGETS")));
        // Content is read on request, not before.
        QCOMPARE(pasteboard.string(), std::nullopt);
        QVERIFY(loadForms(pasteboard, {Pasteboard::plainTextType}));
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
        // Larger than one request: the owner hands it over in pieces.
        QByteArray large(6 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < large.size(); ++i) {
            large[i] = char((i * 7919) >> 3);
        }
        QTest::newRow("image in pieces") << Pasteboard::pngType << large;
    }

    void otherTypesReadBack() {
        QFETCH(QString, type);
        QFETCH(QByteArray, content);
        X11Pasteboard pasteboard;
        const int before = pasteboard.changeCount();
        QVERIFY(copyWithXclip(content, type));
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() > before, stepDeadlineMs);
        QVERIFY(pasteboard.hasType(type));
        QVERIFY(loadForms(pasteboard, {type}));
        QCOMPARE(pasteboard.data(type), content);
    }

    // A password manager's copy carries the hint; the caller must be able to see it.
    void passwordManagerHintIsConcealed() {
        X11Pasteboard pasteboard;
        const int before = pasteboard.changeCount();
        QVERIFY(copyWithXclip("secret", Pasteboard::passwordManagerHintType));
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() > before, stepDeadlineMs);
        QVERIFY(pasteboard.hasType(Pasteboard::passwordManagerHintType));
        QVERIFY(pasteboard.isConcealed());
    }

    // The hint is read with the change; an owner that lists it but will not hand it over, or hands over more than a
    // hint can hold, still marks a secret. A marker counts wherever it stands in a long list of targets.
    void passwordManagerHintFromAnOwner_data() {
        QTest::addColumn<QByteArray>("hintTarget");
        QTest::addColumn<std::optional<QByteArray>>("hint");
        QTest::addColumn<int>("othersBefore");
        QTest::addColumn<bool>("concealed");
        const QByteArray hintType = "x-kde-passwordManagerHint";
        QTest::newRow("secret") << hintType << std::optional<QByteArray>("secret") << 0 << true;
        QTest::newRow("listed, refused") << hintType << std::optional<QByteArray>() << 0 << true;
        QTest::newRow("another form refused") << QByteArray("text/html") << std::optional<QByteArray>() << 0 << false;
        QTest::newRow("saying no") << hintType << std::optional<QByteArray>("no") << 0 << false;
        QTest::newRow("empty") << hintType << std::optional<QByteArray>("") << 0 << true;
        QTest::newRow("NULs only") << hintType << std::optional<QByteArray>(QByteArray(4, '\0')) << 0 << true;
        QTest::newRow("no, then more than a hint holds")
            << hintType << std::optional<QByteArray>("no" + QByteArray(8192, ' ')) << 0 << true;
        QTest::newRow("secret after 600 other targets")
            << hintType << std::optional<QByteArray>("secret") << 600 << true;
        QTest::newRow("empty after 600 other targets") << hintType << std::optional<QByteArray>("") << 600 << true;
        QTest::newRow("concealed marker after 600 other targets")
            << QByteArray("application/x-nspasteboard-concealed-type") << std::optional<QByteArray>("") << 600 << true;
        QTest::newRow("concealed type after 100,000 other targets")
            << QByteArray("org.nspasteboard.ConcealedType") << std::optional<QByteArray>("") << 100000 << true;
        QTest::newRow("saying no after 600 other targets")
            << hintType << std::optional<QByteArray>("no") << 600 << false;
    }

    void passwordManagerHintFromAnOwner() {
        QFETCH(QByteArray, hintTarget);
        QFETCH(std::optional<QByteArray>, hint);
        QFETCH(int, othersBefore);
        QFETCH(bool, concealed);
        X11Pasteboard pasteboard;
        ScriptedOwner owner({{"UTF8_STRING", QByteArray("hunter2")}}, 0, othersBefore, {{hintTarget, hint}});
        const int before = pasteboard.changeCount();
        QVERIFY(owner.take());
        QVERIFY(QTest::qWaitFor(
            [&] {
                owner.serve();
                return pasteboard.changeCount() > before;
            },
            5000));
        QVERIFY(pasteboard.hasType(QString::fromLatin1(hintTarget)));
        QCOMPARE(pasteboard.isConcealed(), concealed);
        QVERIFY(loadForms(pasteboard, {Pasteboard::plainTextType}, [&] { owner.serve(); }));
        QCOMPARE(pasteboard.string(), QStringLiteral("hunter2"));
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

    // What another client selected last (PRIMARY) is read on request, without waiting on the caller's thread, under
    // the reader's limits: the first 512 targets named, an owner that does not answer asked once.
    void primarySelectionIsReadOnRequest_data() {
        QTest::addColumn<bool>("held");
        QTest::addColumn<ScriptedOwner::Forms>("forms");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<QStringList>("read");
        const ScriptedOwner::Forms text{{"UTF8_STRING", QByteArray("selected words")}};
        const QStringList plain{Pasteboard::plainTextType + QStringLiteral("=selected words")};
        QTest::newRow("nobody holds it") << false << ScriptedOwner::Forms() << false << 0 << 0 << QStringList();
        QTest::newRow("plain text") << true << text << false << 0 << 0 << plain;
        QTest::newRow("Latin-1 text") << true << ScriptedOwner::Forms{{"STRING", QByteArray("caf\xe9")}} << false << 0
                                      << 0 << QStringList{Pasteboard::plainTextType + QStringLiteral("=café")};
        QTest::newRow("HTML and text")
            << true << ScriptedOwner::Forms{{"text/html", QByteArray("<b>selected</b>")}, text.first()} << false << 0
            << 0 << (QStringList(plain) << Pasteboard::htmlType + QStringLiteral("=<b>selected</b>"));
        QTest::newRow("an owner that never answers") << true << text << true << 0 << 0 << QStringList();
        QTest::newRow("text first, 100,000 targets after") << true << text << false << 0 << 100000 << plain;
        QTest::newRow("text after the first 512") << true << text << false << 600 << 0 << QStringList();
    }
    void primarySelectionIsReadOnRequest() {
        QFETCH(bool, held);
        QFETCH(ScriptedOwner::Forms, forms);
        QFETCH(bool, silent);
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QStringList, read);
        X11Pasteboard pasteboard;
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
        std::unique_ptr<ScriptedOwner> owner;
        if (held) {
            owner = silent ? std::make_unique<ScriptedOwner>(forms, true)
                           : std::make_unique<ScriptedOwner>(forms, before, after);
            owner->selection = "PRIMARY";
            QVERIFY(owner->take());
            owner->serveInBackground();
        }
        const PasteRead got = readForPaste(pasteboard, Pasteboard::Selection::primary);
        QVERIFY(!got.atOnce);
        QCOMPARE(got.forms, read);
        if (silent) {
            QCOMPARE(owner->unanswered.load(), 1);
        }
    }

    // A paste into one of the program's fields reads on a reader of its own: every copy made while pastes wait on an
    // owner of the primary selection that never answers, or that hands its text over a byte every half second (100 s
    // for all of it), is kept. The owner is asked once whatever the pastes, its transfer ends at the whole deadline,
    // none of it goes in, and a paste after the copies is answered.
    void copiesAreKeptWhileFieldPastesWait_data() {
        // "middle" clicks, or "ctrl+shift+insert".
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("pastes");
        // 0: the owner never hands its text over.
        QTest::addColumn<int>("dripMs");
        QTest::newRow("100 middle clicks, owner never answers") << "middle" << 100 << 0;
        QTest::newRow("30 middle clicks, owner drips its text") << "middle" << 30 << 500;
        QTest::newRow("Ctrl+Shift+Insert, owner drips its text") << "ctrl+shift+insert" << 1 << 500;
    }
    void copiesAreKeptWhileFieldPastesWait() {
        QFETCH(QString, way);
        QFETCH(int, pastes);
        QFETCH(int, dripMs);
        X11Pasteboard pasteboard;
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
        ScriptedOwner owner({{"UTF8_STRING", QByteArray(200, 'd')}}, dripMs == 0);
        owner.dripMs = dripMs;
        owner.selection = "PRIMARY";
        QVERIFY(owner.take());
        owner.serveInBackground();
        QLineEdit field;
        field.show();
        QVERIFY(QTest::qWaitForWindowActive(&field));
        for (int i = 0; i < pastes; ++i) {
            if (way == QLatin1String("middle")) {
                QTest::mouseClick(&field, Qt::MiddleButton, {}, QPoint(field.width() - 5, field.height() / 2));
            } else {
                QTest::keyClick(&field, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
            }
        }
        for (int i = 0; i < 5; ++i) {
            const QByteArray copied = "copied meanwhile " + QByteArray::number(i);
            const int before = pasteboard.changeCount();
            QVERIFY(copyWithXclip(copied));
            QVERIFY2(QTest::qWaitFor([&] { return pasteboard.changeCount() > before; }, stepDeadlineMs),
                     qPrintable(QStringLiteral("copy %1 was not seen").arg(i)));
            QVERIFY(loadForms(pasteboard, {Pasteboard::plainTextType}));
            QCOMPARE(pasteboard.string(), QString::fromLatin1(copied));
        }
        QCOMPARE(readForPaste(pasteboard, Pasteboard::Selection::primary).forms, QStringList());
        QCOMPARE(owner.contentAsked.load(), 1);
        QCOMPARE(field.text(), QString());
    }

    // A paste of another client's clipboard into a field reads that very copy on the paste reader: what capture read
    // comes from memory, what the paste read serves the next paste, and an owner that never answered either reader is
    // not asked again.
    void clipboardIsReadForAPaste_data() {
        QTest::addColumn<bool>("silent");
        // Capture read the text before the pastes.
        QTest::addColumn<bool>("capturedFirst");
        QTest::addColumn<QStringList>("read");
        const QStringList text{Pasteboard::plainTextType + QStringLiteral("=copied words")};
        QTest::newRow("plain text") << false << false << text;
        QTest::newRow("plain text, read by capture first") << false << true << text;
        QTest::newRow("an owner that never answers") << true << false << QStringList();
        QTest::newRow("an owner that never answered capture") << true << true << QStringList();
    }
    void clipboardIsReadForAPaste() {
        QFETCH(bool, silent);
        QFETCH(bool, capturedFirst);
        QFETCH(QStringList, read);
        X11Pasteboard pasteboard;
        ScriptedOwner owner({{"UTF8_STRING", QByteArray("copied words")}}, silent);
        const int before = pasteboard.changeCount();
        QVERIFY(owner.take());
        owner.serveInBackground();
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() > before, stepDeadlineMs);
        if (capturedFirst) {
            QVERIFY(loadForms(pasteboard, {Pasteboard::plainTextType}));
        }
        for (int paste = 0; paste < 2; ++paste) {
            QCOMPARE(readForPaste(pasteboard, Pasteboard::Selection::clipboard).forms, read);
        }
        QCOMPARE(owner.contentAsked.load(), 1);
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

        // The reader sees our write too; it is not a second change.
        QTest::qWait(200);
        QCOMPARE(pasteboard.changeCount(), before + 1);

        // A copy elsewhere right after our write moves the count again.
        QVERIFY(copyWithXclip("later"));
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() > before + 1, stepDeadlineMs);
        QVERIFY(loadForms(pasteboard, {Pasteboard::plainTextType}));
        QCOMPARE(pasteboard.string(), QStringLiteral("later"));
    }

    // A copy made in the program without the pasteboard, as a text field's, is a change like another client's.
    void copyThroughQtElsewhereInTheProgramIsCounted() {
        X11Pasteboard pasteboard;
        // A text field copies after the user's key press, which Qt has handled; by then Qt has also handled the
        // announcement of the last copy elsewhere, so its claim is not older than that copy.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11);
        std::free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
        QCoreApplication::processEvents();
        const int before = pasteboard.changeCount();
        auto* mime = new QMimeData;
        mime->setText(QStringLiteral("from a text field"));
        mime->setHtml(QStringLiteral("<b>from a text field</b>"));
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
        QTRY_COMPARE_WITH_TIMEOUT(pasteboard.changeCount(), before + 1, stepDeadlineMs);
        QCOMPARE(pasteboard.types(), (QStringList{Pasteboard::plainTextType, Pasteboard::htmlType}));
        QCOMPARE(pasteboard.string(), QStringLiteral("from a text field"));
        QCOMPARE(pasteboard.data(Pasteboard::htmlType), QByteArray("<b>from a text field</b>"));
        QTest::qWait(200);
        QCOMPARE(pasteboard.changeCount(), before + 1);
    }

    // An owner that stops answering is asked once, is then left alone, and holds up neither the caller nor the next
    // copy of another client.
    void ownerThatNeverAnswersIsAskedOnce() {
        X11Pasteboard pasteboard;
        ScriptedOwner frozen = frozenOwner();
        int before = pasteboard.changeCount();
        QVERIFY(frozen.take());
        QVERIFY(QTest::qWaitFor(
            [&] {
                frozen.serve();
                return pasteboard.changeCount() > before;
            },
            5000));
        QCOMPARE(pasteboard.types(), QStringList{Pasteboard::plainTextType});
        QVERIFY(loadForms(pasteboard, {Pasteboard::plainTextType}, [&] { frozen.serve(); }));
        QCOMPARE(pasteboard.string(), std::nullopt);
        QCOMPARE(frozen.unanswered.load(), 1);
        QVERIFY(loadForms(pasteboard, {Pasteboard::plainTextType}, [&] { frozen.serve(); }));
        QTest::qWait(100);
        frozen.serve();
        QCOMPARE(frozen.unanswered.load(), 1);

        before = pasteboard.changeCount();
        QVERIFY(copyWithXclip("after the frozen owner"));
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() > before, stepDeadlineMs);
        QVERIFY(loadForms(pasteboard, {Pasteboard::plainTextType}));
        QCOMPARE(pasteboard.string(), QStringLiteral("after the frozen owner"));
    }

    // An owner listing a flood of targets is read as far as real programs go: its first targets only, each once, in
    // no longer than a short list takes, and a copy made right after it is seen and read.
    void ownerWithManyTargets_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("textListed");
        QTest::newRow("plain text first, 100,000 targets after") << 0 << 100000 << true;
        QTest::newRow("plain text after the first 512") << 600 << 0 << false;
        QTest::newRow("plain text among the first 512") << 400 << 2000 << true;
    }

    void ownerWithManyTargets() {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(bool, textListed);
        X11Pasteboard pasteboard;
        ScriptedOwner owner({{"UTF8_STRING", QByteArray("one of many")}}, before, after);
        int count = pasteboard.changeCount();
        QVERIFY(owner.take());
        QVERIFY(QTest::qWaitFor(
            [&] {
                owner.serve();
                return pasteboard.changeCount() > count;
            },
            5000));
        const QStringList types = pasteboard.types();
        QVERIFY(types.size() <= 512);
        QCOMPARE(types.contains(Pasteboard::plainTextType), textListed);
        QCOMPARE(QSet<QString>(types.cbegin(), types.cend()).size(), types.size());
        if (textListed) {
            QVERIFY(loadForms(pasteboard, {Pasteboard::plainTextType}, [&] { owner.serve(); }));
            QCOMPARE(pasteboard.string(), QStringLiteral("one of many"));
        }

        // Taken again and at once copied over: the second copy is not held up by reading the first.
        count = pasteboard.changeCount();
        QVERIFY(owner.take());
        QVERIFY(copyWithXclip("after the long list"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                owner.serve();
                return pasteboard.changeCount() > count && pasteboard.types() == QStringList{Pasteboard::plainTextType};
            },
            5000));
        QVERIFY(loadForms(pasteboard, {Pasteboard::plainTextType}));
        QCOMPARE(pasteboard.string(), QStringLiteral("after the long list"));
    }

    // Another client took the selection a moment ago and the program has not yet seen its announcement: the write
    // must still take the selection, not leave the other client's content in place while reporting success.
    void writeRightAfterAnotherClientsCopyTakesTheSelection() {
        X11Pasteboard pasteboard;
        // Qt has handled an earlier copy, so its last event time is set and older than the next copy.
        const int before = pasteboard.changeCount();
        QVERIFY(copyWithXclip("earlier"));
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() > before, stepDeadlineMs);
        QTest::qWait(50);
        ScriptedOwner other = frozenOwner();
        QThread::msleep(20);
        QVERIFY(other.take());
        QVERIFY(pasteboard.write({{Pasteboard::plainTextType, "ours after theirs"}}));
        QCOMPARE(readWithXclip(QStringLiteral("UTF8_STRING")), QByteArray("ours after theirs"));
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
