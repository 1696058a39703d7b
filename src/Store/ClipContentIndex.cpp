#include "Store/ClipContentIndex.h"

#include "Models/UnicodeText.h"

namespace {

size_t optionalTextKey(ClipType type, const std::optional<QString>& text) {
    return qHashMulti(0, int(type), text.has_value(), text ? UnicodeText::canonicalHash(*text) : 0);
}

} // namespace

QList<size_t> ClipContentIndex::keys(const ClipItem& clip) {
    switch (clip.type) {
    case ClipType::color:
        return {optionalTextKey(clip.type, clip.colorHex)};
    case ClipType::file:
        return {qHashMulti(0, int(clip.type), qHashRange(clip.fileURLs.cbegin(), clip.fileURLs.cend()))};
    case ClipType::image: {
        QList<size_t> found{qHashMulti(0, int(clip.type), 'f', clip.imageFileName.has_value(),
                                       clip.imageFileName ? qHash(*clip.imageFileName) : 0)};
        if (clip.imageHash) {
            found.append(qHashMulti(0, int(clip.type), 'h', qHash(*clip.imageHash)));
        }
        return found;
    }
    case ClipType::text:
    case ClipType::richText:
    case ClipType::link:
        break;
    }
    return {optionalTextKey(clip.type, clip.text)};
}

void ClipContentIndex::invalidate() {
    valid = false;
    counts.clear();
}

void ClipContentIndex::rebuild(const QList<ClipItem>& clips) {
    counts.clear();
    counts.reserve(clips.size());
    valid = true;
    for (const ClipItem& clip : clips) {
        add(clip);
    }
}

void ClipContentIndex::add(const ClipItem& clip) {
    for (const size_t key : keys(clip)) {
        ++counts[key];
    }
}

bool ClipContentIndex::mayHold(const ClipItem& clip) const {
    if (!valid) {
        return true;
    }
    for (const size_t key : keys(clip)) {
        if (counts.value(key) > 0) {
            return true;
        }
    }
    return false;
}
