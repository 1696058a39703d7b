/*
 * Checks how the age slider turns into a stored limit and removed clips, and how the storage line
 * counts clips and measures files. A fresh harness for each test supplies the settings, the store
 * and a confirmation callback that records the question and returns a preset answer. The retention
 * model is built without arguments yet acts on that harness, so the harness must exist first and
 * outlive it. Questions and folder measurements may arrive later, so the tests wait for them
 * before comparing.
 */
#include "Settings/Window/HistoryRetentionModel.h"
#include "Settings/Model/HistoryRetentionPreset.h"
#include "Settings/Window/SettingsPaneHarness.h"
#include "Support/TestRegistry.h"
#include "UI/Strip/ClipRelativeDate.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

// Creates missing parent folders and replaces an existing file. A failed check normally leaves
// only this helper: the test is marked as failed but its body carries on.
void writeFile(const QString& path, qsizetype bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(QByteArray(bytes, 'x')), bytes);
}

// The slider works in doubles, and a preset's raw value is its position on the track.
double position(HistoryRetentionPreset preset) {
    return HistoryRetentionPresets::rawValue(preset);
}

} // namespace

// The History block's rules that need no question: the age slider, the storage line and the size
// of the data folder.
class HistoryRetentionModelTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<SettingsPaneHarness> panes;
    // Titles of the confirmations in the order they came, so the size tells how often the user was
    // asked.
    QStringList asked;
    bool answer = true;

    // Clips of these ages in days, the newest first.
    void addClipsAged(const QList<int>& ages) {
        QList<ClipItem> history;
        for (const int age : ages) {
            // The extra 60 seconds put a clip just past its full age: age 10 lies 864060 seconds
            // back, so a limit of exactly 10 days is already exceeded.
            history.append(textClip(QStringLiteral("%1 days old").arg(age),
                                    panes->harness.now.secondsSinceReferenceDate - 86400.0 * age - 60));
            history.last().id = QUuid::createUuid();
        }
        panes->store->setHistory(history);
    }

private Q_SLOTS:
    void init() {
        panes = std::make_unique<SettingsPaneHarness>();
        asked.clear();
        answer = true;
        // The answer is read when the question comes, so a test can change it between two slider
        // moves.
        panes->environment().confirmRemoval = [this](const QString& title, const QString&, const QString&) {
            asked.append(title);
            return answer;
        };
    }
    void cleanup() { panes.reset(); }

    // While the thumb is dragged only the title follows it; letting go evaluates the last position
    // once, and a click on the track (no drag) evaluates at once.
    void theSliderEvaluatesOnRelease() {
        panes->settings().setHistoryRetentionMode(HistoryRetentionMode::timeInterval);
        panes->settings().setHistoryRetentionDays(365);
        // All three clips fit the 365-day limit, so nothing is due for removal until the slider
        // moves.
        addClipsAged({0, 10, 40});
        HistoryRetentionModel retention;
        QSignalSpy stored(&panes->settings(), &Settings::historyRetentionDaysChanged);

        retention.setSliderEditing(true);
        // Day and week would each remove the clips aged 10 and 40 days, so evaluating at a passing
        // position would show up as a question.
        for (const HistoryRetentionPreset preset :
             {HistoryRetentionPreset::day, HistoryRetentionPreset::week, HistoryRetentionPreset::month}) {
            retention.setSliderValue(position(preset));
            QCOMPARE(retention.sliderTitle(), HistoryRetentionPresets::title(preset));
        }
        // Gives a wrongly scheduled evaluation time to surface before the checks that nothing
        // happened.
        QTest::qWait(50);
        QVERIFY(asked.isEmpty());
        QVERIFY(!retention.confirmingChange());
        QCOMPARE(retention.draftDays(), 365);
        QCOMPARE(stored.count(), 0);

        retention.setSliderEditing(false);
        // Only the 40-day clip is older than a month. The count is read before the event loop
        // runs, while the question is still pending.
        QCOMPARE(retention.pendingRemovalCount(), 1);
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(panes->settings().historyRetentionDays(),
                 HistoryRetentionPresets::days(HistoryRetentionPreset::month));
        QCOMPARE(panes->store->history().size(), 2);

        // A press and release without a move asks nothing and stores nothing.
        const int writes = int(stored.count());
        retention.setSliderEditing(true);
        retention.setSliderEditing(false);
        QTest::qWait(50);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(stored.count(), writes);

        answer = false;
        // With no drag under way this evaluates at once. The 10-day clip exceeds a week, but the
        // refusal keeps both remaining clips and returns the title to month.
        retention.setSliderValue(position(HistoryRetentionPreset::week));
        QCOMPARE(retention.pendingRemovalCount(), 1);
        QTRY_COMPARE(asked.size(), 2);
        QCOMPARE(retention.sliderTitle(), HistoryRetentionPresets::title(HistoryRetentionPreset::month));
        QCOMPARE(panes->store->history().size(), 2);
    }

    void storageSummaryCountsAndMeasures_data() {
        QTest::addColumn<int>("history");
        QTest::addColumn<int>("pinned");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("clips");
        QTest::newRow("empty") << 0 << 0 << 0 << "0 clips";
        QTest::newRow("one clip") << 1 << 0 << 0 << "1 clip";
        QTest::newRow("one pinned clip") << 0 << 1 << 0 << "1 clip";
        QTest::newRow("history and pinboards") << 2 << 3 << 0 << "5 clips";
        QTest::newRow("files in the folder") << 2 << 0 << 300000 << "2 clips";
    }
    void storageSummaryCountsAndMeasures() {
        QFETCH(int, history);
        QFETCH(int, pinned);
        QFETCH(int, bytes);
        QFETCH(QString, clips);
        panes->addClips(history);
        Pinboard board;
        board.name = QStringLiteral("Work");
        for (int n = 0; n < pinned; ++n) {
            board.items.append(textClip(QStringLiteral("pinned %1").arg(n), 0));
        }
        panes->store->setPinboards({board});
        HistoryRetentionModel retention;
        // The size is an empty optional until the first measurement ends, so it must not be
        // dereferenced before this wait.
        QTRY_VERIFY(retention.storageBytes().has_value());
        QCOMPARE(*retention.storageBytes(), qint64(0));
        QCOMPARE(retention.storageSummary(), clips + QStringLiteral(" · Zero bytes"));
        if (bytes == 0) {
            return;
        }
        const QString folder = panes->store->baseDir();
        writeFile(QDir(folder).filePath(QStringLiteral("images/one.png")), bytes);
        QSignalSpy measured(&retention, &HistoryRetentionModel::storageChanged);
        // The file was written behind the store's back, so the save signal is sent by hand to
        // trigger a new measurement. The spy has to be listening by then.
        Q_EMIT panes->store->storeDidSave();
        QTRY_COMPARE(measured.count(), 1);
        QVERIFY(*retention.storageBytes() >= bytes);
        // The expected text is formatted from the measured size, not from the 300000 bytes
        // written, because the measurement may come out larger.
        const QString size = QLocale(ClipRelativeDate::localeID()).formattedDataSize(*retention.storageBytes());
        QVERIFY2(size.contains(QLatin1String("KB")) || size.contains(QLatin1String("KiB")), qPrintable(size));
        QCOMPARE(retention.storageSummary(), clips + QStringLiteral(" · ") + size);
    }

    // The line is about history and pinboards: the analytics state, saved file permissions and the
    // catalogue cache beside them in the data folder do not count.
    void storageCountsOnlyTheHistoryFiles() {
        HistoryRetentionModel retention;
        QTRY_VERIFY(retention.storageBytes().has_value());
        const QDir folder(panes->store->baseDir());
        writeFile(folder.filePath(QStringLiteral("store.json")), 5000);
        writeFile(folder.filePath(QStringLiteral("images/one.png")), 7000);
        // Each of these files is 1048576 bytes, far above the upper bound below, so counting even
        // one would fail the test.
        for (const char* other : {"device-analytics.json", "file-access.json", "public-configuration.json"}) {
            writeFile(folder.filePath(QString::fromLatin1(other)), 1 << 20);
        }
        QSignalSpy measured(&retention, &HistoryRetentionModel::storageChanged);
        Q_EMIT panes->store->storeDidSave();
        QTRY_COMPARE(measured.count(), 1);
        const qint64 bytes = *retention.storageBytes();
        // The two files hold 12000 bytes. The slack up to 44768 leaves room for sizes in whole
        // disk blocks: with 4096-byte blocks, 5000 and 7000 both become 8192, 16384 in total.
        QVERIFY2(bytes >= 12000 && bytes < 12000 + 4 * 8192, qPrintable(QString::number(bytes)));
    }

    // Links count as nothing: neither a linked file nor the contents of a linked folder.
    void folderSizeCountsFilesNotLinks() {
        QTemporaryDir data;
        QTemporaryDir elsewhere;
        writeFile(data.filePath(QStringLiteral("store.json")), 5000);
        // The leading dot makes this a hidden file, which a plain directory listing skips. Leaving
        // it out would drop the sum below 12000.
        writeFile(data.filePath(QStringLiteral("images/.hidden.png")), 7000);
        const qint64 files = HistoryRetentionModel::directorySize(data.path());
        QVERIFY2(files >= 12000 && files < 12000 + 4 * 8192, qPrintable(QString::number(files)));

        writeFile(elsewhere.filePath(QStringLiteral("big.bin")), 1 << 20);
        writeFile(elsewhere.filePath(QStringLiteral("folder/big.bin")), 1 << 20);
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("big.bin")), data.filePath(QStringLiteral("file-link"))));
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("folder")),
                            data.filePath(QStringLiteral("images/dir-link"))));
        // Compared exactly with the earlier size, so neither the 1 MiB targets nor the links
        // themselves may add anything.
        QCOMPARE(HistoryRetentionModel::directorySize(data.path()), files);

        // A second name of one file (a pinned picture's) counts once.
        QCOMPARE(::link(QFile::encodeName(data.filePath(QStringLiteral("images/.hidden.png"))).constData(),
                        QFile::encodeName(data.filePath(QStringLiteral("images/second.png"))).constData()),
                 0);
        // The hard link shares its data with the first name, so the total must not grow by another
        // 7000 bytes.
        QCOMPARE(HistoryRetentionModel::directorySize(data.path()), files);

        // A folder that does not exist measures as zero instead of failing.
        QCOMPARE(HistoryRetentionModel::directorySize(data.filePath(QStringLiteral("missing"))), 0);
    }
};

QUILLFEN_TEST(HistoryRetentionModelTest)
#include "HistoryRetentionModelTest.moc"
