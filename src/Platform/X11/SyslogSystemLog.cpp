#include "Platform/X11/SyslogSystemLog.h"

#include <syslog.h>

namespace {

// openlog keeps the pointer, so the ident must outlive every call.
constexpr const char* ident = "quillfen";

} // namespace

SyslogSystemLog::SyslogSystemLog() {
    openlog(ident, LOG_PID, LOG_USER);
}

SyslogSystemLog::~SyslogSystemLog() {
    closelog();
}

void SyslogSystemLog::write(const QString& line) {
    // Never pass the text as the format: it may hold '%'.
    syslog(LOG_NOTICE, "%s", line.toUtf8().constData());
}
