#include "Monitor/PasteQueueSession.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Settings/Model/Settings.h"
#include "Support/TestRegistry.h"
#include "UI/PasteQueue/PasteQueueViewModel.h"
#include "UI/PasteQueue/PasteQueueWindowController.h"

#include <QTest>

namespace {

ClipItem textClip(const QString& text) {
    ClipItem clip;
    clip.type = ClipType::text;
    clip.text = text;
    return clip;
}

struct QueueFixture {
    std::unique_ptr<Settings> settings = std::make_unique<Settings>(
        std::make_shared<MemoryUserDefaults>(), [] { return true; }, [] { return true; },
        Settings::SideEffects{[](bool) {}, [](bool) {}});
    PasteQueueSession queue;
    int pastes = 0;
    int ends = 0;
    int menuRebuilds = 0;
    PasteQueueViewModel model{
        queue, *settings,
        PasteQueueViewModel::Hooks{[this] { ++pastes; }, [this] { ++ends; }, [this] { ++menuRebuilds; }}};

    // Enabled controls: previous, advance (Reverse, Skip, Paste Next).
    QString controls() const { return QStringLiteral("%1 %2").arg(model.canGoBack()).arg(model.canAdvance()); }
};

} // namespace

class PasteQueueWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // 24 pixels inside the top right corner of the available area of whichever screen it is.
    void placedInTheTopRightCorner_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("origin");
        QTest::newRow("single screen below a top panel") << QRect(0, 28, 1920, 1052) << QPoint(1486, 52);
        QTest::newRow("second screen to the right") << QRect(1920, 0, 1280, 1024) << QPoint(2766, 24);
        QTest::newRow("screen above the first") << QRect(0, -900, 1600, 900) << QPoint(1166, -876);
    }
    void placedInTheTopRightCorner() {
        QFETCH(QRect, available);
        QFETCH(QPoint, origin);
        QCOMPARE(PasteQueueWindowController::origin(available), origin);
    }

    void followsTheQueueToItsEnd() {
        QueueFixture f;
        ClipItem image;
        image.type = ClipType::image;
        image.imageFileName = QStringLiteral("x.png");
        f.queue.start({textClip(QStringLiteral("one")), image, textClip(QStringLiteral("three"))});
        QCOMPARE(f.model.progressText(), QStringLiteral("Queue 1 of 3"));
        QCOMPARE(f.model.currentText(), QStringLiteral("one"));
        QCOMPARE(f.controls(), QStringLiteral("0 1"));

        f.model.skip();
        // A clip without plain text shows its title.
        QCOMPARE(f.model.currentText(), QStringLiteral("Image"));
        QCOMPARE(f.controls(), QStringLiteral("1 1"));
        QCOMPARE(f.menuRebuilds, 1);

        // Nothing moves while a paste is in flight.
        const auto ticket = f.queue.beginDispatch();
        QVERIFY(ticket);
        QCOMPARE(f.controls(), QStringLiteral("0 0"));
        f.model.pasteNext();
        QCOMPARE(f.pastes, 0);
        f.queue.complete(*ticket, true);

        f.model.pasteNext();
        QCOMPARE(f.pastes, 1);
        f.model.skip();
        QCOMPARE(f.model.progressText(), QStringLiteral("Queue Complete"));
        QCOMPARE(f.model.currentText(), QStringLiteral("All queue items have been processed."));
        QCOMPARE(f.controls(), QStringLiteral("1 0"));

        // Previous after the end returns to the last clip.
        f.model.goBack();
        QCOMPARE(f.model.progressText(), QStringLiteral("Queue 3 of 3"));
        f.model.endQueue();
        QCOMPARE(f.ends, 1);
    }

    // Only while a shortcut is set and a clip remains: after the last clip the shortcut ends the queue.
    void namesTheShortcutWhileOneIsSet() {
        QueueFixture f;
        f.queue.start({textClip(QStringLiteral("one"))});
        f.settings->setHotkeyKeyCode(9);
        f.settings->setHotkeyModifiers(0x200 | 0x1000);
        QCOMPARE(f.model.shortcutHint(), QStringLiteral("Press Super+Shift+V for the next item"));
        f.model.skip();
        QCOMPARE(f.model.progressText(), QStringLiteral("Queue Complete"));
        QCOMPARE(f.model.shortcutHint(), QString());
        f.model.goBack();
        QCOMPARE(f.model.shortcutHint(), QStringLiteral("Press Super+Shift+V for the next item"));
        f.settings->setHotkeyKeyCode(-1);
        QCOMPARE(f.model.shortcutHint(), QString());
    }
};

QUILLFEN_TEST(PasteQueueWindowTest)
#include "PasteQueueWindowTest.moc"
