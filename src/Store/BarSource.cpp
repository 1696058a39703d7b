#include "Store/BarSource.h"

#include "Models/Pinboard.h"

QList<BarSource> BarSource::sections(const QList<Pinboard>& pinboards) {
    QList<BarSource> list{history(), browser()};
    list.reserve(2 + pinboards.size());
    for (const Pinboard& board : pinboards) {
        list.append(pinboard(board.id));
    }
    return list;
}

BarSource BarSource::stepped(const QList<Pinboard>& pinboards, int step) const {
    const QList<BarSource> list = sections(pinboards);
    const qint64 count = list.size();
    const qint64 index = qMax<qint64>(list.indexOf(*this), 0);
    // C++'s % keeps the sign of the step, so a negative step wraps through + count.
    const qint64 next = ((index + qint64(step) % count) + count) % count;
    return list.at(next);
}
