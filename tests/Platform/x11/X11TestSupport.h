#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs a helper program to its end while this program's event loop keeps running, so the
// helper may ask this program for the clipboard. The standard output, or a null array when the
// program did not start or did not finish in time.
inline QByteArray runTool(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                          int timeoutMs = 10000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    QByteArray output;
    const QDeadlineTimer deadline(timeoutMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QTest::qWait(10);
        output += process.readAllStandardOutput();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    output += process.readAllStandardOutput();
    if (output.isNull()) {
        output = QByteArray("");
    }
    return output;
}

// Copies to the CLIPBOARD selection from another client, as the user's copy elsewhere would.
inline bool copyWithXclip(const QByteArray& content, const QString& target = QStringLiteral("UTF8_STRING")) {
    return !runTool(QStringLiteral("xclip"),
                    {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), target,
                     QStringLiteral("-i")},
                    content)
                .isNull();
}

// Key presses through xdotool (XTest), as if typed.
inline bool xdotool(const QStringList& arguments) {
    return !runTool(QStringLiteral("xdotool"), arguments).isNull();
}

// The environment of the real application started by a test: its own home and XDG folders inside
// `home`, on the X display.
inline QProcessEnvironment appEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}
