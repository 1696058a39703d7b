/*
 * Walks the visible clips rather than the selection, so the result follows their order and a
 * selected clip that is hidden drops out.
 */
#include "Store/ClipSelectionPolicy.h"

namespace ClipSelectionPolicy {

QList<QUuid> contextIDs(const QUuid& clicked, const QSet<QUuid>& selection, const QList<QUuid>& visible) {
    if (!visible.contains(clicked)) {
        return {};
    }
    if (!selection.contains(clicked)) {
        return {clicked};
    }
    QList<QUuid> ids;
    for (const QUuid& id : visible) {
        if (selection.contains(id)) {
            ids.append(id);
        }
    }
    return ids;
}

} // namespace ClipSelectionPolicy
