#include "SnssSessionReader.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <limits>
#include <map>

namespace {

constexpr char fileMagic[] = {'S', 'N', 'S', 'S'};
// The plain formats, before and after the browser began marking its initial state; the others
// (2 and 4) are encrypted.
constexpr qint32 plainVersion = 1;
constexpr qint32 markedVersion = 3;

enum Command : quint8 {
    setTabWindow = 0,
    setTabIndexInWindow = 2,
    prunedFromBack = 5,
    updateTabNavigation = 6,
    setSelectedNavigationIndex = 7,
    setWindowType = 9,
    prunedFromFront = 11,
    tabClosed = 16,
    windowClosed = 17,
    navigationPathPruned = 24,
};

// Reads little-endian integers and pickled strings from one record, never past its end.
class Cursor {
public:
    explicit Cursor(QByteArrayView bytes) : bytes(bytes) {}

    bool int32(qint32& value) {
        if (bytes.size() - position < 4) {
            return false;
        }
        value = qFromLittleEndian<qint32>(bytes.data() + position);
        position += 4;
        return true;
    }

    // A pickled string: its length in units, the units, then padding to four bytes.
    bool string(QByteArrayView& value, int unitSize) {
        qint32 length = 0;
        if (!int32(length) || length < 0 || (bytes.size() - position) / unitSize < length) {
            return false;
        }
        const qsizetype byteCount = qsizetype(length) * unitSize;
        value = bytes.sliced(position, byteCount);
        position = std::min(bytes.size(), position + ((byteCount + 3) & ~qsizetype(3)));
        return true;
    }

private:
    QByteArrayView bytes;
    qsizetype position = 0;
};

struct Tab {
    qint32 window = 0;
    bool hasWindow = false;
    qint32 visualIndex = 0;
    qint32 selected = -1;
    std::map<qint32, BrowserSessionTab> navigations;
};

struct Session {
    // Insertion order is the order in which windows and tabs first appeared in the log.
    QList<qint32> windowOrder;
    QList<qint32> tabOrder;
    QHash<qint32, Tab> tabs;
    QSet<qint32> closedWindows;

    Tab& tab(qint32 id) {
        if (!tabs.contains(id)) {
            tabOrder.append(id);
        }
        return tabs[id];
    }

    void noteWindow(qint32 id) {
        if (!windowOrder.contains(id)) {
            windowOrder.append(id);
        }
    }

    // Drops the entries [index, index + count) of a tab's history and moves the later ones up.
    void prune(qint32 tabID, qint32 index, qint32 count) {
        auto found = tabs.find(tabID);
        if (found == tabs.end() || index < 0 || count <= 0) {
            return;
        }
        Tab& t = *found;
        const qint64 end = qint64(index) + count;
        std::map<qint32, BrowserSessionTab> kept;
        for (const auto& [at, entry] : t.navigations) {
            if (at < index) {
                kept.emplace(at, entry);
            } else if (at >= end) {
                kept.emplace(qint32(at - count), entry);
            }
        }
        t.navigations = std::move(kept);
        if (t.selected >= end) {
            t.selected -= count;
        } else if (t.selected >= index) {
            t.selected = std::max(index - 1, 0);
        }
    }

    void apply(quint8 command, QByteArrayView payload);
    QList<BrowserSessionWindow> windows() const;
};

void Session::apply(quint8 command, QByteArrayView payload) {
    Cursor in(payload);
    qint32 a = 0;
    qint32 b = 0;
    qint32 c = 0;
    switch (command) {
    case setTabWindow:
        if (in.int32(a) && in.int32(b)) {
            Tab& t = tab(b);
            t.window = a;
            t.hasWindow = true;
            noteWindow(a);
        }
        break;
    case setTabIndexInWindow:
        if (in.int32(a) && in.int32(b)) {
            tab(a).visualIndex = b;
        }
        break;
    case setSelectedNavigationIndex:
        if (in.int32(a) && in.int32(b)) {
            tab(a).selected = b;
        }
        break;
    case setWindowType:
        if (in.int32(a)) {
            noteWindow(a);
        }
        break;
    case updateTabNavigation: {
        // The pickle's own header (its payload size) comes first.
        QByteArrayView url;
        QByteArrayView title;
        if (!in.int32(c) || !in.int32(a) || !in.int32(b) || b < 0 || !in.string(url, 1)) {
            break;
        }
        BrowserSessionTab entry{QString::fromUtf8(url), QString()};
        if (in.string(title, 2)) {
            entry.title.resize(title.size() / 2);
            for (qsizetype i = 0; i < entry.title.size(); ++i) {
                entry.title[i] = QChar(qFromLittleEndian<quint16>(title.data() + 2 * i));
            }
        }
        tab(a).navigations[b] = entry;
        break;
    }
    case tabClosed:
        if (in.int32(a) && tabs.remove(a)) {
            tabOrder.removeOne(a);
        }
        break;
    case windowClosed:
        if (in.int32(a)) {
            closedWindows.insert(a);
        }
        break;
    case navigationPathPruned:
        if (in.int32(a) && in.int32(b) && in.int32(c)) {
            prune(a, b, c);
        }
        break;
    case prunedFromBack:
        // Everything from the index on is gone.
        if (in.int32(a) && in.int32(b)) {
            prune(a, b, std::numeric_limits<qint32>::max() - std::max(b, 0));
        }
        break;
    case prunedFromFront:
        if (in.int32(a) && in.int32(b)) {
            prune(a, 0, b);
        }
        break;
    default:
        break;
    }
}

QList<BrowserSessionWindow> Session::windows() const {
    QList<BrowserSessionWindow> result;
    for (const qint32 window : windowOrder) {
        if (closedWindows.contains(window)) {
            continue;
        }
        QList<const Tab*> members;
        for (const qint32 id : tabOrder) {
            const Tab& t = *tabs.constFind(id);
            if (t.hasWindow && t.window == window && !t.navigations.empty()) {
                members.append(&t);
            }
        }
        std::stable_sort(members.begin(), members.end(),
                         [](const Tab* x, const Tab* y) { return x->visualIndex < y->visualIndex; });
        BrowserSessionWindow w;
        for (const Tab* t : members) {
            const auto exact = t->navigations.find(t->selected);
            if (exact != t->navigations.end()) {
                w.tabs.append(exact->second);
                continue;
            }
            // A selection outside the history falls on its nearest end.
            const qsizetype last = qsizetype(t->navigations.size()) - 1;
            auto entry = t->navigations.begin();
            std::advance(entry, std::clamp<qsizetype>(t->selected, 0, last));
            w.tabs.append(entry->second);
        }
        if (!w.tabs.isEmpty()) {
            result.append(w);
        }
    }
    return result;
}

} // namespace

namespace SnssSessionReader {

std::optional<QList<BrowserSessionWindow>> parse(const QByteArray& data) {
    if (data.size() < 8 || data.size() > maximumFileSize || !data.startsWith(QByteArrayView(fileMagic, 4))) {
        return std::nullopt;
    }
    const qint32 version = qFromLittleEndian<qint32>(data.constData() + 4);
    if (version != plainVersion && version != markedVersion) {
        return std::nullopt;
    }
    Session session;
    qsizetype position = 8;
    while (data.size() - position >= 2) {
        const quint16 size = qFromLittleEndian<quint16>(data.constData() + position);
        if (size == 0) {
            return std::nullopt;
        }
        // A record cut short is the one the browser was writing; what came before stands.
        if (data.size() - position - 2 < size) {
            break;
        }
        const quint8 command = quint8(data.at(position + 2));
        session.apply(command, QByteArrayView(data).sliced(position + 3, size - 1));
        position += 2 + size;
    }
    return session.windows();
}

std::optional<QList<BrowserSessionWindow>> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumFileSize) {
        return std::nullopt;
    }
    // The file may grow while it is read; never take more than the bound.
    return parse(file.read(maximumFileSize + 1));
}

} // namespace SnssSessionReader
