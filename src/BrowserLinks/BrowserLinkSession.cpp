/*
 * Keeps the latest result of each browser for one series of reads and filters their pages. begin()
 * hands out a generation that each read brings back to accept(), and end() closes the series.
 */
#include "BrowserLinks/BrowserLinkSession.h"

#include <QStringList>

quint64 BrowserLinkSession::begin() {
    ++m_generation;
    m_isOpen = true;
    m_results.clear();
    return m_generation;
}

bool BrowserLinkSession::accept(quint64 readGeneration, const BrowserPageResult& result) {
    if (!m_isOpen || readGeneration != m_generation) {
        return false;
    }
    m_results[result.browser] = result;
    return true;
}

void BrowserLinkSession::end() {
    // Advanced on ending as well as on beginning: a series begun as 1 ends at 2 and the next is 3,
    // so a late result for 1 is refused.
    ++m_generation;
    m_isOpen = false;
    m_results.clear();
    query.clear();
}

QList<BrowserPage> BrowserLinkSession::pages(const QString& query, std::optional<LinkBrowser> only) const {
    QList<BrowserPage> list;
    // A blank query has no words to test, so whole results are appended and the locale is not
    // looked up.
    const bool everyPage = QStringView(query).trimmed().isEmpty();
    const QString locale = everyPage ? QString() : BrowserPage::searchLocale();
    // The map's order is the browsers' fixed order.
    for (const auto& [browser, result] : m_results) {
        if (only && *only != browser) {
            continue;
        }
        if (everyPage) {
            list.append(result.tabs);
            continue;
        }
        for (const BrowserPage& page : result.tabs) {
            if (page.matches(query, locale)) {
                list.append(page);
            }
        }
    }
    return list;
}

QString BrowserLinkSession::selectedURLs(const QSet<QString>& ids) const {
    QStringList urls;
    // Goes through the pages matching the session's own query, so an id that the query filters out
    // adds no address.
    for (const BrowserPage& page : pages()) {
        if (ids.contains(page.id)) {
            urls.append(page.url);
        }
    }
    return urls.join(QLatin1Char('\n'));
}
