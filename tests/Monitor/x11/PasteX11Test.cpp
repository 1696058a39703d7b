/*
 * Sends clips through the paste service and checks what arrives at the other end: a field in this
 * process, xclip reading the clipboard, or a shell in xterm. A fixture wires the service and a
 * monitor to one pasteboard, so a write by the service is also a change the monitor can see. Each
 * paste into a window first brings that window to the front and takes its description from the
 * workspace as the target. The answers come through callbacks, so the tests wait for them before
 * they compare.
 */
#include "Monitor/ClipboardMonitor.h"
#include "Monitor/PasteService.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/Offline/RecordingSoundPlayer.h"
#include "Platform/X11/DesktopWorkspace.h"
#include "Platform/X11/X11Pasteboard.h"
#include "Platform/X11/XTestAccessibilityTrust.h"
#include "Platform/X11/XTestKeyEventPoster.h"
#include "Settings/Model/Settings.h"
#include "Support/TestRegistry.h"
#include "Util/FileAccessLease.h"
#include "Util/FileAccessStore.h"

#include "Platform/x11/X11TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Lets a ClipItem travel through the test data table, which stores its columns as QVariant.
Q_DECLARE_METATYPE(ClipItem)

namespace {

// The paste service and the monitor over the real desktop services.
struct DesktopPaste {
    // The monitor and the service are given pointers to the members above them. Members are
    // destroyed in reverse order, so those two must stay last in order to go first.
    DesktopWorkspace workspace;
    X11Pasteboard pasteboard;
    XTestKeyEventPoster poster;
    XTestAccessibilityTrust trust;
    RecordingSoundPlayer sounds;
    Settings settings{std::make_shared<MemoryUserDefaults>(), [] { return true; }, [] { return true; },
                      Settings::SideEffects{[](bool) {}, [](bool) {}}};
    QList<ClipItem> captured;
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<PasteService> service;

    DesktopPaste() {
        ClipboardMonitor::Environment monitorEnvironment;
        monitorEnvironment.pasteboard = &pasteboard;
        monitorEnvironment.workspace = &workspace;
        monitorEnvironment.settings = &settings;
        monitor = std::make_unique<ClipboardMonitor>(monitorEnvironment,
                                                     [this](const ClipItem& item) { captured.append(item); });
        PasteService::Environment environment;
        environment.pasteboard = &pasteboard;
        environment.workspace = &workspace;
        environment.keyEventPoster = &poster;
        environment.trust = &trust;
        environment.settings = &settings;
        environment.sounds = &sounds;
        // The files stay where they were copied.
        environment.beginFileAccess = [](const QStringList& urls) {
            // The lease carries the URLs as given, and its release function is empty because
            // nothing was opened for it.
            FileAccessStore::LeaseResult result;
            result.lease = std::make_shared<FileAccessLease>(QUrl::fromStringList(urls), [] {});
            return result;
        };
        environment.imageReader = [](const ClipItem& clip) {
            // The path is built now and held by value, so the returned function does not depend on
            // the clip still existing. The file is read when that function is called, and a file
            // that cannot be opened gives nullopt.
            return [path = QStringLiteral(QUILLFEN_TEST_DATA "/") + clip.imageFileName.value_or(QString())] {
                QFile file(path);
                return file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt;
            };
        };
        service = std::make_unique<PasteService>(environment);
    }

    // Pastes the text into the target; the completion's answer.
    std::optional<bool> paste(const QString& text, const RunningApplication& target) {
        ClipItem clip;
        clip.text = text;
        return paste(clip, target);
    }

    std::optional<bool> paste(const ClipItem& clip, const RunningApplication& target) {
        // Stays empty if the completion does not run before the wait ends. The callers compare
        // with optional(true), so neither silence nor a reported failure passes.
        std::optional<bool> result;
        service->paste(clip, target, *monitor, PasteFormat::asCopied, [&result](bool ok) { result = ok; });
        waitFor([&result] { return result.has_value(); });
        return result;
    }
};

} // namespace

// A paste through the real clipboard, window manager and XTest into another window.
class PasteX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pastesClipTextIntoFrontWindow() {
        DesktopPaste desktop;
        DesktopWorkspace& workspace = desktop.workspace;

        QLineEdit field;
        field.resize(320, 40);
        field.show();
        field.activateWindow();
        // Keys made through XTest go to whatever window has the input focus, so the window must be
        // active before the field in it can receive the paste.
        QVERIFY(QTest::qWaitForWindowActive(&field, stepDeadlineMs));
        field.setFocus();
        // The window manager publishes the active window on its own schedule, so it can lag behind
        // Qt's view of it.
        QTRY_VERIFY_WITH_TIMEOUT(workspace.frontmostApplication().has_value(), stepDeadlineMs);
        const std::optional<RunningApplication> target = workspace.frontmostApplication();
        QCOMPARE(target->pid, QCoreApplication::applicationPid());

        QCOMPARE(desktop.paste(QStringLiteral("pasted by Quillfen"), *target), std::optional<bool>(true));
        // A finished paste means the keys were sent; the field gets them and asks for the text
        // later, in the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(field.text(), QStringLiteral("pasted by Quillfen"), stepDeadlineMs);
        // The program's own write is not captured as a new copy.
        QTest::qWait(100);
        // Nothing here starts the monitor, so this poll is its chance to see the change the paste
        // made.
        desktop.monitor->poll();
        QVERIFY(desktop.captured.isEmpty());
    }

    // A stored picture reaches other programs through the real clipboard as the PNG it is, byte for byte: it is
    // not decoded and encoded again, however many pixels it has.
    void offersAStoredPictureAsItIs() {
        DesktopPaste desktop;
        ClipItem picture;
        picture.type = ClipType::image;
        picture.imageFileName = QStringLiteral("at-pixel-limit.png");
        std::optional<bool> written;
        // There is no target window, so the test waits for the last callback, which reports the
        // write to the clipboard, and leaves the completion empty.
        desktop.service->paste(picture, std::nullopt, *desktop.monitor, PasteFormat::asCopied, {},
                               [&written](bool done) { written = done; });
        QVERIFY(waitFor([&written] { return written.has_value(); }));
        QCOMPARE(written, std::optional<bool>(true));
        QFile stored(QStringLiteral(QUILLFEN_TEST_DATA "/at-pixel-limit.png"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // Asking for image/png by name makes the owner hand over that form, so the comparison is
        // with the bytes as offered.
        const QByteArray offered =
            runTool(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                              QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("image/png")});
        QCOMPARE(offered, stored.readAll());
    }

    // xterm has no Ctrl+Shift+V: it takes Shift+Insert and pastes PRIMARY, so the clip must be there. Copied files
    // reach it as their paths.
    void pastesIntoXterm_data() {
        QTest::addColumn<ClipItem>("clip");
        QTest::addColumn<QByteArray>("expected");
        ClipItem text;
        text.text = QStringLiteral("first line\nsecond line\n");
        ClipItem files;
        files.type = ClipType::file;
        // The text lists bare names while the expected output has full paths, so the row fails if
        // the text is pasted in place of the URLs. The escapes are decoded: a%20b.txt arrives as a
        // b.txt. The paths are joined by a line break, with none after the last.
        files.text = QStringLiteral("a b.txt, rich.txt");
        files.fileURLs = {QStringLiteral("file:///tmp/quillfen%20paste/a%20b.txt"),
                          QStringLiteral("file:///tmp/quillfen%20paste/rich.txt")};
        QTest::newRow("text") << text << QByteArray("first line\nsecond line\n");
        QTest::newRow("files") << files << QByteArray("/tmp/quillfen paste/a b.txt\n/tmp/quillfen paste/rich.txt");
    }
    void pastesIntoXterm() {
        QFETCH(ClipItem, clip);
        QFETCH(QByteArray, expected);
        const QString xterm = QStandardPaths::findExecutable(QStringLiteral("xterm"));
        if (xterm.isEmpty()) {
            QSKIP("xterm is not installed (scripts/setup installs it)");
        }
        QTemporaryDir dir;
        // Given to sh after the script, this path becomes $0, and the quotes around $0 there keep
        // it one word.
        const QString file = dir.filePath(QStringLiteral("pasted.txt"));
        // The process id makes the title distinct, so the search below does not pick up another
        // xterm.
        const QString title = QStringLiteral("quillfen-paste-%1").arg(QCoreApplication::applicationPid());
        QProcess terminal;
        // Without line editing, a paste that ends without a line break reaches cat at once.
        terminal.start(xterm, {QStringLiteral("-title"), title, QStringLiteral("-e"), QStringLiteral("sh"),
                               QStringLiteral("-c"), QStringLiteral("stty -icanon; cat > \"$0\""), file});
        QVERIFY(terminal.waitForStarted(5000));
        // A failed check returns from the function at once, so the terminal is ended by a guard.
        // It is declared after the process and therefore runs before the process object is
        // destroyed.
        const auto cleanup = qScopeGuard([&terminal] {
            terminal.kill();
            terminal.waitForFinished(2000);
        });
        QString window;
        QVERIFY(waitFor([&] {
            // The assignment inside the condition keeps the id for later; an empty answer means
            // the window is not there yet and the search is repeated.
            return !(window = firstWindow({QStringLiteral("search"), QStringLiteral("--name"), title})).isEmpty();
        }));
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));

        DesktopPaste desktop;
        std::optional<RunningApplication> target;
        // The window id is compared too, so the paste cannot go to a different window that happens
        // to be in front.
        QVERIFY(waitFor([&] {
            target = desktop.workspace.frontmostApplication();
            return target && target->windowId == window.toUInt();
        }));
        QCOMPARE(target->windowClass, QStringLiteral("XTerm"));

        QCOMPARE(desktop.paste(clip, *target), std::optional<bool>(true));
        // cat writes what it reads at once; the event loop keeps serving PRIMARY meanwhile.
        QByteArray written;
        // The result of the wait is dropped on purpose: if time runs out, the comparison below
        // fails and shows what was written. The file is opened afresh each round, and one that
        // does not exist yet counts as empty.
        waitFor([&] {
            QFile pasted(file);
            written = pasted.open(QIODevice::ReadOnly) ? pasted.readAll() : QByteArray();
            return written == expected;
        });
        QCOMPARE(written, expected);
        // CLIPBOARD holds the clip as well, for every other application.
        QCOMPARE(desktop.pasteboard.string(), QString::fromUtf8(expected));
    }
};

QUILLFEN_TEST(PasteX11Test)
#include "PasteX11Test.moc"
