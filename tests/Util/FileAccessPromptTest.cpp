/*
 * Checks the conversation that FileAccessPrompt holds with the user when a clip's files cannot be
 * read, using a real FileAccessStore on a temporary folder. ScriptedPrompter takes the place of
 * the dialogs, and a shared set of denied paths takes the place of file permissions. The store's
 * status operation consults that set, and a panel answer made by grant() removes a path from it,
 * so access returns at the moment the user picks the file. A test denies a path, queues the
 * answers, calls ensure or reselect, and then compares what was shown and whether the shared
 * revision moved.
 */
#include "Util/FileAccessPrompt.h"
#include "Store/ClipPreviewProvider.h"
#include "Support/TestRegistry.h"
#include "Util/FileAccessPresentationState.h"
#include "Util/FileAccessPrompter.h"
#include "Util/FileAccessStore.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers the dialogs from scripts and records what they showed.
class ScriptedPrompter : public FileAccessPrompter {
public:
    using PanelAnswer = std::function<std::optional<QUrl>(const OpenPanel&)>;

    int runAlert(const Alert& alert) override {
        alerts.append(alert);
        // With no answer left the alert reports -1, the value the "alert closed" row also uses, so
        // an alert a test did not expect counts as dismissed.
        return alertAnswers.isEmpty() ? -1 : alertAnswers.takeFirst();
    }

    std::optional<QUrl> runOpenPanel(const OpenPanel& panel) override {
        panels.append(panel);
        // Takes the answer off the list and then calls it with the panel, so that picking a file
        // can have an effect, such as granting access. An empty list means the panel was
        // cancelled.
        return panelAnswers.isEmpty() ? std::nullopt : panelAnswers.takeFirst()(panel);
    }

    QStringList informativeTexts() const {
        QStringList texts;
        for (const Alert& alert : alerts) {
            texts.append(alert.informativeText);
        }
        return texts;
    }

    // Answers are used up from the front, while the two lists of shown dialogs below only grow, so
    // their sizes tell how often each kind came up.
    QList<int> alertAnswers;
    QList<PanelAnswer> panelAnswers;
    QList<Alert> alerts;
    QList<OpenPanel> panels;
};

const QString lostAccessText = QStringLiteral("Choose the original file or folder to use this history item. If it "
                                              "moved or was deleted, copy its new location again.");

QString fileURL(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

bool touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

ClipItem fileClip(const QStringList& urls) {
    ClipItem clip;
    clip.type = ClipType::file;
    clip.fileURLs = urls;
    return clip;
}

} // namespace

// Lets a whole ClipItem travel through a QVariant, which a test data column and QFETCH need.
Q_DECLARE_METATYPE(ClipItem)

class FileAccessPromptTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Paths the process may not read until the user grants them in the open panel.
    std::shared_ptr<QSet<QString>> denied;
    std::unique_ptr<FileAccessStore> store;
    ScriptedPrompter prompter;

    QString path(const QString& name) const { return dir->filePath(name); }

    std::unique_ptr<FileAccessStore> makeStore(const QString& folder) {
        FileBookmarkOperations operations = FileBookmarkOperations::defaults();
        // Copies the shared pointer, so the store sees paths that a test denies or grants after
        // the store was built, and the set outlives a reset of the member.
        operations.status = [denied = denied](const QUrl& url, bool started) {
            // The lookup compares plain local paths, so a test must insert the path in the same
            // spelling that the URL gives back.
            if (denied->contains(url.toLocalFile())) {
                return FileAccessStatus::requiresAuthorization;
            }
            // Everything that is not denied goes through the real rule, so a file that does not
            // exist is still reported as missing.
            return FileBookmarkOperations::defaultStatus(url, started);
        };
        return std::make_unique<FileAccessStore>(folder, operations);
    }

    // The user picks the path in the panel, which grants access to it.
    ScriptedPrompter::PanelAnswer grant(const QString& chosen) {
        return [denied = denied, chosen](const FileAccessPrompter::OpenPanel&) {
            // Access comes back only when the panel is answered, not when the answer is queued, so
            // the checks made before the dialog still find the path denied.
            denied->remove(chosen);
            return std::optional(QUrl::fromLocalFile(chosen));
        };
    }

private Q_SLOTS:
    void init() {
        // Runs before every test function and every data row. The folder comes first because
        // path() depends on it, and the denied set must exist before makeStore copies the pointer
        // to it.
        dir = std::make_unique<QTemporaryDir>();
        denied = std::make_shared<QSet<QString>>();
        store = makeStore(path(QStringLiteral("data")));
        prompter = ScriptedPrompter();
        QVERIFY(touch(path(QStringLiteral("a.txt"))));
        QVERIFY(touch(path(QStringLiteral("b.txt"))));
        QVERIFY(touch(path(QStringLiteral("other.txt"))));
    }

    void otherClipsNeedNothing_data() {
        QTest::addColumn<ClipItem>("clip");
        for (const ClipType type :
             {ClipType::text, ClipType::richText, ClipType::link, ClipType::image, ClipType::color}) {
            ClipItem clip;
            clip.type = type;
            // Points at a file that does not exist, so a check that looked at the URLs before the
            // clip's type would raise an alert and fail the row.
            clip.fileURLs = {QStringLiteral("file:///nowhere/at/all")};
            QTest::newRow(qPrintable(rawValue(type))) << clip;
        }
    }

    void otherClipsNeedNothing() {
        QFETCH(ClipItem, clip);
        QVERIFY(FileAccessPrompt::ensure(clip, *store, prompter));
        QVERIFY(prompter.alerts.isEmpty());
    }

    void accessibleFilesNeedNoDialog() {
        // Both files exist and neither is denied, so the answer must come without any question to
        // the user.
        const ClipItem clip =
            fileClip({fileURL(path(QStringLiteral("a.txt"))), fileURL(path(QStringLiteral("b.txt")))});
        QVERIFY(FileAccessPrompt::ensure(clip, *store, prompter));
        QVERIFY(prompter.alerts.isEmpty());
        QVERIFY(prompter.panels.isEmpty());
    }

    void confirmingTheSameFileRestoresAccess() {
        const QString second = path(QStringLiteral("b.txt"));
        denied->insert(second);
        const ClipItem clip = fileClip({fileURL(path(QStringLiteral("a.txt"))), fileURL(second)});
        // A picture cached under the old access must be made again.
        QVERIFY(QCoro::waitFor(ClipPreviewProvider::fileInfo(fileClip({fileURL(path(QStringLiteral("a.txt")))}))));
        // Confirms that a picture is cached to begin with; otherwise the count of 0 at the end
        // would prove nothing.
        QCOMPARE(ClipPreviewProvider::cachedIconCount(), 1);
        FileAccessPresentationState& presentation = FileAccessPresentationState::shared();
        // The state is shared by the whole process and other tests may already have raised it, so
        // the tests compare with the value read here and not with a fixed number.
        const int revision = presentation.revision();
        QSignalSpy revisionChanged(&presentation, &FileAccessPresentationState::revisionChanged);

        // Answer 0 is the first button, "Select File Again", which leads on to the panel.
        prompter.alertAnswers = {0};
        prompter.panelAnswers = {grant(second)};
        QVERIFY(FileAccessPrompt::ensure(clip, *store, prompter));

        // Only one alert for a clip of two files: a.txt is readable, so the user is asked about
        // b.txt alone.
        QCOMPARE(prompter.alerts.size(), 1);
        QCOMPARE(prompter.alerts.first().message, QStringLiteral("File Access Needed"));
        QCOMPARE(prompter.alerts.first().informativeText, lostAccessText);
        QCOMPARE(prompter.alerts.first().buttons,
                 (QStringList{QStringLiteral("Select File Again"), QStringLiteral("Cancel")}));
        QCOMPARE(prompter.panels.size(), 1);
        const FileAccessPrompter::OpenPanel& panel = prompter.panels.first();
        QCOMPARE(panel.title, QStringLiteral("Select File Again"));
        QCOMPARE(panel.message, QStringLiteral("Choose b.txt to restore access."));
        QCOMPARE(panel.prompt, QStringLiteral("Allow Access"));
        // The panel opens in the lost file's own folder with its name filled in, so the usual case
        // needs just a confirmation.
        QCOMPARE(panel.directory, dir->path());
        QCOMPARE(panel.nameFieldValue, QStringLiteral("b.txt"));
        QVERIFY(panel.canChooseFiles && panel.canChooseDirectories && !panel.allowsMultipleSelection);

        // One step and one signal for one restored file, so views that follow the revision refresh
        // once.
        QCOMPARE(presentation.revision(), revision + 1);
        QCOMPARE(revisionChanged.size(), 1);
        // The cached picture belonged to a.txt, not to the restored b.txt: restoring access drops
        // the cached pictures as a whole and not just those of one file.
        QCOMPARE(ClipPreviewProvider::cachedIconCount(), 0);
    }

    void refusals_data() {
        QTest::addColumn<QList<int>>("alertAnswers");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("panels");
        QTest::addColumn<QStringList>("informative");
        // Answer 1 is the Cancel button and -1 in the next row is an alert closed without a
        // button. Neither may open the panel.
        QTest::newRow("alert cancelled") << QList<int>{1} << QString() << 0 << QStringList{lostAccessText};
        QTest::newRow("alert closed") << QList<int>{-1} << QString() << 0 << QStringList{lostAccessText};
        QTest::newRow("panel cancelled") << QList<int>{0} << QString() << 1 << QStringList{lostAccessText};
        // The second 0 answers the alert about the wrong choice. The panel count stays at 1, so
        // after that alert the attempt ends and the panel does not open again.
        QTest::newRow("different file") << QList<int>{0, 0} << QStringLiteral("other.txt") << 1
                                        << QStringList{
                                               lostAccessText,
                                               QStringLiteral("Choose the same file or folder shown in this clip.")};
    }

    void refusals() {
        QFETCH(QList<int>, alertAnswers);
        QFETCH(QString, chosen);
        QFETCH(int, panels);
        QFETCH(QStringList, informative);
        const QString lost = path(QStringLiteral("b.txt"));
        denied->insert(lost);
        const int revision = FileAccessPresentationState::shared().revision();
        prompter.alertAnswers = alertAnswers;
        // An empty name leaves the panel without a scripted answer, which counts as cancelled.
        if (!chosen.isEmpty()) {
            prompter.panelAnswers = {grant(path(chosen))};
        }
        QVERIFY(!FileAccessPrompt::ensure(fileClip({fileURL(lost)}), *store, prompter));
        QCOMPARE(prompter.panels.size(), panels);
        QCOMPARE(prompter.informativeTexts(), informative);
        // Nothing was restored, so nobody may be told to refresh.
        QCOMPARE(FileAccessPresentationState::shared().revision(), revision);
    }

    void fileClipWithoutPathIsInvalid() {
        QVERIFY(!FileAccessPrompt::ensure(fileClip({}), *store, prompter));
        QCOMPARE(prompter.informativeTexts(),
                 QStringList{QStringLiteral("This clip does not contain a valid file location.")});
        // With no file to select again, the alert offers just OK and no way on to a panel.
        QCOMPARE(prompter.alerts.first().buttons, QStringList{QStringLiteral("OK")});
    }

    void reselectRefusesWhatIsNotAFileURL_data() {
        QTest::addColumn<QString>("string");
        QTest::newRow("web URL") << QStringLiteral("https://example.com/a.txt");
        // Parses as a URL but has no scheme, so it does not name a local file even though a.txt
        // exists in the test folder.
        QTest::newRow("relative") << QStringLiteral("a.txt");
        QTest::newRow("empty") << QString();
    }

    void reselectRefusesWhatIsNotAFileURL() {
        QFETCH(QString, string);
        QVERIFY(!FileAccessPrompt::reselect(string, *store, prompter));
        // The string is rejected before the panel opens, since there would be no folder or name to
        // suggest.
        QVERIFY(prompter.panels.isEmpty());
        QCOMPARE(prompter.informativeTexts(),
                 QStringList{QStringLiteral("This clip does not contain a valid file location.")});
    }

    void reselectReportsAccessThatCannotBeSaved() {
        // The data folder cannot be made where a file stands.
        const auto unsavable = makeStore(path(QStringLiteral("a.txt")) + QStringLiteral("/data"));
        const QString lost = path(QStringLiteral("b.txt"));
        denied->insert(lost);
        // The user picks the right file and access is granted, so saving is the only step left
        // that can fail.
        prompter.panelAnswers = {grant(lost)};
        const int revision = FileAccessPresentationState::shared().revision();
        QVERIFY(!FileAccessPrompt::reselect(fileURL(lost), *unsavable, prompter));
        QCOMPARE(
            prompter.informativeTexts(),
            QStringList{QStringLiteral("File access could not be saved. Check available disk space and try again.")});
        // The revision stays put when the save fails, even though the right file was chosen.
        QCOMPARE(FileAccessPresentationState::shared().revision(), revision);
    }

    // Just after the start a large file-access.json may still be being read. A paste started meanwhile waits for it
    // and goes on with the access it holds, rather than as if none had been saved.
    void ensureWaitsForTheSavedAccess() {
        // This file is never created. Without the saved bookmark the clip would count as missing
        // and an alert would appear.
        const QString gone = path(QStringLiteral("gone.txt"));
        FileBookmarkOperations operations = FileBookmarkOperations::defaults();
        // Here a bookmark is the path its file is found at now.
        operations.resolve = [](const QByteArray& bookmark) {
            return std::optional(FileBookmarks::Resolution{QUrl::fromLocalFile(QString::fromUtf8(bookmark)), false});
        };
        const QString folder = path(QStringLiteral("saved"));
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/file-access.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Stores one entry that leads from gone.txt to other.txt, which init() creates. The clip
        // is thus usable only by way of the loaded bookmark.
        file.write(FileAccessStore::encode({{FileAccessStore::standardizedPath(QUrl::fromLocalFile(gone)),
                                             path(QStringLiteral("other.txt")).toUtf8()}}));
        file.close();

        FileAccessStore saved(folder, operations);
        // No event loop has run since the store was built, so the load cannot have been taken in
        // yet and ensure has to do the waiting itself.
        QVERIFY(!saved.isLoaded());
        QVERIFY(FileAccessPrompt::ensure(fileClip({fileURL(gone)}), saved, prompter));
        QVERIFY(saved.isLoaded());
        QVERIFY(prompter.alerts.isEmpty());
    }

    void folderOfAFolderPathWithTrailingSlash() {
        QVERIFY(QDir().mkpath(path(QStringLiteral("Folder"))));
        // Taken literally, a path that ends in a slash has an empty last part and itself as its
        // folder. The checks below want the name "Folder" and the parent directory. No panel
        // answer is queued, so the result is false, and cancelling brings up no alert.
        QVERIFY(
            !FileAccessPrompt::reselect(fileURL(path(QStringLiteral("Folder"))) + QLatin1Char('/'), *store, prompter));
        QCOMPARE(prompter.panels.size(), 1);
        QCOMPARE(prompter.panels.first().nameFieldValue, QStringLiteral("Folder"));
        QCOMPARE(prompter.panels.first().directory, dir->path());
        QVERIFY(prompter.alerts.isEmpty());
    }
};

QUILLFEN_TEST(FileAccessPromptTest)
#include "FileAccessPromptTest.moc"
