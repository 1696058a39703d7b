#include "ClipboardMonitor.h"
#include "Offline/MemoryUserDefaults.h"
#include "Offline/RecordingSoundPlayer.h"
#include "PasteService.h"
#include "Settings.h"
#include "TestRegistry.h"
#include "X11/DesktopWorkspace.h"
#include "X11/X11Pasteboard.h"
#include "X11/XTestAccessibilityTrust.h"
#include "X11/XTestKeyEventPoster.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

// A paste through the real clipboard, window manager and XTest into a small window.
class PasteX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pastesClipTextIntoFrontWindow() {
        DesktopWorkspace workspace;
        X11Pasteboard pasteboard;
        XTestKeyEventPoster poster;
        XTestAccessibilityTrust trust;
        RecordingSoundPlayer sounds;
        Settings settings(
            std::make_shared<MemoryUserDefaults>(), [] { return true; }, [] { return true; },
            Settings::SideEffects{[](bool) {}, [](bool) {}});
        QList<ClipItem> captured;
        ClipboardMonitor::Environment monitorEnvironment;
        monitorEnvironment.pasteboard = &pasteboard;
        monitorEnvironment.workspace = &workspace;
        monitorEnvironment.settings = &settings;
        ClipboardMonitor monitor(monitorEnvironment, [&captured](const ClipItem& item) { captured.append(item); });

        PasteService::Environment environment;
        environment.pasteboard = &pasteboard;
        environment.workspace = &workspace;
        environment.keyEventPoster = &poster;
        environment.trust = &trust;
        environment.settings = &settings;
        environment.sounds = &sounds;
        PasteService service(environment);

        QLineEdit field;
        field.resize(320, 40);
        field.show();
        field.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&field, 10000));
        field.setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(workspace.frontmostApplication().has_value(), 5000);
        const std::optional<RunningApplication> target = workspace.frontmostApplication();
        QCOMPARE(target->pid, QCoreApplication::applicationPid());

        ClipItem clip;
        clip.text = QStringLiteral("pasted by Quillfen");
        std::optional<bool> result;
        service.paste(clip, target, monitor, PasteFormat::asCopied, [&result](bool ok) { result = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
        QVERIFY(*result);
        QTRY_COMPARE_WITH_TIMEOUT(field.text(), QStringLiteral("pasted by Quillfen"), 5000);
        // The program's own write is not captured as a new copy.
        QTest::qWait(100);
        monitor.poll();
        QVERIFY(captured.isEmpty());
    }
};

QUILLFEN_TEST(PasteX11Test)
#include "PasteX11Test.moc"
