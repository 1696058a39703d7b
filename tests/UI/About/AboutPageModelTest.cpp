/*
 * Runs the About page model against a real configuration store whose clock and fetch function
 * belong to the test. Each status row plays a list of answers through forced refreshes, moving the
 * clock by hand in between, and then reads the line the model shows. The notices tests go another
 * way: they write bytes to a temporary file and compare what the model's reader makes of them,
 * then look at the text a model without a store offers.
 */
#include "UI/About/AboutPageModel.h"
#include "Catalogue/PublicConfigurationStore.h"
#include "Support/TestRegistry.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const PublicCloudSettings production{QStringLiteral("iCloud.top.example.app"), QStringLiteral("Production"),
                                     QStringLiteral("token"), QUrl(QStringLiteral("https://ck.example"))};

// These sentences are compared word for word with what the model returns, so a change of wording
// has to be made here too.
const QString failedLine = QStringLiteral("Refresh failed. Showing previously available information.");
const QString waitLine = QStringLiteral("Please wait before refreshing again.");
const QString missingNotices = QStringLiteral("The license document is missing from this application bundle.");

} // namespace

// The About pane's refresh status line follows the catalogue store's last outcome, and the licence
// notices fall back to one sentence when the file cannot be read as UTF-8.
class AboutPageModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // `secondsBetween` sets the number of refreshes: each entry is the time that passes before one
    // of them. `answers` only supplies what the fetches return.
    void statusLineFollowsTheLastRefresh_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QList<int>>("secondsBetween");
        QTest::addColumn<QString>("line");
        QTest::newRow("never refreshed") << QStringList{} << QList<int>{} << "";
        QTest::newRow("saved") << QStringList{"ok"} << QList<int>{0} << "";
        QTest::newRow("failed") << QStringList{"fail"} << QList<int>{0} << failedLine;
        // The second refresh comes at 12:00:20, and being forced does not spare it the wait. In
        // the next row it comes 61 seconds after the first, at 12:01:01, and goes through.
        QTest::newRow("forced again within a minute") << QStringList{"ok", "ok"} << QList<int>{0, 20} << waitLine;
        QTest::newRow("saved after a failure") << QStringList{"fail", "ok"} << QList<int>{0, 61} << "";
    }
    void statusLineFollowsTheLastRefresh() {
        QFETCH(QStringList, answers);
        QFETCH(QList<int>, secondsBetween);
        QFETCH(QString, line);
        QTemporaryDir dir;
        QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
        QList<PublicFetchResult> queued;
        for (const QString& answer : answers) {
            // A default-constructed result, with no configuration in it, plays the failed fetch.
            queued.append(answer == QLatin1String("ok")
                              ? PublicFetchResult{PublicConfiguration{1,
                                                                      1,
                                                                      QStringLiteral("Author"),
                                                                      QString(),
                                                                      QStringLiteral("Bio"),
                                                                      QString(),
                                                                      {}},
                                                  {}}
                              : PublicFetchResult{});
        }
        // Both functions capture locals by reference, so `now` and `queued` are declared before
        // the store and outlive it. Moving `now` is enough to change the time the store sees.
        PublicConfigurationStore store(
            production, dir.filePath(QStringLiteral("public-configuration.json")), [&now] { return now; },
            [&queued]() -> QCoro::Task<PublicFetchResult> {
                // takeFirst must not be called on an empty list, so a fetch beyond the script
                // fails like any other.
                co_return queued.isEmpty() ? PublicFetchResult{} : queued.takeFirst();
            });
        AboutPageModel page(nullptr, &store);
        // The spy is attached before the first refresh; a signal sent earlier would be missed.
        QSignalSpy changed(&page, &AboutPageModel::changed);
        for (int seconds : secondsBetween) {
            now = now.addSecs(seconds);
            // Runs the event loop until the refresh has finished, so refreshes never overlap and
            // the clock stands still during each one.
            QCoro::waitFor(store.refresh(true));
        }
        QCOMPARE(page.statusText(), line);
        // Asks only whether the signal came: at least once when there was a refresh, not at all
        // when there was none. The number of signals is left open.
        QCOMPARE(changed.isEmpty(), secondsBetween.isEmpty());
    }

    void licenceNoticesOrTheFallback_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("shown");
        // The carriage return, tab and characters beyond ASCII must all survive, which rules out
        // newline translation and trimming.
        QTest::newRow("UTF-8, shown unchanged") << QByteArray("Bibliothèque — MIT\r\n\tzlib 日本\n") << true
                                                << QStringLiteral("Bibliothèque — MIT\r\n\tzlib 日本\n");
        QTest::newRow("missing") << QByteArray() << false << missingNotices;
        // In UTF-8 the byte e8 opens a three-byte sequence, and the "q" after it cannot continue
        // one.
        QTest::newRow("Latin-1, not UTF-8") << QByteArray("Biblioth\xe8que") << true << missingNotices;
        // These are the first two of the three bytes of 日. No byte is wrong in itself, so the
        // reader must also notice that the input ends too early.
        QTest::newRow("a sequence cut short at the end") << QByteArray("MIT \xe6\x97") << true << missingNotices;
    }
    void licenceNoticesOrTheFallback() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, present);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ThirdPartyNotices.txt"));
        if (present) {
            // The file object lives only in this block, so its data is flushed and the file closed
            // before readNotices opens the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QCOMPARE(AboutPageModel::readNotices(path), shown);
    }

    void theBuiltInNoticesAreShown() {
        const QString text = AboutPageModel().licenseText();
        QVERIFY(!text.isEmpty());
        QVERIFY(text != missingNotices);
    }
};

QUILLFEN_TEST(AboutPageModelTest)
#include "AboutPageModelTest.moc"
