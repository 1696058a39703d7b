#include "Platform/X11/ProcessInfo.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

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

struct Stat {
    qint64 parent = 0;
    qint64 session = 0;
};

// "pid (comm) S ppid pgrp session …": the fields follow the last parenthesis, the command name may hold any.
std::optional<Stat> readStat(qint64 pid) {
    const QByteArray stat = readProc(pid, "stat");
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 4) {
        return std::nullopt;
    }
    return Stat{fields.at(1).toLongLong(), fields.at(3).toLongLong()};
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

QList<qint64> lineage(qint64 pid) {
    QList<qint64> chain;
    std::optional<Stat> stat = pid > 1 ? readStat(pid) : std::nullopt;
    if (!stat) {
        return chain;
    }
    const qint64 session = stat->session;
    // Bounded: a chain read while processes come and go may loop.
    constexpr int deepest = 64;
    for (qint64 current = pid; stat && current > 1 && !chain.contains(current) && chain.size() < deepest;) {
        chain.append(current);
        current = stat->parent;
        stat = current > 1 ? readStat(current) : std::nullopt;
    }
    if (session > 1 && !chain.contains(session)) {
        for (const qint64 ancestor : lineage(session)) {
            if (chain.contains(ancestor) || chain.size() >= deepest) {
                break;
            }
            chain.append(ancestor);
        }
    }
    return chain;
}

} // namespace ProcessInfo
