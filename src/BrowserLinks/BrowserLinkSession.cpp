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
    ++m_generation;
    m_isOpen = false;
    m_results.clear();
    query.clear();
}

QList<BrowserPage> BrowserLinkSession::pages() const {
    QList<BrowserPage> list;
    // The map's order is the browsers' fixed order.
    for (const auto& [browser, result] : m_results) {
        for (const BrowserPage& page : result.tabs) {
            if (page.matches(query)) {
                list.append(page);
            }
        }
    }
    return list;
}

QString BrowserLinkSession::selectedURLs(const QSet<QString>& ids) const {
    QStringList urls;
    for (const BrowserPage& page : pages()) {
        if (ids.contains(page.id)) {
            urls.append(page.url);
        }
    }
    return urls.join(QLatin1Char('\n'));
}
