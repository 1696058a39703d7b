#include "../../Platform/x11/X11TestSupport.h"
#include "../../UI/x11/AccessibleTexts.h"
#include "SmallDisk.h"
#include "TestRegistry.h"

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
        QVERIFY(app.waitForFinished(5000));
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
        QVERIFY(app.waitForFinished(15000));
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
        SmallDisk disk("size=128k");
        if (!disk.mounted()) {
            QSKIP("mounting a small tmpfs is not permitted here");
        }
        QTemporaryDir home;
        QProcessEnvironment environment = appEnvironment(home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), disk.path());
        const QString store = disk.filePath(QStringLiteral("Norvash/store.json"));
        QProcess app;
        QVERIFY(startAccessibleApp(app, environment));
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
        SmallDisk disk("size=128k");
        if (!disk.mounted()) {
            QSKIP("mounting a small tmpfs is not permitted here");
        }
        QTemporaryDir home;
        QProcessEnvironment environment = appEnvironment(home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), disk.path());
        const QString store = disk.filePath(QStringLiteral("Norvash/store.json"));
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
        QVERIFY(first.waitForFinished(5000));
        QCOMPARE(savedTexts(store).value_or(QStringList()).size(), 10);

        disk.release();
        QProcess second;
        QVERIFY(start(second));
        QTest::qWait(2000);
        QVERIFY(endApp(second));
        QCOMPARE(savedTexts(store).value_or(QStringList()).size(), 10);
    }
};

QUILLFEN_TEST(AppStoreFilesX11Test)
#include "AppStoreFilesX11Test.moc"
