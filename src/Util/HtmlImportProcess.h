#pragma once

#include "Util/AttributedText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// Qt's HTML import has no time-out and cannot be stopped once begun, so it runs in helper processes
// (quillfen-html-import), and a helper still importing at its import's deadline is killed: however long the import
// would have taken, no core stays busy past the deadline. Two imports run at a time, each in its own helper, kept
// for the next import until it has been idle for a while; the requests wait their turn, never past their deadline.
namespace HtmlImportProcess {

using Clock = std::chrono::steady_clock;

// The helper's descriptor for the socket it reads requests from and answers on.
inline constexpr int requestSocket = 3;

// Runs `prepare` and then the import of the text it returns, off the calling thread, and calls `done` once, on one
// of the imports' threads: with the text imported, or none when `prepare` returns none, when no helper could run
// the import, or when it has not finished by `deadline`.
void start(std::function<std::optional<QString>()> prepare, Clock::time_point deadline,
           std::function<void(std::optional<AttributedText>)> done);

// The helper program: beside the program (a build folder), else in the program's library folder, unless set here.
// Helpers of the program set before are ended before their next import.
void setProgram(const QString& path);
QString program();

// Imports asked for and not yet done, and the helper processes running (for tests).
int running();
QList<qint64> helpers();

// The helper's side: reads requests on `socket` and answers each with `import`'s result until the socket ends, or
// the process that started it (`parent`) does. Returns the exit code.
int serve(int socket, qint64 parent, const std::function<AttributedText(const QString&)>& import);

// The answer's form of an imported text, and back: none for bytes that are not such an answer.
QByteArray encode(const AttributedText& text);
std::optional<AttributedText> decode(QByteArrayView bytes);

} // namespace HtmlImportProcess
