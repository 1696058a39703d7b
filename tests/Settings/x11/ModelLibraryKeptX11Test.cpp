#include "AI/ModelLibrary.h"
#include "Platform/x11/X11TestSupport.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two models as a later version stores them: the second with a provider this one does not know.
QByteArray laterLibrary() {
    const auto configuration = [](const QString& model, const QString& provider) {
        return QJsonObject{{QStringLiteral("baseURL"), QStringLiteral("https://api.example.org/v1")},
                           {QStringLiteral("model"), model},
                           {QStringLiteral("provider"), provider},
                           {QStringLiteral("systemPrompt"), QStringLiteral("Written by hand.")}};
    };
    const QJsonArray models{QJsonObject{{QStringLiteral("id"), QStringLiteral("11111111-1111-1111-1111-111111111111")},
                                        {QStringLiteral("isEnabled"), true},
                                        {QStringLiteral("configuration"),
                                         configuration(QStringLiteral("first"), QStringLiteral("compatible"))}},
                            QJsonObject{{QStringLiteral("id"), QStringLiteral("22222222-2222-2222-2222-222222222222")},
                                        {QStringLiteral("isEnabled"), true},
                                        {QStringLiteral("configuration"),
                                         configuration(QStringLiteral("second"), QStringLiteral("futureCloud"))}}};
    return QJsonDocument(QJsonObject{{QStringLiteral("models"), models}}).toJson(QJsonDocument::Compact);
}

// A mapped window of the program whose whole title is `title`, else empty: windows that earlier
// tests in this process left do not count.
QString programWindow(const QProcess& app, const QString& title) {
    for (const QString& window : visibleWindowsOfProcess(app.processId())) {
        if (windowName(window) == title) {
            return window;
        }
    }
    return {};
}

} // namespace

// A model library this version cannot read whole, in the real program: opening the Model pane
// says so in a window, keeps a copy beside the settings, and stores nothing over it. Alone: the
// classes before it in this process keep the bar's global shortcut.
class ModelLibraryKeptX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() {
        if (app.state() == QProcess::Running) {
            app.terminate();
            app.waitForFinished(10000);
        }
    }

    void aLaterVersionsLibraryIsToldAndKept() {
        QTemporaryDir home;
        const QString conf = home.filePath(QStringLiteral("config/Quillfen/Quillfen.conf"));
        const QString key = QString(ModelLibrary::defaultsKey);
        const QByteArray stored = laterLibrary();
        {
            QSettings settings(conf, QSettings::IniFormat);
            settings.setValue(key, stored);
        }
        const auto storedNow = [&] { return QSettings(conf, QSettings::IniFormat).value(key).toByteArray(); };
        QVERIFY(startApp(app, home));
        QVERIFY(!openBarOnceReady().isEmpty());
        QVERIFY(pressKeys(QStringLiteral("ctrl+comma")));
        QVERIFY(waitFor([&] { return !programWindow(app, QStringLiteral("General")).isEmpty(); }));
        QVERIFY(pressKeys(QStringLiteral("ctrl+Tab")));
        QVERIFY(waitFor([&] { return !programWindow(app, QStringLiteral("Model")).isEmpty(); }));
        QVERIFY2(waitFor([&] { return !programWindow(app, QStringLiteral("Quillfen")).isEmpty(); }),
                 "no window said the models could not be read");
        const QDir folder(QFileInfo(conf).path());
        const QStringList copies = folder.entryList({key + QStringLiteral(".unreadable-*.json")});
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readFile(folder.filePath(copies.first())), stored);
        app.terminate();
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(storedNow(), stored);
    }

private:
    QProcess app;
};

QUILLFEN_ALONE_TEST(ModelLibraryKeptX11Test)
#include "ModelLibraryKeptX11Test.moc"
