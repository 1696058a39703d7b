/*
 * Drives a separately started program with real clicks and key presses, then judges it from
 * outside: by the requests that reach two local HTTP servers, the key found in the keyring, the
 * settings file on disk and the text read from the screen. Before the program starts, a twin
 * window is measured in this process, and click() later turns those measurements into screen
 * positions. The slots depend on their order of declaration. They share one running program, one
 * settings file, one keyring and a growing list of requests, so a later slot starts from what the
 * earlier ones left.
 */
#include "AI/AIModelSettings.h"
#include "Platform/InfoDictionary.h"
#include "Platform/Offline/MemorySecretStore.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/PlatformServices.h"
#include "Platform/X11/TesseractTextRecognitionEngine.h"
#include "Platform/x11/X11TestSupport.h"
#include "Settings/Window/ModelPaneModel.h"
#include "Settings/x11/SettingsTwin.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TestRegistry.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <optional>

namespace {

using Response = LoopbackHttpServer::Response;

// The body for connection tests that must succeed: a chat completion with one short assistant
// message. The test of a rejected key queues a 401 with an empty object instead.
QByteArray answerBody() {
    return R"({"choices":[{"message":{"role":"assistant","content":"ok"}}]})";
}

// The text lines of a window as shown on the screen, read by text recognition from an enlarged
// picture of it, joined with single spaces.
QString shownText(const QString& window) {
    // Window numbers are passed around as text here, so this one is parsed back into a number for
    // the grab.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("window.png"));
    // A failed grab or save gives an empty text, which callers looking for words in it take as
    // words not found. Width and height are both tripled, so a window of 500 by 400 is read from a
    // picture of 1500 by 1200.
    if (shot.isNull() || !shot.scaled(shot.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(path)) {
        return {};
    }
    // A failed recognition also ends as an empty text. Joining the lines lets a sentence that
    // wraps in the window be found as one piece.
    const auto lines = TesseractTextRecognitionEngine().recognize(path, {QStringLiteral("en-US")});
    return lines ? lines.value().join(QLatin1Char(' ')).simplified() : QString();
}

} // namespace

// The Model pane and its editor sheet in the real program: a model added through a connection
// test against the loopback service, its key in a real keyring on the test's private bus, and
// every control of the pane and the sheet used once. Where the controls are comes from a twin of
// the window made in this process with the same layout and as many models.
class ModelPaneX11Test : public QObject {
    Q_OBJECT
private:
    // The Add Model sheet's height with More options closed, once seen.
    std::optional<int> closedSheetHeight;
    // Plays the model's API. Its list of requests is not cleared between slots, so the sizes they
    // compare are totals since the start: 1 after the first model, 2 after the rejected key, 3
    // after the blank one.
    LoopbackHttpServer service;
    // The program's proxy for every address but loopback: what would leave the machine arrives here.
    LoopbackHttpServer proxy;
    // Declared before the process, so it is destroyed after it: the folder is removed only once
    // the program that writes into it is gone.
    QTemporaryDir home;
    QProcess app;
    // Control centres inside their window.
    QHash<QString, QPoint> at;
    // For controls kept at their window's bottom: the distance from it.
    QHash<QString, int> fromBottom;

    QString confPath() const { return home.filePath(QStringLiteral("config/Quillfen/Quillfen.conf")); }

    // Reads what the program has written to disk, not what it holds in memory. Where fromJson
    // gives nothing, an empty library stands in, so callers compare the number of models before
    // they take the first one.
    ModelLibrary library() const {
        QSettings conf(confPath(), QSettings::IniFormat);
        const QJsonDocument document =
            QJsonDocument::fromJson(conf.value(QString(ModelLibrary::defaultsKey)).toByteArray());
        return ModelLibrary::fromJson(document.object()).value_or(ModelLibrary{});
    }

    // The user name the key is filed under in the keyring: the full chat address, not the shorter
    // /v1 address that is typed into the sheet. Models with the same address therefore share one
    // entry.
    QString account() const { return service.url(QStringLiteral("/v1/chat/completions")).toString(QUrl::FullyEncoded); }

    // Asks the keyring through a separate tool, so the answer does not depend on the program's own
    // reading of it. Server and user must both match the entry that was saved.
    QByteArray storedKey() const {
        return runTool(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                                       ModelKeychain::serviceName(*Platform::services().infoDictionary),
                                                       QStringLiteral("user"), account()});
    }

    // The twin window with two models, then its sheet opened on a new model.
    bool measureTwin() {
        // The twin gets its settings and its keys from memory, so measuring it writes to neither
        // the settings file nor the keyring that the slots check later.
        auto memory = std::make_unique<AIModelSettings>(std::make_shared<MemoryUserDefaults>(),
                                                        ModelKeychain(std::make_shared<MemorySecretStore>(), {}));
        ModelLibrary twoModels;
        for (const char* name : {"one", "two"}) {
            ModelConfiguration configuration;
            configuration.baseURL = service.url(QStringLiteral("/v1")).toString();
            configuration.model = QString::fromLatin1(name);
            twoModels.models.append({QUuid::createUuid(), configuration, true});
        }
        memory->commit(twoModels);
        // Made the shared settings before the twin exists, so that its pane is built with the two
        // models. They are taken away again once the measuring is done.
        AIModelSettings::setShared(std::move(memory));
        SettingsTwin twin(SettingsTab::model);
        if (!twin.show()) {
            return false;
        }
        QQuickWindow* settingsWindow = twin.window();
        at.insert(QStringLiteral("addModel"), twin.centre(QStringLiteral("addModel")));
        at.insert(QStringLiteral("useModelPicker"), twin.centre(QStringLiteral("useModelPicker")));
        // The row's controls are looked up inside the first row, so a click on them acts on the
        // first model. That is the one controls() reads back from the settings file.
        QQuickItem* firstRow = findItem(settingsWindow->contentItem(), QStringLiteral("modelRow0"));
        for (const char* name :
             {"enabledSwitch", "modelActions", "thinkingMenuButton", "effortMenuButton", "contextMenuButton"}) {
            at.insert(QString::fromLatin1(name), sceneCentre(findItem(firstRow, QString::fromLatin1(name))));
        }
        auto* pane = settingsWindow->findChild<ModelPaneModel*>();
        if (!pane) {
            qWarning("the twin has no Model pane");
            return false;
        }
        // Opened through the pane's model, as no clicks are needed to measure. The sheet is a
        // top-level window of its own, so it is then looked for by title, and only an exposed one
        // counts.
        pane->addModel();
        QQuickWindow* sheet = nullptr;
        const bool shown = QTest::qWaitFor(
            [&sheet] {
                for (QWindow* w : QGuiApplication::topLevelWindows()) {
                    if (w->title() == QLatin1String("Add Model") && w->isExposed()) {
                        sheet = qobject_cast<QQuickWindow*>(w);
                    }
                }
                return sheet != nullptr;
            },
            5000);
        if (!shown) {
            qWarning("the twin's sheet did not show");
            return false;
        }
        // Gives the layout time to settle, since positions taken too early would send later clicks
        // to the wrong place.
        QTest::qWait(300);
        for (const char* name : {"showKey", "moreOptions"}) {
            at.insert(QString::fromLatin1(name),
                      sceneCentre(findItem(sheet->contentItem(), QString::fromLatin1(name))));
        }
        // The footer stays at the sheet's bottom, which is lower where the form needs more room.
        for (const char* name : {"cancelEditor", "validateAndSave"}) {
            // Both the place and the distance from the bottom are kept. For instance, a button at
            // y 370 in a sheet 400 high is 30 from the bottom, and click() then looks for it at y
            // 510 once the sheet is 540 high.
            const QPoint centre = sceneCentre(findItem(sheet->contentItem(), QString::fromLatin1(name)));
            at.insert(QString::fromLatin1(name), centre);
            fromBottom.insert(QString::fromLatin1(name), sheet->height() - centre.y());
        }
        pane->closeEditor();
        settingsWindow->hide();
        AIModelSettings::setShared(nullptr);
        // A negative x stands for a control that was not found. Checking them together here names
        // the missing control at the start, where a click outside the window would be harder to
        // explain later.
        for (auto it = at.cbegin(); it != at.cend(); ++it) {
            if (it->x() < 0) {
                qWarning("the twin has no %s", qPrintable(it.key()));
                return false;
            }
        }
        return true;
    }

    // Sends a click to a control by its measured name. An empty window or a name that was not
    // measured gives false, so callers may pass on the result of a failed window search.
    bool click(const QString& window, const QString& control) {
        if (window.isEmpty() || !at.contains(control)) {
            return false;
        }
        QPoint point = at.value(control);
        if (fromBottom.contains(control)) {
            // The height is asked for at the moment of the click, because More options changes it
            // while the sheet is open.
            point.setY(windowGeometry(window).height() - fromBottom.value(control));
        }
        // Measured points count from the window's own corner, so the window's place on the screen
        // is added.
        return clickAt(clientOrigin(window) + point);
    }

    // The settings window on the Model pane, opened from the bar as a user would.
    QString modelPane() {
        // The settings window is recognised by its title, which is the name of the pane it shows.
        // If the Model pane is already there, nothing is pressed.
        QString settings = visibleWindowTitled(QStringLiteral("Model"));
        if (!settings.isEmpty()) {
            return settings;
        }
        // A loaded machine may drop the first shortcut of a process just started: tries again.
        for (int attempt = 0;
             attempt < 3 && visibleWindowTitled(QStringLiteral("(General|Model|Updates|Privacy|About)")).isEmpty();
             ++attempt) {
            // The shortcut is pressed only when the bar is open, as it has to go to the program
            // and not to some other window.
            if (!openBar().isEmpty()) {
                pressKeys(QStringLiteral("ctrl+comma"));
            }
            waitFor(
                [] { return !visibleWindowTitled(QStringLiteral("(General|Model|Updates|Privacy|About)")).isEmpty(); });
        }
        // Whichever pane the window opened on, it is moved on with the keyboard until the title
        // says Model.
        return stepSettingsTo(QStringLiteral("Model"), QStringLiteral("ctrl+Tab"));
    }

    // Opens the sheet with "Add Model" and types into its first three fields; Return saves.
    QString addModel(const QString& address, const QString& name, const QString& key) {
        // An empty result means that no sheet came up or a key press failed. Any other result only
        // says that the keys were sent: saving goes on in the program, so callers wait for its
        // effects themselves.
        const QString settings = modelPane();
        QString sheet;
        for (int attempt = 0; attempt < 3 && sheet.isEmpty(); ++attempt) {
            click(settings, QStringLiteral("addModel"));
            // The condition also stores the window it finds, so the loop ends with the sheet in
            // hand. A click that brought nothing up is repeated, three times at most.
            waitFor([&sheet] { return !(sheet = visibleWindowTitled(QStringLiteral("Add Model"))).isEmpty(); });
        }
        if (sheet.isEmpty()) {
            return {};
        }
        QTest::qWait(600);
        // An empty text counts as typed, so the chain below goes on to the next field and leaves
        // this one blank. The test of the saved key relies on that.
        const auto type = [](const QString& text) {
            return text.isEmpty() ||
                   xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
        };
        return type(address) && pressKeys(QStringLiteral("Tab")) && type(name) && pressKeys(QStringLiteral("Tab")) &&
                       type(key) && pressKeys(QStringLiteral("Return"))
                   ? sheet
                   : QString();
    }

private Q_SLOTS:
    // The order matters: the service must listen before the twin is measured, because the twin's
    // models use its address, and the proxy must listen before its address goes into the program's
    // environment.
    void initTestCase() {
        QVERIFY(service.listen());
        QVERIFY(proxy.listen());
        QVERIFY(home.isValid());
        QVERIFY(measureTwin());
        QProcessEnvironment env = appEnvironment(home);
        for (const char* name : {"http_proxy", "https_proxy"}) {
            env.insert(QLatin1String(name), proxy.url().toString());
        }
        // Loopback addresses bypass the proxy. Without this the connection tests could arrive at
        // the proxy instead of the service, and the request counts of both would be wrong.
        env.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1,localhost"));
        QVERIFY(startApp(app, env));
        QTest::qWait(2500);
    }

    // The program is asked to end and must do so by itself within ten seconds with exit code 0, so
    // a failure while shutting down fails the run as well.
    void cleanupTestCase() {
        if (app.state() == QProcess::Running) {
            app.terminate();
            QVERIFY(app.waitForFinished(10000));
            QCOMPARE(app.exitCode(), 0);
        }
    }

    // Has to come first: the later slots count on the model it adds, on the key it leaves in the
    // keyring and on the one request it makes.
    void aTestedModelIsSavedWithItsKeyInTheKeyring() {
        // Queued before anything is typed, because the Return at the end of addModel() sends the
        // request at once.
        service.enqueue(Response::json(200, answerBody()));
        // Blanks around the key, and the line break is the Return that saves.
        const QString sheet = addModel(service.url(QStringLiteral("/v1")).toString(), QStringLiteral("loop-model"),
                                       QStringLiteral(" sk-t1 "));
        QVERIFY2(!sheet.isEmpty(), "no Add Model sheet");
        QVERIFY(waitFor([this] { return service.requests.size() == 1; }));
        // The key was typed with a blank on either side, and the header must carry it without
        // them.
        QCOMPARE(service.requests.first().header("Authorization"), QByteArray("Bearer sk-t1"));
        QVERIFY2(waitFor([] { return visibleWindowTitled(QStringLiteral("Add Model")).isEmpty(); }),
                 "the sheet stayed open");
        QCOMPARE(storedKey(), QByteArray("sk-t1"));
        QCOMPARE(library().models.size(), 1);
        QCOMPARE(library().models.first().configuration.model, QStringLiteral("loop-model"));
        // The settings file is searched as raw bytes, so the key would be found under whatever
        // name it was written.
        QFile conf(confPath());
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(!conf.readAll().contains("sk-t1"));
        // A short wait before counting again, so that a second request sent after the save would
        // be noticed.
        QTest::qWait(300);
        QCOMPARE(service.requests.size(), 1);
    }

    // The refused key must not replace the good one: the keyring still gives the key of the first
    // slot, and the library still has its one model.
    void aRejectedKeyKeepsTheSheetAndTheKeyring() {
        service.enqueue(Response::json(401, "{}"));
        const QString sheet = addModel(service.url(QStringLiteral("/v1")).toString(), QStringLiteral("second-model"),
                                       QStringLiteral("sk-wrong"));
        QVERIFY(!sheet.isEmpty());
        QVERIFY(waitFor([this] { return service.requests.size() == 2; }));
        QCOMPARE(service.requests.last().header("Authorization"), QByteArray("Bearer sk-wrong"));
        // There is no event to wait for when a sheet should stay open, so it gets a second in
        // which it could wrongly close.
        QTest::qWait(1000);
        QVERIFY2(!visibleWindowTitled(QStringLiteral("Add Model")).isEmpty(), "a 401 closed the sheet");
        QCOMPARE(storedKey(), QByteArray("sk-t1"));
        QCOMPARE(library().models.size(), 1);
        // Closed again, so that the next addModel() finds no old sheet with text left in its
        // fields.
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleWindowTitled(QStringLiteral("Add Model")).isEmpty(); }));
    }

    // Works in two halves. The first shows that a connection off this machine does reach the
    // proxy; only then does an empty proxy in the second half prove that plain HTTP was stopped
    // before connecting.
    void plainHttpOffThisMachineIsRefusedWithoutConnecting() {
        // An https address off this machine is tried, and the proxy sees it: a connection would show.
        QString sheet =
            addModel(QStringLiteral("https://example.com/v1"), QStringLiteral("remote-model"), QStringLiteral("sk-x"));
        QVERIFY(!sheet.isEmpty());
        QVERIFY2(waitFor([this] { return !proxy.requests.isEmpty(); }), "the proxy saw nothing");
        // For https the proxy is asked for a tunnel, so it sees only host and port, not the path.
        QCOMPARE(proxy.requests.first().target, QByteArray("example.com:443"));
        QTest::qWait(1000);
        QVERIFY2(!visibleWindowTitled(QStringLiteral("Add Model")).isEmpty(), "the sheet closed");
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleWindowTitled(QStringLiteral("Add Model")).isEmpty(); }));
        // Emptied so that the count of zero below speaks for the http address alone.
        proxy.requests.clear();

        sheet =
            addModel(QStringLiteral("http://example.com/v1"), QStringLiteral("remote-model"), QStringLiteral("sk-x"));
        QVERIFY(!sheet.isEmpty());
        QTest::qWait(1500);
        QVERIFY2(!visibleWindowTitled(QStringLiteral("Add Model")).isEmpty(), "the sheet closed");
        QCOMPARE(proxy.requests.size(), 0);
        // The refusal is read from the screen, so it must really be visible to the user. The
        // picture is taken before Escape closes the sheet.
        const QString shown = shownText(sheet);
        QVERIFY2(shown.contains(QLatin1String("valid HTTPS API address. Localhost may use HTTP.")), qPrintable(shown));
        // Still the total from the rejected key: neither attempt reached the service.
        QCOMPARE(service.requests.size(), 2);
        QCOMPARE(library().models.size(), 1);
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleWindowTitled(QStringLiteral("Add Model")).isEmpty(); }));
    }

    // A second model at the same address is tested with the saved key: both share it.
    void aBlankKeyUsesTheSavedOne() {
        service.enqueue(Response::json(200, answerBody()));
        // The empty last argument leaves the key field untouched, so the key in the header below
        // can only come from the keyring.
        QVERIFY(!addModel(service.url(QStringLiteral("/v1")).toString(), QStringLiteral("second-model"), QString())
                     .isEmpty());
        QVERIFY(waitFor([this] { return service.requests.size() == 3; }));
        QCOMPARE(service.requests.last().header("Authorization"), QByteArray("Bearer sk-t1"));
        // From here on the library holds loop-model and then second-model, the two that the rows
        // of controls() expect.
        QVERIFY(waitFor([this] { return library().models.size() == 2; }));
        QCOMPARE(storedKey(), QByteArray("sk-t1"));
    }

    // Each control once, with what must hold afterwards; the program keeps running throughout.
    void controls_data() {
        // The first column names what to click, the second the keys to press, parted by blanks,
        // and the third a kind of check with its value. Rows build on each other: the first leaves
        // its sheet open for the next four, until Cancel closes it.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expect");
        // "!" types the rest into the field with the keyboard.
        QTest::newRow("sheet: a typed key is hidden") << "addModel"
                                                      << "Tab Tab !KEYSHOWN"
                                                      << "key hidden";
        QTest::newRow("sheet: show key") << "showKey"
                                         << ""
                                         << "key shown";
        QTest::newRow("sheet: More options grows it") << "moreOptions"
                                                      << ""
                                                      << "sheet 540";
        QTest::newRow("sheet: More options again") << "moreOptions"
                                                   << ""
                                                   << "sheet 400";
        QTest::newRow("sheet: Cancel") << "cancelEditor"
                                       << ""
                                       << "no sheet";
        QTest::newRow("actions menu, Escape") << "modelActions"
                                              << "Escape"
                                              << "no sheet";
        QTest::newRow("actions menu: Edit Model") << "modelActions"
                                                  << "Down Return"
                                                  << "edit sheet";
        // Up goes to the menu's last entry, and "?question" waits for the alert before Escape
        // answers it. Pressed too early, Escape would not reach the question.
        QTest::newRow("actions menu: Remove, then Cancel") << "modelActions"
                                                           << "Up Return ?question Escape"
                                                           << "two models";
        QTest::newRow("thinking menu: On") << "thinkingMenuButton"
                                           << "Down Down Return"
                                           << "thinking enabled";
        QTest::newRow("effort menu: High") << "effortMenuButton"
                                           << "Down Down Down Down Down Return"
                                           << "effort high";
        // 32K is stored as 32 times 1024, which is 32768.
        QTest::newRow("context menu: 32K") << "contextMenuButton"
                                           << "Down Down Down Down Return"
                                           << "context 32768";
        // This row and the next belong together: Down picks the second model and Up goes back,
        // which leaves loop-model in use for the row that disables it.
        QTest::newRow("Use model: the second") << "useModelPicker"
                                               << "Down Return"
                                               << "selected second-model";
        QTest::newRow("Use model: the first") << "useModelPicker"
                                              << "Up Return"
                                              << "selected loop-model";
        QTest::newRow("disabling the model in use moves the choice") << "enabledSwitch"
                                                                     << ""
                                                                     << "selected second-model";
        // Enabling the first model again must not take the choice back from the second.
        QTest::newRow("enabling it again") << "enabledSwitch"
                                           << ""
                                           << "selected second-model";
    }
    void controls() {
        QFETCH(QString, control);
        QFETCH(QString, keys);
        QFETCH(QString, expect);
        const QString settings = modelPane();
        QVERIFY2(!settings.isEmpty(), "the Model pane is not open");
        for (const QString& name : control.split(QLatin1Char(' '))) {
            // Looked up anew for every click, since a click may open or close a sheet. An open
            // sheet takes the click before the pane does.
            const QString sheet = visibleWindowTitled(QStringLiteral("(Add|Edit) Model"));
            QVERIFY(click(sheet.isEmpty() ? settings : sheet, name));
            QTest::qWait(700);
        }
        for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The removal is asked in an alert of its own, titled with the program's name.
            if (key == QLatin1String("?question")) {
                const auto asked = [this] {
                    const QStringList windows = visibleWindowsOfProcess(app.processId());
                    return std::any_of(windows.cbegin(), windows.cend(), [](const QString& w) {
                        // The tool ends its output with a line break, which has to go before the
                        // title is compared.
                        return runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), w}).trimmed() ==
                               "Quillfen";
                    });
                };
                QVERIFY2(waitFor(asked), "no question before removing");
                continue;
            }
            if (key.startsWith(QLatin1Char('!'))) {
                // The mark in front is cut off, so "!KEYSHOWN" types KEYSHOWN.
                QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), key.mid(1)}));
                continue;
            }
            QVERIFY(pressKeys(key));
            QTest::qWait(350);
        }
        QTest::qWait(500);
        // The first word picks the check and the second is its value: "selected second-model"
        // compares the active model's name with second-model.
        const QStringList what = expect.split(QLatin1Char(' '));
        const QString sheet = visibleWindowTitled(QStringLiteral("(Add|Edit) Model"));
        if (what[0] == QLatin1String("key")) {
            // Read from the screen: the typed key is there in plain letters only once shown. The line
            // under the field shows the form was read (the dots confuse the reading of the label).
            QVERIFY(!sheet.isEmpty());
            const bool shows = what[1] == QLatin1String("shown");
            QString shown;
            const bool read = waitFor(
                [&] {
                    // Blanks are removed because the reading may split the word. For a hidden key
                    // the helper line must be read and KEYSHOWN must be missing, so an empty
                    // reading does not pass as hidden.
                    shown = shownText(sheet);
                    return shown.contains(QLatin1String("share a key")) &&
                           QString(shown).remove(QLatin1Char(' ')).contains(QLatin1String("KEYSHOWN")) == shows;
                },
                stepDeadlineMs);
            QVERIFY2(read, qPrintable(shown));
        } else if (what[0] == QLatin1String("sheet")) {
            // At least the designed height, taller where the form needs the room to show whole, and
            // back to the same height whenever More options closes.
            QVERIFY(!sheet.isEmpty());
            const int least = what[1].toInt();
            QVERIFY(waitFor([&] { return windowGeometry(sheet).height() >= least; }));
            QTest::qWait(300);
            const int height = windowGeometry(sheet).height();
            // 400 stands for the closed form. The first height seen is stored, and any later one
            // must equal it.
            if (least == 400) {
                QCOMPARE(height, closedSheetHeight.value_or(height));
                closedSheetHeight = height;
            } else {
                // With no closed height stored yet, as in the first of these rows, the comparison
                // is with zero and the wait above has already checked the least height.
                QVERIFY2(height > closedSheetHeight.value_or(0), qPrintable(QString::number(height)));
            }
        } else if (what[0] == QLatin1String("edit")) {
            QVERIFY2(!visibleWindowTitled(QStringLiteral("Edit Model")).isEmpty(), "Edit Model did not open");
            // The sheet is closed here, because the rows that follow click in the pane.
            QVERIFY(pressKeys(QStringLiteral("Escape")));
            QVERIFY(waitFor([] { return visibleWindowTitled(QStringLiteral("Edit Model")).isEmpty(); }));
        } else {
            // Shared by all remaining kinds: no sheet may be open and both models must still be
            // stored. "no sheet" and "two models" need nothing more, so they match none of the
            // branches below.
            QVERIFY2(sheet.isEmpty(), "a sheet is open");
            const ModelLibrary stored = library();
            QCOMPARE(stored.models.size(), 2);
            const ModelConfiguration& first = stored.models.first().configuration;
            if (what[0] == QLatin1String("thinking")) {
                QCOMPARE(ModelOptions::rawValue(first.thinking), what[1]);
            } else if (what[0] == QLatin1String("effort")) {
                QCOMPARE(ModelOptions::rawValue(first.reasoningEffort), what[1]);
            } else if (what[0] == QLatin1String("context")) {
                // Compared as an optional, so a context size that was never stored fails as well.
                QCOMPARE(first.contextTokens, std::optional<qint64>(what[1].toLongLong()));
            } else if (what[0] == QLatin1String("selected")) {
                QVERIFY(stored.activeModel());
                QCOMPARE(stored.activeModel()->configuration.model, what[1]);
            }
        }
        QVERIFY(app.state() == QProcess::Running);
    }
};

QUILLFEN_KEYRING_TEST(ModelPaneX11Test)
#include "ModelPaneX11Test.moc"
