#pragma once

#include "Models/ClipItem.h"

#include <QHash>
#include <QList>

// How many clips hold each content fingerprint (the duplicate rule of ClipItem::sameContent), so a
// capture learns without a scan that no clip has its content. A count a removed clip left behind only
// costs a scan; a clip the index never heard of would be missed, so every change but a capture has to
// invalidate it.
class ClipContentIndex {
public:
    bool isValid() const { return valid; }
    void invalidate();
    void rebuild(const QList<ClipItem>& clips);
    void add(const ClipItem& clip);
    // False only when no counted clip has the same content.
    bool mayHold(const ClipItem& clip) const;

private:
    // An image is counted under its file name and, when it has one, its picture's hash: two images are
    // the same by hash when both have one, by file name otherwise.
    static QList<size_t> keys(const ClipItem& clip);

    QHash<size_t, qsizetype> counts;
    bool valid = false;
};
