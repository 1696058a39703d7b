#pragma once

#include "Models/ClipItem.h"

#include <QList>
#include <QUuid>

// The clips the bar lets through, as rows of the list they came from: it shares that list and
// copies no clip, so a search over a long history stays as cheap as its row numbers.
class VisibleClips {
public:
    // Every clip of the list.
    VisibleClips() = default;
    explicit VisibleClips(const QList<ClipItem>& all) : list(all) {}
    // The clips at `rows` of `list`, in that order.
    VisibleClips(const QList<ClipItem>& list, const QList<qsizetype>& rows) : list(list), rows(rows), all(false) {}

    qsizetype size() const { return all ? list.size() : rows.size(); }
    bool isEmpty() const { return size() == 0; }
    const ClipItem& at(qsizetype i) const { return list.at(sourceRow(i)); }
    const ClipItem& first() const { return at(0); }
    qsizetype sourceRow(qsizetype i) const { return all ? i : rows.at(i); }
    const QList<ClipItem>& source() const { return list; }
    bool showsAll() const { return all; }
    qsizetype indexOf(const QUuid& id) const;
    bool contains(const QUuid& id) const { return indexOf(id) >= 0; }
    // The same search's answer: the same list and the same rows, without looking at a clip.
    bool isSameAs(const VisibleClips& other) const;
    QList<ClipItem> toList() const;

    class const_iterator {
    public:
        const_iterator(const VisibleClips* clips, qsizetype i) : clips(clips), i(i) {}
        const ClipItem& operator*() const { return clips->at(i); }
        const ClipItem* operator->() const { return &clips->at(i); }
        const_iterator& operator++() {
            ++i;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return i == other.i; }
        qsizetype index() const { return i; }

    private:
        const VisibleClips* clips;
        qsizetype i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    QList<ClipItem> list;
    QList<qsizetype> rows;
    bool all = true;
};
