/*
 * Counts clips by content keys, so that a list can be ruled out as holding a clip's content
 * without comparing each entry. rebuild() and add() count the keys from countedKeys(), and
 * mayHold() looks for those from lookupKeys(); the two must be changed together. After
 * invalidate(), mayHold() answers true until the next rebuild().
 */
#include "Store/ClipContentIndex.h"

#include <algorithm>

namespace {

// These share the kind field with ClipType values and start at 100 to stay apart from them.
enum ImageSide { imageHash = 100, unhashedImageFile, anyImageFile };

ClipContentIndex::Key textKey(int kind, const std::optional<QString>& text) {
    // The canonical form: canonically equivalent texts are the same content.
    return {kind, text.has_value(), text ? text->normalized(QString::NormalizationForm_C) : QString(), {}};
}

ClipContentIndex::Key imageFileKey(ImageSide side, const ClipItem& clip) {
    return {side, clip.imageFileName.has_value(), clip.imageFileName.value_or(QString()), {}};
}

} // namespace

size_t qHash(const ClipContentIndex::Key& key, size_t seed) {
    return qHashMulti(seed, key.kind, key.present, key.value, key.files);
}

QList<ClipContentIndex::Key> ClipContentIndex::countedKeys(const ClipItem& clip) {
    switch (clip.type) {
    case ClipType::color:
        return {textKey(int(clip.type), clip.colorHex)};
    case ClipType::file:
        return {Key{int(clip.type), true, {}, clip.fileURLs}};
    case ClipType::image:
        if (clip.imageHash) {
            return {Key{imageHash, true, *clip.imageHash, {}}, imageFileKey(anyImageFile, clip)};
        }
        return {imageFileKey(unhashedImageFile, clip), imageFileKey(anyImageFile, clip)};
    case ClipType::text:
    case ClipType::richText:
    case ClipType::link:
        break;
    }
    return {textKey(int(clip.type), clip.text)};
}

// Two hashed images match by hash alone, while a file name decides as soon as one side has no
// hash. With hashes A and B and the same file, the lookup for B asks for B and for an unhashed
// file, and finds neither.
QList<ClipContentIndex::Key> ClipContentIndex::lookupKeys(const ClipItem& clip) {
    if (clip.type != ClipType::image) {
        return countedKeys(clip);
    }
    if (clip.imageHash) {
        return {Key{imageHash, true, *clip.imageHash, {}}, imageFileKey(unhashedImageFile, clip)};
    }
    return {imageFileKey(anyImageFile, clip)};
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
    for (const Key& key : countedKeys(clip)) {
        ++counts[key];
    }
}

bool ClipContentIndex::mayHold(const ClipItem& clip) const {
    // Without valid counts nothing can be ruled out.
    if (!valid) {
        return true;
    }
    const QList<Key> keys = lookupKeys(clip);
    return std::any_of(keys.cbegin(), keys.cend(), [this](const Key& key) { return counts.value(key) > 0; });
}
