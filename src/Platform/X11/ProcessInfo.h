#pragma once

#include <QList>
#include <QStringList>

// What /proc tells about a process.
namespace ProcessInfo {

// False for a process that has ended, also while it waits to be reaped.
bool isRunning(qint64 pid);
// The names the process goes by, best first: its executable's file name, the file name of its
// first argument, its command name. Empty when the process cannot be read; only the command name
// while it waits to be reaped.
QStringList executableNames(qint64 pid);
// The process and those it was started from, nearest first, up to but without the first process;
// empty when the process cannot be read. A process left by its parent (a command that went on in
// the background) continues with the leader of its session, such as the shell it was typed in.
QList<qint64> lineage(qint64 pid);
// For a process that has ended: the process it left to carry on in its stead, as a command that forks to keep serving
// in the background (xclip, xsel) does, found as an orphan that started moments ago under a number just after it.
// 0 when there is none, or the process has not ended.
qint64 leftInStead(qint64 ended);

} // namespace ProcessInfo
