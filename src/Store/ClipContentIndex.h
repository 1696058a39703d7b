#pragma once

#include "Models/ClipItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// How many clips hold each content (the duplicate rule of ClipItem::sameContent), so a capture or a
// merge learns without a scan that no clip has its content. Keys are the content itself, never a
// hash of it: a file cannot make two contents meet. A count a removed clip left behind only costs a
// scan; a clip the index never heard of would be missed, so every change but a capture has to
// invalidate it. An index that only ever had clips added answers exactly.
class ClipContentIndex {
public:
    bool isValid() const { return valid; }
    void invalidate();
    void rebuild(const QList<ClipItem>& clips);
    void add(const ClipItem& clip);
    // False only when no counted clip has the same content.
    bool mayHold(const ClipItem& clip) const;

    struct Key {
        // The clip's type, or for images the side of the rule the key stands for.
        int kind = 0;
        bool present = false;
        QString value;
        QStringList files;
        bool operator==(const Key&) const = default;
    };

private:
    // An image with a hash matches images of that hash and images without one of its file name; an
    // image without a hash matches every image of its file name. So what a clip is counted under and
    // what it is looked up by differ for images.
    static QList<Key> countedKeys(const ClipItem& clip);
    static QList<Key> lookupKeys(const ClipItem& clip);

    QHash<Key, qsizetype> counts;
    bool valid = false;
};

size_t qHash(const ClipContentIndex::Key& key, size_t seed = 0);
