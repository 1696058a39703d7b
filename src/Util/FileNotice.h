#pragma once

#include <QString>
#include <optional>

// Tells the user that a file of the program's own could not be used as usual: on standard error, in
// the system log, and in a window that does not hold the program, shown once the event loop runs
// (none where the process has no windows).
namespace FileNotice {

// `logLine` is English, for the log; `text` and `informative` are shown as they are, plain.
void tell(const QString& logLine, const QString& text, const QString& informative);
// The window alone, for what its finder has already logged.
void show(const QString& text, const QString& informative);
// A document kept in the settings that does not decode (`what`, in English, for the log): where its
// copy is kept, or that none could be, and what follows for the user.
void tellUndecodable(const QString& what, const std::optional<QString>& copy, const QString& text,
                     const QString& consequence);

} // namespace FileNotice
