/*
 * Checks that a clip reaches the clipboard in the forms asked for, and that the paste key goes to
 * the target at the right moment or not at all. Each test builds its own fixture, which wires a
 * paste service to recorders and to a clock moved by hand. Tests of the written forms mostly call
 * copyPrepared, which is done when it returns; tests of the whole path call the fixture's paste
 * and let the event loop run until its callbacks have filled results and writes. The converters
 * are shared by the process and not held by the fixture, so they are emptied after each test and
 * put back at the end.
 */
#include "Monitor/PasteService.h"
#include "Monitor/MonitorFixture.h"
#include "Platform/KeyEventPoster.h"
#include "Platform/Offline/RecordingKeyEventPoster.h"
#include "Platform/Offline/RecordingSoundPlayer.h"
#include "Platform/Offline/RecordingSystemSettings.h"
#include "Platform/Offline/ScriptedAccessibilityTrust.h"
#include "Platform/PlatformServices.h"
#include "Support/TestRegistry.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMutex>
#include <QScopeGuard>
#include <QTest>

namespace {

// Without a second argument the clip has no text at all, while passing QString() gives it a text
// that is present but empty. The tests for clips with nothing to write rely on the second case.
ClipItem clipOf(ClipType type, std::optional<QString> text = std::nullopt) {
    ClipItem clip;
    clip.type = type;
    clip.text = std::move(text);
    return clip;
}

// Set as the source of some clips, to tell a marker taken from the clip apart from the program's
// own ID, which is expected for clips that name no source.
const QByteArray marker = "org.example.Editor";

} // namespace

// Lets the data tables carry the enum in a QVariant, as addColumn and QFETCH need.
Q_DECLARE_METATYPE(KeyEventPoster::Chord)

// A paste service over the monitor fixture's pasteboard and workspace, recording its effects.
struct PasteFixture : MonitorFixture {
    // The recorders and lists are declared before the service, whose environment refers to them.
    // Members are destroyed in reverse order, so the service goes first and they outlive it.
    RecordingKeyEventPoster poster;
    ScriptedAccessibilityTrust trust;
    RecordingSoundPlayer sounds;
    QStringList toasts;
    int blockedNotices = 0;
    // The stored picture's bytes, as its file holds them.
    std::optional<QByteArray> image;
    // Makes the next file lease fail. The request is still counted in leaseSizes, because the size
    // is noted before the lease is made.
    bool leaseRefused = false;
    // How many files each lease was asked for.
    QList<qsizetype> leaseSizes;
    // One entry for each finished paste, in the order they finish: true once the key was posted,
    // false when the paste ended without it. A plain copy adds nothing here.
    QList<bool> results;
    // One entry for each paste that reports on its clipboard write: true when the clip was
    // written, false when there was nothing to write. A paste overtaken while it is still
    // preparing adds none, so this list can be shorter than results.
    QList<bool> writes;
    // The threads that read pictures and converted rich text.
    QList<QThread*> workThreads;
    // Guards workThreads, which is appended to from worker threads.
    QMutex workMutex;
    // When set, each picture read waits for it on its worker.
    QSemaphore* readGate = nullptr;
    // The service's time in milliseconds. It moves only when a test adds to it, so waits measured
    // by it neither end by themselves nor depend on how fast the machine is.
    qint64 clock = 100000;
    std::unique_ptr<PasteService> service;
    // The default target. It is const, so tests that need another window class or desktop id
    // change a copy.
    const RunningApplication target = application(QStringLiteral("org.gnome.TextEditor"), 30);

    // Starts from the shared paste environment and replaces the parts the tests watch or steer.
    // The service is built last, from the finished environment.
    PasteFixture() {
        make();
        PasteService::Environment environment = pasteEnvironment(poster, trust, sounds);
        // Reading has two stages. The outer call copies the current image into the function it
        // returns, and that function does the read later on a worker. A test may therefore change
        // or reset image afterwards without touching a read already asked for, and the worker
        // never reads the field itself.
        environment.imageReader = [this](const ClipItem&) -> std::function<std::optional<QByteArray>()> {
            return [this, bytes = image] {
                // Waiting comes before the thread is noted and the bytes are returned, so a held
                // read leaves no trace until the test releases the gate.
                if (readGate) {
                    readGate->acquire();
                }
                noteWorkThread();
                return bytes;
            };
        };
        environment.clockMs = [this] { return clock; };
        // Notes the length of the list before the lease is granted or refused, so refused requests
        // are counted as well.
        environment.beginFileAccess = [this](const QStringList& urls) {
            leaseSizes.append(urls.size());
            return fakeFileLease(urls, leaseRefused);
        };
        environment.showToast = [this](const QString& message, const QString&, double) { toasts.append(message); };
        environment.noteBlockedDirectPaste = [this] { ++blockedNotices; };
        service = std::make_unique<PasteService>(environment);
        // Marks the target as running. A test that clears this set makes the service treat the
        // target as ended.
        workspace.runningPids.insert(target.pid);
    }

    // Pastes through the service with both callbacks feeding the fixture's lists. Leaving out the
    // last argument means a paste without a target, which is written but gets no key. Text is
    // written before this returns, while prepared clips and the posted key need the event loop, so
    // tests wait for those with QTRY_COMPARE.
    void paste(const ClipItem& clip, PasteFormat format = PasteFormat::asCopied,
               std::optional<RunningApplication> into = std::nullopt) {
        service->paste(
            clip, into, *monitor, format, [this](bool ok) { results.append(ok); },
            [this](bool written) { writes.append(written); });
    }

    // Called from inside picture reads and converters, so the thread noted is the one that really
    // did the work.
    void noteWorkThread() {
        QMutexLocker locked(&workMutex);
        workThreads.append(QThread::currentThread());
    }

    // Gives the bytes CLIPBOARD offers for a type, or nothing when the type is not offered, which
    // lets a test tell a missing form from an empty one.
    std::optional<QByteArray> written(const QString& type) const { return pasteboard.data(type); }
};

// Writing clips in the four formats, and pasting them into the target application.
class PasteServiceTest : public QObject {
    Q_OBJECT
    PasteService::Converters defaultConverters;
private Q_SLOTS:
    // Keeps the converters the program starts with, before any test replaces them. It has to run
    // before the first cleanup(), which empties the shared set.
    void initTestCase() { defaultConverters = PasteService::converters(); }
    // Qt Test runs this after every data row, not just after every function. Rows that expect no
    // converter depend on it, and so do converters that hold a reference to a fixture on the
    // stack, which must not be called once that fixture is gone.
    void cleanup() { PasteService::converters() = {}; }
    // Puts the first set back, since the converters belong to the process and would otherwise stay
    // empty for whatever runs after this class.
    void cleanupTestCase() { PasteService::converters() = defaultConverters; }

    // Most Linux programs read HTML and not RTF: a rich clip that holds RTF alone is offered as HTML too, and so is
    // its clean formatting, which names no font size so that it takes the size of where it goes.
    void richTextReachesProgramsThatReadHtml_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("namesFonts");
        QTest::newRow("as copied") << int(PasteFormat::asCopied) << true;
        QTest::newRow("clean formatting") << int(PasteFormat::cleanFormatting) << false;
    }

    // Uses the real converters and checks what a program that asks for HTML finds, given a clip
    // that holds none.
    void richTextReachesProgramsThatReadHtml() {
        QFETCH(int, format);
        QFETCH(bool, namesFonts);
        // Needed in every row, because cleanup() emptied the set after the row before.
        PasteService::converters() = defaultConverters;
        ClipItem clip = clipOf(ClipType::richText, QStringLiteral("Bold words"));
        // The RTF names a font and a size, so that cleaning has something to remove. RTF counts
        // sizes in half points: \fs18 is 9 points.
        clip.rtfData = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Serif;}}\\f0\\fs18 {\\b Bold} words}";
        PasteFixture f;
        // Writes before it returns, even where a paste of the same clip would convert on a worker,
        // so the checks can follow directly.
        f.service->copyPrepared(clip, PasteFormat(format), f.pasteboard);
        QVERIFY(f.written(Pasteboard::rtfType));
        QCOMPARE(f.written(Pasteboard::plainTextType), QByteArray("Bold words"));
        const std::optional<QByteArray> html = f.written(Pasteboard::htmlType);
        QVERIFY(html);
        QVERIFY2(html->contains("<b>Bold</b>"), html->constData());
        // One flag covers the size and the font name: as copied both must survive the conversion,
        // and cleaned both must be gone, while the bold checked above stays either way.
        QCOMPARE(html->contains("font-size"), namesFonts);
        QCOMPARE(html->contains("DejaVu Serif"), namesFonts);
    }

    // A paragraph with a hyperlink, as Writer offers it, goes back as a link in every rich form a paste offers, so
    // that whichever Writer asks for (it reuses an older list of types for a while) the link arrives.
    void writerLinkGoesBackAsALink_data() {
        QTest::addColumn<bool>("withHtml");
        QTest::addColumn<int>("format");
        QTest::newRow("RTF as captured, as copied") << false << int(PasteFormat::asCopied);
        QTest::newRow("RTF and HTML, as copied") << true << int(PasteFormat::asCopied);
        QTest::newRow("clean formatting") << false << int(PasteFormat::cleanFormatting);
    }
    // Pastes a captured link and looks for its address in both the RTF and the HTML, whether the
    // clip held HTML itself or it has to be made from the RTF.
    void writerLinkGoesBackAsALink() {
        QFETCH(bool, withHtml);
        QFETCH(int, format);
        PasteService::converters() = defaultConverters;
        ClipItem clip = clipOf(ClipType::richText, QStringLiteral("See the manual for more."));
        clip.rtfData = monitorFixture(QStringLiteral("libreoffice-link.rtf"));
        if (withHtml) {
            clip.htmlData = monitorFixture(QStringLiteral("libreoffice-link.html"));
        }
        PasteFixture f;
        f.paste(clip, PasteFormat(format), f.target);
        QTRY_COMPARE(f.writes, QList<bool>{true});
        // A missing form becomes an empty array, so the checks below fail with a message instead
        // of reading an empty optional.
        const QByteArray rtf = f.written(Pasteboard::rtfType).value_or(QByteArray());
        const QByteArray html = f.written(Pasteboard::htmlType).value_or(QByteArray());
        QVERIFY2(rtf.contains("HYPERLINK \"https://example.com/docs\""), rtf.constData());
        QVERIFY2(html.contains("<a href=\"https://example.com/docs\">"), html.constData());
        // The check before this would also pass for an anchor with nothing between its tags, which
        // shows no link to click. This one requires that the link kept its text.
        QVERIFY2(!html.contains("<a href=\"https://example.com/docs\"></a>"), html.constData());
    }

    // Each row gives a clip, a format and the complete set of forms expected on the clipboard. An
    // empty set means that nothing may be written.
    void writesFormats_data() {
        QTest::addColumn<ClipItem>("clip");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("withConverters");
        QTest::addColumn<Forms>("expected");

        ClipItem rich = clipOf(ClipType::richText, QStringLiteral("Bold words"));
        rich.rtfData = "{\\rtf1 \\b Bold\\b0  words}";
        rich.htmlData = "<b>Bold</b> words";
        rich.sourceBundleID = QString::fromLatin1(marker);
        // The spaces around the address are there to be kept: the expected text holds them too.
        ClipItem link = clipOf(ClipType::link, QStringLiteral(" https://example.com "));
        // The clip has no text, so the plain text expected for it can only come from the hex
        // value.
        ClipItem color;
        color.type = ClipType::color;
        color.colorHex = QStringLiteral("#336699");
        ClipItem html = clipOf(ClipType::richText, QStringLiteral("Bold words"));
        // The leading meta tag belongs to the stored HTML and is expected back unchanged, which
        // shows that HTML goes out as captured.
        html.htmlData = "<meta charset='utf-8'><b>Bold</b> words";
        html.sourceBundleID = QString::fromLatin1(marker);
        // The text lists bare names while the expected plain text holds full paths, so a row
        // passes only if the paths were made from the addresses.
        ClipItem file = clipOf(ClipType::file, QStringLiteral("a b.txt, b.txt"));
        file.fileURLs = QStringList{QStringLiteral("file:///tmp/a%20b.txt"), QStringLiteral("file:///tmp/b.txt")};
        const QByteArray own = ownBundleID.toUtf8();
        const int asCopied = int(PasteFormat::asCopied);
        const int plainText = int(PasteFormat::plainText);
        const int clean = int(PasteFormat::cleanFormatting);
        const int markdown = int(PasteFormat::markdown);

        QTest::newRow("rich text as copied") << rich << asCopied << false
                                             << Forms{{Pasteboard::rtfType, *rich.rtfData},
                                                      {Pasteboard::htmlType, *rich.htmlData},
                                                      {Pasteboard::plainTextType, "Bold words"},
                                                      {PasteService::sourceType, marker}};
        QTest::newRow("rich text copied as HTML, as copied") << html << asCopied << false
                                                             << Forms{{Pasteboard::htmlType, *html.htmlData},
                                                                      {Pasteboard::plainTextType, "Bold words"},
                                                                      {PasteService::sourceType, marker}};
        QTest::newRow("rich text copied as HTML, as plain text")
            << html << plainText << false
            << Forms{{Pasteboard::plainTextType, "Bold words"}, {PasteService::sourceType, marker}};
        QTest::newRow("rich text as plain text")
            << rich << plainText << false
            << Forms{{Pasteboard::plainTextType, "Bold words"}, {PasteService::sourceType, marker}};
        // Only the cleaned RTF and the plain text are expected. The converters set for this row
        // make no cleaned HTML, and the clip's own HTML must not go out in its place, since it
        // still has its formatting.
        QTest::newRow("rich text cleaned") << rich << clean << true
                                           << Forms{{Pasteboard::rtfType, "{\\rtf1 clean}"},
                                                    {Pasteboard::plainTextType, "Bold words"},
                                                    {PasteService::sourceType, marker}};
        // When cleaning is not possible the paste falls back to plain text and does not offer the
        // original rich forms.
        QTest::newRow("rich text cleaned without converter")
            << rich << clean << false
            << Forms{{Pasteboard::plainTextType, "Bold words"}, {PasteService::sourceType, marker}};
        // Markdown has no type of its own here: it goes out as the plain text, in place of the
        // clip's text.
        QTest::newRow("rich text as Markdown")
            << rich << markdown << true
            << Forms{{Pasteboard::plainTextType, "**Bold** words"}, {PasteService::sourceType, marker}};
        QTest::newRow("rich text as Markdown without converter")
            << rich << markdown << false
            << Forms{{Pasteboard::plainTextType, "Bold words"}, {PasteService::sourceType, marker}};
        QTest::newRow("link untrimmed, own marker")
            << link << asCopied << false
            << Forms{{Pasteboard::plainTextType, " https://example.com "}, {PasteService::sourceType, own}};
        // The hex value is read as red 0x33, green 0x66 and blue 0x99, and goes out both as an
        // encoded colour and as the text it was stored as.
        QTest::newRow("colour as copied")
            << color << asCopied << false
            << Forms{{Pasteboard::colorType, Pasteboard::encodeColor(QColor(0x33, 0x66, 0x99))},
                     {Pasteboard::plainTextType, "#336699"},
                     {PasteService::sourceType, own}};
        QTest::newRow("colour as plain text")
            << color << plainText << false
            << Forms{{Pasteboard::plainTextType, "#336699"}, {PasteService::sourceType, own}};
        // The text form of copied files is their paths, as file managers write it.
        QTest::newRow("files as copied")
            << file << asCopied << false
            << Forms{{Pasteboard::uriListType, "file:///tmp/a%20b.txt\r\nfile:///tmp/b.txt\r\n"},
                     {Pasteboard::gnomeCopiedFilesType, "copy\nfile:///tmp/a%20b.txt\nfile:///tmp/b.txt"},
                     {Pasteboard::plainTextType, "/tmp/a b.txt\n/tmp/b.txt"},
                     {PasteService::sourceType, own}};
        // Qt reads a percent-encoded noncharacter as replacement characters: the text would name another file.
        ClipItem oddFile = file;
        // %EF%BF%BF is the UTF-8 form of U+FFFF. The address lists keep it percent-encoded, while
        // the plain text must hold the three raw bytes EF BF BF, so that the path still names the
        // same file.
        oddFile.fileURLs =
            QStringList{QStringLiteral("file:///tmp/a%EF%BF%BF.txt"), QStringLiteral("file:///tmp/b.txt")};
        QTest::newRow("files whose names hold noncharacters")
            << oddFile << asCopied << false
            << Forms{{Pasteboard::uriListType, "file:///tmp/a%EF%BF%BF.txt\r\nfile:///tmp/b.txt\r\n"},
                     {Pasteboard::gnomeCopiedFilesType, "copy\nfile:///tmp/a%EF%BF%BF.txt\nfile:///tmp/b.txt"},
                     {Pasteboard::plainTextType, "/tmp/a\xef\xbf\xbf.txt\n/tmp/b.txt"},
                     {PasteService::sourceType, own}};
        QTest::newRow("files as Markdown are their paths")
            << file << markdown << false
            << Forms{{Pasteboard::plainTextType, "/tmp/a b.txt\n/tmp/b.txt"}, {PasteService::sourceType, own}};
        // Two hex digits make no colour. Even the text form is left out, so the clipboard keeps
        // what it had.
        ClipItem badColor = color;
        badColor.colorHex = QStringLiteral("#12");
        QTest::newRow("unreadable colour writes nothing") << badColor << asCopied << false << Forms{};
        QTest::newRow("empty text writes nothing")
            << clipOf(ClipType::text, QString()) << plainText << false << Forms{};
    }
    void writesFormats() {
        QFETCH(ClipItem, clip);
        QFETCH(int, format);
        QFETCH(bool, withConverters);
        QFETCH(Forms, expected);
        // Only these two converters are set. Rows without the flag run with none at all, because
        // cleanup() has emptied the set.
        if (withConverters) {
            PasteService::converters().cleanedRTF = [](const ClipItem&, const QString&) {
                return std::optional<QByteArray>("{\\rtf1 clean}");
            };
            PasteService::converters().markdown = [](const ClipItem&) {
                return std::optional<QString>(QStringLiteral("**Bold** words"));
            };
        }
        PasteFixture f;
        // Puts foreign content on the clipboard first, so that a row expecting no write can show
        // that this content is still there.
        f.pasteboard.copyFromElsewhere(plain(QStringLiteral("before")));
        const int before = f.pasteboard.changeCount();
        // File rows pass the addresses along as a lease would have given them. Both entries are
        // read by index, so a file clip in the table needs at least two addresses.
        const std::optional<QList<QUrl>> leaseURLs =
            clip.type == ClipType::file
                ? std::optional(QList<QUrl>{QUrl(clip.fileURLs.at(0)), QUrl(clip.fileURLs.at(1))})
                : std::nullopt;
        // Returns the clipboard's change count after the call, which stays the same when nothing
        // was written.
        const int after = f.service->copyPrepared(clip, PasteFormat(format), f.pasteboard, leaseURLs);
        if (expected.isEmpty()) {
            QCOMPARE(after, before);
            QCOMPARE(f.pasteboard.forms, plain(QStringLiteral("before")));
            return;
        }
        // Exactly one change: all forms go out in a single write, so no reader can find the clip
        // half offered. Comparing the whole set then also catches a form too many.
        QCOMPARE(after, before + 1);
        QCOMPARE(f.pasteboard.forms, expected);
    }

    // Asking for Markdown still gives the PNG and no text, since a picture has no text form to
    // fall back on.
    void imagePastesAsImageInEveryFormat() {
        PasteFixture f;
        ClipItem clip;
        clip.type = ClipType::image;
        clip.imageFileName = QStringLiteral("x.png");
        f.image = pngOf();
        f.service->copyPrepared(clip, PasteFormat::markdown, f.pasteboard);
        QVERIFY(f.written(Pasteboard::pngType).has_value());
        QVERIFY(!f.written(Pasteboard::plainTextType).has_value());
        // With the stored picture gone there is nothing to write, and the unchanged count shows
        // that the PNG from the first call was not replaced or cleared.
        f.image.reset();
        const int before = f.pasteboard.changeCount();
        QCOMPARE(f.service->copyPrepared(clip, PasteFormat::asCopied, f.pasteboard), before);
    }

    // Pictures, file lists and rich-text conversions are made on a worker: the paste returns before the clipboard
    // is written, and the picture's read and the conversions run off the interface thread. A text is written at once.
    void preparesOffTheInterfaceThread_data() {
        QTest::addColumn<ClipItem>("clip");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("onWorker");
        QTest::addColumn<QString>("type");
        ClipItem picture = clipOf(ClipType::image);
        picture.imageFileName = QStringLiteral("x.png");
        // RTF alone needs a worker even as copied, because HTML has to be made from it. The HTML
        // clip below needs one only when cleaned or turned into Markdown.
        ClipItem rtfAlone = clipOf(ClipType::richText, QStringLiteral("Bold words"));
        rtfAlone.rtfData = "{\\rtf1 \\b Bold\\b0  words}";
        ClipItem html = clipOf(ClipType::richText, QStringLiteral("Bold words"));
        html.htmlData = "<b>Bold</b> words";
        const ClipItem files = fileClip({QStringLiteral("file:///tmp/a.txt"), QStringLiteral("file:///tmp/b.txt")});
        QTest::newRow("picture") << picture << int(PasteFormat::asCopied) << true << Pasteboard::pngType;
        QTest::newRow("picture as plain text") << picture << int(PasteFormat::plainText) << true << Pasteboard::pngType;
        QTest::newRow("rich text of RTF alone, as copied")
            << rtfAlone << int(PasteFormat::asCopied) << true << Pasteboard::htmlType;
        QTest::newRow("HTML as Markdown") << html << int(PasteFormat::markdown) << true << Pasteboard::plainTextType;
        QTest::newRow("HTML cleaned") << html << int(PasteFormat::cleanFormatting) << true << Pasteboard::rtfType;
        QTest::newRow("files as copied") << files << int(PasteFormat::asCopied) << true << Pasteboard::uriListType;
        QTest::newRow("file paths") << files << int(PasteFormat::plainText) << true << Pasteboard::plainTextType;
        QTest::newRow("HTML as copied") << html << int(PasteFormat::asCopied) << false << Pasteboard::htmlType;
        QTest::newRow("text") << clipOf(ClipType::text, QStringLiteral("hi")) << int(PasteFormat::asCopied) << false
                              << Pasteboard::plainTextType;
    }
    void preparesOffTheInterfaceThread() {
        QFETCH(ClipItem, clip);
        QFETCH(int, format);
        QFETCH(bool, onWorker);
        QFETCH(QString, type);
        PasteFixture f;
        // Set in every row, though only the picture rows read it.
        f.image = monitorFixture(QStringLiteral("at-pixel-limit.png"));
        // Every converter notes its thread before it returns a fixed result, so the test sees both
        // whether a conversion ran and where.
        PasteService::Converters& converters = PasteService::converters();
        converters.cleanedRTF = [&f](const ClipItem&, const QString&) {
            f.noteWorkThread();
            return std::optional<QByteArray>("{\\rtf1 clean}");
        };
        converters.cleanedHTML = [&f](const ClipItem&) {
            f.noteWorkThread();
            return std::optional<QByteArray>("<p>clean</p>");
        };
        converters.markdown = [&f](const ClipItem&) {
            f.noteWorkThread();
            return std::optional<QString>(QStringLiteral("**Bold** words"));
        };
        converters.htmlOfRTF = [&f](const ClipItem&) {
            f.noteWorkThread();
            return std::optional<QByteArray>("<b>Bold</b> words");
        };
        f.paste(clip, PasteFormat(format), f.target);
        // Checked before the event loop runs again. A clip prepared on a worker must not be
        // written yet, while one that needs no preparation already is.
        QCOMPARE(f.pasteboard.writeCalls, onWorker ? 0 : 1);
        QTRY_COMPARE(f.writes, QList<bool>{true});
        QVERIFY2(f.pasteboard.hasType(type), qPrintable(f.pasteboard.types().join(u' ')));
        // File rows are prepared on a worker too, but they read no picture and call no converter,
        // so they leave no thread behind. For the rows written at once the empty list shows that
        // no conversion was started.
        QCOMPARE(f.workThreads.isEmpty(), !onWorker || clip.type == ClipType::file);
        QVERIFY(!f.workThreads.contains(QThread::currentThread()));
        QTRY_COMPARE(f.results, QList<bool>{true});
    }

    // Only a long file list's first files are opened on the interface thread; the others go as they are named,
    // their addresses read on the worker, and one that is no file address writes nothing.
    void longFileListOpensItsFirstFiles_data() {
        // The odd address, where there is one, replaces the last of the list, past the files that
        // are opened. It can therefore be found only when the addresses are read on the worker.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("odd");
        QTest::newRow("1,500 files") << 1500 << QString();
        QTest::newRow("a web address past the first files") << 1500 << QStringLiteral("https://example.com/a.txt");
        // The boundary: a list of exactly this length is leased whole, with no file left over.
        QTest::newRow("as many as are checked") << int(FileAccessStore::checkedFiles) << QString();
    }
    void longFileListOpensItsFirstFiles() {
        QFETCH(int, count);
        QFETCH(QString, odd);
        QStringList urls;
        for (int i = 0; i < count; ++i) {
            urls.append(QStringLiteral("file:///tmp/f%1.txt").arg(i));
        }
        if (!odd.isEmpty()) {
            urls.last() = odd;
        }
        PasteFixture f;
        f.paste(fileClip(urls), PasteFormat::asCopied, f.target);
        // Compared without waiting, because the lease is taken before paste returns. The request
        // is cut to the limit, so a list of 1,500 asks for checkedFiles addresses and a list of
        // exactly that length asks for all of its own.
        QCOMPARE(f.leaseSizes, QList<qsizetype>{std::min<qsizetype>(count, FileAccessStore::checkedFiles)});
        // Waits for a report of either kind, since one row expects the write to fail. One bad
        // address rejects the whole list: the others are not written without it, and the user gets
        // a toast.
        QTRY_COMPARE(f.writes.size(), 1);
        QCOMPARE(f.writes.first(), odd.isEmpty());
        if (!odd.isEmpty()) {
            QCOMPARE(f.toasts.size(), 1);
            return;
        }
        // Every file must be offered, including those never opened. For 1,500 files the last
        // address is f1499.txt, as the names count from 0.
        const QList<QUrl> offered = Pasteboard::decodeURIList(f.written(Pasteboard::uriListType).value_or(""));
        QCOMPARE(offered.size(), count);
        QCOMPARE(offered.last(), QUrl(urls.last()));
    }

    // Pictures are stored as PNG and go out byte for byte, an 8192 × 4096 one without being decoded; a picture
    // stored in another format is converted, and bytes that are no picture write nothing.
    void storedPictureGoesOut_data() {
        // An invalid size marks the row whose bytes must not be written.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("asStored");
        QTest::newRow("PNG at the pixel limit")
            << monitorFixture(QStringLiteral("at-pixel-limit.png")) << QSize(8192, 4096) << true;
        QByteArray bmp;
        {
            // The buffer lives in a block of its own, so it is closed before bmp is used.
            QBuffer buffer(&bmp);
            buffer.open(QIODevice::WriteOnly);
            QImage(5, 4, QImage::Format_RGB32).save(&buffer, "BMP");
        }
        QTest::newRow("BMP") << bmp << QSize(5, 4) << false;
        // Has the first four bytes of a PNG signature but not the rest, so looking at those four
        // alone is not enough to accept it.
        QTest::newRow("no picture") << QByteArray("\x89PNG but not") << QSize() << false;
    }
    void storedPictureGoesOut() {
        QFETCH(QByteArray, stored);
        QFETCH(QSize, size);
        QFETCH(bool, asStored);
        PasteFixture f;
        f.image = stored;
        ClipItem picture = clipOf(ClipType::image);
        picture.imageFileName = QStringLiteral("x.png");
        f.paste(picture, PasteFormat::asCopied, f.target);
        QTRY_COMPARE(f.writes.size(), 1);
        // QSize() is invalid, so this expects false for the broken picture and true for the other
        // two.
        QCOMPARE(f.writes.first(), size.isValid());
        const std::optional<QByteArray> png = f.written(Pasteboard::pngType);
        QCOMPARE(png.has_value(), size.isValid());
        if (!png) {
            QCOMPARE(f.toasts.size(), 1);
            QTRY_COMPARE(f.results, QList<bool>{false});
            return;
        }
        // Works in both directions: a stored PNG must come out identical, and a BMP must not,
        // since its own bytes offered as PNG could not be read.
        QCOMPARE(*png == stored, asStored);
        // The format is fixed to PNG, so bytes of another kind do not pass. Asking only for the
        // size reads the header and leaves the pixels alone: 8192 × 4096 of them at 4 bytes each
        // would take 128 MiB.
        QImageReader reader(QString(), "png");
        QBuffer buffer;
        buffer.setData(*png);
        reader.setDevice(&buffer);
        QCOMPARE(reader.size(), size);
    }

    // A paste or copy begun while a picture is still being read takes over: the picture's late result writes
    // nothing and reports no write, and its paste completes as not posted.
    void newerWriteDropsOneStillPreparing_data() {
        QTest::addColumn<bool>("copy");
        QTest::newRow("a paste") << false;
        QTest::newRow("a copy") << true;
    }
    // Holds a picture's read at the gate, writes a text meanwhile, then lets the read finish and
    // checks that the text is still on the clipboard.
    void newerWriteDropsOneStillPreparing() {
        QFETCH(bool, copy);
        PasteFixture f;
        // Starts with no permits, so the read blocks until release() is called.
        QSemaphore gate;
        f.readGate = &gate;
        f.image = pngOf();
        ClipItem picture = clipOf(ClipType::image);
        picture.imageFileName = QStringLiteral("x.png");
        f.paste(picture, PasteFormat::asCopied, f.target);
        QList<bool> copied;
        if (copy) {
            // The copy reports through its own callback, so it adds nothing to the fixture's
            // results or writes. That is why the counts below differ by one between the rows.
            f.service->copy(clipOf(ClipType::text, QStringLiteral("later")), PasteFormat::asCopied, *f.monitor,
                            [&copied](bool written) { copied.append(written); });
            QCOMPARE(copied, QList<bool>{true});
        } else {
            f.paste(clipOf(ClipType::text, QStringLiteral("later")), PasteFormat::asCopied, f.target);
            QCOMPARE(f.writes, QList<bool>{true});
        }
        // Opened only after the later text was written, so the picture's bytes are certain to
        // arrive too late.
        gate.release();
        QTRY_COMPARE(f.results.size(), copy ? 1 : 2);
        // The picture's paste has to finish before the newer one does, so its false comes first in
        // both rows.
        QCOMPARE(f.results.first(), false);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(QStringLiteral("later")));
        QVERIFY(!f.written(Pasteboard::pngType));
        QCOMPARE(f.writes.size(), copy ? 0 : 1);
        // The single key belongs to the newer paste. A key for the picture's paste would have put
        // the later text into the target a second time.
        QCOMPARE(f.poster.posts.size(), copy ? 0 : 1);
    }

    // LibreOffice goes on using the list of types it read from the clipboard for about two seconds: a paste key
    // posted sooner after it read them (at a paste, or as another program copied) makes it ask this clip for a type
    // of the one before. The key into it waits until then, without holding anything; other programs get theirs at
    // once.
    void waitsOutAReusedTypeList_data() {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("desktopID");
        QTest::addColumn<bool>("afterPaste");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("waits");
        QTest::newRow("Writer a second after a paste into it") << "libreoffice-writer"
                                                               << "libreoffice-writer" << true << 1000 << true;
        QTest::newRow("Writer a second after a copy elsewhere") << "libreoffice-writer"
                                                                << "libreoffice-writer" << false << 1000 << true;
        QTest::newRow("Calc, known by its desktop id") << ""
                                                       << "libreoffice-calc" << true << 1000 << true;
        QTest::newRow("Writer long enough after") << "libreoffice-writer"
                                                  << "libreoffice-writer" << true << 2500 << false;
        QTest::newRow("a text editor") << "Gnome-text-editor"
                                       << "org.gnome.TextEditor" << true << 1000 << false;
    }
    // Brings the target to a given age of its type list, pastes, and checks whether the key is
    // held until 2,500 ms have passed.
    void waitsOutAReusedTypeList() {
        QFETCH(QString, windowClass);
        QFETCH(QString, desktopID);
        QFETCH(bool, afterPaste);
        QFETCH(int, gapMs);
        QFETCH(bool, waits);
        PasteFixture f;
        RunningApplication target = f.target;
        target.windowClass = windowClass;
        target.bundleID = desktopID;
        if (afterPaste) {
            f.paste(clipOf(ClipType::text, QStringLiteral("first")), PasteFormat::asCopied, target);
            // The first paste must have posted its key before the clock moves, so that the gap is
            // counted from it.
            QTRY_COMPARE(f.poster.posts.size(), 1);
        } else {
            // Nothing has been pasted here, so the wait has to come from the other program's copy
            // alone.
            f.pasteboard.copyFromElsewhere(plain(QStringLiteral("theirs")));
        }
        // Holds one true after a first paste and is empty after a copy elsewhere, so the checks
        // below fit both kinds of row.
        const QList<bool> before = f.results;
        f.clock += gapMs;
        f.paste(clipOf(ClipType::text, QStringLiteral("second")), PasteFormat::asCopied, target);
        if (waits) {
            // The clock stands still: the key is held however long the checks go on.
            QTest::qWait(20 * PasteService::frontmostCheckIntervalMs);
            // Twenty check intervals are as long as a paste waits for its target to come to the
            // front, so time spent on the type list must not count towards that limit.
            QCOMPARE(f.results, before);
            // Brings the total gap to 2,500 ms: after 1,000 ms this adds 1,500. That is the same
            // gap at which the row that does not wait posts its key directly.
            f.clock += 2500 - gapMs;
        }
        QTRY_COMPARE(f.results, before + QList<bool>{true});
        QCOMPARE(f.poster.posts.size(), before.size() + 1);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(QStringLiteral("second")));
    }

    // While the key waits, a newer paste takes over, and a copy made elsewhere ends the wait.
    void waitForATypeListEnds_data() {
        QTest::addColumn<bool>("newerPaste");
        QTest::newRow("a newer paste") << true;
        QTest::newRow("a copy elsewhere") << false;
    }
    // Gets a second paste into its wait, then ends that wait in one of two ways while the clock
    // stands still.
    void waitForATypeListEnds() {
        QFETCH(bool, newerPaste);
        PasteFixture f;
        RunningApplication writer = f.target;
        writer.windowClass = QStringLiteral("libreoffice-writer");
        f.paste(clipOf(ClipType::text, QStringLiteral("first")), PasteFormat::asCopied, writer);
        QTRY_COMPARE(f.poster.posts.size(), 1);
        f.paste(clipOf(ClipType::text, QStringLiteral("second")), PasteFormat::asCopied, writer);
        // Gives the second paste time to find its target in front, so that what holds it is the
        // wait for the type list.
        QTest::qWait(5 * PasteService::frontmostCheckIntervalMs);
        if (newerPaste) {
            f.paste(clipOf(ClipType::text, QStringLiteral("third")), PasteFormat::asCopied, writer);
        } else {
            f.pasteboard.copyFromElsewhere(plain(QStringLiteral("theirs")));
        }
        // The second paste ends as not posted before the clock has moved, so it was ended by the
        // newer paste or the copy and not by the wait running out.
        QTRY_COMPARE(f.results, (QList<bool>{true, false}));
        // The newer paste has to wait for the type list as well, and gets its key only now.
        f.clock += 2500;
        if (newerPaste) {
            QTRY_COMPARE(f.results, (QList<bool>{true, false, true}));
            QCOMPARE(f.pasteboard.string(), std::optional<QString>(QStringLiteral("third")));
        }
        // Two keys are the first and the third paste; one is the first alone. The second paste
        // never posts.
        QCOMPARE(f.poster.posts.size(), newerPaste ? 2 : 1);
    }

    // Shows the order of a plain paste: activation and sound happen within the call, and the key
    // follows once the target is seen in front.
    void postsPasteOnceTargetIsFrontmost() {
        PasteFixture f;
        f.settings->setPlaySound(true);
        f.paste(clipOf(ClipType::text, QStringLiteral("hello")), PasteFormat::asCopied, f.target);
        QCOMPARE(f.workspace.activations.size(), 1);
        QCOMPARE(f.sounds.played, QStringList{QStringLiteral("Pop")});
        // The key must not go out from within paste(), when the target may not have the focus yet
        // and another window would receive it.
        QVERIFY(f.poster.posts.isEmpty());
        QTRY_COMPARE(f.results, QList<bool>{true});
        QCOMPARE(f.poster.posts, QList<KeyEventPoster::Chord>{KeyEventPoster::Chord::ControlV});
        // This target pastes from CLIPBOARD, so the user's PRIMARY selection is left alone.
        QVERIFY(f.pasteboard.primaryForms.isEmpty());
        // The monitor skips the program's own write.
        f.monitor->poll();
        QVERIFY(f.captured.isEmpty());
    }

    // Each target gets its own paste key; the X terminals that paste PRIMARY with Shift+Insert get
    // the clip there too, while CLIPBOARD holds it for every target.
    void pasteKeyFollowsTheTarget_data() {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("desktopID");
        QTest::addColumn<KeyEventPoster::Chord>("chord");
        QTest::newRow("text editor") << "Gnome-text-editor"
                                     << "org.gnome.TextEditor" << KeyEventPoster::Chord::ControlV;
        QTest::newRow("GNOME Terminal") << "Gnome-terminal-server"
                                        << "org.gnome.Terminal" << KeyEventPoster::Chord::ControlShiftV;
        QTest::newRow("xterm") << "XTerm"
                               << "debian-xterm" << KeyEventPoster::Chord::ShiftInsert;
        // With no window class the desktop id has to be enough to pick the key.
        QTest::newRow("urxvt known by its desktop id") << ""
                                                       << "rxvt-unicode" << KeyEventPoster::Chord::ShiftInsert;
    }
    // Changes only how the target is identified, and checks the key it gets and which selections
    // hold the clip.
    void pasteKeyFollowsTheTarget() {
        QFETCH(QString, windowClass);
        QFETCH(QString, desktopID);
        QFETCH(KeyEventPoster::Chord, chord);
        PasteFixture f;
        RunningApplication target = f.target;
        target.windowClass = windowClass;
        target.bundleID = desktopID;
        f.paste(clipOf(ClipType::text, QStringLiteral("ls -l")), PasteFormat::asCopied, target);
        QTRY_COMPARE(f.results, QList<bool>{true});
        QCOMPARE(f.poster.posts, QList<KeyEventPoster::Chord>{chord});
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(QStringLiteral("ls -l")));
        // Where the key pastes PRIMARY, both selections must hold the same forms; elsewhere
        // PRIMARY must stay empty.
        const Forms primary = KeyEventPoster::pastesPrimarySelection(chord) ? f.pasteboard.forms : Forms{};
        QCOMPARE(f.pasteboard.primaryForms, primary);
    }

    void newerPasteMakesWaitingOneGiveUp() {
        PasteFixture f;
        // The target never comes to the front for the first paste, which keeps it waiting.
        // Activation works again for the second, so the first would find the target in front too
        // if it had not given up.
        f.workspace.activationsSucceed = false;
        f.paste(clipOf(ClipType::text, QStringLiteral("first")), PasteFormat::asCopied, f.target);
        f.workspace.activationsSucceed = true;
        f.paste(clipOf(ClipType::text, QStringLiteral("second")), PasteFormat::asCopied, f.target);
        QTRY_COMPARE(f.results.size(), 2);
        QCOMPARE(f.results, (QList<bool>{false, true}));
        // Had both pastes posted, the target would have received the second text twice, since the
        // clipboard no longer holds the first.
        QCOMPARE(f.poster.posts.size(), 1);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(QStringLiteral("second")));
    }

    void copyElsewhereWhileWaitingCancelsPaste() {
        PasteFixture f;
        f.workspace.activationsSucceed = false;
        f.paste(clipOf(ClipType::text, QStringLiteral("mine")), PasteFormat::asCopied, f.target);
        // The key would now paste the other program's content, so the waiting paste has to end
        // without it.
        f.pasteboard.copyFromElsewhere(plain(QStringLiteral("theirs")));
        // Brings the target to the front after all, so that the foreign copy is the only thing
        // left that can stop the key.
        f.workspace.bringToFront(f.target);
        QTRY_COMPARE(f.results, QList<bool>{false});
        QVERIFY(f.poster.posts.isEmpty());
        f.monitor->poll();
        // The monitor skips the program's own write but must still capture the copy that came
        // after it.
        QCOMPARE(f.captured.size(), 1);
    }

    void givesUpAfterTwentyChecks() {
        PasteFixture f;
        f.workspace.activationsSucceed = false;
        // Measures real time. The fixture's clock stands still here, so giving up does not depend
        // on it.
        QElapsedTimer clock;
        clock.start();
        f.paste(clipOf(ClipType::text, QStringLiteral("x")), PasteFormat::asCopied, f.target);
        QTRY_COMPARE_WITH_TIMEOUT(f.results, QList<bool>{false}, 3000);
        // Twenty checks have nineteen gaps between them, so this lower bound holds whether or not
        // the first check comes after a delay.
        QVERIFY(clock.elapsed() >= 19 * PasteService::frontmostCheckIntervalMs);
        QVERIFY(f.poster.posts.isEmpty());
    }

    // Without permission to post keys the paste ends within the call, but the clip is written and
    // the target still activated, so that the user can press the paste key there.
    void withoutTrustClipStaysAndUserIsTold() {
        PasteFixture f;
        f.trust.trusted = false;
        f.paste(clipOf(ClipType::text, QStringLiteral("by hand")), PasteFormat::asCopied, f.target);
        QCOMPARE(f.results, QList<bool>{false});
        QCOMPARE(f.blockedNotices, 1);
        QCOMPARE(f.workspace.activations.size(), 1);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(QStringLiteral("by hand")));
        QVERIFY(f.poster.posts.isEmpty());
    }

    void withoutLiveTargetClipStays_data() {
        QTest::addColumn<bool>("hasTarget");
        QTest::newRow("no target") << false;
        QTest::newRow("target ended") << true;
    }
    // With no target, or one whose process has ended, the paste does no more than a copy: it
    // activates nothing and shows no toast, since the clip was written.
    void withoutLiveTargetClipStays() {
        QFETCH(bool, hasTarget);
        PasteFixture f;
        // Cleared in both rows, though it matters only where a target is given.
        f.workspace.runningPids.clear();
        f.paste(clipOf(ClipType::text, QStringLiteral("kept")), PasteFormat::asCopied,
                hasTarget ? std::optional(f.target) : std::nullopt);
        QCOMPARE(f.results, QList<bool>{false});
        QVERIFY(f.workspace.activations.isEmpty());
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(QStringLiteral("kept")));
        QVERIFY(f.toasts.isEmpty());
    }

    void nothingToWriteShowsToast() {
        PasteFixture f;
        // The foreign copy must survive the failed paste and still be captured by the monitor
        // afterwards.
        f.pasteboard.copyFromElsewhere(plain(QStringLiteral("theirs")));
        f.paste(clipOf(ClipType::text, QString()), PasteFormat::asCopied, f.target);
        QCOMPARE(f.results, QList<bool>{false});
        QCOMPARE(f.toasts, QStringList{QStringLiteral("The original content is missing or empty. Copy it again.")});
        // -1 means that the monitor was not told to skip anything. Had the failed paste announced
        // a write of its own, the foreign copy could be skipped in its place.
        QCOMPARE(f.monitor->suppressUntilChangeCount(), -1);
        f.monitor->poll();
        QCOMPARE(f.captured.size(), 1);
    }

    // Covers a refused lease: the paste fails within the call, with one toast and no write at all.
    void refusedFileAccessWritesNothing() {
        PasteFixture f;
        f.leaseRefused = true;
        ClipItem file = clipOf(ClipType::file, QStringLiteral("a.txt"));
        file.fileURLs = QStringList{QStringLiteral("file:///tmp/a.txt")};
        f.paste(file, PasteFormat::asCopied, f.target);
        QCOMPARE(f.results, QList<bool>{false});
        QCOMPARE(f.toasts.size(), 1);
        QCOMPARE(f.pasteboard.writeCalls, 0);
        // Other formats need no access.
        f.paste(file, PasteFormat::plainText, f.target);
        // The lease is still refused at this point, so the paths can only be written if plain text
        // does not depend on it. The clip goes through a worker, hence the wait.
        QTRY_COMPARE(f.results, (QList<bool>{false, true}));
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(QStringLiteral("/tmp/a.txt")));
    }

    void opensAccessibilitySettingsOnlyWhenUntrusted() {
        PasteFixture f;
        auto settings = std::make_shared<RecordingSystemSettings>();
        auto& slot = Platform::services().systemSettings;
        // The services are shared by the process, and a failing check returns early, so the old
        // service is put back by a guard. The guard copies it before the slot is overwritten.
        const auto restore = qScopeGuard([&slot, saved = slot] { slot = saved; });
        slot = settings;

        // With permission already given there is nothing to open, and the call returns false.
        QVERIFY(!f.service->openAccessibilitySettings());
        QVERIFY(settings->opened.isEmpty());
        // The list holds the flag of each query. A trusted call makes one query with false and
        // stops there.
        QCOMPARE(f.trust.queries, QList<bool>{false});
        f.trust.trusted = false;
        // The X11 desktop opens nothing, and the caller must learn it to show its own guidance.
        QVERIFY(!f.service->openAccessibilitySettings());
        QCOMPARE(settings->opened, QList<SystemSettings::Pane>{SystemSettings::Pane::accessibility});
        // The untrusted call adds a false and then a true to the one false from before, which
        // makes three entries.
        QCOMPARE(f.trust.queries, (QList<bool>{false, false, true}));
        // Now the desktop does open its settings, and the call passes that on as true.
        settings->opens = true;
        QVERIFY(f.service->openAccessibilitySettings());
    }
};

// The class is declared in a source file, so the moc output included after this line is needed to
// define its meta-object and make its slots visible to Qt Test.
QUILLFEN_TEST(PasteServiceTest)
#include "PasteServiceTest.moc"
