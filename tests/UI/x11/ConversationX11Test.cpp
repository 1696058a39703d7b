#include "AI/AIModelSettings.h"
#include "AI/ConversationSession.h"
#include "Platform/InfoDictionary.h"
#include "Platform/PlatformServices.h"
#include "Platform/X11/KeychainSecretStore.h"
#include "Platform/X11/SettingsUserDefaults.h"
#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"
#include "UI/Conversation/ConversationFixture.h"
#include "UI/Conversation/ConversationWindowController.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextEdit>

namespace {

using Response = LoopbackHttpServer::Response;

const QString windowTitle = QStringLiteral("Quillfen · New Conversation");
const QString sheetTitle = QStringLiteral("Send to this AI service?");
const QString apiKey = QStringLiteral("sk-conversation-4d1e");
const QString clipText = QStringLiteral("quarterly figures draft 7");

QString visibleWindow(const QString& name) {
    return visibleWindowNamed(name);
}

QString storeText(const QTemporaryDir& home) {
    QFile file(storeFolder(home) + QStringLiteral("/store.json"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QByteArray clipboardText() {
    return runTool(QStringLiteral("xclip"),
                   {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
}

} // namespace

// The real program asks a chat service on the loopback server, with the model's key in a real
// keyring on the test's private bus. Where the window's controls are comes from a twin of the
// window made in this process with the same layout, in the same state.
class ConversationX11Test : public QObject {
    Q_OBJECT
private:
    LoopbackHttpServer service;
    LoopbackHttpServer imageHost;
    QTemporaryDir home;
    QProcess app;
    QTextEdit target;
    // Control centres inside the window, by state.
    QHash<QString, QPoint> at;

    // The twin runs against its own server with consent given in memory: first idle, then sending,
    // then with one answered one-line question.
    bool measureTwin() {
        ConversationFixture fixture;
        AISharingConsentStore::shared().approve(*AISharingScope::make(fixture.model.configuration, false));
        ConversationWindowController twin(ConversationFixture::draft(clipText),
                                          [](auto, const QString&, auto done) { done(false); });
        QQuickWindow* window = twin.window();
        window->setFlag(Qt::WindowDoesNotAcceptFocus);
        window->show();
        if (!QTest::qWaitForWindowExposed(window)) {
            return false;
        }
        const auto centre = [window](const QString& name) {
            return sceneCentre(findItem(window->contentItem(), name));
        };
        QTest::qWait(300);
        at.insert(QStringLiteral("send idle"), centre(QStringLiteral("sendButton")));
        at.insert(QStringLiteral("editor"), centre(QStringLiteral("questionEditor")));
        fixture.server->enqueue(Response::cutOff(Response::Ending::stall));
        twin.viewModel().setQuestion(QStringLiteral("Is it late?"));
        twin.viewModel().sendOrStop();
        if (!QTest::qWaitFor([&twin] { return twin.session().isSending(); }, 5000)) {
            return false;
        }
        QTest::qWait(300);
        at.insert(QStringLiteral("send sending"), centre(QStringLiteral("sendButton")));
        twin.viewModel().sendOrStop();
        fixture.answer(QStringLiteral("One line answer."));
        QTest::qWait(200);
        twin.viewModel().sendOrStop();
        if (!QTest::qWaitFor([&twin] { return twin.session().turns().size() == 1; }, 5000)) {
            return false;
        }
        QTest::qWait(300);
        for (const char* name : {"copyAnswer", "pasteBack", "saveAnswer"}) {
            at.insert(QString::fromLatin1(name), centre(QString::fromLatin1(name)));
        }
        window->hide();
        return std::all_of(at.cbegin(), at.cend(), [](const QPoint& p) { return p.x() >= 0; });
    }

    // The model and its key as the program's settings keep them.
    bool configureModel() {
        ModelConfiguration configuration;
        configuration.baseURL = service.url(QStringLiteral("/v1")).toString();
        configuration.model = QStringLiteral("loopback-model");
        AIModelSettings settings(
            std::make_shared<SettingsUserDefaults>(home.filePath(QStringLiteral("config/Quillfen/Quillfen.conf"))),
            ModelKeychain(std::make_shared<KeychainSecretStore>(),
                          ModelKeychain::serviceName(*Platform::services().infoDictionary)));
        return !QCoro::waitFor(settings.save({QUuid::createUuid(), configuration, true}, apiKey));
    }

    void click(const QString& window, const QString& control) {
        QVERIFY2(at.contains(control), qPrintable(control));
        QVERIFY(clickAt(clientOrigin(window) + at.value(control)));
    }

    // Copies a text, opens the bar over the test window and asks AI about the newest clip.
    QString openConversation(const QString& copied) {
        if (!activateTestWindow(target) || !copyWithXclip(copied.toUtf8())) {
            return {};
        }
        QTest::qWait(1200);
        if (openBar().isEmpty() || !pressKeys(QStringLiteral("ctrl+Return"))) {
            return {};
        }
        QString window;
        waitFor([&window] { return !(window = visibleWindow(windowTitle)).isEmpty() && activeWindow() == window; });
        // The question editor takes the keyboard once the window is active.
        QTest::qWait(600);
        return window;
    }

    void closeConversation(const QString& window) {
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
        QVERIFY(pressKeys(QStringLiteral("alt+F4")));
        QVERIFY(waitFor([] { return visibleWindow(windowTitle).isEmpty(); }));
    }

    // A loaded machine may drop a click on a window just shown: clicks again until `done` holds.
    bool clickUntil(const QString& window, const QString& control, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            click(window, control);
            if (waitFor(done)) {
                return true;
            }
        }
        return false;
    }

    // Types a one-line question into the editor and presses the send button until `sent` holds.
    bool ask(const QString& window, const QString& question, const std::function<bool()>& sent) {
        click(window, QStringLiteral("editor"));
        QTest::qWait(200);
        return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), question}) &&
               clickUntil(window, QStringLiteral("send idle"), sent);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(service.listen());
        QVERIFY(imageHost.listen());
        QVERIFY(home.isValid());
        QVERIFY(measureTwin());
        QVERIFY(configureModel());
        target.setWindowTitle(QStringLiteral("paste target"));
        target.resize(480, 160);
        target.show();
        QVERIFY(startApp(app, home));
        QTest::qWait(2500);
    }

    void cleanupTestCase() {
        if (app.state() == QProcess::Running) {
            app.terminate();
            QVERIFY(app.waitForFinished(stepDeadlineMs));
            QCOMPARE(app.exitCode(), 0);
        }
    }

    void consentFirstThenTheAnswerGoesWhereAsked() {
        const QString window = openConversation(clipText);
        QVERIFY2(!window.isEmpty(), "Ctrl+Return in the bar opened no conversation window");
        const ScreenComparison conversation = waitUntilScreenShows(window.toUInt());
        QVERIFY2(conversation.shows(), qPrintable(conversation.describe()));
        QVERIFY2(ask(window, QStringLiteral("What is this?"), [] { return !visibleWindow(sheetTitle).isEmpty(); }),
                 "no consent sheet");
        // The sheet reaches the screen over the conversation window.
        const ScreenComparison sheet = waitUntilScreenShows(visibleWindow(sheetTitle).toUInt());
        QVERIFY2(sheet.shows(), qPrintable(sheet.describe()));
        QTest::qWait(300);
        QCOMPARE(service.requests.size(), 0);
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleWindow(sheetTitle).isEmpty(); }));
        QTest::qWait(300);
        QCOMPARE(service.requests.size(), 0);

        service.enqueue(Response::json(200, ConversationFixture::answerBody(QStringLiteral("One line answer."))));
        QVERIFY(clickUntil(window, QStringLiteral("send idle"), [] { return !visibleWindow(sheetTitle).isEmpty(); }));
        QTest::qWait(400);
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QVERIFY(waitFor([this] { return service.requests.size() == 1; }));
        QTest::qWait(500);
        QCOMPARE(service.requests.size(), 1);
        QVERIFY(service.requests.first().body.contains(clipText.toUtf8()));
        QCOMPARE(service.requests.first().header("Authorization"), "Bearer " + apiKey.toUtf8());

        click(window, QStringLiteral("copyAnswer"));
        QVERIFY2(waitFor([] { return clipboardText() == "One line answer."; }), "Copy did not copy the answer");

        click(window, QStringLiteral("saveAnswer"));
        QVERIFY(waitFor([this] { return storeText(home).count(QStringLiteral("One line answer.")) == 1; }));
        click(window, QStringLiteral("saveAnswer"));
        QTest::qWait(800);
        QCOMPARE(storeText(home).count(QStringLiteral("One line answer.")), 1);

        target.clear();
        click(window, QStringLiteral("pasteBack"));
        QVERIFY2(waitFor([this] { return target.toPlainText() == QLatin1String("One line answer."); }),
                 qPrintable(target.toPlainText()));
        // Pasted back: the window stays out of the way, still open in the tray's list.
        QVERIFY(visibleWindow(windowTitle).isEmpty());
    }

    void markupInAnAnswerIsShownAsWritten() {
        const QString html =
            QStringLiteral("<img src=\"%1\"> <b>x</b>").arg(imageHost.url(QStringLiteral("/p.png")).toString());
        service.enqueue(Response::json(200, ConversationFixture::answerBody(html)));
        const qsizetype before = service.requests.size();
        const QString window = openConversation(QStringLiteral("markup clip"));
        QVERIFY(!window.isEmpty());
        QVERIFY(ask(window, QStringLiteral("Show markup"),
                    [this, before] { return service.requests.size() == before + 1; }));
        QTest::qWait(800);
        click(window, QStringLiteral("copyAnswer"));
        QVERIFY(waitFor([&html] { return clipboardText() == html.toUtf8(); }));
        QCOMPARE(imageHost.requests.size(), 0);
        closeConversation(window);
    }

    void aBusyServiceKeepsTheQuestion() {
        service.enqueue(Response::json(429, "{}"));
        const qsizetype before = service.requests.size();
        const QString window = openConversation(QStringLiteral("busy clip"));
        QVERIFY(!window.isEmpty());
        QVERIFY(ask(window, QStringLiteral("Are you busy?"),
                    [this, before] { return service.requests.size() == before + 1; }));
        QTest::qWait(800);
        // The question is still in the editor: the send button sends it again.
        service.enqueue(Response::json(200, ConversationFixture::answerBody(QStringLiteral("Not now."))));
        QVERIFY(clickUntil(window, QStringLiteral("send idle"),
                           [this, before] { return service.requests.size() == before + 2; }));
        QVERIFY(service.requests.last().body.contains("Are you busy?"));
        closeConversation(window);
    }

    // Stopping ends the exchange with nothing kept of it: the question stays in the editor, the send
    // button sends it again, and the answer that then comes is the window's only one.
    void stopDuringAStallClosesTheConnection() {
        service.enqueue(Response::cutOff(Response::Ending::stall));
        const qsizetype before = service.requests.size();
        const QString window = openConversation(QStringLiteral("stall clip"));
        QVERIFY(!window.isEmpty());
        QVERIFY(ask(window, QStringLiteral("Will you answer?"),
                    [this, before] { return service.requests.size() == before + 1; }));
        QTest::qWait(500);
        // Earlier conversations still open may keep idle connections of their own.
        const int open = service.openConnections();
        QVERIFY2(clickUntil(window, QStringLiteral("send sending"),
                            [this, open] { return service.openConnections() < open; }),
                 "the connection stayed open");

        service.enqueue(
            Response::json(200, ConversationFixture::answerBody(QStringLiteral("Answered after the stop."))));
        QVERIFY2(clickUntil(window, QStringLiteral("send idle"),
                            [this, before] { return service.requests.size() == before + 2; }),
                 "the stopped question could not be sent again");
        const QByteArray again = service.requests.last().body;
        QVERIFY2(again.count("Will you answer?") == 1, again.constData());
        // One turn only: its Copy button sits where the first answer's does, and copies this answer.
        QTest::qWait(800);
        click(window, QStringLiteral("copyAnswer"));
        QVERIFY2(waitFor([] { return clipboardText() == "Answered after the stop."; }, 30000),
                 clipboardText().constData());
        QVERIFY(app.state() == QProcess::Running);
        closeConversation(window);
    }
};

QUILLFEN_KEYRING_TEST(ConversationX11Test)
#include "ConversationX11Test.moc"
