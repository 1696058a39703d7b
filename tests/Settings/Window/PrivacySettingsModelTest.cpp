/*
 * Checks how the privacy model reports and clears two kinds of permission kept in shared stores:
 * consents to AI sending and saved file access. The harness installs a fresh consent store before
 * each test; the test then changes the stores directly or through the model and compares signals,
 * flags and what was written. Failed file saves are produced on the real storage path, by blocking
 * it with a folder. That path is shared by the tests, so cleanup has to free it again.
 */
#include "Settings/Window/PrivacySettingsModel.h"
#include "AI/AISharingConsentStore.h"
#include "Settings/Window/SettingsPaneHarness.h"
#include "Support/TestRegistry.h"
#include "Util/FileAccessError.h"
#include "Util/FileAccessStore.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Calls with the same host give equal scopes, which the repeated approval below relies on; another
// host gives a separate consent.
AISharingScope chatScope(const QString& host = QStringLiteral("api.example.org")) {
    return {QStringLiteral("https://%1/v1/chat/completions").arg(host), false, false, std::nullopt};
}

// Makes the next save of the shared file-access store fail, or succeed again: a folder where its
// file belongs cannot be replaced by a file.
void letFileAccessSaving(bool succeed) {
    const QString path = FileAccessStore::shared().storagePath();
    // Both removals are needed, since the path may hold a folder from an earlier failure or a file
    // from an earlier save, and each call deals with one of the two.
    QDir(path).removeRecursively();
    QFile::remove(path);
    if (!succeed) {
        // Creates the blocking folder and a child inside it in one call, so the folder is not
        // empty.
        QDir().mkpath(QDir(path).filePath(QStringLiteral("in-the-way")));
    }
}

} // namespace

// The Privacy pane's rules for the permissions it clears.
class PrivacySettingsModelTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<SettingsPaneHarness> panes;

private Q_SLOTS:
    void init() { panes = std::make_unique<SettingsPaneHarness>(); }
    void cleanup() {
        panes.reset();
        // Cleanup also runs after a failed test, so a blocking folder cannot spoil the saves of
        // the tests that follow.
        letFileAccessSaving(true);
    }

    void aiPermissionsFollowTheStore() {
        PrivacySettingsModel privacy;
        QSignalSpy changes(&privacy, &PrivacySettingsModel::aiGrantsChanged);
        QVERIFY(!privacy.hasAIGrants());

        AISharingConsentStore::shared().approve(chatScope());
        QVERIFY(privacy.hasAIGrants());
        QCOMPARE(changes.count(), 1);
        // An agreement already covered changes nothing.
        AISharingConsentStore::shared().approve(chatScope());
        QCOMPARE(changes.count(), 1);

        privacy.clearAISendingPermissions();
        QVERIFY(!privacy.hasAIGrants());
        QCOMPARE(changes.count(), 2);
        QVERIFY(!AISharingConsentStore::shared().isAllowed(chatScope()));
        // Clearing takes the key itself out of the defaults instead of leaving an empty list under
        // it.
        QVERIFY(!panes->harness.defaults->stored.contains(QString(AISharingConsentStore::defaultsKey)));
        // With nothing left to withdraw, a second clearing sends no signal.
        privacy.clearAISendingPermissions();
        QCOMPARE(changes.count(), 2);
    }

    void storedAIPermissionsShowAtOnce() {
        AISharingConsentStore::shared().approve(chatScope(QStringLiteral("one.example.org")));
        AISharingConsentStore::shared().approve(chatScope(QStringLiteral("two.example.org")));
        // A new store over the same defaults acts like the next start of the program: it knows
        // just what was written. The model has to report these consents from its first moment,
        // with no signal to tell it.
        AISharingConsentStore::setShared(std::make_unique<AISharingConsentStore>(panes->harness.defaults));
        PrivacySettingsModel privacy;
        QVERIFY(privacy.hasAIGrants());
        privacy.clearAISendingPermissions();
        // Read back once more through a new store, which shows that the clearing reached the
        // defaults and not just the memory of the old store.
        AISharingConsentStore::setShared(std::make_unique<AISharingConsentStore>(panes->harness.defaults));
        QVERIFY(!PrivacySettingsModel().hasAIGrants());
    }

    // Each press saves or fails in turn; the error line wins over the cleared line until a press
    // succeeds again.
    void clearingFileAccessShowsOneLine_data() {
        QTest::addColumn<QString>("presses");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("nothing pressed") << "" << false << false;
        QTest::newRow("cleared") << "ok" << false << true;
        QTest::newRow("failed at once") << "fail" << true << false;
        // A failing press sets the error but does not take back the cleared flag, so both are true
        // here. One more successful press removes the error and leaves the flag, as the last row
        // expects.
        QTest::newRow("failure after a clear keeps both") << "ok fail" << true << true;
        QTest::newRow("clear after a failure") << "fail ok" << false << true;
        QTest::newRow("clear, failure, clear") << "ok fail ok" << false << true;
    }
    void clearingFileAccessShowsOneLine() {
        QFETCH(QString, presses);
        QFETCH(bool, error);
        QFETCH(bool, cleared);
        PrivacySettingsModel privacy;
        QSignalSpy changes(&privacy, &PrivacySettingsModel::fileStatusChanged);
        const QStringList steps = presses.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& step : steps) {
            const bool succeed = step == QLatin1String("ok");
            letFileAccessSaving(succeed);
            if (!succeed) {
                // Set anew for each failing press: one ignoreMessage covers one message, and the
                // test fails if the expected warning does not come.
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Quillfen: ")));
            }
            privacy.clearSavedFileAccess();
        }
        // Each press sends one signal, whether it saved or failed.
        QCOMPARE(changes.count(), steps.size());
        QCOMPARE(privacy.filePermissionError(), error ? FileAccessError::persistence().description() : QString());
        QCOMPARE(privacy.filePermissionsCleared(), cleared);
        // Looked at after a final success, because after a failure a folder stands at this path.
        // The file must exist and decode to an empty set, so clearing writes an empty file of
        // bookmarks and does not delete it.
        if (!steps.isEmpty() && !error) {
            QFile file(FileAccessStore::shared().storagePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const std::optional<FileAccessStore::Bookmarks> saved = FileAccessStore::decode(file.readAll());
            QVERIFY(saved && saved->isEmpty());
        }
    }
};

QUILLFEN_TEST(PrivacySettingsModelTest)
#include "PrivacySettingsModelTest.moc"
