#pragma once

#include "Platform/x11/X11TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTextEdit>

// Points the SingletonLock of a Chrome configuration folder at a process, as a running Chrome's
// lock names itself.
inline bool lockChromeFolder(const QString& chromeFolder, qint64 pid) {
    return QFile::link(QSysInfo::machineHostName() + QStringLiteral("-") + QString::number(pid),
                       chromeFolder + QStringLiteral("/SingletonLock"));
}

struct FakeChromeOptions {
    bool garbageSession = false;
    // The program's windows can be read on the accessibility bus.
    bool accessible = false;
};

// The real program over a fake Chrome, with a history of one clip and a text window of the test's
// to paste into. Chrome's configuration folder holds a session file written by Chromium (five
// pages in two windows), or bytes no browser writes, and a lock naming `browser`, a process the
// test runs and may end.
struct FakeChromeProgram {
    QTemporaryDir home;
    QProcess app;
    QProcess browser;
    QTextEdit target;

    // What went wrong, or empty.
    QString start(FakeChromeOptions options = {}) {
        browser.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        if (!browser.waitForStarted()) {
            return QStringLiteral("no browser process");
        }
        const QString chrome = home.filePath(QStringLiteral("chrome-config/google-chrome"));
        const QString fixture = QDir::cleanPath(
            QStringLiteral(QUILLFEN_TEST_DATA "/../../Platform/data/chromium-sessions/two-windows.snss"));
        if (!QDir().mkpath(chrome + QStringLiteral("/Default/Sessions"))) {
            return QStringLiteral("no profile folder");
        }
        const QString session = chrome + QStringLiteral("/Default/Sessions/Session_13441756129959193");
        if (options.garbageSession) {
            QFile garbage(session);
            if (!garbage.open(QIODevice::WriteOnly) || garbage.write(QByteArray(900, '\x17')) != 900) {
                return QStringLiteral("no garbage session file");
            }
        } else if (!QFile::copy(fixture, session)) {
            return QStringLiteral("no copy of ") + fixture;
        }
        if (!lockChromeFolder(chrome, browser.processId())) {
            return QStringLiteral("no lock");
        }
        if (!writeStore(home, QJsonArray{historyClip(0, QStringLiteral("text"), QStringLiteral("only clip"))})) {
            return QStringLiteral("no store");
        }
        QProcessEnvironment env = appEnvironment(home);
        env.insert(QStringLiteral("CHROME_CONFIG_HOME"), home.filePath(QStringLiteral("chrome-config")));
        if (options.accessible) {
            env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        }
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(QUILLFEN_APP_PATH));
        if (!app.waitForStarted(5000)) {
            return QStringLiteral("the program did not start");
        }
        target.setWindowTitle(QStringLiteral("paste target"));
        target.resize(480, 160);
        target.show();
        QTest::qWait(2500);
        return {};
    }

    // Chrome quits: its lock names a process that is gone.
    bool quitBrowser() {
        if (browser.state() == QProcess::NotRunning) {
            return true;
        }
        browser.kill();
        return browser.waitForFinished();
    }

    // Ends the browser and the program; false when the program did not end cleanly.
    bool stop() {
        quitBrowser();
        if (app.state() != QProcess::Running) {
            return true;
        }
        app.terminate();
        return app.waitForFinished(stepDeadlineMs) && app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0;
    }

    // Opens a window of the program over the target with `open`, which returns that window or
    // empty, and gives the browser pages time to be read.
    QString openOverTarget(const std::function<QString()>& open, int readingMs) {
        if (!activateTestWindow(target)) {
            return {};
        }
        const QString window = open();
        QTest::qWait(readingMs);
        return window;
    }
};
