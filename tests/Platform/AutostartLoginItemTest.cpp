#include "Platform/X11/AutostartLoginItem.h"
#include "Platform/Offline/RecordingSystemLog.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"
#include "Util/LaunchAtLogin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(LoginItem::Status)

namespace {} // namespace

// The autostart entry is what the desktop session reads at login: its path and content matter.
class AutostartLoginItemTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir config;
    const QString binary = QStringLiteral("/opt/Quillfen/quillfen");

    QString entryPath() const { return config.filePath(QStringLiteral("autostart/quillfen.desktop")); }

private Q_SLOTS:
    void cleanup() { QFile::remove(entryPath()); }

    void entryLivesInTheConfigHome() {
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QCOMPARE(AutostartLoginItem::defaultEntryPath(), entryPath());
        qputenv("XDG_CONFIG_HOME", saved);
    }

    void registerWritesTheEntryAndUnregisterRemovesIt() {
        AutostartLoginItem item(entryPath(), binary);
        QCOMPARE(item.status(), LoginItem::Status::NotRegistered);

        QCOMPARE(item.registerItem(), std::nullopt);
        QCOMPARE(readFile(entryPath()), QByteArray("[Desktop Entry]\n"
                                                   "Type=Application\n"
                                                   "Name=Quillfen\n"
                                                   "Exec=\"/opt/Quillfen/quillfen\"\n"
                                                   "Terminal=false\n"));
        QCOMPARE(item.status(), LoginItem::Status::Enabled);

        QCOMPARE(item.unregisterItem(), std::nullopt);
        QVERIFY(!QFile::exists(entryPath()));
        QCOMPARE(item.status(), LoginItem::Status::NotRegistered);
    }

    void awkwardBinaryPathStillMatches() {
        AutostartLoginItem item(entryPath(), QStringLiteral("/home/a b/\"odd\" $dir\\100%/quillfen"));
        QCOMPARE(item.registerItem(), std::nullopt);
        QCOMPARE(item.status(), LoginItem::Status::Enabled);
    }

    void statusOfExistingEntries_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<LoginItem::Status>("status");
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=Quillfen\n";
        QTest::newRow("ours") << head + "Exec=/opt/Quillfen/quillfen\n" << LoginItem::Status::Enabled;
        QTest::newRow("ours with arguments") << head + "Exec=\"/opt/Quillfen/quillfen\" --hidden\n"
                                             << LoginItem::Status::Enabled;
        QTest::newRow("hidden") << head + "Exec=/opt/Quillfen/quillfen\nHidden=true\n"
                                << LoginItem::Status::NotRegistered;
        QTest::newRow("switched off in the session settings")
            << head + "Exec=/opt/Quillfen/quillfen\nX-GNOME-Autostart-enabled=false\n"
            << LoginItem::Status::NotRegistered;
        QTest::newRow("another copy of the program") << head + "Exec=/usr/bin/quillfen\n"
                                                     << LoginItem::Status::NotRegistered;
        QTest::newRow("no Exec") << head << LoginItem::Status::NotRegistered;
        QTest::newRow("hidden only in another group")
            << head + "Exec=/opt/Quillfen/quillfen\n[Desktop Action x]\nHidden=true\n"
            << LoginItem::Status::Enabled;
    }

    void statusOfExistingEntries() {
        QFETCH(QByteArray, contents);
        QFETCH(LoginItem::Status, status);
        writeFile(entryPath(), contents);
        AutostartLoginItem item(entryPath(), binary);
        QCOMPARE(item.status(), status);
    }

    // Switching on over an entry the session switched off writes ours in its place.
    void switchingOnReplacesADisabledEntry() {
        writeFile(entryPath(), "[Desktop Entry]\nExec=/opt/Quillfen/quillfen\nHidden=true\n");
        AutostartLoginItem item(entryPath(), binary);
        RecordingSystemLog log;
        LaunchAtLogin::set(true, item, log);
        QCOMPARE(item.status(), LoginItem::Status::Enabled);
        QVERIFY(!readFile(entryPath()).contains("Hidden"));
        QVERIFY(log.lines.isEmpty());
    }

    void failureToWriteIsLogged() {
        // A file where the autostart folder should be: nothing can be written under it.
        writeFile(config.filePath(QStringLiteral("blocked")), "not a folder");
        AutostartLoginItem item(config.filePath(QStringLiteral("blocked/quillfen.desktop")), binary);
        RecordingSystemLog log;
        LaunchAtLogin::set(true, item, log);
        QCOMPARE(log.lines.size(), 1);
        QVERIFY(log.lines.first().startsWith(QStringLiteral("Quillfen: LaunchAtLogin toggle failed: ")));
        QVERIFY(log.lines.first().size() > QStringLiteral("Quillfen: LaunchAtLogin toggle failed: ").size());
        QCOMPARE(item.status(), LoginItem::Status::NotRegistered);
    }
};

QUILLFEN_TEST(AutostartLoginItemTest)
#include "AutostartLoginItemTest.moc"
