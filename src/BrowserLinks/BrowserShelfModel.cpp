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

BrowserShelfModel::BrowserShelfModel(Reader reader, QObject* parent)
    : QObject(parent), reader(std::move(reader)), queue(QStringLiteral("quillfen.browser-shelf")) {}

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
    Q_EMIT pagesChanged();
    selectFirst();
}

void BrowserShelfModel::setBrowser(std::optional<LinkBrowser> browser) {
    if (browser == m_browser) {
        return;
    }
    m_browser = browser;
    Q_EMIT browserFilterChanged();
    Q_EMIT pagesChanged();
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
    queue.cancel(generation);
    setSelection({}, std::nullopt, std::nullopt);
    Q_EMIT pagesChanged();
    const QList<LinkBrowser> browsers = LinkBrowsers::all();
    pending = QSet<LinkBrowser>(browsers.begin(), browsers.end());
    icons.clear();
    if (const auto& workspace = Platform::services().workspace) {
        for (const LinkBrowser browser : browsers) {
            icons[browser] = iconSource(browser, *workspace);
        }
    }
    setLoading(true);
    if (!wasOpen) {
        Q_EMIT isSessionOpenChanged();
    }
    queue.start(generation, reader, this,
                [this](quint64 readGeneration, const BrowserPageResult& result) { deliver(readGeneration, result); });
}

void BrowserShelfModel::deliver(quint64 generation, const BrowserPageResult& result) {
    if (!session.accept(generation, result)) {
        return;
    }
    pending.remove(result.browser);
    Q_EMIT pagesChanged();
    setLoading(!pending.isEmpty());
    if (!m_focusedID) {
        selectFirst();
    }
}

void BrowserShelfModel::end() {
    const bool wasOpen = session.isOpen();
    session.end();
    queue.cancel(session.generation());
    pending.clear();
    setLoading(false);
    setSelection({}, std::nullopt, std::nullopt);
    Q_EMIT pagesChanged();
    if (wasOpen) {
        Q_EMIT isSessionOpenChanged();
    }
}

QList<BrowserPage> BrowserShelfModel::pages() const {
    QList<BrowserPage> list;
    for (const auto& [browser, result] : session.results()) {
        if (m_browser && *m_browser != browser) {
            continue;
        }
        for (const BrowserPage& page : result.tabs) {
            if (page.matches(m_query)) {
                list.append(page);
            }
        }
    }
    return list;
}

QList<BrowserPage> BrowserShelfModel::selectedPages() const {
    QList<BrowserPage> list;
    for (const BrowserPage& page : pages()) {
        if (m_selectedIDs.contains(page.id)) {
            list.append(page);
        }
    }
    return list;
}

QList<BrowserPage> BrowserShelfModel::contextPages(const QString& id) const {
    const QList<BrowserPage> visible = pages();
    for (const BrowserPage& page : visible) {
        if (page.id == id) {
            return m_selectedIDs.contains(id) ? selectedPages() : QList<BrowserPage>{page};
        }
    }
    return {};
}

std::optional<QString> BrowserShelfModel::text(const QList<BrowserPage>& list) const {
    if (list.isEmpty()) {
        return std::nullopt;
    }
    const QList<BrowserPage> visible = pages();
    QSet<QString> ids;
    for (const BrowserPage& page : list) {
        if (!visible.contains(page) || !BrowserPage::isWebURL(page.url)) {
            return std::nullopt;
        }
        ids.insert(page.id);
    }
    QStringList urls;
    for (const BrowserPage& page : visible) {
        if (ids.contains(page.id)) {
            urls.append(page.url);
        }
    }
    return urls.join(QLatin1Char('\n'));
}

void BrowserShelfModel::setSelection(const QSet<QString>& ids, const std::optional<QString>& focused,
                                     const std::optional<QString>& anchor) {
    anchorID = anchor;
    const bool selectionChanged = ids != m_selectedIDs;
    const bool focusChanged = focused != m_focusedID;
    m_selectedIDs = ids;
    m_focusedID = focused;
    if (selectionChanged) {
        Q_EMIT pagesChanged();
    }
    if (focusChanged) {
        Q_EMIT focusedIDChanged();
    }
}

void BrowserShelfModel::selectFirst() {
    setSelection({}, std::nullopt, std::nullopt);
    const QList<BrowserPage> visible = pages();
    if (!visible.isEmpty()) {
        select(visible.first().id, false);
    }
}

void BrowserShelfModel::select(const QString& id, bool extending) {
    const QList<BrowserPage> visible = pages();
    const auto indexOf = [&visible](const QString& wanted) {
        for (qsizetype i = 0; i < visible.size(); ++i) {
            if (visible.at(i).id == wanted) {
                return i;
            }
        }
        return qsizetype(-1);
    };
    const qsizetype i = indexOf(id);
    if (i < 0) {
        return;
    }
    const qsizetype j = extending && anchorID ? indexOf(*anchorID) : -1;
    if (j < 0) {
        setSelection({id}, id, id);
        return;
    }
    QSet<QString> range;
    for (qsizetype k = std::min(i, j); k <= std::max(i, j); ++k) {
        range.insert(visible.at(k).id);
    }
    setSelection(range, id, anchorID);
}

void BrowserShelfModel::toggle(const QString& id) {
    const QList<BrowserPage> visible = pages();
    if (std::none_of(visible.begin(), visible.end(), [&id](const BrowserPage& page) { return page.id == id; })) {
        return;
    }
    QSet<QString> ids = m_selectedIDs;
    if (!ids.remove(id)) {
        ids.insert(id);
    }
    setSelection(ids, id, id);
}

void BrowserShelfModel::selectAll() {
    const QList<BrowserPage> visible = pages();
    QSet<QString> ids;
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
        if (icon.isNull() || (!icon.name().isEmpty() && icon.name() == AppIconProvider::generic().name())) {
            return {};
        }
        return QStringLiteral("image://appicon/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
    }
    return {};
}

QVariantList BrowserShelfModel::pageList() const {
    QVariantList list;
    for (const BrowserPage& page : pages()) {
        list.append(
            QVariantMap{{QStringLiteral("id"), page.id},
                        {QStringLiteral("browser"), LinkBrowsers::rawValue(page.browser)},
                        {QStringLiteral("browserName"), LinkBrowsers::displayName(page.browser)},
                        {QStringLiteral("bundleID"), LinkBrowsers::bundleIdentifier(page.browser)},
                        {QStringLiteral("icon"), icons.count(page.browser) ? icons.at(page.browser) : QString()},
                        {QStringLiteral("title"), cardTitle(page)},
                        {QStringLiteral("url"), page.url},
                        {QStringLiteral("selected"), m_selectedIDs.contains(page.id)}});
    }
    return list;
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
    for (const auto& [browser, result] : session.results()) {
        if (isPermissionError(result)) {
            return localized(QStringLiteral("Allow browser access in Settings to show open pages."));
        }
    }
    return localized(QStringLiteral("Open web pages in Chrome, Chromium, or Edge, then refresh."));
}
