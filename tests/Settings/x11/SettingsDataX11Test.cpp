/*
 * Runs the whole program in this process and works its settings window with real clicks and keys,
 * then checks what happens outside the window: files on disk, stored settings and the clipboard
 * history. The set-up writes a desktop file for a made-up application before the program starts,
 * and each test opens its own pane and waits for the effect. The tests share one running program
 * and one history, and Qt Test runs them in declaration order, so order matters: the limit test
 * needs the seeded 80 clips, and the exclusion test adds more. Modal dialogs are answered by a
 * callback set up before the click that opens them.
 */
#include "Settings/x11/SettingsWindowDriver.h"
#include "Support/TestRegistry.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace SettingsWindowDriver;

namespace {

// Also the desktop file's base name, which is the form in which the program reports a clip's
// source and stores an exclusion.
const QString notesID = QStringLiteral("org.example.Notes");
// The window class of the other application's window, which its desktop file names.
const QString notesClass = QStringLiteral("QuillfenNotes");

// Where the desktop looks for installed applications first.
QString notesDesktopFile() {
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/") + notesID +
           QStringLiteral(".desktop");
}

// A clip without text never equals the argument, so other kinds of clip are passed over.
bool historyHolds(const QString& text) {
    const QList<ClipItem> history = ClipboardStore::shared().history();
    return std::any_of(history.cbegin(), history.cend(), [&text](const ClipItem& clip) { return clip.text == text; });
}

// Types a path into a file dialog's name field and takes it with Return.
void chooseInFileDialog(QWidget* dialog, const QString& path) {
    // Qt's own file dialog gives its name field this object name. If the field is missing, no key
    // is pressed, the driver closes the dialog, and the test fails later because the file never
    // appears.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
        return;
    }
    // Return is sent as a real key event, so the field must have the focus before it is pressed.
    name->setFocus();
    name->setText(path);
    QTest::qWait(200);
    pressKeys(QStringLiteral("Return"));
}

} // namespace

// What the settings window's controls below the fold do to files and to capture in the running
// program: the autostart entry, trimming the history after a question, the exported file and an
// excluded application.
class SettingsDataX11Test : public QObject {
    Q_OBJECT
private:
    QTemporaryDir scratch;
    // The terminal standing in for the other application. It is a member so that cleanup() can end
    // it even when a test stops halfway.
    QProcess notes;

    static void showPane(SettingsTab tab, const QString& title) {
        AppController::shared().showSettings(tab);
        // The title shows that the pane has changed; the active state matters because key presses
        // go to the window that has the keyboard.
        QVERIFY(waitFor([&title] { return shownTitle() == title && shownWindow()->isActive(); }));
        QTest::qWait(400);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QDir::isAbsolutePath(notesDesktopFile()));
        QVERIFY(QDir().mkpath(QFileInfo(notesDesktopFile()).path()));
        QFile entry(notesDesktopFile());
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // StartupWMClass ties a window of this class to the desktop file. The terminal started
        // later carries the same class, which is how its copies are traced to this application.
        entry.write("[Desktop Entry]\nType=Application\nName=Notes\nExec=xmessage\nStartupWMClass=" +
                    notesClass.toUtf8() + "\n");
        entry.close();
        QVERIFY(startProgram());
    }

    // Runs after each test, failed ones included, so the next one starts with no terminal and no
    // settings window.
    void cleanup() {
        if (notes.state() != QProcess::NotRunning) {
            notes.kill();
            notes.waitForFinished(3000);
        }
        if (QQuickWindow* window = shownWindow()) {
            // The window reopens on the pane shown last, so it is put back on General before it
            // closes.
            AppController::shared().showSettings(SettingsTab::general);
            window->close();
            QVERIFY(waitFor([] { return !shownWindow(); }));
        }
    }

    void launchAtLoginWritesTheAutostartEntry() {
        const QString entry = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/quillfen.desktop");
        QVERIFY(QDir::isAbsolutePath(entry));
        QVERIFY(!QFile::exists(entry));
        showPane(SettingsTab::general, QStringLiteral("General"));
        QVERIFY(clickItem(QStringLiteral("launchAtLogin/switch")));
        QVERIFY2(waitFor([&entry] { return QFile::exists(entry); }), "no autostart entry was written");
        QVERIFY(Settings::shared().launchAtLogin());
        QFile written(entry);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The leading newline demands a key at the start of a line, so TryExec= would not pass for
        // it.
        QVERIFY(written.readAll().contains("\nExec="));
        QVERIFY(item(QStringLiteral("launchAtLogin/switch"))->property("checked").toBool());

        QVERIFY(clickItem(QStringLiteral("launchAtLogin/switch")));
        QVERIFY2(waitFor([&entry] { return !QFile::exists(entry); }), "the autostart entry stayed");
        QVERIFY(!Settings::shared().launchAtLogin());
        QVERIFY(!item(QStringLiteral("launchAtLogin/switch"))->property("checked").toBool());
    }

    // With 80 clips, stepping the limit from 100 to 50 asks to remove 30; Cancel (the default,
    // taken by Return) keeps them all, the remove button trims the history.
    void loweringTheLimitAsksFirst() {
        showPane(SettingsTab::general, QStringLiteral("General"));
        QCOMPARE(Settings::shared().historyLimit(), 100);
        QCOMPARE(ClipboardStore::shared().history().size(), seededClips);

        QString asked;
        // Set up before the click, which does not return while the question is open. A dialog that
        // is not a message box leaves the text empty, and the comparison below then fails.
        auto answered = answerNextDialog([&asked](QWidget* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                asked = box->text();
            }
            pressKeys(QStringLiteral("Return"));
        });
        QVERIFY(clickItem(QStringLiteral("limitDown")));
        QVERIFY2(waitFor([answered] { return *answered; }), "nothing was asked");
        QCOMPARE(asked, QStringLiteral("Remove 30 Clips?"));
        // Gives a wrong removal time to show before the history is counted.
        QTest::qWait(300);
        QCOMPARE(ClipboardStore::shared().history().size(), seededClips);
        QCOMPARE(Settings::shared().historyLimit(), 100);
        QCOMPARE(item(QStringLiteral("limitText"))->property("text").toString(), QStringLiteral("100 clips"));

        // If no button has this text, nothing is clicked and the driver closes the dialog, so the
        // wait for 50 clips fails.
        answered = answerNextDialog([](QWidget* dialog) {
            if (QPushButton* remove = dialogButton(dialog, QStringLiteral("Remove 30 Clips"))) {
                clickAt(remove->mapToGlobal(remove->rect().center()));
            }
        });
        QVERIFY(clickItem(QStringLiteral("limitDown")));
        QVERIFY2(waitFor([answered] { return *answered; }), "nothing was asked");
        QVERIFY(waitFor([] { return ClipboardStore::shared().history().size() == 50; }));
        QCOMPARE(Settings::shared().historyLimit(), 50);
        QCOMPARE(item(QStringLiteral("limitText"))->property("text").toString(), QStringLiteral("50 clips"));

        // Raising it again removes nothing and asks nothing.
        QVERIFY(clickItem(QStringLiteral("limitUp")));
        QVERIFY(waitFor([] { return Settings::shared().historyLimit() == 100; }));
        QVERIFY(!QApplication::activeModalWidget());
    }

    void exportWritesAnOwnerOnlyFile() {
        const QString path = scratch.filePath(QStringLiteral("export.json"));
        showPane(SettingsTab::general, QStringLiteral("General"));
        // The path is captured by value because the callback runs later, from a timer.
        auto answered = answerNextDialog([path](QWidget* dialog) { chooseInFileDialog(dialog, path); });
        QVERIFY(clickItem(QStringLiteral("exportHistory")));
        QVERIFY2(waitFor([answered] { return *answered; }), "no file was asked for");
        QVERIFY2(waitFor([&path] { return QFile::exists(path); }), "nothing was exported");

        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        // The mask drops the file type bits: a regular file's 0100600 becomes 0600, with nothing
        // for group or others.
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject exported = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonArray history = exported.value(QStringLiteral("history")).toArray();
        // Compared with the live history, not the seeded count, because the limit test has already
        // trimmed it to 50.
        QCOMPARE(history.size(), ClipboardStore::shared().history().size());
        QCOMPARE(history.first()[QStringLiteral("text")].toString(), *ClipboardStore::shared().history().first().text);
        const QJsonArray pinboards = exported.value(QStringLiteral("pinboards")).toArray();
        QCOMPARE(pinboards.size(), 1);
        QCOMPARE(pinboards.first()[QStringLiteral("name")].toString(), QStringLiteral("Work"));
        QVERIFY(!item(QStringLiteral("exportError")));
    }

    // Copies made in the other application are captured until its desktop file is added in the
    // Privacy pane, and again once it is removed there. The copy is made by a program running in the
    // application's window (a terminal of that class), so the clipboard's owner leads to it.
    void excludedApplicationIsNotCaptured() {
        // Replaces the previous terminal, then returns true only once the clipboard reads back as
        // exactly this text.
        const auto copyFromNotes = [this](const QByteArray& text) {
            if (notes.state() != QProcess::NotRunning) {
                notes.kill();
                notes.waitForFinished(3000);
            }
            notes.start(QStringLiteral("xterm"),
                        {QStringLiteral("-name"), notesClass, QStringLiteral("-class"), notesClass,
                         QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("printf '%s' \"$0\" | xclip -selection clipboard -quiet"),
                         QString::fromUtf8(text)});
            return notes.waitForStarted(5000) && waitFor([&text] {
                       return runTool(QStringLiteral("xclip"), {QStringLiteral("-selection"),
                                                                QStringLiteral("clipboard"), QStringLiteral("-o")}) ==
                              text;
                   });
        };

        QVERIFY(copyFromNotes("copied in notes"));
        // Shows that capture works for this application; without it, the missing clip further down
        // would prove nothing.
        QVERIFY2(waitFor([] { return historyHolds(QStringLiteral("copied in notes")); }),
                 "a copy from the application was not captured before it was excluded");
        QCOMPARE(ClipboardStore::shared().history().first().sourceBundleID, std::optional<QString>(notesID));

        // Chosen in the picker of installed applications (its keys have a test of their own).
        showPane(SettingsTab::privacy, QStringLiteral("Privacy"));
        QVERIFY(clickItem(QStringLiteral("addApp")));
        QVERIFY2(waitFor([] { return pickerWindow() != nullptr; }), "no application was asked for");
        // Looks the row up afresh on each call, as the list may still be filling; -1 means no
        // model or no such application yet.
        const auto notesRow = [] {
            ExcludedAppPickerModel* model = pickerModel();
            for (int row = 0; model && row < model->rowCount(); ++row) {
                if (model->index(row).data(ExcludedAppPickerModel::IdRole).toString() == notesID) {
                    return row;
                }
            }
            return -1;
        };
        QVERIFY2(waitFor([&] { return notesRow() >= 0; }), "the application is not offered");
        QVERIFY(pickerModel()->addRow(notesRow()));
        QVERIFY(waitFor([] { return Settings::shared().ignoredSourceAppBundleIDs() == QStringList{notesID}; }));
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return pickerWindow() == nullptr; }));
        QVERIFY(waitFor([] { return item(QStringLiteral("remove-") + notesID) != nullptr; }));

        QVERIFY(copyFromNotes("secret in notes"));
        // An absence gives nothing to wait for, so this allows a fixed time in which a capture
        // would have appeared.
        QTest::qWait(2500);
        QVERIFY2(!historyHolds(QStringLiteral("secret in notes")), "a copy from an excluded application was captured");

        // The new terminal may have taken the keyboard, so the settings window is brought forward
        // again before the click.
        showPane(SettingsTab::privacy, QStringLiteral("Privacy"));
        QVERIFY(clickItem(QStringLiteral("remove-") + notesID));
        QVERIFY(waitFor([] { return Settings::shared().ignoredSourceAppBundleIDs().isEmpty(); }));
        QVERIFY(waitFor([] { return item(QStringLiteral("noExclusions")) != nullptr; }));
        QVERIFY(copyFromNotes("allowed again"));
        QVERIFY(waitFor([] { return historyHolds(QStringLiteral("allowed again")); }));
    }
};

QUILLFEN_TEST(SettingsDataX11Test)
#include "SettingsDataX11Test.moc"
