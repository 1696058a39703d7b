// A .desktop file from the applications and autostart folders.
#include "FuzzSupport.h"
#include "Platform/X11/DesktopEntry.h"

namespace {

// The autostart entry's Exec line names one program, whatever its path holds.
void checkExecRoundTrip(const QString& program) {
    // Quoting comes first and escaping second, because reading undoes them in reverse: parse the
    // escapes, splitExec the quotes.
    const QString exec = DesktopEntry::escapeValue(DesktopEntry::quoteExecArgument(program));
    const DesktopEntry written = DesktopEntry::parse(("[Desktop Entry]\nExec=" + exec + "\n").toUtf8());
    fuzzCheck(DesktopEntry::splitExec(written.value(QStringLiteral("Exec")).value_or(QString())) ==
                  QStringList{program},
              "a quoted program reads back as itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    const DesktopEntry entry = DesktopEntry::parse(bytes);
    (void)entry.localizedValue(QStringLiteral("Name"), QLocale(QStringLiteral("de_DE")));
    (void)entry.isTrue(QStringLiteral("Hidden"));
    // An entry without Exec is split as an empty string.
    const QStringList arguments = DesktopEntry::splitExec(entry.value(QStringLiteral("Exec")).value_or(QString()));
    for (const QString& argument : arguments) {
        // Each argument is quoted again as if it were a program of its own.
        checkExecRoundTrip(argument);
    }
    // The whole input also serves as a program name, so quoting is tried even when the bytes hold
    // no Exec line.
    checkExecRoundTrip(QString::fromUtf8(bytes));
    return 0;
}
