/*
 * Runs the paste and copy commands against an in-memory pasteboard, a scripted workspace and a
 * clip store in a temporary folder, then checks what was written, where it was pasted and what the
 * user was told. A fixture joins the store, monitor, paste service and commands, and stands in for
 * the controller with hooks that record into plain members. A test builds a fresh fixture, sets
 * its switches, issues a command and reads the records. Some writes land after the command
 * returns, so those tests first wait on one result with QTRY_COMPARE, which keeps the event loop
 * running, and check the rest directly.
 */
#include "Monitor/PasteCommands.h"
#include "Monitor/MonitorFixture.h"
#include "Monitor/PasteService.h"
#include "Platform/Offline/RecordingKeyEventPoster.h"
#include "Platform/Offline/RecordingSoundPlayer.h"
#include "Platform/Offline/ScriptedAccessibilityTrust.h"
#include "Store/ClipboardStore.h"
#include "Support/TestRegistry.h"

#include <QDir>
#include <QTest>

// Lets the answer action be a column type in the data tables. The macro specialises a Qt template,
// so it has to stand outside the namespace below.
Q_DECLARE_METATYPE(ConversationResultAction)

namespace {

// Toasts are compared word for word, so a change of wording in the commands has to be repeated
// here.
const QString toastJoin = QStringLiteral("For images or mixed clips, use Paste in Sequence.");
const QString toastCopied = QStringLiteral("Copied to Clipboard");

// A clip whose picture is missing: the fixture's reader finds nothing under this name unless a
// test puts bytes for it into pictures.
ClipItem imageClip() {
    ClipItem clip;
    clip.type = ClipType::image;
    clip.imageFileName = QStringLiteral("5B0C2E8A-2D3B-4C84-9F4C-1A2B3C4D5E6F.png");
    return clip;
}

// Carries text and RTF but no HTML, so an HTML form on the pasteboard must have been made from the
// RTF.
ClipItem richClip() {
    ClipItem clip = textClip(QStringLiteral("Bold words"), ClipType::richText);
    // RTF takes one space after a control word as its delimiter. Of the two spaces after \b0 one
    // is swallowed and one stays, which gives "Bold words", the same as the plain text.
    clip.rtfData = "{\\rtf1 \\b Bold\\b0  words}";
    return clip;
}

// The commands over the monitor fixture's pasteboard and workspace, a paste service, a store in a
// throw-away folder and hooks that record what the controller is asked to do.
struct CommandsFixture : StoreFixture {
    // The service and the commands hold pointers to these recorders. Members are destroyed in
    // reverse order, so declaring the recorders first keeps them alive until both users are gone.
    RecordingSoundPlayer sounds;
    ScriptedAccessibilityTrust trust;
    RecordingKeyEventPoster poster;
    std::unique_ptr<PasteService> service;
    // Holds a plain pointer to the service, so it is declared after it and destroyed before it.
    std::unique_ptr<PasteCommands> commands;

    // Message texts in the order shown; the hook drops the toast's other two arguments.
    QStringList toasts;
    // A count rather than a flag, so that hiding the bar twice for one command would fail a test.
    int hides = 0;
    // Written by the commands through a hook, and by tests as the state before a command. Together
    // with helpPresented it decides what isAutoHideSuppressed answers.
    bool manualSuppression = false;
    bool helpPresented = false;
    // The value of manualSuppression at the moment of each request for file access. Its length
    // therefore also tells how many requests there were.
    QList<bool> suppressionDuringPrompt;
    // The answer to the request for file access. leaseRefused acts on a separate step, the opening
    // of the files, so a clip can pass the first and still fail at the second.
    bool filesUsable = true;
    bool leaseRefused = false;
    std::optional<RunningApplication> previous;
    // Hides the base fixture's member of the same name. The commands' hook reads this one, while
    // the monitor's environment reads the base's, so setting it through a CommandsFixture does not
    // reach the monitor.
    std::optional<RunningApplication> lastActive;
    // Flows and diagnostics share one list, so a comparison also checks their order relative to
    // each other.
    QStringList analytics;
    // What the accessibility hook answers to the commands. The paste service asks trust instead,
    // so the two can be set apart.
    bool accessibilityGranted = false;
    int guides = 0;
    // The stored pictures by file name; the others are missing.
    QHash<QString, QByteArray> pictures;

    // Passes true for a fixed clock, so store times come from now. The order of the body matters:
    // make() creates the monitor and the service is built next, because Services below takes the
    // bare pointers of both and would otherwise hold null.
    CommandsFixture() : StoreFixture(true) {
        make();
        // Direct paste starts without permission; answerActions sets this per row.
        trust.trusted = false;
        PasteService::Environment environment = pasteEnvironment(poster, trust, sounds);
        // Works in two steps: the outer function looks the bytes up at once, and the function it
        // returns owns its copy, so it needs nothing from the fixture whenever it runs. Empty
        // bytes count as a missing picture and give nullopt.
        environment.imageReader = [this](const ClipItem& clip) {
            return [bytes = pictures.value(clip.imageFileName.value_or(QString()))]() -> std::optional<QByteArray> {
                return bytes.isEmpty() ? std::nullopt : std::optional(bytes);
            };
        };
        environment.beginFileAccess = [this](const QStringList& urls) { return lease(urls); };
        service = std::make_unique<PasteService>(environment);

        // Filled by position, so the values must stay in the order in which Services declares its
        // fields.
        PasteCommands::Services services{store.get(), service.get(),  monitor.get(), &pasteboard,
                                         &workspace,  settings.get(), &sounds,       ownBundleID};
        PasteCommands::Hooks hooks;
        hooks.previousApp = [this] { return previous; };
        hooks.lastActiveApp = [this] { return lastActive; };
        // Decides by process id alone; the bundle identifier plays no part.
        hooks.isQuillfen = [](const RunningApplication& application) { return application.pid == ownPid; };
        hooks.hideBar = [this] { ++hides; };
        hooks.isAutoHideSuppressed = [this] { return manualSuppression || helpPresented; };
        hooks.setManualAutoHideSuppression = [this](bool on) { manualSuppression = on; };
        // The flag has to be recorded before the answer goes back, since the tests ask what it was
        // while the request was open.
        hooks.ensureFileAccess = [this](const ClipItem&) {
            suppressionDuringPrompt.append(manualSuppression);
            return filesUsable;
        };
        hooks.beginFileAccess = [this](const QStringList& urls) { return lease(urls); };
        hooks.showToast = [this](const QString& message, const QString&, double) { toasts.append(message); };
        hooks.checkAccessibility = [this] { return accessibilityGranted; };
        hooks.showPastePermissionGuide = [this] { ++guides; };
        // The fixed token "op" stands for a started flow. It shows up again in the finish line, as
        // in "finish ocr op success", which proves that the commands handed it back.
        hooks.beginFlow = [this](const QString& flow) {
            analytics.append(QStringLiteral("begin ") + flow);
            return std::optional<QString>(QStringLiteral("op"));
        };
        hooks.finishFlow = [this](const QString& flow, const std::optional<QString>& operation, const QString& result) {
            analytics.append(QStringLiteral("finish %1 %2 %3").arg(flow, operation.value_or(QString()), result));
        };
        hooks.recordDiagnostic = [this](const QString& area, const QString& code) {
            analytics.append(QStringLiteral("diagnostic %1 %2").arg(area, code));
        };
        // The store reads the same now, so clips and commands agree on the time, and it moves only
        // when a test moves it.
        hooks.now = [this] { return now; };
        commands = std::make_unique<PasteCommands>(services, hooks);
    }

    // Used by both the service's environment and the commands' hooks, so leaseRefused makes either
    // of them fail.
    FileAccessStore::LeaseResult lease(const QStringList& urls) const { return fakeFileLease(urls, leaseRefused); }

    // The clips in the history, in this order, newest first.
    void holdClips(QList<ClipItem> clips) {
        // With now at 800000000 the first clip gets 799999990, the second 799999989 and so on.
        // List order is then also age order, and a clip stamped with now is newer than all of
        // these.
        for (qsizetype i = 0; i < clips.size(); ++i) {
            clips[i].createdAt = TimePoint{now.secondsSinceReferenceDate - 10 - double(i)};
        }
        store->setHistory(clips);
        store->selectFirst();
    }

    // nullopt when the pasteboard holds no text, which differs from holding an empty string.
    std::optional<QString> writtenText() const { return pasteboard.string(); }
};

} // namespace

// What the paste and copy commands write, where they paste, and what they tell the user.
class PasteCommandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The column selected holds indexes into the history. A null written means that nothing may
    // reach the pasteboard; the test asks isNull() rather than isEmpty(), so an empty string would
    // still count as a write.
    void pasteSelected_data() {
        QTest::addColumn<QList<ClipItem>>("clips");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("refused");
        const ClipItem one = textClip(QStringLiteral("one"));
        const ClipItem two = textClip(QStringLiteral("two"));
        const ClipItem files = fileClip({QStringLiteral("file:///tmp/a.txt"), QStringLiteral("file:///tmp/b%20c.txt")});
        ClipItem color;
        color.type = ClipType::color;
        color.colorHex = QStringLiteral("#336699");
        const ClipItem image = imageClip();
        QTest::newRow("the selected clip") << QList<ClipItem>{one, two} << QList<int>{1} << "two" << false;
        QTest::newRow("two texts joined") << QList<ClipItem>{one, two} << QList<int>{0, 1} << "one\ntwo" << false;
        // The selection reaches the store as a set, without an order, so the history decides:
        // "two" is at index 0 and comes first in the joined text.
        QTest::newRow("in strip order, not selection order")
            << QList<ClipItem>{two, one} << QList<int>{1, 0} << "two\none" << false;
        QTest::newRow("text then file paths")
            << QList<ClipItem>{one, files} << QList<int>{0, 1} << "one\n/tmp/a.txt\n/tmp/b c.txt" << false;
        QTest::newRow("colour by its hex")
            << QList<ClipItem>{color, one} << QList<int>{0, 1} << "#336699\none" << false;
        // The empty clip keeps its place in the join: "" + "\n" + "one" gives a leading line break
        // instead of being skipped.
        QTest::newRow("empty text still joins")
            << QList<ClipItem>{textClip(QString()), one} << QList<int>{0, 1} << "\none" << false;
        // One image refuses the whole selection; the text beside it is not pasted on its own.
        QTest::newRow("an image among them") << QList<ClipItem>{one, image} << QList<int>{0, 1} << QString() << true;
        // An empty selection is no error: nothing is written, no toast appears and the bar stays
        // open.
        QTest::newRow("nothing selected") << QList<ClipItem>{one} << QList<int>{} << QString() << false;
    }
    void pasteSelected() {
        QFETCH(QList<ClipItem>, clips);
        QFETCH(QList<int>, selected);
        QFETCH(QString, written);
        QFETCH(bool, refused);
        CommandsFixture f;
        f.holdClips(clips);
        QSet<QUuid> ids;
        for (const int index : selected) {
            ids.insert(f.store->history().at(index).id);
        }
        f.store->replaceSelection(ids);

        // Text is on the pasteboard by the time the call returns, so the checks below need no
        // waiting.
        f.commands->pasteSelected();
        QCOMPARE(f.writtenText(), written.isNull() ? std::nullopt : std::optional(written));
        QCOMPARE(f.toasts, refused ? QStringList{toastJoin} : QStringList());
        // Only a paste closes the bar; a refusal leaves it open for the user.
        QCOMPARE(f.hides, written.isNull() ? 0 : 1);
    }

    // With promotion on, pasting a joined selection stores the joined text as a clip of its own,
    // credited to this program and not to the sources of its parts.
    void joinedClipComesFromThisProgram() {
        CommandsFixture f;
        f.settings->setPromoteOnPaste(true);
        f.holdClips({textClip(QStringLiteral("one")), textClip(QStringLiteral("two"))});
        f.store->replaceSelection({f.store->history().at(0).id, f.store->history().at(1).id});
        f.commands->pasteSelected();

        const ClipItem top = f.store->history().first();
        QCOMPARE(top.type, ClipType::text);
        QCOMPARE(top.text, std::optional<QString>(QStringLiteral("one\ntwo")));
        QCOMPARE(top.sourceAppName, std::optional<QString>(QStringLiteral("Quillfen")));
        QCOMPARE(top.sourceBundleID, std::optional<QString>(ownBundleID));
        // The two originals stay: 2 + 1 joined clip = 3.
        QCOMPARE(f.store->history().size(), 3);
        // The pasteboard carries the program's own identifier beside the text, marking where the
        // contents came from.
        QCOMPARE(f.pasteboard.data(PasteService::sourceType), std::optional<QByteArray>(ownBundleID.toUtf8()));
    }

    // The format travels as an int and is cast back in the test, because PasteFormat is not
    // declared as a metatype here. The lists of types are compared in order, so the richer forms
    // have to come before plain text.
    void pasteItemFormats_data() {
        QTest::addColumn<ClipItem>("clip");
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<int>("prompts");
        // HTML made from the RTF rides beside it, for the programs that read only HTML.
        const QStringList richForms{Pasteboard::rtfType, Pasteboard::htmlType, Pasteboard::plainTextType,
                                    PasteService::sourceType};
        const QStringList plainForms{Pasteboard::plainTextType, PasteService::sourceType};
        const ClipItem files = fileClip({QStringLiteral("file:///tmp/a.txt")});
        QTest::newRow("rich text as copied") << richClip() << int(PasteFormat::asCopied) << richForms << 0;
        QTest::newRow("rich text as plain text") << richClip() << int(PasteFormat::plainText) << plainForms << 0;
        QTest::newRow("files as copied ask for access")
            << files << int(PasteFormat::asCopied)
            << QStringList{Pasteboard::uriListType, Pasteboard::gnomeCopiedFilesType, Pasteboard::plainTextType,
                           PasteService::sourceType}
            << 1;
        // Pasting paths as text uses the names and not the files, so no access is asked for.
        QTest::newRow("file paths as plain text do not") << files << int(PasteFormat::plainText) << plainForms << 0;
    }
    void pasteItemFormats() {
        QFETCH(ClipItem, clip);
        QFETCH(int, format);
        QFETCH(QStringList, types);
        QFETCH(int, prompts);
        CommandsFixture f;
        // The clip is handed over directly and never put into the history, so a paste does not
        // depend on the store knowing it.
        f.commands->pasteItem(clip, PasteFormat(format));
        QTRY_COMPARE(f.pasteboard.types(), types);
        QCOMPARE(f.suppressionDuringPrompt.size(), prompts);
        QCOMPARE(f.hides, 1);
    }

    // Afterwards the flag must equal what isAutoHideSuppressed would have answered before the
    // request. In the row "help shown" that is false || true, so the flag ends up true although it
    // began false.
    void fileAccessPromptHoldsTheBarOpen_data() {
        QTest::addColumn<bool>("suppressedBefore");
        QTest::addColumn<bool>("helpPresented");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("suppressedAfter");
        QTest::newRow("refused") << false << false << false << false;
        QTest::newRow("allowed") << false << false << true << false;
        QTest::newRow("already suppressed") << true << false << true << true;
        QTest::newRow("help shown") << false << true << false << true;
    }
    void fileAccessPromptHoldsTheBarOpen() {
        QFETCH(bool, suppressedBefore);
        QFETCH(bool, helpPresented);
        QFETCH(bool, usable);
        QFETCH(bool, suppressedAfter);
        CommandsFixture f;
        f.manualSuppression = suppressedBefore;
        f.helpPresented = helpPresented;
        f.filesUsable = usable;
        // Compared with the count after the command, this shows whether anything was written,
        // whatever the contents.
        const int before = f.pasteboard.changeCount();
        f.commands->pasteItem(fileClip({QStringLiteral("file:///tmp/a.txt")}), PasteFormat::asCopied);
        // Exactly one request, with suppression already on when it came; otherwise the bar could
        // hide itself while the user answers.
        QCOMPARE(f.suppressionDuringPrompt, QList<bool>{true});
        // Checked without waiting: the flag is back in place before pasteItem returns, even when
        // the write itself lands later.
        QCOMPARE(f.manualSuppression, suppressedAfter);
        QTRY_COMPARE(f.hides, usable ? 1 : 0);
        QCOMPARE(f.pasteboard.changeCount() != before, usable);
    }

    // Candidates are tried in the order previous, last active, frontmost. The text columns hold
    // keys of the table in the test, and an empty key means no application.
    void pasteTarget_data() {
        QTest::addColumn<bool>("previousRuns");
        QTest::addColumn<bool>("lastActiveRuns");
        QTest::addColumn<QString>("frontmost");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the application the bar opened over") << true << true << "front"
                                                             << "previous";
        QTest::newRow("it quit: the last active one") << false << true << "front"
                                                      << "lastActive";
        QTest::newRow("both quit: the frontmost") << false << false << "front"
                                                  << "front";
        QTest::newRow("never this program") << false << false << "self" << QString();
        QTest::newRow("nothing in front") << false << false << QString() << QString();
    }
    void pasteTarget() {
        QFETCH(bool, previousRuns);
        QFETCH(bool, lastActiveRuns);
        QFETCH(QString, frontmost);
        QFETCH(QString, expected);
        CommandsFixture f;
        const QHash<QString, RunningApplication> apps{
            {QStringLiteral("previous"), application(QStringLiteral("org.gnome.TextEditor"), 11)},
            {QStringLiteral("lastActive"), application(QStringLiteral("firefox"), 12)},
            {QStringLiteral("front"), application(QStringLiteral("org.gnome.Terminal"), 13)},
            {QStringLiteral("self"), application(ownBundleID, ownPid)}};
        // Both are set in every row. Whether they have quit is told by runningPids alone, so a
        // remembered application without its pid there has to be passed over.
        f.previous = apps.value(QStringLiteral("previous"));
        f.lastActive = apps.value(QStringLiteral("lastActive"));
        if (previousRuns) {
            f.workspace.runningPids.insert(11);
        }
        if (lastActiveRuns) {
            f.workspace.runningPids.insert(12);
        }
        if (!frontmost.isEmpty()) {
            f.workspace.bringToFront(apps.value(frontmost));
        }
        const std::optional<RunningApplication> wanted =
            expected.isEmpty() ? std::nullopt : std::optional(apps.value(expected));
        QCOMPARE(f.commands->pasteTarget(), wanted);

        // The paste goes there; without a target the clip is still written.
        f.workspace.activations.clear();
        // Trust is off in this fixture, yet the target must still be activated, exactly once.
        f.commands->pasteItem(textClip(QStringLiteral("hello")), PasteFormat::asCopied);
        QCOMPARE(f.writtenText(), std::optional<QString>(QStringLiteral("hello")));
        QCOMPARE(f.workspace.activations, wanted ? QList<RunningApplication>{*wanted} : QList<RunningApplication>());
    }

    // Copying moves the clip to the top even with the setting off, while pasting does so only with
    // it on.
    void promotion_data() {
        QTest::addColumn<bool>("promoteOnPaste");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("promoted");
        QTest::newRow("paste, promotion off") << false << false << false;
        QTest::newRow("paste, promotion on") << true << false << true;
        QTest::newRow("copy always promotes") << false << true << true;
    }
    void promotion() {
        QFETCH(bool, promoteOnPaste);
        QFETCH(bool, copy);
        QFETCH(bool, promoted);
        CommandsFixture f;
        f.settings->setPromoteOnPaste(promoteOnPaste);
        f.holdClips({textClip(QStringLiteral("one")), textClip(QStringLiteral("two"))});
        // Kept as a copy, so it still describes the chosen clip after a promotion has changed the
        // order.
        const ClipItem second = f.store->history().at(1);
        if (copy) {
            f.commands->copyItem(second);
        } else {
            f.commands->pasteItem(second, PasteFormat::asCopied);
        }
        // Promotion moves the clip and adds no duplicate, so the size stays 2 in every row.
        QCOMPARE(f.store->history().size(), 2);
        QCOMPARE(f.store->history().first().text == second.text, promoted);
    }

    // A copy can fail in two ways here: the lease on the files is refused, or the picture has no
    // bytes. Both must leave the pasteboard, the toasts and the history untouched.
    void copyReportsOnlyWhatItWrote_data() {
        QTest::addColumn<ClipItem>("clip");
        QTest::addColumn<bool>("leaseRefused");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("writes");
        QTest::newRow("text") << textClip(QStringLiteral("hello")) << false << true << true;
        QTest::newRow("text, sound off") << textClip(QStringLiteral("hello")) << false << false << true;
        QTest::newRow("files") << fileClip({QStringLiteral("file:///tmp/a.txt")}) << false << true << true;
        QTest::newRow("files that cannot be opened")
            << fileClip({QStringLiteral("file:///tmp/a.txt")}) << true << true << false;
        QTest::newRow("files that cannot be opened, sound off")
            << fileClip({QStringLiteral("file:///tmp/a.txt")}) << true << false << false;
        QTest::newRow("image without its file") << imageClip() << false << true << false;
    }
    void copyReportsOnlyWhatItWrote() {
        QFETCH(ClipItem, clip);
        QFETCH(bool, leaseRefused);
        QFETCH(bool, sound);
        QFETCH(bool, writes);
        CommandsFixture f;
        f.settings->setPlaySoundOnCopy(sound);
        f.leaseRefused = leaseRefused;
        const int before = f.pasteboard.changeCount();
        f.commands->copyItem(clip);
        // The bar goes even when the copy fails, which makes it the sign that the command is done.
        // Waiting for it first lets the following checks run at once.
        QTRY_COMPARE(f.hides, 1);

        QCOMPARE(f.pasteboard.changeCount() != before, writes);
        QCOMPARE(f.toasts, writes ? QStringList{toastCopied} : QStringList());
        // The sound answers the command whether or not anything was written.
        QCOMPARE(f.sounds.played, sound ? QStringList{QStringLiteral("Tink")} : QStringList());
        // The history starts empty, so a successful copy of an unknown clip adds it, and a failed
        // one adds nothing.
        QCOMPARE(f.store->history().size(), writes ? 1 : 0);
        // The monitor skips the copy it made; with nothing written it skips nothing.
        QCOMPARE(f.monitor->suppressUntilChangeCount(), writes ? f.pasteboard.changeCount() : -1);
    }

    // The bar stays up while a picture is prepared and goes once the clipboard holds it; a copy's toast waits for
    // the write too.
    void barHidesOnceTheClipboardHoldsTheClip_data() {
        QTest::addColumn<bool>("copy");
        QTest::newRow("paste") << false;
        QTest::newRow("copy") << true;
    }
    void barHidesOnceTheClipboardHoldsTheClip() {
        QFETCH(bool, copy);
        CommandsFixture f;
        ClipItem picture = imageClip();
        // A name of its own with bytes behind it, so the reader succeeds, unlike for the plain
        // imageClip().
        picture.imageFileName = QStringLiteral("held.png");
        f.pictures.insert(*picture.imageFileName, pngOf());
        // The picture starts in second place, so that a promotion shows as a change of the first
        // clip's type.
        f.holdClips({textClip(QStringLiteral("newer")), picture});
        if (copy) {
            f.commands->copyItem(picture);
        } else {
            f.commands->pasteItem(picture, PasteFormat::asCopied);
        }
        // These two checks must come before any QTRY_COMPARE, because waiting runs the event loop
        // and would let the prepared picture be written.
        QCOMPARE(f.hides, 0);
        QVERIFY(f.toasts.isEmpty());
        QTRY_COMPARE(f.hides, 1);
        QCOMPARE(f.pasteboard.data(Pasteboard::pngType), std::optional<QByteArray>(pngOf()));
        QCOMPARE(f.toasts, copy ? QStringList{toastCopied} : QStringList());
        // Only a write that landed promotes the clip.
        QCOMPARE(f.store->history().first().type, copy ? ClipType::image : ClipType::text);
    }

    // Both clips are selected and the second has the focus. pasteSelected would join them to
    // "one\ntwo"; the copy takes "two" alone.
    void copySelectedTakesTheFocusedClipOnly() {
        CommandsFixture f;
        f.holdClips({textClip(QStringLiteral("one")), textClip(QStringLiteral("two"))});
        const QUuid second = f.store->history().at(1).id;
        f.store->replaceSelection({f.store->history().at(0).id, second});
        f.store->setSelectedID(second);
        f.commands->copySelected();
        QCOMPARE(f.writtenText(), std::optional<QString>(QStringLiteral("two")));
    }

    void copyImageText() {
        CommandsFixture f;
        // Stores a real file in the store's picture folder and returns the name it was given,
        // which the clip must use in place of the one from imageClip().
        const std::optional<QString> name = f.store->storeImageData(pngOf());
        QVERIFY(name);
        ClipItem image = imageClip();
        image.imageFileName = name;
        image.sourceAppName = QStringLiteral("Viewer");
        f.store->setHistory({image});
        // The scripted lines are filed under the full path, so it has to be built from the store's
        // folder and the returned name for the engine to find them.
        f.engine->setLines(QDir(f.store->imagesDir()).filePath(*name), {QStringLiteral("Found text")});

        f.commands->copyImageText(image);
        // Recognition finishes after the call returns; once the text is on the pasteboard, the
        // toast and the flow records are expected to be there too.
        QTRY_COMPARE(f.writtenText(), std::optional<QString>(QStringLiteral("Found text")));
        QCOMPARE(f.toasts, QStringList{toastCopied});
        QCOMPARE(f.store->history().first().sourceAppName, std::optional<QString>(QStringLiteral("Viewer")));
        QCOMPARE(f.analytics, (QStringList{"begin ocr", "finish ocr op success"}));
    }

    // The picture is not in the store and the engine has no lines for it, so recognition yields
    // nothing.
    void imageWithoutTextCopiesNothing() {
        CommandsFixture f;
        f.commands->copyImageText(imageClip());
        // The toast is the one visible sign of the end here, as nothing is written and the bar
        // does not hide.
        QTRY_COMPARE(f.toasts.size(), 1);
        QCOMPARE(f.toasts.first(), QStringLiteral("No text was found. Try another image or retry recognition."));
        // The flow is closed as a failure before the diagnostic is recorded.
        QCOMPARE(f.analytics, (QStringList{"begin ocr", "finish ocr op failure", "diagnostic ocr failed"}));
        QCOMPARE(f.pasteboard.changeCount(), 0);
        QCOMPARE(f.hides, 0);
    }

    void blockedDirectPaste_data() {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("message");
        // Worded for X11, where direct paste needs XTEST rather than a permission.
        QTest::newRow("granted since") << true << "Copied. Direct paste is available now; try pasting again.";
        QTest::newRow("not granted")
            << false << "Copied. Press Ctrl+V to paste; direct paste needs the XTEST extension of the X server.";
    }
    void blockedDirectPaste() {
        QFETCH(bool, granted);
        QFETCH(QString, message);
        CommandsFixture f;
        f.accessibilityGranted = granted;
        f.commands->noteBlockedDirectPaste();
        QCOMPARE(f.toasts, QStringList{message});
        // The guide appears in both rows, even when permission has been granted in the meantime;
        // only the message differs.
        QCOMPARE(f.guides, 1);
    }

    // What each answer action writes, where it pastes and what it reports to the conversation.
    void answerActions_data() {
        QTest::addColumn<ConversationResultAction>("action");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("historySize");
        const QString closed = QStringLiteral("The original app is closed. Copy the answer and choose a destination.");
        const QString failed =
            QStringLiteral("Paste Back failed. Your answer is still here; check permission or copy it manually.");
        const auto copy = ConversationResultAction::copy;
        const auto paste = ConversationResultAction::paste;
        const auto save = ConversationResultAction::save;
        // Blank answers end before anything is written or said, but the callback still has to
        // report false, or the conversation would wait for it.
        QTest::newRow("blank answer") << copy << " \n\t "
                                      << "running" << true << false << QString() << false << 0;
        QTest::newRow("blank answer is not saved") << save << "  "
                                                   << "running" << true << false << QString() << false << 0;
        // The answer is copied without becoming a clip, so the history stays at 0, unlike after
        // copyItem.
        QTest::newRow("copy") << copy << "  an answer\n"
                              << "running" << true << true << toastCopied << true << 0;
        QTest::newRow("paste back") << paste << "an answer"
                                    << "running" << true << true << QString() << true << 0;
        // The answer is written before the paste fails, so the user can still paste it by hand.
        // The result is false all the same.
        QTest::newRow("paste back without permission") << paste << "an answer"
                                                       << "running" << false << false << failed << true << 0;
        // An unusable target is refused before the write, so the user's clipboard keeps what it
        // held.
        QTest::newRow("target quit") << paste << "an answer"
                                     << "quit" << true << false << closed << false << 0;
        QTest::newRow("target is this program") << paste << "an answer"
                                                << "self" << true << false << closed << false << 0;
        QTest::newRow("no target") << paste << "an answer" << QString() << true << false << closed << false << 0;
        // Saving touches the history and leaves the pasteboard alone.
        QTest::newRow("save") << save << "an answer"
                              << "running" << true << true << "Saved as Card" << false << 1;
    }
    void answerActions() {
        QFETCH(ConversationResultAction, action);
        QFETCH(QString, answer);
        QFETCH(QString, target);
        QFETCH(bool, trusted);
        QFETCH(bool, succeeded);
        QFETCH(QString, toast);
        QFETCH(bool, written);
        QFETCH(int, historySize);
        CommandsFixture f;
        f.trust.trusted = trusted;
        const QHash<QString, RunningApplication> apps{
            {QStringLiteral("running"), application(QStringLiteral("org.gnome.TextEditor"), 11)},
            {QStringLiteral("quit"), application(QStringLiteral("firefox"), 12)},
            {QStringLiteral("self"), application(ownBundleID, ownPid)}};
        f.workspace.runningPids.insert(11);
        // This program counts as running too, so the row "self" is refused for what the target is
        // and not for having quit. Pid 12 is left out, which makes "quit" a closed application.
        f.workspace.runningPids.insert(ownPid);
        const int before = f.pasteboard.changeCount();

        QList<bool> results;
        f.commands->performConversationResultAction(action, answer,
                                                    target.isEmpty() ? std::nullopt : std::optional(apps.value(target)),
                                                    [&results](bool done) { results.append(done); });
        // The callback marks the end of the action, so the remaining checks rest on it having
        // come.
        QTRY_COMPARE(results.size(), 1);
        QCOMPARE(results.first(), succeeded);
        QCOMPARE(f.toasts, toast.isEmpty() ? QStringList() : QStringList{toast});
        // The answer goes out as written, spaces and all.
        QCOMPARE(f.writtenText(), written ? std::optional(answer) : std::nullopt);
        if (written) {
            QCOMPARE(f.monitor->suppressUntilChangeCount(), f.pasteboard.changeCount());
        } else {
            QCOMPARE(f.pasteboard.changeCount(), before);
        }
        // Only a paste back closes the bar.
        QCOMPARE(f.hides, action == ConversationResultAction::paste && target == QStringLiteral("running") ? 1 : 0);
        QCOMPARE(f.store->history().size(), historySize);
        // Runs the event loop a little longer to catch a second, late callback; the action must
        // report exactly once.
        QTest::qWait(50);
        QCOMPARE(results.size(), 1);
    }

    // Saving the same answer again must reuse the stored clip and still tell the user that it was
    // saved.
    void savingAnAnswerTwiceKeepsOneClip() {
        CommandsFixture f;
        f.holdClips({textClip(QStringLiteral("older"))});
        const QString answer = QStringLiteral("The capital is Paris. ");
        for (int i = 0; i < 2; ++i) {
            // Passes an empty callback, which the save has to accept.
            f.commands->performConversationResultAction(ConversationResultAction::save, answer, std::nullopt, {});
            // Moves the clock on, so the second save comes at 800000005 instead of 800000000 and
            // the two cannot be matched by equal times.
            f.now.secondsSinceReferenceDate += 5;
        }
        // The older clip and one saved answer: 1 + 1 = 2, not 3.
        QCOMPARE(f.store->history().size(), 2);
        const ClipItem saved = f.store->history().first();
        // The trailing space survives: only the test for blankness ignores white space, and the
        // stored text is the answer as given.
        QCOMPARE(saved.text, std::optional(answer));
        QCOMPARE(saved.type, ClipType::text);
        QCOMPARE(saved.sourceAppName, std::optional(QStringLiteral("Quillfen")));
        QCOMPARE(saved.sourceBundleID, std::optional(ownBundleID));
        QCOMPARE(f.toasts, (QStringList{QStringLiteral("Saved as Card"), QStringLiteral("Saved as Card")}));
    }
};

QUILLFEN_TEST(PasteCommandsTest)
#include "PasteCommandsTest.moc"
