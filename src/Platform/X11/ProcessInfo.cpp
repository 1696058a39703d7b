#include "Platform/X11/ProcessInfo.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <unistd.h>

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
    // Clock ticks after boot.
    qint64 started = 0;
};

// "pid (comm) S ppid pgrp session …": the fields follow the last parenthesis, the command name may hold any.
std::optional<Stat> readStat(qint64 pid) {
    const QByteArray stat = readProc(pid, "stat");
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 20) {
        return std::nullopt;
    }
    return Stat{fields.at(1).toLongLong(), fields.at(3).toLongLong(), fields.at(19).toLongLong()};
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

qint64 leftInStead(qint64 ended) {
    QFile uptime(QStringLiteral("/proc/uptime"));
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ended <= 1 || readStat(ended) || ticksPerSecond <= 0 || !uptime.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const qint64 now = qint64(uptime.readLine().split(' ').value(0).toDouble() * double(ticksPerSecond));
    // A child has the next free number unless other processes started in between.
    constexpr int nearest = 64;
    for (qint64 pid = ended + 1; pid <= ended + nearest; ++pid) {
        const std::optional<Stat> stat = readStat(pid);
        if (!stat || now - stat->started > 2 * ticksPerSecond || stat->session == pid || stat->session <= 1) {
            continue;
        }
        // Taken in by the first process or a subreaper, outside its session; a process still with its parent is
        // another command of the same shell.
        const std::optional<Stat> parent = stat->parent > 1 ? readStat(stat->parent) : std::nullopt;
        if (stat->parent == 1 || (parent && parent->session != stat->session)) {
            return pid;
        }
    }
    return 0;
}

} // namespace ProcessInfo
