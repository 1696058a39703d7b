#include "Platform/X11/ApplicationIndex.h"
#include "Support/PipeWriter.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

#include <sys/stat.h>

namespace {

QByteArray app(const QByteArray& name, const QByteArray& extra = {}) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\n" + extra;
}

// Reads as the index would and notes each file read on the interface thread. Reads on other threads
// wait while the gate is shut.
struct RecordingReader {
    QMutex mutex;
    QStringList onInterfaceThread;
    QStringList elsewhere;
    QSemaphore gate{1000000};

    ApplicationIndex::Reader reader() {
        return [this](const QString& path) {
            const bool interface = QThread::currentThread() == QCoreApplication::instance()->thread();
            if (!interface) {
                gate.acquire();
                gate.release();
            }
            const QMutexLocker lock(&mutex);
            (interface ? onInterfaceThread : elsewhere).append(QFileInfo(path).fileName());
            return DesktopEntry::readFile(path);
        };
    }
    void shut() { gate.acquire(1000000); }
    void open() { gate.release(1000000); }
    QStringList readOnInterfaceThread() {
        const QMutexLocker lock(&mutex);
        return onInterfaceThread;
    }
    QStringList readElsewhere() {
        const QMutexLocker lock(&mutex);
        return elsewhere;
    }
    void forget() {
        const QMutexLocker lock(&mutex);
        onInterfaceThread.clear();
        elsewhere.clear();
    }
};

// Looks as the index would and counts the looks; past `most` it finds nothing, so that a search without a bound
// ends all the same.
struct CountingProbe {
    std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
    int most = 100000;

    ApplicationIndex::Probe probe() const {
        return [count = count, most = most](const QString& path) {
            return ++*count > most ? ApplicationIndex::Node() : ApplicationIndex::probe(path);
        };
    }
    int looks() const { return count->load(); }
};

QString dashed(int parts) {
    return QStringList(parts, QStringLiteral("a")).join(QLatin1Char('-')) + QStringLiteral(".x");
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
        QTRY_VERIFY(index.isComplete());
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
        QTRY_VERIFY(index.isComplete());
        QCOMPARE(index.match(QString(), windowClass, executables).has_value(), false);
    }

    // A folder that changes is read again: an application installed, and one removed.
    void changesAreReadAgain() {
        QTemporaryDir dir;
        const QString apps = dir.filePath(QStringLiteral("applications"));
        writeFile(apps + "/org.example.Early.desktop", app("Early"));
        ApplicationIndex index({apps});
        QTRY_VERIFY(index.match(QString(), QStringLiteral("Early"), {}));
        QVERIFY(!index.match(QString(), QStringLiteral("Late"), {}));
        writeFile(apps + "/org.example.Late.desktop", app("Late Arrival"));
        QTRY_VERIFY(index.match(QString(), QStringLiteral("Late"), {}));
        QCOMPARE(index.match(QString(), QStringLiteral("Late"), {})->id, QStringLiteral("org.example.Late"));
        QVERIFY(QFile::remove(apps + "/org.example.Early.desktop"));
        QTRY_VERIFY(!index.match(QString(), QStringLiteral("Early"), {}));
    }

    // The interface thread never reads the folders: not at the start, not after a change. Until the first reading
    // has finished it looks only at the files the window's WM_CLASS names as ids; afterwards it reads nothing, and
    // lookups answer from the last complete reading while the next one runs.
    void foldersAreReadOffTheInterfaceThread() {
        QTemporaryDir dir;
        const QString apps = dir.filePath(QStringLiteral("applications"));
        writeFile(apps + "/org.gnome.Terminal.desktop",
                  app("Terminal", "Exec=gnome-terminal\nStartupWMClass=Gnome-terminal\n"));
        writeFile(apps + "/firefox-esr.desktop", app("Firefox ESR", "Exec=/usr/lib/firefox-esr/firefox-esr %u\n"));
        RecordingReader files;
        files.shut();
        ApplicationIndex index({apps}, files.reader());
        QVERIFY(!index.isComplete());
        const auto byId = index.match(QStringLiteral("Navigator"), QStringLiteral("Firefox-esr"), {});
        QVERIFY(byId);
        QCOMPARE(byId->id, QStringLiteral("firefox-esr"));
        QCOMPARE(byId->name, QStringLiteral("Firefox ESR"));
        // Found only by a rule past the id: not before the reading.
        QVERIFY(!index.match(QStringLiteral("gnome-terminal-server"), QStringLiteral("Gnome-terminal"), {}));
        QCOMPARE(files.readOnInterfaceThread(), QStringList{QStringLiteral("firefox-esr.desktop")});

        files.open();
        QTRY_VERIFY(index.isComplete());
        QVERIFY(index.match(QStringLiteral("gnome-terminal-server"), QStringLiteral("Gnome-terminal"), {}));
        QVERIFY(files.readElsewhere().contains(QStringLiteral("org.gnome.Terminal.desktop")));

        files.forget();
        files.shut();
        writeFile(apps + "/org.example.Arrived.desktop", app("Arrived", "StartupWMClass=ArrivedWindow\n"));
        QVERIFY(index.match(QStringLiteral("gnome-terminal-server"), QStringLiteral("Gnome-terminal"), {}));
        QVERIFY(!index.match(QString(), QStringLiteral("ArrivedWindow"), {}));
        files.open();
        QTRY_VERIFY(index.match(QString(), QStringLiteral("ArrivedWindow"), {}));
        QCOMPARE(files.readOnInterfaceThread(), QStringList());
        QVERIFY(files.readElsewhere().contains(QStringLiteral("org.example.Arrived.desktop")));
    }

    // An id comes from any program (a copy's source marker, a window's class). Desktop-file ids turn dashes into
    // subfolders, so an id can be looked for in many places; links back to the folder itself would make them
    // endless. A lookup looks at each dash once per folder it enters, enters no folder twice and no linked one
    // (the reading of the folders enters none either), and stops at a fixed number of looks.
    void lookupsByIdAreBounded_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("mostLooks");
        const QString none;
        QTest::newRow("28 dashed parts") << dashed(28) << none << false << 28;
        QTest::newRow("120 dashed parts") << dashed(120) << none << false << 120;
        QTest::newRow("longer than a file name") << dashed(150) << none << false << 0;
        QTest::newRow("entry past a linked folder")
            << QStringLiteral("a-tool") << QStringLiteral("tool.desktop") << false << 2;
        QTest::newRow("entry in subfolders")
            << QStringLiteral("a-vendor-sub-tool") << QStringLiteral("a-vendor/sub/tool.desktop") << true << 8;
        QTest::newRow("parent folder named in the id")
            << QStringLiteral("sub-..-..-tool") << QStringLiteral("../tool.desktop") << false << 4;
    }
    void lookupsByIdAreBounded() {
        QFETCH(QString, id);
        QFETCH(QString, entry);
        QFETCH(bool, found);
        QFETCH(int, mostLooks);
        QTemporaryDir dir;
        const QString apps = dir.filePath(QStringLiteral("applications"));
        QVERIFY(QDir().mkpath(apps + QStringLiteral("/sub")));
        QVERIFY(QFile::link(QStringLiteral("."), apps + QStringLiteral("/a")));
        QVERIFY(QFile::link(QStringLiteral("."), apps + QStringLiteral("/a-a")));
        if (!entry.isEmpty()) {
            writeFile(QDir::cleanPath(apps + QLatin1Char('/') + entry), app("Tool"));
        }
        const CountingProbe counting;
        const auto located = ApplicationIndex::locate({apps}, id, &DesktopEntry::readFile, counting.probe());
        QVERIFY2(counting.looks() <= mostLooks, qPrintable(QStringLiteral("%1 looks").arg(counting.looks())));
        QCOMPARE(located.has_value(), found);
        if (found) {
            QCOMPARE(located->path, QDir::cleanPath(apps + QLatin1Char('/') + entry));
        }
    }

    // However many folders and dashes, one lookup stops at the fixed number of looks.
    void lookupsStopAtTheirLimit() {
        QTemporaryDir dir;
        QStringList apps;
        for (int i = 0; i < 5; ++i) {
            apps.append(dir.filePath(QStringLiteral("applications%1").arg(i)));
            QVERIFY(QDir().mkpath(apps.last()));
        }
        const CountingProbe counting;
        QVERIFY(!ApplicationIndex::locate(apps, dashed(120), &DesktopEntry::readFile, counting.probe()));
        QCOMPARE(counting.looks(), ApplicationIndex::probeLimit);
    }

    // Once the folders are read, ids are looked up in what was read: the interface thread neither looks at
    // the folders nor reads a file, whatever the id.
    void lookupsByIdAfterTheReadingTouchNoFolder() {
        QTemporaryDir dir;
        const QString apps = dir.filePath(QStringLiteral("applications"));
        writeFile(apps + "/vendor/viewer.desktop", app("Viewer"));
        writeFile(apps + "/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org\n");
        writeFile(apps + "/gone.desktop", app("Gone", "Hidden=true\n"));
        QVERIFY(QFile::link(QStringLiteral("."), apps + QStringLiteral("/a")));
        QVERIFY(QFile::link(QStringLiteral("."), apps + QStringLiteral("/a-a")));
        RecordingReader files;
        const CountingProbe counting;
        ApplicationIndex index({apps}, files.reader(), counting.probe());
        QTRY_VERIFY(index.isComplete());
        files.forget();
        const int before = counting.looks();
        QCOMPARE(index.find(QStringLiteral("vendor-viewer")).value_or(ApplicationIndex::Entry()).name,
                 QStringLiteral("Viewer"));
        QCOMPARE(index.find(QStringLiteral("link")).value_or(ApplicationIndex::Entry()).name, QStringLiteral("Link"));
        QVERIFY(!index.find(QStringLiteral("gone")));
        QVERIFY(!index.find(dashed(28)));
        QCOMPARE(counting.looks(), before);
        QCOMPARE(files.readOnInterfaceThread(), QStringList());
    }

    // Entries lie in folders that other programs fill: a named pipe among them is neither read nor waited on, by the
    // reading or by a lookup of its id.
    void pipesInTheFoldersAreNeverWaitedFor_data() {
        QTest::addColumn<bool>("linked");
        QTest::newRow("named pipe") << false;
        QTest::newRow("link to a named pipe") << true;
    }
    void pipesInTheFoldersAreNeverWaitedFor() {
        QFETCH(bool, linked);
        QTemporaryDir dir;
        const QString apps = dir.filePath(QStringLiteral("applications"));
        writeFile(apps + "/org.example.Plain.desktop", app("Plain", "StartupWMClass=PlainWindow\n"));
        const QString pipe = linked ? dir.filePath(QStringLiteral("pipe")) : apps + "/org.example.Pipe.desktop";
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        if (linked) {
            QVERIFY(QFile::link(pipe, apps + "/org.example.Pipe.desktop"));
        }
        const PipeWriter writer(pipe, app("Piped", "StartupWMClass=PipedWindow\n"));
        ApplicationIndex index({apps});
        QVERIFY(!index.match(QString(), QStringLiteral("org.example.Pipe"), {}));
        QTRY_VERIFY(index.match(QString(), QStringLiteral("PlainWindow"), {}));
        QVERIFY(!index.match(QString(), QStringLiteral("org.example.Pipe"), {}));
        QVERIFY(!index.match(QString(), QStringLiteral("PipedWindow"), {}));
    }
};

QUILLFEN_TEST(ApplicationIndexTest)
#include "ApplicationIndexTest.moc"
