#pragma once

#include <QString>

// Tells the user that a file of the program's own could not be used as usual: on standard error, in
// the system log, and in a window that does not hold the program, shown once the event loop runs
// (none where the process has no windows).
namespace FileNotice {

// `logLine` is English, for the log; `text` and `informative` are shown as they are, plain.
void tell(const QString& logLine, const QString& text, const QString& informative);
// The window alone, for what its finder has already logged.
void show(const QString& text, const QString& informative);

} // namespace FileNotice
