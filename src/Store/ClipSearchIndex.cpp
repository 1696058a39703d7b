#include "ClipSearchIndex.h"

#include "UnicodeText.h"

namespace {

// Shared data is the same text without looking at it; otherwise the characters decide.
bool sameText(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

} // namespace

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
    if (byDate && (!window || clip.createdAt < window->first || !(clip.createdAt < window->second))) {
        return false;
    }
    return true;
}

bool ClipVisibilityRule::sameFilters(const ClipVisibilityRule& other) const {
    return type == other.type && sourceBundleID == other.sourceBundleID && byDate == other.byDate &&
           window == other.window;
}

bool ClipSearchIndex::Prepared::madeFrom(const ClipItem& clip) const {
    return sameText(customTitle, clip.customTitle) && sameText(text, clip.text) && sameText(ocrText, clip.ocrText) &&
           sameText(sourceAppName, clip.sourceAppName) && fileURLs == clip.fileURLs &&
           sameText(colorHex, clip.colorHex);
}

const QString& ClipSearchIndex::searchText(const ClipItem& clip) {
    auto found = prepared.find(clip.id);
    if (found == prepared.end()) {
        found = prepared.insert(clip.id, Prepared{});
    } else if (found->madeFrom(clip)) {
        return found->searchText;
    }
    *found = Prepared{clip.customTitle, clip.text,     clip.ocrText,         clip.sourceAppName,
                      clip.fileURLs,    clip.colorHex, clip.searchableText()};
    return found->searchText;
}

void ClipSearchIndex::forgetRemovedClips(const QList<ClipItem>& clips) {
    // Pinboards and the history take turns, so only a table far larger than the list is trimmed.
    if (prepared.size() <= 2 * clips.size() + 256) {
        return;
    }
    QHash<QUuid, Prepared> kept;
    kept.reserve(clips.size());
    for (const ClipItem& clip : clips) {
        if (const auto found = prepared.constFind(clip.id); found != prepared.cend()) {
            kept.insert(clip.id, *found);
        }
    }
    prepared = std::move(kept);
}

QList<ClipItem> ClipSearchIndex::visible(const QList<ClipItem>& clips, const ClipVisibilityRule& rule) {
    if (rule.letsEverythingThrough()) {
        // Nothing to keep: the list itself is the answer, and holding it would make its next change copy it.
        hasLast = false;
        list = {};
        lastRows = {};
        lastVisible = {};
        examined = 0;
        return clips;
    }
    const bool sameList = hasLast && list.constData() == clips.constData() && list.size() == clips.size();
    const bool sameFilters = sameList && rule.sameFilters(lastRule);
    if (sameFilters && rule.query == lastRule.query) {
        examined = 0;
        return lastVisible;
    }
    // Whatever contains the longer query contains the shorter one, so only the last matches can match.
    const bool narrows = sameFilters && rule.query.contains(lastRule.query);
    QList<qsizetype> rows;
    QList<ClipItem> result;
    const auto matches = [&](const ClipItem& clip) {
        return rule.query.isEmpty() || searchText(clip).contains(rule.query);
    };
    if (narrows) {
        for (const qsizetype row : std::as_const(lastRows)) {
            if (matches(clips.at(row))) {
                rows.append(row);
                result.append(clips.at(row));
            }
        }
        examined = lastRows.size();
    } else {
        forgetRemovedClips(clips);
        for (qsizetype row = 0; row < clips.size(); ++row) {
            const ClipItem& clip = clips.at(row);
            if (rule.passesFilters(clip) && matches(clip)) {
                rows.append(row);
                result.append(clip);
            }
        }
        examined = clips.size();
    }
    if (result.size() == clips.size()) {
        // Everything passed: hand out the list itself, which its observers know already.
        result = clips;
    }
    hasLast = true;
    list = clips;
    lastRule = rule;
    lastRows = std::move(rows);
    lastVisible = result;
    return result;
}
