#include "App/AppController.h"
#include "Monitor/ClipCommands.h"
#include "Monitor/PasteCommands.h"
#include "Platform/x11/X11TestSupport.h"
#include "Store/ClipboardStore.h"
#include "Support/QuickItems.h"
#include "Support/TestRegistry.h"
#include "UI/Editor/ClipEditorDocument.h"
#include "UI/Editor/TextClipEditorController.h"
#include "UI/Menus/AppMenuCommands.h"

#include <QApplication>
#include <QColorDialog>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Seconds since 2001-01-01 UTC, as the store keeps dates.
double storeNow() {
    return double(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).secsTo(QDateTime::currentDateTimeUtc()));
}

QQuickWindow* editorWindow() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->title().startsWith(QStringLiteral("Edit "))) {
            return qobject_cast<QQuickWindow*>(window);
        }
    }
    return nullptr;
}

QPoint centreOf(QQuickWindow* window, const QString& objectName) {
    return screenCentre(window ? findItem(window->contentItem(), objectName) : nullptr);
}

QPoint centreOf(QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

} // namespace

// "Edit" on clips of the store, the editors driven with real keys and clicks: what store.json
// holds afterwards.
class ClipEditorX11Test : public QObject {
    Q_OBJECT
private:
    ClipItem addClip(ClipType type, const std::optional<QString>& text, const std::optional<QString>& color = {},
                     const std::optional<QByteArray>& rtf = {}) {
        ClipItem clip;
        clip.type = type;
        clip.text = text;
        clip.colorHex = color;
        clip.rtfData = rtf;
        clip.createdAt = TimePoint::now();
        ClipboardStore& store = ClipboardStore::shared();
        QList<ClipItem> history = store.history();
        history.append(clip);
        store.setHistory(history);
        return clip;
    }

    // A text clip, or a rich-text one when there is RTF.
    ClipItem addTextClip(const QString& text, const QByteArray& rtf) {
        return rtf.isEmpty() ? addClip(ClipType::text, text) : addClip(ClipType::richText, text, std::nullopt, rtf);
    }

    // Runs "Edit" on the clip while `steps` drives the editor; whatever the steps leave open is
    // closed afterwards, so a failing step cannot hang the test.
    void edit(const ClipItem& clip, const std::function<void()>& steps) {
        QTimer::singleShot(0, this, [steps] {
            auto* sweep = new QTimer;
            QObject::connect(sweep, &QTimer::timeout, sweep, [sweep] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    modal->close();
                } else if (QQuickWindow* window = editorWindow()) {
                    window->close();
                } else {
                    sweep->deleteLater();
                }
            });
            sweep->start(stepDeadlineMs);
            steps();
        });
        AppController::shared().clipCommands().editItem(clip, false);
    }

    QJsonObject savedClip(const QUuid& id) {
        if (!ClipboardStore::shared().saveNow()) {
            return {};
        }
        QFile file(ClipboardStore::shared().storeURL());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QJsonArray history =
            QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("history")).toArray();
        for (const QJsonValue& value : history) {
            if (QUuid(value[QStringLiteral("id")].toString()) == id) {
                return value.toObject();
            }
        }
        return {};
    }

    // Runs `action` from the event loop once `ready` holds, polling without blocking the loop (a
    // modal window may open its own loop meanwhile); gives up at the step deadline.
    void whenReady(const std::function<bool()>& ready, const std::function<void()>& action) {
        auto* poll = new QTimer(this);
        auto* clock = new QElapsedTimer;
        clock->start();
        QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, ready, action] {
            const bool now = ready();
            if (now || clock->elapsed() > stepDeadlineMs) {
                poll->stop();
                poll->deleteLater();
                delete clock;
                if (now) {
                    action();
                }
            }
        });
        poll->start(50);
    }

    // The status menu while it is open: the one open menu with Quit (the bar, with its own, is closed).
    static QMenu* trayMenu() {
        QAction* quit = AppController::shared().menuCommands().action(AppMenuCommands::Command::quit);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(widget);
            if (menu && menu->isVisible() && menu->actions().contains(quit)) {
                return menu;
            }
        }
        return nullptr;
    }

    // Clicks the program's icon in the tray, as a user opens its menu, and waits for the menu.
    // The icon is clicked once the tray has taken it in and it stands still: a tray started late takes it
    // in and lays its icons out while the test goes on, and a click meanwhile lands where it no longer is.
    // Such a click is lost as a user's would be, so one more is made.
    static bool openTrayMenu() {
        for (int attempt = 0; attempt < 2; ++attempt) {
            QRect last;
            QRect at;
            const bool shown = waitFor([&] {
                QWidget* icon = nullptr;
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (widget->objectName() == QLatin1String("QSystemTrayIconSys") && widget->isVisible()) {
                        icon = widget;
                    }
                }
                if (!icon || !inTray(QString::number(icon->winId()))) {
                    return false;
                }
                at = windowGeometry(QString::number(icon->winId()));
                const bool still = !at.isEmpty() && at == last;
                last = at;
                return still;
            });
            if (shown && clickAt(at.center()) && waitFor([] { return trayMenu() != nullptr; }, 5000)) {
                return true;
            }
        }
        return false;
    }

    // Whether the window has been taken into a tray (its parent is no longer the root window).
    static bool inTray(const QString& window) {
        const QStringList lines =
            outputLines(runTool(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), window}));
        for (const QString& line : lines) {
            if (line.trimmed().startsWith(QLatin1String("Parent window id:"))) {
                return !line.contains(QLatin1String("(the root window)"));
            }
        }
        return false;
    }

    static bool waitForEditor() {
        return waitFor([] { return editorWindow() && editorWindow()->isActive(); }, 10000) && (QTest::qWait(400), true);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        // The store the program loads at start: empty, so that it trusts the file it writes.
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Norvash");
        QFile file(folder + QStringLiteral("/store.json"));
        QVERIFY(QDir().mkpath(folder) && file.open(QIODevice::WriteOnly));
        file.write(R"({"history":[],"pinboards":[]})");
    }

    // A long clip left in the history would keep the program busy with it in the tests that follow.
    void cleanup() { ClipboardStore::shared().setHistory({}); }

    void typedTextIsSavedWithCtrlReturn() {
        const double before = storeNow();
        const ClipItem clip = addClip(ClipType::text, QStringLiteral("old words"));
        bool drove = false;
        edit(clip, [&] {
            drove = waitForEditor() && pressKeys(QStringLiteral("ctrl+a")) &&
                    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                             QStringLiteral("new words")}) &&
                    pressKeys(QStringLiteral("ctrl+Return"));
        });
        QVERIFY(drove);
        QVERIFY(!editorWindow());
        const QJsonObject saved = savedClip(clip.id);
        QCOMPARE(saved.value(QStringLiteral("text")).toString(), QStringLiteral("new words"));
        QCOMPARE(saved.value(QStringLiteral("type")).toString(), QStringLiteral("text"));
        // Dated now and moved to the front.
        QVERIFY(saved.value(QStringLiteral("createdAt")).toDouble() >= before - 1);
        QCOMPARE(ClipboardStore::shared().history().first().id, clip.id);
    }

    void aLongTextIsEditedWhole_data() {
        QTest::addColumn<QString>("text");
        // For a rich-text clip: its RTF.
        QTest::addColumn<QByteArray>("rtf");
        QString lines;
        for (int line = 0; line < 20000; ++line) {
            lines += QStringLiteral("line %1 of a long copied log\n").arg(line);
        }
        QTest::newRow("many lines") << lines << QByteArray();
        QTest::newRow("one long line") << QStringLiteral("minified ").repeated(20000) << QByteArray();
        QTest::newRow("rich text of 20,000 empty paragraphs")
            << QString(20000, u'\n') << "{\\rtf1 " + QByteArray("\\par ").repeated(20000) + "}";
    }
    // A long text is drawn only where it is seen (otherwise each key redraws all of it), and a line
    // break typed at its end comes back with the rest of it whole. A rich text opens within the step's
    // deadline and takes keys once it is in.
    void aLongTextIsEditedWhole() {
        QFETCH(QString, text);
        QFETCH(QByteArray, rtf);
        const ClipItem clip = addTextClip(text, rtf);
        bool drove = false;
        bool observesViewport = false;
        // Edit returns to the event loop at once, however long the text: the text is read meanwhile.
        QElapsedTimer sinceEdit;
        sinceEdit.start();
        edit(clip, [&] {
            drove = sinceEdit.elapsed() < stepDeadlineMs && waitForEditor() && waitFor([] {
                        return AppController::shared().openEditor &&
                               !AppController::shared().openEditor->document().isLoading();
                    });
            QQuickItem* view = drove ? findItem(editorWindow()->contentItem(), QStringLiteral("editorText")) : nullptr;
            observesViewport = view && view->flags().testFlag(QQuickItem::ItemObservesViewport);
            drove = drove && pressKeys(QStringLiteral("ctrl+End")) && pressKeys(QStringLiteral("Return")) &&
                    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                             QStringLiteral("tail")}) &&
                    pressKeys(QStringLiteral("ctrl+Return"));
        });
        QVERIFY(drove);
        QVERIFY(observesViewport);
        QVERIFY(!editorWindow());
        QCOMPARE(savedClip(clip.id).value(QStringLiteral("text")).toString(), text + QStringLiteral("\ntail"));
    }

    void escapeLeavesTheClipUnchanged_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::newRow("text") << QByteArray();
        // Escape is taken while the text is read: the editor takes no keys for it meanwhile.
        QTest::newRow("rich text of 150,000 paragraphs, still being read")
            << "{\\rtf1 " + QByteArray("\\par ").repeated(150000) + "}";
    }
    void escapeLeavesTheClipUnchanged() {
        QFETCH(QByteArray, rtf);
        const ClipItem clip = addTextClip(QStringLiteral("keep me"), rtf);
        bool drove = false;
        edit(clip, [&] {
            drove = waitForEditor() && pressKeys(QStringLiteral("ctrl+a")) &&
                    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                             QStringLiteral("gone")}) &&
                    pressKeys(QStringLiteral("Escape"));
        });
        QVERIFY(drove);
        QVERIFY(!editorWindow());
        const QJsonObject saved = savedClip(clip.id);
        QCOMPARE(saved.value(QStringLiteral("text")).toString(), QStringLiteral("keep me"));
        QCOMPARE(saved.value(QStringLiteral("createdAt")).toDouble(), clip.createdAt.secondsSinceReferenceDate);
    }

    void boldMakesARichTextClip() {
        const ClipItem clip = addClip(ClipType::text, QStringLiteral("make this bold"));
        bool drove = false;
        edit(clip, [&] {
            drove = waitForEditor() && pressKeys(QStringLiteral("ctrl+a")) &&
                    clickAt(centreOf(editorWindow(), QStringLiteral("format_bold"))) &&
                    (QTest::qWait(300), pressKeys(QStringLiteral("ctrl+Return")));
        });
        QVERIFY(drove);
        const QJsonObject saved = savedClip(clip.id);
        QCOMPARE(saved.value(QStringLiteral("type")).toString(), QStringLiteral("richText"));
        QCOMPARE(saved.value(QStringLiteral("text")).toString(), QStringLiteral("make this bold"));
        const QByteArray rtf = QByteArray::fromBase64(saved.value(QStringLiteral("rtfData")).toString().toLatin1());
        QVERIFY2(rtf.contains("\\b ") || rtf.contains("\\b\\") || rtf.contains("\\b{"), rtf.constData());
    }

    // An edit keeps a browser page's heading and list, and what was formatted in the editor reaches programs that
    // read only HTML: copied again, the clip offers HTML beside its RTF.
    void editedFormattingIsOfferedAsHtml_data() {
        QTest::addColumn<bool>("fromPage");
        QTest::addColumn<QStringList>("html");
        QTest::newRow("page from Chromium, words added")
            << true << QStringList{QStringLiteral("<h1"), QStringLiteral("<ul><li"), QStringLiteral("team. Done")};
        QTest::newRow("plain text made bold") << false << QStringList{QStringLiteral("<b>make this bold</b>")};
    }
    void editedFormattingIsOfferedAsHtml() {
        QFETCH(bool, fromPage);
        QFETCH(QStringList, html);
        ClipItem clip = addClip(fromPage ? ClipType::richText : ClipType::text,
                                fromPage ? QStringLiteral("Quarterly notes") : QStringLiteral("make this bold"));
        if (fromPage) {
            QFile page(QStringLiteral(QUILLFEN_TEST_DATA "/../../Util/data/chromium-page.html"));
            QVERIFY(page.open(QIODevice::ReadOnly));
            clip.htmlData = page.readAll();
            QList<ClipItem> history = ClipboardStore::shared().history();
            history.last() = clip;
            ClipboardStore::shared().setHistory(history);
        }
        bool drove = false;
        edit(clip, [&] {
            drove = waitForEditor();
            if (fromPage) {
                drove = drove && pressKeys(QStringLiteral("ctrl+End")) &&
                        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                                 QStringLiteral(" Done")});
            } else {
                drove = drove && pressKeys(QStringLiteral("ctrl+a")) &&
                        clickAt(centreOf(editorWindow(), QStringLiteral("format_bold"))) && (QTest::qWait(300), true);
            }
            drove = drove && pressKeys(QStringLiteral("ctrl+Return"));
        });
        QVERIFY(drove);
        QVERIFY(!editorWindow());
        const ClipItem* edited = nullptr;
        for (const ClipItem& held : ClipboardStore::shared().history()) {
            if (held.id == clip.id) {
                edited = &held;
            }
        }
        QVERIFY(edited);
        AppController::shared().pasteCommands().copyItem(*edited);
        const QString targets = QString::fromUtf8(
            runTool(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                              QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("TARGETS")}));
        QVERIFY2(targets.split(u'\n').contains(QStringLiteral("text/html")), qPrintable(targets));
        const QByteArray offered =
            runTool(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                              QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("text/html")});
        for (const QString& part : std::as_const(html)) {
            QVERIFY2(offered.contains(part.toUtf8()), offered.constData());
        }
    }

    // Quit chosen from the tray while the editor is open: an unsaved edit asks first, as an editor
    // does. Save keeps the edit, Don't Save drops it, Cancel (Escape) goes back to the editor and
    // the program keeps running; an editor without changes closes without a word.
    void quitWhileEditingAsksAboutTheEdit_data() {
        QTest::addColumn<bool>("typed");
        // "Return": the default, Save; "discard": the Don't Save button; "Escape": Cancel; "": nothing
        // asked.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("quits");
        QTest::newRow("Save") << true << "Return"
                              << "edited words" << true;
        QTest::newRow("Don't Save") << true << "discard"
                                    << "before quitting" << true;
        QTest::newRow("Cancel, then saved in the editor") << true << "Escape"
                                                          << "edited words" << false;
        QTest::newRow("nothing changed") << false << ""
                                         << "before quitting" << true;
    }
    void quitWhileEditingAsksAboutTheEdit() {
        QFETCH(bool, typed);
        QFETCH(QString, answer);
        QFETCH(QString, saved);
        QFETCH(bool, quits);
        AppController& app = AppController::shared();
        int quitCount = 0;
        app.endProgram = [&quitCount] { ++quitCount; };
        const ClipItem clip = addClip(ClipType::text, QStringLiteral("before quitting"));
        bool drove = false;
        bool asked = false;
        bool answered = answer.isEmpty();
        bool editorStayed = false;
        const auto question = [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && box->isActiveWindow() ? box : nullptr;
        };
        edit(clip, [&] {
            drove = waitForEditor();
            if (drove && typed) {
                drove = pressKeys(QStringLiteral("ctrl+a")) &&
                        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                                 QStringLiteral("edited words")}) &&
                        (QTest::qWait(300), true);
            }
            if (!drove) {
                return;
            }
            if (!answer.isEmpty()) {
                whenReady([question] { return question() != nullptr; },
                          [&] {
                              asked = true;
                              QMessageBox* box = question();
                              if (answer == QLatin1String("discard")) {
                                  for (QAbstractButton* button : box->buttons()) {
                                      if (button->text() == QStringLiteral("Don’t Save")) {
                                          answered = clickAt(button->mapToGlobal(button->rect().center()));
                                      }
                                  }
                              } else {
                                  answered = pressKeys(answer);
                              }
                          });
            }
            // As the tray's menu runs it: the entry stays usable while the editor is up.
            app.menuCommands().action(AppMenuCommands::Command::quit)->trigger();
            if (!quits) {
                editorStayed = waitForEditor();
                drove = editorStayed && pressKeys(QStringLiteral("ctrl+Return"));
            }
        });
        app.endProgram = nullptr;
        QVERIFY(drove);
        QCOMPARE(asked, !answer.isEmpty());
        QVERIFY(answered);
        QCOMPARE(editorStayed, !quits);
        QVERIFY(!editorWindow());
        QCOMPARE(quitCount, quits ? 1 : 0);
        QCOMPARE(savedClip(clip.id).value(QStringLiteral("text")).toString(), saved);
    }

    // The tray's Quit asked about the unsaved edit and the question was cancelled, however it was
    // answered: the tray's menu still opens with the editor up, as it did before the question. So it
    // does when the tray started after the program, as on a desktop that brings its panel up late.
    void theTrayMenuOpensAfterTheQuitQuestionIsCancelled_data() {
        QTest::addColumn<bool>("trayFirst");
        // "Escape", "Cancel" (its button clicked) or "close" (the window manager's Alt+F4).
        QTest::addColumn<QString>("answer");
        QTest::newRow("Escape") << true << "Escape";
        QTest::newRow("Cancel clicked") << true << "Cancel";
        QTest::newRow("question closed") << true << "close";
        QTest::newRow("tray started after the program, Escape") << false << "Escape";
    }
    void theTrayMenuOpensAfterTheQuitQuestionIsCancelled() {
        QFETCH(bool, trayFirst);
        QFETCH(QString, answer);
        AppController& app = AppController::shared();
        int quitCount = 0;
        app.endProgram = [&quitCount] { ++quitCount; };
        QProcess tray;
        const auto startTray = [&tray] {
            tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom"),
                                                  QStringLiteral("--align"), QStringLiteral("right")});
            return tray.waitForStarted(5000) && waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
        };
        app.setMenuBarIconVisible(false);
        QVERIFY2(!trayFirst || startTray(), "trayer did not start (scripts/setup installs it)");
        app.setMenuBarIconVisible(true);
        QVERIFY2(trayFirst || startTray(), "trayer did not start (scripts/setup installs it)");

        const ClipItem clip = addClip(ClipType::text, QStringLiteral("kept open"));
        bool drove = false;
        bool openedBefore = false;
        bool asked = false;
        bool answered = false;
        bool openedAfter = false;
        const auto question = [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && box->isActiveWindow() ? box : nullptr;
        };
        edit(clip, [&] {
            drove = waitForEditor() &&
                    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                             QStringLiteral("more ")}) &&
                    waitFor([] {
                        return AppController::shared().openEditor &&
                               AppController::shared().openEditor->document().isModified();
                    });
            if (!drove) {
                return;
            }
            whenReady([question] { return question() != nullptr; },
                      [&] {
                          asked = true;
                          QMessageBox* box = question();
                          if (answer == QLatin1String("Cancel")) {
                              QAbstractButton* cancel = nullptr;
                              for (QAbstractButton* button : box->buttons()) {
                                  if (button->text() == QStringLiteral("Cancel")) {
                                      cancel = button;
                                  }
                              }
                              answered = cancel && clickAt(cancel->mapToGlobal(cancel->rect().center()));
                          } else {
                              answered =
                                  pressKeys(answer == QLatin1String("close") ? QStringLiteral("alt+F4") : answer);
                          }
                      });
            openedBefore = openTrayMenu();
            QMenu* menu = trayMenu();
            QAction* quit = app.menuCommands().action(AppMenuCommands::Command::quit);
            drove = openedBefore && menu && clickAt(menu->mapToGlobal(menu->actionGeometry(quit).center())) &&
                    waitFor([&] { return asked && answered && !question(); }) && waitForEditor();
            if (drove) {
                openedAfter = openTrayMenu();
                pressKeys(QStringLiteral("Escape"));
                waitFor([] { return !trayMenu(); });
            }
            if (AppController::shared().openEditor) {
                AppController::shared().openEditor->cancel();
            }
        });
        app.endProgram = nullptr;
        app.setMenuBarIconVisible(false);
        tray.terminate();
        tray.waitForFinished(5000);
        QVERIFY2(openedBefore, "the tray's menu did not open over the editor");
        QVERIFY(drove);
        QVERIFY(asked && answered);
        QVERIFY2(openedAfter, "the tray's menu did not open once the question was cancelled");
        QCOMPARE(quitCount, 0);
        QVERIFY(!editorWindow());
    }

    // The colour picker runs its own modal loop inside the click that opens it, so each stage
    // after a click polls from a timer started before the click, and acts once its window is up.
    void colourIsStoredUpperCase() {
        const ClipItem clip = addClip(ClipType::color, std::nullopt, QStringLiteral("#12AB34"));
        bool typed = false;
        bool saved = false;
        const auto save = [&saved] { saved = pressKeys(QStringLiteral("Return")); };
        const auto editorIsBack = [] {
            QWidget* editor = QApplication::activeModalWidget();
            return editor && !qobject_cast<QColorDialog*>(editor) && editor->isActiveWindow();
        };
        const auto typeValue = [this, &typed, save, editorIsBack] {
            auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            QLineEdit* html = nullptr;
            for (QLineEdit* field : picker->findChildren<QLineEdit*>()) {
                if (field->text().startsWith(QLatin1Char('#'))) {
                    html = field;
                }
            }
            typed =
                html && clickAt(centreOf(html)) && waitFor([html] { return html->hasFocus(); }) &&
                pressKeys(QStringLiteral("ctrl+a")) &&
                xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                         QStringLiteral("#1a2b3c")}) &&
                waitFor([html] { return html->text().compare(QStringLiteral("#1a2b3c"), Qt::CaseInsensitive) == 0; });
            if (typed) {
                whenReady(editorIsBack, save);
                typed = pressKeys(QStringLiteral("Return"));
            }
        };
        edit(clip, [this, typeValue] {
            QWidget* editor = nullptr;
            if (!waitFor([&] { return (editor = QApplication::activeModalWidget()) && editor->isActiveWindow(); })) {
                return;
            }
            if (auto* swatch = editor->findChild<QPushButton*>(QStringLiteral("swatch"))) {
                whenReady(
                    [] {
                        auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
                        return picker && picker->isActiveWindow();
                    },
                    typeValue);
                clickAt(centreOf(swatch));
            }
        });
        QVERIFY(typed);
        QVERIFY(saved);
        QCOMPARE(savedClip(clip.id).value(QStringLiteral("colorHex")).toString(), QStringLiteral("#1A2B3C"));
    }
};

QUILLFEN_TEST(ClipEditorX11Test)
#include "ClipEditorX11Test.moc"
