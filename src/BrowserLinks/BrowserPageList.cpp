/*
 * Serves pages to a view as a flat list and keeps which of them are selected. reset() replaces the
 * pages and rebuilds the map from id to row; setSelection() then works out which rows differ and
 * tellSelected() announces just those. Both keep one rule: a selected id is always a listed one,
 * so its row can be looked up without a check.
 */
#include "BrowserLinks/BrowserPageList.h"

#include "BrowserLinks/BrowserShelfModel.h"

#include <algorithm>

namespace {

// Beyond this many changed rows one change over their span tells the view: it looks only at the
// cards it holds.
constexpr qsizetype rowsToldOneByOne = 64;

} // namespace

int BrowserPageList::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_pages.size());
}

QVariant BrowserPageList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_pages.size()) {
        return {};
    }
    const BrowserPage& page = m_pages.at(index.row());
    switch (role) {
    case PageIDRole:
        return page.id;
    case BrowserRole:
        return LinkBrowsers::rawValue(page.browser);
    case BrowserNameRole:
        return LinkBrowsers::displayName(page.browser);
    case BundleIDRole:
        return LinkBrowsers::bundleIdentifier(page.browser);
    case IconRole: {
        // A browser missing from the icon map gives an empty string, as happens throughout the
        // links panel, which passes an empty map.
        const auto icon = icons.find(page.browser);
        return icon != icons.end() ? icon->second : QString();
    }
    case TitleRole:
        return BrowserShelfModel::cardTitle(page);
    case URLRole:
        return page.url;
    case SelectedRole:
        return selected.contains(page.id);
    case PageTitleRole:
        return page.title;
    default:
        return {};
    }
}

QHash<int, QByteArray> BrowserPageList::roleNames() const {
    return {{PageIDRole, "pageID"},     {BrowserRole, "browser"},   {BrowserNameRole, "browserName"},
            {BundleIDRole, "bundleID"}, {IconRole, "icon"},         {TitleRole, "title"},
            {URLRole, "url"},           {SelectedRole, "selected"}, {PageTitleRole, "pageTitle"}};
}

void BrowserPageList::reset(const QList<BrowserPage>& pages, const std::map<LinkBrowser, QString>& icons,
                            bool keepSelection) {
    beginResetModel();
    m_pages = pages;
    this->icons = icons;
    rows.clear();
    rows.reserve(m_pages.size());
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        rows.insert(m_pages.at(i).id, i);
    }
    if (!keepSelection) {
        selected.clear();
    }
    // Drops the ids the new pages no longer list. erase() returns the next position, which keeps
    // the loop valid while it removes.
    for (auto it = selected.begin(); it != selected.end();) {
        it = rows.contains(*it) ? std::next(it) : selected.erase(it);
    }
    endResetModel();
}

// Ids that are not listed are ignored. With a, b, c in rows 0 to 2 and a, b selected, asking for
// b, c and an unknown id keeps b, c and reports rows 2 and 0. Returns false, with no signal, when
// nothing differs.
bool BrowserPageList::setSelection(const QSet<QString>& ids) {
    QList<qsizetype> changed;
    QSet<QString> kept;
    for (const QString& id : ids) {
        const qsizetype i = row(id);
        if (i >= 0) {
            kept.insert(id);
            if (!selected.contains(id)) {
                changed.append(i);
            }
        }
    }
    for (const QString& id : std::as_const(selected)) {
        if (!kept.contains(id)) {
            changed.append(row(id));
        }
    }
    if (changed.isEmpty()) {
        return false;
    }
    // Stored before the signal, because a view answers dataChanged by reading SelectedRole back.
    selected = std::move(kept);
    tellSelected(std::move(changed));
    return true;
}

QList<BrowserPage> BrowserPageList::selectedPages() const {
    QList<qsizetype> list;
    list.reserve(selected.size());
    for (const QString& id : selected) {
        list.append(row(id));
    }
    QList<BrowserPage> result;
    result.reserve(list.size());
    // The set has no order, so the rows are sorted to return the pages as they are listed.
    for (const qsizetype i : sortedRows(std::move(list))) {
        result.append(m_pages.at(i));
    }
    return result;
}

QList<qsizetype> BrowserPageList::sortedRows(QList<qsizetype> rows) {
    // unique() removes only equal neighbours, so sorting must come first: 4, 1, 4 becomes 1, 4.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Up to 64 rows are told one by one; 65 give a single change from the first to the last, which
// relies on the sorting. Unchanged rows inside that span are merely read again.
void BrowserPageList::tellSelected(QList<qsizetype> changed) {
    changed = sortedRows(std::move(changed));
    const QList<int> roles{SelectedRole};
    if (changed.size() > rowsToldOneByOne) {
        Q_EMIT dataChanged(index(int(changed.first())), index(int(changed.last())), roles);
        return;
    }
    for (const qsizetype i : changed) {
        Q_EMIT dataChanged(index(int(i)), index(int(i)), roles);
    }
}
