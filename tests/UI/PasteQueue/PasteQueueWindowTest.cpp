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

    // The panel keeps off the program's other windows (their title and tabs most of all) when a
    // corner is free of them; else it takes the corner that covers least, the top right on a tie.
    void keepsOffTheProgramsWindows_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QList<QRect>>("occupied");
        QTest::addColumn<QPoint>("origin");
        const QRect screen(0, 0, 1280, 800);
        // A 600 x 520 settings window centred on the screen, with a 30 px title bar.
        const QRect centred(340, 125, 600, 550);
        QTest::newRow("nothing else open") << screen << QList<QRect>{} << QPoint(846, 24);
        // It covers every corner alike.
        QTest::newRow("settings centred on a small screen") << screen << QList<QRect>{centred} << QPoint(846, 24);
        QTest::newRow("settings clear of the top right")
            << QRect(0, 0, 1920, 1080) << QList<QRect>{QRect(660, 265, 600, 550)} << QPoint(1486, 24);
        QTest::newRow("settings at the top right") << screen << QList<QRect>{QRect(680, 0, 600, 550)} << QPoint(24, 24);
        QTest::newRow("windows along the whole top")
            << screen << QList<QRect>{QRect(0, 0, 640, 400), QRect(640, 0, 640, 400)} << QPoint(846, 618);
        QTest::newRow("windows in every corner, least covered")
            << screen << QList<QRect>{QRect(0, 0, 1280, 100), QRect(0, 760, 1280, 40), QRect(0, 0, 100, 800)}
            << QPoint(846, 618);
    }
    void keepsOffTheProgramsWindows() {
        QFETCH(QRect, available);
        QFETCH(QList<QRect>, occupied);
        QFETCH(QPoint, origin);
        QCOMPARE(PasteQueueWindowController::origin(available, PasteQueueWindowController::panelSize, occupied),
                 origin);
    }

    // A window under the panel in no free corner moves clear of it, as little as it can, inside
    // the work area.
    void movesAWindowFromUnderThePanel_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("moved");
        const QRect screen(0, 0, 1280, 800);
        QTest::newRow("settings centred, moves down") << screen << QRect(340, 125, 600, 550) << QPoint(340, 206);
        QTest::newRow("tall settings, moves left") << screen << QRect(340, 60, 600, 700) << QPoint(222, 60);
        QTest::newRow("narrow window at the right, moves down")
            << screen << QRect(900, 10, 300, 500) << QPoint(900, 206);
        QTest::newRow("no way fits, stays") << QRect(0, 0, 1100, 700) << QRect(100, 0, 1000, 700) << QPoint(100, 0);
    }
    void movesAWindowFromUnderThePanel() {
        QFETCH(QRect, available);
        QFETCH(QRect, frame);
        QFETCH(QPoint, moved);
        const QRect panel(PasteQueueWindowController::origin(available), PasteQueueWindowController::panelSize);
        QCOMPARE(PasteQueueWindowController::clearOf(available, panel, frame), moved);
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
