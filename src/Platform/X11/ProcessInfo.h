#pragma once

#include <QStringList>

// What /proc tells about a process.
namespace ProcessInfo {

// False for a process that has ended, also while it waits to be reaped.
bool isRunning(qint64 pid);
// The names the process goes by, best first: its executable's file name, the file name of its
// first argument, its command name. Empty when the process cannot be read.
QStringList executableNames(qint64 pid);

} // namespace ProcessInfo
