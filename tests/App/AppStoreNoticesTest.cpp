#include "App/AppStoreNotices.h"
#include "Platform/Offline/RecordingSystemLog.h"
#include "Store/StoreHarness.h"
#include "Support/SmallDisk.h"
#include "Support/TestRegistry.h"

#include <QRegularExpression>
#include <QTest>

// What the store's notices say when the history cannot be kept as usual.
class AppStoreNoticesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A quit whose save did not reach the disk loses the clips copied since the last save: that is
    // said on standard error and in the system log. A quit that saved says nothing.
    void quitWithoutSaveIsTold_data() {
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("saved") << false;
        QTest::newRow("disk full") << true;
    }
    void quitWithoutSaveIsTold() {
        QFETCH(bool, diskFull);
        SmallDisk disk;
        if (!disk.mounted()) {
            QSKIP("mounting a small tmpfs is not permitted here");
        }
        StoreHarness h;
        ClipboardStore store(disk.filePath(QStringLiteral("data")), nullptr, false, nullptr, &h.makeSettings());
        RecordingSystemLog log;
        AppStoreNotices notices(store, &log);
        store.addCaptured(textClip(QStringLiteral("saved"), 100));
        QVERIFY(store.saveNow());
        if (diskFull) {
            QVERIFY(disk.fill());
        }
        store.addCaptured(textClip(QString(3000, QLatin1Char('x')), 200));
        QCOMPARE(store.saveNow(), !diskFull);
        log.lines.clear();

        const QRegularExpression told(QStringLiteral("Quitting without saving the clipboard history .* are lost"));
        if (diskFull) {
            QTest::ignoreMessage(QtWarningMsg, told);
        }
        notices.quitting();
        QCOMPARE(log.lines.size(), diskFull ? 1 : 0);
        if (diskFull) {
            QVERIFY(told.match(log.lines.first()).hasMatch());
        }
    }
};

QUILLFEN_TEST(AppStoreNoticesTest)
#include "AppStoreNoticesTest.moc"
