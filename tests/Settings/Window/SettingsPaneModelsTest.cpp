/*
 * Calls the models behind the panes directly and compares the outcome where it is kept: in the
 * settings, the clipboard store or the exported file. The harness gives each test a new store and
 * new settings, and tests replace hooks of the shared environment, such as confirmRemoval or
 * loginItemEnabled, to script the answers from outside. Removal questions, exports and the listing
 * of applications may finish after the call has returned, so the tests wait for them with the
 * event loop running before they compare.
 */
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Settings/Window/ExcludedAppPickerModel.h"
#include "Settings/Window/GeneralSettingsModel.h"
#include "Settings/Window/HistoryExport.h"
#include "Settings/Window/HistoryRetentionModel.h"
#include "Settings/Window/PrivacySettingsModel.h"
#include "Settings/Window/SettingsPaneHarness.h"
#include "Settings/Window/ShortcutRecorderModel.h"
#include "Store/ClipboardStore.h"
#include "Support/HeldPool.h"
#include "Support/TestRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// Whether the export said it was written, once it has told its outcome.
bool exported(QFuture<bool> done) {
    // The wait keeps the event loop running for up to 30 seconds. A finished future can still hold
    // no result, for instance when it was cancelled, so resultCount is checked before result is
    // read. A timeout gives false too.
    return QTest::qWaitFor([&] { return done.isFinished(); }, 30000) && done.resultCount() > 0 && done.result();
}

} // namespace

// The rules behind the General and Privacy panes, without a window.
class SettingsPaneModelsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<SettingsPaneHarness> panes;

private Q_SLOTS:
    void init() { panes = std::make_unique<SettingsPaneHarness>(); }
    void cleanup() { panes.reset(); }

    // In the refused rows the stored pair is what the target held before: 9 and 4608 for target 0,
    // which is also what restoreDefault brings back in the next test, and 36 and 256 for target 1.
    // An accepted row shows the new pair instead, as 40 and 2304 in the first.
    void recorderTakesOrRefusesChords_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("storedKey");
        QTest::addColumn<int>("storedMask");
        QTest::addColumn<QString>("message");
        const int ctrlAlt = int(Qt::ControlModifier | Qt::AltModifier);
        QTest::newRow("Ctrl+Alt+K opens the bar") << 0 << int(Qt::Key_K) << ctrlAlt << 40 << 2304 << "";
        QTest::newRow("a bare Shift chord says why") << 0 << int(Qt::Key_K) << int(Qt::ShiftModifier) << 9 << 4608
                                                     << "Include Command, Option or Control in the shortcut.";
        QTest::newRow("Ask AI's chord is taken") << 0 << int(Qt::Key_Return) << int(Qt::ControlModifier) << 9 << 4608
                                                 << "This shortcut is used by Ask AI. Choose another combination.";
        // The keypad modifier must not hide the clash: Enter with Ctrl is compared as if it were
        // Return with Ctrl.
        QTest::newRow("keypad Enter counts as Return")
            << 0 << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << 9 << 4608
            << "This shortcut is used by Ask AI. Choose another combination.";
        QTest::newRow("Browser Links' chord is taken")
            << 1 << int(Qt::Key_L) << int(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) << 36 << 256
            << "This shortcut is used by Browser Links. Choose another combination.";
        // Ask AI does not clash with its own chord, and Enter is then stored under its own key, 76
        // instead of Return's 36. Enter and Return are equal for the comparison with other
        // shortcuts, not for storage.
        QTest::newRow("Ask AI takes keypad Enter")
            << 1 << int(Qt::Key_Enter) << int(Qt::ControlModifier) << 76 << 256 << "";
    }
    void recorderTakesOrRefusesChords() {
        QFETCH(int, target);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, storedKey);
        QFETCH(int, storedMask);
        QFETCH(QString, message);
        QQuickWindow window;
        ShortcutRecorderModel recorder;
        recorder.setTarget(ShortcutRecorderModel::Target(target));
        recorder.start(&window);
        QVERIFY(recorder.isRecording());
        // True means that the recorder consumed the key, not that it accepted the chord, so
        // refused rows expect true as well. Whether it was accepted shows in isRecording and in
        // the beeps below.
        QVERIFY(recorder.handleKey(key, Qt::KeyboardModifiers(modifiers), false));
        QCOMPARE(recorder.shortcut(), (BarAIShortcut{storedKey, storedMask}));
        QCOMPARE(recorder.messageKey(), message);
        // A refusal keeps recording for the next try; an accepted chord ends it.
        QCOMPARE(recorder.isRecording(), !message.isEmpty());
        QCOMPARE(recorder.beeps(), message.isEmpty() ? 0 : 1);
    }

    void recorderStopsOnEscapeAndTabAndClearsOnDelete() {
        QQuickWindow window;
        ShortcutRecorderModel recorder;
        recorder.start(&window);
        // With the last argument true the key is consumed but changes nothing: recording goes on,
        // and the shortcut is still 9 and 4608 after the Escape below.
        QVERIFY(recorder.handleKey(Qt::Key_K, Qt::ControlModifier, true));
        QVERIFY(recorder.isRecording());
        // Escape ends the recording and keeps the shortcut, even while Ctrl is held.
        QVERIFY(recorder.handleKey(Qt::Key_Escape, Qt::ControlModifier, false));
        QVERIFY(!recorder.isRecording());
        QCOMPARE(recorder.shortcut(), (BarAIShortcut{9, 4608}));
        recorder.start(&window);
        // Backtab ends the recording too but reports false, which leaves the key free to move the
        // focus.
        QVERIFY(!recorder.handleKey(Qt::Key_Backtab, Qt::ShiftModifier, false));
        QVERIFY(!recorder.isRecording());
        recorder.start(&window);
        // Backspace alone takes the shortcut away instead of being refused for its missing
        // modifier. An unset shortcut differs from the default, so it can be restored, and after
        // restoring there is nothing more to restore.
        QVERIFY(recorder.handleKey(Qt::Key_Backspace, Qt::NoModifier, false));
        QVERIFY(!recorder.shortcut().isSet());
        QVERIFY(recorder.canRestore());
        recorder.restoreDefault();
        QCOMPARE(recorder.shortcut(), (BarAIShortcut{9, 4608}));
        QVERIFY(!recorder.canRestore());
    }

    void loweringTheLimitAsksAndCancelKeepsEverything() {
        panes->settings().setHistoryLimit(100);
        panes->addClips(80);
        QStringList asked;
        bool answer = false;
        // The hook captures by reference, so changing answer below changes the reply to the next
        // question.
        panes->environment().confirmRemoval = [&](const QString& title, const QString&, const QString&) {
            asked.append(title);
            return answer;
        };
        HistoryRetentionModel retention;
        retention.stepLimit(-1);
        // One step down from 100 is 50, and 80 clips less 50 makes the 30 in the title. The title
        // is polled because the question may come after stepLimit has returned.
        QTRY_COMPARE(asked, QStringList{QStringLiteral("Remove 30 Clips?")});
        QCOMPARE(panes->settings().historyLimit(), 100);
        // A refused removal takes the draft back as well, so the pane shows the limit that is in
        // force and the next step starts from 100 again.
        QCOMPARE(retention.draftLimit(), 100);
        QCOMPARE(panes->store->history().size(), 80);

        answer = true;
        retention.stepLimit(-1);
        QTRY_COMPARE(asked.size(), 2);
        // Once confirmed, the limit is stored and the history is cut to it, from 80 clips to 50.
        QCOMPARE(panes->settings().historyLimit(), 50);
        QCOMPARE(panes->store->history().size(), 50);
    }

    // The steps run over multiples of 50, starting at 50. From 20 a step down changes nothing
    // instead of raising the limit, and a step up lands on 50, not on 70.
    void aLimitBelowTheStepperIsKeptUntilStepped() {
        panes->settings().setHistoryLimit(20);
        HistoryRetentionModel retention;
        QCOMPARE(retention.draftLimit(), 20);
        retention.stepLimit(-1);
        QCOMPARE(panes->settings().historyLimit(), 20);
        retention.stepLimit(1);
        QCOMPARE(panes->settings().historyLimit(), 50);
        retention.stepLimit(1);
        QCOMPARE(panes->settings().historyLimit(), 100);
    }

    // What "Keep at most" shows for the limit loaded from the file, and where one click takes it:
    // a limit outside 50...5000 is only ever stepped towards that range, a damaged one (no limit)
    // steps down to 5000, and no stored int overflows on the way.
    void storedLimitShowsAndStepsIntoTheRange_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("canLower");
        QTest::addColumn<bool>("canRaise");
        QTest::addColumn<int>("up");
        QTest::addColumn<int>("down");
        const int none = Settings::noHistoryLimit;
        QTest::newRow("5 stored") << QVariant(5) << "5 clips" << false << true << 50 << 5;
        QTest::newRow("0 stored") << QVariant(0) << "0 clips" << false << true << 50 << 0;
        QTest::newRow("negative") << QVariant(-7) << "-7 clips" << false << true << 50 << -7;
        // Taking 50 from the smallest int would overflow, so a step down has to leave it alone.
        QTest::newRow("smallest int") << QVariant(INT_MIN) << "-2,147,483,648 clips" << false << true << 50 << INT_MIN;
        QTest::newRow("inside the range") << QVariant(75) << "75 clips" << true << true << 100 << 50;
        QTest::newRow("top of the range") << QVariant(5000) << "5,000 clips" << true << false << 5000 << 4950;
        QTest::newRow("above the range") << QVariant(6010) << "6,010 clips" << true << false << 6010 << 5000;
        // The same at the other end: adding 50 here would overflow, so a step up keeps the value,
        // while a step down goes straight to 5000.
        QTest::newRow("largest int but one")
            << QVariant(INT_MAX - 1) << "2,147,483,646 clips" << true << false << INT_MAX - 1 << 5000;
        // Text that is no number and a number too large for an int are both loaded as no limit.
        // From there a step up changes nothing and a step down gives 5000.
        QTest::newRow("not a number: no limit")
            << QVariant(QStringLiteral("abc")) << "No limit" << true << false << none << 5000;
        QTest::newRow("beyond int: no limit") << QVariant(1e12) << "No limit" << true << false << none << 5000;
    }
    void storedLimitShowsAndStepsIntoTheRange() {
        QFETCH(QVariant, stored);
        QFETCH(QString, text);
        QFETCH(bool, canLower);
        QFETCH(bool, canRaise);
        QFETCH(int, up);
        QFETCH(int, down);
        // Each direction gets settings of its own, since the first click may already have changed
        // the stored limit.
        for (const int direction : {1, -1}) {
            auto defaults = std::make_shared<MemoryUserDefaults>();
            // Put into the defaults before the settings are built, so the value passes through
            // loading and not through setHistoryLimit.
            defaults->setValue(QStringLiteral("historyLimit"), stored);
            Settings loaded(defaults, nullptr, nullptr, Settings::SideEffects{[](bool) {}, [](bool) {}});
            // Set before the retention model is built, so that it works on these settings and not
            // on the harness's.
            panes->environment().settings = &loaded;
            HistoryRetentionModel retention;
            QCOMPARE(retention.limitText(), text);
            QCOMPARE(retention.canLowerLimit(), canLower);
            QCOMPARE(retention.canRaiseLimit(), canRaise);
            retention.stepLimit(direction);
            const int expected = direction > 0 ? up : down;
            QCOMPARE(retention.draftLimit(), expected);
            // Nothing to remove from an empty history: a change is stored at once.
            QCOMPARE(loaded.historyLimit(), expected);
            // The largest int must not show up as a number of clips, neither from a damaged value
            // nor after a step.
            QVERIFY(!retention.limitText().contains(QStringLiteral("2,147,483,647")));
            // The settings of this round end with the loop body, so the environment is pointed
            // back at the harness's settings before that.
            panes->environment().settings = &panes->settings();
        }
    }

    void exportIsOwnerOnlyAndFailureSaysSo() {
        QTemporaryDir dir;
        panes->addClips(2);
        GeneralSettingsModel general;
        const QString path = dir.filePath(QStringLiteral("export.json"));
        QVERIFY(exported(general.exportHistory(path)));
        // Reading and writing by the owner are masked out. Anything left, such as a group, other
        // or execute bit, makes the comparison fail.
        QCOMPARE(QFile::permissions(path) &
                     ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFile::Permissions());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(document.value(QStringLiteral("history")).toArray().size(), 2);
        QVERIFY(document.contains(QStringLiteral("pinboards")));

        // The export does not create missing folders; it fails and leaves its message for the
        // pane.
        QVERIFY(!exported(general.exportHistory(dir.filePath(QStringLiteral("missing/folder/export.json")))));
        QCOMPARE(general.exportError(), QStringLiteral("History export failed. Please try again."));
        // What is not a regular file stays as it is.
        const QString pipe = dir.filePath(QStringLiteral("pipe.json"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // Opening a pipe for writing can block until somebody reads from it, and replacing it
        // would destroy it. The export has to refuse it, and the next check finds the pipe still
        // in place.
        QVERIFY(!exported(general.exportHistory(pipe)));
        QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
        // Writes over the file of the first export, and this success takes away the error that the
        // failures left.
        QVERIFY(exported(general.exportHistory(path)));
        QVERIFY(general.exportError().isEmpty());
    }

    // The document is built and written on the export pool: with its threads held, the call comes
    // back with nothing written and the outcome not yet told; a later export's outcome wins.
    void exportRunsOffTheCaller_data() {
        QTest::addColumn<bool>("laterFails");
        QTest::newRow("later export succeeds") << false;
        QTest::newRow("later export fails") << true;
    }
    void exportRunsOffTheCaller() {
        QFETCH(bool, laterFails);
        QTemporaryDir dir;
        panes->addClips(3);
        GeneralSettingsModel general;
        const QString failing = dir.filePath(QStringLiteral("missing/folder/export.json"));
        const QString first = dir.filePath(QStringLiteral("first.json"));
        const QString later = laterFails ? failing : dir.filePath(QStringLiteral("later.json"));
        QFuture<bool> firstDone;
        QFuture<bool> laterDone;
        {
            // Holds the pool's threads until the end of this block, so both exports stay queued
            // while the checks below run. They can start once it is destroyed.
            HeldPool held(ClipboardStore::exportPool());
            // The two exports always have opposite outcomes: when the later one is to fail, the
            // first gets the good path, and the other way round. The error text at the end can
            // therefore match just one of them.
            firstDone = general.exportHistory(laterFails ? first : failing);
            laterDone = general.exportHistory(later);
            QVERIFY(!firstDone.isFinished());
            QVERIFY(!QFileInfo::exists(first));
            QVERIFY(general.exportError().isEmpty());
        }
        QCOMPARE(exported(firstDone), laterFails);
        QCOMPARE(exported(laterDone), !laterFails);
        // In the row where the first export fails, its error must be gone once the later one
        // succeeds. In the other row the first success must not hide the later failure.
        QCOMPARE(general.exportError().isEmpty(), !laterFails);
    }

    void launchAtLoginFollowsTheLoginItem() {
        bool registered = false;
        panes->environment().loginItemEnabled = [&] { return registered; };
        GeneralSettingsModel general;
        general.setLaunchAtLogin(true);
        // The setting records what the login item reports after the request, not what was asked
        // for. While nothing is registered it stays false, and the same call stores true as soon
        // as the item reports itself enabled.
        QVERIFY(!panes->settings().launchAtLogin());
        registered = true;
        general.setLaunchAtLogin(true);
        QVERIFY(panes->settings().launchAtLogin());
    }

    void modifierChoiceSwapsTheRoles() {
        GeneralSettingsModel general;
        const int quick = general.quickPasteIndex();
        // Gives plain text the modifier that quick paste holds. Quick paste has to move away from
        // it, or one modifier would stand for two actions.
        general.choosePlainTextModifier(quick);
        QCOMPARE(general.plainTextIndex(), quick);
        QVERIFY(general.quickPasteIndex() != quick);
    }

    void addingAppsSkipsTheProgramItself() {
        panes->environment().ownApplicationID = [] { return QStringLiteral("org.example.Quillfen"); };
        PrivacySettingsModel privacy;
        ExcludedAppPickerModel picker(panes->settings(), [] {
            return QList<InstalledApplication>{{QStringLiteral("org.example.Quillfen"), QStringLiteral("Quillfen"), {}},
                                               {QStringLiteral("b"), QStringLiteral("B"), {}},
                                               {QStringLiteral("a"), QStringLiteral("A"), {}}};
        });
        picker.reload();
        // The reload finishes later, so the rows are counted once loading is over. Of the three
        // applications listed, the program's own is left out, which makes two.
        QVERIFY(QTest::qWaitFor([&picker] { return !picker.isLoading(); }, 5000));
        QCOMPARE(picker.rowCount(), 2);
        // The higher row is added first, so row 0 is valid for the second call whether or not an
        // added row leaves the list.
        QVERIFY(picker.addRow(1));
        QVERIFY(picker.addRow(0));
        QCOMPARE(panes->settings().ignoredSourceAppBundleIDs(),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        // This model was built before the picker added anything, so it must follow the settings
        // instead of keeping a list from its construction.
        QCOMPARE(privacy.excludedApps().size(), 2);
        privacy.removeApp(QStringLiteral("a"));
        QCOMPARE(panes->settings().ignoredSourceAppBundleIDs(), QStringList{QStringLiteral("b")});
    }
};

QUILLFEN_TEST(SettingsPaneModelsTest)
#include "SettingsPaneModelsTest.moc"
