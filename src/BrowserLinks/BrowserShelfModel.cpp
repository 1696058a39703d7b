/*
 * Connects the background reads to the list of pages that the view shows. A refresh opens a new
 * generation in the session, marks the browsers as pending and starts the queue; each answer the
 * session accepts is filtered into the list by search text and browser. Loading lasts until no
 * browser is pending. Selection, focus and anchor are kept as page ids rather than rows and change
 * together through setSelection(), so they must be looked up in the current list before use.
 */
#include "BrowserLinks/BrowserShelfModel.h"

#include "Language/Localization.h"
#include "Models/ClipStripEmptyState.h"
#include "Platform/PlatformServices.h"
#include "Platform/Workspace.h"
#include "Util/AppIconProvider.h"

#include <QUrl>

namespace {

// The codes of a browser that refused or was never asked to be read.
bool isPermissionError(const BrowserPageResult& result) {
    return result.errorCode == -1743 || result.errorCode == -1744;
}

} // namespace

// The list is a member and also a child of this object. Members are destroyed before the QObject
// base deletes its children, and the list then leaves its parent, so it is not deleted twice.
BrowserShelfModel::BrowserShelfModel(Reader reader, QObject* parent)
    : QObject(parent), reader(std::move(reader)), queue(QStringLiteral("quillfen.browser-shelf")) {
    // Owned here; the parent keeps the view from ever taking it.
    list.setParent(this);
}

BrowserShelfModel::~BrowserShelfModel() = default;

BrowserShelfModel& BrowserShelfModel::shared() {
    static BrowserShelfModel* instance = new BrowserShelfModel();
    return *instance;
}

void BrowserShelfModel::setQuery(const QString& query) {
    if (query == m_query) {
        return;
    }
    m_query = query;
    Q_EMIT queryChanged();
    // The list must be filtered first, since selectFirst() takes its page from the rows now shown.
    showPages();
    selectFirst();
}

void BrowserShelfModel::setBrowser(std::optional<LinkBrowser> browser) {
    if (browser == m_browser) {
        return;
    }
    m_browser = browser;
    Q_EMIT browserFilterChanged();
    showPages();
    selectFirst();
}

QString BrowserShelfModel::browserFilter() const {
    return m_browser ? LinkBrowsers::rawValue(*m_browser) : QString();
}

void BrowserShelfModel::setBrowserFilter(const QString& raw) {
    setBrowser(LinkBrowsers::fromRawValue(raw));
}

void BrowserShelfModel::refresh() {
    const bool wasOpen = session.isOpen();
    const quint64 generation = session.begin();
    // Drops the reads still waiting from the previous refresh before the slower icon lookup
    // begins.
    queue.cancel(generation);
    setSelection({}, std::nullopt, std::nullopt);
    const QList<LinkBrowser> browsers = LinkBrowsers::all();
    pending = QSet<LinkBrowser>(browsers.begin(), browsers.end());
    icons.clear();
    if (const auto& workspace = Platform::services().workspace) {
        for (const LinkBrowser browser : browsers) {
            icons[browser] = iconSource(browser, *workspace);
        }
    }
    showPages();
    setLoading(true);
    if (!wasOpen) {
        Q_EMIT isSessionOpenChanged();
    }
    queue.start(generation, reader, this,
                [this](quint64 readGeneration, const BrowserPageResult& result) { deliver(readGeneration, result); });
}

void BrowserShelfModel::deliver(quint64 generation, const BrowserPageResult& result) {
    // A result from a replaced or ended read stops here, before it can touch the pending set or
    // the shown pages.
    if (!session.accept(generation, result)) {
        return;
    }
    pending.remove(result.browser);
    showPages();
    setLoading(!pending.isEmpty());
    // An existing focus is left alone, so a browser that answers late does not move the user away
    // from the page chosen meanwhile.
    if (!m_focusedID) {
        selectFirst();
    }
}

void BrowserShelfModel::end() {
    const bool wasOpen = session.isOpen();
    session.end();
    // Uses the generation as it stands after the session has ended, so reads still waiting under
    // the old one are skipped.
    queue.cancel(session.generation());
    pending.clear();
    setLoading(false);
    setSelection({}, std::nullopt, std::nullopt);
    showPages();
    if (wasOpen) {
        Q_EMIT isSessionOpenChanged();
    }
}

void BrowserShelfModel::showPages() {
    const QList<BrowserPage> shown = session.pages(m_query, m_browser);
    const qsizetype selected = list.selection().size();
    list.reset(shown, icons);
    Q_EMIT pagesChanged();
    // Comparing sizes is enough: the reset can only remove ids from the selection, so an equal
    // count means the same selection.
    if (list.selection().size() != selected) {
        Q_EMIT selectionChanged();
    }
}

QList<BrowserPage> BrowserShelfModel::contextPages(const QString& id) const {
    const qsizetype row = list.row(id);
    if (row < 0) {
        return {};
    }
    // A card outside the selection stands alone, and the selection itself stays as it is.
    return list.selection().contains(id) ? selectedPages() : QList<BrowserPage>{list.pages().at(row)};
}

std::optional<QString> BrowserShelfModel::text(const QList<BrowserPage>& pages) const {
    if (pages.isEmpty()) {
        return std::nullopt;
    }
    QList<qsizetype> rows;
    rows.reserve(pages.size());
    for (const BrowserPage& page : pages) {
        const qsizetype row = list.row(page.id);
        // One page that is gone, changed or not a web page voids the whole text, so the caller
        // gets all the addresses or none.
        if (row < 0 || list.pages().at(row) != page || !BrowserPage::isWebURL(page.url)) {
            return std::nullopt;
        }
        rows.append(row);
    }
    QStringList urls;
    // Follows the strip's order, not the order of the argument: pages at rows 4, 1, 4 give the
    // addresses of rows 1 and 4.
    for (const qsizetype row : BrowserPageList::sortedRows(std::move(rows))) {
        urls.append(list.pages().at(row).url);
    }
    return urls.join(QLatin1Char('\n'));
}

void BrowserShelfModel::setSelection(const QSet<QString>& ids, const std::optional<QString>& focused,
                                     const std::optional<QString>& anchor) {
    // Anchor and focus are both stored before either signal is sent, so a slot that reads the
    // model finds the new focus along with the new selection.
    anchorID = anchor;
    const bool focusChanged = focused != m_focusedID;
    m_focusedID = focused;
    if (list.setSelection(ids)) {
        Q_EMIT selectionChanged();
    }
    if (focusChanged) {
        Q_EMIT focusedIDChanged();
    }
}

void BrowserShelfModel::selectFirst() {
    // Needed for an empty list, where nothing below would replace the old selection and focus.
    setSelection({}, std::nullopt, std::nullopt);
    if (!list.pages().isEmpty()) {
        select(list.pages().first().id, false);
    }
}

void BrowserShelfModel::select(const QString& id, bool extending) {
    const qsizetype i = list.row(id);
    if (i < 0) {
        return;
    }
    // Without an anchor, or with one whose page is no longer shown, extending falls back to
    // selecting just this page.
    const qsizetype j = extending && anchorID ? list.row(*anchorID) : -1;
    if (j < 0) {
        setSelection({id}, id, id);
        return;
    }
    QSet<QString> range;
    range.reserve(std::abs(i - j) + 1);
    for (qsizetype k = std::min(i, j); k <= std::max(i, j); ++k) {
        range.insert(list.pages().at(k).id);
    }
    // The anchor stays put while the focus moves to the clicked page. With the anchor at row 5,
    // extending to row 2 selects rows 2 to 5; extending to row 7 next selects 5 to 7, not 2 to 7.
    setSelection(range, id, anchorID);
}

void BrowserShelfModel::toggle(const QString& id) {
    if (list.row(id) < 0) {
        return;
    }
    QSet<QString> ids = list.selection();
    if (!ids.remove(id)) {
        ids.insert(id);
    }
    // Focus and anchor move to this page even when it was just deselected, so the next extension
    // starts from it.
    setSelection(ids, id, id);
}

void BrowserShelfModel::selectAll() {
    const QList<BrowserPage>& visible = list.pages();
    QSet<QString> ids;
    ids.reserve(visible.size());
    for (const BrowserPage& page : visible) {
        ids.insert(page.id);
    }
    const std::optional<QString> first = visible.isEmpty() ? std::nullopt : std::optional(visible.first().id);
    setSelection(ids, first, first);
}

void BrowserShelfModel::clearSelection() {
    setSelection({}, std::nullopt, std::nullopt);
}

void BrowserShelfModel::setLoading(bool loading) {
    if (loading != m_isLoading) {
        m_isLoading = loading;
        Q_EMIT isLoadingChanged();
    }
}

QString BrowserShelfModel::cardTitle(const BrowserPage& page) {
    if (!page.title.trimmed().isEmpty()) {
        return page.title;
    }
    const QUrl url(page.url);
    return url.isValid() && !url.host().isEmpty() ? url.host() : page.url;
}

QString BrowserShelfModel::iconSource(LinkBrowser browser, const Workspace& workspace) {
    for (const QString& id : LinkBrowsers::desktopIds(browser)) {
        const std::optional<QString> path = workspace.applicationPath(id);
        if (!path) {
            continue;
        }
        // An entry whose icon cannot be found gets the generic one, which says less than the initial.
        const QIcon icon = workspace.iconForFile(*path);
        // Ends the search instead of trying the next id: the first installed entry decides. An
        // icon without a name cannot be compared with the generic one and is accepted.
        if (icon.isNull() || (!icon.name().isEmpty() && icon.name() == AppIconProvider::generic().name())) {
            return {};
        }
        // Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing, and a
        // character such as a space (%20) cannot break the address.
        return QStringLiteral("image://appicon/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
    }
    return {};
}

QString BrowserShelfModel::emptySymbol() const {
    return m_query.isEmpty() ? QStringLiteral("globe") : QStringLiteral("magnifyingglass");
}

QString BrowserShelfModel::emptyTitle() const {
    return m_query.isEmpty() ? localized(QStringLiteral("No Open Web Pages")) : ClipStripEmptyState::noMatches(m_query);
}

QString BrowserShelfModel::emptyHint() const {
    if (!m_query.isEmpty()) {
        return {};
    }
    // One browser with a permission error is enough for the settings hint, even if others were
    // read without error.
    for (const auto& [browser, result] : session.results()) {
        if (isPermissionError(result)) {
            return localized(QStringLiteral("Allow browser access in Settings to show open pages."));
        }
    }
    return localized(QStringLiteral("Open web pages in Chrome, Chromium, or Edge, then refresh."));
}
