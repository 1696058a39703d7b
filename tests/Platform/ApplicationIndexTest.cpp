#include "Platform/X11/ApplicationIndex.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

QByteArray app(const QByteArray& name, const QByteArray& extra = {}) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\n" + extra;
}

} // namespace

// A window is traced to its installed application by WM_CLASS, desktop-file id or program.
class ApplicationIndexTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir user;
    QTemporaryDir system;

    QString userApps() const { return user.filePath(QStringLiteral("applications")); }
    QString systemApps() const { return system.filePath(QStringLiteral("applications")); }

private Q_SLOTS:
    void initTestCase() {
        writeFile(systemApps() + "/org.gnome.Terminal.desktop",
                  app("Terminal", "Exec=gnome-terminal\nStartupWMClass=Gnome-terminal\n"));
        writeFile(systemApps() + "/org.kde.konsole.desktop", app("Konsole", "Exec=konsole\n"));
        writeFile(systemApps() + "/firefox-esr.desktop",
                  app("Firefox ESR", "Exec=/usr/lib/firefox-esr/firefox-esr %u\n"));
        writeFile(systemApps() + "/wrapped.desktop",
                  app("Wrapped", "Exec=env LANG=C GDK_BACKEND=x11 /opt/tool/bin/toolbox --x\n"));
        writeFile(systemApps() + "/vendor/viewer.desktop", app("Viewer", "Exec=viewer-bin\n"));
        writeFile(systemApps() + "/shadowed.desktop", app("System Shadowed", "Exec=shadow\n"));
        writeFile(systemApps() + "/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org\n");
        writeFile(userApps() + "/shadowed.desktop", app("User Shadowed", "Exec=shadow\nHidden=true\n"));
        writeFile(userApps() + "/Mixed.Case.desktop", app("Mixed", "Exec=mixed\nStartupWMClass=mixed-window\n"));
    }

    void matches_data() {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QStringList>("executables");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("StartupWMClass") << "gnome-terminal-server"
                                        << "Gnome-terminal" << QStringList{"gnome-terminal-server"}
                                        << "org.gnome.Terminal"
                                        << "Terminal";
        QTest::newRow("StartupWMClass ignoring case") << ""
                                                      << "Mixed-Window" << QStringList{} << "Mixed.Case"
                                                      << "Mixed";
        QTest::newRow("last component of the id") << "konsole"
                                                  << "konsole" << QStringList{} << "org.kde.konsole"
                                                  << "Konsole";
        QTest::newRow("id ignoring case") << "Navigator"
                                          << "Firefox-esr" << QStringList{} << "firefox-esr"
                                          << "Firefox ESR";
        QTest::newRow("subfolder id") << ""
                                      << "vendor-viewer" << QStringList{} << "vendor-viewer"
                                      << "Viewer";
        QTest::newRow("program past env") << "tb"
                                          << "Tb" << QStringList{"toolbox"} << "wrapped"
                                          << "Wrapped";
        QTest::newRow("second process name") << ""
                                             << "" << QStringList{"python3.11", "viewer-bin"} << "vendor-viewer"
                                             << "Viewer";
    }

    void matches() {
        QFETCH(QString, instance);
        QFETCH(QString, windowClass);
        QFETCH(QStringList, executables);
        QFETCH(QString, id);
        QFETCH(QString, name);
        ApplicationIndex index({userApps(), systemApps()});
        const auto entry = index.match(instance, windowClass, executables);
        QVERIFY(entry);
        QCOMPARE(entry->id, id);
        QCOMPARE(entry->name, name);
    }

    void noMatch_data() {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QStringList>("executables");
        QTest::newRow("unknown") << "Unknown" << QStringList{"unknown"};
        // Hidden in the user's folder hides the system's entry too.
        QTest::newRow("hidden by the user") << "shadowed" << QStringList{"shadow"};
        QTest::newRow("not an application") << "link" << QStringList{};
        QTest::newRow("nothing known") << "" << QStringList{};
    }

    void noMatch() {
        QFETCH(QString, windowClass);
        QFETCH(QStringList, executables);
        ApplicationIndex index({userApps(), systemApps()});
        QCOMPARE(index.match(QString(), windowClass, executables).has_value(), false);
    }

    void newlyInstalledApplicationIsFound() {
        QTemporaryDir dir;
        const QString apps = dir.filePath(QStringLiteral("applications"));
        QDir().mkpath(apps);
        ApplicationIndex index({apps});
        QVERIFY(!index.match(QString(), QStringLiteral("Late"), {}));
        // Folder times have a resolution of a second or coarser on some file systems.
        QThread::msleep(1100);
        writeFile(apps + "/org.example.Late.desktop", app("Late Arrival"));
        const auto entry = index.match(QString(), QStringLiteral("Late"), {});
        QVERIFY(entry);
        QCOMPARE(entry->id, QStringLiteral("org.example.Late"));
    }
};

QUILLFEN_TEST(ApplicationIndexTest)
#include "ApplicationIndexTest.moc"
