#include "Platform/x11/X11TestSupport.h"
#include "TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Where the Paste Bar shortcut's field sits in the General pane, from the window's top-left: the
// toolbar, the language card, the Paste section (direct paste available) and the Activation title
// above it, right-aligned in the column.
const QPoint activationField(434, 340);

QString settingsWindow(const QString& title) {
    return firstWindow({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral("^%1$").arg(title)});
}

} // namespace

// The settings window in the real program: opened from the bar, its panes cycled with the
// keyboard, and a recorded Paste Bar shortcut that takes over from the old one at once.
class SettingsWindowX11Test : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home;
    QProcess app;

    bool isRunning() const { return app.state() == QProcess::Running; }

    QVariant stored(const QString& key) const {
        const QSettings conf(home.filePath(QStringLiteral("config/Quillfen/Quillfen.conf")), QSettings::IniFormat);
        return conf.value(key);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(startApp(app, home));
        QTest::qWait(2500);
    }

    void cleanupTestCase() {
        if (isRunning()) {
            app.terminate();
            QVERIFY(app.waitForFinished(10000));
        }
    }

    void steps_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("title");
        QTest::newRow("Ctrl+, in the bar opens General") << "bar ctrl+comma"
                                                         << "General";
        QTest::newRow("Ctrl+Tab steps to Model") << "ctrl+Tab"
                                                 << "Model";
        QTest::newRow("Ctrl+Shift+Tab steps back") << "ctrl+shift+Tab"
                                                   << "General";
        QTest::newRow("Ctrl+Shift+Tab wraps to About") << "ctrl+shift+Tab"
                                                       << "About";
        QTest::newRow("Ctrl+Tab wraps to General") << "ctrl+Tab"
                                                   << "General";
        // The bar was up when the window opened, so it comes back with the keyboard.
        QTest::newRow("Escape closes, back to the bar") << "Escape"
                                                        << "";
        QTest::newRow("reopened on the pane shown last") << "ctrl+comma"
                                                         << "General";
    }
    void steps() {
        QFETCH(QString, keys);
        QFETCH(QString, title);
        for (const QString& key : keys.split(QLatin1Char(' '))) {
            if (key == QLatin1String("bar")) {
                QVERIFY2(!openBar().isEmpty(), "the bar did not open");
            } else {
                QVERIFY(pressKeys(key));
            }
            QTest::qWait(300);
        }
        if (title.isEmpty()) {
            QVERIFY(waitFor(
                [] { return settingsWindow(QStringLiteral("(General|Model|Updates|Privacy|About)")).isEmpty(); },
                3000));
            QVERIFY2(waitFor([] { return !visibleBar().isEmpty() && activeWindow() == visibleBar(); }, 5000),
                     "the bar did not come back");
        } else {
            QVERIFY2(waitFor([&] { return !settingsWindow(title).isEmpty(); }, 5000), qPrintable(title));
        }
        QVERIFY(isRunning());
    }

    void recordedShortcutReplacesTheOldOne() {
        const QString window = settingsWindow(QStringLiteral("General"));
        QVERIFY2(!window.isEmpty(), "the settings window is not open on General");
        QVERIFY(clickAt(clientOrigin(window) + activationField));
        QTest::qWait(400);
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+k")));
        QVERIFY(waitFor([this] { return stored(QStringLiteral("hotkeyKeyCode")).toInt() == 40; }, 3000));
        QCOMPARE(stored(QStringLiteral("hotkeyModifiers")).toInt(), 2304);
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([&] { return settingsWindow(QStringLiteral("General")).isEmpty(); }, 3000));

        // The bar comes back as the window closes; Escape puts it away.
        QVERIFY(waitFor([] { return !visibleBar().isEmpty(); }, 5000));
        QTest::qWait(600);
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return visibleBar().isEmpty(); }, 5000));

        QVERIFY(pressKeys(QStringLiteral("super+shift+v")));
        QTest::qWait(1500);
        QVERIFY2(visibleBar().isEmpty(), "the old shortcut still opens the bar");
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+k")));
        QVERIFY2(waitFor([] { return !visibleBar().isEmpty(); }, 5000), "the recorded shortcut does not open the bar");
        QVERIFY(isRunning());
    }
};

QUILLFEN_TEST(SettingsWindowX11Test)
#include "SettingsWindowX11Test.moc"
