/*
 * Checks that the shortcut help window survives a short loss of the keyboard and closes on a
 * lasting one. A second window takes the keyboard twice, first to give it back and then to keep
 * it, while the callback records each opening and closing.
 */
#include "UI/Guides/ShortcutHelpController.h"
#include "Support/TestRegistry.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class ShortcutHelpControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Window managers pass the keyboard away and back while windows map: the guide closes on a
    // click elsewhere, not on a moment's loss.
    void closesOnlyOnALastingLossOfTheKeyboard() {
        QQuickWindow bar;
        bar.setGeometry(0, 500, 600, 80);
        auto* button = new QQuickItem(bar.contentItem());
        button->setPosition(QPointF(560, 50));
        button->setSize(QSizeF(20, 20));
        bar.show();
        QList<bool> presented;
        ShortcutHelpController guide({[&presented](bool open) { presented << open; }, {}});
        guide.present(button);
        QVERIFY(guide.window());
        QTRY_VERIFY(guide.window()->isActive());
        {
            // Lives in its own block, so it is gone before the guide asks for the keyboard again.
            QWindow other;
            other.setGeometry(0, 0, 50, 50);
            other.show();
            other.requestActivate();
            QTRY_VERIFY(!guide.window()->isActive());
        }
        guide.window()->requestActivate();
        QTRY_VERIFY(guide.window()->isActive());
        // Waits past the grace period, so a close still pending from the first loss would have
        // happened by now.
        QTest::qWait(KeyboardLossGrace::defaultMilliseconds + 100);
        QVERIFY(guide.isOpen());
        QCOMPARE(presented, QList<bool>{true});

        // This window stays alive and active, so nothing returns the keyboard and the grace period
        // runs out.
        QWindow other;
        other.setGeometry(0, 0, 50, 50);
        other.show();
        other.requestActivate();
        QTRY_VERIFY(!guide.isOpen());
        QCOMPARE(presented, (QList<bool>{true, false}));
        QVERIFY(!guide.window()->isVisible());
    }
};

QUILLFEN_TEST(ShortcutHelpControllerTest)
#include "ShortcutHelpControllerTest.moc"
