/*
 * Answers lookup, comparison and copying for a filtered view, going through the source list
 * directly or through its row numbers.
 */
#include "Store/VisibleClips.h"

qsizetype VisibleClips::indexOf(const QUuid& id) const {
    for (qsizetype i = 0; i < size(); ++i) {
        if (at(i).id == id) {
            return i;
        }
    }
    return -1;
}

bool VisibleClips::isSameAs(const VisibleClips& other) const {
    const auto same = [](const auto& a, const auto& b) {
        // Equal data pointers mean one shared buffer, so equal lists held in separate buffers
        // count as different.
        return a.constData() == b.constData() && a.size() == b.size();
    };
    return all == other.all && same(list, other.list) && (all || same(rows, other.rows));
}

QList<ClipItem> VisibleClips::toList() const {
    if (all) {
        return list;
    }
    QList<ClipItem> clips;
    clips.reserve(rows.size());
    for (const qsizetype row : rows) {
        clips.append(list.at(row));
    }
    return clips;
}
