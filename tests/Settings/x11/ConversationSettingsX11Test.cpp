#include "Settings/x11/SettingsWindowDriver.h"
#include "Support/TestRegistry.h"

using namespace SettingsWindowDriver;

namespace {

const QString conversationTitle = QStringLiteral("Quillfen · New Conversation");

QQuickWindow* conversationWindow() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->title() == conversationTitle && window->isVisible()) {
            return qobject_cast<QQuickWindow*>(window);
        }
    }
    return nullptr;
}

// The menu a click has opened, while it is up.
QMenu* openMenu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->isVisible() ? menu : nullptr;
}

} // namespace

// The settings reached from a conversation window: its model menu's "Model Settings" opens the
// Model pane, whichever pane the window showed last.
class ConversationSettingsX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(startProgram());
    }

    // Leaves the settings closed on General, as a first opening finds them.
    void cleanupTestCase() {
        if (QQuickWindow* conversation = conversationWindow()) {
            conversation->close();
        }
        // The tray's menu is made again once the conversation is gone.
        QTest::qWait(1000);
        AppController::shared().showSettings(SettingsTab::general);
        waitFor([] { return shownTitle() == QLatin1String("General"); });
        if (QQuickWindow* window = shownWindow()) {
            window->close();
        }
        waitFor([] { return !shownWindow(); });
    }

    void modelSettingsOpensTheModelPane() {
        // Shown last on another pane, so a window reopened as it was would not be on Model.
        AppController::shared().showSettings(SettingsTab::privacy);
        QVERIFY(waitFor([] { return shownTitle() == QLatin1String("Privacy"); }));
        shownWindow()->close();
        QVERIFY(waitFor([] { return !shownWindow(); }));

        QVERIFY2(!openBar().isEmpty(), "the bar did not open");
        QVERIFY(pressKeys(QStringLiteral("ctrl+Return")));
        QVERIFY2(waitFor([] { return conversationWindow() && conversationWindow()->isActive(); }),
                 "Ctrl+Return in the bar opened no conversation window");
        QTest::qWait(600);
        QQuickItem* modelMenu = findItem(conversationWindow()->contentItem(), QStringLiteral("modelMenu"));
        QVERIFY(modelMenu);

        // The menu runs its own loop until it closes: its entry is chosen from within that loop.
        auto chosen = std::make_shared<bool>(false);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&poll, chosen] {
            QMenu* menu = openMenu();
            if (!menu) {
                return;
            }
            poll.stop();
            QTest::qWait(300);
            const QList<QAction*> entries = menu->actions();
            const auto entry = std::find_if(entries.cbegin(), entries.cend(), [](const QAction* action) {
                return action->text() == QLatin1String("Model Settings");
            });
            if (entry == entries.cend()) {
                menu->close();
                return;
            }
            *chosen = clickAt(menu->mapToGlobal(menu->actionGeometry(*entry).center()));
        });
        poll.start(100);
        QVERIFY(clickAt(screenCentre(modelMenu)));
        QVERIFY2(waitFor([chosen] { return *chosen; }), "no Model Settings in the model menu");
        QVERIFY2(waitFor([] { return shownTitle() == QLatin1String("Model"); }), qPrintable(shownTitle()));
        QVERIFY(waitFor([] { return shownWindow()->isActive(); }));
        screenshot(QStringLiteral("conversation-model-settings"));
    }
};

QUILLFEN_TEST(ConversationSettingsX11Test)
#include "ConversationSettingsX11Test.moc"
