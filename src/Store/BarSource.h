#pragma once

#include <QHashFunctions>
#include <QList>
#include <QUuid>

struct Pinboard;

// What the Paste Bar shows: the history, the open browser pages, or one pinboard. Also names the
// list a deleted clip came from.
struct BarSource {
    enum class Kind { history, browser, pinboard };

    Kind kind = Kind::history;
    QUuid pinboardID; // only for Kind::pinboard

    static BarSource history() { return {}; }
    static BarSource browser() { return {Kind::browser, {}}; }
    static BarSource pinboard(const QUuid& id) { return {Kind::pinboard, id}; }

    bool isPinboard() const { return kind == Kind::pinboard; }

    // The bar's sections in their fixed order: history, browser, then each pinboard.
    static QList<BarSource> sections(const QList<Pinboard>& pinboards);
    // The section `step` places away in that order, wrapping at either end; a source that is no
    // longer a section (a deleted pinboard) counts as the first.
    BarSource stepped(const QList<Pinboard>& pinboards, int step) const;

    bool operator==(const BarSource& other) const {
        return kind == other.kind && (kind != Kind::pinboard || pinboardID == other.pinboardID);
    }
};

inline size_t qHash(const BarSource& source, size_t seed = 0) {
    return source.kind == BarSource::Kind::pinboard ? qHashMulti(seed, int(source.kind), source.pinboardID)
                                                    : qHashMulti(seed, int(source.kind));
}

// Where the bar's keys go.
enum class BarInputMode { cards, search };
