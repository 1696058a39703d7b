#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The program holding the pasteboard's content, as far as the display server tells.
struct PasteboardOwner {
    // Its process, then those it was started from, nearest first; empty when it cannot be told.
    QList<qint64> processes;
    // The names its process went by when it took the pasteboard, best first.
    QStringList names;
    // The two parts of the owner window's WM_CLASS, where it has one.
    QString instance;
    QString windowClass;

    bool isKnown() const { return !processes.isEmpty() || !windowClass.isEmpty() || !instance.isEmpty(); }
    bool operator==(const PasteboardOwner&) const = default;
};
