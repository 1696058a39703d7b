#pragma once

#include <QString>

// The system's log, for failures that are noted but never shown to the user.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(const QString& line) = 0;
};
