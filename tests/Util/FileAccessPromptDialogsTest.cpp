/*
 * Runs the real modal dialogs and operates them from inside their own event loops. Each test first
 * arms whenModal with what the user would do, then calls the blocking runAlert or runOpenPanel;
 * the armed action inspects the dialog, presses or closes it, and so lets the call return. The
 * action has to be armed before the call, since nothing after the call runs until the dialog is
 * gone.
 */
#include "Util/FileAccessPromptDialogs.h"
#include "Support/TestRegistry.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Acts on the modal dialog once it is up.
void whenModal(std::function<void(QWidget*)> act) {
    // The zero timer fires only once an event loop runs, which here is the loop of the dialog
    // opened next. If no modal widget is up yet, the function arms itself again. The action is
    // captured by value because whenModal returns long before it is used.
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            whenModal(act);
            return;
        }
        act(modal);
    });
}

} // namespace

class FileAccessPromptDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void alertShowsItsTextsAndReportsTheButton_data() {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("answer");
        QTest::newRow("first") << QStringLiteral("Select File Again") << 0;
        QTest::newRow("second") << QStringLiteral("Cancel") << 1;
    }

    void alertShowsItsTextsAndReportsTheButton() {
        QFETCH(QString, press);
        QFETCH(int, answer);
        QString seenText;
        QString seenInformative;
        bool plain = false;
        // Capturing locals by reference works because the action runs inside runAlert, while this
        // function's frame is still waiting. Values are copied out here since the box may be gone
        // once runAlert returns.
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            seenText = box->text();
            seenInformative = box->informativeText();
            const QList<QLabel*> labels = box->findChildren<QLabel*>();
            // The informative text looks like markup, as a file name may. Each label that shows
            // something must be plain text, or "<b>a.txt</b>" would appear as a bold a.txt without
            // its tags. Empty labels show nothing and are passed over.
            plain = std::all_of(labels.begin(), labels.end(), [](QLabel* label) {
                return label->text().isEmpty() || label->textFormat() == Qt::PlainText;
            });
            for (QAbstractButton* button : box->buttons()) {
                // Finds the button by its text, since a platform may lay the buttons out in
                // another order. The answer is still the index in the list given to runAlert: 0
                // for "Select File Again", 1 for "Cancel".
                if (button->text() == press) {
                    button->click();
                }
            }
        });
        FileAccessPromptDialogs dialogs;
        const int result = dialogs.runAlert({QStringLiteral("File Access Needed"),
                                             QStringLiteral("<b>a.txt</b>"),
                                             {QStringLiteral("Select File Again"), QStringLiteral("Cancel")}});
        QCOMPARE(result, answer);
        QCOMPARE(seenText, QStringLiteral("File Access Needed"));
        QCOMPARE(seenInformative, QStringLiteral("<b>a.txt</b>"));
        QVERIFY(plain);
    }

    void openPanelChoosesAFolderOrAFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << QStringLiteral("notes.txt") << false;
        QTest::newRow("folder") << QStringLiteral("Projects") << true;
    }

    void openPanelChoosesAFolderOrAFile() {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QTemporaryDir dir;
        if (folder) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else {
            QFile file(dir.filePath(name));
            // Opening for writing is enough to create the empty file; it is closed when the block
            // ends, before the dialog looks at the folder.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QString acceptLabel;
        QString title;
        bool messageShown = false;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            acceptLabel = dialog->labelText(QFileDialog::Accept);
            const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
            // The message is searched for among the labels inside the dialog, because QFileDialog
            // has no property of its own that would return it.
            messageShown = std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
                return label->text() == QStringLiteral("Choose it to restore access.");
            });
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base is still virtual, so the file dialog's own handling of the selection runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        FileAccessPrompter::OpenPanel panel;
        panel.title = QStringLiteral("Select File Again");
        panel.message = QStringLiteral("Choose it to restore access.");
        panel.prompt = QStringLiteral("Allow Access");
        panel.directory = dir.path();
        // Nothing is selected by hand in this test: the suggested name alone has to be enough for
        // accept() to return this file or folder.
        panel.nameFieldValue = name;
        FileAccessPromptDialogs dialogs;
        const std::optional<QUrl> chosen = dialogs.runOpenPanel(panel);
        QCOMPARE(title, QStringLiteral("Select File Again"));
        QCOMPARE(acceptLabel, QStringLiteral("Allow Access"));
        QVERIFY(messageShown);
        QVERIFY(chosen);
        QCOMPARE(chosen->toLocalFile(), dir.filePath(name));
    }

    void cancelledOpenPanelChoosesNothing() {
        // Rejecting is what Cancel, Escape and the close button come down to; the panel must then
        // give no URL rather than an empty one.
        whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        FileAccessPromptDialogs dialogs;
        FileAccessPrompter::OpenPanel panel;
        panel.directory = QDir::tempPath();
        QVERIFY(!dialogs.runOpenPanel(panel));
    }
};

QUILLFEN_TEST(FileAccessPromptDialogsTest)
#include "FileAccessPromptDialogsTest.moc"
