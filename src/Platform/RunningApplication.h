#pragma once

#include <QString>
#include <optional>

// An application with a window on the desktop, as seen at one moment.
struct RunningApplication {
    // The desktop-file id; absent when no installed application matches.
    std::optional<QString> bundleID;
    // The display name from the .desktop file, else the window class, else the process name.
    QString name;
    // 0 when the window does not tell its process.
    qint64 pid = 0;
    // The class part of the window's WM_CLASS.
    QString windowClass;
    // The top-level window that was active; 0 when unknown.
    quint32 windowId = 0;

    bool operator==(const RunningApplication&) const = default;
};
