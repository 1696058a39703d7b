#pragma once

#include "Platform/SystemLog.h"

#include <QStringList>

// Keeps every line written, for tests to read.
class RecordingSystemLog : public SystemLog {
public:
    void write(const QString& line) override { lines.append(line); }

    QStringList lines;
};
