#pragma once

#include "Models/ClipItem.h"
#include "Models/TimePoint.h"
#include "Store/BarSource.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

// Where one deleted clip stood: its list, its position and its neighbours at the moment of removal.
struct ClipPlacement {
    BarSource container;
    qsizetype index = 0;
    ClipItem item;
    std::optional<QUuid> predecessorID;
    std::optional<QUuid> successorID;

    // Just after the old predecessor, else just before the old successor, else the old position
    // clamped to the list.
    qsizetype restorationIndex(const QList<ClipItem>& items) const;

    bool operator==(const ClipPlacement&) const = default;
};

// The clips one delete command removed, in ascending position.
struct ClipDeletion {
    QList<ClipPlacement> placements;
    TimePoint deletedAt;

    bool operator==(const ClipDeletion&) const = default;
};

// The deletions that can still be undone, oldest first. Memory only: never written to disk.
struct ClipUndoStack {
    // A deletion this many seconds old or older can no longer be undone.
    static constexpr double undoWindow = 300.0;

    QList<ClipDeletion> deletions;

    // The newest deletion while it is within the window; an expired one stays where it is.
    std::optional<ClipDeletion> pop(const TimePoint& now);
    // Takes every expired deletion off the stack and returns them in stack order.
    QList<ClipDeletion> removeExpired(const TimePoint& now);
    bool retainsImageFile(const QString& name) const;
    // The file URLs of the pending clips whose saved access must outlive the deletion: their checked parts.
    QSet<QString> fileURLs() const;

    bool operator==(const ClipUndoStack&) const = default;
};
