#pragma once

#include "ClipItem.h"
#include "TimePoint.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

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
    QList<ClipItem> visible(const QList<ClipItem>& clips, const ClipVisibilityRule& rule);
    // The clip's search text, made now or kept from before.
    const QString& searchText(const ClipItem& clip);
    qsizetype preparedCount() const { return prepared.size(); }
    // How many clips the last search looked at (tests).
    qsizetype lastExamined() const { return examined; }

private:
    // The fields the search text is made from, held (shared, never copied) to tell an edit.
    struct Prepared {
        std::optional<QString> customTitle;
        std::optional<QString> text;
        std::optional<QString> ocrText;
        std::optional<QString> sourceAppName;
        QStringList fileURLs;
        std::optional<QString> colorHex;
        QString searchText;

        bool madeFrom(const ClipItem& clip) const;
    };

    void forgetRemovedClips(const QList<ClipItem>& clips);

    QHash<QUuid, Prepared> prepared;
    // The last answer; `list` shares the clips it was made from, so any change to them detaches it.
    bool hasLast = false;
    QList<ClipItem> list;
    ClipVisibilityRule lastRule;
    QList<qsizetype> lastRows;
    QList<ClipItem> lastVisible;
    qsizetype examined = 0;
};
