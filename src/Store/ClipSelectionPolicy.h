#pragma once

#include <QList>
#include <QSet>
#include <QUuid>

// Selection rules of the clip strip; pure functions of their arguments.
namespace ClipSelectionPolicy {

// The clips an action on a clicked card applies to: none when the clicked clip is not visible,
// the clicked clip alone when it is not selected, else every selected visible clip in bar order.
QList<QUuid> contextIDs(const QUuid& clicked, const QSet<QUuid>& selection, const QList<QUuid>& visible);

} // namespace ClipSelectionPolicy
