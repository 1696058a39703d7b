/*
 * Finds the clips of a list that pass the filters and contain the query, doing no more work than
 * the last answer leaves to do. The same list and rule give back the stored answer, a query that
 * contains the last one rechecks only the last rows, and anything else walks the list. Search
 * texts go from the clip into a table by id and from there into arrays by row, so a second walk
 * over the same list needs no lookups. A table made on another thread joins through adopt(), which
 * leaves existing entries as they are.
 */
#include "Store/ClipSearchIndex.h"

#include "Models/UnicodeText.h"

#include <algorithm>
#include <array>
#include <string_view>

// An "E" followed by a combining acute accent becomes the single character "é". Matching compares
// code units, so without the composed form the same word could be missed.
QString ClipVisibilityRule::preparedQuery(const QString& typed) {
    return typed.trimmed().toLower().normalized(QString::NormalizationForm_C);
}

bool ClipVisibilityRule::passesFilters(const ClipItem& clip) const {
    if (type && *type != clip.type) {
        return false;
    }
    if (sourceBundleID && !UnicodeText::equal(sourceBundleID, clip.sourceBundleID)) {
        return false;
    }
    // With a window from 100 to 200, a clip made at 100 passes and one made at 200 does not, so
    // adjoining windows never share a clip.
    if (byDate && (!window || clip.createdAt < window->first || !(clip.createdAt < window->second))) {
        return false;
    }
    return true;
}

// The query is left out, because visible() compares it separately to tell a narrowing search from
// a new one.
bool ClipVisibilityRule::sameFilters(const ClipVisibilityRule& other) const {
    return type == other.type && sourceBundleID == other.sourceBundleID && byDate == other.byDate &&
           window == other.window;
}

namespace {

constexpr int fieldCount = 5;

// The pointers lead into the clip and are good only while it lives. A field that goes into the
// search text but is not listed here could change without a new shape.
std::array<const std::optional<QString>*, fieldCount> fieldsOf(const ClipItem& clip) {
    return {&clip.customTitle, &clip.text, &clip.ocrText, &clip.sourceAppName, &clip.colorHex};
}

// "é" is 0xE9 and fits, "€" is 0x20AC and does not. An empty text fits.
bool fitsLatin1(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Where and how long each field the search text is made from is: any change that reallocates or
// resizes one shows; with the revision, which every change the store makes moves, it tells an edit.
size_t shapeOf(const ClipItem& clip) {
    size_t seed = qHashMulti(0, clip.fileURLs.size());
    for (const std::optional<QString>* field : fieldsOf(clip)) {
        // A missing field is hashed with size -1, which keeps it apart from a field that is
        // present but empty.
        seed = *field ? qHashMulti(seed, quintptr((*field)->constData()), (*field)->size())
                      : qHashMulti(seed, quintptr(0), qsizetype(-1));
    }
    for (const QString& url : clip.fileURLs) {
        seed = qHashMulti(seed, quintptr(url.constData()), url.size());
    }
    return seed;
}

} // namespace

bool ClipSearchIndex::Prepared::madeFrom(const ClipItem& clip) const {
    return revision == clip.revision && shape == shapeOf(clip);
}

// The reference points into the hash, and a later insertion may move its entries, so callers take
// what they need before preparing another clip.
const ClipSearchIndex::Prepared& ClipSearchIndex::prepare(const ClipItem& clip) {
    auto found = prepared.find(clip.id);
    if (found == prepared.end()) {
        found = prepared.insert(clip.id, Prepared{});
    } else if (found->madeFrom(clip)) {
        return *found;
    }
    *found = Prepared::of(clip);
    return *found;
}

ClipSearchIndex::Prepared ClipSearchIndex::Prepared::of(const ClipItem& clip) {
    Prepared made;
    made.revision = clip.revision;
    made.shape = shapeOf(clip);
    const QString text = clip.searchableText();
    made.wide = !fitsLatin1(text);
    // Ten characters take 10 bytes in Latin-1 and 20 in UTF-16; a single character beyond 0xFF
    // makes the whole text wide. The bytes are copied in both cases, so the local text can go.
    made.folded =
        made.wide ? QByteArray(reinterpret_cast<const char*>(text.constData()), text.size() * 2) : text.toLatin1();
    return made;
}

ClipSearchIndex::Needle::Needle(const QString& query) : wide(query) {
    if (fitsLatin1(query)) {
        latin1 = query.toLatin1();
    }
}

bool ClipSearchIndex::Needle::foundIn(const QByteArray& folded, bool isWide) const {
    if (isWide) {
        // Halving the size turns bytes back into code units. A search over the raw bytes could
        // find a match that starts in the middle of a unit.
        const QStringView text(reinterpret_cast<const QChar*>(folded.constData()), folded.size() / 2);
        return text.contains(wide);
    }
    return latin1 &&
           std::string_view(folded.constData(), size_t(folded.size()))
                   .find(std::string_view(latin1->constData(), size_t(latin1->size()))) != std::string_view::npos;
}

// An id that occurs more than once keeps the text of its last clip. When another copy is asked for
// whose fields lie elsewhere, madeFrom() turns the entry down and it is remade.
ClipSearchIndex::Table ClipSearchIndex::prepare(const QList<ClipItem>& history, const QList<QList<ClipItem>>& more) {
    Table table;
    table.reserve(history.size());
    for (const ClipItem& clip : history) {
        table.insert(clip.id, Prepared::of(clip));
    }
    for (const QList<ClipItem>& clips : more) {
        for (const ClipItem& clip : clips) {
            table.insert(clip.id, Prepared::of(clip));
        }
    }
    return table;
}

void ClipSearchIndex::adopt(Table&& texts) {
    if (prepared.isEmpty()) {
        prepared = std::move(texts);
        return;
    }
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        // An entry already here may have been made from a newer state of the clip than the
        // arriving one.
        if (!prepared.contains(it.key())) {
            prepared.insert(it.key(), it.value());
        }
    }
}

// For 1000 clips the table may hold up to 2256 texts; one more and it is rebuilt with only those
// of the list, at most 1000.
void ClipSearchIndex::forgetRemovedClips(const QList<ClipItem>& clips) {
    // Pinboards and the history take turns, so only a table far larger than the list is trimmed.
    if (prepared.size() <= 2 * clips.size() + 256) {
        return;
    }
    Table kept;
    kept.reserve(clips.size());
    for (const ClipItem& clip : clips) {
        if (const auto found = prepared.constFind(clip.id); found != prepared.cend()) {
            kept.insert(clip.id, *found);
        }
    }
    prepared = std::move(kept);
}

namespace {

constexpr qsizetype prefetchDistance = 16;

} // namespace

// Works only after visible() has set `list`, the row texts and the row kinds for the same clips.
// The row shares its bytes with the table entry, so it costs no second copy and outlives a
// trimming of the table.
bool ClipSearchIndex::rowMatches(qsizetype row, const Needle& needle) {
    const auto at = size_t(row);
    if (rowKinds[at] == RowKind::unmade) {
        const Prepared& made = prepare(list.at(row));
        rowTexts[row] = made.folded;
        rowKinds[at] = made.wide ? RowKind::wide : RowKind::latin1;
    }
    return needle.foundIn(rowTexts.at(row), rowKinds[at] == RowKind::wide);
}

VisibleClips ClipSearchIndex::visible(const QList<ClipItem>& clips, const ClipVisibilityRule& rule) {
    if (rule.letsEverythingThrough()) {
        // Nothing to keep: the list itself is the answer, and holding it would make its next change copy it.
        hasLast = false;
        list = {};
        lastRows = {};
        lastVisible = {};
        lastList.reset();
        rowTexts = {};
        rowKinds = {};
        examined = 0;
        return VisibleClips(clips);
    }
    // The address and the size are enough because `list` keeps its own reference: the block cannot
    // be freed and used again, and a change to the caller's list moves that list to another block.
    const bool sameList = hasLast && list.constData() == clips.constData() && list.size() == clips.size();
    const bool sameFilters = sameList && rule.sameFilters(lastRule);
    if (sameFilters && rule.query == lastRule.query) {
        examined = 0;
        return lastVisible;
    }
    // Whatever contains the longer query contains the shorter one, so only the last matches can match.
    const bool narrows = sameFilters && rule.query.contains(lastRule.query);
    QList<qsizetype> rows;
    if (!sameList) {
        // The rows' texts belong to the list they were made for; a changed list is another one.
        list = clips;
        rowTexts = QList<QByteArray>(clips.size());
        rowKinds.assign(size_t(clips.size()), RowKind::unmade);
    }
    const Needle needle(rule.query);
    // An empty query matches without touching the row, so filtering alone makes no search texts.
    const auto matches = [&](qsizetype row) { return rule.query.isEmpty() || rowMatches(row, needle); };
    // Going from "ab" to "cab" narrows as well as going to "abc", while "ac" starts over. The
    // filters are not asked again, since they are unchanged and the last rows passed them.
    if (narrows) {
        for (const qsizetype row : std::as_const(lastRows)) {
            if (matches(row)) {
                rows.append(row);
            }
        }
        examined = lastRows.size();
    } else {
        forgetRemovedClips(clips);
        for (qsizetype row = 0; row < clips.size(); ++row) {
            // Each text is a block of its own: ask for one a few rows ahead while this one is read.
            if (row + prefetchDistance < clips.size()) {
                __builtin_prefetch(rowTexts.at(row + prefetchDistance).constData());
            }
            const ClipItem& clip = clips.at(row);
            // The filters come first, so no search text is made for a clip they reject.
            if (rule.passesFilters(clip) && matches(row)) {
                rows.append(row);
            }
        }
        examined = clips.size();
    }
    hasLast = true;
    list = clips;
    lastRule = rule;
    lastRows = std::move(rows);
    // Everything passed: the list itself, which its observers know already.
    lastVisible = lastRows.size() == clips.size() ? VisibleClips(clips) : VisibleClips(clips, lastRows);
    lastList.reset();
    return lastVisible;
}

QList<ClipItem> ClipSearchIndex::visibleList(const QList<ClipItem>& clips, const ClipVisibilityRule& rule) {
    const VisibleClips answer = visible(clips, rule);
    // Nothing is kept when every clip shows. Otherwise the list is built once and lasts until
    // visible() works out a new answer; a repeated question returns before that reset.
    if (answer.showsAll() || !hasLast) {
        return answer.toList();
    }
    if (!lastList) {
        lastList = answer.toList();
    }
    return *lastList;
}
