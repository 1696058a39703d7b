#include "Platform/X11/SnssSessionReader.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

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

// The tabs' histories by entry index. A prune drops a run of indexes and moves every later entry
// up by the run's length; a forged file can ask for that many thousand times over a long history,
// so each history is a treap whose nodes carry a shift still owed to their subtrees, and a prune
// costs a few steps whatever lies behind it. Priorities are random so that no file can choose a
// tree's shape. All histories share one pool of nodes; a history is its root, -1 when empty.
class Histories {
public:
    Histories() : seed(QRandomGenerator::global()->generate64()) {}

    void set(int& root, qint32 index, const BrowserSessionTab& entry) {
        const auto [before, rest] = split(root, index);
        auto [same, after] = split(rest, qint64(index) + 1);
        if (same < 0) {
            same = make(index, entry);
        } else {
            nodes[same].entry = entry;
        }
        root = merge(merge(before, same), after);
    }

    // Drops the entries [index, index + count) and moves the later ones up by count.
    void prune(int& root, qint32 index, qint64 count) {
        const auto [before, rest] = split(root, index);
        const int after = split(rest, index + count).second;
        if (after >= 0) {
            nodes[after].key -= count;
            nodes[after].owed -= count;
        }
        root = merge(before, after);
    }

    // The entry at `index`; one outside the history falls on the entry at that position, clamped
    // to the nearest end.
    const BrowserSessionTab& entryFor(int root, qint32 index) {
        order.clear();
        stack.clear();
        for (int at = root; at >= 0 || !stack.empty();) {
            if (at >= 0) {
                settle(at);
                stack.push_back(at);
                at = nodes[at].left;
                continue;
            }
            at = stack.back();
            stack.pop_back();
            order.push_back(at);
            at = nodes[at].right;
        }
        const auto exact = std::lower_bound(order.begin(), order.end(), index,
                                            [this](int node, qint32 wanted) { return nodes[node].key < wanted; });
        if (exact != order.end() && nodes[*exact].key == index) {
            return nodes[*exact].entry;
        }
        return nodes[order[std::clamp<qsizetype>(index, 0, qsizetype(order.size()) - 1)]].entry;
    }

private:
    struct Node {
        qint64 key = 0;
        quint64 priority = 0;
        int left = -1;
        int right = -1;
        // Added to every key below this node, not yet to theirs.
        qint64 owed = 0;
        BrowserSessionTab entry;
    };

    int make(qint32 index, const BrowserSessionTab& entry) {
        // splitmix64
        quint64 z = (seed += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        nodes.push_back({index, z ^ (z >> 31), -1, -1, 0, entry});
        return int(nodes.size() - 1);
    }

    void settle(int at) {
        Node& node = nodes[at];
        if (node.owed == 0) {
            return;
        }
        for (const int child : {node.left, node.right}) {
            if (child >= 0) {
                nodes[child].key += node.owed;
                nodes[child].owed += node.owed;
            }
        }
        node.owed = 0;
    }

    // The nodes with keys below `key`, and the others.
    std::pair<int, int> split(int at, qint64 key) {
        if (at < 0) {
            return {-1, -1};
        }
        settle(at);
        if (nodes[at].key < key) {
            const auto [low, high] = split(nodes[at].right, key);
            nodes[at].right = low;
            return {at, high};
        }
        const auto [low, high] = split(nodes[at].left, key);
        nodes[at].left = high;
        return {low, at};
    }

    // Every key of `low` is below every key of `high`.
    int merge(int low, int high) {
        if (low < 0 || high < 0) {
            return low < 0 ? high : low;
        }
        if (nodes[low].priority > nodes[high].priority) {
            settle(low);
            nodes[low].right = merge(nodes[low].right, high);
            return low;
        }
        settle(high);
        nodes[high].left = merge(low, nodes[high].left);
        return high;
    }

    // Dropped entries stay here unlinked; the file's size bounds them.
    std::vector<Node> nodes;
    quint64 seed;
    std::vector<int> order;
    std::vector<int> stack;
};

struct Tab {
    qint32 window = 0;
    bool hasWindow = false;
    bool closed = false;
    qint32 visualIndex = 0;
    qint32 selected = -1;
    int history = -1;
};

struct Session {
    // Tabs in the order in which they first appeared in the log; a closed tab stays, marked, and
    // one that appears again after its close is a new tab at the end.
    std::vector<Tab> tabs;
    QHash<qint32, qsizetype> openTabs;
    // Each window's place in the order in which windows first appeared in the log.
    QHash<qint32, qsizetype> windowOrder;
    QSet<qint32> closedWindows;
    Histories histories;

    Tab& tab(qint32 id) {
        auto found = openTabs.find(id);
        if (found == openTabs.end()) {
            found = openTabs.insert(id, qsizetype(tabs.size()));
            tabs.emplace_back();
        }
        return tabs[*found];
    }

    void closeTab(qint32 id) {
        if (const auto found = openTabs.find(id); found != openTabs.end()) {
            tabs[*found].closed = true;
            openTabs.erase(found);
        }
    }

    void noteWindow(qint32 id) {
        if (!windowOrder.contains(id)) {
            windowOrder.insert(id, windowOrder.size());
        }
    }

    // Drops the entries [index, index + count) of a tab's history and moves the later ones up.
    void prune(qint32 tabID, qint32 index, qint32 count) {
        const auto found = openTabs.constFind(tabID);
        if (found == openTabs.cend() || index < 0 || count <= 0) {
            return;
        }
        Tab& t = tabs[*found];
        const qint64 end = qint64(index) + count;
        histories.prune(t.history, index, count);
        if (t.selected >= end) {
            t.selected -= count;
        } else if (t.selected >= index) {
            t.selected = std::max(index - 1, 0);
        }
    }

    void apply(quint8 command, QByteArrayView payload);
    QList<BrowserSessionWindow> windows();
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
        histories.set(tab(a).history, b, entry);
        break;
    }
    case tabClosed:
        if (in.int32(a)) {
            closeTab(a);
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

QList<BrowserSessionWindow> Session::windows() {
    struct Place {
        qsizetype window;
        qint32 visualIndex;
        // Tabs of the same index keep the order in which they appeared.
        qsizetype seen;
    };
    std::vector<Place> open;
    for (qsizetype i = 0; i < qsizetype(tabs.size()); ++i) {
        const Tab& t = tabs[i];
        if (!t.closed && t.hasWindow && t.history >= 0 && !closedWindows.contains(t.window)) {
            open.push_back({windowOrder.value(t.window), t.visualIndex, i});
        }
    }
    std::sort(open.begin(), open.end(), [](const Place& x, const Place& y) {
        return std::tie(x.window, x.visualIndex, x.seen) < std::tie(y.window, y.visualIndex, y.seen);
    });
    QList<BrowserSessionWindow> result;
    for (qsizetype i = 0; i < qsizetype(open.size()); ++i) {
        if (i == 0 || open[i].window != open[i - 1].window) {
            result.emplace_back();
        }
        const Tab& t = tabs[open[i].seen];
        result.last().tabs.append(histories.entryFor(t.history, t.selected));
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
