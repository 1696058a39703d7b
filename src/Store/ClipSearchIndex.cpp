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
    *found = Prepared::of(clip);
    return found->searchText;
}

ClipSearchIndex::Prepared ClipSearchIndex::Prepared::of(const ClipItem& clip) {
    return {clip.customTitle, clip.text,     clip.ocrText,         clip.sourceAppName,
            clip.fileURLs,    clip.colorHex, clip.searchableText()};
}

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
        if (!prepared.contains(it.key())) {
            prepared.insert(it.key(), it.value());
        }
    }
}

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

VisibleClips ClipSearchIndex::visible(const QList<ClipItem>& clips, const ClipVisibilityRule& rule) {
    if (rule.letsEverythingThrough()) {
        // Nothing to keep: the list itself is the answer, and holding it would make its next change copy it.
        hasLast = false;
        list = {};
        lastRows = {};
        lastVisible = {};
        lastList.reset();
        examined = 0;
        return VisibleClips(clips);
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
    const auto matches = [&](const ClipItem& clip) {
        return rule.query.isEmpty() || searchText(clip).contains(rule.query);
    };
    if (narrows) {
        for (const qsizetype row : std::as_const(lastRows)) {
            if (matches(clips.at(row))) {
                rows.append(row);
            }
        }
        examined = lastRows.size();
    } else {
        forgetRemovedClips(clips);
        for (qsizetype row = 0; row < clips.size(); ++row) {
            const ClipItem& clip = clips.at(row);
            if (rule.passesFilters(clip) && matches(clip)) {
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
    if (answer.showsAll() || !hasLast) {
        return answer.toList();
    }
    if (!lastList) {
        lastList = answer.toList();
    }
    return *lastList;
}
