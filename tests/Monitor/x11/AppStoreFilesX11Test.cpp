#include "../../Platform/x11/X11TestSupport.h"
#include "../../UI/x11/AccessibleTexts.h"
#include "Support/SmallDisk.h"
#include "Support/TestRegistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <sys/stat.h>

namespace {

// Time for the application to see one copy and read it.
constexpr int settleMs = 1000;

void ownClipboard(const QList<QPair<QString, QByteArray>>& forms) {
    auto* mime = new QMimeData;
    for (const auto& [type, data] : forms) {
        mime->setData(type, data);
    }
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

// The texts of store.json's history, newest first; absent when the file does not decode.
std::optional<QStringList> savedTexts(const QString& storePath) {
    QFile file(storePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        return std::nullopt;
    }
    QStringList texts;
    for (const QJsonValue& clip : document.object().value(QStringLiteral("history")).toArray()) {
        texts.append(clip[QStringLiteral("text")].toString());
    }
    return texts;
}

// The real application with its folders in `environment`, readable on the accessibility bus.
bool startAccessibleApp(QProcess& app, QProcessEnvironment environment) {
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return startApp(app, environment);
}

// Waits until the program's windows say `text`; what they said last.
QStringList waitUntilSaid(const QProcess& app, const QString& text, int timeoutMs) {
    QStringList names;
    waitFor(
        [&] {
            names = AccessibleTexts::of(app.processId());
            return names.contains(text);
        },
        timeoutMs);
    return names;
}

bool endApp(QProcess& app) {
    app.terminate();
    return app.waitForFinished(30000) && app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0;
}

// Copies `text` until the program has saved it in `path`: the first copies after a start may come
// before the program watches the clipboard.
bool copyUntilSaved(const QByteArray& text, const QString& path, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    const auto saved = [&] { return savedTexts(path).value_or(QStringList()).contains(QString::fromUtf8(text)); };
    while (!deadline.hasExpired()) {
        if (copyWithXclip(text) && waitFor(saved, 2000)) {
            return true;
        }
    }
    return saved();
}

// The program's data folder on a small disk a test can run full or make read-only.
struct SmallDiskHome {
    SmallDisk disk{"size=128k"};
    QTemporaryDir home;
    QProcessEnvironment environment = appEnvironment(home);
    QString store = disk.filePath(QStringLiteral("Norvash/store.json"));
    QString side = disk.filePath(QStringLiteral("Norvash/store.unsaved.json"));

    SmallDiskHome() { environment.insert(QStringLiteral("XDG_DATA_HOME"), disk.path()); }
};

} // namespace

// The real application's store files: what it keeps of marked copies, and what survives a kill,
// a full disk and odd things in the data folder.
class AppStoreFilesX11Test : public QObject {
    Q_OBJECT
private:
    QString storePath(const QTemporaryDir& home) const {
        return home.filePath(QStringLiteral("data/Norvash/store.json"));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QFile::exists(QStringLiteral(QUILLFEN_APP_PATH)));
    }

    // Secrets and transient content marked the way X11 programs spell it, and a "PNG" that is no
    // picture, never reach the history.
    void markedCopiesAreNotKept() {
        QTemporaryDir home;
        QProcess app;
        QVERIFY(startApp(app, home));
        QTest::qWait(2000);
        const QList<QList<QPair<QString, QByteArray>>> copies = {
            {{QStringLiteral("text/plain"), "concealed"},
             {QStringLiteral("application/x-nspasteboard-concealed-type"), ""}},
            {{QStringLiteral("text/plain"), "transient"},
             {QStringLiteral("application/x-nspasteboard-transient-type"), ""}},
            {{QStringLiteral("text/plain"), "hinted"}, {QStringLiteral("x-kde-passwordManagerHint"), " Secret\n"}},
            {{QStringLiteral("image/png"), "\x89PNG\r\n\x1a\nbroken"}, {QStringLiteral("text/plain"), "caption"}},
            {{QStringLiteral("text/plain"), "kept"}},
        };
        for (const auto& forms : copies) {
            ownClipboard(forms);
            QTest::qWait(settleMs);
        }
        QVERIFY(endApp(app));
        QCOMPARE(savedTexts(storePath(home)).value_or(QStringList{QStringLiteral("(unreadable)")}),
                 (QStringList{QStringLiteral("kept"), QStringLiteral("caption")}));
        QCOMPARE(QDir(home.filePath(QStringLiteral("data/Norvash/images"))).entryList(QDir::Files), QStringList());
    }

    // A copy more often than the save's quiet period still reaches the disk before a kill.
    void steadyCopiesAreSavedBeforeAKill() {
        QTemporaryDir home;
        QProcess app;
        QVERIFY(startApp(app, home));
        QTest::qWait(2000);
        for (int i = 0; i < 20; ++i) {
            QVERIFY(copyWithXclip(QStringLiteral("copy %1").arg(i).toUtf8()));
            QTest::qWait(250);
        }
        app.kill();
        QVERIFY(app.waitForFinished(stepDeadlineMs));
        const auto texts = savedTexts(storePath(home));
        QVERIFY(texts);
        QVERIFY2(texts->size() >= 5, qPrintable(texts->join(QLatin1Char(','))));
    }

    // A pipe where store.json belongs neither holds the start nor keeps the program from ending.
    void pipeInPlaceOfTheStore() {
        QTemporaryDir home;
        QVERIFY(QDir().mkpath(QFileInfo(storePath(home)).path()));
        QCOMPARE(::mkfifo(QFile::encodeName(storePath(home)).constData(), 0600), 0);
        QProcess app;
        QVERIFY(startApp(app, home));
        QTest::qWait(3000);
        QCOMPARE(app.state(), QProcess::Running);
        app.terminate();
        QVERIFY(app.waitForFinished(stepDeadlineMs));
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(storePath(home)).constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
    }

    // A store.json that cannot be read is left as it is; the program says so, naming where the clips
    // copied meanwhile are kept, and they are kept there.
    void unreadableStoreIsTold() {
        QTemporaryDir home;
        const QByteArray damaged = R"({"history":[{"broken":true}],"pinboards":[]})";
        QVERIFY(QDir().mkpath(QFileInfo(storePath(home)).path()));
        {
            QFile file(storePath(home));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(damaged) == damaged.size());
        }
        QProcess app;
        QVERIFY(startAccessibleApp(app, appEnvironment(home)));
        const QString told = QStringLiteral("Quillfen could not read your clipboard history.");
        const QStringList names = waitUntilSaid(app, told, 15000);
        QVERIFY2(names.contains(told), qPrintable(names.join(QStringLiteral(" / "))));
        const QString side = home.filePath(QStringLiteral("data/Norvash/store.unsaved.json"));
        QVERIFY2(names.join(QLatin1Char('\n')).contains(side), qPrintable(names.join(QStringLiteral(" / "))));

        QVERIFY(copyWithXclip("kept aside"));
        QVERIFY(
            waitFor([&side] { return savedTexts(side).value_or(QStringList()).contains(QStringLiteral("kept aside")); },
                    10000));
        QCOMPARE(AccessibleTexts::of(app.processId()).count(told), 1);
        QVERIFY(endApp(app));
        QFile file(storePath(home));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), damaged);
    }

    // Saves that fail for want of space are told while they fail, and again once one works.
    void failingSavesAreTold() {
        SmallDiskHome h;
        if (!h.disk.mounted()) {
            QSKIP("mounting a small tmpfs is not permitted here");
        }
        const SmallDisk& disk = h.disk;
        const QString& store = h.store;
        QProcess app;
        QVERIFY(startAccessibleApp(app, h.environment));
        QTest::qWait(2000);
        QVERIFY(copyWithXclip("saved"));
        QVERIFY(waitFor([&store] { return savedTexts(store).value_or(QStringList()).size() == 1; }, 10000));

        QVERIFY(disk.fill());
        QVERIFY(copyWithXclip(QString(3000, QLatin1Char('x')).toUtf8()));
        const QString failing = QStringLiteral("Quillfen could not save your clipboard history.");
        QStringList names = waitUntilSaid(app, failing, 15000);
        QVERIFY2(names.contains(failing), qPrintable(names.join(QStringLiteral(" / "))));

        disk.release();
        QVERIFY(copyWithXclip("after"));
        const QString again = QStringLiteral("Quillfen is saving your clipboard history again.");
        names = waitUntilSaid(app, again, 15000);
        QVERIFY2(names.contains(again), qPrintable(names.join(QStringLiteral(" / "))));
        QVERIFY(!names.contains(failing));
        QCOMPARE(savedTexts(store).value_or(QStringList()).size(), 3);
        QVERIFY(endApp(app));
    }

    // Saves that fail for want of space leave the history written before; the next start has it.
    void fullDiskKeepsTheHistory() {
        SmallDiskHome h;
        if (!h.disk.mounted()) {
            QSKIP("mounting a small tmpfs is not permitted here");
        }
        const SmallDisk& disk = h.disk;
        const QString& store = h.store;
        const QProcessEnvironment& environment = h.environment;
        const auto start = [&environment](QProcess& app) {
            app.setProcessEnvironment(environment);
            app.setProcessChannelMode(QProcess::ForwardedChannels);
            app.start(QStringLiteral(QUILLFEN_APP_PATH), {});
            return app.waitForStarted(5000);
        };

        QProcess first;
        QVERIFY(start(first));
        QTest::qWait(2000);
        for (int i = 0; i < 10; ++i) {
            QVERIFY(copyWithXclip(QStringLiteral("saved %1").arg(i).toUtf8()));
            QTest::qWait(500);
        }
        QVERIFY(waitFor([&store] { return savedTexts(store).value_or(QStringList()).size() == 10; }, 5000));

        QVERIFY(disk.fill());
        QVERIFY(copyWithXclip(QString(3000, QLatin1Char('x')).toUtf8()));
        QTest::qWait(2500);
        first.kill();
        QVERIFY(first.waitForFinished(stepDeadlineMs));
        QCOMPARE(savedTexts(store).value_or(QStringList()).size(), 10);

        disk.release();
        QProcess second;
        QVERIFY(start(second));
        QTest::qWait(2000);
        QVERIFY(endApp(second));
        QCOMPARE(savedTexts(store).value_or(QStringList()).size(), 10);
    }

    // Each of the store's notices, opened the way the program meets it: read where the user sees
    // it, closed with its button; afterwards the program runs and keeps what is copied.
    void storeNoticesOpenAndClose_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::newRow("history file unreadable at start")
            << "unreadable"
            << "Quillfen could not read your clipboard history."
            << "Clips you copy from now on are kept in %side until the history can be read again.";
        QTest::newRow("saves fail in a read-only folder")
            << "readOnly"
            << "Quillfen could not save your clipboard history."
            << "The disk may be full. Your clips stay in memory and are saved with the next change that can be "
               "written; Quillfen tells you when saving works again.";
        QTest::newRow("saves work again once the folder is writable")
            << "writableAgain"
            << "Quillfen is saving your clipboard history again."
            << "The clips kept in memory meanwhile are on the disk now.";
    }

    void storeNoticesOpenAndClose() {
        QFETCH(QString, cause);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        SmallDiskHome h;
        if (!h.disk.mounted()) {
            QSKIP("mounting a small tmpfs is not permitted here");
        }
        detail.replace(QStringLiteral("%side"), h.side);
        const bool unreadable = cause == QLatin1String("unreadable");
        if (unreadable) {
            QVERIFY(QDir().mkpath(QFileInfo(h.store).path()));
            QFile file(h.store);
            QVERIFY(file.open(QIODevice::WriteOnly) &&
                    file.write(R"({"history":[{"broken":true}],"pinboards":[]})") > 0);
        }
        QProcess app;
        QVERIFY(startAccessibleApp(app, h.environment));
        const QString failing = QStringLiteral("Quillfen could not save your clipboard history.");
        const QString okButton = QStringLiteral("OK");
        // Closes the notice that says `text` with its button. On a loaded machine a click can reach the
        // notice before it takes presses, so the button is clicked again while the notice stays.
        const auto closeNotice = [&](const QString& text) {
            QRect button;
            QVERIFY2(waitFor(
                         [&] {
                             button = AccessibleTexts::extentsOf(app.processId(), text, okButton);
                             return !button.isEmpty();
                         },
                         stepDeadlineMs),
                     qPrintable(QStringLiteral("no %1 button beside \"%2\"").arg(okButton, text)));
            const QDeadlineTimer deadline(stepDeadlineMs);
            bool closed = false;
            while (!closed && !deadline.hasExpired()) {
                if (!button.isEmpty()) {
                    QVERIFY(clickAt(button.center()));
                }
                closed = waitFor([&] { return !AccessibleTexts::of(app.processId()).contains(text); }, 5000);
                button = closed ? QRect() : AccessibleTexts::extentsOf(app.processId(), text, okButton);
            }
            QVERIFY2(closed, qPrintable(QStringLiteral("\"%1\" stayed on the screen").arg(text)));
        };
        if (!unreadable) {
            QVERIFY(copyUntilSaved("before", h.store, 20000));
            QVERIFY(h.disk.setReadOnly(true));
            QVERIFY(copyWithXclip("while read-only"));
        }
        if (cause == QLatin1String("writableAgain")) {
            QVERIFY2(waitUntilSaid(app, failing, 15000).contains(failing), "failing saves were not told");
            closeNotice(failing);
            if (QTest::currentTestFailed()) {
                return;
            }
            QVERIFY(h.disk.setReadOnly(false));
            QVERIFY(copyWithXclip("writable again"));
        }

        const QStringList said = waitUntilSaid(app, title, 15000);
        QVERIFY2(said.contains(title), qPrintable(said.join(QStringLiteral(" / "))));
        QVERIFY2(said.join(QLatin1Char('\n')).contains(detail), qPrintable(said.join(QStringLiteral(" / "))));
        QCOMPARE(said.count(title), 1);
        closeNotice(title);
        if (QTest::currentTestFailed()) {
            return;
        }

        // The program goes on: what is copied next is kept, with what came while saves failed.
        QVERIFY(h.disk.setReadOnly(false));
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY(copyUntilSaved("afterwards", unreadable ? h.side : h.store, 20000));
        if (!unreadable) {
            QVERIFY(savedTexts(h.store).value_or(QStringList()).contains(QStringLiteral("while read-only")));
        }
        QVERIFY(endApp(app));
    }
};

QUILLFEN_TEST(AppStoreFilesX11Test)
#include "AppStoreFilesX11Test.moc"
