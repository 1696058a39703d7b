#pragma once

#include "Models/ClipItem.h"
#include "Models/TimePoint.h"
#include "Store/VisibleClips.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

// What the Paste Bar lets through: the filter's kind, source and date window, and the query.
struct ClipVisibilityRule {
    std::optional<ClipType> type;
    std::optional<QString> sourceBundleID;
    bool byDate = false;
    // [first, next); with byDate and no window, no clip passes.
    std::optional<std::pair<TimePoint, TimePoint>> window;
    // Trimmed, lower-cased NFC, the form of the clips' search texts.
    QString query;

    static QString preparedQuery(const QString& typed);
    bool passesFilters(const ClipItem& clip) const;
    bool sameFilters(const ClipVisibilityRule& other) const;
    bool letsEverythingThrough() const { return !type && !sourceBundleID && !byDate && query.isEmpty(); }
};

// The bar's search over one list of clips. Each clip's search text is made once and kept while the
// fields it is made from stay as they are; a query that extends the last one only looks at the
// last result; asking again for the same list and rule costs nothing.
class ClipSearchIndex {
public:
    // A clip's search text with what tells an edit of the fields it is made from: the clip's revision
    // and where and how long each field is. Nothing of the clip is held, and a text that fits Latin-1
    // is kept in it, since one of these stays for every clip.
    struct Prepared {
        quint64 revision = 0;
        size_t shape = 0;
        // `folded` holds UTF-16 code units instead of Latin-1 characters.
        bool wide = false;
        QByteArray folded;

        static Prepared of(const ClipItem& clip);
        bool madeFrom(const ClipItem& clip) const;
    };
    // The query in both forms a search text may take.
    struct Needle {
        QString wide;
        // None when the query does not fit Latin-1: no Latin-1 text holds it.
        std::optional<QByteArray> latin1;

        explicit Needle(const QString& query);
        bool foundIn(const Prepared& prepared) const { return foundIn(prepared.folded, prepared.wide); }
        bool foundIn(const QByteArray& folded, bool wide) const;
    };
    using Table = QHash<QUuid, Prepared>;

    VisibleClips visible(const QList<ClipItem>& clips, const ClipVisibilityRule& rule);
    // The same answer as whole clips, made once per answer.
    QList<ClipItem> visibleList(const QList<ClipItem>& clips, const ClipVisibilityRule& rule);
    // The clip's search text, made now or kept from before.
    const Prepared& prepare(const ClipItem& clip);
    qsizetype preparedCount() const { return prepared.size(); }
    bool tableShared() const { return !prepared.isDetached(); }
    // How many clips the last search looked at (tests).
    qsizetype lastExamined() const { return examined; }

    // Search texts made on any thread (a worker after loading), for adopt().
    static Table prepare(const QList<ClipItem>& history, const QList<QList<ClipItem>>& more = {});
    // Takes texts made elsewhere for clips without one; a text whose clip changed meanwhile is
    // remade when asked for, so a late table does no harm.
    void adopt(Table&& texts);

private:
    void forgetRemovedClips(const QList<ClipItem>& clips);
    // Whether the search text of `list`'s clip at `row` holds the needle, made on first use.
    bool rowMatches(qsizetype row, const Needle& needle);

    Table prepared;
    // The last answer; `list` shares the clips it was made from, so any change to them detaches it.
    bool hasLast = false;
    QList<ClipItem> list;
    ClipVisibilityRule lastRule;
    QList<qsizetype> lastRows;
    VisibleClips lastVisible;
    std::optional<QList<ClipItem>> lastList;
    // The search texts of `list` in its row order (shared with the table), filled as rows are first
    // searched. Searching the same list again reads them one after another instead of looking each
    // clip up in the table, which misses the cache more than once per clip in a long history.
    QList<QByteArray> rowTexts;
    // Per row: not made yet, Latin-1 or UTF-16 (Prepared::wide).
    enum class RowKind : quint8 { unmade, latin1, wide };
    std::vector<RowKind> rowKinds;
    qsizetype examined = 0;
};
