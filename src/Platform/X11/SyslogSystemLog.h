#pragma once

#include "Platform/SystemLog.h"

// Writes to syslog(3) under the ident "quillfen".
class SyslogSystemLog : public SystemLog {
public:
    SyslogSystemLog();
    ~SyslogSystemLog() override;

    void write(const QString& line) override;
};
