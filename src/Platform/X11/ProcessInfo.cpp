#include "Platform/X11/ProcessInfo.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString procPath(qint64 pid, const char* entry) {
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry));
}

QByteArray readProc(qint64 pid, const char* entry) {
    QFile file(procPath(pid, entry));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.read(4096);
}

} // namespace

namespace ProcessInfo {

bool isRunning(qint64 pid) {
    if (pid <= 0) {
        return false;
    }
    // "pid (comm) S …": the state follows the last parenthesis, the command name may hold any.
    const QByteArray stat = readProc(pid, "stat");
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size()) {
        return false;
    }
    const char state = stat.at(close + 2);
    return state != 'Z' && state != 'X' && state != 'x';
}

QStringList executableNames(qint64 pid) {
    QStringList names;
    if (pid <= 0) {
        return names;
    }
    auto add = [&names](const QString& name) {
        if (!name.isEmpty() && !names.contains(name)) {
            names.append(name);
        }
    };
    // A replaced executable reads as "/usr/bin/app (deleted)".
    QString exe = QFileInfo(procPath(pid, "exe")).symLinkTarget();
    exe.remove(QLatin1String(" (deleted)"));
    add(QFileInfo(exe).fileName());
    const QByteArray cmdline = readProc(pid, "cmdline");
    add(QFileInfo(QString::fromLocal8Bit(cmdline.left(cmdline.indexOf('\0')))).fileName());
    add(QString::fromLocal8Bit(readProc(pid, "comm").trimmed()));
    return names;
}

} // namespace ProcessInfo
